// The split location table: a character trie in level blocks over the main table.
//
//   varint K | K varint block sizes | level blocks 0..K-1
//   node: varint A | varint n | n x {varint character delta, varint position delta} | varint B
//
// A node's A is added to the running main-table offset on the way down; B gives the range end of
// a node that is not its parent's last child. A child's character is the 16-bit sum of the
// deltas so far, its node lies in the next block at the sum of the position deltas.

#include "DBTools/DBTools.h"

#include "Platform/Utils/Log.h"

namespace DBTools {

namespace {

constexpr uint32 kMaxChildren = 0x10000; // one per UTF-16 unit
constexpr uint32 kMaxLevels = 4096;

// One trie node as the walk needs it.
struct TTrieNode
{
    uint64 a = 0;
    uint32 count = 0;
    // the child with the wanted character: its index and position; 0xFFFFFFFF none
    uint32 match = 0xFFFFFFFFu;
    uint64 matchPosition = 0;
    bool passed = false;      // a child character above the wanted one came first
    uint64 firstPosition = 0; // the first child's position
    bool hasB = false;
    uint64 b = 0;
};

// Reads the node at relative offset at; wanted: the character looked for (0x10000: none).
bool ReadTrieNode(CLocIndexReads& reads, uint64 at, uint32 wanted, TTrieNode& node)
{
    if (!reads.ReadBaseTableBytes(15, at))
        return false;
    const uint8* p = reads.Cursor();
    if (!ReadVarint64(p, reads.End(), node.a) || !ReadVarint32(p, reads.End(), node.count) ||
        node.count > kMaxChildren)
        return false;
    uint64 childrenAt = at + static_cast<uint64>(p - reads.Cursor());
    if (!reads.ReadBaseTableBytes(node.count * 13 + 10, childrenAt))
        return false;
    p = reads.Cursor();
    uint32 ch = 0;
    uint64 position = 0;
    for (uint32 j = 0; j < node.count; ++j) {
        uint32 delta = 0;
        uint64 step = 0;
        if (!ReadVarint32(p, reads.End(), delta) || !ReadVarint64(p, reads.End(), step))
            return false;
        ch = (ch + delta) & 0xFFFF;
        position += step;
        if (j == 0)
            node.firstPosition = position;
        if (node.match == 0xFFFFFFFFu && !node.passed && wanted <= 0xFFFF) {
            if (ch == wanted) {
                node.match = j;
                node.matchPosition = position;
            } else if (ch > wanted) {
                node.passed = true;
            }
        }
    }
    node.hasB = ReadVarint64(p, reads.End(), node.b);
    reads.Advance(p);
    return true;
}

} // namespace

bool CDBTools::SearchLocIndexTable_Split(uint32 mapId, uint32 table, const zp::StringW& text,
                                         zp::vector<TLocIndexEntry>& out, bool exact)
{
    if (!m_Reader || table >= DBReader::kMaxMapParts || mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    const uint64 mainSize = e.m_Table6.m_PartSize[table];
    if (mainSize == 0)
        return true;
    CLocIndexReads reads(*m_Reader, m_Customization, e.m_Region, e.m_Tables[4].m_PartOffset[table]);
    const uint64 baseSize = e.m_Tables[4].m_PartSize[table];

    // the header: K and the level block sizes
    uint32 levels = 0;
    if (!reads.ReadBaseTableBytes(5, 0))
        return false;
    const uint8* p = reads.Cursor();
    if (!ReadVarint32(p, reads.End(), levels) || levels > kMaxLevels || levels == 0)
        return false;
    uint64 at = static_cast<uint64>(p - reads.Cursor());
    zp::vector<uint64> blockStart;
    if (!blockStart.resize(levels + 1ull) || !reads.ReadBaseTableBytes(levels * 10, at))
        return false;
    p = reads.Cursor();
    uint64 sum = 0;
    for (uint32 k = 0; k < levels; ++k) {
        uint64 size = 0;
        if (!ReadVarint64(p, reads.End(), size) || size > baseSize)
            return false;
        blockStart[k] = sum;
        sum += size;
    }
    blockStart[levels] = sum;
    const uint64 first = at + static_cast<uint64>(p - reads.Cursor());
    if (sum > baseSize)
        return false;
    for (uint32 k = 0; k <= levels; ++k)
        blockStart[k] += first;

    const zp::wchar16* units = text.GetPtr();
    const uint32 length = text.GetLength();
    uint64 start = 0;
    // the root's range ends with the table: a last child on the first level keeps it
    uint64 end = mainSize;
    bool last = true;
    uint64 position = 0;
    uint32 k = 0;
    for (; k < levels && k < length; ++k) {
        TTrieNode node;
        if (!ReadTrieNode(reads, blockStart[k] + position, units[k], node))
            return false;
        if (node.match == 0xFFFFFFFFu)
            return true; // no name goes on with this character
        if (exact) {
            end = start + node.a;
        } else if (!last) {
            if (!node.hasB)
                return false;
            end = start + node.b;
        }
        start += node.a;
        last = node.match + 1 == node.count;
        position = node.matchPosition;
    }
    if (k < length || k >= levels)
        return true; // the text is longer than any key
    TTrieNode node;
    if (!ReadTrieNode(reads, blockStart[k] + position, 0x10000, node))
        return false;
    // a first child starting where its parent starts: the parent has no name of its own
    bool ownName = true;
    if (node.count > 0) {
        if (k + 1 >= levels)
            return false;
        TTrieNode child;
        if (!ReadTrieNode(reads, blockStart[k + 1] + node.firstPosition, 0x10000, child))
            return false;
        ownName = child.a != 0;
    }
    TLocIndexEntry entry;
    if (exact) {
        if (!ownName)
            return true;
        entry.fullMatch = 1;
        end = start + node.a;
        start += node.a;
    } else {
        entry.fullMatch = ownName ? 1 : 0;
        if (last) {
            end -= 1;
        } else {
            if (!node.hasB)
                return false;
            end = start + node.b - 1;
        }
        start += node.a;
    }
    entry.start = start;
    entry.end = end;
    entry.dotName = length > 0 && units[0] == '.' ? 1 : 0;
    entry.table = table;
    entry.quality = 100;
    entry.score = 0xFFFFFFFFu;
    if (!out.push_back(entry))
        return false;
    SortLocIndexEntries(out);
    return true;
}

bool CDBTools::FillPlaceEntryInfo_Split(uint32 placeId, uint32 mapId, uint32 table, uint64& offset)
{
    static const char* const kFn = "CDBTools::FillPlaceEntryInfo_Split";
    zp::StringW key;
    key.Format(u".x%u", placeId);
    zp::vector<TLocIndexEntry> found;
    if (!SearchLocIndexTable_Split(mapId, table, key, found, true)) {
        ZP_LOG(zp::Log::Error,
               "<%s><%s> Failed finding place entry info for place ID: %u / %u in map %u",
               "DBTools", kFn, placeId, table, mapId);
        return false;
    }
    if (found.empty()) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Place entry info: %u / %u not found in map in map %u",
               "DBTools", kFn, placeId, table, mapId);
        return false;
    }
    offset = found[0].start;
    return true;
}

} // namespace DBTools
