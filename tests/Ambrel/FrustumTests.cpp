// The view volume: its edge cases as one table, then box and point-set tests, edge
// intersections, separating planes and the line tests, on a camera at the origin looking along
// -z with 45-degree half-angles (the side planes are x = +-z and y = +-z).

#include "../Platform/Utils/PlatformFixture.h"

#include "Ambrel/Scene/Frustum3D.h"

#include <functional>
#include <vector>

namespace {

using zp::C3DFrustum;
using V3 = zp::Vec3<double>;

class FrustumTest : public zptest::PlatformTest
{
protected:
    // The volume's buffers go back to the memory manager while the platform still runs.
    void TearDown() override
    {
        f.FreeBuffers();
        PlatformTest::TearDown();
    }
    void Build(double top, double bottom, double left, double right)
    {
        zp::TFrustumAngles angles;
        angles.angles[0] = top;
        angles.angles[1] = bottom;
        angles.angles[2] = left;
        angles.angles[3] = right;
        f.SetViewAngles(angles);
        f.Build(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(0, 0, 0), 1.0);
    }
    C3DFrustum f;
};

TEST_F(FrustumTest, Defaults)
{
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(f.GetTangents()[k], 0.4000000059604645);
    EXPECT_EQ(f.GetNear(), 0.0001);
    EXPECT_EQ(f.GetFar(), 100.0);
    EXPECT_EQ(f.GetScratchCapacity(), 0);
}

TEST_F(FrustumTest, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<long long(C3DFrustum&)> run;
        long long expected;
    };
    const Case cases[] = {
        {"zero first angles: all tangents 0",
         [](C3DFrustum& v) {
             zp::TFrustumAngles a;
             a.angles[2] = 30;
             a.angles[3] = 40;
             v.SetViewAngles(a);
             const double* t = v.GetTangents();
             return (long long)(t[0] == 0 && t[1] == 0 && t[2] == 0 && t[3] == 0);
         },
         1},
        {"zero angles: every ray is the backward axis",
         [](C3DFrustum& v) {
             v.SetViewAngles(zp::TFrustumAngles());
             v.Build(V3(1, 0, 0), V3(0, 1, 0), V3(0, 0, 1), V3(0, 0, 0), 1.0);
             bool all = true;
             for (int k = 4; k < 8; ++k)
                 all = all && v.GetCorners()[k] == V3(0, 0, -100);
             return (long long)all;
         },
         1},
        // The near plane z = corner 0's z holds (0, 0, that z) exactly.
        {"point on a plane is inside",
         [](C3DFrustum& v) { return (long long)v.ContainsPoint(V3(0, 0, v.GetCorners()[0].z)); },
         1},
        {"point on a plane within tolerance 0",
         [](C3DFrustum& v) {
             return (long long)v.ClassifyPoint(V3(0, 0, v.GetCorners()[0].z), 0.0);
         },
         1},
        {"box touching a plane with its farthest corner is inside",
         [](C3DFrustum& v) {
             return (long long)v.ClassifyBox(V3(-5e-5, -5e-5, -2),
                                             V3(5e-5, 5e-5, v.GetCorners()[0].z));
         },
         0},
        {"within the tolerance of plane 0, far outside plane 3",
         [](C3DFrustum& v) {
             return (long long)v.ClassifyPoint(V3(1000, 0, -1.01e-4 + 1e-6), 1e-5);
         },
         1},
        {"same point without tolerance is outside",
         [](C3DFrustum& v) { return (long long)v.ClassifyPoint(V3(1000, 0, -1.01e-4 + 1e-6), 0); },
         2},
        {"open two-point segment inside comes out whole",
         [](C3DFrustum& v) {
             const V3 in[2] = {V3(0.1, 0, -1), V3(-0.1, 0.2, -2)};
             V3 out[6];
             int n = 0;
             const int r = v.ClipByPlane(2, in, 2, out, n, false);
             return (long long)(r * 100 + n * 10 + (out[0] == in[0] && out[1] == in[1]));
         },
         221},
        {"open list of three never emits its last point",
         [](C3DFrustum& v) {
             const V3 in[3] = {V3(0.1, 0, -1), V3(-0.1, 0.2, -2), V3(0, 0, -3)};
             V3 out[9];
             int n = 0;
             v.ClipByPlane(2, in, 3, out, n, false);
             return (long long)n;
         },
         2},
        {"polygon wholly outside plane 0: result 2, count 0",
         [](C3DFrustum& v) {
             const V3 in[3] = {V3(0, 0, 1), V3(1, 0, 1), V3(0, 1, 1)};
             V3 out[9];
             int n = 7;
             return (long long)(v.ClipPolygon(in, 3, out, n, true) * 10 + n);
         },
         20},
        {"polygon wholly inside: result 2, count unchanged",
         [](C3DFrustum& v) {
             const V3 in[3] = {V3(0, 0, -1), V3(0.3, 0, -1), V3(0, 0.3, -1)};
             V3 out[9];
             int n = 0;
             return (long long)(v.ClipPolygon(in, 3, out, n, true) * 10 + n);
         },
         23},
        {"coordinates below 0.0001 come out as exactly 0",
         [](C3DFrustum& v) {
             const V3 in[3] = {V3(5e-5, -9e-5, -1), V3(0.3, 0.2, -1), V3(-0.3, 0.2, -1)};
             V3 out[9];
             int n = 0;
             v.ClipPolygon(in, 3, out, n, true);
             bool zero = false;
             for (int k = 0; k < n; ++k)
                 zero = zero || (out[k].x == 0.0 && out[k].y == 0.0 && out[k].z == -1);
             return (long long)(zero && n == 3);
         },
         1},
    };
    for (const Case& c : cases) {
        Build(45, 45, 45, 45);
        ASSERT_EQ(f.GetPlane(0).SignedDistance(V3(0, 0, f.GetCorners()[0].z)), 0.0);
        EXPECT_EQ(c.run(f), c.expected) << c.name;
    }
}

