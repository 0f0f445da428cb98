// Queries that return more than one matched link position: distinct link candidates around a
// position, the nearest link of each of several positions, and the re-matching of candidate
// points that nudges points lying nearer to another link.

#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/STL/stl_map.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

uint64 PointKey(const WgsPoint& p)
{
    return static_cast<uint64>(static_cast<uint32>(p.y)) << 32 | static_cast<uint32>(p.x);
}

// The angle at o between the directions to a and b, radians; NaN when one of them is o.
double AngleAt(const WgsPoint& o, const WgsPoint& a, const WgsPoint& b)
{
    const double ax = double(a.x) - o.x, ay = double(a.y) - o.y;
    const double bx = double(b.x) - o.x, by = double(b.y) - o.y;
    const double n = std::sqrt(ax * ax + ay * ay) * std::sqrt(bx * bx + by * by);
    double c = (ax * bx + ay * by) / n;
    c = c > 1.0 ? 1.0 : c < -1.0 ? -1.0 : c;
    return std::acos(c);
}

} // namespace

bool CDBTools::FindNearestLinkCandidates(const WgsPoint& position, TMapObject* out, uint32& count,
                                         int32 searchFlags, uint32 radius)
{
    const char* fn = "CDBTools::FindNearestLinkCandidates";
    if (!m_Reader || !out)
        return false;
    const uint32 n = count;
    count = 0;
    const TSearchMasks masks = MasksFromSearchFlags(searchFlags);
    vector<TMapObject> preferred, other;
    if (!preferred.reserve(2ull * n + 1) || !other.reserve(2ull * n + 1))
        return false;
    TRouteHolder routeHolder(m_Reader);
    if (!routeHolder.IsBound())
        return false;
    TLinkRoutingData& route = routeHolder.Get();

    const TLinkCallback evaluate([&](TLinkAllData& link, TSearchInfo& info) -> bool {
        if ((link.dwDrawFlags & masks.excludedDrawFlags) ||
            link.nbLinkDrawType == masks.excludedDrawType || link.nbLinkDrawType == 25 ||
            !LinkTouchesRect(link, 1, info.rect))
            return true;
        if (!ReadLinkRouteData(route, LinkKey(link.dwSquare, link.dwUniqueLinkID))) {
            ZP_LOG(Log::Error,
                   "<%s><%s> Link route record at offset %u and tile %u could not be read !",
                   "DBTools", fn, link.dwUniqueLinkID, link.dwSquare);
            return false;
        }
        const uint32 flags = route.dwRouteFlags;
        if (flags & masks.mode)
            return true;
        vector<TMapObject>& list = (flags & masks.preferred) ? preferred : other;
        const int32 points = link.nNumPoints;
        uint32 best = 0xFFFFFFFFu, bestIndex = 0;
        uint64 considered = 0, along = 0;
        WgsPoint projected;
        for (int32 i = 1; i < points; ++i) {
            const WgsPoint& pa = link.pPoints[i - 1];
            const WgsPoint& pb = link.pPoints[i];
            const Vec2<int32> a = m_Scale.ToLocal(V(pa)), b = m_Scale.ToLocal(V(pb));
            const Vec2<int32> q = ProjectOnSegment(a, b, info.localPosition);
            const uint32 m = LocalDistance(q, a), o = LocalDistance(a, b);
            const uint32 t = LocalDistance(q, info.localPosition);
            // very short end segments are left out (inner segments never)
            if ((i == 1 || i == points - 1) && o <= 1)
                continue;
            if (t < best) {
                best = t;
                bestIndex = static_cast<uint32>(i - 1);
                along = considered + m;
                if (i == 1 && q == a)
                    projected = link.pPoints[0];
                else if (i == points - 1 && q == b)
                    projected = link.pPoints[points - 1];
                else
                    projected = InterpolatePacked(pa, pb, o ? static_cast<float>(m) / o : 0.f);
            }
            considered += o;
        }
        if (best == 0xFFFFFFFFu)
            return true;
        TMapObject r;
        r.linkId = link.dwUniqueLinkID;
        r.tileId = link.dwSquare;
        r.distance = HalfUp(best);
        r.uiSegment = bestIndex;
        r.position = projected;
        r.attributes = flags;
        r.drawType = link.nbLinkDrawType;
        r.fraction =
            considered ? static_cast<double>(along) / static_cast<double>(considered) : 0.0;
        r.heading = SegmentBearing(link.pPoints[bestIndex], link.pPoints[bestIndex + 1]);
        r.side = SideOf(link.pPoints[bestIndex], link.pPoints[bestIndex + 1], position);
        r.firstPoint = link.pPoints[0];
        r.lastPoint = link.pPoints[points - 1];
        r.objectId = link.dwAdminRef;
        r.lowPriority = (flags & masks.preferred) ? 0 : 1;
        TMapObject* at = list.begin();
        while (at != list.end() && at->distance < r.distance)
            ++at;
        if (!list.insert(at, r))
            return false;
        if (list.size() == 2ull * n + 1)
            list.resize(list.size() - 1);
        return true;
    });
    if (!CollectLinks(position, evaluate, radius, 0xC02))
        return false;
    if (preferred.empty() && other.empty())
        return true;
    vector<TMapObject> all;
    if (!all.reserve(preferred.size() + other.size()))
        return false;
    for (const TMapObject& r : preferred)
        all.push_back(r);
    for (const TMapObject& r : other)
        all.push_back(r);
    // The merged list in the results' order: a preferred link before a nearer other one unless
    // it lies at least 20 m away and 10 m farther (heap sort, as the order is not total).
    std::make_heap(all.begin(), all.end(), MapObjectBefore);
    std::sort_heap(all.begin(), all.end(), MapObjectBefore);
    set<uint64> used;
    uint64 limit = 0xFFFFFFFFu;
    for (const TMapObject& r : all) {
        if (count >= n)
            break;
        if (r.distance > 25 && r.distance > limit)
            continue;
        if (used.find(PointKey(r.position)) != used.end())
            continue;
        bool close = false;
        for (uint32 k = 0; k < count && !close; ++k)
            close = AngleAt(position, out[k].position, r.position) < 3.14159265358979323846 / 4;
        if (close)
            continue;
        out[count++] = r;
        used.insert(PointKey(r.firstPoint));
        used.insert(PointKey(r.lastPoint));
        limit = std::min<uint64>(limit, 2ull * r.distance);
    }
    return true;
}

