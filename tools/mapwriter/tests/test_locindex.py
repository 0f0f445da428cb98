"""The location index tables against the layout the reader expects."""
import unittest

from mapwriter import locindex


def decode(table, coded):
    """The reader's walk: internal nodes first, entry 2i + bit the step to the child, leaves
    after them; bits least significant first."""
    internal = table.internal
    entries = table.entries
    pos, out = 0, bytearray()
    while True:
        node = 0
        while node < internal:
            bit = (coded[pos >> 3] >> (pos & 7)) & 1
            pos += 1
            node += entries[2 * node + bit]
        symbol = entries[node + internal]
        out.append(symbol & 0xFF)
        if symbol & 0xFF == 0:
            break
        out.append(symbol >> 8)
        if symbol >> 8 == 0:
            break
    return bytes(out).rstrip(b"\0").decode("utf-8"), (pos - 1) // 8 + 1


def varint(data, at):
    v, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        v |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return v, at


NAMES = ["Oak Street 1", "Oakstraße 1", "Åland", "a", "ab", "abc", ".x1", "Zürich"]


class LocationIndex(unittest.TestCase):
    def test_codes_of_a_word(self):
        self.assertEqual(locindex.codes("ab"),
                         [(ord("a") << 16, 0), (ord("b") << 16 | ord("a"), 1), (ord("b"), 2)])
        self.assertEqual([c for c, _ in locindex.codes("aaa")].count(ord("a") << 16 | ord("a")), 2)

    def test_main_entries_decode_to_their_names(self):
        index = locindex.LocationIndex(NAMES)
        self.assertEqual(index.names, sorted(NAMES, key=lambda n: n.encode("utf-8")))
        main = index.tables[locindex.BASE_TABLE][6]
        base = index.tables[locindex.BASE_TABLE][5]
        for n, name in enumerate(index.names):
            offset = int.from_bytes(base[8 * n:8 * n + 8], "little")
            length, at = varint(main, offset)
            text, used = decode(index.code, main[at:at + length])
            self.assertEqual(text, name)
            self.assertEqual(used, length)
            number, _ = varint(main, at + length)
            self.assertEqual(number, n + 1)

    def test_code_index_is_sorted_and_closed(self):
        index = locindex.LocationIndex(NAMES)
        table = index.tables[locindex.SPLIT_TABLE][1]
        records = [(int.from_bytes(table[i:i + 4], "little"),
                    int.from_bytes(table[i + 4:i + 8], "little")) for i in range(0, len(table), 8)]
        codes = [c for _, c in records[:-1]]
        self.assertEqual(codes, sorted(set(codes)))
        self.assertEqual(records[-1][0], len(index.tables[locindex.SPLIT_TABLE][2]))


if __name__ == "__main__":
    unittest.main()
