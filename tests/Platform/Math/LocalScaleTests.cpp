// The local half-metre grid: its constants, conversions, headings, approximate distances
// (checked against the great-circle distance below 50 km) and areas.

#include "Platform/Math/GeoMath.h"
#include "Platform/Math/LocalScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace zp;

namespace {

constexpr int32 KUnitsPerDegree = 3200000;

struct TestEnvelope
{
    int32 minX, minY, maxX, maxY;
};

Vec2<int32> Deg(double lon, double lat)
{
    return Vec2<int32>(int32(std::lround(lon * KUnitsPerDegree)),
                       int32(std::lround(lat * KUnitsPerDegree)));
}

} // namespace

TEST(LocalScale, ConstantsAndFallbackCosine)
{
    const LocalScale none(LocalScale::KNoLatitude);
    EXPECT_EQ(none.cosLat, 0.5735);
    EXPECT_EQ(none.lonFactor, 10702158);
    EXPECT_EQ(none.unitsPerDegree, 222458.0);
    EXPECT_EQ(none.fixedOne, 268435456.0);
    EXPECT_EQ(none.latFactor, 18661129.58464);
    EXPECT_EQ(none.roundingHalf, 134217728.0);
    LocalScale custom;
    EXPECT_EQ(custom.cosLat, 1.0);
    EXPECT_EQ(custom.lonFactor, 0);
    EXPECT_TRUE(custom.Init(LocalScale::KNoLatitude, 0.8));
    EXPECT_EQ(custom.cosLat, 0.8);
    EXPECT_EQ(custom.lonFactor, int32(std::lround(0.8 * 18661129.58464)));
    EXPECT_TRUE(custom.Init(LocalScale::KNoLatitude, -1.0));
    EXPECT_EQ(custom.cosLat, LocalScale::DefaultCosine());
    // Beyond about 70.1 degrees the cosine is held at 0.34.
    EXPECT_EQ(LocalScale(Deg(0, 75).y).cosLat, 0.34);
    EXPECT_NEAR(LocalScale(Deg(0, 60).y).cosLat, 0.5, 1e-12);
    EXPECT_EQ(LocalScale(0).lonFactor, 18661130);
}

TEST(LocalScale, ConversionsAndHeadings)
{
    const LocalScale scale(Deg(0, 48).y);
    const Vec2<int32> p = Deg(11.5, 48.1);
    const Vec2<int32> back = scale.FromLocal(scale.ToLocal(p));
    // Half a grid cell: about 7 units of latitude, 1/cosLat times that of longitude.
    EXPECT_LE(std::abs(back.y - p.y), 8);
    EXPECT_LE(std::abs(back.x - p.x), int32(8 / scale.cosLat) + 1);
    const Vec2<double> exact = scale.FromLocalExact(scale.ToLocalExact(Vec2<double>(p.x, p.y)));
    EXPECT_NEAR(exact.x, p.x, 1e-6);
    EXPECT_NEAR(exact.y, p.y, 1e-6);

    struct Case
    {
        Vec2<int32> to;
        double heading;
    } cases[] = {{p, 0.0},
                 {Vec2<int32>(p.x, p.y + 1000), 0.0},
                 {Vec2<int32>(p.x, p.y - 1000), 180.0},
                 {Vec2<int32>(p.x - 1000, p.y), 270.0},
                 {Vec2<int32>(p.x + 1000, p.y), 90.0}};
    for (const Case& c : cases)
        EXPECT_EQ(scale.Heading(p, c.to), c.heading);
    const LocalScale equator(0);
    EXPECT_NEAR(equator.Heading(Vec2<int32>(0, 0), Vec2<int32>(1000000, 1000000)), 45.0, 1e-3);
    EXPECT_NEAR(equator.Heading(Vec2<int32>(0, 0), Vec2<int32>(-1000000, 1000000)), 315.0, 1e-3);

    const Vec2<int32> moved = scale.Translate(p, 1000, -500);
    EXPECT_NEAR(ApproxDistance(p, moved), std::hypot(1000, 500), 3); // mean vs start latitude
    EXPECT_NEAR(scale.Heading(p, moved), 90 + std::atan2(500, 1000) * 57.29577951308232, 0.1);

    TestEnvelope local{}, back2{};
    scale.EnvelopeToLocal(TestEnvelope{p.x, p.y, p.x + 3200, p.y + 3200}, local);
    EXPECT_EQ(local.minX, scale.ToLocal(p).x);
    EXPECT_LT(local.minY, local.maxY);
    scale.EnvelopeFromLocal(local, back2);
    EXPECT_NEAR(back2.maxY, p.y + 3200, 8);
}

