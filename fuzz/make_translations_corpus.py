#!/usr/bin/env python3
"""Writes the seed corpus of the translated strings resource's fuzz target:
fuzz/corpus/translations. Run from anywhere:
    python3 fuzz/make_translations_corpus.py
"""
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def varint(v):
    out = bytearray()
    while v >= 0x80:
        out.append((v & 0x7F) | 0x80)
        v >>= 7
    out.append(v)
    return bytes(out)


def field(number, payload):
    return varint(number << 3 | 2) + varint(len(payload)) + payload


def vfield(number, value):
    return varint(number << 3) + varint(value)


def raw_deflate(data):
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    return c.compress(data) + c.flush()


def language(code, name, strings, mask_words=None, deflate=False):
    data = b"".join(s.encode("utf-8") + b"\0" for s in strings)
    units = sum(len(s.encode("utf-16-le")) // 2 + 1 for s in strings)
    stored = raw_deflate(data) if deflate else data
    if len(stored) >= len(data):
        stored = data
    buf = vfield(1, len(data)) + vfield(2, units) + field(3, stored)
    if mask_words is not None:
        mask = varint(0) + varint(len(mask_words)) + varint(1)
        mask += b"".join(varint(w) for w in mask_words)
        buf += field(4, mask)
    return field(2, field(1, code.encode()) + field(2, name.encode("utf-8")) + field(3, buf))


def resource(ids, languages, aliases=None):
    top = field(1, b"".join(varint(i) for i in ids))
    top += b"".join(languages)
    if aliases is not None:
        top += field(3, field(1, b"".join(varint(a) for a, _ in aliases)) +
                     field(2, b"".join(varint(t) for _, t in aliases)))
    return b"\x03" + top + b"\x04"


IDS = [10, 20, 30, 0x6D64F0A5]
EN = ["Ten", "Twenty", "Thirty", "General failure"]
DE = ["Zehn Zehn Zehn Zehn", "Zwanzig", "Drei\u00dfig Drei\u00dfig", "Allgemeiner Fehler \U0001F600"]

SEEDS = {
    "plain": resource(IDS, [language("eng", "English", EN, [0b1011])], [(99, 20)]),
    "deflated": resource(IDS, [language("eng", "English", EN, [0b1111]),
                               language("deu-AUT", "Deutsch", DE, [0b0111], deflate=True)],
                         [(25, 30), (99, 20)]),
    "no_mask": resource(IDS, [language("fra", "Fran\u00e7ais", EN)]),
    "alias_loop": resource(IDS, [language("eng", "English", EN, [1])], [(5, 6), (6, 5)]),
    "two_tops": resource(IDS, [language("eng", "English", EN, [3])]) +
                resource(IDS, [language("deu", "Deutsch", DE, [3])]),
}


def main():
    out = os.path.join(HERE, "corpus", "translations")
    os.makedirs(out, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
