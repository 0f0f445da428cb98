// The out-of-line members of Mat4<T>, provided for int, float and double.

#include "Platform/Math/Matrices/Matrix4.h"

#include "Platform/Math/Quaternion.h"

#include <cmath>
#include <type_traits>
#include <utility>

namespace zp {

namespace {
constexpr double KDegToRad = 0.017453292519943295;
} // namespace

template <typename T> void Mat4<T>::GetRow(uint32 iRow, Vec4<T>& out) const
{
    if (iRow > 3) {
        ZP_MATH_ASSERT(false, "Mat4", T, "GetRow", "iRow < 4");
        return;
    }
    out.Set(m[4 * iRow], m[4 * iRow + 1], m[4 * iRow + 2], m[4 * iRow + 3]);
}

template <typename T> void Mat4<T>::SetRow(uint32 iRow, const Vec4<T>& v)
{
    if (iRow > 3) {
        ZP_MATH_ASSERT(false, "Mat4", T, "SetRow", "iRow < 4");
        return;
    }
    m[4 * iRow] = v.x;
    m[4 * iRow + 1] = v.y;
    m[4 * iRow + 2] = v.z;
    m[4 * iRow + 3] = v.w;
}

template <typename T> void Mat4<T>::GetColumn(uint32 iCol, Vec4<T>& out) const
{
    if (iCol > 3) {
        ZP_MATH_ASSERT(false, "Mat4", T, "GetColumn", "iCol < 4");
        return;
    }
    out.Set(m[iCol], m[4 + iCol], m[8 + iCol], m[12 + iCol]);
}

template <typename T> void Mat4<T>::SetColumn(uint32 iCol, const Vec4<T>& v)
{
    if (iCol > 3) {
        ZP_MATH_ASSERT(false, "Mat4", T, "SetColumn", "iCol < 4");
        return;
    }
    m[iCol] = v.x;
    m[4 + iCol] = v.y;
    m[8 + iCol] = v.z;
    m[12 + iCol] = v.w;
}

template <typename T> Vec3<T> Mat4<T>::TransformPoint(const Vec3<T>& p) const
{
    const T x = T(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3]);
    const T y = T(m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7]);
    const T z = T(m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
    const T w = T(m[12] * p.x + m[13] * p.y + m[14] * p.z + m[15]);
    return Vec3<T>(Tr::Div(x, w), Tr::Div(y, w), Tr::Div(z, w));
}

template <typename T> void Mat4<T>::Transpose()
{
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < r; ++c) {
            const T t = m[4 * r + c];
            m[4 * r + c] = m[4 * c + r];
            m[4 * c + r] = t;
        }
}

template <typename T> void Mat4<T>::GetMinor(uint32 row, uint32 col, Mat3<T>& out) const
{
    int k = 0;
    for (uint32 r = 0; r < 4; ++r) {
        if (r == row)
            continue;
        for (uint32 c = 0; c < 4; ++c)
            if (c != col && k < 9)
                out.m[k++] = m[4 * r + c];
    }
}

template <typename T> T Mat4<T>::Determinant() const
{
    T det = T(0);
    T sign = T(1);
    for (uint32 c = 0; c < 4; ++c) {
        Mat3<T> minor;
        GetMinor(0, c, minor);
        const T* a = minor.m;
        // The 3x3 rule over the minor: a0 (a4 a8 - a5 a7) - a1 (a3 a8 - a5 a6) + a2 (...).
        const T minorDet =
            T(a[0] * (a[4] * a[8] - a[5] * a[7]) - a[1] * (a[3] * a[8] - a[5] * a[6]) +
              a[2] * (a[3] * a[7] - a[4] * a[6]));
        det = T(det + minorDet * m[c] * sign);
        sign = T(-sign);
    }
    return det;
}

template <typename T> void Mat4<T>::SwapRows(uint32 i, uint32 j)
{
    if (i == j || i > 3 || j > 3)
        return;
    for (int c = 0; c < 4; ++c) {
        const T t = m[4 * i + c];
        m[4 * i + c] = m[4 * j + c];
        m[4 * j + c] = t;
    }
}

template <typename T> void Mat4<T>::AddRowMultiple(uint32 dst, uint32 src, T factor)
{
    if (dst > 3 || src > 3)
        return;
    for (int c = 0; c < 4; ++c)
        m[4 * dst + c] = T(m[4 * dst + c] + factor * m[4 * src + c]);
}

