// Geometry2D: cubic Bézier evaluation and the nearest point of a cubic to a point.
//
// The nearest point follows the classic root-finding method: the squared distance along the
// curve has a derivative whose zeros are the candidates; written as a fifth-degree polynomial
// in Bernstein form (x of control point k = k / 5), its roots in [0, 1] are found by splitting
// the control polygon until it crosses y = 0 once and is flat enough, then taking the crossing
// of its chord.

#include "Math/Geometry2DDetail.h"

#include <cmath>

namespace zp {

using namespace GeoDetail;

namespace {

constexpr int32 KMaxDepth = 64;
constexpr int32 KMaxRoots = 5;
const double KFlatness = std::ldexp(1.0, -65);

// Weights of the products of derivative terms (rows) and position terms (columns).
constexpr double KZ[3][4] = {{1.0, 0.6, 0.3, 0.1}, {0.4, 0.6, 0.6, 0.4}, {0.1, 0.3, 0.6, 1.0}};

template <typename T> double PointDistance(const Vec2<T>& a, const Vec2<T>& b)
{
    if constexpr (KInt<T>) {
        return double(Vec2Int::DistanceRounded(a, b));
    } else if constexpr (std::is_same<T, float>::value) {
        const float dx = a.x - b.x, dy = a.y - b.y;
        return double(float(std::sqrt(double(dx * dx + dy * dy))));
    } else {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return std::sqrt(dx * dx + dy * dy);
    }
}

template <typename T> int32 Roots(const Vec2<T>* w, int32 degree, double* t, int32 cap, int32 depth)
{
    using G = Geometry2D<T>;
    if (cap <= 0)
        return 0;
    const int32 n = G::SignChanges(w, degree);
    if (n == 0)
        return 0;
    if (n == 1) {
        if (depth >= KMaxDepth) {
            t[0] = (double(w[0].x) + double(w[degree].x)) / 2;
            return 1;
        }
        if (G::IsFlatEnough(w, degree)) {
            t[0] = G::ChordAxisCrossing(w, degree);
            return 1;
        }
    }
    if (depth >= KMaxDepth)
        return 0; // several crossings at the last level: no answer from here
    Vec2<T> left[6], right[6];
    G::DeCasteljau(w, degree, 0.5, left, right);
    const int32 nl = Roots<T>(left, degree, t, cap, depth + 1);
    return nl + Roots<T>(right, degree, t + nl, cap - nl, depth + 1);
}

} // namespace

template <typename T>
Vec2<T> Geometry2D<T>::DeCasteljau(const P* v, int32 degree, double t, P* left, P* right)
{
    if (degree < 0 || degree > 5) {
        ZP_GEO_ASSERT(T, "DeCasteljau", false, "degree <= 5");
        return degree < 0 ? P() : v[0];
    }
    P table[6][6];
    for (int32 j = 0; j <= degree; ++j)
        table[0][j] = v[j];
    for (int32 i = 1; i <= degree; ++i) {
        for (int32 j = 0; j <= degree - i; ++j) {
            const P& a = table[i - 1][j];
            const P& b = table[i - 1][j + 1];
            table[i][j] = P(FromReal<T>((1 - t) * double(a.x) + t * double(b.x)),
                            FromReal<T>((1 - t) * double(a.y) + t * double(b.y)));
        }
    }
    for (int32 j = 0; j <= degree; ++j) {
        if (left)
            left[j] = table[j][0];
        if (right)
            right[j] = table[degree - j][j];
    }
    return table[degree][0];
}

template <typename T> Vec2<T>& Geometry2D<T>::CubicPointAt(P& out, const P* v, double t)
{
    out = DeCasteljau(v, 3, t, nullptr, nullptr);
    return out;
}

template <typename T> Vec2<T>* Geometry2D<T>::DistanceQuintic(const P& p, const P* v)
{
    auto* w = static_cast<P*>(CoreAlloc(sizeof(P) * 6));
    if (!w)
        return nullptr;
    double c[4][2], e[3][2];
    for (int i = 0; i < 4; ++i) {
        c[i][0] = double(Diff(v[i].x, p.x));
        c[i][1] = double(Diff(v[i].y, p.y));
    }
    for (int i = 0; i < 3; ++i) {
        e[i][0] = 3.0 * double(Diff(v[i + 1].x, v[i].x));
        e[i][1] = 3.0 * double(Diff(v[i + 1].y, v[i].y));
    }
    for (int k = 0; k <= 5; ++k) {
        T y = T(0);
        for (int i = (k - 3 > 0 ? k - 3 : 0); i <= (k < 2 ? k : 2); ++i) {
            const int j = k - i;
            const double cd = e[i][0] * c[j][0] + e[i][1] * c[j][1];
            y = T(y + FromReal<T>(cd * KZ[i][j])); // int truncates each term before adding
        }
        w[k] = P(FromReal<T>(k / 5.0), y);
    }
    return w;
}

template <typename T>
int32 Geometry2D<T>::QuinticRoots(const P* w, int32 degree, double* t, int32 depth)
{
    if (degree < 0 || degree > 5)
        return 0;
    return Roots<T>(w, degree, t, KMaxRoots, depth);
}

template <typename T> int32 Geometry2D<T>::SignChanges(const P* v, int32 degree)
{
    auto sign = [](T y) { return y < T(0) ? -1 : (y > T(0) ? 1 : 0); };
    int32 changes = 0;
    int32 prev = sign(v[0].y);
    for (int32 i = 1; i <= degree; ++i) {
        const int32 s = sign(v[i].y);
        if (s != prev)
            ++changes;
        prev = s;
    }
    return changes;
}

template <typename T> bool Geometry2D<T>::IsFlatEnough(const P* w, int32 d)
{
    const double a = double(w[0].y) - double(w[d].y);
    const double b = double(w[d].x) - double(w[0].x);
    const double c = double(w[0].x) * double(w[d].y) - double(w[d].x) * double(w[0].y);
    const double q = a * a + b * b;
    double above = 0, below = 0;
    for (int32 i = 1; i < d; ++i) {
        const double v = a * double(w[i].x) + b * double(w[i].y) + c;
        const double dist = v * v / q;
        if (v > 0) {
            if (dist > above)
                above = dist;
        } else if (v < 0) {
            if (-dist < below)
                below = -dist;
        }
    }
    const double x1 = (c + above) / -a;
    const double x2 = (c + below) / -a;
    return std::fabs(x1 - x2) * 0.5 < KFlatness;
}

template <typename T> double Geometry2D<T>::ChordAxisCrossing(const P* w, int32 d)
{
    const double dx = double(w[d].x) - double(w[0].x);
    const double dy = double(w[d].y) - double(w[0].y);
    if (dy == 0)
        return (double(w[0].x) + double(w[d].x)) / 2; // a level chord: no single crossing
    return (double(w[0].y) * dx - double(w[0].x) * dy) / -dy;
}

template <typename T> Vec2<T>& Geometry2D<T>::ClosestOnCubic(P& out, const P* v, const P& p)
{
    double t[KMaxRoots];
    int32 k = 0;
    if (P* w = DistanceQuintic(p, v)) {
        k = QuinticRoots(w, 5, t, 0);
        CoreFree(w);
    }
    double best = PointDistance(p, v[0]);
    double u = 0;
    for (int32 i = 0; i < k; ++i) {
        P q;
        CubicPointAt(q, v, t[i]);
        const double d = PointDistance(p, q);
        if (d < best) {
            best = d;
            u = t[i];
        }
    }
    if (PointDistance(p, v[3]) < best)
        u = 1;
    return CubicPointAt(out, v, u);
}

template <typename T>
Vec2<T>& Geometry2D<T>::ClosestOnCubicPath(P& out, const P* w, int32 n, const P& p, int32* offset)
{
    out = P();
    double best = -1;
    // A curve needs four control points: a trailing partial curve is not read.
    for (int32 k = 0; k + 3 < n; k += 3) {
        P q;
        ClosestOnCubic(q, w + k, p);
        const double d = PointDistance(p, q);
        if (best < 0 || d < best) {
            out = q;
            best = d;
            if (offset)
                *offset = k;
        }
    }
    return out;
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
