"""Tiles, zones and region map files.

Tile header (region form): uint32 id | varint flags (bit n = section n present) | per present
section a varint size (section 6: a byte before it; section 4 in the online form: uint32 offset,
uint32 size) | the sections back to back.

Zones (levels 0..12): the deep band is levels 6..max_level under a level-6 tile, the middle band
low_level..5, the top band 0..low_level-1 (low_level clamped to 1..6). Inside a zone the deepest
level comes first, row-major from the zone's top-left corner, the zone's own tile last.

Zone block: presence bitmap ((n - 1) // 8 + 1 bytes) | varint size per present tile | the tiles.
Zone list (region section 1, world tiles section 10): varint N | N x (zone key, block size) |
the blocks.

Region map file (".cmap"): 64-byte content header ("T39", kind 3, id, flags, version high and
low, stored size) | uint8 0 | uint32 L = 21 + 5 N | N x (uint8 id, uint32 size) | rectangle
(min x, max y, max x, min y) | the sections.
"""
import struct

from .bits import u8, u16, u32, varint
from .tileids import tile_id


def split(tid):
    level = 12
    while level >= 0 and not tid >> (2 * level + 7) & 1:
        level -= 1
    if level < 0 or tid >> (2 * level + 8):
        raise ValueError("not a tile id: %#x" % tid)
    column = tid & ((1 << (level + 4)) - 1)
    row = (tid >> (level + 4)) & ((1 << (level + 3)) - 1)
    return column, row, level


def tiles_per_zone(first, last):
    return 0 if last < first else (4 ** (last - first + 1) - 1) // 3


class Zones:
    def __init__(self, max_level, low_level):
        low_level = min(max(low_level, 1), 6)
        self.max_level = max_level
        self.bands = {"deep": (6, max_level), "middle": (low_level, 5), "top": (0, low_level - 1)}

    def band(self, level):
        if level >= 6:
            return self.bands["deep"]
        if level <= self.bands["top"][1]:
            return self.bands["top"]
        return self.bands["middle"]

    def zone_key(self, tid):
        """(zone key, index of the tile inside the zone)."""
        column, row, level = split(tid)
        first, last = self.band(level)
        s = level - first
        f = 1 << s
        base = ((4 ** (last - level) - 1) // 3) * 4 ** (s + 1)
        return tile_id(column >> s, row >> s, first), base + f * (row % f) + column % f

    def count(self, key):
        return tiles_per_zone(*self.band(split(key)[2]))


def tile(tid, sections, online_s4_offset=None, link_start=7):
    """sections: {n: bytes}. With online_s4_offset section 4 takes the online form. link_start:
    the byte before section 6's size (the length of the link section's group prefix)."""
    flags = 0
    for n in sections:
        flags |= 1 << n
    head = bytearray(u32(tid) + varint(flags))
    for n in sorted(sections):
        if n == 4 and online_s4_offset is not None:
            head += u32(online_s4_offset) + u32(len(sections[4]))
            continue
        if n == 6:
            head += u8(link_start)
        head += varint(len(sections[n]))
    body = b"".join(sections[n] for n in sorted(sections)
                    if not (n == 4 and online_s4_offset is not None))
    return bytes(head) + body


def zone_block(n, tiles):
    """tiles: {index: bytes}."""
    bitmap = bytearray((n - 1) // 8 + 1)
    for i in tiles:
        bitmap[i // 8] |= 1 << (i % 8)
    order = sorted(tiles)
    return bytes(bitmap) + b"".join(varint(len(tiles[i])) for i in order) + \
        b"".join(tiles[i] for i in order)


def zone_list(zones):
    """zones: [(zone key, block bytes)]."""
    out = bytearray(varint(len(zones)))
    for key, block in zones:
        out += varint(key) + varint(len(block))
    for _, block in zones:
        out += block
    return bytes(out)


def content_header(kind, content_id, flags, version, stored_size):
    h = b"T39" + u32(kind) + u32(content_id) + u32(flags & 0xFFFFFFFF) + \
        u16(version >> 16) + u16(version & 0xFFFF) + struct.pack("<Q", stored_size)
    return h + bytes(64 - len(h))


def region_file(region_id, version, rect, sections):
    """rect: (min x, min y, max x, max y); sections: [(id, bytes)] in file order."""
    body = bytearray(u8(0) + u32(21 + 5 * len(sections)))
    for sid, data in sections:
        body += u8(sid) + u32(len(data))
    x0, y0, x1, y1 = rect
    body += struct.pack("<iiii", x0, y1, x1, y0)
    for _, data in sections:
        body += data
    return content_header(3, region_id, 0, version, 64 + len(body)) + bytes(body)


def map_header(fmt, parts, wide_tail2):
    """A region map header in format 1, 2 or 3 with tables of the given part sizes.

    parts: {"t1".."t6": [sizes], "values": [...], "tail1": size, "tail2": size}. Format 1 takes
    the first size of tables 5 and 6; format 2 has no tables 3 and 4.
    """
    if fmt == 1:
        out = u32(parts["t5"][0]) + struct.pack("<Q", parts["t6"][0]) + u32(parts["tail2"]) + \
            u32(1) + b"".join(u32(v) for v in range(8))
        return out
    n = len(parts["t1"])
    if n > 60:
        raise ValueError("at most 60 parts")
    out = bytearray(u32(n))
    for t in (("t1", "t2", "t3", "t4") if fmt == 3 else ("t1", "t2")):
        out += b"".join(u32(v) for v in parts[t])
    out += b"".join(u32(v) for v in parts["values"])
    out += b"".join(u32(v) for v in parts["t5"])
    out += b"".join(struct.pack("<Q", v) for v in parts["t6"])
    out += u32(parts["tail1"]) + u32(5)
    out += struct.pack("<Q", parts["tail2"]) if wide_tail2 else u32(parts["tail2"])
    out += u32(2) + b"".join(u32(v) for v in range(9))
    if fmt == 3:
        out += u8(0xA) + u8(0xB)
    return bytes(out)


def map_header_length(fmt, n, wide_tail2):
    if fmt == 1:
        return 52
    return (32 * n + 58 if fmt == 3 else 24 * n + 56) + (4 if wide_tail2 else 0)


def uf_section(blocks, tails=None):
    """Region section 3: blocks = [[(key, v1, v2, v3)]]; block j feeds table T - 1 - j. tails:
    per block (y bytes, z bytes) stored after its entries (the composed-link records), counted
    by the descriptor's y and z."""
    tails = tails or [(b"", b"")] * len(blocks)
    out = bytearray(u8(len(blocks)))
    payloads = []
    for entries, (y, z) in zip(blocks, tails):
        p = u32(len(entries)) + b"".join(u32(k) + u32(a) + u32(b) + u32(c)
                                         for k, a, b, c in entries)
        payloads.append(p + y + z)
        out += u32(len(p)) + u32(len(y)) + u32(len(z))
    for p in payloads:
        out += p
    return bytes(out)


def uf_tail_offsets(blocks):
    """Where each block's tail starts inside the section of uf_section (entries only count)."""
    at = 1 + 12 * len(blocks)
    out = []
    for entries, (y, z) in blocks:
        at += 4 + 16 * len(entries)
        out.append(at)
        at += len(y) + len(z)
    return out


def region_section_offset(sections, sid):
    """Byte offset of section sid inside the file region_file makes of sections."""
    at = 64 + 1 + 4 + 5 * len(sections) + 16
    for s, data in sections:
        if s == sid:
            return at
        at += len(data)
    raise ValueError("no section %d" % sid)
