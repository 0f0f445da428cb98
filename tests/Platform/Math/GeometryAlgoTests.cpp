// Geometry2D: clipping, simplification, triangulation, ellipses and curves.

#include "MathTestSupport.h"

#include "Platform/Math/Geometry2D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

using namespace zp;

namespace {

using Gi = Geometry2D<int32>;
using Gd = Geometry2D<double>;
using Gf = Geometry2D<float>;
using Pi = Vec2<int32>;
using Pd = Vec2<double>;
using Pf = Vec2<float>;
using Ri = Envelope<int32>;

class GeometryAlgo : public zptest::MathAssertTest
{
};

// ---- clipping ----

TEST_F(GeometryAlgo, ClipSegmentCases)
{
    const Ri r(0, 0, 10, 10, false);
    const struct
    {
        Pi p, q;
        int32 result;
        Pi p2, q2;
    } cases[] = {
        {Pi(2, 2), Pi(8, 8), 0, Pi(2, 2), Pi(8, 8)},
        {Pi(5, 5), Pi(15, 5), 1, Pi(5, 5), Pi(10, 5)},
        {Pi(-5, 5), Pi(15, 5), 1, Pi(0, 5), Pi(10, 5)},
        {Pi(-5, -5), Pi(-1, 20), 2, Pi(-5, -5), Pi(-1, 20)},
        {Pi(0, 2), Pi(0, 8), 1, Pi(0, 2), Pi(0, 8)},       // lying on the left side
        {Pi(10, 2), Pi(10, 8), 2, Pi(10, 2), Pi(10, 8)},   // lying on the right side
        {Pi(-5, -5), Pi(5, 5), 1, Pi(0, 0), Pi(5, 5)},     // through a corner
        {Pi(15, 15), Pi(-5, -5), 1, Pi(10, 10), Pi(0, 0)}, // two corners, in segment order
        {Pi(0, 0), Pi(1, 5), 1, Pi(0, 0), Pi(1, 5)},
    };
    for (const auto& k : cases) {
        Pi p = k.p, q = k.q;
        EXPECT_EQ(Gi::ClipSegment(r, p, q), k.result) << k.p.x << "," << k.p.y;
        EXPECT_EQ(p, k.p2);
        EXPECT_EQ(q, k.q2);
    }
    Pi cross[2];
    bool a = false, b = false;
    EXPECT_EQ(Gi::SegmentRectIntersections(r, Pi(-5, -5), Pi(5, 5), cross, a, b), 1);
    EXPECT_EQ(cross[0], Pi(0, 0));
    Pd dcross[2];
    EXPECT_EQ(Gd::SegmentRectIntersections(Envelope<double>(0, 0, 10, 10, false), Pd(20, 5),
                                           Pd(-10, 5), dcross, a, b),
              2);
    EXPECT_EQ(dcross[0], Pd(10, 5)); // right to left: the right crossing first
    // Rounding of integer crossings: halves away from zero.
    Pi out;
    EXPECT_TRUE(Gi::IntersectVerticalLine(Pi(0, 0), Pi(2, 5), 1, 0, 0, out, false));
    EXPECT_EQ(out, Pi(1, 3));
    EXPECT_TRUE(Gi::IntersectVerticalLine(Pi(0, 0), Pi(2, -5), 1, 0, 0, out, false));
    EXPECT_EQ(out, Pi(1, -3));
}

TEST_F(GeometryAlgo, ClipSegmentWithoutCrossingKeepsItsEnd)
{
    // A NaN end is neither inside nor crossed: the visible end stays, q is not moved to (0, 0).
    const Envelope<float> r(0, 0, 10, 10, false);
    Pf p(5, 5), q(std::numeric_limits<float>::quiet_NaN(), 5);
    EXPECT_EQ(Gf::ClipSegment(r, p, q), 1);
    EXPECT_EQ(p, Pf(5, 5));
    EXPECT_TRUE(std::isnan(q.x));
    EXPECT_EQ(q.y, 5.0f);
    EXPECT_EQ(Asserts("zp::Geometry2D<float>::ClipSegment", "nIVecs"), 1u);
}

TEST_F(GeometryAlgo, RectangleTests)
{
    const Envelope<double> r(0, 0, 10, 10, false);
    const struct
    {
        Pd p, q;
        bool crossesBorder;
    } segs[] = {
        {Pd(2, 2), Pd(8, 8), false},  // inside
        {Pd(5, 5), Pd(15, 5), true},  // inside to outside
        {Pd(-5, 5), Pd(0, 10), true}, // touching a corner from outside
        {Pd(-5, -5), Pd(-1, 20), false},
    };
    for (const auto& k : segs) {
        EXPECT_EQ(Gd::SegmentCrossesRectBorder(r, k.p, k.q), k.crossesBorder);
        EXPECT_EQ(Gi::SegmentCrossesRectBorder(Ri(0, 0, 10, 10, false),
                                               Pi(DoubleToInt32(k.p.x), DoubleToInt32(k.p.y)),
                                               Pi(DoubleToInt32(k.q.x), DoubleToInt32(k.q.y))),
                  k.crossesBorder);
    }
    // A line through one corner only: that corner's code 0 differs from the others'.
    EXPECT_TRUE(Gd::LineCrossesRect(r, Pd(-10, 20), Pd(0, 10)));
    EXPECT_FALSE(Gd::LineCrossesRect(r, Pd(-10, 40), Pd(0, 30)));
    EXPECT_TRUE(Gd::LineCrossesRect(r, Pd(-10, 5), Pd(20, 5)));
    // A segment touching the line with one end reports that end.
    Pd x;
    EXPECT_TRUE(Gd::CrossHorizontalLine(Pd(3, 4), Pd(6, 9), 4, 0, 10, x, true));
    EXPECT_EQ(x, Pd(3, 4));
    EXPECT_FALSE(Gd::CrossHorizontalLine(Pd(3, 4), Pd(6, 9), 4, 5, 10, x, true));
    EXPECT_FALSE(Gd::CrossVerticalLine(Pd(3, 4), Pd(6, 9), 7, 0, 10, x, true));
    Pd ring[5];
    Envelope<double>(0, 0, 1, 1, false).GetRing(ring, -1); // nothing written
}

TEST_F(GeometryAlgo, ClipPolylinePieces)
{
    const Pi pts[] = {Pi(-5, 5), Pi(5, 5), Pi(15, 5), Pi(5, 8), Pi(-5, 8)};
    const Ri r(0, 0, 10, 10, false);
    Pi out[5];
    int32 k = 0;
    ASSERT_EQ(Gi::ClipPolyline(pts, 5, k, out, r), 3);
    EXPECT_EQ(out[0], Pi(0, 5));
    EXPECT_EQ(out[1], Pi(5, 5));
    EXPECT_EQ(out[2], Pi(10, 5));
    EXPECT_EQ(k, 2);
    ASSERT_EQ(Gi::ClipPolyline(pts, 5, k, out, r), 3);
    EXPECT_EQ(out[0], Pi(10, 7)); // the re-entry at y = 6.5
    EXPECT_EQ(out[1], Pi(5, 8));
    EXPECT_EQ(out[2], Pi(0, 8));
    EXPECT_EQ(k, -1);
    k = 0;
    EXPECT_EQ(Gi::ClipPolyline(pts, 1, k, out, r), 0);
    EXPECT_EQ(k, -1);
}

TEST_F(GeometryAlgo, ClipPolygonCases)
{
    const Pi sq[] = {Pi(-5, -5), Pi(5, -5), Pi(5, 5), Pi(-5, 5), Pi(-5, -5)};
    Pi s1[11], s2[11];
    const Pi* out = nullptr;
    const int32 n =
        Gi::ClipPolygon(sq, 5, Ri(sq, 5), s1, s2, Ri(0, 0, 10, 10, false), out, true, true);
    const Pi expected[] = {Pi(5, 5), Pi(0, 5), Pi(0, 0), Pi(5, 0), Pi(5, 5)};
    ASSERT_EQ(n, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(out[i], expected[i]) << i;
    // Inside: the input comes back unchanged, even with removal asked.
    const Pi inner[] = {Pi(1, 1), Pi(2, 1), Pi(3, 1), Pi(3, 3), Pi(1, 1)};
    EXPECT_EQ(
        Gi::ClipPolygon(inner, 5, Ri(inner, 5), s1, s2, Ri(0, 0, 10, 10, false), out, true, true),
        5);
    EXPECT_EQ(out, inner);
    // A ring that only touches the clip rectangle keeps no area (it is not returned whole).
    const Pi sliver[] = {Pi(-5, 0), Pi(0, 0), Pi(-5, 5), Pi(-5, 0)};
    EXPECT_EQ(Gi::ClipPolygon(sliver, 4, Ri(sliver, 4), s1, s2, Ri(0, 0, 10, 10, false), out, true,
                              false),
              0);
    const Pi cut[] = {Pi(-5, 2), Pi(1, 2), Pi(-5, 3), Pi(-5, 2)};
    EXPECT_EQ(
        Gi::ClipPolygon(cut, 4, Ri(cut, 4), s1, s2, Ri(0, 0, 10, 10, false), out, true, false),
        0); // a sliver with fewer than three distinct vertices
    // Scratch buffers too small are never overrun.
    Pi t1[3], t2[3];
    EXPECT_EQ(
        Gi::ClipPolygon(sq, 5, Ri(sq, 5), t1, t2, Ri(0, 0, 10, 10, false), out, true, false, 3), 0);
    EXPECT_EQ(Asserts("zp::Geometry2D<int>::ClipPolygon", "scratch buffer too small"), 1u);
}

TEST_F(GeometryAlgo, ClippedOutputStaysOnTheKeptSide)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32> u(-100, 100);
    const Ri clip(-30, -20, 40, 50, false);
    for (int round = 0; round < 200; ++round) {
        std::vector<Pi> poly(3 + round % 12);
        for (auto& p : poly)
            p = Pi(u(rng), u(rng));
        poly.push_back(poly[0]);
        const int32 n = int32(poly.size());
        std::vector<Pi> s1(8 * n), s2(8 * n);
        const Pi* out = nullptr;
        const int32 m = Gi::ClipPolygon(poly.data(), n, Ri(poly.data(), uint32(n)), s1.data(),
                                        s2.data(), clip, out, true, round % 2 == 0, 8 * n);
        for (int32 i = 0; i < m; ++i) {
            EXPECT_GE(out[i].x, clip.minX);
            EXPECT_LE(out[i].x, clip.maxX);
            EXPECT_GE(out[i].y, clip.minY);
            EXPECT_LE(out[i].y, clip.maxY);
        }
        if (m > 0) {
            EXPECT_EQ(out[0], out[m - 1]);
        }

        // Polyline pieces and clipped segments stay in the closed rectangle too.
        std::vector<Pi> piece(n);
        int32 k = 0;
        int guard = 0;
        while (k != -1 && ++guard < 4 * n) {
            const int32 c = Gi::ClipPolyline(poly.data(), n, k, piece.data(), clip);
            ASSERT_LE(c, n);
            for (int32 i = 0; i < c; ++i) {
                EXPECT_TRUE(piece[i].x >= clip.minX && piece[i].x <= clip.maxX &&
                            piece[i].y >= clip.minY && piece[i].y <= clip.maxY);
            }
        }
        EXPECT_EQ(k, -1);
        Pi p = poly[0], q = poly[1];
        if (Gi::ClipSegment(clip, p, q) != 2) {
            EXPECT_TRUE(p.x >= clip.minX && p.x <= clip.maxX && p.y >= clip.minY &&
                        p.y <= clip.maxY);
            EXPECT_TRUE(q.x >= clip.minX && q.x <= clip.maxX && q.y >= clip.minY &&
                        q.y <= clip.maxY);
        }

        // Half-plane cut: nothing of the output lies on the rejected side.
        std::vector<Pd> dpoly;
        for (const Pi& p : poly)
            dpoly.push_back(Pd(p.x, p.y));
        std::vector<Pd> cut(2 * n + 1);
        const Pd a(u(rng), u(rng)), b(u(rng) + 0.5, u(rng));
        const int32 reject = 1 + round % 2;
        const uint32 c = Gd::ClipByLine(dpoly.data(), n, cut.data(), a, b, true, reject);
        for (uint32 i = 0; i < c; ++i) {
            const double s = (b.y - a.y) * (cut[i].x - a.x) - (cut[i].y - a.y) * (b.x - a.x);
            const double dist = std::fabs(s) / std::hypot(b.x - a.x, b.y - a.y);
            EXPECT_TRUE(Gd::Orientation(a, b, cut[i]) != reject || dist < 1e-9);
        }
    }
    const Pd line[] = {Pd(0, 0), Pd(5, 5)};
    Pd none[3];
    EXPECT_EQ(Gd::ClipByLine(line, 0, none, Pd(0, 0), Pd(1, 0), true, 1), 0u);
    EXPECT_EQ(Gd::ClipByLine(line, 2, none, Pd(1, 1), Pd(1, 1), true, 1), 0u);
}

TEST_F(GeometryAlgo, ClipByConvexOutline)
{
    const Pd sq[] = {Pd(0, 0), Pd(10, 0), Pd(10, 10), Pd(0, 10), Pd(0, 0)};
    // A diamond |x - 5| + |y - 5| <= 7, counter-clockwise: the outside is on the right (2).
    const Pd diamond[] = {Pd(5, -2), Pd(12, 5), Pd(5, 12), Pd(-2, 5), Pd(5, -2)};
    Pd s1[32], s2[32];
    const Pd* out = nullptr;
    const int32 n = Gd::ClipPolygonByConvex(sq, 5, Envelope<double>(sq, 5), s1, s2, diamond, 5,
                                            Envelope<double>(diamond, 5), out, true, 2, 32);
    ASSERT_GT(n, 0);
    EXPECT_EQ(out[0], out[n - 1]);
    // The square loses four corner triangles with legs of 3.
    EXPECT_NEAR(Gd::Area(out, uint32(n - 1)), 100.0 - 4 * 4.5, 1e-9);
    for (int32 i = 0; i < n; ++i)
        EXPECT_LE(std::fabs(out[i].x - 5) + std::fabs(out[i].y - 5), 7 + 1e-9);
    const Pd far[] = {Pd(50, 50), Pd(60, 50), Pd(60, 60), Pd(50, 50)};
    EXPECT_EQ(Gd::ClipPolygonByConvex(far, 4, Envelope<double>(far, 4), s1, s2, diamond, 5,
                                      Envelope<double>(diamond, 5), out, true, 2, 32),
              0);
}

// ---- simplification ----

template <typename T>
void CheckDroppedWithinTolerance(const std::vector<Vec2<T>>& pts, const vector<uint32>& kept,
                                 double tol, double slack)
{
    ASSERT_GE(kept.size(), 2u);
    EXPECT_EQ(kept[0], 0u);
    EXPECT_EQ(kept[kept.size() - 1], uint32(pts.size() - 1));
    for (uint64 k = 0; k + 1 < kept.size(); ++k) {
        ASSERT_LT(kept[k], kept[k + 1]);
        const Vec2<T>& a = pts[kept[k]];
        const Vec2<T>& b = pts[kept[k + 1]];
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double len = std::hypot(dx, dy);
        for (uint32 i = kept[k] + 1; i < kept[k + 1]; ++i) {
            const double off =
                std::fabs(dx * (double(pts[i].y) - a.y) - dy * (double(pts[i].x) - a.x)) / len;
            EXPECT_LT(off, tol + slack) << "dropped point " << i;
        }
    }
}

template <typename T> void RandomWalkSimplify(double scale, double tol, double slack)
{
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> angle(-0.6, 0.6), step(2.5, 6.0);
    for (int round = 0; round < 20; ++round) {
        std::vector<Vec2<T>> pts;
        double x = scale, y = -scale / 2, heading = 0;
        for (int i = 0; i < 300; ++i) {
            pts.push_back(Vec2<T>(T(x), T(y)));
            heading += angle(rng);
            const double s = step(rng) * tol; // beyond the radial filter
            x += s * std::cos(heading);
            y += s * std::sin(heading);
        }
        vector<uint32> kept;
        ASSERT_TRUE(Geometry2D<T>::SimplifyPolyline(pts.data(), uint32(pts.size()), T(tol), kept));
        EXPECT_LT(kept.size(), pts.size());
        CheckDroppedWithinTolerance(pts, kept, tol, slack);
    }
}

TEST_F(GeometryAlgo, SimplifiedPolylinesStayWithinTolerance)
{
    RandomWalkSimplify<double>(0, 5.0, 1e-6);
    RandomWalkSimplify<float>(0, 5.0, 1e-3);
    RandomWalkSimplify<int32>(0, 50.0, 1.0);
    RandomWalkSimplify<int32>(160000000, 30.0, 1.0); // WGS magnitudes, tolerance of ~10 m
}

TEST_F(GeometryAlgo, SimplifyCases)
{
    vector<uint32> kept;
    EXPECT_TRUE(Gd::SimplifyPolyline(nullptr, 0, 1.0, kept));
    EXPECT_TRUE(kept.empty());
    const Pd two[] = {Pd(0, 0), Pd(5, 5)};
    EXPECT_TRUE(Gd::SimplifyPolyline(two, 2, 1.0, kept));
    EXPECT_EQ(kept.size(), 2u);

    std::vector<Pd> straight;
    for (int i = 0; i < 50; ++i)
        straight.push_back(Pd(i * 3.0, i * 2.0));
    kept.clear();
    EXPECT_TRUE(Gd::SimplifyPolyline(straight.data(), 50, 1.0, kept));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1], 49u);

    // A spike of exactly the tolerance survives; the radial filter drops a point at exactly the
    // tolerance from the previous candidate.
    const Pd spike[] = {Pd(0, 0), Pd(5, 3), Pd(10, 0)};
    kept.clear();
    Gd::SimplifyPolyline(spike, 3, 3.0, kept);
    EXPECT_EQ(kept.size(), 3u);
    const Pd radial[] = {Pd(0, 0), Pd(3, 0), Pd(3, 9), Pd(20, 0)};
    kept.clear();
    Gd::SimplifyPolyline(radial, 4, 3.0, kept);
    EXPECT_TRUE(std::find(kept.begin(), kept.end(), 1u) == kept.end());

    // Forced indices stay, once each as given; ends are not added twice.
    kept.clear();
    kept.push_back(20);
    kept.push_back(0);
    EXPECT_TRUE(Gd::SimplifyPolyline(straight.data(), 50, 1.0, kept));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], 0u);
    EXPECT_EQ(kept[1], 20u);
    EXPECT_EQ(kept[2], 49u);
}

