#!/usr/bin/python3
"""Independent tiling oracle for the quad-tree polygon tiler tests.

Writes seeded rings (star-shaped outlines, fractal coastlines, a hole, and the closed landuse /
natural=water ways of the given OpenStreetMap extracts) and, for every grid tile that a ring's
envelope meets at the ring's level, the area of ring & tile computed by shapely (GEOS).

Output (text, one record per line):
    P <name> <level> <n> x0 y0 x1 y1 ...     a closed ring of n points, integer WGS units
    T <column> <row> <area>                  a tile of the last ring whose intersection area > 0
Usage: tiling_oracle.py OUT [extract.osm | extract.osm.bz2 ...]
"""

import bz2
import math
import random
import sys
import xml.etree.ElementTree as ET

from shapely.geometry import Polygon, box

UNITS = 3200000  # units per degree
WEST, SOUTH, EAST, NORTH = -576000000, -288000000, 576122880, 288061440


def tile_size(level):
    size = (EAST - WEST) // 6
    for _ in range(level):
        size //= 2
    return size


def star(rng, cx, cy, radius, n, rough):
    """A simple ring: radii along increasing angles, so it never crosses itself."""
    radii = [1.0] * n
    # Fractal coastline: midpoint displacement of the radius around the circle.
    step = n
    amp = rough
    while step > 1:
        half = step // 2
        for i in range(0, n, step):
            a = radii[i]
            b = radii[(i + step) % n]
            radii[(i + half) % n] = (a + b) / 2 + rng.uniform(-amp, amp)
        step = half
        amp *= 0.55
    pts = []
    for i in range(n):
        t = 2 * math.pi * i / n
        r = radius * max(0.15, radii[i])
        pts.append((int(cx + r * math.cos(t)) // 2 * 2, int(cy + r * math.sin(t)) // 2 * 2))
    dedup = [pts[0]]
    for p in pts[1:]:
        if p != dedup[-1]:
            dedup.append(p)
    if dedup[-1] != dedup[0]:
        dedup.append(dedup[0])
    return dedup


def osm_rings(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    nodes = {}
    for nd in root.iter("node"):
        nodes[nd.get("id")] = (round(float(nd.get("lon")) * UNITS) // 2 * 2,
                               round(float(nd.get("lat")) * UNITS) // 2 * 2)
    rings = []
    for way in root.iter("way"):
        tags = {t.get("k"): t.get("v") for t in way.iter("tag")}
        if "landuse" not in tags and tags.get("natural") != "water":
            continue
        refs = [r.get("ref") for r in way.iter("nd")]
        if len(refs) < 4 or refs[0] != refs[-1] or any(r not in nodes for r in refs):
            continue
        pts = [nodes[r] for r in refs]
        rings.append((way.get("id"), pts))
    return rings


def emit(out, name, level, pts):
    poly = Polygon(pts)
    if not poly.is_valid or poly.area <= 0:
        return False
    out.write("P %s %d %d %s\n" % (name, level, len(pts),
                                    " ".join("%d %d" % p for p in pts)))
    size = tile_size(level)
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    c0 = (max(min(xs), WEST) - WEST) // size
    c1 = (min(max(xs), EAST) - WEST - 1) // size + 1
    r0 = (max(min(ys), SOUTH) - SOUTH) // size
    r1 = (min(max(ys), NORTH) - SOUTH - 1) // size + 1
    for r in range(r0, r1):
        for c in range(c0, c1):
            x0 = WEST + c * size
            y0 = SOUTH + r * size
            area = poly.intersection(box(x0, y0, x0 + size, y0 + size)).area
            if area > 0:
                out.write("T %d %d %.1f\n" % (c, r, area))
    return True


def main():
    rng = random.Random(20261218)
    with open(sys.argv[1], "w") as out:
        # Star outlines and fractal coastlines near 10 E 48 N, one at 170 W 65 S.
        lon, lat = 10 * UNITS, 48 * UNITS
        emit(out, "star", 10, star(rng, lon, lat, 0.6 * UNITS, 60, 0.3))
        emit(out, "hole", 10, list(reversed(star(rng, lon, lat, 0.2 * UNITS, 40, 0.2))))
        emit(out, "coast", 9, star(rng, lon + 2 * UNITS, lat, 1.5 * UNITS, 2048, 0.45))
        emit(out, "coast-south", 8, star(rng, -170 * UNITS, -65 * UNITS, 3 * UNITS, 1024, 0.5))
        emit(out, "small-coast", 12, star(rng, lon, lat, 0.05 * UNITS, 512, 0.5))
        for path in sys.argv[2:]:
            for way, pts in osm_rings(path):
                emit(out, "osm-" + way, 12, pts)


if __name__ == "__main__":
    main()
