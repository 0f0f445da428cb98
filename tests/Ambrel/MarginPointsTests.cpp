// The margin points creator: sectors, band outlines with caps and joins, and pattern tiles.

#include "Ambrel/MarginPointsCreator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zp::CMarginPointsCreator;
using P = CMarginPointsCreator::TPoint;

class MarginPointsTest : public ::testing::Test
{
protected:
    void SetUp() override { mpc.SetHorizontalScale(1.0f); }
    // Runs CreateMarginPoints with one width into a fresh array.
    std::vector<P> Band(const std::vector<P>& line, float w, bool noCaps, bool* ok = nullptr)
    {
        std::vector<P> out(4 * line.size() + 4);
        int n = -1;
        const bool r = mpc.CreateMarginPoints(line.data(), int(line.size()), &n, w, out.data(),
                                              0.0f, nullptr, noCaps);
        if (ok)
            *ok = r;
        out.resize(size_t(n));
        return out;
    }
    CMarginPointsCreator mpc;
};

TEST_F(MarginPointsTest, SectorsOfDirections)
{
    const struct
    {
        int dx, dy, sector;
    } cases[] = {{0, 0, 0},      {10, 0, 0},    {10, 3, 1},    {10, 10, 3},  {0, 10, 7},
                 {-1, 10, 8},    {-10, 10, 11}, {-10, 1, 15},  {-10, 0, 15}, {-10, -1, 16},
                 {-10, -10, 20}, {0, -10, 24},  {10, -10, 28}, {10, -1, 31}};
    for (const auto& c : cases)
        EXPECT_EQ(CMarginPointsCreator::GetSector(c.dx, c.dy), c.sector) << c.dx << "," << c.dy;
}

TEST_F(MarginPointsTest, EastLineHasSectorZeroOffsetsWithCaps)
{
    // Side offset of sector 0, w = 1: (round(sin 5.625 x 32), -round(cos 5.625 x 32)) = (3, -32).
    const auto out = Band({{0, 0}, {1000, 0}}, 1.0f, false);
    ASSERT_EQ(out.size(), 8u);
    const int cap = 32; // round(cos 5.625 x 32)
    // The end takes its offsets from the reversed direction (sector 15), a mirror image of
    // sector 0: the x offsets swap sides there.
    const P expected[8] = {{-3 - cap, 32 - 3},
                           {3 - cap, -32 - 3},
                           {-3, 32},
                           {3, -32},
                           {1000 + 3, 32},
                           {1000 - 3, -32},
                           {1000 + 3 + cap, 32 - 3},
                           {1000 - 3 + cap, -32 - 3}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[size_t(i)].x, expected[i].x) << i;
        EXPECT_EQ(out[size_t(i)].y, expected[i].y) << i;
    }
    // Left points lie north of the line.
    EXPECT_GT(out[2].y, 0);
    EXPECT_LT(out[3].y, 0);
}

TEST_F(MarginPointsTest, JoinsByTurnAngle)
{
    const struct
    {
        const char* name;
        std::vector<P> line;
        size_t points; // without caps: 2 + 2 + join pairs x 2
    } cases[] = {
        {"right angle: bevel", {{0, 0}, {1000, 100}, {900, 1100}}, 8},
        {"45 degrees: miter", {{0, 0}, {1000, 0}, {2000, 1000}}, 6},
        {"doubling back: bevel", {{0, 0}, {1000, 0}, {0, 0}}, 8},
        {"same sector: one pair", {{0, 0}, {1000, 0}, {2000, 30}}, 6},
    };
    for (const auto& c : cases) {
        const auto out = Band(c.line, 2.0f, true);
        EXPECT_EQ(out.size(), c.points) << c.name;
    }
    // The 45-degree miter point lies on both offset lines: its distance to each segment line is
    // the half-width (64) within the rounding of the quantised directions.
    const auto miter = Band({{0, 0}, {1000, 0}, {2000, 1000}}, 2.0f, true);
    const P left = miter[2];
    EXPECT_NEAR(left.y, 64, 8);
    const double toSecond = std::fabs(double(left.x - 1000) - double(left.y)) / std::sqrt(2.0);
    EXPECT_NEAR(toSecond, 64, 8);
    // Same sector: the pair uses the incoming side offset.
    const auto same = Band({{0, 0}, {1000, 0}, {2000, 30}}, 1.0f, true);
    EXPECT_EQ(same[2].x, 1000 - 3);
    EXPECT_EQ(same[2].y, 32);
}

