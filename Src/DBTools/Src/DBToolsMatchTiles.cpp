// Tile-based coordinate path matching: the whole path at once. Stage 1 lists the tiles around
// the path and the bearings of its points, stage 2 reads the links of those tiles once and makes
// each point's candidate links (near it, running its way) and a small link graph, stage 3 walks
// the points choosing a connected sequence (with backtracking at branchings), stage 4 checks
// that consecutive links connect.

#include "DBToolsMatchInternal.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Threads/Chronometer.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cmath>

using namespace zp;
using namespace DBReader;

namespace DBTools {

namespace {

const char* const kConvert = "CDBTools::ConvertCoordPathToLinkIds";

// Bearing: 0 along increasing latitude, 90 along increasing longitude, 0..360.
double Bearing(const WgsPoint& a, const WgsPoint& b)
{
    double d = 90.0 - PlanarHeading(a, b);
    return d < 0.0 ? d + 360.0 : (d >= 360.0 ? d - 360.0 : d);
}

double GreatCircleMetres(const WgsPoint& a, const WgsPoint& b)
{
    const double k = 3.14159265358979323846 / 180.0 / 3200000.0;
    const double la = a.y * k, lb = b.y * k, dl = (static_cast<double>(b.x) - a.x) * k;
    double c = std::sin(la) * std::sin(lb) + std::cos(la) * std::cos(lb) * std::cos(dl);
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    return std::acos(c) * 6370693.485653059;
}

struct TGraphLink
{
    WgsPoint first, last;
    uint32 length = 0;
    uint32 routeFlags = 0;
    vector<uint64> start, end; // connected links, tile << 32 | offset
};

struct TCandidate
{
    uint64 key;
    uint8 code; // 1 digitised direction, 2 against, 3 either
};

struct TEntry
{
    uint64 key;
    bool forward;
};

bool Contains(const vector<uint64>& list, uint64 key)
{
    for (uint64 i = 0; i < list.size(); ++i)
        if (list[i] == key)
            return true;
    return false;
}

} // namespace

bool CDBTools::ConvertCoordPathToLinkIds(const vector<WgsPoint>& path, deque<TLinkRef>& out)
{
    const uint64 n = path.size();
    if (n < 2 || !m_Reader || !m_Reader->GetBaseValues())
        return false;
    Chronometer clock;
    clock.Start();
    // Stage 1: tiles and bearings.
    const int32 r = MetresToUnits(path[0], 32.0);
    map<uint32, vector<uint64>> pointsOfTile;
    vector<double> outBearing, length;
    vector<uint32> toRead, around;
    outBearing.resize(n);
    length.resize(n);
    for (uint64 i = 0; i < n; ++i) {
        const WgsPoint& p = path[i];
        const int32 square[4] = {p.x - r, p.y - r, p.x + r, p.y + r};
        if (!LinkTilesInRect(*this, square, around))
            return false;
        for (uint64 k = 0; k < around.size(); ++k) {
            auto it = pointsOfTile.find(around[k]);
            if (it == pointsOfTile.end())
                it = pointsOfTile.insert(around[k], vector<uint64>()).first;
            it->second.push_back(i);
            toRead.push_back(around[k]);
        }
        outBearing[i] = -1.0;
        length[i] = -1.0;
        if (i + 1 < n) {
            length[i] = GreatCircleMetres(p, path[i + 1]);
            const WgsPoint& to = (length[i] < 3.0 && i + 2 < n) ? path[i + 2] : path[i + 1];
            outBearing[i] = Bearing(p, to);
        }
    }
    std::sort(toRead.begin(), toRead.end());
    vector<uint32> tiles;
    for (uint64 i = 0; i < toRead.size(); ++i)
        if (tiles.empty() || tiles.back() != toRead[i])
            tiles.push_back(toRead[i]);
    clock.Stop();
    ZP_LOG(Log::Info, "<%s><%s> Collected tiles for route matching in %.2lfms", "DBTools", kConvert,
           clock.GetTotalTime(1));

    // Stage 2: candidates per point and the link graph.
    clock.Reset();
    clock.Start();
    vector<vector<TCandidate>> candidates;
    candidates.resize(n);
    map<uint64, TGraphLink> graph;
    map<uint64, vector<WgsPoint>> shapes; // the links' points
    const TTileLinkCallback each([&](TLinkAllData& link, TLinkRoutingData& route, TSearchInfo&) {
        if (link.nNumPoints < 2)
            return true;
        const uint64 key = LinkKey(link.dwSquare, link.dwUniqueLinkID);
        auto listed = pointsOfTile.find(link.dwSquare);
        if (listed != pointsOfTile.end()) {
            const vector<uint64>& indices = listed->second;
            for (uint64 k = 0; k < indices.size(); ++k) {
                const uint64 pi = indices[k];
                if (outBearing[pi] < 0.0)
                    continue;
                const WgsPoint& p = path[pi];
                for (int32 s = 1; s < link.nNumPoints; ++s) {
                    const WgsPoint& a = link.pPoints[s - 1];
                    const WgsPoint& b = link.pPoints[s];
                    if (p.x < static_cast<int64>(std::min(a.x, b.x)) - 100 ||
                        p.x > static_cast<int64>(std::max(a.x, b.x)) + 100 ||
                        p.y < static_cast<int64>(std::min(a.y, b.y)) - 100 ||
                        p.y > static_cast<int64>(std::max(a.y, b.y)) + 100)
                        continue;
                    if (FootOnSegment(a, b, p).squared > 10000)
                        continue;
                    // At a link's end the link can only be entered there: at its first point in
                    // the digitised direction, at its last point against it. Elsewhere the way
                    // the path runs decides the direction.
                    const WgsPoint& first = link.pPoints[0];
                    const WgsPoint& last = link.pPoints[link.nNumPoints - 1];
                    const uint64 toFirst = SquaredUnits(p, first), toLast = SquaredUnits(p, last);
                    const double ga = HeadingDifference(Bearing(a, b), outBearing[pi]);
                    const double gb = HeadingDifference(Bearing(b, a), outBearing[pi]);
                    uint8 code = ga < gb ? 1 : (gb < ga ? 2 : 3);
                    double g = ga < gb ? ga : gb;
                    if (s == 1 && toFirst <= 10000 && toFirst < toLast) {
                        code = 1;
                        g = ga;
                    } else if (s + 1 == link.nNumPoints && toLast <= 10000 && toLast < toFirst) {
                        code = 2;
                        g = gb;
                    }
                    if (!OneWayAllows(route.dwRouteFlags, 1, true) && code == 1)
                        continue;
                    if (!OneWayAllows(route.dwRouteFlags, 1, false) && code == 2)
                        continue;
                    if (g > 20.0)
                        continue;
                    bool known = false;
                    for (uint64 c = 0; c < candidates[pi].size(); ++c)
                        known |= candidates[pi][c].key == key;
                    if (!known)
                        candidates[pi].push_back(TCandidate{key, code});
                    break;
                }
            }
        }
        if (graph.find(key) == graph.end()) {
            TGraphLink g;
            g.first = link.pPoints[0];
            g.last = link.pPoints[link.nNumPoints - 1];
            g.length = route.dwLength;
            g.routeFlags = route.dwRouteFlags;
            const uint32 total = ConnectionCount(route);
            for (uint32 c = 0; c < total; ++c)
                (c < route.nbStartConnections ? g.start : g.end)
                    .push_back(
                        LinkKey(route.aConnections[c].dwTileId, route.aConnections[c].dwRef));
            graph.insert(key, g);
            shapes.insert(key, vector<WgsPoint>());
            vector<WgsPoint>& shape = shapes.find(key)->second;
            for (int32 k = 0; k < link.nNumPoints; ++k)
                shape.push_back(link.pPoints[k]);
        }
        return true;
    });
    if (!CollectLinks(tiles, each, 0x402))
        return false;
    clock.Stop();
    ZP_LOG(Log::Info, "<%s><%s> Collected links for route matching in %.2lfms", "DBTools", kConvert,
           clock.GetTotalTime(1));

    // Stage 3: the walk.
    clock.Reset();
    clock.Start();
    auto linkOf = [&](uint64 key) -> const TGraphLink* {
        auto it = graph.find(key);
        return it == graph.end() ? nullptr : &it->second;
    };
    auto isCandidate = [&](uint64 p, const TEntry& e) {
        for (uint64 c = 0; c < candidates[p].size(); ++c)
            if (candidates[p][c].key == e.key &&
                (candidates[p][c].code == 3 || (candidates[p][c].code == 1) == e.forward))
                return true;
        return false;
    };
    // The continuations of e at point k: candidates of k connected at e's exit end, entered the
    // way the connection says.
    // The candidates of the next few points count too: a link whose first point's bearing the
    // noise turned away is still an option.
    auto continuations = [&](uint64 k0, const TEntry& e, uint64 previous, vector<TEntry>& options) {
        options.clear();
        const TGraphLink* cur = linkOf(e.key);
        for (uint64 k = k0; k < n && k < k0 + 4; ++k)
            for (uint64 c = 0; cur && c < candidates[k].size(); ++c) {
                const TCandidate& cand = candidates[k][c];
                bool known = false;
                for (uint64 o = 0; o < options.size(); ++o)
                    known |= options[o].key == cand.key;
                if (known)
                    continue;
                const TGraphLink* next = linkOf(cand.key);
                if (!next || cand.key == previous || cand.key == e.key ||
                    !Contains(e.forward ? cur->end : cur->start, cand.key))
                    continue;
                // Two links between the same two nodes list each other at both ends: the shared
                // node must be where the current link leaves and the next one is entered.
                const WgsPoint& node = e.forward ? cur->last : cur->first;
                if (Contains(next->start, e.key) && next->first == node && cand.code != 2 &&
                    OneWayAllows(next->routeFlags, 1, true))
                    options.push_back(TEntry{cand.key, true});
                else if (Contains(next->end, e.key) && next->last == node && cand.code != 1 &&
                         OneWayAllows(next->routeFlags, 1, false))
                    options.push_back(TEntry{cand.key, false});
            }
    };
    // An option extended along the path (greedily, up to 48 points): how many points with
    // candidates it explains before a dead end. The option that follows the path longer wins;
    // between equals, the one that needs fewer links.
    // Between options that explain as much with as few links, the one nearer to the points.
    auto distanceTo = [&](uint64 key, const WgsPoint& q) {
        auto it = shapes.find(key);
        uint64 best = ~0ull;
        if (it != shapes.end())
            for (uint64 k = 1; k < it->second.size(); ++k) {
                const uint64 d = FootOnSegment(it->second[k - 1], it->second[k], q).squared;
                best = d < best ? d : best;
            }
        return best;
    };
    struct TScore
    {
        uint64 explained = 0, changes = 0, distance = 0;
        bool operator>(const TScore& o) const
        {
            if (explained != o.explained)
                return explained > o.explained;
            if (changes != o.changes)
                return changes < o.changes;
            return distance < o.distance;
        }
    };
    vector<TEntry> scratch;
    auto reach = [&](uint64 from, const TEntry& e) {
        TEntry cur = e;
        uint64 previous = ~0ull;
        TScore score;
        uint32 misses = 0;
        for (uint64 k = from; k < n && k < from + 48; ++k) {
            if (candidates[k].empty())
                continue;
            if (!isCandidate(k, cur)) {
                scratch.clear();
                for (uint64 c = 0; c < candidates[k].size(); ++c) {
                    // only candidates of this very point continue here
                    vector<TEntry> one;
                    continuations(k, cur, previous, one);
                    for (uint64 o = 0; o < one.size(); ++o)
                        if (isCandidate(k, one[o]))
                            scratch.push_back(one[o]);
                    break;
                }
                if (scratch.empty()) {
                    // A few points in a row may fit nothing (noise); more end the option.
                    if (++misses > 3)
                        break;
                    continue;
                }
                previous = cur.key;
                cur = scratch[0];
                ++score.changes;
            }
            misses = 0;
            ++score.explained;
            const uint64 d = distanceTo(cur.key, path[k]);
            score.distance += d < 10000 ? d : 10000;
        }
        return score;
    };
    struct TDecision
    {
        uint64 point;
        uint64 sequenceLength;
        vector<TEntry> options; // best first
        uint64 next;
    };
    vector<TEntry> sequence;
    vector<TDecision> decisions;
    uint64 steps = 0;
    const uint64 maxSteps = 64 * n + 1024; // backtracking is bounded
    uint64 p = 0;
    auto Bridge = [&](uint64 at, const TEntry& from, uint64 before, vector<TEntry>& seq) {
        struct TNode
        {
            TEntry entry;
            int64 parent;
            uint32 depth;
        };
        vector<TNode> nodes;
        nodes.push_back(TNode{from, -1, 0});
        for (uint64 q = 0; q < nodes.size() && nodes.size() < 4096; ++q) {
            const TNode node = nodes[q];
            const TGraphLink* l = linkOf(node.entry.key);
            if (!l || node.depth >= 4)
                continue;
            const vector<uint64>& exits = node.entry.forward ? l->end : l->start;
            for (uint64 k = 0; k < exits.size(); ++k) {
                const TGraphLink* nx = linkOf(exits[k]);
                if (!nx || exits[k] == node.entry.key || exits[k] == before)
                    continue;
                TEntry e{exits[k], true};
                const WgsPoint& join = node.entry.forward ? l->last : l->first;
                if (Contains(nx->start, node.entry.key) && nx->first == join &&
                    OneWayAllows(nx->routeFlags, 1, true))
                    e.forward = true;
                else if (Contains(nx->end, node.entry.key) && nx->last == join &&
                         OneWayAllows(nx->routeFlags, 1, false))
                    e.forward = false;
                else
                    continue;
                nodes.push_back(TNode{e, static_cast<int64>(q), node.depth + 1});
                if (node.depth + 1 >= 2 && isCandidate(at, e)) {
                    vector<TEntry> chain;
                    for (int64 m = static_cast<int64>(nodes.size()) - 1; m > 0;
                         m = nodes[static_cast<uint64>(m)].parent)
                        chain.push_back(nodes[static_cast<uint64>(m)].entry);
                    for (uint64 m = chain.size(); m > 0; --m)
                        seq.push_back(chain[m - 1]);
                    return true;
                }
            }
        }
        return false;
    };
    auto takeNext = [&]() -> bool {
        while (!decisions.empty()) {
            TDecision& d = decisions.back();
            if (d.next < d.options.size()) {
                sequence.resize(d.sequenceLength);
                sequence.push_back(d.options[d.next++]);
                p = d.point + 1;
                return true;
            }
            decisions.pop_back();
        }
        return false;
    };
    auto choose = [&](vector<TEntry>& options) {
        std::stable_sort(options.begin(), options.end(), [&](const TEntry& a, const TEntry& b) {
            return reach(p, a) > reach(p, b);
        });
        if (options.size() > 1) {
            TDecision d{p, sequence.size(), options, 1};
            decisions.push_back(d);
        }
        sequence.push_back(options[0]);
        ++p;
    };
    while (p < n && ++steps < maxSteps) {
        if (candidates[p].empty()) {
            ++p;
            continue;
        }
        vector<TEntry> options;
        if (sequence.empty()) {
            for (uint64 c = 0; c < candidates[p].size(); ++c) {
                const TCandidate& cand = candidates[p][c];
                if (cand.code != 2)
                    options.push_back(TEntry{cand.key, true});
                if (cand.code != 1)
                    options.push_back(TEntry{cand.key, false});
            }
            choose(options);
            continue;
        }
        const TEntry current = sequence.back();
        if (isCandidate(p, current)) {
            ++p;
            continue;
        }
        const TGraphLink* cur = linkOf(current.key);
        const uint64 previous = sequence.size() > 1 ? sequence[sequence.size() - 2].key : ~0ull;
        continuations(p, current, previous, options);
        if (!options.empty()) {
            choose(options);
            continue;
        }
        // No candidate of this point touches the current link: links without a point of their
        // own (short ones) may lie between. A breadth-first search of up to three links from the
        // exit end for a candidate of the point.
        if (cur && Bridge(p, current, previous, sequence)) {
            ++p;
            continue;
        }
        // A dead end: back to the last branching, else keep the current link.
        if (!takeNext())
            ++p;
    }
    // The ends: points near a junction may name the link behind it (drop a first link the
    // path starts at the exit of, a last one it ends at the entry of), and a short first or last
    // link may have no point of its own (add the connected link the path's end lies on).
    auto entryNode = [&](const TEntry& e) {
        const TGraphLink* l = linkOf(e.key);
        return e.forward ? l->first : l->last;
    };
    auto exitNode = [&](const TEntry& e) {
        const TGraphLink* l = linkOf(e.key);
        return e.forward ? l->last : l->first;
    };
    auto nearLink = [&](uint64 key, const WgsPoint& q) {
        auto it = shapes.find(key);
        if (it == shapes.end())
            return false;
        const vector<WgsPoint>& g = it->second;
        for (uint64 k = 1; k < g.size(); ++k)
            if (FootOnSegment(g[k - 1], g[k], q).squared <= 10000)
                return true;
        return false;
    };
    if (sequence.size() >= 2 && SquaredUnits(exitNode(sequence[0]), path[0]) <= 10000)
        sequence.erase(sequence.begin());
    if (sequence.size() >= 2 && SquaredUnits(entryNode(sequence.back()), path[n - 1]) <= 10000)
        sequence.pop_back();
    if (!sequence.empty() && SquaredUnits(entryNode(sequence[0]), path[0]) > 10000) {
        const TEntry head = sequence[0];
        const TGraphLink* l = linkOf(head.key);
        const vector<uint64>& before = head.forward ? l->start : l->end;
        for (uint64 k = 0; k < before.size(); ++k) {
            const TGraphLink* b = linkOf(before[k]);
            if (!b || !nearLink(before[k], path[0]))
                continue;
            // It leaves into the head at its end (digitised) or at its start (against).
            const bool forward = Contains(b->end, head.key);
            if (!OneWayAllows(b->routeFlags, 1, forward))
                continue;
            sequence.insert(sequence.begin(), TEntry{before[k], forward});
            break;
        }
    }
    if (!sequence.empty() && SquaredUnits(exitNode(sequence.back()), path[n - 1]) > 10000) {
        const TEntry tail = sequence.back();
        const TGraphLink* l = linkOf(tail.key);
        const vector<uint64>& after = tail.forward ? l->end : l->start;
        for (uint64 k = 0; k < after.size(); ++k) {
            const TGraphLink* b = linkOf(after[k]);
            if (!b || after[k] == tail.key || !nearLink(after[k], path[n - 1]))
                continue;
            const bool forward = Contains(b->start, tail.key);
            if (!OneWayAllows(b->routeFlags, 1, forward))
                continue;
            sequence.push_back(TEntry{after[k], forward});
            break;
        }
    }
    clock.Stop();
    ZP_LOG(Log::Info, "<%s><%s> Matched links in %.2lfms", "DBTools", kConvert,
           clock.GetTotalTime(1));

    // Stage 4: consecutive links must connect; an empty sequence fails.
    if (sequence.empty())
        return false;
    for (uint64 i = 1; i < sequence.size(); ++i) {
        const TGraphLink* a = linkOf(sequence[i - 1].key);
        const TGraphLink* b = linkOf(sequence[i].key);
        if (!a || !b || !Contains(sequence[i - 1].forward ? a->end : a->start, sequence[i].key) ||
            !Contains(sequence[i].forward ? b->start : b->end, sequence[i - 1].key) ||
            !((sequence[i - 1].forward ? a->last : a->first) ==
              (sequence[i].forward ? b->first : b->last))) {
            ZP_LOG(Log::Error, "<%s><%s> Matched links %u and %u do not connect", "DBTools",
                   kConvert, static_cast<uint32>(sequence[i - 1].key),
                   static_cast<uint32>(sequence[i].key));
            return false;
        }
    }
    for (uint64 i = 0; i < sequence.size(); ++i)
        out.push_back(TLinkRef(static_cast<uint32>(sequence[i].key) |
                                   (sequence[i].forward ? 0x80000000u : 0u),
                               static_cast<uint32>(sequence[i].key >> 32)));
    return true;
}

} // namespace DBTools
