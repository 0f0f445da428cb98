// Geometry2D: points, segments, polylines and polygons, including the long-segment cases that
// need wider than 64-bit intermediates.

#include "MathTestSupport.h"

#include "Platform/Math/Geometry2D.h"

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
using Ri = Envelope<int32>;

Pd ToD(const Pi& p)
{
    return Pd(p.x, p.y);
}

// Exact nearest distance from p to the segment a-b, the oracle of the polyline searches.
double SegDist(const Pd& a, const Pd& b, const Pd& p)
{
    const double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    double t = l == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / l;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y);
}

class Geometry2DAssert : public zptest::MathAssertTest
{
};

TEST(Geometry2D, ProjectionCases)
{
    bool on = true;
    EXPECT_EQ(Gi::ProjectOnSegment(Pi(0, 0), Pi(10, 0), Pi(-5, 3), &on), Pi(0, 0));
    EXPECT_FALSE(on);
    EXPECT_EQ(Gi::ProjectOnSegment(Pi(0, 0), Pi(10, 0), Pi(4, 3), &on), Pi(4, 0));
    EXPECT_TRUE(on);
    EXPECT_EQ(Gi::ProjectionFactor(Pi(0, 0), Pi(10, 0), Pi(-5, 3)), 0.0);
    EXPECT_DOUBLE_EQ(Gi::ProjectionFactor(Pi(0, 0), Pi(10, 0), Pi(4, 3)), 0.4);

    on = true;
    EXPECT_EQ(Gd::ProjectOnSegment(Pd(0, 0), Pd(1, 0), Pd(3, 1), &on), Pd(1, 0));
    EXPECT_FALSE(on);
    EXPECT_EQ(Gd::ProjectOnSegment(Pd(0, 0), Pd(1, 0), Pd(0, 0), &on), Pd(0, 0));
    EXPECT_TRUE(on);
    on = false;
    EXPECT_EQ(Gd::ProjectOnSegment(Pd(2, 2), Pd(2, 2), Pd(5, 5), &on), Pd(2, 2));
    EXPECT_FALSE(on); // left unwritten
    EXPECT_EQ(Gd::ProjectionFactor(Pd(2, 2), Pd(2, 2), Pd(5, 5)), 0.0);
    EXPECT_DOUBLE_EQ(Gd::DistanceToSegment(Pd(0, 0), Pd(10, 0), Pd(5, 3)),
                     Gd::DistanceToLine(Pd(0, 0), Pd(10, 0), Pd(5, 3)));
    EXPECT_DOUBLE_EQ(Gd::DistanceToSegment(Pd(0, 0), Pd(10, 0), Pd(13, 4)), 5.0);

    EXPECT_EQ(Vec2Int::DistanceRounded(Pi(0, 0), Pi(1, 1)), 1);
    EXPECT_EQ(Vec2Int::DistanceRounded(Pi(0, 0), Pi(3, 4)), 5);
    EXPECT_EQ(Gi::Interpolate(Pi(0, 0), Pi(10, -10), 0.25f), Pi(3, -3));
}

TEST(Geometry2D, OrientationAndCrossings)
{
    EXPECT_EQ(Gd::Orientation(Pd(0, 0), Pd(1, 0), Pd(0, 1)), 1);
    EXPECT_EQ(Gd::Orientation(Pd(0, 0), Pd(1, 0), Pd(2, 0)), 0);
    EXPECT_EQ(Gi::Orientation(Pi(0, 0), Pi(1, 0), Pi(0, 1)), 1);
    EXPECT_EQ(Gi::Orientation(Pi(0, 0), Pi(1, 0), Pi(0, -1)), 2);

    Pi x;
    EXPECT_EQ(Gi::IntersectSegments(Pi(0, 0), Pi(10, 0), Pi(5, -5), Pi(5, 5), x), 6);
    EXPECT_EQ(x, Pi(5, 0));
    EXPECT_EQ(Gi::IntersectSegments(Pi(0, 0), Pi(10, 0), Pi(0, 1), Pi(10, 1), x), 8);

    const struct
    {
        Pd a, b, c, d;
        int32 code;
    } cases[] = {
        {Pd(0, 0), Pd(2, 0), Pd(2, 0), Pd(2, 5), 6},  // touching at an end point
        {Pd(0, 0), Pd(1, 0), Pd(3, -1), Pd(3, 1), 4}, // only on the second
        {Pd(0, 0), Pd(4, 0), Pd(2, 1), Pd(2, 3), 2},  // only on the first
        {Pd(0, 0), Pd(1, 0), Pd(3, 1), Pd(3, 2), 0},  // on neither
        {Pd(0, 0), Pd(1, 1), Pd(1, 0), Pd(2, 1), 8},  // parallel
    };
    for (const auto& k : cases) {
        Pd out;
        EXPECT_EQ(Gd::IntersectSegments(k.a, k.b, k.c, k.d, out), k.code);
        EXPECT_EQ(Gd::ClassifySegmentIntersection(k.a, k.b, k.c, k.d), k.code);
    }
    EXPECT_EQ(Gd::ClassifyOnSegment(Pd(1, 1), Pd(1, 1), Pd(1, 1)), 2);
}

