"""Web-Mercator tile rectangles by the standard slippy-tile formulas, written as a table for the
tile grid tests: one line "level x y west south east north" (metres) per tile.

Tile (x, y) at zoom z spans longitudes x / 2^z * 360 - 180 .. (x + 1) / 2^z * 360 - 180 and the
latitudes atan(sinh(pi * (1 - 2 y / 2^z))) .. of y + 1; degrees become spherical Mercator metres
with the earth radius 6378137 m (x = R lon, y = R ln tan(pi / 4 + lat / 2)).
"""

import math
import random
import sys

R = 6378137.0


def lon_deg(x, z):
    return x / 2.0 ** z * 360.0 - 180.0


def lat_deg(y, z):
    return math.degrees(math.atan(math.sinh(math.pi * (1.0 - 2.0 * y / 2.0 ** z))))


def mx(lon):
    return R * math.radians(lon)


def my(lat):
    return R * math.log(math.tan(math.pi / 4.0 + math.radians(lat) / 2.0))


def tiles(z, rng):
    n = 2 ** z
    # Corners and the centre, then random tiles; the first and last rows are left out at zoom 0
    # and above since their outer latitude is the pole (infinite in metres).
    picks = {(0, 0), (n - 1, n - 1), (n // 2, n // 2), (n - 1, 0), (0, n - 1)}
    for _ in range(40):
        picks.add((rng.randrange(n), rng.randrange(n)))
    return sorted(picks)


def main(path):
    rng = random.Random(20261217)
    with open(path, "w") as out:
        for z in range(19):
            for x, y in tiles(z, rng):
                west, east = mx(lon_deg(x, z)), mx(lon_deg(x + 1, z))
                # The grid's outer rows end at the Mercator square's edge, +-pi R.
                north = math.pi * R if y == 0 else my(lat_deg(y, z))
                south = -math.pi * R if y + 1 == 2 ** z else my(lat_deg(y + 1, z))
                out.write("%d %d %d %.9f %.9f %.9f %.9f\n" % (z, x, y, west, south, east, north))


if __name__ == "__main__":
    main(sys.argv[1])
