// The camera's own flights: immediate flights, eased progress, apex altitudes, the arc and
// straight steps under a hand-moved clock, terrain heights and a scripted flight sampled at
// 60 frames per second.

#include "../Platform/Utils/PlatformFixture.h"
#include "CameraTestSupport.h"

#include "Ambrel/Scene/Camera.h"
#include "Ambrel/Scene/CameraView.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using zp::Camera;
using zp::CameraUtils;
using zp::ICameraView;
using zp::int32;
using Q = zp::Quat<double>;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
constexpr double R = zp::KGlobeRadiusMeters;

class CountingCallback : public zp::ICameraMovementEventCompletedCallback
{
public:
    void OnMovementCompleted() override { ++completed; }
    void OnMovementCancelled() override { ++cancelled; }
    int completed = 0;
    int cancelled = 0;
};

// A terrain whose height depends on the side of the prime meridian (1/32 m units).
class SteppedTerrain : public zp::ICameraElevationSource
{
public:
    bool IsElevationAvailable(const V2& lonLat, bool) override
    {
        lastAvailability = lonLat;
        return available;
    }
    int32 GetElevation32(const V2& lonLat, bool, bool) override
    {
        lastHeight = lonLat;
        return lonLat.x >= 0.0 ? east : west;
    }
    bool available = true;
    int32 east = 0;
    int32 west = 0;
    V2 lastAvailability, lastHeight;
};

class CameraFlight : public zptest::PlatformTest
{
};

double Distance(const Q& a, const Q& b)
{
    // q and -q are the same rotation.
    const double plus = std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) +
                        std::fabs(a.w - b.w);
    const double minus = std::fabs(a.x + b.x) + std::fabs(a.y + b.y) + std::fabs(a.z + b.z) +
                         std::fabs(a.w + b.w);
    return std::min(plus, minus);
}

