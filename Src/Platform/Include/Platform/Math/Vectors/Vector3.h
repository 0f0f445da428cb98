#pragma once

// Vec3<T>: the three-component vector and point value type, for int, float and double.
// int wraps and truncates real intermediates; float computes in single precision.
// Division differs from Vec2: the quotient is taken directly (no reciprocal), and a zero divisor
// asserts and gives (0, 0, 0) from operator / or leaves the vector unchanged from operator /=.
// Plain value, no locks.

#include "Platform/Math/Detail/Forward.h"
#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Types.h"

#include <cmath>

namespace zp {

template <typename T> class Vec3
{
    using Tr = MathDetail::Traits<T>;

public:
    T x = T(0);
    T y = T(0);
    T z = T(0);

    constexpr Vec3() = default;
    constexpr Vec3(T ax, T ay, T az) : x(ax), y(ay), z(az) {}
    explicit Vec3(const T* v) : x(v[0]), y(v[1]), z(v[2]) {}
    Vec3& operator=(const T* v)
    {
        Set(v[0], v[1], v[2]);
        return *this;
    }

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec3& v) const { return x == v.x && y == v.y && z == v.z; }
    bool operator!=(const Vec3& v) const { return !(*this == v); }
    bool operator<(const Vec3& v) const { return x < v.x && y < v.y && z < v.z; }
    bool operator>(const Vec3& v) const { return x > v.x && y > v.y && z > v.z; }

    Vec3 operator+(const Vec3& v) const { return Vec3(T(x + v.x), T(y + v.y), T(z + v.z)); }
    Vec3 operator-(const Vec3& v) const { return Vec3(T(x - v.x), T(y - v.y), T(z - v.z)); }
    Vec3 operator+(T s) const { return Vec3(T(x + s), T(y + s), T(z + s)); }
    Vec3 operator-(T s) const { return Vec3(T(x - s), T(y - s), T(z - s)); }
    Vec3 operator-() const { return Vec3(T(-x), T(-y), T(-z)); }
    Vec3 operator*(const Vec3& v) const { return Vec3(T(x * v.x), T(y * v.y), T(z * v.z)); }
    Vec3 operator*(T s) const { return Vec3(T(x * s), T(y * s), T(z * s)); }
    // Row vector times matrix: component c = x M(0, c) + y M(1, c) + z M(2, c).
    Vec3 operator*(const Mat3<T>& m) const;
    Vec3 operator/(const Vec3& v) const
    {
        if (!NonZero(v)) {
            ZP_MATH_ASSERT(false, "Vec3", T, "operator /", "false");
            return Vec3();
        }
        return Vec3(Tr::Div(x, v.x), Tr::Div(y, v.y), Tr::Div(z, v.z));
    }
    Vec3 operator/(T s) const
    {
        if (Tr::IsZero(s)) {
            ZP_MATH_ASSERT(false, "Vec3", T, "operator /", "Scalar != (T)0");
            ZP_MATH_ASSERT(false, "Vec3", T, "operator /", "false");
            return Vec3();
        }
        return Vec3(Tr::Div(x, s), Tr::Div(y, s), Tr::Div(z, s));
    }

    Vec3& operator+=(const Vec3& v) { return *this = *this + v; }
    Vec3& operator-=(const Vec3& v) { return *this = *this - v; }
    Vec3& operator+=(T s) { return *this = *this + s; }
    Vec3& operator-=(T s) { return *this = *this - s; }
    Vec3& operator*=(const Vec3& v) { return *this = *this * v; }
    Vec3& operator*=(T s) { return *this = *this * s; }
    Vec3& operator/=(const Vec3& v)
    {
        if (!NonZero(v))
            ZP_MATH_ASSERT(false, "Vec3", T, "operator /=", "false");
        else
            Set(Tr::Div(x, v.x), Tr::Div(y, v.y), Tr::Div(z, v.z));
        return *this;
    }
    Vec3& operator/=(T s)
    {
        if (Tr::IsZero(s))
            ZP_MATH_ASSERT(false, "Vec3", T, "operator /=", "false");
        else
            Set(Tr::Div(x, s), Tr::Div(y, s), Tr::Div(z, s));
        return *this;
    }

    void Set(T ax, T ay, T az)
    {
        x = ax;
        y = ay;
        z = az;
    }
    void operator()(T ax, T ay, T az) { Set(ax, ay, az); }
    void operator()(const Vec3& v) { *this = v; }

