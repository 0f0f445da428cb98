"""Map strings: the language table, the OTM dictionaries, string records and abbreviations.

OTM text: one dictionary bit (1 = B), then symbols drawn from code trees chosen by context:
position 0 uses context 0; later positions the order-2 context (previous two symbols) when it
exists and the order-1 context (previous symbol) exists, else the order-1 context, else context 0.
0xFFFC ends a text, 0xFFFB escapes (to context 0, then to a 16-bit literal).

Code tree of K leaves as stored: cells 0..2K-3 are K-1 internal nodes of two cells (the cell
index of the child for bit 0 and for bit 1), cells 2K-2..3K-3 are the leaves' symbols. K = 1
reads no bit.
"""
import heapq
from collections import Counter

from .bits import BitWriter, u16, u32, varint, bit_length

END, ESC, NOCTX = 0xFFFC, 0xFFFB, 0xFFFA

# (language, region, script, first name, second name); language numbers count from 1.
LANGUAGES = [
    ("eng", "ZZZ", "Latn", "English", "English"),
    ("deu", "ZZZ", "Latn", "German", "Deutsch"),
    ("fra", "ZZZ", "Latn", "French", "Français"),
    ("spa", "ZZZ", "Latn", "Spanish", "Español"),
    ("ita", "ZZZ", "Latn", "Italian", "Italiano"),
    ("nld", "ZZZ", "Latn", "Dutch", "Nederlands"),
    ("rus", "ZZZ", "Cyrl", "Russian", "Русский"),
    ("ell", "ZZZ", "Grek", "Greek", "Ελληνικά"),
]

# OSM "name:xx" suffixes of the table's languages.
OSM_SUFFIX = {"en": "eng", "de": "deu", "fr": "fra", "es": "spa", "it": "ita", "nl": "nld",
              "ru": "rus", "el": "ell"}


def language_number(code):
    for i, lang in enumerate(LANGUAGES):
        if lang[0] == code:
            return i + 1
    raise KeyError(code)


def utf16_units(text):
    data = text.encode("utf-16-le")
    return [int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2)]


def language_table_section(max_per_string, max_length, raw_units):
    """raw_units: R, so that 2R bytes (+2) hold the longest record."""
    out = bytearray(u32(0) + u16(len(LANGUAGES)) + u16(max_per_string) + u16(max_length))
    out += u32(raw_units) + u32(0)
    for lang, region, script, _, _ in LANGUAGES:
        out += lang.encode() + b"\0" + region.encode() + b"\0" + script.encode() + u32(0)
    for field in (3, 4):
        for lang in LANGUAGES:
            out += lang[field].encode("utf-16-le") + b"\0\0"
    return bytes(out)


# --- code trees ---

class Tree:
    """A Huffman tree over symbol counts, serialised in the stored cell form."""

    def __init__(self, counts):
        symbols = sorted(counts)
        if not symbols:
            raise ValueError("a tree needs a symbol")
        heap = [(counts[s], n, s) for n, s in enumerate(symbols)]
        heapq.heapify(heap)
        order = len(heap)
        while len(heap) > 1:
            w1, n1, a = heapq.heappop(heap)
            w2, n2, b = heapq.heappop(heap)
            heapq.heappush(heap, (w1 + w2, order, (a, b)))
            order += 1
        root = heap[0][2]
        self.leaves = len(symbols)
        k = self.leaves
        # breadth-first: internal node i takes cells 2i, 2i+1; leaves from 2K-2 on
        self.cells = [0] * (3 * k - 2)
        self.codes = {}
        if not isinstance(root, tuple):
            self.cells[0] = root
            self.codes[root] = []
            return
        internal, leaf = 0, 0
        queue = [(root, [])]
        index_of = {}
        nodes = []
        while queue:
            node, path = queue.pop(0)
            if isinstance(node, tuple):
                index_of[id(node)] = 2 * internal
                internal += 1
                nodes.append((node, path))
                queue.append((node[0], path + [0]))
                queue.append((node[1], path + [1]))
            else:
                cell = 2 * k - 2 + leaf
                leaf += 1
                index_of[("leaf", node)] = cell
                self.cells[cell] = node
                self.codes[node] = path
        for node, _ in nodes:
            base = index_of[id(node)]
            for b in (0, 1):
                child = node[b]
                self.cells[base + b] = index_of[id(child)] if isinstance(child, tuple) \
                    else index_of[("leaf", child)]

    def serialise(self):
        return u16(self.leaves) + b"".join(u16(c) for c in self.cells)


