// Geometry2D: smooth Bézier chains and natural cubic splines with unit parameter steps.

#include "Math/Geometry2DDetail.h"

#include <cmath>

namespace zp {

using namespace GeoDetail;

namespace {

// Length as the members use it: rounded to an integer for int, exact otherwise.
template <typename T> double Len(const Vec2<T>& a, const Vec2<T>& b)
{
    if constexpr (KInt<T>)
        return double(Vec2Int::DistanceRounded(a, b));
    else
        return double(Geometry2D<T>::Distance(a, b));
}

// p + d * w per component, truncated for int.
template <typename T> Vec2<T> Along(const Vec2<T>& p, const Vec2<T>& d, double w)
{
    return Vec2<T>(FromReal<T>(double(p.x) + double(d.x) * w),
                   FromReal<T>(double(p.y) + double(d.y) * w));
}

// Distance of P from the chord a -> b with the clamped foot: int uses the fixed-point foot and
// a rounded distance, float rounds to single precision.
template <typename T>
double ChordDistance(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, Vec2<T>& foot)
{
    foot = Geometry2D<T>::ProjectOnSegment(a, b, p);
    return Len(p, foot);
}

// Samples at t = 0, 0.02, ... while t < 1 (t accumulated, 50 per segment).
template <typename T, class F>
void ForEachSample(const Vec2<T>* pts, const Vec2<T>* b, const Vec2<T>* c, const Vec2<T>* d,
                   uint32 count, F f)
{
    for (uint32 i = 0; i + 1 < count; ++i) {
        bool first = true;
        for (double t = 0; t < 1; t += 0.02) {
            Vec2<T> s;
            Geometry2D<T>::SplinePoint(s, pts, b, c, d, i, t);
            if (!f(i, s, first))
                return;
            first = false;
        }
    }
}

} // namespace

template <typename T>
void Geometry2D<T>::SmoothControlPoints(const P& a, const P& b, const P& p, P& outIn, P& outOut,
                                        uint32 divisor, bool equalize)
{
    const double l = Len(a, b);
    if (l == 0) {
        outIn = outOut = p;
        return;
    }
    if (divisor == 0)
        divisor = 1; // no spreading factor: treat as the plain one
    const P d = P(T(b.x - a.x), T(b.y - a.y));
    double wIn = Len(a, p) / l / divisor;
    double wOut = Len(b, p) / l / divisor;
    if (equalize)
        wIn = wOut = (Len(a, p) / l + Len(b, p) / l) / (2.0 * divisor);
    outIn = Along(p, d, -wIn);
    outOut = Along(p, d, wOut);
}

template <typename T> void Geometry2D<T>::SmoothBezierChain(P* pts, uint32 count)
{
    for (uint32 k = 3; k + 3 < count; k += 3) {
        const P& prev = pts[k - 3];
        const P& next = pts[k + 3];
        const double l = Len(prev, next);
        if (l == 0) {
            pts[k - 1] = pts[k + 1] = pts[k];
            continue;
        }
        const P d = P(T(next.x - prev.x), T(next.y - prev.y));
        pts[k - 1] = Along(pts[k], d, -(Len(prev, pts[k]) / l / 3));
        pts[k + 1] = Along(pts[k], d, Len(next, pts[k]) / l / 3);
    }
}

template <typename T>
bool Geometry2D<T>::IsNearBezierChain(const P* pts, uint32 count, const P& p, T tol)
{
    if (count <= 3)
        return false;
    const double limit = std::fabs(double(tol));
    for (uint32 o = 0; o + 4 <= count; o += 3) {
        P q;
        ClosestOnCubic(q, pts + o, p);
        if (limit >= Len(p, q))
            return true;
    }
    return false;
}

template <typename T>
void Geometry2D<T>::SplineCoefficients(const P* pts, P* b, P* c, P* d, uint32 count)
{
    if (count < 2)
        return;
    const uint32 n = count - 1;
    vector<double> mu, zx, zy;
    if (!mu.resize(count) || !zx.resize(count) || !zy.resize(count))
        return; // nothing written
    // Forward sweep of the tridiagonal system (diagonal 4, off-diagonals 1), both coordinates.
    for (uint32 i = 1; i < n; ++i) {
        const double rx = 3.0 * (double(pts[i + 1].x) - 2.0 * pts[i].x + double(pts[i - 1].x));
        const double ry = 3.0 * (double(pts[i + 1].y) - 2.0 * pts[i].y + double(pts[i - 1].y));
        const double l = 4.0 - mu[i - 1];
        mu[i] = 1.0 / l;
        zx[i] = (rx - zx[i - 1]) * mu[i];
        zy[i] = (ry - zy[i - 1]) * mu[i];
    }
    // Back substitution; each coefficient is stored in T at once and read back as stored.
    c[n] = P();
    const double third = 0.3333333333333333;
    for (uint32 j = n; j-- > 0;) {
        c[j] = P(FromReal<T>(zx[j] - mu[j] * double(c[j + 1].x)),
                 FromReal<T>(zy[j] - mu[j] * double(c[j + 1].y)));
        b[j] = P(FromReal<T>(double(Diff(pts[j + 1].x, pts[j].x)) -
                             (2.0 * c[j].x + double(c[j + 1].x)) * third),
                 FromReal<T>(double(Diff(pts[j + 1].y, pts[j].y)) -
                             (2.0 * c[j].y + double(c[j + 1].y)) * third));
        d[j] = P(FromReal<T>((double(c[j + 1].x) - c[j].x) * third),
                 FromReal<T>((double(c[j + 1].y) - c[j].y) * third));
    }
}

template <typename T>
Vec2<T>& Geometry2D<T>::SplinePoint(P& out, const P* pts, const P* b, const P* c, const P* d,
                                    uint32 i, double t)
{
    out = P(FromReal<T>(((double(d[i].x) * t + c[i].x) * t + b[i].x) * t + pts[i].x),
            FromReal<T>(((double(d[i].y) * t + c[i].y) * t + b[i].y) * t + pts[i].y));
    return out;
}

template <typename T>
bool Geometry2D<T>::IsNearSpline(const P* pts, const P* b, const P* c, const P* d, uint32 count,
                                 const P& p, T tol)
{
    const double limit = std::fabs(double(tol));
    bool near = false;
    P prev;
    // Chords join samples of one segment only: the joints and the last piece are not tested.
    ForEachSample<T>(pts, b, c, d, count, [&](uint32, const P& s, bool first) {
        if (!first) {
            P foot;
            if (ChordDistance(prev, s, p, foot) <= limit) {
                near = true;
                return false;
            }
        }
        prev = s;
        return true;
    });
    return near;
}

template <typename T>
Vec2<T>& Geometry2D<T>::NearestPointOnSpline(P& out, const P* pts, const P* b, const P* c,
                                             const P* d, uint32 count, const P& p, uint32* segment)
{
    out = P();
    double best = -1;
    bool any = false;
    P prev;
    // Every sample after the very first forms a chord, across segment joints too.
    ForEachSample<T>(pts, b, c, d, count, [&](uint32 i, const P& s, bool) {
        if (any) {
            P foot;
            const double dist = ChordDistance(prev, s, p, foot);
            if (best < 0 || dist < best) {
                best = dist;
                out = foot;
                if (segment)
                    *segment = i;
            }
        }
        any = true;
        prev = s;
        return true;
    });
    return out;
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
