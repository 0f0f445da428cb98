// Node records of a tile's node section (see NodeData.h for the layout).

#include "DBReader/NodeData.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kPlaceKinds = 0x4187Fu; // kinds 0-6, 11, 12 and 18

// Bounded varint of at most 5 groups; false at the section's end or beyond 32 bits.
bool Varint(const uint8* data, uint32 size, uint32& pos, uint32& out)
{
    uint64 value = 0;
    for (uint32 i = 0; i < 5; ++i) {
        if (pos >= size)
            return false;
        uint8 b = data[pos++];
        value |= static_cast<uint64>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            if (value > 0xFFFFFFFFull)
                return false;
            out = static_cast<uint32>(value);
            return true;
        }
    }
    return false;
}

// Accumulated into 16 bits: higher groups are lost.
bool Varint16(const uint8* data, uint32 size, uint32& pos, uint16& out)
{
    uint32 value = 0;
    for (uint32 shift = 0;; shift += 7) {
        if (pos >= size)
            return false;
        uint8 b = data[pos++];
        if (shift < 16)
            value |= static_cast<uint32>(b & 0x7F) << shift;
        if (!(b & 0x80))
            break;
        if (shift > 28)
            return false;
    }
    out = static_cast<uint16>(value & 0xFFFF);
    return true;
}

void PutVarint(vector<uint8>& out, uint32 v, bool& ok)
{
    do {
        uint8 g = v & 0x7F;
        v >>= 7;
        ok = out.push_back(static_cast<uint8>(v ? g | 0x80 : g)) && ok;
    } while (v);
}

uint32 ZigZag(int32 v)
{
    return v >= 0 ? 2u * static_cast<uint32>(v) : 2u * static_cast<uint32>(-(v + 1)) + 1u;
}

int32 UnZigZag(uint32 v)
{
    return static_cast<int32>(v >> 1) ^ -static_cast<int32>(v & 1);
}

// The block's layout: value field (2 or 4 bytes), names, E + 1, extension ref, pairs.
struct TBlockReader
{
    const uint8* p;
    uint32 pos = 0;
    uint32 Next()
    {
        uint32 v = 0;
        for (uint32 shift = 0;; shift += 7) {
            uint8 b = p[pos++];
            v |= static_cast<uint32>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
    }
};

} // namespace

// --- the record ---

bool TDrawNode::Init(uint16 k, const WgsPoint& position, uint16 b, uint16 a, uint32 nameCount,
                     const int32 names[3], int32 valueField, uint16 c, uint16 d, int32 e,
                     int32 extensionOffset, uint32 tileId, int32 f, const WgsPoint& position2,
                     const TReaderCustomization& customization, uint16 pairsCount,
                     const TNodePair* pairsIn)
{
    if (!customization.m_pAllocator || nameCount > 3)
        return false;
    kind = k;
    pos = position;
    pos2 = position2;
    A = a;
    B = b;
    C = c;
    D = d;
    F = f;
    pairCount = pairsCount;
    flags = static_cast<uint16>(nameCount << 12);
    vector<uint8> block;
    bool ok = true;
    if (valueField >= 0 && valueField <= 0xFFFF) {
        flags |= 1;
        ok = block.push_back(static_cast<uint8>(valueField & 0xFF)) &&
             block.push_back(static_cast<uint8>(valueField >> 8));
    } else {
        uint32 v = static_cast<uint32>(valueField);
        for (uint32 i = 0; i < 4; ++i)
            ok = block.push_back(static_cast<uint8>(v >> (8 * i))) && ok;
    }
    if (nameCount) {
        ZP_ASSERT(names[0] >= 0, "pOffsets[ 0 ] >= 0");
        PutVarint(block, static_cast<uint32>(names[0]), ok);
        for (uint32 i = 1; i < nameCount; ++i)
            PutVarint(block, ZigZag(names[i] - names[0]), ok);
    }
    PutVarint(block, static_cast<uint32>(e + 1), ok);
    PutVarint(block, static_cast<uint32>(extensionOffset + 1), ok);
    if (extensionOffset != -1)
        PutVarint(block, tileId, ok);
    PutVarint(block, pairsCount, ok);
    pairs.clear();
    for (uint32 i = 0; i < pairsCount; ++i) {
        PutVarint(block, pairsIn[i].first, ok);
        PutVarint(block, pairsIn[i].second, ok);
        ok = pairs.push_back(pairsIn[i]) && ok;
    }
    if (!ok)
        return false;
    pBlock = static_cast<uint8*>(customization.m_pAllocator->Allocate(block.size()));
    if (!pBlock)
        return false;
    for (uint32 i = 0; i < block.size(); ++i)
        pBlock[i] = block[i];
    return true;
}

