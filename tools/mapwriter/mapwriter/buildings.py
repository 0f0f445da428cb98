"""Building sections of a tile (section 4) in both encodings, the Huffman tables of the world
header's buildings section (11), and the building fixture beside them.

A building is (kind, origin, deltas, w, roof, skips): origin and deltas in steps of the map's
building step from the tile's lower-left corner; kind 2 is a box (one delta, then its width w in
centimetres); roof as index triples (kind 1 only); skips as stored edge skips (second encoding).

First encoding (maps without feature 12):  varint C | C x (bit 0, outline, skip to a byte)
Second encoding (with feature 12):         C as Hi symbols of 7-bit groups (bit 7 = more) |
                                           C x (2-bit kind, outline) | skip to a byte
Outline: [Hi n - 1] Hp ox Hp oy | kind 2: sHp dx sHp dy Hi w | else n - 2 x (sHp dx sHp dy) |
         kind 1: roof (first: Hi m, m x Hi; second: Hi m triangles, moded as for areas) |
         second encoding: bit, when 1: Hi c, c x Hi
"""
import heapq
import math
import os
import struct
import sys

from . import basevalues, tileids
from .bits import BitWriter, varint, u16, u32

MODES = {1: (0, 1), 2: (1, 2), 3: (0, 2), 4: (1, 0), 5: (2, 1), 6: (2, 0)}


def signed_symbol(v):
    return 2 * v if v >= 0 else -2 * v + 1


class Huffman:
    """A code over the symbols given with their counts, in the reader's table layout: internal
    nodes 0..a-1 (breadth first), entry 2i + bit = child - i; leaves a.. with entry node + a the
    symbol."""

    def __init__(self, counts):
        symbols = sorted(counts)
        self.codes = {}
        if len(symbols) == 1:
            self.internal, self.entries = 0, [symbols[0]]
            self.codes[symbols[0]] = []
            return
        heap = [(counts[s], n, s) for n, s in enumerate(symbols)]
        heapq.heapify(heap)
        n = len(heap)
        while len(heap) > 1:
            c1, _, a = heapq.heappop(heap)
            c2, _, b = heapq.heappop(heap)
            heapq.heappush(heap, (c1 + c2, n, (a, b)))
            n += 1
        root = heap[0][2]
        internal, leaves, order = [], [], [root]
        while order:  # breadth first: every child comes after its parent
            node = order.pop(0)
            if isinstance(node, tuple):
                internal.append(node)
                order.extend(node)
            else:
                leaves.append(node)
        a = len(internal)
        number = {id(node): i for i, node in enumerate(internal)}
        for j, leaf in enumerate(leaves):
            number[("leaf", leaf)] = a + j

        def num(node):
            return number[id(node)] if isinstance(node, tuple) else number[("leaf", node)]

        entries = [0] * (2 * a)
        for i, node in enumerate(internal):
            for bit in (0, 1):
                entries[2 * i + bit] = num(node[bit]) - i
        entries += leaves
        self.internal, self.entries = a, entries

        def walk(node, path):
            if isinstance(node, tuple):
                walk(node[0], path + [0])
                walk(node[1], path + [1])
            else:
                self.codes[node] = path
        walk(root, [])

    def table(self):
        a = self.internal
        return u16(a) + u16(len(self.entries) - 2 * a) + b"".join(u16(e) for e in self.entries)

    def put(self, symbol, bits):
        for b in self.codes[symbol]:
            bits.bit(b)


def symbols(buildings, second):
    """(points symbols, indexes symbols) the records use, in the writer's order."""
    hp, hi = [], []
    if second:
        n = len(buildings)
        while True:
            hi.append((n & 0x7F) | (0x80 if n >> 7 else 0))
            n >>= 7
            if not n:
                break
    for kind, origin, deltas, w, roof, skips in buildings:
        if kind != 2:
            hi.append(len(deltas) + 1)
        hp += list(origin)
        for d in deltas:
            hp += [signed_symbol(d[0]), signed_symbol(d[1])]
        if kind == 2:
            hi.append(w)
        if kind == 1:
            if second:
                hi.append(len(roof))
                for t, tri in enumerate(roof):
                    if t == 0:
                        hi += list(tri)
                        continue
                    prev = roof[t - 1]
                    mode = next((m for m, (u, v) in MODES.items()
                                 if (prev[u], prev[v]) == (tri[0], tri[1])), 0)
                    hi.append(mode)
                    hi += list(tri) if mode == 0 else [tri[2]]
            else:
                flat = [i for tri in roof for i in tri]
                hi += [len(flat)] + flat
        if second and skips:
            hi += [len(skips)] + list(skips)
    return hp, hi


