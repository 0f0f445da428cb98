// Geodesy against GeographicLib's inverse solution, and 4x4 matrix products and inverses
// against glm, in one run. The distance cases cycle through 1024 prepared pairs so that only the
// memo case hits the one-entry memo: "memo" repeats one request, "planar" uses pairs within
// 0.02 degree (the spherical shortcut), "ellipsoidal" pairs far apart (Vincenty's iteration).

#include "Platform/Math/GeoMath.h"
#include "Platform/Math/Matrices/Matrix4.h"

#include <GeographicLib/Geodesic.hpp>
#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <random>
#include <vector>

namespace {

struct Pair
{
    double lat1, lon1, lat2, lon2;
};

std::vector<Pair> MakePairs(bool nearby)
{
    std::mt19937 rng(1);
    std::uniform_real_distribution<double> lat(-70.0, 70.0), lon(-180.0, 180.0), off(-0.019, 0.019);
    std::vector<Pair> pairs(1024);
    for (Pair& p : pairs) {
        p.lat1 = lat(rng);
        p.lon1 = lon(rng);
        p.lat2 = nearby ? p.lat1 + off(rng) : lat(rng);
        p.lon2 = nearby ? p.lon1 + off(rng) : lon(rng);
    }
    return pairs;
}

const std::vector<Pair>& Pairs(bool nearby)
{
    static const std::vector<Pair> nearPairs = MakePairs(true), farPairs = MakePairs(false);
    return nearby ? nearPairs : farPairs;
}

void DistanceOurs(benchmark::State& state, bool nearby, bool repeat)
{
    const std::vector<Pair>& pairs = Pairs(nearby);
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[repeat ? 0 : (i++ & 1023)];
        double d;
        zp::GeoMath::Distance(p.lat1, p.lon1, p.lat2, p.lon2, d);
        benchmark::DoNotOptimize(d);
    }
}

void DistancePeer(benchmark::State& state, bool nearby, bool repeat)
{
    const std::vector<Pair>& pairs = Pairs(nearby);
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    size_t i = 0;
    for (auto _ : state) {
        const Pair& p = pairs[repeat ? 0 : (i++ & 1023)];
        double d;
        wgs84.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, d);
        benchmark::DoNotOptimize(d);
    }
}

void DistanceMemo_ours(benchmark::State& s)
{
    DistanceOurs(s, false, true);
}
void DistanceMemo_peer(benchmark::State& s)
{
    DistancePeer(s, false, true);
}
void DistancePlanar_ours(benchmark::State& s)
{
    DistanceOurs(s, true, false);
}
void DistancePlanar_peer(benchmark::State& s)
{
    DistancePeer(s, true, false);
}
void DistanceEllipsoidal_ours(benchmark::State& s)
{
    DistanceOurs(s, false, false);
}
void DistanceEllipsoidal_peer(benchmark::State& s)
{
    DistancePeer(s, false, false);
}

// Matrices: a chain of products and inverses of well-conditioned matrices.
template <typename M> M Filled(float base)
{
    M m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = (r == c ? 4.0f : 0.0f) + base * float((r * 4 + c) % 7) * 0.1f;
    return m;
}

void Mat4Multiply_ours(benchmark::State& state)
{
    zp::Mat4<float> a, b;
    for (int i = 0; i < 16; ++i) {
        a.m[i] = (i % 5 == 0 ? 4.0f : 0.0f) + float(i % 7) * 0.1f;
        b.m[i] = (i % 5 == 0 ? 4.0f : 0.0f) + float(i % 3) * 0.1f;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        zp::Mat4<float> c = a * b;
        benchmark::DoNotOptimize(c);
    }
}

void Mat4Multiply_glm(benchmark::State& state)
{
    const glm::mat4 a = Filled<glm::mat4>(1.0f), b = Filled<glm::mat4>(0.5f);
    glm::mat4 x = a;
    for (auto _ : state) {
        benchmark::DoNotOptimize(x);
        glm::mat4 c = x * b;
        benchmark::DoNotOptimize(c);
    }
}

void Mat4Inverse_ours(benchmark::State& state)
{
    zp::Mat4<float> a;
    for (int i = 0; i < 16; ++i)
        a.m[i] = (i % 5 == 0 ? 4.0f : 0.0f) + float(i % 7) * 0.1f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        zp::Mat4<float> inv;
        const bool ok = a.Inverse(inv, 1e-6f);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(inv);
    }
}

void Mat4Inverse_glm(benchmark::State& state)
{
    glm::mat4 a = Filled<glm::mat4>(1.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        glm::mat4 inv = glm::inverse(a);
        benchmark::DoNotOptimize(inv);
    }
}

} // namespace

BENCHMARK(DistanceMemo_ours)->Name("DistanceMemo:ours");
BENCHMARK(DistanceMemo_peer)->Name("DistanceMemo:GeographicLib");
BENCHMARK(DistancePlanar_ours)->Name("DistancePlanar:ours");
BENCHMARK(DistancePlanar_peer)->Name("DistancePlanar:GeographicLib");
BENCHMARK(DistanceEllipsoidal_ours)->Name("DistanceEllipsoidal:ours");
BENCHMARK(DistanceEllipsoidal_peer)->Name("DistanceEllipsoidal:GeographicLib");
BENCHMARK(Mat4Multiply_ours)->Name("Mat4Multiply:ours");
BENCHMARK(Mat4Multiply_glm)->Name("Mat4Multiply:glm");
BENCHMARK(Mat4Inverse_ours)->Name("Mat4Inverse:ours");
BENCHMARK(Mat4Inverse_glm)->Name("Mat4Inverse:glm");
