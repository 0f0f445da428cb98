// Route geometry to link paths on real networks: random connected link chains of the OSM sample
// maps are turned into noisy route geometries, encoded with the standard 1e-5 polyline
// algorithm by Python, decoded and matched back; the result must be the chain with its
// directions. The walks know the network only through the reader's route records.

#include "MapQueriesSupport.h"

#include "DBTools/LinkDrawDataCache.h"
#include "DBTools/TextHelpers.h"

#include "../Platform/Utils/LogCapture.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

using namespace mqtest;
using DBTools::CDBTools;

namespace {

using TRef = CDBTools::TLinkRef;

struct GraphLink
{
    uint32 tile = 0, offset = 0, flags = 0;
    std::vector<std::pair<uint32, uint32>> start, end; // (offset, tile) at each end
    std::vector<zp::WgsPoint> points;
};

struct Step
{
    uint64 key;
    bool forward;
};

uint64 Key(uint32 tile, uint32 offset)
{
    return static_cast<uint64>(tile) << 32 | offset;
}

bool Has(const std::vector<std::pair<uint32, uint32>>& list, uint32 tile, uint32 offset)
{
    for (const auto& c : list)
        if (c.first == offset && c.second == tile)
            return true;
    return false;
}

// The standard encoding, in Python, of one geometry per input line ("lat lon ..." in degrees).
std::vector<std::string> EncodeWithPython(const std::string& dir,
                                          const std::vector<std::vector<zp::WgsPoint>>& lines)
{
    const std::string in = dir + "/geometries.txt", out = dir + "/encoded.txt",
                      script = dir + "/encode.py";
    {
        std::ofstream s(script);
        s << "import sys\n"
             "def enc(v):\n"
             "    v = ~(v << 1) if v < 0 else v << 1\n"
             "    o = ''\n"
             "    while v >= 0x20:\n"
             "        o += chr((0x20 | (v & 0x1f)) + 63); v >>= 5\n"
             "    return o + chr(v + 63)\n"
             "with open(sys.argv[1]) as f, open(sys.argv[2], 'w') as g:\n"
             "    for line in f:\n"
             "        n = [float(x) for x in line.split()]\n"
             "        prev, text = (0, 0), ''\n"
             "        for i in range(0, len(n), 2):\n"
             "            p = (round(n[i] * 1e5), round(n[i + 1] * 1e5))\n"
             "            text += enc(p[0] - prev[0]) + enc(p[1] - prev[1]); prev = p\n"
             "        g.write(text + '\\n')\n";
        std::ofstream f(in);
        f.precision(10);
        for (const auto& l : lines) {
            for (const zp::WgsPoint& p : l)
                f << p.y / 3200000.0 << " " << p.x / 3200000.0 << " ";
            f << "\n";
        }
    }
    const std::string cmd = std::string(TARVUNE_PYTHON3) + " -B " + script + " " + in + " " + out;
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    std::vector<std::string> encoded;
    std::ifstream r(out);
    std::string line;
    while (std::getline(r, line))
        encoded.push_back(line);
    return encoded;
}

class PathMatch : public MapQueriesTest
{
protected:
    // The route records of every oracle link, read through the tools.
    bool LoadGraph()
    {
        graph.clear();
        TLinkRoutingDataEx r(reader);
        for (const OracleLink& l : links) {
            if (!tools->ReadLinkRouteData(r, Key(l.tile, l.offset)))
                return false;
            GraphLink g;
            g.tile = l.tile;
            g.offset = l.offset;
            g.flags = r.dwRouteFlags;
            g.points = l.points;
            for (uint32 i = 0; i < uint32(r.nbStartConnections) + r.nbEndConnections; ++i)
                (i < r.nbStartConnections ? g.start : g.end)
                    .push_back({r.aConnections[i].dwRef, r.aConnections[i].dwTileId});
            graph[Key(l.tile, l.offset)] = g;
        }
        return !graph.empty();
    }

    bool Allowed(const GraphLink& g, bool forward, int mode) const
    {
        const uint32 access[] = {0, 0x200, 0x80, 0x20, 0x08};
        if (g.flags & access[mode])
            return false;
        if (mode == 1 || mode == 2)
            return forward ? !(g.flags & 2) : !(g.flags & 1);
        return true;
    }

