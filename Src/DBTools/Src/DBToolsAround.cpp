// Links around a position (map matching), along a path with a heading test, and inside a
// corridor. The path queries cut each path section into chunks no larger than a quarter of a
// finest-level tile (the corridor boxes) so that a link point meets only nearby path pieces;
// their distances are packed units (1/3,200,000 degree).

#include "DBToolsInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/STL/stl_set.h"
#include "Platform/Utils/Log.h"

#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

// Heading of a path or link segment on packed coordinates: atan2(dlon, dlat) in degrees,
// [0, 360); equal points 0.
double PackedHeading(const WgsPoint& a, const WgsPoint& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx == 0 && dy == 0)
        return 0.0;
    double h = std::atan2(dx, dy) * 180.0 / 3.14159265358979323846;
    return h < 0 ? h + 360.0 : h;
}

// h within tolerance of the interval centre c, modulo 360.
bool InInterval(double h, double c, double tolerance)
{
    double d = std::fmod(h - c + 540.0, 360.0) - 180.0;
    return std::fabs(d) <= tolerance;
}

bool ContainsHalfOpen(const int32 b[4], const WgsPoint& p, int64 margin)
{
    return b[0] - margin <= p.x && p.x < b[2] + margin && b[1] - margin <= p.y &&
           p.y < b[3] + margin;
}

int64 SquaredToSegment(const WgsPoint& a, const WgsPoint& b, const WgsPoint& p)
{
    const Vec2<int32> q = Geometry2D<int32>::ProjectOnSegment(V(a), V(b), V(p));
    const int64 dx = static_cast<int64>(q.x) - p.x, dy = static_cast<int64>(q.y) - p.y;
    return dx * dx + dy * dy;
}

// Some point of the link within d local units of p: the links around a position are those
// that come within the radius, not every link whose envelope reaches its square.
bool WithinLocal(const LocalScale& scale, const TLinkAllData& link, const Vec2<int32>& p, int32 d)
{
    if (link.nNumPoints == 1)
        return LocalDistance(scale.ToLocal(V(link.pPoints[0])), p) <= static_cast<uint32>(d);
    for (int32 i = 1; i < link.nNumPoints; ++i) {
        const Vec2<int32> a = scale.ToLocal(V(link.pPoints[i - 1]));
        const Vec2<int32> b = scale.ToLocal(V(link.pPoints[i]));
        if (LocalDistance(ProjectOnSegment(a, b, p), p) <= static_cast<uint32>(d))
            return true;
    }
    return false;
}

uint32 RoundedRoot(int64 sq)
{
    return DoubleToInt<uint32>(std::sqrt(static_cast<double>(sq)) + 0.5);
}

} // namespace

bool CDBTools::GetMMLinksAroundPosition(const WgsPoint& position, uint32 radius,
                                        const TMMLinkCallback& callback)
{
    const char* fn = "CDBTools::GetMMLinksAroundPosition";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const double perUnit = values.m_MetresPerUnit > 0 ? values.m_MetresPerUnit : 0.5;
    const int32 d = DoubleToInt<int32>(radius / perUnit + 0.5);
    int32 rect[4];
    const Vec2<int32> local = m_Scale.ToLocal(V(position));
    LocalRectToPacked(local, d, rect);
    if (rect[0] == rect[2] || rect[1] == rect[3])
        return true;
    qttools::TTileRect r{rect[0] - 700, rect[1] - 700, rect[2] + 700, rect[3] + 700};
    if (!m_Reader->GetTilesInRect(r, m_TileIds, m_Customization, true, values.m_MaxLevel))
        return false;
    TLinkHolder holder(m_Reader);
    TRouteHolder route(m_Reader);
    if (!holder.IsBound() || !route.IsBound())
        return false;
    TLinkAllData& link = holder.Get();
    set<uint64> reported;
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
        if (!section.Read(tile, header, m_Customization)) {
            ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
            return false;
        }
        uint32 offset = 0;
        for (uint64 k = 0; k < section.Count(); ++k) {
            const int32 bytes =
                section.ReadDraw(offset, link, 0xC32, m_Customization, m_SpeedProfile);
            if (bytes <= 0) {
                ZP_LOG(Log::Error,
                       "<%s><%s> Route record at offset %u, tile %u could not be read! ", "DBTools",
                       fn, offset, tile);
                return false;
            }
            const uint32 at = offset;
            offset += static_cast<uint32>(bytes);
            const uint64 id = LinkKey(tile, at);
            if (!LinkTouchesRect(link, 1, rect) || reported.find(id) != reported.end() ||
                !WithinLocal(m_Scale, link, local, d))
                continue;
            if (!ReadLinkRouteData(route.Get(), id)) {
                ZP_LOG(Log::Error, "<%s><%s> Route record at offset %llu could not be read! ",
                       "DBTools", fn, static_cast<unsigned long long>(id));
                return false;
            }
            reported.insert(id);
            if (!callback(id, link, route.Get()))
                return false;
        }
    }
    return true;
}

