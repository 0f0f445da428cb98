"""Road networks: ways split into links, link sections and node sections."""
import unittest

from mapwriter import basevalues, links, nodes, roads, tileids, uf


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

    def test_a_ways_links_in_one_tile_form_a_chain(self):
        net = ways_t()
        roles = links.chain_roles(net, [0, 0, 0])
        self.assertEqual(roles[0], ("master", [(100, 500), (200, 500), (300, 500)], 2))
        self.assertEqual(roles[1], ("slave", 0, 1, 2))
        self.assertIsNone(roles[2])
        # in another tile the second link is its own master
        self.assertEqual(links.chain_roles(net, [0, 1, 0]), [None, None, None])

    def test_every_second_several_link_way_forms_an_inverted_chain(self):
        coords = {"%s%d" % (w, i): (100 * i, 100 * n) for n, w in enumerate("abc")
                  for i in range(4)}
        coords["x"] = (500, 500)
        # three ways split at nodes 1 and 2 (each shared with the crossing way "a1".."c2")
        ways = [(["%s%d" % (w, i) for i in range(4)], {"highway": "residential"})
                for w in "abc"] + [(["a1", "b1", "c1"], {"highway": "service"}),
                                   (["a2", "b2", "c2"], {"highway": "service"})]
        net = roads.split_ways(ways, coords)
        # the second way that splits (b) lists its links last to first, each along the way
        self.assertEqual([l.nodes for l in net[3:6]], [["b2", "b3"], ["b1", "b2"],
                                                       ["b0", "b1"]])
        roles = links.chain_roles(net, [0] * len(net))
        # stored from the way's end backwards; the slaves' points are their chain points
        # reversed
        self.assertEqual(roles[3], ("master", [(300, 100), (200, 100), (100, 100), (0, 100)],
                                    2, True))
        self.assertEqual(roles[4], ("slave", 3, 1, 2, True))
        self.assertEqual(roles[5], ("slave", 3, 2, 2, True))
        self.assertEqual(roles[0], ("master", [(0, 0), (100, 0), (200, 0), (300, 0)], 2))
        # the inverted flag on the master and its slaves
        opts = links.Options(False, False, False)
        groups = links.connections(net)
        flags = [links.record(net[i], groups[i], [0] * len(net), [4] * len(net),
                              (0, -100, 1000, 1000), None, opts, None, roles[i], 10)[2]
                 for i in (0, 3, 4)]
        self.assertEqual([f & 0x80 for f in flags], [0, 0x80, 0x80])

    def test_turn_values_are_direction_changes(self):
        coords = {"w": (0, 0), "o": (100, 0), "e": (200, 0), "n": (100, 100), "s": (100, -100)}
        ways = [(["w", "o"], {"highway": "residential"}),
                (["o", "e"], {"highway": "residential"}),
                (["o", "n"], {"highway": "residential"}),
                (["s", "o"], {"highway": "residential"})]
        net = roads.split_ways(ways, coords)
        groups = links.connections(net)
        # arriving eastwards at o: straight on 0, left (north) 4, right (south) 12
        self.assertEqual(links.turn_values(net, 0, groups[0]), [{}, {1: 0, 2: 4, 3: 12}])
        # leaving the northern link at its start (arriving southwards): east is a left turn
        self.assertEqual(links.turn_values(net, 2, groups[2])[0], {0: 12, 1: 4, 3: 0})
        # written as 4-bit values in the connections' order, two to a byte in byte coding
        opts = links.Options(False, False, False)
        rec = links.record(net[0], groups[0], [0, 10, 20, 30], [4] * 4, (-100, -200, 1000, 100),
                           None, opts, None, None, 0, links.turn_values(net, 0, groups[0]))
        self.assertIn(bytes([0x40, 0x0C]), rec)

    def test_evaluator_grid_marks_its_features(self):
        net = roads.eval_roads(6, 5, ["N"])
        ends = {(l.nodes[0], l.nodes[-1]): l for l in net}
        self.assertEqual(ends[("0_4", "1_4")].draw_type, 0)          # motorway row
        self.assertEqual(ends[("0_2", "1_2")].flags, 0x1000)         # toll row
        self.assertEqual(ends[("0_0", "0_1")].draw_type, 25)         # ferry column
        self.assertEqual(ends[("4_0", "4_1")].surface, 4)            # unpaved column
        self.assertEqual(ends[("5_0", "5_1")].flags, 0x400)          # destination-only
        restricted = [l for l in net if l.restrictions]
        self.assertEqual(len(restricted), 2)
        self.assertTrue(all(l.restriction_kind == roads.TURN_KIND_ALL for l in restricted))
        # the plain road grid keeps kind 0 and no extra flags
        plain = roads.grid_roads(6, 5, ["N"])
        self.assertTrue(all(l.restriction_kind == 0 and l.flags == 0 for l in plain))

    def test_replicas_are_moved_renamed_and_stitched(self):
        net = ways_t()
        copies = roads.replicate_roads(net, 2, 3)
        # six copies of three links, stitched east-west 1 x 3 and north-south 2 x 2 times
        self.assertEqual(len(copies), 6 * 3 + 3 + 4)
        dx = 200 + roads.REPLICATE_GAP
        self.assertEqual(copies[3].points[0], (100 + dx, 500))
        self.assertEqual((copies[3].name, copies[3].text), ("Main 1", "Main 1"))
        self.assertEqual(copies[3].nodes, ["1:a", "1:b"])
        # copy 0's easternmost end node (c) to copy 1's westernmost (a)
        self.assertEqual(copies[18].nodes, ["0:c", "1:a"])
        self.assertEqual(copies[18].points, [(300, 500), (100 + dx, 500)])
        # a way's links in one copy keep sharing their tags (their chain)
        self.assertIs(copies[3].tags, copies[4].tags)
        self.assertIsNot(copies[0].tags, copies[3].tags)

    def test_composed_links_over_class_0_1_chains(self):
        coords = {"%d" % i: (1000 * i, 0) for i in range(4)}
        coords["x"] = (1000, 1000)
        ways = [(["0", "1", "2", "3"], {"highway": "primary"}),
                (["1", "x"], {"highway": "residential"})]
        net = roads.split_ways(ways, coords)
        # split at node 1 only (where the residential way joins)
        self.assertEqual([l.nodes for l in net], [["0", "1"], ["1", "2", "3"], ["1", "x"]])
        self.assertEqual(uf.chains(net), [[0, 1]])
        mbv = basevalues.BaseValues("byte")
        tile = tileids.tile_id(4 * 100 + 1, 4 * 50 + 2, 12)
        where = [(tile, 0), (tile, 40), (tile, 80)]
        composed = uf.composed(net, where, mbv)
        uf_tile = tileids.tile_id(100, 50, 10)
        self.assertEqual(list(composed), [uf_tile])
        routes, members = composed[uf_tile]
        # members: count, then per member column and row offsets and the record offset
        self.assertEqual(members, bytes([2, 1, 2, 0, 1, 2, 40]))
        self.assertEqual(routes[:3], bytes([0, 0x01, 0x80]))  # delta 0, kind 2, no connections
        # networks above the deepest level get none
        self.assertEqual(uf.composed(net, [(uf_tile, 0)] * 3, mbv), {})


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
        # (kind, name varint): a plain offset, or for a shop the tagged one (4 << 1 | 1)
        for kind, name in ((13, 4 << 1), (15, 4 << 1), (0, 4 << 1), (14, (4 << 1 | 1) << 1)):
            pts = [nodes.Point(64 * 3 + 5, 1000 - 64 * 2, "Cafe", kind),
                   nodes.Point(5, 5, "X", 15)]
            section = nodes.node_section(pts, (0, 0, 10000, 1000), 6, {"Cafe": 4})
            self.assertEqual(section, bytes([1 << 1, kind << 3, 3, 2, name, 0]), kind)


