// Node walks (nearest tiles first), the nearest named node searched level by level, the nodes
// within a radius, and the nearest streets and address nodes of a position.
//
// Units: the node walk orders and prunes tiles by packed distance (1/3,200,000 degree); the node
// queries measure metres. Conversions between the two are made so that a tile that could hold a
// nearer result is never skipped: a metre bound becomes the packed length of that many metres
// along the parallel (where a packed unit is shortest), a packed distance becomes the metres of
// that many units along the parallel, less 1%.

#include "DBToolsInternal.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

// The record allocator of a walk: pieces of an arena freed all at once when the walk ends.
class _TReaderAllocator : public IAllocator
{
public:
    void* Allocate(uint64 bytes) override
    {
        return bytes > 0xFFFFFF00u ? nullptr
                                   : m_Arena.Alloc(static_cast<uint32>(bytes ? bytes : 1));
    }

private:
    BlockAllocMgr::PAllocator m_Arena;
};

// Installs an allocator into a customization and restores the previous one on every exit.
class TAllocatorScope
{
public:
    TAllocatorScope(TReaderCustomization& c, IAllocator* a) : m_C(c), m_Previous(c.m_pAllocator)
    {
        c.m_pAllocator = a;
    }
    ~TAllocatorScope() { m_C.m_pAllocator = m_Previous; }

private:
    TReaderCustomization& m_C;
    IAllocator* m_Previous;
};

// Packed units per metre along the parallel at a position (the largest of the two axes).
double UnitsPerMetre(const WgsPoint& p)
{
    const uint32 probe = 320000; // 0.1 degree
    const uint32 metres = MetresForUnits(V(p), probe, true);
    return metres ? static_cast<double>(probe) / metres : 100.0;
}

int32 MetresToUnitsBound(const WgsPoint& p, uint32 metres)
{
    const double u = (static_cast<double>(metres) + 1.0) * UnitsPerMetre(p) * 1.01 + 2.0;
    return u >= 2147483647.0 ? 2147483647 : DoubleToInt<int32>(u);
}

double UnitsToMetresLowerBound(const WgsPoint& p, double units)
{
    const double m = units / UnitsPerMetre(p) * 0.99 - 1.0;
    return m < 0 ? 0 : m;
}

uint32 ValueField(const TDrawNode& node)
{
    uint32 v = static_cast<uint32>(node.GetValueField());
    return (node.flags & 1) ? (v & 0xFFFFu) : v;
}

} // namespace

bool CDBTools::TileOrder(const WgsPoint& position, uint32 level, const int32 rect[4],
                         vector<TTileOrder>& order)
{
    order.clear();
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    qttools::TTileRect r;
    r.x0 = rect[0];
    r.y0 = rect[1];
    r.x1 = rect[2];
    r.y1 = rect[3];
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, false, level) ||
        !order.reserve(m_TileIds.size()))
        return false;
    for (uint64 i = 0; i < m_TileIds.size(); ++i) {
        qttools::TTileRect t;
        if (!qttools::TileIdToRect(values.m_LevelTileSizes, m_TileIds[i], t))
            return false;
        const int64 cx = (static_cast<int64>(t.x0) + t.x1) / 2 - position.x;
        const int64 cy = (static_cast<int64>(t.y0) + t.y1) / 2 - position.y;
        order.push_back(TTileOrder{m_TileIds[i], cx * cx + cy * cy});
    }
    auto nearer = [](const TTileOrder& a, const TTileOrder& b) { return a.distance < b.distance; };
    std::make_heap(order.begin(), order.end(), nearer);
    std::sort_heap(order.begin(), order.end(), nearer);
    return true;
}

