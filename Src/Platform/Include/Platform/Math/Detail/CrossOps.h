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
    const T* a = m.m;
    return Vec4(T(x * a[0] + y * a[4] + z * a[8] + w * a[12]),
                T(x * a[1] + y * a[5] + z * a[9] + w * a[13]),
                T(x * a[2] + y * a[6] + z * a[10] + w * a[14]),
                T(x * a[3] + y * a[7] + z * a[11] + w * a[15]));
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
