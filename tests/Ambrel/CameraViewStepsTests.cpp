// The camera view's step functions: factor and amount zooms with their bounds and the 25 m
// stop, re-anchored zooms at pixels, orbit steps, the default path function and the terrain
// clearance.

#include "../Platform/Utils/PlatformFixture.h"
#include "CameraViewTestSupport.h"

#include <cmath>
#include <functional>

namespace {

using zp::ICameraView;
using zp::int32;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
using Q = zp::Quat<double>;
using U = zp::CameraUtils;
constexpr double R = zp::KGlobeRadiusMeters;

class FlatTerrain : public zp::ICameraElevationSource
{
public:
    bool IsElevationAvailable(const V2&, bool) override { return true; }
    int32 GetElevation32(const V2&, bool, bool) override { return metres * 32; }
    int32 metres = 0;
};

class CameraViewSteps : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        camera = zp::make_shared<zp::Camera>(&clock);
        view = new zptest::TestCameraView(camera);
    }
    void TearDown() override
    {
        delete view;
        camera = zp::shared_ptr<zp::Camera>();
        PlatformTest::TearDown();
    }
    // Above (0°, 0°) at the given altitude, looking straight down.
    void PlaceAt(double altitudeM)
    {
        camera->SetPosition(V3(1.0 + altitudeM / R, 0.0, 0.0), false);
        camera->SetOrientation(U::NadirOrientationDegrees(0.0, 0.0), true);
    }
    zptest::ManualClock clock;
    zp::shared_ptr<zp::Camera> camera;
    zptest::TestCameraView* view = nullptr;
};

TEST_F(CameraViewSteps, FactorAndAmountZoomTable)
{
    struct Case
    {
        double value;
        bool amount;
        double startM, expectedM; // altitudes; expected < 0: the camera does not move
    };
    const Case cases[] = {
        {0.5, false, 10000.0, 20000.0},   // out: the altitude doubles
        {1.5, false, 10000.0, 5000.0},    // in: (2 - m) h
        {1.25, false, 10000.0, 7500.0},
        {2.0, false, 10000.0, -1.0},      // would reach the ground: stops at the 25 m rule
        {4.0, false, 10000.0, 4000.0},    // beyond 2: B = 1.5 h, move |B| / (|B| + h) h = 0.6 h
        {1.0, true, 10000.0, -1.0},       // amount mode at duration 0: no time, no move
        {0.0, true, 10000.0, -2.0},       // refused
    };
    for (const Case& k : cases) {
        PlaceAt(k.startM);
        const V3 before = camera->GetPosition();
        const bool started = view->StartZoom(k.value, V3(0.0, 0.0, 0.0), 0, false, k.amount,
                                             false, 0, nullptr);
        EXPECT_EQ(started, k.expectedM != -2.0) << k.value;
        if (k.expectedM < 0.0)
            EXPECT_TRUE(camera->GetPosition() == before) << k.value;
        else
            EXPECT_NEAR(camera->GetAltitude(), k.expectedM, 1e-6) << k.value;
        EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    }
    // Factors outside [4e-7, 2.2e6] act as the bounds.
    PlaceAt(10000.0);
    view->StartZoom(3.0e6, V3(), 0, false, false, false, 0, nullptr);
    const double high = camera->GetAltitude();
    PlaceAt(10000.0);
    view->StartZoom(2.2e6, V3(), 0, false, false, false, 0, nullptr);
    EXPECT_EQ(camera->GetAltitude(), high);
    // A zoom in above terrain stops 25 m over it, also for duration 0.
    FlatTerrain terrain;
    terrain.metres = 9000;
    camera->SetElevationSource(&terrain);
    PlaceAt(10000.0);
    const V3 before = camera->GetPosition();
    view->StartZoom(1.95, V3(), 0, false, false, false, 0, nullptr); // to 500 m
    EXPECT_TRUE(camera->GetPosition() == before);
    camera->SetElevationSource(nullptr);
    // With a duration the zoom is a flight of its own kind; without a globe stepper the frame
    // step produces nothing and leaves it running.
    EXPECT_TRUE(view->StartZoom(1.5, V3(), 500, false, false, false, -17, nullptr));
    EXPECT_TRUE(view->IsZooming());
    EXPECT_TRUE(camera->GetFlight().easingReversed);
    view->Update();
    EXPECT_TRUE(view->IsZooming());
}

