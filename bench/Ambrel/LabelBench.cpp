// LabelOccupancy: 1,000,000 label-sized candidate rectangles on a 1280 x 720 screen, each
// tested and, when free, marked (greedy placement), the screen cleared every 1000 candidates as a
// placement pass does each frame. Ours: the label occupancy map (one bit per pixel, every second
// row tested). Peer "grid-index": a uniform grid of 64-pixel cells listing placed rectangles.

#include "Ambrel/Labels/LabelOccupancyMap.h"

#include "../peers/GridRectIndex.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int KWidth = 1280, KHeight = 720, KCalls = 1000000, KPass = 1000;

struct TCandidate
{
    int x0, y0, x1, y1;
};

const std::vector<TCandidate>& Candidates()
{
    static const std::vector<TCandidate> all = [] {
        std::vector<TCandidate> v;
        v.reserve(KCalls);
        std::mt19937 rng(69);
        std::uniform_int_distribution<int> x(-40, KWidth), y(-10, KHeight), w(24, 160), h(12, 28);
        for (int i = 0; i < KCalls; ++i) {
            TCandidate c;
            c.x0 = x(rng);
            c.y0 = y(rng);
            c.x1 = c.x0 + w(rng);
            c.y1 = c.y0 + h(rng);
            v.push_back(c);
        }
        return v;
    }();
    return all;
}

void LabelOccupancy_ours(benchmark::State& state)
{
    const auto& cands = Candidates();
    zp::LabelOccupancyMap map;
    zp::LabelOccupancyMap::TRect screen(0, 0, KWidth, KHeight, true);
    map.SetRect(screen);
    map.SetSteps(0);
    long placed = 0;
    for (auto _ : state) {
        placed = 0;
        for (int i = 0; i < KCalls; ++i) {
            if (i % KPass == 0)
                map.Clear();
            const TCandidate& c = cands[size_t(i)];
            const zp::LabelOccupancyMap::TRect r(c.x0, c.y0, c.x1, c.y1, false);
            if (!map.TestRect(r)) {
                map.MarkRect(r);
                ++placed;
            }
        }
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

void LabelOccupancy_grid(benchmark::State& state)
{
    const auto& cands = Candidates();
    benchpeers::GridRectIndex grid(KWidth, KHeight, 64);
    long placed = 0;
    for (auto _ : state) {
        placed = 0;
        for (int i = 0; i < KCalls; ++i) {
            if (i % KPass == 0)
                grid.Clear();
            const TCandidate& c = cands[size_t(i)];
            const benchpeers::GridRectIndex::Rect r{c.x0, c.y0, c.x1, c.y1};
            if (!grid.TestRect(r)) {
                grid.MarkRect(r);
                ++placed;
            }
        }
        benchmark::DoNotOptimize(placed);
    }
    state.counters["placed"] = double(placed);
}

} // namespace

BENCHMARK(LabelOccupancy_ours)->Name("LabelOccupancy:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(LabelOccupancy_grid)->Name("LabelOccupancy:grid-index")->Unit(benchmark::kMillisecond);
