#pragma once

// Mat4<T>: 4x4 matrix for int, float and double. Sixteen elements row after row (element (r, c)
// at 4r + c); the product is (A B)[r][c] = sum over k of A[r][k] B[k][c], summed left to right.
//
// Two vector conventions, chosen per call by rowVectors:
//   false: column vectors, v' = M v, translation in column 3 (elements 3, 7, 11); a new
//          transform X is multiplied in on the right, M <- M X, so X acts on the vector first.
//   true:  row vectors, v' = v M, translation in row 3 (elements 12, 13, 14); X is multiplied in
//          on the left, M <- X M, again acting first. Such a matrix is the transpose of the false
//          one, so its storage order is the column-major layout OpenGL takes (GetData as is).
// Plain value, no allocation, no locks.

#include "Platform/Math/Detail/Forward.h"
#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"
#include "Platform/Types.h"

namespace zp {

template <typename T> class Mat4
{
    using Tr = MathDetail::Traits<T>;

public:
    T m[16] = {};

    constexpr Mat4() = default;
    constexpr Mat4(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22,
                   T m23, T m30, T m31, T m32, T m33)
        : m{m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33}
    {
    }
    explicit Mat4(const T* values) { *this = values; }
    explicit Mat4(const Mat3<T>& m3) { *this = m3; }

    Mat4& operator=(const T* values)
    {
        for (int i = 0; i < 16; ++i)
            m[i] = values[i];
        return *this;
    }
    Mat4& operator=(const Mat3<T>& m3)
    {
        *this = Mat4(m3.m[0], m3.m[1], m3.m[2], 0, m3.m[3], m3.m[4], m3.m[5], 0, m3.m[6], m3.m[7],
                     m3.m[8], 0, 0, 0, 0, 1);
        return *this;
    }
    // A filled matrix, not a diagonal one.
    Mat4& operator=(T s)
    {
        for (T& e : m)
            e = s;
        return *this;
    }
    void Set(T m00, T m01, T m02, T m03, T m10, T m11, T m12, T m13, T m20, T m21, T m22, T m23,
             T m30, T m31, T m32, T m33)
    {
        *this =
            Mat4(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
    }
    void SetIdentity() { *this = Identity(); }
    static constexpr Mat4 Identity()
    {
        return Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    static constexpr Mat4 Zero() { return Mat4(); }

    T* GetData() { return m; }
    const T* GetData() const { return m; }
    T* operator[](uint32 r) { return m + 4 * r; }
    const T* operator[](uint32 r) const { return m + 4 * r; }
    T& operator()(uint32 r, uint32 c) { return m[4 * r + c]; }
    const T& operator()(uint32 r, uint32 c) const { return m[4 * r + c]; }

    // Out-of-range indices assert and touch nothing (out keeps its value).
    void GetRow(uint32 iRow, Vec4<T>& out) const;
    void SetRow(uint32 iRow, const Vec4<T>& v);
    void GetColumn(uint32 iCol, Vec4<T>& out) const;
    void SetColumn(uint32 iCol, const Vec4<T>& v);

    bool operator==(const Mat4& b) const
    {
        for (int i = 0; i < 16; ++i)
            if (!(m[i] == b.m[i]))
                return false;
        return true;
    }
    bool operator!=(const Mat4& b) const { return !(*this == b); }

    Mat4 operator+(const Mat4& b) const
    {
        return Zip(b, [](T x, T y) { return T(x + y); });
    }
    Mat4 operator-(const Mat4& b) const
    {
        return Zip(b, [](T x, T y) { return T(x - y); });
    }
    Mat4 operator+(T s) const
    {
        return Map([s](T e) { return T(e + s); });
    }
    Mat4 operator-(T s) const
    {
        return Map([s](T e) { return T(e - s); });
    }
    Mat4 operator-() const
    {
        return Map([](T e) { return T(-e); });
    }
    Mat4 operator*(T s) const
    {
        return Map([s](T e) { return T(e * s); });
    }
    Mat4 operator*(const Mat4& b) const { return Multiply(*this, b); }
    Vec4<T> operator*(const Vec4<T>& v) const
    {
        return Vec4<T>(RowDot(0, v), RowDot(1, v), RowDot(2, v), RowDot(3, v));
    }
    // M (x, y, z, 1) divided by its fourth component (integer division truncates; w = 0 gives 0
    // for int, infinities or NaN for float and double).
    Vec3<T> operator*(const Vec3<T>& p) const { return TransformPoint(p); }
    Vec3<T> TransformPoint(const Vec3<T>& p) const;

    static Mat4 Multiply(const Mat4& a, const Mat4& b)
    {
        Mat4 r;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                r.m[4 * i + j] = T(a.m[4 * i] * b.m[j] + a.m[4 * i + 1] * b.m[4 + j] +
                                   a.m[4 * i + 2] * b.m[8 + j] + a.m[4 * i + 3] * b.m[12 + j]);
        return r;
    }

    Mat4& operator+=(const Mat4& b) { return *this = *this + b; }
    Mat4& operator-=(const Mat4& b) { return *this = *this - b; }
    Mat4& operator+=(T s) { return *this = *this + s; }
    Mat4& operator-=(T s) { return *this = *this - s; }
    Mat4& operator*=(T s) { return *this = *this * s; }
    // Formed in a temporary: also A *= A gives A A.
    Mat4& operator*=(const Mat4& b) { return *this = Multiply(*this, b); }

    // v becomes M v; all four components are read first.
    void Transform(Vec4<T>& v) const { v = *this * v; }

    void Transpose();
    void Transpose(Mat4& out) const
    {
        out = *this;
        out.Transpose();
    }
    T Determinant() const;
    void GetMinor(uint32 row, uint32 col, Mat3<T>& out) const;
    void SwapRows(uint32 i, uint32 j);
    void AddRowMultiple(uint32 dst, uint32 src, T factor);

    // Gauss-Jordan with the first pivot whose magnitude reaches epsilon (not the largest).
    // False, with the "false" assertion, when a column has none; the matrix is then left partly
    // reduced. With epsilon <= 0 a zero pivot is accepted: floating types fill the result with
    // infinities or NaN, int multiplies by a saturated factor (defined, wrapping).
    bool Inverse(T epsilon);
    bool Inverse(Mat4& out, T epsilon) const
    {
        out = *this;
        return out.Inverse(epsilon);
    }
    // For [R t; 0 0 0 1] with R orthonormal, column-vector convention: [R^T  -R^T t].
    void InverseRigid();
    void InverseRigid(Mat4& out) const
    {
        out = *this;
        out.InverseRigid();
    }

    // Builders: multiply a transform in (acting on the vector before what the matrix held).
    Mat4& Rotate(const Quat<T>& q, bool rowVectors);
    Mat4& Scale(const Vec3<T>& s, bool rowVectors);
    Mat4& Translate(const Vec3<T>& t, bool rowVectors);
    // Projections: overwrite the matrix (the transpose of the column form for rowVectors).
    // Angles in degrees. Integer forms divide with truncation; a zero span gives 0, no trap.
    Mat4& SetOrtho(T left, T right, T bottom, T top, T zNear, T zFar, bool rowVectors);
    Mat4& SetFrustum(T left, T right, T bottom, T top, T zNear, T zFar, bool rowVectors);
    Mat4& SetInfiniteFrustum(T left, T right, T bottom, T top, T zNear, bool rowVectors);
    Mat4& SetPerspective(T fovY, T aspect, T zNear, T zFar, bool rowVectors);
    Mat4& SetPerspectiveAngles(T up, T down, T left, T right, T zNear, T zFar, bool rowVectors);

private:
    T RowDot(int r, const Vec4<T>& v) const
    {
        return T(m[4 * r] * v.x + m[4 * r + 1] * v.y + m[4 * r + 2] * v.z + m[4 * r + 3] * v.w);
    }
    // Multiplies x in on the chosen side: x M for row vectors, M x for column vectors.
    Mat4& MultiplyIn(const Mat4& x, bool rowVectors)
    {
        *this = rowVectors ? Multiply(x, *this) : Multiply(*this, x);
        return *this;
    }
    Mat4& FinishProjection(bool rowVectors)
    {
        if (rowVectors)
            Transpose();
        return *this;
    }
    template <typename F> Mat4 Map(F f) const
    {
        Mat4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = f(m[i]);
        return r;
    }
    template <typename F> Mat4 Zip(const Mat4& b, F f) const
    {
        Mat4 r;
        for (int i = 0; i < 16; ++i)
            r.m[i] = f(m[i], b.m[i]);
        return r;
    }
};

extern template class Mat4<int32>;
extern template class Mat4<float>;
extern template class Mat4<double>;

} // namespace zp

#define ZP_MATH_MAT4_DONE

// The other 3-D types, then the members that need them all (see Detail/CrossOps.h).
#include "Platform/Math/Detail/CrossOps.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"