bool CDBTools::CollectNodes(const WgsPoint& position, const TNodeCallback& callback, uint32 radius,
                            uint32 level, uint32 wantedGroups)
{
    const char* fn = "CDBTools::CollectNodes";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const int32 sent = values.GetLevelMapEntry(KMapDataNodes, level);
    if (sent >= 0 && static_cast<uint32>(sent) != level)
        return true; // the level keeps no node data of its own
    TSearchInfo info;
    info.localPosition = m_Scale.ToLocal(V(position));
    LocalRectToPacked(info.localPosition, DoubleToIntRound<int32>(radius * 2.0), info.rect);
    info.bestDistance = -1;
    info.incomplete = 0;

    _TReaderAllocator allocator;
    TAllocatorScope scope(m_Customization, &allocator);
    vector<TTileOrder> order;
    if (!TileOrder(position, level, info.rect, order))
        return false;
    const double halfDiagonal = (values.m_LevelTileSizes[level] >> 1) * 1.414;
    CNodeSectionReader nodes(values);
    const CNodeSectionReader::TNodeCallback adapter(
        [&](TDrawNode& node, uint32 group) { return callback(node, group, info); });
    TReadBuffer buffer(*m_Reader);
    for (uint64 i = 0; i < order.size(); ++i) {
        const uint32 tile = order[i].tileId;
        if (info.bestDistance != -1 &&
            std::sqrt(static_cast<double>(order[i].distance)) - halfDiagonal > info.bestDistance)
            return true; // every later tile lies farther than the bound
        TTileHeader header;
        bool found = false;
        if (!HeaderOf(tile, header, found)) {
            info.incomplete = 1;
            if (m_Reader->StopOnMissingTile())
                return false;
            continue;
        }
        if (!(header.m_Flags & 0x8))
            continue;
        const uint32 size = header.m_Sizes[3];
        if (!buffer.Resize(size ? size : 1))
            return false;
        const int32 got =
            m_Reader->ReadMapData(tile, 0, buffer.Get(), size, KMapDataNodes, m_Customization);
        if (got == 0 || got == -1) {
            ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
            return false;
        }
        info.tileId = tile;
        if (!nodes.EnumerateTileNodes(header, buffer.Get(), static_cast<uint32>(got),
                                      m_Customization, adapter, wantedGroups)) {
            ZP_LOG(Log::Error, "<%s><%s> Tile %u nodes cannot be read! ", "DBTools", fn, tile);
            return false;
        }
    }
    return true;
}

bool CDBTools::FindNearestNode(const WgsPoint& position, TMapObject& out, uint32 radius,
                               uint32 highestLevel)
{
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const uint32 maxLevel = values.m_MaxLevel;
    // The levels: first c, then every other level with fewer than 20 of its tiles across the
    // radius, finest first.
    uint32 levels[qttools::kLevelCount];
    uint32 count = 0;
    const uint32 c = highestLevel < maxLevel ? highestLevel : maxLevel;
    levels[count++] = c;
    for (int32 i = static_cast<int32>(maxLevel); i >= 0 && count < maxLevel + 1; --i) {
        if (static_cast<uint32>(i) == c)
            continue;
        const uint32 tileMetres = MetresForUnits(V(position), values.m_LevelTileSizes[i], false);
        if (radius / (tileMetres ? tileMetres : 1) < 20)
            levels[count++] = static_cast<uint32>(i);
    }
    for (uint32 k = 0; k < count; ++k) {
        const uint32 level = levels[k];
        const int32 sent = values.GetLevelMapEntry(KMapDataNodes, level);
        if (sent >= 0 && static_cast<uint32>(sent) != level)
            continue;
        uint8 incomplete = 0;
        // TrackNearestNode: the single nearest named node within the radius; an equally near
        // later node does not replace it.
        const TNodeCallback track([&](TDrawNode& node, uint32, TSearchInfo& info) -> bool {
            if (node.flags < 0x1000)
                return true;
            const uint32 d = static_cast<uint32>(ApproxDistance(V(position), V(node.pos)));
            if (d <= radius && d < out.distance) {
                out.distance = d;
                out.objectId = level == maxLevel ? ValueField(node) : 0xFFFFFFFFu;
                out.nameOffset = static_cast<uint32>(node.GetNameId(0));
                out.tileId = info.tileId;
                out.position = node.pos;
                out.kind = node.kind == 11 || node.kind == 12 ? 4u : node.kind == 14 ? 16u : 2u;
                info.bestDistance = MetresToUnitsBound(position, d);
            }
            incomplete = info.incomplete;
            return true;
        });
        if (!CollectNodes(position, track, radius, level, 1))
            return false;
        if (out.distance != 0xFFFFFFFFu && !(incomplete && level != c))
            return true;
    }
    return true;
}

