// 3-D geometry: curves, distances, projections, polygons, planes, rays against boxes and balls.
// Real intermediates are doubles; int results are truncated toward zero (Traits::FromDouble).

#include "Platform/Math/Geometry3D.h"

#include "Platform/Math/Detail/MathTraits.h"

#include <cmath>

namespace zp {

namespace {

constexpr double KTwoPi = 6.283185307179586;

template <typename T> double D(T v)
{
    return MathDetail::Traits<T>::ToDouble(v);
}
template <typename T> T FromD(double v)
{
    return MathDetail::Traits<T>::FromDouble(v);
}
template <typename T> Vec3<T> Make(double x, double y, double z)
{
    return Vec3<T>(FromD<T>(x), FromD<T>(y), FromD<T>(z));
}
// a (1 - t) + b t per component.
template <typename T> Vec3<T> Blend(const Vec3<T>& a, const Vec3<T>& b, double t)
{
    const double s = 1.0 - t;
    return Make<T>(D(a.x) * s + D(b.x) * t, D(a.y) * s + D(b.y) * t, D(a.z) * s + D(b.z) * t);
}
// a + (b - a) s per component.
template <typename T> Vec3<T> Along(const Vec3<T>& a, const Vec3<T>& b, double s)
{
    return Make<T>(D(a.x) + (D(b.x) - D(a.x)) * s, D(a.y) + (D(b.y) - D(a.y)) * s,
                   D(a.z) + (D(b.z) - D(a.z)) * s);
}
// Parameter of the foot of p on the line a-b; 0 for a zero-length line.
template <typename T> double LineParameter(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    const double ex = D(b.x) - D(a.x), ey = D(b.y) - D(a.y), ez = D(b.z) - D(a.z);
    const double len2 = ex * ex + ey * ey + ez * ez;
    if (len2 == 0.0)
        return 0.0;
    return (ex * (D(p.x) - D(a.x)) + ey * (D(p.y) - D(a.y)) + ez * (D(p.z) - D(a.z))) / len2;
}
template <typename T> double Clamp01(double s)
{
    return s < 0.0 ? 0.0 : (s > 1.0 ? 1.0 : s);
}
template <typename T> bool Between(T v, T a, T b)
{
    return a <= b ? (v >= a && v <= b) : (v >= b && v <= a);
}
template <typename T> bool InBoundingBox(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& p)
{
    return Between(p.x, a.x, b.x) && Between(p.y, a.y, b.y) && Between(p.z, a.z, b.z);
}
template <typename T> double Length(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

} // namespace

// ---- Plane3 ----

template <typename T>
void Plane3<T>::FromPoints(const Vec3<T>& a, const Vec3<T>& b, const Vec3<T>& c)
{
    n = (b - a).Cross(c - a);
    n.Normalize();
    d = T(-n.Dot(a));
}

template <typename T> void Plane3<T>::Normalize()
{
    const T length = FromD<T>(Length<T>(D(n.x), D(n.y), D(n.z)));
    if (length == T(0))
        return;
    n.Set(MathDetail::Traits<T>::Div(n.x, length), MathDetail::Traits<T>::Div(n.y, length),
          MathDetail::Traits<T>::Div(n.z, length));
    d = MathDetail::Traits<T>::Div(d, length);
}

// ---- curves and interpolation ----

template <typename T> Vec3<T> Geometry3D<T>::BezierPoint(const P* points, uint32 n, double t)
{
    ZP_MATH_ASSERT(n <= KMaxBezierPoints, "Geometry3D", T, "BezierPoint", "nPoints <= 6");
    if (n > KMaxBezierPoints)
        n = KMaxBezierPoints;
    if (n == 0)
        return P();
    P work[KMaxBezierPoints];
    for (uint32 i = 0; i < n; ++i)
        work[i] = points[i];
    for (uint32 round = n - 1; round > 0; --round)
        for (uint32 i = 0; i < round; ++i)
            work[i] = Blend(work[i], work[i + 1], t);
    return work[0];
}

template <typename T>
Vec3<T> Geometry3D<T>::CubicBezierPoint(const P& p0, const P& p1, const P& p2, const P& p3,
                                        double t)
{
    const double s = 1.0 - t;
    const double k0 = s * s * s, k1 = 3.0 * t * s * s, k2 = 3.0 * t * t * s, k3 = t * t * t;
    return Make<T>(k0 * D(p0.x) + k1 * D(p1.x) + k2 * D(p2.x) + k3 * D(p3.x),
                   k0 * D(p0.y) + k1 * D(p1.y) + k2 * D(p2.y) + k3 * D(p3.y),
                   k0 * D(p0.z) + k1 * D(p1.z) + k2 * D(p2.z) + k3 * D(p3.z));
}

template <typename T> Vec3<T> Geometry3D<T>::Lerp(const P& a, const P& b, double t)
{
    return Along(a, b, t);
}

template <typename T>
Vec3<T> Geometry3D<T>::InterpolateStep(const P& a, const P& b, int32 i, int32 n)
{
    if (n == 0)
        return a;
    if constexpr (std::is_integral<T>::value) {
        const auto step = [i, n](T lo, T hi) {
            return T(int64(lo) + (int64(hi) - int64(lo)) * int64(i) / int64(n));
        };
        return P(step(a.x, b.x), step(a.y, b.y), step(a.z, b.z));
    } else {
        return Along(a, b, double(i) / double(n));
    }
}

// ---- distances ----

template <typename T> bool Geometry3D<T>::IsWithinDistance(const P& a, const P& b, T r)
{
    const double dx = D(a.x) - D(b.x), dy = D(a.y) - D(b.y), dz = D(a.z) - D(b.z);
    return dx * dx + dy * dy + dz * dz <= D(r) * D(r);
}

template <typename T> T Geometry3D<T>::ManhattanDistance(const P& a, const P& b)
{
    return FromD<T>(std::fabs(D(a.x) - D(b.x)) + std::fabs(D(a.y) - D(b.y)) +
                    std::fabs(D(a.z) - D(b.z)));
}

template <typename T>
T Geometry3D<T>::SquaredDistanceToBox(const P& p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ,
                                      P* nearest)
{
    double sum = 0.0;
    const auto axis = [&sum](T v, T lo, T hi) {
        if (v < lo) {
            sum += (D(v) - D(lo)) * (D(v) - D(lo));
            return lo;
        }
        if (v > hi) {
            sum += (D(v) - D(hi)) * (D(v) - D(hi));
            return hi;
        }
        return v;
    };
    const P clamped(axis(p.x, minX, maxX), axis(p.y, minY, maxY), axis(p.z, minZ, maxZ));
    if (nearest)
        *nearest = clamped;
    return FromD<T>(sum);
}

template <typename T>
T Geometry3D<T>::DistanceToBox(const P& p, T minX, T maxX, T minY, T maxY, T minZ, T maxZ,
                               P* nearest)
{
    return FromD<T>(
        std::sqrt(D(SquaredDistanceToBox(p, minX, maxX, minY, maxY, minZ, maxZ, nearest))));
}

template <typename T> bool Geometry3D<T>::BallsIntersect(const P& c1, T r1, const P& c2, T r2)
{
    return IsWithinDistance(c1, c2, FromD<T>(D(r1) + D(r2)));
}

// ---- lines and segments ----

template <typename T> Vec3<T> Geometry3D<T>::ProjectOnLine(const P& a, const P& b, const P& p)
{
    return Along(a, b, LineParameter(a, b, p));
}

template <typename T>
Vec3<T> Geometry3D<T>::ClosestPointOnSegment(const P& a, const P& b, const P& p)
{
    return Along(a, b, Clamp01<T>(LineParameter(a, b, p)));
}

template <typename T> T Geometry3D<T>::DistanceToLine(const P& a, const P& b, const P& p)
{
    return Distance(p, ProjectOnLine(a, b, p));
}

template <typename T> T Geometry3D<T>::DistanceToSegment(const P& a, const P& b, const P& p)
{
    return Distance(p, ClosestPointOnSegment(a, b, p));
}

template <typename T>
bool Geometry3D<T>::IsNearLine(const P& a, const P& b, const P& p, T tolerance)
{
    return DistanceToLine(a, b, p) <= tolerance;
}

template <typename T>
bool Geometry3D<T>::IsOnSegment(const P& a, const P& b, const P& p, T tolerance)
{
    return DistanceToLine(a, b, p) <= tolerance && InBoundingBox(a, b, p);
}

template <typename T> int32 Geometry3D<T>::ClassifyOnSegmentBox(const P& a, const P& b, const P& p)
{
    if (!InBoundingBox(a, b, p))
        return 0;
    if (p == a)
        return 2;
    if (p == b)
        return 3;
    return 1;
}

template <typename T>
bool Geometry3D<T>::AreCollinear(const P& p0, const P& p1, const P& p2, T tolerance)
{
    const double ax = D(p1.x) - D(p0.x), ay = D(p1.y) - D(p0.y), az = D(p1.z) - D(p0.z);
    const double bx = D(p2.x) - D(p0.x), by = D(p2.y) - D(p0.y), bz = D(p2.z) - D(p0.z);
    const double tol = D(tolerance);
    return std::fabs(ay * bz - az * by) <= tol && std::fabs(az * bx - ax * bz) <= tol &&
           std::fabs(ax * by - ay * bx) <= tol;
}

// ---- polygons and polylines ----

template <typename T> bool Geometry3D<T>::IsConvex(const P* points, uint32 count, bool useY)
{
    if (count < 3)
        return false;
    const auto second = [useY](const P& v) { return D(useY ? v.y : v.z); };
    const double eps = Epsilon();
    int32 sign = 0;
    for (uint32 i = 2; i <= count; ++i) {
        const P& p0 = points[i - 2];
        const P& p1 = points[i - 1];
        const P& p2 = points[i % count];
        const double turn = (D(p1.x) - D(p0.x)) * (second(p2) - second(p1)) -
                            (D(p2.x) - D(p1.x)) * (second(p1) - second(p0));
        const int32 s = turn < -eps ? -1 : (turn > eps ? 1 : 0);
        if (s == 0)
            continue;
        if (sign == 0)
            sign = s;
        else if (s != sign)
            return false;
    }
    return true;
}

template <typename T>
bool Geometry3D<T>::IsInsidePolygon(const P* polygon, uint32 count, const P& p)
{
    if (count < 3)
        return false;
    double sum = 0.0;
    for (uint32 i = 0; i < count; ++i) {
        const P& a = polygon[i];
        const P& b = polygon[(i + 1) % count];
        const double ax = D(a.x) - D(p.x), ay = D(a.y) - D(p.y), az = D(a.z) - D(p.z);
        const double bx = D(b.x) - D(p.x), by = D(b.y) - D(p.y), bz = D(b.z) - D(p.z);
        const double dot = ax * bx + ay * by + az * bz;
        double cosine;
        if constexpr (std::is_integral<T>::value) {
            const int64 product =
                int64(FromD<T>(Length<T>(ax, ay, az))) * int64(FromD<T>(Length<T>(bx, by, bz)));
            if (product < 2)
                return true; // on a vertex
            cosine = double(DoubleToInt64(dot) / product);
        } else {
            const double product = Length<T>(ax, ay, az) * Length<T>(bx, by, bz);
            if (product <= Epsilon())
                return true; // on a vertex
            cosine = dot / product;
        }
        cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
        sum += std::acos(cosine);
    }
    return std::fabs(sum - KTwoPi) < 0.01;
}

template <typename T> uint32 Geometry3D<T>::SimplifyPolyline(P* points, uint32& count, T tolerance)
{
    uint32 j = 0;
    while (count >= 3 && j + 2 < count) {
        if (DistanceToSegment(points[j], points[j + 2], points[j + 1]) <= tolerance) {
            for (uint32 k = j + 1; k + 1 < count; ++k)
                points[k] = points[k + 1];
            --count;
        } else {
            ++j;
        }
    }
    return count;
}

// ---- planes, rays, boxes, balls ----

namespace {
// Parameter t of the crossing of the line a-b with the plane; false when parallel within ε.
template <typename T>
bool CrossingParameter(const Plane3<T>& plane, const Vec3<T>& a, const Vec3<T>& b, double& t)
{
    const double ex = D(b.x) - D(a.x), ey = D(b.y) - D(a.y), ez = D(b.z) - D(a.z);
    const double denom = D(plane.n.x) * ex + D(plane.n.y) * ey + D(plane.n.z) * ez;
    if (std::fabs(denom) < Geometry3D<T>::Epsilon())
        return false;
    const double sa =
        D(plane.n.x) * D(a.x) + D(plane.n.y) * D(a.y) + D(plane.n.z) * D(a.z) + D(plane.d);
    if constexpr (std::is_integral<T>::value)
        t = double(DoubleToInt64(-sa) / DoubleToInt64(denom));
    else
        t = -sa / denom;
    return true;
}
} // namespace

template <typename T>
bool Geometry3D<T>::IntersectLinePlane(const Plane3<T>& plane, const P& a, const P& b, P& out)
{
    double t = 0.0;
    if (!CrossingParameter(plane, a, b, t))
        return false;
    out = Along(a, b, t);
    return true;
}

template <typename T>
bool Geometry3D<T>::IntersectSegmentPlane(const Plane3<T>& plane, const P& a, const P& b, P& out)
{
    double t = 0.0;
    if (!CrossingParameter(plane, a, b, t))
        return false;
    out = Along(a, b, t);
    return t >= 0.0 && t <= 1.0;
}

template <typename T>
bool Geometry3D<T>::IntersectRayBox(const P& origin, const P& direction, const P& boxMin,
                                    const P& boxMax, P& out, bool anyHit)
{
    const double o[3] = {D(origin.x), D(origin.y), D(origin.z)};
    const double dir[3] = {D(direction.x), D(direction.y), D(direction.z)};
    const double lo[3] = {D(boxMin.x), D(boxMin.y), D(boxMin.z)};
    const double hi[3] = {D(boxMax.x), D(boxMax.y), D(boxMax.z)};
    if (o[0] > lo[0] && o[0] < hi[0] && o[1] > lo[1] && o[1] < hi[1] && o[2] > lo[2] &&
        o[2] < hi[2]) {
        out = P();
        return true;
    }
    bool found = false;
    double best = 0.0;
    for (int32 face = 0; face < 6; ++face) {
        const int32 axis = face / 2;
        const bool isMin = face % 2 == 0;
        const bool facing = isMin ? (o[axis] < lo[axis] && dir[axis] > 0.0)
                                  : (o[axis] > hi[axis] && dir[axis] < 0.0);
        if (!facing)
            continue;
        const double t = ((isMin ? lo[axis] : hi[axis]) - o[axis]) / dir[axis];
        if (!(t > 0.0))
            continue;
        double hit[3];
        bool inside = true;
        for (int32 k = 0; k < 3; ++k) {
            hit[k] = o[k] + dir[k] * t;
            if (k != axis && (hit[k] < lo[k] || hit[k] > hi[k]))
                inside = false;
        }
        if (!inside)
            continue;
        if (!found || t < best) {
            found = true;
            best = t;
            out = Make<T>(hit[0], hit[1], hit[2]);
        }
        if (anyHit)
            return true;
    }
    return found;
}

template <typename T>
bool Geometry3D<T>::RayGlobeIntersect(const P& origin, const P& direction, const P& centre,
                                      T radius, int32& hitCount, P out[2])
{
    hitCount = 0;
    const double ocx = D(origin.x) - D(centre.x), ocy = D(origin.y) - D(centre.y),
                 ocz = D(origin.z) - D(centre.z);
    const double dx = D(direction.x), dy = D(direction.y), dz = D(direction.z);
    const double a = dx * dx + dy * dy + dz * dz;
    if (a == 0.0)
        return false; // no direction, no ray
    const double b = ocx * dx + ocy * dy + ocz * dz;
    const double r = D(radius);
    const double disc = b * b - (ocx * ocx + ocy * ocy + ocz * ocz - r * r) * a;
    const auto at = [&](double t) {
        return Make<T>(D(origin.x) + dx * t, D(origin.y) + dy * t, D(origin.z) + dz * t);
    };
    if (disc < 0.0 || disc != disc)
        return false;
    if (disc > 0.0) {
        const double root = std::sqrt(disc);
        const double t1 = (-b - root) / a;
        const double t2 = (root - b) / a;
        if (t1 >= 0.0) {
            hitCount = 2;
            out[0] = at(t1);
            out[1] = at(t2);
        } else if (t2 >= 0.0) {
            hitCount = 1;
            out[0] = at(t2);
        }
    } else {
        const double t = -b / a;
        if (t >= 0.0) {
            hitCount = 1;
            out[0] = at(t);
        }
    }
    return hitCount > 0;
}

template class Plane3<int32>;
template class Plane3<float>;
template class Plane3<double>;
template class Geometry3D<int32>;
template class Geometry3D<float>;
template class Geometry3D<double>;

} // namespace zp
