// The globe object: coordinate conversions, level tables, configuration, camera queries, the
// per-renderer records and the online permission seam.

#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/MapOperations.h"
#include "Ambrel/Scene/Camera.h"
#include "Ambrel/StyleContainer.h"

#include <cmath>
#include <cstdint>

namespace {

using zp::CAmbrel;
using V3 = zp::Vec3<double>;

zp::ICameraView* View(std::uintptr_t n)
{
    return reinterpret_cast<zp::ICameraView*>(n * 64); // keys only, never called
}

class GlobeTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        globe.reset(new CAmbrel(0));
        ASSERT_TRUE(globe->Init());
    }
    void TearDown() override
    {
        globe.reset();
        PlatformTest::TearDown();
    }
    std::unique_ptr<CAmbrel> globe;
};

TEST_F(GlobeTest, GeographicPointsOnTheUnitGlobe)
{
    const struct
    {
        double lon, lat;
        V3 point;
    } cases[] = {
        {0, 0, V3(1, 0, 0)},   {90, 0, V3(0, 1, 0)},   {180, 0, V3(-1, 0, 0)},
        {0, 90, V3(0, 0, 1)},  {77, 90, V3(0, 0, 1)},  {-150, 90, V3(0, 0, 1)},
        {0, -90, V3(0, 0, -1)}, {-90, 0, V3(0, -1, 0)},
    };
    for (const auto& c : cases) {
        const V3 p = globe->GeoToCartesianDeg(c.lon, c.lat);
        EXPECT_NEAR(p.x, c.point.x, 1e-12) << c.lon << "," << c.lat;
        EXPECT_NEAR(p.y, c.point.y, 1e-12) << c.lon << "," << c.lat;
        EXPECT_NEAR(p.z, c.point.z, 1e-12) << c.lon << "," << c.lat;
        const V3 q = globe->GeoToCartesian(zp::int32(c.lon * 3200000), zp::int32(c.lat * 3200000));
        EXPECT_NEAR(q.Distance(p), 0.0, 1e-12);
    }
}

TEST_F(GlobeTest, IntegerRoundTripWithinOneUnit)
{
    CAmbrel offset(1, nullptr, V3(0.5, -2, 3), 2.5);
    ASSERT_TRUE(offset.Init());
    const zp::int32 points[][2] = {{0, 0},           {1, 1},           {-1, -1},
                                   {575999999, 0},   {-575999999, 5},  {123456789, 98765432},
                                   {-400000000, -287999999}, {31999, 287000000}};
    for (const CAmbrel* g : {globe.get(), &offset})
        for (const auto& p : points) {
            const zp::Vec2<zp::int32> back = g->CartesianToGeo(g->GeoToCartesian(p[0], p[1]));
            EXPECT_LE(std::abs(back.x - p[0]), 1) << p[0] << "," << p[1];
            EXPECT_LE(std::abs(back.y - p[1]), 1) << p[0] << "," << p[1];
        }
}

TEST_F(GlobeTest, HeightsLiftPointsByTheirShareOfTheRadius)
{
    // 6,371,000 m x 32 height units lift a point by one radius.
    const V3 p = globe->GeoToCartesian(0, 0, 6371000 * 32 / 2);
    EXPECT_NEAR(p.x, 1.5, 1e-9);
    V3 out;
    EXPECT_EQ(globe->GeoToWorldOnTerrain(nullptr, 90.0, 0.0, out, 0), 0.0);
    EXPECT_NEAR(out.Distance(V3(0, 1, 0)), 0.0, 1e-12);
}

