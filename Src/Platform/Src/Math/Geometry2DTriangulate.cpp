// Geometry2D::Triangulate: ear clipping of a simple polygon.
//
// Each round cuts the first acceptable ear: a candidate tip k with its neighbours lo < hi splits
// the ring along the diagonal lo-hi into part 1 (lo..hi) and part 2 (..lo, hi..), one of which
// is the three-point ear. The ear is accepted when no other vertex lies in it (or on its border)
// and the doubled areas of the two parts add up to the ring's: a reflex tip fails the area test
// because its "ear" lies outside and the rest then encloses more than the ring.
//
//          hi                    part 1 = lo, k, hi (the ear of an inner tip)
//         /  \                   part 2 = 0 .. lo, hi .. m-1
//       k     ...
//         \  /
//          lo
//
// int compares exact 128-bit areas (the rest's doubled area is the ring's minus the ear's).
// float and double sum the parts in double, measured from the ring's first point (products of
// absolute coordinates cancel badly far from the origin), and accept within ε max(1, area):
// an absolute ε alone refuses every ear of a polygon whose area rounds by more than ε, which
// for double happens at coordinates of about 1e5 and for float at about 1e3.

#include "Math/Geometry2DDetail.h"

#include <cmath>

namespace zp {

using namespace GeoDetail;

template <typename T>
bool Geometry2D<T>::PointInTriangle(const P& x, const P& a, const P& b, const P& c)
{
    const P* edges[3][2] = {{&a, &b}, {&b, &c}, {&c, &a}};
    int32 signs[3];
    for (int32 i = 0; i < 3; ++i) {
        const P& p = *edges[i][0];
        const P& q = *edges[i][1];
        int32 sign;
        if constexpr (KInt<T>) {
            const int128 s = int128(int64(x.x) - p.x) * (int64(q.y) - p.y) -
                             int128(int64(x.y) - p.y) * (int64(q.x) - p.x);
            sign = s == 0 ? 0 : (s < 0 ? -1 : 1);
        } else {
            const T s = (x.x - p.x) * (q.y - p.y) - (x.y - p.y) * (q.x - p.x);
            sign = s == T(0) ? 0 : (s < T(0) ? -1 : 1);
        }
        if (sign == 0 && x.x >= Min(p.x, q.x) && x.x <= Max(p.x, q.x) && x.y >= Min(p.y, q.y) &&
            x.y <= Max(p.y, q.y))
            return true; // on this edge
        signs[i] = sign;
    }
    return signs[0] == signs[1] && signs[1] == signs[2] && signs[0] != 0;
}

template <typename T>
typename Geometry2D<T>::Sq Geometry2D<T>::DoubledArea(uint32 count, const T* xs, const T* ys)
{
    if (count == 0)
        return Sq(0);
    Sq sum = Sq(0);
    for (uint32 i = 0, j = count - 1; i < count; j = i++)
        sum += Sq(xs[j]) * Sq(ys[i]) - Sq(xs[i]) * Sq(ys[j]);
    return sum < Sq(0) ? Sq(-sum) : sum;
}

namespace {

// Doubled signed area of the ring s[idx[0]], s[idx[1]], ... (int: exact; otherwise in double,
// measured from ref).
template <typename T, typename Acc>
Acc RingSum(const Vec2<T>* s, const uint32* idx, uint32 n, const Vec2<T>& ref)
{
    Acc sum = Acc(0);
    for (uint32 i = 0, j = n - 1; i < n; j = i++) {
        const Vec2<T>& p = s[idx[j]];
        const Vec2<T>& q = s[idx[i]];
        if constexpr (KInt<T>) {
            sum += int128(p.x) * q.y - int128(q.x) * p.y;
        } else {
            const double px = double(p.x) - ref.x, py = double(p.y) - ref.y;
            const double qx = double(q.x) - ref.x, qy = double(q.y) - ref.y;
            sum += px * qy - py * qx;
        }
    }
    return sum;
}

template <typename T> bool SamePoint(const Vec2<T>& a, const Vec2<T>& b)
{
    if constexpr (KInt<T>) {
        return a == b;
    } else {
        const double e = Eps<T>();
        return std::fabs(double(a.x - b.x)) <= e && std::fabs(double(a.y - b.y)) <= e;
    }
}

} // namespace

template <typename T>
int32 Geometry2D<T>::Triangulate(const P* points, uint32 count, vector<TTriangle>* indices,
                                 vector<P>* corners)
{
    if (count < 3)
        return KTriTooFewPoints;
    using Acc = typename std::conditional<KInt<T>, int128, double>::type;
    // Working state: the current ring, index lists of the two parts and the triangles found.
    vector<P> ring;
    vector<uint32> part1, part2;
    vector<P> found; // three corners per triangle
    if (!ring.assign(points, points + count) || !part1.reserve(count) || !part2.reserve(count) ||
        !found.reserve(uint64(count - 2) * 3))
        return KTriNoMemory;

    bool stalled = false;
    while (ring.size() > 2) {
        const uint32 m = uint32(ring.size());
        const P* s = ring.data();
        const P ref = s[0];
        vector<uint32>& all = part1; // the whole ring, for its area
        all.clear();
        for (uint32 i = 0; i < m; ++i)
            all.push_back(i);
        const Acc total = RingSum<T, Acc>(s, all.data(), m, ref);
        const Acc absTotal = total < Acc(0) ? Acc(-total) : total;
        bool cut = false;
        for (uint32 k = 0; k < m && !cut; ++k) {
            const uint32 na = k == 0 ? m - 1 : (k == m - 1 ? m - 2 : k - 1);
            const uint32 nb = k == 0 ? 1 : (k == m - 1 ? 0 : k + 1);
            const uint32 lo = na < nb ? na : nb;
            const uint32 hi = na < nb ? nb : na;
            part1.clear();
            part2.clear();
            for (uint32 i = lo; i <= hi; ++i)
                part1.push_back(i);
            for (uint32 i = 0; i <= lo; ++i)
                part2.push_back(i);
            for (uint32 i = hi; i < m; ++i)
                part2.push_back(i);
            const bool firstIsEar = part1.size() == 3;
            const vector<uint32>& ear = firstIsEar ? part1 : part2;
            const vector<uint32>& rest = firstIsEar ? part2 : part1;
            const P& e0 = s[ear[0]];
            const P& e1 = s[ear[1]];
            const P& e2 = s[ear[2]];
            bool blocked = false;
            for (uint32 v = 0; v < m && !blocked; ++v) {
                if (v == k || v == lo || v == hi)
                    continue;
                blocked = PointInTriangle(s[v], e0, e1, e2);
            }
            if (blocked)
                continue;
            const Acc earSum = RingSum<T, Acc>(s, ear.data(), 3, ref);
            const Acc earAbs = earSum < Acc(0) ? Acc(-earSum) : earSum;
            Acc restAbs;
            if constexpr (KInt<T>) {
                // The diagonal cancels: the rest's signed sum is the ring's minus the ear's.
                const Acc restSum = total - earSum;
                restAbs = restSum < 0 ? -restSum : restSum;
                if (earAbs + restAbs != absTotal)
                    continue;
            } else {
                const Acc restSum = rest.size() >= 3
                                        ? RingSum<T, Acc>(s, rest.data(), uint32(rest.size()), ref)
                                        : Acc(0);
                restAbs = restSum < Acc(0) ? Acc(-restSum) : restSum;
                const double tol = Eps<T>() * (absTotal > 1.0 ? absTotal : 1.0);
                if (!(std::fabs(earAbs + restAbs - absTotal) <= tol))
                    continue;
            }
            found.push_back(e0);
            found.push_back(e1);
            found.push_back(e2);
            // The rest becomes the ring (its indices are ascending, so in place works).
            for (uint32 i = 0; i < rest.size(); ++i)
                ring[i] = ring[rest[i]];
            ring.resize(rest.size());
            cut = true;
        }
        if (!cut) {
            stalled = true;
            break;
        }
    }
    if (found.alloc_failed())
        return KTriNoMemory;

    // Delivery.
    const uint32 tris = uint32(found.size() / 3);
    if (indices) {
        if (!indices->resize(uint64(count) - 2)) {
            indices->clear_alloc_failed();
            return KTriNoMemory;
        }
        for (uint32 t = 0; t < tris; ++t) {
            uint32* slots[3] = {&(*indices)[t].a, &(*indices)[t].b, &(*indices)[t].c};
            for (uint32 c = 0; c < 3; ++c) {
                // The last equal input point wins.
                for (uint32 j = count; j-- > 0;) {
                    if (SamePoint(points[j], found[3 * t + c])) {
                        *slots[c] = j;
                        break;
                    }
                }
            }
        }
    }
    if (corners) {
        if (!corners->reserve(corners->size() + uint64(count) * 3 - 6)) {
            corners->clear_alloc_failed();
            return KTriNoMemory;
        }
        for (uint32 i = 0; i < tris * 3; ++i)
            corners->push_back(found[i]);
    }
    return stalled ? KTriNoEar : KTriOk;
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
