#pragma once

// Independent checks of tiler results: an even-odd point test, 64-bit shoelace areas and the
// invariants every result must keep (marks, point queries, area of the pieces), written
// without the tiler's own helpers.

#include "QTreeTools/QTPolygonTiler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace tilingcheck {

using qttools::TPoint;
using qttools::TRing;

inline TRing MakeRing(std::initializer_list<TPoint> pts)
{
    TRing r;
    for (const TPoint& p : pts)
        r.push_back(p);
    return r;
}

inline TRing MakeRing(const std::vector<TPoint>& pts)
{
    TRing r;
    for (const TPoint& p : pts)
        r.push_back(p);
    return r;
}

// Even-odd crossing test with the half-open rule on y.
inline bool EvenOdd(const TPoint* ring, size_t n, double px, double py)
{
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        double xi = ring[i].x, yi = ring[i].y, xj = ring[j].x, yj = ring[j].y;
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi)
            inside = !inside;
    }
    return inside;
}

// Twice the signed area, exact.
inline long long TwiceArea(const TPoint* ring, size_t n)
{
    long long s = 0;
    for (size_t i = 0; i < n; ++i) {
        const TPoint& a = ring[i];
        const TPoint& b = ring[(i + 1) % n];
        s += (long long)a.x * b.y - (long long)b.x * a.y;
    }
    return s;
}

inline double SegmentDistance(const TPoint& a, const TPoint& b, double px, double py)
{
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t = dx == 0 && dy == 0 ? 0 : ((px - a.x) * dx + (py - a.y) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double ex = a.x + t * dx - px, ey = a.y + t * dy - py;
    return std::sqrt(ex * ex + ey * ey);
}

// The area of the part of the ring inside the world rectangle: Sutherland-Hodgman in doubles
// against the four world edges, then the shoelace.
inline double WorldArea(const TRing& ring)
{
    std::vector<std::pair<double, double>> poly;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        poly.emplace_back(ring[i].x, ring[i].y);
    const double edge[4] = {double(qttools::kWorldX0), double(qttools::kWorldX1),
                            double(qttools::kWorldY0), double(qttools::kWorldY1)};
    for (int side = 0; side < 4 && !poly.empty(); ++side) {
        auto value = [side](const std::pair<double, double>& p) {
            return side < 2 ? p.first : p.second;
        };
        auto in = [&](const std::pair<double, double>& p) {
            return side % 2 == 0 ? value(p) >= edge[side] : value(p) <= edge[side];
        };
        std::vector<std::pair<double, double>> out;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& a = poly[(i + poly.size() - 1) % poly.size()];
            const auto& b = poly[i];
            if (in(a) != in(b)) {
                double t = (edge[side] - value(a)) / (value(b) - value(a));
                out.emplace_back(a.first + t * (b.first - a.first),
                                 a.second + t * (b.second - a.second));
            }
            if (in(b))
                out.push_back(b);
        }
        poly.swap(out);
    }
    double twice = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& a = poly[i];
        const auto& b = poly[(i + 1) % poly.size()];
        twice += a.first * b.second - b.first * a.second;
    }
    return std::fabs(twice) / 2;
}

struct TileKey
{
    int32_t column;
    int32_t row;
    bool operator<(const TileKey& o) const
    {
        return row != o.row ? row < o.row : column < o.column;
    }
};

// What the result and the tiler's full-tile set say of one tile: 0 outside, 1 crossed, 2 full.
inline int Classify(const qttools::CQTPolygonTiler& tiler,
                    const qttools::CQTPolygonTilerResult& result, int32_t column, int32_t row)
{
    if (tiler.IsFullTile(column, row, result.m_level))
        return 2;
    auto it = result.GetScanlines().find(row);
    if (it == result.GetScanlines().end())
        return 0;
    for (const qttools::CQTClientTile& t : it->second.m_tiles)
        if (t.m_column == column)
            return 1;
    return 0;
}

