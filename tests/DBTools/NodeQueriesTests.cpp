// Node walks, the nearest named node and the nearest addresses against brute-force scans.

#include "MapQueriesSupport.h"

using namespace mqtest;
using DBTools::CDBTools;

namespace {

class NodeQueries : public MapQueriesTest
{
protected:
    // The extracts: named points in a level-10 tile above the roads.
    std::vector<Fixture> NodeFixtures()
    {
        std::vector<Fixture> out;
        for (const Fixture& f : RoadFixtures())
            if (f.own)
                out.push_back(f);
        return out;
    }
    std::vector<const OracleNode*> Named() const
    {
        std::vector<const OracleNode*> out;
        for (const OracleNode& n : nodes)
            if (n.flags >= 0x1000 && n.group == 1)
                out.push_back(&n);
        return out;
    }
    std::vector<zp::WgsPoint> AroundNodes(uint32 count, int32 margin, uint32 seed) const
    {
        zp::WgsRect b;
        for (const OracleNode& n : nodes) {
            b.left = b.IsEmpty() ? n.pos.x : std::min(b.left, n.pos.x);
            b.top = b.top == zp::WgsRect::kEmpty ? n.pos.y : std::min(b.top, n.pos.y);
            b.right = b.right == zp::WgsRect::kEmpty ? n.pos.x : std::max(b.right, n.pos.x);
            b.bottom = b.bottom == zp::WgsRect::kEmpty ? n.pos.y : std::max(b.bottom, n.pos.y);
        }
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int32> x(b.left - margin, b.right + margin);
        std::uniform_int_distribution<int32> y(b.top - margin, b.bottom + margin);
        std::vector<zp::WgsPoint> out(count);
        for (auto& p : out) {
            p.x = x(rng);
            p.y = y(rng);
        }
        return out;
    }
};

TEST_F(NodeQueries, NearestNodeMatchesTheBruteForceScan)
{
    for (const Fixture& f : NodeFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        const auto named = Named();
        if (named.empty())
            continue; // an extract without named points in its node tile
        const uint32 radius = 2000;
        for (const zp::WgsPoint& p : AroundNodes(2000, 20000, 3)) {
            CDBTools::TMapObject out;
            ASSERT_TRUE(tools->FindNearestNode(p, out, radius, 12));
            uint32 best = 0xFFFFFFFFu;
            for (const OracleNode* n : named) {
                uint32 d = static_cast<uint32>(zp::ApproxDistance(
                    zp::Vec2<int32>(p.x, p.y), zp::Vec2<int32>(n->pos.x, n->pos.y)));
                if (d <= radius)
                    best = std::min(best, d);
            }
            ASSERT_EQ(out.distance, best) << p.x << "," << p.y;
            // the same node when the search starts at the named points' own level
            CDBTools::TMapObject fromTen;
            ASSERT_TRUE(tools->FindNearestNode(p, fromTen, radius, 10));
            EXPECT_EQ(fromTen.distance, best);
            if (best != 0xFFFFFFFFu) {
                EXPECT_EQ(out.distance, uint32(zp::ApproxDistance(
                                            zp::Vec2<int32>(p.x, p.y),
                                            zp::Vec2<int32>(out.position.x, out.position.y))));
                EXPECT_NE(out.kind, 1u);
            }
        }
    }
}

TEST_F(NodeQueries, NodeWalkOrderBoundAndFailures)
{
    auto fixtures = NodeFixtures();
    if (fixtures.empty())
        GTEST_SKIP() << "no OpenStreetMap extracts";
    ASSERT_TRUE(Open(fixtures[0]));
    const OracleNode& first = nodes.front();
    const uint32 level = static_cast<uint32>(qttools::GetTileLevel(first.tile));
    // every node of the tile is delivered with the walk's tile id
    uint32 seen = 0;
    ASSERT_TRUE(tools->CollectNodes(
        first.pos,
        CDBTools::TNodeCallback([&](TDrawNode&, uint32 group, CDBTools::TSearchInfo& info) {
            EXPECT_EQ(info.tileId, first.tile);
            seen += group == 1;
            return true;
        }),
        0, level, 1));
    uint32 inGroup1 = 0;
    for (const OracleNode& n : nodes)
        inGroup1 += n.group == 1;
    EXPECT_EQ(seen, inGroup1);
    // a callback answering false ends the walk with the nodes message
    zptest::CapturedLines().clear();
    EXPECT_FALSE(tools->CollectNodes(
        first.pos,
        CDBTools::TNodeCallback([](TDrawNode&, uint32, CDBTools::TSearchInfo&) { return false; }),
        0, level, 1));
    bool logged = false;
    for (const auto& l : zptest::CapturedLines())
        logged = logged || l.text.find("nodes cannot be read!") != std::string::npos;
    EXPECT_TRUE(logged);
    // the walk's record allocator is gone again after the failed tile
    EXPECT_EQ(tools->GetCustomization().m_pAllocator, nullptr);
    // a level the node level map sends elsewhere (11 to 10 here): true at once, no callback
    const int32 sent = reader->GetBaseValues()->GetLevelMapEntry(KMapDataNodes, 11);
    if (sent >= 0 && sent != 11) {
        int calls = 0;
        EXPECT_TRUE(tools->CollectNodes(
            first.pos, CDBTools::TNodeCallback([&](TDrawNode&, uint32, CDBTools::TSearchInfo&) {
                ++calls;
                return true;
            }),
            5000, 11, 0xF));
        EXPECT_EQ(calls, 0);
    }
    // the bound set to 0 in the first tile stops the walk at the next farther tile; tiles
    // without header set the incomplete flag
    std::set<uint32> tiles;
    uint8 incomplete = 0;
    ASSERT_TRUE(tools->CollectNodes(
        first.pos, CDBTools::TNodeCallback([&](TDrawNode&, uint32, CDBTools::TSearchInfo& info) {
            tiles.insert(info.tileId);
            info.bestDistance = 0;
            incomplete = info.incomplete;
            return true;
        }),
        200000, level, 1));
    EXPECT_EQ(tiles.size(), 1u);
    // the record allocator is the caller's again after the walk, also after a failure
    EXPECT_EQ(tools->GetCustomization().m_pAllocator, nullptr);
    (void)incomplete;
}

TEST_F(NodeQueries, NearestAddressesMatchTheBruteForceScan)
{
    for (const Fixture& f : RoadFixtures()) {
        SCOPED_TRACE(f.dir);
        ASSERT_TRUE(Open(f));
        CDBTools::TAddressRequest requests[2];
        requests[0].flags = 1;   // streets
        requests[1].flags = 0x2; // nodes of group 1
        const uint32 radius = 400;
        size_t found = 0;
        for (const zp::WgsPoint& p : RandomPositions(300, 10000, 11)) {
            zp::vector<CDBTools::TMapObject> out;
            ASSERT_TRUE(tools->FindNearestAddresses(p, out, 20, radius, requests, 2));
            std::vector<uint32> want;
            for (const OracleLink& l : links) {
                if (l.adminRef == 0xFFFFFFFFu)
                    continue;
                // the nearest point in packed coordinates, exact, then metres
                double bestSq = std::numeric_limits<double>::infinity();
                zp::WgsPoint bestPoint = l.points[0];
                for (size_t i = 1; i < l.points.size(); ++i) {
                    const auto& a = l.points[i - 1];
                    const auto& b = l.points[i];
                    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
                    double len2 = dx * dx + dy * dy;
                    double t =
                        len2 > 0 ? ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / len2 : 0;
                    t = std::max(0.0, std::min(1.0, t));
                    double qx = a.x + t * dx, qy = a.y + t * dy;
                    double sq = (qx - p.x) * (qx - p.x) + (qy - p.y) * (qy - p.y);
                    if (sq < bestSq) {
                        bestSq = sq;
                        bestPoint.x = int32(std::lround(qx));
                        bestPoint.y = int32(std::lround(qy));
                    }
                }
                uint32 d = uint32(zp::ApproxDistance(zp::Vec2<int32>(p.x, p.y),
                                                     zp::Vec2<int32>(bestPoint.x, bestPoint.y)));
                if (d < radius)
                    want.push_back(d);
            }
            std::sort(want.begin(), want.end());
            if (want.size() > 20)
                want.resize(20);
            ASSERT_EQ(out.size(), want.size());
            found += want.size();
            for (size_t i = 0; i < want.size(); ++i) {
                EXPECT_NEAR(double(out[i].distance), double(want[i]), 1.0);
                if (i) {
                    EXPECT_LE(out[i - 1].distance, out[i].distance);
                }
                EXPECT_EQ(out[i].kind, 1u);
            }
        }
        EXPECT_EQ(tools->GetCustomization().m_pAllocator, nullptr);
        // The writer gives links no administrative area yet, and streets without one are never
        // returned: the oracle's lists are empty too until it does.
        if (found == 0) {
            for (const OracleLink& l : links)
                EXPECT_EQ(l.adminRef, 0xFFFFFFFFu);
        }
    }
}

} // namespace
