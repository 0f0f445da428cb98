// Node lookups: a node found again, or a place found by name, in the deepest-level tile that
// holds a position. The node section is read through the storage and walked with
// CNodeSectionReader; the matching record is copied into the caller's record.

#include "DBReader/NodeData.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Strings/StringW.h"

namespace DBReader {

using namespace zp;

namespace {

// Copies a decoded record, packing a fresh block from the customization's allocator.
bool CopyNode(const TDrawNode& from, TDrawNode& to, const TReaderCustomization& customization)
{
    const uint32 count = from.GetNameCount();
    int32 names[3] = {0, 0, 0};
    for (uint32 i = 0; i < count && i < 3; ++i)
        names[i] = from.GetNameId(i);
    int32 extension = -1;
    uint32 tile = 0;
    from.GetExtensionRef(extension, tile);
    if (!to.Init(from.kind, from.pos, from.B, from.A, count > 3 ? 3 : count, names,
                 from.GetValueField(), from.C, from.D, from.GetE(), extension, tile, from.F,
                 from.pos2, customization, from.pairCount,
                 from.pairs.empty() ? nullptr : from.pairs.data()))
        return false;
    to.topLevel = from.topLevel;
    to.stringTile = from.stringTile;
    return true;
}

bool SameText(const wchar16* a, const wchar16* b)
{
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

} // namespace

// The node section of the deepest tile holding position. 1: read; 0: the tile has no nodes;
// -1: the tile is missing.
static int32 ReadNodeSection(CDBReader& reader, const WgsPoint& position,
                             const TReaderCustomization& customization, TTileHeader& header,
                             vector<uint8>& data)
{
    const CMapBaseValues* mbv = reader.GetBaseValues();
    if (!mbv)
        return -1;
    const uint32 tileId =
        qttools::PointToTileId(mbv->m_LevelTileSizes, position, static_cast<int32>(mbv->m_MaxLevel));
    bool found = false;
    if (!reader.GetTileHeader(tileId, &header, &found, customization) || !found)
        return -1;
    if (!header.HasSection(3) || header.m_Sizes[3] == 0)
        return 0;
    if (!data.resize(header.m_Sizes[3]) ||
        reader.ReadMapData(tileId, 0, data.data(), header.m_Sizes[3], KMapDataNodes,
                           customization) != static_cast<int32>(header.m_Sizes[3]))
        return 0;
    return 1;
}

bool CDBReader::FindNode(const TDrawNode& node, TDrawNode& out,
                         const TReaderCustomization& customization, bool& tileMissing)
{
    tileMissing = true;
    TTileHeader header;
    vector<uint8> data;
    const int32 state = ReadNodeSection(*this, node.pos, customization, header, data);
    if (state < 0)
        return true;
    tileMissing = false;
    if (state == 0)
        return false;
    StringW name;
    if (node.GetNameCount()) {
        const wchar16* text = ReadString(static_cast<uint32>(node.GetNameId(0)), node.stringTile,
                                         customization, 0);
        if (!text) {
            tileMissing = true;
            return true;
        }
        name = StringW(text);
    }
    // positions are rounded to the string tile's level
    const int32 level = qttools::GetTileLevel(node.stringTile);
    const int32 maxLevel = static_cast<int32>(m_pBaseValues->m_MaxLevel);
    const int32 tolerance = level >= 0 && level < maxLevel ? 1 << (maxLevel - level) : 0;
    const bool group1 = node.kind == 11 || node.kind == 12;
    bool found = false, copied = true;
    CNodeSectionReader sections(*m_pBaseValues);
    sections.EnumerateTileNodes(
        header, data.data(), static_cast<uint32>(data.size()), customization,
        CNodeSectionReader::TNodeCallback([&](TDrawNode& n, uint32) {
            if (n.kind != node.kind || n.A != node.A || n.B != node.B ||
                n.pos.x - node.pos.x > tolerance || node.pos.x - n.pos.x > tolerance ||
                n.pos.y - node.pos.y > tolerance || node.pos.y - n.pos.y > tolerance ||
                (n.GetNameCount() != 0) != (node.GetNameCount() != 0))
                return true;
            if (n.GetNameCount()) {
                const wchar16* text = ReadString(static_cast<uint32>(n.GetNameId(0)),
                                                 n.stringTile, customization, 0);
                if (!text || !SameText(text, name.GetPtr()))
                    return true;
            }
            found = true;
            copied = CopyNode(n, out, customization);
            return false;
        }),
        group1 ? 2u : 1u);
    return found && copied;
}

bool CDBReader::FindNodeByName(const WgsPoint& position, bool placeKinds, uint16 A,
                               const wchar16* name, TDrawNode& out,
                               const TReaderCustomization& customization, bool& tileMissing)
{
    tileMissing = true;
    TTileHeader header;
    vector<uint8> data;
    const int32 state = ReadNodeSection(*this, position, customization, header, data);
    if (state < 0)
        return true;
    tileMissing = false;
    if (state == 0)
        return false;
    const bool nameless = !name || !*name;
    bool found = false, copied = true;
    uint64 best = 0;
    CNodeSectionReader sections(*m_pBaseValues);
    sections.EnumerateTileNodes(
        header, data.data(), static_cast<uint32>(data.size()), customization,
        CNodeSectionReader::TNodeCallback([&](TDrawNode& n, uint32) {
            const bool kindOk = placeKinds ? n.kind <= 7 : (n.kind == 11 || n.kind == 12);
            if (!kindOk || n.A != A || (n.GetNameCount() == 0) != nameless)
                return true;
            if (!nameless) {
                const wchar16* text = ReadString(static_cast<uint32>(n.GetNameId(0)),
                                                 n.stringTile, customization, 0);
                if (!text || !SameText(text, name))
                    return true;
            }
            // squared distance in map units: the same order as the distance itself
            const int64 dx = static_cast<int64>(n.pos.x) - position.x;
            const int64 dy = static_cast<int64>(n.pos.y) - position.y;
            const uint64 d = static_cast<uint64>(dx * dx) + static_cast<uint64>(dy * dy);
            if (!found || d <= best) {
                found = true;
                best = d;
                copied = CopyNode(n, out, customization);
            }
            return true;
        }),
        placeKinds ? 1u : 2u);
    return found && copied;
}

} // namespace DBReader
