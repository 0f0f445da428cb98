"""World-map header sections other than base values and strings."""
import json
import struct

from .bits import u8, u16, u32, i16, varint
from .tileids import tile_of_point

ISO_3166 = "/usr/share/iso-codes/json/iso_3166-1.json"


def load_countries(path=ISO_3166):
    """[(alpha_3, numeric, name)] in the file's own order (a fixed order)."""
    with open(path, encoding="utf-8") as f:
        data = json.load(f)["3166-1"]
    return [(c["alpha_3"], int(c["numeric"]), c["name"]) for c in data]


def admin_countries_section(countries):
    """Section 2: uint16 count; per record 3 code bytes, info 1, subcount 0, uint16 code."""
    out = bytearray(u16(len(countries)))
    for alpha3, numeric, _ in countries:
        out += alpha3.encode("ascii") + u8(1) + varint(0) + u16(numeric)
    return bytes(out)


def tile_iso_section(lists, levels):
    """Section 9. lists: country lists of record numbers (1-based, 0 = none);
    levels: per level list (deepest first) the sorted [(key, list index)]."""
    refs = sum(len(l) for l in lists)
    out = bytearray(varint(len(lists)) + varint(refs))
    for numbers in lists:
        for i, r in enumerate(numbers):
            more = 1 if i + 1 < len(numbers) else 0
            out += varint((r << 1) | more)
    for entries in levels:
        out += varint(len(entries))
        previous = 0
        for key, index in entries:
            out += varint(key - previous) + varint(index)
            previous = key
    return bytes(out)


def tile_iso_for_box(box, country_number, max_level, level_count):
    """Lists [[0], [country]] and level lists covering box (x0, y0, x1, y1 in units): each run
    of covered columns on a row points at list 1 and the tile after it back at list 0."""
    lists = [[0], [country_number]]
    levels = []
    for n in range(level_count):
        level = max_level - n
        c0, r0 = tile_of_point(box[0], box[1], level)
        c1, r1 = tile_of_point(box[2], box[3], level)
        entries = []
        for row in range(r0, r1 + 1):
            entries.append(((row << 16) | c0, 1))
            entries.append(((row << 16) | (c1 + 1), 0))
        levels.append(entries)
    return lists, levels


def provider_key(b0, b1, b2):
    s = lambda b: b - 256 if b >= 0x80 else b
    return ((s(b2) * 256 + s(b1)) * 256 + s(b0)) & 0xFFFFFFFF


PROVIDER_EXCEPTIONS = [((0x01, 0x80, 0x00), 3), ((0x05, 0x00, 0x00), 15), ((0x07, 0x01, 0x00), 9),
                       ((0x05, 0x00, 0x00), 4)]


def provider_exceptions_section(entries=PROVIDER_EXCEPTIONS):
    out = bytearray(varint(len(entries)))
    for (b0, b1, b2), value in entries:
        out += bytes((b0, b1, b2, value))
    return bytes(out)


def links_decoder_section(p=3, n=8, a=20, b=30, e=1):
    return u16(p) + u16(n) + u8(a) + u8(b) + u8(e)


def areas_decoder_section(p=3, n=20):
    return u16(p) + u16(n)


LANE_TEXTS = [b"AB", b"L|S|R", b"S"]
LANE_FIRST = [[2, 0], [1, 1, 3]]
LANE_SECOND = [[3, 1], [7]]


def lane_patterns_section(texts=LANE_TEXTS, first=LANE_FIRST, second=LANE_SECOND):
    """Section 5: first-kind values are stored as value + 1, second-kind as they are."""
    out = bytearray(u32(len(texts)))
    for t in texts:
        out += t + b"\0"
    out += u32(len(first))
    for values in first:
        out += b"".join(i16(v + 1) for v in values) + i16(0)
    out += u32(len(second))
    for values in second:
        out += b"".join(i16(v) for v in values) + i16(0)
    return bytes(out)


def world_tiles_section():
    """Section 10: no zones (the varint 0)."""
    return varint(0)