TEST(Geometry2D, PerpendicularOffsets)
{
    const struct
    {
        Pi a, b;
        Pi above, below;
    } ints[] = {
        {Pi(0, 0), Pi(10, 0), Pi(5, 3), Pi(5, -3)},
        {Pi(10, 0), Pi(0, 0), Pi(5, 3), Pi(5, -3)},
    };
    for (const auto& k : ints) {
        Pi out;
        EXPECT_EQ(Gi::TranslatePointAboveSegment(out, k.a, k.b, Pi(5, 0), 3, 0), k.above);
        EXPECT_EQ(Gi::TranslatePointBelowSegment(out, k.a, k.b, Pi(5, 0), 3, 0), k.below);
    }
    const struct
    {
        Pd a, b;
        Pd above, below;
    } dbl[] = {
        {Pd(0, 0), Pd(1, 0), Pd(0, 1), Pd(0, -1)},
        {Pd(1, 0), Pd(0, 0), Pd(0, 1), Pd(0, -1)},
        {Pd(0, 0), Pd(0, 1), Pd(1, 0), Pd(-1, 0)},
    };
    for (const auto& k : dbl) {
        Pd out;
        EXPECT_EQ(Gd::TranslatePointAboveSegment(out, k.a, k.b, Pd(0, 0), 1, 0), k.above);
        EXPECT_EQ(Gd::TranslatePointBelowSegment(out, k.a, k.b, Pd(0, 0), 1, 0), k.below);
    }
    Pd a, b;
    Gd::TranslateSegmentAbove(Pd(0, 0), Pd(4, 0), a, b, 2, 0);
    EXPECT_EQ(a, Pd(0, 2));
    EXPECT_EQ(b, Pd(4, 2));
    Gd::TranslateSegmentAbove(Pd(0, 4), Pd(0, 0), a, b, 2, 0);
    EXPECT_EQ(a, Pd(-2, 4));
    EXPECT_EQ(b, Pd(-2, 0));
}

TEST_F(Geometry2DAssert, ZeroLengthOffsetKeepsThePoint)
{
    Pi out;
    EXPECT_EQ(Gi::TranslatePointAboveSegment(out, Pi(3, 3), Pi(3, 3), Pi(7, 8), 5, 0), Pi(7, 8));
    EXPECT_EQ(Asserts("zp::Geometry2D<int>::TranslatePointAboveSegment", "vx != 0 || vy != 0"), 1u);
    Pd d;
    Gd::TranslatePointBelowSegment(d, Pd(1, 1), Pd(1, 1), Pd(2, 2), 1, 0);
    EXPECT_EQ(d, Pd(2, 2));
}

