#!/usr/bin/env python3
"""Writes the seed corpus of the camera record fuzz target (fuzz/corpus/camera_record).

The record: 0x03, fields 1 to 7 as fixed64 doubles (tags 9, 17, ..., 57), 0x04. Run from anywhere:
    python3 fuzz/make_camera_corpus.py
"""
import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "camera_record")


def record(values, fields=range(1, 8)):
    body = b"".join(bytes([f << 3 | 1]) + struct.pack("<d", values[f - 1]) for f in fields)
    return b"\x03" + body + b"\x04"


def main():
    os.makedirs(OUT, exist_ok=True)
    half = math.sqrt(0.5)
    seeds = {
        "default_pose": record([3.5, 0, 0, 0.5, 0.5, 0.5, 0.5]),
        "rotated": record([0.3, -1.2, 0.9, 0.1, -0.7, 0.2, half]),
        "position_only": record([1.5, 2.0, -0.5, 0, 0, 0, 1], fields=range(1, 4)),
        "reordered": record([1, 2, 3, 0, 0, half, half], fields=[7, 3, 1, 2, 6, 5, 4]),
        "nan_position": record([float("nan"), 0, 0, 0, 0, 0, 1]),
        # An unknown varint field (8) and an unknown length-delimited field (9) are skipped.
        "unknown_fields": b"\x03" + bytes([8 << 3]) + b"\x96\x01" + bytes([9 << 3 | 2])
        + b"\x02ab" + record([1, 0, 0, 0, 0, 0, 1])[1:],
        "truncated": record([1, 2, 3, 0, 0, 0, 1])[:40],
        "two_records": record([1, 0, 0, 0, 0, 0, 1]) + record([2, 0, 0, 0, 0, 0, 1]),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
