#!/usr/bin/env python3
"""Writes the seed corpora of the link record fuzz target (fuzz/corpus/link_record) from the map
fixture writer's link sections of a small synthetic road network, in both encodings, and of the
node section fuzz target (fuzz/corpus/node_record) from hand-made sections, plus deterministic
mutations. Run from anywhere with Debian's interpreter:
    /usr/bin/python3 fuzz/make_link_corpus.py
Input layout: one byte (bit 0 = bit-coded), then a link section's records.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "mapwriter"))

from mapwriter import links, roads  # noqa: E402


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def mutations(data, seed, count=4):
    """Byte flips, a truncation and a duplication, reproducible from the seed."""
    rng = random.Random(seed)
    out = []
    for i in range(count):
        d = bytearray(data)
        if d:
            for _ in range(1 + i):
                d[rng.randrange(len(d))] ^= 1 << rng.randrange(8)
        out.append(bytes(d))
    if len(data) > 2:
        out.append(data[:rng.randrange(1, len(data))])
        cut = rng.randrange(len(data))
        out.append(data[:cut] + data[cut:cut + 8] + data[cut:])
    return out


def network():
    """Three streets crossing two avenues, one one-way, one named by a ref only."""
    coords, ways = {}, []
    for r in range(3):
        ids = []
        for c in range(4):
            node = "n%d_%d" % (r, c)
            coords[node] = (1000000 + 30000 + c * 9000 + r * 7, 2000000 + 2900000 - r * 8000)
            ids.append(node)
        tags = {"highway": "residential", "name": "Street %d" % r}
        if r == 1:
            tags["oneway"] = "yes"
        ways.append((ids, tags))
    for c in (1, 2):
        ways.append((["n%d_%d" % (r, c) for r in range(3)],
                     {"highway": "primary", "ref": "B%d" % c, "maxspeed": "70"}))
    return roads.split_ways(ways, coords)


def main():
    rect = (1000000, 2000000, 4000000, 5000000)
    net = network()
    names = {"Street 0": 0, "Street 1": 12, "Street 2": 24, "B1": 36, "B2": 40}
    for bit in (False, True):
        opts = links.Options(bit, bit, bit)
        section, start, _ = links.link_section(net, rect, names, opts)
        seed = bytes([1 if bit else 0]) + section[start:]
        name = "network_%s" % ("bit" if bit else "byte")
        write("link_record", name + ".bin", seed)
        for i, m in enumerate(mutations(seed[1:], name)):
            write("link_record", "%s_mutation%d.bin" % (name, i), seed[:1] + m)

    # composed-link records (plain bytes) behind the byte 2
    uf = {
        "uf_route": bytes([5, 0x06, 0x00, 0x04, 0x90, 0x03, 3, 1, 40, 0x21, 0, 0, 0, 0, 0xFF,
                           0xFF, 0xFF, 0xFF]) * 2,
        "uf_cdm": bytes([5, 0x06, 0x04, 0x00, 0x90, 0x03, 1, 0x40, 0x00, 3, 1, 3, 0, 40, 0x00,
                         0, 0, 0, 0, 0, 0, 0, 0]),
        "uf_members": bytes([2, 0, 0, 0x81, 0x01, 3, 1, 7]),
    }
    for name, data in uf.items():
        write("link_record", name + ".bin", bytes([2]) + data)
        for i, m in enumerate(mutations(data, name)):
            write("link_record", "%s_mutation%d.bin" % (name, i), bytes([2]) + m)

    # node sections: (map byte, section); see NodeRecordFuzz.cpp
    nodes = {
        "top": (0, bytes([0x0B, 1, 1]) + bytes([5 << 3, 1, 1, 4, 0]) * 3),
        "below": (2, bytes([0x0B, 1]) + bytes([5 << 3, 1, 1, 5, 7, 9, 7]) * 6),
        "second_position": (0, bytes([0x08, 12 << 3, 3, 5, 4, 7, 5, 8])),
        "feature4": (1, bytes([0x09, 1, 0x55, 3 << 3, 1, 1, 4, 0, 3, 2, 1, 2, 3, 4, 6, 2, 1, 0,
                               0, 5, 6, 7, 8, 11 << 3, 1, 1, 4, 0, 0, 0, 1, 0])),
        "attributes": (0, bytes([0x08, (11 << 3) | 7, 1, 1, 9, 4, 0x8B, 0x80, 0x04, 4, 0])),
    }
    for name, (kind, section) in nodes.items():
        seed = bytes([kind]) + section
        write("node_record", name + ".bin", seed)
        for i, m in enumerate(mutations(section, name)):
            write("node_record", "%s_mutation%d.bin" % (name, i), seed[:1] + m)


if __name__ == "__main__":
    main()
