#!/usr/bin/env python3
"""Writes the seed corpus of the link record fuzz target (fuzz/corpus/link_record) from the map
fixture writer's link sections of a small synthetic road network, in both encodings, plus
deterministic mutations. Run from anywhere with Debian's interpreter:
    /usr/bin/python3 fuzz/make_link_corpus.py
Input layout: one byte (bit 0 = bit-coded), then a link section's records.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "mapwriter"))
sys.path.insert(0, HERE)

from make_map_corpus import mutations, write  # noqa: E402
from mapwriter import links, roads  # noqa: E402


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


if __name__ == "__main__":
    main()
