// The path search driver over the writer's road grid: start and target on one link, start-side
// restrictions, the fallback order, snapping (none within reach, and a snapped start moved onto
// the path), a missing target, an unreadable start, cancellation, the meeting bounds of a retry,
// the queue steps and meets in an open debug log; and the evaluator's junction questions that the
// settle loop asks.

#include "DijkstraSupport.h"

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace zp;
using namespace evaltest;
using namespace djktest;

namespace {

class DijkstraDriverTest : public routetest::MapRootTest
{
protected:
    void SetUp() override
    {
        routetest::MapRootTest::SetUp();
        const std::string dir = std::string(TARVUNE_MAP_FIXTURES) + "/roadgrid-bit";
        InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
        ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
        ASSERT_TRUE(graph.Load(dir + "/graph.jsonl"));
        params.reset(new CDefRoutingParams);
        prefs.reset(new TestPrefs(MakePrefs(params.get(), Request())));
        search.reset(new CRoutingDijkstra);
        SetRoutingDebugFlags(7);
    }
    void TearDown() override
    {
        search.reset();
        prefs.reset();
        params.reset();
        SetRoutingDebugFlags(0);
        routetest::MapRootTest::TearDown();
    }

    void Place(CRouteWaypoint& w, uint32 link, double fraction)
    {
        const GraphLink& g = graph.links[link];
        w.SetLinkId(static_cast<int64>(static_cast<uint64>(g.tile) << 32 | g.offset));
        w.SetLinkPosition(fraction);
        CCoordinate c;
        c.SetDegrees(Vec2<double>((g.ends[0].x + (g.ends[1].x - g.ends[0].x) * fraction) / 3.2e6,
                                  (g.ends[0].y + (g.ends[1].y - g.ends[0].y) * fraction) / 3.2e6));
        w.SetPosition(c);
        w.SetMatchedPosition(c);
    }
    bool Init(uint32 flags = 0)
    {
        options.pStatus = &status;
        return search->Init(start, target, *prefs, tools.get(), options, flags);
    }
    // The full cost of a link in a direction, by the evaluator of the search.
    uint32 LinkCost(uint32 link, bool forward)
    {
        FakeListener l;
        return search->GetLinkEval()->GetLinkCost(Graph::Record(graph.links[link]), forward, 1, l);
    }
    // The link of the grid between two named nodes.
    uint32 Between(const char* a, const char* b) const
    {
        for (uint32 i = 0; i < graph.links.size(); ++i)
            if (graph.links[i].nodes[0] == std::string("\"") + a + "\"" &&
                graph.links[i].nodes[1] == std::string("\"") + b + "\"")
                return i;
        return 0xFFFFFFFFu;
    }

    Graph graph;
    std::unique_ptr<CDefRoutingParams> params;
    std::unique_ptr<TestPrefs> prefs;
    std::unique_ptr<CRoutingDijkstra> search;
    CRouteWaypoint start{0}, target{0};
    TDijkstraOptions options;
    std::atomic<uint32> status{0};
};

TEST_F(DijkstraDriverTest, SameLinkTargetAheadCostsOnlyTheShareBetween)
{
    const uint32 link = Between("1_0", "2_0");
    ASSERT_NE(link, 0xFFFFFFFFu);
    struct Case
    {
        double s, t;
    } cases[] = {{0.25, 0.75}, {0.75, 0.25}, {0.5, 0.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s) + " -> " + std::to_string(c.t));
        Place(start, link, c.s);
        Place(target, link, c.t);
        ASSERT_TRUE(Init());
        ASSERT_TRUE(search->ComputeRoute(0));
        ASSERT_EQ(search->GetPath(true, nullptr), 0);
        const bool forward = c.t >= c.s;
        const uint32 full = LinkCost(link, forward);
        const uint32 expected =
            forward ? RoutingCost::Round(full * (1 - c.s)) + RoutingCost::Round(full * c.t) - full
                    : RoutingCost::Round(full * c.s) + RoutingCost::Round(full * (1 - c.t)) - full;
        EXPECT_EQ(search->GetPathCost(), expected);
        ASSERT_EQ(search->GetPathLinks().Size(), 2u); // a path has a first and a last entry
        if (c.s != c.t) { // at one position both directions cost nothing
            EXPECT_EQ(search->GetPathLinks()[0].uiLinkIndex >> 31, forward ? 1u : 0u);
        }
    }
}

