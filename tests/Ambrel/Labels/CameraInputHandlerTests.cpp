// The camera input handler over a camera view of the unit-ball scene: the master touch switch,
// tap zooms, the swipe's quiet time after key moves, the shove's tilt limits, a drag that keeps
// the grabbed point under the finger, the arrow keys, free-flight keys and the wheel's rate
// limit and runs.

#include "../../Platform/Utils/PlatformFixture.h"

#include "../CameraViewTestSupport.h"
#include "TouchTestSupport.h"

#include "Ambrel/Labels/CameraInputHandler.h"

#include <cmath>

namespace {

using zp::CCameraInputHandler;
using zp::TouchPoint;
using V3 = zp::Vec3<double>;
using H = CCameraInputHandler;
constexpr double KDeg = 0.017453292519943295;
constexpr int W = 800, Hgt = 600;

class CameraInputTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        camera = MakeCamera(1.6);
        view = zp::make_shared<zp::C3DCameraView>(camera);
        ASSERT_TRUE(view->SetViewportSize(W, Hgt));
        view->AttachScene(&scene);
        view->UpdateViewMatrices();
        owned = new CCameraInputHandler;
        owned->Init(float(W), float(Hgt), nullptr, camera.get(), view,
                    zp::shared_ptr<zp::CTouchController>(), nullptr,
                    zp::shared_ptr<zp::NCLabeller>());
    }
    void TearDown() override
    {
        // The handler's key table and history live on the core's heap: gone before it is.
        delete owned;
        view = zp::shared_ptr<zp::C3DCameraView>();
        camera = zp::shared_ptr<zp::Camera>();
        PlatformTest::TearDown();
    }
    // A camera on the x axis, distance from the centre in globe units, looking straight down.
    zp::shared_ptr<zp::Camera> MakeCamera(double distance)
    {
        auto c = zp::make_shared<zp::Camera>(&clock);
        c->SetParent(&globe);
        c->SetPosition(V3(distance, 0, 0), false);
        c->SetHeadingTilt(0.0, 0.0, false);
        return c;
    }
    double AngleFromStart(const V3& start) const
    {
        const V3 p = camera->GetPosition();
        return std::acos(std::fmin(1.0, p.Dot(start) / (p.Length() * start.Length()))) / KDeg;
    }

    zptest::ManualClock clock;
    zptest::TestGlobe globe;
    zptest::UnitBallScene scene;
    zp::shared_ptr<zp::Camera> camera;
    zp::shared_ptr<zp::C3DCameraView> view;
    CCameraInputHandler* owned = nullptr;
    CCameraInputHandler& handler() { return *owned; }
};

TEST(CameraInputNames, InputFunctionNames)
{
    const struct
    {
        zp::int32 value;
        const char* name;
    } cases[] = {
        {0, "eNoInputFunction"},        {3, "eOnDoubleTouch"},      {6, "eOnMove"},
        {15, "eOnTouchShove"},          {16, "eLastInputFunction"}, {17, "inputFunctionOutOfRange"},
        {-1, "inputFunctionOutOfRange"}};
    for (const auto& c : cases)
        EXPECT_STREQ(H::InputFunctionName(c.value), c.name) << c.value;
    EXPECT_EQ(H::FunctionBit(H::eOnTouch), 0x100u);
    EXPECT_EQ(H::FunctionBit(H::eOnTouchShove), 0x400000u);
}

TEST_F(CameraInputTest, MasterBitOffLetsNoGestureThrough)
{
    view->UpdateInteractionFlags(zp::uint32(zp::C3DCameraView::KTouchMaster), false);
    const V3 start = camera->GetPosition();
    // As the touch controller calls it.
    zp::ITouchControllerObserver* observer = &handler();
    observer->OnDoubleTouch(TouchPoint{400, 300});
    observer->OnMove(TouchPoint{400, 300}, TouchPoint{400, 300}, TouchPoint{450, 300});
    observer->OnSwipe(100, 0, 200.0);
    observer->OnLongDown(TouchPoint{400, 300});
    observer->OnTouchMove(TouchPoint{400, 300}, TouchPoint{400, 330}, TouchPoint{400, 330});
    observer->OnTouchMove(TouchPoint{400, 330}, TouchPoint{400, 360}, TouchPoint{400, 360});
    observer->OnPinchSwipe(TouchPoint{400, 300}, 1.0, 0.0);
    observer->OnShove(0.0, TouchPoint{400, 300}, TouchPoint{400, 400}, TouchPoint{400, 300});
    zp::int32 function = -2;
    EXPECT_STREQ(handler().GetInputFunction(function), "eNoInputFunction");
    EXPECT_EQ(function, 0);
    EXPECT_EQ(camera->GetFlightType(), 0);
    EXPECT_EQ(camera->GetPosition().Distance(start), 0.0);

    EXPECT_EQ(handler().GetZoomCount(), 0u);
    view->UpdateInteractionFlags(zp::uint32(zp::C3DCameraView::KTouchMaster), true);
    observer->OnDoubleTouch(TouchPoint{400, 300});
    EXPECT_STREQ(handler().GetInputFunction(function), "eOnDoubleTouch");
    EXPECT_NE(camera->GetFlightType(), 0);
}

