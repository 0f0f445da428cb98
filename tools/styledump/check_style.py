"""Checks a written map style against its JSON source, two ways:

1. An independent reader of the wire format (this file, standard library only) checks the
   64-byte content header and the layer list of every layer set (id, name, source, kind).
2. The engine's decoder, through tarvune_styledump, prints the whole style back as JSON; after
   both are normalised (defaults dropped, numbers as floats, colours as "#RRGGBBAA", lists with
   ids ordered by id, icons by id) it must equal the source.

usage: check_style.py <tarvune_styledump> <file.style> <source.json>
"""
import json
import os
import struct
import subprocess
import sys


# --- The source, resolved as the generator resolves it ---

def resolve(path, depth=0):
    with open(path, encoding="utf-8") as f:
        source = json.load(f)
    if "extends" not in source:
        return source
    if depth > 4:
        raise ValueError("extends too deep: " + path)
    out = resolve(os.path.join(os.path.dirname(path), source["extends"]), depth + 1)
    for key in ("header", "imagery", "icons", "info", "setsValue"):
        if key in source:
            out[key] = source[key]
    for s in source.get("sets", []):
        target = next((t for t in out.setdefault("sets", []) if t["id"] == s["id"]), None)
        if target is None:
            out["sets"].append(s)
            continue
        for key in ("name", "options"):
            if key in s:
                target[key] = s[key]
        for layer in s.get("layers", []):
            at = [i for i, l in enumerate(target["layers"]) if l["id"] == layer["id"]]
            if at:
                for i in at:
                    target["layers"][i] = layer
            else:
                target["layers"].append(layer)
    return out


# --- The wire format ---

def varint(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def fields(data):
    """(number, wire type, value) of a record's fields; value is bytes for wire type 2."""
    out, at = [], 0
    while at < len(data):
        tag, at = varint(data, at)
        number, wire = tag >> 3, tag & 7
        if wire == 0:
            value, at = varint(data, at)
        elif wire == 1:
            value, at = data[at:at + 8], at + 8
        elif wire == 2:
            n, at = varint(data, at)
            value, at = data[at:at + n], at + n
        elif wire == 5:
            value, at = data[at:at + 4], at + 4
        else:
            raise ValueError("unexpected wire type %d" % wire)
        out.append((number, wire, value))
    return out


def first(record, number, default=None):
    return next((v for n, _, v in record if n == number), default)


def check_wire(data, style):
    assert data[:3] == b"T39", "no content header magic"
    kind, item = struct.unpack_from("<II", data, 3)
    stored = struct.unpack_from("<Q", data, 19)[0]
    header = style.get("header", {})
    assert (kind, item) == (header.get("kind", 6), header.get("item", 275)), (kind, item)
    assert stored == len(data), "stored size %d, file %d" % (stored, len(data))
    assert data[64] == 3 and data[-1] == 4, "body not framed as one group"
    top = fields(data[65:-1])
    sets = fields(first(top, 3, b""))
    seen = {}
    for n, _, payload in sets:
        if n != 1:
            continue
        s = fields(payload)
        layers = []
        for ln, _, lp in fields(first(s, 3, b"")):
            layer = fields(lp)
            text = lambda k: first(layer, k, b"").decode("utf-8")
            layers.append((first(layer, 1, 0), text(2), text(3), text(5)))
        seen[first(s, 1, 0)] = sorted(layers)
    expected = {s["id"]: sorted((l["id"], l.get("name", ""), l.get("source", ""),
                                 l.get("kind", "")) for l in s.get("layers", []))
                for s in style.get("sets", [])}
    assert seen == expected, "layer lists differ:\n%s\n%s" % (seen, expected)


# --- Normalised comparison ---

def color(text):
    text = text.upper()
    return text if len(text) == 9 else text + "FF"


def is_default(v):
    """What the decoded tree holds for a key the wire did not carry: dropped on both sides."""
    return v is None or v is False or (isinstance(v, (str, list, dict)) and not v)


def normalise(value, key=None):
    if isinstance(value, dict):
        out = {}
        for k, v in value.items():
            if k == "extends":
                continue
            if k == "icons":
                out[k] = sorted(i["id"] for i in v)
                continue
            v = normalise(v, k)
            if is_default(v):
                continue
            out[k] = v
        return out
    if isinstance(value, list):
        items = [normalise(v) for v in value]
        if items and all(isinstance(i, dict) and "id" in i for i in items):
            items.sort(key=lambda i: i["id"])
        if key == "stops":
            items = [[float(l), color(v) if isinstance(v, str) else v] for l, v in items]
            items.sort(key=lambda s: s[0])
        return items
    if isinstance(value, bool) or isinstance(value, str):
        return value
    if isinstance(value, (int, float)):
        return float(value)
    return value


def main():
    dump, style_path, source_path = sys.argv[1:4]
    source = resolve(source_path)
    with open(style_path, "rb") as f:
        data = f.read()
    check_wire(data, source)
    printed = json.loads(subprocess.run([dump, style_path], check=True, capture_output=True,
                                        text=True).stdout)
    assert all(i["png"] for i in printed["icons"]), "an icon is not a PNG image"
    a, b = normalise(printed), normalise(source)
    if a != b:
        sys.stderr.write("decoded:\n%s\nsource:\n%s\n" % (json.dumps(a, indent=1, sort_keys=True),
                                                          json.dumps(b, indent=1, sort_keys=True)))
        return 1
    print("%s: %d layer sets, %d icons match the source" % (
        os.path.basename(style_path), len(a.get("sets", [])), len(a.get("icons", []))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