TEST_F(CameraViewSteps, OrbitSteps)
{
    PlaceAt(100000.0);
    const V3 pivot(1.0, 0.0, 0.0);
    const V3 start = camera->GetPosition();
    const Q orientation = camera->GetOrientation();
    struct Case
    {
        double progress;
        V3 angles;
        double expectedDistanceM;
        bool backAtStart;
    };
    const Case cases[] = {{0.0, V3(90.0, 0.0, 72000.0), 100000.0, true},
                          {1.0, V3(360.0, 0.0, 72000.0), 72000.0, true},
                          {1.0, V3(360.0, 360.0, 0.0), 100000.0, true},
                          {0.5, V3(0.0, 0.0, 50000.0), 75000.0, true},
                          {1.0, V3(90.0, 0.0, 0.0), 100000.0, false}};
    for (const Case& k : cases) {
        ASSERT_TRUE(view->OrbitStep(k.progress, start, orientation, pivot, V3(0, 0, 1),
                                    V3(0, 1, 0), k.angles, false));
        const V3 offset = camera->GetPosition() - pivot;
        EXPECT_NEAR(offset.Length() * R, k.expectedDistanceM, 1e-6) << k.progress;
        V3 unit = offset;
        unit.Normalize();
        if (k.backAtStart)
            EXPECT_NEAR(unit.x, 1.0, 1e-12) << k.angles.x;
        else
            EXPECT_NEAR(unit.y, 1.0, 1e-12);
    }
    EXPECT_FALSE(view->OrbitStep(std::nan(""), start, orientation, pivot, V3(0, 0, 1),
                                 V3(0, 1, 0), V3(), false));
    // Orbit with duration 0 turns at once and starts no flight; NaN vectors are refused.
    PlaceAt(100000.0);
    EXPECT_TRUE(view->Orbit(V3(0, 0, 1), pivot, V3(90.0, 0.0, 0.0), 0, 0, nullptr, true));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_NEAR(camera->GetPosition().y, 100000.0 / R, 1e-12);
    EXPECT_FALSE(view->Orbit(V3(std::nan(""), 0, 1), pivot, V3(), 0, 0, nullptr, true));
    EXPECT_TRUE(view->Orbit(V3(0, 0, 1), pivot, V3(90.0, 0.0, 0.0), 1000, -3, nullptr, true));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrbit);
    EXPECT_EQ(camera->GetFlight().easing, 3u);
    // Orbiting around a target: nothing for duration 0, else the end pose and the modes.
    view->CancelFlight();
    EXPECT_TRUE(view->OrbitAround(pivot, V3(), V3(0, 45, 1000), zp::Vec2<int32>(1, 7), 0, 0,
                                  nullptr));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_FALSE(view->OrbitAround(V3(std::nan(""), 0, 0), V3(), V3(), zp::Vec2<int32>(), 10, 0,
                                   nullptr));
    EXPECT_TRUE(view->OrbitAround(pivot, V3(), V3(0, 45, 1000), zp::Vec2<int32>(-1, 7), 1000, 0,
                                  nullptr));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrbitCamera);
    EXPECT_EQ(camera->GetFlight().orbitMode, 1);
    EXPECT_EQ(camera->GetFlight().orbitMode2, 7);
    // 1,000 m along the ground at tilt 45: 1,000 / cos 45° from the target.
    EXPECT_NEAR((camera->GetFlight().endPosition - pivot).Length() * R, 1000.0 * std::sqrt(2.0),
                1e-3);
}