// Allocation failures of the working storage are reported, never crashes or partial success.
TEST_F(GeometryAlgo, AllocationFailuresAreReported)
{
    static int budget;
    SetStlAllocFailHook([](uint64) { return budget-- <= 0; });
    std::vector<Pd> pts;
    for (int i = 0; i < 100; ++i)
        pts.push_back(Pd(i, (i * 7919) % 13));
    const Pd sq[] = {Pd(0, 0), Pd(10, 0), Pd(10, 10), Pd(0, 10)};
    for (int allowed = 0; allowed < 4; ++allowed) {
        vector<uint32> kept;
        budget = allowed;
        const bool ok = Gd::SimplifyPolyline(pts.data(), 100, 0.5, kept);
        budget = 1000;
        EXPECT_FALSE(ok) << allowed;
        EXPECT_FALSE(kept.alloc_failed()); // the flag is cleared when read
    }
    for (int allowed = 0; allowed < 4; ++allowed) {
        vector<TTriangle> tris;
        budget = allowed;
        const int32 r = Gd::Triangulate(sq, 4, &tris, nullptr);
        budget = 1000;
        EXPECT_EQ(r, Gd::KTriNoMemory) << allowed;
    }
    SetStlAllocFailHook(nullptr);
}

// ---- triangulation ----

