// CameraMath: for 100,000 poses, the geographic point to a scene point, the orientation from
// (longitude, latitude, heading, tilt, roll) and the look-at matrix of that pose, against glm
// doing the same with glm::quat and glm::lookAt.
// CameraRecord: 1,000,000 decodes of the 65-byte camera record into a camera, against
// libprotobuf parsing the record's 63-byte body (the seven fixed64 fields without the group
// markers, which plain protobuf rejects) into a generated message. CameraRecordDecode: the same
// decodes into the record alone (the decoder of Camera::Deserialize over a TCameraDeserializer
// without a camera), which is what the peer does.

#include "Ambrel/Scene/Camera.h"

#include "CameraRecordBench.pb.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int KPoses = 100000;
constexpr int KDecodes = 1000000;
constexpr double KDeg = 3.141592653589793 / 180.0;

struct Pose
{
    double lon, lat, alt, heading, tilt, roll;
};

const std::vector<Pose>& Poses()
{
    static const std::vector<Pose> poses = [] {
        std::mt19937_64 rng(66);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        std::vector<Pose> out(KPoses);
        for (Pose& p : out)
            p = {u(rng) * 360 - 180, u(rng) * 170 - 85, u(rng) * 10000,
                 u(rng) * 360,       u(rng) * 80,       u(rng) * 10 - 5};
        return out;
    }();
    return poses;
}

bool StartPlatform()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

void CameraMathOurs(benchmark::State& state)
{
    using U = zp::CameraUtils;
    const std::vector<Pose>& poses = Poses();
    zp::Mat4<double> view;
    for (auto _ : state) {
        double sum = 0;
        for (const Pose& p : poses) {
            const zp::Vec3<double> eye = U::GeoToCartesianDegreesAtAltitude(p.lon, p.lat, p.alt);
            const zp::Quat<double> q =
                U::OrientationAtDegrees(p.lon, p.lat, p.heading, p.tilt, p.roll);
            U::LookAtMatrix(eye, eye + U::ForwardOf(q), U::UpOf(q), view);
            sum += view.m[14];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoses);
}
BENCHMARK(CameraMathOurs)->Name("CameraMath:ours")->Unit(benchmark::kMillisecond);

void CameraMathGlm(benchmark::State& state)
{
    const std::vector<Pose>& poses = Poses();
    const glm::dvec3 x(1, 0, 0), z(0, 0, 1);
    for (auto _ : state) {
        double sum = 0;
        for (const Pose& p : poses) {
            const double lon = p.lon * KDeg, lat = p.lat * KDeg;
            const double r = 1.0 + p.alt / 6371000.0;
            const glm::dvec3 eye(r * std::cos(lat) * std::cos(lon),
                                 r * std::cos(lat) * std::sin(lon), r * std::sin(lat));
            glm::dquat q = glm::angleAxis(lon + 1.5707963267948966, z) *
                           glm::angleAxis(1.5707963267948966 - lat, x) *
                           glm::angleAxis(-p.heading * KDeg, z);
            if (p.tilt != 0)
                q = q * glm::angleAxis(p.tilt * KDeg, x);
            if (p.roll != 0)
                q = q * glm::angleAxis(p.roll * KDeg, z);
            const glm::dvec3 forward = glm::normalize(q * glm::dvec3(0, 0, -1));
            const glm::dvec3 up = glm::normalize(q * glm::dvec3(0, 1, 0));
            const glm::dmat4 view = glm::lookAt(eye, eye + forward, up);
            sum += view[3][2];
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoses);
}
BENCHMARK(CameraMathGlm)->Name("CameraMath:glm")->Unit(benchmark::kMillisecond);

// The record of a rotated, tilted camera (kept outside the core's memory, which may be gone
// when statics are destroyed).
const std::vector<uint8_t>& Record()
{
    static const std::vector<uint8_t> record = [] {
        zp::Camera camera;
        camera.SetOrbitPose(zp::Vec3<double>(12.5, 47.25, 300), zp::Vec3<double>(33, 55, 1200));
        zp::BinMem stream;
        camera.Serialize(stream);
        return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
    }();
    return record;
}

void CameraRecordOurs(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    const std::vector<uint8_t>& record = Record();
    zp::Camera camera;
    camera.SetHistoryWindowMs(0); // keep no history across a million poses
    for (auto _ : state) {
        for (int i = 0; i < KDecodes; ++i) {
            zp::BinMem stream(record.data(), record.size(), false);
            if (!camera.Deserialize(stream)) {
                state.SkipWithError("the record did not decode");
                return;
            }
        }
        benchmark::DoNotOptimize(camera.GetPosition().x);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KDecodes);
}
BENCHMARK(CameraRecordOurs)->Name("CameraRecord:ours")->Unit(benchmark::kMillisecond);

void CameraRecordDecodeOurs(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    const std::vector<uint8_t>& record = Record();
    zp::TCameraDeserializer target(nullptr);
    zp::_CBMainStructDecoderRef<zp::TCameraDeserializer> decoder(target);
    for (auto _ : state) {
        for (int i = 0; i < KDecodes; ++i) {
            zp::BinMem stream(record.data(), record.size(), false);
            target = zp::TCameraDeserializer(nullptr);
            if (zp::StructDecoder::DecodeAll(decoder, stream) != zp::CBDone) {
                state.SkipWithError("the record did not decode");
                return;
            }
        }
        benchmark::DoNotOptimize(target.position[0]);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KDecodes);
}
BENCHMARK(CameraRecordDecodeOurs)->Name("CameraRecordDecode:ours")->Unit(benchmark::kMillisecond);

void CameraRecordLibprotobuf(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    const std::vector<uint8_t>& record = Record();
    const uint8_t* body = record.data() + 1;
    const int size = int(record.size()) - 2;
    CameraRecordBody message;
    for (auto _ : state) {
        for (int i = 0; i < KDecodes; ++i)
            if (!message.ParseFromArray(body, size)) {
                state.SkipWithError("the body did not parse");
                return;
            }
        benchmark::DoNotOptimize(message.px());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KDecodes);
}
BENCHMARK(CameraRecordLibprotobuf)->Name("CameraRecord:libprotobuf")->Unit(benchmark::kMillisecond);
BENCHMARK(CameraRecordLibprotobuf)
    ->Name("CameraRecordDecode:libprotobuf")
    ->Unit(benchmark::kMillisecond);

} // namespace
