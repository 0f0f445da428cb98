// The globe's per-camera record: tile enclosures, heights, tile renders, picks and hidden points,
// made through the globe for a real camera view; the globe-stepped camera movements run through
// the camera view's per-frame step.

#include "TileTestSupport.h"

#include "Ambrel/TileRender.h"

#include <cmath>
#include <vector>

namespace {

using namespace zptest;

TEST_F(CameraAmbrelTest, RecordIsTheViewsAndForwardsItsValues)
{
    EXPECT_EQ(globe->GetCameraData(view), data);
    EXPECT_EQ(globe->FindCameraView(data), view);
    EXPECT_EQ(data->GetCamera(), camera.get());
    EXPECT_EQ(data->GetRenderer(), rnd);
    EXPECT_EQ(data->GetMapOperations(), globe->GetRenderContainer(rnd)->mapOperations.get());
    EXPECT_NEAR(data->GetLevelSize(0), 13046.5868, 1e-3);
    EXPECT_NEAR(data->GetLevelSize(1), 13046.5868 / 2, 1e-3);
    EXPECT_EQ(data->GetLevelSize(18), 0.0f);
    data->SetLevel(12);
    data->SetAltitude(850.0f);
    EXPECT_EQ(globe->GetLevel(view), 12);
    EXPECT_EQ(globe->GetViewAltitude(view), 850.0);
    const zp::uint32* sizes = CAmbrelDataCameraSpecific::TileSizes();
    EXPECT_EQ(sizes[0], 192020480u);
    EXPECT_EQ(sizes[17], 1465u);
}

TEST_F(CameraAmbrelTest, TileRendersByIdFindOnlyMakesNothing)
{
    const uint64 id = qttools::MakeTileId(200, 150, 6);
    EXPECT_TRUE(data->GetOrCreateTileRender(id, true) == data->End());
    EXPECT_EQ(data->GetTileRenders().size(), 0u);
    auto entry = data->GetOrCreateTileRender(id, false);
    ASSERT_FALSE(entry == data->End());
    zp::shared_ptr<zp::CTileRender> render = entry->second;
    EXPECT_EQ(render->GetTileId(), id);
    qttools::TTileRect r;
    qttools::TileId64ToRect(CAmbrelDataCameraSpecific::TileSizes(), id, r);
    EXPECT_EQ(render->GetRect()[0], r.x0);
    EXPECT_EQ(render->GetRect()[3], r.y1);
    EXPECT_TRUE(data->GetOrCreateTileRender(id, false)->second == render);
    EXPECT_EQ(data->GetTileRenders().size(), 1u);
    EXPECT_TRUE(render->IsDirty()); // a new render draws its texture
    // Removed from the map, the render lives on while shared.
    data->RemoveTileRender(id);
    EXPECT_EQ(data->GetTileRenders().size(), 0u);
    EXPECT_EQ(render.use_count(), 1);
}

// Point counts and layout of the enclosures; a level-0 tile's coarse corners on the unit globe.
TEST_F(CameraAmbrelTest, TileEnclosures)
{
    auto heights = zp::make_shared<FixedHeights>();
    const struct
    {
        bool elevation;
        bool fine;
        int32 points;
    } cases[] = {{false, false, 5}, {true, false, 10}, {false, true, 16}, {true, true, 18}};
    const uint64 id = qttools::MakeTileId(3, 1, 0);
    qttools::TTileRect r;
    qttools::TileId64ToRect(CAmbrelDataCameraSpecific::TileSizes(), id, r);
    ASSERT_EQ(r.x1 - r.x0, 192020480);
    for (const auto& c : cases) {
        heights->elevation = c.elevation;
        data->SetLayerFactory(heights);
        double points[3 * CAmbrelDataCameraSpecific::KMaxEnclosurePoints];
        int32 mid = -1, count = -1;
        ASSERT_TRUE(data->GetTileEnclosure(id, points, mid, count, c.fine));
        EXPECT_EQ(count, c.points);
        EXPECT_EQ(mid, c.elevation ? (heights->low + heights->high) / 2 : 0);
        const double low = 1.0 + (c.elevation ? heights->low : 0) * CAmbrel::KHeightToRadius;
        const double high = 1.0 + heights->high * CAmbrel::KHeightToRadius;
        for (int32 k = 0; k < count; ++k) {
            const double expected = c.elevation && (k % 2) == 1 ? high : low;
            EXPECT_NEAR(V3(points[3 * k], points[3 * k + 1], points[3 * k + 2]).Length(), expected,
                        1e-12);
        }
        if (!c.fine) {
            // The centre (pair) last.
            const int32 last = c.elevation ? count - 2 : count - 1;
            const V3 centre = globe->GeoToCartesian(int32((double(r.x0) + r.x1) * 0.5),
                                                    int32((double(r.y0) + r.y1) * 0.5));
            EXPECT_NEAR(V3(points[3 * last], points[3 * last + 1], points[3 * last + 2])
                            .Distance(centre * low),
                        0.0, 1e-12);
        }
    }
    // Heights not known: the factory's answer; no data: the tile at height 0.
    heights->known = false;
    heights->noData = true;
    double points[3 * CAmbrelDataCameraSpecific::KMaxEnclosurePoints];
    int32 mid = 0, count = 0;
    EXPECT_FALSE(data->GetTileEnclosure(id, points, mid, count, false));
    EXPECT_EQ(mid, (heights->low + heights->high) / 2);
    EXPECT_NEAR(V3(points[3], points[4], points[5]).Length(), 1.0, 1e-12);
    EXPECT_EQ(data->GetTileMinHeight(id), heights->low);
    EXPECT_EQ(data->GetTileMidHeight(id), (heights->low + heights->high) / 2);
}

TEST_F(CameraAmbrelTest, RectanglesSeenFromAbove)
{
    // 0.05 radii above (0, 0): a rectangle under the camera and one 30 degrees east, outside
    // the view's side planes.
    camera->SetPosition(V3(1.05, 0.0, 0.0), false);
    view->UpdateViewMatrices();
    const int32 near[4] = {-3200000, -3200000, 3200000, 3200000};
    const int32 far[4] = {30 * 3200000, -3200000, 35 * 3200000, 3200000};
    for (bool elevation : {false, true}) {
        auto heights = zp::make_shared<FixedHeights>();
        heights->elevation = elevation;
        data->SetLayerFactory(heights);
        EXPECT_TRUE(data->IsRectVisible(0, near, view)) << elevation;
        EXPECT_FALSE(data->IsRectVisible(0, far, view)) << elevation;
    }
}

// 4% behind the surface under its pixel a point still counts as seen, 6% behind it does not;
// the sky hides nothing because nothing is there.
TEST_F(CameraAmbrelTest, PointsBehindTheSurface)
{
    const V3 eye = camera->GetPosition();
    const V3 surface = globe->GeoToCartesianDeg(2.0, 1.0);
    bool inFront = false;
    const V2 pixel = view->WorldToScreen(surface, &inFront);
    ASSERT_TRUE(inFront);
    const V3 picked = data->ScreenToWorld(zp::DoubleToInt32(pixel.x), zp::DoubleToInt32(pixel.y), view);
    const struct
    {
        double factor;
        bool visible;
    } cases[] = {{1.0, true}, {1.04, true}, {1.06, false}, {0.5, true}};
    for (const auto& c : cases) {
        const V3 point = eye + (picked - eye) * c.factor;
        EXPECT_EQ(data->IsPointVisible(pixel, point, view, eye), c.visible) << c.factor;
    }
    EXPECT_TRUE(data->ScreenToWorld(0, 0, view) == CAmbrelDataCameraSpecific::KNoHit);
    EXPECT_FALSE(data->IsPointVisible(V2(0, 0), surface, view, eye));
    // A ray that misses the ball (parallel beside it) finds nothing.
    V3 out;
    EXPECT_FALSE(data->IntersectRay(V3(3, 2, 0), V3(-3, 2, 0), out));
    EXPECT_TRUE(out == CAmbrelDataCameraSpecific::KNoHit);
    EXPECT_TRUE(data->IntersectRay(V3(3, 0, 0), V3(0, 0, 0), out));
    EXPECT_NEAR(out.x, 1.0, 1e-12);
}

// With terrain shown, a visible tile render's terrain is hit before the ball.
TEST_F(CameraAmbrelTest, TerrainPicksBeforeTheBall)
{
    auto heights = zp::make_shared<FixedHeights>();
    data->SetLayerFactory(heights);
    const uint64 id = qttools::MakeTileId(3, 1, 0); // lon 0..60, lat 0..60
    zp::shared_ptr<zp::CTileRender> render = data->GetOrCreateTileRender(id, false)->second;
    zp::CTileRender::THeights grid = zp::make_shared_array<int32>(65 * 65);
    for (int32 k = 0; k < 65 * 65; ++k)
        grid.get()[k] = 32 * 6371; // 6,371 m: 0.001 globe units up
    render->BuildMesh(grid, 64, 0);
    ASSERT_TRUE(render->HasTerrain());
    const V3 target = globe->GeoToCartesianDeg(20.0, 20.0);
    V3 out;
    EXPECT_TRUE(data->IntersectRay(target * 3.0, V3(), out));
    EXPECT_NEAR(out.Length(), 1.0, 1e-6); // not visible yet: the ball
    render->SetVisible(true);
    EXPECT_TRUE(data->IntersectRay(target * 3.0, V3(), out));
    // The flat facets of 0.94-degree cells lie up to 7e-5 inside the lifted sphere.
    EXPECT_GT(out.Length(), 1.0009);
    EXPECT_LE(out.Length(), 1.001 + 1e-6);
}

TEST_F(CameraAmbrelTest, RotationsEndThroughTheGlobe)
{
    // A negative duration is stored as 0: the next frame reaches the end and idles.
    Told told;
    view->RotateTo(V2(30.0, 40.0), -5, 3, &told);
    const Q end = camera->GetFlight().endOrientation;
    Frame(16);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_NEAR(camera->GetOrientation().w, end.w, 1e-12);
    EXPECT_NEAR(camera->GetOrientation().z, end.z, 1e-12);
    EXPECT_EQ(told.completed, 1);
    EXPECT_FALSE(data->HasStepFunction() && data->StepCamera());

    // Starting the step in mode 0 releases the previous step and answers false.
    view->RotateTo(V2(10.0, 20.0), 1000, 3, nullptr);
    Frame(500);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrient);
    EXPECT_TRUE(data->HasStepFunction());
    camera->SetFlightType(ICameraView::eIdle);
    EXPECT_FALSE(data->StepCamera());
    EXPECT_FALSE(data->HasStepFunction());
}