bool CDBTools::FindNearestMapObjects(const WgsPoint* positions, uint32 count, TMapObject* out,
                                     int32 searchFlags, uint32 radius)
{
    const char* fn = "CDBTools::FindNearestMapObjects";
    if (!m_Reader || !m_Reader->GetBaseValues() || (count && (!positions || !out)))
        return false;
    if (count == 0)
        return true;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const TSearchMasks masks = MasksFromSearchFlags(searchFlags);
    vector<Vec2<int32>> local, scratch;
    vector<uint32> listed;
    if (!local.resize(count) || !scratch.resize(values.LINK_MAX_SHAPE_POINTS) ||
        !listed.reserve(count))
        return false;
    int32 rect[4] = {positions[0].x, positions[0].y, positions[0].x, positions[0].y};
    for (uint32 i = 0; i < count; ++i) {
        local[i] = m_Scale.ToLocal(V(positions[i]));
        rect[0] = std::min(rect[0], positions[i].x);
        rect[1] = std::min(rect[1], positions[i].y);
        rect[2] = std::max(rect[2], positions[i].x);
        rect[3] = std::max(rect[3], positions[i].y);
    }
    qttools::TTileRect r{rect[0] - 1, rect[1] - 1, rect[2] + 1, rect[3] + 1};
    const int64 L = DoubleToInt<int64>(radius * 2.0 + 0.5);
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, false, values.m_MaxLevel))
        return false;
    TLinkHolder holder(m_Reader);
    if (!holder.IsBound())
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
        Envelope<int32> tileLocal,
            tileRect(header.m_Rect.x0, header.m_Rect.y0, header.m_Rect.x1, header.m_Rect.y1, true);
        m_Scale.EnvelopeToLocal(tileRect, tileLocal);
        listed.clear();
        for (uint32 i = 0; i < count; ++i)
            if (tileLocal.minX - L <= local[i].x && local[i].x < tileLocal.maxX + L &&
                tileLocal.minY - L <= local[i].y && local[i].y < tileLocal.maxY + L)
                listed.push_back(i);
        if (listed.empty())
            continue;
        TLinkSection section(*m_Reader, GetRouteScratch());
        if (!section.Read(tile, header, m_Customization)) {
            ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
            return false;
        }
        uint32 offset = 0;
        for (uint64 k = 0; k < section.Count() && !listed.empty(); ++k) {
            const int32 bytes =
                section.ReadDraw(offset, link, 0xC02, m_Customization, m_SpeedProfile);
            if (bytes <= 0) {
                ZP_LOG(Log::Error,
                       "<%s><%s> Link draw record at offset %u and tile %u could not be read !",
                       "DBTools", fn, offset, tile);
                return false;
            }
            offset += static_cast<uint32>(bytes);
            if ((link.dwDrawFlags & masks.excludedDrawFlags) ||
                link.nbLinkDrawType == masks.excludedDrawType || (link.dwRouteFlags & masks.mode) ||
                link.nNumPoints < 1)
                continue;
            const uint32 pointCount = static_cast<uint32>(link.nNumPoints);
            for (uint32 p = 0; p < pointCount; ++p)
                scratch[p] = m_Scale.ToLocal(V(link.pPoints[p]));
            Envelope<int32> env(scratch.data(), pointCount);
            for (uint64 j = 0; j < listed.size();) {
                const uint32 i = listed[j];
                const Vec2<int32>& p = local[i];
                if (!(env.minX - L <= p.x && p.x < env.maxX + L && env.minY - L <= p.y &&
                      p.y < env.maxY + L)) {
                    ++j;
                    continue;
                }
                uint32 s = 0;
                const Vec2<int32> q =
                    pointCount == 1
                        ? scratch[0]
                        : Geometry2D<int32>::DistanceToPolyline(scratch.data(), pointCount, p, &s);
                const uint32 d = LocalDistance(q, p);
                if (d <= L && d < out[i].distance) {
                    uint64 before = 0, total = 0;
                    for (uint32 e = 1; e < pointCount; ++e) {
                        const uint32 l = LocalDistance(scratch[e - 1], scratch[e]);
                        before += e - 1 < s ? l : 0;
                        total += l;
                    }
                    const uint32 along = LocalDistance(scratch[s], q);
                    const uint32 segment =
                        s + 1 < pointCount ? LocalDistance(scratch[s], scratch[s + 1]) : 0;
                    TMapObject& o = out[i];
                    o.linkId = link.dwUniqueLinkID;
                    o.tileId = tile;
                    o.fraction = total ? static_cast<double>(before + along) / total : 0.0;
                    o.distance = d;
                    o.uiSegment = s;
                    o.position =
                        s + 1 < pointCount
                            ? InterpolatePacked(link.pPoints[s], link.pPoints[s + 1],
                                                segment ? static_cast<float>(along) / segment : 0.f)
                            : link.pPoints[s];
                    o.attributes = link.dwRouteFlags;
                    o.drawType = link.nbLinkDrawType;
                    o.heading = s + 1 < pointCount
                                    ? SegmentBearing(link.pPoints[s], link.pPoints[s + 1])
                                    : 0.0;
                    if (d == 0) {
                        // exactly on a link: nothing can be nearer
                        listed[j] = listed.back();
                        listed.resize(listed.size() - 1);
                        continue;
                    }
                }
                ++j;
            }
        }
    }
    return true;
}

