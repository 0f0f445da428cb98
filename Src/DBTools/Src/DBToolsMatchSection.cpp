// Section matching: a run of route points to a chain of connected links. The first-link step
// finds the link the run starts on and its direction; at each link's exit end the next-link step
// picks the connected link the path takes. Geometry in packed units; tolerances squared.
//
//   path   p0 ---- p1 ------- p2 ----- p3
//   link A  v0 ------- v1 ---- v2 (exit)
//                                 \ link B (start vertex) ...
//
// Walking a link, the current vertex v and path point i advance while the next vertex lies at
// point i, point i lies on the link segment ahead, or the next vertex lies on the path segment
// before i; the section stops where none holds.

#include "DBToolsMatchInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

// The link the walk is on: its simplified geometry and where the walk enters and leaves it.
struct TCurrentLink
{
    uint32 offset = 0;
    uint32 tile = 0;
    bool forward = true; // travelled in the digitised direction
    uint32 startVertex = 0;
    vector<WgsPoint> geometry; // simplified
    bool reuseFirst = false;   // the first-link step's third phase: point s is matched again
};

struct TCandidate
{
    uint32 offset = 0;
    uint32 tile = 0;
    uint32 segment = 0;
    uint64 squared = 0;
    float fraction = 0.f;
    uint32 routeFlags = 0;
};

bool CandidateBefore(const TCandidate& a, const TCandidate& b)
{
    if (a.tile != b.tile)
        return a.tile < b.tile;
    if (a.offset != b.offset)
        return a.offset < b.offset;
    return a.squared < b.squared;
}

// The candidates of one point: all within the tolerance, or else only the nearest ones.
struct TCandidateList
{
    vector<TCandidate> items;
    uint64 bound = ~0ull;
    void Offer(const TCandidate& c, uint64 tolerance)
    {
        if (c.squared > bound)
            return;
        if (bound > tolerance && c.squared < bound)
            items.clear();
        items.push_back(c);
        bound = c.squared > tolerance ? c.squared : tolerance;
    }
    // Sorted by link, the nearest entry of each link only.
    void Finish()
    {
        std::stable_sort(items.begin(), items.end(), CandidateBefore);
        vector<TCandidate> kept;
        for (const TCandidate& c : items)
            if (kept.empty() || kept.back().tile != c.tile || kept.back().offset != c.offset)
                kept.push_back(c);
        items.swap(kept);
    }
};

uint64 LinkKeyOf(uint32 tile, uint32 offset)
{
    return static_cast<uint64>(tile) << 32 | offset;
}

// Reads and simplifies a link's geometry; false when the read fails.
bool ReadSimplified(CDBTools& tools, TLinkAllData& draw, uint32 offset, uint32 tile,
                    uint64 simplification, vector<WgsPoint>& out, uint32& routeFlags)
{
    if (!tools.GetLinkDrawData(offset, draw, tile, 0x402))
        return false;
    routeFlags = draw.dwRouteFlags;
    vector<uint32> indices;
    out.clear();
    CDBTools::PreparePath(draw.pPoints,
                          static_cast<uint32>(draw.nNumPoints > 0 ? draw.nNumPoints : 0), out,
                          &simplification, &indices);
    return true;
}

// The start vertex of travel over segment k at the foot fraction f: the segment's first vertex
// in the travel direction (k + 1 against digitisation).
uint32 StartVertexOf(uint32 k, float f, bool forward, uint32 vertexCount)
{
    if (forward) {
        if (f >= 1.f && k + 2 < vertexCount)
            ++k;
        return k;
    }
    if (f <= 0.f && k > 0)
        return k;
    return k + 1 < vertexCount ? k + 1 : k;
}

// Arc lengths in packed units. The point at arc length l from start along start, pts[0],
// pts[step], ... (count points); the last one when the line is shorter.
WgsPoint PointAlong(const WgsPoint& start, const WgsPoint* pts, uint64 count, int step, double l)
{
    WgsPoint a = start;
    for (uint64 k = 0; k < count; ++k) {
        const WgsPoint& b = *(pts + static_cast<int64>(k) * step);
        const double d = std::sqrt(static_cast<double>(SquaredUnits(a, b)));
        if (d >= l && d > 0.0) {
            WgsPoint q;
            q.x = DoubleToIntRound<int32>(a.x + (static_cast<double>(b.x) - a.x) * (l / d));
            q.y = DoubleToIntRound<int32>(a.y + (static_cast<double>(b.y) - a.y) * (l / d));
            return q;
        }
        l -= d;
        a = b;
    }
    return a;
}
double LengthAlong(const WgsPoint& start, const WgsPoint* pts, uint64 count, int step, double cap)
{
    double total = 0.0;
    WgsPoint a = start;
    for (uint64 k = 0; k < count && total < cap; ++k) {
        const WgsPoint& b = *(pts + static_cast<int64>(k) * step);
        total += std::sqrt(static_cast<double>(SquaredUnits(a, b)));
        a = b;
    }
    return total < cap ? total : cap;
}

