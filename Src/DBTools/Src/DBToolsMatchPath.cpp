// Coordinate paths to link paths: a route geometry from an outside routing engine becomes the
// ordered links it follows. The geometry is cut at link-level tile borders, matched section by
// section (DBToolsMatchSection.cpp), and the sections are joined directly, through one link
// between them, or through a bounded best-first search for the missing links.

#include "DBToolsMatchInternal.h"

#include "DBTools/RouteMatchPieces.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

const char* const kGenerate = "CDBTools::GenerateLinkPathFromGeometry";

using TLinkRef = CDBTools::TLinkRef;

// The point where travel over a link ends (its last own point when travelled digitised).
const WgsPoint& ExitPoint(const TLinkRoutingData& r, bool forward)
{
    return r.aEndNodes[forward ? 1 : 0];
}
const WgsPoint& EntryPoint(const TLinkRoutingData& r, bool forward)
{
    return r.aEndNodes[forward ? 0 : 1];
}
// The connections at the end where travel leaves (exit) or enters the link.
void ExitEnd(const TLinkRoutingData& r, bool forward, uint32& first, uint32& count)
{
    const uint32 total = ConnectionCount(r);
    const uint32 n1 = r.nbStartConnections < total ? r.nbStartConnections : total;
    first = forward ? n1 : 0;
    count = forward ? total - n1 : n1;
}
void EntryEnd(const TLinkRoutingData& r, bool forward, uint32& first, uint32& count)
{
    ExitEnd(r, !forward, first, count);
}

// The direction a link is entered from a neighbour: digitised when the neighbour is among its
// start connections. False when the neighbour is not connected at all.
bool EntryDirection(const TLinkRoutingData& r, uint32 offset, uint32 tile, bool& forward)
{
    const uint32 n1 = r.nbStartConnections, total = ConnectionCount(r);
    const int32 at = FindConnection(r, 0, total, offset, tile);
    if (at < 0)
        return false;
    forward = static_cast<uint32>(at) < n1;
    return true;
}

int32 MetresBetween(const WgsPoint& a, const WgsPoint& b)
{
    return ApproxDistance(Vec2<int32>(a.x, a.y), Vec2<int32>(b.x, b.y));
}

} // namespace

void CDBTools::SplitPathAtTileBorders(const vector<WgsPoint>& source, vector<WgsPoint>& target)
{
    target.clear();
    if (source.size() < 2 || !m_Reader || !m_Reader->GetBaseValues()) {
        for (uint64 i = 0; i < source.size(); ++i)
            target.push_back(source[i]);
        return;
    }
    const CMapBaseValues& values = *m_Reader->GetBaseValues();
    const double size = values.m_LevelTileSizes[values.m_MaxLevel];
    auto column = [&](double x) { return std::floor((x - qttools::kWorldX0) / size); };
    auto row = [&](double y) { return std::floor((y - qttools::kWorldY0) / size); };
    target.push_back(source[0]);
    struct TCross
    {
        double t;
        WgsPoint p;
    };
    vector<TCross> crossings;
    for (uint64 i = 1; i < source.size(); ++i) {
        const WgsPoint& a = source[i - 1];
        const WgsPoint& b = source[i];
        const double ca = column(a.x), cb = column(b.x), ra = row(a.y), rb = row(b.y);
        crossings.clear();
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        // Border lines between the two tiles; each crossing is the segment's intersection with
        // the line, in doubles, rounded half away from zero.
        for (double c = std::min(ca, cb) + 1; c <= std::max(ca, cb) && std::fabs(dx) >= 1e-9; ++c) {
            const double x = qttools::kWorldX0 + c * size;
            const double t = (x - a.x) / dx;
            crossings.push_back(
                {t, {DoubleToIntRound<int32>(x), DoubleToIntRound<int32>(a.y + dy * t)}});
        }
        for (double r = std::min(ra, rb) + 1; r <= std::max(ra, rb) && std::fabs(dy) >= 1e-9; ++r) {
            const double y = qttools::kWorldY0 + r * size;
            const double t = (y - a.y) / dy;
            crossings.push_back(
                {t, {DoubleToIntRound<int32>(a.x + dx * t), DoubleToIntRound<int32>(y)}});
        }
        std::stable_sort(crossings.begin(), crossings.end(),
                         [](const TCross& l, const TCross& r) { return l.t < r.t; });
        for (const TCross& c : crossings)
            if (target.back() != c.p)
                target.push_back(c.p);
        target.push_back(b);
    }
    // Consecutive duplicates out.
    uint64 k = 0;
    for (uint64 i = 0; i < target.size(); ++i)
        if (k == 0 || target[k - 1] != target[i])
            target[k++] = target[i];
    target.resize(k);
}