def section(buildings, second, hp_code, hi_code):
    bits = BitWriter()
    if not second:
        prefix = varint(len(buildings))
    else:
        prefix = b""
    hp, hi = symbols(buildings, second)
    hp_at, hi_at = iter(hp), iter(hi)
    put_p = lambda: hp_code.put(next(hp_at), bits)
    put_i = lambda: hi_code.put(next(hi_at), bits)
    if second:
        n = len(buildings)
        while True:
            put_i()
            n >>= 7
            if not n:
                break
    for kind, origin, deltas, w, roof, skips in buildings:
        if second:
            bits.field(kind, 2)
        else:
            bits.bit(0)
        if kind != 2:
            put_i()
        put_p(), put_p()
        for _ in deltas:
            put_p(), put_p()
        if kind == 2:
            put_i()
        if kind == 1:
            if second:
                put_i()
                for t, tri in enumerate(roof):
                    if t == 0:
                        put_i(), put_i(), put_i()
                        continue
                    prev = roof[t - 1]
                    mode = next((m for m, (u, v) in MODES.items()
                                 if (prev[u], prev[v]) == (tri[0], tri[1])), 0)
                    put_i()
                    for _ in (tri if mode == 0 else tri[2:]):
                        put_i()
            else:
                put_i()
                for tri in roof:
                    for _ in tri:
                        put_i()
        if second:
            bits.bit(1 if skips else 0)
            if skips:
                put_i()
                for _ in skips:
                    put_i()
        elif not second:
            while len(bits) % 8:
                bits.bit(0)
    return prefix + bits.to_bytes()


def tables_section(hp_code, hi_code):
    points = hp_code.table()
    return u32(4 + len(points)) + points + hi_code.table()


# --- what the reader makes of them ---

EARTH = 6371008.8  # metres; the reader's ellipsoid differs by well under a percent here


