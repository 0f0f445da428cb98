// The path search against a plain edge-based Dijkstra over the writer's neutral graph: in exact
// mode (no aggregated links, no limits, no A*) the costs are equal on seeded pairs, for the car
// (fastest and shortest) and the pedestrian; in the default mode never below.

#include "DijkstraSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zp;
using namespace evaltest;
using namespace djktest;

namespace {

struct Mode
{
    const char* name;
    int32 transport;
    int32 routeType;
};

const Mode kModes[] = {
    {"car-fastest", kTransportCar, kRouteTypeFastest},
    {"car-shortest", kTransportCar, kRouteTypeShortest},
    {"pedestrian", kTransportPedestrian, kRouteTypeFastest},
};

class DijkstraOracleTest : public routetest::MapRootTest
{
protected:
    void TearDown() override
    {
        m_Search.reset();
        SetRoutingDebugFlags(0);
        routetest::MapRootTest::TearDown();
    }

    bool Open(const std::string& dir, const char* world)
    {
        InstallFixtureFrom(dir, world, world);
        return OpenToolsFrom(dir, world) && graph.Load(dir + "/graph.jsonl");
    }

    static void Place(CRouteWaypoint& w, const GraphLink& g, double fraction)
    {
        w.SetLinkId(static_cast<int64>(static_cast<uint64>(g.tile) << 32 | g.offset));
        w.SetLinkPosition(fraction);
        CCoordinate c;
        const double x = g.ends[0].x + (g.ends[1].x - g.ends[0].x) * fraction;
        const double y = g.ends[0].y + (g.ends[1].y - g.ends[0].y) * fraction;
        c.SetDegrees(Vec2<double>(x / 3200000.0, y / 3200000.0));
        w.SetPosition(c);
        w.SetMatchedPosition(c);
    }

    // Our search's cost from a to b, Oracle::kNone without a path.
    uint32 Search(const IRoutePreferencesData& prefs, const End& a, const End& b)
    {
        CRouteWaypoint start(0), target(0);
        Place(start, graph.links[a.link], a.fraction);
        Place(target, graph.links[b.link], b.fraction);
        // one search object for all pairs: its table keeps its memory between searches
        if (!m_Search)
            m_Search.reset(new CRoutingDijkstra);
        CRoutingDijkstra& search = *m_Search;
        TDijkstraOptions options;
        if (!search.Init(start, target, prefs, tools.get(), options, 0))
            return Oracle::kNone - 1;
        if (!search.ComputeRoute(0))
            return Oracle::kNone;
        return search.GetPath(true, nullptr) == 0 ? search.GetPathCost() : Oracle::kNone - 2;
    }

    // Seeded pairs of distinct, unrestricted links with positions on them.
    std::vector<std::pair<End, End>> Pairs(const Oracle& oracle, size_t count, uint32 seed) const
    {
        std::mt19937 rng(seed);
        std::vector<uint32> usable;
        for (uint32 i = 0; i < graph.links.size(); ++i)
            if (!oracle.IsRestricted(i))
                usable.push_back(i);
        std::vector<std::pair<End, End>> out;
        if (usable.size() < 2)
            return out;
        std::uniform_int_distribution<size_t> pick(0, usable.size() - 1);
        std::uniform_int_distribution<int> eighth(1, 7);
        while (out.size() < count) {
            End a{usable[pick(rng)], eighth(rng) / 8.0};
            End b{usable[pick(rng)], eighth(rng) / 8.0};
            if (a.link != b.link)
                out.emplace_back(a, b);
        }
        return out;
    }

    // Exact mode equals the oracle on every pair; the default mode is never cheaper.
    void Compare(const std::string& dir, const char* world, size_t pairs)
    {
        ASSERT_TRUE(Open(dir, world)) << dir;
        CDefRoutingParams params;
        for (const Mode& m : kModes) {
            SCOPED_TRACE(m.name);
            Request r;
            r.mode = m.transport;
            r.routeType = m.routeType;
            TestPrefs prefs(MakePrefs(&params, r));
            CRouteWaypoint none(0);
            shared_ptr<CRoutingCDMEval> cdm = CreateCDMEval(prefs, 0, 1000);
            shared_ptr<CRoutingLinkEval> eval = CreateLinkEvaluator(
                &none, &none, prefs, tools.get(), nullptr, nullptr, cdm.get(), false, false);
            ASSERT_TRUE(eval);
            const Oracle oracle(graph, *eval, eval->RespectsOneWay());
            uint32 found = 0, excessOver = 0;
            std::vector<double> excess;
            for (const auto& [a, b] : Pairs(oracle, pairs, 7)) {
                SCOPED_TRACE(std::to_string(a.link) + "@" + std::to_string(a.fraction) + " -> " +
                             std::to_string(b.link) + "@" + std::to_string(b.fraction));
                const uint32 expected = oracle.Cost(a, b);
                SetRoutingDebugFlags(7);
                const uint32 exact = Search(prefs, a, b);
                EXPECT_EQ(exact, expected);
                SetRoutingDebugFlags(0);
                const uint32 fast = Search(prefs, a, b);
                if (expected == Oracle::kNone) {
                    EXPECT_EQ(fast, Oracle::kNone);
                    continue;
                }
                ++found;
                EXPECT_NE(fast, Oracle::kNone);
                if (fast == Oracle::kNone)
                    continue;
                EXPECT_GE(fast, expected);
                const double x = expected ? (double(fast) - expected) / expected : 0.0;
                excess.push_back(x);
                excessOver += x > 0.03 ? 1 : 0;
            }
            EXPECT_GT(found, pairs / 4);
            if (!excess.empty()) {
                std::sort(excess.begin(), excess.end());
                EXPECT_LE(excess[excess.size() / 2], 0.005);
                EXPECT_LE(excess.back(), 0.03);
                RecordProperty(std::string(m.name) + "-max-excess", std::to_string(excess.back()));
            }
        }
    }

