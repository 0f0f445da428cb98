#!/usr/bin/python3
"""Writes the seed corpus of the vector image fuzz target (fuzz/corpus/cvg_render) with the
vector image writer (tools/cvgwriter), plus mutations: truncated and mis-sized zlib bodies,
unknown operations, bad headers and containers whose directory points outside. The first byte of
each seed is the target's selector (see CvgRenderFuzz.cpp). Run:
    /usr/bin/python3 fuzz/make_cvg_corpus.py
"""
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tools", "cvgwriter"))
sys.dont_write_bytecode = True
import cvgwriter as w  # noqa: E402


def write(name, selector, data):
    path = os.path.join(HERE, "corpus", "cvg_render")
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(bytes((selector,)) + data)


empty = {"width": 24, "height": 16}
rect = {"width": 16, "height": 16,
        "shapes": [{"type": "rect", "x": 2, "y": 2, "w": 10, "h": 6, "fill": "#3060C0",
                    "opacity": 0.5}]}
images = {}
for kind in (0, 1, 2):
    images[kind] = w.cvg(empty, kind)
    write("empty_kind%d" % kind, 0x70, images[kind])
    write("rect_kind%d" % kind, 0xF2, w.cvg(rect, kind))
write("empty_v1", 0x30, w.cvg_v1(empty))
write("zlib_declared_smaller", 0x50, w.cvg(empty, 2, declared=3))
write("zlib_declared_larger", 0x50, w.cvg(empty, 2, declared=4096))
write("zlib_declared_huge", 0x50, w.cvg(empty, 2, declared=0x7FFFFFFF))
write("unknown_operation", 0x40, w.cvg_header(1) + w.lite(800) + w.lite(800) + bytes((9, 31)))
write("operation_above_31", 0x40, w.cvg_header(1) + w.lite(800) + w.lite(800) + bytes((40,)))
write("no_end", 0x40, w.cvg_header(0) + struct.pack("<ff", 8, 8) + bytes((0, 0)))
write("version_3", 0x40, w.cvg_header(1, version=3) + w.lite(800) + w.lite(800) + b"\x1f")
write("kind_7", 0x40, w.cvg_header(7) + w.lite(800) + w.lite(800) + b"\x1f")
write("tag_count_huge", 0x40, struct.pack("<I", 0xFFFFFFF0) + b"Quirth.cvg")
write("zero_size", 0x40, w.cvg({"width": 0, "height": 0}, 1))
container = w.mvg([images[0], images[1], images[2], w.cvg(rect, 1)], 2)
for index in range(5):
    write("container_v2_index%d" % index, 0x81 | (index << 1), container)
write("container_v1", 0x31, w.mvg([images[1]], 1))
broken = bytearray(container)
struct.pack_into("<I", broken, 4 + 10 + 8 + 2, 0x7FFFFF00)
write("container_offset_outside", 0x31, bytes(broken))
broken = bytearray(container)
struct.pack_into("<I", broken, 4 + 10 + 8 + 2 + 4, 0xFFFFFFFF)
write("container_size_outside", 0x31, bytes(broken))

# Every element kind: the writer's reference scenes (shapes, paths with every command code,
# gradients with transform lists, transforms), in the three kinds by turns, plus cut-off copies.
from cvgwriter.scenes import scene_set  # noqa: E402

for i, (name, scene) in enumerate(scene_set()):
    image = w.cvg(scene, i % 3)
    write("scene_" + name, 0xF2, image)
    if i % 3 == 1:
        write("scene_cut_" + name, 0xF2, image[:len(image) * 2 // 3])