TEST_F(CameraViewSteps, InterpolatePathSplits)
{
    zp::TCameraFlight& f = camera->GetFlight();
    f.startPosition = V3(2.0, 0.0, 0.0);
    f.endPosition = V3(4.0, 0.0, 0.0);
    f.startOrientation = Q();
    f.endOrientation = Q();
    f.path.segmentCount = 2;
    f.path.easing[0] = 0;
    f.path.easing[1] = 0;
    f.path.splitTimes[1] = 0.5;
    struct Case
    {
        double t, fraction, x;
    };
    for (const Case& k : {Case{0.25, 0.25, 2.5}, Case{0.75, 0.75, 3.5}, Case{1.5, 1.0, 4.0},
                          Case{0.0, 0.0, 2.0}}) {
        V3 p;
        Q o;
        EXPECT_NEAR(view->InterpolatePath(k.t, p, o), k.fraction, 1e-15) << k.t;
        EXPECT_NEAR(p.x, k.x, 1e-15) << k.t;
    }
    V3 p(7, 7, 7);
    Q o;
    EXPECT_EQ(view->InterpolatePath(-0.1, p, o), 0.0);
    EXPECT_EQ(p.x, 7.0);
    // The default path: one segment with the circular in-out curve.
    f.path = zp::TFlightPath();
    EXPECT_NEAR(view->InterpolatePath(0.3, p, o), zp::Ease(0.3, 21), 1e-15);
}

TEST_F(CameraViewSteps, KeepAboveTerrain)
{
    // Below 25 m over the ball: nothing for three frames, then lifted along the view line.
    PlaceAt(10.0);
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(view->KeepAboveTerrain(false));
        EXPECT_NEAR(camera->GetAltitude(), 10.0, 1e-6);
    }
    EXPECT_TRUE(view->KeepAboveTerrain(false));
    EXPECT_NEAR(camera->GetAltitude(), 25.0, 1e-6);
    EXPECT_FALSE(view->KeepAboveTerrain(false));
    // Above the highest terrain nothing is looked up.
    FlatTerrain terrain;
    terrain.metres = 9000;
    camera->SetElevationSource(&terrain);
    PlaceAt(8849.0);
    EXPECT_FALSE(view->KeepAboveTerrain(false));
    // Over ready terrain: 25 m above it.
    terrain.metres = 500;
    PlaceAt(510.0);
    EXPECT_TRUE(view->KeepAboveTerrain(true));
    EXPECT_NEAR(camera->GetAltitude(), 525.0, 1e-6);
    EXPECT_FALSE(view->KeepAboveTerrain(true));
}

// The provider's answer under a pose (1/32 metre), rounded to the nearest metre; the pose's
// axes reach the provider; nothing without a provider or an answer.
TEST_F(CameraViewSteps, TerrainUnderAPose)
{
    class PoseTerrain : public zp::ICameraElevationSource
    {
    public:
        bool IsElevationAvailable(const V2&, bool) override { return true; }
        int32 GetElevation32(const V2&, bool, bool) override { return 0; }
        bool GetElevationAtPose32(const V3& p, const V3& r, const V3& u, const V3& f,
                                  int32& out) override
        {
            position = p, right = r, up = u, forward = f;
            out = value;
            return answers;
        }
        int32 value = 0;
        bool answers = true;
        V3 position, right, up, forward;
    };
    PlaceAt(1000.0);
    EXPECT_EQ(view->GetTerrainElevationAtCamera(), 0.0); // no provider
    PoseTerrain terrain;
    camera->SetElevationSource(&terrain);
    const struct
    {
        int32 value;
        double metres;
    } cases[] = {{0, 0.0},     {15, 0.0},    {16, 1.0},     {47, 1.0},
                 {48, 2.0},    {32 * 500, 500.0}, {-16, 0.0}, {-17, -1.0}};
    for (const auto& c : cases) {
        terrain.value = c.value;
        EXPECT_EQ(view->GetTerrainElevationAtCamera(), c.metres) << c.value;
    }
    const Q orientation = camera->GetOrientation();
    EXPECT_EQ(terrain.position.x, camera->GetPosition().x);
    EXPECT_NEAR(terrain.forward.x, U::ForwardOf(orientation).x, 1e-15);
    EXPECT_NEAR(terrain.right.y, U::RightOf(orientation).y, 1e-15);
    EXPECT_NEAR(terrain.up.z, U::UpOf(orientation).z, 1e-15);
    // Another pose than the camera's.
    terrain.value = 64;
    EXPECT_EQ(view->GetTerrainElevationAt(V3(0.0, 1.0, 0.0), U::NadirOrientationDegrees(90.0, 0.0)),
              2.0);
    EXPECT_EQ(terrain.position.y, 1.0);
    terrain.answers = false;
    EXPECT_EQ(view->GetTerrainElevationAtCamera(), 0.0);
}

} // namespace

