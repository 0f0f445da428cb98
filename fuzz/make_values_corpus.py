#!/usr/bin/env python3
"""Writes the seeds of ValueFormsFuzz into fuzz/corpus/value_forms: one valid stored form per
value kind (the first byte picks the kind), and a few refused ones (counts and lengths larger
than the input)."""

import os
import struct
import sys


def varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        out.append(byte | (0x80 if value else 0))
        if not value:
            return bytes(out)


def compact32(value):
    """The core's compact 32-bit encoding: value << 2 with the count of further bytes."""
    for extra in range(4):
        if value < 1 << (6 + 8 * extra):
            number = (value << 2) | extra
            return number.to_bytes(extra + 1, "little")
    raise ValueError(value)


def text(value):
    raw = value.encode("utf-8")
    return compact32(len(raw)) + raw


def coordinates(lat, lon, alt_mm):
    return struct.pack("<iii", lat, lon, alt_mm)


SEEDS = {
    "coordinates": b"\x00" + coordinates(475000000, 192500000, 100500),
    "time": b"\x01" + bytes([0xD1, 0x0F, 0x06, 0x0A, 0x0E, 0x10, 0x12, 0xF6]),
    "circle": b"\x02" + coordinates(10, 20, 0) + varint(300),
    "rectangle": b"\x03" + coordinates(100000000, 0, 0) + coordinates(0, 100000000, 0),
    "polygon": b"\x04" + varint(4) + struct.pack("<8i", 0, 0, 0, 10000000, 10000000,
                                                  10000000, 0, 0),
    "polygon_huge_count": b"\x04" + varint(0x0FFFFFFF) + struct.pack("<2i", 1, 2),
    "address": b"\x05" + text("ext") + b"".join(text("f%d" % i) for i in range(18)),
    "address_long_length": b"\x05" + compact32(1 << 20) + b"abc",
    "contact": b"\x06" + compact32(2) + text("phone") + text("+36 1") + compact32(3)
    + text("mail") + text("a@b.c") + compact32(4),
    "contact_truncated": b"\x06" + compact32(5) + text("x"),
    "tiles": b"\x07" + varint(3) + varint(0x97FF2FFE) + varint(5) + varint(3),
    "tiles_huge_count": b"\x07" + varint(0x0FFFFFFF) + varint(1) + varint(2),
}


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "value_forms")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