TEST_F(CameraAmbrelTest, ZoomEndsAtItsTarget)
{
    Told told;
    ASSERT_TRUE(view->ZoomTowardsPoint(1.5, V3(), 500, 3, &told));
    ASSERT_EQ(camera->GetFlightType(), ICameraView::eZoom);
    const V3 target = camera->GetFlight().endPosition;
    EXPECT_NEAR(target.Length(), 2.0, 1e-12); // half way down from 3 radii
    const double start = camera->GetPosition().Length();
    Frame(250);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eZoom);
    EXPECT_LT(camera->GetPosition().Length(), start);
    Frame(250);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_NEAR(camera->GetPosition().Distance(target), 0.0, 1e-9);
    EXPECT_EQ(told.completed, 1);
}

TEST_F(CameraAmbrelTest, CruiseMovesBySpeedAndTime)
{
    view->IncreaseCruiseSpeed(36.0); // km/h
    ASSERT_EQ(camera->GetFlightType(), ICameraView::eCruise);
    const V3 before = camera->GetPosition();
    Frame(100);
    EXPECT_NEAR(U::GlobeUnitsToMeters(camera->GetPosition().Distance(before)), 0.9999997, 1e-6);
    // The same time stamp moves nothing.
    const V3 now = camera->GetPosition();
    Frame(0);
    EXPECT_TRUE(camera->GetPosition() == now);
}

