#pragma once

// Vec4<T>: the four-component vector (homogeneous coordinates, and the storage of Quat<T>), for
// int, float and double. The rules follow Vec3<T>; division by zero asserts once and gives
// (0, 0, 0, 0) from operator / or leaves the vector unchanged from operator /= and DivideByW.
// Plain value, no locks.

#include "Platform/Math/Detail/Forward.h"
#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Types.h"

#include <cmath>

namespace zp {

template <typename T> class Vec4
{
    using Tr = MathDetail::Traits<T>;

public:
    T x = T(0);
    T y = T(0);
    T z = T(0);
    T w = T(0);

    constexpr Vec4() = default;
    constexpr Vec4(T ax, T ay, T az, T aw) : x(ax), y(ay), z(az), w(aw) {}
    explicit Vec4(const T* v) : x(v[0]), y(v[1]), z(v[2]), w(v[3]) {}
    Vec4& operator=(const T* v)
    {
        Set(v[0], v[1], v[2], v[3]);
        return *this;
    }

    operator T*() { return &x; }
    operator const T*() const { return &x; }

    bool operator==(const Vec4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    bool operator!=(const Vec4& v) const { return !(*this == v); }
    bool operator<(const Vec4& v) const { return x < v.x && y < v.y && z < v.z && w < v.w; }
    bool operator>(const Vec4& v) const { return x > v.x && y > v.y && z > v.z && w > v.w; }

    Vec4 operator+(const Vec4& v) const
    {
        return Vec4(Add(x, v.x), Add(y, v.y), Add(z, v.z), Add(w, v.w));
    }
    Vec4 operator-(const Vec4& v) const
    {
        return Vec4(Sub(x, v.x), Sub(y, v.y), Sub(z, v.z), Sub(w, v.w));
    }
    Vec4 operator+(T s) const { return Vec4(Add(x, s), Add(y, s), Add(z, s), Add(w, s)); }
    Vec4 operator-(T s) const { return Vec4(Sub(x, s), Sub(y, s), Sub(z, s), Sub(w, s)); }
    // Floating point flips the sign bit (+0 gives -0, a NaN keeps being a NaN); int is 0 - v, so
    // the smallest int stays itself.
    Vec4 operator-() const { return Vec4(Neg(x), Neg(y), Neg(z), Neg(w)); }
    Vec4 operator*(const Vec4& v) const
    {
        return Vec4(Mul(x, v.x), Mul(y, v.y), Mul(z, v.z), Mul(w, v.w));
    }
    Vec4 operator*(T s) const { return Vec4(Mul(x, s), Mul(y, s), Mul(z, s), Mul(w, s)); }
    // Row vector times matrix: component c = x M(0, c) + y M(1, c) + z M(2, c) + w M(3, c).
    Vec4 operator*(const Mat4<T>& m) const;
    Vec4 operator/(const Vec4& v) const
    {
        if (!NonZero(v)) {
            ZP_MATH_ASSERT(false, "Vec4", T, "operator /", "false");
            return Vec4();
        }
        return Vec4(Tr::Div(x, v.x), Tr::Div(y, v.y), Tr::Div(z, v.z), Tr::Div(w, v.w));
    }
    Vec4 operator/(T s) const
    {
        if (Tr::IsZero(s)) {
            ZP_MATH_ASSERT(false, "Vec4", T, "operator /", "false");
            return Vec4();
        }
        return Vec4(Tr::Div(x, s), Tr::Div(y, s), Tr::Div(z, s), Tr::Div(w, s));
    }

    Vec4& operator+=(const Vec4& v) { return *this = *this + v; }
    Vec4& operator-=(const Vec4& v) { return *this = *this - v; }
    Vec4& operator+=(T s) { return *this = *this + s; }
    Vec4& operator-=(T s) { return *this = *this - s; }
    Vec4& operator*=(const Vec4& v) { return *this = *this * v; }
    Vec4& operator*=(T s) { return *this = *this * s; }
    Vec4& operator/=(const Vec4& v)
    {
        if (!NonZero(v))
            ZP_MATH_ASSERT(false, "Vec4", T, "operator /=", "false");
        else
            Set(Tr::Div(x, v.x), Tr::Div(y, v.y), Tr::Div(z, v.z), Tr::Div(w, v.w));
        return *this;
    }
    Vec4& operator/=(T s)
    {
        if (Tr::IsZero(s))
            ZP_MATH_ASSERT(false, "Vec4", T, "operator /=", "false");
        else
            Set(Tr::Div(x, s), Tr::Div(y, s), Tr::Div(z, s), Tr::Div(w, s));
        return *this;
    }

    void Set(T ax, T ay, T az, T aw)
    {
        x = ax;
        y = ay;
        z = az;
        w = aw;
    }
    void operator()(T ax, T ay, T az, T aw) { Set(ax, ay, az, aw); }
    void operator()(const Vec4& v) { *this = v; }
    // Copies x, y and z of v and sets w to 0 (a direction from a homogeneous point).
    void CopyXYZ(const Vec4& v) { Set(v.x, v.y, v.z, T(0)); }

    void Abs() { Set(Tr::Abs(x), Tr::Abs(y), Tr::Abs(z), Tr::Abs(w)); }
    void Clamp(T lo, T hi)
    {
        Set(ClampOne(x, lo, hi), ClampOne(y, lo, hi), ClampOne(z, lo, hi), ClampOne(w, lo, hi));
    }
    void Clamp(const Vec4& v)
    {
        Set(ClampOne(x, T(-v.x), v.x), ClampOne(y, T(-v.y), v.y), ClampOne(z, T(-v.z), v.z),
            ClampOne(w, T(-v.w), v.w));
    }
    void Clamp(T s) { Clamp(T(-s), s); }
    void Min(const Vec4& v)
    {
        Set(v.x < x ? v.x : x, v.y < y ? v.y : y, v.z < z ? v.z : z, v.w < w ? v.w : w);
    }
    void Max(const Vec4& v)
    {
        Set(v.x > x ? v.x : x, v.y > y ? v.y : y, v.z > z ? v.z : z, v.w > w ? v.w : w);
    }

    // The 3-D cross product of x, y, z; w of the result is 0.
    Vec4 Cross(const Vec4& v) const
    {
        return Vec4(T(y * v.z - z * v.y), T(z * v.x - x * v.z), T(x * v.y - y * v.x), T(0));
    }
    // Writes the 3-D cross product into out's x, y, z; out.w is left unchanged.
    static void Cross(const Vec4& a, const Vec4& b, Vec4& out)
    {
        const Vec4 c = a.Cross(b);
        out.x = c.x;
        out.y = c.y;
        out.z = c.z;
    }
    T Dot(const Vec4& v) const { return T(x * v.x + y * v.y + z * v.z + w * v.w); }
    T SquaredLength() const { return T(x * x + y * y + z * z + w * w); }
    T Length() const
    {
        if constexpr (std::is_same<T, double>::value)
            return std::sqrt(SquaredLength());
        else
            return Tr::FromDouble(std::sqrt(Tr::ToDouble(SquaredLength())));
    }
    void Normalize()
    {
        const T length = Length();
        if (!Tr::IsZero(length))
            Set(Tr::Div(x, length), Tr::Div(y, length), Tr::Div(z, length), Tr::Div(w, length));
    }
    // A zero vector has no direction to rescale along: it stays zero (instead of a division by
    // its zero length, which would give NaN components for float and double).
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
    void SetLength(T len)
    {
        const T length = Length();
        if (!Tr::IsZero(length))
            *this *= Tr::Div(len, length);
    }

    void Rotate(const Quat<T>& q, bool rowVectors);
    void Scale(T s) { *this *= s; }
    void Transform(const Mat4<T>& m) { *this = *this * m; }
    void Transform(const Mat4<T>& m, bool rowVectors);
    void Translate(const Vec4& v) { *this += v; }
    void Translate(T dx, T dy, T dz, T dw) { *this += Vec4(dx, dy, dz, dw); }
    void DivideByW()
    {
        if (Tr::IsZero(w))
            ZP_MATH_ASSERT(false, "Vec4", T, "operator /=", "false");
        else
            *this /= w;
    }

    static constexpr Vec4 One() { return Vec4(T(1), T(1), T(1), T(1)); }
    static constexpr Vec4 UnitW() { return Vec4(T(0), T(0), T(0), T(1)); }
    static constexpr Vec4 UnitX() { return Vec4(T(1), T(0), T(0), T(0)); }
    static constexpr Vec4 UnitY() { return Vec4(T(0), T(1), T(0), T(0)); }
    static constexpr Vec4 UnitZ() { return Vec4(T(0), T(0), T(1), T(0)); }
    static constexpr Vec4 Zero() { return Vec4(); }

    // Element arithmetic: int wraps modulo 2^32 (no signed overflow), float and double are IEEE.
    static T Add(T a, T b)
    {
        if constexpr (std::is_integral<T>::value)
            return T(uint32(a) + uint32(b));
        else
            return a + b;
    }
    static T Sub(T a, T b)
    {
        if constexpr (std::is_integral<T>::value)
            return T(uint32(a) - uint32(b));
        else
            return a - b;
    }
    static T Mul(T a, T b)
    {
        if constexpr (std::is_integral<T>::value)
            return T(uint32(a) * uint32(b));
        else
            return a * b;
    }
    static T Neg(T a)
    {
        if constexpr (std::is_integral<T>::value)
            return T(0u - uint32(a));
        else
            return -a;
    }

private:
    static bool NonZero(const Vec4& v)
    {
        return !Tr::IsZero(v.x) && !Tr::IsZero(v.y) && !Tr::IsZero(v.z) && !Tr::IsZero(v.w);
    }
    static T ClampOne(T v, T lo, T hi) { return v < lo ? lo : (v > hi ? hi : v); }
};

extern template class Vec4<int32>;
extern template class Vec4<float>;
extern template class Vec4<double>;

} // namespace zp

#define ZP_MATH_VEC4_DONE

// The other 3-D types, then the members that need them all (see Detail/CrossOps.h).
#include "Platform/Math/Detail/CrossOps.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
