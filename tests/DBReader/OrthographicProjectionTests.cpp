// The orthographic projection: the format's cases as tables (modes, the disc's rim, the antipode,
// clamped centres, the poles, the longitude jump), and forward and inverse against the closed
// formulas in long double over 10,000 random points.

#include "DBReader/OrthographicProjection.h"
#include "Platform/Math/DoubleToInt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using DBReader::OrthographicProjection;
using zp::int32;

constexpr long double KPi = 3.141592653589793238462643383279502884L;

OrthographicProjection Make(int32 s, int32 radius, int32 lon, int32 lat, bool flipX = false,
                            bool flipY = false)
{
    OrthographicProjection p;
    p.Init(flipX, flipY, s);
    p.SetCenter(400, 300, radius, lon, lat);
    return p;
}

// The closed forms, angles in degrees.
struct Exact
{
    long double lon0, lat0, R;

    bool Forward(long double lon, long double lat, long double& x, long double& y) const
    {
        const long double l = (lon - lon0) * KPi / 180, p = lat * KPi / 180, p0 = lat0 * KPi / 180;
        if (std::sin(p0) * std::sin(p) + std::cos(p0) * std::cos(p) * std::cos(l) < 0)
            return false;
        x = R * std::cos(p) * std::sin(l);
        y = R * (std::cos(p0) * std::sin(p) - std::sin(p0) * std::cos(p) * std::cos(l));
        return true;
    }
    void Inverse(long double x, long double y, long double& lon, long double& lat) const
    {
        const long double rho = std::sqrt(x * x + y * y), c = std::asin(rho / R),
                          p0 = lat0 * KPi / 180;
        lat = std::asin(std::cos(c) * std::sin(p0) + y * std::sin(c) * std::cos(p0) / rho) * 180 /
              KPi;
        lon = lon0 + std::atan2(x * std::sin(c),
                                rho * std::cos(c) * std::cos(p0) - y * std::sin(c) * std::sin(p0)) *
                         180 / KPi;
    }
};

// Longitude difference folded into (-180, 180] degrees.
long double LonDiff(long double a, long double b)
{
    long double d = std::fmod(a - b, 360.0L);
    if (d > 180)
        d -= 360;
    if (d <= -180)
        d += 360;
    return d;
}

TEST(OrthographicProjection, CentreOffsetByMode)
{
    constexpr int32 s = 100000;
    struct Case
    {
        int32 mode;
        bool fromFloat; // the centre comes from the floating-point set
        int32 modeAfter;
    } cases[] = {{0, false, 0}, {1, true, 2}, {2, false, 2}};
    for (const Case& c : cases) {
        OrthographicProjection p = Make(s, 200, 1234567, -2345678);
        p.SetMode(c.mode);
        p.SetPreviousLongitude(77);
        int32 lon = 0, lat = 0;
        ASSERT_TRUE(p.ScreenToGeo(0, 0, lon, lat));
        const auto& f = p.GetFixed();
        if (c.fromFloat) {
            float fl, fa;
            ASSERT_TRUE(p.GetFloat().ScreenToGeo(0, 0, fl, fa));
            EXPECT_EQ(lon, zp::DoubleToInt32(fl));
            EXPECT_EQ(lat, zp::DoubleToInt32(fa));
            EXPECT_EQ(p.GetPreviousLongitude(), lon);
        } else {
            EXPECT_EQ(lon, OrthographicProjection::AngleToUnits(f.m_lon0, s));
            EXPECT_EQ(lat, OrthographicProjection::AngleToUnits(f.m_lat0, s));
            EXPECT_EQ(p.GetPreviousLongitude(), 77);
        }
        EXPECT_NEAR(lon, 1234567, 300); // the 16.16 angle's own rounding
        EXPECT_NEAR(lat, -2345678, 600);
        EXPECT_EQ(p.GetMode(), c.modeAfter);
    }
}

