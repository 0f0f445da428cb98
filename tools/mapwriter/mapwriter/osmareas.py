"""Areas and buildings of an OpenStreetMap extract for the reader's checker: ways tagged landuse,
natural=water, leisure or waterway become polygons (closed ways, with an ear-clipping
triangulation) and polylines (open ways); closed building ways become kind-1 outlines with a
roof triangulation. All lie in the level-10 tile that holds the extract's centre (raw unit 16)
and are written in both encodings, with the original ways in integer units beside them:
    osm-meta.tsv             tile level, id, rect; building step
    osm-areas-<enc>.bin      the area section;  osm-ways.tsv  kind, way points (units)
    osm-buildings-<enc>.bin  the building section; osm-buildings-tables.bin its Huffman tables;
                             osm-buildings.tsv  the building ways' points (units)
"""
import bz2
import os
import sys
import xml.etree.ElementTree as ET

from . import areas, basevalues, buildings, tileids

LEVEL, SHIFT = 10, 2  # the area data's level 10 in a map whose maximum is 12: raw unit 16


def read_ways(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    nodes = {n.get("id"): (tileids.to_units(float(n.get("lon"))),
                           tileids.to_units(float(n.get("lat")))) for n in root.iter("node")}
    shapes, houses = [], []
    for way in root.iter("way"):
        tags = {t.get("k"): t.get("v") for t in way.iter("tag")}
        pts = [nodes[nd.get("ref")] for nd in way.iter("nd") if nd.get("ref") in nodes]
        if len(pts) < 2:
            continue
        closed = len(pts) > 3 and pts[0] == pts[-1]
        if "building" in tags and closed:
            houses.append(pts)
        elif ("landuse" in tags or tags.get("natural") == "water" or "leisure" in tags or
              "waterway" in tags):
            shapes.append((0 if closed else 1, pts))
    return shapes, houses


def cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def ear_clip(pts):
    """Triangles (index triples) of a simple polygon given without its closing point; None when
    the polygon is not simple enough to clip."""
    n = len(pts)
    area2 = sum(pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1]
                for i in range(n))
    sign = 1 if area2 > 0 else -1
    idx = list(range(n))
    tris = []
    while len(idx) > 3:
        for k in range(len(idx)):
            a, b, c = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            if sign * cross(pts[a], pts[b], pts[c]) <= 0:
                continue
            if any(sign * cross(pts[a], pts[b], pts[p]) >= 0 and
                   sign * cross(pts[b], pts[c], pts[p]) >= 0 and
                   sign * cross(pts[c], pts[a], pts[p]) >= 0
                   for p in idx if p not in (a, b, c) and pts[p] not in (pts[a], pts[b], pts[c])):
                continue
            tris.append((a, b, c))
            del idx[k]
            break
        else:
            return None
    tris.append(tuple(idx))
    # Quantized outlines can touch themselves: keep only triangulations that cover the polygon.
    if sum(abs(cross(pts[a], pts[b], pts[c])) for a, b, c in tris) != abs(area2):
        return None
    return tris


