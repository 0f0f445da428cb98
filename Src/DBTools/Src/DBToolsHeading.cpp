// Heading queries (the nearest link running in a heading range, the street name ahead) and the
// nearest-link lists of the path search and the offline search.

#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

#include <cmath>
#include <cstring>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Copies a link record into one with its own point buffer (points cut to its capacity).
void CopyLink(TLinkAllData& to, const TLinkAllData& from)
{
    WgsPoint* points = to.pPoints;
    const uint32 capacity = to.dwPointCapacity;
    to = from;
    to.pPoints = points;
    to.dwPointCapacity = capacity;
    uint32 n = from.nNumPoints > 0 ? static_cast<uint32>(from.nNumPoints) : 0;
    if (!points)
        n = 0;
    n = n < capacity ? n : capacity;
    if (n)
        std::memcpy(points, from.pPoints, n * sizeof(WgsPoint));
    to.nNumPoints = static_cast<int32>(n);
}

// Heading of a local segment in whole degrees [0, 360), rounded half up; false for equal points.
bool LocalHeading(const Vec2<int32>& a, const Vec2<int32>& b, int32& out)
{
    const int64 dx = static_cast<int64>(b.x) - a.x, dy = static_cast<int64>(b.y) - a.y;
    double h;
    if (dx == 0 && dy == 0)
        return false;
    if (dx == 0)
        h = dy > 0 ? 0.0 : 180.0;
    else if (dy == 0)
        h = dx > 0 ? 90.0 : -90.0;
    else
        h = std::atan2(static_cast<double>(dx), static_cast<double>(dy)) * 180.0 / kPi;
    if (h < 0)
        h += 360.0;
    out = DoubleToInt<int32>(std::floor(h + 0.5)) % 360;
    return true;
}

bool StreetClass(uint8 type)
{
    return (type >= 1 && type <= 6) || (type >= 9 && type <= 13) || type == 18 || type == 24;
}

// 90 - atan2(dy, dx) in degrees on packed coordinates, [0, 360).
double CompassBearing(const WgsPoint& from, const WgsPoint& to)
{
    double z = 90.0 - std::atan2(double(to.y) - from.y, double(to.x) - from.x) * 180.0 / kPi;
    return z < 0 ? z + 360.0 : z;
}

} // namespace

bool CDBTools::FindNearestLinkInHeading(const WgsPoint& position, TLinkAllData& out,
                                        int32 searchFlags, uint32 requiredDrawFlags, uint32 radius,
                                        int32 headingLow, int32 headingHigh)
{
    if (!m_Reader)
        return false;
    const TSearchMasks masks = MasksFromSearchFlags(searchFlags);
    const int32 low = headingLow < headingHigh ? headingLow : headingHigh;
    const int32 high = headingLow < headingHigh ? headingHigh : headingLow;
    auto inRange = [&](int32 h) { return low <= h && h < high; };
    out.dwUniqueLinkID = 0;
    out.dwSquare = 0;
    uint32 best = 2147483647u;
    WgsPoint segmentA, segmentB;
    const TLinkCallback evaluate([&](TLinkAllData& link, TSearchInfo& info) -> bool {
        if ((link.dwDrawFlags & requiredDrawFlags) != requiredDrawFlags ||
            (link.dwRouteFlags & masks.mode) || (link.dwDrawFlags & masks.excludedDrawFlags) ||
            link.nbLinkDrawType == masks.excludedDrawType || !LinkTouchesRect(link, 1, info.rect))
            return true;
        const int32 points = link.nNumPoints;
        bool gave = false;
        WgsPoint matched;
        WgsPoint a0, b0;
        for (int32 i = 1; i < points; ++i) {
            const WgsPoint& pa = link.pPoints[i - 1];
            const WgsPoint& pb = link.pPoints[i];
            const Vec2<int32> a = m_Scale.ToLocal(V(pa)), b = m_Scale.ToLocal(V(pb));
            int32 h = 0;
            if (!LocalHeading(a, b, h))
                continue;
            const int32 reverse = (h + 180) % 360;
            bool qualifies;
            if (link.dwRouteFlags & 1)
                qualifies = inRange(h);
            else if (link.dwRouteFlags & 2)
                qualifies = inRange(reverse);
            else
                qualifies = inRange(h) || inRange(reverse);
            if (!qualifies)
                continue;
            const Vec2<int32> q = ProjectOnSegment(a, b, info.localPosition);
            const uint32 u = LocalDistance(q, info.localPosition);
            if (u >= best)
                continue;
            best = u;
            gave = true;
            a0 = pa;
            b0 = pb;
            if (i == 1 && q == a)
                matched = link.pPoints[0];
            else if (i == points - 1 && q == b)
                matched = link.pPoints[points - 1];
            else {
                const uint32 m = LocalDistance(q, a), o = LocalDistance(a, b);
                matched = InterpolatePacked(pa, pb, o ? static_cast<float>(m) / o : 0.f);
            }
        }
        if (gave) {
            CopyLink(out, link);
            out.ptQuery = matched;
            segmentA = a0;
            segmentB = b0;
        }
        return true;
    });
    const bool ok = CollectLinks(position, evaluate, radius, 0xC02);
    if (out.dwSquare != 0)
        out.dQuery2 = SegmentBearing(segmentA, segmentB);
    return ok;
}

