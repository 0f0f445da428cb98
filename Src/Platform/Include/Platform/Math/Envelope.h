#pragma once

// Envelope<T>: the axis-aligned rectangle (minX, minY, maxX, maxY, in this order), for short,
// int, int64, float, double and Fixed<int,16>.
//
// The empty value is all four fields zero (there is no flag, so the single point at the origin
// reads as empty); Extend, ExtendByPoints and Union replace it instead of growing it. Note that
// the integer WGS rectangles of the engine use a different empty value (both corners at
// 2147483647); those are not Envelopes.
//
// Bounds rules: envelope-to-envelope tests are inclusive, point containment is half-open (lower
// bounds in, upper bounds out), IsDisjoint counts touching envelopes as disjoint.
//
// Arithmetic is that of T: short computes in 32 bits and stores the low 16 bits, int and int64
// wrap, float and double are IEEE (every comparison with NaN is false), Fixed<int,16> works on
// its raw values. Plain value, no locks.

#include "Platform/Math/Fixed.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/Types.h"

#include <utility>

namespace zp {

// A side or a diagonal of an envelope: start point, then end point.
template <typename T> struct Segment2
{
    Vec2<T> start;
    Vec2<T> end;
};

// Where a point lies relative to an envelope. The corners follow each other in the order 0..3
// and side 4 + k lies between corners k and k + 1 (side 7 between corners 3 and 0):
//
//      1 ---- 5 ---- 2        (y up)
//      |             |
//      4      8      6        9: elsewhere inside, 10: outside
//      |             |
//      0 ---- 7 ---- 3
enum EnvelopePosition : int32 {
    KMinXMinY = 0,
    KMinXMaxY = 1,
    KMaxXMaxY = 2,
    KMaxXMinY = 3,
    KMinXSide = 4,
    KMaxYSide = 5,
    KMaxXSide = 6,
    KMinYSide = 7,
    KCenter = 8,
    KInside = 9,
    KOutside = 10
};

// The centre has no opposite: reports the runtime assertion naming
// "zp::Envelope<typeName>::GetOppositePosition" and returns.
void EnvelopeNoOpposite(const char* typeName);

template <typename T> class Envelope
{
public:
    using Point = Vec2<T>;
    using Segment = Segment2<T>;

    T minX = T(0);
    T minY = T(0);
    T maxX = T(0);
    T maxY = T(0);

    // ---- construction and assignment ----
    Envelope() = default;
    explicit Envelope(T v) : minX(v), minY(v), maxX(v), maxY(v) {}
    Envelope(const Point& a, const Point& b) { Set(a.x, a.y, b.x, b.y, true); }
    Envelope(T x1, T y1, T x2, T y2, bool normalize) { Set(x1, y1, x2, y2, normalize); }
    Envelope(const Point& c, T hw, T hh) { SetAroundCenter(c, hw, hh); }
    Envelope(const Point* points, uint32 count) { SetPoints(points, count); }
    // Any container with data() and size() (the core vector of points).
    template <class V, class = decltype(std::declval<const V&>().data())>
    explicit Envelope(const V& points)
    {
        SetPoints(points.data(), static_cast<uint32>(points.size()));
    }

    void Set(T x1, T y1, T x2, T y2, bool normalize)
    {
        minX = x1;
        minY = y1;
        maxX = x2;
        maxY = y2;
        if (normalize)
            Normalize();
    }
    void SetAroundCenter(const Point& c, T hw, T hh)
    {
        minX = T(c.x - hw);
        maxX = T(c.x + hw);
        minY = T(c.y - hh);
        maxY = T(c.y + hh);
    }
    void SetMinMax(const Point& lo, const Point& hi)
    {
        minX = lo.x;
        minY = lo.y;
        maxX = hi.x;
        maxY = hi.y;
    }
    void Clear() { minX = minY = maxX = maxY = T(0); }

    // ---- accessors ----
    T GetWidth() const { return AbsDiff(maxX, minX); }
    T GetHeight() const { return AbsDiff(maxY, minY); }
    Point GetSize() const { return Point(GetWidth(), GetHeight()); }
    // Signed: no absolute value.
    T GetArea() const { return T(T(maxX - minX) * T(maxY - minY)); }
    T GetMidX() const { return Mid(minX, maxX); }
    T GetMidY() const { return Mid(minY, maxY); }
    Point GetCenter() const { return Point(GetMidX(), GetMidY()); }
    Point GetMinXMinY() const { return Point(minX, minY); }
    Point GetMinXMaxY() const { return Point(minX, maxY); }
    Point GetMaxXMaxY() const { return Point(maxX, maxY); }
    Point GetMaxXMinY() const { return Point(maxX, minY); }
    Point GetMinXSideCenter() const { return Point(minX, GetMidY()); }
    Point GetMaxXSideCenter() const { return Point(maxX, GetMidY()); }
    Point GetMinYSideCenter() const { return Point(GetMidX(), minY); }
    Point GetMaxYSideCenter() const { return Point(GetMidX(), maxY); }
    Segment GetMinYSide() const { return {GetMinXMinY(), GetMaxXMinY()}; }
    Segment GetMaxYSide() const { return {GetMinXMaxY(), GetMaxXMaxY()}; }
    Segment GetMinXSide() const { return {GetMinXMinY(), GetMinXMaxY()}; }
    Segment GetMaxXSide() const { return {GetMaxXMinY(), GetMaxXMaxY()}; }
    Segment GetAntiDiagonal() const { return {GetMinXMaxY(), GetMaxXMinY()}; }

    // ---- modifiers (none of them orders the bounds except MoveTo and Normalize) ----
    void Inflate(T dx, T dy)
    {
        minX = T(minX - dx);
        maxX = T(maxX + dx);
        minY = T(minY - dy);
        maxY = T(maxY + dy);
    }
    void Inflate(const Envelope& m)
    {
        minX = T(minX - m.minX);
        minY = T(minY - m.minY);
        maxX = T(maxX + m.maxX);
        maxY = T(maxY + m.maxY);
    }
    void Deflate(T dx, T dy)
    {
        minX = T(minX + dx);
        maxX = T(maxX - dx);
        minY = T(minY + dy);
        maxY = T(maxY - dy);
    }
    void Deflate(const Envelope& m)
    {
        minX = T(minX + m.minX);
        minY = T(minY + m.minY);
        maxX = T(maxX - m.maxX);
        maxY = T(maxY - m.maxY);
    }
    void Offset(T dx, T dy)
    {
        minX = T(minX + dx);
        maxX = T(maxX + dx);
        minY = T(minY + dy);
        maxY = T(maxY + dy);
    }
    void MoveTo(T x, T y)
    {
        MoveXTo(x);
        MoveYTo(y);
    }
    void MoveXTo(T x)
    {
        const T w = GetWidth();
        minX = x;
        maxX = T(x + w);
    }
    void MoveYTo(T y)
    {
        const T h = GetHeight();
        minY = y;
        maxY = T(y + h);
    }
    void Normalize()
    {
        if (maxX < minX)
            FlipX();
        if (maxY < minY)
            FlipY();
    }
    void FlipX()
    {
        const T t = minX;
        minX = maxX;
        maxX = t;
    }
    void FlipY()
    {
        const T t = minY;
        minY = maxY;
        maxY = t;
    }

    // ---- operators ----
    Envelope operator+(const Envelope& b) const { return Envelope(*this) += b; }
    Envelope operator-(const Envelope& b) const { return Envelope(*this) -= b; }
    Envelope operator+(const Point& p) const { return Envelope(*this) += p; }
    Envelope operator-(const Point& p) const { return Envelope(*this) -= p; }
    Envelope& operator+=(const Envelope& b)
    {
        minX = T(minX + b.minX);
        minY = T(minY + b.minY);
        maxX = T(maxX + b.maxX);
        maxY = T(maxY + b.maxY);
        return *this;
    }
    Envelope& operator-=(const Envelope& b)
    {
        minX = T(minX - b.minX);
        minY = T(minY - b.minY);
        maxX = T(maxX - b.maxX);
        maxY = T(maxY - b.maxY);
        return *this;
    }
    Envelope& operator+=(const Point& p)
    {
        Offset(p.x, p.y);
        return *this;
    }
    Envelope& operator-=(const Point& p)
    {
        Offset(T(-p.x), T(-p.y));
        return *this;
    }
    bool operator==(const Envelope& b) const
    {
        return minX == b.minX && minY == b.minY && maxX == b.maxX && maxY == b.maxY;
    }
    bool operator!=(const Envelope& b) const { return !(*this == b); }

    // ---- predicates ----
    bool IsZero() const { return minX == T(0) && minY == T(0) && maxX == T(0) && maxY == T(0); }
    bool IsNotZero() const { return !IsZero(); }
    bool IsPoint() const { return minX == maxX && minY == maxY; }
    bool IsLine() const { return (minX == maxX) != (minY == maxY); }
    bool HasZeroArea() const { return GetWidth() == T(0) || GetHeight() == T(0); }
    bool IsInverted() const { return IsXInverted() || IsYInverted(); }
    bool IsXInverted() const { return maxX < minX; }
    bool IsYInverted() const { return maxY < minY; }

    // ---- growing and combining ----
    void Extend(const Point& p) { Extend(p.x, p.y); }
    void Extend(T x, T y)
    {
        if (IsZero()) {
            minX = maxX = x;
            minY = maxY = y;
            return;
        }
        Widen(x, y);
    }
    // The bounding box of the points; the previous value plays no part. Count 0: empty.
    void SetPoints(const Point* points, uint32 count)
    {
        if (count == 0) {
            Clear();
            return;
        }
        minX = maxX = points[0].x;
        minY = maxY = points[0].y;
        for (uint32 i = 1; i < count; ++i)
            Widen(points[i].x, points[i].y);
    }
    void ExtendByPoints(const Point* points, uint32 count)
    {
        if (count == 0)
            return;
        uint32 i = 0;
        if (IsZero()) {
            minX = maxX = points[0].x;
            minY = maxY = points[0].y;
            i = 1;
        }
        for (; i < count; ++i)
            Widen(points[i].x, points[i].y);
    }
    // Whether other is empty is deliberately not tested: its zeros take part.
    void Union(const Envelope& o)
    {
        if (IsZero()) {
            *this = o;
            return;
        }
        minX = Lo(minX, o.minX);
        minY = Lo(minY, o.minY);
        maxX = Hi(maxX, o.maxX);
        maxY = Hi(maxY, o.maxY);
    }
    bool Intersect(const Envelope& o)
    {
        if (!Intersects(o)) {
            Clear();
            return false;
        }
        minX = o.minX < minX ? minX : o.minX;
        minY = o.minY < minY ? minY : o.minY;
        maxX = maxX < o.maxX ? maxX : o.maxX;
        maxY = maxY < o.maxY ? maxY : o.maxY;
        return true;
    }
    void Subtract(const Envelope& o);
    void CutAxis(const Envelope& o, bool alongX);

    // ---- tests ----
    bool Intersects(const Envelope& o) const
    {
        return maxX >= o.minX && o.maxX >= minX && maxY >= o.minY && o.maxY >= minY;
    }
    bool IsDisjoint(const Envelope& o) const
    {
        return minX >= o.maxX || minY >= o.maxY || o.minX >= maxX || o.minY >= maxY;
    }
    bool Contains(const Envelope& o) const
    {
        return maxX >= o.maxX && o.minX >= minX && maxY >= o.maxY && o.minY >= minY;
    }
    bool Contains(const Point& p) const { return Contains(p.x, p.y); }
    bool Contains(T x, T y) const { return minX <= x && x < maxX && minY <= y && y < maxY; }
    // The 16-bit type widens to 32 bits here (integer promotion), so its margins do not wrap.
    bool Contains(const Point& p, T m) const
    {
        return minX - m <= p.x && p.x < maxX + m && minY - m <= p.y && p.y < maxY + m;
    }
    bool Contains(const Point& p, const Point& m) const
    {
        return minX - m.x <= p.x && p.x < maxX + m.x && minY - m.y <= p.y && p.y < maxY + m.y;
    }
    bool FitsIn(T w, T h) const { return w >= maxX - minX && h >= maxY - minY; }

    // ---- clamping and distance ----
    // Upper bound first: with swapped bounds the result is the minimum.
    void ClampPoint(Point& p) const
    {
        p.x = ClampOne(p.x, minX, maxX);
        p.y = ClampOne(p.y, minY, maxY);
    }
    void ClampEnvelope(Envelope& e) const
    {
        e.minX = ClampOne(e.minX, minX, maxX);
        e.maxX = ClampOne(e.maxX, minX, maxX);
        e.minY = ClampOne(e.minY, minY, maxY);
        e.maxY = ClampOne(e.maxY, minY, maxY);
    }
    // Maximum-norm distance; 0 in or on the envelope; works for swapped bounds too.
    T DistanceTo(const Point& p) const
    {
        const T dx = Outside(p.x, minX, maxX);
        const T dy = Outside(p.y, minY, maxY);
        return dx < dy ? dy : dx;
    }

    // ---- outline and positions ----
    void GetRing(Point* out, int32 n) const;
    Point GetCorner(int32 i) const { return (i >= 0 && i <= 3) ? GetPositionPoint(i) : Point(); }
    Point GetPositionPoint(int32 position) const;
    int32 GetPosition(const Point& p, T tolerance) const { return Position(p, tolerance, false); }
    int32 GetPositionOrCenter(const Point& p, T tolerance) const
    {
        return Position(p, tolerance, true);
    }
    static int32 GetOppositePosition(int32 position);

private:
    static T AbsDiff(T a, T b)
    {
        const T d = T(a - b);
        return d < T(0) ? T(-d) : d;
    }
    static T Mid(T a, T b) { return T((a + b) / 2); }
    // The current bound stays when smaller; otherwise the new value is taken.
    static T Lo(T cur, T v) { return cur < v ? cur : v; }
    // The new value is taken unless it is smaller.
    static T Hi(T cur, T v) { return v < cur ? cur : v; }
    void Widen(T x, T y)
    {
        minX = Lo(minX, x);
        maxX = Hi(maxX, x);
        minY = Lo(minY, y);
        maxY = Hi(maxY, y);
    }
    static T ClampOne(T v, T lo, T hi)
    {
        if (hi < v)
            v = hi;
        if (v < lo)
            v = lo;
        return v;
    }
    static T Outside(T v, T a, T b)
    {
        const T lo = b < a ? b : a;
        const T hi = b < a ? a : b;
        if (v < lo)
            return T(lo - v);
        if (hi < v)
            return T(v - hi);
        return T(0);
    }
    static bool Near(T a, T b, T t) { return AbsDiff(a, b) <= t; }
    int32 Position(const Point& p, T t, bool center) const;
};

template <typename T> void Envelope<T>::CutAxis(const Envelope& o, bool alongX)
{
    T& lo = alongX ? minX : minY;
    T& hi = alongX ? maxX : maxY;
    const T olo = alongX ? o.minX : o.minY;
    const T ohi = alongX ? o.maxX : o.maxY;
    if (lo >= olo) {
        lo = ohi < hi ? ohi : hi; // the part beyond the other's maximum remains
    } else if (hi < ohi || T(olo - lo) >= T(hi - ohi)) {
        hi = olo; // the lower part remains
    } else {
        lo = ohi; // the upper part remains
    }
}

template <typename T> void Envelope<T>::Subtract(const Envelope& o)
{
    if (!Intersects(o))
        return;
    if (o.minX <= minX && o.maxX >= maxX && o.minY <= minY && o.maxY >= maxY) {
        Clear();
        return;
    }
    Envelope cutX(*this);
    Envelope cutY(*this);
    cutX.CutAxis(o, true);
    cutY.CutAxis(o, false);
    // Equal areas choose the cut along y.
    *this = cutY.GetArea() >= cutX.GetArea() ? cutY : cutX;
}

template <typename T> void Envelope<T>::GetRing(Point* out, int32 n) const
{
    if (n < 0)
        return; // not a valid request: the caller's array may hold fewer than 5 points
    out[0] = Point(minX, minY);
    out[n + 1] = Point(maxX, minY);
    out[2 * n + 2] = Point(maxX, maxY);
    out[3 * n + 3] = Point(minX, maxY);
    out[4 * n + 4] = out[0];
    if (n < 1)
        return;
    // Each point adds the truncated step to its predecessor: the corners stay exact.
    const T stepX = T(GetWidth() / (n + 1));
    const T stepY = T(GetHeight() / (n + 1));
    for (int32 k = 1; k <= n; ++k) {
        out[k] = Point(T(out[k - 1].x + stepX), out[0].y);
        out[n + 1 + k] = Point(out[n + 1].x, T(out[n + k].y + stepY));
        out[2 * n + 2 + k] = Point(T(out[2 * n + 1 + k].x - stepX), out[2 * n + 2].y);
        out[3 * n + 3 + k] = Point(out[3 * n + 3].x, T(out[3 * n + 2 + k].y - stepY));
    }
}

template <typename T>
typename Envelope<T>::Point Envelope<T>::GetPositionPoint(int32 position) const
{
    switch (position) {
    case KMinXMinY:
        return Point(minX, minY);
    case KMinXMaxY:
        return Point(minX, maxY);
    case KMaxXMaxY:
        return Point(maxX, maxY);
    case KMaxXMinY:
        return Point(maxX, minY);
    case KMinXSide:
        return GetMinXSideCenter();
    case KMaxYSide:
        return GetMaxYSideCenter();
    case KMaxXSide:
        return GetMaxXSideCenter();
    case KMinYSide:
        return GetMinYSideCenter();
    case KCenter:
        return GetCenter();
    default:
        return Point();
    }
}

template <typename T> int32 Envelope<T>::Position(const Point& p, T t, bool center) const
{
    const T x = p.x;
    const T y = p.y;
    const T midX = GetMidX();
    const T midY = GetMidY();
    const bool nMinX = Near(x, minX, t);
    const bool nMaxX = Near(x, maxX, t);
    const bool nMinY = Near(y, minY, t);
    const bool nMaxY = Near(y, maxY, t);
    const bool nMidX = Near(x, midX, t);
    const bool nMidY = Near(y, midY, t);
    // The order settles ties in thin envelopes: corners first, maxY sides before minY sides.
    if (nMinX && nMinY)
        return KMinXMinY;
    if (nMinX && nMaxY)
        return KMinXMaxY;
    if (nMaxX && nMaxY)
        return KMaxXMaxY;
    if (nMaxX && nMinY)
        return KMaxXMinY;
    if (nMinX && nMidY)
        return KMinXSide;
    if (nMaxX && nMidY)
        return KMaxXSide;
    if (nMidX && nMaxY)
        return KMaxYSide;
    if (nMidX && nMinY)
        return KMinYSide;
    if (!(minX - t <= x && x < maxX + t && minY - t <= y && y < maxY + t))
        return KOutside;
    if (center && Point(midX, midY).Distance(p) < t)
        return KCenter;
    return KInside;
}

template <typename T> int32 Envelope<T>::GetOppositePosition(int32 position)
{
    switch (position) {
    case KMinXMinY:
        return KMaxXMaxY;
    case KMaxXMaxY:
        return KMinXMinY;
    case KMinXMaxY:
        return KMaxXMinY;
    case KMaxXMinY:
        return KMinXMaxY;
    case KMinXSide:
        return KMaxXSide;
    case KMaxXSide:
        return KMinXSide;
    case KMaxYSide:
        return KMinYSide;
    case KMinYSide:
        return KMaxYSide;
    case KInside:
        return KOutside;
    case KOutside:
        return KInside;
    case KCenter:
        EnvelopeNoOpposite(MathDetail::TypeName<T>::KText);
        return KOutside;
    default:
        return KOutside;
    }
}

extern template class Envelope<int16>;
extern template class Envelope<int32>;
extern template class Envelope<int64>;
extern template class Envelope<float>;
extern template class Envelope<double>;
extern template class Envelope<Fixed<int, 16>>;

} // namespace zp
