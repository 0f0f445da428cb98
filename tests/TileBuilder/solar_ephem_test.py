#!/usr/bin/python3
"""Sunrise and sunset of the solar position against python3-ephem at 1,000 random places
(|latitude| <= 65 degrees) and dates from 1950 to 2050, within 60 seconds.

  solar_ephem_test.py TOOL

Times are compared in universal time (time-zone offset 0): the rise and the set that the solar
position gives for a date are those within that date's universal day (its day fractions lie in
0 to 1), which is what ephem finds from the day's 0 h on. Ephem is set to the same horizon (the sun's centre 0.8333 degrees below the
geometric horizon, refraction included in it) and no further refraction. Days on which either
side finds no rise or set are skipped (they lie at the edge of the latitude range)."""

import datetime
import random
import subprocess
import sys

import ephem


def circular_seconds(a_hours, b_hours):
    d = abs(a_hours - b_hours) * 3600.0 % 86400.0
    return min(d, 86400.0 - d)


def main():
    tool = sys.argv[1]
    rng = random.Random(20031017)
    cases = []
    for _ in range(1000):
        lat = rng.uniform(-65.0, 65.0)
        lon = rng.uniform(-179.9, 179.9)
        day = datetime.date(1950, 1, 1) + datetime.timedelta(days=rng.randrange(0, 36524))
        tz = 0
        cases.append((day, lat, lon, tz))
    text = "".join("%d %d %d %.6f %.6f %d 69\n" % (d.year, d.month, d.day, lat, lon, tz)
                   for d, lat, lon, tz in cases)
    out = subprocess.run([tool], input=text, capture_output=True, text=True, check=True).stdout
    rows = [list(map(float, line.split())) for line in out.splitlines()]
    assert len(rows) == len(cases), (len(rows), len(cases))

    sun = ephem.Sun()
    compared = 0
    worst = 0.0
    for (day, lat, lon, tz), (rise, _transit, set_) in zip(cases, rows):
        obs = ephem.Observer()
        obs.lat = str(lat)
        obs.lon = str(lon)
        obs.pressure = 0
        obs.horizon = "-0:50"
        start = ephem.Date(datetime.datetime(day.year, day.month, day.day) -
                           datetime.timedelta(hours=tz))
        try:
            r = obs.next_rising(sun, start=start, use_center=True)
            s = obs.next_setting(sun, start=start, use_center=True)
        except (ephem.AlwaysUpError, ephem.NeverUpError):
            continue
        if rise == -99999 or set_ == -99999:
            continue
        er = (r - start) * 24.0
        es = (s - start) * 24.0
        dr = circular_seconds(rise, er)
        ds = circular_seconds(set_, es)
        worst = max(worst, dr, ds)
        if dr > 60 or ds > 60:
            print("mismatch", day, lat, lon, tz, rise, er, set_, es)
            return 1
        compared += 1
    print("compared %d days, worst difference %.1f s" % (compared, worst))
    return 0 if compared >= 900 else 1


if __name__ == "__main__":
    sys.exit(main())
