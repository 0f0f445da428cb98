#!/usr/bin/env python3
"""Writes the seed corpus of the online caches' replies (fuzz/corpus/online_reply) for
OnlineReplyFuzz: one byte of reply kind (0 tiles reply parts, 1 information, 2 foreign data,
3 one tile record), then the reply. Tiles reply parts are each a uint16 LE length and the part;
records are protobuf-wire messages framed by 0x03 ... 0x04."""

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


def u(field, n):
    return varint(field << 3) + varint(n)


def ld(field, data):
    return varint(field << 3 | 2) + varint(len(data)) + data


def framed(fields):
    return b"\x03" + fields + b"\x04"


def status(ms, unchanged=()):
    packed = b"".join(varint(i) for i in unchanged)
    return framed(u(1, ms) + u(2, 7) + (ld(3, packed) if packed else b""))


def data(tile, payload, digest=b""):
    return framed(u(1, tile) + (ld(2, digest) if digest else b"") + ld(3, payload))


def parts(*items):
    return b"".join(struct.pack("<H", len(p)) + p for p in items)


def main():
    out = os.path.join(HERE, "corpus", "online_reply")
    os.makedirs(out, exist_ok=True)
    storage = framed(u(1, 2048))
    block = b"sres" + struct.pack("<Q", len(storage)) + storage
    seeds = {
        "tiles": b"\x00" + parts(status(1234567000, [0x81]), data(0x80, b"tile", bytes(range(32)))),
        "tiles_stray": b"\x00" + parts(status(5000), data(0x95, b"stray"), data(0x93, b"x")),
        "tiles_bad_status": b"\x00" + parts(status(999), data(0x80, b"x")),
        "tiles_long": b"\x00" + parts(status(5000), b"\x03\x08\x80\x01\x1a\x7f\x01\x04"),
        "info": b"\x01" + framed(u(1, 1700000000000) + u(2, 3600) + ld(3, block) + u(4, 1)),
        "info_short": b"\x01" + framed(u(1, 5))[:-1],
        "foreign": b"\x02" + framed(u(1, 0x80) + ld(3, b"A")) + framed(u(1, 0x81) + ld(3, b"")),
        "foreign_hash": b"\x02" + framed(u(1, 0x80) + ld(2, b"h" * 40) + ld(3, b"A")),
        "record": b"\x03" + data(0x80, b"payload", bytes(32)),
        "record_empty": b"\x03" + data(0x80, b""),
    }
    for name, seed in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(seed)


if __name__ == "__main__":
    main()
