// Waypoint matching and link collection over tile lists, and the geometry pieces the route
// geometry matchers share.

#include "DBToolsMatchInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Threads/Chronometer.h"
#include "Platform/Utils/Log.h"

#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

// --- shared geometry ---

void UnitsPerMetre(const WgsPoint& p, double& alongX, double& alongY)
{
    const double latitude = static_cast<double>(p.y) / 3200000.0 * 3.14159265358979323846 / 180.0;
    const double c = std::cos(latitude);
    alongY = kUnitsPerMetre;
    // Near the poles the longitude scale is capped (a tile listing there stays finite).
    alongX = kUnitsPerMetre / (c > 0.01 ? c : 0.01);
}

int32 MetresToUnits(const WgsPoint& p, double metres)
{
    double x = 0, y = 0;
    UnitsPerMetre(p, x, y);
    return DoubleToIntRound<int32>(metres * (x > y ? x : y));
}

TFoot FootOnSegment(const WgsPoint& a, const WgsPoint& b, const WgsPoint& p)
{
    TFoot f;
    const double ax = a.x, ay = a.y;
    const double dx = static_cast<double>(b.x) - ax, dy = static_cast<double>(b.y) - ay;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((p.x - ax) * dx + (p.y - ay) * dy) / len2 : 0.0;
    f.inside = t >= 0.0 && t <= 1.0;
    t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    f.t = t;
    const double fx = ax + dx * t, fy = ay + dy * t;
    const double ex = fx - p.x, ey = fy - p.y;
    f.squared = DoubleToIntRound<uint64>(ex * ex + ey * ey);
    f.point.x = DoubleToIntRound<int32>(fx);
    f.point.y = DoubleToIntRound<int32>(fy);
    return f;
}

double PlanarHeading(const WgsPoint& a, const WgsPoint& b)
{
    return std::atan2(static_cast<double>(b.y) - a.y, static_cast<double>(b.x) - a.x) * 180.0 /
           3.14159265358979323846;
}

double HeadingDifference(double a, double b)
{
    double d = std::fabs(a - b);
    while (d > 360.0)
        d -= 360.0;
    return d > 180.0 ? 360.0 - d : d;
}

uint32 ModeAccessBit(int32 mode)
{
    switch (mode) {
    case 1:
        return 0x200;
    case 2:
        return 0x80;
    case 3:
        return 0x20;
    case 4:
        return 0x08;
    default:
        return 0;
    }
}

bool LinkTilesInRect(CDBTools& tools, const int32 rect[4], vector<uint32>& out)
{
    const auto& reader = tools.GetReader();
    if (!reader || !reader->GetBaseValues())
        return false;
    qttools::TTileRect r{rect[0], rect[1], rect[2], rect[3]};
    return reader->GetTilesInRect(r, out, tools.GetCustomization(), false,
                                  reader->GetBaseValues()->m_MaxLevel);
}

int32 FindConnection(const TLinkRoutingData& r, uint32 first, uint32 n, uint32 offset, uint32 tile)
{
    for (uint32 i = first; i < first + n && i < kLinkMaxConnections; ++i)
        if (ConnectionIs(r, i, offset, tile))
            return static_cast<int32>(i);
    return -1;
}

// --- the queries ---

bool CDBTools::CollectLinks(vector<uint32> tileIds, TTileLinkCallback callback, uint16 readFlags)
{
    const char* fn = "CDBTools::CollectLinks";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    TLinkHolder draw(m_Reader);
    TRouteHolder separate(m_Reader);
    TLinkRoutingData* scratch = GetRouteScratch();
    if (!draw.IsBound() || !separate.IsBound() || !scratch)
        return false;
    // Texts and countries come through the reader's own read, which leaves the section's route
    // scratch alone: then the route record is read on its own.
    const bool ownRouteRead = (readFlags & (kRoadRequestStrings | kRoadRequestCountry)) != 0;
    TSearchInfo info;
    bool failed = false;
    const function<bool, TLinkAllData&> each([&](TLinkAllData& link) {
        TLinkRoutingData* route = scratch;
        if (ownRouteRead) {
            route = &separate.Get();
            if (!ReadLinkRouteData(*route, LinkKey(link.dwSquare, link.dwUniqueLinkID))) {
                ZP_LOG(Log::Error,
                       "<%s><%s> Link draw record at offset %u and tile %u could not be read !",
                       "DBTools", fn, link.dwUniqueLinkID, link.dwSquare);
                failed = true;
                return false;
            }
        }
        route->dwLinkOffset = link.dwUniqueLinkID;
        route->dwLinkTileId = link.dwSquare;
        route->aEndNodes[0] = link.aEndNodes[0];
        route->aEndNodes[1] = link.aEndNodes[1];
        return callback(link, *route, info);
    });
    for (uint64 i = 0; i < tileIds.size(); ++i) {
        bool stop = false;
        info.tileId = tileIds[i];
        if (!WalkTileLinks(tileIds[i], readFlags, draw.Get(), each, fn, stop))
            return false;
    }
    return !failed;
}

