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
        // The composed route record read (ReadUFRutData) is not in the reader yet.
        ZP_LOG(Log::Error, "<%s><%s> UF Route record at index %u and tile %u could not be read! ",
               "DBTools", fn, index, tile);
        return false;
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
    return m_Reader->ReadLinkDraw(tileId, linkOffset, out, readFlags, m_Customization,
                                  m_SpeedProfile) > 0;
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
