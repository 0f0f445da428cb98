// Camera geometry helpers: angle normalisation and deltas, geographic conversions, slant and
// ground distances, orientations (checked by where they send the camera's axes, worked out by
// hand), great circles and the look-at matrix.

#include "Ambrel/Scene/CameraUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using U = zp::CameraUtils;
using V3 = zp::Vec3<double>;
using V2 = zp::Vec2<double>;
constexpr double KPi = 3.141592653589793;
constexpr double KDeg = KPi / 180.0;

void ExpectNear(const V3& a, const V3& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

TEST(CameraUtils, AngleNormalisationAndDeltas)
{
    const struct
    {
        double in, lon, lat;
    } norm[] = {
        {540, 180, 0},   {-190, 170, -10}, {100, 100, 80}, {-100, -100, -80}, {45, 45, 45},
        {-540, -180, 0}, {200, -160, 20},  {370, 10, 10},  {-200, 160, -20},
    };
    for (const auto& c : norm) {
        EXPECT_DOUBLE_EQ(U::NormalizeLongitude(c.in), c.lon) << c.in;
        EXPECT_DOUBLE_EQ(U::NormalizeLatitude(c.in), c.lat) << c.in;
    }
    const struct
    {
        double from, to, delta;
    } deltas[] = {
        {170, -170, 20}, {-170, 170, -20}, {10, 30, 20},   {30, 10, -20},
        {0, 180, 180},   {-90, 100, -170}, {540, 0, -180}, {0, 540, 180},
    };
    for (const auto& c : deltas)
        EXPECT_DOUBLE_EQ(U::LongitudeDelta(c.from, c.to), c.delta) << c.from << " " << c.to;
}

TEST(CameraUtils, AngleBetweenClampsAndHandlesNaN)
{
    const V3 v(0.1, 0.7, 0.3);
    EXPECT_EQ(U::AngleBetween(v, v * 3.0), 0.0); // rounding above 1 is clamped
    EXPECT_NEAR(U::AngleBetween(V3(1, 0, 0), V3(0, 0, 0)), KPi / 2, 1e-15);
    EXPECT_EQ(U::AngleBetween(V3(std::nan(""), 0, 0), V3(1, 0, 0)), KPi);
    // A cosine just below 1: acos keeps about half the digits there.
    EXPECT_NEAR(U::AngleBetween(V3(1, 0, 0), V3(1, 1e-4, 0)), std::atan(1e-4), 1e-11);
    EXPECT_NEAR(U::AngleBetween2D(V2(1, 0), V2(1, 1)), KPi / 4, 1e-15);
    const V2 r = U::Rotate2D(V2(1, 0), KPi / 2);
    EXPECT_NEAR(r.x, 0, 1e-15);
    EXPECT_NEAR(r.y, 1, 1e-15);
}

TEST(CameraUtils, SlantGroundAndPolarFailures)
{
    double slant = 0, angle = 0, ground = 0;
    EXPECT_FALSE(U::SlantFromGround(100, 90, slant, angle));
    EXPECT_FALSE(U::SlantFromGround(100, -1, slant, angle));
    ASSERT_TRUE(U::SlantFromGround(100, 60, slant, angle));
    EXPECT_NEAR(slant, 200, 1e-9); // sin 30° = 1/2
    EXPECT_EQ(angle, 60);
    EXPECT_FALSE(U::GroundFromSlant(100, -5, ground));
    EXPECT_FALSE(U::GroundFromSlant(100, 91, ground));
    ASSERT_TRUE(U::GroundFromSlant(100, 0, ground));
    EXPECT_EQ(ground, 100);
    ASSERT_TRUE(U::GroundFromSlant(200, 60, ground));
    EXPECT_NEAR(ground, 100, 1e-9);

    const V2 polar = U::CartesianToPolar(1, 1);
    EXPECT_NEAR(polar.x, std::sqrt(2.0), 1e-15);
    EXPECT_NEAR(polar.y, 45, 1e-12);
    EXPECT_EQ(U::CartesianToPolar(-1, 1).y, 0.0);
    V2 out(9, 9);
    EXPECT_FALSE(U::PolarToCartesian(1, -30, out));
    EXPECT_EQ(out.x, 9.0);
    ASSERT_TRUE(U::PolarToCartesian(2, 30, out));
    EXPECT_NEAR(out.x, 1.0, 1e-12); // r cos 60°
    EXPECT_NEAR(out.y, std::sqrt(3.0), 1e-12);

    const zp::Vec2<float> p0(0, 0), p1(10, 0), p2(0, 0), p3(0, 10), vp(100, 100);
    EXPECT_NEAR(U::ScreenRotationAngle(p0, p1, p2, p3, vp), KPi / 2, 1e-12);
    EXPECT_EQ(U::ScreenRotationAngle(p0, p0, p2, p3, vp), 0.0);
    EXPECT_EQ(U::ScreenRotationAngle(p0, p1, p2, p3, zp::Vec2<float>(0.5f, 100)), 0.0);
}

TEST(CameraUtils, GeographicConversions)
{
    const struct
    {
        V3 v;
        bool full;
        double lon, lat;
    } cases[] = {
        {{0, 0, 1}, false, 0, 90},  {{-1, 0, 0}, false, 180, 0}, {{0, -1, 0}, false, -90, 0},
        {{0, -1, 0}, true, 270, 0}, {{0, 2, 0}, false, 90, 0},   {{1, 0, -1}, false, 0, -45},
    };
    for (const auto& c : cases) {
        const V2 g = U::CartesianToGeoDegrees(c.v, c.full);
        EXPECT_NEAR(g.x, c.lon, 1e-12);
        EXPECT_NEAR(g.y, c.lat, 1e-12);
    }
    ExpectNear(U::GeoToCartesianDegrees(90, 0, 2), V3(0, 2, 0));
    ExpectNear(U::GeoToCartesianDegrees(0, 45, 1), V3(std::sqrt(0.5), 0, std::sqrt(0.5)));
    ExpectNear(U::GeoToCartesian(V3(0, 0, 6371000)), V3(2, 0, 0));
    ExpectNear(U::GeoToCartesian(V3(180, 0, 6), 2, 1), V3(-3, 0, 0));
    const V3 alt = U::CartesianToGeoAltitude(V3(0, 0, -1.5));
    EXPECT_NEAR(alt.y, -90, 1e-12);
    EXPECT_NEAR(alt.z, 3185500, 1e-6);
    zp::Vec3<double> v(3, 4, 0);
    EXPECT_EQ(zp::Vector3::Normalize(v, 10), 5.0);
    ExpectNear(v, V3(6, 8, 0));
    ExpectNear(zp::Vector3::Towards(V3(1, 1, 1), V3(1, 1, 3), 5), V3(0, 0, 5));
    EXPECT_TRUE(zp::Vector3::Towards(V3(1, 1, 1), V3(1, 1, 1), 5) == V3());
    EXPECT_FALSE(V3(std::nan(""), 0, 0) == V3(std::nan(""), 0, 0)); // NaN is never equal
    zp::Vec3<double> zero;
    EXPECT_EQ(zp::Vector3::Normalize(zero, 10), 0.0);
    EXPECT_TRUE(zero == V3());
    EXPECT_DOUBLE_EQ(U::TwentyFiveMetres(), 25.0 / 6371000.0);
}

TEST(CameraUtils, OrientationsSendTheAxesWhereExpected)
{
    // Straight down at (0°, 0°): forward -x, up (north) +z, right (east) +y.
    const zp::Quat<double> nadir = U::NadirOrientationDegrees(0, 0);
    ExpectNear(U::ForwardOf(nadir), V3(-1, 0, 0));
    ExpectNear(U::UpOf(nadir), V3(0, 0, 1));
    ExpectNear(U::RightOf(nadir), V3(0, 1, 0));
    // The same from the view angles.
    V3 angles = U::GeoToViewAnglesDegrees(0, 0);
    const zp::Quat<double> fromAngles =
        U::OrientationFromAngles(zp::Quat<double>(), angles, 0, 0, 0);
    ExpectNear(U::ForwardOf(fromAngles), V3(-1, 0, 0));
    // Heading 90 puts east at the top; heading written back into the angle triple.
    angles = U::GeoToViewAnglesDegrees(0, 0);
    const zp::Quat<double> east =
        U::OrientationFromAngles(zp::Quat<double>(), angles, 90 * KDeg, 0, 0);
    EXPECT_NEAR(angles.z, -90 * KDeg, 1e-15);
    ExpectNear(U::UpOf(east), V3(0, 1, 0));
    ExpectNear(U::UpOf(U::NadirOrientationDegrees(0, 0, 90)), V3(0, 1, 0));
    // Tilt 90 looks at the horizon, northwards.
    const zp::Quat<double> horizon = U::OrientationAtDegrees(0, 0, 0, 90, 0);
    ExpectNear(U::ForwardOf(horizon), V3(0, 0, 1));
    ExpectNear(U::UpOf(horizon), V3(1, 0, 0));
    ExpectNear(U::ForwardOf(U::NadirOrientationDegrees(0, 0, 0, 90)), V3(0, 0, 1));
    // NaN tilt and roll are skipped.
    angles = U::GeoToViewAnglesDegrees(0, 0);
    const zp::Quat<double> nanTilt =
        U::OrientationFromAngles(zp::Quat<double>(), angles, 0, std::nan(""), std::nan(""));
    ExpectNear(U::ForwardOf(nanTilt), V3(-1, 0, 0));
    // Straight down anywhere: forward is minus the position's direction.
    const V3 where = U::GeoToCartesianDegrees(35, -20, 1);
    ExpectNear(U::ForwardOf(U::OrientationAt(where * 2.0, 0, 0)), -where);
    ExpectNear(U::ForwardOf(U::NadirOrientationDegrees(35, -20)), -where);
    // Roll turns the up axis about the forward axis.
    const zp::Quat<double> rolled = U::OrientationAtDegrees(0, 0, 0, 0, 90);
    ExpectNear(U::ForwardOf(rolled), V3(-1, 0, 0));
    ExpectNear(U::UpOf(rolled), V3(0, -1, 0));
}

TEST(CameraUtils, GreatCirclesAndLookAt)
{
    V2 mid;
    const V3 m = U::GreatCircleMidpoint(V2(0, 0), V2(90, 0), mid);
    ExpectNear(m, V3(std::sqrt(0.5), std::sqrt(0.5), 0));
    EXPECT_NEAR(mid.x, 45, 1e-12);
    EXPECT_NEAR(mid.y, 0, 1e-12);
    U::GreatCircleMidpoint(V2(0, 0), V2(0, 90), mid);
    EXPECT_NEAR(mid.y, 45, 1e-12);
    ExpectNear(U::GreatCircleMidpoint(V3(1, 0, 0), V3(1, 0, 0)), V3(1, 0, 0));
    EXPECT_NEAR(U::GeoArcLength(V2(0, 0), V2(90, 0), 360), 90, 1e-12);
    EXPECT_NEAR(U::Bearing(V2(0, 0), V2(0, 10)), 0, 1e-12);
    EXPECT_NEAR(U::Bearing(V2(0, 0), V2(10, 0)), 90, 1e-12);
    EXPECT_NEAR(U::Bearing(V2(0, 10), V2(0, 0)), 180, 1e-12); // never -180

    // Eye on +z looking at the origin with up +y: the identity rotation moved back by 5.
    zp::Mat4<double> view;
    U::LookAtMatrix(V3(0, 0, 5), V3(0, 0, 0), V3(0, 1, 0), view);
    const double expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -5, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(view.m[i], expected[i], 1e-15) << i;
    // Eye on +x looking at the origin: the view maps the eye to (0, 0, 0) and the target to
    // (0, 0, -|eye|) when read as column-major.
    U::LookAtMatrix(V3(3, 0, 0), V3(0, 0, 0), V3(0, 0, 1), view);
    const auto apply = [&view](const V3& p) {
        const double* m = view.m;
        return V3(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
                  m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                  m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
    };
    ExpectNear(apply(V3(3, 0, 0)), V3(0, 0, 0));
    ExpectNear(apply(V3(0, 0, 0)), V3(0, 0, -3));
    ExpectNear(apply(V3(3, 0, 1)), V3(0, 1, 0));
    EXPECT_EQ(view.m[3] + view.m[7] + view.m[11], 0.0);
    EXPECT_EQ(view.m[15], 1.0);
}

} // namespace
