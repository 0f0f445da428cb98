"""The world map written alone and the regions written for it."""
import unittest

from mapwriter import container, sections, sources, strings, worldmap
from mapwriter.bits import varint


class WorldAlone(unittest.TestCase):
    def test_sections(self):
        wm = worldmap.WorldMap(None, "byte", mode="world")
        self.assertEqual(wm.file_name(), "WM_7_271.map")
        parsed = dict(container.parse(container.header_file(wm.sections())))
        self.assertEqual(sorted(parsed), [0, 1, 2, 3, 9, 10])
        self.assertEqual(parsed[10], bytes(varint(0)))  # no zones
        self.assertEqual(parsed[2],
                         sections.admin_countries_section(sections.load_countries()))
        literal = strings.Dictionary.literal()
        self.assertEqual(parsed[3], strings.otm_section(literal, literal))
        # one list (no country), one reference, five empty level lists
        self.assertEqual(parsed[9], bytes([1, 1, 0, 0, 0, 0, 0, 0]))

    def test_region_shares_the_string_coding(self):
        source = sources.grid(2, 2, 1)
        world = worldmap.WorldMap(None, "byte", mode="world")
        region = worldmap.WorldMap(source, "byte", mode="region")
        fixture = worldmap.WorldMap(source, "byte")
        self.assertEqual(dict(region.sections())[1], dict(world.sections())[1])
        self.assertEqual(dict(region.sections())[3], dict(world.sections())[3])
        self.assertNotEqual(dict(fixture.sections())[3], dict(world.sections())[3])

    def test_region_holds_the_roads(self):
        source = sources.grid(2, 2, 1)
        import mapwriter.roads as roads
        left, right, origin = roads.grid_placement(source.box, 2)
        source.roads = roads.grid_roads(2, 2, [next(iter(e.values())) for e in source.names],
                                        origin=origin)
        source.road_tiles = [left, right]
        for mode, where in ((None, "w"), ("region", "a")):
            _, _, stored = worldmap.WorldMap(source, "byte", mode=mode).tile_set()
            held = {tid for tid, _ in stored[where].values()}
            self.assertTrue({left, right} <= held, mode)

    def test_a_large_road_grid_spreads_over_the_tiles_of_one_zone(self):
        from mapwriter.__main__ import parse_source
        for w, h, profile, where in ((30, 30, "bit", "a"), (50, 40, "byte", "w")):
            source = parse_source("roadgrid:%d,%d,7" % (w, h))
            self.assertGreater(len(source.road_tiles), 2)
            wm = worldmap.WorldMap(source, profile)
            zones, key, stored = wm.tile_set()
            held = {tid for tid, _ in stored[where].values()}
            owners = {tid for tid, _ in wm.link_where}
            self.assertGreater(len(owners), 2, (w, h))
            self.assertTrue(owners <= held)
            self.assertTrue(all(zones.zone_key(t)[0] == key for t in owners))
            # every link is kept (the tile borders run along rows and columns), restrictions
            # included
            self.assertEqual(len(wm.links), w * (h - 1) + h * (w - 1))
            self.assertTrue(any(l.restrictions for l in wm.links))
            for l in wm.links:
                self.assertTrue(all(0 <= j < len(wm.links) for j in l.restrictions))

    def test_too_many_texts_for_the_world_map(self):
        codes = ["eng", "deu", "fra"] + [l[0] for l in strings.LANGUAGES[3:]]
        names = [{c: "x" for c in codes[:worldmap.SHARED_MAX_PER_STRING + 1]}]
        with self.assertRaises(ValueError):
            worldmap.WorldMap(sources.Source(names, (0, 0, 1, 1), "USA", "eng"), "byte",
                              mode="region")


if __name__ == "__main__":
    unittest.main()
