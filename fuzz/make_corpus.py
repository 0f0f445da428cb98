#!/usr/bin/env python3
"""Writes the seed corpus of the struct decoder fuzz target (fuzz/corpus/struct_decoder).

The field numbers follow FuzzRecord in StructDecoderFuzz.cpp. Run from anywhere:
    python3 fuzz/make_corpus.py
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "struct_decoder")


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def zigzag(v):
    return (v << 1) ^ (v >> 63) if v < 0 else v << 1


def tag(field, wire):
    return varint(field << 3 | wire)


def u(field, v):
    return tag(field, 0) + varint(v)


def z(field, v):
    return tag(field, 0) + varint(zigzag(v) & 0xFFFFFFFFFFFFFFFF)


def length(field, payload):
    return tag(field, 2) + varint(len(payload)) + payload


def message(*fields):
    return b"\x03" + b"".join(fields) + b"\x04"


def inner(a, name, values=(), leaf=None):
    body = z(1, a) + length(2, name.encode())
    body += length(3, b"".join(varint(v) for v in values))
    if leaf is not None:
        body += length(4, u(1, leaf[0]) + length(2, leaf[1].encode("utf-8")))
    return body


SEEDS = {
    "scalars": message(u(1, 4000000000), z(2, -70000), u(3, 1 << 40), z(4, -(1 << 40)), u(5, 1),
                       tag(6, 5) + struct.pack("<f", 1.25), tag(7, 1) + struct.pack("<d", -0.5),
                       u(21, 200), z(22, -100), u(23, 65535), z(24, -30000), z(19, -7)),
    "texts": message(length(8, b"hello"), length(9, "h\u00e9llo \U0001F600".encode("utf-8")),
                     length(10, bytes(range(16))), length(17, b"code")),
    "packed": message(length(11, varint(1) + varint(300) + varint(70000)),
                      length(12, varint(zigzag(-5)) + varint(zigzag(5))),
                      length(13, struct.pack("<dd", 1.5, -2.25)),
                      length(14, varint(1) + b"a" + varint(2) + b"bc"),
                      length(18, varint(zigzag(-1)) + varint(zigzag(2)))),
    "nested": message(length(15, inner(-5, "in", (1, 2), (7, "leaf"))),
                      *[length(16, inner(i, "item%d" % i, (i,))) for i in range(7)],
                      length(20, u(1, 1) + u(2, 2))),
    "skipped": message(u(99, 5), tag(98, 1) + bytes(8), tag(97, 5) + bytes(4),
                       length(96, b"skip me"), length(15, b"")),
    "two_messages": message(u(1, 1)) + message(length(8, b"second")),
    "truncated": message(length(8, b"hello"), length(15, inner(1, "x")))[:-4],
    "malformed": message(length(15, b"\x04"), tag(50, 7)),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