// How far a link's way from linkStart turns from the path's way from pathStart: the headings of
// the chords to the points at equal arc length (up to 10 m, 320 units) along each. Chords, not
// single segments, so that the path's noise of a few metres and short segments weigh little.
//
// The chord's ends may each lie up to the point tolerance off the road, so a short chord's
// heading is only known to atan(2 x tolerance / length): the limit a difference is held to is
// at least that (limit: in, degrees; out, the limit for this chord).
double ChordDifference(const WgsPoint& linkStart, const WgsPoint* linkPts, uint64 linkCount,
                       int linkStep, const WgsPoint& pathStart, const WgsPoint* pathPts,
                       uint64 pathCount, double tolerance, double& limit)
{
    double l = LengthAlong(linkStart, linkPts, linkCount, linkStep, 320.0);
    const double pl = LengthAlong(pathStart, pathPts, pathCount, 1, 320.0);
    l = l < pl ? l : pl;
    // A chord within the tolerance of its start says nothing of a way.
    if (!(l > tolerance))
        return 1000.0;
    const WgsPoint a = PointAlong(linkStart, linkPts, linkCount, linkStep, l);
    const WgsPoint b = PointAlong(pathStart, pathPts, pathCount, 1, l);
    if (a == linkStart || b == pathStart)
        return 1000.0;
    const double uncertainty = std::atan2(2.0 * tolerance, l) * 180.0 / 3.14159265358979323846;
    limit = uncertainty > limit ? uncertainty : limit;
    return HeadingDifference(PlanarHeading(linkStart, a), PlanarHeading(pathStart, b));
}

class CSectionMatcher
{
public:
    CSectionMatcher(CDBTools& tools, TLinkAllData& draw, TLinkRoutingData& route, int32 mode,
                    double headingLimit, uint64 pointTolerance, uint64 simplification)
        : m_Tools(tools), m_Draw(draw), m_Route(route), m_Mode(mode), m_Limit(headingLimit),
          m_Point(pointTolerance), m_Simplification(simplification),
          m_ToleranceUnits(std::sqrt(static_cast<double>(pointTolerance)))
    {
    }

    // 0 found, 1 none, 2 read failure.
    // The path the headings are measured along, up to its end e (exclusive).
    void SetPath(const vector<WgsPoint>& path, uint64 end)
    {
        m_pPath = &path;
        m_End = end;
    }
    int32 MatchFirstLink(uint64 s, const WgsPoint& p1, TCurrentLink& out);
    // 0 chosen, 1 none or ambiguous, 2 read failure. conns: [first, first + n) of m_Route.
    int32 MatchNextLink(const TLinkConnection* conns, uint32 n, const WgsPoint& node, uint64 i,
                        TCurrentLink& out, bool& shortSeen);

private:
    bool Collect(const WgsPoint& p0, const WgsPoint& p1, TCandidateList& a, TCandidateList& b,
                 bool& failed);
    bool TryChoice(const TCandidate& c, const vector<WgsPoint>& g, bool forward, uint32 start,
                   uint64 s, double& best, TCurrentLink& out);
    // The path's points from index i to the end of the range.
    const WgsPoint* PathFrom(uint64 i) const { return m_pPath->begin() + i; }
    uint64 PathCount(uint64 i) const { return i < m_End ? m_End - i : 0; }

    const vector<WgsPoint>* m_pPath = nullptr;
    uint64 m_End = 0;

    CDBTools& m_Tools;
    TLinkAllData& m_Draw;
    TLinkRoutingData& m_Route;
    int32 m_Mode;
    double m_Limit;
    uint64 m_Point;
    uint64 m_Simplification;
    double m_ToleranceUnits;                    // the point tolerance as a distance
    map<uint64, vector<WgsPoint>> m_Geometries; // simplified geometries of the candidates
};