if __name__ == "__main__":
    unittest.main()


class TurnRestrictions(unittest.TestCase):
    XML = """<osm>
      <node id="1" lat="48.14" lon="10.078"/><node id="2" lat="48.139" lon="10.078"/>
      <node id="3" lat="48.14" lon="10.077"/><node id="4" lat="48.14" lon="10.079"/>
      <way id="1"><nd ref="1"/><nd ref="2"/><tag k="highway" v="residential"/></way>
      <way id="2"><nd ref="1"/><nd ref="3"/><tag k="highway" v="residential"/></way>
      <way id="3"><nd ref="1"/><nd ref="4"/><tag k="highway" v="residential"/></way>
      %s
    </osm>"""

    @staticmethod
    def relation(to, tags):
        return ('<relation><member type="way" ref="1" role="from"/>'
                '<member type="node" ref="1" role="via"/>'
                '<member type="way" ref="%d" role="to"/><tag k="type" v="restriction"/>%s'
                '</relation>' % (to, "".join('<tag k="%s" v="%s"/>' % kv for kv in tags)))

    def read(self, relations):
        import os
        import tempfile
        with tempfile.NamedTemporaryFile("w", suffix=".osm", delete=False) as f:
            f.write(self.XML % relations)
        try:
            return roads.read_roads(f.name)
        finally:
            os.unlink(f.name)

    def test_prohibitions_and_daily_windows(self):
        net = self.read(self.relation(2, [("restriction", "no_left_turn")]) +
                        self.relation(3, [("restriction:conditional",
                                           "no_right_turn @ (07:00-09:30)")]))
        self.assertEqual(net[0].restrictions, [1, 2])
        self.assertEqual(net[0].restriction_kind, roads.TURN_KIND_ALL)
        self.assertEqual(net[0].restriction_windows, [None, (420, 570)])
        self.assertEqual([l.restrictions for l in net[1:]], [[], []])

    def test_what_is_no_prohibition_is_left_out(self):
        cases = [[("restriction", "only_straight_on")],
                 [("restriction:conditional", "no_right_turn @ (Mo-Fr)")], []]
        for tags in cases:
            self.assertEqual(self.read(self.relation(3, tags))[0].restrictions, [], tags)

    def test_a_conditional_restriction_carries_its_time_item(self):
        net = self.read(self.relation(3, [("restriction:conditional",
                                           "no_right_turn @ (07:00-09:00)")]))
        opts = links.Options(False, False, False)
        groups = links.connections(net)
        x, y = net[0].points[0]
        rect = (x - 100000, y - 100000, x + 100000, y + 100000)
        plain = links.record(net[0], groups[0], [0, 10, 20], [4, 4, 4], rect, None, opts)
        net[0].restriction_windows = []
        unconditional = links.record(net[0], groups[0], [0, 10, 20], [4, 4, 4], rect, None,
                                     opts)
        # count, presence byte, two 16-bit times, weekday and kind bytes
        self.assertEqual(len(plain) - len(unconditional), 1 + 1 + 4 + 1 + 1)
        self.assertIn(bytes([0xC3, 420 & 0xFF, 420 >> 8, 540 & 0xFF, 540 >> 8, 0xFF, 0]),
                      plain)


