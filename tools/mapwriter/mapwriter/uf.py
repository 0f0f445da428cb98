"""The composed-link (UF) level: one composed link per chain of class 0-1 links (links that meet
end to end where no third class 0-1 link joins), stored in a region file for the level
max_level - shift ancestor of the chain's first link's tile.

UF route record (plain bytes): offset delta (varint) | 16-bit header (no connections, link kind 2)
| route flag word W (2 bytes) | extra flags X (varint, maps with terrain) | length << 2 (varint)
| speeds (profile speed block with a LEB128 mask and plain time-dependent counts, or one byte)
| position box (four uint16: the chain's envelope over (tile width + 1000) / 65535 units from the
UF tile's lower-left corner).

Composed member record: count (varint) | per member: column and row offset bytes of its tile
from the UF tile's first tile at the deepest level, its record offset (varint).

Only networks whose road tiles lie at the deepest level get a UF level (members are named by
deepest-level tiles).
"""
from .bits import u16, varint
from .links import SPEED_SLOTS, metres, tile_rect
from .tiles import split
from .tileids import tile_id

CLASSES = (0, 1)


def chains(links):
    """Lists of link indexes, each a maximal chain of class 0-1 links in travel order."""
    main = [i for i, l in enumerate(links) if l.route_class in CLASSES]
    at = {}
    for i in main:
        for node in (links[i].nodes[0], links[i].nodes[-1]):
            at.setdefault(node, []).append(i)
    seen, out = set(), []
    for i in main:
        if i in seen:
            continue
        # walk back to the chain's start, then forward
        first = i
        while True:
            start = links[first].nodes[0]
            before = [j for j in at[start] if j != first and links[j].nodes[-1] == start]
            if len(at[start]) != 2 or len(before) != 1 or before[0] in seen or before[0] == i:
                break
            first = before[0]
        chain, cur = [], first
        while cur is not None and cur not in seen:
            chain.append(cur)
            seen.add(cur)
            end = links[cur].nodes[-1]
            after = [j for j in at[end] if j != cur and links[j].nodes[0] == end]
            cur = after[0] if len(at[end]) == 2 and len(after) == 1 else None
        out.append(chain)
    return out


def composed(links, where, mbv):
    """{UF tile id: (route records, member records)} for links placed at where[i] = (tile id,
    record offset); {} when the road tiles are not at the deepest level."""
    shift = mbv.uf_shift
    out = {}
    for chain in chains(links):
        tiles = [where[i][0] for i in chain]
        if any(split(t)[2] != mbv.max_level for t in tiles):
            return {}
        c0, r0, level = split(tiles[0])
        uf_tile = tile_id(c0 >> shift, r0 >> shift, level - shift)
        uc, ur, ul = split(uf_tile)
        routes, members = out.get(uf_tile, (b"", b""))
        points = [p for i in chain for p in links[i].points]
        # route record
        rec = bytearray(varint(len(routes)))  # offset delta: the record's own offset
        h = 1 | 2 << 14
        rec += bytes((h & 0xFF, h >> 8))
        rec += u16(0)  # two-way, no CDMs
        if mbv.has(3):
            rec += varint(0)
        rec += varint(sum(metres(links[i].points) for i in chain) << 2)
        speed = min(links[i].speed for i in chain)
        if mbv.has(10):
            rec += varint(sum(1 << (2 * k) for k in range(SPEED_SLOTS)))
            rec += bytes([speed] * SPEED_SLOTS) + bytes(SPEED_SLOTS)
        else:
            rec += bytes((speed,))
        x0, y0, x1, _ = tile_rect(uc, ur, ul)
        scale = (x1 - x0 + 1000) / 65535.0
        box = (min(x for x, _ in points) - x0, min(y for _, y in points) - y0,
               max(x for x, _ in points) - x0, max(y for _, y in points) - y0)
        rec += b"".join(u16(min(65535, int(v / scale))) for v in box)
        # member record
        mem = bytearray(varint(len(chain)))
        for i in chain:
            c, r, _ = split(where[i][0])
            mem += bytes((c - (uc << shift), r - (ur << shift))) + varint(where[i][1])
        out[uf_tile] = (routes + bytes(rec), members + bytes(mem))
    return out