TEST_F(FrustumTest, BoxesPointSetsAndPlanes)
{
    Build(45, 45, 45, 45);
    // Every inside point has a negative distance to every plane.
    for (int i = 0; i < 6; ++i)
        EXPECT_LT(f.GetPlane(i).SignedDistance(V3(0.1, -0.2, -5)), 0.0) << i;
    EXPECT_EQ(f.ClassifyBox(V3(-0.5, -0.5, -3), V3(0.5, 0.5, -2)), 0);
    EXPECT_EQ(f.ClassifyBox(V3(-5, -0.5, -3), V3(0.5, 0.5, -2)), 1);
    EXPECT_EQ(f.ClassifyBox(V3(-0.5, -0.5, 1), V3(0.5, 0.5, 2)), 2);
    // Wholly beyond one side plane.
    EXPECT_EQ(f.ClassifyBox(V3(-9, -9, -2), V3(-3, -3, -1)), 2);
    EXPECT_LE(f.GetSeparating().size(), 12u);

    const V3 inside[2] = {V3(0, 0, -1), V3(0.1, 0.1, -2)};
    const V3 straddle[2] = {V3(0, 0, -1), V3(5, 0, -1)};
    const V3 outside[2] = {V3(5, 0, -1), V3(6, 0, -1)};
    EXPECT_EQ(f.ClassifyPointsBySides(inside, 2), 0);
    EXPECT_EQ(f.ClassifyPointsBySides(straddle, 2), 1);
    EXPECT_EQ(f.ClassifyPointsBySides(outside, 2), 2);
    zp::uint8 marks[4] = {9, 9, 9, 9};
    EXPECT_TRUE(f.MarkPointsBySides(straddle, 2, marks));
    EXPECT_EQ(marks[0] + marks[1] + marks[2] + marks[3], 5); // one side 2, three sides 1
    zp::uint8 stop[4] = {9, 9, 9, 9};
    EXPECT_FALSE(f.MarkPointsBySides(outside, 2, stop));
    EXPECT_EQ(stop[0] == 3 || stop[1] == 3, true);

    V3 corner;
    EXPECT_EQ(C3DFrustum::IsBoxBeyondPlane(f, V3(-0.5, -0.5, 1), V3(0.5, 0.5, 2), 0, corner), 2);
    EXPECT_EQ(corner.z, 1.0); // the nearest corner was tested
    EXPECT_EQ(C3DFrustum::IsBoxPartlyBeyondPlane(f, V3(-1, -1, -1), V3(1, 1, 1), 0, corner), 2);
    EXPECT_EQ(C3DFrustum::IsBoxBeyondPlane(f, V3(-1, -1, -1), V3(1, 1, 1), 0, corner), 0);

    C3DFrustum copy(f);
    EXPECT_EQ(copy.ContainsPoint(V3(0, 0, -1)), true);
    EXPECT_EQ(copy.GetSeparating().size(), f.GetSeparating().size());
}

