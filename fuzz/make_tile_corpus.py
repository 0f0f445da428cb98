#!/usr/bin/env python3
"""Writes the seed corpora of the geo tile to GeoJSON conversion (fuzz/corpus/tile_to_geojson)
and of the overlay info decoder (fuzz/corpus/overlay_info, the info streams alone). Each seed: uint16 LE length of the overlay info stream, the info
stream (sections of tag, uint64 LE length, group-framed protobuf-wire payload), then a geo tile
(5 bytes, a group-framed header whose field 3 holds group-framed features)."""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def varint(n):
    out = b""
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out += bytes([b | 0x80])
        else:
            return out + bytes([b])


def zigzag(n):
    return (n << 1) ^ (n >> 63)


def u(field, n):
    return varint(field << 3) + varint(n)


def s(field, n):
    return u(field, zigzag(n))


def ld(field, data):
    return varint(field << 3 | 2) + varint(len(data)) + data


def f32(field, x):
    return varint(field << 3 | 5) + struct.pack("<f", x)


def group(body):
    return b"\x03" + body + b"\x04"


def counted(*texts):
    return b"".join(struct.pack("<I", len(t)) + t for t in texts)


def section(tag, payload):
    return tag + struct.pack("<Q", len(payload)) + payload


def info(version=1.0, blob=None):
    general = u(1, 42) + ld(2, b"plain") + ld(3, b"$title") + u(4, 5) + ld(12, ld(1, b"x") + ld(2, varint(zigzag(-3))))
    ores = group(f32(1, version) + ld(2, ld(1, general) + ld(3, u(1, 1) + u(3, 12))) +
                 ld(3, ld(1, ld(1, b"$"))))
    tres = group(ld(1, ld(1, b"$title") + u(2, 1)) + ld(1, ld(1, b"$kind") + u(2, 0)) +
                 ld(2, ld(1, b"eng") + ld(2, counted(b"Kind", b"Title"))))
    kres = group(ld(2, counted(b"name", b"$kind")) + ld(3, counted(b"Cafe", b"$title")) +
                 ld(4, varint(0)) + ld(5, varint(8)))
    icon = group(u(1, 7) + ld(2, b"24x32") + ld(3, b"png") + u(4, 2) + u(5, 1)) + group(u(1, 3))
    ires = (struct.pack("<Q", len(blob)) + blob if blob is not None else b"") + icon
    dres = group(ld(1, s(1, -5) + s(2, 9) + s(3, 7) + s(4, -1)) + ld(2, s(1, 1) + s(2, 2) + s(3, 3)) +
                 ld(3, u(1, 3) + u(2, 4)) +
                 ld(4, ld(1, b"$kind") + u(2, 5) + b"".join(ld(4, ld(1, b"v%d" % i) + u(2, i)) for i in range(5))))
    sres = group(s(1, 5000) + s(2, -1))
    return (section(b"ores", ores) + section(b"tres", tres) + section(b"kres", kres) +
            section(b"ires", ires) + section(b"dres", dres) + section(b"sres", sres))


def tile(features):
    block = b""
    for fid, points, keys, values in features:
        body = u(1, fid) + s(2, 1) + ld(3, s(1, 1) + s(2, 2) + s(3, 3) + s(4, 4))
        for x, y in points:
            body += ld(4, u(5, 1) + s(3, x) + s(4, y))
        body += ld(5, varint(3)) + ld(6, b"".join(varint(k) for k in keys)) + ld(7, b"".join(varint(v) for v in values))
        body += ld(8, s(1, 5) + s(2, 6))
        block += group(body)
    return b"12345" + group(u(1, 9) + ld(2, varint(1)) + ld(3, block) + u(4, 1))


def seed(info_bytes, tile_bytes):
    return struct.pack("<H", len(info_bytes)) + info_bytes + tile_bytes


FEATURES = [(7, [(10, 20), (5, -5)], [0, 8, 0], [0, 8]), (8, [], [0], [0]), (9, [(-1, -2)], [3], [100])]

SEEDS = {
    "full": seed(info(), tile(FEATURES)),
    "blob_version": seed(info(1.1, b"0abcdefg"), tile(FEATURES[:1])),
    "empty_blob": seed(info(1.1, b""), tile(FEATURES[:1])),
    "no_block": seed(info(), b"12345" + group(u(1, 9) + ld(3, b""))),
    "five_bytes": seed(info(), b"12345"),
    "foreign_tag": seed(section(b"xres", b"abc"), tile(FEATURES)),
}


INFO_SEEDS = {
    "full": info(),
    "blob_version": info(1.1, b"0abcdefg"),
    "empty_blob": info(1.1, b""),
    "foreign_tag": section(b"ores", b"\x03\x04") + section(b"xres", b"abc"),
    "empty_section": section(b"sres", b""),
}


def main():
    folder = os.path.join(HERE, "corpus", "tile_to_geojson")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    # The overlay info decoder's own corpus: the info streams alone.
    folder = os.path.join(HERE, "corpus", "overlay_info")
    os.makedirs(folder, exist_ok=True)
    for name, data in INFO_SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
