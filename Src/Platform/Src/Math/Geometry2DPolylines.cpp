// Geometry2D: polylines and polygons (nearest points, midpoints, containment, areas, outlines).

#include "Math/Geometry2DDetail.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace zp {

using namespace GeoDetail;

template <typename T>
Vec2<T> Geometry2D<T>::DistanceToPolyline(const P* points, uint32 count, const P& p, uint32* index,
                                          bool closed)
{
    P result;
    Sq best = std::numeric_limits<Sq>::max();
    for (uint32 i = 0; i + 1 < count; ++i) {
        const P f = SegmentFoot(points[i], points[i + 1], p);
        Sq q;
        if constexpr (KInt<T>) {
            q = Vec2<int32>::DistanceSquared(p, f);
        } else {
            const T dx = f.x - p.x, dy = f.y - p.y;
            q = dx * dx + dy * dy;
        }
        if (q < best) {
            best = q;
            result = f;
            if (index)
                *index = i;
        }
    }
    if (closed && count > 0) {
        const P f = ProjectOnSegment(points[count - 1], points[0], p);
        if (DistanceSquared(p, f) < best) {
            result = f;
            if (index)
                *index = count - 1;
        }
    }
    return result;
}

template <typename T>
Vec2<T> Geometry2D<T>::NearestVertex(const P* points, uint32 count, const P& p, uint32* index)
{
    P result;
    double best = -1.0;
    for (uint32 i = 0; i < count; ++i) {
        double d;
        if constexpr (KInt<T>) {
            d = double(Vec2Int::DistanceRounded(points[i], p));
        } else {
            d = double(T(std::sqrt(double(DistanceSquared(points[i], p)))));
        }
        if (best < 0 || d < best) {
            best = d;
            result = points[i];
            if (index)
                *index = i;
        }
    }
    return result;
}

template <typename T>
Vec2<T> Geometry2D<T>::PolylineMidpoint(const P* points, uint32 count, uint32* index)
{
    if (count <= 1)
        return P();
    // Lengths: rounded integers summed as integers for int, T otherwise.
    using L = typename std::conditional<KInt<T>, int64, T>::type;
    auto length = [](const P& a, const P& b) -> L {
        if constexpr (KInt<T>)
            return Vec2Int::DistanceRounded(a, b);
        else
            return Distance(a, b);
    };
    // Two cursors walk toward each other, the shorter side stepping.
    uint32 i = 0, j = count - 1;
    L front = L(0), back = L(0), lastFront = L(0), lastBack = L(0);
    while (i != j) {
        if (front <= back) {
            lastFront = length(points[i + 1], points[i]);
            front += lastFront;
            ++i;
        } else {
            lastBack = length(points[j], points[j - 1]);
            back += lastBack;
            --j;
        }
    }
    const L half = (front + back) / L(2);
    // from -> to by a / b of the segment. A zero-length segment (repeated points, or a back
    // cursor that never moved) has no direction: the cursor's own point is the answer.
    auto place = [&](const P& from, const P& to, L a, L b) -> P {
        if (b == L(0))
            return from;
        if constexpr (KInt<T>)
            return Vec2Int::InterpolateRatio(from, to, int32(a), int32(b));
        else
            return from + (to - from) * (a / b);
    };
    if (front > back) {
        if (index)
            *index = i - 1;
        return place(points[i], points[i - 1], front - half, lastFront);
    }
    if (index)
        *index = j < count - 1 ? j : count - 2;
    if (j + 1 >= count)
        return points[j];
    return place(points[j], points[j + 1], half - front, lastBack);
}

template <typename T>
bool Geometry2D<T>::IsNearPolyline(const P* points, uint32 count, const P& p, T tol)
{
    const Sq tol2 = Sq(tol) * Sq(tol);
    for (uint32 i = 0; i + 1 < count; ++i) {
        // The grown envelope rejects distant segments before any projection.
        if (!Rect(points[i], points[i + 1]).Contains(p, tol))
            continue;
        if (DistanceSquared(p, ProjectOnSegment(points[i], points[i + 1], p)) <= tol2)
            return true;
    }
    return false;
}

