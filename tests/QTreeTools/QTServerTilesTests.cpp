// Multi-polygon tiling: the server-tile builder, the owner of a tile among competing polygons,
// the merge of several tiler results and the ordering helpers.

#include "../Platform/Utils/PlatformFixture.h"

#include "QTreeTools/QTServerTiles.h"
#include "TilingChecks.h"

#include <cmath>

using namespace qttools;
using namespace tilingcheck;

namespace {

class ServerTiles : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        InitLevelTileSizes(sizes);
    }
    TEnvelope Tile(int32 column, int32 row, int32 level) const
    {
        TTileRect r;
        TileXYToRect(sizes, column, row, uint32(level), r);
        return ToEnvelope(r);
    }
    uint32 sizes[kLevelCount];
};

TRing Triangle(TPoint a, TPoint b, TPoint c)
{
    return MakeRing({a, b, c, a});
}

TRing Rect(int32 x0, int32 y0, int32 x1, int32 y1)
{
    return MakeRing({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

TEST_F(ServerTiles, OnePolygonIsFinalAtTheStartLevel)
{
    TEnvelope t = Tile(100, 80, 8);
    const int32 s = int32(sizes[8]);
    CQTServerTilesBuilder builder(8, 12, sizes);
    ASSERT_TRUE(
        builder.AddPolygon(Triangle({t.minX + 10, t.minY + 10}, {t.minX + 3 * s, t.minY + 20},
                                    {t.minX + 40, t.minY + 2 * s + 7}),
                           7));
    ASSERT_TRUE(builder.Build());
    ASSERT_FALSE(builder.GetOutputTiles().empty());
    for (auto it = builder.GetOutputTiles().begin(); it != builder.GetOutputTiles().end(); ++it) {
        EXPECT_EQ(GetTileLevel(it->first), 8);
        EXPECT_EQ(it->second.m_id, it->first);
        ASSERT_EQ(it->second.m_polygons.size(), 1u);
        EXPECT_EQ(it->second.m_polygons[0].m_id, 7);
    }
}

// Two triangles that share a diagonal through one level-9 tile: that tile is refined until
// every child holds one polygon or the maximum level keeps both pieces; the pieces of each
// polygon still cover its area.
TEST_F(ServerTiles, TwoCompetingPolygonsAreRefined)
{
    TEnvelope t = Tile(300, 200, 9);
    TPoint a{t.minX + 2, t.minY + 2}, b{t.maxX - 2, t.minY + 2}, c{t.maxX - 2, t.maxY - 2},
        d{t.minX + 2, t.maxY - 2};
    TRing first = Triangle(a, b, c);
    TRing second = Triangle(a, c, d);
    const double areaFirst = std::fabs(double(TwiceArea(first.data(), first.size()))) / 2;
    const double areaSecond = std::fabs(double(TwiceArea(second.data(), second.size()))) / 2;
    CQTServerTilesBuilder builder(9, 12, sizes);
    ASSERT_TRUE(builder.AddPolygon(first, 1));
    ASSERT_TRUE(builder.AddPolygon(second, 2));
    ASSERT_TRUE(builder.Build());
    double covered[3] = {0, 0, 0};
    int shared = 0;
    for (auto it = builder.GetOutputTiles().begin(); it != builder.GetOutputTiles().end(); ++it) {
        const CQTServerTile& tile = it->second;
        int32 level = GetTileLevel(tile.m_id);
        bool anyFull = false;
        for (const PolygonWrapper& p : tile.m_polygons) {
            anyFull = anyFull || p.m_ring.empty();
            TTileRect r;
            ASSERT_TRUE(TileIdToRect(sizes, tile.m_id, r));
            covered[p.m_id] += p.m_ring.empty() ? double(r.x1 - r.x0) * double(r.y1 - r.y0)
                                                : GetPolygonArea(p.m_ring);
        }
        if (tile.m_polygons.size() > 1) {
            EXPECT_TRUE(anyFull || level == 12) << std::hex << tile.m_id;
            shared += !anyFull;
        }
    }
    EXPECT_GT(shared, 0); // the diagonal runs through level-12 tiles shared by both
    const double tolerance = 6.0 * sizes[9] * 8;
    EXPECT_NEAR(covered[1], areaFirst, tolerance);
    EXPECT_NEAR(covered[2], areaSecond, tolerance);
}

TEST_F(ServerTiles, CoveringAndCrossingPolygonsStayTogether)
{
    TEnvelope t = Tile(40, 30, 6);
    CQTServerTilesBuilder builder(6, 10, sizes);
    ASSERT_TRUE(
        builder.AddPolygon(Rect(t.minX - 100, t.minY - 100, t.maxX + 100, t.maxY + 100), 5));
    ASSERT_TRUE(
        builder.AddPolygon(Triangle({t.minX + 100, t.minY + 100}, {t.minX + 900, t.minY + 100},
                                    {t.minX + 100, t.minY + 700}),
                           9));
    ASSERT_TRUE(builder.Build());
    auto it = builder.GetOutputTiles().find(MakeTileId(40, 30, 6));
    ASSERT_TRUE(it != builder.GetOutputTiles().end());
    ASSERT_EQ(it->second.m_polygons.size(), 2u);
    EXPECT_EQ(it->second.m_polygons[0].m_id, 5);
    EXPECT_TRUE(it->second.m_polygons[0].m_ring.empty());
    EXPECT_EQ(it->second.m_polygons[1].m_id, 9);
    EXPECT_EQ(it->second.m_polygons[1].m_ring.size(), 4u);
}

TEST_F(ServerTiles, LevelsAreRefused)
{
    TRing ring = Rect(0, 0, 1000, 1000);
    struct Case
    {
        int32 start;
        int32 maximum;
    } cases[] = {{9, 8}, {5, 13}, {-1, 4}};
    for (const Case& c : cases) {
        zptest::ClearCapture();
        CQTServerTilesBuilder builder(c.start, c.maximum, sizes);
        EXPECT_FALSE(builder.AddPolygon(ring, 1));
        EXPECT_FALSE(builder.Build());
        EXPECT_EQ(zptest::LinesWith("outside 0..12").size(), 2u);
        EXPECT_TRUE(builder.GetOutputTiles().empty());
    }
}

TOwnerCandidate Candidate(int32 id, const TRing& ring)
{
    TOwnerCandidate c;
    c.m_id = id;
    c.m_tile.m_ring = ring;
    return c;
}

TEST_F(ServerTiles, PickTileOwner)
{
    const double tile = 1000.0 * 1000.0;
    const TRing none;
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32, TRing>> candidates;
        int32 winner;
    } cases[] = {
        {"crossing 60 % beats covering", {{1, Rect(0, 0, 600, 1000)}, {2, none}}, 1},
        {"covering beats crossing 40 %", {{1, Rect(0, 0, 400, 1000)}, {2, none}}, 2},
        {"larger crossing wins", {{1, Rect(0, 0, 300, 1000)}, {2, Rect(0, 0, 500, 1000)}}, 2},
        {"two covering: larger id", {{3, none}, {8, none}, {4, none}}, 8},
        {"untagged -1 beats tagged", {{8, none}, {-1, none}}, -1},
        {"one candidate", {{6, Rect(0, 0, 10, 10)}}, 6},
    };
    for (const Case& c : cases) {
        zp::vector<TOwnerCandidate> list;
        for (const auto& p : c.candidates)
            list.push_back(Candidate(p.first, p.second));
        EXPECT_EQ(PickTileOwner(list, tile).m_id, c.winner) << c.name;
    }
}

TTilerResultPtr TileRing(const TRing& ring, int32 level, int32 id)
{
    CQTPolygonTiler tiler(level);
    TTilerResultPtr result;
    EXPECT_TRUE(tiler.Tile(ring, result));
    result->m_id = id;
    return result;
}

TEST_F(ServerTiles, MergeOfOneResultIsEmpty)
{
    TEnvelope t = Tile(1000, 900, 11);
    zp::vector<TTilerResultPtr> results;
    results.push_back(TileRing(Rect(t.minX + 2, t.minY + 2, t.maxX + 500, t.maxY - 2), 11, 1));
    TRowOwnersMap owners;
    ASSERT_TRUE(MergeTilerResults(results, owners));
    EXPECT_TRUE(owners.empty());
}

// Two rectangles side by side, meeting inside a column of tiles: every column of the shared
// rows is owned by the polygon that holds most of it.
TEST_F(ServerTiles, MergeOfTwoNeighbours)
{
    const int32 level = 10;
    const int32 s = int32(sizes[level]);
    TEnvelope t = Tile(500, 400, level);
    const int32 x = t.minX + 3 * s + s / 3; // the shared border: a third into column 503
    zp::vector<TTilerResultPtr> results;
    results.push_back(TileRing(Rect(t.minX + 2, t.minY + 2, x, t.minY + 2 * s - 2), level, 1));
    results.push_back(
        TileRing(Rect(x, t.minY + 2, t.minX + 6 * s - 2, t.minY + 2 * s - 2), level, 2));
    TRowOwnersMap owners;
    ASSERT_TRUE(MergeTilerResults(results, owners));
    ASSERT_EQ(owners.size(), 2u);
    for (auto it = owners.begin(); it != owners.end(); ++it) {
        EXPECT_EQ(it->second.m_results.size(), 2u);
        EXPECT_EQ(it->second.m_firstColumn, 500);
        EXPECT_EQ(it->second.m_lastColumn, 505);
        const auto& list = it->second.m_owners;
        ASSERT_EQ(list.size(), 6u);
        for (uint64 i = 0; i < list.size(); ++i) {
            EXPECT_EQ(list[i].second, int32(500 + i));
            EXPECT_EQ(list[i].first, i < 3 ? 1 : 2) << "column " << list[i].second;
        }
    }
    // Results of different levels are refused.
    results.push_back(TileRing(Rect(x, t.minY + 2, x + 50, t.minY + 80), level + 1, 3));
    EXPECT_FALSE(MergeTilerResults(results, owners));
    EXPECT_TRUE(owners.empty());
}

TEST_F(ServerTiles, OrderAndListHelpers)
{
    TRing big = Rect(0, 0, 3000, 4000);
    TRing small = Rect(0, 0, 30, 40);
    TRing middle = Rect(-500, -500, 500, 500);
    TRing empty;
    zp::vector<const TRing*> rings;
    for (const TRing* r : {&small, &big, &empty, &middle})
        rings.push_back(r);
    CQTPolygonOrder order(std::move(rings));
    ASSERT_FALSE(order.Failed());
    const zp::vector<uint32>& ranks = order.GetRanks();
    ASSERT_EQ(ranks.size(), 4u);
    EXPECT_EQ(ranks[0], 2u);
    EXPECT_EQ(ranks[1], 0u);
    EXPECT_EQ(ranks[2], 3u);
    EXPECT_EQ(ranks[3], 1u);

    CQTServerTile a, b, c;
    a.m_id = 0x80000010u;
    b.m_id = 0x80000200u;
    c.m_id = 0x80000200u;
    zp::vector<const CQTServerTile*> list;
    for (const CQTServerTile* t : {&a, &b, &c})
        list.push_back(t);
    EXPECT_EQ(PickLargestId(list), &b);

    zp::vector<PolygonWrapper> polygons;
    for (int32 id : {3, -1, 7, 0}) {
        PolygonWrapper p;
        p.m_id = id;
        polygons.push_back(std::move(p));
    }
    SortByDescendingId(polygons);
    EXPECT_EQ(polygons[0].m_id, 7);
    EXPECT_EQ(polygons[1].m_id, 3);
    EXPECT_EQ(polygons[2].m_id, 0);
    EXPECT_EQ(polygons[3].m_id, -1);
}

} // namespace