class Dictionary:
    """One OTM dictionary: context key -> tree."""

    def __init__(self, trees):
        self.trees = dict(trees)
        if 0 not in self.trees:
            raise ValueError("context 0 is required")

    @staticmethod
    def literal():
        """One context whose only leaf is the escape: every symbol is a 16-bit literal."""
        return Dictionary({0: Tree({ESC: 1})})

    @staticmethod
    def build(texts, order1_min=3, order2_min=6):
        c0, c1, c2 = Counter(), {}, {}
        for text in texts:
            symbols = utf16_units(text) + [END]
            for i, s in enumerate(symbols):
                c0[s] += 1
                if i >= 1:
                    c1.setdefault(symbols[i - 1], Counter())[s] += 1
                if i >= 2:
                    c2.setdefault((symbols[i - 2], symbols[i - 1]), Counter())[s] += 1
        trees = {}
        c0[ESC] += 1
        trees[0] = Tree(c0)
        for prev, counts in c1.items():
            if sum(counts.values()) >= order1_min:
                counts = Counter(counts)
                counts[ESC] += 1
                trees[key1(prev)] = Tree(counts)
        for (p2, p1), counts in c2.items():
            if sum(counts.values()) >= order2_min and key1(p1) in trees:
                counts = Counter(counts)
                counts[ESC] += 1
                trees[key2(p2, p1)] = Tree(counts)
        return Dictionary(trees)

    def serialise(self):
        keys = sorted(self.trees)
        out = bytearray(u32(len(keys)))
        for k in keys:
            out += u32(k)
        for k in keys:
            out += self.trees[k].serialise()
        return bytes(out)

    def context(self, symbols, i):
        if i == 0:
            return 0
        k1 = key1(symbols[i - 1])
        if k1 not in self.trees:
            return 0
        if i >= 2:
            k2 = key2(symbols[i - 2], symbols[i - 1])
            if k2 in self.trees:
                return k2
        return k1

    def encode(self, text, bits):
        symbols = utf16_units(text) + [END]
        for i, s in enumerate(symbols):
            ctx = self.context(symbols, i)
            tree = self.trees[ctx]
            if s in tree.codes:
                bits.extend(tree.codes[s])
                continue
            bits.extend(tree.codes[ESC])
            if ctx != 0:
                root = self.trees[0]
                if s in root.codes:
                    bits.extend(root.codes[s])
                    continue
                bits.extend(root.codes[ESC])
            bits.field(s, 16)


def key1(prev):
    return (0 if prev == NOCTX else prev) << 16


def key2(p2, p1):
    return ((0 if p2 == NOCTX else p2) << 16) | (0 if p1 == NOCTX else p1)


def otm_section(dict_a, dict_b):
    return dict_a.serialise() + dict_b.serialise()


# --- string records ---

class RecordCoder:
    """Encodes string records for a language table of L languages, at most M per string."""

    def __init__(self, dict_a, dict_b, max_per_string):
        self.dicts = (dict_a, dict_b)
        self.L = len(LANGUAGES)
        self.M = max_per_string
        self.lang_bits = bit_length(self.L)
        self.count_bits = bit_length(self.M - 2) if self.M > 2 else 0

    def text_bits(self, text):
        """The shorter of the two dictionaries' codes (A on a tie)."""
        best = None
        for which, d in enumerate(self.dicts):
            w = BitWriter()
            w.bit(which)
            d.encode(text, w)
            if best is None or len(w) < len(best):
                best = w
        return best.bits

    def encode(self, slots):
        """slots: [(language number, text)]; slot 0 first, the others in ascending language."""
        if not 1 <= len(slots) <= self.M:
            raise ValueError("slot count outside 1..M")
        first, rest = slots[0], sorted(slots[1:])
        w = BitWriter()
        c = 1 + len(rest)
        w.bit(c > 1)
        if c > 1:
            w.bit(c > 2)
            if c > 2:
                w.field(c - 2, self.count_bits)
        w.bit(0)  # no phonemes
        w.field(first[0] - 1, self.lang_bits)
        texts = [first[1]]
        for lang, text in rest:
            if text not in texts:
                texts.append(text)
            w.field(lang - 1, self.lang_bits)
            w.field(texts.index(text), self.lang_bits)
        for text in texts:
            w.extend(self.text_bits(text))
        return w.to_bytes()


# --- abbreviations ---

ABBREVIATIONS = [
    (1, "St", "Street"), (1, "Ave", "Avenue"), (1, "Blvd", "Boulevard"), (1, "Dr", "Drive"),
    (2, "Str.", "Straße"), (2, "Pl.", "Platz"), (2, "Str.", "Strasse"),
    (3, "Av.", "Avenue"), (3, "Bd", "Boulevard"),
]
LISTED_WORDS = ["the", "der", "die", "das", "la", "le"]


def abbreviations_section(entries=ABBREVIATIONS, words=LISTED_WORDS):
    out = bytearray(varint(len(entries)))
    for key, short, full in entries:
        a, b = short.encode(), full.encode()
        out += varint(key) + varint(len(a)) + a + varint(len(b)) + b
    if words:
        out += varint(len(words))
        for n, word in enumerate(words):
            data = word.encode()
            out += varint(n) + varint(len(data)) + data
    return bytes(out)
