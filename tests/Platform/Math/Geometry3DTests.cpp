// 3-D geometry: rays against balls and boxes, segment and box classes, planes, polylines and
// polygons, against closed forms worked out by hand in the tables; degenerate inputs give their
// defined "no result".

#include "MathTestSupport.h"

#include "Platform/Math/Geometry3D.h"

#include <cmath>

namespace {

using zp::int32;
using G = zp::Geometry3D<double>;
using P = zp::Vec3<double>;

void ExpectNear(const P& a, const P& b, double tol = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

struct RayBallCase
{
    const char* name;
    P origin, direction, centre;
    double radius;
    int32 hits;
    P first, second;
};

TEST(Geometry3D, RayAgainstBall)
{
    const double s = std::sqrt(0.75); // tangent-free chord at height 0.5 of the unit ball
    const RayBallCase cases[] = {
        {"through from outside", {0, 0, 2}, {0, 0, -1}, {0, 0, 0}, 1, 2, {0, 0, 1}, {0, 0, -1}},
        {"from the centre", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 1, 1, {1, 0, 0}, {}},
        {"tangent", {-2, 1, 0}, {1, 0, 0}, {0, 0, 0}, 1, 1, {0, 1, 0}, {}},
        {"pointing away", {0, 0, 2}, {0, 0, 1}, {0, 0, 0}, 1, 0, {}, {}},
        {"missing", {0, 2, 2}, {0, 0, -1}, {0, 0, 0}, 1, 0, {}, {}},
        {"shifted ball, long direction",
         {5, 0.5, 0},
         {-4, 0, 0},
         {1, 0, 0},
         1,
         2,
         {1 + s, 0.5, 0},
         {1 - s, 0.5, 0}},
        {"zero direction", {0, 0, 2}, {0, 0, 0}, {0, 0, 0}, 1, 0, {}, {}},
    };
    for (const RayBallCase& c : cases) {
        SCOPED_TRACE(c.name);
        int32 hits = -1;
        P out[2];
        EXPECT_EQ(G::RayGlobeIntersect(c.origin, c.direction, c.centre, c.radius, hits, out),
                  c.hits > 0);
        ASSERT_EQ(hits, c.hits);
        if (hits >= 1)
            ExpectNear(out[0], c.first);
        if (hits == 2)
            ExpectNear(out[1], c.second);
    }
}

struct RayBoxCase
{
    const char* name;
    P origin, direction;
    bool anyHit;
    bool hit;
    P point;
};

TEST(Geometry3D, RayAgainstBox)
{
    const P lo(0, 0, 0), hi(2, 2, 2);
    const RayBoxCase cases[] = {
        {"origin inside", {1, 1, 1}, {1, 0, 0}, false, true, {0, 0, 0}},
        {"x minimum face", {-1, 1, 1}, {1, 0, 0}, false, true, {0, 1, 1}},
        {"z maximum face", {1, 1, 5}, {0, 0, -2}, false, true, {1, 1, 2}},
        {"edge counts (inclusive)", {-1, 2, 1}, {1, 0, 0}, false, true, {0, 2, 1}},
        {"pointing away", {-1, 1, 1}, {-1, 0, 0}, false, false, {}},
        {"passing beside", {-1, 3, 1}, {1, 0, 0}, false, false, {}},
        {"zero direction", {-1, 1, 1}, {0, 0, 0}, false, false, {}},
    };
    for (const RayBoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        P out(9, 9, 9);
        const bool hit = G::IntersectRayBox(c.origin, c.direction, lo, hi, out, c.anyHit);
        EXPECT_EQ(hit, c.hit);
        if (c.hit)
            ExpectNear(out, c.point);
    }
    // From (-1, 1, -3) along (1, 0, 2): the z-minimum face at t = 1.5 gives x = 0.5 (inside),
    // the x-minimum face at t = 1 gives z = -1 (outside): only z counts.
    P out;
    ASSERT_TRUE(G::IntersectRayBox({-1, 1, -3}, {1, 0, 2}, lo, hi, out, false));
    ExpectNear(out, P(0.5, 1, 0));
    // Entering through an edge: the x-minimum and y-maximum faces both accept (0, 2, 1); the
    // any-hit form stops at the first.
    for (bool anyHit : {false, true}) {
        ASSERT_TRUE(G::IntersectRayBox({-1, 3, 1}, {1, -1, 0}, lo, hi, out, anyHit));
        ExpectNear(out, P(0, 2, 1));
    }
}

TEST(Geometry3D, SegmentBoxClassesAndProjections)
{
    const P a(0, 0, 0), b(4, 2, 0);
    EXPECT_EQ(G::ClassifyOnSegmentBox(a, b, a), 2);
    EXPECT_EQ(G::ClassifyOnSegmentBox(a, b, b), 3);
    EXPECT_EQ(G::ClassifyOnSegmentBox(a, b, P(1, 1, 0)), 1);
    EXPECT_EQ(G::ClassifyOnSegmentBox(a, b, P(5, 1, 0)), 0);
    EXPECT_EQ(G::ClassifyOnSegmentBox(b, a, P(2, 1, 0)), 1); // reversed ends: same box

    // Foot of (0, 5, 0) on the x axis line through (1,0,0)-(3,0,0) is (0, 0, 0), outside the
    // segment, whose closest point is (1, 0, 0).
    const P l0(1, 0, 0), l1(3, 0, 0), p(0, 5, 0);
    ExpectNear(G::ProjectOnLine(l0, l1, p), P(0, 0, 0));
    ExpectNear(G::ClosestPointOnSegment(l0, l1, p), P(1, 0, 0));
    EXPECT_NEAR(G::DistanceToLine(l0, l1, p), 5.0, 1e-12);
    EXPECT_NEAR(G::DistanceToSegment(l0, l1, p), std::sqrt(26.0), 1e-12);
    EXPECT_TRUE(G::IsNearLine(l0, l1, P(7, 0.5, 0), 0.5));
    EXPECT_FALSE(G::IsOnSegment(l0, l1, P(7, 0, 0), 0.5));
    EXPECT_TRUE(G::IsOnSegment(l0, l1, P(2, 0, 0), 0.5));
    // Within the tolerance of the line but outside the segment's (flat) bounding box.
    EXPECT_FALSE(G::IsOnSegment(l0, l1, P(2, 0.25, 0), 0.5));
    // Zero-length line: every point projects onto its end, no division by zero.
    ExpectNear(G::ProjectOnLine(l0, l0, p), l0);
    EXPECT_NEAR(G::DistanceToSegment(l0, l0, P(1, 3, 4)), 5.0, 1e-12);

    P nearest;
    EXPECT_NEAR(G::SquaredDistanceToBox(P(3, -1, 1), 0, 2, 0, 2, 0, 2, &nearest), 2.0, 1e-12);
    ExpectNear(nearest, P(2, 0, 1));
    EXPECT_EQ(G::DistanceToBox(P(1, 1, 1), 0, 2, 0, 2, 0, 2), 0.0);
    EXPECT_TRUE(G::BallsIntersect(P(0, 0, 0), 1, P(3, 0, 0), 2));
    EXPECT_FALSE(G::BallsIntersect(P(0, 0, 0), 1, P(3, 0, 0.1), 2));
    EXPECT_EQ(G::ManhattanDistance(P(1, 2, 3), P(-1, 4, 0)), 7.0);
}

TEST(Geometry3D, PlanesFromPointsAndCrossings)
{
    zp::Plane3<double> plane(P(0, 0, 0), P(1, 0, 0), P(0, 1, 0));
    ExpectNear(plane.n, P(0, 0, 1));
    EXPECT_EQ(plane.d, 0.0);
    EXPECT_EQ(plane.Classify(P(0, 0, 5)), 1);
    EXPECT_EQ(plane.Classify(P(3, 4, 0)), 0);
    EXPECT_EQ(plane.Classify(P(0, 0, -1)), 2);

    // x + y + z = 3 through three axis points; the normal is (1,1,1)/sqrt 3, d = -sqrt 3.
    zp::Plane3<double> tilted;
    tilted.FromPoints(P(3, 0, 0), P(0, 3, 0), P(0, 0, 3));
    const double r3 = 1.0 / std::sqrt(3.0);
    ExpectNear(tilted.n, P(r3, r3, r3));
    EXPECT_NEAR(tilted.d, -std::sqrt(3.0), 1e-12);

    P out;
    ASSERT_TRUE(G::IntersectLinePlane(tilted, P(0, 0, 0), P(2, 2, 2), out));
    ExpectNear(out, P(1, 1, 1));
    EXPECT_FALSE(G::IntersectSegmentPlane(tilted, P(0, 0, 0), P(0.5, 0.5, 0.5), out));
    ExpectNear(out, P(1, 1, 1)); // written in any case
    EXPECT_TRUE(G::IntersectSegmentPlane(tilted, P(0, 0, 0), P(2, 2, 2), out));
    EXPECT_FALSE(G::IntersectLinePlane(plane, P(0, 0, 1), P(1, 1, 1), out)); // parallel

    zp::Plane3<double> scaled(0, 0, 2, -4);
    scaled.Normalize();
    EXPECT_EQ(scaled.n.z, 1.0);
    EXPECT_EQ(scaled.d, -2.0);
    zp::Plane3<double> fromPoint;
    fromPoint.FromNormalAndPoint(P(0, 1, 0), P(5, 2, 7));
    EXPECT_EQ(fromPoint.SignedDistance(P(0, 5, 0)), 3.0);
}

TEST(Geometry3D, PolylinesAndPolygons)
{
    P collinear[] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}};
    zp::uint32 n = 3;
    EXPECT_EQ(G::SimplifyPolyline(collinear, n, 1e-9), 2u);
    ExpectNear(collinear[1], P(2, 2, 2));
    P zigzag[] = {{0, 0, 0}, {1, 0.05, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1.01, 0}, {5, 1, 0}};
    n = 6;
    EXPECT_EQ(G::SimplifyPolyline(zigzag, n, 0.1), 4u);
    ExpectNear(zigzag[1], P(2, 0, 0));
    ExpectNear(zigzag[3], P(5, 1, 0));
    P two[] = {{0, 0, 0}, {1, 0, 0}};
    n = 2;
    EXPECT_EQ(G::SimplifyPolyline(two, n, 1.0), 2u);

