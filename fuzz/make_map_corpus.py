#!/usr/bin/env python3
"""Writes the seed corpora of the map reader's fuzz targets from the map fixture writer's output
plus deterministic mutations: fuzz/corpus/map_header, map_base_values, otm_loader,
string_record, region_map and link_draw. Run from anywhere with Debian's interpreter:
    /usr/bin/python3 fuzz/make_map_corpus.py [OUT]
OUT (default fuzz/corpus) is where the folders go; the build writes them into its own folder,
where the replay tests read them (they are not committed). To fuzz, generate them first.
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "mapwriter"))

from mapwriter import basevalues, bits, container, sources, strings, tiles, worldmap  # noqa: E402


OUT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "corpus")


def write(folder, name, data):
    path = os.path.join(OUT, folder)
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


# --- header files: small grids in both profiles; sections reordered and damaged ---
for profile in ("byte", "bit"):
    wm = worldmap.WorldMap(sources.grid(2, 2, 5), profile)
    secs = wm.sections()
    # the admin table cut to a few countries keeps the seed small
    small = [(i, p if i != 2 else b"\x03\x00USA\x00DEU\x00FRA\x00") for i, p in secs]
    data = container.header_file(small)
    write("map_header", "%s.map" % profile, data)
    write("map_header", "%s_reordered.map" % profile, container.header_file(small[::-1]))
    for n, m in enumerate(mutations(data, profile)):
        write("map_header", "%s_mutation%d.map" % (profile, n), m)
write("map_header", "empty.map", b"")
write("map_header", "zero_lengths.map", container.header_file([(3, b""), (0, b"")]))

# --- base values sections ---
for profile, revision in (("byte", None), ("bit", None), ("bit", 334), ("bit", 385)):
    mbv = basevalues.BaseValues(profile, revision)
    name = "%s_%d" % (profile, mbv.revision)
    write("map_base_values", name + ".mbv", mbv.mbv_section())
    for n, m in enumerate(mutations(mbv.mbv_section(), name)):
        write("map_base_values", "%s_mutation%d.mbv" % (name, n), m)
mbv = basevalues.BaseValues("bit")
write("map_base_values", "pairs.bin", mbv.pairs_section())
write("map_base_values", "signs.bin", mbv.sign_patterns_section())

# --- OTM dictionaries ---
names = [n for e in sources.grid(3, 3, 11).names for n in e.values()]
otm = strings.otm_section(strings.Dictionary.literal(), strings.Dictionary.build(names))
write("otm_loader", "grid.otm", otm)
write("otm_loader", "literal.otm",
      strings.otm_section(strings.Dictionary.literal(), strings.Dictionary.literal()))
# a leaf count whose 16-bit cell count 3K - 2 wraps to 0 (K = 21846), then a literal B
wrapped = b"\x01\x00\x00\x00" + b"\x00" * 4 + (21846).to_bytes(2, "little")
write("otm_loader", "wrapped_cells.otm", wrapped + strings.Dictionary.literal().serialise() + b"\xff")
for n, m in enumerate(mutations(otm, "otm")):
    write("otm_loader", "grid_mutation%d.otm" % n, m)

# --- string records over the fuzz target's fixed tables: 4 languages (3 bits), at most 4 per
# string (2 count bits), dictionary A literal, B with context 0 {a, end, escape} and "a" ---
def literal_text(w, text):
    w.bit(0)
    for u in strings.utf16_units(text):
        w.field(u, 16)
    w.field(strings.END, 16)


def record(slots, texts):
    w = bits.BitWriter()
    c = len(slots)
    w.bit(c > 1)
    if c > 1:
        w.bit(c > 2)
        if c > 2:
            w.field(c - 2, 2)
    w.bit(0)
    w.field(slots[0][0] - 1, 3)
    for lang, text in slots[1:]:
        w.field(lang - 1, 3)
        w.field(text, 3)
    for t in texts:
        literal_text(w, t)
    return w.to_bytes()


seeds = {
    "one": record([(1, 0)], ["Main St"]),
    "two": record([(2, 0), (1, 1)], ["Hauptstraße", "Main Street"]),
    "shared": record([(1, 0), (2, 1), (3, 1)], ["A", "B"]),
    "four": record([(4, 0), (1, 1), (2, 2), (3, 3)], ["Δ", "E", "D", "Р"]),
    "bad_language": record([(1, 0), (7, 1)], ["x", "y"]),
}
# dictionary B: "aa" then the end: bit 1, a = 0, a (context "a") = 0, escape (1) then end (10)
w = bits.BitWriter()
w.extend([0, 0, 0, 0, 0])
w.extend([1, 0, 0, 1, 1, 0])
seeds["dictionary_b"] = w.to_bytes()
for name, data in seeds.items():
    write("string_record", name + ".rec", data)
    for n, m in enumerate(mutations(data, name, 2)):
        write("string_record", "%s_mutation%d.rec" % (name, n), m)


# --- region map files and tiles of the writer, both profiles ---
for profile in ("byte", "bit"):
    wm = worldmap.WorldMap(sources.grid(2, 2, 5), profile)
    for name, data in wm.regions().items():
        write("region_map", "%s_%s.cmap" % (profile, name), data)
        for n, m in enumerate(mutations(data, profile + name, 3)):
            write("region_map", "%s_%s_mutation%d.cmap" % (profile, name, n), m)
    _, _, stored = wm.tile_set()
    tid, secs = stored["w"][0]
    write("region_map", "%s_tile.bin" % profile, tiles.tile(tid, secs))
    write("region_map", "%s_tile_online.bin" % profile, tiles.tile(tid, {4: b"abc", 6: b"xy"}, 64))


# --- link draw sections: the road grid's upper (selector bit 1) and detailed link sections ---
# [uint32 H][world header: base values (+ the links decoder)][selector][section]
from mapwriter import sections as header_sections  # noqa: E402
from mapwriter.__main__ import parse_source  # noqa: E402

for profile in ("byte", "bit"):
    wm = worldmap.WorldMap(parse_source("roadgrid:4,3,7"), profile)
    zones, key = wm.zone()
    road = wm.road_tiles(zones, key)
    secs = road[min(road)]
    parts = [(0, wm.mbv.mbv_section())]
    if wm.mbv.has(4):
        parts.append((4, header_sections.links_decoder_section(n=16)))
    header = container.header_file(parts)
    prefix = len(header).to_bytes(4, "little") + header
    for name, selector, data in (("detailed", 0, secs[6]), ("upper", 2, secs[2])):
        seed = prefix + bytes([selector]) + data
        write("link_draw", "%s_%s.bin" % (profile, name), seed)
        for n, m in enumerate(mutations(data, profile + name, 3)):
            write("link_draw", "%s_%s_mutation%d.bin" % (profile, name, n),
                  prefix + bytes([selector]) + m)
