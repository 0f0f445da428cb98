"""The offline location index of a region map: the tables behind its format-3 map header.

Choices this writer makes (the reader takes them from the map header entry):
  location table t      = part t of every header table (60 parts)
  base or split table   = header table 5, part t (map data kind 7)
  main table            = header table 6, part t (kind 8)
  fuzzy code index      = header table 1, part t (kind 17): {u32 list offset, u32 bigram code}
                          records ascending by code, plus one closing record whose offset ends
                          the last list
  posting lists         = header table 2, part t (kind 18)
  entry offsets         = header table 3, part t (kind 19): u64 main offset per entry number
                          n >= 1 at (n - 1) * 8
  name lengths          = header table 4, part t (kind 20): UTF-16 length per entry (max 255)
  main-entry count      = the part value of part t
  Huffman symbol        = two UTF-8 bytes, the first in the low byte; the name's bytes with a
                          terminating 0, padded with 0 to an even count

Tables written: 0 is a base table (sorted by UTF-8 bytes, as C strings compare) with plain
posting lists; 57 is a split table (a character trie in UTF-16 order) with split posting lists in
varint form; 58 is table 57 with its posting lists in the block form. All hold the same names.

Main entry: varint L, L bytes of Huffman-coded name (bits least significant first), then the
entry's data: the varint of its entry number (1-based).

Split trie node: varint A (first entry offset of the node's subtree minus the parent's), varint
n, n children {varint character delta, varint position delta in the next level block}, varint B
(for a node that is not its parent's last child: the next sibling's first entry offset minus the
parent's). A node with its own name has that entry first in its subtree.

Plain posting list of a code: per entry having the code, ascending: varint A (main offset delta),
varint B (the entry's byte length from its main offset), varint D (entry number delta). Split
posting list: varint n, then n {varint D, byte V}: one per occurrence of the code, V = the
position of the code's first character plus one (0 for the code that opens the name); in the
block form the same values in a PFor block stream (16-bit values, blocks of 8; n and D as block
varints, V one value).
"""
from .areas import PForStream
from .bits import varint
from .buildings import Huffman

PARTS = 60
BASE_TABLE = 0
SPLIT_TABLE = 57
PACKED_TABLE = 58  # table 57 again, its posting lists in PFor blocks


def u32(v):
    return int(v).to_bytes(4, "little")


def u64(v):
    return int(v).to_bytes(8, "little")


def units(text):
    b = text.encode("utf-16-le")
    return [b[i] | b[i + 1] << 8 for i in range(0, len(b), 2)]


def symbols(name):
    b = name.encode("utf-8") + b"\0"
    if len(b) & 1:
        b += b"\0"
    return [b[i] | b[i + 1] << 8 for i in range(0, len(b), 2)]


def codes(name):
    """The fuzzy codes of a name in order: (code, position byte)."""
    u = units(name)
    out = []
    for i in range(-1, len(u)):
        prev = u[i] if i >= 0 else 0
        nxt = u[i + 1] if i + 1 < len(u) else 0
        out.append((nxt << 16 | prev, i + 1))
    return out


def huffman_of(names):
    counts = {}
    for n in names:
        for s in symbols(n):
            counts[s] = counts.get(s, 0) + 1
    return Huffman(counts)


def section8(code):
    """World header section 8: the table in the reader's stored form."""
    leaves = len(code.entries) - 2 * code.internal
    return (code.internal.to_bytes(2, "little") + leaves.to_bytes(2, "little") +
            b"".join(int(e).to_bytes(2, "little") for e in code.entries))


