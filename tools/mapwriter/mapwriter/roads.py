"""Road networks of OpenStreetMap extracts: ways with a "highway" tag split at shared nodes.

A link runs between two nodes where ways meet (or a way ends); its points are the way's nodes
in between. One-way: "oneway" yes/true/1 (digitised direction) or -1 (against it). The road
class and default speed come from "highway", the speed from "maxspeed" when it is a number.
Road attributes of the link records' road flag words: "junction" roundabout or circular (a
roundabout link, one-way unless "oneway" says otherwise) or intersection (a link inside a
junction), "highway" *_link (a ramp), "dual_carriageway" yes (one carriageway of a road digitised
twice), "lanes" (with "lanes:forward" and "lanes:backward"; two lanes or more in a direction make
the link multi-lane) and "driving_side" left (traffic keeps left; also every link of an extract
whose country drives on the left).
Turn restrictions: relations of type "restriction" (a "from" way, a "via" node, a "to" way)
whose "restriction" is a prohibition ("no_..."), or whose "restriction:conditional" is one
with a daily time window ("no_left_turn @ (07:00-09:00)").
"""
import bz2
import re
import xml.etree.ElementTree as ET

from .tileids import to_units

# highway value: (draw type, route class, default speed km/h)
CLASSES = {
    "motorway": (0, 0, 110), "trunk": (1, 0, 90), "primary": (2, 1, 70),
    "secondary": (3, 2, 60), "tertiary": (4, 3, 50), "motorway_link": (8, 1, 60),
    "trunk_link": (9, 1, 50), "primary_link": (10, 2, 50), "secondary_link": (11, 3, 40),
    "tertiary_link": (12, 3, 40), "residential": (5, 4, 30), "unclassified": (5, 4, 40),
    "living_street": (6, 5, 10), "service": (6, 5, 20), "track": (24, 6, 15),
    "footway": (7, 7, 5), "path": (7, 7, 5), "cycleway": (7, 7, 15), "pedestrian": (7, 7, 5),
    "steps": (7, 7, 3),
}
OTHER = (7, 6, 20)
# "surface" value: the surface byte of the bit profile's terrain profile (routing's speed class;
# 3 and above count as unpaved)
SURFACES = {"asphalt": 0, "paved": 0, "concrete": 1, "paving_stones": 2, "sett": 2,
            "cobblestone": 3, "compacted": 3, "fine_gravel": 4, "gravel": 4, "unpaved": 4,
            "dirt": 5, "ground": 5, "grass": 6, "sand": 6}


# road flag word R
ROUNDABOUT, RAMP, MULTILANE, INTERSECTION, MULTIPLY = 0x1, 0x2, 0x4, 0x10, 0x20
# alpha-3 codes of countries where traffic keeps left
LEFT_HAND_COUNTRIES = {"GBR", "IRL", "MLT", "CYP", "JPN", "IND", "AUS", "NZL", "ZAF", "THA",
                       "IDN", "MYS", "SGP", "HKG"}