bool CSectionMatcher::Collect(const WgsPoint& p0, const WgsPoint& p1, TCandidateList& a,
                              TCandidateList& b, bool& failed)
{
    const int32 h0 = MetresToUnits(p0, 32.0), h1 = MetresToUnits(p1, 32.0);
    const int32 h = h0 > h1 ? h0 : h1;
    vector<uint32> tiles, more;
    const int32 r0[4] = {p0.x - h, p0.y - h, p0.x + h, p0.y + h};
    const int32 r1[4] = {p1.x - h, p1.y - h, p1.x + h, p1.y + h};
    if (!LinkTilesInRect(m_Tools, r0, tiles) || !LinkTilesInRect(m_Tools, r1, more)) {
        failed = true;
        return false;
    }
    for (uint64 i = 0; i < more.size(); ++i)
        tiles.push_back(more[i]);
    std::sort(tiles.begin(), tiles.end());
    vector<uint32> unique;
    for (uint64 i = 0; i < tiles.size(); ++i)
        if (unique.empty() || unique.back() != tiles[i])
            unique.push_back(tiles[i]);
    vector<WgsPoint> simplified;
    vector<uint32> indices;
    // Segments whose box, widened by the point tolerance (at least 32 units), holds the point:
    // a narrower box would miss points within the tolerance beyond a segment's end.
    const int64 tolerance = DoubleToInt<int64>(std::sqrt(static_cast<double>(m_Point)));
    const int64 margin = tolerance > 32 ? tolerance : 32;
    const CDBTools::TTileLinkCallback each(
        [&](TLinkAllData& link, TLinkRoutingData& route, CDBTools::TSearchInfo&) {
            if (ForbiddenByMode(route.dwRouteFlags, m_Mode) || link.nNumPoints < 2)
                return true;
            simplified.clear();
            CDBTools::PreparePath(link.pPoints, static_cast<uint32>(link.nNumPoints), simplified,
                                  &m_Simplification, &indices);
            bool used = false;
            for (int pass = 0; pass < 2; ++pass) {
                const WgsPoint& p = pass == 0 ? p0 : p1;
                TCandidateList& list = pass == 0 ? a : b;
                for (uint64 k = 0; k + 1 < simplified.size(); ++k) {
                    const WgsPoint& s = simplified[k];
                    const WgsPoint& e = simplified[k + 1];
                    if (p.x < static_cast<int64>(std::min(s.x, e.x)) - margin ||
                        p.x > static_cast<int64>(std::max(s.x, e.x)) + margin ||
                        p.y < static_cast<int64>(std::min(s.y, e.y)) - margin ||
                        p.y > static_cast<int64>(std::max(s.y, e.y)) + margin)
                        continue;
                    const TFoot f = FootOnSegment(s, e, p);
                    TCandidate c;
                    c.offset = link.dwUniqueLinkID;
                    c.tile = link.dwSquare;
                    c.segment = static_cast<uint32>(k);
                    c.squared = f.squared;
                    c.fraction = static_cast<float>(f.t);
                    c.routeFlags = route.dwRouteFlags;
                    list.Offer(c, m_Point);
                    used = true;
                }
            }
            if (used)
                m_Geometries.insert(LinkKeyOf(link.dwSquare, link.dwUniqueLinkID), simplified);
            return true;
        });
    if (!m_Tools.CollectLinks(unique, each, 0x402)) {
        failed = true;
        return false;
    }
    a.Finish();
    b.Finish();
    return true;
}

bool CSectionMatcher::TryChoice(const TCandidate& c, const vector<WgsPoint>& g, bool forward,
                                uint32 start, uint64 s, double& best, TCurrentLink& out)
{
    if (g.size() < 2 || !OneWayAllows(c.routeFlags, m_Mode, forward))
        return false;
    const uint32 next = forward ? start + 1 : start - 1;
    if ((forward && start + 1 >= g.size()) || (!forward && start == 0))
        return false;
    // From the foot of the first point on the start segment, along the link's way.
    const WgsPoint& p0 = (*m_pPath)[s];
    const WgsPoint foot = FootOnSegment(g[start], g[next], p0).point;
    double limit = m_Limit;
    const double d =
        ChordDifference(foot, &g[next], forward ? g.size() - next : next + 1, forward ? 1 : -1, p0,
                        PathFrom(s + 1), PathCount(s + 1), m_ToleranceUnits, limit);
    if (d > limit || d >= best)
        return false;
    best = d;
    out.offset = c.offset;
    out.tile = c.tile;
    out.forward = forward;
    out.startVertex = start;
    out.geometry = g;
    return true;
}