TEST_F(CameraInputTest, DoubleTapZoomsTowardsThePickedPointWhenClose)
{
    const struct
    {
        double distance; // camera distance from the centre, globe units
        bool towardsPoint;
    } cases[] = {{1.05, true}, {1.6, false}};
    for (const auto& c : cases) {
        camera->SetPosition(V3(c.distance, 0, 0), false);
        camera->SetHeadingTilt(0.0, 0.0, false);
        view->UpdateViewMatrices();
        const TouchPoint p{420, 330};
        zp::TScenePick hit;
        ASSERT_TRUE(view->Pick(420.0f, 330.0f, hit));
        handler().DoubleTouch(p, 0.0, 500);

        // The same zoom made directly on a twin view.
        auto twinCamera = MakeCamera(c.distance);
        auto twin = zp::make_shared<zp::C3DCameraView>(twinCamera);
        ASSERT_TRUE(twin->SetViewportSize(W, Hgt));
        twin->AttachScene(&scene);
        twin->UpdateViewMatrices();
        if (c.towardsPoint)
            twin->ZoomTowardsPoint(1.25, hit.point, 500, 0, nullptr);
        else
            twin->ZoomAtPixel(1.25, zp::Vec2<zp::int32>(p.x, p.y), 500, 0, nullptr);
        EXPECT_NE(twinCamera->GetFlightType(), 0) << c.distance;
        EXPECT_EQ(camera->GetFlightType(), twinCamera->GetFlightType()) << c.distance;
        EXPECT_NEAR(camera->GetFlight().endPosition.Distance(twinCamera->GetFlight().endPosition),
                    0.0, 1e-12)
            << c.distance;
        EXPECT_EQ(camera->GetFlight().durationMs, twinCamera->GetFlight().durationMs);
        EXPECT_GT(camera->GetFlight().endPosition.Distance(V3(c.distance, 0, 0)), 0.0)
            << c.distance;
        view->StopAnimation();
    }
}

TEST_F(CameraInputTest, SwipeRightAfterAKeyMoveIsIgnored)
{
    ASSERT_TRUE(handler().OnKey(H::eKeyLeftShift, 1));
    ASSERT_TRUE(handler().OnKey(H::eKeyRight, 1)); // orbits, a keyboard camera move
    EXPECT_EQ(handler().GetLastKeyMoveMs(), zp::uint64(camera->NowMs()));
    ASSERT_TRUE(handler().OnKey(H::eKeyLeftShift, 0));
    const struct
    {
        zp::int64 after; // ms since the key move
        bool flings;
    } cases[] = {{0, false}, {99, false}, {100, true}};
    zp::int64 elapsed = 0;
    for (const auto& c : cases) {
        clock.Advance(c.after - elapsed);
        elapsed = c.after;
        view->StopAnimation();
        handler().Swipe(120, 10, 300.0);
        EXPECT_EQ(camera->GetFlightType() == zp::ICameraView::eOrbit, c.flings) << c.after;
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function == H::eOnSwipe, c.flings) << c.after;
    }
}

TEST_F(CameraInputTest, ShoveTiltsOnlyWithinSeventyDegrees)
{
    const struct
    {
        zp::int32 dy; // y 100 ms ago minus y now, pixels
        bool applied;
        double expectedPitch;
    } cases[] = {{600, true, 8.0}, {-600, false, 0.0}, {6000, false, 0.0}, {5400, true, 72.0}};
    for (const auto& c : cases) {
        camera->SetPosition(V3(1.05, 0, 0), false);
        camera->SetHeadingTilt(0.0, 0.0, false);
        view->UpdateViewMatrices();
        const V3 start = camera->GetPosition();
        // A new down midpoint each time: a new shove.
        const TouchPoint down{400, 300 + c.dy % 7};
        handler().OnShove(0.0, down, TouchPoint{400, 300 + c.dy}, TouchPoint{400, 300});
        if (c.expectedPitch > 70.0) {
            EXPECT_EQ(camera->GetPosition().Distance(start), 0.0) << c.dy;
            continue;
        }
        EXPECT_EQ(camera->GetPosition().Distance(start) > 0.0, c.applied) << c.dy;
        if (c.applied) {
            EXPECT_NEAR(view->GetViewAngleAtFocus(), c.expectedPitch, 0.2) << c.dy;
        }
    }
}