// Segments of WGS size (1/3,200,000 degree): a third of the globe overflows the 64-bit
// fixed-point products; the results must match the exact double answers.
TEST(Geometry2D, LongSegmentsKeepTheirPrecision)
{
    const Pi a(-576000000, -280000000), b(576000000, 280000000);
    const Pi probes[] = {Pi(100000000, 300000000), Pi(-500000000, 10), Pi(575999999, -1)};
    for (const Pi& p : probes) {
        const Pi f = Gi::ProjectOnSegment(a, b, p);
        const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
        const double t =
            ((p.x - double(a.x)) * dx + (p.y - double(a.y)) * dy) / (dx * dx + dy * dy);
        EXPECT_NEAR(f.x, a.x + t * dx, 1.0);
        EXPECT_NEAR(f.y, a.y + t * dy, 1.0);
        EXPECT_NEAR(double(Gi::DistanceToSegment(a, b, p)), SegDist(ToD(a), ToD(b), ToD(p)), 1.5);
    }
    Pi x;
    EXPECT_EQ(Gi::IntersectSegments(a, b, Pi(-576000000, 280000000), Pi(576000000, -280000000), x),
              6);
    EXPECT_EQ(x, Pi(0, 0));
    EXPECT_TRUE(Gi::IntersectLines(a, b, Pi(0, 500000000), Pi(1, 500000000), x));
    // The parameter is kept in 1/1024 steps of the first segment, so the crossing is as exact
    // as that (about a million units here), not wrapped garbage.
    EXPECT_NEAR(x.x, 500000000.0 * 576.0 / 280.0, 1152000000.0 / 1024 * 2);
    EXPECT_EQ(Gi::Orientation(a, b, Pi(0, 1)), 1);
    EXPECT_EQ(Gi::Orientation(a, b, Pi(0, -1)), 2);

    // A distance beyond what 32-bit distance × 1024 products hold (about 2,097,151).
    Pi out;
    EXPECT_EQ(Gi::TranslatePointAboveSegment(out, Pi(0, 0), Pi(10, 0), Pi(0, 0), 50000000, 0),
              Pi(0, 50000000));
    Pi sa, sb;
    Gi::OffsetSegmentBelow(Pi(0, 0), Pi(10, 0), sa, sb, 50000000, 0);
    EXPECT_EQ(sa, Pi(0, -50000000));
    // Polygon area of a WGS-sized square: 64-bit doubled sums would overflow.
    const Pi big[] = {Pi(-2100000000, -2100000000), Pi(2100000000, -2100000000),
                      Pi(2100000000, 2100000000), Pi(-2100000000, 2100000000)};
    EXPECT_EQ(Gi::PolygonArea(big, 4), 4.2e9 * 4.2e9);
}

template <typename T> void NearestAgainstOracle(std::mt19937& rng, double span)
{
    using G = Geometry2D<T>;
    using P = Vec2<T>;
    std::uniform_real_distribution<double> u(-span, span);
    for (int round = 0; round < 40; ++round) {
        std::vector<P> pts(2 + round % 17);
        for (auto& p : pts)
            p = P(T(u(rng)), T(u(rng)));
        const P probe(T(u(rng)), T(u(rng)));
        for (bool closed : {false, true}) {
            uint32 index = 12345;
            const P got =
                G::DistanceToPolyline(pts.data(), uint32(pts.size()), probe, &index, closed);
            double best = std::numeric_limits<double>::max();
            const uint32 n = uint32(pts.size());
            for (uint32 i = 0; i + 1 < n + (closed ? 1 : 0); ++i) {
                const P& s = pts[i];
                const P& e = pts[(i + 1) % n];
                best = std::min(best, SegDist(Pd(s.x, s.y), Pd(e.x, e.y), Pd(probe.x, probe.y)));
            }
            const double dist = std::hypot(double(got.x) - probe.x, double(got.y) - probe.y);
            const double slack = std::is_integral<T>::value ? 1.5 : 1e-6 * span;
            EXPECT_NEAR(dist, best, slack);
            ASSERT_LT(index, n);
            const P& s = pts[index];
            const P& e = pts[(index + 1) % n];
            EXPECT_NEAR(SegDist(Pd(s.x, s.y), Pd(e.x, e.y), Pd(probe.x, probe.y)), best, slack);
        }
    }
}

TEST(Geometry2D, NearestPointOnPolylineMatchesBruteForce)
{
    std::mt19937 rng(7);
    NearestAgainstOracle<double>(rng, 1000.0);
    NearestAgainstOracle<float>(rng, 1000.0);
    NearestAgainstOracle<int32>(rng, 1000.0);
    NearestAgainstOracle<int32>(rng, 5e8); // WGS magnitudes
}

