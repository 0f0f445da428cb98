#pragma once

// Shared pieces of the visible-tile tests: a layer factory answering fixed heights, a scene core
// that picks the unit ball, a flight listener, and a fixture with a globe, a camera under it, a
// 1280 x 720 camera view over the renderer on the recording GL table and the view's per-camera
// record.

#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/CameraAmbrel.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Platform/Math/Geometry3D.h"

#include <memory>

namespace zptest {

using zp::CAmbrel;
using zp::CAmbrelDataCameraSpecific;
using zp::ICameraView;
using zp::int32;
using zp::int64;
using zp::uint64;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
using Q = zp::Quat<double>;
using U = zp::CameraUtils;

// The layer factory's heights: one box for every tile.
class FixedHeights : public zp::ITileLayerFactory
{
public:
    bool HasElevation() const override { return elevation; }
    bool GetAABox(uint64 tileId, int32& lower, int32& upper, int64& dataTile) override
    {
        lower = low;
        upper = high;
        dataTile = noData ? -1 : int64(tileId);
        return known;
    }
    bool elevation = true;
    int32 low = 32 * 100, high = 32 * 900;
    bool noData = false;
    bool known = true;
};

// Picks the unit ball.
class BallScene : public zp::ISceneCore, public zp::IPickedObject
{
public:
    bool Pick(const V3& rayNear, const V3& rayFar, zp::TScenePick& hit, ICameraView*) override
    {
        int32 count = 0;
        V3 hits[2];
        if (!zp::Geometry3D<double>::RayGlobeIntersect(rayNear, rayFar - rayNear, V3(), 1.0, count,
                                                       hits))
            return false;
        hit.point = hits[0];
        hit.object = this;
        return true;
    }
    zp::IPickedObject* GlobeUnder(const V3&) override { return this; }
    double GetViewAltitude(ICameraView*) override { return 0.0; }
    V3 GetCenter() const override { return V3(); }
    double GetRadius() const override { return 1.0; }
};

class Told : public zp::ICameraMovementEventCompletedCallback
{
public:
    void OnMovementCompleted() override { ++completed; }
    void OnMovementCancelled() override { ++cancelled; }
    int completed = 0;
    int cancelled = 0;
};

class CameraAmbrelTest : public CountingRendererTest
{
protected:
    void SetUp() override
    {
        CountingRendererTest::SetUp();
        clock.ms = 1000000;
        globe.reset(new CAmbrel(0));
        ASSERT_TRUE(globe->Init());
        camera = zp::make_shared<zp::Camera>(&clock);
        camera->SetParent(globe.get());
        view = new zp::C3DCameraView(camera);
        ASSERT_TRUE(view->SetViewportSize(1280, 720));
        view->AttachScene(&scene);
        // 3 radii above (lon 0, lat 0), looking straight down.
        camera->SetPosition(V3(3.0, 0.0, 0.0), false);
        camera->SetOrientation(U::NadirOrientationDegrees(0.0, 0.0), false);
        view->UpdateViewMatrices();
        EXPECT_EQ(globe->GetCameraData(view), nullptr); // no renderer yet
        globe->AttachRenderer(rnd, nullptr, view);
        data = globe->GetCameraData(view);
        ASSERT_NE(data, nullptr);
    }
    void Release() override
    {
        if (globe)
            globe->OnCameraViewErased(view);
        delete view;
        camera = zp::shared_ptr<zp::Camera>();
        globe.reset();
    }
    // The view's next frame at the clock's time.
    void Frame(int64 advanceMs)
    {
        clock.ms += advanceMs;
        view->Update();
    }

    ManualClock clock;
    BallScene scene;
    std::unique_ptr<CAmbrel> globe;
    zp::shared_ptr<zp::Camera> camera;
    zp::C3DCameraView* view = nullptr;
    CAmbrelDataCameraSpecific* data = nullptr;
};

} // namespace zptest
