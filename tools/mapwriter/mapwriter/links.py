"""Link sections of a tile: detailed link records in the byte or the bit encoding.

A way's consecutive links in one tile form a chain: the first is a master record holding all
their points, the others are slave records naming their points in its chain (chain_roles); a
way's links listed against it form an inverted chain (stored from the way's end backwards).
Turn values: the direction change onto each connected link (turn_values).
Header: the 16-bit form (N1 in bits 6-9, N2 in bits 1-4, 15 plus an extension byte beyond),
link kind 3 for masters and 1 for slaves (bit 0: every connection value carries the connected
link's route class in three extra bits). Connections are
record offsets in the same tile; each group is sorted and delta-coded over the packed values
(offset << 3 | class). Offsets depend on the record sizes and the sizes on the offsets: the
section is encoded until they agree. A master's road part starts with the road flag word R
(roads.Link.road_flags) and, with content bit 3, the second one (traffic side and lanes); its
slaves take both from it.

Byte encoding: LEB128 varints, zigzag signed values, little-endian words. Bit encoding (the
links decoder of the world map, order P with N classes, coordinate widths A and B): prefix codes,
aligned 8-bit varint groups, raw bit fields; every record starts on a byte.
"""
import math

from .bits import BitWriter, varint
from .decoders import golomb, link_varint, signed_code
from .tileids import SIZES, WORLD_X0, WORLD_Y0

SPEED_SLOTS = 4
MAX_CONNECTIONS = 30  # per group, well below the reader's limit of 60 for both


def zigzag(v):
    return 2 * v if v >= 0 else -2 * v - 1


class Fields:
    """One record's fields in either encoding."""

    def __init__(self, bit, p=3, n=16, width_a=20, width_b=30):
        self.bit, self.p, self.n, self.wa, self.wb = bit, p, n, width_a, width_b
        self.w = BitWriter()

    def raw(self, v, n):
        self.w.field(v, n)

    def byte(self, v):
        self.raw(v, 8)

    def leb(self, v):
        for b in varint(v):
            self.byte(b)

    def small(self, v):
        golomb(v, self.p, self.n, self.w) if self.bit else self.byte(v)

    def word(self, v):
        link_varint(v, self.w) if self.bit else self.raw(v, 16)

    def word16(self, v):
        golomb(v, self.p, self.n, self.w) if self.bit else self.leb(v)

    def varint(self, v):
        golomb(v, self.p, self.n, self.w) if self.bit else self.leb(v)

    def avarint(self, v):
        link_varint(v, self.w) if self.bit else self.leb(v)

    def signed(self, v):
        golomb(signed_code(v), self.p, self.n, self.w) if self.bit else self.leb(zigzag(v))

    def coordinate(self, v):
        if not self.bit:
            self.leb(v)
        elif v < 1 << self.wa:
            self.raw(0, 1)
            self.raw(v, self.wa)
        else:
            self.raw(1, 1)
            self.raw(v, self.wb)

    def to_bytes(self):
        return self.w.to_bytes()


def tile_rect(column, row, level):
    size = SIZES[level]
    x0, y0 = WORLD_X0 + column * size, WORLD_Y0 + row * size
    return x0, y0, x0 + size, y0 + size


def metres(points):
    total = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        lat = math.radians((y0 + y1) / 2 / 3200000.0)
        dx = (x1 - x0) / 3200000.0 * 111320.0 * math.cos(lat)
        dy = (y1 - y0) / 3200000.0 * 110540.0
        total += math.hypot(dx, dy)
    return int(round(total))


def connections(links):
    """Per link: (start group, end group) of connected link indexes."""
    at = {}
    for i, link in enumerate(links):
        at.setdefault(link.nodes[0], []).append(i)
        at.setdefault(link.nodes[-1], []).append(i)
    out = []
    for i, link in enumerate(links):
        groups = []
        for node in (link.nodes[0], link.nodes[-1]):
            others = sorted(set(j for j in at[node] if j != i))
            groups.append(others[:MAX_CONNECTIONS])
        out.append(groups)
    return out


class Options:
    def __init__(self, bit, profile_speeds, terrain, max_level=12, profile_step=30,
                 elevation_scale=4):
        self.bit, self.profile_speeds, self.terrain = bit, profile_speeds, terrain
        self.max_level = max_level  # the map's deepest level (the upper links' level shift)
        # elevation samples: metres between them, units per metre
        self.profile_step, self.elevation_scale = profile_step, elevation_scale