namespace {

// The state the two path queries share: chunks per section, the half width and the tiles.
struct TPathSetup
{
    int32 halfWidth = 0;
    vector<vector<TCorridorBox>> chunks;
    zp::vector<WgsPoint> scratch;
};

// Inserts points every step metres into long segments while the link stays within capacity.
uint32 Densify(const LocalScale& scale, const TLinkAllData& link, uint32 step, WgsPoint* out,
               uint32 capacity)
{
    uint32 n = 0;
    const uint32 count = static_cast<uint32>(link.nNumPoints);
    if (count == 0)
        return 0;
    out[n++] = link.pPoints[0];
    Vec2<int32> previous = scale.ToLocal(V(link.pPoints[0]));
    const double threshold = std::floor(1.5 * step * 1.5 * step + 0.5);
    for (uint32 i = 1; i < count; ++i) {
        const Vec2<int32> here = scale.ToLocal(V(link.pPoints[i]));
        const int64 dx = static_cast<int64>(here.x) - previous.x;
        const int64 dy = static_cast<int64>(here.y) - previous.y;
        const double squareMetres = std::floor((dx * dx + dy * dy) / 4.0 + 0.5);
        if (step > 0 && squareMetres > threshold) {
            const uint32 L = DoubleToInt<uint32>(std::sqrt(squareMetres) + 0.5);
            if (count + (n - i) + L / step <= capacity) {
                for (uint32 s = step; s < L && n < capacity; s += step)
                    out[n++] = InterpolatePacked(link.pPoints[i - 1], link.pPoints[i],
                                                 static_cast<float>(double(s) / L));
            }
        }
        if (n >= capacity)
            break;
        out[n++] = link.pPoints[i];
        previous = here;
    }
    return n;
}

} // namespace