namespace {

class CameraViewFlyOver : public CameraViewSteps
{
};

TEST_F(CameraViewFlyOver, SettersClampAndTurnTheShortWay)
{
    PlaceAt(1000.0);
    ASSERT_TRUE(view->StartFlyOverHere(300.0, 30000.0, 95.0));
    EXPECT_TRUE(view->IsFlyingOver());
    double value = 0.0;
    view->GetFlyOverPitch(value);
    EXPECT_EQ(value, 90.0);
    view->GetFlyOverSpeed(value);
    EXPECT_EQ(value, 27000.0);
    EXPECT_NEAR(camera->GetAltitude(), 300.0, 1e-6);
    zp::TFlyOver& fo = camera->GetFlight().flyOver;
    // Heading 350 from 10: a 20-degree turn through north.
    fo.heading = fo.headingTarget = 10.0;
    EXPECT_TRUE(view->SetFlyOverHeading(350.0));
    EXPECT_NEAR(fo.headingTarget, -10.0, 1e-12);
    EXPECT_TRUE(view->SetFlyOverPitch(5.0));
    EXPECT_NEAR(fo.pitchTarget, 15.0, 1e-12);
    fo.speed = fo.speedTarget = 0.0;
    EXPECT_TRUE(view->SetFlyOverSpeed(30000.0));
    EXPECT_NEAR(fo.speedTarget, 27000.0, 1e-12);
    EXPECT_TRUE(view->SetFlyOverHeight(3.0));
    view->GetFlyOverHeight(value);
    EXPECT_EQ(value, 25.0);
    EXPECT_FALSE(view->SetFlyOverHeading(std::nan("")));
    EXPECT_FALSE(view->StartFlyOver(V3(std::nan(""), 0, 0), 1, 1, 1, 1));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
}

TEST_F(CameraViewFlyOver, PathFlightStoresItsEnd)
{
    PlaceAt(100000.0);
    view->FlyTo(V2(10.0, 20.0), V2(45.0, 30.0), 2000, 5000.0, nullptr, nullptr);
    const zp::TCameraFlight& f = camera->GetFlight();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::ePath);
    EXPECT_FALSE(f.customPath);
    EXPECT_EQ(f.path.segmentCount, 1);
    EXPECT_GE(f.apexAltitude, 100000.0);
    // The default path function is this view's InterpolatePath.
    V3 p;
    Q o;
    EXPECT_NEAR(f.pathFunction(0.3, p, o), zp::Ease(0.3, 21), 1e-15);
    view->FlyWithFunction(1000, nullptr, zp::TSceneAnimation([](double t, V3&, Q&) { return t; }));
    EXPECT_TRUE(camera->GetFlight().customPath);
}

} // namespace

namespace {

class CameraViewPixelZoom : public CameraViewSteps
{
protected:
    zptest::UnitBallScene scene;
};

TEST_F(CameraViewPixelZoom, SkyAndGround)
{
    // Not attached: every pixel zoom refuses.
    EXPECT_FALSE(view->ZoomBy(1.0, 0, 0, nullptr));
    EXPECT_FALSE(view->ZoomBy(-1.0, 0, 0, nullptr));
    PlaceAt(100000.0);
    ASSERT_TRUE(view->SetViewportSize(800, 600));
    view->AttachScene(&scene);
    view->UpdateViewMatrices();
    // Over ground 100 km away: both ways go on.
    EXPECT_TRUE(view->ZoomByDirect(1.0, 500, 0, nullptr));
    EXPECT_TRUE(view->IsZooming());
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 400);
    EXPECT_EQ(camera->GetFlight().zoomScreenY, 300);
    EXPECT_TRUE(view->ZoomByAt(-1.0, 0.25, 0.75, 500, 0, nullptr));
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 200);
    // Over the sky: a zoom in refuses, a zoom out goes on.
    scene.missAll = true;
    EXPECT_FALSE(view->ZoomBy(1.0, 500, 0, nullptr));
    EXPECT_TRUE(view->ZoomBy(-1.0, 500, 0, nullptr));
    EXPECT_FALSE(view->ZoomToLevel(3.0, 500, 0, nullptr)); // needs a hit
}

} // namespace

