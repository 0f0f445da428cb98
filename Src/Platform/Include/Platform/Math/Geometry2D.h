#pragma once

// Geometry2D<T>: static 2-D geometry on Vec2<T> points for T = int, float and double: points,
// segments and lines, polylines and polygons, clipping, simplification, triangulation, ellipses
// and curves.
//
// One template serves the three types; where the integer rules differ (fixed-point projections
// and intersections in 1/1024 units, rounded half away from zero; exact tests instead of the
// tolerance; 64-bit squares) the member branches on the type inside its body.
//
// Tolerance ε: 1e-5 for float, 1e-9 for double, exact (0) for int.
// Orientation codes: 0 collinear, 1 when C lies left of the directed line A -> B (y up), 2 right.
// Intersection codes of two segments: 8 parallel; else 2 (on the first) + 4 (on the second).
//
// Some operations carry two names because two families of callers spell them differently
// (e.g. PointInPolygon and IsPointInPolygon); the pairs are the same function.
//
// All members are pure functions of their arguments: any thread.

#include "Platform/Math/Envelope.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

#include <limits>
#include <type_traits>
#include <utility>

namespace zp {

// One triangle of a triangulation: three indices into the input polygon, in corner order.
struct TTriangle
{
    uint32 a = 0;
    uint32 b = 0;
    uint32 c = 0;
};

template <typename T> class Geometry2D
{
public:
    using P = Vec2<T>;
    using Rect = Envelope<T>;
    // Squared distances: 64-bit for int, T otherwise.
    using Sq = typename std::conditional<std::is_integral<T>::value, int64, T>::type;
    // Squared distances of the filtered search: int compares them unsigned.
    using USq = typename std::conditional<std::is_integral<T>::value, uint64, T>::type;

    static constexpr uint32 KNotFound = 0xFFFFFFFFu;

    // Triangulation results.
    static constexpr int32 KTriOk = 0;
    static constexpr int32 KTriTooFewPoints = 1;
    static constexpr int32 KTriNoMemory = 2;
    static constexpr int32 KTriNoEar = 3;

    // ---- points, segments, lines (Geometry2DPoints.cpp) ----
    static T Distance(const P& p, const P& q);
    static Sq DistanceSquared(const P& p, const P& q);
    static T ManhattanDistance(const P& p, const P& q);
    // A when A = B. int: 1/1024 fixed point, rounded half away from zero.
    static P ProjectOnLine(const P& a, const P& b, const P& p);
    // Clamped foot; onSegment (optional) tells whether the unclamped foot lies on the segment.
    static P ProjectOnSegment(const P& a, const P& b, const P& p, bool* onSegment = nullptr);
    static double ProjectionFactor(const P& a, const P& b, const P& p);
    static T DistanceToLine(const P& a, const P& b, const P& p);
    static T DistanceToSegment(const P& a, const P& b, const P& p);
    static Sq DistanceToSegmentSquared(const P& a, const P& b, const P& p);
    // int: in 1/1024 units, t truncated to 1/1024 in single precision.
    static P Interpolate(const P& a, const P& b, float t);
    static P InterpolateRatio(const P& a, const P& b, T num, T den);
    static double Angle(const P& a, const P& b);
    static double CosAngle(const P& a, const P& v, const P& c);
    static double SinAngle(const P& a, const P& v, const P& c);
    static int32 Orientation(const P& a, const P& b, const P& c);
    static Vec2<T> UnitNormal(const P& a, const P& b, bool right);
    static bool IsWithinDistance(const P& p, T r, const P& q);
    static bool IsNearCircle(const P& c, T r, const P& p, T tol);
    static bool IsNearLine(const P& a, const P& b, const P& p, T tol);
    static bool IsNearSegmentInBox(const P& a, const P& b, const P& p, T tol);
    static bool IsNearSegment(const P& a, const P& b, const P& p, T tol)
    {
        return IsNearSegmentInBox(a, b, p, tol);
    }
    // 0 outside the box of A and B; 2 at A, 3 at B, 1 elsewhere in the box.
    static int32 ClassifyOnSegment(const P& a, const P& b, const P& p);
    static bool IntersectLines(const P& a, const P& b, const P& c, const P& d, P& out);
    static int32 ClassifySegmentIntersection(const P& a, const P& b, const P& c, const P& d);
    // Writes the crossing of the lines unless the code is 8.
    static int32 IntersectSegments(const P& a, const P& b, const P& c, const P& d, P& out);
    static void RotatePoint(P& p, double angle, const P& centre);
    static void RotateByAngle(P& p, double angle, const P& centre)
    {
        RotatePoint(p, angle, centre);
    }
    static void RotatePointSinCos(P& p, double sine, double cosine, const P& centre);
    static void ScalePoint(P& p, double fx, double fy, const P& centre);
    static void ScalePointX(P& p, double fx, const P& centre);
    static void ScalePointY(P& p, double fy, const P& centre);
    static void TranslatePoint(P& p, double ox, double oy);
    // P moved by dist perpendicular to A -> B, toward larger y (Above) or smaller y (Below);
    // len 0: computed. A zero-length segment is asserted and gives P unchanged.
    static P& TranslatePointAboveSegment(P& out, const P& a, const P& b, const P& p, T dist, T len);
    static P& TranslatePointBelowSegment(P& out, const P& a, const P& b, const P& p, T dist, T len);
    static void TranslateSegmentAbove(const P& a, const P& b, P& outA, P& outB, T dist, T len);
    static void TranslateSegmentBelow(const P& a, const P& b, P& outA, P& outB, T dist, T len);
    static void OffsetSegmentAbove(const P& a, const P& b, P& outA, P& outB, T dist, T len)
    {
        TranslateSegmentAbove(a, b, outA, outB, dist, len);
    }
    static void OffsetSegmentBelow(const P& a, const P& b, P& outA, P& outB, T dist, T len)
    {
        TranslateSegmentBelow(a, b, outA, outB, dist, len);
    }
    // Index of the first equal point, KNotFound when none.
    static uint32 FindPoint(const P* points, uint32 count, const P& p);
    // origin + d (cos angle, sin angle).
    static P& PointAtDistance(P& out, const P& origin, T d, double angle);
    // count - 1 points on the circle from the +x axis, then the first again. count < 2: nothing.
    static void MakeCircle(const P& centre, T r, P* out, uint32 count);

    // ---- polylines and polygons (Geometry2DPolylines.cpp) ----
    // Nearest point of the polyline (and, with closed, of its closing segment) to P; the
    // earlier of equally near segments wins. No segment: (0, 0) and index untouched.
    static P DistanceToPolyline(const P* points, uint32 count, const P& p, uint32* index = nullptr,
                                bool closed = false);
    static void DistanceToPolyline(P& out, const P* points, uint32 count, const P& p, uint32* index,
                                   bool closed)
    {
        out = DistanceToPolyline(points, count, p, index, closed);
    }
    // filter(segStart, segEnd, candidate, bool& go) -> bool accepts a candidate; clearing go
    // stops the scan. Result: (nearest accepted point, its squared distance); none accepted:
    // ((0, 0), the largest value).
    template <class F>
    static std::pair<P, USq> DistanceToPolylineFiltered(const P* points, uint32 count, const P& p,
                                                        F filter, uint32* index = nullptr,
                                                        bool closed = false);
    static P NearestVertex(const P* points, uint32 count, const P& p, uint32* index = nullptr);
    static P PolylineMidpoint(const P* points, uint32 count, uint32* index = nullptr);
    static bool IsNearPolyline(const P* points, uint32 count, const P& p, T tol);
    static bool IsNearAnyPoint(const P* points, uint32 count, const P& p, T r);
    // Even-odd rule; lower edges count, upper ones do not (half-open in y).
    static bool IsPointInPolygon(const P* points, uint32 count, const P& p);
    static bool PointInPolygon(const P* points, uint32 count, const P& p)
    {
        return IsPointInPolygon(points, count, p);
    }
    // Positive for counter-clockwise rings (y up); 0 for fewer than 3 points. int: the 64-bit
    // doubled sum halved with truncation.
    static double SignedArea(const P* points, uint32 count);
    static double PolygonArea(const P* points, uint32 count) { return SignedArea(points, count); }
    static double Area(const P* points, uint32 count);
    static bool IsCounterClockwise(const P* points, uint32 count);
    static bool Centroid(const P* points, uint32 count, P& out);
    static bool PolygonCentroid(const P* points, uint32 count, P& out)
    {
        return Centroid(points, count, out);
    }
    static bool VertexMean(const P* points, uint32 count, P& out);
    static bool VertexAverage(const P* points, uint32 count, P& out)
    {
        return VertexMean(points, count, out);
    }
    // Appends the proper crossings (code 6) in polyline order.
    static void IntersectPolylineWithSegment(const P* points, uint32 count, const P& a, const P& b,
                                             vector<P>& out);
    static uint32 RemoveNearCollinearPoints(P* points, uint32 count, T tol);
    // Closed outline of a polyline widened by hx across x and hy across y: out[v] runs along
    // the right side, out[2 count - 1 - v] back along the left. out holds 2 count points.
    static void OutlinePolyline(const P* points, uint32 count, T hx, T hy, P* out);
    static void PolylineOutline(const P* points, uint32 count, T hx, T hy, P* out)
    {
        OutlinePolyline(points, count, hx, hy, out);
    }
    static uint32 OutlineSize(uint32 count) { return 2 * count; }
    static uint32 CountWithHalf(const P* /*points*/, uint32 count) { return count + count / 2; }

    // ---- simplification (Geometry2DSimplify.cpp) ----
    // Appends the kept indices to indices (whose entries on entry are always kept) and sorts
    // them. False when memory ran out. 0 points: nothing to do, true.
    static bool SimplifyPolyline(const P* points, uint32 count, T tolerance,
                                 vector<uint32>& indices);

    // ---- triangulation (Geometry2DTriangulate.cpp) ----
    // Ear clipping of a simple polygon (not repeated closed). Either output may be null.
    static int32 Triangulate(const P* points, uint32 count, vector<TTriangle>* indices,
                             vector<P>* corners);
    static int32 TriangulateToIndices(const P* points, uint32 count, vector<TTriangle>& indices)
    {
        return Triangulate(points, count, &indices, nullptr);
    }
    static int32 TriangulateToPoints(const P* points, uint32 count, vector<P>& corners)
    {
        return Triangulate(points, count, nullptr, &corners);
    }
    // Inside or on an edge.
    static bool PointInTriangle(const P& x, const P& a, const P& b, const P& c);
    // |sum of the cross products| of the ring (xs[i], ys[i]): twice its area, no division.
    static Sq DoubledArea(uint32 count, const T* xs, const T* ys);

    // ---- ellipses (Geometry2DEllipse.cpp); "corners" is a four-point outline whose first and
    // third points are opposite corners ----
    // Angle 0 is the top (larger y); angles grow toward +x.
    static P& EllipsePoint(P& out, const Rect& rect, double angle);
    static P& PointOnEllipse(P& out, const Rect& rect, double angle)
    {
        return EllipsePoint(out, rect, angle);
    }
    // n points, the last equal to the first; n < 2 writes nothing.
    static void EllipseToPolygon(const Rect& rect, P* out, uint32 n);
    static void EllipseToBezier(const P* corners, P* out13);
    static P& EllipseRayPoint(P& out, const P* corners, const P& p);
    static bool IsInsideEllipse(const P* corners, const P& p);
    static bool IsNearEllipse(const P* corners, const P& p, T tol);

    // ---- clipping (Geometry2DClip.cpp) ----
    // Keeps what is not on rejectSide of A -> B; out needs count + count + 1 points.
    static uint32 ClipByLine(const P* points, int32 count, P* out, const P& a, const P& b,
                             bool close, int32 rejectSide);
    static uint32 ClipPolygonByEdge(const P* points, int32 count, P* out, const P& a, const P& b,
                                    bool closed, int32 outside)
    {
        return ClipByLine(points, count, out, a, b, closed, outside);
    }
    static bool LineCrossesRect(const Rect& r, const P& p, const P& q);
    static bool SegmentCrossesRectBorder(const Rect& r, const P& p, const P& q);
    // Crossings of A -> B with the border, ordered along the segment; a corner counts once.
    static int32 SegmentRectIntersections(const Rect& r, const P& a, const P& b, P* out2,
                                          bool& insideA, bool& insideB);
    static int32 IntersectSegmentRect(const Rect& r, const P& a, const P& b, P* out2, bool& insideA,
                                      bool& insideB)
    {
        return SegmentRectIntersections(r, a, b, out2, insideA, insideB);
    }
    static bool CrossHorizontalLine(const P& a, const P& b, T y, T x1, T x2, P& out,
                                    bool checkRange);
    static bool CrossVerticalLine(const P& a, const P& b, T x, T y1, T y2, P& out, bool checkRange);
    static bool IntersectHorizontalLine(const P& a, const P& b, T y, T x1, T x2, P& out,
                                        bool checkRange)
    {
        return CrossHorizontalLine(a, b, y, x1, x2, out, checkRange);
    }
    static bool IntersectVerticalLine(const P& a, const P& b, T x, T y1, T y2, P& out,
                                      bool checkRange)
    {
        return CrossVerticalLine(a, b, x, y1, y2, out, checkRange);
    }
    // 0 both ends strictly inside; 1 clipped (p, q changed); 2 nothing visible.
    static int32 ClipSegment(const Rect& r, P& p, P& q);
    // One visible piece per call; start with k = 0 and call while k != -1. out: count points.
    static int32 ClipPolyline(const P* points, int32 count, int32& k, P* out, const Rect& r);
    // Sutherland-Hodgman against the four sides. out receives points itself or one of the
    // scratch buffers; the result is the number of points (0: nothing visible).
    // scratchCapacity: points each buffer holds; 0 means the customary 2 count + 1. A stage that
    // would write past it is stopped (asserted) and the result is 0, never an overrun.
    static int32 ClipPolygon(const P* points, int32 count, const Rect& bounds, P* scratch1,
                             P* scratch2, const Rect& clip, const P*& out, bool closed,
                             bool removeRedundant, int32 scratchCapacity = 0);
    // Cuts by each edge of a convex outline with ClipPolygonByEdge; buffers as above.
    static int32 ClipPolygonByConvex(const P* points, int32 count, const Rect& bounds, P* scratch1,
                                     P* scratch2, const P* convex, int32 convexCount,
                                     const Rect& convexBounds, const P*& out, bool closed,
                                     int32 outside, int32 scratchCapacity = 0);
    static void ClipEdgeLeft(P* out, int32& m, const P& prev, const P& cur, T x);
    static void ClipEdgeRight(P* out, int32& m, const P& prev, const P& cur, T x);
    static void ClipEdgeTop(P* out, int32& m, const P& prev, const P& cur, T y);
    static void ClipEdgeBottom(P* out, int32& m, const P& prev, const P& cur, T y);

    // ---- cubic Bézier curves (Geometry2DBezier.cpp) ----
    static P DeCasteljau(const P* v, int32 degree, double t, P* left, P* right);
    static P& CubicPointAt(P& out, const P* v4, double t);
    static P& ClosestOnCubic(P& out, const P* v4, const P& p);
    static P& ClosestOnCubicPath(P& out, const P* path, int32 count, const P& p,
                                 int32* offset = nullptr);
    // Six points from the memory manager (free with CoreFree), or null.
    static P* DistanceQuintic(const P& p, const P* v4);
    // At most 5 parameters are written to t.
    static int32 QuinticRoots(const P* w, int32 degree, double* t, int32 depth);
    static int32 SignChanges(const P* v, int32 degree);
    static bool IsFlatEnough(const P* v, int32 degree);
    static double ChordAxisCrossing(const P* v, int32 degree);

    // ---- Bézier chains, splines (Geometry2DSpline.cpp) ----
    static void SmoothControlPoints(const P& a, const P& b, const P& p, P& outIn, P& outOut,
                                    uint32 divisor, bool equalize);
    static void SmoothBezierChain(P* points, uint32 count);
    static bool IsNearBezierChain(const P* points, uint32 count, const P& p, T tol);
    static void SplineCoefficients(const P* points, P* b, P* c, P* d, uint32 count);
    static P& SplinePoint(P& out, const P* points, const P* b, const P* c, const P* d,
                          uint32 segment, double t);
    static bool IsNearSpline(const P* points, const P* b, const P* c, const P* d, uint32 count,
                             const P& p, T tol);
    static P& NearestPointOnSpline(P& out, const P* points, const P* b, const P* c, const P* d,
                                   uint32 count, const P& p, uint32* segment = nullptr);
};

template <typename T>
template <class F>
std::pair<Vec2<T>, typename Geometry2D<T>::USq>
Geometry2D<T>::DistanceToPolylineFiltered(const P* points, uint32 count, const P& p, F filter,
                                          uint32* index, bool closed)
{
    using Cmp = USq;
    Cmp best = std::numeric_limits<Cmp>::max();
    P result;
    bool go = true;
    auto consider = [&](const P& s, const P& e, uint32 i) {
        const P f = ProjectOnSegment(s, e, p);
        const Cmp q = Cmp(DistanceSquared(p, f));
        if (q < best && filter(s, e, f, go)) {
            best = q;
            result = f;
            if (index)
                *index = i;
        }
    };
    for (uint32 i = 0; i + 1 < count; ++i) {
        if (!go)
            return {result, best};
        consider(points[i], points[i + 1], i);
    }
    if (closed && go && count > 0)
        consider(points[count - 1], points[0], count - 1);
    return {result, best};
}

// Integer helpers of Vec2<int> (1/1024 fixed point, halves away from zero).
struct Vec2Int
{
    using P = Vec2<int32>;
    static int64 DistanceRounded(const P& p, const P& q);
    static int64 DistanceSquared(const P& p, const P& q);
    static bool IsWithin(const P& p, const P& q, int32 r);
    static P Interpolate(const P& p, const P& q, float t);
    static P InterpolateRatio(const P& p, const P& q, int32 num, int32 den);
    static void Rotate(P& p, double sine, double cosine, const P& centre);
    static void ScaleAbout(P& p, double fx, double fy, const P& centre);
    static void ScaleXAbout(P& p, double fx, const P& centre);
    static void ScaleYAbout(P& p, double fy, const P& centre);
    static void TranslateRounded(P& p, double ox, double oy);
};

// Vec2<T>::IsWithin of the floating types: r² >= dx² + dy² in the type's precision.
template <typename T> inline bool Vec2IsWithin(const Vec2<T>& p, const Vec2<T>& q, T r)
{
    const T dx = q.x - p.x;
    const T dy = q.y - p.y;
    return r * r >= dx * dx + dy * dy;
}

} // namespace zp
