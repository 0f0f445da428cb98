// Tile ids of the world grid: the id forms, levels, rectangles, ranges and parents.

#include "../Platform/Utils/PlatformFixture.h"

#include "QTreeTools/QTreeIdOps.h"

using namespace qttools;

namespace {

class TileIds : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        InitLevelTileSizes(sizes);
    }
    uint32 sizes[kLevelCount];
};

TEST_F(TileIds, SizeTable)
{
    EXPECT_EQ(sizes[0], 192020480u);
    EXPECT_EQ(sizes[12], 46880u);
    EXPECT_EQ(sizes[13], 23440u);
    EXPECT_EQ(sizes[17], 1465u);
}

TEST_F(TileIds, Levels)
{
    struct Case
    {
        uint32 id;
        int32 level;
    } cases[] = {
        {0x80, 0}, {0xFF, 0},  {0x2000, 3}, {0x80000000u, 12}, {0x97FF2FFE, 12},
        {0, -1},   {0x7F, -1}, {0x100, -1}, {0x40000000, -1},  {0x00020000, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetTileLevel(c.id), c.level) << std::hex << c.id;
}

TEST_F(TileIds, LevelZeroTile)
{
    TTileRect r;
    ASSERT_TRUE(TileIdToRect(sizes, 0x80, r));
    EXPECT_EQ(r, (TTileRect{-576000000, -288000000, -383979520, -95979520}));
    EXPECT_FALSE(TileIdToRect(sizes, 0, r));
}

TEST_F(TileIds, PointToTileIdAtTheOrigin)
{
    zp::WgsPoint origin;
    EXPECT_EQ(PointToTileId(sizes, origin, 12), 0x97FF2FFEu);
    EXPECT_EQ(PointToTileId(sizes, origin, -1), 0x97FF2FFEu);
    TTileXY xy;
    ASSERT_TRUE(DecodeTileId(0x97FF2FFE, xy));
    EXPECT_EQ(xy.row, 6143u);
    EXPECT_EQ(xy.column, 12286u);
    // The tile contains the point and every id round-trips through its rectangle.
    TTileRect r;
    ASSERT_TRUE(TileIdToRect(sizes, 0x97FF2FFE, r));
    EXPECT_LE(r.x0, 0);
    EXPECT_GT(r.x1, 0);
    EXPECT_LE(r.y0, 0);
    EXPECT_GT(r.y1, 0);
}

TEST_F(TileIds, BuildTileId64)
{
    uint64 id = BuildTileId64(12289, 6145, 13);
    uint32 low = 0x80000000u | 3072u << 16 | 6144u;
    uint32 high = 1u | 1u << 14 | 1u << 28;
    EXPECT_EQ(id, uint64(high) << 32 | low);
    TTileRect r, expected;
    ASSERT_TRUE(TileId64ToRect(sizes, id, r));
    TileXYToRect(sizes, 12289, 6145, 13, expected);
    EXPECT_EQ(r, expected);
    EXPECT_EQ(r.x1 - r.x0, 23440);
    EXPECT_EQ(GetTileLevel64(id), 13);
    // Up to level 12 the 32-bit form.
    EXPECT_EQ(BuildTileId64(5, 3, 2), uint64(MakeTileId(5, 3, 2)));
}

TEST_F(TileIds, PointToTileId64AgreesWithTheRectangle)
{
    const zp::WgsPoint points[] = {{0, 0}, {-575999999, -287999999}, {123456789, -98765432}};
    for (const zp::WgsPoint& p : points)
        for (int32 level = 0; level <= 17; ++level) {
            uint64 id = PointToTileId64(sizes, p, level);
            TTileRect r;
            ASSERT_TRUE(TileId64ToRect(sizes, id, r)) << level;
            EXPECT_TRUE(r.x0 <= p.x && p.x < r.x1 && r.y0 <= p.y && p.y < r.y1) << level;
            EXPECT_EQ(GetTileLevel64(id), level);
        }
}

TEST_F(TileIds, Parents)
{
    zp::WgsPoint p{123456789, -98765432};
    uint32 id = PointToTileId(sizes, p, 12);
    EXPECT_EQ(TTileIdOps::BuildParentId(id, 12), id);
    EXPECT_EQ(TTileIdOps::BuildParentId(id, 0), PointToTileId(sizes, p, 0));
    EXPECT_EQ(TTileIdOps::BuildParentId(id, 7), PointToTileId(sizes, p, 7));
    zptest::ClearCapture();
    EXPECT_EQ(TTileIdOps::BuildParentId(id, 13), id);
    EXPECT_EQ(zptest::LinesWith("nL >= nLevel").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("qttools::TTileIdOps::BuildParentId").size(), 1u);

    uint64 deep = PointToTileId64(sizes, p, 17);
    EXPECT_EQ(TTileIdOps64::BuildParentId64(deep, 14), PointToTileId64(sizes, p, 14));
    EXPECT_EQ(TTileIdOps64::BuildParentId64(deep, 3), uint64(PointToTileId(sizes, p, 3)));
    zptest::ClearCapture();
    EXPECT_EQ(TTileIdOps64::BuildParentId64(deep, 18), deep);
    EXPECT_EQ(zptest::LinesWith("qttools::TTileIdOps64::BuildParentId64").size(), 1u);
    // A value without a marker is returned unchanged.
    EXPECT_EQ(TTileIdOps::BuildParentId(0, 0), 0u);
}

TEST_F(TileIds, RectToTileRange)
{
    TTileRect range;
    // Ends exactly on the border between two level-0 columns: one column.
    TTileRect r{kWorldX0, kWorldY0, kWorldX0 + int32(sizes[0]), kWorldY0 + 10};
    ASSERT_TRUE(RectToTileRange(sizes, r, 0, range));
    EXPECT_EQ(range, (TTileRect{0, 0, 1, 1}));
    // One unit further reaches the second column.
    r.x1 += 1;
    ASSERT_TRUE(RectToTileRange(sizes, r, 0, range));
    EXPECT_EQ(range.x1, 2);
    // Outside the world: false and a zero range.
    TTileRect outside{kWorldX1 + 1, 0, kWorldX1 + 5, 5};
    EXPECT_FALSE(RectToTileRange(sizes, outside, 3, range));
    EXPECT_EQ(range, TTileRect());
    // Back to coordinates.
    TTileRect back;
    TileRangeToRect(sizes, TTileRect{1, 2, 3, 4}, 1, back);
    EXPECT_EQ(back, (TTileRect{kWorldX0 + int32(sizes[1]), kWorldY0 + 2 * int32(sizes[1]),
                               kWorldX0 + 3 * int32(sizes[1]), kWorldY0 + 4 * int32(sizes[1])}));
}

} // namespace
