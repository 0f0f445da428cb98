"""Seeds of the overlay tile fuzz target (GeoTileFuzz): byte 0 picks the format version (bit 0 set:
2.0 with length-prefixed extra and message parts), then the tile buffer. Standard library only;
run from the repository root: /usr/bin/python3 fuzz/make_geo_tile_corpus.py
"""

import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "geo_tile")


def varint(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        if v:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def zigzag(v):
    return (v << 1) ^ (v >> 63) if v >= 0 else ((-v) << 1) - 1


def tag(field, wire):
    return varint(field << 3 | wire)


def uint(field, v):
    return tag(field, 0) + varint(v)


def sint(field, v):
    return tag(field, 0) + varint(zigzag(v))


def nested(field, body):
    return tag(field, 2) + varint(len(body)) + body


def packed(field, values):
    body = b"".join(varint(v) for v in values)
    return tag(field, 2) + varint(len(body)) + body


def group(body):
    return b"\x03" + body + b"\x04"


def feature(fid, points, code=0):
    body = uint(1, fid) + sint(2, code)
    body += nested(3, sint(1, -100) + sint(2, 50) + sint(3, 100) + sint(4, -50))
    for x, y, flag in points:
        body += nested(4, sint(3, x) + sint(4, y) + uint(5, flag))
    body += packed(5, [1, 2, 65535]) + packed(6, [0, 1]) + packed(7, [5, 6])
    body += nested(8, sint(1, -7) + sint(2, 9)) + uint(12, 99)
    return group(body)


def v2(extra, message):
    return struct.pack("<Q", len(extra)) + extra + struct.pack("<Q", len(message)) + message


def main():
    os.makedirs(OUT, exist_ok=True)
    message = feature(1, [(10, 20, 1), (-3, 4, 0)], -2) + feature(2, [(0, 0, 255)]) + group(uint(1, 3))
    seeds = {
        "v1_three_features.bin": b"\x00" + message,
        "v1_id_only.bin": b"\x00" + group(uint(1, 42)),
        "v1_unpacked_field5.bin": b"\x00" + group(uint(1, 1) + uint(5, 3)),
        "v2_extra_and_message.bin": b"\x01" + v2(b"0123456789", message),
        "v2_empty_message.bin": b"\x01" + v2(b"", b""),
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