// The shared walk of the path queries: tiles over the path, links of the tiles the chunks
// touch. perLink receives the densified points.
static bool WalkPathLinks(CDBTools& tools, const zp::shared_ptr<CDBReader>& reader,
                          const TReaderCustomization& custom, uint32 speedProfile,
                          zp::vector<uint32>& tileIds, const WgsPoint* points, uint32 pointCount,
                          const TPathSetup& setup, bool strictTiles, const char* fn,
                          const zp::function<bool, TLinkAllData&>& perLink)
{
    const CMapBaseValues& values = *reader->GetBaseValues();
    int32 env[4] = {points[0].x, points[0].y, points[0].x, points[0].y};
    for (uint32 i = 1; i < pointCount; ++i) {
        env[0] = points[i].x < env[0] ? points[i].x : env[0];
        env[1] = points[i].y < env[1] ? points[i].y : env[1];
        env[2] = points[i].x > env[2] ? points[i].x : env[2];
        env[3] = points[i].y > env[3] ? points[i].y : env[3];
    }
    const int32 J = setup.halfWidth;
    qttools::TTileRect r{env[0] - J, env[1] - J, env[2] + J, env[3] + J};
    if (!reader->GetTilesInRect(r, tileIds, custom, false, values.m_MaxLevel))
        return false;
    TLinkHolder holder(reader);
    if (!holder.IsBound())
        return false;
    TLinkAllData& link = holder.Get();
    for (uint64 t = 0; t < tileIds.size(); ++t) {
        const uint32 tile = tileIds[t];
        qttools::TTileRect tr;
        qttools::TileIdToRect(values.m_LevelTileSizes, tile, tr);
        bool touched = false;
        for (uint64 s = 0; s < setup.chunks.size() && !touched; ++s)
            for (const TCorridorBox& b : setup.chunks[s])
                if (b.bounds[0] <= int64(tr.x1) + J && b.bounds[2] >= int64(tr.x0) - J &&
                    b.bounds[1] <= int64(tr.y1) + J && b.bounds[3] >= int64(tr.y0) - J) {
                    touched = true;
                    break;
                }
        if (!touched)
            continue;
        TTileHeader header;
        bool found = false;
        const bool present = tools.HeaderOf(tile, header, found);
        if (!present || !header.HasSection(6)) {
            if (reader->StopOnMissingTile())
                return false;
            if (strictTiles && !reader->IsTileCovered(tile))
                return false;
            continue;
        }
        TLinkSection section(*reader, tools.GetRouteScratch());
        if (!section.Read(tile, header, custom)) {
            ZP_LOG(Log::Error, "<%s><%s> Tile %u could not be read! ", "DBTools", fn, tile);
            return false;
        }
        uint32 offset = 0;
        for (uint64 k = 0; k < section.Count(); ++k) {
            const int32 bytes = section.ReadDraw(offset, link, 0xC02, custom, speedProfile);
            if (bytes <= 0) {
                ZP_LOG(Log::Error,
                       "<%s><%s> Link draw record at offset %u and tile %u could not be read !",
                       "DBTools", fn, offset, tile);
                return false;
            }
            offset += static_cast<uint32>(bytes);
            if (!perLink(link))
                return false;
        }
    }
    return true;
}

static bool SetUpPath(const CMapBaseValues& values, const WgsPoint* points, uint32 pointCount,
                      const uint32* boundaries, uint32 boundaryCount, uint32 width,
                      TPathSetup& setup)
{
    if (!points || pointCount == 0 || !boundaries || boundaryCount < 2)
        return false;
    const uint32 jx = UnitsForMetres(V(points[0]), width, true);
    const uint32 jy = UnitsForMetres(V(points[0]), width, false);
    setup.halfWidth = static_cast<int32>(jx > jy ? jx : jy);
    const int32 maxSide = static_cast<int32>(values.m_LevelTileSizes[values.m_MaxLevel] >> 2);
    if (!setup.chunks.resize(boundaryCount - 1) ||
        !setup.scratch.resize(values.LINK_MAX_SHAPE_POINTS ? values.LINK_MAX_SHAPE_POINTS : 1))
        return false;
    for (uint32 k = 0; k + 1 < boundaryCount; ++k) {
        const uint32 first = boundaries[k], last = boundaries[k + 1];
        if (first > last || last >= pointCount)
            return false;
        vector<TCorridorBox>& boxes = setup.chunks[k];
        for (uint32 i = first; i <= last; ++i)
            if (!AddPathPoint(boxes, points, i, i == last, maxSide, setup.halfWidth))
                return false;
        if (!boxes.empty()) {
            const int32* b = boxes.back().bounds;
            if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0)
                boxes.resize(boxes.size() - 1);
        }
    }
    return true;
}