void CDBTools::DensifyPath(vector<WgsPoint>& path, double maxSegment)
{
    if (path.size() < 2 || !(maxSegment > 0.0))
        return;
    const double kRadius = 6370693.485653059, kRad = 3.14159265358979323846 / 180.0 / 3200000.0;
    for (uint64 i = path.size() - 1; i > 0; --i) {
        const WgsPoint a = path[i - 1], b = path[i];
        const double la = a.y * kRad, lb = b.y * kRad, dl = (static_cast<double>(b.x) - a.x) * kRad;
        double c = std::sin(la) * std::sin(lb) + std::cos(la) * std::cos(lb) * std::cos(dl);
        c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
        const double length = std::acos(c) * kRadius;
        const int64 n = DoubleToIntRound<int64>(length / maxSegment);
        if (n <= 0 || n > 100000)
            continue;
        // Inserted right after a, the fraction nearest b first, so they end up in order.
        for (int64 j = 1; j <= n; ++j) {
            const double f = 1.0 - static_cast<double>(j) / static_cast<double>(n + 1);
            if (f <= 0.0)
                break;
            WgsPoint p;
            p.x = DoubleToIntRound<int32>(a.x + (static_cast<double>(b.x) - a.x) * f);
            p.y = DoubleToIntRound<int32>(a.y + (static_cast<double>(b.y) - a.y) * f);
            path.insert(path.begin() + i, p);
        }
    }
}

bool CDBTools::FillSegmentsGap(const TLinkRef& previous, const TLinkRef& next, int32 mode,
                               uint32 budget, uint32 maxDepth, deque<TLinkRef>& gap)
{
    TRouteHolder holder(m_Reader);
    if (!holder.IsBound())
        return false;
    TLinkRoutingData& r = holder.Get();
    if (!ReadLinkRouteData(r, LinkKey(next.second, RefOffset(next))))
        return false;
    const WgsPoint target = EntryPoint(r, RefForward(next));
    if (!ReadLinkRouteData(r, LinkKey(previous.second, RefOffset(previous))))
        return false;
    struct TNode
    {
        TLinkRef link;
        uint32 depth;
        uint32 length; // metres from the start link's end
        uint64 distance;
        int64 parent;
    };
    vector<TNode> nodes;
    vector<uint64> heap; // node indices, nearest to the target first
    auto nearer = [&](uint64 a, uint64 b) { return nodes[a].distance > nodes[b].distance; };
    nodes.push_back({previous, 0, 0, 0, -1});
    int64 solution = -1;
    map<uint64, uint32> bestLength; // link with direction -> shortest length reached
    // Expands node at: its exit connections that the mode and one-ways allow.
    auto expand = [&](uint64 at) -> bool {
        const TNode parent = nodes[at];
        if (!ReadLinkRouteData(r, LinkKey(parent.link.second, RefOffset(parent.link))))
            return false;
        uint32 first = 0, count = 0;
        ExitEnd(r, RefForward(parent.link), first, count);
        TLinkConnection conns[kLinkMaxConnections];
        for (uint32 k = 0; k < count; ++k)
            conns[k] = r.aConnections[first + k];
        for (uint32 k = 0; k < count; ++k) {
            if (!ReadLinkRouteData(r, LinkKey(conns[k].dwTileId, conns[k].dwRef)))
                return false;
            bool forward = true;
            if (ForbiddenByMode(r.dwRouteFlags, mode) ||
                !EntryDirection(r, RefOffset(parent.link), parent.link.second, forward) ||
                !OneWayAllows(r.dwRouteFlags, mode, forward))
                continue;
            const TLinkRef child(conns[k].dwRef | (forward ? 0x80000000u : 0u), conns[k].dwTileId);
            if (SameRef(child, next)) {
                if (solution < 0 || parent.length < nodes[static_cast<uint64>(solution)].length)
                    solution = static_cast<int64>(at);
                continue;
            }
            const uint32 length = parent.length + r.dwLength;
            const uint32 depth = parent.depth + 1;
            if (length > budget || depth > maxDepth)
                continue;
            nodes.push_back({child, depth, length, SquaredUnits(ExitPoint(r, forward), target),
                             static_cast<int64>(at)});
            heap.push_back(nodes.size() - 1);
            std::push_heap(heap.begin(), heap.end(), nearer);
        }
        return true;
    };
    if (!expand(0))
        return false;
    // The budget and the depth bound the search; so does the node count, against damaged data.
    while (!heap.empty() && nodes.size() < 200000) {
        std::pop_heap(heap.begin(), heap.end(), nearer);
        const uint64 at = heap.back();
        heap.pop_back();
        const TNode& n = nodes[at];
        const uint64 key = static_cast<uint64>(n.link.second) << 32 | n.link.first;
        auto it = bestLength.find(key);
        if (it != bestLength.end() && it->second <= n.length)
            continue;
        if (it != bestLength.end())
            it->second = n.length;
        else
            bestLength.insert(key, n.length);
        if (solution >= 0 && n.length > nodes[static_cast<uint64>(solution)].length)
            continue;
        if (!expand(at))
            return false;
    }
    if (solution < 0)
        return false;
    gap.clear();
    for (int64 k = solution; k > 0; k = nodes[static_cast<uint64>(k)].parent)
        gap.push_front(nodes[static_cast<uint64>(k)].link);
    return !gap.empty();
}