template <typename T>
bool Geometry2D<T>::IsNearAnyPoint(const P* points, uint32 count, const P& p, T r)
{
    const Sq r2 = Sq(r) * Sq(r);
    for (uint32 i = 0; i < count; ++i)
        if (DistanceSquared(points[i], p) <= r2)
            return true;
    return false;
}

template <typename T>
bool Geometry2D<T>::IsPointInPolygon(const P* points, uint32 count, const P& p)
{
    bool inside = false;
    for (uint32 i = 0, j = count - 1; i < count; j = i++) {
        const P& vi = points[i];
        const P& vj = points[j];
        if (!((p.y >= vi.y && p.y < vj.y) || (p.y >= vj.y && p.y < vi.y)))
            continue; // also every horizontal edge
        if constexpr (KInt<T>) {
            // (P.y - yi)(xj - xi) / (yj - yi) + xi, truncating; 64 bits unless the
            // differences are too large for an exact product.
            const int64 a = int64(p.y) - vi.y;
            const int64 b = int64(vj.x) - vi.x;
            const int64 d = int64(vj.y) - vi.y;
            int64 x;
            if (Abs(a) < (int64(1) << 31) && Abs(b) < (int64(1) << 31))
                x = a * b / d + vi.x;
            else
                x = int64(int128(a) * b / d) + vi.x;
            if (p.x < x)
                inside = !inside;
        } else {
            if (p.x < (vj.x - vi.x) * (p.y - vi.y) / (vj.y - vi.y) + vi.x)
                inside = !inside;
        }
    }
    return inside;
}

template <typename T> double Geometry2D<T>::SignedArea(const P* points, uint32 count)
{
    if (count < 3)
        return 0.0;
    if constexpr (KInt<T>) {
        int128 s = 0;
        for (uint32 k = 0, j = count - 1; k < count; j = k++)
            s += int128(points[j].x) * points[k].y - int128(points[k].x) * points[j].y;
        return double(s / 2);
    } else {
        double s = 0.0;
        for (uint32 k = 0, j = count - 1; k < count; j = k++)
            s += double(points[j].x * points[k].y - points[j].y * points[k].x);
        return 0.5 * s;
    }
}

template <typename T> double Geometry2D<T>::Area(const P* points, uint32 count)
{
    return std::fabs(SignedArea(points, count));
}

template <typename T> bool Geometry2D<T>::IsCounterClockwise(const P* points, uint32 count)
{
    return SignedArea(points, count) >= 0.0;
}

template <typename T> bool Geometry2D<T>::Centroid(const P* points, uint32 count, P& out)
{
    if (count < 3)
        return false;
    if constexpr (KInt<T>) {
        double a = 0, sx = 0, sy = 0;
        for (uint32 k = 0, j = count - 1; k < count; j = k++) {
            const P& prev = points[j];
            const P& cur = points[k];
            const double c = double(prev.x) * cur.y - double(cur.x) * prev.y;
            a += c;
            sx += double(int64(cur.x) + prev.x) * c;
            sy += double(int64(cur.y) + prev.y) * c;
        }
        if (a == 0)
            return false;
        out = P(DoubleToInt32(sx / (3 * a)), DoubleToInt32(sy / (3 * a)));
    } else {
        T s = 0, x = 0, y = 0;
        for (uint32 k = 0, j = count - 1; k < count; j = k++) {
            const P& pj = points[j];
            const P& pk = points[k];
            const T c = pj.x * pk.y - pj.y * pk.x;
            s += c;
            x += (pj.x + pk.x) * c;
            y += (pj.y + pk.y) * c;
        }
        if (s == T(0))
            return false;
        out = P(x / (3 * s), y / (3 * s));
    }
    return true;
}

template <typename T> bool Geometry2D<T>::VertexMean(const P* points, uint32 count, P& out)
{
    if (count < 3)
        return false;
    if constexpr (KInt<T>) {
        int64 sx = 0, sy = 0;
        for (uint32 i = 0; i < count; ++i) {
            sx += points[i].x;
            sy += points[i].y;
        }
        out = P(int32(sx / int64(count)), int32(sy / int64(count)));
    } else {
        T sx = 0, sy = 0;
        for (uint32 i = 0; i < count; ++i) {
            sx += points[i].x;
            sy += points[i].y;
        }
        out = P(sx / T(count), sy / T(count));
    }
    return true;
}

