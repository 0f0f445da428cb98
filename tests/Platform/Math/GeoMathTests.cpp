// Geodesy against GeographicLib's inverse solution, the planar shortcut, the per-thread memos,
// and the numeric helpers.

#include "MathTestSupport.h"

#include "Platform/Math/GeoMath.h"
#include "Platform/Math/NumUtils.h"
#include "Platform/STL/stl_vector.h"

#include <GeographicLib/Geodesic.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

using namespace zp;

namespace {

struct Pair
{
    double lat1, lon1, lat2, lon2;
};

// A few hundred pairs: random over the globe, near-antipodal, exactly antipodal, along the
// equator and the meridians, and short ones.
std::vector<Pair> TestPairs()
{
    std::vector<Pair> pairs;
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> lat(-89.9, 89.9), lon(-180.0, 180.0), tiny(-0.5, 0.5);
    for (int i = 0; i < 200; ++i)
        pairs.push_back({lat(rng), lon(rng), lat(rng), lon(rng)});
    for (int i = 0; i < 60; ++i) {
        const double la = lat(rng), lo = lon(rng);
        double lo2 = lo + 180.0 + tiny(rng);
        if (lo2 > 180.0)
            lo2 -= 360.0;
        pairs.push_back({la, lo, -la + tiny(rng), lo2});
    }
    for (double la : {0.0, 10.0, 45.0, -60.0, 89.0})
        pairs.push_back({la, 20.0, -la, -160.0});
    for (double d : {1.0, 30.0, 90.0, 179.0, 179.5}) {
        pairs.push_back({0.0, 0.0, 0.0, d});
        pairs.push_back({-10.0, 5.0, -10.0 + d / 2, 5.0});
    }
    for (int i = 0; i < 30; ++i) {
        const double la = lat(rng), lo = lon(rng);
        pairs.push_back({la, lo, la + 0.05 * tiny(rng) + 0.03, lo + 0.1 * tiny(rng)});
    }
    return pairs;
}

} // namespace

TEST(GeoMath, EllipsoidalPathAgainstGeographicLib)
{
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (const Pair& p : TestPairs()) {
        double s12, azi1, azi2;
        wgs84.Inverse(p.lat1, p.lon1, p.lat2, p.lon2, s12, azi1, azi2);
        double distance = -1, bearing = -1, d2 = -1, b2 = -1;
        GeoMath::Distance(p.lat1, p.lon1, p.lat2, p.lon2, distance);
        GeoMath::DistanceAndBearing(p.lat1, p.lon1, p.lat2, p.lon2, d2, b2);
        GeoMath::Bearing(p.lat1, p.lon1, p.lat2, p.lon2, bearing);
        SCOPED_TRACE(::testing::Message() << p.lat1 << " " << p.lon1 << " " << p.lat2 << " "
                                          << p.lon2 << " s12=" << s12 << " azi1=" << azi1);
        ASSERT_TRUE(std::isfinite(distance));
        EXPECT_EQ(d2, distance);
        double diff = std::fmod(std::fabs(bearing - azi1), 360.0);
        diff = std::min(diff, 360.0 - diff);
        if (GeoMath::IsNear(p.lat1, p.lon1, p.lat2, p.lon2)) {
            // The planar shortcut: a sphere and single precision, by design.
            EXPECT_NEAR(distance, s12, 0.005 * s12);
            EXPECT_LT(diff, 0.5);
            continue;
        }
        // The iteration stops at a change of 1e-9 rad in longitude: millimetres, and a bearing
        // error that grows as the line gets shorter.
        EXPECT_NEAR(distance, s12, 0.01 + 1e-9 * s12);
        EXPECT_LT(diff, s12 < 20000 ? 5e-4 : 1e-5);
        EXPECT_GT(bearing, -180.0);
        EXPECT_LE(bearing, 180.0);
        // Same results in the value form and from the float member for these pairs.
        EXPECT_EQ(GeoMath::Distance(Vec2<double>(p.lon1, p.lat1), Vec2<double>(p.lon2, p.lat2)),
                  distance);
    }
}

TEST(GeoMath, AntipodalPairsGiveTheLongestGeodesics)
{
    // The iteration alone stops at sin(sigma) = 0 here as if the points coincided.
    struct Case
    {
        double lat1, lon1, lat2, lon2;
    } cases[] = {{0, 0, 0, 180}, {0, 20, 0, -160}, {30, 0, -30, 180}, {90, 0, -90, 0}};
    const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
    for (const Case& c : cases) {
        double s12, azi1, azi2, distance, bearing;
        wgs84.Inverse(c.lat1, c.lon1, c.lat2, c.lon2, s12, azi1, azi2);
        GeoMath::VincentyInverse(c.lat1, c.lon1, c.lat2, c.lon2, bearing, distance);
        EXPECT_NEAR(distance, s12, 0.01) << c.lat1 << " " << c.lon1;
    }
}

