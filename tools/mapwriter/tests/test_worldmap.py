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

    def test_too_many_texts_for_the_world_map(self):
        codes = ["eng", "deu", "fra"] + [l[0] for l in strings.LANGUAGES[3:]]
        names = [{c: "x" for c in codes[:worldmap.SHARED_MAX_PER_STRING + 1]}]
        with self.assertRaises(ValueError):
            worldmap.WorldMap(sources.Source(names, (0, 0, 1, 1), "USA", "eng"), "byte",
                              mode="region")


if __name__ == "__main__":
    unittest.main()