bool CDBTools::VerifyMapObjects(TMapObject* objects, uint32& count, int32 searchFlags,
                                uint32 radius)
{
    if (!m_Reader || (count && !objects))
        return false;
    const uint32 preferredMask = MasksFromSearchFlags(searchFlags).preferred;
    struct TNudge
    {
        uint8 direction = 0; // 1 towards the segment's end, 2 towards its start
        uint32 count = 0;
        WgsPoint kept;
    };
    map<uint64, TNudge> nudges;
    vector<WgsPoint> positions;
    vector<TMapObject> results;
    if (!positions.resize(count) || !results.resize(count))
        return false;
    TLinkHolder holder(m_Reader);
    if (!holder.IsBound())
        return false;
    TLinkAllData& link = holder.Get();
    for (;;) {
        bool moved = false;
        for (uint32 i = 0; i < count; ++i) {
            positions[i] = objects[i].position;
            results[i] = TMapObject();
        }
        if (!FindNearestMapObjects(positions.data(), count, results.data(), 0x18, radius))
            return false;
        for (uint32 i = 0; i < count; ++i) {
            TMapObject& object = objects[i];
            const bool same =
                results[i].linkId == object.linkId && results[i].tileId == object.tileId;
            const bool read = !same && GetLinkDrawData(object.linkId, link, object.tileId, 2) &&
                              object.uiSegment + 1 < static_cast<uint32>(link.nNumPoints);
            bool keep = same || !read;
            if (!keep) {
                const WgsPoint pa = link.pPoints[object.uiSegment];
                const WgsPoint pb = link.pPoints[object.uiSegment + 1];
                const double len = ApproxDistance(V(pa), V(pb));
                double r = Geometry2D<int32>::ProjectionFactor(V(pa), V(pb), V(object.position));
                auto it = nudges.find(LinkKey(object.tileId, object.linkId));
                if (it == nudges.end()) {
                    TNudge n;
                    n.direction = r < 0.5 ? 1 : 2;
                    n.kept = object.position;
                    it = nudges.insert(make_pair(LinkKey(object.tileId, object.linkId), n)).first;
                    if (it == nudges.end())
                        return false;
                }
                TNudge& nudge = it->second;
                if (nudge.count >= 3) {
                    // three tries did not bring it to its own link: back where it was
                    object.position = nudge.kept;
                    keep = true;
                } else {
                    if (nudge.direction == 1)
                        r = len > 0 ? std::min(1.0, r + 1.0 / len) : 1.0;
                    else
                        r = len > 0 ? std::max(0.0, r - 1.0 / len) : 0.0;
                    object.position = InterpolatePacked(pa, pb, static_cast<float>(r));
                    float segmentRatio = 0.f;
                    object.fraction =
                        PositionRatioOnPolyline(link.pPoints, static_cast<uint32>(link.nNumPoints),
                                                object.position, object.uiSegment, segmentRatio);
                    ++nudge.count;
                    moved = true;
                }
            }
            if (keep && !moved)
                results[i] = object;
        }
        if (!moved)
            break;
    }
    bool anyPreferred = false;
    for (uint32 i = 0; i < count; ++i)
        anyPreferred = anyPreferred || (results[i].attributes & preferredMask);
    uint32 kept = 0;
    for (uint32 i = 0; i < count; ++i)
        if (!anyPreferred || (results[i].attributes & preferredMask))
            objects[kept++] = results[i];
    count = kept;
    return true;
}

} // namespace DBTools
