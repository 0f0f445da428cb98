// Geometry2D: clipping against rectangles, half-planes and convex outlines, and the
// segment-rectangle tests.

#include "Math/Geometry2DDetail.h"

#include <cmath>

namespace zp {

using namespace GeoDetail;

namespace {

// Where the crossing of a segment with the line (axis = c) lies on the other axis, or false when
// both ends are strictly on one side or the segment runs along the line. "X" names the axis the
// line is perpendicular to: for a vertical line, u is x and v is y.
template <typename T>
bool CrossAxisLine(T au, T av, T bu, T bv, T c, T r1, T r2, T& outV, bool check)
{
    if constexpr (KInt<T>) {
        const int64 du = int64(bu) - au;
        if (du == 0)
            return false;
        if ((au < c && bu < c) || (au > c && bu > c))
            return false;
        outV = T(RoundDiv(int128(int64(c) - au) * bv + int128(int64(bu) - c) * av, du));
    } else {
        if ((c > au && bu < c) || (c < au && c < bu))
            return false;
        if (NearZero<T>(bu - au))
            return false;
        outV = ((bu - c) * av + (c - au) * bv) / (bu - au);
    }
    if (!check)
        return true;
    return outV >= Min(r1, r2) && outV <= Max(r1, r2);
}

// Inside tests of the four sides (a point on the line is inside).
enum Side { KLeft, KRight, KTop, KBottom };

template <typename T> bool InsideSide(const Vec2<T>& p, Side side, T c)
{
    switch (side) {
    case KLeft:
        return p.x >= c;
    case KRight:
        return p.x <= c;
    case KTop:
        return p.y >= c;
    default:
        return p.y <= c;
    }
}

// The crossing of prev -> cur with a side's line; false when there is none.
template <typename T>
bool SideCrossing(const Vec2<T>& prev, const Vec2<T>& cur, Side side, T c, Vec2<T>& out)
{
    const bool vertical = side == KLeft || side == KRight;
    if constexpr (KInt<T>) {
        if (vertical) {
            out.x = c;
            return CrossAxisLine<T>(prev.x, prev.y, cur.x, cur.y, c, 0, 0, out.y, false);
        }
        out.y = c;
        return CrossAxisLine<T>(prev.y, prev.x, cur.y, cur.x, c, 0, 0, out.x, false);
    } else {
        // Ends (almost) level across the line: the edge is skipped entirely.
        if (vertical) {
            if (std::fabs(double(cur.x - prev.x)) < Eps<T>())
                return false;
            out = Vec2<T>(c, ((c - prev.x) * cur.y + (cur.x - c) * prev.y) / (cur.x - prev.x));
            return true;
        }
        if (std::fabs(double(cur.y - prev.y)) < Eps<T>())
            return false;
        out = Vec2<T>(((c - prev.y) * cur.x + (cur.y - c) * prev.x) / (cur.y - prev.y), c);
        return true;
    }
}

// One Sutherland-Hodgman step of one edge; false when the buffer would overflow.
template <typename T>
bool EdgeStep(Vec2<T>* out, int32& m, int32 cap, const Vec2<T>& prev, const Vec2<T>& cur, Side side,
              T c)
{
    const bool inPrev = InsideSide(prev, side, c);
    const bool inCur = InsideSide(cur, side, c);
    if (inPrev && inCur) {
        if (m >= cap)
            return false;
        out[m++] = cur;
        return true;
    }
    if constexpr (!KInt<T>) {
        const double across =
            side == KLeft || side == KRight ? double(cur.x - prev.x) : double(cur.y - prev.y);
        if (std::fabs(across) < Eps<T>())
            return true; // the floating members skip such an edge entirely
    }
    Vec2<T> x;
    if (!SideCrossing(prev, cur, side, c, x))
        return true;
    if (m + (inPrev ? 1 : 2) > cap)
        return false;
    out[m++] = x;
    if (!inPrev)
        out[m++] = cur;
    return true;
}

constexpr int32 KNoRoom = -2;

// ClipByLine writing at most cap points; KNoRoom when they would not fit.
template <typename T>
int32 ClipByLineCapped(const Vec2<T>* points, int32 count, Vec2<T>* out, const Vec2<T>& a,
                       const Vec2<T>& b, bool close, int32 reject, int32 cap)
{
    using G = Geometry2D<T>;
    if (a == b || count <= 0)
        return 0;
    int32 m = 0;
    auto put = [&](const Vec2<T>& p) {
        if (m >= cap)
            return false;
        out[m++] = p;
        return true;
    };
    int32 sp = G::Orientation(a, b, points[0]);
    if (sp != reject && !put(points[0]))
        return KNoRoom;
    for (int32 i = 1; i < count; ++i) {
        const Vec2<T>& prev = points[i - 1];
        const Vec2<T>& cur = points[i];
        const int32 sc = G::Orientation(a, b, cur);
        const bool keptPrev = sp != reject;
        const bool keptCur = sc != reject;
        Vec2<T> x;
        if (keptPrev && keptCur) {
            if (!put(cur))
                return KNoRoom;
        } else if (keptPrev) {
            // Leaving: no crossing when the previous point lay on the line itself.
            if (sp != 0 && G::IntersectSegments(a, b, prev, cur, x) != 8 && !put(x))
                return KNoRoom;
        } else if (keptCur) {
            if (sc != 0 && G::IntersectSegments(a, b, prev, cur, x) != 8 && !put(x))
                return KNoRoom;
            if (!put(cur))
                return KNoRoom;
        }
        sp = sc;
    }
    if (close && m > 0 && out[m - 1] != out[0] && !put(out[0]))
        return KNoRoom;
    return m;
}

// Removes points that lie in the middle of a straight axis-aligned run (cyclic neighbours),
// restarting after each removal. Returns the new count (0 when fewer than 3 remain).
template <typename T> int32 RemoveRedundant(Vec2<T>* pts, int32 n, bool closed, int32 cap)
{
    for (int32 i = 0; i < n && n > 0;) {
        const Vec2<T>& prev = pts[i == 0 ? n - 1 : i - 1];
        const Vec2<T>& next = pts[i == n - 1 ? 0 : i + 1];
        const Vec2<T>& p = pts[i];
        if ((prev.x == p.x && p.x == next.x) || (prev.y == p.y && p.y == next.y)) {
            for (int32 k = i; k + 1 < n; ++k)
                pts[k] = pts[k + 1];
            --n;
            i = 0;
            continue;
        }
        ++i;
    }
    if (n < 3)
        return 0;
    if (closed && pts[n - 1] != pts[0]) {
        if (n >= cap)
            return 0;
        pts[n] = pts[0];
        ++n;
    }
    return n;
}

} // namespace

template <typename T>
bool Geometry2D<T>::CrossHorizontalLine(const P& a, const P& b, T y, T x1, T x2, P& out,
                                        bool checkRange)
{
    T x = T(0);
    if (!CrossAxisLine<T>(a.y, a.x, b.y, b.x, y, x1, x2, x, false))
        return false;
    out = P(x, y);
    return !checkRange || (x >= Min(x1, x2) && x <= Max(x1, x2));
}

template <typename T>
bool Geometry2D<T>::CrossVerticalLine(const P& a, const P& b, T x, T y1, T y2, P& out,
                                      bool checkRange)
{
    T y = T(0);
    if (!CrossAxisLine<T>(a.x, a.y, b.x, b.y, x, y1, y2, y, false))
        return false;
    out = P(x, y);
    return !checkRange || (y >= Min(y1, y2) && y <= Max(y1, y2));
}

template <typename T>
int32 Geometry2D<T>::SegmentRectIntersections(const Rect& r, const P& a, const P& b, P* out,
                                              bool& insideA, bool& insideB)
{
    insideA = r.minX < a.x && a.x < r.maxX && r.minY < a.y && a.y < r.maxY;
    insideB = r.minX < b.x && b.x < r.maxX && r.minY < b.y && b.y < r.maxY;
    if (insideA && insideB)
        return 0;
    if ((a.x < r.minX && b.x < r.minX) || (a.x > r.maxX && b.x > r.maxX) ||
        (a.y < r.minY && b.y < r.minY) || (a.y > r.maxY && b.y > r.maxY))
        return 0;
    // Lying on the minX or the minY side (only those two: a segment on the maxX or maxY side
    // has no crossing).
    if (a.x == b.x && a.x == r.minX) {
        out[0] = P(r.minX, Max(r.minY, Min(a.y, b.y)));
        out[1] = P(r.minX, Min(r.maxY, Max(a.y, b.y)));
        return out[0] == out[1] ? 0 : 2;
    }
    if (a.y == b.y && a.y == r.minY) {
        out[0] = P(Max(r.minX, Min(a.x, b.x)), r.minY);
        out[1] = P(Min(r.maxX, Max(a.x, b.x)), r.minY);
        return out[0] == out[1] ? 0 : 2;
    }
    int32 n = 0;
    auto add = [&](const P& x) {
        if (n == 1) {
            // A corner is found from two sides: count it once.
            if constexpr (KInt<T>) {
                if (x == out[0])
                    return;
            } else {
                const T dx = x.x - out[0].x, dy = x.y - out[0].y;
                const T e = T(Eps<T>());
                if (!(dx * dx + dy * dy > e * e))
                    return;
            }
        }
        out[n++] = x;
    };
    P x;
    if (n < 2 && (a.x <= r.minX || b.x <= r.minX) &&
        CrossVerticalLine(a, b, r.minX, r.minY, r.maxY, x, true))
        add(x);
    if (n < 2 && (a.y <= r.minY || b.y <= r.minY) &&
        CrossHorizontalLine(a, b, r.minY, r.minX, r.maxX, x, true))
        add(x);
    if (n < 2 && (a.x >= r.maxX || b.x >= r.maxX) &&
        CrossVerticalLine(a, b, r.maxX, r.minY, r.maxY, x, true))
        add(x);
    if (n < 2 && (a.y >= r.maxY || b.y >= r.maxY) &&
        CrossHorizontalLine(a, b, r.maxY, r.minX, r.maxX, x, true))
        add(x);
    if (n == 2) {
        const bool swap = b.x != a.x ? ((out[1].x < out[0].x) != (b.x < a.x))
                                     : ((out[1].y < out[0].y) != (b.y < a.y));
        if (swap) {
            const P t = out[0];
            out[0] = out[1];
            out[1] = t;
        }
    }
    return n;
}

template <typename T> int32 Geometry2D<T>::ClipSegment(const Rect& r, P& p, P& q)
{
    P cross[2] = {p, q};
    bool pIn = false, qIn = false;
    const int32 n = SegmentRectIntersections(r, p, q, cross, pIn, qIn);
    if (pIn && qIn)
        return 0;
    if (pIn || qIn) {
        ZP_GEO_ASSERT(T, "ClipSegment", n >= 1, "nIVecs");
        // A missing crossing keeps the original end (never the origin).
        if (n >= 1)
            (pIn ? q : p) = cross[0];
        return 1;
    }
    if (n == 2) {
        p = cross[0];
        q = cross[1];
        return 1;
    }
    return 2;
}

template <typename T>
int32 Geometry2D<T>::ClipPolyline(const P* pts, int32 n, int32& k, P* out, const Rect& r)
{
    if (n < 2 || k < 0 || k >= n - 1) {
        k = -1;
        return 0;
    }
    int32 m = 0;
    for (;;) {
        const P& s = pts[k];
        const P& e = pts[k + 1];
        P cross[2] = {s, e};
        bool in0 = false, in1 = false;
        const int32 c = SegmentRectIntersections(r, s, e, cross, in0, in1);
        if (in0 && in1) {
            out[m++] = s;
        } else if (in0) {
            // Leaving: this piece ends here.
            out[m++] = s;
            out[m++] = (c == 2 && cross[0] == s) ? cross[1] : cross[0];
            ++k;
            break;
        } else if (in1) {
            out[m++] = (c == 2 && cross[0] == e) ? cross[1] : cross[0];
        } else if (c == 2) {
            // Crossing straight through: a piece of its own.
            out[m++] = cross[0];
            out[m++] = cross[1];
            ++k;
            break;
        }
        ++k;
        if (k == n - 1) {
            if (in1)
                out[m++] = pts[k];
            k = -1;
            return m;
        }
    }
    if (k == n - 1)
        k = -1;
    return m;
}

template <typename T>
void Geometry2D<T>::ClipEdgeLeft(P* out, int32& m, const P& prev, const P& cur, T x)
{
    EdgeStep<T>(out, m, 0x7FFFFFFF, prev, cur, KLeft, x);
}

template <typename T>
void Geometry2D<T>::ClipEdgeRight(P* out, int32& m, const P& prev, const P& cur, T x)
{
    EdgeStep<T>(out, m, 0x7FFFFFFF, prev, cur, KRight, x);
}

template <typename T>
void Geometry2D<T>::ClipEdgeTop(P* out, int32& m, const P& prev, const P& cur, T y)
{
    EdgeStep<T>(out, m, 0x7FFFFFFF, prev, cur, KTop, y);
}

template <typename T>
void Geometry2D<T>::ClipEdgeBottom(P* out, int32& m, const P& prev, const P& cur, T y)
{
    EdgeStep<T>(out, m, 0x7FFFFFFF, prev, cur, KBottom, y);
}

template <typename T>
int32 Geometry2D<T>::ClipPolygon(const P* pts, int32 n, const Rect& b, P* s1, P* s2, const Rect& c,
                                 const P*& out, bool closed, bool removeRedundant, int32 cap)
{
    if (n <= 0)
        return 0;
    if (c.maxX < b.minX || b.maxX < c.minX || c.maxY < b.minY || b.maxY < c.minY)
        return 0;
    if (c.maxX >= b.maxX && c.minX <= b.minX && c.maxY >= b.maxY && c.minY <= b.minY) {
        out = pts;
        return n;
    }
    if (cap <= 0)
        cap = 2 * n + 1;
    ZP_GEO_ASSERT(T, "ClipPolygon", !closed || pts[0] == pts[n - 1],
                  "!bClosed || pPolygon[ 0 ] == pPolygon[ nPts - 1 ]");
    struct
    {
        Side side;
        T c;
        bool apply;
    } sides[4] = {
        // A side applies when its line cuts into the polygon's box, and also when the box
        // only touches the line from outside: skipping that case would hand back a ring that
        // lies wholly outside the rectangle.
        {KLeft, c.minX, b.minX < c.minX && c.minX <= b.maxX},
        {KRight, c.maxX, b.minX <= c.maxX && c.maxX < b.maxX},
        {KTop, c.minY, b.minY < c.minY && c.minY <= b.maxY},
        {KBottom, c.maxY, b.minY <= c.maxY && c.maxY < b.maxY},
    };
    const P* cur = pts;
    int32 edges = n - 1;
    P* target = s1;
    for (const auto& sd : sides) {
        if (!sd.apply)
            continue;
        if (edges < 0)
            return 0; // an earlier stage left nothing
        int32 m = 0;
        if (InsideSide(cur[0], sd.side, sd.c))
            target[m++] = cur[0];
        for (int32 i = 1; i <= edges; ++i) {
            if (!EdgeStep<T>(target, m, cap, cur[i - 1], cur[i], sd.side, sd.c)) {
                ZP_GEO_ASSERT(T, "ClipPolygon", false, "scratch buffer too small");
                return 0;
            }
        }
        if (closed) {
            if (m > 0 && target[m - 1] != target[0]) {
                if (m < 3)
                    return 0;
                if (m >= cap)
                    return 0;
                target[m++] = target[0];
            } else if (m - 1 < 3) {
                return 0;
            }
        } else if (m == 1) {
            return 0;
        }
        edges = m - 1;
        cur = target;
        target = target == s1 ? s2 : s1;
    }
    if (edges < 0)
        return 0;
    int32 result = edges + 1;
    if (removeRedundant) {
        P* work = const_cast<P*>(cur);
        if (cur == pts) {
            // No side cut the polygon: work on a copy, the input is the caller's.
            if (result > cap)
                return 0;
            for (int32 i = 0; i < result; ++i)
                s1[i] = pts[i];
            work = s1;
        }
        result = RemoveRedundant<T>(work, result, closed, cap);
        cur = work;
    }
    out = cur;
    return result;
}

template <typename T>
int32 Geometry2D<T>::ClipPolygonByConvex(const P* pts, int32 n, const Rect& b, P* s1, P* s2,
                                         const P* k, int32 kn, const Rect& kb, const P*& out,
                                         bool closed, int32 outside, int32 cap)
{
    if (kb.maxX < b.minX || b.maxX < kb.minX || kb.maxY < b.minY || b.maxY < kb.minY)
        return 0;
    if (cap <= 0)
        cap = 2 * n + 1;
    const P corners[4] = {P(b.minX, b.minY), P(b.minX, b.maxY), P(b.maxX, b.maxY),
                          P(b.maxX, b.minY)};
    const P* cur = pts;
    int32 count = n;
    P* target = s1;
    for (int32 i = 0; i + 1 < kn; ++i) {
        bool allOut = true;
        for (const P& q : corners)
            allOut = allOut && Orientation(k[i], k[i + 1], q) == outside;
        if (allOut)
            return 0; // wholly beyond this edge
        const int32 m =
            ClipByLineCapped<T>(cur, count, target, k[i], k[i + 1], closed, outside, cap);
        if (m == KNoRoom) {
            ZP_GEO_ASSERT(T, "ClipPolygonByConvex", false, "scratch buffer too small");
            return 0;
        }
        if ((closed && m < 4) || (!closed && m < 2))
            return 0;
        cur = target;
        count = m;
        target = target == s1 ? s2 : s1;
    }
    out = cur;
    return count;
}

template <typename T>
uint32 Geometry2D<T>::ClipByLine(const P* points, int32 count, P* out, const P& a, const P& b,
                                 bool close, int32 rejectSide)
{
    return uint32(ClipByLineCapped<T>(points, count, out, a, b, close, rejectSide, 0x7FFFFFFF));
}

template <typename T> bool Geometry2D<T>::LineCrossesRect(const Rect& r, const P& p, const P& q)
{
    const int32 first = Orientation(p, q, P(r.minX, r.minY));
    return Orientation(p, q, P(r.minX, r.maxY)) != first ||
           Orientation(p, q, P(r.maxX, r.maxY)) != first ||
           Orientation(p, q, P(r.maxX, r.minY)) != first;
}

template <typename T>
bool Geometry2D<T>::SegmentCrossesRectBorder(const Rect& r, const P& p, const P& q)
{
    if (r.Contains(p) && r.Contains(q))
        return false;
    const double e = 1e-9;
    const double corners[5][2] = {{double(r.minX), double(r.minY)},
                                  {double(r.maxX), double(r.minY)},
                                  {double(r.maxX), double(r.maxY)},
                                  {double(r.minX), double(r.maxY)},
                                  {double(r.minX), double(r.minY)}};
    const double sx = double(q.x) - double(p.x), sy = double(q.y) - double(p.y);
    for (int i = 0; i < 4; ++i) {
        const double ex = corners[i + 1][0] - corners[i][0];
        const double ey = corners[i + 1][1] - corners[i][1];
        const double den = ex * sy - ey * sx;
        if (std::fabs(den) < e)
            continue;
        const double wx = corners[i][0] - double(p.x), wy = corners[i][1] - double(p.y);
        const double t = (wy * ex - wx * ey) / den;
        const double u = (wy * sx - wx * sy) / den;
        if (t >= -e && t <= 1 + e && u >= -e && u <= 1 + e)
            return true;
    }
    return false;
}

template class Geometry2D<int32>;
template class Geometry2D<float>;
template class Geometry2D<double>;

} // namespace zp