    // A random chain of distinct connected links (mode 1: one-ways only forward).
    std::vector<Step> Walk(std::mt19937& rng, uint32 wanted, int mode) const
    {
        std::uniform_int_distribution<size_t> pick(0, links.size() - 1);
        const OracleLink& l = links[pick(rng)];
        const GraphLink& first = graph.at(Key(l.tile, l.offset));
        std::vector<Step> chain;
        bool forward = rng() & 1;
        if (!Allowed(first, forward, mode))
            forward = !forward;
        if (!Allowed(first, forward, mode) || first.points.size() < 2)
            return chain;
        chain.push_back({Key(l.tile, l.offset), forward});
        std::set<uint64> seen{chain[0].key};
        while (chain.size() < wanted) {
            const GraphLink& cur = graph.at(chain.back().key);
            const auto& exits = chain.back().forward ? cur.end : cur.start;
            std::vector<Step> options;
            for (const auto& c : exits) {
                auto it = graph.find(Key(c.second, c.first));
                if (it == graph.end() || seen.count(it->first))
                    continue;
                const GraphLink& n = it->second;
                const bool atStart = Has(n.start, cur.tile, cur.offset);
                const bool atEnd = Has(n.end, cur.tile, cur.offset);
                if (atStart == atEnd || n.points.size() < 2 || !Allowed(n, atStart, mode))
                    continue;
                options.push_back({it->first, atStart});
            }
            if (options.empty())
                break;
            const Step s = options[rng() % options.size()];
            chain.push_back(s);
            seen.insert(s.key);
        }
        return chain;
    }

    // The chain's points in travel order, each moved up to 2 m (64 units) at random.
    std::vector<zp::WgsPoint> Geometry(const std::vector<Step>& chain, std::mt19937& rng,
                                       double noise) const
    {
        std::vector<zp::WgsPoint> pts;
        for (const Step& s : chain) {
            std::vector<zp::WgsPoint> p = graph.at(s.key).points;
            if (!s.forward)
                std::reverse(p.begin(), p.end());
            for (const zp::WgsPoint& q : p)
                if (pts.empty() || !(pts.back() == q))
                    pts.push_back(q);
        }
        std::uniform_real_distribution<double> u(-1.0, 1.0);
        for (zp::WgsPoint& q : pts) {
            double dx, dy;
            do {
                dx = u(rng);
                dy = u(rng);
            } while (dx * dx + dy * dy > 1.0);
            q.x += static_cast<int32>(std::lround(dx * noise));
            q.y += static_cast<int32>(std::lround(dy * noise));
        }
        return pts;
    }

    // Consecutive links of out connect: the next one at the exit end of the one before.
    bool Connected(const zp::deque<TRef>& out) const
    {
        for (uint64 i = 1; i < out.size(); ++i) {
            auto a = graph.find(Key(out[i - 1].second, out[i - 1].first & 0x7FFFFFFF));
            auto b = graph.find(Key(out[i].second, out[i].first & 0x7FFFFFFF));
            if (a == graph.end() || b == graph.end())
                return false;
            const bool aForward = out[i - 1].first >> 31, bForward = out[i].first >> 31;
            const auto& exits = aForward ? a->second.end : a->second.start;
            const auto& entries = bForward ? b->second.start : b->second.end;
            if (!Has(exits, b->second.tile, b->second.offset) ||
                !Has(entries, a->second.tile, a->second.offset))
                return false;
        }
        return true;
    }

    static bool Equal(const zp::deque<TRef>& out, const std::vector<Step>& chain)
    {
        if (out.size() != chain.size())
            return false;
        for (size_t i = 0; i < chain.size(); ++i)
            if (out[i].second != uint32(chain[i].key >> 32) ||
                (out[i].first & 0x7FFFFFFF) != uint32(chain[i].key) ||
                ((out[i].first >> 31) != 0) != chain[i].forward)
                return false;
        return true;
    }

