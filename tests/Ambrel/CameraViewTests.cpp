// The camera view: viewport and texture hint, focus point and visible rectangle, interaction
// flags, projection and rays, picks against a unit-ball scene, view angles, placements on
// geographic rectangles, ScaleByPitch and the flight kinds IsFlying counts.

#include "../Platform/Utils/PlatformFixture.h"

#include "CameraViewTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using zp::C3DCameraView;
using zp::ICameraView;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
using U = zp::CameraUtils;
constexpr double KDeg = 0.017453292519943295;
constexpr double R = 6371000.0;

void ExpectNear(const V3& a, const V3& b, double tol, const char* what = "")
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

class CameraViewTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        camera = zp::make_shared<zp::Camera>(&clock);
        camera->SetParent(&globe);
        view = new zptest::TestCameraView(camera);
        view->SetViewListener(&focus);
    }
    void TearDown() override
    {
        delete view;
        camera = zp::shared_ptr<zp::Camera>();
        PlatformTest::TearDown();
    }
    // Viewport, matrices and the unit-ball scene attached.
    void Ready(int w, int h)
    {
        ASSERT_TRUE(view->SetViewportSize(w, h));
        view->AttachScene(&scene);
        view->UpdateViewMatrices();
    }

    zptest::ManualClock clock;
    zptest::TestGlobe globe;
    zptest::UnitBallScene scene;
    zptest::FocusRecorder focus;
    zp::shared_ptr<zp::Camera> camera;
    zptest::TestCameraView* view = nullptr;
};

TEST_F(CameraViewTest, ConstructionDefaults)
{
    EXPECT_GT(view->GetId(), 0);
    zptest::TestCameraView second(camera);
    EXPECT_EQ(second.GetId(), view->GetId() + 1);
    EXPECT_EQ(view->GetFrustum(), nullptr);
    EXPECT_EQ(view->GetInteractionFlags(), ~zp::uint64(0));
    EXPECT_TRUE(view->IsFocusPointSet());
    EXPECT_EQ(view->GetTextureSizeHint(), 128);
    EXPECT_EQ(camera->GetFlightType(), 0);
    EXPECT_EQ(view->GetCamera(), camera.get());
    EXPECT_EQ(view->GetCameraParent(), &globe);
    EXPECT_EQ(C3DCameraView::GetMaxCameraDistanceMeters(), 50968000.0);
    EXPECT_EQ(C3DCameraView::GetMinClearanceMeters(), 25.0);
    const zp::uint32 block[4] = {1, 2, 3, 0xFFFFFFFF};
    EXPECT_EQ(view->GetViewBlock()[3], 0u);
    view->SetViewBlock(block);
    EXPECT_EQ(view->GetViewBlock()[3], 0xFFFFFFFFu);
    view->SetMapViewValue(7);
    EXPECT_EQ(view->GetMapViewValue(), 7);
    view->SetMapViewFlag(1, true);
    EXPECT_TRUE(view->GetMapViewFlag(1));
    EXPECT_FALSE(view->GetMapViewFlag(0));
}

TEST_F(CameraViewTest, TextureSizeHint)
{
    struct Case
    {
        int w, h, hint;
    };
    const Case cases[] = {{1920, 1080, 1024}, {640, 480, 256}, {1000, 600, 512},
                          {200, 150, 128},    {0, 0, 128},     {400, 300, 256}};
    for (const Case& c : cases) {
        view->SetViewportSize(c.w, c.h);
        EXPECT_EQ(view->GetTextureSizeHint(), c.hint) << c.w << "x" << c.h;
    }
}