int32 TDrawNode::GetValueField() const
{
    if (!pBlock)
        return 0;
    if (flags & 1)
        return pBlock[0] | pBlock[1] << 8;
    return static_cast<int32>(static_cast<uint32>(pBlock[0]) | static_cast<uint32>(pBlock[1]) << 8 |
                              static_cast<uint32>(pBlock[2]) << 16 |
                              static_cast<uint32>(pBlock[3]) << 24);
}

int32 TDrawNode::GetNameId(uint32 i) const
{
    if (!pBlock || i > 2 || i >= GetNameCount())
        return 0;
    TBlockReader r{pBlock, (flags & 1) ? 2u : 4u};
    int32 first = static_cast<int32>(r.Next());
    if (i == 0)
        return first;
    int32 delta = UnZigZag(r.Next());
    if (i == 2)
        delta = UnZigZag(r.Next());
    return first + delta;
}

int32 TDrawNode::GetE() const
{
    if (!pBlock)
        return -1;
    TBlockReader r{pBlock, (flags & 1) ? 2u : 4u};
    for (uint32 i = 0; i < GetNameCount(); ++i)
        r.Next();
    return static_cast<int32>(r.Next()) - 1;
}

void TDrawNode::GetExtensionRef(int32& offset, uint32& tile) const
{
    offset = -1;
    tile = 0;
    if (!pBlock)
        return;
    TBlockReader r{pBlock, (flags & 1) ? 2u : 4u};
    for (uint32 i = 0; i <= GetNameCount(); ++i)
        r.Next();
    offset = static_cast<int32>(r.Next()) - 1;
    if (offset != -1)
        tile = r.Next();
}

// --- the section ---

bool CNodeSectionReader::ReadHeader(const uint8* data, uint32 size, uint32& pos, bool top,
                                    uint32 counts[4]) const
{
    uint32 h = 0;
    if (!Varint(data, size, pos, h))
        return false;
    counts[0] = top ? h >> 3 : h >> 1;
    counts[1] = counts[2] = counts[3] = 0;
    if ((h & 1) && !Varint(data, size, pos, counts[1]))
        return false;
    if (top && (h & 2) && !Varint(data, size, pos, counts[2]))
        return false;
    if (top && (h & 4) && !Varint(data, size, pos, counts[3]))
        return false;
    uint32 skipped = 0;
    if (top && m_Values.SupportsFeature(4) && !Varint(data, size, pos, skipped))
        return false;
    return true;
}