namespace {

// Joins the output's last link to a section's first link (CDBTools::ConnectLinkSegments).
bool ConnectLinkSegments(CDBTools& tools, const TLinkRef& prev, const TLinkRef& next, int32 mode,
                         deque<TLinkRef>& out, deque<uint64>& outMatches, TLinkRoutingData& rp,
                         TLinkRoutingData& rn, TLinkRoutingData& rx, const vector<WgsPoint>& path,
                         uint64 d0, uint64 d1, bool shortSection)
{
    if (!tools.ReadLinkRouteData(rp, LinkKey(prev.second, RefOffset(prev))) ||
        !tools.ReadLinkRouteData(rn, LinkKey(next.second, RefOffset(next))))
        return false;
    uint32 pf = 0, pc = 0, po = 0, poc = 0, nf = 0, nc = 0;
    ExitEnd(rp, RefForward(prev), pf, pc);
    EntryEnd(rp, RefForward(prev), po, poc);
    EntryEnd(rn, RefForward(next), nf, nc);
    // Direct neighbours.
    if (FindConnection(rp, pf, pc, RefOffset(next), next.second) >= 0)
        return FindConnection(rn, nf, nc, RefOffset(prev), prev.second) >= 0;
    if (FindConnection(rp, po, poc, RefOffset(next), next.second) >= 0)
        return false;
    // One link between them.
    for (uint32 k = pf; k < pf + pc; ++k) {
        const TLinkConnection x = rp.aConnections[k];
        if (FindConnection(rn, nf, nc, x.dwRef, x.dwTileId) < 0)
            continue;
        if (!tools.ReadLinkRouteData(rx, LinkKey(x.dwTileId, x.dwRef)))
            return false;
        bool forward = true;
        const bool connected = EntryDirection(rx, RefOffset(prev), prev.second, forward);
        if (ForbiddenByMode(rx.dwRouteFlags, mode) ||
            (connected && !OneWayAllows(rx.dwRouteFlags, mode, forward)))
            continue;
        if (!connected)
            return false;
        out.push_back(TLinkRef(x.dwRef | (forward ? 0x80000000u : 0u), x.dwTileId));
        outMatches.push_back(outMatches.empty() ? d0 : outMatches.back());
        return true;
    }
    if (shortSection)
        return false;
    // The search budget: the path between the two matches, measured twice over.
    if (d1 < d0) {
        const uint64 t = d0;
        d0 = d1;
        d1 = t;
    }
    const uint64 n = path.size();
    uint64 budget = 0;
    if (d0 < n && d1 < n)
        budget += MetresBetween(path[d0], path[d1 == d0 && d0 + 1 < n ? d0 + 1 : d1]);
    for (uint64 k = d0 + 1; k < d1 && k + 1 < n; ++k)
        budget += MetresBetween(path[k], path[k + 1]);
    deque<TLinkRef> gap;
    if (!tools.FillSegmentsGap(prev, next, mode,
                               budget > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32>(budget),
                               50, gap))
        return false;
    // A loop: the gap comes back over one of the last links before prev; cut it out.
    if (!gap.empty() && out.size() > 1) {
        vector<TLinkRef> recent;
        for (uint64 k = 0; k < 3 && k + 1 < out.size(); ++k)
            recent.push_back(out[out.size() - 2 - k]);
        for (uint64 a = 0; a < recent.size(); ++a)
            for (uint64 b = a + 1; b < recent.size(); ++b)
                if (SameRef(recent[a], recent[b]))
                    return false;
        for (uint64 g = 0; g < gap.size(); ++g) {
            bool found = false;
            for (const TLinkRef& r : recent)
                found |= SameRef(gap[g], r);
            if (!found)
                continue;
            while (!out.empty() && !SameRef(out.back(), gap[g])) {
                out.pop_back();
                outMatches.pop_back();
            }
            for (uint64 k = 0; k <= g; ++k)
                gap.pop_front();
            break;
        }
    }
    for (uint64 g = 0; g < gap.size(); ++g) {
        out.push_back(gap[g]);
        outMatches.push_back(outMatches.empty() ? d0 : outMatches.back());
    }
    return true;
}

} // namespace