TEST_F(FrustumTest, EdgeIntersectionsAndGrowth)
{
    Build(45, 45, 45, 45);
    // The plane z = -50 cuts the four depth edges once each.
    const zp::Plane3<double> cut(0, 0, 1, 50);
    V3 points[12];
    int n = 0;
    EXPECT_TRUE(C3DFrustum::IntersectEdges(f.GetCorners(), cut, n, points));
    EXPECT_EQ(n, 4);
    EXPECT_TRUE(C3DFrustum::IntersectDepthEdges(f.GetCorners(), cut, n, points));
    EXPECT_EQ(n, 4);
    zp::int32 xz[12];
    EXPECT_TRUE(C3DFrustum::IntersectDepthEdgesXZ(f.GetCorners(), cut, n, xz));
    for (int k = 0; k < n; ++k) {
        EXPECT_EQ(std::abs(xz[2 * k]), 50);
        EXPECT_EQ(xz[2 * k + 1], -50);
    }

    // The scratch buffer grows to three times the input and stays.
    const V3 big[4] = {V3(-9, -9, -1), V3(9, -9, -1), V3(9, 9, -1), V3(-9, 9, -1)};
    V3 out[12];
    EXPECT_EQ(f.ClipPolygon(big, 4, out, n, true), 1);
    EXPECT_EQ(f.GetScratchCapacity(), 12);
    for (int k = 0; k < n; ++k)
        EXPECT_TRUE(f.ContainsPoint(out[k]) || f.ClassifyPoint(out[k], 1e-9) == 1);
    f.FreeBuffers();
    EXPECT_EQ(f.GetScratchCapacity(), 0);
}

TEST(FrustumLines, LineMeetsRectAndBoxProjections)
{
    struct Case
    {
        int x, y, dx, dy;
        bool expected;
    };
    const Case cases[] = {
        {5, 5, 0, 0, true},   {20, 5, 0, 0, false},  {5, 20, 0, 1, true},  {20, 20, 0, 1, false},
        {-5, -5, 1, 1, true}, {-5, 15, 1, 1, false}, {-5, 10, 1, 0, true}, {-5, 11, 1, 0, false},
        {20, 0, -1, 1, true}, {30, 0, -1, 1, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C3DFrustum::LineMeetsRect(c.x, c.y, c.dx, c.dy, 0, 0, 10, 10), c.expected)
            << c.x << "," << c.y << " d " << c.dx << "," << c.dy;
    EXPECT_TRUE(C3DFrustum::LineMeetsBoxProjections(-5, -5, -5, 1, 1, 1, 0, 0, 0, 10, 10, 10, 7));
    EXPECT_FALSE(C3DFrustum::LineMeetsBoxProjections(-5, 50, -5, 1, 0, 1, 0, 0, 0, 10, 10, 10, 2));
    EXPECT_TRUE(C3DFrustum::LineMeetsBoxProjections(-5, 50, -5, 1, 0, 1, 0, 0, 0, 10, 10, 10, 1));
}

} // namespace