namespace {

// The inverse by cofactors (Laplace expansion over the 2x2 minors of rows 0-1 and 2-3), for
// floating types when Gauss-Jordan below would keep every pivot on the diagonal: then both give
// the same inverse up to rounding, and this one has no chain of dependent divisions (one
// reciprocal instead of four, the rest independent products). Gauss-Jordan's pivot at step i,
// with no row exchanged before, is D(i+1) / D(i), the ratio of leading principal minors, so it
// stays on the diagonal when |D(i+1)| >= epsilon |D(i)| for each i (D(0) = 1). False, with m
// untouched, when a pivot would be zero, below epsilon or NaN, or when the determinant's
// reciprocal is not finite; the caller then runs Gauss-Jordan for its exact behaviour.
template <typename T> bool InverseByCofactors(T* m, T epsilon)
{
    const T a0 = m[0] * m[5] - m[1] * m[4];
    const T a1 = m[0] * m[6] - m[2] * m[4];
    const T a2 = m[0] * m[7] - m[3] * m[4];
    const T a3 = m[1] * m[6] - m[2] * m[5];
    const T a4 = m[1] * m[7] - m[3] * m[5];
    const T a5 = m[2] * m[7] - m[3] * m[6];
    const T b0 = m[8] * m[13] - m[9] * m[12];
    const T b1 = m[8] * m[14] - m[10] * m[12];
    const T b2 = m[8] * m[15] - m[11] * m[12];
    const T b3 = m[9] * m[14] - m[10] * m[13];
    const T b4 = m[9] * m[15] - m[11] * m[13];
    const T b5 = m[10] * m[15] - m[11] * m[14];
    const T d1 = m[0];
    const T d2 = a0;
    const T d3 = m[8] * a3 - m[9] * a1 + m[10] * a0;
    const T det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // Written so that NaN fails every test.
    const bool diagonal = d1 != T(0) && d2 != T(0) && d3 != T(0) && det != T(0) &&
                          std::fabs(d1) >= epsilon && std::fabs(d2) >= epsilon * std::fabs(d1) &&
                          std::fabs(d3) >= epsilon * std::fabs(d2) &&
                          std::fabs(det) >= epsilon * std::fabs(d3);
    const T r = T(1) / det;
    if (!diagonal || !std::isfinite(r))
        return false;
    // Row by row as four-lane products (the arithmetic of each element is the plain one: no
    // fused operations, no reassociation). V: four T.
    typedef T V __attribute__((vector_size(4 * sizeof(T))));
    const V sb5 = {b5, b5, a5, a5}, sb4 = {b4, b4, a4, a4}, sb3 = {b3, b3, a3, a3};
    const V sb2 = {b2, b2, a2, a2}, sb1 = {b1, b1, a1, a1}, sb0 = {b0, b0, a0, a0};
    const V c0 = {m[4], -m[0], m[12], -m[8]}, c1 = {m[5], -m[1], m[13], -m[9]};
    const V c2 = {m[6], -m[2], m[14], -m[10]}, c3 = {m[7], -m[3], m[15], -m[11]};
    const V rows[4] = {
        c1 * sb5 - c2 * sb4 + c3 * sb3,
        -c0 * sb5 + c2 * sb2 - c3 * sb1,
        c0 * sb4 - c1 * sb2 + c3 * sb0,
        -c0 * sb3 + c1 * sb1 - c2 * sb0,
    };
    for (int i = 0; i < 4; ++i) {
        const V row = rows[i] * r;
        for (int j = 0; j < 4; ++j)
            m[4 * i + j] = row[j];
    }
    return true;
}

} // namespace

template <typename T> bool Mat4<T>::Inverse(T epsilon)
{
    if constexpr (std::is_floating_point<T>::value) {
        if (InverseByCofactors(m, epsilon))
            return true;
    }
    // Every row operation is applied to A (this) and to R (from the identity) alike; the loops
    // are written out on the 4x8 pair so that they inline, with the arithmetic of the row
    // operations unchanged: row d += f * row s, element by element in T.
    T* a = m;
    Mat4 r = Identity();
    T* b = r.m;
    auto addRow = [a, b](uint32 dst, uint32 src, T f) {
        for (uint32 c = 0; c < 4; ++c) {
            a[4 * dst + c] = T(a[4 * dst + c] + f * a[4 * src + c]);
            b[4 * dst + c] = T(b[4 * dst + c] + f * b[4 * src + c]);
        }
    };
    for (uint32 i = 0; i < 4; ++i) {
        // First adequate pivot; a NaN element also stops the scan (the negated test).
        uint32 p = i;
        while (p < 4 && Tr::Abs(a[4 * p + i]) < epsilon)
            ++p;
        if (p == 4) {
            ZP_MATH_ASSERT(false, "Mat4", T, "Inverse", "false");
            return false;
        }
        if (p != i)
            for (uint32 c = 0; c < 4; ++c) {
                std::swap(a[4 * i + c], a[4 * p + c]);
                std::swap(b[4 * i + c], b[4 * p + c]);
            }

        // row i += (1/p - 1) row i: divides the row by the pivot for floating types; for int the
        // truncated factor normalises only pivots of +-1.
        addRow(i, i, Tr::FromDouble(1.0 / Tr::ToDouble(a[4 * i + i]) - 1.0));
        for (uint32 k = i + 1; k < 4; ++k)
            addRow(k, i, T(-a[4 * k + i]));
    }
    for (int j = 3; j >= 1; --j)
        for (int l = j - 1; l >= 0; --l)
            addRow(uint32(l), uint32(j), T(-a[4 * l + j]));
    *this = r;
    return true;
}

