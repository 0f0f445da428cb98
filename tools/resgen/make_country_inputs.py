#!/usr/bin/env python3
"""Input script of the resource generator: the readable sources of the realistic country and map
scheme resources, written into a build folder (nothing of it is committed).

    make_country_inputs.py OUT_DIR CVGWRITER_DIR

OUT_DIR/country_names.tsv
    line 1: "#" then the language tags, tab-separated ("eng" first, then one per locale of
            iso-codes' iso_3166-1 catalogues that maps onto a language code)
    then one line per country of iso-codes' ISO 3166-1 list, in ascending alpha-3 order:
            alpha-3, alpha-2, then the country's name in each language (the English name where a
            catalogue has no translation)
OUT_DIR/icons/NAME.cvg
    the vector icons of the map scheme (simple scenes of the vector image writer)

The catalogues are read from their .mo files directly (the test reads them with gettext, so the
two readings check each other).
"""
import glob
import json
import os
import struct
import sys

ISO = "/usr/share/iso-codes/json"
LOCALES = "/usr/share/locale"


def read_mo(path):
    """msgid -> msgstr of a GNU .mo file (either byte order; contexts and plurals ignored)."""
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">"
    _, count, originals, translations = struct.unpack(order + "4I", data[4:20])
    table = {}
    for i in range(count):
        olen, ooff = struct.unpack(order + "2I", data[originals + 8 * i:originals + 8 * i + 8])
        tlen, toff = struct.unpack(order + "2I",
                                   data[translations + 8 * i:translations + 8 * i + 8])
        msgid = data[ooff:ooff + olen]
        if b"\x04" in msgid or b"\x00" in msgid or olen == 0:
            continue
        msgstr = data[toff:toff + tlen].split(b"\x00")[0]
        if msgstr:
            table[msgid.decode("utf-8")] = msgstr.decode("utf-8")
    return table


def language_tag(locale, two_to_three, regions):
    """The engine's tag of a locale name ("de" -> "deu", "pt_BR" -> "por-BRA"), or None."""
    if "@" in locale or "." in locale:
        return None
    parts = locale.split("_")
    lang = parts[0]
    if len(lang) == 2:
        lang = two_to_three.get(lang)
    elif len(lang) != 3:
        return None
    if not lang:
        return None
    if len(parts) == 1:
        return lang
    if len(parts) == 2 and len(parts[1]) == 2 and parts[1] in regions:
        return lang + "-" + regions[parts[1]]
    return None


def write_icons(folder, cvgwriter_dir):
    sys.path.insert(0, cvgwriter_dir)
    from cvgwriter import cvg  # noqa: E402  (the repository's vector image writer)
    os.makedirs(folder, exist_ok=True)
    colours = {
        "red": "#D03030", "orange": "#E08020", "yellow": "#E0C020", "green": "#30A040",
        "teal": "#20A0A0", "blue": "#3060D0", "purple": "#8040B0", "brown": "#805030",
        "grey": "#707070", "black": "#202020",
    }
    for name, fill in colours.items():
        scene = {"width": 24, "height": 24, "shapes": [
            {"type": "rect", "x": 2, "y": 2, "w": 20, "h": 20, "fill": fill}]}
        with open(os.path.join(folder, name + ".cvg"), "wb") as f:
            f.write(cvg(scene, 1))
    # Link textures: a wide picture (200 x 100) of a line, and a pattern tile (100 x 200: across
    # the line by along it) of dashes, drawn at the cap strip's height into the map texture.
    scene = {"width": 200, "height": 100, "shapes": [
        {"type": "rect", "x": 0, "y": 30, "w": 200, "h": 40, "fill": "#404040"}]}
    with open(os.path.join(folder, "line.cvg"), "wb") as f:
        f.write(cvg(scene, 1))
    scene = {"width": 100, "height": 200, "shapes": [
        {"type": "rect", "x": 20, "y": 0, "w": 60, "h": 100, "fill": "#A0A0A0"}]}
    with open(os.path.join(folder, "dashes.cvg"), "wb") as f:
        f.write(cvg(scene, 1))


def main(argv):
    out, cvgwriter_dir = argv[1], argv[2]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(ISO, "iso_3166-1.json"), encoding="utf-8") as f:
        countries = json.load(f)["3166-1"]
    with open(os.path.join(ISO, "iso_639-3.json"), encoding="utf-8") as f:
        two_to_three = {l["alpha_2"]: l["alpha_3"] for l in json.load(f)["639-3"] if "alpha_2" in l}
    regions = {c["alpha_2"]: c["alpha_3"] for c in countries}

    tags, tables = ["eng"], [{}]
    seen = {"eng"}
    for path in sorted(glob.glob(os.path.join(LOCALES, "*", "LC_MESSAGES", "iso_3166-1.mo"))):
        locale = path.split(os.sep)[-3]
        tag = language_tag(locale, two_to_three, regions)
        if not tag or tag in seen:
            continue
        seen.add(tag)
        tags.append(tag)
        tables.append(read_mo(path))

    lines = ["#" + "\t".join(tags)]
    for c in sorted(countries, key=lambda c: c["alpha_3"]):
        name = c["name"]
        names = [table.get(name, name) for table in tables]
        row = [c["alpha_3"], c["alpha_2"]] + [n.replace("\t", " ") for n in names]
        lines.append("\t".join(row))
    with open(os.path.join(out, "country_names.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    write_icons(os.path.join(out, "icons"), cvgwriter_dir)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
