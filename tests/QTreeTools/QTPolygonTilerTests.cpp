// The quad-tree polygon tiler: results on grid-aligned and small rings, marks and point
// queries, merges, refusals, edge-case rings, and the pieces checked tile by tile against
// shapely's intersection areas (tiling_oracle.py) on seeded outlines and OpenStreetMap ways.

#include "../Platform/Utils/PlatformFixture.h"

#include "QTreeTools/QTPolygonTiler.h"
#include "TilingChecks.h"

#include <climits>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

using namespace qttools;
using namespace tilingcheck;

namespace {

constexpr int32 kUnits = 3200000; // per degree

class PolygonTiler : public zptest::PlatformTest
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

TRing RectRing(const TEnvelope& e)
{
    return MakeRing(
        {{e.minX, e.minY}, {e.maxX, e.minY}, {e.maxX, e.maxY}, {e.minX, e.maxY}, {e.minX, e.minY}});
}

// The column layout of the other readers of these ids: column in the low L + 4 bits, row in the
// next L + 3, the marker above.
TEST_F(PolygonTiler, IdLayoutOfTheReaders)
{
    for (uint32 level = 0; level <= kMaxLevel32; ++level) {
        uint32 column = (1u << (level + 4)) - 1 - level;
        uint32 row = (3u << level) - 1;
        uint32 id = MakeTileId(column, row, level);
        EXPECT_EQ(id & ((1u << (level + 4)) - 1), column) << level;
        EXPECT_EQ((id >> (level + 4)) & ((1u << (level + 3)) - 1), row) << level;
        EXPECT_EQ(id >> (2 * level + 7), 1u) << level;
        EXPECT_EQ(id, (0x80000000u >> (24 - 2 * level)) | (row << (level + 4)) | column);
    }
}

// An envelope ending on the world's west or south border reaches the first tile only.
TEST_F(PolygonTiler, RangeEndingOnTheWorldBorder)
{
    TTileRect range;
    ASSERT_TRUE(
        RectToTileRange(sizes, TTileRect{kWorldX0, kWorldY0, kWorldX0, kWorldY0}, 12, range));
    EXPECT_EQ(range, (TTileRect{0, 0, 1, 1}));
}

TEST_F(PolygonTiler, Helpers)
{
    TEnvelope none = GetPolygonEnvelope(TRing());
    EXPECT_EQ(none.minX, INT_MAX);
    EXPECT_EQ(none.minY, INT_MAX);
    EXPECT_EQ(none.maxX, INT_MIN);
    EXPECT_EQ(none.maxY, INT_MIN);
    TRing square = RectRing(TEnvelope(-10, -20, 30, 40, false));
    EXPECT_TRUE(IsTileRectangle(square.data(), 5, TEnvelope(-10, -20, 30, 40, false)));
    EXPECT_FALSE(IsTileRectangle(square.data(), 5, TEnvelope(-10, -20, 30, 41, false)));
    EXPECT_TRUE(IsTileRectangle(nullptr, 0, TEnvelope()));
    struct Case
    {
        std::vector<TPoint> ring;
        double area;
    } cases[] = {
        {{{0, 0}, {10, 0}, {0, 10}, {0, 0}}, 50},
        {{{0, 0}, {0, 10}, {10, 0}, {0, 0}}, 50}, // clockwise: absolute
        {{{0, 0}, {3, 0}, {0, 3}}, 4},            // 4.5 halved as an integer
        {{{0, 0}, {5, 5}}, 0},
        // The world: products near 2^60, twice the area near 2^61.
        {{{kWorldX0, kWorldY0}, {kWorldX1, kWorldY0}, {kWorldX1, kWorldY1}, {kWorldX0, kWorldY1}},
         double(int64_t(kWorldX1 - kWorldX0) * int64_t(kWorldY1 - kWorldY0))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetPolygonArea(MakeRing(c.ring)), c.area);
}

TEST_F(PolygonTiler, ClipperKeepsInsideRingsAndCutsOthers)
{
    TEnvelope tile = Tile(10, 10, 9);
    TRing inside = MakeRing({{tile.minX + 5, tile.minY + 5},
                             {tile.minX + 50, tile.minY + 5},
                             {tile.minX + 5, tile.minY + 50},
                             {tile.minX + 5, tile.minY + 5}});
    TRing covering =
        RectRing(TEnvelope(tile.minX - 9, tile.minY - 9, tile.maxX + 9, tile.maxY + 9, false));
    TRing across = MakeRing({{tile.minX - 100, tile.minY + 100},
                             {tile.minX + 100, tile.minY + 100},
                             {tile.minX + 100, tile.minY + 300},
                             {tile.minX - 100, tile.minY + 100}});
    // One unit east of the tile: the envelopes do not meet.
    TRing away =
        RectRing(TEnvelope(tile.maxX + 1, tile.minY, tile.maxX + 100, tile.minY + 100, false));
    CQTPolygonClipper clipper;
    const TPoint* out = nullptr;
    EXPECT_EQ(clipper.Clip(inside.data(), 4, GetPolygonEnvelope(inside), tile, out), 4);
    EXPECT_EQ(out, inside.data());
    ASSERT_EQ(clipper.Clip(covering.data(), 5, GetPolygonEnvelope(covering), tile, out), 5);
    EXPECT_TRUE(IsTileRectangle(out, 5, tile));
    int32 k = clipper.Clip(across.data(), 4, GetPolygonEnvelope(across), tile, out);
    ASSERT_GE(k, 4);
    EXPECT_EQ(out[0], out[k - 1]);
    for (int32 i = 0; i < k; ++i)
        EXPECT_GE(out[i].x, tile.minX);
    EXPECT_EQ(clipper.Clip(away.data(), 5, GetPolygonEnvelope(away), tile, out), 0);
}

TEST_F(PolygonTiler, RectangleOnLevel7BordersHasOnlyFullTiles)
{
    TEnvelope a = Tile(300, 250, 7);
    TEnvelope b = Tile(301, 252, 7);
    TRing ring = RectRing(TEnvelope(a.minX, a.minY, b.maxX, b.maxY, false));
    CQTPolygonTiler tiler(9);
    TTilerResultPtr result;
    ASSERT_TRUE(tiler.Tile(ring, result));
    EXPECT_EQ(result->m_level, 9);
    EXPECT_TRUE(result->GetScanlines().empty());
    std::set<uint32> want;
    for (uint32 r = 250 * 4; r < 253 * 4; ++r)
        for (uint32 c = 300 * 4; c < 302 * 4; ++c)
            want.insert(MakeTileId(c, r, 9));
    std::set<uint32> got(tiler.GetFullTiles().begin(), tiler.GetFullTiles().end());
    EXPECT_EQ(got, want);
}

TEST_F(PolygonTiler, SmallRingIsOneCrossedTileWithTheRingUnchanged)
{
    TEnvelope t = Tile(1000, 700, 12);
    TRing ring = MakeRing({{t.minX + 100, t.minY + 100},
                           {t.minX + 900, t.minY + 300},
                           {t.minX + 500, t.minY + 800},
                           {t.minX + 100, t.minY + 100}});
    CQTPolygonTiler tiler(12);
    TTilerResultPtr result;
    ASSERT_TRUE(tiler.Tile(ring, result));
    ASSERT_EQ(result->GetScanlines().size(), 1u);
    const CQTScanline& line = result->GetScanlines().begin()->second;
    EXPECT_EQ(line.m_row, 700);
    ASSERT_EQ(line.m_tiles.size(), 1u);
    EXPECT_EQ(line.m_tiles[0].m_column, 1000);
    EXPECT_EQ(line.m_tiles[0].m_mark, 2);
    ASSERT_EQ(line.m_tiles[0].m_ring.size(), ring.size());
    for (uint64 i = 0; i < ring.size(); ++i)
        EXPECT_EQ(line.m_tiles[0].m_ring[i], ring[i]);
    EXPECT_TRUE(tiler.GetFullTiles().empty());
}

// A diamond over many level-8 tiles: crossed tiles on its border, inside runs between them.
TEST_F(PolygonTiler, ConvexRingMarksAndQueries)
{
    TEnvelope c = Tile(600, 400, 8);
    const int32 r = 7 * int32(sizes[8]) + 12345;
    TPoint m{c.minX + 777, c.minY + 555};
    TRing ring =
        MakeRing({{m.x, m.y - r}, {m.x + r, m.y}, {m.x, m.y + r}, {m.x - r, m.y}, {m.x, m.y - r}});
    CQTPolygonTiler tiler(8);
    TTilerResultPtr result;
    ASSERT_TRUE(tiler.Tile(ring, result));
    CheckMarks(tiler, *result);
    // The middle row: west tile mark 0 (inside run follows), east tile mark 1, inside between.
    const CQTScanline& middle = result->GetScanlines().find(400)->second;
    ASSERT_GE(middle.m_tiles.size(), 2u);
    EXPECT_EQ(middle.m_tiles[0].m_mark, 0);
    EXPECT_EQ(middle.m_tiles[middle.m_tiles.size() - 1].m_mark, 1);
    TTileQuery inside = result->GetTile(400, 600);
    EXPECT_TRUE(inside.m_present);
    EXPECT_TRUE(inside.m_tile.m_ring.empty());
    // Rows and columns outside.
    const int32 top = result->GetScanlines().begin()->first;
    EXPECT_FALSE(result->GetTile(top - 1, 600).m_present);
    EXPECT_FALSE(result->GetTile(400, middle.m_tiles[0].m_column - 1).m_present);
    EXPECT_FALSE(
        result->GetTile(400, middle.m_tiles[middle.m_tiles.size() - 1].m_column + 1).m_present);
    CheckArea(tiler, *result, ring);
    CheckPointQueries(tiler, *result, ring, 8);
}

TEST_F(PolygonTiler, MergeOfResults)
{
    CQTPolygonTiler tiler(12);
    TEnvelope t = Tile(50, 60, 12);
    TRing ring = MakeRing({{t.minX + 2, t.minY + 2},
                           {t.minX + 40, t.minY + 2},
                           {t.minX + 2, t.minY + 40},
                           {t.minX + 2, t.minY + 2}});
    TTilerResultPtr a;
    ASSERT_TRUE(tiler.Tile(ring, a));
    CQTPolygonTilerResult other;
    other.m_level = 11;
    ASSERT_TRUE(other.AddTile(30, 25, ring.data(), int32(ring.size())));
    EXPECT_FALSE(a->Merge(other));
    EXPECT_EQ(a->GetScanlines().size(), 1u);
    EXPECT_EQ(a->GetScanlines().begin()->second.m_tiles.size(), 1u);

    CQTPolygonTilerResult empty;
    empty.m_level = 12;
    ASSERT_TRUE(empty.Merge(*a));
    ASSERT_EQ(empty.GetScanlines().size(), 1u);
    const CQTClientTile& copy = empty.GetScanlines().begin()->second.m_tiles[0];
    EXPECT_EQ(copy.m_column, 50);
    EXPECT_EQ(copy.m_mark, 2);
    EXPECT_EQ(copy.m_ring.size(), ring.size());
    // Merging the same row again interleaves by column, equal columns keep both.
    ASSERT_TRUE(empty.AddTile(60, 52, ring.data(), int32(ring.size())));
    ASSERT_TRUE(empty.Merge(*a));
    const auto& tiles = empty.GetScanlines().begin()->second.m_tiles;
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].m_column, 50);
    EXPECT_EQ(tiles[1].m_column, 50);
    EXPECT_EQ(tiles[2].m_column, 52);
}

