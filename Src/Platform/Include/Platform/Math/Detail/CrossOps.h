// Members of Vec3, Vec4 and Mat3 that need the other 3-D types. Each of the five headers
// defines its class, marks it done and includes this file at its end; the members below are
// defined once, by whichever inclusion first finds all five classes complete. (No include guard
// on purpose: the earlier inclusions must pass through.)

#if defined(ZP_MATH_VEC3_DONE) && defined(ZP_MATH_VEC4_DONE) && defined(ZP_MATH_MAT3_DONE) &&      \
    defined(ZP_MATH_MAT4_DONE) && defined(ZP_MATH_QUAT_DONE) && !defined(ZP_MATH_CROSSOPS_DONE)
#define ZP_MATH_CROSSOPS_DONE

namespace zp {

template <typename T> Vec3<T> Vec3<T>::operator*(const Mat3<T>& m) const
{
    return Vec3(T(x * m.m[0] + y * m.m[3] + z * m.m[6]), T(x * m.m[1] + y * m.m[4] + z * m.m[7]),
                T(x * m.m[2] + y * m.m[5] + z * m.m[8]));
}

template <typename T> void Vec3<T>::Transform(const Mat3<T>& m, bool rowVectors)
{
    if (rowVectors)
        *this = *this * m;
    else
        m.Transform(*this);
}

template <typename T> void Vec3<T>::Rotate(const Quat<T>& q)
{
    const Vec3 v = *this;
    q.RotateVector(v, *this, false);
}

template <typename T> Vec4<T> Vec4<T>::operator*(const Mat4<T>& m) const
{
    // Products first, then the sums left to right: ((x M0 + y M1) + z M2) + w M3, per column.
    const T* a = m.m;
    Vec4 r;
    for (uint32 k = 0; k < 4; ++k)
        r[k] = Add(Add(Add(Mul(x, a[k]), Mul(y, a[4 + k])), Mul(z, a[8 + k])), Mul(w, a[12 + k]));
    return r;
}

template <typename T> void Vec4<T>::Transform(const Mat4<T>& m, bool rowVectors)
{
    if (rowVectors)
        *this = *this * m;
    else
        m.Transform(*this);
}

template <typename T> void Vec4<T>::Rotate(const Quat<T>& q, bool rowVectors)
{
    const Vec4 g = *this;
    q.RotateVector(g, *this, rowVectors);
}

template <typename T> Mat3<T>& Mat3<T>::operator=(const Mat4<T>& m4)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * r + c] = m4.m[4 * r + c];
    return *this;
}

template <typename T> Mat3<T>& Mat3<T>::FromQuat(const Quat<T>& q, bool rowVectors)
{
    q.ToMatrix(*this, rowVectors);
    return *this;
}

} // namespace zp

#endif