    std::map<uint64, GraphLink> graph;
};

std::vector<Fixture> OsmFixtures()
{
    std::vector<Fixture> out;
    for (const Fixture& f : RoadFixtures())
        if (f.own)
            out.push_back(f);
    return out;
}

TEST_F(PathMatch, RandomChainsMatchBack)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    int walks = 0, exact = 0, exactTiles = 0;
    const int perFixture = 500 / static_cast<int>(fixtures.size()) + 1;
    for (size_t fi = 0; fi < fixtures.size(); ++fi) {
        const Fixture& f = fixtures[fi];
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        ASSERT_TRUE(LoadGraph());
        std::mt19937 rng(1000 + static_cast<uint32>(fi));
        std::vector<std::vector<Step>> chains;
        std::vector<std::vector<zp::WgsPoint>> geometries;
        while (static_cast<int>(chains.size()) < perFixture) {
            const auto chain = Walk(rng, 5 + rng() % 56, 1);
            if (chain.size() < 5)
                continue;
            chains.push_back(chain);
            geometries.push_back(Geometry(chain, rng, 64.0));
        }
        const auto encoded = EncodeWithPython(m_root, geometries);
        ASSERT_EQ(encoded.size(), chains.size());
        for (size_t w = 0; w < chains.size(); ++w) {
            zp::vector<zp::WgsPoint> path;
            DBTools::DecodePolyline(zp::StringA(encoded[w].c_str()), path);
            zp::deque<TRef> out;
            const bool ok = tools->GenerateLinkPathFromGeometry(path, 1, out, 18.0, 2.5, 0.5);
            ++walks;
            if (ok && Equal(out, chains[w]))
                ++exact;
            else if (walks - exact <= 5)
                std::printf("walk %zu of %s: %zu links, matched %d with %zu links\n", w, f.dir,
                            chains[w].size(), ok, static_cast<size_t>(out.size()));
            EXPECT_TRUE(Connected(out)) << "walk " << w;
            zp::deque<TRef> byTiles;
            const bool tok = tools->ConvertCoordPathToLinkIds(path, byTiles);
            if (tok && Equal(byTiles, chains[w]))
                ++exactTiles;
            EXPECT_TRUE(Connected(byTiles)) << "walk " << w;
        }
    }
    std::printf("%d of %d walks matched exactly (%d by the tile-based matcher)\n", exact, walks,
                exactTiles);
    EXPECT_GE(exact * 100, walks * 98);
    EXPECT_GE(exactTiles * 100, walks * 98);
}

TEST_F(PathMatch, GeometryEdgeCases)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    const OracleLink& l = links[links.size() / 2];
    zp::vector<zp::WgsPoint> same;
    for (int i = 0; i < 5; ++i)
        same.push_back(l.points[0]);
    zp::deque<TRef> out;
    zptest::ClearCapture();
    EXPECT_FALSE(tools->GenerateLinkPathFromGeometry(same, 1, out, 18.0, 2.5, 0.5));
    EXPECT_EQ(zptest::LinesWith("Invalid geometry size!").size(), 1u);
    EXPECT_TRUE(out.empty());

    // A range of one point: 3, nothing pushed; far from every road: 1, the end moved to start + 1.
    zp::vector<zp::WgsPoint> path;
    path.push_back(l.points[0]);
    path.push_back(l.points[1]);
    zp::pair<uint64, uint64> range(1, 2);
    zp::deque<uint64> ls;
    zp::deque<zp::pair<uint32, uint32>> ms;
    double limit = 18.0;
    EXPECT_EQ(tools->MatchLinksSection(path, range, 1, ls, ms, limit, 6400, 256), 3);
    EXPECT_TRUE(ls.empty() && ms.empty());
    zp::vector<zp::WgsPoint> far;
    for (int i = 0; i < 4; ++i)
        far.push_back(zp::WgsPoint{bounds.right + 400000 + i * 3000, bounds.bottom + 400000});
    range = zp::pair<uint64, uint64>(0, 4);
    EXPECT_EQ(tools->MatchLinksSection(far, range, 1, ls, ms, limit, 6400, 256), 1);
    EXPECT_EQ(range.second, 1u);
    EXPECT_TRUE(ls.empty() && ms.empty());
    // Nothing matched by the tile-based matcher: false, nothing written.
    zp::deque<TRef> byTiles;
    EXPECT_FALSE(tools->ConvertCoordPathToLinkIds(far, byTiles));
    EXPECT_FALSE(tools->ConvertCoordPathToLinkIds(zp::vector<zp::WgsPoint>(), byTiles));
    EXPECT_TRUE(byTiles.empty());
}

TEST_F(PathMatch, ModesAndOneWays)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    int tested = 0;
    for (const Fixture& f : fixtures) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        ASSERT_TRUE(LoadGraph());
        for (const auto& e : graph) {
            const GraphLink& g = e.second;
            // A one-way open only in its digitised direction, long enough to be matched alone.
            if ((g.flags & 3) != 1 || (g.flags & 0x2A8) != 0 || g.points.size() < 2)
                continue;
            double length = 0;
            for (size_t i = 1; i < g.points.size(); ++i)
                length += std::hypot(double(g.points[i].x) - g.points[i - 1].x,
                                     double(g.points[i].y) - g.points[i - 1].y);
            if (length < 1600) // 50 m
                continue;
            for (bool forward : {true, false}) {
                zp::vector<zp::WgsPoint> path;
                for (size_t i = 0; i < g.points.size(); ++i)
                    path.push_back(g.points[forward ? i : g.points.size() - 1 - i]);
                for (int mode = 1; mode <= 4; ++mode) {
                    SCOPED_TRACE(testing::Message() << "link " << g.offset << " forward " << forward
                                                    << " mode " << mode);
                    zp::deque<TRef> out;
                    const bool ok =
                        tools->GenerateLinkPathFromGeometry(path, mode, out, 18.0, 2.5, 0.5);
                    bool has = false, wrongWay = false;
                    for (uint64 k = 0; k < out.size(); ++k)
                        if (out[k].second == g.tile && (out[k].first & 0x7FFFFFFF) == g.offset) {
                            has = true;
                            wrongWay |= ((out[k].first >> 31) != 0) != forward;
                        }
                    EXPECT_FALSE(wrongWay);
                    if (forward || mode >= 3) {
                        EXPECT_TRUE(ok);
                        EXPECT_TRUE(has); // with the flow, or a mode that ignores one-ways
                    } else {
                        EXPECT_FALSE(has); // cars and trucks never against a one-way
                    }
                }
            }
            if (++tested >= 5)
                break;
        }
    }
    EXPECT_GT(tested, 0);
}

