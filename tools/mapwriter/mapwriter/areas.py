"""Area sections of a tile (section 1) in both encodings, and the area fixture beside them.

An area is (kind, type, name, raw points, triangles): kind 0 a polygon, 1 a polyline; type None
when not stored; name None when absent; raw points in raw units of the tile (4 << shift integer
units from its lower-left corner), a polygon's without its closing copy; triangles as index
triples into the polygon's points (None: no triangle list; a polygon of no points is the tile).

Encoding 1 (byte profile), codes of the areas decoder (exponential-Golomb, order P, N classes):
    varint P | varint L | P polygon records | L polyline records, each from a byte boundary
    record: B header [B c [W w]] [B type] [U name] points [U T, 3T indices]
Encoding 2 (bit profile): one bit stream of PFor blocks (16-bit values, 8 per block) with raw
bits between values; a block's header stands where its first value is read.
    V P | V L | records: R3 flags | V N | [V type] | [LV name] | V x V y, SLV dx SLV dy ... |
    [V T, triangle 0 as V V V, later ones R3 mode, the first two by the mode, V]
"""
import os
import sys

from . import decoders, tileids
from .bits import BitWriter, varint

AREA_P, AREA_N = 3, 20  # the fixture's areas decoder: raw deltas up to about 2^22
PFOR_WIDTH, PFOR_BLOCK = 16, 8
# First two indices of a later triangle from the previous one (a, b, c), by mode.
MODES = {1: (0, 1), 2: (1, 2), 3: (0, 2), 4: (1, 0), 5: (2, 1), 6: (2, 0)}


def signed(v):
    return decoders.signed_code(v)


# --- encoding 1 ---

def record_1(area, bits, running, p=AREA_P, n=AREA_N):
    kind, atype, name, pts, tris = area
    count = len(pts) - 2 if pts else 0
    code = lambda v: decoders.golomb(v, p, n, bits)
    tri_bit = 2 if tris is not None else 0
    type_bit = 4 if atype is not None else 0
    if name is not None and count <= 31:
        code((count << 3) | type_bit | tri_bit)
    else:
        wide = count >= 2048
        code(1 | tri_bit | type_bit | (8 if name is not None else 0) | (16 if wide else 0) |
             ((count & 7) << 5))
        code((count >> 3) & 0xFF)
        if wide:
            code(count >> 11)
    if atype is not None:
        code(atype)
    if name is not None:
        code(name)
    if kind == 0 and count == 0 and not pts:
        return
    x, y = pts[0]
    code(signed(x - running[0]))
    code(signed(y - running[1]))
    running[0], running[1] = x, y
    for (px, py), (qx, qy) in zip(pts, pts[1:]):
        code(signed(qx - px))
        code(signed(qy - py))
    if kind == 0 and tris is not None:
        code(len(tris))
        for t in tris:
            for i in t:
                code(i)


def section_1(areas):
    out = bytearray()
    polys = [a for a in areas if a[0] == 0]
    lines = [a for a in areas if a[0] == 1]
    out += varint(len(polys)) + varint(len(lines))
    for group in (polys, lines):
        running = [0, 0]
        for a in group:
            bits = BitWriter()
            record_1(a, bits, running)
            out += bits.to_bytes()
    return bytes(out)


# --- encoding 2 ---