namespace {

using CameraViewAnchoredZoom = CameraViewPixelZoom;

V3 PickAt(zptest::TestCameraView* view, int32 x, int32 y)
{
    zp::TScenePick hit;
    EXPECT_TRUE(view->Pick(static_cast<float>(x), static_cast<float>(y), hit));
    return hit.point;
}

TEST_F(CameraViewAnchoredZoom, PickedPointStaysUnderThePixel)
{
    struct Case
    {
        double value;
        bool anchored;
    };
    // Factor zooms at duration 0 (the amount zoom needs time and is checked below).
    const Case cases[] = {{1.5, true}, {0.5, true}, {1.5, false}};
    for (const Case& k : cases) {
        PlaceAt(1000000.0); // above the 0.1 globe-unit re-anchoring height
        ASSERT_TRUE(view->SetViewportSize(800, 600));
        view->AttachScene(&scene);
        view->UpdateViewMatrices();
        const zp::Vec2<int32> pixel(620, 200);
        const V3 before = PickAt(view, pixel.x, pixel.y);
        const double altitude = camera->GetAltitude();
        const Q orientation = camera->GetOrientation();
        ASSERT_TRUE(k.anchored ? view->ZoomAtPixelAnchored(k.value, pixel, 0, 0, nullptr)
                               : view->ZoomAtPixel(k.value, pixel, 0, 0, nullptr));
        view->UpdateViewMatrices();
        // Both keep the point under the pixel: the plain zoom by moving along the pixel's ray,
        // the anchored one by dropping straight down and orbiting the centre back.
        EXPECT_LT((PickAt(view, pixel.x, pixel.y) - before).Length(), 1e-9) << k.value;
        const Q turned = camera->GetOrientation();
        EXPECT_EQ(turned.x == orientation.x && turned.y == orientation.y &&
                      turned.z == orientation.z && turned.w == orientation.w,
                  !k.anchored)
            << k.value;
        if (k.anchored) { // the orbit about the centre keeps the altitude of the radial move
            EXPECT_NEAR(camera->GetAltitude(),
                        k.value > 1.0 ? (2.0 - k.value) * altitude : altitude / k.value, 1e-3);
        }
        EXPECT_EQ(camera->GetFlight().zoomScreenX, 620);
        EXPECT_EQ(camera->GetFlight().zoomScreenY, 200);
    }
}

TEST_F(CameraViewAnchoredZoom, SkyAndDetachedAndRelative)
{
    PlaceAt(1000000.0);
    V3 far;
    // Detached: every pixel form refuses.
    EXPECT_FALSE(view->SetZoomScreenPoint(zp::Vec2<int32>(1, 2), far));
    EXPECT_FALSE(view->ZoomAtPixel(1.5, zp::Vec2<int32>(1, 2), 0, 0, nullptr));
    EXPECT_FALSE(view->ZoomAmountAtPixelAnchored(1.0, zp::Vec2<int32>(1, 2), 500, 0, nullptr));
    ASSERT_TRUE(view->SetViewportSize(800, 600));
    view->AttachScene(&scene);
    view->UpdateViewMatrices();
    ASSERT_TRUE(view->SetZoomScreenPoint(zp::Vec2<int32>(10, 20), far));
    V3 nearRay, farRay;
    view->GetRay(10.0f, 20.0f, nearRay, farRay);
    EXPECT_TRUE(far == farRay);
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 10);
    EXPECT_EQ(camera->GetFlight().zoomScreenY, 20);
    // An amount of 0 is refused; a running anchored amount zoom keeps re-anchoring.
    EXPECT_FALSE(view->ZoomAmountAtPixel(0.0, zp::Vec2<int32>(400, 300), 500, 0, nullptr));
    EXPECT_TRUE(view->ZoomAmountAtPixelAnchored(1.0, zp::Vec2<int32>(400, 300), 500, 0, nullptr));
    EXPECT_TRUE(camera->GetFlight().reanchor);
    // Over the sky the anchor is lost and the zoom runs without.
    scene.missAll = true;
    EXPECT_TRUE(view->ZoomAtPixelAnchored(1.5, zp::Vec2<int32>(400, 300), 500, 0, nullptr));
    EXPECT_FALSE(camera->GetFlight().reanchor);
    EXPECT_TRUE(view->IsZooming());
    // The relative forms name the pixel by viewport fractions.
    scene.missAll = false;
    EXPECT_TRUE(view->ZoomByAtRelative(-1.0, V2(0.25, 0.75), 500, true, 0, nullptr));
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 200);
    EXPECT_EQ(camera->GetFlight().zoomScreenY, 450);
    EXPECT_FALSE(camera->GetFlight().reanchor); // direct
    // (Without a globe root the level's distance is the 25 m floor: refused, pixel kept.)
    EXPECT_FALSE(view->ZoomToLevelAtRelative(3.0, V2(0.5, 0.5), 500, false, 0, nullptr));
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 400);
    EXPECT_EQ(camera->GetFlight().zoomScreenY, 300);
}

} // namespace