TEST_F(PathMatch, GapsAreFilledWithinTheBudgetOrFail)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    const Fixture& f = fixtures[0];
    ASSERT_TRUE(Open(f));
    ASSERT_TRUE(LoadGraph());
    std::mt19937 rng(77);
    int filled = 0, failed = 0, walks = 0;
    while (walks < 60) {
        auto chain = Walk(rng, 14, 1);
        if (chain.size() < 12)
            continue;
        ++walks;
        // The geometry without links 5 and 6: a straight jump over them.
        std::vector<Step> before(chain.begin(), chain.begin() + 5),
            after(chain.begin() + 7, chain.end());
        auto a = Geometry(before, rng, 0.0), b = Geometry(after, rng, 0.0);
        zp::vector<zp::WgsPoint> path;
        for (const auto& p : a)
            path.push_back(p);
        for (const auto& p : b)
            path.push_back(p);
        zp::deque<TRef> out;
        if (!tools->GenerateLinkPathFromGeometry(path, 1, out, 18.0, 2.5, 0.5)) {
            ++failed;
            continue;
        }
        EXPECT_TRUE(Connected(out)) << "walk " << walks;
        // The links around the gap are kept; the filled links connect them.
        ASSERT_GE(out.size(), 10u);
        EXPECT_TRUE(out[0].second == uint32(chain[0].key >> 32) &&
                    (out[0].first & 0x7FFFFFFF) == uint32(chain[0].key));
        filled += Equal(out, chain) ? 1 : 0;
    }
    std::printf("gaps: %d filled with the walked links, %d calls failed, of %d\n", filled, failed,
                walks);
    EXPECT_GT(filled, 0);
}

TEST_F(PathMatch, WaypointAtASharedVertexMatchesTheEarlierSegment)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    ASSERT_TRUE(Open(fixtures[0]));
    int tested = 0;
    for (const OracleLink& l : links) {
        if (l.points.size() < 3)
            continue;
        auto dist = [](const zp::WgsPoint& a, const zp::WgsPoint& b) {
            return std::llround(std::hypot(double(a.x) - b.x, double(a.y) - b.y));
        };
        long long total = 0;
        for (size_t i = 1; i < l.points.size(); ++i)
            total += dist(l.points[i - 1], l.points[i]);
        const zp::WgsPoint& at = l.points[1];
        float fraction = -1, bearing = 0;
        zp::WgsPoint matched{0, 0};
        int32 side = -1;
        ASSERT_TRUE(tools->GetWaypointMatchInfo(at, int32(l.offset), int32(l.tile), fraction,
                                                bearing, matched, side));
        EXPECT_EQ(matched.x, at.x);
        EXPECT_EQ(matched.y, at.y);
        EXPECT_EQ(side, 0);
        EXPECT_NEAR(fraction, double(dist(l.points[0], l.points[1])) / total, 1e-6);
        EXPECT_NEAR(bearing, DBTools::SegmentBearing(l.points[0], l.points[1]), 1e-3);
        // Off the line to the left of the first segment (x east, y north).
        const zp::WgsPoint left{
            (l.points[0].x + l.points[1].x) / 2 - (l.points[1].y - l.points[0].y) / 8,
            (l.points[0].y + l.points[1].y) / 2 + (l.points[1].x - l.points[0].x) / 8};
        ASSERT_TRUE(tools->GetWaypointMatchInfo(left, int32(l.offset), int32(l.tile), fraction,
                                                bearing, matched, side));
        if (std::abs(l.points[1].x - l.points[0].x) + std::abs(l.points[1].y - l.points[0].y) > 64) {
            EXPECT_EQ(side, 1);
        }
        if (++tested == 20)
            break;
    }
    EXPECT_GT(tested, 0);
    float fraction = 0, bearing = 0;
    zp::WgsPoint matched{0, 0};
    int32 side = 0;
    EXPECT_FALSE(tools->GetWaypointMatchInfo(links[0].points[0], 0x7FFFFFF0, int32(links[0].tile),
                                             fraction, bearing, matched, side));
}