TEST(GeoMath, PlanarPathBearingsAndTheNearLimit)
{
    double bearing, distance;
    // 0.019 degree apart in both: planar; 0.02 (not below 0.02): ellipsoidal.
    EXPECT_TRUE(GeoMath::IsNear(10.0, 10.0, 10.019, 10.019));
    EXPECT_FALSE(GeoMath::IsNear(0.0, 0.0, 0.02, 0.0));
    EXPECT_FALSE(GeoMath::IsNear<int32>(0, 0, 1, 0)); // int members: any difference
    // On the equator, east of the first: 90 on both paths.
    GeoMath::Bearing(0.0, 0.0, 0.0, 0.01, bearing);
    EXPECT_NEAR(bearing, 90.0, 1e-9);
    GeoMath::Bearing(0.0, 0.0, 0.0, 1.0, bearing);
    EXPECT_NEAR(bearing, 90.0, 1e-9);
    // Due south of a nearby point: 180 from Bearing, -180 from DistanceAndBearing.
    GeoMath::Bearing(45.0, 7.0, 44.99, 7.0, bearing);
    EXPECT_EQ(bearing, 180.0);
    GeoMath::DistanceAndBearing(45.0, 7.0, 44.99, 7.0, distance, bearing);
    EXPECT_EQ(bearing, -180.0);
    EXPECT_NEAR(distance, 0.01 * 6371010 * 0.017453292519943295, 0.01);
    GeoMath::PlanarBearing(45.0, 7.0, 44.99, 7.0, bearing);
    EXPECT_EQ(bearing, 180.0);
    // Identical positions: 0 and the memo untouched.
    GeoMath::Distance(1.0, 2.0, 3.0, 4.0, distance);
    const double remembered = distance;
    GeoMath::Distance(5.0, 5.0, 5.0, 5.0, distance);
    EXPECT_EQ(distance, 0.0);
    GeoMath::Bearing(5.0, 5.0, 5.0, 5.0, bearing);
    EXPECT_EQ(bearing, 0.0);
    GeoMath::Distance(1.0, 2.0, 3.0, 4.0, distance);
    EXPECT_EQ(distance, remembered);
    // int members take 1/100,000 degree and always use the ellipsoid.
    double fromInt;
    GeoMath::Distance<int32>(100000, 0, 200000, 0, fromInt);
    GeoMath::Distance(1.0, 0.0, 2.0, 0.0, distance);
    EXPECT_NEAR(fromInt, distance, 0.01);
    EXPECT_EQ(GeoMath::Distance<int32>(100000, 0, 200000, 0), int32(fromInt));
}

TEST(GeoMath, MemosArePerThread)
{
    // Two threads alternate between their own requests; each must always see its own result.
    auto worker = [](double lat, double expected, bool* ok) {
        for (int i = 0; i < 2000; ++i) {
            double d = 0;
            GeoMath::Distance(lat, 0.0, lat + 1.0, 0.0, d);
            if (d != expected)
                *ok = false;
        }
    };
    double a, b;
    GeoMath::VincentyInverse(10.0, 0.0, 11.0, 0.0, b, a);
    double c, d;
    GeoMath::VincentyInverse(50.0, 0.0, 51.0, 0.0, d, c);
    bool ok1 = true, ok2 = true;
    std::thread t1(worker, 10.0, a, &ok1), t2(worker, 50.0, c, &ok2);
    t1.join();
    t2.join();
    EXPECT_TRUE(ok1);
    EXPECT_TRUE(ok2);
}

TEST(GeoMath, PlanarResultsDoNotDependOnThePreviousCall)
{
    struct Case
    {
        double previous; // latitude of the call before
        double lat;
    };
    const Case cases[] = {
        {89.9, 89.95}, {89.95, 89.9}, {59.95, 60.0}, {60.0, 60.05}, {-45.0, -45.01}, {0.0, 0.05},
    };
    for (const Case& c : cases) {
        // A short hop east and north: the planar path, whose x scale is cos(latitude).
        auto distanceAt = [](double lat) {
            double d = 0;
            GeoMath::PlanarDistance(lat, 10.0, lat + 0.00001, 10.00005, d);
            return d;
        };
        double fresh = 0;
        std::thread([&] { fresh = distanceAt(c.lat); }).join();
        distanceAt(c.previous);
        EXPECT_EQ(distanceAt(c.lat), fresh) << c.previous << " then " << c.lat;
        // And what a fresh call gives is the cosine of that latitude.
        const double rad = c.lat * 0.017453292519943295;
        const double dx = 0.00005 * 0.017453292519943295 * 6371010 * std::cos(rad);
        const double dy = 0.00001 * 0.017453292519943295 * 6371010;
        EXPECT_NEAR(fresh, std::hypot(dx, dy), 5e-3 * std::hypot(dx, dy)) << c.lat;
    }
}

