"""The writer against the byte examples of the format descriptions."""
import os
import unittest

from mapwriter import basevalues, bits, container, decoders, sections, strings, tileids


def bit_list(data, count):
    return [(data[n >> 3] >> (n & 7)) & 1 for n in range(count)]


class TileIds(unittest.TestCase):
    def test_examples(self):
        self.assertEqual(tileids.tile_id(0, 0, 0), 0x80)
        c, r = tileids.tile_of_point(0, 0, 12)
        self.assertEqual((c, r), (12286, 6143))
        self.assertEqual(tileids.tile_id(c, r, 12), 0x97FF2FFE)
        self.assertEqual(tileids.SIZES[0], 192020480)
        self.assertEqual(tileids.SIZES[12], 46880)
        self.assertEqual(tileids.SIZES[17], 1465)


class Container(unittest.TestCase):
    def test_round_trip(self):
        data = container.header_file([(0, b"ab"), (10, b""), (3, b"\x01")])
        self.assertEqual(data, b"\x00\x02\x00\x00\x00ab\x0a\x00\x00\x00\x00\x03\x01\x00\x00\x00\x01")
        self.assertEqual(container.parse(data), [(0, b"ab"), (10, b""), (3, b"\x01")])
        self.assertEqual(container.parse(b""), [])
        with self.assertRaises(ValueError):
            container.parse(data[:-1])
        with self.assertRaises(ValueError):
            container.parse(b"\x00\x01\x00")


class BaseValues(unittest.TestCase):
    def test_feature_table(self):
        s = basevalues.supports
        self.assertTrue(s(9, 7, 385, 12))
        self.assertFalse(s(10, 7, 385, 12))
        self.assertFalse(s(1, 8, 186, 2))
        self.assertTrue(s(1, 7, 187, 2))
        self.assertFalse(any(s(f, 99, 9999, 3) for f in range(1, 13)))
        self.assertFalse(any(s(f, 99, 9999, 15) for f in range(1, 13)))
        self.assertFalse(s(0, 99, 9999, 12))
        self.assertFalse(s(13, 99, 9999, 12))

    def test_profiles(self):
        byte = basevalues.BaseValues("byte")
        bit = basevalues.BaseValues("bit")
        self.assertEqual(byte.map_version, (271 << 16) | 7)
        self.assertEqual([f for f in range(1, 13) if byte.has(f)], [1, 2])
        self.assertEqual([f for f in range(1, 13) if bit.has(f)], [1] + list(range(3, 13)))
        self.assertEqual(basevalues.BaseValues("bit", 334).has(4), True)
        self.assertEqual(basevalues.BaseValues("bit", 334).has(5), False)
        # the version block leads the section; the bit profile repeats it
        self.assertEqual(byte.mbv_section()[:4], b"\x07\x00\x0f\x01")
        self.assertEqual(bit.mbv_section()[:9], bit.mbv_section()[9:18])

    def test_level_map(self):
        self.assertEqual(basevalues.level_map(0b1000101, 6), {1: 0, 3: 2, 4: 2, 5: 2})
        self.assertEqual(basevalues.level_map(0, 6), {})


class Decoders(unittest.TestCase):
    def test_golomb(self):
        w = bits.BitWriter()
        decoders.golomb(5, 3, 4, w)
        self.assertEqual(w.bits, [0, 1, 0, 1])
        w = bits.BitWriter()
        decoders.golomb(8, 3, 4, w)
        self.assertEqual(w.bits, [1, 0, 0, 0, 0, 0])
        w = bits.BitWriter()
        decoders.golomb(24, 3, 4, w)
        self.assertEqual(w.bits[:3], [1, 1, 0])
        with self.assertRaises(ValueError):
            decoders.golomb(2 ** 3 * (2 ** 4 - 1), 3, 4, bits.BitWriter())
        self.assertEqual([decoders.signed_code(v) for v in (0, 1, -1, 2, -3)], [0, 2, 3, 4, 7])

    def test_link_varint(self):
        w = bits.BitWriter()
        decoders.link_varint(129, w)
        self.assertEqual(w.to_bytes(), b"\x03\x02")
        w = bits.BitWriter()
        decoders.link_varint(127, w)
        self.assertEqual(w.to_bytes(), b"\xfe")

    def test_polyline(self):
        w = bits.BitWriter()
        decoders.polyline([(10, 10), (12, 11), (14, 12)], 3, 4, 8, 16, w)
        # selector 0 and 8 bits each coordinate, then +2, +1 and two zero corrections
        self.assertEqual(w.bits[:9], [0] + [0, 1, 0, 1, 0, 0, 0, 0])
        self.assertEqual(w.bits[-8:], [0, 0, 0, 0] * 2)

    def test_pfor_block(self):
        w = bits.BitWriter()
        decoders.pfor_block([3, 5, 0, 0, 0, 0, 0, 0], 4, 3, w, base_width=4)
        # w - 1 and m - 1 in four bits each, no exceptions, then eight 4-bit values
        self.assertEqual(w.bits[:8], [1, 1, 0, 0, 1, 1, 0, 0])
        self.assertEqual(w.bits[8:16], [1, 1, 0, 0, 1, 0, 1, 0])
        self.assertEqual(len(w), 8 + 8 * 4)

    def test_huffman(self):
        self.assertEqual(decoders.huffman_table(1, 2, [1, 2, 7, 9]),
                         b"\x01\x00\x02\x00\x01\x00\x02\x00\x07\x00\x09\x00")


