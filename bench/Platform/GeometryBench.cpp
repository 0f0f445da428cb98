// The 2-D geometry against Boost.Geometry on the same data in one run: nearest point of a long
// polyline, Douglas-Peucker simplification, polygon area and point-in-polygon.

#include "Platform/Math/Geometry2D.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BPolygon = bg::model::polygon<BPoint, false, false>; // counter-clockwise, open
using G = zp::Geometry2D<double>;
using P = zp::Vec2<double>;

constexpr int kPoints = 100000;

// A meandering track of kPoints points with steps of 1 to 5 units.
const std::vector<P>& Track()
{
    static const std::vector<P> track = [] {
        std::mt19937 rng(42);
        std::uniform_real_distribution<double> turn(-0.3, 0.3), step(1.0, 5.0);
        std::vector<P> pts;
        double x = 0, y = 0, heading = 0;
        for (int i = 0; i < kPoints; ++i) {
            pts.push_back(P(x, y));
            heading += turn(rng);
            const double s = step(rng);
            x += s * std::cos(heading);
            y += s * std::sin(heading);
        }
        return pts;
    }();
    return track;
}

// A star-shaped ring of kPoints vertices around the origin (counter-clockwise).
const std::vector<P>& Ring()
{
    static const std::vector<P> ring = [] {
        std::mt19937 rng(9);
        std::uniform_real_distribution<double> radius(800.0, 1000.0);
        std::vector<P> pts;
        for (int i = 0; i < kPoints; ++i) {
            const double a = 6.283185307179586 * i / kPoints;
            const double r = radius(rng);
            pts.push_back(P(r * std::cos(a), r * std::sin(a)));
        }
        return pts;
    }();
    return ring;
}

BLine ToLine(const std::vector<P>& pts)
{
    BLine line;
    for (const P& p : pts)
        line.push_back(BPoint(p.x, p.y));
    return line;
}

BPolygon ToPolygon(const std::vector<P>& pts)
{
    BPolygon poly;
    for (const P& p : pts)
        poly.outer().push_back(BPoint(p.x, p.y));
    return poly;
}

const P kProbes[] = {P(10, 10), P(-500, 300), P(250, -40), P(900, 900)};

void NearestOurs(benchmark::State& state)
{
    const auto& pts = Track();
    size_t i = 0;
    for (auto _ : state) {
        uint32_t index = 0;
        benchmark::DoNotOptimize(
            G::DistanceToPolyline(pts.data(), uint32_t(pts.size()), kProbes[i++ % 4], &index));
    }
}

void NearestBoost(benchmark::State& state)
{
    const BLine line = ToLine(Track());
    size_t i = 0;
    for (auto _ : state) {
        const P& p = kProbes[i++ % 4];
        benchmark::DoNotOptimize(bg::distance(BPoint(p.x, p.y), line));
    }
}

void SimplifyOurs(benchmark::State& state)
{
    const auto& pts = Track();
    zp::vector<uint32_t> kept;
    kept.reserve(pts.size());
    for (auto _ : state) {
        kept.clear();
        benchmark::DoNotOptimize(G::SimplifyPolyline(pts.data(), uint32_t(pts.size()), 2.0, kept));
    }
    state.counters["kept"] = double(kept.size());
}

void SimplifyBoost(benchmark::State& state)
{
    const BLine line = ToLine(Track());
    BLine out;
    for (auto _ : state) {
        out.clear();
        bg::simplify(line, out, 2.0);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["kept"] = double(out.size());
}

void AreaOurs(benchmark::State& state)
{
    const auto& ring = Ring();
    for (auto _ : state)
        benchmark::DoNotOptimize(G::SignedArea(ring.data(), uint32_t(ring.size())));
}

void AreaBoost(benchmark::State& state)
{
    const BPolygon poly = ToPolygon(Ring());
    for (auto _ : state)
        benchmark::DoNotOptimize(bg::area(poly));
}

void InsideOurs(benchmark::State& state)
{
    const auto& ring = Ring();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            G::IsPointInPolygon(ring.data(), uint32_t(ring.size()), kProbes[i++ % 4]));
}

void InsideBoost(benchmark::State& state)
{
    const BPolygon poly = ToPolygon(Ring());
    size_t i = 0;
    for (auto _ : state) {
        const P& p = kProbes[i++ % 4];
        benchmark::DoNotOptimize(bg::within(BPoint(p.x, p.y), poly));
    }
}

} // namespace

BENCHMARK(NearestOurs)->Name("NearestOnPolyline/100000:ours");
BENCHMARK(NearestBoost)->Name("NearestOnPolyline/100000:boost");
BENCHMARK(SimplifyOurs)->Name("DouglasPeucker/100000:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(SimplifyBoost)->Name("DouglasPeucker/100000:boost")->Unit(benchmark::kMillisecond);
BENCHMARK(AreaOurs)->Name("PolygonArea/100000:ours");
BENCHMARK(AreaBoost)->Name("PolygonArea/100000:boost");
BENCHMARK(InsideOurs)->Name("PointInPolygon/100000:ours");
BENCHMARK(InsideBoost)->Name("PointInPolygon/100000:boost");
