// Link chains (the stretch of road between two branchings), upper-level tiles and local
// squares.

#include "DBToolsMatchInternal.h"

#include "Platform/STL/stl_set.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

bool CDBTools::ToUpperLevelTile(uint32 tileId, uint64& linkId)
{
    const CMapBaseValues* values = m_Reader ? m_Reader->GetBaseValues() : nullptr;
    qttools::TTileXY xy;
    if (!values || !qttools::DecodeTileId(tileId, xy))
        return true;
    const uint32 shift = values->m_UFLevelShift;
    const uint32 level = values->m_MaxLevel >= shift ? values->m_MaxLevel - shift : 0;
    const uint32 d = xy.level >= level ? xy.level - level : 0;
    const uint32 upper = qttools::MakeTileId(xy.column >> d, xy.row >> d, xy.level - d);
    linkId = static_cast<uint64>(upper) << 32 | static_cast<uint32>(linkId);
    return true;
}

void CDBTools::GetLocalSquare(const WgsPoint& point, int32 halfSide, bool isWgs, int32 rect[4])
{
    const Vec2<int32> p = isWgs ? m_Scale.ToLocal(V(point)) : V(point);
    const Vec2<int32> a = m_Scale.FromLocal(Vec2<int32>(p.x - halfSide, p.y - halfSide));
    const Vec2<int32> b = m_Scale.FromLocal(Vec2<int32>(p.x + halfSide, p.y + halfSide));
    rect[0] = a.x < b.x ? a.x : b.x;
    rect[1] = a.y < b.y ? a.y : b.y;
    rect[2] = a.x < b.x ? b.x : a.x;
    rect[3] = a.y < b.y ? b.y : a.y;
}

namespace {

// Closed for travel in the digitised direction (one-way state bit value 2), or against it (1).
bool Closed(const TLinkRoutingData& r, bool digitised)
{
    return (r.dwRouteFlags & (digitised ? 2u : 1u)) != 0;
}

} // namespace

bool CDBTools::WalkLinkChain(uint64 linkId, uint32 direction, uint32 walks,
                             const TChainCallback& callback)
{
    TRouteHolder holder(m_Reader);
    if (!holder.IsBound())
        return false;
    TLinkRoutingData& r = holder.Get();
    if (!ReadLinkRouteData(r, linkId) || r.dwLinkTileId == 0xFFFFFFFFu)
        return false;
    bool digitised;
    if ((direction & 1) && !Closed(r, true))
        digitised = true;
    else if ((direction & 2) && !Closed(r, false))
        digitised = false;
    else
        return true;
    const uint32 startTile = r.dwLinkTileId, startOffset = r.dwLinkOffset;
    // Every link is reported once: a ring ends where it began, a damaged cycle of connections
    // ends at its first repeated link (so a walk never runs past the links it read).
    set<uint64> seen;
    // One walk: travel (downstream) or against it (upstream) from the start link. The walking
    // direction of a link is `walking`; its travel direction the same downstream, the opposite
    // upstream.
    auto walk = [&](bool downstream, bool reportStart) -> bool {
        if (!ReadLinkRouteData(r, linkId))
            return false;
        bool walking = downstream ? digitised : !digitised;
        bool first = true;
        for (;;) {
            const uint64 key = LinkKey(r.dwLinkTileId, r.dwLinkOffset);
            const bool travelDigitised = downstream ? walking : !walking;
            if (Closed(r, travelDigitised))
                return true;
            if (!first || reportStart) {
                if (!seen.insert(key).second)
                    return true; // round once
                if (!callback(r, downstream, walking))
                    return true;
            } else {
                seen.insert(key);
            }
            first = false;
            // On only through an end with exactly one connection.
            const uint32 n1 = r.nbStartConnections, total = ConnectionCount(r);
            const uint32 from = walking ? (n1 < total ? n1 : total) : 0;
            const uint32 count = walking ? total - from : (n1 < total ? n1 : total);
            if (count != 1)
                return true;
            const TLinkConnection next = r.aConnections[from];
            const uint32 offset = r.dwLinkOffset, tile = r.dwLinkTileId;
            if (next.dwRef == startOffset && next.dwTileId == startTile &&
                seen.count(LinkKey(next.dwTileId, next.dwRef)))
                return true; // the start link comes round again
            if (!ReadLinkRouteData(r, LinkKey(next.dwTileId, next.dwRef)) ||
                r.dwLinkTileId == 0xFFFFFFFFu)
                return true;
            const uint32 nn1 = r.nbStartConnections, ntotal = ConnectionCount(r);
            const int32 at = FindConnection(r, 0, ntotal, offset, tile);
            if (at < 0)
                return !downstream ? false : true; // no way back: the upstream walk ends the call
            walking = static_cast<uint32>(at) < nn1;
        }
    };
    bool reported = false;
    if (walks & 1) {
        walk(true, true);
        reported = true;
    }
    if (walks & 2)
        walk(false, !reported);
    return true;
}

bool CDBTools::CollectLinkChain(uint64 linkId, uint32 direction, uint32 walks, deque<uint64>& chain,
                                uint32& length)
{
    return WalkLinkChain(
        linkId, direction, walks,
        TChainCallback([&](const TLinkRoutingData& link, bool downstream, bool digitised) {
            return AppendChainLink(chain, length, link, downstream, digitised);
        }));
}

bool CDBTools::GetAdminAreaNames(uint32 ref, uint32 tileId,
                                 const shared_ptr<TAdminNameReceiver>& receiver, uint16 wanted)
{
    if (!receiver || !receiver->onName || !m_Reader)
        return false;
    StringW name;
    uint16 country = 0;
    uint16 levels = 0x7F; // in: every level asked for; out: the levels the record has
    if (!m_Reader->LoadAdminArea(tileId, ref, name, country, levels, nullptr, nullptr,
                                 m_Customization))
        return false;
    // The level names follow the first character, separated by CR, from level bit 16 down.
    const wchar16* text = name.GetPtr();
    const uint32 length = name.GetLength();
    uint32 pos = 1;
    for (uint32 bit = 16; bit != 0 && pos <= length; bit >>= 1) {
        uint32 end = pos;
        while (end < length && text[end] != u'\r')
            ++end;
        if ((wanted & bit) && (levels & bit))
            receiver->onName(bit, StringW(text + pos, end - pos));
        pos = end + 1;
    }
    return true;
}

} // namespace DBTools