TEST_F(DijkstraDriverTest, SameOneWayLinkTargetBehindGoesRoundOrFails)
{
    const uint32 link = Between("1_1", "2_1"); // one-way, first node to second
    ASSERT_NE(link, 0xFFFFFFFFu);
    ASSERT_EQ(graph.links[link].oneway, 1u);
    Place(start, link, 0.75);
    Place(target, link, 0.25);
    ASSERT_TRUE(Init());
    if (search->ComputeRoute(0)) {
        ASSERT_EQ(search->GetPath(true, nullptr), 0);
        // a way round the block, longer than the link itself
        EXPECT_GT(search->GetPathCost(), LinkCost(link, true));
        EXPECT_GT(search->GetPathLinks().Size(), 2u);
    } else {
        EXPECT_EQ(search->GetStatus(), kDjkStatusNoPath);
    }
}

TEST_F(DijkstraDriverTest, StartSideRestrictionChoosesTheInitialDirections)
{
    const uint32 link = Between("1_0", "2_0");
    Place(start, link, 0.5);
    Place(target, Between("3_0", "4_0"), 0.5);
    struct Case
    {
        uint32 side, flags;
        size_t elements;
        int32 onlyBit; // -1: both
    } cases[] = {
        {0, 0, 2, -1}, {1, 0, 1, 1}, {2, 0, 1, 0}, {1, kFallbackBothStartDirections, 2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        options.uiStartSide = c.side;
        ASSERT_TRUE(Init(c.flags));
        ASSERT_TRUE(search->InitMembers());
        ASSERT_TRUE(search->InsertStartDestEdges(c.flags));
        const COpenList& fwd = search->GetOpenList(true);
        ASSERT_EQ(fwd.Size(), c.elements);
        if (c.onlyBit >= 0) {
            EXPECT_EQ(fwd.Top().m_uiLink >> 31, static_cast<uint32>(c.onlyBit));
        }
        EXPECT_EQ(search->GetOpenList(false).Size(), 2u);
    }
}

TEST_F(DijkstraDriverTest, FallbackFlagsFollowTheStatus)
{
    Place(start, Between("1_0", "2_0"), 0.5);
    Place(target, Between("3_0", "4_0"), 0.5);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(search->InitMembers());
    ASSERT_TRUE(search->InsertStartDestEdges(0));
    // both open lists hold edges: neither snapping step applies
    status = kDjkStatusNoPath;
    uint32 f = 0;
    std::vector<uint32> order;
    while ((f = search->NextFallbackFlags(f)) != 0)
        order.push_back(f);
    EXPECT_EQ(order, (std::vector<uint32>{0x001, 0x003, 0x007, 0x047}));

    struct Case
    {
        uint32 status, flags, next;
    } cases[] = {
        {kDjkStatusLimits, 0x001, 0x101},    {kDjkStatusLimits, 0x101, 0},
        {kDjkStatusTableFull, 0x000, 0x080}, {kDjkStatusTableFull, 0x080, 0},
        {kDjkStatusMissingData, 0, 0},       {kDjkStatusCancelled, 0, 0},
        {kDjkStatusNoMemory, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        status = c.status;
        EXPECT_EQ(search->NextFallbackFlags(c.flags), c.next);
    }
    // without stopping at missing data, status 15 is retried like status 1
    options.bStopAtMissingData = false;
    ASSERT_TRUE(Init());
    status = kDjkStatusMissingData;
    EXPECT_EQ(search->NextFallbackFlags(0), 0x001u);
    // the debug switch forbids every retry
    SetRoutingDebugFlags(0x17);
    EXPECT_EQ(search->NextFallbackFlags(0), 0u);
}

TEST_F(DijkstraDriverTest, FallbackRetriesWidenTheMeetingBoundsByTheParametersFactor)
{
    Place(start, Between("1_0", "2_0"), 0.5);
    Place(target, Between("3_0", "4_0"), 0.5);
    ASSERT_EQ(params->GetSearchLimitFactor(), 2.0f);
    struct Case
    {
        uint32 flags;
        float weight;
    } cases[] = {{0x000, 1.0f}, {0x001, 2.0f}, {0x080, 2.0f}, {0x047, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ASSERT_TRUE(Init(c.flags));
        EXPECT_EQ(search->GetMeets().GetExtensionWeight(), c.weight);
    }
}

TEST_F(DijkstraDriverTest, StartWithoutUsableDirectionAsksForSnappingLast)
{
    const uint32 link = Between("1_1", "2_1"); // one-way
    Place(start, link, 0.5);
    Place(target, Between("3_0", "4_0"), 0.5);
    options.uiStartSide = 2; // only against the one-way direction: nothing is inserted
    ASSERT_TRUE(Init());
    EXPECT_FALSE(search->ComputeRoute(0));
    EXPECT_EQ(search->GetStatus(), kDjkStatusNoPath);
    std::vector<uint32> order;
    uint32 f = 0;
    while ((f = search->NextFallbackFlags(f)) != 0)
        order.push_back(f);
    EXPECT_EQ(order, (std::vector<uint32>{0x001, 0x021, 0x023, 0x027, 0x02F, 0x06F}));
}

TEST_F(DijkstraDriverTest, SnappingWithoutLinksNearbyEndsWithMissingData)
{
    Place(start, Between("1_0", "2_0"), 0.5);
    Place(target, Between("3_0", "4_0"), 0.5);
    CCoordinate far;
    far.SetDegrees(Vec2<double>(60.0, -40.0));
    start.SetPosition(far);
    ASSERT_TRUE(Init(kFallbackSnapStart));
    EXPECT_FALSE(search->ComputeRoute(kFallbackSnapStart));
    EXPECT_EQ(search->GetStatus(), kDjkStatusMissingData);
}

TEST_F(DijkstraDriverTest, SnappedStartMovesOntoTheLinkThePathBegins)
{
    const uint32 link = Between("1_0", "2_0");
    Place(start, link, 0.5);
    Place(target, Between("4_2", "5_2"), 0.5);
    start.SetLinkId(-1); // the start's own link is unknown: only its position helps
    ASSERT_TRUE(Init(kFallbackSnapStart));
    ASSERT_TRUE(search->ComputeRoute(kFallbackSnapStart));
    ASSERT_EQ(search->GetPath(true, nullptr), 0);
    const TLinkKey first = search->GetPathLinks()[0];
    EXPECT_EQ(static_cast<uint64>(start.GetLinkId()),
              static_cast<uint64>(first.uiTileId) << 32 | (first.uiLinkIndex & 0x7FFFFFFFu));
    EXPECT_GE(start.GetLinkPosition(), 0.0);
    EXPECT_LE(start.GetLinkPosition(), 1.0);
}

TEST_F(DijkstraDriverTest, MissingTargetInsertsOnlyTheStart)
{
    Place(start, Between("1_0", "2_0"), 0.5);
    target.SetLinkId(-1);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(search->InitMembers());
    EXPECT_TRUE(search->InsertStartDestEdges(0));
    EXPECT_EQ(search->GetOpenList(true).Size(), 2u);
    EXPECT_TRUE(search->GetOpenList(false).Empty());
    EXPECT_FALSE(search->DoDijkstra(0));
    EXPECT_EQ(search->GetStatus(), kDjkStatusNoPath);
}

TEST_F(DijkstraDriverTest, UnreadableStartFailsWithoutStatus)
{
    start.SetLinkId(static_cast<int64>(uint64(graph.links[0].tile) << 32 | 0x7FFFFF0u));
    Place(target, Between("3_0", "4_0"), 0.5);
    ASSERT_TRUE(Init());
    EXPECT_FALSE(search->ComputeRoute(0));
    EXPECT_EQ(search->GetStatus(), kDjkStatusOk);
    EXPECT_EQ(search->NextFallbackFlags(0), 0u);
    EXPECT_EQ(search->GetPath(true, nullptr), 1);
}

TEST_F(DijkstraDriverTest, CancellationStopsAfterTheStep)
{
    Place(start, Between("0_0", "1_0"), 0.5);
    Place(target, Between("4_4", "5_4"), 0.5);
    std::atomic<bool> cancel{true};
    options.pCancel = &cancel;
    ASSERT_TRUE(Init());
    EXPECT_FALSE(search->ComputeRoute(0));
    EXPECT_EQ(search->GetStatus(), kDjkStatusCancelled);
    EXPECT_EQ(search->GetSettledCount(), 1u);
}

TEST_F(DijkstraDriverTest, PathSinkReceivesThePathAndItsCost)
{
    struct Sink : IRoutingPathSink
    {
        int32 FillRoute(const TPathLinks& path, uint32 cost, bool main) override
        {
            links = path.Size();
            got = cost;
            wasMain = main;
            return result;
        }
        uint64 links = 0;
        uint32 got = 0;
        bool wasMain = false;
        int32 result = 0;
    } sink;
    Place(start, Between("0_0", "1_0"), 0.5);
    Place(target, Between("2_2", "3_2"), 0.5);
    ASSERT_TRUE(Init());
    ASSERT_TRUE(search->ComputeRoute(0));
    EXPECT_EQ(search->GetPath(true, &sink), 0);
    EXPECT_EQ(sink.got, search->GetPathCost());
    EXPECT_EQ(sink.links, search->GetPathLinks().Size());
    EXPECT_TRUE(sink.wasMain);
    sink.result = 1; // replaced by a detour: still read
    EXPECT_EQ(search->GetPath(true, &sink), 0);
    sink.result = 5;
    EXPECT_EQ(search->GetPath(true, &sink), 2);
    EXPECT_EQ(search->GetPath(false, &sink), 1); // alternatives come with the route builder
}

// The evaluator's junction questions.
class LinkEvalJunctionTest : public zptest::PlatformTest
{
};

TEST_F(DijkstraDriverTest, OpenDebugLogReceivesEveryQueueStepAndMeet)
{
    const std::string folder = m_root + "/dbg";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(RoutingDbg::SetDebugFolder(routetest::Wide(folder).c_str()));
    RoutingDbg::OpenDebugLog(tools.get());
    ASSERT_TRUE(IsRoutingDebugLogActive());
    const uint32 first = Between("1_0", "2_0");
    Place(start, first, 0.5);
    Place(target, Between("3_2", "4_2"), 0.5);
    ASSERT_TRUE(Init());
    const bool found = search->ComputeRoute(0);
    RoutingDbg::CloseDebugLog();
    RoutingDbg::SetDebugFolder(u"");
    ASSERT_TRUE(found);

    uint32 inserts = 0, removes = 0, meets = 0;
    std::vector<std::string> fwdRemoves;
    for (const char* name : {"/Log_PqFwd.txt", "/Log_PqRev.txt"}) {
        std::ifstream in(folder + name);
        ASSERT_TRUE(in.good()) << name;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("+++++PQ Insert: (0:", 0) == 0) {
                ++inserts;
            } else if (line.rfind("\t\t\t\t------PQ Remove: (0:", 0) == 0) {
                ++removes;
                if (std::string(name).find("Fwd") != std::string::npos)
                    fwdRemoves.push_back(line);
            } else {
                EXPECT_EQ(line.rfind("******Optimal Path:  ", 0), 0u) << line;
                ++meets;
            }
        }
    }
    // one removal per settled link; the first forward one is the start's link, without parent
    EXPECT_EQ(removes, search->GetSettledCount());
    EXPECT_GT(inserts, 0u);
    // one line per meet kept
    EXPECT_EQ(meets, search->GetMeets().GetCandidates().size());
    EXPECT_GT(meets, 0u);
    ASSERT_FALSE(fwdRemoves.empty());
    char head[64];
    std::snprintf(head, sizeof(head), "\t\t%10d <- %10d", 0, graph.links[first].offset);
    EXPECT_NE(fwdRemoves[0].find(head), std::string::npos) << fwdRemoves[0];
}

TEST_F(LinkEvalJunctionTest, TurnUTurnAndExpandableEnds)
{
    CDefRoutingParams params;
    struct Mode
    {
        int32 mode, type;
        uint32 turnForward, uTurn;
    } modes[] = {{kTransportCar, kRouteTypeFastest, 12 * 16, 4800},
                 {kTransportCar, kRouteTypeShortest, 0, 0},
                 {kTransportPedestrian, kRouteTypeFastest, 0, 4800}};
    DBReader::TLinkConnection c;
    c.nbTurn = 24; // twice the turn value
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode * 10 + m.type);
        Request r;
        r.mode = m.mode;
        r.routeType = m.type;
        TestPrefs prefs(MakePrefs(&params, r));
        auto cdm = CreateCDMEval(prefs, 1, 1000);
        auto eval = CreateLinkEvaluator(nullptr, nullptr, prefs, nullptr, nullptr, nullptr,
                                        cdm.get(), false, false);
        ASSERT_TRUE(eval);
        EXPECT_EQ(eval->GetTurnCost(true, c), m.turnForward);
        EXPECT_EQ(eval->GetTurnCost(false, c), 0u);
        // each transition is paid once: by the forward push or the reverse settle
        EXPECT_EQ(eval->GetManoeuvreCost(false, c), m.turnForward);
        EXPECT_EQ(eval->GetManoeuvreCost(true, c), 0u);
        EXPECT_EQ(eval->GetUTurnCost(0, c), m.uTurn);
    }
    Request r;
    TestPrefs prefs(MakePrefs(&params, r));
    auto car = CreateLinkEvaluator(nullptr, nullptr, prefs, nullptr, nullptr, nullptr, nullptr,
                                   false, false);
    struct Ends
    {
        uint32 oneway;
        bool forward, first, second;
    } ends[] = {{0, true, true, true},   {0, false, true, true}, {1, true, false, true},
                {1, false, true, false}, {2, true, true, false}, {2, false, false, true}};
    for (const Ends& e : ends) {
        SCOPED_TRACE(e.oneway * 10 + e.forward);
        const TRutInfo link = Link(100, 50, 50, e.oneway);
        bool first = false, second = false;
        car->GetExpandableEnds(e.forward, link, first, second);
        EXPECT_EQ(first, e.first);
        EXPECT_EQ(second, e.second);
    }
}

} // namespace