TEST_F(PolygonTiler, MaximumLevel7)
{
    TEnvelope t = Tile(320, 200, 7);
    TRing ring = MakeRing({{t.minX + 10, t.minY + 10},
                           {t.maxX + 5000, t.minY + 20},
                           {t.minX + 30, t.maxY - 40},
                           {t.minX + 10, t.minY + 10}});
    CQTPolygonTiler tiler(7);
    TTilerResultPtr result;
    ASSERT_TRUE(tiler.Tile(ring, result));
    EXPECT_EQ(result->m_level, 7);
    const auto& tiles = result->GetScanlines().find(200)->second.m_tiles;
    ASSERT_EQ(tiles.size(), 2u);
    EXPECT_EQ(tiles[0].m_mark, 0);
    EXPECT_EQ(tiles[1].m_mark, 1);
}

TEST_F(PolygonTiler, EmptyAndOutsideRings)
{
    TRing outside =
        MakeRing({{kWorldX1 + 10, 0}, {kWorldX1 + 90, 0}, {kWorldX1 + 50, 80}, {kWorldX1 + 10, 0}});
    for (const TRing& ring : {TRing(), outside}) {
        CQTPolygonTiler tiler(10);
        TTilerResultPtr result;
        ASSERT_TRUE(tiler.Tile(ring, result));
        EXPECT_EQ(result->m_level, 10);
        EXPECT_TRUE(result->GetScanlines().empty());
        EXPECT_TRUE(tiler.GetFullTiles().empty());
    }
}