template <typename T> void CheckTriangulation(const std::vector<Vec2<T>>& poly)
{
    using G = Geometry2D<T>;
    vector<TTriangle> tris;
    vector<Vec2<T>> corners;
    const uint32 n = uint32(poly.size());
    ASSERT_EQ(G::Triangulate(poly.data(), n, &tris, &corners), G::KTriOk);
    ASSERT_EQ(tris.size(), n - 2);
    ASSERT_EQ(corners.size(), 3 * (n - 2));
    std::vector<Pd> dpoly;
    for (const auto& p : poly)
        dpoly.push_back(Pd(double(p.x), double(p.y)));
    double sum = 0;
    for (const TTriangle& t : tris) {
        ASSERT_LT(t.c, n);
        const Pd a = dpoly[t.a], b = dpoly[t.b], c = dpoly[t.c];
        const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
        sum += area;
        if (area > 1e-9) {
            // Its centroid lies strictly inside the polygon: no triangle covers outside area.
            const Pd m((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3);
            EXPECT_TRUE(Gd::IsPointInPolygon(dpoly.data(), n, m));
        }
    }
    EXPECT_NEAR(sum, Gd::Area(dpoly.data(), n), 1e-6 * (1 + sum));
}

TEST_F(GeometryAlgo, TriangulatesStarShapedPolygons)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> radius(0.2, 1.0), unit(0, 0.9);
    for (int round = 0; round < 60; ++round) {
        // Jittered angles around the origin: star-shaped, hence simple.
        const int n = 3 + round % 25;
        std::vector<Pd> unitRing;
        for (int i = 0; i < n; ++i) {
            const double a = (i + unit(rng)) / n * 6.283185307179586;
            const double r = radius(rng);
            unitRing.push_back(Pd(r * std::cos(a), r * std::sin(a)));
        }
        std::vector<Pi> ip;
        std::vector<Pd> dp, far;
        std::vector<Pf> fp;
        for (const Pd& p : unitRing) {
            ip.push_back(Pi(DoubleToInt32(p.x * 100), DoubleToInt32(p.y * 100)));
            dp.push_back(Pd(p.x * 100, p.y * 100));
            // Large coordinates: an absolute tolerance on the summed areas would refuse every
            // ear here (float from about 1e3, double from about 1e5).
            far.push_back(Pd(p.x * 1e6 + 3e6, p.y * 1e6 - 2e6));
            fp.push_back(Pf(float(p.x * 5000), float(p.y * 5000)));
        }
        if (Gi::PolygonArea(ip.data(), uint32(ip.size())) != 0)
            CheckTriangulation<int32>(ip);
        CheckTriangulation<double>(dp);
        CheckTriangulation<double>(far);
        CheckTriangulation<float>(fp);
    }
}

