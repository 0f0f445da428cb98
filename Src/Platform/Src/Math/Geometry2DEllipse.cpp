// Geometry2D: the ellipse inscribed in an axis-aligned rectangle. Angle 0 is the top of the
// ellipse (larger y) and angles grow toward +x.

#include "Math/Geometry2DDetail.h"

#include <cmath>

namespace zp {

using namespace GeoDetail;

namespace {

constexpr double KTwoPi = 6.283185307179586;

// The int point at an angle, in 1/1024 units twice over: x = (x0 + x1) 2^19 +
// trunc(sin 1024) (|x1 - x0| 1024 / 2), then two rounded divisions by 1024. The products are
// formed in 64 bits (32 bits would limit the coordinates to about 2,097,152).
Vec2<int32> FixedEllipsePoint(const Envelope<int32>& r, double angle)
{
    const int64 x0 = int64(r.minX) * 1024, x1 = int64(r.maxX) * 1024;
    const int64 y0 = int64(r.minY) * 1024, y1 = int64(r.maxY) * 1024;
    const int64 hw = Abs(x1 - x0) >> 1;
    const int64 hh = Abs(y1 - y0) >> 1;
    const int64 s = DoubleToInt32(std::sin(angle) * 1024);
    const int64 c = DoubleToInt32(std::cos(angle) * 1024);
    const int64 x = s * hw + (x0 + x1) * 512;
    const int64 y = c * hh + (y0 + y1) * 512;
    return Vec2<int32>(int32(Unscale1024(Unscale1024(x))), int32(Unscale1024(Unscale1024(y))));
}

// Centre and semi-axes of the four-corner form (first and third points opposite corners);
// int halves with integer division.
template <typename T> struct TEllipse
{
    Vec2<T> c;
    T rx, ry, top, bottom;

    explicit TEllipse(const Vec2<T>* k)
    {
        const T x0 = k[0].x, y0 = k[0].y, x1 = k[2].x, y1 = k[2].y;
        c = Vec2<T>(T((x0 + x1) / T(2)), T((y0 + y1) / T(2)));
        rx = T(Abs(T(x1 - x0)) / T(2));
        ry = T(Abs(T(y1 - y0)) / T(2));
        top = Max(y0, y1);
        bottom = Min(y0, y1);
    }
};

} // namespace

template <typename T> Vec2<T>& Geometry2D<T>::EllipsePoint(P& out, const Rect& r, double angle)
{
    if constexpr (KInt<T>) {
        out = FixedEllipsePoint(r, angle);
    } else {
        const double x0 = r.minX, x1 = r.maxX, y0 = r.minY, y1 = r.maxY;
        out = P(T(std::fabs(x1 - x0) * 0.5 * std::sin(angle) + (x0 + x1) * 0.5),
                T(std::fabs(y1 - y0) * 0.5 * std::cos(angle) + (y0 + y1) * 0.5));
    }
    return out;
}

template <typename T> void Geometry2D<T>::EllipseToPolygon(const Rect& r, P* out, uint32 n)
{
    if (n < 2)
        return; // no room for a point and its closing copy
    const double step = KTwoPi / (n - 1);
    double angle = 0.0;
    for (uint32 i = 0; i + 1 < n; ++i, angle += step)
        EllipsePoint(out[i], r, angle);
    out[n - 1] = out[0];
}

template <typename T> void Geometry2D<T>::EllipseToBezier(const P* k, P* out)
{
    const T x0 = k[0].x, y0 = k[0].y, x1 = k[2].x, y1 = k[2].y;
    const T kx = FromReal<T>(double(x1 - x0) * 0.2761423749154);
    const T ky = FromReal<T>(double(y1 - y0) * 0.2761423749154);
    const T cx = T((x0 + x1) / T(2)), cy = T((y0 + y1) / T(2));
    const P pts[13] = {P(x0, cy),      P(x0, cy + ky), P(cx - kx, y1), P(cx, y1),
                       P(cx + kx, y1), P(x1, cy + ky), P(x1, cy),      P(x1, cy - ky),
                       P(cx + kx, y0), P(cx, y0),      P(cx - kx, y0), P(x0, cy - ky),
                       P(x0, cy)};
    for (int i = 0; i < 13; ++i)
        out[i] = pts[i];
}

template <typename T> Vec2<T>& Geometry2D<T>::EllipseRayPoint(P& out, const P* k, const P& p)
{
    const TEllipse<T> e(k);
    if (p.x == e.c.x) {
        out = P(e.c.x, p.y >= e.c.y ? e.top : e.bottom);
        return out;
    }
    const double m = double(Diff(p.y, e.c.y)) / double(Diff(p.x, e.c.x));
    const double rx = double(e.rx), ry = double(e.ry);
    const double den = std::sqrt(rx * rx * m * m + ry * ry);
    // A degenerate (zero-size) ellipse: the ray meets it at its centre.
    const double t = den > 0 ? rx * ry / den : 0.0;
    const double v = std::fabs(t * m);
    const double sx = p.x > e.c.x ? t : -t;
    const double sy = p.y >= e.c.y ? v : -v;
    out = P(FromReal<T>(double(e.c.x) + sx), FromReal<T>(double(e.c.y) + sy));
    return out;
}

template <typename T> bool Geometry2D<T>::IsInsideEllipse(const P* k, const P& p)
{
    const TEllipse<T> e(k);
    P b;
    EllipseRayPoint(b, k, p);
    return DistanceSquared(e.c, b) >= DistanceSquared(e.c, p); // the border is inside
}

template <typename T> bool Geometry2D<T>::IsNearEllipse(const P* k, const P& p, T tol)
{
    P b;
    EllipseRayPoint(b, k, p);
    return DistanceSquared(p, b) <= Sq(tol) * Sq(tol);
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
