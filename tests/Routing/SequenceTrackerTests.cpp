// Restricted-sequence tracking over labels of the writer's road grid: records with one and two
// links of history, a chain near the root, a broken chain, a done record, a marked label reached
// through another history (copied, re-rooted and offered again), and a transition offered again
// that the source link's turn record still forbids.

#include "DijkstraSupport.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace evaltest;
using namespace djktest;

namespace {

class SequenceTrackerTest : public routetest::MapRootTest
{
protected:
    void SetUp() override
    {
        routetest::MapRootTest::SetUp();
        // the road grid with turn restrictions that bind cars
        const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit";
        InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
        ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
        ASSERT_TRUE(graph.Load(dir + "/graph.jsonl"));
        params.reset(new CDefRoutingParams);
        prefs.reset(new TestPrefs(MakePrefs(params.get(), Request())));
        search.reset(new CRoutingDijkstra);
        SetRoutingDebugFlags(7); // no limits: a re-offered transition is pushed as it is
        const GraphLink& a = graph.links[Between("1_0", "2_0")];
        const GraphLink& b = graph.links[Between("3_0", "4_0")];
        start.SetLinkId(static_cast<int64>(uint64(a.tile) << 32 | a.offset));
        target.SetLinkId(static_cast<int64>(uint64(b.tile) << 32 | b.offset));
        ASSERT_TRUE(search->Init(start, target, *prefs, tools.get(), TDijkstraOptions(), 0));
        ASSERT_TRUE(search->InitMembers());
        tracker.Init(tools.get(), search.get(), &pool);
    }
    void TearDown() override
    {
        search.reset();
        prefs.reset();
        params.reset();
        SetRoutingDebugFlags(0);
        routetest::MapRootTest::TearDown();
    }
    uint32 Between(const char* a, const char* b) const
    {
        for (uint32 i = 0; i < graph.links.size(); ++i)
            if (graph.links[i].nodes[0] == std::string("\"") + a + "\"" &&
                graph.links[i].nodes[1] == std::string("\"") + b + "\"")
                return i;
        return 0;
    }
    // A forward label of the grid link between two nodes, travelled forward.
    TSetlEdge Label(const char* a, const char* b, uint32 cost, TSetlEdge* parent)
    {
        const GraphLink& g = graph.links[Between(a, b)];
        TSetlEdge e{g.tile, g.offset | 0x80000000u, nullptr, 0};
        EXPECT_TRUE(e.SetCostAndParent(true, cost, parent, pool));
        return e;
    }
    static TCdmRecord Sequence(uint32 links)
    {
        TCdmRecord r;
        r.wKind = static_cast<uint16>(kCDM_SEQUENCE | kCDM_FORWARD | links << 12);
        return r;
    }
    TPendingSuccessor Into(TSetlEdge* from, const char* a, const char* b) const
    {
        const GraphLink& g = graph.links[Between(a, b)];
        TPendingSuccessor s;
        s.pFrom = from;
        s.uqNeighbour = uint64(g.tile) << 32 | g.offset;
        return s;
    }