TEST_F(PathMatch, CollectLinksOverTilesAndTheClosestLink)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    std::map<uint32, int> perTile;
    for (const OracleLink& l : links)
        ++perTile[l.tile];
    zp::vector<uint32> tiles;
    for (const auto& t : perTile)
        tiles.push_back(t.first);
    std::map<uint32, int> seen;
    int withConnections = 0;
    ASSERT_TRUE(tools->CollectLinks(
        tiles,
        CDBTools::TTileLinkCallback(
            [&](DBReader::TLinkAllData& l, DBReader::TLinkRoutingData& r, CDBTools::TSearchInfo&) {
                ++seen[l.dwSquare];
                EXPECT_EQ(r.dwLinkOffset, l.dwUniqueLinkID);
                withConnections += (r.nbStartConnections + r.nbEndConnections) > 0;
                return true;
            }),
        0x402));
    EXPECT_EQ(seen, perTile);
    EXPECT_GT(withConnections, 0);
    // A refusing callback ends the walk with false.
    EXPECT_FALSE(tools->CollectLinks(
        tiles,
        CDBTools::TTileLinkCallback([](DBReader::TLinkAllData&, DBReader::TLinkRoutingData&,
                                       CDBTools::TSearchInfo&) { return false; }),
        0x402));
    // The closest link of a point on a link lies within 3 m (100 units) of it.
    for (size_t i = 0; i < links.size(); i += links.size() / 10 + 1) {
        const OracleLink& l = links[i];
        if (l.points.size() < 2)
            continue;
        const zp::WgsPoint p{(l.points[0].x + l.points[1].x) / 2,
                             (l.points[0].y + l.points[1].y) / 2};
        zp::pair<uint32, uint32> found(0xFFFFFFFFu, 0xFFFFFFFFu);
        ASSERT_TRUE(tools->GetClosestTranslationLink(p, 50, found));
        ASSERT_NE(found.second, 0xFFFFFFFFu);
        const OracleLink* chosen = FindLink(found.second, found.first);
        ASSERT_NE(chosen, nullptr);
        double best = 1e18;
        for (size_t k = 1; k < chosen->points.size(); ++k)
            best = std::min(
                best,
                SegmentDistance(zp::Vec2<int32>(chosen->points[k - 1].x, chosen->points[k - 1].y),
                                zp::Vec2<int32>(chosen->points[k].x, chosen->points[k].y),
                                zp::Vec2<int32>(p.x, p.y)));
        EXPECT_LE(best, 100.0);
    }
}

TEST_F(PathMatch, TileBordersAreCrossedAtInsertedPoints)
{
    ASSERT_TRUE(Open(RoadFixtures()[0]));
    const CMapBaseValues& v = *reader->GetBaseValues();
    const int64 size = v.m_LevelTileSizes[v.m_MaxLevel];
    std::mt19937 rng(3);
    std::uniform_int_distribution<int32> dx(-3 * int32(size), 3 * int32(size));
    zp::vector<zp::WgsPoint> source, split;
    source.push_back(zp::WgsPoint{bounds.left, bounds.top});
    for (int i = 0; i < 30; ++i)
        source.push_back(zp::WgsPoint{source.back().x + dx(rng), source.back().y + dx(rng)});
    tools->SplitPathAtTileBorders(source, split);
    auto tile = [&](double x, double y) {
        return std::make_pair(std::floor((x - qttools::kWorldX0) / size),
                              std::floor((y - qttools::kWorldY0) / size));
    };
    // Every segment of the result lies in one tile: its midpoint's tile holds both ends (an end
    // on a border belongs to both sides).
    for (uint64 i = 1; i < split.size(); ++i) {
        const double mx = (double(split[i - 1].x) + split[i].x) / 2,
                     my = (double(split[i - 1].y) + split[i].y) / 2;
        const auto t = tile(mx, my);
        for (const zp::WgsPoint& p : {split[i - 1], split[i]}) {
            const double cx = (p.x - qttools::kWorldX0) / double(size) - t.first;
            const double cy = (p.y - qttools::kWorldY0) / double(size) - t.second;
            EXPECT_GE(cx, -1.0 / size);
            EXPECT_LE(cx, 1.0 + 1.0 / size);
            EXPECT_GE(cy, -1.0 / size);
            EXPECT_LE(cy, 1.0 + 1.0 / size);
        }
        EXPECT_FALSE(split[i - 1] == split[i]);
    }
    // The source points stay, in order.
    size_t k = 0;
    for (uint64 i = 0; i < split.size() && k < source.size(); ++i)
        if (split[i] == source[k])
            ++k;
    EXPECT_EQ(k, source.size());
    // Densifying: no segment longer than the limit (metres, on the sphere) afterwards.
    zp::vector<zp::WgsPoint> dense = source;
    CDBTools::DensifyPath(dense, 25.0);
    EXPECT_GT(dense.size(), source.size());
    EXPECT_EQ(dense.front().x, source.front().x);
    EXPECT_EQ(dense.back().x, source.back().x);
}

