// Geometry2D: points, segments and lines. The int members work in 1/1024 fixed point with
// 128-bit intermediates where 64 bits would overflow (see Geometry2DDetail.h).

#include "Math/Geometry2DDetail.h"

#include <cmath>
#include <cstdio>

namespace zp {

using namespace GeoDetail;

namespace GeoDetail {
void AssertIn(const char* type, const char* op, bool cond, const char* expr, const char* file,
              int line)
{
    if (cond)
        return;
    char function[96];
    std::snprintf(function, sizeof(function), "zp::Geometry2D<%s>::%s", type, op);
    System::Assert(false, expr, function, file, uint32(line));
}
} // namespace GeoDetail

namespace {

int64 SquaredInt(const Vec2<int32>& p, const Vec2<int32>& q)
{
    return Vec2<int32>::DistanceSquared(p, q);
}

int64 RoundedInt(const Vec2<int32>& p, const Vec2<int32>& q)
{
    const double dx = double(int64(q.x) - p.x);
    const double dy = double(int64(q.y) - p.y);
    return RoundedSqrt(dx * dx + dy * dy);
}

} // namespace

// ---- Vec2<int> helpers ----

int64 Vec2Int::DistanceRounded(const P& p, const P& q)
{
    return RoundedInt(p, q);
}
int64 Vec2Int::DistanceSquared(const P& p, const P& q)
{
    return SquaredInt(p, q);
}
bool Vec2Int::IsWithin(const P& p, const P& q, int32 r)
{
    return uint64(SquaredInt(p, q)) <= uint64(int64(r) * r);
}
Vec2<int32> Vec2Int::Interpolate(const P& p, const P& q, float t)
{
    const int64 f = DoubleToInt64(double(t * 1024.0f));
    return P(Cut32(Unscale1024(int128(p.x) * 1024 + int128(int64(q.x) - p.x) * f)),
             Cut32(Unscale1024(int128(p.y) * 1024 + int128(int64(q.y) - p.y) * f)));
}
Vec2<int32> Vec2Int::InterpolateRatio(const P& p, const P& q, int32 num, int32 den)
{
    if (den == 0)
        return p; // no ratio: stay at the start
    const int128 a = int128(num) * 1024;
    return P(Cut32(Unscale1024(int128(p.x) * 1024 + int128(int64(q.x) - p.x) * a / den)),
             Cut32(Unscale1024(int128(p.y) * 1024 + int128(int64(q.y) - p.y) * a / den)));
}
void Vec2Int::Rotate(P& p, double sine, double cosine, const P& c)
{
    const int128 cs = DoubleToInt64(cosine * 1024);
    const int128 sn = DoubleToInt64(sine * 1024);
    const int128 dx = int64(p.x) - c.x;
    const int128 dy = int64(p.y) - c.y;
    p.x = Cut32(c.x + Unscale1024(dx * cs - dy * sn));
    p.y = Cut32(c.y + Unscale1024(dy * cs + dx * sn));
}
void Vec2Int::ScaleAbout(P& p, double fx, double fy, const P& c)
{
    ScaleXAbout(p, fx, c);
    ScaleYAbout(p, fy, c);
}
void Vec2Int::ScaleXAbout(P& p, double fx, const P& c)
{
    p.x = Cut32(c.x + Unscale1024(int128(int64(p.x) - c.x) * DoubleToInt64(fx * 1024)));
}
void Vec2Int::ScaleYAbout(P& p, double fy, const P& c)
{
    p.y = Cut32(c.y + Unscale1024(int128(int64(p.y) - c.y) * DoubleToInt64(fy * 1024)));
}
void Vec2Int::TranslateRounded(P& p, double ox, double oy)
{
    p.x = int32(uint32(p.x) + uint32(DoubleToInt32Round(ox)));
    p.y = int32(uint32(p.y) + uint32(DoubleToInt32Round(oy)));
}

// ---- distances and projections ----

template <typename T> T Geometry2D<T>::Distance(const P& p, const P& q)
{
    if constexpr (KInt<T>)
        return FromReal<T>(std::sqrt(double(SquaredInt(p, q))));
    else
        return T(std::sqrt(double(DistanceSquared(p, q))));
}

template <typename T>
typename Geometry2D<T>::Sq Geometry2D<T>::DistanceSquared(const P& p, const P& q)
{
    if constexpr (KInt<T>) {
        return SquaredInt(p, q);
    } else {
        const T dx = q.x - p.x;
        const T dy = q.y - p.y;
        return dx * dx + dy * dy;
    }
}

template <typename T> T Geometry2D<T>::ManhattanDistance(const P& p, const P& q)
{
    return T(Abs(T(q.x - p.x)) + Abs(T(q.y - p.y)));
}

template <typename T> Vec2<T> Geometry2D<T>::ProjectOnLine(const P& a, const P& b, const P& p)
{
    if constexpr (KInt<T>) {
        return FixedFoot(a, b, p, false, nullptr);
    } else {
        return FloatFoot(a, b, p, false, nullptr);
    }
}

template <typename T>
Vec2<T> Geometry2D<T>::ProjectOnSegment(const P& a, const P& b, const P& p, bool* onSegment)
{
    if constexpr (KInt<T>) {
        return FixedFoot(a, b, p, true, onSegment);
    } else {
        return FloatFoot(a, b, p, true, onSegment);
    }
}

template <typename T> double Geometry2D<T>::ProjectionFactor(const P& a, const P& b, const P& p)
{
    if constexpr (KInt<T>) {
        const int128 dx = int64(b.x) - a.x;
        const int128 dy = int64(b.y) - a.y;
        const int128 len = dx * dx + dy * dy;
        if (len == 0)
            return 0.0;
        const int128 dot = dy * (int64(p.y) - a.y) + dx * (int64(p.x) - a.x);
        if (dot < 0)
            return 0.0;
        if (dot < len)
            return double(dot) / double(len);
        return 1.0;
    } else {
        const P d = b - a;
        const T s = d.x * d.x + d.y * d.y;
        if (s == T(0))
            return 0.0;
        const double t = double((p.y - a.y) * d.y + (p.x - a.x) * d.x) / double(s);
        return t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
    }
}

template <typename T> T Geometry2D<T>::DistanceToLine(const P& a, const P& b, const P& p)
{
    const P f = ProjectOnLine(a, b, p);
    if constexpr (KInt<T>)
        return T(RoundedInt(p, f));
    else
        return Distance(p, f);
}

template <typename T> T Geometry2D<T>::DistanceToSegment(const P& a, const P& b, const P& p)
{
    const P f = ProjectOnSegment(a, b, p);
    if constexpr (KInt<T>)
        return T(RoundedInt(p, f));
    else
        return Distance(p, f);
}

template <typename T>
typename Geometry2D<T>::Sq Geometry2D<T>::DistanceToSegmentSquared(const P& a, const P& b,
                                                                   const P& p)
{
    return DistanceSquared(p, ProjectOnSegment(a, b, p));
}

template <typename T> Vec2<T> Geometry2D<T>::Interpolate(const P& a, const P& b, float t)
{
    if constexpr (KInt<T>)
        return Vec2Int::Interpolate(a, b, t);
    else
        return P(T((b.x - a.x) * T(t) + a.x), T((b.y - a.y) * T(t) + a.y));
}

template <typename T> Vec2<T> Geometry2D<T>::InterpolateRatio(const P& a, const P& b, T num, T den)
{
    if constexpr (KInt<T>)
        return Vec2Int::InterpolateRatio(a, b, num, den);
    else
        return P(a.x + (b.x - a.x) * num / den, a.y + (b.y - a.y) * num / den);
}

// ---- angles and orientation ----

template <typename T> double Geometry2D<T>::Angle(const P& a, const P& b)
{
    return std::atan2(double(Diff(b.y, a.y)), double(Diff(b.x, a.x)));
}

template <typename T> double Geometry2D<T>::CosAngle(const P& a, const P& v, const P& c)
{
    const double ux = double(Diff(a.x, v.x)), uy = double(Diff(a.y, v.y));
    const double wx = double(Diff(c.x, v.x)), wy = double(Diff(c.y, v.y));
    return (ux * wx + uy * wy) / std::sqrt((ux * ux + uy * uy) * (wx * wx + wy * wy));
}

template <typename T> double Geometry2D<T>::SinAngle(const P& a, const P& v, const P& c)
{
    const double ux = double(Diff(a.x, v.x)), uy = double(Diff(a.y, v.y));
    const double wx = double(Diff(c.x, v.x)), wy = double(Diff(c.y, v.y));
    return (ux * wy - uy * wx) / std::sqrt((ux * ux + uy * uy) * (wx * wx + wy * wy));
}

template <typename T> int32 Geometry2D<T>::Orientation(const P& a, const P& b, const P& c)
{
    if constexpr (KInt<T>) {
        const int128 v = int128(int64(b.y) - a.y) * (int64(c.x) - a.x) -
                         int128(int64(c.y) - a.y) * (int64(b.x) - a.x);
        return v == 0 ? 0 : (v < 0 ? 1 : 2);
    } else {
        const T v = (b.y - a.y) * (c.x - a.x) - (c.y - a.y) * (b.x - a.x);
        if (NearZero<T>(v))
            return 0;
        return v < T(0) ? 1 : 2;
    }
}

template <typename T> Vec2<T> Geometry2D<T>::UnitNormal(const P& a, const P& b, bool right)
{
    P n = b - a;
    n.Normalize();
    return right ? P(n.y, T(-n.x)) : P(T(-n.y), n.x);
}

// ---- nearness ----

template <typename T> bool Geometry2D<T>::IsWithinDistance(const P& p, T r, const P& q)
{
    if constexpr (KInt<T>)
        return uint64(RoundedInt(p, q)) <= uint64(uint32(r));
    else
        return Distance(p, q) <= r;
}

template <typename T> bool Geometry2D<T>::IsNearCircle(const P& c, T r, const P& p, T tol)
{
    if constexpr (KInt<T>)
        return Abs(RoundedInt(c, p) - int64(r)) <= int64(tol);
    else
        return Abs(T(Distance(c, p) - r)) <= tol;
}

template <typename T> bool Geometry2D<T>::IsNearLine(const P& a, const P& b, const P& p, T tol)
{
    return DistanceToLine(a, b, p) <= tol;
}

template <typename T>
bool Geometry2D<T>::IsNearSegmentInBox(const P& a, const P& b, const P& p, T tol)
{
    if (p.x < Min(a.x, b.x) || p.x > Max(a.x, b.x) || p.y < Min(a.y, b.y) || p.y > Max(a.y, b.y))
        return false;
    return DistanceSquared(p, ProjectOnLine(a, b, p)) <= Sq(tol) * Sq(tol);
}

template <typename T> int32 Geometry2D<T>::ClassifyOnSegment(const P& a, const P& b, const P& p)
{
    if (p.x < Min(a.x, b.x) || p.x > Max(a.x, b.x) || p.y < Min(a.y, b.y) || p.y > Max(a.y, b.y))
        return 0;
    if (p == a)
        return 2;
    if (p == b)
        return 3;
    return 1;
}

// ---- crossings ----

template <typename T>
bool Geometry2D<T>::IntersectLines(const P& a, const P& b, const P& c, const P& d, P& out)
{
    if constexpr (KInt<T>) {
        const int128 rx = int64(b.x) - a.x, ry = int64(b.y) - a.y;
        const int128 sx = int64(d.x) - c.x, sy = int64(d.y) - c.y;
        const int128 den = rx * sy - ry * sx;
        if (den == 0)
            return false;
        const int128 t = (((int64(c.x) - a.x) * sy - (int64(c.y) - a.y) * sx) * 1024) / den;
        out = P(Cut32(Unscale1024(int128(a.x) * (1024 - t) + int128(b.x) * t)),
                Cut32(Unscale1024(int128(a.y) * (1024 - t) + int128(b.y) * t)));
        return true;
    } else {
        const T den = (b.x - a.x) * (d.y - c.y) - (d.x - c.x) * (b.y - a.y);
        if (NearZero<T>(den))
            return false;
        const T t = ((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y)) / den;
        out = P(a.x * (T(1) - t) + b.x * t, b.y * t + a.y * (T(1) - t));
        return true;
    }
}

template <typename T>
int32 Geometry2D<T>::ClassifySegmentIntersection(const P& a, const P& b, const P& c, const P& d)
{
    double den, tn, un;
    if constexpr (KInt<T>) {
        const int128 ax = a.x, ay = a.y, cx = c.x, cy = c.y;
        const int128 bax = int64(b.x) - a.x, bay = int64(b.y) - a.y;
        const int128 dcx = int64(d.x) - c.x, dcy = int64(d.y) - c.y;
        const int128 iden = bax * dcy - dcx * bay;
        if (iden == 0)
            return 8;
        den = double(iden);
        tn = double((ay - cy) * dcx - (ax - cx) * dcy);
        un = double((ay - cy) * bax - (ax - cx) * bay);
    } else {
        const T tden = (b.x - a.x) * (d.y - c.y) - (d.x - c.x) * (b.y - a.y);
        if (NearZero<T>(tden))
            return 8;
        den = double(tden);
        tn = double((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y));
        un = double((a.y - c.y) * (b.x - a.x) - (a.x - c.x) * (b.y - a.y));
    }
    const double t = tn / den;
    const double u = un / den;
    const double e = Eps<T>();
    int32 code = 0;
    if (t >= -e && t <= 1 + e)
        code += 2;
    if (u >= -e && u <= 1 + e)
        code += 4;
    return code;
}

template <typename T>
int32 Geometry2D<T>::IntersectSegments(const P& a, const P& b, const P& c, const P& d, P& out)
{
    if constexpr (KInt<T>) {
        // Fixed point of 2^17 for the parameter; the flags test the crossing against the
        // closed boxes of the two segments.
        const int128 rx = int64(b.x) - a.x, ry = int64(b.y) - a.y;
        const int128 sx = int64(d.x) - c.x, sy = int64(d.y) - c.y;
        const int128 den = rx * sy - ry * sx;
        if (den == 0)
            return 8;
        const int128 k = int128(1) << 17;
        const int128 t = (((int64(c.x) - a.x) * sy - (int64(c.y) - a.y) * sx) * k) / den;
        out = P(Cut32(Unscale17(int128(a.x) * (k - t) + int128(b.x) * t)),
                Cut32(Unscale17(int128(a.y) * (k - t) + int128(b.y) * t)));
        auto inBox = [&](const P& s, const P& e) {
            return out.x >= Min(s.x, e.x) && out.x <= Max(s.x, e.x) && out.y >= Min(s.y, e.y) &&
                   out.y <= Max(s.y, e.y);
        };
        return (inBox(a, b) ? 2 : 0) + (inBox(c, d) ? 4 : 0);
    } else {
        const T den = (b.x - a.x) * (d.y - c.y) - (d.x - c.x) * (b.y - a.y);
        if (NearZero<T>(den))
            return 8;
        const T t = ((a.y - c.y) * (d.x - c.x) - (a.x - c.x) * (d.y - c.y)) / den;
        const T u = ((a.y - c.y) * (b.x - a.x) - (a.x - c.x) * (b.y - a.y)) / den;
        out = P(a.x * (T(1) - t) + b.x * t, b.y * t + a.y * (T(1) - t));
        const T e = T(Eps<T>());
        return (t >= -e && t <= T(1) + e ? 2 : 0) + (u >= -e && u <= T(1) + e ? 4 : 0);
    }
}

// ---- transforms ----

template <typename T> void Geometry2D<T>::RotatePoint(P& p, double angle, const P& centre)
{
    RotatePointSinCos(p, std::sin(angle), std::cos(angle), centre);
}

template <typename T>
void Geometry2D<T>::RotatePointSinCos(P& p, double s, double c, const P& centre)
{
    if constexpr (KInt<T>) {
        Vec2Int::Rotate(p, s, c, centre);
    } else {
        const double dx = double(p.x) - double(centre.x);
        const double dy = double(p.y) - double(centre.y);
        p.x = T(dx * c + double(centre.x) - dy * s);
        p.y = T(dx * s + double(centre.y) + dy * c);
    }
}

template <typename T> void Geometry2D<T>::ScalePoint(P& p, double fx, double fy, const P& centre)
{
    ScalePointX(p, fx, centre);
    ScalePointY(p, fy, centre);
}

template <typename T> void Geometry2D<T>::ScalePointX(P& p, double fx, const P& centre)
{
    if constexpr (KInt<T>)
        Vec2Int::ScaleXAbout(p, fx, centre);
    else
        p.x = T((double(p.x) - double(centre.x)) * fx + double(centre.x));
}

template <typename T> void Geometry2D<T>::ScalePointY(P& p, double fy, const P& centre)
{
    if constexpr (KInt<T>)
        Vec2Int::ScaleYAbout(p, fy, centre);
    else
        p.y = T((double(p.y) - double(centre.y)) * fy + double(centre.y));
}

template <typename T> void Geometry2D<T>::TranslatePoint(P& p, double ox, double oy)
{
    if constexpr (KInt<T>) {
        Vec2Int::TranslateRounded(p, ox, oy);
    } else {
        p.x = T(p.x + T(ox));
        p.y = T(p.y + T(oy));
    }
}

namespace {
// side +1: toward larger y (above), -1: below.
template <typename T>
Vec2<T>& OffsetPoint(Vec2<T>& out, const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, T dist,
                     T len, int side, const char* op)
{
    using P = Vec2<T>;
    const bool zero = a == b;
    ZP_GEO_ASSERT(T, op, !zero, KInt<T> ? "vx != 0 || vy != 0" : "v.x != 0 || v.y != 0");
    if (zero) {
        out = p; // no direction: the point stays (and nothing divides by zero)
        return out;
    }
    if constexpr (KInt<T>) {
        const int64 vx = int64(b.x) - a.x;
        const int64 vy = int64(b.y) - a.y;
        int64 l = len;
        if (l == 0)
            l = RoundedInt(a, b);
        if (l == 0)
            l = 1; // a segment shorter than half a unit
        const int64 ux = vx * 1024 / l;
        const int64 uy = vy * 1024 / l;
        if (ux == 0) {
            const int64 dx = uy >= 0 ? int64(dist) * side : -int64(dist) * side;
            out = P(int32(uint32(p.x) + uint32(dx)), p.y);
            return out;
        }
        // The spec's 32-bit products overflow for long distances; 64 bits hold them.
        const int128 f = int128(uy) * dist * side;
        const int128 g = int128(ux) * dist * side;
        const int128 px = int128(p.x) * 1024, py = int128(p.y) * 1024;
        if (b.x > a.x)
            out = P(Cut32(Unscale1024(px - f)), Cut32(Unscale1024(py + g)));
        else
            out = P(Cut32(Unscale1024(px + f)), Cut32(Unscale1024(py - g)));
    } else {
        const P v = b - a;
        T l = len;
        if (l == T(0))
            l = T(std::sqrt(double(v.x * v.x + v.y * v.y)));
        if (v.x / l != T(0)) {
            const T f = dist * v.y / l * T(side);
            const T g = dist * v.x / l * T(side);
            if (b.x > a.x)
                out = P(p.x - f, p.y + g);
            else
                out = P(p.x + f, p.y - g);
        } else {
            const T dx = v.y / l >= T(0) ? dist * T(side) : -dist * T(side);
            out = P(p.x + dx, p.y);
        }
    }
    return out;
}

template <typename T>
void OffsetSegment(const Vec2<T>& a, const Vec2<T>& b, Vec2<T>& outA, Vec2<T>& outB, T dist, T len,
                   int side)
{
    using P = Vec2<T>;
    const bool sameWay = (b.x >= a.x && b.y >= a.y) || (b.x <= a.x && b.y <= a.y);
    if constexpr (KInt<T>) {
        const int64 dx = int64(b.x) - a.x;
        const int64 dy = int64(b.y) - a.y;
        int64 l = len;
        if (l == 0)
            l = RoundedInt(a, b);
        if (l == 0) {
            outA = a; // no direction to move across
            outB = b;
            return;
        }
        const int128 k = int128(dist) * 1024;
        const int128 sx = int128(Abs(dy)) * k / l;
        const int128 sy = int128(Abs(dx)) * k / l;
        // Above: (-sx, +sy) when the segment rises to the right or falls to the left
        // (sameWay), (+sx, +sy) otherwise; below the signs flip.
        const int128 mx = (sameWay ? -sx : sx) * side;
        const int128 my = sy * side;
        auto move = [&](const P& q) {
            return P(Cut32(Unscale1024(int128(q.x) * 1024 + mx)),
                     Cut32(Unscale1024(int128(q.y) * 1024 + my)));
        };
        outA = move(a);
        outB = move(b);
    } else {
        T l = len;
        if (l == T(0))
            l = Geometry2D<T>::Distance(a, b);
        if (l == T(0)) {
            outA = a;
            outB = b;
            return;
        }
        const T sx = Abs(T(b.y - a.y)) * dist / l;
        const T sy = Abs(T(b.x - a.x)) * dist / l;
        const T mx = (sameWay ? -sx : sx) * T(side);
        const T my = sy * T(side);
        outA = P(a.x + mx, a.y + my);
        outB = P(b.x + mx, b.y + my);
    }
}
} // namespace

template <typename T>
Vec2<T>& Geometry2D<T>::TranslatePointAboveSegment(P& out, const P& a, const P& b, const P& p,
                                                   T dist, T len)
{
    return OffsetPoint<T>(out, a, b, p, dist, len, 1, "TranslatePointAboveSegment");
}

template <typename T>
Vec2<T>& Geometry2D<T>::TranslatePointBelowSegment(P& out, const P& a, const P& b, const P& p,
                                                   T dist, T len)
{
    return OffsetPoint<T>(out, a, b, p, dist, len, -1, "TranslatePointBelowSegment");
}

template <typename T>
void Geometry2D<T>::TranslateSegmentAbove(const P& a, const P& b, P& outA, P& outB, T dist, T len)
{
    OffsetSegment<T>(a, b, outA, outB, dist, len, 1);
}

template <typename T>
void Geometry2D<T>::TranslateSegmentBelow(const P& a, const P& b, P& outA, P& outB, T dist, T len)
{
    OffsetSegment<T>(a, b, outA, outB, dist, len, -1);
}

template <typename T> uint32 Geometry2D<T>::FindPoint(const P* points, uint32 count, const P& p)
{
    for (uint32 i = 0; i < count; ++i)
        if (points[i] == p)
            return i;
    return KNotFound;
}

template <typename T> Vec2<T>& Geometry2D<T>::PointAtDistance(P& out, const P& o, T d, double angle)
{
    if constexpr (KInt<T>) {
        const int128 c = DoubleToInt64(std::cos(angle) * 1024);
        const int128 s = DoubleToInt64(std::sin(angle) * 1024);
        out = P(Cut32(Unscale1024(int128(d) * c + int128(o.x) * 1024)),
                Cut32(Unscale1024(int128(d) * s + int128(o.y) * 1024)));
    } else {
        out = P(T(o.x + d * std::cos(angle)), T(o.y + d * std::sin(angle)));
    }
    return out;
}

template <typename T> void Geometry2D<T>::MakeCircle(const P& c, T r, P* out, uint32 count)
{
    if (count < 2)
        return; // no room for a point and its closing copy
    const uint32 m = count - 1;
    const double step = 6.283185307179586 / m;
    double angle = 0.0;
    for (uint32 i = 0; i < m; ++i, angle += step) {
        if constexpr (KInt<T>) {
            PointAtDistance(out[i], c, r, angle);
        } else {
            out[i] = P(T(c.x + r * std::cos(angle)), T(c.y + r * std::sin(angle)));
        }
    }
    out[m] = out[0];
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
