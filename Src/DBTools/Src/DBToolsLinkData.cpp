// Per-link reads by link id: the route record, the draw record, the shape points and the
// projection of a position on a known link.

#include "DBToolsInternal.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

using namespace zp;
using namespace DBReader;

namespace DBTools {

bool CDBTools::ReadLinkRouteData(TLinkRoutingData& out, uint64 linkId)
{
    const char* fn = "CDBTools::ReadLinkRouteData";
    const uint32 tile = static_cast<uint32>(linkId >> 32);
    const uint32 index = static_cast<uint32>(linkId);
    // A tile id without marker bit (0) or the "none" id has no level.
    if (!m_Reader || !m_Reader->GetBaseValues() || tile == 0 || tile == 0xFFFFFFFFu)
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const int32 level = qttools::GetTileLevel(tile);
    if (values.m_UFTableIndex != 0 &&
        level == static_cast<int32>(values.m_MaxLevel) - values.m_UFLevelShift) {
        out.nbDrawType = 0xFF; // composed records store no draw type
        uint32 header[4] = {0, 0, 0, 0};
        if (!m_Reader->FindUFHeader(index & 3u, tile, header)) {
            out.dwLinkOffset = 2147483647u;
            out.dwLinkTileId = 0xFFFFFFFFu;
            return true;
        }
        TUFLocation where;
        where.dwTileId = tile;
        where.dwBaseOffset = header[1];
        if (m_Reader->ReadUFRutData(index & 3u, index >> 2, out, where, m_Customization,
                                    m_SpeedProfile) <= 0) {
            ZP_LOG(Log::Error,
                   "<%s><%s> UF Route record at index %u and tile %u could not be read! ",
                   "DBTools", fn, index, tile);
            return false;
        }
        out.dwLinkOffset = out.dwOffset; // the record offset the UF reader gave
        out.dwLinkTileId = tile;
        out.dwOffset = index;
        return true;
    }
    if (!m_Reader->ReadLinkRoute(tile, index, out, 0x380, m_Customization, m_SpeedProfile)) {
        ZP_LOG(Log::Error, "<%s><%s> Route record at index %u and tile %u could not be read! ",
               "DBTools", fn, index, tile);
        return false;
    }
    if (m_Reader->GetLastReadSucceeded()) {
        out.dwLinkOffset = index;
        out.dwLinkTileId = tile;
    } else {
        out.dwLinkOffset = 2147483647u;
        out.dwLinkTileId = 0xFFFFFFFFu;
    }
    return true;
}

int32 CDBTools::VerifyUFLink(const TLinkRoutingData& link, uint64 linkId)
{
    const char* fn = "CDBTools::VerifyUFLink";
    if (!m_Reader)
        return 0;
    const uint32 kind = static_cast<uint32>(linkId) & 3u;
    const uint32 tile = static_cast<uint32>(linkId >> 32);
    const uint32 index = static_cast<uint32>(linkId) >> 2;
    if (link.nbConnExtra == 0) {
        if (link.nbMaster == 0)
            return 0;
        return m_Reader->HasNextUFHeader(kind, tile) ? 2 : 1;
    }
    TRouteHolder holder(m_Reader);
    if (!holder.IsBound())
        return 0;
    TLinkRoutingData& scratch = holder.Get();
    scratch.nbConnExtra = 1;
    scratch.nbMaster = 0;
    uint32 header[4] = {0, 0, 0, 0};
    bool moved = false;
    while (m_Reader->NextUFHeader(kind, tile, header)) {
        moved = true;
        TUFLocation where;
        where.dwTileId = tile;
        where.dwBaseOffset = header[1];
        if (m_Reader->ReadUFRutData(kind, index, scratch, where, m_Customization, m_SpeedProfile) <=
            0) {
            ZP_LOG(Log::Error,
                   "<%s><%s> UF Route record at index %u and tile %u could not be read! ",
                   "DBTools", fn, index, tile);
            break;
        }
        if (scratch.nbConnExtra == 0)
            break;
    }
    if (moved)
        m_Reader->RewindUFHeader(kind);
    if (scratch.nbConnExtra == 1)
        return 1;
    if (scratch.nbMaster == 0)
        return 0;
    return m_Reader->HasNextUFHeader(kind, tile) ? 2 : 1;
}

uint32 CDBTools::GetUFComponentLinks(uint64 ufLinkId, uint32 dataOffset, uint32 composedTile,
                                     uint32 table, uint64* out)
{
    if (!m_Reader || !out)
        return 0xFFFFFFFFu;
    const int32 count =
        m_Reader->ReadUFComposedData(dataOffset, composedTile, table, out, m_Customization);
    if (count < 0)
        return 0xFFFFFFFFu;
    TRouteHolder holder(m_Reader);
    if (!holder.IsBound())
        return 0xFFFFFFFFu;
    TLinkRoutingData& route = holder.Get();
    if (!ReadLinkRouteData(route, ufLinkId))
        return 0xFFFFFFFFu;
    const uint32 firstDirection = (route.nbUnifiedNibble & 2) ? 0u : 1u;
    uint32 previousTile = 0, previousOffset = 0;
    for (int32 i = 0; i < count; ++i) {
        const uint32 tile = static_cast<uint32>(out[i] >> 32);
        const uint32 offset = static_cast<uint32>(out[i]);
        uint32 direction = firstDirection;
        if (i > 0) {
            if (!ReadLinkRouteData(route, out[i]))
                return 0xFFFFFFFFu;
            // the previous component among the links at this one's start (1) or end (0)
            auto has = [&](uint32 first, uint32 n) {
                for (uint32 k = first; k < first + n && k < kLinkMaxConnections; ++k) {
                    const uint32 t = route.aConnections[k].dwTileId == 0xFFFFFFFFu
                                         ? 0u
                                         : route.aConnections[k].dwTileId;
                    if (route.aConnections[k].dwRef == previousOffset && t == previousTile)
                        return true;
                }
                return false;
            };
            if (has(0, route.nbStartConnections))
                direction = 1;
            else if (has(route.nbStartConnections, route.nbEndConnections))
                direction = 0;
            else
                return 0xFFFFFFFFu;
        }
        out[i] = static_cast<uint64>(tile) << 32 | ((offset << 1) | direction);
        previousTile = tile;
        previousOffset = offset;
    }
    return static_cast<uint32>(count);
}

bool CDBTools::GetLinkDrawData(uint32 linkOffset, TLinkAllData& out, uint32 tileId,
                               uint16 readFlags)
{
    const char* fn = "CDBTools::GetLinkDrawData";
    if (tileId == 0xFFFFFFFFu) {
        ZP_LOG(Log::Error, "<%s><%s> Assertion failed: %s", "DBTools", fn, "false");
        ZP_LOG(Log::Error, "<%s><%s> uiTileID == ZP_UINT_MAX!", "DBTools", fn);
        return false;
    }
    // 0 has no marker bit; level 0 tiles hold no links.
    if (!m_Reader || tileId == 0 || qttools::GetTileLevel(tileId) <= 0)
        return false;
    // Bit 0x2000 asks for the country code: the reader's country request with strings.
    const uint16 request = (readFlags & 0x2000)
                               ? static_cast<uint16>((readFlags & ~0x2000u) | kRoadRequestCountry |
                                                     kRoadRequestStrings)
                               : readFlags;
    if (m_Reader->ReadLinkDraw(tileId, linkOffset, out, request, m_Customization, m_SpeedProfile) <=
        0)
        return false;
    uint32 isoLength = 0;
    while (isoLength < 4 && out.wszCountryISO3[isoLength])
        ++isoLength;
    if ((readFlags & 0x2000) && out.dwAdminRef != 0xFFFFFFFFu && isoLength != 3)
        ZP_LOG(Log::Error, "<%s><%s> Assertion failed: %s", "DBTools", fn,
               "pLinkAllData->wszCountryISO3.GetLength() == 3");
    return true;
}

uint32 CDBTools::ReadLinkPoints(uint32 linkOffset, TLinkAllData& out, uint32 tileId)
{
    if (!out.pPoints || !GetLinkDrawData(linkOffset, out, tileId, 2))
        return 0;
    return static_cast<uint32>(out.nNumPoints);
}

bool CDBTools::ProjectOnLink(const WgsPoint& position, uint64 linkId, TLinkAllData& out,
                             uint32& distance, int32& segment)
{
    if (!GetLinkDrawData(static_cast<uint32>(linkId), out, static_cast<uint32>(linkId >> 32),
                         0x402))
        return false;
    distance = 0xFFFFFFFFu;
    segment = -1;
    const Vec2<int32> p = m_Scale.ToLocal(V(position));
    uint64 total = 0, along = 0;
    for (int32 i = 1; i < out.nNumPoints; ++i) {
        const WgsPoint& pa = out.pPoints[i - 1];
        const WgsPoint& pb = out.pPoints[i];
        const Vec2<int32> a = m_Scale.ToLocal(V(pa)), b = m_Scale.ToLocal(V(pb));
        const Vec2<int32> q = ProjectOnSegment(a, b, p);
        const uint32 m = LocalDistance(q, a), h = LocalDistance(a, b), f = LocalDistance(q, p);
        if (f < distance) {
            distance = f;
            segment = i - 1;
            out.ptQuery = InterpolatePacked(pa, pb, h ? static_cast<float>(m) / h : 0.f);
            out.nQuerySide = SideOf(pa, pb, position);
            out.dQuery2 = SegmentBearing(pa, pb);
            along = total + m;
        }
        total += h;
    }
    out.dQuery1 = total ? static_cast<double>(along) / static_cast<double>(total) : 0.0;
    return true;
}

} // namespace DBTools