bool CNodeSectionReader::ReadNode(const TTileHeader& tile, const uint8* data, uint32 size,
                                  uint32& pos, bool top, uint32 stringTile,
                                  const TReaderCustomization& customization,
                                  TDrawNode& node) const
{
    const uint32 recordStart = pos;
    const uint32 shift = m_Values.m_MaxLevel > tile.m_Level ? m_Values.m_MaxLevel - tile.m_Level
                                                             : 0;
    if (pos >= size)
        return false;
    const uint8 h = data[pos++];
    const uint16 kind = h >> 3;
    uint16 dx = 0, dy = 0, a = 255, b = 0, c = 0, d = 0;
    if (!Varint16(data, size, pos, dx) || !Varint16(data, size, pos, dy))
        return false;
    const int64 width = static_cast<int64>(tile.m_Rect.x1) - tile.m_Rect.x0;
    const int64 ox = static_cast<int64>(dx) << (shift > 31 ? 31 : shift);
    const int64 oy = static_cast<int64>(dy) << (shift > 31 ? 31 : shift);
    WgsPoint p;
    p.x = static_cast<int32>(tile.m_Rect.x0 + ox - (ox == width ? 1 : 0));
    p.y = static_cast<int32>(tile.m_Rect.y1 - (oy == 0 ? 1 : oy));
    if ((h & 1) && !Varint16(data, size, pos, a))
        return false;
    if ((h & 2) && !Varint16(data, size, pos, b))
        return false;
    const bool kind1112 = kind == 11 || kind == 12;
    if (h & 4) {
        uint32 t = 0;
        if (!Varint(data, size, pos, t))
            return false;
        if (kind1112) {
            c = static_cast<uint16>((t & 0xFFFF) >> 1);
            if (t & 1)
                d = static_cast<uint16>(t >> 16);
        }
    }
    int32 names[3] = {0, 0, 0};
    uint32 nameCount = 1, n = 0;
    if (!Varint(data, size, pos, n))
        return false;
    names[0] = static_cast<int32>(n >> 1);
    if (n & 1) {
        uint32 m = 0;
        if (!Varint(data, size, pos, m))
            return false;
        names[1] = static_cast<int32>(m >> 1);
        nameCount = 2;
        if (m & 1) {
            uint32 third = 0;
            if (!Varint(data, size, pos, third))
                return false;
            names[2] = static_cast<int32>(third);
            nameCount = 3;
        }
    }
    uint32 w = 0;
    if (!Varint(data, size, pos, w))
        return false;
    bool second = false;
    if (top && kind1112) {
        second = (w & 1) != 0;
        w >>= 1;
    }
    const int32 valueField = static_cast<int32>(2 * w + (top ? 1 : 0));
    WgsPoint p2 = p;
    if (second) {
        uint32 ra = 0, rb = 0;
        if (!Varint(data, size, pos, ra) || !Varint(data, size, pos, rb))
            return false;
        p2.x = static_cast<int32>((ra & 1) ? p.x + static_cast<int64>(ra / 2)
                                           : p.x - static_cast<int64>(ra / 2));
        p2.y = static_cast<int32>((rb & 1) ? p.y - static_cast<int64>(rb / 2)
                                           : p.y + static_cast<int64>(rb / 2));
    }
    int32 e = -1, f = 0, extension = -1;
    uint32 pairCount = 0;
    vector<TNodePair> pairs;
    if (m_Values.SupportsFeature(4) && top) {
        const bool place = kind < 32 && (kPlaceKinds >> kind & 1);
        uint32 v = 0;
        if (place) {
            if (!Varint(data, size, pos, v))
                return false;
            e = static_cast<int32>(v) - 1;
        }
        if (m_Values.SupportsFeature(10) && place) {
            uint16 count = 0;
            if (!Varint16(data, size, pos, count))
                return false;
            pairCount = count;
            if (!pairs.resize(count))
                return false;
            for (uint32 i = 0; i < count; ++i)
                if (!Varint(data, size, pos, pairs[i].first) ||
                    !Varint(data, size, pos, pairs[i].second))
                    return false;
        }
        if (!Varint(data, size, pos, v))
            return false;
        f = static_cast<int32>(v);
        uint32 k = 0;
        if (!Varint(data, size, pos, k))
            return false;
        if (k) {
            uint32 k2 = 0;
            if (!Varint(data, size, pos, k2) || !Varint(data, size, pos, v) ||
                !Varint(data, size, pos, v))
                return false;
            for (uint32 i = 0; i < k; ++i)
                if (!Varint(data, size, pos, v))
                    return false;
            for (uint32 i = 0; i < 2 * k2; ++i)
                if (!Varint(data, size, pos, v))
                    return false;
            extension = static_cast<int32>(recordStart);
        }
    }
    node.topLevel = top ? 1 : 0;
    node.stringTile = stringTile;
    return node.Init(kind, p, b, a, nameCount, names, valueField, c, d, e, extension,
                     tile.m_uiID, f, p2, customization, static_cast<uint16>(pairCount),
                     pairs.empty() ? nullptr : pairs.data());
}