bool CDBTools::FindMapLinksAroundPath(const WgsPoint* points, uint32 pointCount,
                                      const uint32* boundaries, uint32 boundaryCount, uint32 width,
                                      bool strictTiles, double headingTolerance, double minShare,
                                      uint32 step, vector<vector<TSectionLink>>& out,
                                      vector<uint8>& covered)
{
    const char* fn = "CDBTools::FindMapLinksAroundPath";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    TPathSetup setup;
    if (!SetUpPath(values, points, pointCount, boundaries, boundaryCount, width, setup))
        return false;
    const uint32 sections = boundaryCount - 1;
    if (!out.resize(sections))
        return false;
    const uint64 oldCovered = covered.size();
    if (!covered.resize(boundaryCount))
        return false;
    for (uint64 i = oldCovered; i < boundaryCount; ++i)
        covered[i] = 0;
    const int64 J = setup.halfWidth;
    vector<uint32> fwd, bwd;
    vector<uint32> fwdSections, bwdSections;
    const uint32 capacity = static_cast<uint32>(setup.scratch.size());

    const function<bool, TLinkAllData&> perLink([&](TLinkAllData& link) -> bool {
        if (link.nNumPoints < 1)
            return true;
        int32 env[4] = {link.pPoints[0].x, link.pPoints[0].y, link.pPoints[0].x, link.pPoints[0].y};
        for (int32 i = 1; i < link.nNumPoints; ++i) {
            env[0] = link.pPoints[i].x < env[0] ? link.pPoints[i].x : env[0];
            env[1] = link.pPoints[i].y < env[1] ? link.pPoints[i].y : env[1];
            env[2] = link.pPoints[i].x > env[2] ? link.pPoints[i].x : env[2];
            env[3] = link.pPoints[i].y > env[3] ? link.pPoints[i].y : env[3];
        }
        for (uint32 b = 0; b < boundaryCount; ++b) {
            const WgsPoint& p = points[boundaries[b]];
            if (covered[b] || !ContainsHalfOpen(env, p, J))
                continue;
            int64 best = link.nNumPoints == 1
                             ? SquaredToSegment(link.pPoints[0], link.pPoints[0], p)
                             : INT64_MAX;
            for (int32 i = 1; i < link.nNumPoints; ++i) {
                const int64 sq = SquaredToSegment(link.pPoints[i - 1], link.pPoints[i], p);
                best = sq < best ? sq : best;
            }
            if (RoundedRoot(best) <= J)
                covered[b] = 1;
        }
        const uint32 n = Densify(m_Scale, link, step, setup.scratch.data(), capacity);
        const WgsPoint* lp = setup.scratch.data();
        if (!fwd.resize(n) || !bwd.resize(n))
            return false;
        for (uint32 i = 0; i < n; ++i)
            fwd[i] = bwd[i] = static_cast<uint32>(J);
        uint32 f = 0, bcount = 0;
        int64 F = J * n, B = J * n;
        uint32 fwdLargest = 0, bwdLargest = 0;
        fwdSections.clear();
        bwdSections.clear();
        for (uint32 k = 0; k < sections; ++k) {
            bool fwdRun = false, bwdRun = false;
            for (uint32 i = 0; i < n; ++i) {
                const bool hasIn = i > 0, hasOut = i + 1 < n;
                const double hIn = hasIn ? PackedHeading(lp[i - 1], lp[i]) : 0.0;
                const double hOut = hasOut ? PackedHeading(lp[i], lp[i + 1]) : 0.0;
                int64 best1 = INT64_MAX, best2 = INT64_MAX;
                uint32 seg1 = 0, seg2 = 0;
                for (const TCorridorBox& box : setup.chunks[k]) {
                    if (!ContainsHalfOpen(box.bounds, lp[i], 0))
                        continue;
                    for (uint32 s = box.first; s + 1 < box.end; ++s) {
                        const double h = PackedHeading(points[s], points[s + 1]);
                        const double hr = std::fmod(h + 180.0, 360.0);
                        const bool d1 = (hasIn && InInterval(h, hIn, headingTolerance)) ||
                                        (hasOut && InInterval(h, hOut, headingTolerance));
                        const bool d2 = (hasIn && InInterval(hr, hIn, headingTolerance)) ||
                                        (hasOut && InInterval(hr, hOut, headingTolerance));
                        if (!d1 && !d2)
                            continue;
                        const int64 sq = SquaredToSegment(points[s], points[s + 1], lp[i]);
                        if (d1 && sq < best1) {
                            best1 = sq;
                            seg1 = s;
                        }
                        if (d2 && sq < best2) {
                            best2 = sq;
                            seg2 = s;
                        }
                    }
                }
                if (best1 < J * J) {
                    const uint32 v = RoundedRoot(best1);
                    if (v < fwd[i]) {
                        f += fwd[i] == static_cast<uint32>(J);
                        F += static_cast<int64>(v) - fwd[i];
                        fwd[i] = v;
                        if (!fwdRun && (fwdSections.empty() || fwdSections.back() != k))
                            fwdSections.push_back(k);
                        fwdRun = true;
                        fwdLargest = seg1 > fwdLargest ? seg1 : fwdLargest;
                    }
                }
                if (best2 < J * J) {
                    const uint32 v = RoundedRoot(best2);
                    if (v < bwd[i]) {
                        bcount += bwd[i] == static_cast<uint32>(J);
                        B += static_cast<int64>(v) - bwd[i];
                        bwd[i] = v;
                        if (!bwdRun && (bwdSections.empty() || bwdSections.back() != k))
                            bwdSections.push_back(k);
                        bwdRun = true;
                        bwdLargest = seg2 > bwdLargest ? seg2 : bwdLargest;
                    }
                }
            }
        }
        if (n && f && static_cast<float>(f) / static_cast<float>(n) > minShare)
            for (uint32 k : fwdSections)
                out[k].push_back(TSectionLink{link.dwUniqueLinkID, link.dwSquare,
                                              static_cast<int32>(F / f), pointCount - fwdLargest,
                                              1});
        if (n && bcount && static_cast<float>(bcount) / static_cast<float>(n) > minShare)
            for (uint32 k : bwdSections)
                out[k].push_back(TSectionLink{link.dwUniqueLinkID, link.dwSquare,
                                              static_cast<int32>(B / bcount),
                                              pointCount - bwdLargest, 0});
        return true;
    });
    return WalkPathLinks(*this, m_Reader, m_Customization, m_SpeedProfile, m_TileIds, points,
                         pointCount, setup, strictTiles, fn, perLink);
}

