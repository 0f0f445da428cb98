// ViewProject: for 100,000 scene points and pixels, the camera view's WorldToScreen of the point
// and GetRay (near and far point) through the pixel, against glm::project and glm::unProject
// (window depths 0 and 1) on the same double view and projection matrices.

#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Utils/Platform.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <random>
#include <vector>

namespace {

constexpr int KPoints = 100000;
constexpr int KWidth = 1920, KHeight = 1080;

bool StartPlatform()
{
    static const bool started = zp::Platform::GetInstance() != nullptr || zp::Platform::Init(false);
    return started;
}

// The flight rows are not measured here.
class BenchView : public zp::C3DCameraView
{
public:
    using C3DCameraView::C3DCameraView;
    using L = zp::ICameraMovementEventCompletedCallback;
    using V2 = zp::Vec2<double>;
    using V3 = zp::Vec3<double>;
    using int32 = zp::int32;
    bool ZoomBy(double, int32, int32, L*) override { return false; }
    bool ZoomByDirect(double, int32, int32, L*) override { return false; }
    bool ZoomByAt(double, double, double, int32, int32, L*) override { return false; }
    bool ZoomByAtDirect(double, double, double, int32, int32, L*) override { return false; }
    bool ZoomToLevel(double, int32, int32, L*) override { return false; }
    bool ZoomToLevelDirect(double, int32, int32, L*) override { return false; }
    bool ZoomToLevelAt(double, double, double, int32, int32, L*) override { return false; }
    bool ZoomToLevelAtDirect(double, double, double, int32, int32, L*) override { return false; }
    void RotateTo(const V2&, int32, int32, L*) override {}
    void LookStraightDown(int32, int32, L*) override {}
    bool CancelFlight() override { return true; }
    bool CompleteFlight() override { return true; }
    bool StopFlight(bool) override { return true; }
    void FlyTo(const V2&, const V2&, int32, double, L*, const zp::TFlightPath*) override {}
    void FlyWithFunction(int32, L*, const zp::TSceneAnimation&) override {}
    bool StartFlyOver(const V3&, double, double, double, double) override { return false; }
    bool StartFlyOverGeo(const V2&, double, double, double, double) override { return false; }
    bool StartFlyOverHere(double, double, double) override { return false; }
    bool IsFlyingOver() override { return false; }
    bool StopFlyOver() override { return false; }
    bool GetFlyOverHeight(double&) override { return true; }
    bool SetFlyOverHeight(double) override { return false; }
    bool GetFlyOverHeading(double&) override { return true; }
    bool SetFlyOverHeading(double) override { return false; }
    bool GetFlyOverPitch(double&) override { return true; }
    bool SetFlyOverPitch(double) override { return false; }
    bool GetFlyOverSpeed(double&) override { return true; }
    bool SetFlyOverSpeed(double) override { return false; }
    bool HasChangedWithin(int32) override { return false; }
    bool IsMoving() override { return false; }
    void RotateAroundVertical(double) override {}
    void Yaw(double) override {}
    void Pitch(double) override {}
    void Roll(double) override {}
    bool FlyToRect(const V2&, const V2&, double, int32, L*, int32) override { return false; }
    bool OrbitPacked(const V3&, const V3&, double, int32, int32, L*, bool) override
    {
        return false;
    }
    bool Orbit(const V3&, const V3&, const V3&, int32, int32, L*, bool) override { return false; }
};

struct Sample
{
    zp::Vec3<double> point;
    float x, y;
};

struct Scene
{
    zp::shared_ptr<zp::Camera> camera;
    BenchView* view = nullptr;
    std::vector<Sample> samples;
};

// One tilted camera 50 km over the globe; points in front of it and pixels over the screen.
// Kept for the whole run and never destroyed: the core's memory may be gone by static
// destruction.
Scene& TheScene()
{
    static Scene& scene = *[] {
        Scene* made = new Scene;
        Scene& s = *made;
        s.camera = zp::make_shared<zp::Camera>();
        s.camera->MoveToGeo(zp::Vec3<double>(12.5, 47.25, 50000));
        s.camera->SetHeadingTilt(33.0, 55.0, false);
        s.view = new BenchView(s.camera);
        s.view->SetViewportSize(KWidth, KHeight);
        s.view->UpdateViewMatrices();
        std::mt19937_64 rng(67);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        s.samples.resize(KPoints);
        for (Sample& sample : s.samples) {
            sample.x = float(u(rng) * KWidth);
            sample.y = float(u(rng) * KHeight);
            zp::Vec3<double> n, f;
            s.view->GetRayPoints(sample.x, sample.y, n, f, 0.001 + u(rng) * 0.05, &sample.point);
        }
        return made;
    }();
    return scene;
}

glm::dmat4 ToGlm(const zp::Mat4<double>& m)
{
    return glm::transpose(glm::make_mat4(m.m));
}

void ViewProjectOurs(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    Scene& scene = TheScene();
    const zp::C3DCameraView& view = *scene.view;
    for (auto _ : state) {
        double sum = 0;
        for (const Sample& s : scene.samples) {
            bool inFront = false;
            const zp::Vec2<double> p = view.WorldToScreen(s.point, &inFront);
            zp::Vec3<double> n, f;
            view.GetRay(s.x, s.y, n, f);
            sum += p.x + p.y + n.x + f.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
}
BENCHMARK(ViewProjectOurs)->Name("ViewProject:ours")->Unit(benchmark::kMillisecond);

void ViewProjectGlm(benchmark::State& state)
{
    if (!StartPlatform()) {
        state.SkipWithError("no platform");
        return;
    }
    Scene& scene = TheScene();
    const glm::dmat4 model = ToGlm(scene.view->GetViewMatrix());
    const glm::dmat4 proj = ToGlm(scene.view->GetProjectionMatrix());
    const glm::dvec4 viewport(0, 0, KWidth, KHeight);
    for (auto _ : state) {
        double sum = 0;
        for (const Sample& s : scene.samples) {
            const glm::dvec3 p =
                glm::project(glm::dvec3(s.point.x, s.point.y, s.point.z), model, proj, viewport);
            const double wy = KHeight - double(s.y);
            const glm::dvec3 n = glm::unProject(glm::dvec3(s.x, wy, 0.0), model, proj, viewport);
            const glm::dvec3 f = glm::unProject(glm::dvec3(s.x, wy, 1.0), model, proj, viewport);
            sum += p.x + (KHeight - p.y) + n.x + f.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * KPoints);
}
BENCHMARK(ViewProjectGlm)->Name("ViewProject:glm")->Unit(benchmark::kMillisecond);

} // namespace
