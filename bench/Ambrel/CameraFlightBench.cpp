// FlightStep: 100,000 per-frame steps of the camera's arc flight (progress and easing, the
// great-circle position over the apex, the orientation blend, and the pose applied with its
// notification), one millisecond apart, against the same great-circle interpolation written
// with glm (glm::slerp of the directions and glm::mix of the distances).

#include "Ambrel/Scene/Camera.h"

#include "Platform/Threads/TimerClock.h"
#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtx/rotate_vector.hpp>

namespace {

constexpr int KFrames = 100000;

bool StartPlatform()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

class BenchClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return ms; }
    zp::int64 GetFrequency() override { return 1000; }
    zp::int64 ms = 1000000;
};

const zp::Vec3<double> KParis =
    zp::CameraUtils::GeoToCartesianDegreesAtAltitude(2.3522, 48.8566, 20000.0);
const zp::Vec3<double> KBerlin = zp::CameraUtils::GeoToUnitVectorDegrees(13.405, 52.52);

void FlightStepOurs(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    BenchClock clock;
    zp::Camera camera(&clock);
    for (auto _ : state) {
        camera.SetPosition(KParis, false);
        camera.FlyToPoint(KBerlin, zp::Vec3<double>(20.0, 30.0, 3000.0), KFrames + 1.0, nullptr,
                          17);
        double sum = 0;
        for (int i = 0; i < KFrames; ++i) {
            clock.ms += 1;
            zp::Vec3<double> p;
            zp::Quat<double> o;
            if (camera.GetNextFramePositionAndOrientation(nullptr, p, o)) {
                camera.SetPosition(p, false);
                camera.SetOrientation(o, true);
            }
            sum += p.x;
        }
        benchmark::DoNotOptimize(sum);
        camera.EndFlightSilently();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KFrames);
}
BENCHMARK(FlightStepOurs)->Name("FlightStep:ours")->Unit(benchmark::kMillisecond);

void FlightStepGlm(benchmark::State& state)
{
    const glm::dvec3 a(KParis.x, KParis.y, KParis.z);
    const glm::dvec3 b(KBerlin.x, KBerlin.y, KBerlin.z);
    const glm::dvec3 s = glm::normalize(a), e = glm::normalize(b);
    const double h = glm::length(a), t = glm::length(b);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < KFrames; ++i) {
            const double d = double(i + 1) / double(KFrames + 1);
            const glm::dvec3 dir = glm::slerp(s, e, d);
            sum += (dir * glm::mix(h, t, d)).x;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KFrames);
}
BENCHMARK(FlightStepGlm)->Name("FlightStep:glm")->Unit(benchmark::kMillisecond);

} // namespace
