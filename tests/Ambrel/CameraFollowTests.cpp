// The camera's follow mode against a scripted followed object: the wait for a pose, the arc
// flight to the object, the attached step, tracking on and off, follow modes, refusals and an
// object that is already gone.

#include "../Platform/Utils/PlatformFixture.h"
#include "CameraTestSupport.h"
#include "CameraViewTestSupport.h"

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zp::Camera;
using zp::ICameraView;
using zp::int32;
using Q = zp::Quat<double>;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
using U = zp::CameraUtils;

// The followed object: answers the camera's requests from its fields and records the codes.
struct FollowedObject
{
    zp::TTrackingFunction Function()
    {
        return zp::TTrackingFunction(
            [this](V2& a, double& b, V2&, zp::Vec3<int32>& command, zp::TTrackingAdjustment&) {
                codes.push_back(command.x);
                switch (command.x) {
                case 6:
                    if (!hasPose)
                        command.x = 21;
                    a = V2(heading, 30.0);
                    b = 2000.0;
                    break;
                case 15:
                    command.z = mode;
                    break;
                case 16:
                    if (refuseMode)
                        command.x = 21;
                    else
                        mode = command.z;
                    break;
                case 22:
                    command.z = enabled;
                    break;
                case 0:
                    a = V2(1.0, 2.0);
                    b = 3.0;
                    command.z = mode;
                    break;
                case 3:
                    lastValue = b;
                    break;
                case 17:
                    command.z = flag;
                    break;
                case 18:
                    flag = command.z;
                    break;
                case 19:
                    a = V2(flags[0], flags[1]);
                    b = flags[2];
                    break;
                case 20:
                    if (refuseFlags)
                        command.x = 21;
                    else
                        flags[0] = a.x, flags[1] = a.y, flags[2] = b;
                    break;
                case 23:
                    enabled = command.z;
                    command.x = 24;
                    break;
                default:
                    break;
                }
                return zp::pair<V3, Q>(position, U::NadirOrientationDegrees(8.0, 47.0, 0.0, 90.0));
            });
    }
    int Count(int32 code) const
    {
        int n = 0;
        for (int32 c : codes)
            n += c == code;
        return n;
    }
    std::vector<int32> codes;
    bool hasPose = true;
    bool refuseMode = false;
    int32 mode = 1;
    int32 enabled = 0;
    int32 flag = -1; // the object has no flag yet
    double lastValue = 0.0;
    double flags[3] = {1.0, 0.0, 2.0}; // requests 19/20
    bool refuseFlags = false;
    double heading = 370.0; // brought into [0, 360] by the camera
    V3 position = U::GeoToUnitVectorDegrees(8.0, 47.0);
};

class Observer : public zp::ICameraTrackingObserver
{
public:
    bool Query(int32 code, double& value) override
    {
        queries.push_back(code);
        value = bound;
        return !refuse;
    }
    void OnFollowModeTwo() override { events.push_back("two"); }
    void OnFollowModeOne() override { events.push_back("one"); }
    void OnFollowingStarted() override { events.push_back("started"); }
    void OnFollowingStopped() override { events.push_back("stopped"); }
    std::vector<std::string> events;
    std::vector<int32> queries;
    double bound = 0.0; // metres, the step distance's lower bound
    bool refuse = false;
};

class Told : public zp::ICameraMovementEventCompletedCallback
{
public:
    void OnMovementCompleted() override { ++completed; }
    void OnMovementCancelled() override { ++cancelled; }
    int completed = 0, cancelled = 0;
};

class CameraFollow : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        camera = zp::make_shared<Camera>(&clock);
        node = zp::make_shared<zp::SceneNode>();
        node->SetPosition(object.position);
        camera->AddTrackingObserver(&observer);
        camera->AddTrackingObserver(&observer); // listed once
    }
    void TearDown() override
    {
        camera = zp::shared_ptr<Camera>();
        node = zp::shared_ptr<zp::SceneNode>();
        PlatformTest::TearDown();
    }
    zptest::ManualClock clock;
    zp::shared_ptr<Camera> camera;
    FollowedObject object;
    Observer observer;
    zp::shared_ptr<zp::SceneNode> node;
};