TEST_F(CameraInputTest, DragKeepsTheGrabbedPointUnderTheFinger)
{
    camera->SetPosition(V3(1.2, 0, 0), false);
    camera->SetHeadingTilt(30.0, 20.0, false);
    view->UpdateViewMatrices();
    const TouchPoint down{400, 300};
    const TouchPoint path[] = {{400, 300}, {460, 340}, {530, 360}, {520, 250}};
    for (size_t i = 1; i < sizeof(path) / sizeof(path[0]); ++i) {
        zp::TScenePick before;
        ASSERT_TRUE(view->Pick(path[i - 1].x + 0.5f, path[i - 1].y + 0.5f, before));
        handler().OnMove(down, path[i - 1], path[i]);
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function, H::eOnMove);
        zp::TScenePick after;
        ASSERT_TRUE(view->Pick(path[i].x + 0.5f, path[i].y + 0.5f, after));
        // The point grabbed under the previous position is now under the newest one.
        EXPECT_LT(after.point.Distance(before.point) * 6371000.0, 1.0) << i;
        const zp::Vec2<double> px = view->WorldToScreen(before.point, nullptr);
        EXPECT_NEAR(px.x, path[i].x + 0.5, 1.0) << i;
        EXPECT_NEAR(px.y, path[i].y + 0.5, 1.0) << i;
    }
}

TEST_F(CameraInputTest, ArrowPressAndReleasePanTwice)
{
    const zp::int32 keys[] = {H::eKeyRight, H::eKeyLeft, H::eKeyUp, H::eKeyDown};
    for (zp::int32 key : keys) {
        camera->SetPosition(V3(1.6, 0, 0), false);
        camera->SetHeadingTilt(0.0, 0.0, false);
        view->UpdateViewMatrices();
        const V3 start = camera->GetPosition();
        // Pan angle at this altitude (fov along the smaller side).
        zp::int32 side = 0;
        const double fov = view->GetShortSideFieldOfView(side) * KDeg;
        const double pan =
            std::atan(std::tan(fov / 2) * camera->GetAltitude() / 6371000.0) / KDeg * 0.15;
        ASSERT_TRUE(handler().OnKey(key, 1));
        EXPECT_NEAR(AngleFromStart(start), pan, 1e-6) << key;
        EXPECT_TRUE(handler().IsKeyHeld(key));
        ASSERT_TRUE(handler().OnKey(key, 0));
        EXPECT_NEAR(AngleFromStart(start), 2 * pan, 1e-6) << key;
        EXPECT_FALSE(handler().IsKeyHeld(key));
        EXPECT_NEAR(camera->GetPosition().Length(), 1.6, 1e-9);
    }
}

TEST_F(CameraInputTest, ShiftArrowsOrbitAboutThePointBelowTheCentreEvenInFreeFlight)
{
    const bool freeFlight[] = {false, true};
    for (bool flying : freeFlight) {
        camera->SetPosition(V3(1.6, 0, 0), false);
        camera->SetHeadingTilt(0.0, 0.0, false);
        camera->SetFlightType(flying ? zp::ICameraView::eFlyOver : 0);
        view->UpdateViewMatrices();
        V3 pivot;
        ASSERT_TRUE(view->PickBelowCenter(pivot));
        const double distance = camera->GetPosition().Distance(pivot);
        const zp::Quat<double> before = camera->GetOrientation();
        handler().OnKey(H::eKeyRightShift, 1);
        handler().OnKey(H::eKeyLeft, 1);
        handler().OnKey(H::eKeyLeft, 0);
        handler().OnKey(H::eKeyRightShift, 0);
        EXPECT_NEAR(camera->GetPosition().Distance(pivot), distance, 1e-9) << flying;
        // Looking straight down, a heading orbit turns the camera about its own line of sight.
        const double turned =
            2.0 * std::acos(std::fmin(1.0, std::fabs(before.Dot(camera->GetOrientation())))) / KDeg;
        EXPECT_NEAR(turned, 6.0, 1e-6) << flying; // press and release
        camera->SetFlightType(0);
    }
}

