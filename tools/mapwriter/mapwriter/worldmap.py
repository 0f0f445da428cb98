"""The world-map header file "WM_<version>_<revision>.map" and the fixtures beside it.

Section order respects what each section needs: 0 (base values) and 1 (languages) first, then
2 (admin countries), 3 (OTM), 13 (abbreviations), 6 and 14 (need 0), 9 (needs 0 and 2), the
decoder parameters 4 (bit profile) and 7 (byte profile), 5 (lane patterns), 12, and 10 (the world
map's own tiles); with an extract's buildings 11 (their Huffman tables) after 9.

Beside the header the writer leaves, for the tests:
  strings.bin    the string records of the names, one after the other (a tile's string data)
  strings.tsv    offset, language code, text of every slot of every record (UTF-8, \\t \\n \\\\
                 escaped)
  countries.tsv  number, alpha-3, numeric code, name of each admin country record
  abbreviations.tsv, languages.tsv  what sections 13 and 1 hold
  Data/Maps/a.cmap, b.cmap  two region maps holding tiles of the same zone as the world map;
                 region a also holds the road network's composed links (uf.py) in table 0
  tiles.tsv      tile id, where it is stored (w world, a, b), its bytes in hex and its seven
                 section sizes, one line per stored copy
  locations.tsv  with --locations: region a's location index (locindex.py), per table each
                 entry's number, main offset and name
  osm-meta.tsv, osm-ways.tsv, osm-buildings.tsv  with an extract's areas and buildings: their
                 tile and building step, and the OSM ways they were made from (integer units)
  links.tsv, graph.jsonl  with a road network: the road tile and each link's record offset, end
                 nodes and name; the neutral graph (ends, length, one-way, class, speed,
                 surface, connected links, turn values, restrictions, elevations in metres) for
                 routing's tests

A world map written alone (--world) holds only what every region written for it needs: base
values (0), the language table (1), the admin countries (2), the OTM dictionaries (3), a tile ISO
table naming no country (9) and world tiles without zones (10 holding the varint 0). Regions
written for such a world map (--region) code their strings with its shared settings (both
dictionaries literal, SHARED_MAX_PER_STRING texts a record at most) and hold the road network's
and the areas' tiles themselves in region a, in either profile.
"""
import json
import os

from . import basevalues, container, links, locindex, nodes, osmareas, sections, sources, strings, \
    tiles, tileids, uf
from .bits import varint


# The string coding shared by a world map written alone and the regions written for it: the
# records' slot count field and the dictionaries must be the world map's.
SHARED_MAX_PER_STRING = 4
SHARED_MAX_LENGTH = 1024   # UTF-16 units of the longest text
SHARED_RAW_UNITS = 2048    # 2R bytes hold the longest record


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


