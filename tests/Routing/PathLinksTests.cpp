// The path link list: a path read through a meeting link, along one tree, the doubled single
// link, broken chains and rebuilding.

#include "PlatformFixture.h"

#include "Routing/Dijkstra/RoutingPathLinks.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zp;

namespace {

using PathLinksTest = zptest::PlatformTest;

std::vector<uint32> Links(const TPathLinks& p)
{
    std::vector<uint32> out;
    for (uint64 i = 0; i < p.Size(); ++i)
        out.push_back(p[i].uiLinkIndex & 0x7FFFFFFFu);
    return out;
}

TSetlEdge Entry(uint32 link) { return TSetlEdge{9, 0x80000000u | link, nullptr, 0}; }

TEST_F(PathLinksTest, ThroughMeetingAndOneTree)
{
    TSetlEdgeExtPool pool;
    // forward tree o1 -> o2 -> m, backward tree m -> d1 -> d2
    TSetlEdge o1 = Entry(1), o2 = Entry(2), m = Entry(3), d1 = Entry(4), d2 = Entry(5);
    ASSERT_TRUE(o1.SetCostAndParent(true, 10, nullptr, pool));
    ASSERT_TRUE(o2.SetCostAndParent(true, 20, &o1, pool));
    ASSERT_TRUE(m.SetCostAndParent(true, 30, &o2, pool));
    ASSERT_TRUE(d2.SetCostAndParent(false, 10, nullptr, pool));
    ASSERT_TRUE(d1.SetCostAndParent(false, 20, &d2, pool));
    ASSERT_TRUE(m.SetCostAndParent(false, 35, &d1, pool));
    TPathLinks path;
    ASSERT_EQ(path.BuildThroughMeeting(m), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{1, 2, 3, 4, 5}));
    EXPECT_EQ(path[0].uiTileId, 9u);
    EXPECT_EQ(path[0].uiLinkIndex, 0x80000001u); // the direction bit as stored
    // Built again: starts empty.
    ASSERT_EQ(path.BuildThroughMeeting(m), &path);
    EXPECT_EQ(path.Size(), 5u);
    // One tree: forward origin side ... label; backward far end ... label.
    ASSERT_EQ(path.BuildOneTree(o2, true), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{1, 2}));
    ASSERT_EQ(path.BuildOneTree(d1, false), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{5, 4}));
    TSetlEdge l = Entry(6);
    ASSERT_TRUE(l.SetCostAndParent(false, 30, &d1, pool));
    ASSERT_EQ(path.BuildOneTree(l, false), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{5, 4, 6}));
}

TEST_F(PathLinksTest, SingleLinksAndBrokenChains)
{
    TSetlEdgeExtPool pool;
    TSetlEdge m = Entry(7);
    ASSERT_TRUE(m.SetCostAndParent(true, 5, nullptr, pool));
    ASSERT_TRUE(m.SetCostAndParent(false, 5, nullptr, pool));
    TPathLinks path;
    ASSERT_EQ(path.BuildThroughMeeting(m), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{7, 7})); // first and last entry
    ASSERT_EQ(path.BuildOneTree(m, true), &path);
    EXPECT_EQ(Links(path), (std::vector<uint32>{7, 7}));

    // A forward predecessor that holds only a backward label breaks the chain.
    TSetlEdge back = Entry(8), x = Entry(9);
    ASSERT_TRUE(back.SetCostAndParent(false, 5, nullptr, pool));
    ASSERT_TRUE(x.SetCostAndParent(true, 9, &back, pool));
    ASSERT_TRUE(x.SetCostAndParent(false, 9, nullptr, pool));
    EXPECT_EQ(path.BuildThroughMeeting(x), nullptr);
    EXPECT_EQ(path.Size(), 0u); // no partial path is left
    // A meeting label without a forward label, and a successor without a backward one.
    TSetlEdge onlyBack = Entry(10);
    ASSERT_TRUE(onlyBack.SetCostAndParent(false, 1, nullptr, pool));
    EXPECT_EQ(path.BuildThroughMeeting(onlyBack), nullptr);
    TSetlEdge fwd = Entry(11), y = Entry(12);
    ASSERT_TRUE(fwd.SetCostAndParent(true, 1, nullptr, pool));
    ASSERT_TRUE(y.SetCostAndParent(true, 2, nullptr, pool));
    ASSERT_TRUE(y.SetCostAndParent(false, 2, &fwd, pool));
    EXPECT_EQ(path.BuildThroughMeeting(y), nullptr);
    EXPECT_EQ(path.BuildOneTree(fwd, false), nullptr);
}

} // namespace
