// The nearest link of one position: three candidates by usability (preferred, usable, unusable),
// searched in growing passes, then one chosen by the class rules.

#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

constexpr uint32 kEmpty = 0xFFFFFFFFu;

// The link's type for the candidates: 0 preferred, 1 usable, 2 unusable (a mode bit, or every
// connected link has one). False when a routing record cannot be read.
bool LinkType(CDBTools& tools, TLinkRoutingData& route, const TLinkAllData& link,
              const CDBTools::TSearchMasks& masks, int32& type, uint32& ownFlags, const char* fn)
{
    auto read = [&](uint32 tile, uint32 offset) {
        if (tools.ReadLinkRouteData(route, LinkKey(tile, offset)))
            return true;
        ZP_LOG(Log::Error,
               "<%s><%s> Link route record at offset %u and tile %u could not be read !", "DBTools",
               fn, offset, tile);
        return false;
    };
    if (!read(link.dwSquare, link.dwUniqueLinkID))
        return false;
    ownFlags = route.dwRouteFlags;
    if (route.dwRouteFlags & masks.preferred) {
        type = 0;
        return true;
    }
    if (route.dwRouteFlags & masks.mode) {
        type = 2;
        return true;
    }
    const uint32 n = static_cast<uint32>(route.nbStartConnections) + route.nbEndConnections;
    TLinkConnection connections[kLinkMaxConnections];
    for (uint32 i = 0; i < n && i < kLinkMaxConnections; ++i)
        connections[i] = route.aConnections[i];
    type = 2;
    for (uint32 i = 0; i < n && i < kLinkMaxConnections; ++i) {
        if (!read(connections[i].dwTileId, connections[i].dwRef))
            return false;
        if (!(route.dwRouteFlags & masks.mode)) {
            type = 1;
            break;
        }
    }
    return true;
}

} // namespace

int32 CDBTools::ChooseMapObjectType(uint32 g, const TMapObject candidates[3], uint32 preferred,
                                    bool unclassified)
{
    const uint32 l0 = candidates[0].distance, l1 = candidates[1].distance,
                 l2 = candidates[2].distance;
    if (unclassified)
        return l0 == kEmpty ? -1 : 0;
    if (g == l0)
        return 0;
    if (g == l1)
        return (l0 != kEmpty && l0 - g <= 20) ? 0 : 1;
    const TMapObject& c2 = candidates[2];
    if (c2.drawType != 22 && (preferred & 0x40) && (c2.attributes & 0x10) &&
        static_cast<uint64>(l2) + 20 < l0 && l0 > 20 && l1 > 20)
        return 2;
    if (l0 != kEmpty && l0 - g <= 100)
        return (l1 == kEmpty || l1 - g > 100) ? 0 : (l0 > static_cast<uint64>(l1) + 20 ? 1 : 0);
    return (l1 != kEmpty && l1 - g <= 100) ? 1 : 2;
}