TEST_F(CameraAmbrelTest, FlyOverKeepsItsHeightAndSpeed)
{
    ASSERT_TRUE(view->StartFlyOverGeo(V2(24.75, 59.43), 500.0, 90.0, 36.0, 45.0));
    ASSERT_EQ(camera->GetFlightType(), ICameraView::eFlyOver);
    Frame(2000); // past the speed and height windows
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eFlyOver);
    EXPECT_NEAR(camera->GetAltitude(), 500.0, 1e-6);
    const V3 before = camera->GetPosition();
    Frame(100);
    EXPECT_NEAR(U::GlobeUnitsToMeters(camera->GetPosition().Distance(before)), 0.9999997, 1e-6);
    EXPECT_NEAR(camera->GetAltitude(), 500.0, 1e-6);
    // Heading east: the longitude grows, the latitude stays.
    const V2 a = U::CartesianToGeoDegrees(before), b = U::CartesianToGeoDegrees(camera->GetPosition());
    EXPECT_GT(b.x, a.x);
    EXPECT_NEAR(b.y, a.y, 1e-6);
    view->StopFlyOver();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
}

// A new height is reached through the rising (10) or falling (11) easing over its 1.5 s window.
TEST_F(CameraAmbrelTest, FlyOverHeightEasesUpAndDown)
{
    const struct
    {
        double height;
        zp::uint32 kind;
    } cases[] = {{1000.0, 10}, {300.0, 11}};
    for (const auto& c : cases) {
        ASSERT_TRUE(view->StartFlyOverGeo(V2(24.75, 59.43), 500.0, 90.0, 36.0, 45.0));
        Frame(2000);
        ASSERT_NEAR(camera->GetAltitude(), 500.0, 1e-6);
        ASSERT_TRUE(view->SetFlyOverHeight(c.height));
        Frame(16); // the new target starts its easing here, from 500 m
        EXPECT_NEAR(camera->GetAltitude(), 500.0, 1e-6) << c.height;
        Frame(750);
        const double p = zp::Camera::EaseOut(0.5, c.kind);
        EXPECT_NEAR(camera->GetAltitude(), 500.0 + (c.height - 500.0) * p, 1e-3) << c.height;
        EXPECT_NE(p, 0.5); // not the linear blend
        Frame(750);
        EXPECT_NEAR(camera->GetAltitude(), c.height, 1e-6) << c.height;
        view->StopFlyOver();
    }
}

