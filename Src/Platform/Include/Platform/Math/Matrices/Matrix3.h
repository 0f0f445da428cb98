#pragma once

// Mat3<T>: 3x3 matrix for int, float and double, nine elements row after row (element (r, c) at
// 3r + c), applied to column vectors. The rotation part of 3-D transforms. Plain value, no locks.

#include "Platform/Math/Detail/Forward.h"
#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Types.h"

namespace zp {

template <typename T> class Mat3
{
    using Tr = MathDetail::Traits<T>;

public:
    T m[9] = {};

    constexpr Mat3() = default;
    constexpr Mat3(T a0, T a1, T a2, T a3, T a4, T a5, T a6, T a7, T a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }
    explicit Mat3(const Mat4<T>& m4) { *this = m4; }

    Mat3& operator=(const Mat4<T>& m4);
    Mat3& operator=(const T* values)
    {
        for (int i = 0; i < 9; ++i)
            m[i] = values[i];
        return *this;
    }
    Mat3& operator=(T s)
    {
        for (T& e : m)
            e = s;
        return *this;
    }

    bool operator==(const Mat3& n) const
    {
        for (int i = 0; i < 9; ++i)
            if (!(m[i] == n.m[i]))
                return false;
        return true;
    }
    bool operator!=(const Mat3& n) const { return !(*this == n); }

    // Row r (unchecked).
    T* operator[](uint32 r) { return m + 3 * r; }
    const T* operator[](uint32 r) const { return m + 3 * r; }
    T& operator()(uint32 r, uint32 c) { return m[3 * r + c]; }
    const T& operator()(uint32 r, uint32 c) const { return m[3 * r + c]; }

    Mat3 operator*(const Mat3& n) const
    {
        Mat3 p;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.m[3 * r + c] =
                    T(m[3 * r] * n.m[c] + m[3 * r + 1] * n.m[3 + c] + m[3 * r + 2] * n.m[6 + c]);
        return p;
    }
    Mat3 operator*(T s) const
    {
        return Map([s](T e) { return T(e * s); });
    }
    Vec3<T> operator*(const Vec3<T>& v) const
    {
        return Vec3<T>(T(m[0] * v.x + m[1] * v.y + m[2] * v.z),
                       T(m[3] * v.x + m[4] * v.y + m[5] * v.z),
                       T(m[6] * v.x + m[7] * v.y + m[8] * v.z));
    }
    Mat3 operator+(const Mat3& n) const
    {
        return Zip(n, [](T a, T b) { return T(a + b); });
    }
    Mat3 operator-(const Mat3& n) const
    {
        return Zip(n, [](T a, T b) { return T(a - b); });
    }
    Mat3 operator+(T s) const
    {
        return Map([s](T e) { return T(e + s); });
    }
    Mat3 operator-(T s) const
    {
        return Map([s](T e) { return T(e - s); });
    }
    Mat3 operator-() const
    {
        return Map([](T e) { return T(-e); });
    }

    // Reads this matrix from a copy, so the result is this x n.
    Mat3& operator*=(const Mat3& n) { return *this = *this * n; }
    Mat3& operator*=(T s) { return *this = *this * s; }
    Mat3& operator+=(T s) { return *this = *this + s; }
    Mat3& operator-=(T s) { return *this = *this - s; }
    Mat3& operator+=(const Mat3& n) { return *this = *this + n; }
    Mat3& operator-=(const Mat3& n) { return *this = *this - n; }

    Mat3& FromQuat(const Quat<T>& q, bool rowVectors);

    T* GetData() { return m; }
    const T* GetData() const { return m; }

    // Expansion along the first row, in T.
    T Determinant() const
    {
        return T(m[0] * (m[4] * m[8] - m[7] * m[5]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
                 m[2] * (m[7] * m[3] - m[4] * m[6]));
    }

    // Out-of-range indices assert and give (0, 0, 0) or change nothing.
    Vec3<T> GetRow(uint32 iRow) const
    {
        if (iRow >= 3) {
            ZP_MATH_ASSERT(false, "Mat3", T, "GetRow", "iRow < 3");
            return Vec3<T>();
        }
        return Vec3<T>(m[3 * iRow], m[3 * iRow + 1], m[3 * iRow + 2]);
    }
    Vec3<T> GetColumn(uint32 iCol) const
    {
        if (iCol >= 3) {
            ZP_MATH_ASSERT(false, "Mat3", T, "GetColumn", "iCol < 3");
            return Vec3<T>();
        }
        return Vec3<T>(m[iCol], m[3 + iCol], m[6 + iCol]);
    }
    void SetRow(uint32 iRow, const Vec3<T>& v)
    {
        if (iRow >= 3) {
            ZP_MATH_ASSERT(false, "Mat3", T, "SetRow", "iRow < 3");
            return;
        }
        m[3 * iRow] = v.x;
        m[3 * iRow + 1] = v.y;
        m[3 * iRow + 2] = v.z;
    }
    void SetColumn(uint32 iCol, const Vec3<T>& v)
    {
        if (iCol >= 3) {
            ZP_MATH_ASSERT(false, "Mat3", T, "SetColumn", "iCol < 3");
            return;
        }
        m[iCol] = v.x;
        m[3 + iCol] = v.y;
        m[6 + iCol] = v.z;
    }

    static constexpr Mat3 Identity() { return Mat3(1, 0, 0, 0, 1, 0, 0, 0, 1); }
    void SetIdentity() { *this = Identity(); }
    static constexpr Mat3 Zero() { return Mat3(); }

    // Fails (false) when |det| <= epsilon; a failed Invert leaves the matrix unchanged, a failed
    // GetInverse leaves the unscaled adjugate in out.
    bool Invert(T epsilon)
    {
        Mat3 inv;
        if (!GetInverse(inv, epsilon))
            return false;
        *this = inv;
        return true;
    }
    bool GetInverse(Mat3& out, T epsilon) const;

    void Transform(Vec3<T>& v) const { v = *this * v; }
    void Transpose()
    {
        Swap(m[1], m[3]);
        Swap(m[2], m[6]);
        Swap(m[5], m[7]);
    }
    void GetTransposed(Mat3& out) const
    {
        out = *this;
        out.Transpose();
    }

private:
    template <typename F> Mat3 Map(F f) const
    {
        Mat3 r;
        for (int i = 0; i < 9; ++i)
            r.m[i] = f(m[i]);
        return r;
    }
    template <typename F> Mat3 Zip(const Mat3& n, F f) const
    {
        Mat3 r;
        for (int i = 0; i < 9; ++i)
            r.m[i] = f(m[i], n.m[i]);
        return r;
    }
    static void Swap(T& a, T& b)
    {
        const T t = a;
        a = b;
        b = t;
    }
};

template <typename T> bool Mat3<T>::GetInverse(Mat3& out, T epsilon) const
{
    // Adjugate (transposed cofactors) in T, then the determinant from its first column.
    const Mat3 src = *this; // out may be this matrix
    const T* a = src.m;
    T* A = out.m;
    A[0] = T(a[4] * a[8] - a[7] * a[5]);
    A[1] = T(a[7] * a[2] - a[8] * a[1]);
    A[2] = T(a[5] * a[1] - a[4] * a[2]);
    A[3] = T(a[5] * a[6] - a[8] * a[3]);
    A[4] = T(a[0] * a[8] - a[6] * a[2]);
    A[5] = T(a[3] * a[2] - a[5] * a[0]);
    A[6] = T(a[7] * a[3] - a[4] * a[6]);
    A[7] = T(a[6] * a[1] - a[7] * a[0]);
    A[8] = T(a[4] * a[0] - a[3] * a[1]);
    const T d = T(A[0] * a[0] + A[3] * a[1] + A[6] * a[2]);
    if (epsilon >= Tr::Abs(d))
        return false;
    const double r = 1.0 / Tr::ToDouble(d);
    for (int i = 0; i < 9; ++i)
        A[i] = Tr::FromDouble(Tr::ToDouble(A[i]) * r);
    return true;
}

extern template class Mat3<int32>;
extern template class Mat3<float>;
extern template class Mat3<double>;

} // namespace zp

#define ZP_MATH_MAT3_DONE

// The other 3-D types, then the members that need them all (see Detail/CrossOps.h).
#include "Platform/Math/Detail/CrossOps.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"
