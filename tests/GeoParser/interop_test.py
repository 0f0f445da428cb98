#!/usr/bin/python3
"""Interoperation of our geographic file readers and writers with independent tools.

Tracks (OSM ways) and waypoints (named OSM nodes, plus names with "&", "<" and non-ASCII) from
the OSM samples of Debian's python-osmnx-doc are written by each of our writers and read by
gpsbabel and gpxpy; files written by gpsbabel (GPX, KML, GeoJSON, NMEA) and by gpxpy are read by
our readers; and our own files are read back by our readers. Counts, coordinates and names must
agree. Usage: interop_test.py <geofiles tool> <work folder>. Runs under Debian's python3.
"""
import bz2
import json
import math
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

import gpxpy
import gpxpy.gpx

TOOL, WORK = sys.argv[1], sys.argv[2]
SAMPLES = "/usr/share/doc/python-osmnx-doc/examples/tests/input_data"
UNITS = 3200000.0
HALF_UNIT = 0.5 / UNITS       # our storage: half a unit of 1/3,200,000 degree
PRINTED = 1e-8                # "%.8f" degrees
NMEA_MINUTES = 5e-5           # "%07.4f" minutes
EPS = 1e-12
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def units(degrees):
    v = degrees * UNITS
    return int(v + 0.5) if v >= 0 else -int(-v + 0.5)


def quantized(degrees):
    return units(degrees) / UNITS