TEST_F(CameraInputTest, FreeFlightKeysChangeHeightAndFieldOfView)
{
    camera->SetFlightType(zp::ICameraView::eFlyOver);
    ASSERT_TRUE(view->SetFlyOverHeight(500.0));
    const struct
    {
        zp::int32 key, action;
        double height;
    } steps[] = {
        {H::eKeyW, 1, 510.0}, {H::eKeyW, 0, 520.0}, {H::eKeyS, 1, 510.0}, {H::eKeyS, 2, 500.0}};
    for (const auto& s : steps) {
        handler().OnKey(s.key, s.action);
        double height = 0.0;
        view->GetFlyOverHeight(height);
        EXPECT_DOUBLE_EQ(height, s.height);
    }
    // Page keys change the field of view by 15 degrees, never below 25.
    const double fov = view->GetVerticalFieldOfView();
    handler().OnKey(H::eKeyPageUp, 1);
    EXPECT_DOUBLE_EQ(view->GetVerticalFieldOfView(), fov + 15.0);
    for (int i = 0; i < 4; ++i)
        handler().OnKey(H::eKeyPageDown, 1);
    EXPECT_DOUBLE_EQ(view->GetVerticalFieldOfView(), 25.0);
    // Not in free flight: nothing.
    camera->SetFlightType(0);
    handler().OnKey(H::eKeyPageUp, 1);
    EXPECT_DOUBLE_EQ(view->GetVerticalFieldOfView(), 25.0);
    handler().OnKey(H::eKeyW, 1);
    double height = 0.0;
    view->GetFlyOverHeight(height);
    EXPECT_DOUBLE_EQ(height, 500.0);
}

TEST_F(CameraInputTest, WheelRateLimitAndRuns)
{
    const struct
    {
        zp::int32 delta, stepMs, events;
        zp::uint64 zooms;
    } cases[] = {{120, 10, 26, 3}, {-120, 30, 10, 3}, {1000, 10, 5, 5}, {1000, 5, 6, 3}};
    for (const auto& c : cases) {
        CCameraInputHandler h;
        h.Init(float(W), float(Hgt), nullptr, camera.get(), view,
               zp::shared_ptr<zp::CTouchController>(), nullptr, zp::shared_ptr<zp::NCLabeller>());
        for (zp::int32 i = 0; i < c.events; ++i) {
            if (i > 0)
                clock.Advance(c.stepMs);
            h.OnMouseWheel(4, 400.0f, 300.0f, c.delta, false);
        }
        EXPECT_EQ(h.GetZoomCount(), c.zooms) << c.delta << " every " << c.stepMs;
        view->StopAnimation();
        clock.Advance(1000);
    }
    // A change of direction counts only the newest run: one event at once gives rate -1.
    for (int i = 0; i < 3; ++i) {
        handler().OnMouseWheel(4, 400.0f, 300.0f, 120, false);
        clock.Advance(10);
    }
    handler().OnMouseWheel(4, 400.0f, 300.0f, -120, false);
    const double l = std::log(1.0 + 2.719);
    EXPECT_DOUBLE_EQ(handler().GetZoomAmount(), -std::log10(11.0) * l * l);
    // Buttons below 4 are not the wheel.
    const zp::uint64 zooms = handler().GetZoomCount();
    clock.Advance(1000);
    handler().OnMouseWheel(3, 400.0f, 300.0f, 120, false);
    EXPECT_EQ(handler().GetZoomCount(), zooms);
}

TEST_F(CameraInputTest, DragAfterSecondDownZoomsByTheNewestRun)
{
    const struct
    {
        zp::int64 afterMs; // since the previous event
        zp::int32 y;
        zp::uint64 zooms;
        double amount; // of the newest zoom
    } steps[] = {
        {0, 300, 0, 0.0},  // only stored
        {20, 330, 1, 2.0}, // run of 1 at once: 1 x 30 / 15 x 1
        {5, 360, 1, 2.0},  // within 10 ms of the last zoom: recorded only
        {15, 390, 2, 3 * 30.0 / 15.0 * (3 / 0.02)},
        {20, 380, 3, 1 * 10.0 / 15.0 * -1.0}, // direction change: a new run of 1
    };
    for (const auto& s : steps) {
        clock.Advance(s.afterMs);
        handler().TouchMove(TouchPoint{400, s.y});
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function, H::eOnTouchMove);
        EXPECT_EQ(handler().GetZoomCount(), s.zooms) << s.y;
        if (s.zooms > 0) {
            EXPECT_NEAR(handler().GetZoomAmount(), s.amount, 1e-9) << s.y;
        }
    }
}