TEST_F(GeometryAlgo, TriangulationCases)
{
    vector<TTriangle> tris;
    const Pi tri[] = {Pi(0, 0), Pi(4, 0), Pi(0, 4)};
    ASSERT_EQ(Gi::TriangulateToIndices(tri, 3, tris), 0);
    ASSERT_EQ(tris.size(), 1u);
    EXPECT_EQ(tris[0].c, 2u);

    const Pi sq[] = {Pi(0, 0), Pi(10, 0), Pi(10, 10), Pi(0, 10)};
    tris.clear();
    ASSERT_EQ(Gi::TriangulateToIndices(sq, 4, tris), 0);
    ASSERT_EQ(tris.size(), 2u);
    EXPECT_EQ(tris[0].a, 0u);
    EXPECT_EQ(tris[0].b, 1u);
    EXPECT_EQ(tris[0].c, 2u);
    EXPECT_EQ(tris[1].a, 0u);
    EXPECT_EQ(tris[1].b, 2u);
    EXPECT_EQ(tris[1].c, 3u);

    EXPECT_EQ(Gi::TriangulateToIndices(sq, 2, tris), Gi::KTriTooFewPoints);
    const double xs[] = {0, 4, 4, 0}, ys[] = {0, 0, 3, 3};
    EXPECT_EQ(Gd::DoubledArea(4, xs, ys), 24.0);
    EXPECT_EQ(Gd::DoubledArea(0, xs, ys), 0.0);
    const Pi bowtie[] = {Pi(0, 0), Pi(10, 10), Pi(10, 0), Pi(0, 10)};
    tris.clear();
    EXPECT_EQ(Gi::TriangulateToIndices(bowtie, 4, tris), Gi::KTriNoEar);
    EXPECT_EQ(tris.size(), 2u); // resized all the same

    // A concave arrow: its reflex vertex (index 3) is never cut as an ear tip.
    const Pd arrow[] = {Pd(0, 0), Pd(10, 0), Pd(10, 10), Pd(5, 3), Pd(0, 10)};
    CheckTriangulation<double>(std::vector<Pd>(arrow, arrow + 5));
    const Pf farrow[] = {Pf(0, 0), Pf(10, 0), Pf(10, 10), Pf(5, 3), Pf(0, 10)};
    CheckTriangulation<float>(std::vector<Pf>(farrow, farrow + 5));
    // Collinear consecutive points are cut as zero-area ears.
    CheckTriangulation<int32>({Pi(0, 0), Pi(5, 0), Pi(10, 0), Pi(10, 10), Pi(0, 10)});
}

