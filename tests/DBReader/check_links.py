"""Checks the road links the map reader finds in a written map against the OpenStreetMap source.

    check_links.py MAPDUMP FIXTURE_DIR WORLD_MAP_FILE OSM_FILE [N,M]

With N,M the fixture is the writer's replicate source of the extract (replicate()).

Parses the OSM extract itself (highway ways, split where ways share a node or end), runs the
reader's dump program on the fixture's road tile and compares: link count; end points and shape
points (integer units of 1/3,200,000 degree, within one unit); every named way's name on its
links, and its name parts read with phonemes carry the tag before their text; one-way flags;
surface bytes (bit profile); connections at both ends are the links sharing that end node, are
symmetric, and carry the connected link's route class; the draw loader's records of the links
and of their upper copies (points within the tile's precision); the links' country and no house
numbers; every named node of the extract is a node record with its name, within the tile's node
precision (2^(12 - tile level) units).
"""
import bz2
import json
import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ET

UNITS = 3200000
# where the extracts lie (ISO 3166 alpha-3)
COUNTRIES = {"West-Oakland.osm.bz2": "USA", "planet_10.068,48.135_10.071,48.137.osm": "DEU"}
# routing's speed class per "surface" value (3 and above unpaved); unpaved tracks without one: 3
SURFACES = {"asphalt": 0, "paved": 0, "concrete": 1, "paving_stones": 2, "sett": 2,
            "cobblestone": 3, "compacted": 3, "fine_gravel": 4, "gravel": 4, "unpaved": 4,
            "dirt": 5, "ground": 5, "grass": 6, "sand": 6}


def units(deg):
    return int(round(float(deg) * UNITS))