bool CNodeSectionReader::ReadNodeRecord(const uint8* data, uint32 size, uint32& pos,
                                        const qttools::TTileRect& rect, bool skipExtensionLists,
                                        TNodeRecord& out) const
{
    if (pos >= size)
        return false;
    const uint8 h = data[pos++];
    out = TNodeRecord();
    out.kind = h >> 3;
    uint16 dx = 0, dy = 0;
    if (!Varint16(data, size, pos, dx) || !Varint16(data, size, pos, dy))
        return false;
    // shift 0: the same half-open placement as the section decoder
    const int64 width = static_cast<int64>(rect.x1) - rect.x0;
    out.pos.x = static_cast<int32>(rect.x0 + dx - (dx == width ? 1 : 0));
    out.pos.y = static_cast<int32>(static_cast<int64>(rect.y1) - (dy == 0 ? 1 : dy));
    if ((h & 1) && !Varint16(data, size, pos, out.A))
        return false;
    if ((h & 2) && !Varint16(data, size, pos, out.B))
        return false;
    const bool kind1112 = out.kind == 11 || out.kind == 12;
    uint32 v = 0;
    if (h & 4) {
        if (!Varint(data, size, pos, v))
            return false;
        if (kind1112) {
            out.C = static_cast<uint16>((v & 0xFFFF) >> 1);
            if (v & 1)
                out.D = static_cast<uint16>(v >> 16);
        }
    }
    uint32 n = 0;
    if (!Varint(data, size, pos, n))
        return false;
    out.names[0] = static_cast<int32>(n >> 1);
    out.nameCount = 1;
    if (n & 1) {
        if (!Varint(data, size, pos, n))
            return false;
        out.names[1] = static_cast<int32>(n >> 1);
        out.nameCount = 2;
        if (n & 1) {
            if (!Varint(data, size, pos, v))
                return false;
            out.names[2] = static_cast<int32>(v);
            out.nameCount = 3;
        }
    }
    uint32 w = 0;
    if (!Varint(data, size, pos, w))
        return false;
    const bool second = kind1112 && (w & 1);
    if (kind1112)
        w >>= 1;
    out.valueField = static_cast<int32>(2 * w + 1);
    out.pos2 = out.pos;
    if (second) {
        uint32 ra = 0, rb = 0;
        if (!Varint(data, size, pos, ra) || !Varint(data, size, pos, rb))
            return false;
        out.pos2.x = static_cast<int32>((ra & 1) ? out.pos.x + static_cast<int64>(ra / 2)
                                                 : out.pos.x - static_cast<int64>(ra / 2));
        out.pos2.y = static_cast<int32>((rb & 1) ? out.pos.y - static_cast<int64>(rb / 2)
                                                 : out.pos.y + static_cast<int64>(rb / 2));
    }
    if (!m_Values.SupportsFeature(4))
        return true;
    const bool place = out.kind < 32 && (kPlaceKinds >> out.kind & 1);
    if (place) {
        if (!Varint(data, size, pos, v))
            return false;
        out.E = static_cast<int32>(v) - 1;
    }
    if (m_Values.SupportsFeature(10) && place) {
        uint16 count = 0;
        if (!Varint16(data, size, pos, count) || !out.pairs.resize(count))
            return false;
        for (uint32 i = 0; i < count; ++i)
            if (!Varint(data, size, pos, out.pairs[i].first) ||
                !Varint(data, size, pos, out.pairs[i].second))
                return false;
    }
    if (!Varint(data, size, pos, v))
        return false;
    out.F = static_cast<int32>(v);
    if (!Varint(data, size, pos, out.k))
        return false;
    if (!out.k)
        return true;
    if (!Varint(data, size, pos, out.k2) || !Varint(data, size, pos, out.extension[0]) ||
        !Varint(data, size, pos, out.extension[1]))
        return false;
    if (!skipExtensionLists)
        return true;
    for (uint64 i = 0; i < out.k + 2ull * out.k2; ++i)
        if (!Varint(data, size, pos, v))
            return false;
    return true;
}

bool CNodeSectionReader::EnumerateTileNodes(const TTileHeader& tile, const uint8* section,
                                            uint32 size,
                                            const TReaderCustomization& customization,
                                            const TNodeCallback& callback,
                                            uint32 wantedGroups) const
{
    if (!customization.m_pAllocator)
        return false;
    const bool top = tile.m_Level == m_Values.m_DataTypes[3].TopLevel;
    uint32 pos = 0, counts[4];
    if (!ReadHeader(section, size, pos, top, counts))
        return false;
    const uint32 stringTile = m_Values.GetDataTileId(tile.m_uiID, 5);
    TDrawNode node;
    for (uint32 g = 0; g < 4; ++g)
        for (uint32 i = 0; i < counts[g]; ++i) {
            if (!ReadNode(tile, section, size, pos, top, stringTile, customization, node))
                return false;
            if ((wantedGroups >> g & 1) && !callback(node, 1u << g))
                return false;
        }
    return true;
}