TEST_F(CameraFlight, ZeroDurationLandsAtOnceAndCompletes)
{
    zptest::ManualClock clock;
    Camera camera(&clock);
    CountingCallback done;
    const V3 target = CameraUtils::GeoToUnitVectorDegrees(13.4, 52.5);
    ASSERT_TRUE(camera.FlyToPoint(target, V3(30.0, 40.0, 2000.0), 0.0, &done, 17));
    EXPECT_EQ(camera.GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(done.completed, 1);
    EXPECT_EQ(camera.GetCompletionCallback(), nullptr);
    // The pose is the orbit placement around the target.
    V3 position;
    Q orientation;
    camera.OrbitPlacement(target, CameraUtils::NadirOrientationDegrees(13.4, 52.5, 0.0, 90.0),
                          V3(30.0, 40.0, 2000.0), position, orientation, true);
    EXPECT_LT((camera.GetPosition() - position).Length(), 1e-12);
    EXPECT_LT(Distance(camera.GetOrientation(), orientation), 1e-12);
    // The next frame sees an idle camera.
    V3 p(9, 9, 9);
    Q o;
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_EQ(p.x, 9.0);
}

TEST_F(CameraFlight, EasedProgressTable)
{
    struct Case
    {
        int32 easing;
        double c;
    };
    const Case cases[] = {{0, 0.25}, {1, 0.25}, {5, 0.5}, {17, 0.75}, {31, 0.5}, {-1, 0.25},
                          {-5, 0.5}, {-17, 0.75}, {-31, 0.5}, {3, 0.0}, {3, 1.0}, {-3, 0.0}};
    for (const Case& k : cases) {
        zptest::ManualClock clock;
        Camera camera(&clock);
        const V3 start = camera.GetPosition();
        camera.FlyStraightTo(V3(2.0, 0.0, 0.0), 1000.0, nullptr, k.easing);
        const V3 end = camera.GetFlight().endPosition;
        V3 p;
        Q o;
        ASSERT_TRUE(camera.StepStraight(k.c, p, o));
        const double d = (p.x - start.x) / (end.x - start.x);
        const zp::uint32 kind = static_cast<zp::uint32>(std::abs(k.easing));
        const double expected = k.easing < 0 ? 1.0 - Camera::EaseOut(k.c, kind)
                                             : Camera::EaseOut(1.0 - k.c, kind);
        EXPECT_NEAR(d, expected, 1e-12) << k.easing << " " << k.c;
        // Both directions start at 0 and reach 1 (a c of 1 is clamped like any c at or above 1).
        if (k.c == 0.0) {
            EXPECT_NEAR(d, 0.0, 1e-12);
        }
        if (k.c == 1.0) {
            EXPECT_NEAR(d, 1.0, 1e-12);
        }
        // The reversed curve is the point mirror of the forward one.
        if (k.easing < 0) {
            EXPECT_NEAR(expected, 1.0 - Camera::EaseOut(k.c, kind), 1e-15);
        }
    }
    // NaN progress is taken as 1.
    zptest::ManualClock clock;
    Camera camera(&clock);
    camera.FlyStraightTo(V3(2.0, 0.0, 0.0), 1000.0, nullptr, 0);
    V3 p;
    Q o;
    camera.StepStraight(std::nan(""), p, o);
    EXPECT_NEAR(p.x, camera.GetFlight().endPosition.x, 1e-15);
}

TEST_F(CameraFlight, ApexAltitudeTable)
{
    struct Case
    {
        double groundKm, altitudeA, altitudeB, expected;
    };
    const Case cases[] = {
        {1000.0, 30000.0, 30000.0, 1000000.0 * 0.333 * 0.333}, // about 110,889 m
        {1000.0, 0.0, 0.0, 333000.0},
        {1000.0, 10000.0, 15000.0, 333000.0},
        {10000.0, 0.0, 0.0, 1500000.0},
        {10000.0, 30000.0, 0.0, 10000000.0 * 0.333 * 0.333},
        {10.0, 30000.0, 500.0, 30000.0}, // raised to the higher end
        {0.0, 2000000.0, 0.0, 2000000.0},
    };
    for (const Case& k : cases) {
        const double angle = k.groundKm * 1000.0 / R;
        const V3 a = V3(1.0, 0.0, 0.0) * (1.0 + k.altitudeA / R);
        const V3 b = V3(std::cos(angle), std::sin(angle), 0.0) * (1.0 + k.altitudeB / R);
        EXPECT_NEAR(Camera::ComputeApexAltitude(a, b), k.expected, 1e-6 * k.expected)
            << k.groundKm << " " << k.altitudeA;
    }
}

TEST_F(CameraFlight, RadiusModeOneIsLinearInEasedProgress)
{
    zptest::ManualClock clock;
    Camera camera(&clock);
    camera.FlyToPointAlongPath(CameraUtils::GeoToUnitVectorDegrees(40.0, 10.0),
                               V3(0.0, 0.0, 5000.0), 2000.0, nullptr, 5);
    const double h = camera.GetFlight().startPosition.Length();
    const double t = camera.GetFlight().endPosition.Length();
    for (double c : {0.0, 0.2, 0.5, 0.8, 0.99}) {
        V3 p;
        Q o;
        ASSERT_TRUE(camera.StepArc(c, p, o));
        const double d = Camera::EaseOut(1.0 - c, 5);
        EXPECT_NEAR(p.Length(), h + (t - h) * d, 1e-14) << c;
    }
}

TEST_F(CameraFlight, AlongPathBlendsOnlyTheFirstAndLastTenth)
{
    zptest::ManualClock clock;
    Camera camera(&clock);
    const V3 target = CameraUtils::GeoToUnitVectorDegrees(20.0, 30.0);
    camera.FlyToPointAlongPath(target, V3(0.0, 0.0, 5000.0), 2000.0, nullptr, 0);
    const zp::TCameraFlight& f = camera.GetFlight();
    const V2 end = CameraUtils::CartesianToGeoDegrees(f.endPosition);
    const double k = 3.141592653589793 / 180.0;
    const Q cruise = CameraUtils::OrientationAt(camera.GetPosition(),
                                                camera.BearingTo(end.x, end.y) * k, 60.0 * k);
    struct Case
    {
        double c;
        bool blended;
    };
    // Linear easing: d = c.
    for (const Case& e : {Case{0.05, true}, Case{0.1, false}, Case{0.5, false}, Case{0.9, false},
                          Case{0.95, true}}) {
        V3 p;
        Q o;
        camera.StepArc(e.c, p, o);
        if (e.blended)
            EXPECT_GT(Distance(o, cruise), 1e-3) << e.c;
        else
            EXPECT_LT(Distance(o, cruise), 1e-6) << e.c;
    }
    V3 p;
    Q o;
    camera.StepArc(0.0, p, o);
    EXPECT_LT(Distance(o, f.startOrientation), 1e-6);
    camera.StepArc(1.0, p, o);
    EXPECT_LT(Distance(o, f.endOrientation), 1e-12);
}

TEST_F(CameraFlight, LookAtTargetJumpsForShortFlights)
{
    // Orientation mode 1 with 400 ms goes straight to the look orientation; with 2000 ms the
    // first 500 ms turn from the start orientation.
    for (double duration : {400.0, 2000.0}) {
        zptest::ManualClock clock;
        Camera camera(&clock);
        const V3 target = CameraUtils::GeoToUnitVectorDegrees(10.0, 5.0);
        zp::TFlightParameters p;
        p.flightType = ICameraView::eCameraFlight;
        p.orientationMode = 1;
        camera.StartFlight(camera.GetPosition(), camera.GetOrientation(), target,
                           V3(0.0, 45.0, 10000.0), duration, p, 0, nullptr);
        clock.Advance(100);
        V3 pos;
        Q o;
        ASSERT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, pos, o));
        const V2 here = CameraUtils::CartesianToGeoDegrees(pos);
        const double heading = CameraUtils::Bearing(here, V2(10.0, 5.0));
        const double tilt = CameraUtils::AngleBetween(target, pos - target) * 180.0 /
                            3.141592653589793;
        const Q look = CameraUtils::NadirOrientationDegrees(10.0, 5.0, heading, tilt);
        if (duration < 500.0)
            EXPECT_LT(Distance(o, look), 1e-12);
        else
            EXPECT_GT(Distance(o, look), 1e-3);
    }
}