    void Abs() { Set(Tr::Abs(x), Tr::Abs(y), Tr::Abs(z)); }
    void Clamp(T lo, T hi) { Set(ClampOne(x, lo, hi), ClampOne(y, lo, hi), ClampOne(z, lo, hi)); }
    void Clamp(const Vec3& v)
    {
        Set(ClampOne(x, T(-v.x), v.x), ClampOne(y, T(-v.y), v.y), ClampOne(z, T(-v.z), v.z));
    }
    void Clamp(T s) { Clamp(T(-s), s); }
    void Min(const Vec3& v) { Set(v.x < x ? v.x : x, v.y < y ? v.y : y, v.z < z ? v.z : z); }
    void Max(const Vec3& v) { Set(v.x > x ? v.x : x, v.y > y ? v.y : y, v.z > z ? v.z : z); }

    Vec3 Cross(const Vec3& v) const
    {
        return Vec3(T(y * v.z - z * v.y), T(z * v.x - x * v.z), T(x * v.y - y * v.x));
    }
    static void Cross(const Vec3& a, const Vec3& b, Vec3& out) { out = a.Cross(b); }
    T Dot(const Vec3& v) const { return T(x * v.x + y * v.y + z * v.z); }
    T SquaredLength() const { return T(x * x + y * y + z * z); }
    T SquaredDistance(const Vec3& v) const { return (*this - v).SquaredLength(); }
    T Length() const { return RootOfSquares(x, y, z); }
    T Distance(const Vec3& v) const
    {
        const Vec3 d = *this - v;
        return RootOfSquares(d.x, d.y, d.z);
    }
    T FastLength() const
    {
        const float s = SquaresF();
        return Tr::FromDouble(FastInvSqrt(s) * s);
    }
    void FastNormalize() { *this *= Tr::FromDouble(FastInvSqrt(SquaresF())); }
    void Normalize()
    {
        const T length = Length();
        if (!Tr::IsZero(length))
            Set(Tr::Div(x, length), Tr::Div(y, length), Tr::Div(z, length));
    }
    void MaxLength(T max)
    {
        const T length = Length();
        if (length > max)
            *this *= Tr::Div(max, length);
    }
    // A zero vector has no direction: it stays zero (no division by its zero length).
    void MinLength(T min)
    {
        const T length = Length();
        if (length < min && !Tr::IsZero(length))
            *this *= Tr::Div(min, length);
    }
    void SetLength(T len)
    {
        const T length = Length();
        if (!Tr::IsZero(length))
            *this *= Tr::Div(len, length);
    }

    void Rotate(const Quat<T>& q);
    void Scale(T s) { *this *= s; }
    void Transform(const Mat3<T>& m) { *this = *this * m; }
    void Transform(const Mat3<T>& m, bool rowVectors);
    void Translate(const Vec3& v) { *this += v; }
    void Translate(T dx, T dy, T dz) { *this += Vec3(dx, dy, dz); }

    static constexpr Vec3 One() { return Vec3(T(1), T(1), T(1)); }
    static constexpr Vec3 UnitX() { return Vec3(T(1), T(0), T(0)); }
    static constexpr Vec3 UnitY() { return Vec3(T(0), T(1), T(0)); }
    static constexpr Vec3 UnitZ() { return Vec3(T(0), T(0), T(1)); }
    static constexpr Vec3 Zero() { return Vec3(); }

private:
    static bool NonZero(const Vec3& v)
    {
        return !Tr::IsZero(v.x) && !Tr::IsZero(v.y) && !Tr::IsZero(v.z);
    }
    static T ClampOne(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }
    float SquaresF() const
    {
        const float fx = Tr::ToFloat(x), fy = Tr::ToFloat(y), fz = Tr::ToFloat(z);
        return fx * fx + fy * fy + fz * fz;
    }
    // int: squares summed in 32 bits (wrapping); float: in single precision; the root in double.
    static T RootOfSquares(T a, T b, T c)
    {
        if constexpr (std::is_same<T, double>::value)
            return std::sqrt(a * a + b * b + c * c);
        else
            return Tr::FromDouble(std::sqrt(Tr::ToDouble(T(a * a + b * b + c * c))));
    }
};

extern template class Vec3<int32>;
extern template class Vec3<float>;
extern template class Vec3<double>;

} // namespace zp

#define ZP_MATH_VEC3_DONE

// The other 3-D types, then the members that need them all (see Detail/CrossOps.h).
#include "Platform/Math/Detail/CrossOps.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector4.h"
