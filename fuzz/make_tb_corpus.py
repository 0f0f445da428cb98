#!/usr/bin/env python3
"""Writes the seed corpus of the tile builder's JSON pull reader (fuzz/corpus/tb_json_reader):
valid documents, every error class, escapes, byte-order marks and deep nesting."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))

SEEDS = {
    "feature_collection": b'{"type":"FeatureCollection","features":[{"type":"Feature",'
    b'"geometry":{"type":"Point","coordinates":[1.000003125,2.00000625]},'
    b'"properties":{"id":7,"name":"x\\u00e9"}}]}',
    "values": b'[1,-0.5e+3,0,"s",true,false,null,{},[]] 12 "top" {"a":{"b":[1,2]}}',
    "escapes": b'["\\ud83d\\ude00","\\ud83d","\\uffff","\\"\\\\\\/\\b\\f\\n\\r\\t"]',
    "bom": b'\xef\xbb\xbf[1,\xef\xbb\xbf2]\n\x1e3',
    "errors": b'[1,] [1 2] {1:2} {"a" 1} } ] [} {] [, : "\\x" "\\u12g4" 1. 1e+ - tru'
    b' Infinity NaN @ \xef\xbb\x41',
    "deep": b"[" * 1100 + b"]" * 1100,
    "unclosed": b'{"a":[1,{"b":"c',
    "hash_edits": b'{"a":1,"b":[true,"s"],"a":2,"c":null}',
}


def main():
    folder = os.path.join(HERE, "corpus", "tb_json_reader")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