class Sections(unittest.TestCase):
    def test_provider_key(self):
        self.assertEqual(sections.provider_key(0x01, 0x80, 0x00), 0xFFFF8001)
        self.assertEqual(sections.provider_key(0x05, 0x00, 0x00), 5)

    def test_tile_iso_list(self):
        data = sections.tile_iso_section([[3, 1, 5]], [[(0, 0)]])
        # N, M, then 2*3+1, 2*1+1, 2*5; one level list of one entry
        self.assertEqual(data, bytes([1, 3, 7, 3, 10, 1, 0, 0]))

    def test_lane_patterns(self):
        data = sections.lane_patterns_section([b"AB"], [[2, 0]], [[3, 1]])
        self.assertEqual(data, b"\x01\x00\x00\x00AB\x00" + b"\x01\x00\x00\x00\x03\x00\x01\x00\x00\x00"
                         + b"\x01\x00\x00\x00\x03\x00\x01\x00\x00\x00")
        self.assertEqual(len(sections.lane_patterns_section([], [], [])), 12)

    def test_admin_countries(self):
        countries = sections.load_countries()
        self.assertGreater(len(countries), 240)
        data = sections.admin_countries_section(countries[:1])
        self.assertEqual(data, b"\x01\x00ABW\x01\x00\x15\x02")

    def test_world_tiles(self):
        self.assertEqual(sections.world_tiles_section(), b"\x00")


def walk(tree_cells, leaves, bit_iter):
    c = 0
    while c < 2 * leaves - 2:
        c = tree_cells[c + next(bit_iter)]
    return tree_cells[c]


def decode_text(dictionary, bit_iter):
    """An independent walk over the stored trees, as the format describes it."""
    trees = {k: (t.cells, t.leaves) for k, t in dictionary.trees.items()}
    out = []
    while True:
        i = len(out)
        ctx = 0
        if i >= 1:
            k1 = strings.key1(out[-1])
            if k1 in trees:
                ctx = k1
                if i >= 2 and strings.key2(out[-2], out[-1]) in trees:
                    ctx = strings.key2(out[-2], out[-1])
        s = walk(*trees[ctx], bit_iter)
        if s == strings.ESC and ctx != 0:
            s = walk(*trees[0], bit_iter)
        if s == strings.ESC:
            s = sum(next(bit_iter) << b for b in range(16))
        if s == strings.END:
            return "".join(map(chr, out)) if all(c < 0xD800 for c in out) else \
                bytes(b for c in out for b in c.to_bytes(2, "little")).decode("utf-16-le")
        out.append(s)