    const P square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    EXPECT_TRUE(G::IsInsidePolygon(square, 4, P(1, 1, 0)));
    EXPECT_TRUE(G::IsInsidePolygon(square, 4, P(2, 2, 0))); // on a vertex
    EXPECT_FALSE(G::IsInsidePolygon(square, 4, P(3, 1, 0)));
    EXPECT_FALSE(G::IsInsidePolygon(square, 2, P(1, 0, 0))); // too few points

    EXPECT_TRUE(G::IsConvex(square, 4, true));
    const P dart[] = {{0, 0, 0}, {2, 0, 0}, {1, 0.5, 0}, {1, 2, 0}};
    EXPECT_FALSE(G::IsConvex(dart, 4, true));
    const P inXZ[] = {{0, 5, 0}, {2, -5, 0}, {1, 0, 0.5}, {1, 9, 2}};
    EXPECT_FALSE(G::IsConvex(inXZ, 4, false));
    EXPECT_TRUE(G::IsConvex(dart, 3, true));
    EXPECT_FALSE(G::IsConvex(dart, 2, true));

    EXPECT_TRUE(G::AreCollinear(P(0, 0, 0), P(1, 2, 3), P(2, 4, 6), 1e-12));
    EXPECT_FALSE(G::AreCollinear(P(0, 0, 0), P(1, 2, 3), P(2, 4, 6.1), 1e-3));
}

