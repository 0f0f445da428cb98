"""The names of the location index fixture, one a line, in a fixed order: the grid source's
names, the street and place names of the OSM extracts given, 20,000 distinct subdivision names of
iso-codes (English, then the translations of its iso_3166-2 catalogues by language), and internal
place keys ".x<n>". The tests read the same file as their oracle.

    location_names.py OUT GRID_W,GRID_H,SEED [OSM ...]
"""
import gettext
import glob
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tools", "mapwriter"))
from mapwriter import sources  # noqa: E402

ISO_NAMES = 20000
PLACE_KEYS = 300


def usable(name):
    return name and "\n" not in name and "\t" not in name and len(name.encode("utf-8")) <= 100


def main(out, grid, osm):
    names, seen = [], set()

    def add(name):
        if usable(name) and name not in seen:
            seen.add(name)
            names.append(name)
            return True
        return False
    w, h, seed = (int(v) for v in grid.split(","))
    for entry in sources.grid(w, h, seed).names:
        for text in entry.values():
            add(text)
    for path in osm:
        for entry in sources.read_osm(path).names:
            for text in entry.values():
                add(text)
    with open("/usr/share/iso-codes/json/iso_3166-2.json", encoding="utf-8") as f:
        english = [e["name"] for e in json.load(f)["3166-2"]]
    catalogues = [None] + sorted(
        p.split("/")[-3] for p in glob.glob("/usr/share/locale/*/LC_MESSAGES/iso_3166-2.mo"))
    count = 0
    for lang in catalogues:
        tr = gettext.translation("iso_3166-2", "/usr/share/locale", [lang]) if lang else None
        for name in english:
            if count >= ISO_NAMES:
                break
            if add(tr.gettext(name) if tr else name):
                count += 1
    for n in range(1, PLACE_KEYS + 1):
        add(".x%u" % n)
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        for name in names:
            f.write(name + "\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