TEST_F(GlobeTest, LevelToDistance)
{
    const struct
    {
        float level;
        bool fine;
        double distance;
    } cases[] = {{17.0f, false, 100},       {16.5f, false, 150},  {16.0f, false, 200},
                 {18.0f, false, 100},       {25.5f, false, 100},  {-1.0f, false, 13107200},
                 {-0.5f, false, 13107200},  {0.0f, false, 13107200}, {13.75f, false, 1000},
                 {20.0f, true, 12},         {19.5f, true, 18},    {21.0f, true, 12},
                 {0.0f, true, 12582912}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(globe->LevelToDistance(c.level, c.fine), c.distance)
            << c.level << (c.fine ? " fine" : " coarse");
    EXPECT_DOUBLE_EQ(globe->GetLevelValue(16.5), 150.0);
}

TEST_F(GlobeTest, DistanceToLevel)
{
    const struct
    {
        double distance;
        bool fine;
        float level;
    } cases[] = {{100, false, 17},    {150, false, 16.5f}, {1000, false, 13.75f},
                 {200, false, 16},    {50, false, 17},     {2e7, false, 0},
                 {13107200, false, 0}, {12, true, 20},     {6, true, 20},
                 {18, true, 19.5f},   {2e7, true, 0},      {12582912, true, 0}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(globe->DistanceToLevel(c.distance, c.fine), c.level)
            << c.distance << (c.fine ? " fine" : " coarse");
}

TEST_F(GlobeTest, LevelScaleRebuildsBothTables)
{
    globe->SetLevelScale(2.0f);
    EXPECT_DOUBLE_EQ(globe->LevelToDistance(17.0f, false), 200.0);
    EXPECT_DOUBLE_EQ(globe->LevelToDistance(20.0f, true), 24.0);
    EXPECT_FLOAT_EQ(globe->DistanceToLevel(300.0, false), 16.5f);
}

TEST_F(GlobeTest, LevelRanges)
{
    const struct
    {
        bool fine;
        float maximum;
    } cases[] = {{false, 17.0f}, {true, 20.0f}};
    for (const auto& c : cases) {
        zp::int32 minimum = -5;
        float maximum = -5.0f;
        globe->GetLevelRange(minimum, maximum, c.fine);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, c.maximum);
    }
}

TEST_F(GlobeTest, DirectionTableHoldsThirtySevenUnitVectors)
{
    const V3* d = globe->GetDirections();
    EXPECT_EQ(d[0].z, 1.0);
    for (int i = 0; i < CAmbrel::KDirections; ++i)
        EXPECT_NEAR(d[i].Length(), 1.0, 1e-6) << i;
    // Ring 3 has c = 1: its entries lie in the x-z plane.
    EXPECT_NEAR(d[36].y, 0.0, 1e-12);
}

TEST_F(GlobeTest, ConfigureReadsCentreAndRadius)
{
    zp::CStyleContainer node;
    ASSERT_TRUE(node.SetDoubleValue(41, 1.5));
    ASSERT_TRUE(node.SetDoubleValue(43, -2.0));
    ASSERT_TRUE(node.SetDoubleValue(12, 3.0));
    EXPECT_TRUE(globe->Configure(&node, 1.0f, 0.0));
    EXPECT_EQ(globe->GetCenter(), V3(1.5, 0.0, -2.0));
    EXPECT_EQ(globe->GetRadius(), 3.0);
    V3 centre;
    double radius = 0;
    globe->GetGlobeCenterAndRadius(centre, radius);
    EXPECT_EQ(centre, V3(1.5, 0.0, -2.0));
    EXPECT_EQ(radius, 3.0);
    EXPECT_TRUE(globe->Configure(nullptr, 1.0f, 0.0));
}

TEST_F(GlobeTest, CameraQueries)
{
    zp::Camera camera;
    ASSERT_TRUE(camera.SetPosition(V3(0, 0, 2)));
    EXPECT_DOUBLE_EQ(globe->GetAltitudeOf(camera), 1.0);
    const struct
    {
        V3 point;
        bool facing;
    } cases[] = {{V3(0, 0, 1), true}, {V3(0, 0, -1), false}, {V3(1, 0, 0), false},
                 {V3(0.8, 0, 0.6), true}};
    for (const auto& c : cases)
        EXPECT_EQ(globe->IsFacingCamera(c.point, camera), c.facing) << c.point.x << "," << c.point.z;
    // Straight above the equator: latitude 0, factor 1; above 60 degrees north: 0.5.
    ASSERT_TRUE(camera.SetPosition(V3(3, 0, 0)));
    EXPECT_NEAR(globe->UpdateLatitudeFactor(camera), 1.0, 1e-6);
    ASSERT_TRUE(camera.SetPosition(globe->GeoToCartesianDeg(10.0, 60.0) * 2.0));
    EXPECT_NEAR(globe->UpdateLatitudeFactor(camera), 0.5, 1e-6);
    EXPECT_NEAR(globe->GetLatitudeFactor(), 0.5f, 1e-6);
}

TEST_F(GlobeTest, OnlineOnlyWhenThePermissionSaysSo)
{
    EXPECT_FALSE(globe->IsOnlineAllowed()); // no controller yet: offline
    bool allowed = true;
    globe->SetOnlinePermission(zp::function<bool>([&allowed] { return allowed; }));
    EXPECT_TRUE(globe->IsOnlineAllowed());
    allowed = false;
    EXPECT_FALSE(globe->IsOnlineAllowed());
}

class GlobeRendererTest : public zptest::CountingRendererTest
{
protected:
    void SetUp() override
    {
        CountingRendererTest::SetUp();
        globe.reset(new CAmbrel(0));
        ASSERT_TRUE(globe->Init());
        globe->SetPoolClock(&clock);
    }
    void Release() override { globe.reset(); }
    zptest::ManualClock clock;
    std::unique_ptr<CAmbrel> globe;
};

TEST_F(GlobeRendererTest, LastViewOfARendererDropsItsRecord)
{
    zptest::CountingRenderer second(gl.Table());
    ASSERT_TRUE(second.Init(renderer::TContextPredicate([] { return true; })));

    globe->AttachRenderer(rnd, nullptr, View(1));
    globe->AttachRenderer(rnd, nullptr, View(2));
    globe->AttachRenderer(&second, nullptr, View(3));
    ASSERT_EQ(globe->GetRenderContainerCount(), 2u);
    zp::RenderContainer* first = globe->GetRenderContainer(rnd);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->pool);
    EXPECT_EQ(first->pool->GetRenderer(), rnd); // one pool per renderer
    EXPECT_EQ(globe->GetRenderContainer(&second)->pool->GetRenderer(), &second);
    EXPECT_EQ(globe->GetRenderContainerOf(View(2)), first);
    EXPECT_EQ(rnd->registered, 1);
    // The map operations over the record's pool, margin points creator and map texture;
    // members whose subsystems have not landed stay empty.
    ASSERT_TRUE(first->mapOperations);
    EXPECT_EQ(first->mapOperations->GetFBOPool(), first->pool.get());
    EXPECT_EQ(first->mapOperations->GetMapTexture(), first->mapTexture.get());
    EXPECT_EQ(first->mapOperations->GetMarginPointsCreator(), first->marginPoints.get());
    EXPECT_TRUE(first->mapTexture);
    EXPECT_FALSE(first->atmosphere);
    EXPECT_TRUE(first->marginPoints);

    first->pool->AcquireFramebuffer(256, 256, renderer::EClr_RGBA32_8_8_8_8, 0);
    globe->OnCameraViewErased(View(1)); // one of two views: the record stays
    EXPECT_EQ(globe->GetRenderContainer(rnd), first);
    EXPECT_EQ(rnd->Deletions(), 0);
    globe->OnCameraViewErased(View(2)); // the last view: the record and its pool go
    EXPECT_EQ(globe->GetRenderContainer(rnd), nullptr);
    EXPECT_EQ(rnd->unregistered, 1);
    EXPECT_EQ(rnd->Deletions(), 2);
    EXPECT_EQ(second.Deletions(), 0); // the other renderer's objects are not touched
    EXPECT_EQ(globe->GetRenderContainerCount(), 1u);
    globe->OnCameraViewErased(View(9)); // never drawn: nothing
    EXPECT_EQ(globe->GetRenderContainerCount(), 1u);
    globe.reset(); // before the second renderer goes
}

