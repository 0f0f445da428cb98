"""The area and building writers: Huffman tables walk back to their symbols by the reader's rule,
PFor streams read back value by value with raw bits between them, and record layouts of the
format descriptions."""
import unittest

from mapwriter import areas, buildings
from mapwriter.bits import BitWriter


def bit_reader(data):
    pos = [0]

    def read(n):
        v = 0
        for i in range(n):
            v |= ((data[pos[0] >> 3] >> (pos[0] & 7)) & 1) << i
            pos[0] += 1
        return v
    return read


class HuffmanTables(unittest.TestCase):
    def walk(self, code, bits):
        a, entries = code.internal, code.entries
        node, at = 0, 0
        while node < a:
            node += entries[2 * node + bits[at]]
            at += 1
        return entries[node + a], at

    def test_every_symbol_walks_back(self):
        for counts in ({7: 1}, {0: 5, 1: 1}, {s: (s * 7) % 11 + 1 for s in range(40)}):
            code = buildings.Huffman(counts)
            for symbol in counts:
                bits = code.codes[symbol]
                self.assertEqual(self.walk(code, bits + [0]), (symbol, len(bits)))

    def test_single_symbol_reads_no_bit(self):
        code = buildings.Huffman({9: 3})
        self.assertEqual((code.internal, code.entries), (0, [9]))
        self.assertEqual(code.table(), b"\x00\x00\x01\x00\x09\x00")


class PForStreams(unittest.TestCase):
    def test_values_and_raw_bits_read_back(self):
        s = areas.PForStream()
        values = [3, 70, 1, 65535, 0, 9, 12, 5, 2, 300, 7]
        for n, v in enumerate(values):
            if n % 3 == 0:
                s.raw(n % 8, 3)
            s.value(v)
        read = bit_reader(s.to_bytes())
        got, raws, index, base, high = [], [], 8, 0, {}
        for n in range(len(values)):
            if n % 3 == 0:
                raws.append(read(3))
            if index == 8:  # the header stands where the block's first value is read
                base, top = read(4) + 1, read(4) + 1
                high = {}
                if top != base:
                    for _ in range(read(3)):
                        i = read(3)
                        high[i] = read(top - base) << base
                index = 0
            got.append(read(base) | high.get(index, 0))
            index += 1
        self.assertEqual(got, values)
        self.assertEqual(raws, [n % 8 for n in range(0, len(values), 3)])


class Records(unittest.TestCase):
    def test_tile_polygon_of_the_first_encoding(self):
        # Long form (no name): h = 1 | 2 (triangles announced), c = 0; no points follow.
        bits = BitWriter()
        areas.record_1((0, None, None, [], [(0, 1, 2)]), bits, [0, 0], p=3, n=6)
        expected = BitWriter()
        for v in (3, 0):
            expected.bit(0)
            expected.field(v, 3)
        self.assertEqual(bits.to_bytes(), expected.to_bytes())

    def test_decoded_presets_and_limits(self):
        shapes = [(0, None, None, [(1, 1), (2, 1), (2, 2)], None),
                  (1, 4, None, [(0, 0)] * 5000, None),
                  (1, None, None, [(0, 0), (1, 1)], None)]
        out = areas.decoded(shapes, (0, 0, 100, 100), 0)
        self.assertEqual([o[1] for o in out], [255, 4, 4])
        self.assertEqual(out[0][4], 4)       # three points and the closing copy
        self.assertEqual(out[1][4], 4000)    # reported; all kept
        self.assertEqual(len(out[1][5]), 5000)


class EarClipping(unittest.TestCase):
    def test_concave_polygon_is_covered(self):
        from mapwriter import osmareas
        l_shape = [(0, 0), (4, 0), (4, 1), (1, 1), (1, 3), (0, 3)]
        tris = osmareas.ear_clip(l_shape)
        self.assertEqual(len(tris), 4)
        self.assertEqual(sum(abs(osmareas.cross(l_shape[a], l_shape[b], l_shape[c]))
                             for a, b, c in tris), 2 * 6)
        # A bow tie cannot be covered by its triangles: no triangulation.
        self.assertIsNone(osmareas.ear_clip([(0, 0), (2, 2), (2, 0), (0, 2)]))


if __name__ == "__main__":
    unittest.main()
