#pragma once

// Quat<T>: the rotation type of 3-D work, for int, float and double. Four components x, y, z, w
// (vector part, then scalar part) on top of Vec4<T>, whose sums, scaling, dot product and
// normalisation it uses. A rotation by theta about the unit axis a is
// (a sin(theta/2), cos(theta/2)); vectors are columns and q rotates v to R(q) v, with
//
//        | 1 - 2y² - 2z²   2xy - 2wz       2xz + 2wy     |
//   R =  | 2xy + 2wz       1 - 2x² - 2z²   2yz - 2wx     |
//        | 2xz - 2wy       2yz + 2wx       1 - 2x² - 2y² |
//
// Operations taking rowVectors use R^T where this gives R. The Hamilton product q p rotates by p
// first. int truncates every real intermediate, so only components -1, 0, 1 behave usefully.
// No input is validated: a quaternion that is not of unit length rotates and scales.

#include "Platform/Math/Detail/Forward.h"
#include "Platform/Math/Detail/MathTraits.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"
#include "Platform/Types.h"

#include <cmath>

namespace zp {

template <typename T> class Quat : public Vec4<T>
{
    using Tr = MathDetail::Traits<T>;
    using Base = Vec4<T>;

public:
    using Base::w;
    using Base::x;
    using Base::y;
    using Base::z;

    constexpr Quat() : Base(T(0), T(0), T(0), T(1)) {}
    constexpr Quat(T ax, T ay, T az, T aw) : Base(ax, ay, az, aw) {}
    explicit constexpr Quat(const Vec4<T>& g) : Base(g) {}

    Quat& operator=(const Vec4<T>& g)
    {
        Base::operator=(g);
        return *this;
    }
    // Only the vector part is replaced; w stays.
    Quat& operator=(const Vec3<T>& v)
    {
        x = v.x;
        y = v.y;
        z = v.z;
        return *this;
    }
    void Set(T ax, T ay, T az, T aw) { Base::Set(ax, ay, az, aw); }
    void operator()(T ax, T ay, T az, T aw) { Base::Set(ax, ay, az, aw); }

    // Hamilton product, this on the left.
    Quat operator*(const Quat& p) const
    {
        return Quat(
            T(w * p.x + x * p.w + y * p.z - z * p.y), T(w * p.y - x * p.z + y * p.w + z * p.x),
            T(w * p.z + x * p.y - y * p.x + z * p.w), T(w * p.w - x * p.x - y * p.y - z * p.z));
    }
    Quat& operator*=(const Quat& p) { return *this = *this * p; }
    Quat operator*(T s) const { return Quat(Base::operator*(s)); }
    Quat& operator*=(T s) { return *this = *this * s; }
    Vec3<T> operator*(const Vec3<T>& v) const
    {
        Vec3<T> out;
        RotateVector(v, out, false);
        return out;
    }
    Quat operator-() const { return Quat(Base::operator-()); }

    Quat& AppendRotation(double angle, const Vec3<T>& axis)
    {
        Quat r;
        r.FromAxisAngle(angle, axis);
        return *this *= r;
    }
    Quat Conjugate() const { return Quat(T(-x), T(-y), T(-z), w); }
    static Quat Conjugate(const Quat& q) { return q.Conjugate(); }
    // The conjugate divided by q.q (the zero quaternion asserts and gives (0, 0, 0, 0)).
    Quat Inverse() const { return Quat(Vec4<T>(Conjugate()) / this->Dot(*this)); }
    static constexpr Quat Identity() { return Quat(); }

    static double Cos(int32 angle) { return std::cos(static_cast<double>(angle)); }
    static double Sin(int32 angle) { return std::sin(static_cast<double>(angle)); }

    Quat& FromAxisAngle(double angle, const Vec3<T>& axis);
    Quat& FromEuler(const Vec3<T>& angles);
    Quat& FromMatrix(const Mat3<T>& m, bool rowVectors);
    Quat& FromMatrix(const Mat4<T>& m, bool rowVectors)
    {
        return FromMatrix(Mat3<T>(m), rowVectors);
    }
    Quat& FromAxes(const Vec3<T>& ax, const Vec3<T>& ay, const Vec3<T>& az, bool rowVectors);
    Quat& FromAxes(const Vec3<T>* axes) { return FromAxes(axes[0], axes[1], axes[2], false); }
    // The shortest rotation taking the direction of u to that of v; opposite vectors give the
    // half turn about an axis perpendicular to u.
    Quat& FromTwoVectors(const Vec3<T>& u, const Vec3<T>& v);

    T GetRoll() const;
    T GetPitch() const;
    T GetYaw() const;
    // Angles about x, y and z in degrees, each in [0, 360).
    void ToAngles(Vec3<T>& out) const;
    void ToAxisAngle(double& angle, Vec3<T>& axis) const;

    void ToMatrix(Mat3<T>& out, bool rowVectors) const;
    void ToMatrix(Mat4<T>& out, bool rowVectors) const
    {
        Mat3<T> r;
        ToMatrix(r, rowVectors);
        out = r;
    }
    // The name the 4x4 builders use for the same conversion.
    void ToMat4(Mat4<T>& out, bool rowVectors) const { ToMatrix(out, rowVectors); }
    void ToAxes(Vec3<T>& ax, Vec3<T>& ay, Vec3<T>& az, bool rowVectors) const;
    void ToAxes(Mat3<T>& out) const { ToMatrix(out, true); }
    Vec3<T> XAxis() const;
    Vec3<T> YAxis() const;
    Vec3<T> ZAxis() const;

    void RotateVector(const Vec3<T>& v, Vec3<T>& out, bool rowVectors) const;
    void RotateVector(const Vec4<T>& g, Vec4<T>& out, bool rowVectors) const;

    // Interpolation; t = 0 gives a, t = 1 gives b.
    static void Lerp(float t, const Quat& a, const Quat& b, Quat& out, bool shortestPath);
    // Camera form: single-precision angles, always the shorter path.
    Quat& Slerp(const Quat& a, const Quat& b, float t);
    // Double-precision angles; without shortestPath a negative dot takes the longer path.
    static void Slerp(float t, const Quat& a, const Quat& b, Quat& out, bool shortestPath);
    static void Squad(float t, const Quat& q0, const Quat& s0, const Quat& s1, const Quat& q1,
                      Quat& out, bool shortestPath);
};

extern template class Quat<int32>;
extern template class Quat<float>;
extern template class Quat<double>;

} // namespace zp

#define ZP_MATH_QUAT_DONE

// The other 3-D types, then the members that need them all (see Detail/CrossOps.h).
#include "Platform/Math/Detail/CrossOps.h"
#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"