TEST_F(CameraFollow, FlightWaitsFliesAndAttaches)
{
    EXPECT_EQ(camera->GetListeners().size(), 1u);
    object.hasPose = false;
    Told told;
    const zp::shared_ptr<zp::ISceneNode> strong = node;
    const zp::weak_ptr<zp::ISceneNode> weak = strong;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 1000.0, weak, object.Function(),
                              zp::TTrackingAdjustment(), &told, 0);
    // No pose yet: waiting in 2056, following counted only with flights.
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eCameraFlightWaitTracked);
    EXPECT_TRUE(camera->IsFollowing(true));
    EXPECT_FALSE(camera->IsFollowing(false));
    EXPECT_TRUE(camera->IsFlyingToTrackedObject());
    EXPECT_EQ(observer.events, std::vector<std::string>{"started"});
    V3 p;
    Q o;
    EXPECT_FALSE(camera->GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eCameraFlightWaitTracked);
    // The object has a pose: the arc flight starts with the clock restarted.
    object.hasPose = true;
    clock.Advance(500);
    camera->GetNextFramePositionAndOrientation(nullptr, p, o);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eCameraFlight);
    EXPECT_EQ(camera->GetFlight().startTimeMs, camera->NowMs());
    clock.Advance(500);
    EXPECT_TRUE(camera->GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_NEAR(camera->GetFlight().viewAtTarget.x, 10.0, 1e-12); // 370 - 360
    clock.Advance(500);
    EXPECT_FALSE(camera->GetNextFramePositionAndOrientation(nullptr, p, o));
    // Attached at the end of the flight, tracking switched on.
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eAttached);
    EXPECT_TRUE(camera->IsFollowing(false));
    EXPECT_EQ(object.enabled, 1);
    EXPECT_EQ(told.cancelled, 1);
    // Follow steps: an unchanged pose changes nothing and sends no notification.
    zptest::CountingListener listener;
    camera->GetNotifier().AddListener(0, &listener);
    EXPECT_FALSE(camera->FollowStep(false));
    EXPECT_TRUE(listener.events.empty());
    object.position = U::GeoToUnitVectorDegrees(8.1, 47.0);
    EXPECT_TRUE(camera->FollowStep(false));
    EXPECT_EQ(listener.events.size(), 1u);
    camera->GetNotifier().RemoveListener(0, &listener);
    // Ending tells the observers following stopped and switches tracking off.
    camera->CancelCameraFlight();
    EXPECT_EQ(observer.events.back(), "stopped");
    EXPECT_EQ(object.enabled, 0);
    EXPECT_FALSE(camera->IsFollowing(true));
}

TEST_F(CameraFollow, ModesTrackingAndRefusals)
{
    const zp::shared_ptr<zp::ISceneNode> strong = node;
    const zp::weak_ptr<zp::ISceneNode> weak = strong;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 0.0, weak, object.Function(),
                              zp::TTrackingAdjustment(), nullptr, 0);
    camera->AttachToObject(node.get());
    ASSERT_TRUE(camera->IsFollowing(false));
    // Already enabled: false, and no request 23.
    const int sets = object.Count(23);
    EXPECT_FALSE(camera->SetTrackingEnabled(true));
    EXPECT_EQ(object.Count(23), sets);
    EXPECT_TRUE(camera->IsTrackingEnabled());
    // The current mode without force sends nothing.
    const int modes = object.Count(16);
    EXPECT_FALSE(camera->SetFollowMode(1, false, 0.0));
    EXPECT_EQ(object.Count(16), modes);
    EXPECT_TRUE(camera->SetFollowMode(2, false, 5.0));
    EXPECT_TRUE(camera->IsFollowModeTwo());
    EXPECT_EQ(observer.events.back(), "two");
    EXPECT_FALSE(camera->SetFollowMode(3, true, 0.0));
    // A refused request (21) changes nothing and answers false.
    object.refuseMode = true;
    EXPECT_FALSE(camera->SetFollowMode(1, false, 0.0));
    EXPECT_EQ(object.mode, 2);
    // A refused pose ends following.
    object.hasPose = false;
    EXPECT_FALSE(camera->FollowStep(true));
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(observer.events.back(), "stopped");
}

TEST_F(CameraFollow, ValuesFlagsAndState)
{
    // Not following: nothing is sent.
    EXPECT_FALSE(camera->SetFollowValue(5.0, 1));
    EXPECT_TRUE(object.codes.empty());
    const zp::shared_ptr<zp::ISceneNode> strong = node;
    const zp::weak_ptr<zp::ISceneNode> weak = strong;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 0.0, weak, object.Function(),
                               zp::TTrackingAdjustment(), nullptr, 0);
    camera->AttachToObject(node.get());
    EXPECT_TRUE(camera->SetFollowValue(5.0, 1));
    EXPECT_EQ(object.lastValue, 5.0);
    bool flag = true;
    EXPECT_FALSE(camera->GetFollowFlag(flag)); // no flag yet
    EXPECT_FALSE(camera->SetFollowFlag(true));
    object.flag = 0;
    EXPECT_TRUE(camera->SetFollowFlag(true));
    EXPECT_EQ(object.flag, 1);
    const int sets = object.Count(18);
    EXPECT_FALSE(camera->SetFollowFlag(true)); // already set: nothing sent
    EXPECT_EQ(object.Count(18), sets);
    V3 values;
    V2 extra;
    int32 mode = 0;
    EXPECT_TRUE(camera->GetFollowState(values, extra, mode));
    EXPECT_TRUE(values == V3(1.0, 2.0, 3.0));
    EXPECT_EQ(mode, 1);
}