TEST(OrthographicProjection, TheRimBelongsToTheDisc)
{
    struct Case
    {
        int32 x, y, mode;
        bool ok;
    } cases[] = {{3, 4, 0, true},  {-4, 3, 0, true}, {5, 0, 0, true},  {1, 5, 0, false},
                 {5, 1, 0, false}, {3, 4, 1, true},  {1, 5, 1, false}, {0, -5, 2, true}};
    for (const Case& c : cases) {
        OrthographicProjection p = Make(1000, 5, 0, 0);
        p.SetMode(c.mode);
        int32 lon = -1, lat = -1;
        EXPECT_EQ(p.ScreenToGeo(c.x, c.y, lon, lat), c.ok) << c.x << "," << c.y;
        // A failing row start stays a row start; a succeeding one starts tracking.
        if (c.mode == 1) {
            EXPECT_EQ(p.GetMode(), c.ok ? 2 : 1);
        }
        if (!c.ok) {
            EXPECT_EQ(lon, -1);
        }
    }
}

TEST(OrthographicProjection, ForwardCentreAndFarSide)
{
    constexpr int32 s = 100000;
    OrthographicProjection p = Make(s, 300, 0, 0);
    int32 x = 99, y = 99;
    ASSERT_TRUE(p.GeoToScreen(0, 0, x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    x = y = 99;
    EXPECT_FALSE(p.GeoToScreen(180 * s, 0, x, y)); // the antipode
    EXPECT_FALSE(p.GeoToScreen(-180 * s, 0, x, y));
    EXPECT_FALSE(p.GeoToScreen(135 * s, 10 * s, x, y));
    EXPECT_EQ(x, 99); // untouched
    EXPECT_EQ(y, 99);
    // The flips negate the offsets; y grows towards the north.
    struct Flip
    {
        bool fx, fy;
        int32 sx, sy;
    } flips[] = {
        {false, false, 1, 1}, {true, false, -1, 1}, {false, true, 1, -1}, {true, true, -1, -1}};
    for (const Flip& f : flips) {
        OrthographicProjection q = Make(s, 300, 0, 0, f.fx, f.fy);
        ASSERT_TRUE(q.GeoToScreen(30 * s, 30 * s, x, y));
        EXPECT_NEAR(x, f.sx * 300 * 0.4330, 1.5);
        EXPECT_NEAR(y, f.sy * 300 * 0.5, 1.5);
    }
}

TEST(OrthographicProjection, CentreIsClampedAndPolesFlagged)
{
    constexpr int32 s = 1000;
    struct Case
    {
        int32 lon, lat, clampedLon, clampedLat;
        bool north, south;
    } cases[] = {{200 * s, 95 * s, 180 * s, 90 * s, true, false},
                 {-181 * s, -90 * s, -180 * s, -90 * s, false, true},
                 {10 * s, 90 * s - 1, 10 * s, 90 * s - 1, false, false}};
    for (const Case& c : cases) {
        const OrthographicProjection p = Make(s, 100, c.lon, c.lat);
        const OrthographicProjection q = Make(s, 100, c.clampedLon, c.clampedLat);
        EXPECT_EQ(p.GetFixed().m_lon0, q.GetFixed().m_lon0);
        EXPECT_EQ(p.GetFixed().m_lat0, q.GetFixed().m_lat0);
        EXPECT_EQ(p.GetFloat().m_lon0, q.GetFloat().m_lon0);
        EXPECT_EQ(p.GetFixed().m_northPole, c.north);
        EXPECT_EQ(p.GetFixed().m_southPole, c.south);
        EXPECT_EQ(p.GetFloat().m_northPole, c.north);
        EXPECT_EQ(p.GetFloat().m_southPole, c.south);
    }
}

TEST(OrthographicProjection, NorthPoleLongitudeIsTheOffsetsBearing)
{
    constexpr int32 s = 1000;
    // Centre on the north pole at 20 degrees east; offsets (a, b) give lon0 + atan2(a, -b).
    struct Case
    {
        int32 a, b;
        double bearing; // degrees
    } cases[] = {{0, -50, 0.0}, {50, 0, 90.0}, {0, 50, 180.0}, {-50, 0, -90.0}, {30, -30, 45.0}};
    for (const Case& c : cases) {
        OrthographicProjection p = Make(s, 100, 20 * s, 90 * s);
        int32 lon, lat;
        ASSERT_TRUE(p.ScreenToGeo(c.a, c.b, lon, lat));
        // The 16.16 arctangent (4.4.47) is good to 5e-3 radian.
        EXPECT_NEAR(lon, (20.0 + c.bearing) * s, 0.3 * s) << c.a << "," << c.b;
        EXPECT_LE(lat, 90 * s - 1);
        p.SetMode(1);
        ASSERT_TRUE(p.ScreenToGeo(c.a, c.b, lon, lat));
        EXPECT_NEAR(lon, (20.0 + c.bearing) * s, 0.01 * s);
    }
}

TEST(OrthographicProjection, LatitudeLimitsOfTheTwoPaths)
{
    constexpr int32 s = 100000;
    // Centred on a pole, offsets near the centre give latitudes that round beyond it.
    for (int32 lat0 : {90 * s, -90 * s}) {
        OrthographicProjection q = Make(s, 200, 0, lat0);
        int32 lon, lat;
        for (int32 d = 1; d < 200; d += 7) {
            ASSERT_TRUE(q.ScreenToGeo(d, 0, lon, lat));
            EXPECT_GE(lat, 1 - 90 * s);
            EXPECT_LE(lat, 90 * s - 1);
        }
    }
    OrthographicProjection p = Make(s, 200, 0, 0);
    int32 lon, lat;
    p.SetMode(1);
    ASSERT_TRUE(p.ScreenToGeo(0, 200, lon, lat));
    EXPECT_EQ(lat, 90 * s);
}

TEST(OrthographicProjection, LongitudeJumpSwitchesToFloatingPoint)
{
    constexpr int32 s = 100000;
    OrthographicProjection p = Make(s, 1000, 0, 0);
    int32 fixedLon, fixedLat, floatLon, floatLat;
    ASSERT_TRUE(p.ScreenToGeo(500, 100, fixedLon, fixedLat));
    float fl, fa;
    ASSERT_TRUE(p.GetFloat().ScreenToGeo(500, 100, fl, fa));
    floatLon = zp::DoubleToInt32(fl);
    floatLat = zp::DoubleToInt32(fa);
    ASSERT_NE(floatLon, fixedLon); // the two paths differ here, so the switch shows
    struct Case
    {
        int32 previous;
        bool replaced;
    } cases[] = {{fixedLon - 9000000, false},
                 {fixedLon + 9000000, false},
                 {fixedLon - 9000001, true},
                 {fixedLon + 9000001, true}};
    for (const Case& c : cases) {
        p.SetMode(2);
        p.SetPreviousLongitude(c.previous);
        int32 lon, lat;
        ASSERT_TRUE(p.ScreenToGeo(500, 100, lon, lat));
        EXPECT_EQ(lon, c.replaced ? floatLon : fixedLon);
        EXPECT_EQ(lat, c.replaced ? floatLat : fixedLat);
        EXPECT_EQ(p.GetPreviousLongitude(), lon);
        EXPECT_EQ(p.GetMode(), 2);
    }
    // Mode 0 never checks.
    p.SetMode(0);
    p.SetPreviousLongitude(fixedLon + 20000000);
    int32 lon, lat;
    ASSERT_TRUE(p.ScreenToGeo(500, 100, lon, lat));
    EXPECT_EQ(lon, fixedLon);
    EXPECT_EQ(p.GetPreviousLongitude(), fixedLon + 20000000);
}

// The angle between two points on the sphere, in degrees.
long double Separation(long double lon1, long double lat1, long double lon2, long double lat2)
{
    const long double r = KPi / 180, p1 = lat1 * r, p2 = lat2 * r;
    const long double h =
        std::pow(std::sin((p2 - p1) / 2), 2) +
        std::cos(p1) * std::cos(p2) * std::pow(std::sin((lon2 - lon1) * r / 2), 2);
    return 2 * std::asin(std::sqrt(std::min(1.0L, h))) / r;
}

// Forward and inverse against the closed forms over 10,000 random points, s = 100 units per
// degree, R = 1000 pixels, offsets inside 0.95 R (at the rim cos c is too flat for 16.16).
//  - the floating-point inverse: within one map unit of the exact point;
//  - the fixed-point inverse: its error is that of the 16.16 polynomials (the arctangent alone is
//    good to 5e-3 radian, the cosine to 1e-3) and of the degree-to-radian factor 1144 (2e-4
//    relative), bounded here as a distance on the sphere: 0.5 degree up to 80 degrees of
//    latitude, 1.5 degrees nearer the poles, where the arcsine of a value near 1 magnifies the
//    16.16 steps (this is why each row of blocks starts in floating point);
//  - the forward projection of the exact point: within 3.5 pixels (0.35 % of R, the 16.16
//    sine and cosine).
TEST(OrthographicProjection, MatchesTheClosedFormsOverRandomPoints)
{
    constexpr int32 s = 100;
    constexpr int32 R = 1000;
    std::mt19937 rng(20261217);
    std::uniform_int_distribution<int32> lonDist(-180 * s, 180 * s), latDist(-89 * s, 89 * s);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    long double worstFixed = 0, worstFixedPolar = 0, worstFloatLon = 0, worstFloatLat = 0,
                worstPx = 0;
    for (int i = 0; i < 10000; ++i) {
        const int32 lon0 = lonDist(rng), lat0 = latDist(rng);
        OrthographicProjection p = Make(s, R, lon0, lat0);
        const Exact e{static_cast<long double>(lon0) / s, static_cast<long double>(lat0) / s, R};

        int32 x, y;
        do {
            x = zp::DoubleToInt32(unit(rng) * R * 0.95);
            y = zp::DoubleToInt32(unit(rng) * R * 0.95);
        } while (x * x + y * y > R * R * 0.95 * 0.95 || (x == 0 && y == 0));
        long double lonE, latE;
        e.Inverse(x, y, lonE, latE);
        int32 lon, lat;
        ASSERT_TRUE(p.ScreenToGeo(x, y, lon, lat));
        const long double sep = Separation(lon / (long double)s, lat / (long double)s, lonE, latE);
        long double& worst = std::fabs(latE) <= 80 ? worstFixed : worstFixedPolar;
        worst = std::max(worst, sep);
        float fl, fa;
        ASSERT_TRUE(p.GetFloat().ScreenToGeo(x, y, fl, fa));
        worstFloatLon = std::max(worstFloatLon, std::fabs(LonDiff(fl / (long double)s, lonE)) * s *
                                                    std::cos(latE * KPi / 180));
        worstFloatLat = std::max(worstFloatLat, std::fabs(fa / (long double)s - latE) * s);

        long double fx, fy;
        ASSERT_TRUE(e.Forward(lonE, latE, fx, fy));
        int32 px, py;
        ASSERT_TRUE(p.GeoToScreen(zp::DoubleToInt32Round(static_cast<double>(lonE * s)),
                                  zp::DoubleToInt32Round(static_cast<double>(latE * s)), px, py));
        worstPx = std::max({worstPx, std::fabs(px - fx), std::fabs(py - fy)});
    }
    std::printf("worst: fixed %.4Lf (polar %.4Lf) deg; float lon %.3Lf lat %.3Lf units; forward "
                "%.3Lf px\n",
                worstFixed, worstFixedPolar, worstFloatLon, worstFloatLat, worstPx);
    EXPECT_LE(worstFixed, 0.5);
    EXPECT_LE(worstFixedPolar, 1.5);
    EXPECT_LE(worstFloatLon, 1.0); // east-west, scaled by the latitude's cosine
    EXPECT_LE(worstFloatLat, 1.0);
    EXPECT_LE(worstPx, 3.5);
}

} // namespace
