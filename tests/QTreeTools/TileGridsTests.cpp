// The Web-Mercator and geographic tile grids: rectangles, ranges and levels from tables of cases;
// the Web-Mercator rectangles of levels 0 to 18 against the slippy-tile formulas, computed by
// slippy_oracle.py at build time.

#include "QTreeTools/TileGrids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using qttools::GeoGrid;
using qttools::TileRange;
using qttools::WebMercatorGrid;
using Rect = zp::Envelope<double>;

constexpr double H = WebMercatorGrid::kHalfSize;

Rect R(double x0, double y0, double x1, double y1)
{
    Rect r;
    r.Set(x0, y0, x1, y1, false);
    return r;
}

void ExpectRect(const Rect& a, const Rect& b, double tolerance)
{
    EXPECT_NEAR(a.minX, b.minX, tolerance);
    EXPECT_NEAR(a.minY, b.minY, tolerance);
    EXPECT_NEAR(a.maxX, b.maxX, tolerance);
    EXPECT_NEAR(a.maxY, b.maxY, tolerance);
}

void ExpectRange(const TileRange& a, const TileRange& b)
{
    EXPECT_EQ(a.x0, b.x0);
    EXPECT_EQ(a.y0, b.y0);
    EXPECT_EQ(a.x1, b.x1);
    EXPECT_EQ(a.y1, b.y1);
}

TEST(TileGrids, SizeTablesHalveFromTheWholeGrid)
{
    double web[WebMercatorGrid::kLevels], geo[GeoGrid::kLevels];
    WebMercatorGrid::InitTileSizes(web);
    GeoGrid::InitTileSizes(geo);
    for (zp::uint32 l = 0; l < WebMercatorGrid::kLevels; ++l) {
        EXPECT_EQ(web[l], 40075016.68557849 / std::ldexp(1.0, static_cast<int>(l)));
        EXPECT_EQ(web[l], WebMercatorGrid::GetTileSize(l));
    }
    for (zp::uint32 l = 0; l < GeoGrid::kLevels; ++l) {
        EXPECT_EQ(geo[l], 180.0 / std::ldexp(1.0, static_cast<int>(l)));
        EXPECT_EQ(geo[l], GeoGrid::GetTileSize(l));
    }
}

TEST(TileGrids, Bounds)
{
    ExpectRect(WebMercatorGrid::GetBounds(), R(-180, -85.051, 180, 85.051), 0);
    ExpectRect(GeoGrid::GetBounds(), R(-180, -90, 180, 90), 0);
}

TEST(TileGrids, TileRectangles)
{
    ExpectRect(WebMercatorGrid::GetTileRect(0, 0, 0), R(-H, -H, H, H), 0);
    ExpectRect(WebMercatorGrid::GetTileRect(1, 1, 1), R(0, -H, H, 0), 0);
    ExpectRect(GeoGrid::GetTileRect(0, 0, 0), R(-180, -90, 0, 90), 0);
    ExpectRect(GeoGrid::GetTileRect(1, 0, 0), R(0, -90, 180, 90), 0);
    ExpectRect(GeoGrid::GetTileRect(3, 1, 1), R(90, -90, 180, 0), 0);
}

TEST(TileGrids, WebMercatorRangesPullTheFarEdgesIn)
{
    const double d1 = WebMercatorGrid::GetTileSize(1);
    struct Case
    {
        Rect rect;
        zp::uint32 level;
        TileRange expected;
    } cases[] = {
        {R(-H, -H, H, H), 1, {0, 0, 2, 2}},
        {R(-H, -H, 0, H), 1, {0, 0, 1, 2}}, // east edge on the border: column 0 only
        {R(-H, 0, H, H), 1, {0, 0, 2, 1}},  // south edge on the border: row 0 only
        {R(-H - 0.5 * d1, -1, -H + 1, H), 1, {0, 0, 1, 2}}, // under a tile beyond: still 0
        {R(-H - 1.5 * d1, -1, -H + 1, H + 1.5 * d1), 1, {-1, -1, 1, 2}},
        {R(10, 10, 20, 20), 18, {131072, 131071, 131073, 131072}},
    };
    for (const Case& c : cases)
        ExpectRange(WebMercatorGrid::GetTileRange(c.rect, c.level), c.expected);
}

TEST(TileGrids, GeoRanges)
{
    struct Case
    {
        Rect rect;
        zp::uint32 level;
        TileRange expected;
    } cases[] = {
        {R(-180, -90, 180, 90), 0, {0, 0, 2, 1}},
        {R(0, 0, 90, 90), 1, {2, 0, 3, 1}},
        {R(-1, -1, 1, 1), 2, {3, 1, 5, 3}},
    };
    for (const Case& c : cases)
        ExpectRange(GeoGrid::GetTileRange(c.rect, c.level), c.expected);
}

TEST(TileGrids, WebMercatorLevelForRect)
{
    struct Case
    {
        double side;
        bool fit;
        zp::uint32 level;
    } cases[] = {
        {1000.0, true, 16},
        {1000.0, false, 15},
        {152.8740565703525, true, 18}, // exactly level 18's tile
        {152.87, true, 18},
        {152.87, false, 18},
        {40075016.68557849, true, 0},
        {40075016.68557849, false, 0}, // no level above 0: the coarsest
        {1e9, false, 0},
        {20037508.342789244, false, 0},
        {20037508.342789244, true, 1},
    };
    for (const Case& c : cases) {
        // The smaller side decides: the other one is twice as long.
        const Rect r = R(0, 0, 2 * c.side, c.side);
        const auto result = WebMercatorGrid::GetLevelForRect(r, c.fit);
        EXPECT_EQ(result.level, c.level) << c.side << " fit " << c.fit;
        ExpectRange(result.range, WebMercatorGrid::GetTileRange(r, c.level));
    }
}

TEST(TileGrids, GeoLevelForRect)
{
    struct Case
    {
        double side;
        zp::uint32 level;
    } cases[] = {
        {90.0, 1}, {1.0, 8}, {180.0 / 4194304.0 / 2, 22}, {180.0, 0}, {360.0, 0}, {0.0, 22},
    };
    for (const Case& c : cases) {
        const Rect r = R(-c.side / 2, -c.side, c.side / 2, c.side);
        const auto result = GeoGrid::GetLevelForRect(r);
        EXPECT_EQ(result.level, c.level) << c.side;
        ExpectRange(result.range, GeoGrid::GetTileRange(r, c.level));
    }
}

TEST(TileGrids, WebMercatorRectanglesMatchTheSlippyFormulas)
{
    std::ifstream in(TARVUNE_SLIPPY_ORACLE);
    ASSERT_TRUE(in) << TARVUNE_SLIPPY_ORACLE;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        zp::uint32 z, x, y;
        double w, s, e, n;
        ASSERT_TRUE(fields >> z >> x >> y >> w >> s >> e >> n) << line;
        // Mercator metres of the latitude formula carry a few ulps of H.
        ExpectRect(WebMercatorGrid::GetTileRect(x, y, z), R(w, s, e, n), 1e-6);
        // The tile's own rectangle, shrunk by a centimetre, is covered by that tile alone.
        const Rect inner = R(w + 0.01, s + 0.01, e - 0.01, n - 0.01);
        const zp::int32 xi = static_cast<zp::int32>(x), yi = static_cast<zp::int32>(y);
        ExpectRange(WebMercatorGrid::GetTileRange(inner, z), {xi, yi, xi + 1, yi + 1});
        ++rows;
    }
    EXPECT_GT(rows, 19 * 5);
}

} // namespace