TEST_F(CameraFollow, ExpiredObjectEndsTheFlight)
{
    zp::weak_ptr<zp::ISceneNode> weak;
    {
        zp::shared_ptr<zp::ISceneNode> gone = zp::make_shared<zp::SceneNode>();
        weak = gone;
    }
    Told told;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 1000.0, weak, object.Function(),
                              zp::TTrackingAdjustment(), &told, 0);
    EXPECT_EQ(camera->GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(told.cancelled, 1);
    EXPECT_EQ(observer.events, std::vector<std::string>{"stopped"});
}

TEST_F(CameraFollow, ViewStepsTheDistance)
{
    zptest::TestCameraView view(camera);
    const zp::shared_ptr<zp::ISceneNode> strong = node;
    const zp::weak_ptr<zp::ISceneNode> weak = strong;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 0.0, weak, object.Function(),
                               zp::TTrackingAdjustment(), nullptr, 0);
    camera->AttachToObject(node.get());
    struct Case
    {
        bool closer;
        int32 ms;
        double bound;
        bool refuse;
        double sent; // < 0: nothing sent
    };
    // The object reports a distance of 1 m; the step is 10 m a second.
    const Case cases[] = {
        {false, 1000, 0.0, false, 11.0}, {false, 100, 0.0, false, 2.0},
        {true, 50, 0.0, false, 0.5},     {true, 1000, 0.0, false, -1.0}, // below 0
        {false, 100, 5.0, false, -1.0},  // below the observer's bound
        {false, 1000, 0.0, true, -1.0},  // the observer refuses
    };
    for (const Case& k : cases) {
        observer.bound = k.bound;
        observer.refuse = k.refuse;
        observer.events.clear();
        object.lastValue = -1.0;
        view.StepDistance(k.closer, k.ms);
        EXPECT_EQ(object.lastValue, k.sent) << k.ms;
        EXPECT_EQ(observer.queries.back(), 3);
        // Mode 1 tells every observer of the new distance.
        EXPECT_EQ(observer.events, k.sent < 0.0 ? std::vector<std::string>()
                                                : std::vector<std::string>{"two"});
        EXPECT_TRUE(view.IsChanged());
        view.ConsumeChanged(true, 0);
    }
    // The view's observer operations reach the camera's list, once per observer.
    Observer second;
    view.AddTrackingObserver(&second);
    view.AddTrackingObserver(&second);
    ASSERT_EQ(camera->GetListeners().size(), 2u);
    view.RemoveTrackingObserver(&observer);
    ASSERT_EQ(camera->GetListeners().size(), 1u);
    EXPECT_EQ(camera->GetListeners().front(), &second);
}

TEST_F(CameraFollow, FlagTripleTravelsAsTwoValuesAndOne)
{
    bool f0 = false, f1 = true, f2 = false;
    EXPECT_FALSE(camera->GetFollowFlags(f0, f1, f2)); // not following: nothing asked
    EXPECT_FALSE(camera->SetFollowFlags(true, true, true));
    EXPECT_EQ(object.Count(19) + object.Count(20), 0);
    const zp::shared_ptr<zp::ISceneNode> strong = node;
    const zp::weak_ptr<zp::ISceneNode> weak = strong;
    camera->FlyToTrackedObject(V3(0, 30, 2000), 0.0, weak, object.Function(),
                               zp::TTrackingAdjustment(), nullptr, 0);
    camera->AttachToObject(node.get());
    ASSERT_TRUE(camera->GetFollowFlags(f0, f1, f2));
    EXPECT_TRUE(f0 && !f1 && f2); // above 0 is set
    EXPECT_TRUE(camera->SetFollowFlags(false, true, false));
    EXPECT_EQ(object.flags[0], 0.0);
    EXPECT_EQ(object.flags[1], 1.0);
    EXPECT_EQ(object.flags[2], 0.0);
    object.refuseFlags = true;
    EXPECT_FALSE(camera->SetFollowFlags(true, true, true));
    EXPECT_EQ(object.flags[1], 1.0);
}

} // namespace