TEST(Geometry2D, NearestPointEdgeCases)
{
    // Two segments at equal distance: the first wins; the closing one only when nearer.
    const Pd v[] = {Pd(0, 0), Pd(10, 0), Pd(10, 10), Pd(0, 10)};
    uint32 index = 99;
    EXPECT_EQ(Gd::DistanceToPolyline(v, 4, Pd(5, 5), &index, false), Pd(5, 0));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(Gd::DistanceToPolyline(v, 4, Pd(1, 5), &index, true), Pd(0, 5));
    EXPECT_EQ(index, 3u);
    index = 99;
    EXPECT_EQ(Gd::DistanceToPolyline(v, 1, Pd(1, 5), &index, false), Pd(0, 0));
    EXPECT_EQ(Gd::DistanceToPolyline(nullptr, 0, Pd(1, 5), &index, true), Pd(0, 0));
    EXPECT_EQ(index, 99u);

    const auto refuse = [](const Pd&, const Pd&, const Pd&, bool&) { return false; };
    const auto r = Gd::DistanceToPolylineFiltered(v, 4, Pd(5, 5), refuse);
    EXPECT_EQ(r.first, Pd(0, 0));
    EXPECT_EQ(r.second, std::numeric_limits<double>::max());
    int calls = 0;
    const auto stop = [&calls](const Pd&, const Pd&, const Pd&, bool& go) {
        ++calls;
        go = false;
        return true;
    };
    const auto s = Gd::DistanceToPolylineFiltered(v, 4, Pd(5, 5), stop, nullptr, true);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s.first, Pd(5, 0));
    const auto ri = Gi::DistanceToPolylineFiltered(
        nullptr, 0, Pi(1, 1), [](const Pi&, const Pi&, const Pi&, bool&) { return true; });
    EXPECT_EQ(ri.second, std::numeric_limits<uint64>::max());

    uint32 mid = 9;
    EXPECT_EQ(Gd::PolylineMidpoint(v, 2, &mid), Pd(5, 0));
    EXPECT_EQ(mid, 0u);
    const Pd line[] = {Pd(0, 0), Pd(1, 0), Pd(2, 0)};
    EXPECT_EQ(Gd::PolylineMidpoint(line, 3, &mid), Pd(1, 0));
    EXPECT_EQ(mid, 1u);
    const Pi same[] = {Pi(4, 4), Pi(4, 4), Pi(4, 4)};
    EXPECT_EQ(Gi::PolylineMidpoint(same, 3, &mid), Pi(4, 4)); // no division by zero
    EXPECT_LT(mid, 2u);
}

TEST(Geometry2D, PointInPolygonEvenOdd)
{
    const Pi square[] = {Pi(0, 0), Pi(10, 0), Pi(10, 10), Pi(0, 10)};
    // A "C" shape with horizontal edges, a spike whose tip is level with probes, and a
    // self-overlapping ring where the even-odd rule leaves a hole.
    const Pi cshape[] = {Pi(0, 0), Pi(10, 0), Pi(10, 3),  Pi(3, 3),
                         Pi(3, 7), Pi(10, 7), Pi(10, 10), Pi(0, 10)};
    const Pi spike[] = {Pi(0, 0), Pi(10, 0), Pi(5, 5), Pi(10, 10), Pi(0, 10)};
    const Pi twice[] = {Pi(0, 0), Pi(10, 0), Pi(10, 10), Pi(0, 10), Pi(0, 0),
                        Pi(2, 2), Pi(8, 2),  Pi(8, 8),   Pi(2, 8),  Pi(2, 2)};
    const struct
    {
        const Pi* poly;
        uint32 n;
        Pi p;
        bool inside;
    } cases[] = {
        {square, 4, Pi(5, 5), true},  {square, 4, Pi(0, 5), true},   {square, 4, Pi(10, 5), false},
        {square, 4, Pi(5, 0), true},  {square, 4, Pi(5, 10), false}, {square, 4, Pi(-1, 5), false},
        {cshape, 8, Pi(5, 5), false}, {cshape, 8, Pi(1, 5), true},   {cshape, 8, Pi(5, 3), false},
        {cshape, 8, Pi(5, 2), true},  {cshape, 8, Pi(5, 7), true},   {spike, 5, Pi(2, 5), true},
        {spike, 5, Pi(7, 5), false},  {spike, 5, Pi(5, 5), false},   {twice, 10, Pi(5, 5), false},
        {twice, 10, Pi(1, 5), true},  {square, 0, Pi(5, 5), false},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(Gi::PointInPolygon(k.poly, k.n, k.p), k.inside) << k.p.x << "," << k.p.y;
        std::vector<Pd> d;
        for (uint32 i = 0; i < k.n; ++i)
            d.push_back(ToD(k.poly[i]));
        EXPECT_EQ(Gd::IsPointInPolygon(d.data(), k.n, ToD(k.p)), k.inside);
    }
}