int32 CSectionMatcher::MatchFirstLink(uint64 s, const WgsPoint& p1, TCurrentLink& out)
{
    const WgsPoint& p0 = (*m_pPath)[s];
    TCandidateList a, b;
    bool failed = false;
    if (!Collect(p0, p1, a, b, failed))
        return 2;
    double best = 1000.0;
    bool chosen = false;
    auto geometryOf = [&](const TCandidate& c) -> const vector<WgsPoint>* {
        auto it = m_Geometries.find(LinkKeyOf(c.tile, c.offset));
        return it == m_Geometries.end() ? nullptr : &it->second;
    };
    // Phase 1: a link near both points; the order of the two feet gives the direction.
    for (const TCandidate& ca : a.items) {
        for (const TCandidate& cb : b.items) {
            if (ca.tile != cb.tile || ca.offset != cb.offset)
                continue;
            const vector<WgsPoint>* g = geometryOf(ca);
            if (!g)
                continue;
            const bool against =
                cb.segment < ca.segment || (cb.segment == ca.segment && ca.fraction > cb.fraction);
            const uint32 start =
                StartVertexOf(ca.segment, ca.fraction, !against, static_cast<uint32>(g->size()));
            chosen |= TryChoice(ca, *g, !against, start, s, best, out);
        }
    }
    // Phase 2: a link near p0 connected to a link near p1: travel towards that end.
    if (!chosen) {
        for (const TCandidate& ca : a.items) {
            const vector<WgsPoint>* g = geometryOf(ca);
            if (!g || !m_Tools.ReadLinkRouteData(m_Route, LinkKeyOf(ca.tile, ca.offset)))
                continue;
            const uint32 n1 = m_Route.nbStartConnections, n = ConnectionCount(m_Route);
            for (const TCandidate& cb : b.items) {
                const int32 at = FindConnection(m_Route, 0, n, cb.offset, cb.tile);
                if (at < 0 || (cb.tile == ca.tile && cb.offset == ca.offset))
                    continue;
                const bool forward = static_cast<uint32>(at) >= n1;
                const uint32 start =
                    StartVertexOf(ca.segment, ca.fraction, forward, static_cast<uint32>(g->size()));
                chosen |= TryChoice(ca, *g, forward, start, s, best, out);
                break;
            }
        }
    }
    // Phase 3: the heading of p0's own segment alone, both ways; p0 is matched again.
    if (!chosen) {
        for (const TCandidate& ca : a.items) {
            const vector<WgsPoint>* g = geometryOf(ca);
            if (!g || g->size() < 2)
                continue;
            const TFoot f0 = FootOnSegment(p0, p1, g->front());
            const TFoot f1 = FootOnSegment(p0, p1, g->back());
            if (f0.point == f1.point)
                continue;
            uint32 k = ca.segment;
            if (k + 1 >= g->size())
                k = static_cast<uint32>(g->size()) - 2;
            for (bool forward : {true, false}) {
                const uint32 start = forward ? k : k + 1;
                if (TryChoice(ca, *g, forward, start, s, best, out)) {
                    chosen = true;
                    out.reuseFirst = true;
                }
            }
        }
    }
    return chosen ? 0 : 1;
}