// ---- ellipses ----

TEST_F(GeometryAlgo, EllipseInsideAndNear)
{
    const struct
    {
        double x, y;
        bool inside;
        bool near1;
    } cases[] = {
        {5, 10, true, false}, {10, 10, true, true}, {9, 18, false, false}, {8, 12, true, false},
        {5, 21, false, true}, {0, 0, false, false}, {5, 0, true, true},    {0, 10, true, true},
    };
    const Pd dk[] = {Pd(0, 0), Pd(10, 0), Pd(10, 20), Pd(0, 20)};
    const Pi ik[] = {Pi(0, 0), Pi(10, 0), Pi(10, 20), Pi(0, 20)};
    for (const auto& k : cases) {
        EXPECT_EQ(Gd::IsInsideEllipse(dk, Pd(k.x, k.y)), k.inside) << k.x << "," << k.y;
        EXPECT_EQ(Gd::IsNearEllipse(dk, Pd(k.x, k.y), 1.0), k.near1) << k.x << "," << k.y;
        EXPECT_EQ(Gi::IsInsideEllipse(ik, Pi(DoubleToInt32(k.x), DoubleToInt32(k.y))), k.inside);
    }
    // A continent-sized ellipse in WGS units.
    const Pi big[] = {Pi(-500000000, -250000000), Pi(500000000, -250000000),
                      Pi(500000000, 250000000), Pi(-500000000, 250000000)};
    EXPECT_TRUE(Gi::IsInsideEllipse(big, Pi(490000000, 0)));
    EXPECT_FALSE(Gi::IsInsideEllipse(big, Pi(510000000, 0)));
    EXPECT_FALSE(Gi::IsInsideEllipse(big, Pi(350000000, 180000000)));
    EXPECT_TRUE(Gi::IsInsideEllipse(big, Pi(350000000, 170000000)));
    EXPECT_TRUE(Gi::IsNearEllipse(big, Pi(500000010, 0), 20));

    // Its polygon: 32-bit fixed-point products would wrap for such coordinates.
    Pi ring[33];
    Gi::EllipseToPolygon(Ri(-500000000, -250000000, 500000000, 250000000, false), ring, 33);
    EXPECT_EQ(ring[0], Pi(0, 250000000)); // the top first
    EXPECT_EQ(ring[32], ring[0]);
    for (const Pi& p : ring) {
        const double e = std::pow(p.x / 5e8, 2) + std::pow(p.y / 2.5e8, 2);
        EXPECT_NEAR(e, 1.0, 5e-3);
    }
    Pd circle[9];
    Gd::EllipseToPolygon(Envelope<double>(-1, -1, 1, 1, false), circle, 9);
    EXPECT_NEAR(circle[0].y, 1.0, 1e-15);
    EXPECT_NEAR(circle[2].x, 1.0, 1e-15);
    Pd keep[1] = {Pd(7, 7)};
    Gd::EllipseToPolygon(Envelope<double>(-1, -1, 1, 1, false), keep, 1);
    EXPECT_EQ(keep[0], Pd(7, 7));

    Pd bez[13];
    const Pd unit[] = {Pd(0, 0), Pd(2, 0), Pd(2, 2), Pd(0, 2)};
    Gd::EllipseToBezier(unit, bez);
    EXPECT_EQ(bez[0], Pd(0, 1));
    EXPECT_EQ(bez[3], Pd(1, 2));
    EXPECT_EQ(bez[6], Pd(2, 1));
    EXPECT_EQ(bez[9], Pd(1, 0));
    EXPECT_EQ(bez[12], Pd(0, 1));
    Pd top;
    EXPECT_EQ(Gd::EllipseRayPoint(top, unit, Pd(1, 1)), Pd(1, 2));
}