MAX_SLAVES = 7


def chain_roles(links, owner):
    """Per link: None (a master of its own points only), ("master", chain points, own count)
    or ("slave", master index, position, count): a way's consecutive links in one tile (at most
    MAX_SLAVES after the first) share the first one's chain; a slave's points are chain points
    position to position + count - 1. Links listed against their way (each one ending where the
    one before starts) form an inverted chain, roles ("master", chain, own count, True) and
    ("slave", master index, position, count, True): the chain is stored from the way's end
    backwards, the master's own points are its first own count points reversed, and each
    slave's chain points are its points reversed."""
    def follows(j, forward):
        a, b = links[j - 1], links[j]
        joined = b.nodes[0] == a.nodes[-1] if forward else b.nodes[-1] == a.nodes[0]
        return b.tags is a.tags and owner[j] == owner[j - 1] and joined

    roles = [None] * len(links)
    i = 0
    while i < len(links):
        forward = i + 1 >= len(links) or follows(i + 1, True)
        j = i + 1
        while j < len(links) and j - i <= MAX_SLAVES and follows(j, forward):
            j += 1
        if j - i > 1:
            extra = () if forward else (True,)
            order = (lambda p: list(p)) if forward else (lambda p: list(reversed(p)))
            chain = order(links[i].points)
            position = len(links[i].points) - 1
            for k in range(i + 1, j):
                roles[k] = ("slave", i, position, len(links[k].points)) + extra
                chain += order(links[k].points)[1:]
                position += len(links[k].points) - 1
            roles[i] = ("master", chain, len(links[i].points)) + extra
        i = j
    return roles


def turn_values(links, i, groups):
    """groups: link i's connection groups (connections). Per group (start, end): {connected
    link index: turn value}, the direction change from arriving at the group's node along link
    i to leaving it along the connected link, in sixteenths of a full turn anticlockwise (0
    straight on, 4 a left turn, 12 a right one), headings taken in the tile's units."""
    def heading(a, b):
        return math.atan2(b[1] - a[1], b[0] - a[0])

    link = links[i]
    out = []
    for g, node in enumerate((link.nodes[0], link.nodes[-1])):
        p = link.points
        arrive = heading(p[1], p[0]) if g == 0 else heading(p[-2], p[-1])
        values = {}
        for j in groups[g]:
            q = links[j].points
            leave = heading(q[0], q[1]) if links[j].nodes[0] == node else heading(q[-1], q[-2])
            turn = math.degrees(leave - arrive) % 360.0
            values[j] = int(round(turn / 22.5)) % 16
        out.append(values)
    return out


def turn_groups(link, groups):
    """Whether the start and the end group carry turn values: two connections or more and a
    direction of travel that leaves the link's start (end) node."""
    d = link.oneway
    return len(groups[0]) >= 2 and d != 1, len(groups[1]) >= 2 and d != 2


