#!/usr/bin/env python3
"""Writes the geodesy oracle of the camera geometry tests: 1,000 seeded point pairs on the unit
sphere with their coordinates, bearings and arc lengths, computed here with the standard library
only and in ways of its own:

  - coordinates from the scene vector by atan2(y, x) and atan2(z, hypot(x, y));
  - the initial bearing from the tangent of the great circle at the first point, read in the
    local north/east frame;
  - the arc length by the haversine formula;
  - the acos of the normalised direction vectors as well (the camera helpers' formula, with
    their vectors), which the close pairs are checked against: acos keeps few digits there.

One line per pair, values as repr() (round-trip exact):
  x1 y1 z1 lon1 lat1 x2 y2 z2 lon2 lat2 bearing_deg haversine_rad acos_rad
Usage: geodesy_oracle.py OUT
"""
import math
import random
import sys

SEED = 20261218
COUNT = 1000


def vector(lon, lat, radius):
    lo, la = math.radians(lon), math.radians(lat)
    return (radius * math.cos(la) * math.cos(lo), radius * math.cos(la) * math.sin(lo),
            radius * math.sin(la))


def geo(v):
    x, y, z = v
    return math.degrees(math.atan2(y, x)), math.degrees(math.atan2(z, math.hypot(x, y)))


def unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return tuple(c / n for c in v)


def bearing(lon1, lat1, lon2, lat2):
    p = vector(lon1, lat1, 1.0)
    q = vector(lon2, lat2, 1.0)
    lo, la = math.radians(lon1), math.radians(lat1)
    east = (-math.sin(lo), math.cos(lo), 0.0)
    north = (-math.sin(la) * math.cos(lo), -math.sin(la) * math.sin(lo), math.cos(la))
    d = sum(a * b for a, b in zip(p, q))
    t = tuple(b - d * a for a, b in zip(p, q))  # tangent towards q
    return math.degrees(math.atan2(sum(a * b for a, b in zip(t, east)),
                                   sum(a * b for a, b in zip(t, north))))


def haversine(lon1, lat1, lon2, lat2):
    p1, p2 = math.radians(lat1), math.radians(lat2)
    dl = math.radians(lon2 - lon1)
    h = math.sin((p2 - p1) / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * math.asin(min(1.0, math.sqrt(h)))


def part_vector(lon, lat):
    """The Part's direction: (cos l' sin p', sin l' sin p', cos p'), l' = lon - pi, p' = lat - pi/2."""
    lo = math.radians(lon) - math.pi
    la = math.radians(lat) - math.pi / 2
    return (math.cos(lo) * math.sin(la), math.sin(lo) * math.sin(la), math.cos(la))


def acos_angle(lon1, lat1, lon2, lat2):
    # For close pairs acos keeps few digits, so the check uses the Part's own vectors.
    a = unit(part_vector(lon1, lat1))
    b = unit(part_vector(lon2, lat2))
    return math.acos(max(-1.0, min(1.0, sum(x * y for x, y in zip(a, b)))))


def main():
    rng = random.Random(SEED)
    lines = []
    for i in range(COUNT):
        lon1 = rng.uniform(-180.0, 180.0)
        lat1 = math.degrees(math.asin(rng.uniform(-0.999, 0.999)))
        if i % 10 == 0:  # close pairs: 1e-6 to 1e-3 radians apart
            step = math.degrees(10 ** rng.uniform(-6, -3))
            lon2, lat2 = lon1 + step * rng.uniform(-1, 1), lat1 + step * rng.uniform(-1, 1)
        else:
            lon2 = rng.uniform(-180.0, 180.0)
            lat2 = math.degrees(math.asin(rng.uniform(-0.999, 0.999)))
        v1 = vector(lon1, lat1, rng.uniform(0.5, 4.0))
        v2 = vector(lon2, lat2, rng.uniform(0.5, 4.0))
        # The pair as written (coordinates read back from the vectors) is what the test uses.
        g1, g2 = geo(v1), geo(v2)
        values = list(v1) + list(g1) + list(v2) + list(g2) + [
            bearing(*g1, *g2), haversine(*g1, *g2), acos_angle(*g1, *g2)]
        lines.append(" ".join(repr(float(v)) for v in values))
    with open(sys.argv[1], "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