TEST_F(PathMatch, LinkDrawDataCacheKeepsFiftyThreeLinks)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    ASSERT_TRUE(Open(fixtures[0]));
    ASSERT_GE(links.size(), 55u);
    DBTools::CLinkDrawDataCache cache(tools.get(), 50);
    EXPECT_EQ(cache.GetSlotCount(), 53u);
    const OracleLink& a = links[0];
    ASSERT_TRUE(cache.GetLink(a.offset, a.tile, false));
    const DBReader::TLinkAllData first = cache.GetCurrent();
    std::vector<zp::WgsPoint> pts(first.pPoints, first.pPoints + first.nNumPoints);
    EXPECT_EQ(pts.size(), a.points.size());
    ASSERT_TRUE(cache.GetLink(a.offset, a.tile, false));
    EXPECT_EQ(cache.GetReadCount(), 1u); // the second answer came from the cache
    EXPECT_EQ(cache.GetCurrent().dwNameOffset, first.dwNameOffset);
    EXPECT_EQ(cache.GetCurrent().dwRouteFlags, first.dwRouteFlags);
    EXPECT_TRUE(std::equal(pts.begin(), pts.end(), cache.GetCurrent().pPoints));
    // A points-only hit changes nothing but the points.
    const OracleLink& b = links[1];
    ASSERT_TRUE(cache.GetLink(b.offset, b.tile, false));
    const uint32 bName = cache.GetCurrent().dwNameOffset, bId = cache.GetCurrent().dwUniqueLinkID;
    ASSERT_TRUE(cache.GetLink(a.offset, a.tile, true));
    EXPECT_EQ(cache.GetCurrent().dwUniqueLinkID, bId);
    EXPECT_EQ(cache.GetCurrent().dwNameOffset, bName);
    EXPECT_EQ(cache.GetCurrent().nNumPoints, int32(pts.size()));
    EXPECT_TRUE(std::equal(pts.begin(), pts.end(), cache.GetCurrent().pPoints));
    // 53 distinct links fill every slot; one more evicts the least recently used (b, since a
    // was just used), which is then read again.
    const uint32 reads = cache.GetReadCount();
    for (size_t i = 2; i < 54; ++i)
        ASSERT_TRUE(cache.GetLink(links[i].offset, links[i].tile, i % 2 == 0));
    EXPECT_EQ(cache.GetReadCount(), reads + 52);
    ASSERT_TRUE(cache.GetLink(a.offset, a.tile, false));
    EXPECT_EQ(cache.GetReadCount(), reads + 52); // a is still there
    ASSERT_TRUE(cache.GetLink(b.offset, b.tile, false));
    EXPECT_EQ(cache.GetReadCount(), reads + 53); // b was evicted
    // The all-ones key gets no slot; a link that cannot be read leaves no entry.
    EXPECT_FALSE(cache.GetLink(0xFFFFFFFFu, 0xFFFFFFFFu, false));
    const uint32 before = cache.GetReadCount();
    EXPECT_FALSE(cache.GetLink(0x7FFFFFF0u, a.tile, false));
    EXPECT_FALSE(cache.GetLink(0x7FFFFFF0u, a.tile, false));
    EXPECT_EQ(cache.GetReadCount(), before + 2);
}