class WorldMap:
    def __init__(self, source, profile="byte", revision=None, locations=None, mode=None):
        """mode: None (a fixture: world map and regions a, b), "world" (the world map alone,
        source None) or "region" (regions for a world map written alone)."""
        self.mode = mode
        if mode == "world":
            source = sources.Source([], (0, 0, 0, 0), None, "eng")
        self.source = source
        # the location index of region a (locindex.py): a list of names, bit profile only
        self.locations = locindex.LocationIndex(locations) if locations else None
        self.mbv = basevalues.BaseValues(profile, revision)
        self.countries = sections.load_countries()
        texts = [t for entry in source.names for t in entry.values()]
        self.dict_a = strings.Dictionary.literal()
        shared = mode in ("world", "region")
        self.dict_b = strings.Dictionary.literal() if shared else strings.Dictionary.build(texts)
        self.max_per_string = max([2] + [len(e) for e in source.names])
        if shared:
            if self.max_per_string > SHARED_MAX_PER_STRING:
                raise ValueError("a name with more texts than the world map allows")
            self.max_per_string = SHARED_MAX_PER_STRING
        self.coder = strings.RecordCoder(self.dict_a, self.dict_b, self.max_per_string)
        self.records, self.offsets, blob = [], [], bytearray()
        for entry in source.names:
            slots = [(strings.language_number(code), text) for code, text in entry.items()]
            record = self.coder.encode(slots)
            self.offsets.append(len(blob))
            self.records.append(entry)
            blob += record
        self.strings_blob = bytes(blob)
        lengths = [len(self.coder.encode([(strings.language_number(c), t)
                                          for c, t in e.items()])) for e in source.names]
        self.max_length = max([1] + [len(strings.utf16_units(t)) for t in texts])
        self.raw_units = (max([2] + lengths) + 1) // 2
        if shared:
            if self.max_length > SHARED_MAX_LENGTH or self.raw_units > SHARED_RAW_UNITS:
                raise ValueError("a name longer than the world map allows")
            self.max_length, self.raw_units = SHARED_MAX_LENGTH, SHARED_RAW_UNITS
        # An extract's areas (section 1) and buildings (section 4) in one level-10 tile, in the
        # profile's encodings; the building tables go into the header's section 11.
        self.area_tile = osmareas.build(source.areas, source.houses, self.mbv.has(4)) \
            if source.areas or source.houses else None

    def country_number(self):
        for n, (alpha3, _, _) in enumerate(self.countries, 1):
            if alpha3 == self.source.country:
                return n
        return 0

    def world_sections(self):
        """The world map written alone: no country covers any tile, no world tiles."""
        mbv = self.mbv
        level_count = 1 if mbv.has(11) else mbv.max_level - mbv.min_data_level + 1
        return [
            (0, mbv.mbv_section()),
            (1, strings.language_table_section(self.max_per_string, self.max_length,
                                               self.raw_units)),
            (2, sections.admin_countries_section(self.countries)),
            (3, strings.otm_section(self.dict_a, self.dict_b)),
            (9, sections.tile_iso_section([[0]], [[] for _ in range(level_count)])),
            (10, bytes(varint(0))),
        ]

    def data_region(self):
        """Where the road network and the areas are stored: region a in the bit profile and for
        a world map written alone, else the world map's own tiles."""
        return "a" if self.mbv.has(4) or self.mode == "region" else "w"

    def sections(self):
        if self.mode == "world":
            return self.world_sections()
        mbv = self.mbv
        level_count = 1 if mbv.has(11) else mbv.max_level - mbv.min_data_level + 1
        lists, levels = sections.tile_iso_for_box(self.source.box, self.country_number(),
                                                  mbv.max_level, level_count)
        out = [
            (0, mbv.mbv_section()),
            (1, strings.language_table_section(self.max_per_string, self.max_length,
                                               self.raw_units)),
            (2, sections.admin_countries_section(self.countries)),
            (3, strings.otm_section(self.dict_a, self.dict_b)),
            (13, strings.abbreviations_section()),
            (6, mbv.sign_patterns_section()),
            (14, mbv.pairs_section()),
            (9, sections.tile_iso_section(lists, levels)),
        ]
        if self.area_tile:
            out.append((11, self.area_tile["tables"]))
        if self.locations:
            out.append((8, self.locations.section8()))
        if mbv.has(4):
            out.append((4, sections.links_decoder_section(n=16)))
        else:
            out.append((7, sections.areas_decoder_section()))
        out += [
            (5, sections.lane_patterns_section()),
            (12, sections.provider_exceptions_section()),
            (10, self.world_tiles()),
        ]
        return out

    # --- tiles of one zone in the world map and two regions ---

    def zone(self):
        x0, y0, x1, y1 = self.source.box
        c, r = tileids.tile_of_point((x0 + x1) // 2, (y0 + y1) // 2, 12)
        zones = tiles.Zones(self.mbv.max_level, self.mbv.min_data_level)
        key, _ = zones.zone_key(tileids.tile_id(c, r, 12))
        return zones, key

    def tile_set(self):
        """{source: {index: (tile id, {section: bytes})}} for w (world), a and b: tile 6 lies in
        the world and in a, tile 9 in a and b."""
        zones, key = self.zone()
        stored = {"w": [0, 1, 2, 3, 4, 5, 6], "a": [6, 7, 8, 9], "b": [9, 10, 11]}
        out = {}
        for source, indexes in stored.items():
            out[source] = {}
            for i in indexes:
                tid = self.tile_in_zone(zones, key, i)
                seed = (tid * 31 + ord(source)) & 0xFF
                sections = {0: bytes((seed + k) & 0xFF for k in range(20 + i)),
                            1: source.encode(),
                            3: bytes((seed * 3 + k) & 0xFF for k in range(12)),
                            5: bytes((seed * 5 + k) & 0xFF for k in range(10)),
                            6: bytes((seed * 7 + k) & 0xFF for k in range(30 + 2 * i))}
                out[source][i] = (tid, sections)
        if self.source.roads:
            # the road network in the zone's own tile (or the source's road tiles): in the
            # world map (byte profile) or in region a (bit profile)
            for tid, secs in self.road_tiles(zones, key).items():
                zone, index = zones.zone_key(tid)
                if zone != key:
                    raise ValueError("road tile outside the zone")
                out[self.data_region()][index] = (tid, secs)
        if self.area_tile:
            # stored where the roads are: the world map (byte profile) or region a (bit)
            tid = self.area_tile["tid"]
            zone, index = zones.zone_key(tid)
            if zone != key:
                raise ValueError("area tile outside the zone")
            out[self.data_region()][index] = (
                tid, {1: self.area_tile["areas"], 4: self.area_tile["buildings"]})
        return zones, key, out

    def road_tiles(self, zones, key):
        """{tile id: sections} of the road network: the names' strings (0), the upper links (2,
        a generalised copy of every link), the admin area of the links (5), the links (6) and, in
        the first tile, the named points (3)."""
        if getattr(self, "_road_tiles", None):
            return self._road_tiles
        tids = getattr(self.source, "road_tiles", None) or \
            [self.tile_in_zone(zones, key, zones.count(key) - 1)]
        rects = {t: links.tile_rect(*tiles.split(t)) for t in tids}
        names = {}
        for offset, entry in zip(self.offsets, self.records):
            names.setdefault(next(iter(entry.values())), offset)
        opts = links.Options(self.mbv.has(4), self.mbv.has(10), self.mbv.has(3),
                             self.mbv.max_level, self.mbv.profile_step,
                             self.mbv.elevation_scale)
        sections, self.links, self.link_where = links.link_sections(self.source.roads, rects,
                                                                     names, opts)
        self.link_starts = {t: start for t, (_, start, _) in sections.items()}
        # one admin area record at offset 0 (the links' admin value 0 names it): the country
        admin = bytes(varint(self.country_number())) + b"\x00"
        out = {t: {0: self.strings_blob, 2: upper, 5: admin, 6: sec}
               for t, (sec, _, upper) in sections.items()}
        node_tile = getattr(self.source, "node_tile", None)
        if self.source.points and node_tile:
            # named points in a tile of their own (a level that stores nodes, below the top)
            level = tiles.split(node_tile)[2]
            out[node_tile] = {0: self.strings_blob, 3: nodes.node_section(
                self.source.points, links.tile_rect(*tiles.split(node_tile)),
                self.mbv.max_level - level, names)}
            self.link_starts[node_tile] = 7
        elif self.source.points and tids[0] in out:
            level = tiles.split(tids[0])[2]
            out[tids[0]][3] = nodes.node_section(self.source.points, rects[tids[0]],
                                                 self.mbv.max_level - level, names)
        self._road_tiles = out
        return out

    @staticmethod
    def tile_in_zone(zones, key, index):
        column, row, first = tiles.split(key)
        e = zones.band(first)[1] - first
        while index >= 4 ** e:
            index -= 4 ** e
            e -= 1
        f = 1 << e
        return tileids.tile_id((column << e) + index % f, (row << e) + index // f, first + e)

    def zone_list_of(self, source):
        zones, key, stored = self.tile_set()
        blocks = {i: tiles.tile(tid, secs, link_start=self.start_of(secs))
                  for i, (tid, secs) in stored[source].items()}
        return tiles.zone_list([(key, tiles.zone_block(zones.count(key), blocks))])

    def start_of(self, secs):
        for tid, road in (getattr(self, "_road_tiles", None) or {}).items():
            if secs is road:
                return self.link_starts[tid]
        return 7

    def world_tiles(self):
        return self.zone_list_of("w")

    def region_format(self):
        mbv = self.mbv
        return (3 if mbv.has(8) else 2 if mbv.has(4) else 1), mbv.has(5)

    def regions(self):
        fmt, wide = self.region_format()
        parts = {"t1": [10, 20], "t2": [3, 4], "t3": [1, 1], "t4": [2, 2], "values": [7, 8],
                 "t5": [5, 6], "t6": [9, 10], "tail1": 11, "tail2": 12}
        number = self.country_number()
        countries = b"".join(tiles.u16(v) for v in ([number - 1] if number else []))
        uf = {"a": [[(0x1234, 1, 2, 3)], [(0x5678, 4, 5, 6), (0x5678, 7, 8, 9)]],
              "b": [[(0x5678, 10, 11, 12)]]}
        out = {}
        for n, name in enumerate(("a", "b"), 1):
            tails = [(b"", b"")] * len(uf[name])
            composed = self.composed_links() if name == "a" else {}
            if composed:
                # region a's second block (table 0): per UF tile an entry (tile, absolute offset
                # of its route records, of its member records, the route records' byte count)
                # and the records after the entries
                tails[1] = (b"".join(r for r, _ in composed.values()),
                            b"".join(m for _, m in composed.values()))
            blocks = [list(b) for b in uf[name]]
            if composed:
                # placeholders first: the entries' values do not change the layout
                blocks[1] += [(tid, 0, 0, 0) for tid in composed]
                sections = self.region_sections(name, countries, blocks, tails, fmt, parts, wide)
                at = tiles.region_section_offset(sections, 3) + \
                    tiles.uf_tail_offsets(list(zip(blocks, tails)))[1]
                routes_at, members_at = at, at + len(tails[1][0])
                entries = []
                for tid, (routes, members) in composed.items():
                    # value 3: the byte count of the tile's route records
                    entries.append((tid, routes_at, members_at, len(routes)))
                    routes_at += len(routes)
                    members_at += len(members)
                blocks[1] = blocks[1][:-len(composed)] + entries
            sections = self.region_sections(name, countries, blocks, tails, fmt, parts, wide)
            out[name] = tiles.region_file(n, self.mbv.map_version, self.source.box, sections)
        return out

    def region_sections(self, name, countries, blocks, tails, fmt, parts, wide):
        header = tiles.map_header(fmt, parts, wide)
        if self.locations and name == "a":
            header = self.locations.map_header(wide)
        return [(1, self.zone_list_of(name)), (2, countries), (3, tiles.uf_section(blocks, tails)),
                (4, header)]

    def composed_links(self):
        """{UF tile: (route records, member records)} of the road network (uf.py)."""
        if not self.source.roads:
            return {}
        zones, key = self.zone()
        self.road_tiles(zones, key)
        return uf.composed(self.links, self.link_where, self.mbv)

    def write_links(self, folder):
        """links.tsv: per road tile its id and the profile, then per link its record offset, OSM
        node ids of both ends, its name and its tile; for the checkers, which read the rest
        themselves. graph.jsonl: the neutral graph for routing's test oracles."""
        zones, key = self.zone()
        road = self.road_tiles(zones, key)
        with open(os.path.join(folder, "links.tsv"), "w", encoding="utf-8", newline="\n") as f:
            for tid in road:
                f.write("tile\t%d\t%s\n" % (tid, "bit" if self.mbv.has(4) else "byte"))
            for (tid, offset), link in zip(self.link_where, self.links):
                f.write("%d\t%s\t%s\t%s\t%d\n" % (offset, link.nodes[0], link.nodes[-1],
                                                   escape(link.name or ""), tid))
        groups = links.connections(self.links)
        where = [list(w) for w in self.link_where]
        opts = links.Options(self.mbv.has(4), self.mbv.has(10), self.mbv.has(3),
                             self.mbv.max_level, self.mbv.profile_step,
                             self.mbv.elevation_scale)
        scale = self.mbv.elevation_scale or 1
        with open(os.path.join(folder, "graph.jsonl"), "w", encoding="utf-8",
                  newline="\n") as f:
            for i, link in enumerate(self.links):
                # turn values per group ([] for a group without them): [tile, offset, value]
                values = links.turn_values(self.links, i, groups[i])
                turns = [[where[j] + [values[g][j]] for j in groups[i][g]] if present else []
                         for g, present in enumerate(links.turn_groups(link, groups[i]))]
                f.write(json.dumps({
                    "tile": where[i][0], "offset": where[i][1],
                    "nodes": [link.nodes[0], link.nodes[-1]],
                    "start": link.points[0], "end": link.points[-1],
                    "length": links.metres(link.points), "oneway": link.oneway,
                    "class": link.route_class, "speed": link.speed, "surface": link.surface,
                    "start_links": [where[j] for j in groups[i][0]],
                    "end_links": [where[j] for j in groups[i][1]],
                    "turns": turns,
                    "restrictions": [where[j] for j in link.restrictions],
                    "restriction_kind": link.restriction_kind, "flags": link.flags,
                    "draw_type": link.draw_type,
                    # metres, as the map's samples hold them (routing's slope costs)
                    "elevations": [v / scale for v in links.elevation_samples(link, opts)]
                    if opts.terrain else [],
                }, ensure_ascii=False) + "\n")

    def file_name(self):
        return "WM_%d_%d.map" % (self.mbv.version, self.mbv.revision)

    def write_tables(self, folder):
        """countries.tsv, languages.tsv and (with section 13) abbreviations.tsv: what sections 2,
        1 and 13 hold."""
        with open(os.path.join(folder, "countries.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for n, (alpha3, numeric, name) in enumerate(self.countries, 1):
                f.write("%d\t%s\t%d\t%s\n" % (n, alpha3, numeric, escape(name)))
        with open(os.path.join(folder, "languages.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for n, (lang, region, script, first, second) in enumerate(strings.LANGUAGES, 1):
                f.write("%d\t%s\t%s\t%s\t%s\t%s\n" % (n, lang, region, script, first, second))
        if self.mode == "world":
            return
        with open(os.path.join(folder, "abbreviations.tsv"), "w", encoding="utf-8",
                  newline="\n") as f:
            for key, short, full in strings.ABBREVIATIONS:
                f.write("%d\t%s\t%s\n" % (key, short, full))
            for word in strings.LISTED_WORDS:
                f.write("word\t%s\n" % word)

    def write(self, folder):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, self.file_name()), "wb") as f:
            f.write(container.header_file(self.sections()))
        if self.mode == "world":
            self.write_tables(folder)
            return os.path.join(folder, self.file_name())
        with open(os.path.join(folder, "strings.bin"), "wb") as f:
            f.write(self.strings_blob)
        with open(os.path.join(folder, "strings.tsv"), "w", encoding="utf-8", newline="\n") as f:
            for offset, entry in zip(self.offsets, self.records):
                for code, text in entry.items():
                    f.write("%d\t%s\t%s\n" % (offset, code, escape(text)))
        self.write_tables(folder)
        maps = os.path.join(folder, "Data", "Maps")
        os.makedirs(maps, exist_ok=True)
        for name, data in self.regions().items():
            with open(os.path.join(maps, name + ".cmap"), "wb") as f:
                f.write(data)
        _, _, stored = self.tile_set()
        with open(os.path.join(folder, "tiles.tsv"), "w", newline="\n") as f:
            for source in ("w", "a", "b"):
                for i, (tid, secs) in sorted(stored[source].items()):
                    sizes = ",".join(str(len(secs.get(n, b""))) for n in range(7))
                    f.write("%d\t%s\t%s\t%s\n" % (tid, source, tiles.tile(
                        tid, secs, link_start=self.start_of(secs)).hex(), sizes))
        if self.source.roads:
            self.write_links(folder)
        if self.area_tile:
            osmareas.write_expected(self.area_tile, folder)
        if self.locations:
            self.locations.write_oracle(os.path.join(folder, "locations.tsv"))
        return os.path.join(folder, self.file_name())