class Strings(unittest.TestCase):
    TEXTS = ["Goethestraße", "Haydnstraße", "Beethovenstraße", "West Oakland", "", "Ελληνικά",
             "a\U0001F600b"]

    def test_dictionaries_round_trip(self):
        for d in (strings.Dictionary.literal(), strings.Dictionary.build(self.TEXTS)):
            for text in self.TEXTS + ["unseen Ω text"]:
                w = bits.BitWriter()
                d.encode(text, w)
                self.assertEqual(decode_text(d, iter(w.bits)), text)

    def test_literal_dictionary_bytes(self):
        d = strings.Dictionary.literal()
        # one context (key 0), one leaf: the escape
        self.assertEqual(d.serialise(), b"\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\xfb\xff")
        w = bits.BitWriter()
        d.encode("A", w)
        self.assertEqual(w.to_bytes(), b"\x41\x00\xfc\xff")

    def test_tree_cells(self):
        t = strings.Tree({7: 1, 9: 1})
        self.assertEqual(t.cells, [2, 3, 7, 9])
        self.assertEqual(t.codes, {7: [0], 9: [1]})

    def test_one_language_record(self):
        coder = strings.RecordCoder(strings.Dictionary.literal(), strings.Dictionary.literal(), 2)
        data = coder.encode([(3, "A")])
        # F = 0, P = 0, LangBits (4 for 8 languages) = index 2, then the text with dictionary A
        self.assertEqual(bit_list(data, 6), [0, 0, 0, 1, 0, 0])
        self.assertEqual(coder.lang_bits, 4)

    def test_shared_text(self):
        coder = strings.RecordCoder(strings.Dictionary.literal(), strings.Dictionary.literal(), 3)
        one = coder.encode([(1, "X"), (2, "X"), (3, "Y")])
        # two distinct texts only: 1 + 1 + CountBits(1) + 1 + 4 + 2 * (4 + 4) bits of header
        self.assertEqual(len(one), (1 + 1 + 1 + 1 + 4 + 16 + 2 * (1 + 32) + 7) // 8)

    def test_abbreviations(self):
        data = strings.abbreviations_section([(1, "St", "Street")], ["the"])
        self.assertEqual(data, b"\x01\x01\x02St\x06Street\x01\x00\x03the")


class Determinism(unittest.TestCase):
    def test_same_input_same_bytes(self):
        from mapwriter import sources, worldmap
        a = worldmap.WorldMap(sources.grid(4, 4, 3), "bit")
        b = worldmap.WorldMap(sources.grid(4, 4, 3), "bit")
        self.assertEqual(container.header_file(a.sections()), container.header_file(b.sections()))
        self.assertEqual(a.strings_blob, b.strings_blob)
        self.assertEqual(a.file_name(), "WM_7_409.map")
        self.assertEqual(worldmap.WorldMap(sources.grid(1, 1, 1), "bit", 334).file_name(),
                         "WM_7_334.map")

    def test_osm_names(self):
        folder = os.environ.get("MAPWRITER_OSM_INPUT",
                                "/usr/share/doc/python-osmnx-doc/examples/tests/input_data")
        path = os.path.join(folder, "planet_10.068,48.135_10.071,48.137.osm")
        if not os.path.exists(path):
            self.skipTest("no OSM extract")
        from mapwriter import sources
        src = sources.read_osm(path)
        self.assertIn({"deu": "Goethestraße"}, src.names)
        self.assertEqual(src.country, "DEU")


if __name__ == "__main__":
    unittest.main()


class Cli(unittest.TestCase):
    def test_grid_and_replicate(self):
        import tempfile
        from mapwriter import __main__ as cli, sources
        with tempfile.TemporaryDirectory() as out:
            self.assertEqual(cli.main(["--source", "grid:2,2,1", "--profile", "bit",
                                       "--revision", "334", "--out", out]), 0)
            data = open(os.path.join(out, "WM_7_334.map"), "rb").read()
            ids = [sid for sid, _ in container.parse(data)]
            self.assertEqual(ids[:2], [0, 1])
            self.assertIn(4, ids)        # feature 4 from 7/334: links decoder, no areas one
            self.assertNotIn(7, ids)
            self.assertEqual(ids[-1], 10)
            rows = open(os.path.join(out, "strings.tsv"), encoding="utf-8").read().splitlines()
            self.assertEqual(len({r.split("\t")[0] for r in rows}), 4)
            # The same inputs again: nothing is written (the header's time stays).
            header = os.path.join(out, "WM_7_334.map")
            os.utime(header, (1, 1))
            cli.main(["--source", "grid:2,2,1", "--profile", "bit", "--revision", "334",
                      "--out", out])
            self.assertEqual(os.stat(header).st_mtime, 1)
            cli.main(["--source", "grid:2,2,2", "--profile", "bit", "--revision", "334",
                      "--out", out])
            self.assertNotEqual(os.stat(header).st_mtime, 1)
        src = sources.replicate(sources.grid(1, 1, 1), 2, 2)
        self.assertEqual(len(src.names), 4)
        self.assertTrue(src.names[3]["eng"].endswith(" 3"))