TEST(LocalScale, ApproximateDistancesAndEnvelopes)
{
    EXPECT_EQ(ApproxDistance(Deg(5, 5), Deg(5, 5)), 0);
    EXPECT_EQ(ApproxDistance(Deg(10, 45), Deg(10, 46)), 111229);
    EXPECT_EQ(ApproxDistanceSquared(Deg(10, 45), Deg(10, 46)), 111229LL * 111229LL);
    const Vec2<int32> a(0, 0), b(6, 8); // local half-metres
    EXPECT_EQ(LocalDistance(&a, &b), 5);
    EXPECT_EQ(LocalDistanceSquared(&a, &b), 25);

    const Vec2<int32> centre = Deg(2.35, 48.85);
    const Envelope<int32> env = EnvelopeAround(centre, 1000, 500);
    const TestEnvelope same = EnvelopeAround<TestEnvelope>(centre, 1000, 500);
    EXPECT_EQ(same.minX, env.minX);
    EXPECT_EQ(same.maxY, env.maxY);
    EXPECT_LT(env.minX, centre.x);
    EXPECT_GT(env.maxX, centre.x);
    EXPECT_NEAR(ApproxDistance(Vec2<int32>(env.minX, centre.y), Vec2<int32>(env.maxX, centre.y)),
                2000, 2);
    EXPECT_NEAR(ApproxDistance(Vec2<int32>(centre.x, env.minY), Vec2<int32>(centre.x, env.maxY)),
                1000, 2);

    // Units and metres: 3,200,000 units of latitude are 111229 m.
    EXPECT_NEAR(MetresForUnits(centre, 32000, false), 1112, 1);
    const uint32 units = UnitsForMetres(centre, 5000, true);
    EXPECT_NEAR(MetresForUnits(centre, units, true), 5000, 25);
    // Below 100 m the probe still spans +-89 units (100 / 1.11229), which measure 6 m, halved
    // to 3: 89 * 10 / 3.
    EXPECT_EQ(UnitsForMetres(centre, 10, false), 296u);
}

TEST(LocalScale, ErrorAgainstTheGreatCircleBelow50Km)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> lat(-70.0, 70.0), lon(-180.0, 180.0), off(-0.3, 0.3);
    double worst = 0;
    for (int i = 0; i < 500; ++i) {
        const double la = lat(rng), lo = lon(rng);
        const Vec2<int32> p = Deg(lo, la), q = Deg(lo + off(rng), la + off(rng));
        const double gc = GreatCircleDistance(&p, &q);
        if (gc > 50000)
            continue;
        const double approx = ApproxDistance(p, q);
        // The grid's 111229 m per degree is 0.035 % longer than the sphere's; the mean-latitude
        // cosine and the half-metre rounding add the rest.
        const double error = std::fabs(approx - gc);
        EXPECT_LE(error, 1.0 + 0.002 * gc) << la << " " << lo;
        worst = std::max(worst, gc > 1000 ? error / gc : 0.0);
    }
    EXPECT_GT(worst, 0.0);
    const Vec2<int32> same = Deg(7, 7);
    EXPECT_EQ(GreatCircleDistance(&same, &same), 0.0);
    const Vec2<int32> next(same.x, same.y + 1); // 1/3,200,000 degree: 3.5 cm
    EXPECT_NEAR(GreatCircleDistance(&same, &next), 0.0347, 1e-4);
}

TEST(LocalScale, GeodesicWrappersAndArea)
{
    const Vec2<int32> p = Deg(13.4, 52.5), q = Deg(2.35, 48.85);
    double expected = 0;
    GeoMath::Distance(52.5, 13.4, 48.85, 2.35, expected);
    EXPECT_EQ(GeoDistancePackedInt(&p, &q), int32(expected));
    EXPECT_EQ(GeoBearingPacked(p, p), 0.0);
    double bearing = 0;
    GeoMath::Bearing(52.5, 13.4, 48.85, 2.35, bearing);
    EXPECT_EQ(GeoBearingPacked(p, q), bearing);

    const Vec2<int32> ring[] = {Deg(0, 0), Deg(1, 0), Deg(1, 1), Deg(0, 1), Deg(0, 0)};
    const Vec2<int32> reversed[] = {Deg(0, 0), Deg(0, 1), Deg(1, 1), Deg(1, 0), Deg(0, 0)};
    const int64 area = ApproxPolygonArea(ring, 5);
    EXPECT_NEAR(double(area), 1e10, 1e10 * 1e-4); // a square degree at the equator
    EXPECT_EQ(ApproxPolygonArea(reversed, 5), area);
    EXPECT_EQ(ApproxPolygonArea(ring, 4), 0); // open
    EXPECT_EQ(ApproxPolygonArea(ring, 2), 0);
}
