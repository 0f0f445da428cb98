"""Map base values: the MBV section, the base value pairs and the sign colour patterns.

Profiles:
  byte  format 2,  version 7 revision 271: links byte-coded (no links decoder section), area
        encoding 1 (areas decoder section), building encoding 1, region header format 1
  bit   format 12, version 7 revision 409 (features 1 and 3-12): links bit-coded, terrain, area
        and building encoding 2, region header format 3, second version block, one tile-ISO
        level list
"""
import struct

from .bits import u8, u16, u32, u64, i32, varint

# Lowest (version, revision) per feature 1..12 for formats 2 and 12; None = never.
FEATURES = {
    2: [(7, 187), (7, 187), None, None, None, None, None, None, None, None, None, None],
    12: [(7, 300), None, (7, 311), (7, 334), (7, 336), (7, 339), (7, 341), (7, 381), (7, 384),
         (7, 386), (7, 404), (7, 409)],
}

PROFILES = {
    "byte": {"format": 2, "version": 7, "revision": 271},
    "bit": {"format": 12, "version": 7, "revision": 409},
}


def supports(feature, version, revision, fmt):
    if fmt > 14 or not 1 <= feature <= 12:
        return False
    cells = FEATURES.get(fmt)
    if not cells or cells[feature - 1] is None:
        return False
    v, r = cells[feature - 1]
    return version >= v and revision >= r


class BaseValues:
    """What the writer puts into the MBV section; defaults make a small consistent map."""

    def __init__(self, profile="byte", revision=None):
        p = PROFILES[profile]
        self.format = p["format"]
        self.version = p["version"]
        self.revision = p["revision"] if revision is None else revision
        self.word = 0x0102
        self.byte = 3
        self.max_level = 12
        self.min_data_level = 8
        self.uf_shift = 2  # the composed-link level lies this many levels above the deepest
        self.level0_columns = 6
        # data types 0..5: storage arguments, level mask and presence values (bit j -> value)
        levels = (1 << 12) | (1 << 10) | (1 << 8)
        self.type_records = [
            (0, 0x100, 0, levels, {0: 77, 1: 0x0A}),            # link type count 10
            (1, 0x200, 1, levels, {3: 0x0030_0028, 4: 4}),      # route 40, UF 48, 4 speed slots
            (2, 0x300, 2, 1 << 12, {0: (5 << 8) | (self.uf_shift << 2) | 1}),  # UF index 1
            (3, 0x400, 3, levels, {1: 9, 2: 1234, 4: (64 << 16) | 7}),
            (4, 0x500, 4, levels, {2: 0x21}),                  # area type count 33
            # strings also at level 6, where the extracts' road tiles lie (their own string tiles)
            (5, 0x600, 5, levels | (1 << 6) | (1 << 4), {0: (9 << 8) | 5}),
            (20, 0, 0, 0, {0: 1}),                             # unknown type: skipped
        ]
        self.route_flag_defaults = [[(s * 3 + v) & 0x7FFF for v in range(3)] for s in range(9)]
        self.uf_data_limit = 1000000
        self.values8 = list(range(1, 9))
        self.link_draw_record_size = 24
        self.search_record_size = 4096
        self.main_entry_size = 12
        self.link_max_shape_points = 2000
        self.coverage = (-576000000, -288000000, 576122880, 288061440)
        self.level_values = [l * 10 for l in range(self.max_level + 1)]
        self.search_a, self.search_b = 300, 400
        self.elevation_scale, self.profile_step, self.profile_word = 4, 30, 5
        self.link_types = [1, 2, 3, 5, 8, 13]
        self.area_types = [4, 7, 9]
        self.poi_codes = [4, 3, 10]  # POI list varints: bit 0 set = skipped, else id << 1
        self.feature4 = (11, 22, 333)
        self.pairs = [(0, 10), (1, 11), (2, 12), (3, 13), (4, 14), (5, 99), (11, 16), (12, 1 << 40)]
        self.sign_patterns = [(255, 255, 255, 0, 0, 255, 10, 20, 30), (0, 128, 0, 1, 2, 3, 4, 5, 6)]

    def has(self, feature):
        return supports(feature, self.version, self.revision, self.format)

    @property
    def map_version(self):
        return (self.revision << 16) | self.version

    def version_block(self):
        return u16(self.version) + u16(self.revision) + u16(self.format) + u16(self.word) + \
            u8(self.byte)

    def mbv_section(self):
        out = bytearray(self.version_block())
        if self.has(10):
            out += self.version_block()
        out += u8(len(self.type_records))
        for t, arg0, arg1, mask, values in self.type_records:
            out += u8(t) + u64(arg0) + u64(arg1) + u16(mask)
            presence = 0
            for j in values:
                presence |= 1 << j
            out += u8(presence)
            for j in sorted(values):
                out += u32(values[j])
        out += u8(0x12) + u8(0x34)
        for scheme in self.route_flag_defaults:
            for v in scheme:
                out += u16(v)
        out += u32(self.uf_data_limit)
        for v in self.values8:
            out += u32(v)
        out += u16(self.link_draw_record_size) + u16(0)
        out += u32(self.search_record_size) + u16(self.main_entry_size)
        out += u32(self.link_max_shape_points) + u32(0)
        for v in self.coverage:
            out += i32(v)
        out += b"\0\0"
        out += u8(self.max_level) + u16(self.level0_columns) + u16(0xFFFF) + u16(0) + \
            u8(self.min_data_level)
        for v in self.level_values:
            out += u32(v)
        if self.has(10):
            out += u32(self.search_a) + u32(self.search_b)
        else:
            out += u16(self.search_a) + u16(self.search_b)
        if self.has(3):
            out += u8(self.elevation_scale) + u16(self.profile_step) + u16(self.profile_word)
        for values in (self.link_types, self.area_types, self.poi_codes):
            body = b"".join(varint(v) for v in values)
            out += u8(0) + varint(len(body)) + body
        if self.has(4):
            out += u32(self.feature4[0]) + u32(self.feature4[1]) + u64(self.feature4[2])
        return bytes(out)

    def pairs_section(self):
        out = bytearray(varint(len(self.pairs)))
        for k, v in self.pairs:
            out += varint(k) + varint(v)
        return bytes(out)

    def sign_patterns_section(self):
        out = bytearray(u16(len(self.sign_patterns)))
        for p in self.sign_patterns:
            out += bytes(p)
        return bytes(out)


def level_map(mask, max_level):
    """Level -> stored level for a data type's level mask (level 0 counts as carrying it)."""
    out = {}
    if mask == 0:
        return out
    gap = None
    for level in range(max_level, -1, -1):
        carries = level == 0 or mask & (1 << level)
        if not carries:
            if gap is None:
                gap = level
            continue
        if gap is not None:
            for k in range(gap, level, -1):
                out[k] = max(out.get(k, -1), level)
            gap = None
    return out
