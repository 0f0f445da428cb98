#!/usr/bin/env python3
"""Writes the seed corpus of elevation tile records (fuzz/corpus/elevation_tile) for
ElevationTileFuzz: one byte of reader (0 repack a downloaded record, 1 decode a stored payload),
then for 0 the record (0x03 ... 0x04 framed protobuf wire) and for 1 a level byte and the stored
payload. The encoder follows the record format: zigzag LEB128 header N, low, high; d0 as a
varint; Rice codes (lowest bit first) of the residuals of first-row, first-column and interior
prediction."""

import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "elevation_tile")
RICE = [5, 5, 5, 5, 5, 5, 4, 3, 3, 2, 2, 2, 1, 1, 1, 1, 1, 1]


def shift(level):
    return 2 if level >= 11 else 1 if level == 10 else 0


def varint(n):
    out = b""
    while True:
        b = n & 0x7F
        n >>= 7
        if n:
            out += bytes([b | 0x80])
        else:
            return out + bytes([b])


def zigzag(v):
    return varint((v << 1) ^ (v >> 63) if v < 0 else v << 1)


def tile_id(level):
    if level <= 12:
        return 1 << (2 * level + 7)
    return (level - 12) << 60 | 1 << 31


def residuals(s, n, a):
    def at(r, c):
        return s[r * n + c]
    d = []
    for r in range(n):
        for c in range(n):
            if r == 0 and c == 0:
                p = 432 << a
            elif r == 0:
                p = at(0, 0) if c == 1 else 2 * at(0, c - 1) - at(0, c - 2)
            elif c == 0:
                p = at(0, 0) if r == 1 else 2 * at(r - 1, 0) - at(r - 2, 0)
            else:
                p = at(r, c - 1) + at(r - 1, c) - at(r - 1, c - 1)
            v = (at(r, c) - p) & 0xFFFF
            d.append(v - 0x10000 if v >= 0x8000 else v)
    return d


def rice_bits(d, k):
    bits = []
    for v in d:
        g = (v << 1) ^ (v >> 31) if v < 0 else v << 1
        g &= 0xFFFFFFFF
        bits += [1] * (g >> k) + [0] + [(g >> i) & 1 for i in range(k)]
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        if b:
            out[i // 8] |= 1 << (i % 8)
    return bytes(out)


def compressed(n, low, high, samples, level):
    d = residuals(samples, n, shift(level))
    return zigzag(n) + zigzag(low) + zigzag(high) + zigzag(d[0]) + rice_bits(d[1:], RICE[level])


def record(tid, payload, value=None):
    out = b"\x03\x08" + varint(tid)
    if value is not None:
        out += b"\x12" + varint(len(value)) + value
    if payload:
        out += b"\x1a" + varint(len(payload)) + payload
    return out + b"\x04"


def stored(n, low, high, samples):
    head = zigzag(n) + zigzag(low) + zigzag(high)
    head += b"\x00" * (16 - len(head))
    return head + b"".join((v & 0xFFFF).to_bytes(2, "little") for v in samples)


def main():
    os.makedirs(OUT, exist_ok=True)
    rnd = random.Random(5)
    seeds = {}
    for level in (0, 6, 7, 9, 10, 12, 17):
        n = rnd.choice((2, 3, 5, 9))
        a = shift(level)
        s = [((500 + 3 * (i // n) - 2 * (i % n) + rnd.randrange(7)) << a) & 0xFFFF
             for i in range(n * n)]
        seeds["repack_l%d" % level] = b"\x00" + record(tile_id(level),
                                                       compressed(n, -4, 300, s, level))
        seeds["stored_l%d" % level] = b"\x01" + bytes([level]) + stored(n, -4, 300, s)
    value = bytes([1] + [0] * 31)
    seeds["repack_value"] = b"\x00" + record(0x81, compressed(2, 0, 0, [432] * 4, 0), value)
    seeds["repack_empty"] = b"\x00"
    seeds["repack_small"] = b"\x00" + record(0x80, zigzag(2) + zigzag(0) + zigzag(0) + b"\x00\xff")
    seeds["stored_short"] = b"\x01\x03" + stored(4, 1, 2, [440] * 5)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