TEST_F(Geometry2DAssert, AreasAndCentres)
{
    const Pi ccw[] = {Pi(0, 0), Pi(10, 0), Pi(10, 10), Pi(0, 10)};
    const Pi cw[] = {Pi(0, 10), Pi(10, 10), Pi(10, 0), Pi(0, 0)};
    EXPECT_EQ(Gi::PolygonArea(ccw, 4), 100.0);
    EXPECT_EQ(Gi::PolygonArea(cw, 4), -100.0);
    EXPECT_EQ(Gi::PolygonArea(ccw, 2), 0.0);
    Pi c;
    EXPECT_TRUE(Gi::PolygonCentroid(ccw, 4, c));
    EXPECT_EQ(c, Pi(5, 5));
    const Pd unit[] = {Pd(0, 0), Pd(1, 0), Pd(1, 1), Pd(0, 1)};
    EXPECT_EQ(Gd::SignedArea(unit, 4), 1.0);
    const Pd flat[] = {Pd(0, 0), Pd(1, 0), Pd(2, 0)};
    EXPECT_TRUE(Gd::IsCounterClockwise(flat, 3));
    Pd out(7, 7);
    EXPECT_FALSE(Gd::Centroid(flat, 3, out));
    EXPECT_EQ(out, Pd(7, 7));
    EXPECT_FALSE(Gd::VertexMean(unit, 2, out));

    Pd ring[5];
    Gd::MakeCircle(Pd(0, 0), 1, ring, 5);
    EXPECT_NEAR(ring[1].y, 1.0, 1e-12);
    EXPECT_NEAR(ring[2].x, -1.0, 1e-12);
    EXPECT_EQ(ring[4], ring[0]);

    Pd pts[] = {Pd(0, 0), Pd(1, 0), Pd(2, 0), Pd(2, 1), Pd(2, 2)};
    EXPECT_EQ(Gd::RemoveNearCollinearPoints(pts, 5, 0), 3u);
    EXPECT_EQ(pts[1], Pd(2, 0));

    vector<Pd> hits;
    const Pd zig[] = {Pd(0, 0), Pd(2, 2), Pd(4, 0), Pd(6, 2)};
    Gd::IntersectPolylineWithSegment(zig, 4, Pd(-1, 1), Pd(7, 1), hits);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], Pd(1, 1));
    EXPECT_EQ(hits[2], Pd(5, 1));
}

TEST(Geometry2D, OutlinesShareOneTemplate)
{
    const Pd path[] = {Pd(0, 0), Pd(1, 0), Pd(1, 1)};
    Pd out[6];
    Gd::OutlinePolyline(path, 3, 0.5, 0.25, out);
    EXPECT_EQ(out[1], Pd(1.5, -0.25));
    EXPECT_EQ(out[4], Pd(0.5, 0.25));
    EXPECT_EQ(out[0], Pd(0, -0.25));
    EXPECT_EQ(out[5], Pd(0, 0.25));
    // The integer outline of the same path, scaled: the same miter, rounded.
    const Pi ipath[] = {Pi(0, 0), Pi(100, 0), Pi(100, 100)};
    Pi iout[6];
    Gi::PolylineOutline(ipath, 3, 50, 25, iout);
    EXPECT_EQ(iout[1], Pi(150, -25));
    EXPECT_EQ(iout[4], Pi(50, 25));
    // A full reversal falls back to the plain normal; a sharp turn is capped at 2.
    const Pd back[] = {Pd(0, 0), Pd(1, 0), Pd(0, 0)};
    Gd::OutlinePolyline(back, 3, 1, 1, out);
    EXPECT_EQ(out[1], Pd(1, -1));
    const Pd sharp[] = {Pd(0, 0), Pd(10, 0), Pd(0, 0.1)};
    Gd::OutlinePolyline(sharp, 3, 1, 1, out);
    EXPECT_LE(std::fabs(out[1].x - 10), 2.0 + 1e-12);
    EXPECT_LE(std::fabs(out[1].y), 2.0 + 1e-12);
    EXPECT_TRUE(std::fabs(out[1].x - 10) == 2.0 || std::fabs(out[1].y) == 2.0);
    Pd untouched[2] = {Pd(9, 9), Pd(9, 9)};
    Gd::OutlinePolyline(path, 1, 1, 1, untouched);
    EXPECT_EQ(untouched[0], Pd(9, 9));
}