// Marks and point queries against the full-tile set: mark 0 exactly when the east neighbour is
// crossed or full; mark 2 when the east is outside and the west is outside (or the tile is the
// first of its row); GetTile of a column between crossed tiles is present exactly for full
// tiles (the rows of a result always have crossed tiles at both ends of their inside runs).
inline void CheckMarks(const qttools::CQTPolygonTiler& tiler,
                       const qttools::CQTPolygonTilerResult& result)
{
    for (auto it = result.GetScanlines().begin(); it != result.GetScanlines().end(); ++it) {
        const int32_t row = it->first;
        const auto& tiles = it->second.m_tiles;
        for (size_t i = 0; i < tiles.size(); ++i) {
            const int32_t c = tiles[i].m_column;
            if (i > 0) {
                ASSERT_LT(tiles[i - 1].m_column, c);
            }
            int east = Classify(tiler, result, c + 1, row);
            int west = i == 0 ? 0 : Classify(tiler, result, c - 1, row);
            int want = east != 0 ? 0 : (west == 0 ? 2 : 1);
            EXPECT_EQ(tiles[i].m_mark, want) << "row " << row << " column " << c;
            if (i + 1 < tiles.size()) {
                for (int32_t g = c + 1; g < tiles[i + 1].m_column; ++g) {
                    qttools::TTileQuery q = result.GetTile(row, g);
                    EXPECT_EQ(q.m_present, tiler.IsFullTile(g, row, result.m_level))
                        << "row " << row << " column " << g;
                    EXPECT_TRUE(q.m_tile.m_ring.empty());
                }
            }
        }
    }
}

// The pieces of all crossed tiles plus the full tiles cover the ring's area (the part inside the
// world). Each clipped vertex is rounded to the unit grid, which shifts the piece's border by
// under a unit there: per piece the area may move by about a unit times a tile side per point
// (measured against shapely: at most 0.27 x side for a whole piece).
inline void CheckArea(const qttools::CQTPolygonTiler& tiler,
                      const qttools::CQTPolygonTilerResult& result, const TRing& ring)
{
    const double side = tiler.GetLevelSizes()[result.m_level];
    double sum = double(tiler.GetFullTiles().size()) * side * side;
    double tolerance = 1.0;
    for (auto it = result.GetScanlines().begin(); it != result.GetScanlines().end(); ++it) {
        for (const qttools::CQTClientTile& t : it->second.m_tiles) {
            sum += std::fabs(double(TwiceArea(t.m_ring.data(), t.m_ring.size()))) / 2;
            tolerance += side * double(t.m_ring.size()) + 1.0;
        }
    }
    EXPECT_NEAR(sum, WorldArea(ring), tolerance);
}

// 10,000 random points of the ring's envelope with odd coordinates (never on a vertex, an
// axis-aligned edge or a tile border; the rings of the tests have even coordinates): the query
// answers inside exactly when the even-odd test on the original ring does. Points within 4 units
// of an edge are skipped: a clipped piece's border lies up to half a unit per level it was cut
// at (3 units over levels 7..12) off the original.
inline void CheckPointQueries(const qttools::CQTPolygonTiler& tiler,
                              const qttools::CQTPolygonTilerResult& result, const TRing& ring,
                              unsigned seed)
{
    qttools::TEnvelope env = qttools::GetPolygonEnvelope(ring);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int32_t> xs(env.minX, env.maxX), ys(env.minY, env.maxY);
    uint32_t sizes[qttools::kLevelCount];
    qttools::InitLevelTileSizes(sizes);
    const int32_t level = result.m_level;
    int checked = 0;
    for (int i = 0; i < 10000; ++i) {
        int32_t x = xs(rng) | 1, y = ys(rng) | 1;
        if (x < qttools::kWorldX0 || x >= qttools::kWorldX1 || y < qttools::kWorldY0 ||
            y >= qttools::kWorldY1)
            continue;
        bool nearEdge = false;
        for (size_t k = 0; k + 1 < ring.size() && !nearEdge; ++k)
            nearEdge = SegmentDistance(ring[k], ring[k + 1], x, y) < 4.0;
        if (nearEdge)
            continue;
        int32_t column = int32_t((int64_t(x) - qttools::kWorldX0) / sizes[level]);
        int32_t row = int32_t((int64_t(y) - qttools::kWorldY0) / sizes[level]);
        qttools::TTileQuery q = result.GetTile(row, column);
        bool inside;
        if (!q.m_present)
            inside = tiler.IsFullTile(column, row, level);
        else if (q.m_tile.m_ring.empty())
            inside = true;
        else
            inside = EvenOdd(q.m_tile.m_ring.data(), q.m_tile.m_ring.size(), x, y);
        ASSERT_EQ(inside, EvenOdd(ring.data(), ring.size(), x, y)) << x << " " << y;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace tilingcheck