def encode_name(code, name):
    bits = []
    for s in symbols(name):
        bits += code.codes[s]
    out = bytearray((len(bits) + 7) // 8)
    for i, b in enumerate(bits):
        out[i >> 3] |= b << (i & 7)
    return bytes(out)


def main_table(code, names):
    """(bytes, [main offset per entry])."""
    out, offsets = bytearray(), []
    for n, name in enumerate(names, 1):
        offsets.append(len(out))
        coded = encode_name(code, name)
        out += varint(len(coded)) + coded + varint(n)
    return bytes(out), offsets


def plain_postings(names, offsets, ends):
    lists = {}
    for e, name in enumerate(names, 1):
        for c in sorted({c for c, _ in codes(name)}):
            lists.setdefault(c, []).append(e)
    return build_index(lists, lambda es: b"".join(
        varint(offsets[e - 1] - (offsets[p - 1] if p else 0)) + varint(ends[e - 1] - offsets[e - 1])
        + varint(e - p) for p, e in zip([0] + es[:-1], es)))


def split_postings(names):
    lists = {}
    for e, name in enumerate(names, 1):
        for c, v in codes(name):
            lists.setdefault(c, []).append((e, v))
    return build_index(lists, lambda occ: varint(len(occ)) + b"".join(
        varint(e - p) + bytes([v]) for p, (e, v) in zip([0] + [e for e, _ in occ[:-1]], occ)))


def packed_postings(names):
    lists = {}
    for e, name in enumerate(names, 1):
        for c, v in codes(name):
            lists.setdefault(c, []).append((e, v))

    def encode(occ):
        stream = PForStream()
        stream.long_value(len(occ))
        for p, (e, v) in zip([0] + [e for e, _ in occ[:-1]], occ):
            stream.long_value(e - p)
            stream.value(v)
        return stream.to_bytes()
    return build_index(lists, encode)


def build_index(lists, encode):
    index, postings = bytearray(), bytearray()
    for c in sorted(lists):
        index += u32(len(postings)) + u32(c)
        postings += encode(lists[c])
    index += u32(len(postings)) + u32(0xFFFFFFFF)  # the closing record
    return bytes(index), bytes(postings)


def node_bytes(node, parent_first, positions):
    kids = sorted(node["children"])
    out = bytearray(varint(node["first"] - parent_first) + varint(len(kids)))
    pc, pp = 0, 0
    for j, ch in enumerate(kids):
        child = node["children"][ch]
        out += varint(ch - pc) + varint(positions[id(child)] - pp)
        pc, pp = ch, positions[id(child)]
    out += varint(node.get("next_first", 0))
    return bytes(out)


def mark_siblings(node):
    kids = sorted(node["children"])
    for a, b in zip(kids, kids[1:]):
        node["children"][a]["next_first"] = node["children"][b]["first"] - node["first"]
    for ch in kids:
        mark_siblings(node["children"][ch])


def split_table(names, offsets):
    """The trie of names (in UTF-16 order) over their main offsets, in level blocks: a level is
    encoded after the one below it, whose node positions its children name."""
    root = {"children": {}, "first": None}
    for name, off in zip(names, offsets):
        node = root
        node["first"] = off if node["first"] is None else node["first"]
        for ch in units(name):
            node = node["children"].setdefault(ch, {"children": {}, "first": None})
            node["first"] = off if node["first"] is None else node["first"]
    mark_siblings(root)
    levels = [[root]]
    while True:
        nxt = [n["children"][c] for n in levels[-1] for c in sorted(n["children"])]
        if not nxt:
            break
        levels.append(nxt)
    positions = {}
    encoded = [None] * len(levels)
    root["parent_first"] = 0
    for level in levels:
        for n in level:
            for c in n["children"].values():
                c["parent_first"] = n["first"]
    for depth in range(len(levels) - 1, -1, -1):
        block = bytearray()
        for n in levels[depth]:
            positions[id(n)] = len(block)
            block += node_bytes(n, n["parent_first"], positions)
        encoded[depth] = bytes(block)
    out = bytearray(varint(len(levels)))
    for b in encoded:
        out += varint(len(b))
    for b in encoded:
        out += b
    return bytes(out)


class LocationIndex:
    """The tables of one region map's location index over a list of names."""

    def __init__(self, names):
        self.names = sorted(set(names), key=lambda n: n.encode("utf-8"))
        self.split_names = sorted(self.names, key=units)
        self.code = huffman_of(self.names)
        self.tables = {}
        for t, ordered in ((BASE_TABLE, self.names), (SPLIT_TABLE, self.split_names),
                           (PACKED_TABLE, self.split_names)):
            main, offsets = main_table(self.code, ordered)
            ends = offsets[1:] + [len(main)]
            if t == BASE_TABLE:
                table5 = b"".join(u64(o) for o in offsets)
                index, postings = plain_postings(ordered, offsets, ends)
            else:
                table5 = split_table(ordered, offsets)
                index, postings = (split_postings if t == SPLIT_TABLE else
                                   packed_postings)(ordered)
            self.tables[t] = {
                1: index, 2: postings, 3: b"".join(u64(o) for o in offsets),
                4: bytes(min(255, len(units(n))) for n in ordered), 5: table5, 6: main,
                "count": len(ordered), "offsets": offsets}

    def section8(self):
        return section8(self.code)

    def map_header(self, wide_tail2):
        """The format-3 map header of 60 parts followed by its tables."""
        def sizes(k):
            return [len(self.tables[t][k]) if t in self.tables else 0 for t in range(PARTS)]
        out = bytearray(u32(PARTS))
        for k in (1, 2, 3, 4):
            out += b"".join(u32(s) for s in sizes(k))
        out += b"".join(u32(self.tables[t]["count"] if t in self.tables else 0)
                        for t in range(PARTS))
        out += b"".join(u32(s) for s in sizes(5))
        out += b"".join(u64(s) for s in sizes(6))
        out += u32(0) + u32(0)
        out += u64(0) if wide_tail2 else u32(0)
        out += u32(0) + b"".join(u32(0) for _ in range(9))
        out += b"\0\0"
        for k in (1, 2, 3, 4, 5, 6):
            for t in range(PARTS):
                if t in self.tables:
                    out += self.tables[t][k]
        return bytes(out)

    def write_oracle(self, path):
        """locations.tsv: table, entry number, main offset, name (the tests' cross-check)."""
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            for t in sorted(self.tables):
                ordered = self.names if t == BASE_TABLE else self.split_names
                for n, (name, off) in enumerate(zip(ordered, self.tables[t]["offsets"]), 1):
                    f.write("%d\t%d\t%d\t%s\n" % (t, n, off, name))


def read_names(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f if line.rstrip("\n")]
