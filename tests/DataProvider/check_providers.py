"""Checks what the offline map providers make of a written map against the writer's input.

    check_providers.py PROVIDERDUMP FIXTURE_DIR WORLD_MAP_FILE OSM_FILE

Runs the dump program (every tile of the fixture through the map tile cache and the link, node,
area and building providers) and compares:
- the road tile's links (its upper links, which the provider reads for a tile with that
  section) with the extract's highway ways split at shared nodes: count, the drawn points
  rounded down to the tile's precision, names as one part of kind 0, one-way bits, and the
  class against the writer's graph in record order;
- the road tile's named nodes with the extract's named nodes: name and full name, type 14 for
  the shops and no other (their name references are tagged), and position within the tile's
  precision;
- the area tile's areas with the writer's area ways (osm-ways.tsv): kind, points within one raw
  unit below the way's, and every polygon's triangles adding up to its area (64-bit integers);
- the area tile's buildings with the writer's building ways (osm-buildings.tsv): points within
  half a building step, and every strip, drawn as triangles, covering each wall that is not
  hidden with two triangles, a hidden one with none, and the roof with triangles whose areas add
  up to the outline's (without the reader's roof triangulation the strip's zigzag roof holds
  for convex outlines only, so a concave one without it is left out of the roof check);
- the writer's other tiles (storage filler) only load without failing the process.
"""
import bz2
import json
import os
import xml.etree.ElementTree as ET
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "DBReader"))
import check_links  # noqa: E402  (the extract's links and named nodes, as the reader's checker)


def area2(a, b, c):
    return abs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]))


def ring2(points):
    s = 0
    for i, a in enumerate(points):
        b = points[(i + 1) % len(points)]
        s += a[0] * b[1] - b[0] * a[1]
    return abs(s)


def parse_points(text):
    return [tuple(int(v) for v in p.split(",")) for p in text.split()]


def osm_shops(path):
    """Positions (units) of the extract's named shops."""
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    out = set()
    for n in root.iter("node"):
        tags = {t.get("k"): t.get("v") for t in n.iter("tag")}
        if "name" in tags and "shop" in tags:
            out.add((check_links.units(n.get("lon")), check_links.units(n.get("lat"))))
    return out


def convex(points):
    turns = set()
    for i, a in enumerate(points):
        b, c = points[(i + 1) % len(points)], points[(i + 2) % len(points)]
        cross = (b[0] - a[0]) * (c[1] - b[1]) - (b[1] - a[1]) * (c[0] - b[0])
        if cross:
            turns.add(cross > 0)
    return len(turns) < 2


def check_strip(b, errors):
    n, strip, pts = b["n"], b["strip"], b["points"]
    hidden = {e for e in b["hidden"] if e < n}
    walls, roof = [0] * n, 0
    for i in range(len(strip) - 2):
        v = strip[i:i + 3]
        if len(set(v)) < 3:
            continue
        if max(v) >= 2 * n:
            errors.append("strip vertex beyond the outline: %r" % v)
            return
        if all(x & 1 for x in v):
            roof += area2(*(pts[x >> 1] for x in v))
            continue
        p = sorted({x >> 1 for x in v})
        if len(p) != 2 or not (p[1] == p[0] + 1 or (p[0] == 0 and p[1] == n - 1)):
            errors.append("strip triangle %r spans no wall" % v)
            return
        walls[p[0] if p[1] == p[0] + 1 else n - 1] += 1
    want = [0 if e in hidden else 2 for e in range(n)]
    if walls != want:
        errors.append("walls of a building: %r, want %r" % (walls, want))
    zigzag = strip[2 * n + 1:2 * n + 4] == [1, 0, 1]
    if (not zigzag or convex(pts[:n])) and roof != ring2(pts[:n]):
        errors.append("roof of a building: %d, outline %d" % (roof, ring2(pts[:n])))