template <typename T>
void Geometry2D<T>::IntersectPolylineWithSegment(const P* points, uint32 count, const P& a,
                                                 const P& b, vector<P>& out)
{
    const Rect box(a, b);
    for (uint32 k = 1; k < count; ++k) {
        if (!Rect(points[k], points[k - 1]).Intersects(box))
            continue;
        P x;
        if (IntersectSegments(points[k], points[k - 1], a, b, x) == 6)
            out.push_back(x); // a failed append leaves the vector's flag raised
    }
}

template <typename T>
uint32 Geometry2D<T>::RemoveNearCollinearPoints(P* points, uint32 count, T tol)
{
    uint32 j = 0;
    while (j + 2 < count) {
        const P& m = points[j + 1];
        const P f = ProjectOnLine(points[j], points[j + 2], m);
        T d;
        if constexpr (KInt<T>)
            d = T(Vec2Int::DistanceRounded(m, f));
        else
            d = Distance(m, f);
        if (d <= tol) {
            std::memmove(static_cast<void*>(points + j + 1), points + j + 2,
                         sizeof(P) * (count - j - 2));
            --count; // the same j sees its new neighbour triple
        } else {
            ++j;
        }
    }
    return count;
}

template <typename T>
void Geometry2D<T>::OutlinePolyline(const P* points, uint32 count, T hx, T hy, P* out)
{
    if (count < 2)
        return; // no direction to widen along
    // Directions are unit vectors in single precision for int, in T otherwise.
    using W = typename std::conditional<KInt<T>, float, T>::type;
    using D = Vec2<W>;
    auto dir = [](const P& a, const P& b) {
        D d(W(Diff(b.x, a.x)), W(Diff(b.y, a.y)));
        d.Normalize();
        return d;
    };
    auto put = [&](uint32 v, W ox, W oy) {
        const P& q = points[v];
        if constexpr (KInt<T>) {
            const int32 rx = DoubleToInt32Round(double(ox));
            const int32 ry = DoubleToInt32Round(double(oy));
            out[v] = P(int32(uint32(q.x) + uint32(rx)), int32(uint32(q.y) + uint32(ry)));
            out[2 * count - 1 - v] =
                P(int32(uint32(q.x) - uint32(rx)), int32(uint32(q.y) - uint32(ry)));
        } else {
            out[v] = P(q.x + ox, q.y + oy);
            out[2 * count - 1 - v] = P(q.x - ox, q.y - oy);
        }
    };
    const W wx = W(hx), wy = W(hy);
    D d0 = dir(points[0], points[1]);
    put(0, d0.y * wx, -d0.x * wy);
    for (uint32 v = 1; v + 1 < count; ++v) {
        const D d1 = dir(points[v], points[v + 1]);
        D m = d0 - d1;
        // The cross product of the two directions (both spellings are the same value).
        W s;
        if constexpr (KInt<T>)
            s = d0.x * d1.y - d0.y * d1.x;
        else
            s = m.x * d0.y - m.y * d0.x;
        if (std::fabs(s) > W(1e-5f)) {
            m = D(m.x / s, m.y / s);
            // A sharp turn would shoot the miter far out: cap its larger component at 2.
            const W ax = std::fabs(m.x), ay = std::fabs(m.y);
            if (ax > W(2) || ay > W(2)) {
                if (ax >= ay) {
                    m.y = W(float(m.y) * (2.0f / float(ax)));
                    m.x = m.x < 0 ? W(-2) : W(2);
                } else {
                    m.x = W(float(m.x) * (2.0f / float(ay)));
                    m.y = m.y < 0 ? W(-2) : W(2);
                }
            }
        } else {
            m = D(d0.y, -d0.x); // straight on, or a full reversal: the plain normal
        }
        put(v, m.x * wx, m.y * wy);
        d0 = d1;
    }
    put(count - 1, d0.y * wx, -d0.x * wy);
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