TEST_F(CameraFlight, ClockSteps)
{
    zptest::ManualClock clock;
    Camera camera(&clock);
    CountingCallback done;
    camera.FlyToPoint(CameraUtils::GeoToUnitVectorDegrees(5.0, 5.0), V3(0, 0, 1000.0), 1000.0,
                      &done, 0);
    EXPECT_EQ(camera.GetFlightType(), ICameraView::eCameraFlight);
    V3 p(7, 7, 7);
    Q o;
    // A clock behind the start gives no frame: true, nothing written, computing left set.
    clock.Advance(-10);
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_EQ(p.x, 7.0);
    EXPECT_TRUE(camera.GetFlight().computing);
    clock.Advance(510);
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_FALSE(camera.GetFlight().computing);
    EXPECT_NEAR(camera.GetFlight().lastProgress, 0.5, 1e-15);
    clock.Advance(500);
    EXPECT_FALSE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_TRUE(camera.GetFlight().finished);
    EXPECT_EQ(camera.GetFlightType(), ICameraView::eIdle);
    EXPECT_LT((p - camera.GetFlight().endPosition).Length(), 1e-12);
    EXPECT_EQ(camera.GetFlight().frameCount, 3);
    camera.CompleteCameraFlight();
    EXPECT_EQ(done.completed, 1);
    EXPECT_FALSE(camera.GetFlight().finished);

    // The straight flight: no frame at elapsed 0, then it ends when the time is up.
    camera.FlyStraightTo(V3(2.0, 0.0, 0.0), 100.0, &done, 0);
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_TRUE(camera.GetFlight().computing);
    EXPECT_FALSE(camera.GetFlight().finished);
    clock.Advance(50);
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    clock.Advance(50);
    EXPECT_FALSE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_TRUE(camera.GetFlight().finished);
    EXPECT_EQ(camera.GetFlightType(), ICameraView::eIdle);

    // A new flight drops the previous callback untold; a cancel tells the current one.
    CountingCallback first, second;
    camera.FlyStraightTo(V3(2.0, 0.0, 0.0), 100.0, &first, 0);
    camera.FlyStraightTo(V3(2.5, 0.0, 0.0), 100.0, &second, 0);
    camera.CancelCameraFlight();
    EXPECT_EQ(first.completed + first.cancelled, 0);
    EXPECT_EQ(second.cancelled, 1);
    camera.FlyStraightTo(V3(2.0, 0.0, 0.0), 100.0, &first, 0);
    camera.EndFlightSilently();
    EXPECT_EQ(first.completed + first.cancelled, 0);

    // A kind the camera does not step is answered like idle.
    camera.SetFlightType(ICameraView::eZoom);
    p = V3(7, 7, 7);
    EXPECT_TRUE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_EQ(p.x, 7.0);
}

TEST_F(CameraFlight, TerrainElevationTable)
{
    struct Case
    {
        bool attached, available;
        int32 raw;
        double lon, metres;
        bool reported;
    };
    const Case cases[] = {
        {false, true, 3200, 10.0, 0.0, false},  {true, false, 3200, 10.0, 0.0, false},
        {true, true, 3200, 10.0, 100.0, true},  {true, true, 3215, 10.0, 100.0, true},
        {true, true, 3216, 10.0, 101.0, true},  {true, true, -17, 10.0, -1.0, true},
        {true, true, -13216, 10.0, -413.0, true}, {true, true, -13250, 10.0, 0.0, true},
        {true, true, 640, 190.0, 0.0, true}, // 190° is asked as -170°: the west side
    };
    for (const Case& k : cases) {
        zptest::ManualClock clock;
        Camera camera(&clock);
        SteppedTerrain terrain;
        terrain.available = k.available;
        terrain.east = k.raw;
        terrain.west = 0;
        if (k.attached)
            camera.SetElevationSource(&terrain);
        bool available = !k.reported;
        EXPECT_EQ(camera.GetTerrainElevation(V2(k.lon, 0.0), available, false, false), k.metres)
            << k.raw;
        EXPECT_EQ(available, k.reported);
        if (k.lon > 180.0) {
            EXPECT_EQ(terrain.lastHeight.x, k.lon - 360.0);
        }
    }
}

