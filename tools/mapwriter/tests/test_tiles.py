"""Tiles, zones, zone blocks and region files against the format descriptions' examples."""
import unittest

from mapwriter import tiles, tileids


class Zones(unittest.TestCase):
    def test_indexes(self):
        z = tiles.Zones(12, 3)
        key = tileids.tile_id(100, 40, 6)
        self.assertEqual(z.count(key), 5461)
        self.assertEqual(z.zone_key(key), (key, 5460))
        self.assertEqual(z.zone_key(tileids.tile_id(100 << 6, 40 << 6, 12)), (key, 0))
        self.assertEqual(z.zone_key(tileids.tile_id(100 << 5, 40 << 5, 11)), (key, 4096))
        self.assertEqual(tiles.Zones(12, 0).count(tileids.tile_id(1, 1, 1)), 341)
        self.assertEqual(tiles.Zones(12, 6).count(tileids.tile_id(1, 1, 0)), 1365)


class Tiles(unittest.TestCase):
    def test_header_forms(self):
        t = tiles.tile(0x80, {0: b"x" * 10, 3: b"y" * 20, 6: b"z" * 30})
        self.assertEqual(t[:10], b"\x80\x00\x00\x00\x49\x0a\x14\x07\x1e" + b"x")
        online = tiles.tile(0x80, {4: b"q" * 5}, online_s4_offset=200)
        self.assertEqual(online, b"\x80\x00\x00\x00\x10" + (200).to_bytes(4, "little") +
                         (5).to_bytes(4, "little"))

    def test_zone_block_and_list(self):
        block = tiles.zone_block(21, {0: b"ab", 9: b"c"})
        self.assertEqual(block, bytes([1, 2, 0, 2, 1]) + b"abc")
        self.assertEqual(tiles.zone_list([(0x80, block)])[:3], b"\x01\x80\x01")


class RegionFiles(unittest.TestCase):
    def test_layout(self):
        data = tiles.region_file(7, 0x00020001, (100, 200, 800, 900), [(1, b"\x00"), (4, b"ab")])
        self.assertEqual(data[:3], b"T39")
        self.assertEqual(int.from_bytes(data[19:27], "little"), len(data))
        self.assertEqual(int.from_bytes(data[65:69], "little"), 21 + 10)
        self.assertEqual(len(data), 64 + 31 + 3)

    def test_map_header_lengths(self):
        parts = {"t1": [10, 20], "t2": [1, 1], "t3": [1, 1], "t4": [1, 1], "values": [0, 0],
                 "t5": [1, 1], "t6": [1, 1], "tail1": 0, "tail2": 0}
        self.assertEqual(len(tiles.map_header(3, parts, True)), 126)
        self.assertEqual(tiles.map_header_length(3, 2, True), 126)
        twelve = {k: ([1] * 12 if isinstance(v, list) else v) for k, v in parts.items()}
        self.assertEqual(len(tiles.map_header(2, twelve, False)), 344)
        self.assertEqual(len(tiles.map_header(1, parts, False)), 52)

    def test_uf_section(self):
        s = tiles.uf_section([[(1, 2, 3, 4)], []])
        self.assertEqual(s[0], 2)
        self.assertEqual(int.from_bytes(s[1:5], "little"), 20)
        self.assertEqual(len(s), 1 + 24 + 20 + 4)


if __name__ == "__main__":
    unittest.main()