def record(link, groups, offsets, classes, rect, name_offset, opts, bits=None, role=None,
           offset=0, turns=None):
    """bits: per connected link index, the 4-bit neighbour selector of its tile (0 = own
    tile); None: every link in the same tile. role: the link's part in a chain (chain_roles);
    offset: the record's own offset (a slave's master distance counts from it); turns: the
    link's turn values (turn_values), None: all 0."""
    bits = bits or {}
    slave = role is not None and role[0] == "slave"
    inverted = role is not None and len(role) > (4 if slave else 3)
    label_offset = name_offset  # text labels of house numbers: the street's name
    if slave:
        name_offset = None  # a slave takes its master's name and admin value
    f = Fields(opts.bit)
    x0, y0, x1, y1 = rect
    n1, n2 = len(groups[0]), len(groups[1])
    h = 1 | min(n2, 15) << 1 | min(n1, 15) << 6 | (1 if slave else 3) << 14
    f.byte(h & 0xFF)
    f.byte(h >> 8)
    if n1 >= 15:
        f.byte(n1 - 15)
    if n2 >= 15:
        f.byte(n2 - 15)
    content = 0x20 if name_offset is not None else 0
    addresses = link.addresses if opts.bit else None  # byte-coded maps carry none
    if addresses:
        content |= 0x10
    if inverted:
        content |= 0x80  # the chain is stored against the link direction
    if link.road_flags2 and not slave:
        content |= 0x08  # a second road flag word follows the first
    f.small(content)
    w = link.oneway | link.flags  # 1 start to end, 2 end to start; further route flags
    if link.restrictions:
        w |= 4  # CDMs follow
    f.word(w)
    f.small(link.draw_type | link.route_class << 5)
    length = metres(link.points)
    border = sum(1 << g for g in range(2) if any(bits.get(j, 0) for j in groups[g]))
    if opts.bit:
        f.varint(length)
        f.raw(border, 2)
    else:
        f.leb(length << 2 | border)
    written = []  # per group, the connected links in the order written
    for g, group in enumerate(groups):
        previous = None
        if border >> g & 1:
            # a group reaching into a neighbour tile: every value whole, tile bits below it
            written.append(list(group))
            for j in group:
                f.avarint(((offsets[j] << 4 | bits.get(j, 0)) << 3) | classes[j])
            continue
        written.append(sorted(group, key=lambda j: offsets[j] << 3 | classes[j]))
        for j in written[-1]:
            packed = offsets[j] << 3 | classes[j]
            f.avarint(packed if previous is None else packed - previous)
            previous = packed
    if link.restrictions:
        # turn restrictions: the link's restriction kind (0 unless set), value = the forbidden
        # link's record offset + 1 (own tile)
        f.small(len(link.restrictions))
        windows = link.restriction_windows or [None] * len(link.restrictions)
        for j, window in zip(link.restrictions, windows):
            kind = link.restriction_kind | (0x100 if window else 0)
            if opts.bit:
                golomb(kind, f.p, f.n, f.w)
            elif kind:
                f.word(kind)
            else:
                f.raw(0, 16)
            # with a border flag the to-link's tile bits sit below the value
            f.avarint((offsets[j] + 1) << 4 | bits.get(j, 0) if border else offsets[j] + 1)
            if window:
                # one time item: a presence byte (bits 7, 6: time from, time to; bits 1, 0: the
                # weekday and the kind byte), the times in minutes of the day coded like the
                # kind word, every weekday, kind 0 (no date range)
                f.small(1)
                f.small(0xC3)
                for v in window:
                    if opts.bit:
                        golomb(v, f.p, f.n, f.w)
                    else:
                        f.word(v)
                f.small(0xFF)
                f.small(0)
    if opts.profile_speeds:
        f.varint(sum(1 << (2 * i) for i in range(SPEED_SLOTS)))
        for _ in range(SPEED_SLOTS):
            f.small(link.speed)
        for _ in range(SPEED_SLOTS):
            f.small(0)  # no time-dependent entries
    else:
        f.small(link.speed)
    # one 4-bit turn value per connection of a group that has them, in the connections' order
    values = [(turns[g].get(j, 0) if turns else 0)
              for g, present in enumerate(turn_groups(link, groups)) if present
              for j in written[g]]
    if opts.bit:
        for v in values:
            f.raw(v, 4)
    else:
        for k in range(0, len(values), 2):
            f.byte(values[k] | (values[k + 1] << 4 if k + 1 < len(values) else 0))
    cx = sum(x for x, _ in link.points) // len(link.points)
    cy = sum(y for _, y in link.points) // len(link.points)
    scale = (x1 - x0) / 255.0
    f.byte(min(255, max(0, int((cx - x0) / scale))))
    f.byte(min(255, max(0, int((cy - y0) / scale))))
    if opts.terrain:
        samples = elevation_samples(link, opts)
        f.avarint((0 if link.surface is None else 2) | (8 if samples else 0))
        if link.surface is not None:
            f.raw(link.surface, 8)
        if samples:
            # the first value, then per sample its step from the one before (after a bit that
            # is 0 where the step repeats the last one stored)
            f.avarint(len(samples))
            link_varint(signed_code(samples[0]), f.w)
            last = None
            for a, b in zip(samples, samples[1:]):
                step = b - a
                if len(samples) >= 3:
                    f.raw(0 if step == last else 1, 1)
                if len(samples) < 3 or step != last:
                    f.signed(step)
                    last = step
    if slave:
        # road part: the master's distance, the position and count of the points in its chain
        master, position, count = role[1], role[2], role[3]
        f.avarint(offset - offsets[master])
        if opts.bit:
            f.varint(position - 1)
            f.varint(count - 2)
        elif count - 2 < 128:
            f.leb((position - 1) << 8 | (count - 2) << 1)
        else:
            f.leb((count - 2) << 1 | 1)
            f.leb(position - 1)
    else:
        # road part: a master with its chain (its own points first, when slaves follow); the
        # road flag words hold for the slaves too
        f.word16(link.road_flags)
        if link.road_flags2:
            f.word16(link.road_flags2)
        if role is not None:
            chain, own = role[1], role[2]
            f.varint((len(chain) - 2) << 1 | 1)
            f.varint(own - 2)
        else:
            chain = link.points
            f.varint((len(chain) - 2) << 1)
        write_points(f, chain, rect)
        if name_offset is not None:
            f.avarint(name_offset << 1)
        f.varint(0)  # administrative value: the tile's first admin record, no speed limits
        if opts.profile_speeds:
            for _ in range(SPEED_SLOTS):
                f.small(0)  # no speed limit intervals
    if addresses:
        points, ranges = addresses
        f.varint(len(points))
        for dx, dy, label in points:
            f.signed(dx)
            f.signed(dy)
            # a number: its value << 1; a text: the string offset << 1 | 1 (the link's name)
            f.varint(label << 1 if label is not None else label_offset << 1 | 1)
        f.varint(len(ranges))
        for r in ranges:
            for v in r[:4]:
                f.signed(v)
            for v in r[4:]:
                f.varint(v)
    return f.to_bytes()