template <typename T> void Mat4<T>::InverseRigid()
{
    std::swap(m[4], m[1]);
    std::swap(m[8], m[2]);
    std::swap(m[9], m[6]);
    const T t0 = m[3], t1 = m[7], t2 = m[11];
    m[3] = T(-(m[0] * t0 + m[1] * t1 + m[2] * t2));
    m[7] = T(-(m[4] * t0 + m[5] * t1 + m[6] * t2));
    m[11] = T(-(m[8] * t0 + m[9] * t1 + m[10] * t2));
}

template <typename T> Mat4<T>& Mat4<T>::Rotate(const Quat<T>& q, bool rowVectors)
{
    Mat4 rot;
    q.ToMatrix(rot, rowVectors);
    return MultiplyIn(rot, rowVectors);
}

template <typename T> Mat4<T>& Mat4<T>::Scale(const Vec3<T>& s, bool rowVectors)
{
    Mat4 x = Identity();
    x.m[0] = s.x;
    x.m[5] = s.y;
    x.m[10] = s.z;
    return MultiplyIn(x, rowVectors);
}

template <typename T> Mat4<T>& Mat4<T>::Translate(const Vec3<T>& t, bool rowVectors)
{
    Mat4 x = Identity();
    if (rowVectors) {
        x.m[12] = t.x;
        x.m[13] = t.y;
        x.m[14] = t.z;
    } else {
        x.m[3] = t.x;
        x.m[7] = t.y;
        x.m[11] = t.z;
    }
    return MultiplyIn(x, rowVectors);
}

template <typename T>
Mat4<T>& Mat4<T>::SetOrtho(T left, T right, T bottom, T top, T zNear, T zFar, bool rowVectors)
{
    const T w = T(right - left), h = T(top - bottom), d = T(zFar - zNear);
    *this = Zero();
    m[0] = Tr::Div(T(2), w);
    m[5] = Tr::Div(T(2), h);
    m[10] = Tr::Div(T(-2), d);
    m[15] = T(1);
    m[3] = T(-Tr::Div(T(right + left), w));
    m[7] = T(-Tr::Div(T(top + bottom), h));
    m[11] = T(-Tr::Div(T(zFar + zNear), d));
    return FinishProjection(rowVectors);
}

template <typename T>
Mat4<T>& Mat4<T>::SetFrustum(T left, T right, T bottom, T top, T zNear, T zFar, bool rowVectors)
{
    const T w = T(right - left), h = T(top - bottom), d = T(zFar - zNear);
    *this = Zero();
    m[0] = Tr::Div(T(T(2) * zNear), w);
    m[5] = Tr::Div(T(T(2) * zNear), h);
    m[2] = Tr::Div(T(right + left), w);
    m[6] = Tr::Div(T(top + bottom), h);
    m[10] = T(-Tr::Div(T(zFar + zNear), d));
    m[11] = Tr::Div(T(T(-2) * zFar * zNear), d);
    m[14] = T(-1);
    return FinishProjection(rowVectors);
}

template <typename T>
Mat4<T>& Mat4<T>::SetInfiniteFrustum(T left, T right, T bottom, T top, T zNear, bool rowVectors)
{
    // The near-scaled terms are formed in double over the differences in T and converted once.
    const double n = Tr::ToDouble(zNear);
    const T w = T(right - left), h = T(top - bottom);
    *this = Zero();
    m[0] = Tr::FromDouble(2.0 * n / Tr::ToDouble(w));
    m[5] = Tr::FromDouble(2.0 * n / Tr::ToDouble(h));
    m[2] = Tr::Div(T(right + left), w);
    m[6] = Tr::Div(T(top + bottom), h);
    m[10] = T(-1);
    m[11] = Tr::FromDouble(-2.0 * n);
    m[14] = T(-1);
    return FinishProjection(rowVectors);
}

template <typename T>
Mat4<T>& Mat4<T>::SetPerspective(T fovY, T aspect, T zNear, T zFar, bool rowVectors)
{
    const double y = std::tan(Tr::ToDouble(fovY) * 0.5 * KDegToRad) * Tr::ToDouble(zNear);
    const double x = Tr::ToDouble(aspect) * y;
    const T top = Tr::FromDouble(y), right = Tr::FromDouble(x);
    return SetFrustum(T(-right), right, T(-top), top, zNear, zFar, rowVectors);
}

template <typename T>
Mat4<T>& Mat4<T>::SetPerspectiveAngles(T up, T down, T left, T right, T zNear, T zFar,
                                       bool rowVectors)
{
    const double n = Tr::ToDouble(zNear);
    const T t = Tr::FromDouble(std::tan(Tr::ToDouble(up) * KDegToRad) * n);
    const T b = T(-Tr::FromDouble(std::tan(Tr::ToDouble(down) * KDegToRad) * n));
    const T l = T(-Tr::FromDouble(std::tan(Tr::ToDouble(left) * KDegToRad) * n));
    const T r = Tr::FromDouble(std::tan(Tr::ToDouble(right) * KDegToRad) * n);
    return SetFrustum(l, r, b, t, zNear, zFar, rowVectors);
}

template class Mat4<int32>;
template class Mat4<float>;
template class Mat4<double>;

} // namespace zp