bool CDBTools::GetStreetNameInHeading(const WgsPoint& position, float heading, float maxAngle,
                                      float radius, StringW& name)
{
    name.Set(u"");
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const double perUnit = values.m_MetresPerUnit > 0 ? values.m_MetresPerUnit : 0.5;
    int32 rect[4];
    LocalRectToPacked(m_Scale.ToLocal(V(position)), DoubleToInt<int32>(radius / perUnit + 0.5),
                      rect);
    if (rect[0] == rect[2] || rect[1] == rect[3])
        return false;
    qttools::TTileRect r{rect[0] - 700, rect[1] - 700, rect[2] + 700, rect[3] + 700};
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, true, values.m_MaxLevel))
        return false;
    TLinkHolder holder(m_Reader);
    TRouteHolder route(m_Reader);
    if (!holder.IsBound() || !route.IsBound())
        return false;
    TLinkAllData& link = holder.Get();
    for (uint64 t = 0; t < m_TileIds.size(); ++t) {
        const uint32 tile = m_TileIds[t];
        TTileHeader header;
        bool found = false;
        if (!HeaderOf(tile, header, found) || !header.HasSection(6)) {
            if (m_Reader->StopOnMissingTile())
                return false;
            continue;
        }
        TLinkSection section(*m_Reader, GetRouteScratch());
        if (!section.Read(tile, header, m_Customization))
            return false;
        uint32 offset = 0;
        for (uint64 k = 0; k < section.Count(); ++k) {
            const int32 bytes =
                section.ReadDraw(offset, link, 0x1423, m_Customization, m_SpeedProfile);
            if (bytes <= 0 || !ReadLinkRouteData(route.Get(), LinkKey(tile, offset)))
                return false;
            offset += static_cast<uint32>(bytes);
            if (!LinkTouchesRect(link, 1, rect) || link.nNumPoints < 2 ||
                !StreetClass(link.nbLinkDrawType) || link.vNames.empty())
                continue;
            float bestAngle = maxAngle;
            for (int32 i = 0; i < link.nNumPoints; ++i) {
                const WgsPoint& p = link.pPoints[i];
                const double dist = ApproxDistance(V(position), V(p));
                const double z = CompassBearing(position, p);
                const double s = i == 0 ? CompassBearing(p, link.pPoints[1])
                                        : CompassBearing(link.pPoints[i - 1], p);
                double a = std::fabs(z - s);
                while (a > 90.0)
                    a = std::fabs(180.0 - a);
                double tt =
                    heading * s <= 0 ? std::fabs(heading) + std::fabs(s) : std::fabs(heading - s);
                while (tt > 90.0)
                    tt = std::fabs(180.0 - tt);
                if (tt <= maxAngle && dist * std::sin(a * kPi / 180.0) <= radius &&
                    tt < bestAngle) {
                    name.Set(link.vNames[0].strName.GetPtr());
                    bestAngle = static_cast<float>(tt);
                }
            }
        }
    }
    return name.GetLength() != 0;
}

