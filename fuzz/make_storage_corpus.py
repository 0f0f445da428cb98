#!/usr/bin/env python3
"""Writes the seed corpora of the storage fuzz targets:
fuzz/corpus/streams_cache, fuzz/corpus/btree and fuzz/corpus/lzma_chunks.

The layouts follow StreamsCache.h, db_database.h / db_table.h and LzmaUtil.h. Run from anywhere:
    python3 fuzz/make_storage_corpus.py
"""
import lzma
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    path = os.path.join(HERE, "corpus", folder)
    os.makedirs(path, exist_ok=True)
    with open(os.path.join(path, name), "wb") as f:
        f.write(data)


# --- Streams cache: 8 chunks of 16 bytes; streams {id: chunks} -------------------------------
def cache_file(streams, count=8, chunk=16, extra=b""):
    table = [0xFFFF] * count
    used = []
    for chunks in streams.values():
        for a, b in zip(chunks, chunks[1:]):
            table[a] = b
        used += chunks
    free = [c for c in range(count) if c not in used]
    for a, b in zip(free, free[1:]):
        table[a] = b
    head = free[0] if free else 0xFFFF
    highest = max(used) if used else -1
    body = bytearray(b"\x00" * (chunk * (highest + 1)))
    info = struct.pack("<IIH", 0x53545249, chunk, count) + struct.pack("<%dH" % count, *table)
    info += struct.pack("<HI", head, len(streams))
    for sid in sorted(streams):
        chunks = streams[sid]
        size = len(chunks) * chunk - 3
        info += struct.pack("<IIHHq", sid, size, chunks[0], chunks[-1], sid * 10)
    offset = 12 + len(body)
    return struct.pack("<III", 83, 0x20000, offset) + bytes(body) + info + extra


write("streams_cache", "valid", cache_file({1: [0, 1, 2], 5: [3], 9: [5, 4]}))
write("streams_cache", "empty_index", cache_file({}))
bad = bytearray(cache_file({1: [0, 1], 2: [2]}))
struct.pack_into("<H", bad, 12 + 3 * 16 + 10 + 2, 1)  # chunk 1 links to itself
write("streams_cache", "loop", bytes(bad))
write("streams_cache", "dirty_header", struct.pack("<III", 83, 0x20000, 0) + b"\x00" * 64)
write("streams_cache", "truncated", cache_file({1: [0, 1, 2]})[:-7])


# --- B-tree database: one table "t" ----------------------------------------------------------
def database(keys, unique=True, name="t"):
    out = bytearray(b"ASDB1" + struct.pack("<I", 1))
    out += name.encode("utf-16-le").ljust(32, b"\x00") + b"\x00" * 4
    hdr_at = len(out)
    root = hdr_at + 46
    node = struct.pack("<H", len(keys) | 0x100)
    recs = bytearray()
    rec_base = root + 186
    vals = []
    for k in keys:
        pos = rec_base + len(recs)
        body = struct.pack("<I", 3) + b"abc"
        if not unique:
            recs += struct.pack("<I", 0)
        recs += body
        vals.append(pos | (0 if unique else 0x80000000))
    for k, v in zip(keys, vals):
        node += struct.pack("<iI", k, v)
    flags = 1 if unique else 0
    out += b"ASBT2\x00" + struct.pack("<iIIIiIIIii", root, flags, 0, 0, 0, 0, len(keys),
                                      len(keys), 0, 0)
    out += node.ljust(186, b"\x00") + recs
    return bytes(out)


write("btree", "unique", database([1, 5, 9, 14]))
write("btree", "non_unique", database([-3, 0, 2], unique=False))
write("btree", "empty", database([]))
dmg = bytearray(database([1, 2, 3]))
dmg[45 + 46] = 40  # key count above 15
write("btree", "too_many_keys", bytes(dmg))
# A node pool of billions of nodes in the header (it once grew the file by gigabytes).
pool = bytearray(database([1, 2, 3]))
struct.pack_into("<I", pool, 45 + 6 + 12, 0xFFFFFF00)  # prealloc_nodes
write("btree", "huge_prealloc", bytes(pool))

# --- LZMA chunks ------------------------------------------------------------------------------
plain = b"turn left, then right; " * 40
alone = lzma.compress(plain, format=lzma.FORMAT_ALONE)  # size unknown, end marker
sized = alone[:5] + struct.pack("<Q", len(plain)) + alone[13:]
write("lzma_chunks", "unknown_size", alone)
write("lzma_chunks", "sized", sized)
write("lzma_chunks", "two_chunks", sized + lzma.compress(b"exit", format=lzma.FORMAT_ALONE))
write("lzma_chunks", "header_only", sized[:13])
write("lzma_chunks", "truncated", sized[: len(sized) // 2])
write("lzma_chunks", "huge_dictionary", alone[:1] + b"\xff\xff\xff\xff" + alone[5:])