bool CDBTools::GetWaypointMatchInfo(const WgsPoint& position, int32 linkOffset, int32 tileId,
                                    float& fraction, float& bearing, WgsPoint& matched, int32& side)
{
    const char* fn = "CDBTools::GetWaypointMatchInfo";
    TLinkHolder holder(m_Reader);
    if (!holder.IsBound() || !GetLinkDrawData(static_cast<uint32>(linkOffset), holder.Get(),
                                              static_cast<uint32>(tileId), 0x002)) {
        ZP_LOG(Log::Error, "<%s><%s> Route record at offset %i and tile %i could not be read! ",
               "DBTools", fn, linkOffset, tileId);
        return false;
    }
    const TLinkAllData& link = holder.Get();
    if (link.nNumPoints < 2) {
        fraction = 0.f;
        return true;
    }
    // Distances in packed units, rounded; the earlier segment keeps a tie (a shared vertex).
    const Vec2<int32> p = V(position);
    int64 best = -1, along = 0, total = 0;
    for (int32 i = 1; i < link.nNumPoints; ++i) {
        const Vec2<int32> a = V(link.pPoints[i - 1]), b = V(link.pPoints[i]);
        const Vec2<int32> f = Geometry2D<int32>::ProjectOnSegment(a, b, p);
        const int64 e = Vec2Int::DistanceRounded(a, f), l = Vec2Int::DistanceRounded(a, b);
        const int64 g = Vec2Int::DistanceRounded(p, f);
        if (best < 0 || g < best) {
            best = g;
            matched =
                l > 0 ? W(Vec2Int::Interpolate(a, b, static_cast<float>(e) / static_cast<float>(l)))
                      : link.pPoints[i - 1];
            bearing = static_cast<float>(SegmentBearing(link.pPoints[i - 1], link.pPoints[i]));
            side = SideOf(link.pPoints[i - 1], link.pPoints[i], position);
            along = total + e;
        }
        total += l;
    }
    fraction = total > 0 ? static_cast<float>(static_cast<double>(along) / total) : 0.f;
    return true;
}

bool CDBTools::GetTilesAroundPosition(const WgsPoint& position, uint32 radius,
                                      vector<uint32>& tileIds)
{
    const int32 h = MetresToUnits(position, radius);
    const int32 rect[4] = {position.x - h, position.y - h, position.x + h, position.y + h};
    return LinkTilesInRect(*this, rect, tileIds);
}

bool CDBTools::GetClosestTranslationLink(const WgsPoint& position, int32 radius,
                                         pair<uint32, uint32>& result)
{
    Chronometer clock;
    clock.Start();
    vector<uint32> tiles;
    if (!GetTilesAroundPosition(position, radius > 0 ? static_cast<uint32>(radius) : 0u, tiles))
        return false;
    uint64 best = 0xFFFFFFFFull;
    const TTileLinkCallback each([&](TLinkAllData& link, TLinkRoutingData&, TSearchInfo&) {
        for (int32 i = 1; i < link.nNumPoints; ++i) {
            const WgsPoint& a = link.pPoints[i - 1];
            const WgsPoint& b = link.pPoints[i];
            // The box test first: no distance for segments farther than 150 units.
            const int32 x0 = a.x < b.x ? a.x : b.x, x1 = a.x < b.x ? b.x : a.x;
            const int32 y0 = a.y < b.y ? a.y : b.y, y1 = a.y < b.y ? b.y : a.y;
            if (position.x < static_cast<int64>(x0) - 150 ||
                position.x > static_cast<int64>(x1) + 150 ||
                position.y < static_cast<int64>(y0) - 150 ||
                position.y > static_cast<int64>(y1) + 150)
                continue;
            const uint64 d = FootOnSegment(a, b, position).squared;
            if (d <= 10000 && d < best) {
                best = d;
                result = pair<uint32, uint32>(link.dwUniqueLinkID, link.dwSquare);
            }
        }
        return true;
    });
    if (!CollectLinks(tiles, each, 0x402))
        return false;
    clock.Stop();
    ZP_LOG(Log::Info, "<%s><%s> Matched first coordinate in %.2lfms", "DBTools",
           "CDBTools::GetClosestTranslationLink", clock.GetTotalTime(1));
    return true;
}

bool CDBTools::GetElevationAtPosition(const WgsPoint& position, uint32 radius, float& elevation,
                                      double& distance, uint64& linkId)
{
    elevation = 0.f;
    distance = 0.0;
    linkId = 0;
    TLinkHolder draw(m_Reader);
    TRouteHolder route(m_Reader);
    if (!draw.IsBound() || !route.IsBound())
        return false;
    int32 metres = 2147483647, segment = -1;
    if (!FindNearestMapObjects(position, &draw.Get(), metres, segment, 0x402, -1, radius,
                               TLinkFilter()) ||
        metres == 2147483647)
        return false;
    const TLinkAllData& link = draw.Get();
    distance = metres;
    linkId = LinkKey(link.dwSquare, link.dwUniqueLinkID);
    const double t = link.dQuery1; // the nearest point's share of the link
    TLinkRoutingData& r = route.Get();
    if (!ReadLinkRouteData(r, linkId) || !r.pElevation || r.unElvSampleCount < 2)
        return false;
    const uint32 count = r.unElvSampleCount;
    if (t <= 0.0) {
        elevation = r.pElevation[0];
        return true;
    }
    if (t >= 1.0) {
        elevation = r.pElevation[count - 1];
        return true;
    }
    const double step = m_Reader->GetBaseValues()->m_ProfileStep;
    if (!(step > 0.0))
        return false;
    const double s = r.dwLength * t;
    const uint32 k = DoubleToInt<uint32>(std::floor(s / step));
    if (k + 1 >= count)
        return false;
    const double f = (s - k * step) / step;
    elevation = static_cast<float>(r.pElevation[k] + (r.pElevation[k + 1] - r.pElevation[k]) * f);
    return true;
}

} // namespace DBTools