TEST(Geometry3D, CurvesAndSteps)
{
    // Quadratic through (0,0,0), (1,2,0), (2,0,0) at t: (2t, 4t(1 - t), 0).
    const P quad[] = {{0, 0, 0}, {1, 2, 0}, {2, 0, 0}};
    for (double t : {0.0, 0.25, 0.5, 0.9, 1.0})
        ExpectNear(G::BezierPoint(quad, 3, t), P(2 * t, 4 * t * (1 - t), 0));
    const P cubic[] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 3}};
    for (double t : {0.0, 0.3, 0.5, 1.0})
        ExpectNear(G::BezierPoint(cubic, 4, t),
                   G::CubicBezierPoint(cubic[0], cubic[1], cubic[2], cubic[3], t));
    ExpectNear(G::CubicBezierPoint(cubic[0], cubic[1], cubic[2], cubic[3], 0.5),
               P(0.5, 0.75, 0.375));
    ExpectNear(G::BezierPoint(quad, 0, 0.5), P());
    ExpectNear(G::Lerp(P(0, 0, 0), P(4, 8, 2), 0.25), P(1, 2, 0.5));
    ExpectNear(G::InterpolateStep(P(0, 0, 0), P(4, 8, 2), 1, 4), P(1, 2, 0.5));
    ExpectNear(G::InterpolateStep(P(1, 1, 1), P(4, 8, 2), 3, 0), P(1, 1, 1));

    using GI = zp::Geometry3D<int32>;
    const zp::Vec3<int32> iq[] = {{0, 0, 0}, {3, 3, 0}, {6, 0, 0}};
    const zp::Vec3<int32> mid = GI::BezierPoint(iq, 3, 0.5);
    // Each round truncates: x 1.5 -> 1 and 4.5 -> 4, then 2.5 -> 2; y 1.5 -> 1 twice, then 1.
    EXPECT_TRUE(mid == zp::Vec3<int32>(2, 1, 0)) << mid.x << ", " << mid.y << ", " << mid.z;
    EXPECT_TRUE(GI::InterpolateStep({0, 0, 0}, {10, 7, -7}, 1, 3) == zp::Vec3<int32>(3, 2, -2));
    EXPECT_EQ(GI::Distance({0, 0, 0}, {1, 1, 1}), 1);
}

