"""The class table (tools/mapwriter/classes.json) that the map styles name agrees with the map
writer: every road class's highway values are written with the class's draw type, and every
draw type the writer uses for a highway value has its class in the table.

usage: check_classes.py <tools/mapwriter folder>
"""
import json
import os
import sys


def main():
    folder = sys.argv[1]
    sys.path.insert(0, folder)
    from mapwriter import roads  # the writer's own table

    with open(os.path.join(folder, "classes.json"), encoding="utf-8") as f:
        table = json.load(f)
    errors = []
    listed = {}
    for road in table["roads"]:
        for highway in road["highway"]:
            listed[highway] = road["draw_type"]
            written = roads.CLASSES.get(highway)
            if written is None or written[0] != road["draw_type"]:
                errors.append("%s: table %d, writer %s" % (highway, road["draw_type"], written))
    for highway, (draw_type, _, _) in roads.CLASSES.items():
        if highway not in listed:
            errors.append("%s (draw type %d) has no class in the table" % (highway, draw_type))
    names = [r["name"] for r in table["roads"]] + [a["name"] for a in table["areas"]]
    types = [a["type"] for a in table["areas"]]
    if len(set(r["name"] for r in table["roads"])) != len(table["roads"]):
        errors.append("road class names repeat")
    if len(set(types)) != len(types) or len(set(a["name"] for a in table["areas"])) != len(types):
        errors.append("area types or names repeat")
    for e in errors:
        print(e)
    if not errors:
        print("%d classes agree with the writer" % len(names))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main())
