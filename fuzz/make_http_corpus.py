#!/usr/bin/env python3
"""Writes the seeds of HttpResponseFuzz into fuzz/corpus/http_response (standard library only).

Each seed: one byte (piece size), a response header block, then a body in the chunk container:
"VENUS", varint payload length, varint mode (0 stored, 1 LZMA chunks in the .lzma format).
"""
import lzma
import os
import sys

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "http_response")


def varint(v):
    out = bytearray()
    while True:
        b = v & 0x7F
        v >>= 7
        out.append(b | 0x80 if v else b)
        if not v:
            return bytes(out)


def chunk(payload, mode):
    if mode:
        payload = lzma.compress(payload, format=lzma.FORMAT_ALONE)
    return b"VENUS" + varint(len(payload)) + varint(mode) + payload


def pattern(n, start=0):
    return bytes((i % 251) for i in range(start, start + n))


HEADER = b"HTTP/1.1 200 OK\r\nX-T39-ENCODING: Chunked\r\nContent-Length: 10\r\n\r\n"
SEEDS = {
    "stored": b"\x07" + HEADER + chunk(pattern(300), 0) + chunk(b"", 0) + chunk(pattern(5, 9), 0),
    "lzma": b"\x03" + HEADER + chunk(pattern(2000), 1),
    "mixed": b"\x01" + HEADER + chunk(pattern(50), 0) + chunk(pattern(700, 3), 1),
    "bad_magic": b"\x02" + HEADER + b"VENUX\x01\x00a",
    "long_varint": b"\x01" + HEADER + b"VENUS" + b"\xff" * 11 + b"\x00",
    "plain": b"\x05HTTP/1.1 200 OK\r\nA: b\r\n\r\nplain body",
    "redirects": b"\x09HTTP/1.1 302 Found\r\nLocation: /x?y\r\n\r\nHTTP/1.1 200 OK\r\n"
                 b"X-T39-ENCODING: Chunked\r\nX-T39-FINAL-SIZE: 9\r\nX-T39-OFFSET: 4\r\n\r\n"
                 + chunk(b"abc", 0),
    "no_header": b"\x04no header at all",
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