bool CDBTools::CollectNodesAround(const WgsPoint& position, uint32 radius,
                                  const TAppNodeCallback& callback, uint32 wantedGroups,
                                  bool planar)
{
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    // Planar mode compares in local units (half metres): the radius doubled.
    const int64 r2 = static_cast<int64>(radius) * 2 * (static_cast<int64>(radius) * 2);
    const TNodeCallback filter([&](TDrawNode& node, uint32, TSearchInfo& info) -> bool {
        if (node.flags < 0x1000)
            return true;
        if (planar) {
            const Vec2<int32> q = m_Scale.ToLocal(V(node.pos));
            const int64 dx = static_cast<int64>(q.x) - info.localPosition.x;
            const int64 dy = static_cast<int64>(q.y) - info.localPosition.y;
            if (!(dx * dx + dy * dy < r2))
                return true;
        } else {
            const Vec2<int32> a = V(position), b = V(node.pos);
            if (GeoDistancePackedInt(&a, &b) > static_cast<int32>(radius))
                return true;
        }
        return callback(node);
    });
    return CollectNodes(position, filter, radius, m_Reader->GetBaseValues()->m_MaxLevel,
                        wantedGroups);
}

bool CDBTools::FindNearestAddresses(const WgsPoint& position, vector<TMapObject>& out,
                                    uint32 maxCount, uint32 radius, const TAddressRequest* requests,
                                    uint32 requestCount)
{
    const char* fn = "CDBTools::FindNearestAddresses";
    if (!m_Reader || !m_Reader->GetBaseValues() || maxCount == 0)
        return false;
    if (!out.reserve(maxCount))
        return false;
    out.clear();
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    _TReaderAllocator allocator;
    TAllocatorScope scope(m_Customization, &allocator);
    int32 rect[4];
    LocalRectToPacked(m_Scale.ToLocal(V(position)), DoubleToIntRound<int32>(radius * 2.0), rect);
    vector<TTileOrder> order;
    if (!TileOrder(position, values.m_MaxLevel, rect, order))
        return false;
    const double halfDiagonal = (values.m_LevelTileSizes[values.m_MaxLevel] >> 1) * 1.414;
    CNodeSectionReader nodes(values);
    TReadBuffer buffer(*m_Reader);
    TLinkHolder link(m_Reader);
    if (!link.IsBound())
        return false;
    for (uint32 k = 0; k < requestCount; ++k) {
        const TAddressRequest& request = requests[k];
        if (out.size() >= maxCount && !request.searchWhenFull)
            continue;
        // OfferAddressNode: a named node (of an accepted class in group 2) nearer than the
        // radius, with a value field, offered to the nearest-N list.
        TMapObject scratch;
        uint32 tileId = 0;
        const CNodeSectionReader::TNodeCallback offer([&](TDrawNode& node, uint32 group) {
            if (node.flags < 0x1000)
                return true;
            if (group == 2 && !request.classes.empty() &&
                request.classes.find(node.A) == request.classes.end())
                return true;
            const uint32 d = static_cast<uint32>(ApproxDistance(V(position), V(node.pos)));
            if (d >= radius)
                return true;
            scratch.objectId = ValueField(node);
            if (scratch.objectId == 0xFFFFFFFFu)
                return true;
            scratch.distance = d;
            scratch.nameOffset = static_cast<uint32>(node.GetNameId(0));
            scratch.tileId = tileId;
            scratch.position = node.pos;
            scratch.kind = node.kind == 11 || node.kind == 12 ? 4u : node.kind == 14 ? 16u : 2u;
            PushNearestResult(out, maxCount, scratch);
            return true;
        });
        for (uint64 i = 0; i < order.size(); ++i) {
            const uint32 tile = order[i].tileId;
            if (out.size() >= maxCount) {
                // The list is full: a tile whose nearest possible point lies beyond the
                // farthest kept result cannot improve it, nor can any later tile.
                const double units =
                    std::sqrt(static_cast<double>(order[i].distance)) - halfDiagonal;
                if (units > 0 && UnitsToMetresLowerBound(position, units) > out[0].distance)
                    break;
            }
            TTileHeader header;
            bool found = false;
            if (!HeaderOf(tile, header, found))
                continue;
            tileId = tile;
            if ((request.flags & 0x16) && (header.m_Flags & 0x08)) {
                const uint32 size = header.m_Sizes[3];
                if (!buffer.Resize(size ? size : 1))
                    return false;
                const int32 got = m_Reader->ReadMapData(tile, 0, buffer.Get(), size, KMapDataNodes,
                                                        m_Customization);
                if (got <= 0) {
                    ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
                    return false;
                }
                if (!nodes.EnumerateTileNodes(header, buffer.Get(), static_cast<uint32>(got),
                                              m_Customization, offer,
                                              (static_cast<uint32>(request.flags) >> 1) & 0xB)) {
                    ZP_LOG(Log::Error, "<%s><%s> Tile %u cities cannot be read! ", "DBTools", fn,
                           tile);
                    return false;
                }
            }
            if ((request.flags & 1) && (header.m_Flags & 0x40)) {
                TLinkSection section(*m_Reader, GetRouteScratch());
                if (!section.Read(tile, header, m_Customization)) {
                    ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
                    return false;
                }
                TLinkAllData& l = link.Get();
                uint32 offset = 0;
                for (uint64 n = 0; n < section.Count(); ++n) {
                    const int32 bytes =
                        section.ReadDraw(offset, l, 0xC22, m_Customization, m_SpeedProfile);
                    if (bytes <= 0) {
                        ZP_LOG(Log::Error,
                               "<%s><%s> Link draw record at offset %u and tile %u could not be "
                               "read !",
                               "DBTools", fn, offset, tile);
                        return false;
                    }
                    offset += static_cast<uint32>(bytes);
                    if (l.dwAdminRef == 0xFFFFFFFFu || l.nNumPoints < 1 ||
                        (!request.classes.empty() &&
                         request.classes.find(l.nbLinkDrawType) == request.classes.end()))
                        continue;
                    // The nearest point in packed coordinates, the first of equally near ones.
                    const WgsPoint nearest = W(Geometry2D<int32>::DistanceToPolyline(
                        reinterpret_cast<const Vec2<int32>*>(l.pPoints),
                        static_cast<uint32>(l.nNumPoints), V(position)));
                    const uint32 d = static_cast<uint32>(ApproxDistance(
                        V(position), l.nNumPoints == 1 ? V(l.pPoints[0]) : V(nearest)));
                    if (d >= radius)
                        continue;
                    TMapObject street;
                    street.linkId = l.dwUniqueLinkID;
                    street.tileId = tile;
                    street.distance = d;
                    street.position = l.nNumPoints == 1 ? l.pPoints[0] : nearest;
                    street.objectId = l.dwAdminRef;
                    street.nameOffset = l.dwNameOffset;
                    street.kind = 1;
                    PushNearestResult(out, maxCount, street);
                }
            }
        }
    }
    SortByDistance(out);
    return true;
}

} // namespace DBTools
