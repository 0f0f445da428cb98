// The camera view's flights: ending them, the command queue, waits, cruise speed, immediate
// rotations, the change queries and the per-frame step of the camera's own flight kinds.

#include "../Platform/Utils/PlatformFixture.h"
#include "CameraViewTestSupport.h"

#include <cmath>

namespace {

using zp::ICameraView;
using zp::int32;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
using Q = zp::Quat<double>;
using U = zp::CameraUtils;

class Told : public zp::ICameraMovementEventCompletedCallback
{
public:
    void OnMovementCompleted() override { ++completed; }
    void OnMovementCancelled() override { ++cancelled; }
    int completed = 0;
    int cancelled = 0;
};

class CameraViewFlight : public zptest::PlatformTest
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
    zp::TCameraCommand Command(int32 kind, int32 durationMs)
    {
        zp::TCameraCommand c;
        c.kind = kind;
        c.durationMs = durationMs;
        return c;
    }
    zptest::ManualClock clock;
    zp::shared_ptr<zp::Camera> camera;
    zptest::TestCameraView* view = nullptr;
};

TEST_F(CameraViewFlight, QueueRunsAndCompletes)
{
    // A single wait: started, and the queue being empty, completed in the same call.
    Told sequence;
    view->Wait(500, &sequence);
    view->EnqueueCommand(Command(ICameraView::eWait, 1000));
    EXPECT_TRUE(view->RunNextCommand());
    EXPECT_EQ(sequence.completed, 1);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);

    // An empty queue completes the running flight.
    Told again;
    view->Wait(500, &again);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eWait);
    view->RunNextCommand();
    EXPECT_EQ(again.completed, 1);

    // Unknown kinds are dropped; the ones after them still run.
    EXPECT_EQ(view->EnqueueCommand(Command(777, 0)), 1);
    EXPECT_EQ(view->EnqueueCommand(Command(ICameraView::eWait, 100)), 2);
    EXPECT_EQ(view->EnqueueCommand(Command(ICameraView::eWait, 100)), 3);
    view->RunNextCommand();
    EXPECT_EQ(view->GetCommandCount(), 2u);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    view->RunNextCommand();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eWait);
    EXPECT_TRUE(view->HasQueuedFlight());
    // The wait runs out in the per-frame step, which runs the last command and completes.
    clock.Advance(100);
    view->Update();
    EXPECT_EQ(view->GetCommandCount(), 0u);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
}

TEST_F(CameraViewFlight, ChangedWithin)
{
    EXPECT_FALSE(view->HasChangedWithin(-1));
    view->Wait(1000, nullptr);
    EXPECT_TRUE(view->HasChangedWithin(-1));
    view->CancelFlight();
    EXPECT_FALSE(view->HasChangedWithin(-1));
    clock.Advance(100000);
    EXPECT_FALSE(view->HasChangedWithin(150));
    camera->SetPosition(V3(3.0, 0.0, 0.0));
    clock.Advance(149);
    EXPECT_TRUE(view->HasChangedWithin(150));
    clock.Advance(1);
    EXPECT_FALSE(view->HasChangedWithin(150));
    view->MarkChanged();
    EXPECT_TRUE(view->ConsumeChanged(true, 150) == false);
    EXPECT_FALSE(view->IsChanged());
}

TEST_F(CameraViewFlight, CruiseSpeedSteps)
{
    struct Case
    {
        double from, amount;
        bool increase;
        double expected;
    };
    const Case cases[] = {{0.0, 0.0, true, 100.0},    {50.0, 0.0, true, 55.0},
                          {-50.0, 0.0, true, -45.0},  {0.05, 0.0, true, 100.0},
                          {0.0, 0.0, false, -100.0},  {50.0, 0.0, false, 45.0},
                          {10.0, 30.0, true, 40.0},   {10.0, 30.0, false, -20.0}};
    for (const Case& k : cases) {
        view->StopCruise();
        if (k.from > 0.0)
            view->IncreaseCruiseSpeed(k.from);
        else if (k.from < 0.0)
            view->DecreaseCruiseSpeed(-k.from);
        const double speed =
            k.increase ? view->IncreaseCruiseSpeed(k.amount) : view->DecreaseCruiseSpeed(k.amount);
        EXPECT_NEAR(speed, k.expected, 1e-12) << k.from;
        EXPECT_TRUE(view->IsCruising());
        EXPECT_TRUE(view->IsMoving());
    }
    view->StopCruise();
    view->IncreaseCruiseSpeed(10.0);
    EXPECT_EQ(view->DecreaseCruiseSpeed(10.0), 0.0);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_FALSE(view->IsMoving());
    camera->SetFlightType(ICameraView::eAttached); // following an object
    EXPECT_TRUE(view->IsMoving());
    camera->SetFlightType(ICameraView::eIdle);
}

TEST_F(CameraViewFlight, RotateToStoresItsEnd)
{
    Told told;
    view->RotateTo(V2(30.0, 40.0), -5, -3, &told);
    const zp::TCameraFlight& f = camera->GetFlight();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrient);
    EXPECT_EQ(f.durationMs, 0);
    EXPECT_EQ(static_cast<int32>(f.easing), -3);
    EXPECT_TRUE(f.endPosition == camera->GetPosition());
    const V2 geo = camera->GetGeoPosition(false);
    const Q end = U::NadirOrientationDegrees(geo.x, geo.y, 30.0, 40.0);
    EXPECT_NEAR(f.endOrientation.w, end.w, 1e-15);
    EXPECT_NEAR(f.endOrientation.x, end.x, 1e-15);
    // Without a globe stepper the step produces no frame and nothing breaks.
    view->Update();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eOrient);
    EXPECT_TRUE(view->IsChanged());
    view->CancelFlight();
    EXPECT_EQ(told.cancelled, 1);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
}