    Graph graph;
    std::unique_ptr<CRoutingDijkstra> m_Search; // made once the platform is up
};

TEST_F(DijkstraOracleTest, OaklandSample)
{
#if TARVUNE_HAVE_OSM
    Compare(std::string(TARVUNE_MAP_FIXTURES) + "/oakland-bit", "WM_7_409.map", 1000);
#else
    GTEST_SKIP() << "python-osmnx-doc's samples are not installed";
#endif
}

TEST_F(DijkstraOracleTest, KirchbergSample)
{
#if TARVUNE_HAVE_OSM
    Compare(std::string(TARVUNE_MAP_FIXTURES) + "/munich-bit", "WM_7_409.map", 1000);
#else
    GTEST_SKIP() << "python-osmnx-doc's samples are not installed";
#endif
}

TEST_F(DijkstraOracleTest, ReplicatedSample)
{
#if TARVUNE_HAVE_OSM
    // four copies of the Oakland sample side by side: fewer pairs, longer routes
    Compare(std::string(TARVUNE_MAP_FIXTURES) + "/replicate-byte", "WM_7_271.map", 300);
#else
    GTEST_SKIP() << "python-osmnx-doc's samples are not installed";
#endif
}

TEST_F(DijkstraOracleTest, RoadGrid)
{
    Compare(std::string(TARVUNE_MAP_FIXTURES) + "/roadgrid-bit", "WM_7_409.map", 1000);
}

TEST_F(DijkstraOracleTest, TenThousandLinkGrid)
{
    // 72 x 72 crossings over 30 tiles: links of neighbouring tiles, turn restrictions on a
    // tile border; few pairs: each exact search settles most of the grid, slow under ASan
    Compare(std::string(TARVUNE_EVAL_FIXTURES) + "/roadgrid72-bit", "WM_7_409.map", 6);
}

TEST_F(DijkstraOracleTest, EvaluatorGrid)
{
    Compare(std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit", "WM_7_409.map", 1000);
}

} // namespace

namespace {

// A start heading into a dead end (the edge of the sample) turns on the spot: the route runs to
// the end, pays the U-turn and comes back along the same link.
TEST_F(DijkstraOracleTest, DeadEndNearTheStartAllowsAUTurn)
{
#if TARVUNE_HAVE_OSM
    ASSERT_TRUE(Open(std::string(TARVUNE_MAP_FIXTURES) + "/oakland-bit", "WM_7_409.map"));
    // link 1 ends in a node of no other link; link 0 ends where link 1 begins
    const GraphLink& deadEnd = graph.links[1];
    ASSERT_EQ(deadEnd.nodes[0], graph.links[0].nodes[1]);
    ASSERT_TRUE(deadEnd.groups[1].empty());
    CDefRoutingParams params;
    TestPrefs prefs(MakePrefs(&params, Request()));
    CRouteWaypoint start(0), target(0);
    Place(start, deadEnd, 0.5);
    Place(target, graph.links[0], 0.5);
    SetRoutingDebugFlags(7);
    CRoutingDijkstra search;
    TDijkstraOptions options;
    options.uiStartSide = 1; // only towards the dead end
    ASSERT_TRUE(search.Init(start, target, prefs, tools.get(), options, 0));
    ASSERT_TRUE(search.ComputeRoute(0));
    ASSERT_EQ(search.GetPath(true, nullptr), 0);
    const TPathLinks& path = search.GetPathLinks();
    ASSERT_GE(path.Size(), 3u);
    EXPECT_EQ(path[0].uiLinkIndex, deadEnd.offset | 0x80000000u);
    EXPECT_EQ(path[1].uiLinkIndex, deadEnd.offset);
    FakeListener l;
    const uint32 back = search.GetLinkEval()->GetLinkCost(Graph::Record(deadEnd), false, 1, l);
    EXPECT_GE(search.GetPathCost(), RoutingCost::Seconds16(300) + back);
#else
    GTEST_SKIP() << "python-osmnx-doc's samples are not installed";
#endif
}

} // namespace