    Graph graph;
    std::unique_ptr<CDefRoutingParams> params;
    std::unique_ptr<TestPrefs> prefs;
    std::unique_ptr<CRoutingDijkstra> search;
    CRouteWaypoint start{0}, target{0};
    TSetlEdgeExtPool pool;
    TSequenceTracker tracker;
};

TEST_F(SequenceTrackerTest, RecordsMarkOnlyChainsOfTwoOrMore)
{
    TSetlEdge root = Label("0_0", "1_0", 100, nullptr);
    TSetlEdge mid = Label("1_0", "2_0", 200, &root);
    TSetlEdge end = Label("2_0", "3_0", 300, &mid);

    EXPECT_TRUE(tracker.OnSequenceRestriction(true, Sequence(1), Into(&end, "3_0", "4_0")));
    ASSERT_EQ(tracker.GetRecords().size(), 1u);
    EXPECT_EQ(tracker.GetRecords()[0].pStart, &mid);
    EXPECT_EQ(tracker.GetRecords()[0].iLength, 2);
    EXPECT_EQ(end.GetExtension(), nullptr); // one link of history: nothing marked

    EXPECT_TRUE(tracker.OnSequenceRestriction(true, Sequence(2), Into(&end, "3_0", "4_0")));
    ASSERT_EQ(tracker.GetRecords().size(), 2u);
    EXPECT_EQ(tracker.GetRecords()[1].pStart, &root);
    ASSERT_NE(end.GetExtension(), nullptr);
    EXPECT_EQ(end.GetExtension()->m_usRestrictionRef, 2u); // the second record
    EXPECT_EQ(end.GetCost(true), 300u);                    // the label survives the move
    EXPECT_EQ(end.GetParent(true), &mid);
    EXPECT_EQ(mid.GetExtension(), nullptr);
    EXPECT_EQ(tracker.FindInChain(tracker.GetRecords()[1], &mid), 1);
    EXPECT_EQ(tracker.FindInChain(tracker.GetRecords()[1], &root), 2);
}

TEST_F(SequenceTrackerTest, ChainNearTheRootAndBrokenChain)
{
    TSetlEdge root = Label("0_0", "1_0", 100, nullptr);
    TSetlEdge end = Label("1_0", "2_0", 200, &root);
    // three links of history behind a label with one: no start label, still recorded
    EXPECT_TRUE(tracker.OnSequenceRestriction(true, Sequence(3), Into(&end, "2_0", "3_0")));
    EXPECT_EQ(tracker.GetRecords().back().pStart, nullptr);
    ASSERT_NE(root.GetExtension(), nullptr);
    EXPECT_EQ(root.GetExtension()->m_usRestrictionRef, 1u);

    // a label on the way that holds only the reverse search's label
    TSetlEdge other{root.m_uiTile, root.m_uiLink, nullptr, 0};
    ASSERT_TRUE(other.SetCostAndParent(false, 50, nullptr, pool));
    TSetlEdge broken = Label("1_0", "2_0", 200, &other);
    EXPECT_FALSE(tracker.OnSequenceRestriction(true, Sequence(2), Into(&broken, "2_0", "3_0")));
    EXPECT_EQ(tracker.GetRecords().back().pStart, TSetlEdge::None());
}

TEST_F(SequenceTrackerTest, MarkedLabelReachedAgainIsCopiedAndOfferedAgain)
{
    TSetlEdge root = Label("0_0", "1_0", 100, nullptr);
    TSetlEdge mid = Label("1_0", "2_0", 200, &root);
    TSetlEdge end = Label("2_0", "3_0", 300, &mid);
    ASSERT_TRUE(tracker.OnSequenceRestriction(true, Sequence(2), Into(&end, "3_0", "4_0")));
    // the chain's neighbours hold no labels yet: nothing was re-offered
    ASSERT_TRUE(search->GetOpenList(true).Empty());

    // another history reaches the end label's link: from a label of cost 120
    TSetlEdge other = Label("2_1", "2_0", 120, nullptr);
    TPendingSuccessor context = Into(&other, "2_0", "3_0");
    EXPECT_TRUE(tracker.OnMarkedLabelSettled(true, context, &end, 1));
    ASSERT_EQ(tracker.GetShadowLabels().size(), 1u);
    const TSetlEdge& copy = tracker.GetShadowLabels()[0];
    EXPECT_EQ(copy.m_uiLink, end.m_uiLink);
    EXPECT_EQ(copy.GetParent(true), &other);
    EXPECT_EQ(copy.GetCost(true), 300u - 200u + 120u);
    // the forbidden step is offered again from the copy
    const COpenList& open = search->GetOpenList(true);
    ASSERT_EQ(open.Size(), 1u);
    EXPECT_EQ(open.Top().m_pParent, &copy);
    EXPECT_EQ(open.Top().m_uiLink, graph.links[Between("3_0", "4_0")].offset);
    EXPECT_EQ(open.Top().m_uiCost, copy.GetCost(true));

    // a label off the chain, one whose predecessor is the root, an unknown record, a done one
    EXPECT_FALSE(tracker.OnMarkedLabelSettled(true, context, &other, 1));
    EXPECT_FALSE(tracker.OnMarkedLabelSettled(true, context, &root, 1));
    EXPECT_FALSE(tracker.OnMarkedLabelSettled(true, context, &end, 7));
    const_cast<TSequenceRecord&>(tracker.GetRecords()[0]).bDone = true;
    EXPECT_TRUE(tracker.OnMarkedLabelSettled(true, context, &end, 1));
    EXPECT_EQ(tracker.GetShadowLabels().size(), 1u);
}

TEST_F(SequenceTrackerTest, DeferredTransitionIsTestedAgainstTheSourceLinksTurnRecords)
{
    // the grid forbids turning from the first link of row 0 north onto column 1
    TSetlEdge from = Label("0_0", "1_0", 100, nullptr);
    struct Case
    {
        const char *a, *b;
        bool pushed;
    } cases[] = {{"1_0", "1_1", false}, {"1_0", "2_0", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.b);
        const COpenList& open = search->GetOpenList(true);
        const uint32 before = open.Size();
        EXPECT_EQ(search->PushDeferredSuccessor(true, Into(&from, c.a, c.b)), c.pushed);
        EXPECT_EQ(open.Size(), before + (c.pushed ? 1u : 0u));
    }
    // a single-link turn record forbids without a chain to track
    EXPECT_TRUE(search->GetSequenceTracker().GetRecords().empty());
}

} // namespace
