#!/usr/bin/env python3
"""Seeds of the area and building record fuzz targets (AreaRecordsFuzz, BuildingRecordsFuzz):
[uint32 H][world header of H bytes][level selector][section], from the map fixture writer: a
header per profile (base values, the fixture's areas decoder, its building tables) with the
writer's area and building sections. Run with Debian's interpreter:
    /usr/bin/python3 fuzz/make_area_corpus.py
"""
import os
import struct
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "mapwriter"))

from mapwriter import areas, basevalues, buildings, container, sections  # noqa: E402


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


with tempfile.TemporaryDirectory() as tmp:
    areas.write_fixture(tmp)
    buildings.write_fixture(tmp)
    tables = read(tmp, "buildings-tables.bin")
    for enc, profile in ((1, "byte"), (2, "bit")):
        mbv = basevalues.BaseValues(profile)
        header = container.header_file([
            (0, mbv.mbv_section()),
            (7, sections.areas_decoder_section(areas.AREA_P, areas.AREA_N)),
            (11, tables)])
        prefix = struct.pack("<I", len(header)) + header
        for level, selector in ((12, 0), (11, 1)):
            section = read(tmp, "areas-%d-%d.bin" % (enc, level))
            write("area_records", "%s_level%d.bin" % (profile, level),
                  prefix + bytes([selector]) + section)
        write("area_records", "%s_bad_index.bin" % profile,
              prefix + b"\x00" + read(tmp, "areas-%d-bad-index.bin" % enc))
        write("building_records", "%s.bin" % profile,
              prefix + b"\x00" + read(tmp, "buildings-%d.bin" % enc))
    write("building_records", "bit_empty_skips.bin",
          struct.pack("<I", len(header)) + header + b"\x00" +
          read(tmp, "buildings-2-empty-skips.bin"))