TEST_F(CameraViewFlight, ImmediateRotations)
{
    struct Case
    {
        void (zptest::TestCameraView::*turn)(double);
        V3 axis; // in the camera's own frame, except for the vertical turn
        bool vertical;
    };
    const Case cases[] = {{&zptest::TestCameraView::Yaw, V3(0, 1, 0), false},
                          {&zptest::TestCameraView::Pitch, V3(1, 0, 0), false},
                          {&zptest::TestCameraView::Roll, V3(0, 0, -1), false},
                          {&zptest::TestCameraView::RotateAroundVertical, V3(), true}};
    for (const Case& k : cases) {
        camera->SetOrientation(U::NadirOrientationDegrees(0.0, 0.0), true);
        const Q before = camera->GetOrientation();
        (view->*k.turn)(0.3);
        Q r;
        if (k.vertical) {
            V3 up = camera->GetPosition();
            up.Normalize();
            r.FromAxisAngle(-0.3, up);
            r = r * before;
        } else {
            r.FromAxisAngle(-0.3, k.axis);
            r = before * r;
        }
        const Q after = camera->GetOrientation();
        EXPECT_NEAR(std::fabs(after.Dot(r)), 1.0, 1e-12);
    }
    EXPECT_EQ(view->GetRotationStep(), 0.005);
}

TEST_F(CameraViewFlight, UpdateRunsACameraFlightToItsEnd)
{
    Told told;
    camera->FlyToPoint(U::GeoToUnitVectorDegrees(13.4, 52.5), V3(0.0, 0.0, 2000.0), 1000.0,
                       &told, 17);
    EXPECT_TRUE(view->IsFlying());
    const V3 end = camera->GetFlight().endPosition;
    int frames = 0;
    while (camera->GetFlightType() != ICameraView::eIdle && frames < 100) {
        clock.Advance(16);
        view->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 63);
    EXPECT_FALSE(view->IsFlying());
    EXPECT_EQ(told.completed, 1);
    EXPECT_LT((camera->GetPosition() - end).Length(), 1e-12);
    // A straight flight asked in its first millisecond has no frame yet and keeps running.
    camera->FlyStraightTo(V3(2.0, 0.0, 0.0), 100.0, &told, 0);
    view->Update();
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eCameraFlightStraight);
    clock.Advance(100);
    view->Update();
    EXPECT_EQ(told.completed, 2);
    EXPECT_LT((camera->GetPosition() - V3(2.0, 0.0, 0.0)).Length(), 1e-12);
}

TEST_F(CameraViewFlight, FinishFlightTellsOrDrops)
{
    struct Case
    {
        bool completed, drop;
        int expectCompleted, expectCancelled;
    };
    for (const Case& k : {Case{true, false, 1, 0}, Case{false, false, 0, 1},
                          Case{false, true, 0, 0}}) {
        Told told;
        view->Wait(100, &told);
        view->EnqueueCommand(Command(ICameraView::eWait, 10));
        view->FinishFlight(k.completed, k.drop, false);
        EXPECT_EQ(told.completed, k.expectCompleted);
        EXPECT_EQ(told.cancelled, k.expectCancelled);
        EXPECT_EQ(view->GetCommandCount(), 0u);
        EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
        EXPECT_EQ(camera->GetFlight().lastProgress, 1.0);
    }
    // A new view on a camera in flight ends that flight untold.
    Told told;
    camera->FlyStraightTo(V3(2.0, 0.0, 0.0), 100.0, &told, 0);
    zptest::TestCameraView second(camera);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(told.completed + told.cancelled, 0);
}

TEST_F(CameraViewFlight, FlyToRectStartsAnArcFlight)
{
    Told told;
    EXPECT_TRUE(view->FlyToRect(V2(10.0, 40.0), V2(12.0, 42.0), 5.0e6, 1000, &told, 12));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eCameraFlight);
    EXPECT_EQ(camera->GetFlight().viewAtTarget.z, 5.0e6);
    EXPECT_EQ(camera->GetCompletionCallback(), &told);
    EXPECT_TRUE(view->FlyToRect(V2(10.0, 40.0), V2(12.0, 42.0), 0.0, 0, &told, 12));
    EXPECT_EQ(told.completed, 1);
}

} // namespace

namespace {

TEST_F(CameraViewFlight, ScreenZoomCommandAndFlightTarget)
{
    zptest::UnitBallScene scene;
    camera->SetPosition(V3(1.0 + 100000.0 / zp::KGlobeRadiusMeters, 0.0, 0.0), false);
    camera->SetOrientation(U::NadirOrientationDegrees(0.0, 0.0), true);
    ASSERT_TRUE(view->SetViewportSize(800, 600));
    view->AttachScene(&scene);
    view->UpdateViewMatrices();
    zp::TCameraCommand zoom = Command(11, 0);
    zoom.zoomFactor = 1.5;
    zoom.screenX = 400;
    zoom.screenY = 300;
    view->EnqueueCommand(zoom);
    view->RunNextCommand();
    EXPECT_NEAR(camera->GetAltitude(), 50000.0, 1e-3);
    EXPECT_EQ(camera->GetFlight().zoomScreenX, 400);

    V3 target;
    float duration = 0.0f;
    EXPECT_FALSE(view->GetFlightTarget(target, duration));
    camera->FlyToPoint(U::GeoToUnitVectorDegrees(1.0, 1.0), V3(0, 0, 1000.0), 800.0, nullptr, 0);
    EXPECT_TRUE(view->GetFlightTarget(target, duration));
    EXPECT_EQ(duration, 800.0f);
    EXPECT_TRUE(target == camera->GetFlight().endPosition);
}

} // namespace