TEST_F(PolygonTiler, LevelsOutside7To12AreRefused)
{
    TRing ring = RectRing(Tile(10, 10, 7));
    for (int32 level : {-1, 0, 6, 13, 40}) {
        zptest::ClearCapture();
        CQTPolygonTiler tiler(level);
        TTilerResultPtr result;
        EXPECT_FALSE(tiler.Tile(ring, result)) << level;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->m_level, -1);
        EXPECT_TRUE(result->GetScanlines().empty());
        EXPECT_TRUE(tiler.GetFullTiles().empty());
        EXPECT_EQ(zptest::LinesWith("outside 7..12").size(), 1u) << level;
    }
}

// A crossed tile that carries no points is dropped with the log line, and counted.
TEST_F(PolygonTiler, CrossedTileWithoutPointsIsDropped)
{
    CQTPolygonTiler tiler(9);
    TTilerResultPtr previous = zp::make_shared<CQTPolygonTilerResult>();
    previous->m_level = 8;
    TRing piece = RectRing(Tile(100, 100, 8));
    piece[2] = TPoint(piece[2].x - 1000, piece[2].y - 3000);
    ASSERT_TRUE(previous->AddTile(100, 99, nullptr, 0));
    ASSERT_TRUE(previous->AddTile(100, 100, piece.data(), int32(piece.size())));
    zptest::ClearCapture();
    TTilerResultPtr next;
    ASSERT_TRUE(tiler._TileFurther(previous, 9, next));
    EXPECT_FALSE(previous);
    EXPECT_EQ(tiler.GetDroppedTileCount(), 1u);
    EXPECT_EQ(zptest::LinesWith("Scanline tile has no poly points!").size(), 1u);
    EXPECT_EQ(next->m_level, 9);
    EXPECT_FALSE(next->GetScanlines().empty());
}