class RoadFlags(unittest.TestCase):
    def flags(self, tags):
        link = roads.Link(["a", "b"], [(0, 0), (1, 1)], dict(tags, highway=tags.get(
            "highway", "primary")))
        return link.road_flags, link.road_flags2, link.oneway

    def test_tags_give_the_road_flag_words(self):
        cases = [
            ({}, (0, 0, 0)),
            ({"junction": "roundabout"}, (roads.ROUNDABOUT, 0, 1)),
            ({"junction": "circular", "oneway": "no"}, (roads.ROUNDABOUT, 0, 0)),
            ({"junction": "intersection"}, (roads.INTERSECTION, 0, 0)),
            ({"highway": "motorway_link"}, (roads.RAMP, 0, 0)),
            ({"dual_carriageway": "yes", "oneway": "yes"}, (roads.MULTIPLY, 0, 1)),
            ({"driving_side": "left"}, (0, 1, 0)),
            # one lane each way; three one-way lanes; two lanes forward, one back
            ({"lanes": "2"}, (0, 2 | 1 << 2 | 1 << 7, 0)),
            ({"lanes": "3", "oneway": "yes"}, (roads.MULTILANE, 2 | 3 << 2, 1)),
            ({"lanes": "3", "lanes:forward": "2"}, (roads.MULTILANE, 2 | 2 << 2 | 1 << 7, 0)),
            ({"lanes": "40", "oneway": "-1"}, (roads.MULTILANE, 2 | 31 << 7, 2)),
        ]
        for tags, expected in cases:
            self.assertEqual(self.flags(tags), expected, tags)

    def test_left_hand_countries_keep_left(self):
        net = ways_t()
        roads.keep_left(net, "USA")
        self.assertEqual([l.road_flags2 for l in net], [0, 0, 0])
        roads.keep_left(net, "GBR")
        self.assertEqual([l.road_flags2 for l in net], [1, 1, 1])

    def test_the_second_word_follows_the_first_in_masters_only(self):
        net = ways_t()
        for link in net:
            link.road_flags, link.road_flags2 = roads.MULTIPLY, 2 | 2 << 2
        opts = links.Options(False, False, False)
        x, y = net[0].points[0]
        rect = (x - 1000, y - 1000, x + 1000, y + 1000)
        groups = links.connections(net)
        plain = links.record(ways_t()[0], groups[0], [0, 10, 20], [4, 4, 4], rect, None, opts)
        master = links.record(net[0], groups[0], [0, 10, 20], [4, 4, 4], rect, None, opts)
        # content byte F gets bit 3; R (LEB128) and then R2 replace the single zero R
        self.assertEqual(len(master) - len(plain), 1)
        self.assertEqual(master[2] & 8, 8)
        self.assertEqual(plain[2] & 8, 0)
        slave = links.record(net[1], groups[1], [0, 10, 20], [4, 4, 4], rect, None, opts,
                             role=("slave", 0, 1, 2), offset=10)
        self.assertEqual(slave[2] & 8, 0)
