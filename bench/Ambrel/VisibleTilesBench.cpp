// VisibleTiles: the culler's update for a camera moving over a city (1280 x 720, 60 degrees of
// tilt, 1 km up, heading 30 degrees), 64 poses per iteration, against classifying every tile of
// the same target level inside the view's ground footprint with glm frustum-plane tests (the six
// planes of each pose's view-projection matrix, each tile's four corners on the globe). Both
// place the camera and its view for every pose; the peer's footprints are computed beforehand.

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Culler.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/Geometry3D.h"
#include "Platform/Utils/Platform.h"

#include "QTreeTools/QTreeIdOps.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int KWidth = 1280, KHeight = 720, KPoses = 64;
constexpr double KAltitudeM = 1000.0, KTilt = 60.0, KHeading = 30.0;
constexpr double KUnits = 3200000.0;

bool StartPlatform()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

struct Scene
{
    Scene()
    {
        globe.Init();
        camera = zp::make_shared<zp::Camera>();
        camera->SetParent(&globe);
        view = new zp::C3DCameraView(camera);
        view->SetViewportSize(KWidth, KHeight);
        record = new zp::CAmbrelDataCameraSpecific(nullptr, &globe, nullptr);
        record->Wire(nullptr, view);
    }
    ~Scene()
    {
        delete record;
        delete view;
    }
    void Pose(int k)
    {
        const double lon = 24.70 + 0.0008 * k, lat = 59.40 + 0.0004 * k;
        camera->SetPosition(globe.GeoToCartesianDeg(lon, lat) * (1.0 + KAltitudeM / 6371000.0),
                            false);
        camera->SetOrientation(zp::CameraUtils::NadirOrientationDegrees(lon, lat, KHeading, KTilt),
                               false);
        view->UpdateViewMatrices();
    }
    zp::CAmbrel globe{0};
    zp::shared_ptr<zp::Camera> camera;
    zp::C3DCameraView* view = nullptr;
    zp::CAmbrelDataCameraSpecific* record = nullptr;
};

// Kept for the process: its objects must not outlive the platform's start at exit.
Scene& TheScene()
{
    static Scene* scene = new Scene;
    return *scene;
}

// The brute-force peer's view of one pose: the planes and the tile range to classify.
struct PeerPose
{
    glm::dvec4 planes[6];
    int level = 0;
    int c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};

const std::vector<PeerPose>& PeerPoses()
{
    static const std::vector<PeerPose> poses = [] {
        Scene& s = TheScene();
        std::vector<PeerPose> out;
        const zp::uint32* sizes = zp::CAmbrelDataCameraSpecific::TileSizes();
        for (int k = 0; k < KPoses; ++k) {
            s.Pose(k);
            s.record->GetCuller()->Update(false, s.camera.get(), s.view);
            PeerPose p;
            p.level = s.record->GetCuller()->GetDeepestLevel();
            // The frustum planes of clip = VP x (row-major storage, column vectors).
            const zp::Mat4<double>& m = s.view->GetViewProjectionMatrix();
            auto row = [&](int r) {
                return glm::dvec4(m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2], m.m[4 * r + 3]);
            };
            const glm::dvec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
            const glm::dvec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
            std::copy(planes, planes + 6, p.planes);
            // The ground footprint: the screen corners' hits (the top ones may miss: then the
            // horizon of the camera, a generous bound).
            double lon0 = 1e9, lon1 = -1e9, lat0 = 1e9, lat1 = -1e9;
            const float xs[4] = {0, KWidth, 0, KWidth};
            const float ys[4] = {0, 0, KHeight, KHeight};
            for (int c = 0; c < 4; ++c) {
                zp::Vec3<double> n, f, hits[2];
                s.view->GetRay(xs[c], ys[c], n, f);
                zp::int32 count = 0;
                zp::Vec3<double> g = f;
                if (zp::Geometry3D<double>::RayGlobeIntersect(n, f - n, zp::Vec3<double>(), 1.0,
                                                              count, hits))
                    g = hits[0];
                const zp::Vec2<double> geo = s.globe.CartesianToGeoDeg(g);
                lon0 = std::min(lon0, geo.x), lon1 = std::max(lon1, geo.x);
                lat0 = std::min(lat0, geo.y), lat1 = std::max(lat1, geo.y);
            }
            const double size = sizes[p.level];
            p.c0 = int((lon0 * KUnits - qttools::kWorldX0) / size);
            p.c1 = int((lon1 * KUnits - qttools::kWorldX0) / size) + 1;
            p.r0 = int((lat0 * KUnits - qttools::kWorldY0) / size);
            p.r1 = int((lat1 * KUnits - qttools::kWorldY0) / size) + 1;
            out.push_back(p);
        }
        return out;
    }();
    return poses;
}