TEST_F(GlobeRendererTest, ReattachingAViewMovesItToTheNewRenderer)
{
    zptest::CountingRenderer second(gl.Table());
    ASSERT_TRUE(second.Init(renderer::TContextPredicate([] { return true; })));
    globe->AttachRenderer(rnd, nullptr, View(1));
    globe->AttachRenderer(&second, nullptr, View(1));
    EXPECT_EQ(globe->GetRenderContainerOf(View(1)), globe->GetRenderContainer(&second));
    globe.reset();
}

TEST_F(GlobeRendererTest, UpdateTrimsTheViewsPoolOncePerFrame)
{
    clock.ms = 50000;
    EXPECT_TRUE(globe->Update(View(1), nullptr, nullptr)); // no renderer yet: nothing to trim
    globe->AttachRenderer(rnd, nullptr, View(1));
    EXPECT_TRUE(globe->Update(View(1), nullptr, nullptr));
    EXPECT_EQ(globe->GetRenderContainer(rnd)->pool->GetLastTrimTime(), 50000);
    clock.ms = 56000;
    EXPECT_TRUE(globe->Update(View(1), nullptr, nullptr));
    EXPECT_EQ(globe->GetRenderContainer(rnd)->pool->GetLastTrimTime(), 56000);
    EXPECT_TRUE(globe->Draw(rnd, View(1), nullptr));
    EXPECT_TRUE(globe->DrawLate(rnd, View(1), nullptr));
}

} // namespace