// ---- curves ----

TEST_F(GeometryAlgo, CubicCurves)
{
    const Pd arc[] = {Pd(0, 0), Pd(0, 1), Pd(1, 1), Pd(1, 0)};
    Pd p;
    EXPECT_EQ(Gd::CubicPointAt(p, arc, 0.5), Pd(0.5, 0.75));
    const Pd line[] = {Pd(0, 0), Pd(1, 0), Pd(2, 0), Pd(3, 0)};
    const struct
    {
        Pd probe, nearest;
    } cases[] = {{Pd(1.5, 1), Pd(1.5, 0)}, {Pd(-1, 0), Pd(0, 0)}, {Pd(4, 0), Pd(3, 0)}};
    for (const auto& k : cases) {
        Gd::ClosestOnCubic(p, line, k.probe);
        EXPECT_NEAR(p.x, k.nearest.x, 1e-9);
        EXPECT_NEAR(p.y, k.nearest.y, 1e-9);
    }
    Pd on;
    Gd::CubicPointAt(on, arc, 0.3);
    Gd::ClosestOnCubic(p, arc, on);
    EXPECT_NEAR(p.x, on.x, 1e-7);
    EXPECT_NEAR(p.y, on.y, 1e-7);

    // A level chord has no single crossing: no division by zero.
    const Pd level[] = {Pd(0, 0), Pd(0.2, 1), Pd(0.4, -1), Pd(0.6, 1), Pd(0.8, -1), Pd(1, 0)};
    EXPECT_TRUE(std::isfinite(Gd::ChordAxisCrossing(level, 5)));

    // A path whose last curve is incomplete is not read past its end.
    const Pd path[] = {Pd(0, 0), Pd(1, 0), Pd(2, 0), Pd(3, 0), Pd(4, 4)};
    int32 offset = -1;
    Gd::ClosestOnCubicPath(p, path, 5, Pd(3.5, 0), &offset);
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(p, Pd(3, 0));
    Pi ip;
    const Pi iline[] = {Pi(0, 0), Pi(100, 0), Pi(200, 0), Pi(300, 0)};
    Gi::ClosestOnCubic(ip, iline, Pi(400, 5));
    EXPECT_EQ(ip, Pi(300, 0));
    EXPECT_TRUE(Gi::IsNearBezierChain(iline, 4, Pi(300, 3), 3));
}