// Edge-case rings, each checked for marks, point queries and area.
TEST_F(PolygonTiler, EdgeCaseRings)
{
    const int32 s12 = int32(sizes[12]);
    TEnvelope corner = Tile(2000, 1500, 12);
    struct Case
    {
        const char* name;
        std::vector<TPoint> ring;
        int32 level;
        bool crossed; // some tile is crossed
    } cases[] = {
        // Beyond the east edge of the world: the tiles stop at the last column.
        {"antimeridian",
         {{kWorldX1 - 3 * s12 - 2, 1000},
          {kWorldX1 + 2 * s12, 2000},
          {kWorldX1 - 2, 6 * s12},
          {kWorldX1 - 3 * s12 - 2, 1000}},
         12,
         true},
        {"west edge",
         {{kWorldX0, 0}, {kWorldX0 + 3 * s12 + 6, 10}, {kWorldX0, 5 * s12}, {kWorldX0, 0}},
         12,
         true},
        // Over the north pole and past the north edge of the world.
        {"north pole",
         {{0, 90 * kUnits - 4 * s12},
          {5 * s12, kWorldY1 + 1000},
          {-5 * s12, kWorldY1 + 2000},
          {0, 90 * kUnits - 4 * s12}},
         11,
         true},
        {"south pole",
         {{0, kWorldY0},
          {7 * s12, kWorldY0 + 3 * s12},
          {-7 * s12, kWorldY0 + 4 * s12},
          {0, kWorldY0}},
         12,
         true},
        // Vertices exactly on tile corners, edges through corners.
        {"tile corners",
         {{corner.minX, corner.minY},
          {corner.minX + 4 * s12, corner.minY + 2 * s12},
          {corner.minX + 2 * s12, corner.minY + 6 * s12},
          {corner.minX - 2 * s12, corner.minY + 2 * s12},
          {corner.minX, corner.minY}},
         12,
         true},
        // Degenerate rings have no area but still cross tiles: a collinear ring leaves
        // zero-area pieces of 5 points, a two-point ring inside one tile comes back unchanged.
        {"collinear",
         {{corner.minX + 2, corner.minY + 2},
          {corner.minX + 2 + 5 * s12, corner.minY + 2 + 3 * s12},
          {corner.minX + 2 + 10 * s12, corner.minY + 2 + 6 * s12},
          {corner.minX + 2, corner.minY + 2}},
         12,
         true},
        {"two points",
         {{corner.minX + 2, corner.minY + 2}, {corner.minX + 2, corner.minY + 2}},
         12,
         true},
        // Along tile borders only: full tiles, no crossed one.
        {"aligned",
         {{corner.minX, corner.minY},
          {corner.minX + 2 * s12, corner.minY},
          {corner.minX + 2 * s12, corner.minY + s12},
          {corner.minX, corner.minY + s12},
          {corner.minX, corner.minY}},
         12,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRing ring = MakeRing(c.ring);
        CQTPolygonTiler tiler(c.level);
        TTilerResultPtr result;
        ASSERT_TRUE(tiler.Tile(ring, result));
        EXPECT_EQ(!result->GetScanlines().empty(), c.crossed);
        CheckMarks(tiler, *result);
        CheckArea(tiler, *result, ring);
        if (ring.size() > 3)
            CheckPointQueries(tiler, *result, ring, 3);
        // Every piece lies in its tile.
        for (auto it = result->GetScanlines().begin(); it != result->GetScanlines().end(); ++it) {
            for (const CQTClientTile& t : it->second.m_tiles) {
                TEnvelope e = GetPolygonEnvelope(t.m_ring);
                TEnvelope tile = Tile(t.m_column, it->first, c.level);
                EXPECT_TRUE(e.minX >= tile.minX && e.maxX <= tile.maxX && e.minY >= tile.minY &&
                            e.maxY <= tile.maxY);
            }
        }
    }
}

// A ring with a hole: the outer ring and the hole are tiled separately and the difference of
// their covered areas is the area between them.
TEST_F(PolygonTiler, HoleAsItsOwnRing)
{
    TEnvelope c = Tile(700, 500, 10);
    const int32 s = int32(sizes[10]);
    TRing outer = MakeRing({{c.minX + 2, c.minY + 2},
                            {c.minX + 9 * s + 4, c.minY + 10},
                            {c.minX + 8 * s, c.minY + 7 * s},
                            {c.minX + 10, c.minY + 6 * s + 6},
                            {c.minX + 2, c.minY + 2}});
    TRing hole = MakeRing({{c.minX + 3 * s + 2, c.minY + 2 * s + 2},
                           {c.minX + 3 * s + 2, c.minY + 4 * s},
                           {c.minX + 5 * s, c.minY + 3 * s + 4},
                           {c.minX + 3 * s + 2, c.minY + 2 * s + 2}});
    for (const TRing* ring : {&outer, &hole}) {
        CQTPolygonTiler tiler(10);
        TTilerResultPtr result;
        ASSERT_TRUE(tiler.Tile(*ring, result));
        CheckMarks(tiler, *result);
        CheckArea(tiler, *result, *ring);
        CheckPointQueries(tiler, *result, *ring, 11);
    }
}

// ---- against shapely, tile by tile ----

struct OracleRing
{
    std::string name;
    int32 level = 0;
    TRing ring;
    std::map<TileKey, double> areas; // tiles with a positive intersection area
};

std::vector<OracleRing> ReadOracle()
{
    std::vector<OracleRing> rings;
    std::ifstream in(TARVUNE_TILING_ORACLE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        s >> kind;
        if (kind == "P") {
            OracleRing r;
            size_t n = 0;
            s >> r.name >> r.level >> n;
            for (size_t i = 0; i < n; ++i) {
                TPoint p;
                s >> p.x >> p.y;
                r.ring.push_back(p);
            }
            rings.push_back(std::move(r));
        } else if (kind == "T" && !rings.empty()) {
            TileKey k{};
            double area = 0;
            s >> k.column >> k.row >> area;
            rings.back().areas[k] = area;
        }
    }
    return rings;
}

TEST_F(PolygonTiler, PiecesMatchShapelyTileByTile)
{
    std::vector<OracleRing> rings = ReadOracle();
    ASSERT_GE(rings.size(), 5u) << "oracle file " << TARVUNE_TILING_ORACLE;
    int osm = 0;
    for (const OracleRing& o : rings) {
        SCOPED_TRACE(o.name);
        osm += o.name.compare(0, 4, "osm-") == 0;
        CQTPolygonTiler tiler(o.level);
        TTilerResultPtr result;
        ASSERT_TRUE(tiler.Tile(o.ring, result));
        const double side = sizes[o.level];
        const double full = side * side;
        std::map<TileKey, std::pair<double, size_t>> ours; // area, points of the piece
        for (uint32 id : tiler.GetFullTiles()) {
            TTileXY xy;
            ASSERT_TRUE(DecodeTileId(id, xy));
            ours[TileKey{int32(xy.column), int32(xy.row)}] = {full, 4};
        }
        for (auto it = result->GetScanlines().begin(); it != result->GetScanlines().end(); ++it)
            for (const CQTClientTile& t : it->second.m_tiles)
                ours[TileKey{t.m_column, it->first}] = {GetPolygonArea(t.m_ring), t.m_ring.size()};
        std::set<TileKey> keys;
        for (const auto& e : ours)
            keys.insert(e.first);
        for (const auto& e : o.areas)
            keys.insert(e.first);
        for (const TileKey& k : keys) {
            auto a = ours.find(k);
            auto b = o.areas.find(k);
            double mine = a == ours.end() ? 0 : a->second.first;
            double theirs = b == o.areas.end() ? 0 : b->second;
            size_t points = a == ours.end() ? 4 : a->second.second;
            EXPECT_NEAR(mine, theirs, side * double(points) + 1.0)
                << "tile " << k.column << "," << k.row;
        }
        CheckMarks(tiler, *result);
        CheckArea(tiler, *result, o.ring);
        CheckPointQueries(tiler, *result, o.ring, 1234);
    }
    if (TARVUNE_HAVE_OSM_RINGS) {
        EXPECT_GT(osm, 0);
    }
}

} // namespace
