// Geometry2D::SimplifyPolyline: a radial distance filter, then Douglas-Peucker over the points
// that survived it. The result is a sorted list of indices so that callers can carry per-point
// attributes and force points to survive by listing their indices beforehand.

#include "Math/Geometry2DDetail.h"

#include <algorithm>
#include <cmath>

namespace zp {

using namespace GeoDetail;

namespace {

template <typename T> struct TRecord
{
    uint32 index;
    Vec2<T> point;
};

// The distance of r from the line through f along the unit direction d (single precision,
// as every instance normalises it).
template <typename T> double Offset(const Vec2<float>& d, const Vec2<T>& f, const Vec2<T>& r)
{
    if constexpr (std::is_same<T, float>::value) {
        return std::fabs(double((d.x * r.y - d.y * r.x) - (d.x * f.y - d.y * f.x)));
    } else if constexpr (std::is_same<T, double>::value) {
        const double dx = d.x, dy = d.y;
        return std::fabs((dx * r.y - dy * r.x) - (dx * f.y - dy * f.x));
    } else {
        // Measured from f: the two products of absolute coordinates would each be rounded to
        // single precision first, and at WGS magnitudes (1e8 units) their difference then errs
        // by tens of units, far beyond the tolerances callers use. The difference of the
        // products equals the product of the differences, which stays exact.
        const double rx = double(int64(r.x) - f.x);
        const double ry = double(int64(r.y) - f.y);
        return std::fabs(double(DoubleToInt64(double(d.x) * ry - double(d.y) * rx)));
    }
}

} // namespace

template <typename T>
bool Geometry2D<T>::SimplifyPolyline(const P* points, uint32 count, T tolerance,
                                     vector<uint32>& indices)
{
    if (count == 0)
        return true; // nothing to keep, nothing read
    if (tolerance < T(0))
        tolerance = T(0); // outside the domain: keep every point
    // Which indices the list holds already (those given on entry always stay).
    vector<uint8> known;
    if (!known.resize(count)) {
        known.clear_alloc_failed();
        return false;
    }
    for (uint32 i : indices)
        if (i < count)
            known[i] = 1;
    auto keep = [&](uint32 i) {
        if (known[i])
            return true;
        known[i] = 1;
        if (indices.push_back(i))
            return true;
        indices.clear_alloc_failed();
        return false;
    };
    if (!keep(0) || !keep(count - 1))
        return false;

    // Radial filter: a point is a candidate when it lies beyond the tolerance from the last
    // candidate (strictly); the first and last points always take part.
    vector<TRecord<T>> recs;
    if (!recs.reserve(count)) {
        recs.clear_alloc_failed();
        return false;
    }
    recs.push_back({0, points[0]});
    uint32 last = 0;
    for (uint32 i = 1; i < count; ++i) {
        bool far;
        if constexpr (KInt<T>) {
            far = uint64(Vec2Int::DistanceSquared(points[i], points[last])) >
                  uint64(int64(tolerance) * tolerance);
        } else {
            const T dx = points[i].x - points[last].x, dy = points[i].y - points[last].y;
            far = dx * dx + dy * dy > tolerance * tolerance;
        }
        if (far) {
            recs.push_back({i, points[i]});
            last = i;
        }
    }
    if (last < count - 1)
        recs.push_back({count - 1, points[count - 1]});

    // Douglas-Peucker on an explicit stack (a recursion could go as deep as the point count).
    // The right half is pushed first so that sections are visited in the recursive order.
    const double tol = double(tolerance);
    struct TSection
    {
        uint32 first, last;
    };
    vector<TSection> stack;
    if (!stack.push_back({0, uint32(recs.size() - 1)})) {
        stack.clear_alloc_failed();
        return false;
    }
    while (!stack.empty()) {
        const TSection s = stack.back();
        stack.pop_back();
        if (s.last <= s.first + 1)
            continue; // no record between the ends
        const TRecord<T>& f = recs[s.first];
        const TRecord<T>& l = recs[s.last];
        Vec2<float> d(float(Diff(l.point.x, f.point.x)), float(Diff(l.point.y, f.point.y)));
        d.Normalize();
        double best = -1.0;
        uint32 chosen = 0;
        for (uint32 r = s.first + 1; r < s.last; ++r) {
            const double off = Offset<T>(d, f.point, recs[r].point);
            if (off > best) {
                best = off;
                chosen = r;
            }
        }
        if (best < tol)
            continue;
        if (!keep(recs[chosen].index))
            return false;
        if (!stack.push_back({chosen, s.last}) || !stack.push_back({s.first, chosen})) {
            stack.clear_alloc_failed();
            return false;
        }
    }
    std::sort(indices.begin(), indices.end());
    return true;
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
