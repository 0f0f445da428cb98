#pragma once

// Geometry3D<T> and Plane3<T>: stateless 3-D geometry on Vec3<T> points for T = int, float and
// double. The double forms serve the map scene: pick rays against the globe, frustum planes,
// ray-box tests of tile bounds.
//
// Boxes are six values in the order min x, max x, min y, max y, min z, max z, or two corners.
// Tolerance ε of the degenerate-case tests: int 1, float 1e-5, double 1e-9.
// int: real intermediates (blend factors, projection parameters) are computed in double and
// truncated toward zero through DoubleToInt; lengths are truncated square roots.
//
// Degenerate inputs have defined results and never divide by zero: a zero-length line projects
// every point onto its first end, a zero direction hits nothing, a polygon of fewer than three
// points contains nothing and is not convex, an interpolation over zero steps stays at its start.
//
// All members are pure functions of their arguments (outputs only where named): any thread.

#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

template <typename T> class Plane3
{
public:
    Vec3<T> n;  // normal
    T d = T(0); // offset: p lies on the plane when n . p + d = 0

    constexpr Plane3() = default;
    constexpr Plane3(const Vec3<T>& normal, T offset) : n(normal), d(offset) {}
    constexpr Plane3(T nx, T ny, T nz, T offset) : n(nx, ny, nz), d(offset) {}
    Plane3(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c) { FromPoints(a, b, c); }

    void Clear() { *this = Plane3(); }
    void Set(T nx, T ny, T nz, T offset)
    {
        n.Set(nx, ny, nz);
        d = offset;
    }
    void FromNormalAndPoint(const Vec3<T>& normal, const Vec3<T>& p)
    {
        n = normal;
        d = T(-n.Dot(p));
    }
    // n = normalised (b - a) x (c - a); collinear points leave a zero normal (offset 0).
    void FromPoints(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c);
    // Divides normal and offset by |n| when that is nonzero (int: by the truncated length).
    void Normalize();
    T SignedDistance(const Vec3<T>& p) const { return T(n.Dot(p) + d); }
    // 0 on the plane, 1 on the side the normal points to, 2 on the other.
    int32 Classify(const Vec3<T>& p) const
    {
        const T s = SignedDistance(p);
        return s == T(0) ? 0 : (s > T(0) ? 1 : 2);
    }
};

template <typename T> class Geometry3D
{
public:
    using P = Vec3<T>;

    static constexpr uint32 KMaxBezierPoints = 6;
    // ε of the degenerate-case tests.
    static constexpr double Epsilon()
    {
        return std::is_integral<T>::value ? 1.0 : (std::is_same<T, float>::value ? 1e-5 : 1e-9);
    }

    // ---- curves and interpolation ----
    // de Casteljau over at most six points; more asserts "nPoints <= 6" and uses the first six.
    // No points: (0, 0, 0).
    static P BezierPoint(const P* points, uint32 n, double t);
    static P CubicBezierPoint(const P& p0, const P& p1, const P& p2, const P& p3, double t);
    static P Lerp(const P& a, const P& b, double t);
    // a + (b - a) i / n; n = 0 gives a.
    static P InterpolateStep(const P& a, const P& b, int32 i, int32 n);

    // ---- distances ----
    static bool IsWithinDistance(const P& a, const P& b, T r);
    static T Distance(const P& a, const P& b) { return a.Distance(b); }
    static T SquaredDistance(const P& a, const P& b) { return a.SquaredDistance(b); }
    static T ManhattanDistance(const P& a, const P& b);
    static T SquaredDistanceToBox(const P& p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ,
                                  P* nearest = nullptr);
    static T DistanceToBox(const P& p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ,
                           P* nearest = nullptr);
    static bool BallsIntersect(const P& c1, T r1, const P& c2, T r2);

    // ---- lines and segments (a zero-length line a-a projects everything onto a) ----
    static P ProjectOnLine(const P& a, const P& b, const P& p);
    static P ClosestPointOnSegment(const P& a, const P& b, const P& p);
    static T DistanceToLine(const P& a, const P& b, const P& p);
    static T DistanceToSegment(const P& a, const P& b, const P& p);
    static bool IsNearLine(const P& a, const P& b, const P& p, T tolerance);
    static bool IsOnSegment(const P& a, const P& b, const P& p, T tolerance);
    // 0 outside the bounding box of a and b; else 2 when p = a, 3 when p = b, 1 otherwise.
    static int32 ClassifyOnSegmentBox(const P& a, const P& b, const P& p);
    static bool AreCollinear(const P& p0, const P& p1, const P& p2, T tolerance);

    // ---- polygons and polylines ----
    // 2-D convexity in (x, y) when useY, else (x, z). Fewer than three points: false.
    static bool IsConvex(const P* points, uint32 count, bool useY);
    // Angle-sum test; a point on a vertex is inside. Fewer than three points: false.
    static bool IsInsidePolygon(const P* polygon, uint32 count, const P& p);
    // Removes middle points within tolerance of the segment of their neighbours, in place;
    // returns (and writes to count) the new count. Counts below 3 stay as they are.
    static uint32 SimplifyPolyline(P* points, uint32& count, T tolerance);

    // ---- planes, rays, boxes, balls ----
    static bool IntersectLinePlane(const Plane3<T>& plane, const P& a, const P& b, P& out);
    static bool IntersectSegmentPlane(const Plane3<T>& plane, const P& a, const P& b, P& out);
    // Slab test; an origin strictly inside gives true with out = (0, 0, 0). Without anyHit the
    // nearest face hit wins.
    static bool IntersectRayBox(const P& origin, const P& direction, const P& boxMin,
                                const P& boxMax, P& out, bool anyHit);
    // Ray against a ball: hitCount 2 (near point first), 1 (from inside, or tangent) or 0;
    // true when something was hit. A zero direction hits nothing.
    static bool RayGlobeIntersect(const P& origin, const P& direction, const P& centre, T radius,
                                  int32& hitCount, P out[2]);
};

extern template class Plane3<int32>;
extern template class Plane3<float>;
extern template class Plane3<double>;
extern template class Geometry3D<int32>;
extern template class Geometry3D<float>;
extern template class Geometry3D<double>;

} // namespace zp
