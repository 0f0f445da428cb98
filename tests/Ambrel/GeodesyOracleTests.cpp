// The camera geometry's geographic conversions, bearings and arc lengths against the seeded
// oracle that tests/Ambrel/geodesy_oracle.py computes with the Python standard library in ways
// of its own (atan2 coordinates, tangent-frame bearings, haversine arcs).

#include "Ambrel/Scene/CameraUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using U = zp::CameraUtils;
using V2 = zp::Vec2<double>;
using V3 = zp::Vec3<double>;
constexpr double KPi = 3.141592653589793;

struct Pair
{
    double x1, y1, z1, lon1, lat1, x2, y2, z2, lon2, lat2, bearing, haversine, acosAngle;
};

std::vector<Pair> ReadOracle()
{
    std::vector<Pair> pairs;
    std::ifstream in(TARVUNE_GEODESY_ORACLE);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        Pair p;
        s >> p.x1 >> p.y1 >> p.z1 >> p.lon1 >> p.lat1 >> p.x2 >> p.y2 >> p.z2 >> p.lon2 >> p.lat2 >>
            p.bearing >> p.haversine >> p.acosAngle;
        if (s)
            pairs.push_back(p);
    }
    return pairs;
}

double AngleDiffDegrees(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

TEST(GeodesyOracle, CoordinatesBearingsAndArcs)
{
    const std::vector<Pair> pairs = ReadOracle();
    ASSERT_EQ(pairs.size(), 1000u);
    size_t far = 0;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair& p = pairs[i];
        SCOPED_TRACE(testing::Message() << "pair " << i);
        const V2 g1 = U::CartesianToGeoDegrees(V3(p.x1, p.y1, p.z1), false);
        const V2 g2 = U::CartesianToGeoDegrees(V3(p.x2, p.y2, p.z2), false);
        EXPECT_LE(AngleDiffDegrees(g1.x, p.lon1), 1e-12);
        EXPECT_NEAR(g1.y, p.lat1, 1e-12);
        EXPECT_LE(AngleDiffDegrees(g2.x, p.lon2), 1e-12);
        EXPECT_NEAR(g2.y, p.lat2, 1e-12);

        const V2 a(p.lon1, p.lat1), b(p.lon2, p.lat2);
        const double arc = U::GeoArcLength(a, b, 2 * KPi); // radians on the unit sphere
        const double bearing = U::Bearing(a, b);
        EXPECT_GT(bearing, -180.0);
        EXPECT_LE(bearing, 180.0);
        if (p.haversine > 1e-3) {
            ++far;
            EXPECT_NEAR(arc, p.haversine, 1e-7);
            EXPECT_LE(AngleDiffDegrees(bearing, p.bearing) * KPi / 180, 1e-7);
        } else {
            EXPECT_NEAR(arc, p.acosAngle, 1e-12);
        }
    }
    EXPECT_GE(far, 850u);
}

} // namespace