int32 CSectionMatcher::MatchNextLink(const TLinkConnection* conns, uint32 n, const WgsPoint& node,
                                     uint64 at, TCurrentLink& out, bool& shortSeen)
{
    if (n == 0)
        return 1;
    const WgsPoint& current = (*m_pPath)[at];
    vector<WgsPoint> g;
    uint32 flags = 0;
    if (n == 1) {
        if (!ReadSimplified(m_Tools, m_Draw, conns[0].dwRef, conns[0].dwTileId, m_Simplification, g,
                            flags))
            return 2;
        if (ForbiddenByMode(flags, m_Mode) || g.size() < 2)
            return 1;
        bool forward;
        if (g.front() == node && OneWayAllows(flags, m_Mode, true))
            forward = true;
        else if (g.back() == node && OneWayAllows(flags, m_Mode, false))
            forward = false;
        else
            return 1;
        out.offset = conns[0].dwRef;
        out.tile = conns[0].dwTileId;
        out.forward = forward;
        out.startVertex = forward ? 0 : static_cast<uint32>(g.size()) - 1;
        out.geometry = g;
        return 0;
    }
    double best = 1000.0;
    int64 winner = -1, nearest = -1;
    bool winnerForward = true;
    uint64 nearestSquared = 2 * m_Point;
    vector<vector<WgsPoint>> geometries;
    geometries.resize(n);
    for (uint32 i = 0; i < n; ++i) {
        if (!ReadSimplified(m_Tools, m_Draw, conns[i].dwRef, conns[i].dwTileId, m_Simplification,
                            geometries[i], flags))
            return 2;
        const vector<WgsPoint>& cg = geometries[i];
        if (ForbiddenByMode(flags, m_Mode) || cg.size() < 2)
            continue;
        if (cg.size() == 2 && SquaredUnits(cg[0], cg[1]) <= m_Point)
            shortSeen = true;
        for (bool forward : {true, false}) {
            if (!(forward ? cg.front() == node : cg.back() == node) ||
                !OneWayAllows(flags, m_Mode, forward))
                continue;
            const uint64 last = cg.size() - 1;
            const WgsPoint& second = forward ? cg[1] : cg[last - 1];
            double limit = m_Limit;
            const double d =
                forward ? ChordDifference(node, &cg[1], last, 1, node, PathFrom(at), PathCount(at),
                                          m_ToleranceUnits, limit)
                        : ChordDifference(node, &cg[last - 1], last, -1, node, PathFrom(at),
                                          PathCount(at), m_ToleranceUnits, limit);
            if (d > limit)
                continue;
            if (d < best) {
                best = d;
                winner = i;
                winnerForward = forward;
            }
            const uint64 s = SquaredUnits(second, current);
            if (s < nearestSquared) {
                nearestSquared = s;
                nearest = i;
            }
        }
    }
    if (winner < 0)
        return 1;
    if (nearest >= 0 && nearestSquared <= m_Point && nearest != winner)
        return 1; // two ways fit: ambiguous
    const vector<WgsPoint>& wg = geometries[static_cast<uint64>(winner)];
    out.offset = conns[winner].dwRef;
    out.tile = conns[winner].dwTileId;
    out.forward = winnerForward;
    out.startVertex = winnerForward ? 0 : static_cast<uint32>(wg.size()) - 1;
    out.geometry = wg;
    return 0;
}

} // namespace

void CDBTools::PreparePath(const WgsPoint* points, uint32 count, vector<WgsPoint>& out,
                           const uint64* squaredTolerance, vector<uint32>* indices)
{
    out.clear();
    for (uint32 i = 0; i < count; ++i)
        if (out.empty() || out.back() != points[i])
            out.push_back(points[i]);
    if (!squaredTolerance || !indices || out.size() < 3)
        return;
    // Iterative Douglas-Peucker over the kept-index list [0, n - 1].
    vector<uint32>& kept = *indices;
    kept.clear();
    kept.push_back(0);
    kept.push_back(static_cast<uint32>(out.size() - 1));
    uint64 pairIndex = 0;
    while (pairIndex + 1 < kept.size()) {
        const uint32 a = kept[pairIndex], b = kept[pairIndex + 1];
        uint64 farthest = 0;
        uint32 at = 0;
        for (uint32 k = a + 1; k < b; ++k) {
            const uint64 d = FootOnSegment(out[a], out[b], out[k]).squared;
            if (at == 0 || d > farthest) {
                farthest = d;
                at = k;
            }
        }
        const uint64 chord = SquaredUnits(out[a], out[b]);
        if (at != 0 && (farthest > *squaredTolerance || chord < 2 * farthest))
            kept.insert(kept.begin() + pairIndex + 1, at);
        else
            ++pairIndex;
    }
    for (uint64 i = 0; i < kept.size(); ++i)
        out[i] = out[kept[i]];
    out.resize(kept.size());
}