// Every operation that takes a point count, called with 0 to 3 points held in heap blocks of
// exactly that size: the sanitizers catch any read or write past them. Results need only be
// sane (no crash, no out-of-range index); the operations' own tests check their values.

// Long segments at WGS magnitudes through the tests that keep integer intermediates: the
// integer answers agree with the same computation in double. Probes within a few units of an
// edge are skipped (there the two may round differently).
TEST(Geometry2D, LongSegmentTestsAgreeWithDouble)
{
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32> coord(-570000000, 570000000);
    const auto rnd = [&]() { return Pi(coord(rng), coord(rng) / 2); };
    int compared = 0;
    for (int round = 0; round < 300; ++round) {
        const Pi tri[] = {rnd(), rnd(), rnd()};
        const Pd dtri[] = {ToD(tri[0]), ToD(tri[1]), ToD(tri[2])};
        const Pi p = rnd();
        double edge = std::numeric_limits<double>::max();
        for (int i = 0; i < 3; ++i)
            edge = std::min(edge, SegDist(dtri[i], dtri[(i + 1) % 3], ToD(p)));
        if (edge < 4)
            continue;
        ++compared;
        EXPECT_EQ(Gi::PointInPolygon(tri, 3, p), Gd::IsPointInPolygon(dtri, 3, ToD(p)));
        EXPECT_EQ(Gi::PointInTriangle(p, tri[0], tri[1], tri[2]),
                  Gd::PointInTriangle(ToD(p), dtri[0], dtri[1], dtri[2]));
        // Near tests with a tolerance around the true distance.
        const double d = SegDist(dtri[0], dtri[1], ToD(p));
        if (d > 8 && d < 1.0e9) {
            const int32 below = DoubleToInt32(d - 4), above = DoubleToInt32(d + 4);
            EXPECT_FALSE(Gi::IsNearPolyline(tri, 2, p, below)) << d;
            EXPECT_TRUE(Gi::IsNearPolyline(tri, 2, p, above)) << d;
        }
        // IsNearSegment is a box test: inside the segment's box, the distance to its line.
        const Envelope<double> box(dtri[0], dtri[1]);
        const double ex = dtri[1].x - dtri[0].x, ey = dtri[1].y - dtri[0].y;
        const double line =
            std::fabs(ex * (p.y - dtri[0].y) - ey * (p.x - dtri[0].x)) / std::hypot(ex, ey);
        if (box.Contains(ToD(p)) && line > 8 && line < 1.0e9) {
            EXPECT_FALSE(Gi::IsNearSegment(tri[0], tri[1], p, DoubleToInt32(line - 4))) << line;
            EXPECT_TRUE(Gi::IsNearSegment(tri[0], tri[1], p, DoubleToInt32(line + 4))) << line;
        }
        // Clipping a long segment to a large rectangle: the same ends within a unit or two.
        Pi a = tri[0], b = tri[1];
        Pd da = dtri[0], db = dtri[1];
        const int32 ri =
            Gi::ClipSegment(Ri(-300000000, -200000000, 300000000, 200000000, false), a, b);
        const int32 rd = Gd::ClipSegment(Envelope<double>(-3e8, -2e8, 3e8, 2e8, false), da, db);
        EXPECT_EQ(ri, rd);
        if (ri == 1 && rd == 1) {
            EXPECT_NEAR(a.x, da.x, 2.0);
            EXPECT_NEAR(a.y, da.y, 2.0);
            EXPECT_NEAR(b.x, db.x, 2.0);
            EXPECT_NEAR(b.y, db.y, 2.0);
        }
    }
    EXPECT_GT(compared, 200);
}

template <typename T> class ShortInputs : public zptest::MathAssertTest
{
};
using ShortInputTypes = ::testing::Types<int32, float, double>;
TYPED_TEST_SUITE(ShortInputs, ShortInputTypes);

