#pragma once

// Vec2<T>: the two-component vector and point value type, for short, unsigned short, int,
// float, double, Fixed<int,16> and int64. Each instantiation computes in the arithmetic of its
// element type (Detail/MathTraits.h); the results of lengths, divisions and normalisation depend
// on those rules and callers rely on them:
//   - division by a scalar multiplies by the double reciprocal, so the int (49, 98) / 49 is
//     (0, 1), while (49, 98) / (49, 49) is (1, 2);
//   - integer lengths truncate, Fixed lengths round half away from zero;
//   - integer and fixed-point division by zero gives 0 after the assertion (never a trap).
// Plain value, no locks: any thread may use its own vectors.

#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Types.h"

#include <cmath>

namespace zp {

template <typename T> class Vec2
{
    using Tr = MathDetail::Traits<T>;

public:
    T x = T(0);
    T y = T(0);

    constexpr Vec2() = default;
    constexpr Vec2(T ax, T ay) : x(ax), y(ay) {}

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec2& v) const { return x == v.x && y == v.y; }
    bool operator!=(const Vec2& v) const { return !(*this == v); }
    // Both components strictly less (greater): not an ordering.
    bool operator<(const Vec2& v) const { return x < v.x && y < v.y; }
    bool operator>(const Vec2& v) const { return x > v.x && y > v.y; }

    Vec2 operator+(const Vec2& v) const { return Vec2(T(x + v.x), T(y + v.y)); }
    Vec2 operator-(const Vec2& v) const { return Vec2(T(x - v.x), T(y - v.y)); }
    Vec2 operator+(T s) const { return Vec2(T(x + s), T(y + s)); }
    Vec2 operator-(T s) const { return Vec2(T(x - s), T(y - s)); }
    Vec2 operator-() const { return Vec2(T(-x), T(-y)); }
    Vec2 operator*(const Vec2& v) const { return Vec2(Tr::Mul(x, v.x), Tr::Mul(y, v.y)); }
    Vec2 operator*(T s) const { return Vec2(Tr::Mul(x, s), Tr::Mul(y, s)); }
    Vec2 operator/(const Vec2& v) const;
    Vec2 operator/(T s) const;

    Vec2& operator+=(const Vec2& v) { return *this = *this + v; }
    Vec2& operator-=(const Vec2& v) { return *this = *this - v; }
    Vec2& operator+=(T s) { return *this = *this + s; }
    Vec2& operator-=(T s) { return *this = *this - s; }
    Vec2& operator*=(const Vec2& v) { return *this = *this * v; }
    Vec2& operator*=(T s) { return *this = *this * s; }
    Vec2& operator/=(const Vec2& v)
    {
        ZP_MATH_ASSERT(!Tr::IsZero(v.x) && !Tr::IsZero(v.y), "Vec2", T,
                       "operator /=", "vec.x != 0 && vec.y != 0");
        x = Tr::Div(x, v.x);
        y = Tr::Div(y, v.y);
        return *this;
    }
    Vec2& operator/=(T s);

    void Set(T ax, T ay)
    {
        x = ax;
        y = ay;
    }
    void operator()(T ax, T ay) { Set(ax, ay); }
    void operator()(const Vec2& v) { *this = v; }

    void Abs()
    {
        x = Tr::Abs(x);
        y = Tr::Abs(y);
    }
    // Lower bound first, then upper: with crossed bounds a component below min takes min;
    // a NaN component is left unchanged.
    void Clamp(T lo, T hi)
    {
        x = ClampOne(x, lo, hi);
        y = ClampOne(y, lo, hi);
    }
    void Clamp(const Vec2& v)
    {
        x = ClampOne(x, T(-v.x), v.x);
        y = ClampOne(y, T(-v.y), v.y);
    }
    void Clamp(T s) { Clamp(T(-s), s); }
    void Min(const Vec2& v)
    {
        if (v.x < x)
            x = v.x;
        if (v.y < y)
            y = v.y;
    }
    void Max(const Vec2& v)
    {
        if (v.x > x)
            x = v.x;
        if (v.y > y)
            y = v.y;
    }

    // Computed in the arithmetic of T, without care for overflow.
    T Dot(const Vec2& v) const { return T(Tr::Mul(x, v.x) + Tr::Mul(y, v.y)); }
    T Cross(const Vec2& v) const { return T(Tr::Mul(x, v.y) - Tr::Mul(y, v.x)); }
    T SquaredLength() const { return T(Tr::Mul(x, x) + Tr::Mul(y, y)); }
    T SquaredDistance(const Vec2& v) const
    {
        const T dx = T(x - v.x);
        const T dy = T(y - v.y);
        return T(Tr::Mul(dx, dx) + Tr::Mul(dy, dy));
    }
    // dx² + dy² of p and q in 64 bits: the differences are exact for int coordinates, the sum
    // wraps only beyond 2^63 (differences near the full 32-bit span); floating and fixed types
    // form it in double and convert it through DoubleToInt.
    static int64 DistanceSquared(const Vec2& p, const Vec2& q);

    T Length() const;
    T Distance(const Vec2& v) const;
    T FastLength() const
    {
        const float fx = Tr::ToFloat(x);
        const float fy = Tr::ToFloat(y);
        return FastRoot(fx * fx + fy * fy);
    }
    T FastDistance(const Vec2& v) const
    {
        const float dx = static_cast<float>(Tr::DiffToDouble(x, v.x));
        const float dy = static_cast<float>(Tr::DiffToDouble(y, v.y));
        return FastRoot(dx * dx + dy * dy);
    }

