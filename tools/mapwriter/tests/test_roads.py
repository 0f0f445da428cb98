"""Road networks: ways split into links, link sections and node sections."""
import unittest

from mapwriter import links, nodes, roads


def ways_t():
    coords = {"a": (100, 500), "b": (200, 500), "c": (300, 500), "d": (200, 400)}
    ways = [(["a", "b", "c"], {"highway": "residential", "name": "Main", "oneway": "yes"}),
            (["b", "d"], {"highway": "primary", "ref": "B1", "maxspeed": "70"})]
    return roads.split_ways(ways, coords)


class Roads(unittest.TestCase):
    def test_split_at_shared_nodes(self):
        net = ways_t()
        self.assertEqual([l.nodes for l in net], [["a", "b"], ["b", "c"], ["b", "d"]])
        self.assertEqual([l.oneway for l in net], [1, 1, 0])
        self.assertEqual(net[2].name, "B1")
        self.assertEqual(net[2].speed, 70)
        self.assertEqual(net[0].route_class, 4)

    def test_stored_text_prefixes_a_leading_digit(self):
        cases = [("Main", "Main"), ("7th Street", "07th Street"), ("26", "026"), (None, None)]
        for name, text in cases:
            link = roads.Link(["a", "b"], [(0, 0), (1, 1)],
                              {"highway": "residential", "name": name} if name else
                              {"highway": "residential"})
            self.assertEqual((link.name, link.text), (name, text))

    def test_connections_share_end_nodes(self):
        self.assertEqual(links.connections(ways_t()), [[[], [1, 2]], [[0, 2], []], [[0, 1], []]])


class Sections(unittest.TestCase):
    def test_offsets_settle_and_prefix(self):
        rect = (0, 0, 1000, 1000)
        for bit in (False, True):
            opts = links.Options(bit, bit, bit)
            section, start, offsets = links.link_section(ways_t(), rect, {"Main": 3}, opts)
            self.assertEqual(section[:start], bytes([3 << 2]))
            self.assertEqual(offsets[0], 0)
            self.assertTrue(offsets[0] < offsets[1] < offsets[2] < len(section) - start)

    def test_node_section_below_the_top_level(self):
        pts = [nodes.Point(64 * 3 + 5, 1000 - 64 * 2, "Cafe", 13), nodes.Point(5, 5, "X", 15)]
        section = nodes.node_section(pts, (0, 0, 10000, 1000), 6, {"Cafe": 4})
        self.assertEqual(section, bytes([1 << 1, 13 << 3, 3, 2, 8, 0]))


if __name__ == "__main__":
    unittest.main()
