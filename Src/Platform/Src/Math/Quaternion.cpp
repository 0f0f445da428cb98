// The out-of-line members of Quat<T> and its interpolation, provided for int, float and double.

#include "Platform/Math/Quaternion.h"

#include <cmath>
#include <type_traits>

namespace zp {

namespace {

constexpr double KRadToDeg = 57.29577951308232;
constexpr double KHalfPi = 1.5707963267948966;

// Real number -> element type and back, by the element type's rule.
template <typename T> T R(double v)
{
    return MathDetail::Traits<T>::FromDouble(v);
}
template <typename T> double D(T v)
{
    return MathDetail::Traits<T>::ToDouble(v);
}

} // namespace

template <typename T> Quat<T>& Quat<T>::FromAxisAngle(double angle, const Vec3<T>& axis)
{
    const double half = angle * 0.5;
    const T s = R<T>(std::sin(half));
    Set(T(axis.x * s), T(axis.y * s), T(axis.z * s), R<T>(std::cos(half)));
    return *this;
}

template <typename T> Quat<T>& Quat<T>::FromEuler(const Vec3<T>& angles)
{
    // Half angles in T; float takes its sines and cosines in single precision.
    T c[3], s[3];
    const T half[3] = {R<T>(D(angles.x) * 0.5), R<T>(D(angles.y) * 0.5), R<T>(D(angles.z) * 0.5)};
    for (int i = 0; i < 3; ++i) {
        if constexpr (std::is_same<T, float>::value) {
            c[i] = std::cos(half[i]);
            s[i] = std::sin(half[i]);
        } else {
            c[i] = R<T>(std::cos(D(half[i])));
            s[i] = R<T>(std::sin(D(half[i])));
        }
    }
    const T cx = c[0], cy = c[1], cz = c[2], sx = s[0], sy = s[1], sz = s[2];
    Set(T(sx * cy * cz - cx * sy * sz), T(cx * sy * cz + sx * cy * sz),
        T(cx * cy * sz - sx * sy * cz), T(cx * cy * cz + sx * sy * sz));
    return *this;
}

template <typename T> Quat<T>& Quat<T>::FromMatrix(const Mat3<T>& matrix, bool rowVectors)
{
    // With rowVectors the matrix holds R^T: read its transpose.
    Mat3<T> m = matrix;
    if (rowVectors)
        m.Transpose();
    const T t = T(m(0, 0) + m(1, 1) + m(2, 2));
    if (t > T(0)) {
        const T r = R<T>(std::sqrt(D(T(t + T(1)))));
        const T s = R<T>(0.5 / D(r));
        Set(T((m(2, 1) - m(1, 2)) * s), T((m(0, 2) - m(2, 0)) * s), T((m(1, 0) - m(0, 1)) * s),
            R<T>(D(r) * 0.5));
        return *this;
    }
    uint32 i = m(0, 0) < m(1, 1) ? 1 : 0;
    if (m(2, 2) > m(i, i))
        i = 2;
    const uint32 j = (i + 1) % 3;
    const uint32 k = (j + 1) % 3;
    const T r = R<T>(std::sqrt(D(T(m(i, i) - m(j, j) - m(k, k) + T(1)))));
    const T s = R<T>(0.5 / D(r));
    T* q = &x;
    q[i] = R<T>(D(r) * 0.5);
    q[j] = T((m(i, j) + m(j, i)) * s);
    q[k] = T((m(i, k) + m(k, i)) * s);
    w = T((m(k, j) - m(j, k)) * s);
    return *this;
}

template <typename T>
Quat<T>& Quat<T>::FromAxes(const Vec3<T>& ax, const Vec3<T>& ay, const Vec3<T>& az, bool rowVectors)
{
    Mat3<T> m;
    if (rowVectors) {
        m.SetRow(0, ax);
        m.SetRow(1, ay);
        m.SetRow(2, az);
    } else {
        m.SetColumn(0, ax);
        m.SetColumn(1, ay);
        m.SetColumn(2, az);
    }
    return FromMatrix(m, rowVectors);
}

template <typename T> Quat<T>& Quat<T>::FromTwoVectors(const Vec3<T>& from, const Vec3<T>& to)
{
    Vec3<T> u = from, v = to;
    u.Normalize();
    v.Normalize();
    const Vec3<T> c = u.Cross(v);
    const T d = u.Dot(v);
    const double s2 = (D(d) + 1.0) * 2.0;
    // Opposite directions (d = -1, or just beyond through rounding) have no unique plane of
    // turning: the formula below would divide by zero. Any axis perpendicular to u gives the
    // shortest rotation, half a turn.
    const double kOpposite = std::is_same<T, float>::value ? 1e-6 : 1e-12;
    if (!(s2 > kOpposite)) {
        Vec3<T> axis = u.Cross(Vec3<T>::UnitX());
        if (axis.SquaredLength() == T(0) || (Tr::KFloating && D(axis.SquaredLength()) < kOpposite))
            axis = u.Cross(Vec3<T>::UnitY());
        axis.Normalize();
        Set(axis.x, axis.y, axis.z, T(0));
        return *this;
    }
    const T s = R<T>(std::sqrt(s2));
    Set(Tr::Div(c.x, s), Tr::Div(c.y, s), Tr::Div(c.z, s), R<T>(D(s) * 0.5));
    return *this;
}

template <typename T> T Quat<T>::GetRoll() const
{
    return R<T>(std::atan2(D(T(T(2) * (w * x + y * z))), D(T(w * w - x * x - y * y + z * z))));
}

template <typename T> T Quat<T>::GetPitch() const
{
    return R<T>(std::asin(D(T(T(2) * (w * y - z * x)))));
}

template <typename T> T Quat<T>::GetYaw() const
{
    return R<T>(std::atan2(D(T(T(2) * (x * y + w * z))), D(T(w * w + x * x - y * y - z * z))));
}

template <typename T> void Quat<T>::ToAngles(Vec3<T>& out) const
{
    // Computed in the element's own precision (float with single-precision constants).
    using F = typename std::conditional<std::is_same<T, float>::value, float, double>::type;
    const F fx = F(D(x)), fy = F(D(y)), fz = F(D(z)), fw = F(D(w));
    const F t = fx * fy + fz * fw;
    F b, h, a;
    if (t > F(0.499)) {
        b = F(0);
        h = F(2) * std::atan2(fx, fw);
        a = F(KHalfPi);
    } else if (t < F(-0.499)) {
        b = F(0);
        h = F(-2) * std::atan2(fx, fw);
        a = F(-KHalfPi);
    } else {
        b = std::atan2(F(2) * (fx * fw - fy * fz), F(1) - F(2) * fx * fx - F(2) * fz * fz);
        h = std::atan2(F(2) * (fy * fw - fx * fz), F(1) - F(2) * fy * fy - F(2) * fz * fz);
        a = std::asin(F(2) * t);
    }
    const double tiny = std::is_same<T, float>::value ? 1e-5 : 1e-9;
    auto degrees = [tiny](F angle) {
        double v = double(angle) * KRadToDeg;
        if (std::fabs(v) < tiny)
            v = 0.0;
        if (v < 0.0)
            v += 360.0;
        return R<T>(v);
    };
    out.Set(degrees(b), degrees(h), degrees(a));
}

template <typename T> void Quat<T>::ToAxisAngle(double& angle, Vec3<T>& axis) const
{
    // w is clamped for acos: a unit quaternion may carry |w| a rounding step above 1.
    double cw = D(w);
    cw = cw > 1.0 ? 1.0 : (cw < -1.0 ? -1.0 : cw);
    angle = 2.0 * std::acos(cw);
    const double dx = D(x), dy = D(y), dz = D(z);
    const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (n >= -1e-6 && n <= 1e-6) {
        angle = 0.0;
        axis.Set(T(0), T(0), T(1));
        return;
    }
    axis.Set(R<T>(dx / n), R<T>(dy / n), R<T>(dz / n));
    axis.Normalize();
}

template <typename T> void Quat<T>::ToMatrix(Mat3<T>& out, bool rowVectors) const
{
    const T one = T(1), two = T(2);
    out = Mat3<T>(T(one - two * y * y - two * z * z), T(two * x * y - two * w * z),
                  T(two * x * z + two * w * y), T(two * x * y + two * w * z),
                  T(one - two * x * x - two * z * z), T(two * y * z - two * w * x),
                  T(two * x * z - two * w * y), T(two * y * z + two * w * x),
                  T(one - two * x * x - two * y * y));
    if (rowVectors)
        out.Transpose();
}

template <typename T>
void Quat<T>::ToAxes(Vec3<T>& ax, Vec3<T>& ay, Vec3<T>& az, bool rowVectors) const
{
    Mat3<T> r;
    ToMatrix(r, false);
    if (rowVectors) {
        ax = r.GetRow(0);
        ay = r.GetRow(1);
        az = r.GetRow(2);
    } else {
        ax = r.GetColumn(0);
        ay = r.GetColumn(1);
        az = r.GetColumn(2);
    }
}

template <typename T> Vec3<T> Quat<T>::XAxis() const
{
    return Vec3<T>(T(T(1) - T(2) * y * y - T(2) * z * z), T(T(2) * x * y + T(2) * w * z),
                   T(T(2) * x * z - T(2) * w * y));
}

template <typename T> Vec3<T> Quat<T>::YAxis() const
{
    return Vec3<T>(T(T(2) * x * y - T(2) * w * z), T(T(1) - T(2) * x * x - T(2) * z * z),
                   T(T(2) * y * z + T(2) * w * x));
}

template <typename T> Vec3<T> Quat<T>::ZAxis() const
{
    return Vec3<T>(T(T(2) * x * z + T(2) * w * y), T(T(2) * y * z - T(2) * w * x),
                   T(T(1) - T(2) * x * x - T(2) * y * y));
}

template <typename T>
void Quat<T>::RotateVector(const Vec3<T>& v, Vec3<T>& out, bool rowVectors) const
{
    Mat3<T> r;
    ToMatrix(r, rowVectors);
    out = rowVectors ? v * r : r * v;
}

template <typename T>
void Quat<T>::RotateVector(const Vec4<T>& g, Vec4<T>& out, bool rowVectors) const
{
    Mat4<T> r;
    ToMatrix(r, rowVectors);
    out = rowVectors ? g * r : r * g;
}

template <typename T>
void Quat<T>::Lerp(float t, const Quat& a, const Quat& b, Quat& out, bool shortestPath)
{
    const Quat from = (shortestPath && a.Dot(b) < T(0)) ? -a : a;
    out = Quat(Vec4<T>(from) * R<T>(1.0 - double(t)) + Vec4<T>(b) * R<T>(t));
    out.Normalize();
}

template <typename T> Quat<T>& Quat<T>::Slerp(const Quat& a, const Quat& b, float t)
{
    float c = static_cast<float>(D(a.Dot(b)));
    Quat from = a;
    if (c < 0.0f) {
        from = -a;
        c = -c;
    }
    if (c > 0.999f) {
        // Nearly equal: blend and normalise (also keeps acos away from its domain edge).
        *this = Quat(Vec4<T>(from) * R<T>(1.0f - t) + Vec4<T>(b) * R<T>(t));
        this->Normalize();
        return *this;
    }
    const float theta = std::acos(c);
    Vec4<T> ortho = Vec4<T>(b) - Vec4<T>(from) * R<T>(c);
    ortho.Normalize();
    *this = Quat(Vec4<T>(from) * R<T>(std::cos(theta * t)) + ortho * R<T>(std::sin(theta * t)));
    return *this;
}

template <typename T>
void Quat<T>::Slerp(float t, const Quat& a, const Quat& b, Quat& out, bool shortestPath)
{
    // The dot product is clamped to [-1, 1]: rounding can push it just outside, where acos is NaN.
    double c = D(a.Dot(b));
    c = c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c);
    Quat from = a;
    double theta;
    if (c < 0.0 && shortestPath) {
        from = -a;
        theta = std::acos(-c);
    } else {
        theta = std::acos(c);
    }
    out = from;
    if (std::fabs(theta) < 0.001)
        return;
    const double s = std::sin(theta);
    if (std::fabs(s) < 1e-6) {
        // Opposite quaternions (theta near pi on the longer path): no unique great circle, and
        // the weights would divide by almost zero. Blend linearly and normalise instead.
        out = Quat(Vec4<T>(from) * R<T>(1.0 - double(t)) + Vec4<T>(b) * R<T>(t));
        out.Normalize();
        return;
    }
    const double td = t;
    out = Quat(Vec4<T>(from) * R<T>(std::sin((1.0 - td) * theta) / s) +
               Vec4<T>(b) * R<T>(std::sin(td * theta) / s));
}

template <typename T>
void Quat<T>::Squad(float t, const Quat& q0, const Quat& s0, const Quat& s1, const Quat& q1,
                    Quat& out, bool shortestPath)
{
    Quat keys, inner;
    Slerp(t, q0, q1, keys, shortestPath);
    Slerp(t, s0, s1, inner, false);
    Slerp(2.0f * t * (1.0f - t), keys, inner, out, false);
}

template class Quat<int32>;
template class Quat<float>;
template class Quat<double>;

} // namespace zp