TEST_F(MarginPointsTest, DegenerateInputs)
{
    bool ok = true;
    EXPECT_TRUE(Band({{5, 5}}, 1.0f, false, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Band({{0, 0}, {100, 0}}, 0.0f, false, &ok).empty());
    EXPECT_TRUE(ok);
    // Two widths give the same layout in both arrays; the values follow their points.
    const std::vector<P> line = {{0, 0}, {1000, 100}, {900, 1100}};
    std::vector<P> a(16), b(16);
    const int src[3] = {7, 8, 9};
    int dst[16] = {};
    int n = 0;
    ASSERT_TRUE(mpc.CreateMarginPoints(line.data(), 3, &n, 1.0f, a.data(), 2.0f, b.data(), false,
                                       src, dst));
    EXPECT_EQ(n, 12);
    EXPECT_EQ(b[4].y - b[5].y, 2 * (a[4].y - a[5].y));
    const int values[12] = {7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(dst[i], values[i]) << i;
}

TEST(MarginPointsScaleTest, RefusesToBuildUntilScaleIsSet)
{
    CMarginPointsCreator mpc;
    EXPECT_FLOAT_EQ(mpc.GetInverseScale(), -1.0f);
    EXPECT_FLOAT_EQ(mpc.GetHorizontalScale(), -1.0f);
    const P line[2] = {{0, 0}, {100, 0}};
    P out[8];
    int n = -1;
    EXPECT_FALSE(mpc.CreateMarginPoints(line, 2, &n, 1.0f, out, 0.0f, nullptr, false));
    EXPECT_EQ(n, 0);
    mpc.SetHorizontalScale(0.0f);
    EXPECT_FALSE(mpc.HasScale());
    mpc.SetHorizontalScale(0.5f);
    EXPECT_FLOAT_EQ(mpc.GetInverseScale(), 2.0f);
    ASSERT_TRUE(mpc.CreateMarginPoints(line, 2, &n, 1.0f, out, 0.0f, nullptr, true));
    // x offsets return to coordinate units: the sector-0 sine offset doubles.
    EXPECT_EQ(out[0].x, -6);
}

TEST_F(MarginPointsTest, PatternTilesCoverWholeTiles)
{
    // Half-width 50: tiles 100 units long. rect: u0 0.25, v0 0, u1 0.75.
    const float rect[3] = {0.25f, 0.0f, 0.75f};
    const struct
    {
        int length;
        int points;
        int nearFirstX; // x of the quad's end nearer the first point
        float v;        // v at the end nearer the last point
    } cases[] = {{60, 0, 0, 0.0f}, {140, 4, 40, 1.0f}, {160, 4, 0, 2.0f}, {300, 4, 0, 3.0f}};
    for (const auto& c : cases) {
        const P line[2] = {{0, 0}, {c.length, 0}};
        P out[16];
        float tex[32];
        int n = -1;
        mpc.CreatePatternTiles(line, 2, 50.0f, &n, out, tex, rect);
        ASSERT_EQ(n, c.points) << c.length;
        if (n == 0)
            continue;
        EXPECT_EQ(out[0].x, c.nearFirstX) << c.length;
        EXPECT_EQ(out[0].y, 50) << c.length; // left side north
        EXPECT_EQ(out[1].y, -50) << c.length;
        EXPECT_EQ(out[2].x, c.length) << c.length;
        const float expected[8] = {0.75f, 0.0f, 0.25f, 0.0f, 0.75f, c.v, 0.25f, c.v};
        for (int k = 0; k < 8; ++k)
            EXPECT_FLOAT_EQ(tex[k], expected[k]) << c.length << " " << k;
    }
}

TEST_F(MarginPointsTest, PatternTilesCarryAcrossCorners)
{
    // Last segment 150 (one tile, 0.5 carried), first 250: a completing piece of 0.5 tile
    // stretched to one tile, then two whole tiles ending exactly at the first point.
    const P line[3] = {{0, 250}, {0, 0}, {150, 0}};
    const float rect[3] = {0.0f, 0.0f, 1.0f};
    P out[32];
    float tex[64];
    int n = 0;
    mpc.CreatePatternTiles(line, 3, 50.0f, &n, out, tex, rect);
    ASSERT_EQ(n, 12);
    // The completing quad: from y -25 to 75 along the first segment, v from 1 to 0.
    EXPECT_EQ(out[4].y, 75);
    EXPECT_EQ(out[6].y, -25);
    EXPECT_FLOAT_EQ(tex[2 * 6 + 1], 1.0f);
    // The run of two tiles ends at the first point.
    EXPECT_EQ(out[8].y, 250);
    EXPECT_FLOAT_EQ(tex[2 * 10 + 1], 2.0f);
}

TEST_F(MarginPointsTest, SegmentQuadsWithRepeats)
{
    const P line[3] = {{0, 0}, {1000, 0}, {1000, 10}};
    P out[8];
    float tex[16];
    int n = 0;
    mpc.CreateSegmentQuads(line, 3, 1.5f, &n, out, tex, 4.0f, 0.015625f);
    ASSERT_EQ(n, 8);
    // Half-width factor truncated to 1: offsets of 32 units.
    EXPECT_EQ(out[0].y, 32);
    EXPECT_FLOAT_EQ(tex[0], 0.015625f);
    EXPECT_FLOAT_EQ(tex[2], 1.0f - 0.015625f);
    // 1000 / (2 x 32 x 1.5 x 4) = 2.6 -> 3 repeats; the short segment rounds to 0 -> 1.
    EXPECT_FLOAT_EQ(tex[7], 3.0f);
    EXPECT_FLOAT_EQ(tex[15], 1.0f);
}

} // namespace