TEST_F(CameraInputTest, TwoFingerFlingZoomsOrTurns)
{
    const struct
    {
        double zoom, rotation;
        bool turnBit;
        zp::int32 function;
        zp::int32 flight;
    } cases[] = {
        {-1.0, 0.0, true, H::eOnTwoPointersTouch, zp::ICameraView::eZoom},
        {1.0, 0.0, true, H::eOnDoubleTouch, zp::ICameraView::eZoom},
        {0.0, 80.0, true, H::eOnPinchSwipe, zp::ICameraView::eOrbit},
        {0.0, 80.0, false, H::eOnPinchSwipe, 0},
    };
    for (const auto& c : cases) {
        view->UpdateInteractionFlags(0x800000u, c.turnBit);
        handler().OnPinchSwipe(TouchPoint{400, 300}, c.zoom, c.rotation);
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function, c.function) << c.zoom;
        EXPECT_EQ(camera->GetFlightType(), c.flight) << c.zoom << " " << c.turnBit;
        view->StopAnimation();
    }
}

TEST_F(CameraInputTest, TiltToTurnsAboutThePointUnderTheScreenPoint)
{
    const struct
    {
        double angle;
        bool lookDown;
        double expected; // view angle at the focus afterwards, degrees
    } cases[] = {{30.0, false, 30.0}, {120.0, false, 30.0}, {45.0, true, 0.0}, {10.0, false, 10.0}};
    camera->SetPosition(V3(1.05, 0, 0), false);
    camera->SetHeadingTilt(0.0, 20.0, false);
    view->UpdateViewMatrices();
    for (const auto& c : cases) {
        handler().TiltTo(400.0f, 300.0f, c.lookDown, c.angle, 0, 10, nullptr);
        EXPECT_NEAR(view->GetViewAngleAtFocus(), c.expected, 0.05) << c.angle;
    }
    // Nothing under any of the tried points: the orientation reset runs.
    scene.missAll = true;
    handler().TiltTo(400.0f, 300.0f, false, 30.0, 500, 10, nullptr);
    EXPECT_EQ(scene.rays.size() > 8u, true);
    EXPECT_NE(camera->GetFlightType(), 0);
}

TEST_F(CameraInputTest, PinchKeepsThePickedPointsUnderTheFingers)
{
    camera->SetPosition(V3(1.02, 0, 0), false);
    camera->SetHeadingTilt(0.0, 0.0, false);
    view->UpdateViewMatrices();
    const TouchPoint none{-1, -1};
    // A pinch step keeps the fingers' distance and midpoint; the pair's turn is the rotate
    // step's.
    const struct
    {
        TouchPoint a0, b0, a1, b1;
    } steps[] = {{{350, 300}, {450, 300}, {340, 300}, {460, 300}},
                 {{340, 300}, {460, 300}, {330, 306}, {470, 306}}, // spread and slide
                 {{330, 306}, {470, 306}, {342, 310}, {458, 310}}};
    for (const auto& s : steps) {
        zp::TScenePick pa, pb;
        ASSERT_TRUE(view->Pick(float(s.a0.x), float(s.a0.y), pa));
        ASSERT_TRUE(view->Pick(float(s.b0.x), float(s.b0.y), pb));
        const double before = camera->GetPosition().Length();
        handler().OnPinch(TouchPoint{350, 300}, TouchPoint{450, 300}, s.a0, s.b0, s.a1, s.b1, none);
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function, H::eOnPinch);
        const bool spread = std::abs(s.b1.x - s.a1.x) > std::abs(s.b0.x - s.a0.x);
        EXPECT_EQ(camera->GetPosition().Length() < before, spread);
        const zp::Vec2<double> qa = view->WorldToScreen(pa.point, nullptr);
        const zp::Vec2<double> qb = view->WorldToScreen(pb.point, nullptr);
        EXPECT_NEAR(qa.x, s.a1.x, 1.0);
        EXPECT_NEAR(qa.y, s.a1.y, 1.0);
        EXPECT_NEAR(qb.x, s.b1.x, 1.0);
        EXPECT_NEAR(qb.y, s.b1.y, 1.0);
    }
}