bool CDBTools::FindMapLinksAroundCorridor(const WgsPoint* points, uint32 pointCount,
                                          const uint32* boundaries, uint32 boundaryCount,
                                          uint32 width, bool strictTiles, uint32 step,
                                          vector<vector<TSectionLink>>& out)
{
    const char* fn = "CDBTools::FindMapLinksAroundCorridor";
    if (!m_Reader || !m_Reader->GetBaseValues())
        return false;
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    TPathSetup setup;
    if (!SetUpPath(values, points, pointCount, boundaries, boundaryCount, width, setup))
        return false;
    const uint32 sections = boundaryCount - 1;
    if (!out.resize(sections))
        return false;
    const int64 J = setup.halfWidth;
    const uint32 capacity = static_cast<uint32>(setup.scratch.size());
    const function<bool, TLinkAllData&> perLink([&](TLinkAllData& link) -> bool {
        const uint32 n = Densify(m_Scale, link, step, setup.scratch.data(), capacity);
        const WgsPoint* lp = setup.scratch.data();
        for (uint32 k = 0; k < sections; ++k) {
            uint32 m = 0;
            int64 S = J * n;
            for (uint32 i = 0; i < n; ++i) {
                int64 P = J;
                for (const TCorridorBox& box : setup.chunks[k]) {
                    if (!ContainsHalfOpen(box.bounds, lp[i], 0))
                        continue;
                    int64 best = INT64_MAX;
                    for (uint32 s = box.first; s + 1 < box.end; ++s) {
                        const int64 sq = SquaredToSegment(points[s], points[s + 1], lp[i]);
                        best = sq < best ? sq : best;
                    }
                    if (box.first + 1 >= box.end)
                        best = SquaredToSegment(points[box.first], points[box.first], lp[i]);
                    if (best < J * J) {
                        const int64 v = RoundedRoot(best);
                        if (v < P) {
                            m += P == J;
                            S += v - P;
                            P = v;
                        }
                    }
                }
            }
            if (m > 0) {
                const int32 average = static_cast<int32>(S / m);
                if (!out[k].push_back(
                        TSectionLink{link.dwUniqueLinkID, link.dwSquare, average, 0, 1}) ||
                    !out[k].push_back(
                        TSectionLink{link.dwUniqueLinkID, link.dwSquare, average, 0, 0}))
                    return false;
            }
        }
        return true;
    });
    return WalkPathLinks(*this, m_Reader, m_Customization, m_SpeedProfile, m_TileIds, points,
                         pointCount, setup, strictTiles, fn, perLink);
}

} // namespace DBTools