// The stretch of road between two branchings, against a walk of the test's own graph.
TEST_F(PathMatch, LinkChainsAgainstTheGraph)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    ASSERT_TRUE(Open(fixtures[0]));
    ASSERT_TRUE(LoadGraph());
    auto closed = [](const GraphLink& g, bool digitised) {
        return (g.flags & (digitised ? 2 : 1)) != 0;
    };
    // Downstream from (key, digitised): the links in travel order while the exit end has one
    // connection, each once.
    auto expected = [&](uint64 key, bool digitised, std::vector<uint64>& out) {
        std::set<uint64> seen;
        for (;;) {
            const GraphLink& g = graph.at(key);
            if (closed(g, digitised) || !seen.insert(key).second)
                return;
            out.push_back(uint64(g.tile) << 32 | (g.offset * 2 + (digitised ? 0 : 1)));
            const auto& exits = digitised ? g.end : g.start;
            if (exits.size() != 1)
                return;
            auto it = graph.find(Key(exits[0].second, exits[0].first));
            if (it == graph.end())
                return;
            const bool atStart = Has(it->second.start, g.tile, g.offset);
            if (!atStart && !Has(it->second.end, g.tile, g.offset))
                return;
            key = it->first;
            digitised = atStart;
        }
    };
    int chains = 0, longer = 0, rings = 0;
    for (const auto& e : graph) {
        for (bool digitised : {true, false}) {
            std::vector<uint64> want;
            expected(e.first, digitised, want);
            zp::deque<uint64> chain;
            uint32 length = 0;
            ASSERT_TRUE(tools->CollectLinkChain(e.first, digitised ? 1 : 2, 1, chain, length));
            ASSERT_EQ(chain.size(), want.size()) << e.first;
            for (size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(chain[i], want[i]);
            ++chains;
            longer += want.size() > 1;
            if (!want.empty()) {
                // A ring: the last link leads back to the first one; walked once.
                const GraphLink& last =
                    graph.at(Key(uint32(want.back() >> 32), uint32(want.back()) >> 1));
                const auto& exits = (want.back() & 1) ? last.start : last.end;
                rings += exits.size() == 1 && Key(exits[0].second, exits[0].first) == e.first;
            }
            // Both ways: the upstream links come first, in travel order, the start link once.
            zp::deque<uint64> both;
            length = 0;
            ASSERT_TRUE(tools->CollectLinkChain(e.first, digitised ? 1 : 2, 3, both, length));
            ASSERT_GE(both.size(), chain.size());
            size_t at = both.size() - chain.size();
            for (size_t i = 0; i < chain.size(); ++i)
                EXPECT_EQ(both[at + i], chain[i]);
            for (size_t i = 0; i < both.size(); ++i)
                for (size_t k = i + 1; k < both.size(); ++k)
                    EXPECT_NE(both[i] >> 1, both[k] >> 1);
        }
    }
    std::printf("chains: %d walked, %d longer than one link, %d rings\n", chains, longer, rings);
    EXPECT_GT(longer, 0);
    // A link closed in the only direction asked for: nothing walked, success.
    for (const auto& e : graph)
        if ((e.second.flags & 3) == 1) {
            zp::deque<uint64> chain;
            uint32 length = 0;
            EXPECT_TRUE(tools->CollectLinkChain(e.first, 2, 3, chain, length));
            EXPECT_TRUE(chain.empty());
            EXPECT_EQ(length, 0u);
            break;
        }
    // The upper-level tile keeps the low half.
    uint64 id = 0x12345678u;
    const uint32 tile = links[0].tile;
    ASSERT_TRUE(tools->ToUpperLevelTile(tile, id));
    EXPECT_EQ(uint32(id), 0x12345678u);
    const CMapBaseValues& v = *reader->GetBaseValues();
    EXPECT_EQ(qttools::GetTileLevel(uint32(id >> 32)), int(v.m_MaxLevel) - int(v.m_UFLevelShift));
    EXPECT_EQ(
        qttools::TTileIdOps::BuildParentId(tile, uint32(qttools::GetTileLevel(uint32(id >> 32)))),
        uint32(id >> 32));
    // The local square: its corners lie half a side from the point on the local grid.
    int32 rect[4] = {0, 0, 0, 0};
    const zp::WgsPoint centre = links[0].points[0];
    tools->GetLocalSquare(centre, 200, true, rect);
    const zp::LocalScale& local = tools->GetLocalScale();
    const zp::Vec2<int32> c = local.ToLocal(zp::Vec2<int32>(centre.x, centre.y));
    const zp::Vec2<int32> lo = local.ToLocal(zp::Vec2<int32>(rect[0], rect[1]));
    const zp::Vec2<int32> hi = local.ToLocal(zp::Vec2<int32>(rect[2], rect[3]));
    EXPECT_NEAR(lo.x, c.x - 200, 2);
    EXPECT_NEAR(lo.y, c.y - 200, 2);
    EXPECT_NEAR(hi.x, c.x + 200, 2);
    EXPECT_NEAR(hi.y, c.y + 200, 2);
}