// The same answers for int, float and double where the inputs are whole numbers.
template <typename T> class Geometry3DTyped : public ::testing::Test
{
};
TYPED_TEST_SUITE(Geometry3DTyped, zptest::Vec3Types);

TYPED_TEST(Geometry3DTyped, WholeNumberCases)
{
    using GT = zp::Geometry3D<TypeParam>;
    using PT = zp::Vec3<TypeParam>;
    int32 hits = -1;
    PT out[2];
    ASSERT_TRUE(GT::RayGlobeIntersect(PT(0, 0, 4), PT(0, 0, -1), PT(0, 0, 0), 2, hits, out));
    EXPECT_EQ(hits, 2);
    EXPECT_TRUE(out[0] == PT(0, 0, 2) && out[1] == PT(0, 0, -2));
    EXPECT_FALSE(GT::RayGlobeIntersect(PT(0, 0, 4), PT(0, 0, 0), PT(0, 0, 0), 2, hits, out));

    zp::Plane3<TypeParam> plane(PT(0, 0, 0), PT(1, 0, 0), PT(0, 1, 0));
    EXPECT_TRUE(plane.n == PT(0, 0, 1));
    EXPECT_EQ(plane.Classify(PT(0, 0, 5)), 1);
    EXPECT_EQ(plane.Classify(PT(0, 0, -5)), 2);
    PT hit;
    // t = 1 / 2; int takes the integer quotient 0, still on the segment (at its start).
    EXPECT_TRUE(GT::IntersectSegmentPlane(plane, PT(0, 0, -1), PT(0, 0, 1), hit));
    EXPECT_TRUE(hit == (std::is_integral<TypeParam>::value ? PT(0, 0, -1) : PT(0, 0, 0)));
    EXPECT_FALSE(GT::IntersectLinePlane(plane, PT(0, 0, 1), PT(5, 5, 1), hit)); // parallel

    EXPECT_EQ(GT::ClassifyOnSegmentBox(PT(0, 0, 0), PT(4, 4, 0), PT(0, 0, 0)), 2);
    EXPECT_EQ(GT::ClassifyOnSegmentBox(PT(0, 0, 0), PT(4, 4, 0), PT(4, 4, 0)), 3);
    EXPECT_EQ(GT::ClassifyOnSegmentBox(PT(0, 0, 0), PT(4, 4, 0), PT(2, 3, 0)), 1);
    EXPECT_EQ(GT::ClassifyOnSegmentBox(PT(0, 0, 0), PT(4, 4, 0), PT(5, 3, 0)), 0);

    const PT square[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    EXPECT_TRUE(GT::IsConvex(square, 4, true));
    EXPECT_TRUE(GT::IsInsidePolygon(square, 4, PT(4, 4, 0))); // on a vertex
    EXPECT_FALSE(GT::IsInsidePolygon(square, 4, PT(9, 2, 0)));
    PT line[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {4, 4, 0}};
    zp::uint32 n = 4;
    EXPECT_EQ(GT::SimplifyPolyline(line, n, 0), 3u);
    EXPECT_TRUE(GT::BallsIntersect(PT(0, 0, 0), 1, PT(3, 0, 0), 2));
    EXPECT_EQ(GT::Distance(PT(0, 0, 0), PT(3, 4, 0)), TypeParam(5));
    EXPECT_TRUE(GT::IsWithinDistance(PT(0, 0, 0), PT(3, 4, 0), 5));
}

using Geometry3DAsserts = zptest::MathAssertTest;

TEST_F(Geometry3DAsserts, BezierOfMoreThanSixPointsAssertsAndUsesSix)
{
    const P line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0},  {3, 0, 0},
                      {4, 0, 0}, {5, 0, 0}, {100, 0, 0}};
    const P at = G::BezierPoint(line, 7, 1.0);
    ExpectNear(at, P(5, 0, 0));
    EXPECT_EQ(Asserts("zp::Geometry3D<double>::BezierPoint", "nPoints <= 6"), 1u);
    const zp::Vec3<float> f[7] = {};
    zp::Geometry3D<float>::BezierPoint(f, 7, 0.5);
    EXPECT_EQ(Asserts("zp::Geometry3D<float>::BezierPoint", "nPoints <= 6"), 1u);
}

} // namespace
