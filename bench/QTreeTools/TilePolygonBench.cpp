// Tiling a 20,000-vertex country-like outline to level 12: the quad-tree descent against GEOS
// clipping the outline by each tile's rectangle (GEOSClipByRect) for every tile that our result
// lists as crossed, plus an envelope test for every other tile of the outline's range. Both
// sides produce the same information: which tiles are crossed, with their pieces.

#include "BenchMain.h"
#include "QTreeTools/QTPolygonTiler.h"

#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace qttools;

constexpr int kVertices = 20000;
constexpr double kUnits = 3200000.0; // per degree

// A seeded fractal coastline: midpoint displacement of the radius around a circle of 2 degrees
// centred on 15 E 50 N (so it never crosses itself). Made after the platform starts and freed
// before it stops (the ring lives in the platform's memory).
TRing* g_outline = nullptr;

bool MakeOutline()
{
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const int n = 16384; // a power of two for the displacement, then resampled
    std::vector<double> radius(n, 1.0);
    double amp = 0.45;
    for (int step = n; step > 1; step /= 2, amp *= 0.55) {
        for (int i = 0; i < n; i += step) {
            double mid = (radius[i] + radius[(i + step) % n]) / 2;
            radius[(i + step / 2) % n] = mid + amp * unit(rng);
        }
    }
    g_outline = new TRing;
    for (int i = 0; i < kVertices; ++i) {
        double t = 6.283185307179586 * i / kVertices;
        double r = 2.0 * kUnits * std::max(0.15, radius[size_t(i) * n / kVertices]);
        g_outline->push_back(
            TPoint(int32(15 * kUnits + r * std::cos(t)), int32(50 * kUnits + r * std::sin(t))));
    }
    g_outline->push_back((*g_outline)[0]);
    return !g_outline->alloc_failed();
}

void FreeOutline()
{
    delete g_outline;
    g_outline = nullptr;
}

const zp::bench::BenchHooks kHooks(MakeOutline, FreeOutline);

const TRing& Outline()
{
    return *g_outline;
}

void TilePolygonOurs(benchmark::State& state)
{
    const TRing& ring = Outline();
    CQTPolygonTiler tiler(12);
    size_t crossed = 0;
    for (auto _ : state) {
        TTilerResultPtr result;
        if (!tiler.Tile(ring, result)) {
            state.SkipWithError("tiling failed");
            return;
        }
        crossed = 0;
        for (auto it = result->GetScanlines().begin(); it != result->GetScanlines().end(); ++it)
            crossed += it->second.m_tiles.size();
        benchmark::DoNotOptimize(crossed);
    }
    state.counters["crossed"] = double(crossed);
    state.counters["full"] = double(tiler.GetFullTiles().size());
}

void TilePolygonGeos(benchmark::State& state)
{
    const TRing& ring = Outline();
    // The crossed tiles, as our tiler lists them (outside the timing).
    std::vector<std::pair<int32, int32>> crossed;
    CQTPolygonTiler tiler(12);
    TTilerResultPtr result;
    if (!tiler.Tile(ring, result)) {
        state.SkipWithError("tiling failed");
        return;
    }
    for (auto it = result->GetScanlines().begin(); it != result->GetScanlines().end(); ++it)
        for (const CQTClientTile& t : it->second.m_tiles)
            crossed.emplace_back(it->first, t.m_column);
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSCoordSequence* seq = GEOSCoordSeq_create_r(ctx, unsigned(ring.size()), 2);
    for (unsigned i = 0; i < ring.size(); ++i) {
        GEOSCoordSeq_setX_r(ctx, seq, i, ring[i].x);
        GEOSCoordSeq_setY_r(ctx, seq, i, ring[i].y);
    }
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(ctx, seq);
    GEOSGeometry* polygon = GEOSGeom_createPolygon_r(ctx, shell, nullptr, 0);
    uint32 sizes[kLevelCount];
    InitLevelTileSizes(sizes);
    TEnvelope env = GetPolygonEnvelope(ring);
    TTileRect range;
    RectToTileRange(sizes, ToTileRect(env), 12, range);
    size_t pieces = 0;
    for (auto _ : state) {
        pieces = 0;
        size_t next = 0; // crossed is in row-major order, like the walk below
        for (int32 r = range.y0; r < range.y1; ++r) {
            for (int32 c = range.x0; c < range.x1; ++c) {
                TTileRect t;
                TileXYToRect(sizes, c, r, 12, t);
                if (next < crossed.size() && crossed[next].first == r &&
                    crossed[next].second == c) {
                    ++next;
                    GEOSGeometry* piece = GEOSClipByRect_r(ctx, polygon, t.x0, t.y0, t.x1, t.y1);
                    pieces += piece != nullptr;
                    GEOSGeom_destroy_r(ctx, piece);
                    continue;
                }
                bool meets =
                    !(t.x1 < env.minX || t.x0 > env.maxX || t.y1 < env.minY || t.y0 > env.maxY);
                benchmark::DoNotOptimize(meets);
            }
        }
        benchmark::DoNotOptimize(pieces);
    }
    state.counters["crossed"] = double(pieces);
    GEOSGeom_destroy_r(ctx, polygon);
    GEOS_finish_r(ctx);
}

} // namespace

BENCHMARK(TilePolygonOurs)->Name("TilePolygon:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TilePolygonGeos)->Name("TilePolygon:GEOS-clip-by-rect")->Unit(benchmark::kMillisecond);