TEST_F(GeometryAlgo, SplinesAndChains)
{
    const Pd pts[] = {Pd(0, 0), Pd(2, 0), Pd(4, 0), Pd(6, 0)};
    Pd b[4], c[4], d[4];
    Gd::SplineCoefficients(pts, b, c, d, 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(c[i], Pd(0, 0));
        EXPECT_EQ(d[i], Pd(0, 0));
        EXPECT_EQ(b[i], Pd(2, 0));
    }
    Pd q;
    EXPECT_EQ(Gd::SplinePoint(q, pts, b, c, d, 1, 0.5), Pd(3, 0));
    EXPECT_TRUE(Gd::IsNearSpline(pts, b, c, d, 4, Pd(3, 0.5), 0.6));
    EXPECT_FALSE(Gd::IsNearSpline(pts, b, c, d, 4, Pd(3, 2), 0.6));
    uint32 seg = 9;
    Gd::NearestPointOnSpline(q, pts, b, c, d, 4, Pd(4.5, 1), &seg);
    EXPECT_NEAR(q.x, 4.5, 1e-9);
    EXPECT_EQ(seg, 2u);
    Gd::NearestPointOnSpline(q, pts, b, c, d, 1, Pd(4.5, 1), &seg);
    EXPECT_EQ(q, Pd(0, 0));

    Pd in, out;
    Gd::SmoothControlPoints(Pd(1, 1), Pd(1, 1), Pd(5, 5), in, out, 3, false);
    EXPECT_EQ(in, Pd(5, 5));
    EXPECT_EQ(out, Pd(5, 5));
    Gd::SmoothControlPoints(Pd(0, 0), Pd(10, 0), Pd(3, 2), in, out, 3, true);
    EXPECT_NEAR(in.x + out.x, 6.0, 1e-12); // symmetric about P
    EXPECT_EQ(in.y, 2.0);
    Pd chain[] = {Pd(0, 0), Pd(0, 0), Pd(0, 0), Pd(3, 3), Pd(0, 0), Pd(0, 0), Pd(6, 0)};
    Gd::SmoothBezierChain(chain, 7);
    EXPECT_NEAR(chain[2].x, 3 - std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(chain[4].x, 3 + std::sqrt(2.0), 1e-12);
    EXPECT_EQ(chain[2].y, 3.0);
    EXPECT_EQ(chain[1], Pd(0, 0)); // the first anchor's controls are not touched
}

} // namespace