TEST_F(CameraFlight, GeoTargetsSitOnTheTerrain)
{
    zptest::ManualClock clock;
    Camera camera(&clock);
    SteppedTerrain terrain;
    terrain.east = 500 * 32;
    camera.SetElevationSource(&terrain);
    camera.FlyToGeoPoint(V2(8.0, 47.0), V3(0.0, 0.0, 1000.0), 100.0, nullptr, 0);
    clock.Advance(100);
    V3 p;
    Q o;
    EXPECT_FALSE(camera.GetNextFramePositionAndOrientation(nullptr, p, o));
    EXPECT_NEAR((p.Length() - 1.0) * R, 1500.0, 1e-6);
    EXPECT_FALSE(camera.GetFlight().terrainTarget);

    // Placing behind a target: at least 25 m, measured from the terrain surface.
    V3 position, surface;
    const V3 target = CameraUtils::GeoToUnitVectorDegrees(8.0, 47.0);
    camera.PlaceBehindTarget(target, CameraUtils::NadirOrientationDegrees(8.0, 47.0), 10.0,
                             position, surface);
    EXPECT_NEAR((surface.Length() - 1.0) * R, 500.0, 1e-6);
    EXPECT_NEAR((position - surface).Length() * R, 25.0, 1e-6);
}

TEST_F(CameraFlight, ScriptedFlightParisToBerlin)
{
    const V3 paris = CameraUtils::GeoToCartesianDegreesAtAltitude(2.3522, 48.8566, 20000.0);
    const V3 berlin = CameraUtils::GeoToUnitVectorDegrees(13.405, 52.52);
    const V3 view(20.0, 30.0, 3000.0);
    zptest::ManualClock clock;
    Camera camera(&clock);
    camera.SetPosition(paris, false);
    camera.SetOrientation(CameraUtils::NadirOrientationDegrees(2.3522, 48.8566), true);
    Camera reference(&clock);
    reference.SetPosition(paris, false);
    reference.SetOrientation(camera.GetOrientation(), true);
    reference.FlyToPoint(berlin, view, 0.0, nullptr, 17);

    CountingCallback done;
    camera.FlyToPoint(berlin, view, 4000.0, &done, 17);
    const zp::TCameraFlight& f = camera.GetFlight();
    V3 normal = f.startPosition.Cross(f.endPosition);
    normal.Normalize();
    double previous = camera.GetAltitude();
    bool descending = false;
    int frames = 0;
    for (int frame = 1; frame <= 241 && camera.GetFlightType() != ICameraView::eIdle; ++frame) {
        // 60 frames per second: 16 or 17 ms apart.
        clock.Advance(frame * 1000 / 60 - (frame - 1) * 1000 / 60);
        V3 p;
        Q o;
        const bool more = camera.GetNextFramePositionAndOrientation(nullptr, p, o);
        if ((more && !f.computing) || f.finished) {
            camera.SetPosition(p, false);
            camera.SetOrientation(o, true);
        }
        if (!more)
            camera.CompleteCameraFlight();
        ++frames;
        V3 unit = camera.GetPosition();
        unit.Normalize();
        EXPECT_LT(std::fabs(unit.Dot(normal)), 1e-9) << frame;
        const double altitude = camera.GetAltitude();
        if (altitude < previous)
            descending = true;
        if (descending)
            EXPECT_LE(altitude, previous + 1e-6) << frame;
        else
            EXPECT_GE(altitude, previous - 1e-6) << frame;
        previous = altitude;
    }
    EXPECT_TRUE(descending);
    EXPECT_EQ(frames, 240);
    EXPECT_EQ(camera.GetFlightType(), ICameraView::eIdle);
    EXPECT_EQ(done.completed, 1);
    EXPECT_LT((camera.GetPosition() - reference.GetPosition()).Length(), 1e-12);
    EXPECT_LT(Distance(camera.GetOrientation(), reference.GetOrientation()), 1e-12);
}

} // namespace