TEST_F(CameraViewTest, FieldsOfView)
{
    struct Case
    {
        int w, h;
        double shortSide;
        int pixels;
        double horizontal;
    };
    const double wide = 2 * std::atan(std::tan(22.5 * KDeg) * 4 / 3) / KDeg;
    const Case cases[] = {{800, 600, 33.75, 600, wide},
                          {600, 800, 33.75, 600, 0},
                          {500, 500, 45.0, 500, 45.0},
                          {0, 600, 45.0, 0, 45.0},
                          {800, 0, 45.0, 800, 45.0}};
    for (const Case& c : cases) {
        view->SetViewportSize(c.w, c.h);
        int pixels = -1;
        EXPECT_DOUBLE_EQ(view->GetShortSideFieldOfView(pixels), c.shortSide) << c.w << "x" << c.h;
        EXPECT_EQ(pixels, c.pixels);
        if (c.horizontal > 0) {
            EXPECT_NEAR(view->GetHorizontalFieldOfView(), c.horizontal, 1e-12);
        }
        // Not attached: the vertical field of view and no pixels.
        EXPECT_EQ(view->GetAttachedFieldOfView(pixels), 45.0);
        EXPECT_EQ(pixels, 0);
    }
    view->SetViewportSize(800, 600);
    view->AttachScene(&scene);
    int pixels = 0;
    EXPECT_DOUBLE_EQ(view->GetAttachedFieldOfView(pixels), 33.75);
    EXPECT_EQ(pixels, 600);
    EXPECT_EQ(view->GetScreenCenter().x, 400.0f);
}

