#!/usr/bin/env python3
"""Writes the seed corpus of ForeignTileFuzz (fuzz/corpus/foreign_tile): one byte of kind (0 a
foreign database tile body, 1 a value expression, 2 an overlay geo tile, 3 an overlay format-2
extra section), then the input. Tile bodies are protobuf-wire
messages framed by 0x03 ... 0x04: field 1 features (1 id, 2 type, 3 points, 4 keys, 5 values,
6 symbol param, 7 indices, 8 cut vertices), field 2 the string pool."""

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


def zz(n):
    return (n << 1) ^ (n >> 63) if n < 0 else n << 1


def u(field, n):
    return varint(field << 3) + varint(n)


def ld(field, data):
    return varint(field << 3 | 2) + varint(len(data)) + data


def packed(field, values):
    return ld(field, b"".join(varint(v) for v in values)) if values else b""


def feature(ftype, points, keys=(), values=(), indices=(), cuts=(), param=None):
    out = u(1, 7) + u(2, zz(ftype))
    for x, y in points:
        out += ld(3, u(1, zz(x)) + u(2, zz(y)))
    out += packed(4, keys) + packed(5, values)
    if param is not None:
        out += u(6, zz(param))
    return out + packed(7, indices) + packed(8, cuts)


def pool(strings):
    out, offsets = b"", []
    for s in strings:
        offsets.append(len(out))
        data = s.encode()
        out += struct.pack("<I", len(data)) + data
    return out, offsets


def tile(features, pool_bytes=b""):
    body = b"\x03" + b"".join(ld(1, f) for f in features)
    if pool_bytes:
        body += ld(2, pool_bytes)
    return body + b"\x04"


def main():
    out = os.path.join(HERE, "corpus", "foreign_tile")
    os.makedirs(out, exist_ok=True)
    p, o = pool(["name", "Main", "ref", "A1", "type", "park"])
    square = [(0, 0), (1000, 0), (0, -1000), (-1000, 0), (0, 1000)]
    seeds = {
        "empty": b"\x00\x03\x04",
        "point": b"\x00" + tile([feature(1, [(5, -5)], [o[0]], [o[1]], param=3)], p),
        "line": b"\x00" + tile([feature(2, [(10, -10), (10, 0), (0, -10)], [o[2]], [o[3]])], p),
        "area": b"\x00" + tile([feature(4, square, [o[4]], [o[5]], [0, 1, 2], [1, 2])], p),
        "two_messages": b"\x00" + tile([feature(1, [(1, 1)])]) + tile([], p),
        "bad_pool": b"\x00" + tile([feature(1, [(1, 1)], [0, 99], [4, 1 << 40])],
                                   struct.pack("<I", 1000) + b"ab"),
        "expr_concat": b"\x01" + b'{"concat":[{"get_v":"name"},{"text":" "},{"get_kv":"ele"}]}',
        "expr_any": b"\x01" + b'{"any":[{"concat":[{"get_v":"x"}]},{"concat":[{"text":"y"}]}]}',
        "expr_math": b"\x01" + b'{"/":[{"+":[{"get_v":"ele"},{"number":"2"}]},{"number":0}]}',
        "expr_deep": b"\x01" + b'{"concat":[' * 80 + b'{"text":"a"}' + b"]}" * 80,
    }
    def group(fields):
        return b"\x03" + fields + b"\x04"

    def spoint(x, y, flag):
        return ld(4, u(3, zz(x)) + u(4, zz(y)) + u(5, flag))

    geo = (group(u(1, 1) + u(2, zz(4)) + spoint(100, 100, 0) + spoint(-90, 0, 1) + spoint(0, 50, 1)
                 + spoint(80, 0, 0) + packed(6, [0]) + packed(7, [0]))
           + group(u(1, 2) + u(2, zz(2)) + spoint(5, 5, 0) + spoint(1, 1, 2) + spoint(1, 1, 2))
           + group(u(1, 3) + u(2, zz(1)) + ld(3, u(1, zz(-5)) + u(2, zz(9)) + u(3, zz(5))
                                              + u(4, zz(-9)))))
    seeds["overlay_geo"] = b"\x02" + geo
    table, offsets = pool(["name", "Main"])
    seeds["overlay_extra"] = (b"\x03" + struct.pack("<Q", len(table)) + table
                              + struct.pack("<I", 2) + struct.pack("<QQ", 0, 8)
                              + struct.pack("<I", 1) + struct.pack("<Q", 99))
    seeds["overlay_extra_long"] = b"\x03" + struct.pack("<Q", 1 << 40) + struct.pack("<I", 1 << 30)
    for name, data in seeds.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