bool CDBTools::GenerateLinkPathFromGeometry(const vector<WgsPoint>& geometry, int32 mode,
                                            deque<TLinkRef>& out, double headingLimit,
                                            double pointTolerance, double simplificationTolerance)
{
    vector<WgsPoint> prepared, path;
    PreparePath(geometry.begin(), static_cast<uint32>(geometry.size()), prepared);
    SplitPathAtTileBorders(prepared, path);
    if (path.size() < 2) {
        ZP_LOG(Log::Error, "<%s><%s> Invalid geometry size!", "DBTools", kGenerate);
        return false;
    }
    const int64 pointUnits = DoubleToIntRound<int64>(pointTolerance * kUnitsPerMetre);
    const int64 simplificationUnits =
        DoubleToIntRound<int64>(simplificationTolerance * kUnitsPerMetre);
    const uint64 pointSquared = static_cast<uint64>(pointUnits * pointUnits);
    const uint64 simplificationSquared =
        static_cast<uint64>(simplificationUnits * simplificationUnits);
    TRouteHolder r1(m_Reader), r2(m_Reader), r3(m_Reader);
    if (!r1.IsBound() || !r2.IsBound() || !r3.IsBound()) {
        ZP_LOG(Log::Error, "<%s><%s> Could not create link read helpers!", "DBTools", kGenerate);
        return false;
    }
    // Each range gets fresh containers; the filed ones are kept in range order.
    TMatchedSections filed;
    // The last range matched nothing: then no filed section counts as the final one when joining.
    bool trailingEmpty = false;
    const uint64 n = path.size();
    uint64 start = 0;
    while (start < n) {
        shared_ptr<TMatchedSections::TLinks> links = make_shared<TMatchedSections::TLinks>();
        if (!links) {
            ZP_LOG(Log::Error, "<%s><%s> Cannot allocate new link segments container!", "DBTools",
                   kGenerate);
            return false;
        }
        shared_ptr<TMatchedSections::TMatches> matches =
            make_shared<TMatchedSections::TMatches>();
        if (!matches) {
            ZP_LOG(Log::Error, "<%s><%s> Cannot allocate new link coordinate matches container!",
                   "DBTools", kGenerate);
            return false;
        }
        pair<uint64, uint64> range(start, n);
        int32 result = MatchLinksSection(path, range, mode, *links, *matches, headingLimit,
                                         pointSquared, simplificationSquared);
        if (result == 3) {
            // One point left, the path's last: matched again from the point before it.
            if (start + 1 == n && start > 0) {
                range = pair<uint64, uint64>(start - 1, n);
                links->clear();
                matches->clear();
                if (MatchLinksSection(path, range, mode, *links, *matches, headingLimit,
                                      pointSquared, simplificationSquared) != 3) {
                    trailingEmpty = links->empty();
                    filed.currentSection = range;
                    RecordMatchedSection(filed, links, matches);
                }
                break;
            }
            result = 2;
        }
        if (result == 2) {
            ZP_LOG(Log::Error, "<%s><%s> Error matching segment of geometry around [ %lf, %lf ]!",
                   "DBTools", kGenerate, path[start].x / 3200000.0, path[start].y / 3200000.0);
            return false;
        }
        // Ranges start at strictly increasing indices, so a range is never refused as the
        // repeat of the last one filed; the loop's own step keeps it moving.
        trailingEmpty = links->empty();
        filed.currentSection = range;
        RecordMatchedSection(filed, links, matches);
        start = range.second > start ? range.second : start + 1;
    }
    // Joining.
    deque<uint64> outMatches;
    for (uint64 si = 0; si < filed.sections.size(); ++si) {
        if (!filed.linkContainers[si] || !filed.matchContainers[si]) {
            ZP_LOG(Log::Error, "<%s><%s> Invalid segment link container!", "DBTools", kGenerate);
            return false;
        }
        // Filed keys are tile << 32 | offset with the direction bit; matches the path index.
        const TMatchedSections::TLinks& keys = *filed.linkContainers[si];
        const TMatchedSections::TMatches& indices = *filed.matchContainers[si];
        if (keys.empty())
            continue;
        auto ref = [&keys](uint64 k) {
            return TLinkRef(static_cast<uint32>(keys[k]), static_cast<uint32>(keys[k] >> 32));
        };
        auto match = [&indices](uint64 k) -> uint64 {
            return k < indices.size()
                       ? static_cast<uint64>(indices[k].second) << 32 | indices[k].first
                       : 0;
        };
        auto appendFrom = [&](uint64 from) {
            for (uint64 k = from; k < keys.size(); ++k) {
                out.push_back(ref(k));
                outMatches.push_back(match(k));
            }
        };
        if (out.empty()) {
            appendFrom(0);
            continue;
        }
        int64 shared = -1;
        for (uint64 k = 0; k < keys.size() && shared < 0; ++k)
            if (SameRef(ref(k), out.back()))
                shared = static_cast<int64>(k);
        if (shared >= 0) {
            appendFrom(static_cast<uint64>(shared) + 1);
            continue;
        }
        const bool last = si + 1 == filed.sections.size() && !trailingEmpty;
        const bool shortSection = keys.size() <= 3 && !last;
        const TLinkRef first = ref(0);
        bool joined = false;
        const TLinkRef previousLast = out.back();
        for (int attempt = 0; attempt < 4 && !out.empty(); ++attempt) {
            if (ConnectLinkSegments(*this, out.back(), first, mode, out, outMatches, r1.Get(),
                                    r2.Get(), r3.Get(), path, outMatches.back(), match(0),
                                    shortSection)) {
                joined = true;
                break;
            }
            if (shortSection || out.size() < 2)
                break;
            out.pop_back();
            outMatches.pop_back();
        }
        if (joined) {
            appendFrom(0);
            continue;
        }
        if (keys.size() < 4)
            continue;
        ZP_LOG(Log::Error, "<%s><%s> Error connecting link segments between [%u,%u] - [%u,%u]",
               "DBTools", kGenerate, RefOffset(previousLast), previousLast.second,
               RefOffset(first), first.second);
        return false;
    }
    return !out.empty();
}

} // namespace DBTools
