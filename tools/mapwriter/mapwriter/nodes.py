"""Node sections: the named points of an OpenStreetMap extract (nodes with a "name" tag:
amenities, shops, places and other named points) as node records of one tile.

The tile lies below the node top level, so records take the short form: kind byte, position
offsets shifted right by the level shift (x from the tile's left edge, y down from its top
edge), one name id and the value 0. Kinds: 13 amenity, 14 shop, 0 place, 15 anything else
named. The name id is the string offset of the name, except for kind 14, whose name ids are
tagged: the offset shifted left by one with bit 0 set (bit 0 clear would make the id a number,
shown in decimal).
"""
import bz2
import xml.etree.ElementTree as ET

from .bits import varint
from .tileids import to_units


class Point:
    def __init__(self, x, y, name, kind):
        self.x, self.y, self.name, self.kind = x, y, name, kind


def read_points(path):
    opener = bz2.open if path.endswith(".bz2") else open
    with opener(path, "rb") as f:
        root = ET.parse(f).getroot()
    out = []
    for node in root.iter("node"):
        tags = {t.get("k"): t.get("v") for t in node.iter("tag")}
        if "name" not in tags:
            continue
        kind = 13 if "amenity" in tags else SHOP if "shop" in tags else 0 if "place" in tags else 15
        out.append(Point(to_units(float(node.get("lon"))), to_units(float(node.get("lat"))),
                         tags["name"], kind))
    return out


SHOP = 14


def name_id(kind, offset):
    """The name id of a node of the kind whose name lies at offset."""
    return offset << 1 | 1 if kind == SHOP else offset


def node_section(points, rect, shift, names):
    """The section for points inside rect whose names have string offsets."""
    x0, _, x1, y1 = rect
    records = bytearray()
    count = 0
    for p in points:
        if p.name not in names or not (x0 <= p.x < x1 and rect[1] < p.y <= y1):
            continue
        dx, dy = (p.x - x0) >> shift, (y1 - p.y) >> shift
        if dx > 0xFFFF or dy > 0xFFFF:
            continue
        records += bytes([p.kind << 3]) + varint(dx) + varint(dy) + \
            varint(name_id(p.kind, names[p.name]) << 1) + varint(0)
        count += 1
    return bytes(varint(count << 1)) + bytes(records)