def osm_links(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    nodes = {n.get("id"): (units(n.get("lon")), units(n.get("lat"))) for n in root.iter("node")}
    ways = []
    for w in root.iter("way"):
        tags = {t.get("k"): t.get("v") for t in w.iter("tag")}
        refs = [nd.get("ref") for nd in w.iter("nd") if nd.get("ref") in nodes]
        if "highway" in tags and len(refs) > 1:
            ways.append((refs, tags))
    ends, inner = set(), {}
    for refs, _ in ways:
        ends.update((refs[0], refs[-1]))
        for r in refs[1:-1]:
            inner[r] = inner.get(r, 0) + 1
    cut = ends | {r for r, n in inner.items() if n > 1}
    links = []
    for refs, tags in ways:
        part = [refs[0]]
        for r in refs[1:]:
            part.append(r)
            if r in cut or r == refs[-1]:
                if len(set(part)) > 1 or len(part) > 2:
                    name = tags.get("name") or tags.get("ref")
                    # the stored text: a name starting with a digit carries an explicit kind 0
                    # before it, since a leading digit is read as the kind of the first part
                    text = "0" + name if name and name[0].isdigit() else name
                    links.append({"nodes": part, "points": [nodes[p] for p in part],
                                  "tags": tags, "name": name, "text": text})
                part = [r]
    return links


def replicate(links, n, m, gap=320):
    """The links of the writer's replicate source: n x m copies, copy k = j n + i moved by
    i (w + gap) east and j (h + gap) north (w, h: the extent of the links' points), node ids
    prefixed "k:", names suffixed " k" (not copy 0); stitched by two-point links from a copy's
    easternmost end node (largest (x, y)) to the eastern neighbour's westernmost (smallest
    (x, y)) and from its northernmost (largest (y, x)) to the northern neighbour's southernmost
    (smallest (y, x))."""
    xs = [x for l in links for x, _ in l["points"]]
    ys = [y for l in links for _, y in l["points"]]
    dx, dy = max(xs) - min(xs) + gap, max(ys) - min(ys) + gap
    ends = {}
    for l in links:
        ends[l["nodes"][0]] = l["points"][0]
        ends[l["nodes"][-1]] = l["points"][-1]
    east = max(ends, key=lambda k: ends[k])
    west = min(ends, key=lambda k: ends[k])
    north = max(ends, key=lambda k: (ends[k][1], ends[k][0]))
    south = min(ends, key=lambda k: (ends[k][1], ends[k][0]))
    out = []
    for j in range(m):
        for i in range(n):
            k = j * n + i
            for l in links:
                suffix = (lambda t: t and "%s %d" % (t, k)) if k else (lambda t: t)
                out.append({"nodes": ["%d:%s" % (k, v) for v in l["nodes"]],
                            "points": [(x + i * dx, y + j * dy) for x, y in l["points"]],
                            "tags": l["tags"], "name": suffix(l["name"]),
                            "text": suffix(l["text"])})
    for j in range(m):
        for i in range(n):
            for a, b, di, dj in ((east, west, 1, 0), (north, south, 0, 1)):
                if i + di < n and j + dj < m:
                    k, other = j * n + i, (j + dj) * n + i + di
                    out.append({"nodes": ["%d:%s" % (k, a), "%d:%s" % (other, b)],
                                "points": [(ends[a][0] + i * dx, ends[a][1] + j * dy),
                                           (ends[b][0] + (i + di) * dx,
                                            ends[b][1] + (j + dj) * dy)],
                                "tags": {"highway": "unclassified"}, "name": None,
                                "text": None})
    return out


def near(a, b):
    return abs(a[0] - b[0]) <= 1 and abs(a[1] - b[1]) <= 1


def main(mapdump, fixture, world, osm, copies=None):
    with open(fixture + "/links.tsv", encoding="utf-8") as f:
        tile = int(f.readline().split("\t")[1])
    out = subprocess.run([mapdump, fixture, world, str(tile)], capture_output=True, text=True)
    if out.returncode:
        sys.exit("mapdump failed: " + out.stderr)
    rows = [json.loads(line) for line in out.stdout.splitlines()]
    summary = rows[-1]
    dumped = [r for r in rows[:-1] if "offset" in r]
    points = [r for r in rows[:-1] if "node" in r]
    expected = osm_links(osm)
    if copies:
        # the writer's replicate source: n x m copies, no named points
        n, m = (int(v) for v in copies.split(","))
        expected = replicate(expected, n, m)
    errors = []
    if summary["links"] != len(expected) or len(dumped) != len(expected):
        errors.append("links: %d in the map, %d in the source" % (len(dumped), len(expected)))
    by_offset = {d["offset"]: d for d in dumped}
    unmatched = list(dumped)
    matched = {}
    for i, link in enumerate(expected):
        pts = link["points"]
        hit = next((d for d in unmatched if len(d["points"]) == len(pts) and
                    all(near(p, q) for p, q in zip(d["points"], pts))), None)
        if hit is None:
            errors.append("no link for ways nodes %s..%s" % (link["nodes"][0], link["nodes"][-1]))
            continue
        unmatched.remove(hit)
        matched[i] = hit
        if not near(hit["start"], pts[0]) or not near(hit["end"], pts[-1]):
            errors.append("end nodes of %d" % hit["offset"])
        tags = link["tags"]
        name, text = link["name"], link["text"]
        if name and hit["name"] != text:
            errors.append("name of %d: %r, source %r" % (hit["offset"], hit["name"], text))
        # the draw read's name parts: a plain name is one part of kind 0 (a comma would be
        # read as a separator)
        if name and "," not in name and hit["names"] != [[0, name]]:
            errors.append("name parts of %d: %r, source %r" % (hit["offset"], hit["names"],
                                                               name))
        # read with phonemes: the same parts, each with its tag up to ']' before its text
        # ('S' for kind 0, 'R' for the others; the writer stores no phoneme after the tag)
        if [p[:2] for p in hit["phonemes"]] != hit["names"] or not all(
                re.fullmatch(r"%s\[[^\]]*\]%s" % ("S" if k == 0 else "R", re.escape(t)), ph)
                for k, t, ph in hit["phonemes"]):
            errors.append("phonemes of %d: %r" % (hit["offset"], hit["phonemes"]))
        if not name and hit["names"]:
            errors.append("name parts of unnamed %d: %r" % (hit["offset"], hit["names"]))
        one = tags.get("oneway", "")
        want = 1 if one in ("yes", "true", "1") else 2 if one == "-1" else 0
        if hit["oneway"] != want:
            errors.append("one-way of %d: %d, source %d" % (hit["offset"], hit["oneway"], want))
        # the draw loader's record of the same link: its points, one-way, name and country (an
        # unnamed link keeps the one of the named link before it: none before the first)
        if hit["drawPoints"] != hit["points"] or hit["drawFlags"] & 3 != want or \
                hit["drawName"] != hit["name"] or hit["drawCountry"] != hit["country"] and (
                    name or hit["drawCountry"] != 255):
            errors.append("draw record of %d: %r" % (hit["offset"], (
                hit["drawPoints"], hit["drawFlags"], hit["drawName"], hit["drawCountry"])))
        # surface bytes only in the bit profile (its terrain profile); else none (255)
        surface = 255
        if world == "WM_7_409.map":
            surface = SURFACES.get(tags.get("surface"), 3 if tags.get("highway") == "track"
                                   else 255)
        if hit["surface"] != surface:
            errors.append("surface of %d: %d, source %d" % (hit["offset"], hit["surface"],
                                                            surface))
    # every link's country is the extract's; the extracts' links carry no house numbers
    country = COUNTRIES.get(os.path.basename(osm))
    for d in dumped:
        if country and d["iso"] != country or d["addr"] != [[], []]:
            errors.append("country or house numbers of %d: %r %r" % (d["offset"], d["iso"],
                                                                    d["addr"]))
    # connections: the links sharing each end node, symmetric, with their route class
    at_node = {}
    for i, link in enumerate(expected):
        for end in (0, -1):
            at_node.setdefault(link["nodes"][end], set()).add(i)
    for i, link in matched.items():
        for key, end in (("conn", 0), ("connEnd", -1)):
            want = sorted(matched[j]["offset"] for j in at_node[expected[i]["nodes"][end]]
                          if j != i and j in matched)
            got = sorted(c[1] for c in link[key])
            if got != want:
                errors.append("%s of %d: %s, source %s" % (key, link["offset"], got, want))
            for tile_id, ref, extra in link[key]:
                other = by_offset.get(ref)
                if tile_id != tile or other is None:
                    errors.append("connection of %d to a missing link %d" % (link["offset"], ref))
                    continue
                if extra != other["class"]:
                    errors.append("class of connection %d->%d" % (link["offset"], ref))
                if not any(c[1] == link["offset"] for c in other["conn"] + other["connEnd"]):
                    errors.append("connection %d->%d not symmetric" % (link["offset"], ref))
    level = max(l for l in range(13) if tile >> (2 * l + 7) & 1)
    precision = 1 << (12 - level)
    # upper links: one generalised copy per link in record order, its points rounded down to
    # the tile's precision (towards the tile's left and top edges), name, one-way and draw type
    uppers = [r for r in rows[:-1] if "upper" in r]
    if summary["upper"] != len(dumped) or len(uppers) != len(dumped):
        errors.append("upper links: %d, links %d" % (len(uppers), len(dumped)))
    for u, d in zip(uppers, dumped):
        close = len(u["points"]) == len(d["points"]) and all(
            0 <= p[0] - q[0] < precision and 0 <= q[1] - p[1] < precision
            for p, q in zip(d["points"], u["points"]))
        top = 0x80 if precision == 1 else 0
        if not close or u["name"] != d["name"] or u["flags"] != (d["oneway"] | top) or \
                u["drawType"] != d["drawType"]:
            errors.append("upper link %d for %d: %r" % (u["upper"], d["offset"], u))
    # named points
    named = [] if copies else osm_named_nodes(osm)
    if summary["nodes"] != len(named) or len(points) != len(named):
        errors.append("nodes: %d in the map, %d in the source" % (len(points), len(named)))
    for name, x, y in named:
        if not any(p["name"] == name and 0 <= x - p["x"] < precision and
                   0 <= p["y"] - y < precision + 1 for p in points):
            errors.append("no node %r at %d, %d" % (name, x, y))
    if errors:
        sys.exit("\n".join(errors[:40]))
    print("%d links, %d upper links and %d nodes checked" % (len(dumped), len(uppers),
                                                             len(points)))


def osm_named_nodes(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    out = []
    for n in root.iter("node"):
        tags = {t.get("k"): t.get("v") for t in n.iter("tag")}
        if "name" in tags:
            out.append((tags["name"], units(n.get("lon")), units(n.get("lat"))))
    return out


if __name__ == "__main__":
    main(*sys.argv[1:6])
