"""Independent expectations of the route matching helpers, written for MatchHelpersTests.

Usage: match_helper_expectations.py OUT_DIR

easter.tsv       year month day: Easter Sunday by python3-dateutil, the western method for
                 1753-4099 and the Julian method (Julian calendar date) for 326-1752.
weeks.tsv        year month day week: ISO weeks of every day of 1900-2100 (isocalendar), weeks
                 of the previous year folded to 1, week 53 and next year's week 1 folded to 52.
polylines.tsv    encoded text, then the packed points (lon lat ...) the decoder must give: the
                 standard 1e-5 encoding of random tracks with repeated points.
editdist.tsv     first second distance: optimal string alignment distance with insertion and
                 deletion 1, replacement 2 and a swap of neighbours 1, over random words.
"""
import datetime
import os
import random
import sys

from dateutil import easter


def write_easter(path):
    with open(path, "w") as f:
        for year in range(326, 4100):
            method = easter.EASTER_WESTERN if year > 1752 else easter.EASTER_JULIAN
            d = easter.easter(year, method)
            f.write("%d %d %d\n" % (year, d.month, d.day))


def write_weeks(path):
    with open(path, "w") as f:
        day = datetime.date(1900, 1, 1)
        end = datetime.date(2100, 12, 31)
        one = datetime.timedelta(days=1)
        while day <= end:
            iso_year, week, _ = day.isocalendar()
            if iso_year < day.year:
                week = 1
            elif iso_year > day.year or week == 53:
                week = 52
            f.write("%d %d %d %d\n" % (day.year, day.month, day.day, week))
            day += one


def encode_value(v):
    v = ~(v << 1) if v < 0 else v << 1
    out = []
    while v >= 0x20:
        out.append(chr((0x20 | (v & 0x1F)) + 63))
        v >>= 5
    out.append(chr(v + 63))
    return "".join(out)


def round_half_away(x):
    return int(x + 0.5) if x >= 0 else -int(-x + 0.5)


def write_polylines(path, rng):
    with open(path, "w") as f:
        for _ in range(200):
            lat, lon = rng.uniform(-80, 80), rng.uniform(-179, 179)
            pts = []
            for _ in range(rng.randint(1, 60)):
                if not pts or rng.random() > 0.1:  # every tenth point repeats the one before
                    lat += rng.uniform(-0.01, 0.01)
                    lon += rng.uniform(-0.01, 0.01)
                pts.append((round(lat * 1e5), round(lon * 1e5)))
            text, prev, expected = [], (0, 0), []
            for p in pts:
                text.append(encode_value(p[0] - prev[0]) + encode_value(p[1] - prev[1]))
                if p != prev:
                    expected.append((round_half_away(p[1] / 1e5 * 3200000),
                                     round_half_away(p[0] / 1e5 * 3200000)))
                prev = p
            f.write("".join(text) + "\t" + " ".join("%d %d" % e for e in expected) + "\n")


def osa(a, b):
    n, m = len(a), len(b)
    d = [[0] * (n + 1) for _ in range(m + 1)]
    for j in range(n + 1):
        d[0][j] = j
    for i in range(1, m + 1):
        d[i][0] = i
        for j in range(1, n + 1):
            best = d[i - 1][j - 1] + (0 if a[j - 1] == b[i - 1] else 2)
            best = min(best, d[i - 1][j] + 1, d[i][j - 1] + 1)
            if i > 1 and j > 1 and a[j - 1] == b[i - 2] and a[j - 2] == b[i - 1]:
                best = min(best, d[i - 2][j - 2] + 1)
            d[i][j] = best
    return d[m][n]


def write_editdist(path, rng):
    with open(path, "w") as f:
        for k in range(4000):
            alphabet = "abc" if k % 2 else "abcdefghäöü"
            a = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 9)))
            if rng.random() < 0.5:  # a near copy: a few edits of a
                b = list(a)
                for _ in range(rng.randint(0, 3)):
                    op, i = rng.randint(0, 3), rng.randint(0, len(b))
                    if op == 0:
                        b.insert(i, rng.choice(alphabet))
                    elif op == 1 and i < len(b):
                        del b[i]
                    elif op == 2 and i < len(b):
                        b[i] = rng.choice(alphabet)
                    elif i + 1 < len(b):
                        b[i], b[i + 1] = b[i + 1], b[i]
                b = "".join(b) or "x"
            else:
                b = "".join(rng.choice(alphabet) for _ in range(rng.randint(1, 9)))
            f.write("%s %s %d\n" % (a, b, osa(a, b)))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    rng = random.Random(2026)
    write_easter(os.path.join(out, "easter.tsv"))
    write_weeks(os.path.join(out, "weeks.tsv"))
    write_polylines(os.path.join(out, "polylines.tsv"), rng)
    write_editdist(os.path.join(out, "editdist.tsv"), rng)


if __name__ == "__main__":
    main()