def elevation_samples(link, opts):
    """The link's elevations (link.height(x, y) in metres, times the map's elevation scale,
    rounded) at 0, step, 2 step, ... metres along it and at its end; [] without heights."""
    if link.height is None:
        return []
    total = metres(link.points)
    if total == 0:
        return []
    stops = list(range(0, total, opts.profile_step)) + [total]
    out = []
    for d in stops:
        # the point d metres along the polyline (by the same metres as its length)
        walked, at = 0.0, link.points[-1]
        for a, b in zip(link.points, link.points[1:]):
            seg = metres([a, b])
            if seg and walked + seg >= d:
                t = (d - walked) / seg
                at = (a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]))
                break
            walked += seg
        out.append(int(round(link.height(*at) * opts.elevation_scale)))
    return out


def write_points(f, points, rect, shift=0):
    """Points as offsets from the tile's left and top edges in units of 2^shift (rounded down):
    the first unsigned, then deltas (bit encoding: second-order deltas from the third point
    on)."""
    x0, _, _, y1 = rect
    prev = prev2 = None
    for x, y in points:
        u, v = (x - x0) >> shift, (y1 - y) >> shift
        if u < 0 or v < 0:
            raise ValueError("point outside the tile")
        if prev is None:
            f.coordinate(u)
            f.coordinate(v)
        else:
            pu, pv = prev
            if f.bit and prev2 is not None:
                pu, pv = 2 * prev[0] - prev2[0], 2 * prev[1] - prev2[1]
            f.signed(u - pu)
            f.signed(v - pv)
        prev2, prev = prev, (u, v)


def upper_section(links, rect, names, opts, shift):
    """The upper link section of a tile: a count, then one upper record per link with the
    link's points in units of 2^shift (shift: the map's deepest level minus the tile's). Flag
    byte: bit 0 name, bits 6 and 7 one-way; an extension byte (draw type << 1) only where the
    draw type differs from the record before, which the reader carries over."""
    out = bytearray(varint(len(links)))
    previous = 255
    for link in links:
        f = Fields(opts.bit)
        name = names.get(link.text)
        ext = link.draw_type != previous
        flags = (1 if name is not None else 0) | {0: 0, 1: 0x40, 2: 0x80}[link.oneway]
        f.small(flags | (0x10 if ext else 0))
        if ext:
            f.small(link.draw_type << 1)
        f.varint(len(link.points) - 2)
        write_points(f, link.points, rect, shift)
        if name is not None:
            f.varint(name << 1)
        out += f.to_bytes()
        previous = link.draw_type
    return bytes(out)