class PForStream:
    """Items in read order: raw bit fields and block values; blocks are framed on output."""

    def __init__(self):
        self.items = []

    def raw(self, value, width):
        self.items.append(("r", value, width))

    def value(self, v):
        if not 0 <= v < 1 << PFOR_WIDTH:
            raise ValueError("block value %d beyond %d bits" % (v, PFOR_WIDTH))
        self.items.append(("v", v))

    def long_value(self, v):
        payload = PFOR_WIDTH - 1
        while True:
            chunk = v & ((1 << payload) - 1)
            v >>= payload
            self.value(chunk | ((1 << payload) if v else 0))
            if not v:
                return

    def to_bytes(self):
        values = [it[1] for it in self.items if it[0] == "v"]
        blocks = [values[i:i + PFOR_BLOCK] for i in range(0, len(values), PFOR_BLOCK)]
        width_field = max(1, (PFOR_WIDTH - 1).bit_length())
        index_width = max(1, (PFOR_BLOCK - 1).bit_length())
        bits = BitWriter()
        seen = 0
        base = 0
        for it in self.items:
            if it[0] == "r":
                bits.field(it[1], it[2])
                continue
            if seen % PFOR_BLOCK == 0:
                block = blocks[seen // PFOR_BLOCK]
                lengths = sorted(max(1, v.bit_length()) for v in block)
                top = lengths[-1]
                # The second largest width as the base: at most one exception (a unique top).
                base = lengths[-2] if len(lengths) > 1 else top
                bits.field(base - 1, width_field)
                bits.field(top - 1, width_field)
                if top != base:
                    exceptions = [(i, v >> base) for i, v in enumerate(block) if v >> base]
                    bits.field(len(exceptions), index_width)
                    for i, high in exceptions:
                        bits.field(i, index_width)
                        bits.field(high, top - base)
            bits.field(it[1] & ((1 << base) - 1), base)
            seen += 1
        return bits.to_bytes()


def record_2(area, s):
    kind, atype, name, pts, tris = area
    count = len(pts) - 2 if pts else 0
    s.raw((1 if atype is not None else 0) | (2 if tris is not None else 0) |
          (4 if name is not None else 0), 3)
    s.value(count)
    if atype is not None:
        s.value(atype)
    if name is not None:
        s.long_value(name)
    if kind == 0 and not pts:
        return
    s.value(pts[0][0])
    s.value(pts[0][1])
    for (px, py), (qx, qy) in zip(pts, pts[1:]):
        s.long_value(signed(qx - px))
        s.long_value(signed(qy - py))
    if kind == 0 and tris is not None:
        s.value(len(tris))
        for n, t in enumerate(tris):
            if n == 0:
                for i in t:
                    s.value(i)
                continue
            prev = tris[n - 1]
            mode = next((m for m, (u, v) in MODES.items()
                         if (prev[u], prev[v]) == (t[0], t[1])), 0)
            s.raw(mode, 3)
            if mode == 0:
                s.value(t[0])
                s.value(t[1])
            s.value(t[2])


def section_2(areas):
    s = PForStream()
    polys = [a for a in areas if a[0] == 0]
    lines = [a for a in areas if a[0] == 1]
    s.value(len(polys))
    s.value(len(lines))
    for a in polys + lines:
        record_2(a, s)
    return s.to_bytes()


# --- what the reader makes of them ---

def tile_rect(tid_col_row_level):
    col, row, level = tid_col_row_level
    size = tileids.SIZES[level]
    x0 = tileids.WORLD_X0 + col * size
    y0 = tileids.WORLD_Y0 + row * size
    return x0, y0, x0 + size, y0 + size


def decoded(areas, rect, shift):
    """The records the reader hands out, in its order: polygons, then polylines."""
    x0, y0, x1, y1 = rect
    out = []
    for kind in (0, 1):
        preset = 255
        for a in (a for a in areas if a[0] == kind):
            _, atype, name, pts, tris = a
            atype = preset if atype is None else atype
            preset = atype & 0xFF
            if kind == 0 and not pts:
                points = [(x0, y1), (x0, y0), (x1, y0), (x1, y1), (x0, y1)]
                tris = None if tris is None else []
            else:
                points = [(min(max((px << (shift + 2)) + x0, x0), x1),
                           min(max((py << (shift + 2)) + y0, y0), y1)) for px, py in pts]
                if kind == 0:
                    points.append(points[0])
            flags = (3 if name is not None else 0) | (4 if tris is None else 0)
            count = len(points) if kind == 0 else min(len(points), 4000)
            out.append((kind, atype, flags, 0xFFFFFFFF if name is None else name, count,
                        points, [i for t in (tris or []) for i in t]))
    return out


# --- the fixture ---

def regular_polygon(n, radius, cx, cy):
    import math
    return [(cx + int(round(radius * math.cos(2 * math.pi * i / n))),
             cy + int(round(radius * math.sin(2 * math.pi * i / n)))) for i in range(n)]


def fan(n, closing=None):
    tris = [(0, i, i + 1) for i in range(1, n - 1)]
    if closing is not None:  # the last triangle names the closing copy instead of point 0
        tris[-1] = (closing, tris[-1][1], tris[-1][2])
    return tris


def synthetic(raw_size):
    """Shapes for the reader's cases; raw_size is the tile's side in raw units."""
    c = raw_size // 2
    poly255 = regular_polygon(254, raw_size // 3, c, c)    # 254 + closing = 255 points
    poly256 = regular_polygon(255, raw_size // 3, c, c)    # 255 + closing = 256 points
    square = [(10, 10), (60, 10), (60, 60), (10, 60)]
    outside = [(c, c), (raw_size + 50, c), (raw_size + 50, raw_size + 90), (c, raw_size + 90)]
    long_line = [(i % 997, (i * 7) % 991) for i in range(5000)]
    return [
        (0, None, None, [], [(0, 1, 2)]),                  # the tile, triangles announced
        (0, 7, 1234, poly255, fan(254, closing=254)),      # byte-coded indices, closing index
        (0, None, 70000, poly256, fan(255)),               # wide-coded indices, preset type 7
        (0, 12, None, square, [(0, 1, 3), (3, 1, 2)]),     # mode 5
        (0, 3, 5, outside, None),                          # clamped onto the tile border
        (1, None, None, [(1, 2), (3, 4)], None),           # point count 0: two points
        (1, 9, 42, long_line, None),                       # 5,000 points, 4,000 reported
        (1, None, None, [(5, 5), (6, 6), (7, 9)], None),   # preset type 9 within the list
    ]


def write_fixture(out_dir):
    """areas-<encoding>-<level>.bin and expected areas-<level>.tsv for tiles of levels 12 and 11
    (raw units 4 and 8), meta.tsv with each tile and the areas decoder's parameters."""
    os.makedirs(out_dir, exist_ok=True)
    meta = ["areas_decoder\t%d\t%d" % (AREA_P, AREA_N)]
    for level, shift in ((12, 0), (11, 1)):
        col = (-tileids.WORLD_X0) // tileids.SIZES[level] + 3
        row = (-tileids.WORLD_Y0) // tileids.SIZES[level] + 5
        tid = tileids.tile_id(col, row, level)
        rect = tile_rect((col, row, level))
        areas = synthetic((rect[2] - rect[0]) >> (shift + 2))
        for enc, section in ((1, section_1(areas)), (2, section_2(areas))):
            with open(os.path.join(out_dir, "areas-%d-%d.bin" % (enc, level)), "wb") as f:
                f.write(section)
        meta.append("tile\t%d\t%d\t%d\t%d\t%d\t%d" % ((level, tid) + rect))
        with open(os.path.join(out_dir, "areas-%d.tsv" % level), "w") as f:
            for kind, atype, flags, name, count, points, tris in decoded(areas, rect, shift):
                f.write("%d\t%d\t%d\t%d\t%d\t%s\t%s\n" % (
                    kind, atype, flags, name, count,
                    " ".join("%d,%d" % p for p in points), " ".join(map(str, tris))))
        if level == 12:
            # Refused records: a wide-coded index on the closing point (encoding 1) and an index
            # past the outline (encoding 2).
            c = (rect[2] - rect[0]) >> 3
            ring = regular_polygon(255, c // 2, c, c)
            bad_1 = [(0, 1, None, ring, fan(255, closing=255))]
            bad_2 = [(0, 1, None, [(1, 1), (9, 1), (9, 9), (1, 9)], [(0, 1, 2), (0, 2, 5)])]
            for enc, section in ((1, section_1(bad_1)), (2, section_2(bad_2))):
                with open(os.path.join(out_dir, "areas-%d-bad-index.bin" % enc), "wb") as f:
                    f.write(section)
    with open(os.path.join(out_dir, "meta.tsv"), "w") as f:
        f.write("\n".join(meta) + "\n")


if __name__ == "__main__" and sys.argv[1] != "bench":
    write_fixture(sys.argv[1])


def write_bench(out_dir, tile_count=50, per_tile=1000):
    """The AreaScan benchmark's map in the bit profile: tile_count level-12 tiles, each with
    per_tile small polygons (fan-triangulated) and per_tile buildings (second encoding).
    Writes WM_bench.map (base values, building tables), tiles.tsv (id, rect, section sizes)
    and sections.bin (each tile's area then building section)."""
    import random
    from . import basevalues, buildings, container
    rng = random.Random(20261217)
    mbv = basevalues.BaseValues("bit")
    level = 12
    size = tileids.SIZES[level]
    raw = size >> 2
    tiles, tile_areas, tile_buildings = [], [], []
    for t in range(tile_count):
        col = (-tileids.WORLD_X0) // size + t % 10
        row = (-tileids.WORLD_Y0) // size + t // 10
        rect = (tileids.WORLD_X0 + col * size, tileids.WORLD_Y0 + row * size,
                tileids.WORLD_X0 + (col + 1) * size, tileids.WORLD_Y0 + (row + 1) * size)
        tiles.append((tileids.tile_id(col, row, level), rect))
        shapes = []
        for i in range(per_tile):
            n = rng.randrange(5, 13)
            pts = regular_polygon(n, rng.randrange(20, 200), rng.randrange(200, raw - 200),
                                  rng.randrange(200, raw - 200))
            shapes.append((0, rng.randrange(0, 33), rng.randrange(0, 5000) if i % 3 == 0 else None,
                           pts, fan(n)))
        tile_areas.append(shapes)
        blds = []
        for i in range(per_tile):
            w, h = rng.randrange(1, 8), rng.randrange(1, 8)
            blds.append((1, (rng.randrange(0, 2000), rng.randrange(0, 2000)),
                         [(w, 0), (0, h), (-w, 0)], 0, [(0, 1, 3), (3, 1, 2)], []))
        tile_buildings.append(blds)
    counts_p, counts_i = {}, {}
    for blds in tile_buildings:
        hp, hi = buildings.symbols(blds, True)
        for s in hp:
            counts_p[s] = counts_p.get(s, 0) + 1
        for s in hi:
            counts_i[s] = counts_i.get(s, 0) + 1
    hp_code, hi_code = buildings.Huffman(counts_p), buildings.Huffman(counts_i)
    os.makedirs(out_dir, exist_ok=True)
    with open(os.path.join(out_dir, "WM_bench.map"), "wb") as f:
        f.write(container.header_file([(0, mbv.mbv_section()),
                                       (11, buildings.tables_section(hp_code, hi_code))]))
    with open(os.path.join(out_dir, "sections.bin"), "wb") as data, \
            open(os.path.join(out_dir, "tiles.tsv"), "w") as index:
        for (tid, rect), shapes, blds in zip(tiles, tile_areas, tile_buildings):
            a = section_2(shapes)
            b = buildings.section(blds, True, hp_code, hi_code)
            data.write(a + b)
            index.write("%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n" % ((tid, level) + rect + (len(a), len(b))))


if __name__ == "__main__" and len(sys.argv) > 2 and sys.argv[1] == "bench":
    write_bench(sys.argv[2])
    sys.exit(0)