def build(shapes, houses, second):
    """The level-10 tile holding the extract's centre and what goes into it: {"tid", "rect",
    "ways" [(kind, points in units)], "houses" [points in units], "step", "areas" (section 1),
    "buildings" (section 4), "tables" (the world header's section 11)}; the areas and buildings
    in the second encodings when second, else in the first. None when the extract has no ways."""
    xs = [p[0] for _, pts in shapes for p in pts] + [p[0] for h in houses for p in h]
    ys = [p[1] for _, pts in shapes for p in pts] + [p[1] for h in houses for p in h]
    if not xs:
        return None
    cx, cy = (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2
    col, row = tileids.tile_of_point(cx, cy, LEVEL)
    rect = areas.tile_rect((col, row, LEVEL))
    unit = 4 << SHIFT
    inside = lambda p: rect[0] <= p[0] < rect[2] and rect[1] <= p[1] < rect[3]
    # Only what lies wholly in the tile: clamping would move points away from their ways.
    shapes = [(k, pts) for k, pts in shapes if all(inside(p) for p in pts)]
    houses = [h for h in houses if all(inside(p) for p in h)]
    records, ways = [], []
    for kind, pts in shapes:
        raw = [((x - rect[0]) // unit, (y - rect[1]) // unit) for x, y in pts]
        if kind == 0:
            raw = raw[:-1]  # the reader adds the closing copy
            tris = ear_clip(raw)
            if tris is None or len(raw) < 3:
                continue
        else:
            tris = None
        records.append((kind, None, None, raw, tris))
        ways.append((kind, pts))
    # the reader's order: polygons, then polylines
    ways = [w for kind in (0, 1) for w in ways if w[0] == kind]

    step = dict(basevalues.BaseValues("byte").pairs).get(11, 32)
    blds = []
    for h in houses:
        q = [((x - rect[0] + step // 2) // step, (y - rect[1] + step // 2) // step) for x, y in h]
        roof = ear_clip(q[:-1]) or []
        deltas = [(b[0] - a[0], b[1] - a[1]) for a, b in zip(q[:-2], q[1:-1])]
        blds.append((1, q[0], deltas, 0, roof, []))
    counts_p, counts_i = {}, {}
    for enc in (False, True):
        hp, hi = buildings.symbols(blds, enc)
        for s in hp:
            counts_p[s] = counts_p.get(s, 0) + 1
        for s in hi:
            counts_i[s] = counts_i.get(s, 0) + 1
    hp_code, hi_code = buildings.Huffman(counts_p), buildings.Huffman(counts_i)
    return {
        "tid": tileids.tile_id(col, row, LEVEL), "rect": rect, "ways": ways, "houses": houses,
        "step": step, "records": records, "blds": blds, "codes": (hp_code, hi_code),
        "areas": (areas.section_2 if second else areas.section_1)(records),
        "buildings": buildings.section(blds, second, hp_code, hi_code),
        "tables": buildings.tables_section(hp_code, hi_code),
    }


def write_expected(tile, out_dir):
    """osm-ways.tsv, osm-buildings.tsv and osm-meta.tsv of a built tile."""
    with open(os.path.join(out_dir, "osm-ways.tsv"), "w") as f:
        for k, pts in tile["ways"]:
            f.write("%d\t%s\n" % (k, " ".join("%d,%d" % p for p in pts)))
    with open(os.path.join(out_dir, "osm-buildings.tsv"), "w") as f:
        for h in tile["houses"]:
            f.write(" ".join("%d,%d" % p for p in h) + "\n")
    with open(os.path.join(out_dir, "osm-meta.tsv"), "w") as f:
        f.write("tile\t%d\t%d\t%d\t%d\t%d\t%d\nstep\t%d\n" %
                ((LEVEL, tile["tid"]) + tile["rect"] + (tile["step"],)))


def write_fixture(path, out_dir):
    shapes, houses = read_ways(path)
    tile = build(shapes, houses, False)
    os.makedirs(out_dir, exist_ok=True)
    for enc, data in ((1, areas.section_1(tile["records"])), (2, areas.section_2(tile["records"]))):
        with open(os.path.join(out_dir, "osm-areas-%d.bin" % enc), "wb") as f:
            f.write(data)
    hp_code, hi_code = tile["codes"]
    with open(os.path.join(out_dir, "osm-buildings-tables.bin"), "wb") as f:
        f.write(tile["tables"])
    for enc, second in ((1, False), (2, True)):
        with open(os.path.join(out_dir, "osm-buildings-%d.bin" % enc), "wb") as f:
            f.write(buildings.section(tile["blds"], second, hp_code, hi_code))
    write_expected(tile, out_dir)


if __name__ == "__main__":
    write_fixture(sys.argv[1], sys.argv[2])