TEST_F(CameraViewTest, FocusAngles)
{
    struct Case
    {
        int w, h;
        double fx, fy;
        double left, top, right, bottom;
    };
    const double full = std::atan(2 * std::tan(22.5 * KDeg)) / KDeg; // the whole of one side
    const Case cases[] = {
        {600, 600, 0.5, 0.5, 22.5, 22.5, 22.5, 22.5},
        {600, 600, 0.0, 0.0, 0.0, 0.0, full, full},
        {600, 600, 1.0, 1.0, full, full, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        view->SetViewportSize(c.w, c.h);
        view->SetFocusPoint(V2(c.fx, c.fy), false);
        double a[4];
        view->GetFrustumAngles(a);
        EXPECT_NEAR(a[0], c.left, 1e-12);
        EXPECT_NEAR(a[1], c.top, 1e-12);
        EXPECT_NEAR(a[2], c.right, 1e-12);
        EXPECT_NEAR(a[3], c.bottom, 1e-12);
    }
    // A landscape viewport widens the sides by the aspect ratio.
    view->SetViewportSize(800, 400);
    view->SetFocusPoint(V2(0.5, 0.5), false);
    double a[4];
    view->GetFrustumAngles(a);
    EXPECT_NEAR(std::tan(a[0] * KDeg), 2 * std::tan(22.5 * KDeg), 1e-12);
    EXPECT_NEAR(view->GetHorizontalFieldOfView(), 2 * a[0], 1e-12);
}

TEST_F(CameraViewTest, VisibleRectMovesAndRestoresTheFocus)
{
    view->SetViewportSize(400, 200);
    view->SetFocusPoint(V2(0.25, 0.75), false);
    focus.events.clear();
    zp::TSceneRect rect{100, 50, 301, 151};
    EXPECT_TRUE(view->SetVisibleRect(rect));
    V2 f;
    zp::Vec2<zp::int32> size;
    EXPECT_TRUE(view->GetFocusPoint(f, size));
    EXPECT_EQ(f.x, 0.5);
    EXPECT_EQ(f.y, 0.5);
    EXPECT_EQ(size.x, 400);
    EXPECT_TRUE(view->HasVisibleRect());
    zp::TSceneRect got;
    EXPECT_TRUE(view->GetVisibleRect(got, size));
    EXPECT_EQ(got.right, 301);

    view->ClearVisibleRect();
    view->GetFocusPoint(f, size);
    EXPECT_EQ(f.x, 0.25);
    EXPECT_EQ(f.y, 0.75);
    EXPECT_FALSE(view->HasVisibleRect());
    const std::vector<std::string> expected = {"changing", "changed", "changing", "changed"};
    EXPECT_EQ(focus.events, expected);

    // Without a rectangle: false and the whole viewport.
    EXPECT_FALSE(view->GetVisibleRect(got, size));
    EXPECT_EQ(got.left, 0);
    EXPECT_EQ(got.top, 0);
    EXPECT_EQ(got.right, 400);
    EXPECT_EQ(got.bottom, 200);
}

TEST_F(CameraViewTest, FocusAnimationAndReset)
{
    view->SetViewportSize(400, 200);
    EXPECT_TRUE(view->SetFocusPoint(V2(0.2, 0.4), true));
    EXPECT_TRUE(view->IsFocusAnimating());
    EXPECT_TRUE(view->StepFocusAnimation(0.5));
    V2 f;
    zp::Vec2<zp::int32> size;
    view->GetFocusPoint(f, size);
    EXPECT_NEAR(f.x, 0.35, 1e-15);
    EXPECT_NEAR(f.y, 0.45, 1e-15);
    EXPECT_TRUE(view->StepFocusAnimation(1.0));
    EXPECT_FALSE(view->IsFocusAnimating());
    EXPECT_FALSE(view->StepFocusAnimation(0.5));
    EXPECT_FALSE(view->StopFocusAnimation(true));

    view->ResetFocusPoint();
    EXPECT_FALSE(view->GetFocusPoint(f, size));
    EXPECT_EQ(f.x, 0.5);
    EXPECT_FALSE(view->SetFocusPoint(V2(0.1, 0.1), true)); // no focus point to animate from
}

TEST_F(CameraViewTest, InteractionFlags)
{
    struct Case
    {
        zp::uint64 before;
        zp::uint32 bits;
        bool enable;
        zp::uint64 after;
    };
    const zp::uint64 all = ~zp::uint64(0);
    const Case cases[] = {
        {0x30, 0, true, 0},       {0x30, 1, true, all}, {0x30, 0x6, true, 0x36},
        {0x30, 0, false, all},    {0x30, 1, false, 0},  {all, 0x6, false, 0xFFFFFFF9},
        {0x36, 0x2, false, 0x34},
    };
    for (const Case& c : cases) {
        view->SetInteractionFlags(zp::uint32(c.before));
        if (c.before == all)
            view->UpdateInteractionFlags(1, true);
        view->UpdateInteractionFlags(c.bits, c.enable);
        EXPECT_EQ(view->GetInteractionFlags(), c.after) << c.bits << " " << c.enable;
    }
    view->SetInteractionFlags(0x10);
    EXPECT_TRUE(view->HasInteraction(0x11));
    EXPECT_FALSE(view->HasInteraction(0x01));
}

TEST_F(CameraViewTest, WorldToScreenAndInFront)
{
    Ready(800, 600);
    // The default camera at (3.5, 0, 0) looks at the origin through the focus (0.5, 0.5).
    bool inFront = false;
    const V2 p = view->WorldToScreen(V3(1, 0, 0), &inFront);
    EXPECT_NEAR(p.x, 400.0, 1e-9);
    EXPECT_NEAR(p.y, 300.0, 1e-9);
    EXPECT_TRUE(inFront);
    view->WorldToScreen(V3(5, 0, 0), &inFront);
    EXPECT_FALSE(inFront);
    // North (z) is up on the screen, east (y) to the right.
    EXPECT_LT(view->WorldToScreen(V3(1, 0, 0.1), nullptr).y, 300.0);
    EXPECT_GT(view->WorldToScreen(V3(1, 0.1, 0), nullptr).x, 400.0);
    EXPECT_TRUE(view->IsPointInFrustum(V3(1, 0, 0)));
    EXPECT_FALSE(view->IsPointInFrustum(V3(5, 0, 0)));

    // A viewport without area keeps its size but projects nothing.
    EXPECT_TRUE(view->SetViewportSize(0, 600));
    EXPECT_EQ(view->GetViewport().y, 600);
    EXPECT_FALSE(view->HasProjection());
    EXPECT_EQ(view->GetAspectRatio(), 0.0);
    view->UpdateViewMatrices();
    inFront = true;
    view->WorldToScreen(V3(1, 0, 0), &inFront);
    EXPECT_FALSE(inFront);
    // Every pixel is then the centre: the ray is the view axis.
    V3 n, f;
    view->GetRay(700.0f, 20.0f, n, f);
    V3 d = f - n;
    d.Normalize();
    ExpectNear(d, camera->GetDirection(), 1e-12);
}

TEST_F(CameraViewTest, RayThroughTheFocusPixelIsTheViewAxis)
{
    view->SetViewportSize(800, 600);
    camera->SetHeadingTilt(30.0, 40.0, false);
    view->SetFocusPoint(V2(0.3, 0.7), false);
    view->UpdateViewMatrices();
    V3 n, f, third;
    const V3 returned = view->GetRayPoints(240.0f, 420.0f, n, f, 2.0, &third);
    V3 d = f - n;
    d.Normalize();
    ExpectNear(d, camera->GetDirection(), 1e-12);
    ExpectNear(third, camera->GetPosition() + camera->GetDirection() * 2.0, 1e-12);
    ExpectNear(returned, third, 0.0);
    EXPECT_NEAR(n.Distance(camera->GetPosition()), view->GetFrustum()->GetNear(), 1e-15);
    // The focus pixel projects back to itself.
    const V2 p = view->WorldToScreen(third, nullptr);
    EXPECT_NEAR(p.x, 240.0, 1e-6);
    EXPECT_NEAR(p.y, 420.0, 1e-6);
}

TEST_F(CameraViewTest, ScreenToGlobe)
{
    Ready(800, 600);
    struct Case
    {
        int x, y;
        bool sky;
    };
    const Case cases[] = {{0, 0, true}, {799, 599, true}, {399, 299, false}, {399, 10, true}};
    for (const Case& c : cases) {
        V3 out;
        view->ScreenToGlobe(out, c.x, c.y, V3(), 1.0);
        if (c.sky) {
            EXPECT_TRUE(out == C3DCameraView::KNoHit) << c.x << "," << c.y;
        } else {
            EXPECT_NEAR(out.Length(), 1.0, 1e-12);
            const V2 back = view->WorldToScreen(out, nullptr);
            EXPECT_NEAR(back.x, c.x + 0.5, 1e-6);
            EXPECT_NEAR(back.y, c.y + 0.5, 1e-6);
        }
    }
}

TEST_F(CameraViewTest, PicksNeedAnAttachedScene)
{
    ASSERT_TRUE(view->SetViewportSize(800, 600));
    view->UpdateViewMatrices();
    double m = 0;
    V3 hit;
    zp::Vec2<float> px;
    EXPECT_FALSE(view->GetDistanceAtCenter(m));
    EXPECT_FALSE(view->PickAtCenter(hit, px));
    EXPECT_EQ(view->GetDistanceAtFocus(), -1.0);
    EXPECT_FALSE(view->GetMinDistanceOnGrid(4, 3, m));
    // Without a pick the focus ground point is the point of the ball below the camera.
    EXPECT_FALSE(view->TryGetFocusGroundPoint(hit));
    ExpectNear(hit, V3(1, 0, 0), 0.0);
    V3 c;
    double r = 0;
    view->GetGlobeUnderCamera(c, r);
    EXPECT_EQ(r, 1.0);

    view->AttachScene(&scene);
    EXPECT_TRUE(view->GetDistanceAtCenter(m));
    EXPECT_NEAR(m, 2.5 * R, 1.0);
    EXPECT_TRUE(view->PickAtCenter(hit, px));
    ExpectNear(hit, V3(1, 0, 0), 1e-9);
    EXPECT_EQ(px.x, 400.0f);
    EXPECT_NEAR(view->GetDistanceAtFocus(), 2.5 * R, 1.0);
    scene.missAll = true;
    EXPECT_EQ(view->GetDistanceAtFocus(), -1.0);
}

TEST_F(CameraViewTest, GridDistanceRows)
{
    Ready(800, 600);
    double m = -1;
    struct Case
    {
        int columns, rows;
        bool ok;
        size_t rays;
    };
    const Case cases[] = {{4, 1, false, 0}, {0, 3, false, 0}, {4, 3, true, 8}, {1, 2, true, 1}};
    for (const Case& c : cases) {
        scene.rays.clear();
        EXPECT_EQ(view->GetMinDistanceOnGrid(c.columns, c.rows, m), c.ok);
        EXPECT_EQ(scene.rays.size(), c.rays);
        // Row 0 is never measured: every ray lies below the first row band.
        for (const auto& ray : scene.rays)
            EXPECT_GE(view->WorldToScreen(ray.farPoint, nullptr).y, 600.0 / c.rows);
    }
    // The nearest grid point of the 4 x 3 grid is one of the two near the centre.
    scene.rays.clear();
    ASSERT_TRUE(view->GetMinDistanceOnGrid(4, 3, m));
    double best = 1e300;
    for (const auto& ray : scene.rays) {
        V3 hits[2];
        zp::int32 count = 0;
        if (zp::Geometry3D<double>::RayGlobeIntersect(ray.nearPoint, ray.farPoint - ray.nearPoint,
                                                      V3(), 1.0, count, hits))
            best = std::fmin(best, hits[0].Distance(camera->GetPosition()) * R);
    }
    EXPECT_NEAR(m, best, 1e-6);
}

TEST_F(CameraViewTest, PickBelowCenterScansDown)
{
    Ready(800, 600);
    // Tilted towards the horizon from high up, the centre row misses the ball.
    camera->SetPosition(V3(1.6, 0, 0), false);
    camera->SetHeadingTilt(0.0, 60.0, false);
    view->UpdateViewMatrices();
    V3 hit;
    zp::Vec2<float> px;
    zp::int32 height = 0;
    ASSERT_TRUE(view->PickScanDown(hit, px, height));
    EXPECT_EQ(height, 600);
    EXPECT_EQ((int(px.y) - 300) % 8, 0);
    EXPECT_NEAR(hit.Length(), 1.0, 1e-12);
    V3 below;
    EXPECT_TRUE(view->PickBelowCenter(below));
    ExpectNear(below, hit, 1e-12);
    // The refined pick moves half-way towards the row the scene reports.
    scene.reportedRow = px.y + 40.0;
    scene.rays.clear();
    EXPECT_TRUE(view->PickBelowCenterRefined(below, 1));
    EXPECT_NEAR(view->WorldToScreen(scene.rays.back().farPoint, nullptr).y, px.y + 20.0, 1e-6);
}

TEST_F(CameraViewTest, GlobeUnderCameraSanitises)
{
    Ready(800, 600);
    struct Case
    {
        V3 centre;
        double radius;
        V3 wantCentre;
        double wantRadius;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {{V3(1, 2, 3), 2.0, V3(1, 2, 3), 2.0},
                          {V3(nan, 0, 0), -1.0, V3(), 1.0},
                          {V3(0, 0, 1), nan, V3(0, 0, 1), 1.0}};
    for (const Case& c : cases) {
        scene.ball.centre = c.centre;
        scene.ball.radius = c.radius;
        V3 centre;
        double radius = 0;
        view->GetGlobeUnderCamera(centre, radius);
        EXPECT_TRUE(centre == c.wantCentre);
        EXPECT_EQ(radius, c.wantRadius);
    }
    scene.noGlobe = true;
    V3 centre(5, 5, 5);
    double radius = 0;
    view->GetGlobeUnderCamera(centre, radius);
    EXPECT_TRUE(centre == V3());
    EXPECT_EQ(radius, 1.0);
}

TEST_F(CameraViewTest, ViewAngles)
{
    Ready(800, 600);
    struct Case
    {
        double heading, tilt;
    };
    const Case cases[] = {{0, 0}, {30, 40}, {200, 10}, {359, 70}};
    for (const Case& c : cases) {
        camera->SetHeadingTilt(c.heading, c.tilt, false);
        view->UpdateViewMatrices();
        EXPECT_NEAR(view->GetPitch(), c.tilt, 1e-9);
        EXPECT_NEAR(view->GetRoll(), 0.0, 1e-6);
        EXPECT_NEAR(view->GetHeading(true), c.heading, 1e-9);
        EXPECT_NEAR(view->GetHeading(false), c.heading > 180 ? c.heading - 360 : c.heading, 1e-9);
        // At the centre of the ball below, the view angle at the focus grows with the tilt.
        double angle = 0;
        if (view->TryGetViewAngleAtFocus(angle)) {
            EXPECT_GE(angle, c.tilt - 1e-9);
        }
    }
    scene.missAll = true;
    double angle = -1;
    EXPECT_FALSE(view->TryGetViewAngleAtFocus(angle));
    EXPECT_NEAR(angle, view->GetPitch(), 1e-12);
}

TEST_F(CameraViewTest, BearingCloserThanAMetreFollowsTheHeading)
{
    const V3 a = U::GeoToUnitVectorDegrees(10, 20);
    const double step = 0.5 / R; // half a metre
    const V3 pairs[2][2] = {{a, a + V3(0, step, 0)}, {a, a + V3(0, 0, -step)}};
    struct Case
    {
        double heading, expected;
    };
    const Case cases[] = {{30, -150}, {200, 20}, {90, -90}};
    for (const Case& c : cases) {
        camera->SetHeadingTilt(c.heading, 0.0, false);
        for (const auto& pair : pairs)
            EXPECT_NEAR(view->GetBearing(pair[0], pair[1]), c.expected, 1e-9) << c.heading;
    }
    // Farther apart it is the great-circle bearing: due north.
    EXPECT_NEAR(
        view->GetBearing(U::GeoToUnitVectorDegrees(10, 20), U::GeoToUnitVectorDegrees(10, 21)), 0.0,
        1e-9);
}

TEST_F(CameraViewTest, ScaleByPitch)
{
    struct Case
    {
        int w, h;
        double pitch;
        bool divide;
        double expected;
    };
    const Case cases[] = {
        {800, 600, 0, false, 1.0},
        {800, 600, 90, false, double(0.06f)},
        {600, 800, 90, false, double(0.1f)},
        {800, 600, 90, true, 1.0 / double(0.06f)},
        {800, 600, 80, false, double(0.06f)}, // sin 10 deg is below 0.26
    };
    for (const Case& c : cases) {
        view->SetViewportSize(c.w, c.h);
        double value = 1.0;
        EXPECT_EQ(view->ScaleByPitch(value, c.pitch, c.divide), c.h);
        EXPECT_NEAR(value, c.expected, 1e-6) << c.pitch;
    }
}

TEST_F(CameraViewTest, IsFlyingOverEveryFlightKind)
{
    struct Case
    {
        zp::int32 kind;
        bool flying;
    };
    const Case cases[] = {
        {ICameraView::eIdle, false},
        {ICameraView::eZoom, false},
        {ICameraView::eCruise, false},
        {ICameraView::eFlyOver, false},
        {ICameraView::eAttached, false},
        {ICameraView::eCameraFlight, true},
        {ICameraView::eQueuedFlyTo, true},
        {ICameraView::eQueuedFlyToAlt, true},
        {ICameraView::eQueuedFlyToRect, true},
        {ICameraView::eCameraFlightWaitTracked, true},
        {ICameraView::eCameraFlightStraight, true},
        {ICameraView::eWait, false},
        {ICameraView::eOrient, false},
        {ICameraView::eOrbit, false},
        {ICameraView::eOrbitTilt, false},
        {ICameraView::eOrbitCamera, false},
        {ICameraView::ePath, false},
    };
    for (const Case& c : cases) {
        camera->SetFlightType(c.kind);
        EXPECT_EQ(view->IsFlying(), c.flying) << c.kind;
        view->SetForcedFlying(true);
        EXPECT_TRUE(view->IsFlying());
        view->SetForcedFlying(false);
        EXPECT_EQ(ICameraView::IsCameraStepped(c.kind),
                  c.kind == 1024 || c.kind == 2048 || c.kind == 2056 || c.kind == 2064);
    }
}

TEST_F(CameraViewTest, FitAndShowGeoRect)
{
    Ready(800, 600);
    V3 pa, pb, centre;
    zp::int32 elevation = -1;
    double distance = 0, diagonal = 0;
    EXPECT_FALSE(
        view->FitGeoRect(V2(-1, -1), V2(1, 1), pa, pb, centre, elevation, distance, diagonal));
    EXPECT_EQ(elevation, 0);
    // Chords: 2 sin 1 deg along the meridians, 2 cos 1 deg sin 1 deg along the parallels.
    const double ns = 2 * std::sin(1 * KDeg), ew = 2 * std::cos(1 * KDeg) * std::sin(1 * KDeg);
    const double hfov = 2 * std::atan(std::tan(22.5 * KDeg) * 800.0 / 600.0);
    const double want = std::fmax(ns / 2 / std::tan(22.5 * KDeg), ew / 2 / std::tan(hfov / 2));
    EXPECT_NEAR(distance, want, 1e-12);
    EXPECT_NEAR(diagonal, pa.Distance(pb) * R, 1e-6);
    ExpectNear(centre, V3(1, 0, 0), 1e-12);

    // A visible rectangle of half the height doubles the needed vertical reach.
    view->SetVisibleRect(zp::TSceneRect{0, 150, 800, 450});
    double narrow = 0;
    view->FitGeoRect(V2(-1, -1), V2(1, 1), pa, pb, centre, elevation, narrow, diagonal);
    EXPECT_NEAR(narrow, ns / 2 / std::tan(11.25 * KDeg), 1e-12);
    view->ClearVisibleRect();

    view->ShowGeoRect(V2(-1, -1), V2(1, 1));
    EXPECT_NEAR(camera->GetAltitude(), want * R, 1e-3);
    view->LookAtGeo(V3(10, 20, 5000));
    const V3 geo = U::CartesianToGeoAltitude(camera->GetPosition());
    EXPECT_NEAR(geo.x, 10, 1e-9);
    EXPECT_NEAR(geo.y, 20, 1e-9);
    EXPECT_NEAR(geo.z, 5000, 1e-6);
    EXPECT_NEAR(view->GetPitch(), 0.0, 1e-6);
}

TEST_F(CameraViewTest, NearAndFarPlanesFollowTheAltitude)
{
    struct Case
    {
        double altitude, zNear;
    };
    const Case cases[] = {{0.001, 1e-6}, {0.0014, 1e-4}, {2.5, 1e-4}};
    for (const Case& c : cases) {
        double n = 0, f = 0;
        C3DCameraView::GetNearFarPlanes(c.altitude, n, f);
        EXPECT_EQ(n, c.zNear);
        EXPECT_EQ(f, 100.0);
    }
    Ready(800, 600);
    EXPECT_EQ(view->GetFrustum()->GetNear(), 1e-4);
    camera->SetPosition(V3(1.001, 0, 0), false); // 6,371 m up
    view->UpdateViewMatrices();
    EXPECT_EQ(view->GetFrustum()->GetNear(), 1e-6);
    // The close-range projection takes the altitude the globe's per-view data reports: from
    // 100 km it keeps the double projection's planes.
    scene.viewAltitude = 100000.0;
    view->UpdateViewMatrices();
    const float farFromHigh = view->GetNearProjectionMatrixF()(2, 2);
    scene.viewAltitude = 0.0;
    view->UpdateViewMatrices();
    EXPECT_NE(view->GetNearProjectionMatrixF()(2, 2), farFromHigh);
    EXPECT_FALSE(view->IsProjectionDirty());
    view->FreezeFrustum(true);
    EXPECT_TRUE(view->IsFrustumFrozen());
    EXPECT_TRUE(view->GetFrozenPosition() == camera->GetPosition());
    EXPECT_TRUE(view->GetFrozenCorners()[4] == view->GetFrustum()->GetCorners()[4]);
}

} // namespace

namespace {

TEST(CameraViewTypes, DefaultFlightPathAndCommand)
{
    const zp::TFlightPath path;
    EXPECT_EQ(path.segmentCount, 1);
    EXPECT_EQ(path.keyframes, 0);
    for (int i = 0; i < zp::TFlightPath::KMaxSegments; ++i) {
        EXPECT_EQ(path.easing[i], 21) << i; // circular in-out
        EXPECT_EQ(path.splitTimes[i], 0.0);
        EXPECT_TRUE(path.positions[i] == V3());
        EXPECT_TRUE(path.orientations[i] == zp::Quat<double>(0, 0, 0, 1));
    }
    const zp::TCameraCommand command;
    EXPECT_EQ(command.kind, ICameraView::eIdle);
    EXPECT_EQ(ICameraView::eZoomAtScreenPoint, 11);
    EXPECT_EQ(ICameraView::eZoomAtWorldPoint, 12);
}

} // namespace

namespace {

// The default camera at (3.5, 0, 0) looks along -x with north (z) up and east (y) to the right,
// so pixels and points relate in closed form: with tv = tan 22.5 deg and th = tv * w / h for a
// centred focus, the ray through pixel (x, y) has the direction (-1, (2x / w - 1) th,
// (1 - 2y / h) tv), and a point (px, py, pz) shows at depth 3.5 - px.
class CameraViewClosedForm : public CameraViewTest
{
};

TEST_F(CameraViewClosedForm, ProjectionRaysAndPicks)
{
    Ready(800, 600);
    const double tv = std::tan(22.5 * KDeg), th = tv * 800.0 / 600.0;
    int hits = 0;
    struct Case
    {
        double x, y; // pixel
    };
    const Case cases[] = {{400, 300}, {0, 0},     {799.5, 599.5}, {100, 450}, {650, 120},
                          {400, 10},  {450, 320}, {300, 250},     {520, 380}};
    for (const Case& c : cases) {
        const V3 dir(-1.0, (2 * c.x / 800 - 1) * th, (1 - 2 * c.y / 600) * tv);
        // The point 1.7 units along the axis on that ray projects back to the pixel.
        const V3 point = V3(3.5, 0, 0) + dir * 1.7;
        bool inFront = false;
        const V2 p = view->WorldToScreen(point, &inFront);
        EXPECT_TRUE(inFront);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.x << "," << c.y;

        V3 n, f;
        view->GetRay(float(c.x), float(c.y), n, f);
        ExpectNear(n, V3(3.5, 0, 0) + dir * 1e-4, 1e-15, "near point");
        ExpectNear(f, V3(3.5, 0, 0) + dir * 100.0, 1e-11, "far point");

        // The ball: |C + s D| = 1 with C = (3.5, 0, 0): a s^2 + 2 b s + c = 0.
        const double a = dir.Dot(dir), b = -3.5, cc = 3.5 * 3.5 - 1;
        const double disc = b * b - a * cc;
        zp::TScenePick hit;
        const bool got = view->Pick(float(c.x), float(c.y), hit);
        EXPECT_EQ(got, disc >= 0) << c.x << "," << c.y;
        hits += got ? 1 : 0;
        if (got && disc >= 0) {
            ExpectNear(hit.point, V3(3.5, 0, 0) + dir * ((-b - std::sqrt(disc)) / a), 1e-12, "hit");
        }
    }
    EXPECT_EQ(hits, 4); // the centre and the three pixels near it see the ball
}

} // namespace
