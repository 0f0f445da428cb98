// The scene camera: construction, NaN refusal, notifications, the history window and travel
// measurement, the globe queries with and without a globe root, headings and poses.

#include "../Platform/Utils/PlatformFixture.h"

#include "CameraTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using zp::Quat;
using zp::Vec3;
using U = zp::CameraUtils;
constexpr double KNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectNear(const Vec3<double>& a, const Vec3<double>& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class CameraTest : public zptest::PlatformTest
{
protected:
    zptest::ManualClock clock;
    zptest::CountingListener listener;
};

TEST_F(CameraTest, ConstructionPoseAndAltitude)
{
    zp::Camera camera(&clock);
    EXPECT_TRUE(camera.GetPosition() == Vec3<double>(3.5, 0, 0));
    ExpectNear(camera.GetDirection(), Vec3<double>(-1, 0, 0));
    ExpectNear(camera.GetUpDirection(), Vec3<double>(0, 0, 1));
    ExpectNear(camera.GetRightDirection(), Vec3<double>(0, 1, 0));
    EXPECT_DOUBLE_EQ(camera.GetAltitude(), 2.5 * 6371000.0);
    EXPECT_TRUE(camera.GetReferenceOrientation() == camera.GetOrientation());
    EXPECT_EQ(camera.GetHistory().size(), 2u); // orientation, then position
    EXPECT_EQ(camera.GetScale(), 1.0);
    zp::Camera second(&clock);
    EXPECT_EQ(second.GetSerial(), camera.GetSerial() + 1);
    EXPECT_TRUE(camera.Init(nullptr, zp::StringW("main"), 7));
    EXPECT_EQ(camera.GetId(), 7);

    // Under a globe object of centre (0, 0, 0) and radius 1: the same altitude.
    zptest::TestGlobe globe;
    camera.SetParent(&globe);
    EXPECT_DOUBLE_EQ(camera.GetAltitude(), 2.5 * 6371000.0);
    EXPECT_EQ(camera.GetRoot(), &globe);
    EXPECT_EQ(camera.GetParentRoot(), &globe);
    EXPECT_EQ(camera.GetLevelValue(1.5), 15.0);
    camera.ClearParent();
    EXPECT_EQ(camera.GetRoot(), &camera);
    EXPECT_EQ(camera.GetParentRoot(), nullptr);
    EXPECT_EQ(camera.GetLevelValue(1.5), 0.0);
}

TEST_F(CameraTest, GlobeRootAndItsFallbacks)
{
    zp::Camera camera(&clock);
    const struct
    {
        Vec3<double> centre;
        double radius;
        Vec3<double> usedCentre;
        double usedRadius;
    } cases[] = {
        {{0.5, 0, 0}, 2.0, {0.5, 0, 0}, 2.0},
        {{0, 0, 0}, -1.0, {0, 0, 0}, 1.0},
        {{0, 0, 0}, KNaN, {0, 0, 0}, 1.0},
        {{KNaN, 0, 0}, 3.0, {0, 0, 0}, 3.0},
    };
    for (const auto& c : cases) {
        zptest::TestGlobe globe(c.centre, c.radius);
        zp::SceneNode middle;
        middle.SetParent(&globe);
        camera.SetParent(&middle);
        Vec3<double> centre(9, 9, 9);
        double radius = 0;
        camera.GetGlobeCenterAndRadius(centre, radius);
        EXPECT_TRUE(centre == c.usedCentre);
        EXPECT_EQ(radius, c.usedRadius);
    }
    zptest::TestGlobe offset(Vec3<double>(0.5, 0, 0), 2.0);
    camera.SetParent(&offset);
    EXPECT_DOUBLE_EQ(camera.GetAltitude(), 1.0 * 6371000.0);
    ExpectNear(camera.GetRadialDirection(), Vec3<double>(1, 0, 0));

    // A parent chain without a globe: centre (0, 0, 0), radius 1, told once in the log.
    zp::SceneNode plain;
    camera.SetParent(&plain);
    zptest::ClearCapture();
    EXPECT_DOUBLE_EQ(camera.GetAltitude(), 2.5 * 6371000.0);
    EXPECT_DOUBLE_EQ(camera.GetAltitude(), 2.5 * 6371000.0);
    EXPECT_EQ(zptest::LinesWith("has no globe").size(), 1u);
}

TEST_F(CameraTest, SettersRefuseNaN)
{
    zp::Camera camera(&clock);
    camera.GetNotifier().AddListener(0, &listener);
    const Vec3<double> before = camera.GetPosition();
    const Quat<double> orientation = camera.GetOrientation();
    EXPECT_FALSE(camera.SetPosition(Vec3<double>(1, KNaN, 0)));
    EXPECT_FALSE(camera.SetOrientation(Quat<double>(0, 0, 0, KNaN)));
    EXPECT_FALSE(camera.SetReferencePosition(Vec3<double>(KNaN, 0, 0)));
    EXPECT_FALSE(camera.SetReferenceOrientation(Quat<double>(KNaN, 0, 0, 1)));
    EXPECT_TRUE(camera.GetPosition() == before);
    EXPECT_TRUE(camera.GetOrientation() == orientation);
    EXPECT_TRUE(camera.GetReferencePosition() == Vec3<double>());
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(camera.GetHistory().size(), 2u);

    const struct
    {
        double value;
        bool accepted;
    } minimum[] = {{KNaN, false}, {0.0, false}, {-1.0, false}, {1e-9, true}, {2.0, true}};
    for (const auto& c : minimum)
        EXPECT_EQ(camera.SetMinimumDistance(c.value), c.accepted) << c.value;
    EXPECT_EQ(camera.GetMinimumDistance(), 2.0);
    EXPECT_TRUE(camera.SetReferencePosition(Vec3<double>(1, 2, 3)));
    EXPECT_TRUE(camera.GetReferencePosition() == Vec3<double>(1, 2, 3));
}

TEST_F(CameraTest, NotificationsAndChangeStamps)
{
    zp::Camera camera(&clock);
    camera.GetNotifier().AddListener(0, &listener);
    int callbacks = 0;
    camera.GetNotifier().SetUpdateCallback(zp::function<void>([&callbacks]() { ++callbacks; }));
    const zp::int64 start = camera.GetLastPositionChangeMs();

    clock.Advance(10);
    EXPECT_TRUE(camera.SetPosition(Vec3<double>(2, 0, 0)));
    clock.Advance(10);
    EXPECT_TRUE(camera.SetPosition(Vec3<double>(2, 0, 0))); // same: recorded, not notified
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(listener.events[0].id, 0);
    EXPECT_EQ(listener.events[0].a, 0);
    EXPECT_EQ(listener.events[0].b, -1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(camera.GetLastPositionChangeMs(), start + 10);
    EXPECT_EQ(camera.GetHistory().size(), 4u);

    EXPECT_TRUE(camera.SetPosition(Vec3<double>(3, 0, 0), false)); // never notifies
    EXPECT_EQ(listener.events.size(), 1u);
    EXPECT_EQ(camera.GetLastPositionChangeMs(), start + 20);

    clock.Advance(5);
    EXPECT_TRUE(camera.SetOrientation(U::NadirOrientationDegrees(10, 0)));
    EXPECT_EQ(listener.events.size(), 2u);
    EXPECT_EQ(camera.GetLastOrientationChangeMs(), start + 25);
    // The rotation matrix follows the orientation.
    float m[9];
    camera.GetRotationMatrixF(m);
    Vec3<double> forward;
    camera.GetOrientation().RotateVector(Vec3<double>(0, 0, -1), forward, false);
    EXPECT_NEAR(-m[2], forward.x, 1e-6); // column 2 of R is the local z axis
    EXPECT_NEAR(-m[5], forward.y, 1e-6);

    camera.RotateAround(Vec3<double>(0, 0, 1), 0.0, Vec3<double>(), true); // angle 0: nothing
    EXPECT_EQ(listener.events.size(), 2u);
    camera.RotateAround(Vec3<double>(0, 0, 2), 3.141592653589793 / 2, Vec3<double>(), true);
    EXPECT_EQ(listener.events.size(), 3u);
    ExpectNear(camera.GetPosition(), Vec3<double>(0, 3, 0));

    EXPECT_TRUE(camera.GetNotifier().RemoveListener(0, &listener));
    camera.SetPosition(Vec3<double>(5, 0, 0));
    EXPECT_EQ(listener.events.size(), 3u);
}

TEST_F(CameraTest, HistoryWindowAndTravel)
{
    zp::Camera camera(&clock);
    EXPECT_EQ(camera.GetHistoryWindowMs(), 3000);
    clock.Advance(5000); // unchanged for 5 s: the next change leaves only its own sample
    camera.SetPosition(Vec3<double>(2, 0, 0));
    EXPECT_EQ(camera.GetHistory().size(), 1u);
    EXPECT_EQ(camera.GetCurrentSpeed(), 0.0);

    clock.Advance(1000);
    camera.SetPosition(Vec3<double>(2, 0, 1.0 / 6371.0)); // 1 km in 1 s
    EXPECT_NEAR(camera.GetCurrentSpeed(), 1000.0, 1e-6);
    clock.Advance(500);
    camera.SetPosition(Vec3<double>(2, 0, 3.0 / 6371.0)); // 2 km in 0.5 s
    clock.Advance(500);
    camera.SetPosition(Vec3<double>(2, 0, 3.0 / 6371.0)); // standing

    double meters = 0;
    zp::int64 ms = 0;
    camera.MeasureTravel(false, 0, 0, meters, ms);
    EXPECT_NEAR(meters, 3000.0, 1e-6);
    EXPECT_EQ(ms, 2000);
    camera.MeasureTravel(false, 1000, 0, meters, ms); // samples within 1 s of the newest
    EXPECT_NEAR(meters, 2000.0, 1e-6);
    EXPECT_EQ(ms, 1000);
    camera.MeasureTravel(false, 0, 2, meters, ms); // the two oldest
    EXPECT_NEAR(meters, 1000.0, 1e-6);
    EXPECT_EQ(ms, 1000);
    camera.MeasureTravel(true, 0, 0, meters, ms);
    EXPECT_EQ(meters, 0.0);
    EXPECT_EQ(ms, 500);

    clock.Advance(2599); // ages 4599, 3599, 3099 and 2599 ms: the three oldest go
    camera.PruneHistory();
    EXPECT_EQ(camera.GetHistory().size(), 1u);
    camera.SetHistoryWindowMs(100); // a new sample always stays with a positive window
    camera.SetPosition(Vec3<double>(1, 1, 1));
    ASSERT_EQ(camera.GetHistory().size(), 1u);
    EXPECT_TRUE(camera.GetHistory().front().position == Vec3<double>(1, 1, 1));
    camera.SetHistoryWindowMs(0); // no history: the old sample and every new one go at once
    camera.SetPosition(Vec3<double>(2, 2, 2));
    EXPECT_TRUE(camera.GetHistory().empty());
    camera.SetPosition(Vec3<double>(3, 3, 3));
    EXPECT_TRUE(camera.GetHistory().empty());
    EXPECT_TRUE(camera.GetPosition() == Vec3<double>(3, 3, 3));
}

TEST_F(CameraTest, SpeedStatistics)
{
    zp::Camera camera(&clock);
    EXPECT_FALSE(camera.AreStatisticsEnabled());
    camera.ResetStatistics();
    const zp::int64 start = camera.GetStatistics().startTimeMs;
    clock.Advance(1000);
    camera.SetPosition(Vec3<double>(3.5, 0, 2.0 / 6371.0)); // 2 km in 1 s
    clock.Advance(1000);
    camera.SetPosition(Vec3<double>(3.5, 0, 3.0 / 6371.0)); // 1 km in 1 s
    const zp::TCameraStatistics& s = camera.GetStatistics();
    EXPECT_NEAR(s.maxSpeed, 2000.0, 1e-6);
    EXPECT_NEAR(s.totalDistance, 3000.0, 1e-6);
    EXPECT_EQ(s.lastUpdateMs, start + 2000);
    EXPECT_NEAR(s.averageSpeed, 1.5, 1e-9); // metres per millisecond
    camera.DisableStatistics();
    clock.Advance(1000);
    camera.SetPosition(Vec3<double>(3.5, 0, 0));
    EXPECT_NEAR(camera.GetStatistics().totalDistance, 3000.0, 1e-6);
}

TEST_F(CameraTest, HeadingsOverTheEquator)
{
    zp::Camera camera(&clock);
    const struct
    {
        double set;
        double full;
        double half;
    } cases[] = {{0, 0, 0}, {90, 90, 90}, {270, 270, -90}, {-90, 270, -90}, {45, 45, 45}};
    for (const auto& c : cases) {
        ASSERT_TRUE(camera.SetHeadingTilt(c.set, 0, true));
        EXPECT_NEAR(camera.GetHeading(camera.GetPosition(), camera.GetOrientation(), true), c.full,
                    1e-9)
            << c.set;
        EXPECT_NEAR(camera.GetHeading(camera.GetPosition(), camera.GetOrientation(), false), c.half,
                    1e-9)
            << c.set;
    }
    // East at the top: the up direction is +y over longitude 0.
    camera.SetHeadingTilt(90, 0, true);
    ExpectNear(camera.GetUpDirection(), Vec3<double>(0, 1, 0));
    // Local frame over (0°, 0°).
    Vec3<double> north, east;
    const Vec3<double> up = camera.GetLocalFrame(camera.GetPosition(), north, east);
    ExpectNear(up, Vec3<double>(1, 0, 0));
    ExpectNear(north, Vec3<double>(0, 0, 1));
    ExpectNear(east, Vec3<double>(0, 1, 0));
}

TEST_F(CameraTest, GeographicPosesAndOrbits)
{
    zp::Camera camera(&clock);
    camera.MoveToGeo(Vec3<double>(90, 0, 6371000)); // 2 radii out over 90° east, looking down
    ExpectNear(camera.GetPosition(), Vec3<double>(0, 2, 0));
    ExpectNear(camera.GetDirection(), Vec3<double>(0, -1, 0));
    const zp::Vec2<double> geo = camera.GetGeoPosition(false);
    EXPECT_NEAR(geo.x, 90, 1e-12);
    EXPECT_NEAR(geo.y, 0, 1e-12);
    EXPECT_NEAR(camera.BearingTo(90, 10), 0, 1e-9);

    // Orbit over (0°, 0°) at 1000 m, heading 0, tilt 0: straight above the target.
    camera.SetOrbitPose(Vec3<double>(0, 0, 0), Vec3<double>(0, 0, 1000));
    ExpectNear(camera.GetPosition(), Vec3<double>(1 + 1000 / 6371000.0, 0, 0));
    // Tilted 60°: still 1000 m from the target, looking at it.
    Vec3<double> position;
    Quat<double> orientation;
    camera.OrbitPose(Vec3<double>(10, 20, 0), Vec3<double>(30, 60, 1000), position, orientation);
    const Vec3<double> target = U::GeoToCartesianDegrees(10, 20, 1);
    EXPECT_NEAR(position.Distance(target), 1000 / 6371000.0, 1e-15);
    ExpectNear(U::ForwardOf(orientation), (target - position) * (6371000.0 / 1000), 1e-9);
    EXPECT_NEAR(U::AngleBetween(-target, target - position) * 180 / 3.141592653589793, 60, 1e-6);

    // Around an oriented target: the distance holds as well, and the offset turns only the view.
    camera.OrbitPoseAround(Vec3<double>(10, 20, 0), Vec3<double>(0, 90, 0),
                           Vec3<double>(30, 45, 500), position, orientation);
    EXPECT_NEAR(position.Distance(target), 500 / 6371000.0, 1e-15);
    Vec3<double> p2;
    Quat<double> q2;
    camera.OrbitPoseAroundOffset(Vec3<double>(10, 20, 0), Vec3<double>(0, 90, 0),
                                 Vec3<double>(30, 45, 500), Vec3<double>(0, 0, 0), p2, q2);
    ExpectNear(p2, position, 0);

    // Looking at a point ahead: the forward direction points at it.
    camera.SetPosition(U::GeoToCartesianDegrees(0, 0, 1.001));
    const Vec3<double> ahead = U::GeoToCartesianDegrees(0, 0.01, 1);
    camera.SetOrientation(camera.OrientationLookingAt(ahead));
    const Vec3<double> towards = ahead - camera.GetPosition();
    EXPECT_NEAR(U::AngleBetween(camera.GetDirection(), towards), 0, 1e-9);
}

} // namespace