// A held camera stays; the longest step cuts the move; the reference orbit looks at the
// camera's reference position from the orbit's distance, azimuth and elevation.
TEST_F(CameraAmbrelTest, FlyOverLockStepLimitAndReferenceOrbit)
{
    ASSERT_TRUE(view->StartFlyOverGeo(V2(24.75, 59.43), 500.0, 90.0, 36.0, 45.0));
    Frame(2000);
    V3 before = camera->GetPosition();
    camera->GetFlight().locked = true;
    Frame(100);
    EXPECT_TRUE(camera->GetPosition() == before);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eFlyOver);
    camera->GetFlight().locked = false;

    data->SetFlyOverMaxStep(0.5);
    before = camera->GetPosition();
    Frame(100); // 36 km/h would be 1 m
    EXPECT_NEAR(U::GlobeUnitsToMeters(camera->GetPosition().Distance(before)), 0.5, 1e-6);
    data->SetFlyOverMaxStep(0.0);

    const V3 target = U::GeoToUnitVectorDegrees(24.8, 59.4);
    ASSERT_TRUE(camera->SetReferencePosition(target));
    view->EnableReferenceOrbit();
    ASSERT_TRUE(view->SetOrbitDistance(1000.0));
    ASSERT_TRUE(view->SetOrbitElevation(30.0));
    ASSERT_TRUE(view->SetOrbitAzimuth(90.0));
    Frame(16);
    const V3 at = camera->GetPosition();
    EXPECT_NEAR(U::GlobeUnitsToMeters(at.Distance(target)), 1000.0, 1e-6);
    EXPECT_NEAR(camera->GetAltitude(), 500.0, 1.0); // 1,000 m x sin 30 degrees
    V3 towards = target - at;
    towards.Normalize();
    EXPECT_NEAR(camera->GetDirection().Dot(towards), 1.0, 1e-9);
    // Azimuth 90: looking east, so the camera stands west of the target.
    EXPECT_LT(U::CartesianToGeoDegrees(at).x, 24.8);
    view->StopFlyOver();
}