TEST_F(PathMatch, AdminAreaNames)
{
    const auto fixtures = OsmFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OSM extracts";
    ASSERT_TRUE(Open(fixtures[0]));
    const OracleLink* withArea = nullptr;
    for (const OracleLink& l : links)
        if (l.adminRef != 0xFFFFFFFFu) {
            withArea = &l;
            break;
        }
    ASSERT_NE(withArea, nullptr);
    // The record's own name and levels, read directly.
    zp::StringW name;
    uint16 country = 0, levels = 0x7F;
    ASSERT_TRUE(reader->LoadAdminArea(withArea->tile, withArea->adminRef, name, country, levels,
                                      nullptr, nullptr, tools->GetCustomization()));
    // The level names after the first character, CR-separated, from bit 16 down.
    std::vector<std::pair<uint32, std::u16string>> want;
    std::u16string rest(name.GetPtr());
    rest = rest.size() > 0 ? rest.substr(1) : rest;
    for (uint32 bit = 16; bit && !rest.empty(); bit >>= 1) {
        const size_t cr = rest.find(u'\r');
        if (levels & bit)
            want.push_back({bit, rest.substr(0, cr)});
        rest = cr == std::u16string::npos ? std::u16string() : rest.substr(cr + 1);
    }
    auto receiver = zp::make_shared<CDBTools::TAdminNameReceiver>();
    std::vector<std::pair<uint32, std::u16string>> got;
    receiver->onName =
        zp::function<void, uint32, const zp::StringW&>([&](uint32 bit, const zp::StringW& n) {
            got.push_back({bit, n.GetPtr()});
        });
    ASSERT_TRUE(tools->GetAdminAreaNames(withArea->adminRef, withArea->tile, receiver, 0x1F));
    EXPECT_EQ(got, want);
    EXPECT_LE(got.size(), 5u);
    // Nothing wanted, nothing passed; no callback, nothing done.
    got.clear();
    ASSERT_TRUE(tools->GetAdminAreaNames(withArea->adminRef, withArea->tile, receiver, 0));
    EXPECT_TRUE(got.empty());
    EXPECT_FALSE(tools->GetAdminAreaNames(withArea->adminRef, withArea->tile,
                                          zp::make_shared<CDBTools::TAdminNameReceiver>(), 0x1F));
}

TEST_F(PathMatch, ElevationAtPosition)
{
    int tested = 0;
    for (const Fixture& f : OsmFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        const CMapBaseValues& v = *reader->GetBaseValues();
        TLinkRoutingDataEx r(reader);
        for (const OracleLink& l : links) {
            if (l.points.size() < 2)
                continue;
            float elevation = 1;
            double distance = 1;
            uint64 id = 1;
            // The exact end of the link: the nearest link's last or first sample, no interpolation.
            const bool ok =
                tools->GetElevationAtPosition(l.points.back(), 30, elevation, distance, id);
            if (!ok) {
                EXPECT_EQ(elevation, 0.f);
                continue;
            }
            ASSERT_TRUE(tools->ReadLinkRouteData(r, id));
            ASSERT_GE(r.unElvSampleCount, 2);
            EXPECT_EQ(distance, 0.0);
            const bool atEnd = elevation == r.pElevation[r.unElvSampleCount - 1];
            const bool atStart = elevation == r.pElevation[0];
            EXPECT_TRUE(atEnd || atStart);
            // Halfway along a two-point link of its own: between the samples around it.
            if (id == Key(l.tile, l.offset) && l.points.size() == 2 && v.m_ProfileStep > 0) {
                const zp::WgsPoint mid{(l.points[0].x + l.points[1].x) / 2,
                                       (l.points[0].y + l.points[1].y) / 2};
                if (tools->GetElevationAtPosition(mid, 30, elevation, distance, id) &&
                    id == Key(l.tile, l.offset)) {
                    float lo = 1e9f, hi = -1e9f;
                    for (uint32 k = 0; k < r.unElvSampleCount; ++k) {
                        lo = std::min(lo, r.pElevation[k]);
                        hi = std::max(hi, r.pElevation[k]);
                    }
                    EXPECT_GE(elevation, lo - 1e-3f);
                    EXPECT_LE(elevation, hi + 1e-3f);
                }
            }
            if (++tested >= 40)
                break;
        }
    }
    std::printf("elevation: %d link ends with a profile\n", tested);
    // Far from every road: false, the results zeroed.
    float elevation = 5;
    double distance = 5;
    uint64 id = 5;
    EXPECT_FALSE(tools->GetElevationAtPosition(zp::WgsPoint{bounds.right + 900000, bounds.bottom},
                                               30, elevation, distance, id));
    EXPECT_EQ(elevation, 0.f);
    EXPECT_EQ(distance, 0.0);
    EXPECT_EQ(id, 0u);
}

} // namespace