def distance(lat1, lon1, lat2, lon2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    h = math.sin((p2 - p1) / 2) ** 2 + math.cos(p1) * math.cos(p2) * \
        math.sin(math.radians(lon2 - lon1) / 2) ** 2
    return 2 * EARTH * math.asin(math.sqrt(h))


def nearest(v):
    return int(v + 0.5) if v >= 0 else int(v - 0.5)


def decoded(b, rect, step, second):
    kind, origin, deltas, w, roof, skips = b
    ox, oy = origin[0] * step + rect[0], origin[1] * step + rect[1]
    pts = [(0, 0)]
    if kind == 2:
        dx, dy = deltas[0][0] * step, deltas[0][1] * step
        cos_lat = math.cos(math.radians(rect[3] / 3200000.0))
        d = distance(oy / 3200000.0, ox / 3200000.0, (oy + dy) / 3200000.0, (ox + dx) / 3200000.0)
        f = (w / 100.0) / d
        t1, t2 = nearest(dy * f), nearest(cos_lat * f * dx)
        pts += [(dx, dy), (nearest(t1 / cos_lat + dx), nearest(dy - t2)),
                (nearest(t1 / cos_lat), nearest(-t2))]
    else:
        for d in deltas:
            pts.append((pts[-1][0] + d[0] * step, pts[-1][1] + d[1] * step))
    pts.append((0, 0))
    xs = [p[0] + ox for p in pts]
    ys = [p[1] + oy for p in pts]
    env = (min(xs), min(ys), max(xs), max(ys))
    points = [(p[0] + ox - env[0], p[1] + oy - env[1]) for p in pts]
    indices = [2 * i + 1 for tri in roof for i in tri] if kind == 1 else []
    if second:
        edge = list(skips)
    else:
        edge, n = [], len(points)
        for j in range(1, n):
            for m in range(j + 1, n - 1):
                if points[m] == points[j] and points[m + 1] == points[j - 1]:
                    edge += [j - 1, m]
                    break
    return kind, env, points, indices, edge


def synthetic():
    return [
        # kind, origin, deltas, w, roof, skips
        (1, (10, 20), [(4, 0), (0, 3), (-4, 0)], 0, [(0, 1, 3), (3, 1, 2)], []),
        (1, (30, 30), [(-2, 0), (0, 0), (5, 0), (2, 1)], 0, [(0, 1, 2)], []),   # delta symbol 5
        (2, (50, 40), [(6, 2)], 1500, [], []),                                 # a box
        (1, (70, 10), [(4, 0), (4, 0), (0, 4), (0, -4), (-4, 0), (0, -4)], 0, [], [1, 4]),  # out, back
        (0, (90, 90), [(1, 0), (0, 1)], 0, [], []),                             # kind 0: no roof
        (3, (95, 95), [(2, 0), (0, 2)], 0, [], [0, 1]),                         # kind 3
    ]


def write_fixture(out_dir, profile_step=None):
    """buildings-<encoding>.bin, buildings-tables.bin (section 11's payload), expected
    buildings-<encoding>.tsv and buildings-meta.tsv (tile, step)."""
    os.makedirs(out_dir, exist_ok=True)
    step = profile_step or dict(basevalues.BaseValues("byte").pairs).get(11, 32)
    level = 12
    col = (-tileids.WORLD_X0) // tileids.SIZES[level] + 3
    row = (-tileids.WORLD_Y0) // tileids.SIZES[level] + 5
    size = tileids.SIZES[level]
    rect = (tileids.WORLD_X0 + col * size, tileids.WORLD_Y0 + row * size,
            tileids.WORLD_X0 + (col + 1) * size, tileids.WORLD_Y0 + (row + 1) * size)
    all_first = [b for b in synthetic() if b[0] == 1]
    all_first = [(k, o, d, w, r, []) for k, o, d, w, r, _ in all_first]
    all_second = synthetic()
    # One pair of tables serves both encodings: counts over every symbol either one uses.
    counts_p, counts_i = {}, {}
    for group, second in ((all_first, False), (all_second, True)):
        hp, hi = symbols(group, second)
        for s in hp:
            counts_p[s] = counts_p.get(s, 0) + 1
        for s in hi:
            counts_i[s] = counts_i.get(s, 0) + 1
    # The refused empty edge skip list below.
    for s in (1, 2, 0):
        counts_i[s] = counts_i.get(s, 0) + 1
    for s in (1, signed_symbol(1), signed_symbol(0)):
        counts_p[s] = counts_p.get(s, 0) + 1
    hp_code, hi_code = Huffman(counts_p), Huffman(counts_i)
    with open(os.path.join(out_dir, "buildings-tables.bin"), "wb") as f:
        f.write(tables_section(hp_code, hi_code))
    for enc, group, second in ((1, all_first, False), (2, all_second, True)):
        with open(os.path.join(out_dir, "buildings-%d.bin" % enc), "wb") as f:
            f.write(section(group, second, hp_code, hi_code))
        with open(os.path.join(out_dir, "buildings-%d.tsv" % enc), "w") as f:
            for b in group:
                kind, env, points, indices, edge = decoded(b, rect, step, second)
                f.write("%d\t%s\t%s\t%s\t%s\n" % (
                    kind, " ".join(map(str, env)), " ".join("%d,%d" % p for p in points),
                    " ".join(map(str, indices)), " ".join(map(str, edge))))
    # A stored edge skip list of length 0: refused.
    bits = BitWriter()
    # Rebuilt by hand: count 1, kind 0, n - 1, origin, one delta, flag 1, count 0.
    hi_code.put(1, bits)
    bits.field(0, 2)
    hi_code.put(2, bits)
    for s in (1, 1, signed_symbol(1), signed_symbol(0)):
        hp_code.put(s, bits)
    bits.bit(1)
    hi_code.put(0, bits)
    with open(os.path.join(out_dir, "buildings-2-empty-skips.bin"), "wb") as f:
        f.write(bits.to_bytes())
    with open(os.path.join(out_dir, "buildings-meta.tsv"), "w") as f:
        f.write("tile\t%d\t%d\t%d\t%d\t%d\t%d\nstep\t%d\n" %
                ((level, tileids.tile_id(col, row, level)) + rect + (step,)))


if __name__ == "__main__":
    write_fixture(sys.argv[1])