TYPED_TEST(ShortInputs, AreNeverReadOrWrittenPastTheirEnd)
{
    using T = TypeParam;
    using G = Geometry2D<T>;
    using P = Vec2<T>;
    const P ring[] = {P(0, 0), P(T(40), T(0)), P(T(40), T(40))};
    const P probe(T(10), T(5));
    for (uint32 n = 0; n <= 3; ++n) {
        SCOPED_TRACE(n);
        std::vector<P> pts(ring, ring + n);
        const P* v = n ? pts.data() : nullptr;
        const uint32 room = 2 * n + 1;
        uint32 index = 99;
        G::DistanceToPolyline(v, n, probe, &index, false);
        G::DistanceToPolyline(v, n, probe, &index, true);
        EXPECT_TRUE(index == 99 || index < n);
        index = 99;
        G::NearestVertex(v, n, probe, &index);
        EXPECT_TRUE(index == 99 || index < n);
        index = 99;
        G::PolylineMidpoint(v, n, &index);
        EXPECT_TRUE(index == 99 || index < n);
        EXPECT_TRUE(G::FindPoint(v, n, P(T(1), T(1))) >= n);
        G::IsNearPolyline(v, n, probe, T(1));
        G::IsNearAnyPoint(v, n, probe, T(1));
        G::IsPointInPolygon(v, n, probe);
        if (n < 3) {
            EXPECT_EQ(G::SignedArea(v, n), 0.0);
        }
        G::Area(v, n);
        G::IsCounterClockwise(v, n);
        P out;
        G::Centroid(v, n, out);
        G::VertexMean(v, n, out);
        vector<P> crossings;
        G::IntersectPolylineWithSegment(v, n, P(T(0), T(20)), P(T(40), T(-20)), crossings);

        std::vector<P> work(pts);
        EXPECT_LE(G::RemoveNearCollinearPoints(n ? work.data() : nullptr, n, T(1)), n);
        std::vector<P> outline(2 * n);
        G::OutlinePolyline(v, n, T(2), T(2), n ? outline.data() : nullptr);

        vector<uint32> kept;
        EXPECT_TRUE(G::SimplifyPolyline(v, n, T(1), kept));
        for (uint32 k : kept)
            EXPECT_LT(k, n);
        vector<TTriangle> tris;
        vector<P> corners;
        G::Triangulate(v, n, &tris, &corners);
        for (const TTriangle& t : tris) {
            EXPECT_LT(t.a, n);
            EXPECT_LT(t.b, n);
            EXPECT_LT(t.c, n);
        }
        std::vector<T> xs, ys;
        for (const P& p : pts) {
            xs.push_back(p.x);
            ys.push_back(p.y);
        }
        G::DoubledArea(n, n ? xs.data() : nullptr, n ? ys.data() : nullptr);

        std::vector<P> circle(n);
        G::MakeCircle(probe, T(5), n ? circle.data() : nullptr, n);
        G::EllipseToPolygon(Envelope<T>(T(0), T(0), T(8), T(4), false), n ? circle.data() : nullptr,
                            n);

        std::vector<P> clipped(room);
        EXPECT_LE(
            G::ClipByLine(v, int32(n), clipped.data(), P(T(20), T(-10)), P(T(20), T(50)), true, 1),
            room);
        const Envelope<T> clip(T(5), T(-5), T(30), T(30), false);
        int32 k = 0;
        for (int guard = 0; k != -1 && guard < 8; ++guard) {
            std::vector<P> piece(n ? n : 1);
            EXPECT_LE(G::ClipPolyline(v, int32(n), k, piece.data(), clip), int32(n));
        }
        EXPECT_EQ(k, -1);
        std::vector<P> s1(room), s2(room);
        const P* result = nullptr;
        const Envelope<T> bounds(v, n);
        EXPECT_LE(
            G::ClipPolygon(v, int32(n), bounds, s1.data(), s2.data(), clip, result, true, true),
            int32(room));

        G::ClosestOnCubicPath(out, v, int32(n), probe);
        std::vector<P> chain(pts);
        G::SmoothBezierChain(n ? chain.data() : nullptr, n);
        G::IsNearBezierChain(v, n, probe, T(1));
        std::vector<P> b(n), c(n), d(n);
        P* pb = n ? b.data() : nullptr;
        P* pc = n ? c.data() : nullptr;
        P* pd = n ? d.data() : nullptr;
        G::SplineCoefficients(v, pb, pc, pd, n);
        G::IsNearSpline(v, pb, pc, pd, n, probe, T(1));
        uint32 segment = 99;
        G::NearestPointOnSpline(out, v, pb, pc, pd, n, probe, &segment);
        EXPECT_TRUE(segment == 99 || segment < n);
    }
}

} // namespace