namespace {

// The nearest point of a link to the local position (the later segment wins ties), distance in
// metres; false for a link without segments.
bool NearestOnLink(const LocalScale& scale, const TLinkAllData& link, const Vec2<int32>& p,
                   CDBTools::TMapObject& r)
{
    uint32 best = 0xFFFFFFFFu;
    uint64 total = 0, along = 0;
    bool any = false;
    for (int32 i = 1; i < link.nNumPoints; ++i) {
        const Vec2<int32> a = scale.ToLocal(V(link.pPoints[i - 1]));
        const Vec2<int32> b = scale.ToLocal(V(link.pPoints[i]));
        const Vec2<int32> q = ProjectOnSegment(a, b, p);
        const uint32 d = LocalDistance(q, p), m = LocalDistance(q, a), h = LocalDistance(a, b);
        if (d <= best) {
            best = d;
            any = true;
            r.linkId = link.dwUniqueLinkID;
            r.tileId = link.dwSquare;
            r.uiSegment = static_cast<uint32>(i - 1);
            r.position = W(q); // local units here
            r.drawType = link.nbLinkDrawType;
            r.heading = SegmentBearing(link.pPoints[i - 1], link.pPoints[i]);
            along = total + m;
        }
        total += h;
    }
    if (!any)
        return false;
    r.fraction = total ? static_cast<double>(along) / static_cast<double>(total) : 0.0;
    r.distance = HalfUp(best);
    return true;
}

} // namespace

bool CDBTools::FindStartLinks(const WgsPoint& position, uint32 radius, uint32 maxCount,
                              vector<TMapObject>& out)
{
    if (!m_Reader || !out.reserve(static_cast<uint64>(maxCount) + 1))
        return false;
    uint8 limit = 7;
    TMapObject major;
    bool haveMajor = false;
    const TLinkCallback evaluate([&](TLinkAllData& link, TSearchInfo& info) -> bool {
        TMapObject r;
        if (!NearestOnLink(m_Scale, link, info.localPosition, r))
            return true;
        const uint8 type = link.nbLinkDrawType;
        if (type == 5 || type > limit) {
            if (LinkTouchesRect(link, 1, info.rect) && maxCount)
                PushNearestResult(out, maxCount, r);
            return true;
        }
        // the most important road class around: any distance
        if (type == limit) {
            if (!haveMajor || r.distance < major.distance) {
                major = r;
                haveMajor = true;
            }
        } else {
            major = r;
            haveMajor = true;
            limit = type;
        }
        return true;
    });
    if (!CollectLinks(position, evaluate, radius, 0xC02))
        return false;
    if (haveMajor)
        out.push_back(major);
    return true;
}

bool CDBTools::FindNearestAddressLinks(const WgsPoint& position, uint32 radius, uint32 maxCount,
                                       vector<TMapObject>& out)
{
    if (!m_Reader || !out.reserve(static_cast<uint64>(maxCount) + 1))
        return false;
    const TLinkCallback evaluate([&](TLinkAllData& link, TSearchInfo& info) -> bool {
        if (link.dwNameOffset == 0xFFFFFFFFu || !LinkTouchesRect(link, 1, info.rect))
            return true;
        TMapObject r;
        if (!NearestOnLink(m_Scale, link, info.localPosition, r))
            return true;
        r.nameOffset = link.dwNameOffset;
        if (maxCount)
            PushNearestResult(out, maxCount, r);
        return true;
    });
    return CollectLinks(position, evaluate, radius, 0xC03);
}

} // namespace DBTools