def run(*args, capture=False):
    result = subprocess.run(list(args), capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit("command failed: %s\n%s" % (" ".join(args), result.stderr))
    return result.stdout


# --- Fixture: tracks and waypoints from the OSM samples ------------------------------------------

def load_osm():
    roots = [ET.parse(os.path.join(SAMPLES, "planet_10.068,48.135_10.071,48.137.osm")).getroot()]
    with bz2.open(os.path.join(SAMPLES, "West-Oakland.osm.bz2")) as f:
        roots.append(ET.parse(f).getroot())
    tracks, waypoints = [], []
    for root in roots:
        nodes = {}
        for n in root.iter("node"):
            lon, lat = float(n.get("lon")), float(n.get("lat"))
            nodes[n.get("id")] = (lon, lat)
            name = next((t.get("v") for t in n.iter("tag") if t.get("k") == "name"), None)
            if name:
                waypoints.append((name, lon, lat))
        for w in root.iter("way"):
            points = [nodes[nd.get("ref")] for nd in w.iter("nd") if nd.get("ref") in nodes]
            if len(points) < 2:
                continue
            name = next((t.get("v") for t in w.iter("tag") if t.get("k") == "name"),
                        "way %s" % w.get("id"))
            tracks.append((name, points))
    # Names that need escaping, and text beyond ASCII.
    tracks[0] = ("A & B < C \u00e4\u00df", tracks[0][1])
    waypoints.append(("Caf\u00e9 & Bar < 5", -122.2812345, 37.8091234))
    waypoints.append(("Stra\u00dfe \u2264 \u6771\u4eac", 10.0691234, 48.1356789))
    return tracks, waypoints


def write_spec(path, tracks, waypoints, sentence=None):
    with open(path, "w", encoding="utf-8") as f:
        if sentence:
            f.write("S\t%s\n" % sentence)
        for name, points in tracks:
            f.write("T\t%s\n" % name)
            for lon, lat in points:
                f.write("P\t%.7f\t%.7f\n" % (lon, lat))
        for name, lon, lat in waypoints:
            f.write("W\t%.7f\t%.7f\t%s\n" % (lon, lat, name))


def read_ours(fmt, path):
    """Our reader's records: {'tracks': [[(lon,lat)...]], 'wpt': [(lon,lat,name)], 'pt': [...],
    'rte': [...], 'doc': [name], 'list': [[...]]} with degrees from units."""
    out = {"tracks": [], "wpt": [], "pt": [], "rte": [], "doc": [], "list": []}
    lines = run(TOOL, "read", fmt, path).split("\n")
    current = None
    for line in lines:
        if not line:
            continue
        f = line.split("\t")
        if f[0] in ("TRK", "LIST"):
            current = []
            out["tracks" if f[0] == "TRK" else "list"].append(current)
        elif f[0] == "P":
            current.append((int(f[1]) / UNITS, int(f[2]) / UNITS))
        elif f[0] in ("WPT", "PT", "RTE"):
            out[f[0].lower()].append((int(f[1]) / UNITS, int(f[2]) / UNITS, f[3]))
        elif f[0] == "DOC":
            out["doc"].append(f[1])
    return out


def close(a, b, tolerance):
    return abs(a[0] - b[0]) <= tolerance + EPS and abs(a[1] - b[1]) <= tolerance + EPS


def compare_points(what, got, expected, tolerance):
    check(len(got) == len(expected), "%s: %d points, expected %d" % (what, len(got), len(expected)))
    for i, (g, e) in enumerate(zip(got, expected)):
        if not close(g, e, tolerance):
            check(False, "%s: point %d is %r, expected %r" % (what, i, g[:2], e[:2]))
            break


# --- Reading gpsbabel's and gpxpy's files independently -----------------------------------------

def gpx_content(path):
    with open(path, encoding="utf-8") as f:
        gpx = gpxpy.parse(f)
    tracks = [(t.name, [(p.longitude, p.latitude) for s in t.segments for p in s.points])
              for t in gpx.tracks]
    waypoints = [(w.longitude, w.latitude, w.name, w.description) for w in gpx.waypoints]
    routes = [(p.longitude, p.latitude) for r in gpx.routes for p in r.points]
    return tracks, waypoints, routes


def local(tag):
    return tag.rsplit("}", 1)[-1]


def kml_content(path):
    """Points and line vertices of placemarks, and each geometry's placemark name."""
    points, lines, point_names, line_names = [], [], [], []
    for placemark in ET.parse(path).getroot().iter():
        if local(placemark.tag) != "Placemark":
            continue
        name = next((c.text or "" for c in placemark if local(c.tag) == "name"), "")
        for geometry in placemark.iter():
            kind = local(geometry.tag)
            if kind not in ("Point", "LineString"):
                continue
            text = next((c.text or "" for c in geometry if local(c.tag) == "coordinates"), "")
            tuples = [t.split(",") for t in text.split()]
            values = [(float(t[0]), float(t[1])) for t in tuples if len(t) >= 2]
            (points if kind == "Point" else lines).extend(values)
            (point_names if kind == "Point" else line_names).append(name.strip())
    return points, lines, point_names, line_names


def nmea_content(path):
    """Positions of the GGA and RMC sentences as our reader accepts them."""
    out = []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            line = line.strip()
            fields = line.replace("*", ",").split(",")
            if line.startswith("$GPGGA") and len(fields) == 16:
                lat, ns, lon, ew = fields[2:6]
            elif line.startswith("$GPRMC") and len(fields) <= 15:
                lat, ns, lon, ew = fields[3:7]
            else:
                continue
            if not (lat and ns and lon and ew):
                continue

            def degrees(v, negative):
                d = int(float(v)) // 100
                value = d + (float(v) - 100 * d) / 60.0
                return -value if negative else value
            out.append((degrees(lon, ew == "W"), degrees(lat, ns == "S")))
    return out


# --- The checks ---------------------------------------------------------------------------------

def our_files(tracks, waypoints):
    spec = os.path.join(WORK, "source.tsv")
    write_spec(spec, tracks, waypoints)
    files = {}
    for fmt, ext in (("gpx", "gpx"), ("kml", "kml"), ("geojson", "json"), ("nmea", "nmea")):
        files[fmt] = os.path.join(WORK, "ours." + ext)
        run(TOOL, "write", fmt, spec, files[fmt])
    # NMEA: fix sentences of one kind each (readers merge a GGA and an RMC of one fix).
    for sentence in ("$GPGGA", "$GPRMC"):
        spec = os.path.join(WORK, "source_%s.tsv" % sentence[3:])
        write_spec(spec, tracks, waypoints, sentence)
        files[sentence] = os.path.join(WORK, "ours_%s.nmea" % sentence[3:])
        run(TOOL, "write", "nmea", spec, files[sentence])
    return files


def check_written_by_us(files, tracks, waypoints):
    track_points = [(quantized(lon), quantized(lat)) for _, pts in tracks for lon, lat in pts]
    way_points = [(quantized(lon), quantized(lat)) for _, lon, lat in waypoints]

    # gpxpy and gpsbabel read our GPX: tracks with names, waypoints with their descriptions.
    babel = os.path.join(WORK, "babel_from_ours.gpx")
    run("gpsbabel", "-i", "gpx", "-f", files["gpx"], "-o", "gpx", "-F", babel)
    for reader, path in (("gpxpy", files["gpx"]), ("gpsbabel", babel)):
        got_tracks, got_wpts, _ = gpx_content(path)
        check(len(got_tracks) == len(tracks), "%s/gpx: %d tracks" % (reader, len(got_tracks)))
        for (name, pts), (got_name, got_pts) in zip(tracks, got_tracks):
            check(got_name == name, "%s/gpx: track name %r, expected %r" % (reader, got_name, name))
        compare_points(reader + "/gpx tracks", [p for _, pts in got_tracks for p in pts],
                       track_points, PRINTED)
        compare_points(reader + "/gpx waypoints", got_wpts, way_points, PRINTED)
        got_desc = [w[3] for w in got_wpts]
        check(got_desc == [w[0] for w in waypoints], "%s/gpx: waypoint descriptions %r"
              % (reader, got_desc[-3:]))

    # gpsbabel reads our KML, GeoJSON and NMEA (our writers carry no names there).
    babel_kml = os.path.join(WORK, "babel_from_ours_kml.gpx")
    run("gpsbabel", "-i", "kml", "-f", files["kml"], "-o", "gpx", "-F", babel_kml)
    got_tracks, got_wpts, got_routes = gpx_content(babel_kml)
    compare_points("gpsbabel/kml waypoints", got_wpts, way_points, PRINTED)
    compare_points("gpsbabel/kml lines", [p for _, pts in got_tracks for p in pts] + got_routes,
                   track_points, PRINTED)

    babel_json = os.path.join(WORK, "babel_from_ours_json.gpx")
    run("gpsbabel", "-i", "geojson", "-f", files["geojson"], "-o", "gpx", "-F", babel_json)
    _, got_wpts, _ = gpx_content(babel_json)
    compare_points("gpsbabel/geojson", got_wpts, track_points + way_points, PRINTED)

    for sentence in ("$GPGGA", "$GPRMC"):
        babel_nmea = os.path.join(WORK, "babel_from_ours_%s.gpx" % sentence[3:])
        # GGA carries no date: gpsbabel is given the one our fixes have.
        run("gpsbabel", "-i", "nmea,date=20230315", "-f", files[sentence], "-o", "gpx", "-F",
            babel_nmea)
        got_tracks, got_wpts, _ = gpx_content(babel_nmea)
        compare_points("gpsbabel/nmea " + sentence, [p for _, pts in got_tracks for p in pts] +
                       got_wpts, way_points, NMEA_MINUTES / 60.0)


def check_round_trips(files, tracks, waypoints):
    track_points = [(quantized(lon), quantized(lat)) for _, pts in tracks for lon, lat in pts]
    way_points = [(quantized(lon), quantized(lat)) for _, lon, lat in waypoints]
    ours = read_ours("gpx", files["gpx"])
    compare_points("ours/gpx tracks", [p for t in ours["tracks"] for p in t], track_points, 0)
    compare_points("ours/gpx waypoints", ours["wpt"], way_points, 0)
    ours = read_ours("kml", files["kml"])
    compare_points("ours/kml points", ours["wpt"], way_points, 0)
    compare_points("ours/kml lines", [p for t in ours["tracks"] for p in t], track_points, 0)
    ours = read_ours("geojson", files["geojson"])
    compare_points("ours/geojson", ours["pt"], track_points + way_points, 0)
    for key in ("nmea", "$GPGGA", "$GPRMC"):
        ours = read_ours("nmea", files[key])
        compare_points("ours/nmea " + key, ours["wpt"], way_points,
                       NMEA_MINUTES / 60.0 + HALF_UNIT)


def check_read_by_us(tracks, waypoints):
    # A source written by gpxpy: names with markup characters and non-ASCII text.
    gpx = gpxpy.gpx.GPX()
    for name, pts in tracks:
        track = gpxpy.gpx.GPXTrack(name=name)
        segment = gpxpy.gpx.GPXTrackSegment()
        segment.points = [gpxpy.gpx.GPXTrackPoint(lat, lon) for lon, lat in pts]
        track.segments.append(segment)
        gpx.tracks.append(track)
    for name, lon, lat in waypoints:
        gpx.waypoints.append(gpxpy.gpx.GPXWaypoint(lat, lon, name=name))
    source = os.path.join(WORK, "gpxpy.gpx")
    with open(source, "w", encoding="utf-8") as f:
        f.write(gpx.to_xml())

    def check_gpx(what, path):
        want_tracks, want_wpts, _ = gpx_content(path)
        ours = read_ours("gpx", path)
        compare_points(what + " tracks", [p for t in ours["tracks"] for p in t],
                       [p for _, pts in want_tracks for p in pts], HALF_UNIT)
        check(len(ours["tracks"]) == len(want_tracks), what + ": track count")
        compare_points(what + " waypoints", ours["wpt"], want_wpts, HALF_UNIT)
        got_names = [w[2] for w in ours["wpt"]]
        want_names = [w[2] for w in want_wpts]
        check(got_names == want_names, "%s: names %r, expected %r"
              % (what, got_names[-3:], want_names[-3:]))

    check_gpx("ours/gpxpy", source)
    babel = {}
    for fmt, ext in (("gpx", "gpx"), ("kml", "kml"), ("geojson", "json"), ("nmea", "nmea")):
        babel[fmt] = os.path.join(WORK, "babel." + ext)
        run("gpsbabel", "-i", "gpx", "-f", source, "-o", fmt, "-F", babel[fmt])
    check_gpx("ours/gpsbabel gpx", babel["gpx"])

    points, lines, point_names, line_names = kml_content(babel["kml"])
    ours = read_ours("kml", babel["kml"])
    compare_points("ours/gpsbabel kml points", ours["wpt"], points, HALF_UNIT)
    compare_points("ours/gpsbabel kml lines", [p for t in ours["tracks"] for p in t], lines,
                   HALF_UNIT)
    check(ours["doc"] == point_names + line_names, "ours/gpsbabel kml: names %r, expected %r"
          % (ours["doc"][:3], (point_names + line_names)[:3]))
    check(set(w[0] for w in waypoints) <= set(ours["doc"]), "ours/gpsbabel kml: waypoint names")

    with open(babel["geojson"], encoding="utf-8") as f:
        features = json.load(f)["features"]
    want = [tuple(ft["geometry"]["coordinates"][:2]) for ft in features
            if ft.get("geometry") and ft["geometry"].get("type") == "Point"]
    ours = read_ours("geojson", babel["geojson"])
    compare_points("ours/gpsbabel geojson", ours["pt"], want, HALF_UNIT)
    check(len(want) == len(waypoints), "gpsbabel geojson: %d points" % len(want))

    want = nmea_content(babel["nmea"])
    ours = read_ours("nmea", babel["nmea"])
    compare_points("ours/gpsbabel nmea", ours["wpt"], want, HALF_UNIT)
    check(len(want) > 0, "gpsbabel nmea: no fix sentences")


def main():
    os.makedirs(WORK, exist_ok=True)
    tracks, waypoints = load_osm()
    files = our_files(tracks, waypoints)
    check_written_by_us(files, tracks, waypoints)
    check_round_trips(files, tracks, waypoints)
    check_read_by_us(tracks, waypoints)
    for failure in FAILURES:
        print("FAIL:", failure)
    print("%d tracks, %d waypoints; %d failures" % (len(tracks), len(waypoints), len(FAILURES)))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