TEST_F(CameraAmbrelTest, PathFlightsAlwaysEnd)
{
    const struct
    {
        int32 durationMs;
        std::vector<int64> steps; // ms before each frame
        int framesToIdle;
    } cases[] = {
        {0, {16}, 1},
        {1000, {0, 600, 600}, 3}, // frames at 0, 600 and 1,200 ms
    };
    for (const auto& c : cases) {
        Told told;
        view->FlyTo(V2(24.0, 59.0), V2(45.0, 0.0), c.durationMs, 5000.0, &told, nullptr);
        ASSERT_EQ(camera->GetFlightType(), ICameraView::ePath);
        const V3 target = camera->GetFlight().endPosition;
        int frames = 0;
        for (int64 step : c.steps) {
            Frame(step);
            ++frames;
            if (camera->GetFlightType() == ICameraView::eIdle)
                break;
        }
        EXPECT_EQ(frames, c.framesToIdle) << c.durationMs;
        EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
        EXPECT_NEAR(camera->GetPosition().Distance(target), 0.0, 1e-12);
        EXPECT_EQ(told.completed, 1);
    }
}

TEST_F(CameraAmbrelTest, StopFlightShowsThePathsEndNextFrame)
{
    Told told;
    view->FlyTo(V2(24.0, 59.0), V2(45.0, 0.0), 5000, 5000.0, &told, nullptr);
    const V3 target = camera->GetFlight().endPosition;
    Frame(100);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::ePath);
    EXPECT_GT(camera->GetPosition().Distance(target), 1e-3);
    view->StopFlight(true);
    EXPECT_EQ(told.completed, 0);
    Frame(16);
    EXPECT_NEAR(camera->GetPosition().Distance(target), 0.0, 1e-12);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(told.completed, 1);
}

TEST_F(CameraAmbrelTest, OrbitsEndAtTheirEndPose)
{
    // Around a pivot on the ground under the camera.
    const V3 pivot(1.0, 0.0, 0.0);
    ASSERT_TRUE(view->Orbit(V3(1, 0, 0), pivot, V3(90.0, 0.0, 0.0), 400, 3, nullptr, true));
    Frame(200);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrbit);
    Frame(200);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_NEAR(camera->GetPosition().Distance(V3(3, 0, 0)), 0.0, 1e-9);

    // Around a target: ends when its progress reaches 1, at the placement it computed.
    ASSERT_TRUE(view->OrbitAround(globe->GeoToCartesianDeg(0.5, 0.5), V3(),
                                  V3(90.0, 45.0, 20000.0), zp::Vec2<int32>(0, 0), 1000, 3,
                                  nullptr));
    ASSERT_EQ(camera->GetFlightType(), ICameraView::eOrbitCamera);
    const V3 end = camera->GetFlight().endPosition;
    Frame(500);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrbitCamera);
    Frame(500);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_NEAR(camera->GetPosition().Distance(end), 0.0, 1e-12);
}

} // namespace
