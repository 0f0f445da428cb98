// Detailed link paths to the composed (UF) links that contain them, and map header values.

#include "DBTools/UFUtils.h"

#include "DBToolsMatchInternal.h"

#include "Platform/STL/stl_set.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

// Route classes 3 to 253 belong to no composed link; 0 to 2 to one of the upper routing level,
// 254 and 255 (a composed record's complemented table) to one in the link's own tile.
bool OutsideComposed(uint8 routeClass)
{
    return routeClass >= 3 && routeClass <= 253;
}

} // namespace

void CDBTools::ConvertLinksToUFLinks(const deque<uint64>& links, deque<uint64>& ufLinks)
{
    CUFUtils utils;
    if (!utils.SetInfo(this) || !m_Reader || !m_Reader->GetBaseValues())
        return;
    TRouteHolder holder(m_Reader);
    if (!holder.IsBound())
        return;
    TLinkRoutingData& r = holder.Get();
    const uint32 limit = m_Reader->GetBaseValues()->m_UFDataLimit;

    // The composed link r names, when r relates to it and it goes on at the end r is travelled
    // towards: appended, true.
    auto offer = [&](uint32 tile, bool digitised) -> bool {
        if (r.dwUnifiedId == -1)
            return false;
        uint64 uf = LinkKey(tile, static_cast<uint32>(r.dwUnifiedId));
        if (r.nbRouteClass < 254)
            ToUpperLevelTile(tile, uf);
        bool isFirst = false, continues = false;
        if (!utils.GetLinkUFRelationship(r, digitised, uf, isFirst, continues) || !continues)
            return false;
        ufLinks.push_back((uf >> 32) << 32 |
                          (static_cast<uint32>(r.dwUnifiedId) << 1 | (isFirst ? 0u : 1u)));
        return true;
    };

    bool inRun = false;
    for (uint64 id : links) {
        const uint32 tile = static_cast<uint32>(id >> 32);
        const uint32 offset = static_cast<uint32>(id) >> 1;
        bool digitised = (id & 1) == 0;
        if (!ReadLinkRouteData(r, LinkKey(tile, offset)) || r.dwLinkTileId == 0xFFFFFFFFu)
            continue;
        if (OutsideComposed(r.nbRouteClass)) {
            inRun = false;
            continue;
        }
        if (offer(tile, digitised)) {
            inRun = true;
            continue;
        }
        if (inRun)
            continue;
        // The path starts inside a composed link: walk back against travel to the component
        // where it begins. A link met twice ends the walk as running out of steps does (a
        // damaged connection cycle cannot loop).
        set<uint64> seen;
        seen.insert(LinkKey(tile, offset));
        uint32 prevTile = tile, prevOffset = offset;
        bool ended = false;
        for (uint32 step = 0; step + 1 < limit; ++step) {
            const uint32 n1 = r.nbStartConnections, total = ConnectionCount(r);
            const uint32 from = digitised ? 0 : (n1 < total ? n1 : total);
            const uint32 count = digitised ? (n1 < total ? n1 : total) : total - from;
            int32 pick = -1;
            for (uint32 k = from; k < from + count; ++k)
                if (!OutsideComposed(r.aConnections[k].nbExtra)) {
                    pick = static_cast<int32>(k);
                    break;
                }
            if (pick < 0) {
                ended = true;
                break;
            }
            const TLinkConnection next = r.aConnections[pick];
            if (!seen.insert(LinkKey(next.dwTileId, next.dwRef)).second)
                break;
            if (!ReadLinkRouteData(r, LinkKey(next.dwTileId, next.dwRef)) ||
                r.dwLinkTileId == 0xFFFFFFFFu) {
                ended = true;
                break;
            }
            const int32 at = FindConnection(r, 0, ConnectionCount(r), prevOffset, prevTile);
            if (at < 0) {
                ended = true;
                break;
            }
            // the path's link lies at this one's end: this one is travelled digitised
            digitised = static_cast<uint32>(at) >= r.nbStartConnections;
            prevTile = next.dwTileId;
            prevOffset = next.dwRef;
            if (offer(next.dwTileId, digitised))
                break;
        }
        if (!ended)
            inRun = true;
    }
}

void CDBTools::GetMapHeaderValues(uint32 map, uint32 index, uint32& first, uint32& second,
                                  uint32& region)
{
    first = second = region = 0;
    if (!m_Reader || map >= m_Reader->GetMapHeaderCount() || index >= 2 * kMaxMapParts + 2)
        return;
    const TMapEntry& entry = m_Reader->GetMapHeader(map);
    auto word = [index](const TMapPartTable& t) -> uint32 {
        if (index < kMaxMapParts)
            return t.m_PartOffset[index];
        if (index < 2 * kMaxMapParts)
            return t.m_PartSize[index - kMaxMapParts];
        return index == 2 * kMaxMapParts ? t.m_Start : t.m_Total;
    };
    first = word(entry.m_Tables[0]);
    second = word(entry.m_Tables[1]);
    region = entry.m_Region;
}

} // namespace DBTools