TEST(GeoMath, SphericalConversionsRoundTrip)
{
    Vec3<double> p;
    GeoMath::SphericalToCartesian(0.3, -0.7, 2.0, p, 0);
    double lon, lat, r;
    GeoMath::CartesianToSpherical(p, lon, lat, r);
    EXPECT_NEAR(lon, 0.3, 1e-12);
    EXPECT_NEAR(lat, -0.7, 1e-12);
    EXPECT_NEAR(r, 2.0, 1e-12);
    GeoMath::SphericalToCartesian(0.0, 0.0, 1.0, p, 1);
    EXPECT_EQ(p, Vec3<double>(1, 0, -0.0));
    GeoMath::SphericalToCartesian(1.2, 0.4, 1.0, p, 1); // the polynomial forms, to ~1e-9
    Vec3<double> exact;
    GeoMath::SphericalToCartesian(1.2, 0.4, 1.0, exact, 0);
    EXPECT_NEAR(p.x, exact.x, 1e-8);
    EXPECT_NEAR(p.z, exact.z, 1e-8);
    EXPECT_NEAR(GeoMath::CachedCosLatitude(0.5), std::cos(0.5), 1e-8);
    EXPECT_NEAR(GeoMath::CachedCosLatitude(0.501), std::cos(0.501), 1e-8); // not 0.5's
    EXPECT_DOUBLE_EQ(GeoMath::DegToRad<int32>(100000), 0.01745329251994);
}

// The core vector allocates through the platform's memory manager.
using NumUtilsTest = zptest::MathAssertTest;

TEST_F(NumUtilsTest, DocumentedCases)
{
    struct PowCase
    {
        uint32 in, out;
    } pows[] = {{0, 0}, {1, 1}, {5, 8}, {1024, 1024}, {0x80000000u, 0x80000000u}, {2147483649u, 0}};
    for (const PowCase& c : pows)
        EXPECT_EQ(NumUtils::NextPowerOfTwo(c.in), c.out) << c.in;
    EXPECT_EQ(NumUtils::NextPowerOfTwo(5.7), 8.0);
    EXPECT_EQ(NumUtils::HighestBit(1u), 0);
    EXPECT_EQ(NumUtils::HighestBit(0x10000u), 16);
    EXPECT_EQ(NumUtils::HighestBit(0u), 0);
    EXPECT_EQ(NumUtils::HighestBit(-5), 31);
    EXPECT_EQ(NumUtils::FromDouble<int32>(-2.5), -3);
    EXPECT_EQ(NumUtils::Divide<int32>(7, 2), 4);
    EXPECT_EQ(NumUtils::Divide<int32>(7, 0), INT32_MAX); // saturated, no trap
    EXPECT_NEAR(NumUtils::FastInvSqrt(4.0), 0.5, 5e-6);  // two Newton steps from the estimate
    EXPECT_NEAR(NumUtils::FastSqrt(2.0f), std::sqrt(2.0f), 1e-5f);
    EXPECT_EQ(NumUtils::FastHypot(3, 4), 5); // a < b and 3a > b: b + a/2 - b/8
    EXPECT_NEAR(NumUtils::FastHypot(3.0, 4.0), 5.0, 1e-4);
    EXPECT_NEAR(NumUtils::Log2(8.0), 3.0, 1e-12);

    double swap[] = {0, 1, 1, 0};
    EXPECT_FALSE(NumUtils::InvertMatrix(swap, 2));
    double m[] = {2, 1, 1, 1};
    EXPECT_TRUE(NumUtils::InvertMatrix(m, 2));
    EXPECT_DOUBLE_EQ(m[0], 1);
    EXPECT_DOUBLE_EQ(m[1], -1);
    EXPECT_DOUBLE_EQ(m[2], -1);
    EXPECT_DOUBLE_EQ(m[3], 2);

    zp::vector<double> avg;
    const double samples[] = {1, 2, 3, 4};
    NumUtils::MovingAverage(samples, 4, avg, 4);
    ASSERT_EQ(avg.size(), 4u);
    EXPECT_EQ(avg[0], 1.5);
    EXPECT_EQ(avg[1], 2);
    EXPECT_EQ(avg[2], 2);
    EXPECT_EQ(avg[3], 2.5);
    zp::vector<double> smooth;
    const double steps[] = {0, 10, 10};
    NumUtils::Smooth(steps, 3, smooth, 0.5);
    ASSERT_EQ(smooth.size(), 3u);
    EXPECT_EQ(smooth[1], 5);
    EXPECT_EQ(smooth[2], 7.5);
    zp::vector<int32> one;
    const int32 single[] = {7};
    NumUtils::MovingAverage(single, 1, one, 1); // an empty window: the sample itself
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0], 7);
    zp::vector<float> none;
    NumUtils::MovingAverage(static_cast<const float*>(nullptr), 0, none, 3);
    EXPECT_EQ(none.size(), 0u);
}

TEST(NumUtils, RandomUsesTheFifteenBitRange)
{
    SeedRand15(5);
    for (int i = 0; i < 2000; ++i) {
        const int32 r = NumUtils::Random<int32>(-10, 10);
        ASSERT_GE(r, -10);
        ASSERT_LE(r, 10);
        const double d = NumUtils::Random<double>(1.0, 2.0);
        ASSERT_GE(d, 1.0);
        ASSERT_LE(d, 2.0);
        const int32 s = NumUtils::RandomSign<int32>();
        ASSERT_TRUE(s == -1 || s == 0 || s == 1);
    }
}