int32 CDBTools::MatchLinksSection(const vector<WgsPoint>& path, pair<uint64, uint64>& range,
                                  int32 mode, deque<uint64>& links,
                                  deque<pair<uint32, uint32>>& matches, double& headingLimit,
                                  uint64 pointTolerance, uint64 simplificationTolerance)
{
    const uint64 s = range.first;
    uint64& e = range.second;
    if (e > path.size())
        e = path.size();
    if (e < s + 2)
        return 3;
    TLinkHolder draw(m_Reader);
    TRouteHolder route(m_Reader);
    if (!draw.IsBound() || !route.IsBound()) {
        ZP_LOG(Log::Debug, "<%s><%s> Could not create link structures", "DBTools",
               "CDBTools::MatchLinksSection");
        return 2;
    }
    CSectionMatcher matcher(*this, draw.Get(), route.Get(), mode, headingLimit, pointTolerance,
                            simplificationTolerance);
    TCurrentLink link;
    matcher.SetPath(path, e);
    const int32 first = matcher.MatchFirstLink(s, path[s + 1], link);
    if (first != 0) {
        e = s + 1;
        return first;
    }
    auto push = [&](const TCurrentLink& l, uint64 at) {
        links.push_back(LinkKey(l.tile, l.offset | (l.forward ? 0x80000000u : 0u)));
        matches.push_back(pair<uint32, uint32>(static_cast<uint32>(at),
                                               static_cast<uint32>(at >> 32)));
    };
    push(link, s);
    uint64 v = link.startVertex;
    uint64 i = link.reuseFirst ? s : s + 1;
    bool retried = false;
    // Link changes at one path point are bounded, so a ring of tiny links cannot hold the walk.
    uint32 changesHere = 0;
    uint64 lastChangeAt = ~0ull;
    while (i < e) {
        const vector<WgsPoint>& g = link.geometry;
        const uint64 exit = link.forward ? g.size() - 1 : 0;
        // The path segment ending at point i (at the path's first point: the one after it).
        const WgsPoint& before = i > 0 ? path[i - 1] : path[i];
        const WgsPoint& at = i > 0 ? path[i] : path[i + 1];
        if (v != exit) {
            const uint64 w = link.forward ? v + 1 : v - 1;
            if (SquaredUnits(g[w], path[i]) <= pointTolerance) {
                v = w;
                ++i;
                continue;
            }
            const TFoot onLink = FootOnSegment(g[v], g[w], path[i]);
            const TFoot onPath = FootOnSegment(before, at, g[w]);
            bool advanced = false;
            // Feet are clamped to their segments: a point at a vertex counts even when
            // rounding puts its foot just outside the segment.
            if (onLink.squared <= pointTolerance) {
                ++i;
                advanced = true;
            }
            if (onPath.squared <= pointTolerance) {
                v = w;
                advanced = true;
            }
            if (!advanced) {
                e = i > s + 1 ? i : s + 1;
                return 1;
            }
            continue;
        }
        // Path points at the exit node belong to this link too.
        while (i < e && SquaredUnits(g[exit], path[i]) <= pointTolerance)
            ++i;
        if (i >= e)
            break;
        if (!ReadLinkRouteData(route.Get(), LinkKey(link.tile, link.offset)))
            return 2;
        TLinkRoutingData& r = route.Get();
        const uint32 n1 = r.nbStartConnections;
        const uint32 total = ConnectionCount(r);
        const uint32 from = link.forward ? n1 : 0;
        const uint32 count =
            link.forward ? total - (n1 < total ? n1 : total) : (n1 < total ? n1 : total);
        TLinkConnection conns[kLinkMaxConnections];
        for (uint32 k = 0; k < count; ++k)
            conns[k] = r.aConnections[from + k];
        bool shortSeen = false;
        TCurrentLink next;
        const int32 result = matcher.MatchNextLink(conns, count, g[exit], i, next, shortSeen);
        if (result == 0) {
            if (lastChangeAt == i) {
                if (++changesHere > 64) {
                    e = i > s + 1 ? i : s + 1;
                    return 1;
                }
            } else {
                lastChangeAt = i;
                changesHere = 0;
            }
            link = next;
            push(link, i > 0 ? i - 1 : 0);
            v = link.startVertex;
            retried = false;
            continue;
        }
        if (retried) {
            e = i + 1 < e ? i + 1 : e;
            return result;
        }
        if (!shortSeen || i <= 1 || i - 1 <= s) {
            e = i > s + 1 ? i : s + 1;
            return result;
        }
        retried = true;
        --i; // once more with the path segment before
    }
    return links.empty() ? 1 : 0;
}

} // namespace DBTools
