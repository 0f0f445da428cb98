"""Inputs of the writer: OpenStreetMap XML extracts (optionally bz2) and synthetic grids.

A source yields named features: [(slots, box)] where slots maps a language code to a name and
box is the feature's extent in integer WGS units; plus the extract's bounding box and country.
"""
import bz2
import random
import xml.etree.ElementTree as ET

from .strings import OSM_SUFFIX
from .tileids import to_units


class Source:
    def __init__(self, names, box, country, language):
        self.names = names        # [{language code: text}], first key = default language
        self.box = box            # (x0, y0, x1, y1)
        self.country = country    # alpha-3 or None
        self.language = language  # default language code
        self.roads = []           # road links (roads.Link), OSM extracts only
        self.points = []          # named points (nodes.Point), OSM extracts only
        self.areas = []           # [(0 polygon | 1 polyline, points)], OSM extracts only
        self.houses = []          # building outlines (closed point lists), OSM extracts only


ALPHA2_TO_3 = {"US": ("USA", "eng"), "DE": ("DEU", "deu"), "FR": ("FRA", "fra"),
               "ES": ("ESP", "spa"), "IT": ("ITA", "ita"), "NL": ("NLD", "nld")}


def read_osm(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    lats, lons, countries = [], [], {}
    bounds = root.find("bounds")
    for node in root.iter("node"):
        lats.append(float(node.get("lat")))
        lons.append(float(node.get("lon")))
    entries = []
    for element in list(root.iter("node")) + list(root.iter("way")):
        tags = {t.get("k"): t.get("v") for t in element.iter("tag")}
        for key in ("addr:country", "is_in:country_code"):
            if key in tags:
                countries[tags[key]] = countries.get(tags[key], 0) + 1
        if "name" not in tags:
            continue
        slots = {"": tags["name"]}
        for suffix, code in OSM_SUFFIX.items():
            value = tags.get("name:" + suffix)
            if value:
                slots[code] = value
        entries.append(slots)
    if bounds is not None:
        lat0, lon0 = float(bounds.get("minlat")), float(bounds.get("minlon"))
        lat1, lon1 = float(bounds.get("maxlat")), float(bounds.get("maxlon"))
    else:
        lat0, lat1, lon0, lon1 = min(lats), max(lats), min(lons), max(lons)
    box = (to_units(lon0), to_units(lat0), to_units(lon1), to_units(lat1))
    # the country most addresses name, else the one the coordinates suggest
    alpha2 = max(sorted(countries), key=lambda c: countries[c]) if countries else \
        ("US" if lon0 < -30 else "DE")
    country, language = ALPHA2_TO_3.get(alpha2, (None, "eng"))
    names, seen = [], set()
    for slots in entries:
        default = slots.pop("")
        ordered = {language: default}
        for code in sorted(slots):
            if code != language:
                ordered[code] = slots[code]
        key = tuple(ordered.items())
        if key not in seen:
            seen.add(key)
            names.append(ordered)
    return Source(names, box, country, language)


def grid(width, height, seed):
    """Synthetic streets of a width x height grid around (0, 0), reproducible from seed."""
    rng = random.Random(seed)
    stems = ["Oak", "Linden", "Birch", "Maple", "Cedar", "Elm", "Ash", "Pine"]
    kinds = [("Street", "Straße"), ("Avenue", "Allee"), ("Road", "Weg")]
    names = []
    for i in range(width * height):
        stem = rng.choice(stems)
        en, de = rng.choice(kinds)
        entry = {"eng": "%s %s %d" % (stem, en, i)}
        if rng.random() < 0.5:
            entry["deu"] = "%s%s %d" % (stem, de.lower(), i)
        names.append(entry)
    step = 3200
    box = (0, 0, width * step, height * step)
    return Source(names, box, "USA", "eng")


def replicate(source, n, m):
    """The source's names n x m times, each copy with its own suffix."""
    names = []
    for i in range(n * m):
        for entry in source.names:
            names.append({k: "%s %d" % (v, i) if i else v for k, v in entry.items()})
    return Source(names, source.box, source.country, source.language)