namespace {

using CameraViewGroundClearance = CameraViewPixelZoom;

TEST_F(CameraViewGroundClearance, MeasuresUpwardsFromTheBottomRow)
{
    struct Case
    {
        int32 terrainM;
        double startM;
        bool miss;
        bool lifted;
        double heightM, cameraM;
        int32 row;
    };
    const Case cases[] = {
        {500, 2000.0, false, false, 1500.0, 2000.0, 598}, // ground found at once
        {500, 510.0, false, true, 10.0, 525.0, 598},      // too close: lifted to 25 m above
        {0, 2000.0, false, true, 2000.0, 2000.0, 566},    // sea level: eight rows, 4 px apart
        {500, 2000.0, true, false, 2000.0, 2000.0, 598},  // nothing hit: the same row again
    };
    FlatTerrain terrain;
    camera->SetElevationSource(&terrain);
    for (const Case& k : cases) {
        terrain.metres = k.terrainM;
        scene.missAll = k.miss;
        PlaceAt(k.startM);
        ASSERT_TRUE(view->SetViewportSize(800, 600));
        view->AttachScene(&scene);
        view->UpdateViewMatrices();
        bool lifted = true;
        double height = -1.0;
        V2 geo(9.0, 9.0);
        zp::Vec2<int32> pixel;
        EXPECT_TRUE(view->MeasureGroundClearance(lifted, height, geo, pixel, true));
        EXPECT_EQ(lifted, k.lifted) << k.startM;
        EXPECT_NEAR(height, k.heightM, 1e-6) << k.startM;
        EXPECT_NEAR(camera->GetAltitude(), k.cameraM, 1e-6) << k.startM;
        EXPECT_EQ(pixel.x, 400);
        EXPECT_EQ(pixel.y, k.row) << k.startM;
        EXPECT_NEAR(geo.x, 0.0, 1e-9);
        EXPECT_NEAR(geo.y, 0.0, 1e-9);
    }
}

} // namespace