def link_section(links, rect, names, opts):
    """(section bytes, record start, record offsets) for the links of one tile. names maps a
    link's name text to its string offset."""
    groups = connections(links)
    classes = [l.route_class for l in links]
    roles = chain_roles(links, [0] * len(links))
    offsets = [0] * len(links)
    for _ in range(20):
        records = [record(l, g, offsets, classes, rect, names.get(l.text), opts, None, role, at,
                          turn_values(links, i, g))
                   for i, (l, g, role, at) in enumerate(zip(links, groups, roles, offsets))]
        new, at = [], 0
        for r in records:
            new.append(at)
            at += len(r)
        if new == offsets:
            break
        offsets = new
    else:
        raise ValueError("record offsets do not settle")
    prefix = bytearray()
    remaining = len(links)
    while True:
        count = min(remaining, 1 << 20)
        remaining -= count
        prefix += varint(count << 2 | (1 if remaining else 0))
        if not remaining:
            break
    return bytes(prefix) + b"".join(records), len(prefix), offsets


def neighbour_bits(tile, other):
    """The 4-bit selector of other seen from tile (column + 1: 1, - 1: 2; row + 1: 4, - 1: 8)."""
    from .tiles import split
    c0, r0, _ = split(tile)
    c1, r1, _ = split(other)
    out = {1: 1, -1: 2, 0: 0}[c1 - c0] | {1: 4, -1: 8, 0: 0}[r1 - r0]
    return out


def link_sections(links, rects, names, opts):
    """{tile id: (section, record start)} and per link (tile id, offset) for links spread over
    neighbouring tiles (rects: {tile id: rectangle}); a link belongs to the tile of its first
    point and may end on the tile's border."""
    def tile_of(link):
        x, y = link.points[0]
        inside = [tid for tid, (x0, y0, x1, y1) in rects.items() if all(
            x0 <= px <= x1 and y0 <= py <= y1 for px, py in link.points)]
        for tid in inside:
            x0, y0, x1, y1 = rects[tid]
            if x0 <= x < x1 and y0 < y <= y1:
                return tid
        # a link that leaves a tile's corner or border edge away from the tile its first point
        # belongs to: the tile that holds all its points
        return inside[0] if inside else None
    owner = [tile_of(l) for l in links]
    keep = [i for i, t in enumerate(owner) if t is not None]
    if len(keep) < len(links) and any(l.restrictions for l in links):
        # restrictions name links by index: renumber them over the links kept
        renumber = {old: new for new, old in enumerate(keep)}
        for i in keep:
            link = links[i]
            windows = link.restriction_windows or [None] * len(link.restrictions)
            kept = [(renumber[j], w) for j, w in zip(link.restrictions, windows)
                    if j in renumber]
            link.restrictions = [j for j, _ in kept]
            link.restriction_windows = [w for _, w in kept] if link.restriction_windows else []
    links = [links[i] for i in keep]
    owner = [owner[i] for i in keep]
    groups = connections(links)
    classes = [l.route_class for l in links]
    roles = chain_roles(links, owner)
    turns = [turn_values(links, i, g) for i, g in enumerate(groups)]
    offsets = [0] * len(links)
    for _ in range(20):
        records = []
        for i, (l, g) in enumerate(zip(links, groups)):
            bits = {j: neighbour_bits(owner[i], owner[j]) for j in g[0] + g[1]}
            records.append(record(l, g, offsets, classes, rects[owner[i]], names.get(l.text),
                                  opts, bits, roles[i], offsets[i], turns[i]))
        new, at = [], {}
        for i, r in enumerate(records):
            new.append(at.get(owner[i], 0))
            at[owner[i]] = at.get(owner[i], 0) + len(r)
        if new == offsets:
            break
        offsets = new
    else:
        raise ValueError("record offsets do not settle")
    out = {}
    for tid in rects:
        mine = [r for i, r in enumerate(records) if owner[i] == tid]
        if not mine:
            continue
        prefix = bytes(varint(len(mine) << 2))
        from .tiles import split
        upper = upper_section([l for i, l in enumerate(links) if owner[i] == tid], rects[tid],
                              names, opts, opts.max_level - split(tid)[2])
        out[tid] = (prefix + b"".join(mine), len(prefix), upper)
    return out, links, list(zip(owner, offsets))