    void Normalize();
    // The in-out form: normalises v as the member does and returns its old length.
    static T Normalize(Vec2& v)
    {
        const T length = v.Length();
        v.Normalize();
        return length;
    }
    void FastNormalize()
    {
        const float fx = Tr::ToFloat(x);
        const float fy = Tr::ToFloat(y);
        const T f = Tr::FromDouble(FastInvSqrt(fx * fx + fy * fy));
        x = Tr::Mul(x, f);
        y = Tr::Mul(y, f);
    }
    void Scale(T s) { *this *= s; }
    // A zero vector has no direction to rescale along: it stays zero (instead of a division by
    // its zero length, which would give NaN components for the floating types).
    void SetLength(T len)
    {
        const T length = Length();
        if (!Tr::IsZero(length))
            *this *= Tr::Div(len, length);
    }
    void MaxLength(T max)
    {
        const T length = Length();
        if (max < length && !Tr::IsZero(length))
            *this *= Tr::Div(max, length);
    }
    void MinLength(T min)
    {
        const T length = Length();
        if (length < min && !Tr::IsZero(length))
            *this *= Tr::Div(min, length);
    }

    // out = a + b, out = a - b.
    static void Add(const Vec2& a, Vec2& out, const Vec2& b) { out = a + b; }
    static void Subtract(const Vec2& a, Vec2& out, const Vec2& b) { out = a - b; }

    static constexpr Vec2 One() { return Vec2(T(1), T(1)); }
    static constexpr Vec2 UnitX() { return Vec2(T(1), T(0)); }
    static constexpr Vec2 UnitY() { return Vec2(T(0), T(1)); }
    static constexpr Vec2 Zero() { return Vec2(T(0), T(0)); }

private:
    static T ClampOne(T v, T lo, T hi)
    {
        if (v < lo)
            return lo;
        if (v > hi)
            return hi;
        return v;
    }
    // FastInvSqrt(s) * s in single precision, then to T.
    static T FastRoot(float s) { return Tr::FromDouble(FastInvSqrt(s) * s); }
    // v * r converted back to T: division by a scalar multiplies by its double reciprocal.
    static T MulRecip(T v, double r) { return Tr::FromDouble(Tr::ToDouble(v) * r); }
};

template <typename T> Vec2<T> Vec2<T>::operator/(const Vec2& v) const
{
    ZP_MATH_ASSERT(!Tr::IsZero(v.x) && !Tr::IsZero(v.y), "Vec2", T, "operator /",
                   "vec.x != 0 && vec.y != 0");
    return Vec2(Tr::Div(x, v.x), Tr::Div(y, v.y));
}

template <typename T> Vec2<T> Vec2<T>::operator/(T s) const
{
    ZP_MATH_ASSERT(!Tr::IsZero(s), "Vec2", T, "operator /", "Scalar");
    if (Tr::KFixed)
        return Vec2(Tr::Div(x, s), Tr::Div(y, s));
    if (!Tr::KFloating && Tr::IsZero(s))
        return Vec2(); // integers: 0 rather than a saturated infinity
    const double r = 1.0 / Tr::ToDouble(s);
    return Vec2(MulRecip(x, r), MulRecip(y, r));
}

template <typename T> Vec2<T>& Vec2<T>::operator/=(T s)
{
    ZP_MATH_ASSERT(!Tr::IsZero(s), "Vec2", T, "operator /=", "Scalar");
    if (Tr::KFixed) {
        x = Tr::Div(x, s);
        y = Tr::Div(y, s);
        return *this;
    }
    if (!Tr::KFloating && Tr::IsZero(s))
        return *this = Vec2();
    const double r = 1.0 / Tr::ToDouble(s);
    x = MulRecip(x, r);
    y = MulRecip(y, r);
    return *this;
}

template <typename T> int64 Vec2<T>::DistanceSquared(const Vec2& p, const Vec2& q)
{
    if constexpr (Tr::KFloating || Tr::KFixed) {
        const double dx = Tr::DiffToDouble(q.x, p.x);
        const double dy = Tr::DiffToDouble(q.y, p.y);
        return DoubleToInt64(dx * dx + dy * dy);
    } else {
        const uint64 dx = static_cast<uint64>(int64(q.x) - int64(p.x));
        const uint64 dy = static_cast<uint64>(int64(q.y) - int64(p.y));
        return static_cast<int64>(dx * dx + dy * dy);
    }
}

template <typename T> T Vec2<T>::Length() const
{
    if (Tr::KFixed) {
        // Fixed squares and a 32-bit fixed sum (overflows from a length of about 181).
        return Tr::FromDouble(std::sqrt(Tr::ToDouble(T(Tr::Mul(x, x) + Tr::Mul(y, y)))));
    }
    const double dx = Tr::ToDouble(x);
    const double dy = Tr::ToDouble(y);
    return Tr::FromDouble(std::sqrt(dx * dx + dy * dy));
}

template <typename T> T Vec2<T>::Distance(const Vec2& v) const
{
    const double dx = Tr::DiffToDouble(x, v.x);
    const double dy = Tr::DiffToDouble(y, v.y);
    return Tr::FromDouble(std::sqrt(dx * dx + dy * dy));
}

template <typename T> void Vec2<T>::Normalize()
{
    const T length = Length();
    if (Tr::IsZero(length))
        return;
    if (Tr::KFixed) {
        x = Tr::Div(x, length);
        y = Tr::Div(y, length);
        return;
    }
    const double r = 1.0 / Tr::ToDouble(length);
    x = MulRecip(x, r);
    y = MulRecip(y, r);
}

extern template class Vec2<int16>;
extern template class Vec2<uint16>;
extern template class Vec2<int32>;
extern template class Vec2<float>;
extern template class Vec2<double>;
extern template class Vec2<Fixed<int, 16>>;
extern template class Vec2<int64>;

} // namespace zp