glm::dvec3 OnGlobe(double x, double y)
{
    const double theta = (90.0 - y / KUnits) * 0.017453292519943295;
    const double phi = x / KUnits * 0.017453292519943295;
    return glm::dvec3(std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta),
                      std::cos(theta));
}

void VisibleTilesOurs(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    Scene& s = TheScene();
    PeerPoses(); // the same warm-up as the peer
    size_t listed = 0;
    for (auto _ : state) {
        for (int k = 0; k < KPoses; ++k) {
            s.Pose(k);
            s.record->GetCuller()->Update(false, s.camera.get(), s.view);
            listed += s.record->GetCuller()->GetTiles().size();
        }
    }
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoses);
    state.counters["tiles"] = double(listed) / double(state.iterations() * KPoses);
    state.counters["level"] = s.record->GetCuller()->GetDeepestLevel();
}
BENCHMARK(VisibleTilesOurs)->Name("VisibleTiles:ours")->Unit(benchmark::kMillisecond);

void VisibleTilesGlm(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    Scene& s = TheScene();
    std::vector<PeerPose> poses = PeerPoses();
    const zp::uint32* sizes = zp::CAmbrelDataCameraSpecific::TileSizes();
    size_t listed = 0;
    for (auto _ : state) {
        for (int k = 0; k < KPoses; ++k) {
            PeerPose& p = poses[size_t(k)];
            s.Pose(k);
            const zp::Mat4<double>& m = s.view->GetViewProjectionMatrix();
            auto row = [&](int r) {
                return glm::dvec4(m.m[4 * r], m.m[4 * r + 1], m.m[4 * r + 2], m.m[4 * r + 3]);
            };
            const glm::dvec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
            const glm::dvec4 planes[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
            std::copy(planes, planes + 6, p.planes);
            const double size = sizes[p.level];
            for (int r = p.r0; r < p.r1; ++r) {
                for (int c = p.c0; c < p.c1; ++c) {
                    const double x0 = qttools::kWorldX0 + c * size, y0 = qttools::kWorldY0 + r * size;
                    const glm::dvec3 corners[4] = {OnGlobe(x0, y0), OnGlobe(x0 + size, y0),
                                                   OnGlobe(x0 + size, y0 + size),
                                                   OnGlobe(x0, y0 + size)};
                    bool outside = false;
                    for (int k = 0; k < 6 && !outside; ++k) {
                        int out = 0;
                        for (const glm::dvec3& q : corners)
                            out += glm::dot(glm::dvec3(p.planes[k]), q) + p.planes[k].w < 0.0;
                        outside = out == 4;
                    }
                    listed += outside ? 0 : 1;
                }
            }
        }
    }
    benchmark::DoNotOptimize(listed);
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoses);
    state.counters["tiles"] = double(listed) / double(state.iterations() * KPoses);
}
BENCHMARK(VisibleTilesGlm)->Name("VisibleTiles:glm-bruteforce")->Unit(benchmark::kMillisecond);

} // namespace