bool CDBTools::FindNearestMapObjects(const WgsPoint& position, TLinkAllData* out, int32& distance,
                                     int32& segment, uint16 readFlags, int32 searchFlags,
                                     uint32 radius, const TLinkFilter& filter)
{
    if (!m_Reader || !out)
        return false;
    TMapObject candidates[3];
    distance = 2147483647;
    segment = 2147483647;
    uint32 best = 2147483647u; // local units during the walk
    const TSearchMasks masks = MasksFromSearchFlags(searchFlags);
    // Routing records are read only to classify links (not with search flags -1).
    TRouteHolder routeHolder(searchFlags != -1 ? m_Reader : zp::shared_ptr<CDBReader>());
    if (searchFlags != -1 && !routeHolder.IsBound())
        return false;
    TLinkRoutingData* route = searchFlags != -1 ? &routeHolder.Get() : nullptr;
    const char* fn = "CDBTools::FindNearestMapObjects";
    // With a radius nothing beyond it is a match (the walked square's corners reach further).
    const uint64 limit = radius ? static_cast<uint64>(radius) * 2 : 0xFFFFFFFFull;

    const TLinkCallback evaluate([&](TLinkAllData& link, TSearchInfo& info) -> bool {
        if ((link.dwDrawFlags & masks.excludedDrawFlags) ||
            link.nbLinkDrawType == masks.excludedDrawType || (filter && !filter(link, nullptr)))
            return true;
        if (!LinkTouchesRect(link, 1, info.rect))
            return true;
        int32 type = 0;
        uint32 attributes = 0; // read only when classifying
        if (route && !LinkType(*this, *route, link, masks, type, attributes, fn))
            return false;
        TMapObject& current = candidates[type];
        uint64 total = 0, along = 0;
        bool accepted = false;
        for (int32 i = 1; i < link.nNumPoints; ++i) {
            const WgsPoint& pa = link.pPoints[i - 1];
            const WgsPoint& pb = link.pPoints[i];
            const Vec2<int32> a = m_Scale.ToLocal(V(pa)), b = m_Scale.ToLocal(V(pb));
            const Vec2<int32> q = ProjectOnSegment(a, b, info.localPosition);
            const uint32 m = LocalDistance(q, a), h = LocalDistance(a, b);
            const uint32 l = LocalDistance(q, info.localPosition);
            const uint64 sumBefore = total;
            total += h;
            if (l > current.distance || l > limit)
                continue;
            TMapObject c = current;
            c.linkId = link.dwUniqueLinkID;
            c.tileId = link.dwSquare;
            c.uiSegment = static_cast<uint32>(i - 1);
            c.distance = l;
            c.position = InterpolatePacked(pa, pb, h ? static_cast<float>(m) / h : 0.f);
            c.attributes = attributes;
            c.drawType = link.nbLinkDrawType;
            c.heading = SegmentBearing(pa, pb);
            c.side = SideOf(pa, pb, position);
            if (filter && !filter(link, &c))
                continue;
            current = c;
            best = l < best ? l : best;
            along = sumBefore + m;
            accepted = true;
        }
        if (accepted)
            current.fraction =
                total ? static_cast<double>(along) / static_cast<double>(total) : 0.0;
        return true;
    });

    const uint32 step = radius ? radius : 100;
    const uint32 passes = radius ? 1 : 50;
    // The passes walk the same tiles again: without a filter (which may look at the whole
    // record) the tiles decoded by an earlier pass are taken from the query's memo.
    TLinkMemo memo;
    auto walk = [&](uint32 metres) {
        return filter ? CollectLinks(position, evaluate, metres, 0xC02)
                      : CollectLinksMemo(position, evaluate, metres, 0xC02, memo);
    };
    for (uint32 k = 1; k <= passes; ++k) {
        if (!walk(k * step))
            return false;
        if (best < 2147483647u) {
            // The walk covers a square of half side k x step metres: a link found in its
            // corner may lie farther than one just outside its side. One more walk over the
            // circle of the found distance sees every nearer link.
            const uint64 side = static_cast<uint64>(k) * step * 2;
            if (!radius && best > side && !walk(HalfUp(best) + 1))
                return false;
            break;
        }
    }
    if (best >= 2147483647u)
        return true;

    const int32 t = ChooseMapObjectType(best, candidates, masks.preferred, searchFlags == -1);
    if (t < 0)
        return true; // classification off and no candidate of type 0: distance stays unset
    const TMapObject& chosen = candidates[t];
    if (m_Reader->ReadLinkDraw(chosen.tileId, chosen.linkId, *out, readFlags, m_Customization,
                               m_SpeedProfile) <= 0) {
        ZP_LOG(Log::Error, "<%s><%s> Route record at offset %i and tile %i could not be read! ",
               "DBTools", fn, static_cast<int32>(chosen.linkId), static_cast<int32>(chosen.tileId));
        return false;
    }
    out->ptQuery = chosen.position;
    out->dQuery1 = chosen.fraction;
    out->dQuery2 = chosen.heading;
    out->nQuerySide = chosen.side;
    out->dwQueryTile = chosen.tileId;
    out->dwUniqueLinkID = chosen.linkId;
    if (!(chosen.uiSegment < static_cast<uint32>(out->nNumPoints)))
        ZP_LOG(Log::Error, "<%s><%s> Assertion failed: %s", "DBTools", fn,
               "vMapObjects[nMOType].uiSegment < pLinkAllData->nNumPoints");
    segment = static_cast<int32>(chosen.uiSegment);
    distance = static_cast<int32>(HalfUp(best)); // the best distance, not the chosen one's
    return true;
}

} // namespace DBTools