namespace {

using CameraViewControls = CameraViewSteps;

TEST_F(CameraViewControls, ReferenceOrbitSettersClamp)
{
    camera->SetMinimumDistance(50.0);
    struct Case
    {
        int which; // 0 distance, 1 elevation, 2 azimuth
        double in;
        bool accepted;
        double stored;
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {0, 500.0, true, 500.0},  {0, 10.0, true, 50.0},   {0, nan, false, 50.0},
        {1, 45.0, true, 45.0},    {1, 120.0, true, 89.0},  {1, -95.0, true, -89.0},
        {1, nan, false, -89.0},   {2, -90.0, true, 270.0}, {2, 400.0, true, 40.0},
        {2, 800.0, true, 360.0},  {2, -500.0, true, 0.0},  {2, nan, false, 0.0},
    };
    for (const Case& k : cases) {
        double got = -1.0;
        bool ok = false;
        if (k.which == 0) {
            ok = view->SetOrbitDistance(k.in);
            EXPECT_TRUE(view->GetOrbitDistance(got));
        } else if (k.which == 1) {
            ok = view->SetOrbitElevation(k.in);
            EXPECT_TRUE(view->GetOrbitElevation(got));
        } else {
            ok = view->SetOrbitAzimuth(k.in);
            EXPECT_TRUE(view->GetOrbitAzimuth(got));
        }
        EXPECT_EQ(ok, k.accepted) << k.which << " " << k.in;
        EXPECT_EQ(got, k.stored) << k.which << " " << k.in;
    }
    EXPECT_FALSE(camera->GetFlight().flyOver.referenceOrbit);
    view->EnableReferenceOrbit();
    EXPECT_TRUE(camera->GetFlight().flyOver.referenceOrbit);
    view->CancelFlight(); // an ended flight clears it
    EXPECT_FALSE(camera->GetFlight().flyOver.referenceOrbit);
}

bool SameOrientation(const Q& a, const Q& b)
{
    return std::fabs(a.x - b.x) < 1e-12 && std::fabs(a.y - b.y) < 1e-12 &&
           std::fabs(a.z - b.z) < 1e-12 && std::fabs(a.w - b.w) < 1e-12;
}

TEST_F(CameraViewControls, RotationStepsTurnByTheStepOrTheMagnitude)
{
    using View = zptest::TestCameraView;
    using Turn = std::function<void(View&, double)>;
    struct Pair
    {
        Turn left, right, base;
    };
    const Pair pairs[] = {
        {[](View& v, double a) { v.RotateVerticalLeft(a); },
         [](View& v, double a) { v.RotateVerticalRight(a); },
         [](View& v, double a) { v.RotateAroundVertical(a); }},
        {[](View& v, double a) { v.YawLeft(a); }, [](View& v, double a) { v.YawRight(a); },
         [](View& v, double a) { v.Yaw(a); }},
        {[](View& v, double a) { v.PitchDown(a); }, [](View& v, double a) { v.PitchUp(a); },
         [](View& v, double a) { v.Pitch(a); }},
        {[](View& v, double a) { v.RollLeft(a); }, [](View& v, double a) { v.RollRight(a); },
         [](View& v, double a) { v.Roll(a); }},
    };
    const double step = view->GetRotationStep();
    EXPECT_EQ(step, 0.005);
    int index = 0;
    for (const Pair& p : pairs) {
        PlaceAt(1000.0);
        const Q start = camera->GetOrientation();
        p.left(*view, 0.0); // one step the negative way
        p.base(*view, step);
        EXPECT_TRUE(SameOrientation(camera->GetOrientation(), start)) << index;
        p.right(*view, -0.1); // the magnitude, the positive way
        EXPECT_FALSE(SameOrientation(camera->GetOrientation(), start)) << index;
        p.base(*view, -0.1);
        EXPECT_TRUE(SameOrientation(camera->GetOrientation(), start)) << index;
        ++index;
    }
}

TEST_F(CameraViewControls, FlightTargetAndTime)
{
    PlaceAt(1000.0);
    V3 target;
    float duration = -1.0f;
    zp::int64 lastStep = -1;
    EXPECT_FALSE(view->GetFlightTargetAndTime(target, duration, lastStep));
    EXPECT_EQ(lastStep, view->GetLastUpdateTime());
    view->FlyToRect(V2(1.0, 1.0), V2(2.0, 2.0), 1000.0, 1500, nullptr, 0);
    ASSERT_TRUE(view->IsFlying());
    EXPECT_TRUE(view->GetFlightTargetAndTime(target, duration, lastStep));
    EXPECT_TRUE(target == camera->GetFlight().endPosition);
    EXPECT_EQ(duration, 1500.0f);
    EXPECT_EQ(lastStep, view->GetLastUpdateTime());
}

} // namespace
