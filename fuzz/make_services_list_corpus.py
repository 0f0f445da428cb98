#!/usr/bin/env python3
"""Writes the seeds of ServicesListFuzz into fuzz/corpus/services_list.

Each seed: a kind byte (0 reply, 1 map service data, 2 content store data, 3 credentials data),
a mode byte (for replies: chunk size and the fallback flag), then the protobuf-wire bytes."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "services_list")


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def u(field, v):
    return varint(field * 8) + varint(v)


def s(field, v):
    return varint(field * 8) + varint(((v << 1) ^ (v >> 63)) & 0xFFFFFFFFFFFFFFFF)


def b(field, data):
    return varint(field * 8 + 2) + varint(len(data)) + data


def group(body):
    return b"\x03" + body + b"\x04"


def main():
    os.makedirs(OUT, exist_ok=True)
    map_blob = group(u(1, 7) + u(2, 12) + b(3, s(1, 5) + s(2, 100)) + s(4, 86400) + u(5, 2)) + \
        group(u(1, 8) + b(3, s(1, 0) + s(2, 10)))
    store_blob = group(u(1, 3) + b(2, u(1, 77) + u(2, 0x00020001) + u(3, 1 << 40)))
    cred_blob = group(b(1, u(1, 3) + b(2, b(1, b"t1") + b(2, b"t2")) + b(3, b"label")))
    reply = group(
        b(2, u(1, 1) + b(2, b(1, b"https://m.example") + b(2, map_blob)) + b(2, b(1, b"https://m2.example")))
        + b(2, u(1, 4) + b(2, b(1, b"https://c.example") + b(2, store_blob)))
        + b(2, u(1, 22) + b(2, b(1, b"https://k.example") + b(2, cred_blob)))
        + b(2, u(1, 6) + b(2, b(1, b"https://s.example/x"))))
    seeds = {
        "reply_whole": b"\x00\xff" + reply,
        "reply_bytewise": b"\x00\x00" + reply,
        "reply_fallback": b"\x00\x81" + reply,
        "reply_http": b"\x00\xff" + group(b(2, u(1, 6) + b(2, b(1, b"http://s.example")))),
        "map_blob": b"\x01\x00" + map_blob,
        "store_blob": b"\x02\x00" + store_blob,
        "credentials_blob": b"\x03\x00" + cred_blob,
    }
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