def main(dump, fixture, world, osm):
    out = subprocess.run([dump, fixture, world], capture_output=True, text=True)
    if out.returncode:
        sys.exit("providerdump failed: " + out.stderr[-2000:])
    rows = [json.loads(line) for line in out.stdout.splitlines()]
    tiles = {r["tile"]: r for r in rows if "tile" in r}
    errors = []
    with open(os.path.join(fixture, "links.tsv"), encoding="utf-8") as f:
        road = int(f.readline().split("\t")[1])
    if road not in tiles or any(tiles[road]["partial"]):
        errors.append("road tile %d: %r" % (road, tiles.get(road)))

    # links
    level = tiles.get(road, {}).get("level", 12)
    precision = 1 << (12 - level)
    links = [r for r in rows if r.get("link") == road]
    expected = check_links.osm_links(osm)
    if len(links) != len(expected):
        errors.append("links: %d from the provider, %d in the source" % (len(links), len(expected)))
    unmatched = list(links)
    for src in expected:
        pts = src["points"]
        hit = next((l for l in unmatched if len(l["points"]) == len(pts) and all(
            -1 <= s[0] - p[0] <= precision and -1 <= p[1] - s[1] <= precision
            for s, p in zip(pts, l["points"]))), None)
        if hit is None:
            errors.append("no link for ways nodes %s..%s" % (src["nodes"][0], src["nodes"][-1]))
            continue
        unmatched.remove(hit)
        want = [[0, src["name"]]] if src["name"] else []
        if hit["names"] != want:
            errors.append("names %r, source %r" % (hit["names"], want))
        one = src["tags"].get("oneway", "")
        oneway = 1 if one in ("yes", "true", "1") else 2 if one == "-1" else 0
        if hit["flags"] & 3 != oneway:
            errors.append("one-way %d, source %d" % (hit["flags"] & 3, oneway))
    with open(os.path.join(fixture, "graph.jsonl"), encoding="utf-8") as f:
        graph = sorted((json.loads(line) for line in f if line.strip()),
                       key=lambda g: g["offset"])
    graph = [g for g in graph if g["tile"] == road]
    if [l["class"] for l in links] != [g["draw_type"] for g in graph]:
        errors.append("classes %r, graph %r" % ([l["class"] for l in links],
                                                [g["draw_type"] for g in graph]))

    # named nodes
    named = check_links.osm_named_nodes(osm)
    shops = osm_shops(osm)
    points = [r for r in rows if r.get("node") == road]
    if len(points) != len(named):
        errors.append("named nodes: %d from the provider, %d in the source" % (len(points),
                                                                              len(named)))
    for name, x, y in named:
        shop = (x, y) in shops
        if not any(p["name"] == name and p["full"] == name and (p["type"] == 14) == shop and
                   0 <= x - p["x"] < precision and 0 <= p["y"] - y < precision + 1
                   for p in points):
            errors.append("no node %r at %d, %d" % (name, x, y))

    # areas and buildings of the extract's area tile
    meta = {}
    with open(os.path.join(fixture, "osm-meta.tsv")) as f:
        for line in f:
            row = line.rstrip("\n").split("\t")
            meta[row[0]] = row[1:]
    area_tile, area_level = int(meta["tile"][1]), int(meta["tile"][0])
    step = int(meta["step"][0])
    if area_tile not in tiles or any(tiles[area_tile]["partial"]):
        errors.append("area tile %d: %r" % (area_tile, tiles.get(area_tile)))
    unit = 4 << (12 - area_level)
    with open(os.path.join(fixture, "osm-ways.tsv")) as f:
        ways = [(int(r[0]), parse_points(r[1])) for r in
                (line.rstrip("\n").split("\t") for line in f if line.strip())]
    areas = [r for r in rows if r.get("area") == area_tile]
    if len(areas) != len(ways):
        errors.append("areas: %d from the provider, %d written" % (len(areas), len(ways)))
    unmatched = list(areas)
    for kind, pts in ways:
        hit = next((a for a in unmatched if a["line"] == kind and len(a["points"]) == len(pts) and
                    all(w[0] - unit < p[0] <= w[0] and w[1] - unit < p[1] <= w[1]
                        for w, p in zip(pts, a["points"]))), None)
        if hit is None:
            errors.append("no area for the way at %r" % (pts[0],))
            continue
        unmatched.remove(hit)
        if kind == 0:
            t, p = hit["triangles"], hit["points"]
            covered = sum(area2(p[t[k]], p[t[k + 1]], p[t[k + 2]]) for k in range(0, len(t), 3))
            if covered != ring2(p):
                errors.append("triangles of an area: %d, outline %d" % (covered, ring2(p)))
    with open(os.path.join(fixture, "osm-buildings.tsv")) as f:
        houses = [parse_points(line.split("\t")[0]) for line in f if line.strip()]
    buildings = [r for r in rows if r.get("building") == area_tile]
    if len(buildings) != len(houses):
        errors.append("buildings: %d from the provider, %d written" % (len(buildings),
                                                                      len(houses)))
    for house, b in zip(houses, buildings):
        if len(b["points"]) != len(house) or any(
                abs(p[0] - w[0]) > step // 2 or abs(p[1] - w[1]) > step // 2
                for p, w in zip(b["points"], house)):
            errors.append("building outline %r, written %r" % (b["points"][:3], house[:3]))
            continue
        check_strip(b, errors)

    if errors:
        sys.exit("\n".join(errors[:40]))
    print("%d tiles; %d links, %d named nodes, %d areas, %d buildings checked" % (
        len(tiles), len(links), len(points), len(areas), len(buildings)))


if __name__ == "__main__":
    main(*sys.argv[1:5])
