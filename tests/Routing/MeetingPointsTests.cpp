// Meeting points: totals and the best key, stop bounds with and without the A* estimate, floors,
// several routes, end links, the extension percentage, and restricted turns across the junction
// of the two trees over the writer's evaluator grid.

#include "LinkEvalSupport.h"
#include "RouteMapSupport.h"

#include "Routing/Dijkstra/RoutingMeetingPoints.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace zp;
using namespace evaltest;

namespace {

class MeetingPointsTest : public routetest::MapRootTest
{
protected:
    void SetUp() override
    {
        routetest::MapRootTest::SetUp();
        params.reset(new CDefRoutingParams);
        prefs.reset(new TestPrefs(MakePrefs(params.get(), Request())));
        cdm = CreateCDMEval(*prefs, 1, 1000);
        car = CreateLinkEvaluator(nullptr, nullptr, *prefs, nullptr, nullptr, nullptr, cdm.get(),
                                  false, false);
    }
    void TearDown() override
    {
        astar.reset();
        car.reset();
        cdm.reset();
        prefs.reset();
        params.reset();
        routetest::MapRootTest::TearDown();
    }
    void MakeAStar(int32 percent, bool disabled)
    {
        CRouteWaypoint a(0), b(0);
        astar = CreateRoutingDjkAStar(*prefs, tools.get(), a, b, car.get(), percent);
        ASSERT_TRUE(astar);
        astar->SetDisabled(disabled);
    }
    // Opens the evaluator grid; keys receives links of it without restrictions.
    void OpenGrid(std::vector<std::pair<uint32, uint32>>* keys = nullptr)
    {
        const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit";
        InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
        ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
        std::ifstream in(dir + "/graph.jsonl");
        std::string line;
        while (keys && std::getline(in, line))
            if (line.find("\"restrictions\": []") != std::string::npos)
                keys->emplace_back(
                    static_cast<uint32>(std::stoul(line.substr(line.find("\"tile\": ") + 8))),
                    static_cast<uint32>(std::stoul(line.substr(line.find("\"offset\": ") + 10))));
    }
    std::unique_ptr<CDefRoutingParams> params;
    std::unique_ptr<TestPrefs> prefs;
    shared_ptr<CRoutingCDMEval> cdm;
    shared_ptr<CRoutingLinkEval> car;
    shared_ptr<CRoutingDjkAStar> astar;
    TRutInfo current = Link(10, 50, 50);
    COpenList fwd, bwd;
};

TEST_F(MeetingPointsTest, BoundsWithoutEstimate)
{
    std::vector<std::pair<uint32, uint32>> k;
    OpenGrid(&k);
    ASSERT_GE(k.size(), 5u);
    MakeAStar(0, true);
    TSetlEdgeExtPool pool;
    // forward p (100) -> m (250); backward m (400) -> s (300); m's own cost 50
    TSetlEdge p{k[0].first, k[0].second, nullptr, 0}, m{k[1].first, k[1].second, nullptr, 0},
        s{k[2].first, k[2].second, nullptr, 0};
    ASSERT_TRUE(p.SetCostAndParent(true, 100, nullptr, pool));
    ASSERT_TRUE(s.SetCostAndParent(false, 300, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(true, 250, &p, pool));
    ASSERT_TRUE(m.SetCostAndParent(false, 400, &s, pool));
    m.GetExtension()->m_iOwnCost = 50;
    TMeetingPoints meets;
    ASSERT_TRUE(meets.Init(tools.get(), &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    EXPECT_EQ(meets.GetStopBound(true), 0xFFFFFFFFu);
    meets.RaiseStopFloor(false, 600);
    meets.RaiseStopFloor(false, 20);
    EXPECT_EQ(meets.GetStopFloor(false), 601u);
    ASSERT_TRUE(meets.AddMeeting(m));
    EXPECT_EQ(meets.GetBestTotal(), 600u);
    EXPECT_EQ(meets.GetBestKey().uiLinkIndex, k[1].second);
    EXPECT_EQ(meets.GetStopBound(true), 401u);  // 250 + 1 + (250 - 100)
    EXPECT_EQ(meets.GetStopBound(false), 601u); // 501 raised to the floor
    ASSERT_EQ(meets.GetCandidates().size(), 1u);
    EXPECT_EQ(meets.GetCandidates()[0].uiTotal, 600u);

    // A worse meeting: refused for one route, kept (bounds unmoved) for several.
    TSetlEdge w{k[3].first, k[3].second, nullptr, 0};
    ASSERT_TRUE(w.SetCostAndParent(true, 500, &p, pool));
    ASSERT_TRUE(w.SetCostAndParent(false, 500, &s, pool));
    EXPECT_FALSE(meets.AddMeeting(w));
    TMeetingPoints several;
    ASSERT_TRUE(several.Init(tools.get(), &current, 3, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    ASSERT_TRUE(several.AddMeeting(m));
    ASSERT_TRUE(several.AddMeeting(w));
    EXPECT_EQ(several.GetCandidates().size(), 2u);
    EXPECT_EQ(several.GetBestTotal(), 600u);
    EXPECT_EQ(several.GetStopBound(true), 401u);

    // A meeting of two initial edges: refused when end links are not accepted.
    TSetlEdge e{k[4].first, k[4].second, nullptr, 0};
    ASSERT_TRUE(e.SetCostAndParent(true, 10, nullptr, pool));
    ASSERT_TRUE(e.SetCostAndParent(false, 10, nullptr, pool));
    meets.SetAcceptEndLinks(false);
    EXPECT_FALSE(meets.AddMeeting(e));
    meets.SetAcceptEndLinks(true);
    EXPECT_TRUE(meets.AddMeeting(e));
    EXPECT_EQ(meets.GetBestTotal(), 20u);
}

TEST_F(MeetingPointsTest, WithoutMapToolsNoJunctionCheck)
{
    MakeAStar(0, true);
    TSetlEdgeExtPool pool;
    TSetlEdge p{1, 1, nullptr, 0}, m{1, 2, nullptr, 0};
    ASSERT_TRUE(p.SetCostAndParent(false, 10, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(true, 10, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(false, 20, &p, pool));
    TMeetingPoints meets;
    ASSERT_TRUE(meets.Init(nullptr, &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    EXPECT_FALSE(meets.AddMeeting(m)); // the link record cannot be read
    EXPECT_TRUE(meets.GetCandidates().empty());
}

TEST_F(MeetingPointsTest, ExtensionPercentage)
{
    TMeetingPoints meets;
    MakeAStar(20, false);
    ASSERT_TRUE(meets.Init(nullptr, &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    EXPECT_EQ(meets.ExtendBound(1000), 1200u);
    MakeAStar(200, false);
    ASSERT_TRUE(meets.Init(nullptr, &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    EXPECT_EQ(meets.ExtendBound(1000), 3000u);
    ASSERT_TRUE(meets.Init(nullptr, &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 0.5f));
    EXPECT_EQ(meets.ExtendBound(1000), 2000u);
}

TEST_F(MeetingPointsTest, RestrictedTurnAcrossTheTrees)
{
    OpenGrid();
    const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit";
    // The first restriction of the writer's graph: from link (tile, from) onto (tile2, to).
    std::ifstream in(dir + "/graph.jsonl");
    std::string line;
    uint32 tile = 0, from = 0, tile2 = 0, to = 0;
    while (std::getline(in, line)) {
        const size_t r = line.find("\"restrictions\": [[");
        if (r == std::string::npos)
            continue;
        tile = static_cast<uint32>(std::stoul(line.substr(line.find("\"tile\": ") + 8)));
        from = static_cast<uint32>(std::stoul(line.substr(line.find("\"offset\": ") + 10)));
        tile2 = static_cast<uint32>(std::stoul(line.substr(r + 18)));
        to = static_cast<uint32>(std::stoul(line.substr(line.find(", ", r + 18) + 2)));
        break;
    }
    ASSERT_NE(tile, 0u);
    MakeAStar(0, true);
    TSetlEdgeExtPool pool;
    // The forward tree ends at the restricted link, the backward tree starts at its to-link.
    TSetlEdge m{tile, 0x80000000u | from, nullptr, 0}, t{tile2, 0x80000000u | to, nullptr, 0},
        other{tile, 0x80000000u | 0, nullptr, 0};
    ASSERT_TRUE(t.SetCostAndParent(false, 100, nullptr, pool));
    ASSERT_TRUE(other.SetCostAndParent(false, 100, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(true, 50, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(false, 150, &t, pool));
    TMeetingPoints meets;
    ASSERT_TRUE(meets.Init(tools.get(), &current, 1, cdm.get(), astar.get(), &fwd, &bwd, 1.0f));
    EXPECT_FALSE(meets.CheckSequencesAround(m));
    EXPECT_FALSE(meets.AddMeeting(m)); // the cached answer
    EXPECT_TRUE(meets.GetCandidates().empty());
    // The same link continuing onto another link meets.
    TSetlEdge m2{tile, 0x80000000u | from, nullptr, 0};
    ASSERT_TRUE(m2.SetCostAndParent(true, 50, nullptr, pool));
    ASSERT_TRUE(m2.SetCostAndParent(false, 150, &other, pool));
    EXPECT_TRUE(meets.AddMeeting(m2));
    EXPECT_EQ(meets.GetCandidates().size(), 1u);
}

} // namespace