bool CNodeSectionReader::ReadTileNodeList(const TTileHeader& tile, const uint8* section,
                                          uint32 size, const TReaderCustomization& customization,
                                          vector<TDrawNode>& out) const
{
    if (!customization.m_pAllocator)
        return false;
    const bool top = tile.m_Level == m_Values.m_DataTypes[3].TopLevel;
    uint32 pos = 0, counts[4];
    if (!ReadHeader(section, size, pos, top, counts))
        return false;
    // Every record takes at least one byte: a count past the section is refused before the
    // vector grows to it.
    if (counts[0] > size - pos || !out.resize(counts[0]))
        return false;
    const uint32 stringTile = m_Values.GetDataTileId(tile.m_uiID, 5);
    for (uint32 i = 0; i < counts[0]; ++i)
        if (!ReadNode(tile, section, size, pos, top, stringTile, customization, out[i]))
            return false;
    return true;
}

bool CNodeSectionReader::ReadNodeExtension(const WgsPoint& start, uint32 k, uint32 k2,
                                           uint32* values, WgsPoint* points, const uint8* data,
                                           uint32 size, uint32& pos) const
{
    uint32 sum = 0, v = 0;
    for (uint32 i = 0; i < k; ++i) {
        if (!Varint(data, size, pos, v))
            return false;
        sum += v;
        if (values)
            values[i] = sum;
    }
    // The coverage's minimum corner m on each axis: coordinates wrap within [m, -m].
    auto wrap = [](int64 c, int32 m) -> int32 {
        const int64 lo = m, hi = -static_cast<int64>(m), span = 2 * (hi > lo ? hi : -hi) + 1;
        if (lo < hi) {
            if (c < lo)
                c += span;
            else if (c > hi)
                c -= span;
        }
        return static_cast<int32>(c);
    };
    int32 x = start.x, y = start.y;
    for (uint32 i = 0; i < k2; ++i) {
        uint32 dx = 0, dy = 0;
        if (!Varint(data, size, pos, dx) || !Varint(data, size, pos, dy))
            return false;
        x = wrap(static_cast<int64>(x) + UnZigZag(dx), m_Values.m_CoverageRect[0]);
        y = wrap(static_cast<int64>(y) + UnZigZag(dy), m_Values.m_CoverageRect[1]);
        if (points)
            points[i] = {x, y};
    }
    return true;
}

bool CNodeSectionReader::LoadTileNodes(const TTileHeader& tile, const uint8* section,
                                       uint32 size, const TReaderCustomization& customization,
                                       INodesProvider& provider) const
{
    if (!customization.m_pAllocator)
        return false; // the records' blocks need the caller's allocator
    const bool top = tile.m_Level == m_Values.m_DataTypes[3].TopLevel;
    uint32 pos = 0, counts[4];
    bool ok = ReadHeader(section, size, pos, top, counts);
    if (ok) {
        uint64 total = static_cast<uint64>(counts[0]) + counts[1] + counts[2] + counts[3] + 2;
        if (total > 0xFFFFFFFFull || !provider.Reserve(static_cast<uint32>(total)))
            return false;
        const uint32 stringTile = m_Values.GetDataTileId(tile.m_uiID, 5);
        for (uint32 g = 0; g < 4 && ok; ++g)
            for (uint32 i = 0; i < counts[g] && ok; ++i) {
                TDrawNode* node = provider.NewNode();
                if (!node)
                    return false;
                ok = ReadNode(tile, section, size, pos, top, stringTile, customization, *node);
                if (ok)
                    provider.AddNode(node);
            }
    }
    if (!ok) {
        // a record running past the section (every read is bounded by it)
        ZP_LOG(Log::Error, "<%s><%s> Error parsing nodes for tile : %d", "DBReader",
               "DBReader::CDBReader::LoadTileNodes", static_cast<int32>(tile.m_uiID));
        return false;
    }
    return true;
}

} // namespace DBReader
