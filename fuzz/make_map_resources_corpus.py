#!/usr/bin/env python3
"""Seeds of the map scheme and country resource fuzz targets, written by the build (never
committed): the generated resource files of the default set, small hand-made files of both
formats, and deterministic mutations of them.

    make_map_resources_corpus.py OUT RESOURCE_DIR

OUT/map_scheme/*, OUT/countries/*
"""
import os
import random
import sys
import zlib


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def ld(field, payload):
    return varint(field << 3 | 2) + varint(len(payload)) + payload


def u(field, value):
    return varint(field << 3) + varint(value)


def group(fields):
    return b"\x03" + fields + b"\x04"


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def small_scheme():
    blobs = varint(4) + b"AAAA"
    scheme = ld(1, b"s") + ld(6, u(1, 1) + ld(2, u(1, 0))) + ld(7, u(1, 2) + u(2, 0))
    texts = b"\0".join([b"Scheme", b"Cat", b"", b"Generic", b""]) + b"\0"
    entry = group(ld(1, b"eng") + ld(2, raw_deflate(texts)) + u(3, 10))
    top = (ld(1, scheme) + ld(2, u(1, 0)) + ld(3, u(1, 0) + ld(3, varint(0)) + u(5, 1000)) +
           ld(4, ld(1, b"links_round_caps") + u(2, 0)) + ld(5, entry) + ld(6, blobs))
    return b"tv_mapscheme" + group(top)


def small_countries():
    area = varint(4) + b"FLAG"
    records = (ld(1, ld(1, b"DEU") + ld(2, b"DE") + ld(4, b"Deutschland") + u(8, 0) +
                  ld(9, u(1, 1) + u(7, 0))) +
               ld(1, ld(1, b"ZZZ") + ld(2, b"ZZ") + u(8, 0)))
    names = b"Germany\0\0Unknown\0\x01\x01Variant\0"
    section = group(ld(1, b"eng") + ld(2, names) + u(3, 8))
    return b"cdrs" + group(records + ld(2, raw_deflate(section)) + ld(3, area))


def mutations(data, count, seed):
    rnd = random.Random(seed)
    out = []
    for _ in range(count):
        b = bytearray(data)
        for _ in range(1 + rnd.randrange(4)):
            b[rnd.randrange(len(b))] = rnd.randrange(256)
        out.append(bytes(b))
    return out


def main(argv):
    out, resources = argv[1], argv[2]
    sets = {
        "map_scheme": ("MapScheme.proto", small_scheme()),
        "countries": ("Countries.proto", small_countries()),
    }
    for folder, (name, small) in sets.items():
        target = os.path.join(out, folder)
        os.makedirs(target, exist_ok=True)
        with open(os.path.join(resources, "Data", "Res", name), "rb") as f:
            generated = f.read()
        seeds = {"generated": generated, "small": small}
        for i, m in enumerate(mutations(small, 8, folder)):
            seeds["small_mutation%d" % i] = m
        for name_, data in seeds.items():
            with open(os.path.join(target, name_), "wb") as f:
                f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