def lane_counts(tags, oneway):
    """(start to end, end to start) lane counts (0-31) of "lanes", "lanes:forward" and
    "lanes:backward"; None without them. A two-way road's lanes are halved unless its
    direction counts are given."""
    def count(key):
        v = tags.get(key, "")
        return min(int(v), 31) if v.isdigit() else None
    total, fwd, bwd = count("lanes"), count("lanes:forward"), count("lanes:backward")
    if total is None and fwd is None and bwd is None:
        return None
    total = total or 0
    if oneway == 1:
        return (fwd if fwd is not None else total, 0)
    if oneway == 2:
        return (0, bwd if bwd is not None else total)
    if fwd is None:
        fwd = max(1, total // 2) if bwd is None else max(total - bwd, 1)
    if bwd is None:
        bwd = max(1, total - fwd)
    return (fwd, bwd)


def keep_left(links, country):
    """Every link of an extract whose country drives on the left keeps left."""
    if country in LEFT_HAND_COUNTRIES:
        for link in links:
            link.road_flags2 |= 1


class Link:
    def __init__(self, nodes, points, tags):
        self.nodes = nodes      # OSM node ids, first and last are the end nodes
        self.points = points    # [(x, y)] integer WGS units
        self.tags = tags
        self.name = tags.get("name") or tags.get("ref")
        # the stored text: the reader takes a leading digit as the kind of the name's first
        # part, so a name starting with one ("7th Street") gets an explicit kind 0 before it
        self.text = "0" + self.name if self.name and self.name[0].isdigit() else self.name
        one = tags.get("oneway", "")
        self.oneway = 1 if one in ("yes", "true", "1") else 2 if one == "-1" else 0
        roundabout = tags.get("junction") in ("roundabout", "circular")
        if roundabout and one == "":
            self.oneway = 1
        # the road flag word R (kLDF_ bits 0-5) and the second one (bit 0 left-hand traffic,
        # bit 1 lane counts present, bits 2-6 lanes start to end, bits 7-11 end to start)
        self.road_flags = ((ROUNDABOUT if roundabout else 0) |
                           (RAMP if tags.get("highway", "").endswith("_link") else 0) |
                           (INTERSECTION if tags.get("junction") == "intersection" else 0) |
                           (MULTIPLY if tags.get("dual_carriageway") == "yes" else 0))
        self.road_flags2 = 1 if tags.get("driving_side") == "left" else 0
        lanes = lane_counts(tags, self.oneway)
        if lanes:
            self.road_flags2 |= 2 | lanes[0] << 2 | lanes[1] << 7
            if max(lanes) >= 2:
                self.road_flags |= MULTILANE
        self.draw_type, self.route_class, speed = CLASSES.get(tags.get("highway"), OTHER)
        digits = tags.get("maxspeed", "").split(" ")[0]
        self.speed = int(digits) if digits.isdigit() and 0 < int(digits) < 255 else speed
        self.surface = SURFACES.get(tags.get("surface"))
        self.restrictions = []  # links that may not be entered from this link's end node
        # the CDM kind word of the restrictions (0: no vehicle, no search direction) and further
        # route flag bits of the record's flag word (kLRF_ values below 0x2000 but the one-way
        # and CDM bits, e.g. 0x1000 toll, 0x400 destination-only for cars)
        self.restriction_kind = 0
        # per restriction (empty: none is conditional): None, or the daily window (from, to) in
        # minutes of a conditional one, which adds the conditional kind to restriction_kind
        self.restriction_windows = []
        self.flags = 0
        # house numbers (bit profile only): points [(dx, dy, number or None for the link's
        # name)] and ranges [(dx, dy, dx2, dy2, first 1, last 1, first 2, last 2)], offsets
        # from the link's first point (a range's second point from its first)
        self.addresses = None
        # elevation in metres at a point (x, y) (bit profile: terrain samples); None: none
        self.height = None


def read_roads(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    coords = {n.get("id"): (to_units(float(n.get("lon"))), to_units(float(n.get("lat"))))
              for n in root.iter("node")}
    ways = []
    way_tags = {}
    for way in root.iter("way"):
        tags = {t.get("k"): t.get("v") for t in way.iter("tag")}
        refs = [nd.get("ref") for nd in way.iter("nd") if nd.get("ref") in coords]
        if "highway" in tags and len(refs) >= 2:
            ways.append((refs, tags))
            way_tags[way.get("id")] = tags
    links = split_ways(ways, coords)
    add_turn_restrictions(links, root, way_tags)
    return links


CONDITIONAL = re.compile(r"^\s*no_\w+\s*@\s*\(?\s*(\d\d):(\d\d)\s*-\s*(\d\d):(\d\d)\s*\)?\s*$")


def add_turn_restrictions(links, root, way_tags):
    """Turn restrictions of the extract's restriction relations onto its links: the link of the
    "from" way that ends at the "via" node may not be left onto the link of the "to" way that
    starts there. A conditional one gets the conditional kind and its daily window."""
    for rel in root.iter("relation"):
        tags = {t.get("k"): t.get("v") for t in rel.iter("tag")}
        if tags.get("type") != "restriction":
            continue
        members = {}
        for m in rel.iter("member"):
            members.setdefault(m.get("role"), (m.get("type"), m.get("ref")))
        if not all(r in members for r in ("from", "via", "to")) or \
                members["via"][0] != "node":
            continue
        window = None
        if not tags.get("restriction", "").startswith("no_"):
            match = CONDITIONAL.match(tags.get("restriction:conditional", ""))
            if not match:
                continue
            h0, m0, h1, m1 = (int(v) for v in match.groups())
            window = (h0 * 60 + m0, h1 * 60 + m1)
        via = members["via"][1]
        src = way_tags.get(members["from"][1])
        dst = way_tags.get(members["to"][1])
        at = [i for i, l in enumerate(links) if l.tags is src and via in (l.nodes[0], l.nodes[-1])]
        to = [j for j, l in enumerate(links) if l.tags is dst and via in (l.nodes[0], l.nodes[-1])]
        if not at or not to:
            continue
        link = links[at[0]]
        if to[0] in link.restrictions:
            continue
        link.restriction_kind = TURN_KIND_ALL
        link.restrictions.append(to[0])
        link.restriction_windows.append(window)


def split_ways(ways, coords):
    """Links of ways [(node ids, tags)] split where a node is shared or a way ends. Every
    second way that splits into several links (the second, fourth, ...) lists them last to first
    (each still runs along the way), so that the link sections store its chain inverted."""
    uses = {}
    for refs, _ in ways:
        for i, r in enumerate(refs):
            uses[r] = uses.get(r, 0) + (2 if i in (0, len(refs) - 1) else 1)
    links = []
    several = 0
    for refs, tags in ways:
        start = 0
        mine = []
        for i in range(1, len(refs)):
            if i == len(refs) - 1 or uses[refs[i]] > 1:
                part = refs[start:i + 1]
                if len(set(part)) > 1 or len(part) > 2:
                    mine.append(Link(part, [coords[r] for r in part], tags))
                start = i
        if len(mine) > 1:
            if several % 2:
                mine.reverse()
            several += 1
        links += mine
    return links


def grid_step(width, height, step=3200):
    """The crossings' spacing: step when the grid fits the two tiles beside its middle column
    (one tile high), else a sixteenth of a level-12 tile, so that the tile borders run along
    rows and columns and no link crosses one between its end points."""
    from .tileids import SIZES
    size = SIZES[12]
    if (width - width // 2) * step < size and (height + 1) * step < size:
        return step
    return size // 16


def grid_placement(box, width, step=3200, height=0):
    """(left tile, right tile, origin) for a grid whose middle column runs along the border of
    two neighbouring level-12 tiles of one zone near the centre of box; every tile the grid
    covers lies in that zone (64 x 64 level-12 tiles)."""
    from .tileids import SIZES, WORLD_X0, WORLD_Y0, tile_id, tile_of_point
    c, r = tile_of_point((box[0] + box[2]) // 2, (box[1] + box[3]) // 2, 12)
    size = SIZES[12]
    # tiles on each side of the border, and above the first row
    k = max(1, -(-(width // 2) * step // size))
    if (c + k) >> 6 != c >> 6:
        c = (((c + k) >> 6) << 6) - k - 1
    if (c - k + 1) >> 6 != c >> 6:
        c = ((c >> 6) << 6) + k - 1
    up = (height * step) // size
    if (r + up) >> 6 != r >> 6:
        r = (((r + up) >> 6) << 6) - up - 1
    border = WORLD_X0 + (c + 1) * size
    origin = (border - (width // 2) * step, WORLD_Y0 + r * size + step)
    return tile_id(c, r, 12), tile_id(c + 1, r, 12), origin


def grid_tiles(links, left, right):
    """The level-12 tiles under the links' points: left and right first (the grid's middle
    column runs along their border), then the others row by row."""
    from .tileids import tile_id, tile_of_point
    xs = [x for l in links for x, _ in l.points]
    ys = [y for l in links for _, y in l.points]
    c0, r0 = tile_of_point(min(xs), min(ys), 12)
    c1, r1 = tile_of_point(max(xs), max(ys), 12)
    out = [left, right]
    out += [t for t in (tile_id(c, r, 12) for r in range(r0, r1 + 1) for c in range(c0, c1 + 1))
            if t not in out]
    return out


def grid_height(x, y, origin):
    """The grid's ground: a plane rising 1 m per 100 units eastwards and per 200 northwards
    from 100 m at the grid's origin."""
    return 100.0 + (x - origin[0]) / 100.0 + (y - origin[1]) / 200.0


def grid_roads(width, height, names, step=3200, origin=(0, 0)):
    """Streets of a width x height grid of crossings step units apart from origin: rows run
    west to east (odd rows one-way eastwards), columns south to north, each named after the
    grid's names in turn; column 1 is a primary road (route class 1: the composed-link level
    runs over it). Row links carry house numbers (see below); every link has elevation samples
    of grid_height. Turn restrictions: from the first link of row 0 onto the link of column 1
    that leaves the crossing (1, 0) northwards, and from the row-0 link that ends at the middle
    column onto that column's first link."""
    coords, ways = {}, []
    for r in range(height):
        for c in range(width):
            coords["%d_%d" % (c, r)] = (origin[0] + c * step, origin[1] + r * step)
    n = 0
    for r in range(height):
        tags = {"highway": "residential", "name": names[n % len(names)]}
        n += 1
        if r % 2:
            tags["oneway"] = "yes"
        ways.append((["%d_%d" % (c, r) for c in range(width)], tags))
    for c in range(width):
        tags = {"highway": "primary" if c == 1 else "residential",
                "name": names[n % len(names)]}
        n += 1
        ways.append((["%d_%d" % (c, r) for r in range(height)], tags))
    links = split_ways(ways, coords)
    for link in links:
        link.height = lambda x, y: grid_height(x, y, origin)
        # each row link: odd numbers on its north side, even ones on its south side, 20 a
        # block; a numbered point north of its middle and one south of it named after the street
        (c, r), (c2, r2) = (tuple(int(v) for v in n.split("_")) for n in
                            (link.nodes[0], link.nodes[-1]))
        if r == r2:
            base = 20 * c
            link.addresses = ([(step // 2, 160, base + 11), (step // 2, -160, None)],
                              [(0, 160, step, 0, base + 1, base + 19, base + 2, base + 20)])
    by_nodes = {(l.nodes[0], l.nodes[-1]): i for i, l in enumerate(links)}
    source = by_nodes[("0_0", "1_0")]
    target = by_nodes[("1_0", "1_1")]
    links[source].restrictions = [target]
    mid = width // 2
    if mid > 1:
        source = by_nodes[("%d_0" % (mid - 1), "%d_0" % mid)]
        links[source].restrictions = [by_nodes[("%d_0" % mid, "%d_1" % mid)]]
    return links


REPLICATE_GAP = 320  # units between neighbouring copies


def end_nodes(links):
    """{node id: point} of the links' end nodes."""
    out = {}
    for link in links:
        out[link.nodes[0]] = link.points[0]
        out[link.nodes[-1]] = link.points[-1]
    return out


def replicate_roads(links, n, m):
    """The road links of n x m copies of a network: copy (i, j), number k = j n + i, is moved
    by i (w + REPLICATE_GAP) units east and j (h + REPLICATE_GAP) north (w, h: the extent of the
    network's points), its node ids get the prefix "k:" and its names the suffix " k" (none for
    copy 0). Neighbouring copies are stitched by an "unclassified" link of two points from a
    copy's easternmost end node (largest (x, y)) to the eastern neighbour's westernmost one
    (smallest (x, y)), and from its northernmost end node (largest
    (y, x)) to the northern neighbour's southernmost one (smallest (y, x))."""
    xs = [x for l in links for x, _ in l.points]
    ys = [y for l in links for _, y in l.points]
    dx, dy = max(xs) - min(xs) + REPLICATE_GAP, max(ys) - min(ys) + REPLICATE_GAP
    ends = end_nodes(links)
    east = max(ends, key=lambda k: ends[k])
    west = min(ends, key=lambda k: ends[k])
    north = max(ends, key=lambda k: (ends[k][1], ends[k][0]))
    south = min(ends, key=lambda k: (ends[k][1], ends[k][0]))
    out = []
    for j in range(m):
        for i in range(n):
            k = j * n + i
            tags = {}
            for link in links:
                # one tags object per way and copy: the copy's links of a way form a chain
                t = tags.setdefault(id(link.tags), dict(link.tags))
                copy = Link(["%d:%s" % (k, v) for v in link.nodes],
                            [(x + i * dx, y + j * dy) for x, y in link.points], t)
                if k:
                    copy.name = link.name and "%s %d" % (link.name, k)
                    copy.text = link.text and "%s %d" % (link.text, k)
                out.append(copy)
    for j in range(m):
        for i in range(n):
            k = j * n + i
            for a, b, di, dj in ((east, west, 1, 0), (north, south, 0, 1)):
                if i + di >= n or j + dj >= m:
                    continue
                other = (j + dj) * n + i + di
                pa = (ends[a][0] + i * dx, ends[a][1] + j * dy)
                pb = (ends[b][0] + (i + di) * dx, ends[b][1] + (j + dj) * dy)
                out.append(Link(["%d:%s" % (k, a), "%d:%s" % (other, b)], [pa, pb],
                                {"highway": "unclassified"}))
    return out


# CDM kind of a turn restriction that binds cars, lorries and bicycles in both search directions
TURN_KIND_ALL = 0x3E
# the CDM kind bit of a restriction with time items
CDM_CONDITIONAL = 0x100


def eval_roads(width, height, names, origin=(0, 0), step=3200):
    """The road grid of grid_roads with what the link evaluators tell apart: the top row a
    motorway (110 km/h), row 2 a toll road, column 0 a ferry (draw type 25, 20 km/h), the last
    column but one unpaved (track, surface class 4), the last column destination-only for cars;
    its turn restrictions bind every vehicle in both search directions. Needs width >= 6 and
    height >= 5."""
    links = grid_roads(width, height, names, step=step, origin=origin)
    for link in links:
        (c, r), (c2, r2) = (tuple(int(v) for v in n.split("_")) for n in
                            (link.nodes[0], link.nodes[-1]))
        if link.restrictions:
            link.restriction_kind = TURN_KIND_ALL
        if r == r2 == height - 1:
            link.draw_type, link.route_class, link.speed = CLASSES["motorway"]
        elif r == r2 == 2:
            link.flags |= 0x1000
        elif c == c2 == 0:
            link.draw_type, link.route_class, link.speed = 25, 6, 20
        elif c == c2 == width - 2:
            link.draw_type, link.route_class, link.speed = CLASSES["track"]
            link.surface = SURFACES["gravel"]
        elif c == c2 == width - 1:
            link.flags |= 0x400
    return links