TEST_F(CameraInputTest, RotateTurnsFromTheSecondStepAndIgnoresSmallReversals)
{
    camera->SetPosition(V3(1.02, 0, 0), false);
    camera->SetHeadingTilt(0.0, 0.0, false);
    view->UpdateViewMatrices();
    // The first finger stays at (300, 300); the second circles about it.
    const TouchPoint pivot{300, 300};
    auto at = [](double deg) {
        return TouchPoint{300 + int(std::lround(100 * std::cos(deg * KDeg))),
                          300 + int(std::lround(100 * std::sin(deg * KDeg)))};
    };
    const struct
    {
        double from, to;
        bool turns;
    } steps[] = {{0, 8, false},    // the first rotate step never turns
                 {8, 16, true},    // 8 degrees
                 {16, 19, true},   // small, but the previous step reached 5 degrees
                 {19, 17, false},  // small reversal: not applied
                 {17, 19, false},  // and neither is the next step
                 {19, 21, false}}; // small and the previous was small
    for (const auto& s : steps) {
        const double heading = view->GetHeading(true);
        handler().OnPinch(pivot, at(0), pivot, at(s.from), pivot, at(s.to), pivot);
        double turned = std::fabs(view->GetHeading(true) - heading);
        if (turned > 180.0)
            turned = 360.0 - turned;
        EXPECT_EQ(turned > 0.5, s.turns) << s.from << " -> " << s.to;
    }
}

TEST_F(CameraInputTest, ContinuousMotionKeys)
{
    const struct
    {
        zp::int32 key, action;
        double rate;
        zp::int32 flight;
    } steps[] = {{H::eKeyEqual, 1, 100.0, zp::ICameraView::eCruise},
                 {H::eKeyEqual, 2, 110.0, zp::ICameraView::eCruise},
                 {H::eKeyEqual, 0, 110.0, zp::ICameraView::eCruise}, // released: nothing held
                 {H::eKeyMinus, 1, 99.0, zp::ICameraView::eCruise},
                 {H::eKeyMinus, 0, 99.0, zp::ICameraView::eCruise},
                 {H::eKeyZero, 1, 0.0, 0},
                 {H::eKeyMinus, 1, -100.0, zp::ICameraView::eCruise}};
    for (const auto& s : steps) {
        EXPECT_TRUE(handler().OnKey(s.key, s.action));
        EXPECT_NEAR(view->GetCruiseSpeed(), s.rate, 1e-9) << s.key << "/" << s.action;
        EXPECT_EQ(camera->GetFlightType(), s.flight) << s.key << "/" << s.action;
    }
}

TEST_F(CameraInputTest, InsertArmsForThreeSecondsThenQueuesTheTour)
{
    const struct
    {
        zp::int64 afterMs;
        bool result;
        size_t queued;
    } steps[] = {{0, false, 0}, {2999, false, 0}, {1, true, 10}};
    for (const auto& s : steps) {
        clock.Advance(s.afterMs);
        EXPECT_EQ(handler().OnKey(H::eKeyInsert, 2), s.result) << s.afterMs;
        EXPECT_EQ(view->GetCommandCount(), s.queued) << s.afterMs;
    }
}

TEST_F(CameraInputTest, DoubleTapThroughTheTouchControllerHonoursTheMasterBit)
{
    const bool master[] = {false, true};
    for (bool on : master) {
        view->UpdateInteractionFlags(zp::uint32(zp::C3DCameraView::KTouchMaster), on);
        zptest::TouchDriver driver(96.0);
        driver.controller->AddObserver(&handler());
        driver.Event(0, zp::CTouchController::kEventDown, 1, 50.0, 40.0);
        driver.Event(60, zp::CTouchController::kEventUp, 1, 50.0, 40.0);
        driver.Event(200, zp::CTouchController::kEventDown, 1, 50.0, 40.0);
        driver.Event(260, zp::CTouchController::kEventUp, 1, 50.0, 40.0);
        driver.RunTo(1000);
        bool recognised = false;
        for (const auto& call : driver.observer.calls)
            recognised = recognised || call.name == "DoubleTouch";
        ASSERT_TRUE(recognised);
        zp::int32 function = 0;
        handler().GetInputFunction(function);
        EXPECT_EQ(function, on ? H::eOnDoubleTouch : H::eNoInputFunction) << on;
        EXPECT_EQ(camera->GetFlightType() != 0, on) << on;
        driver.controller->RemoveObserver(&handler());
    }
}

} // namespace
