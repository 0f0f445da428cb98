// Quat for int, float and double: construction, conversions and products (the Hamilton
// product and rotation matrices against Eigen), and interpolation.

#include "MathTestSupport.h"

#include "Platform/Math/Quaternion.h"

#include <Eigen/Geometry>

#include <cmath>
#include <random>

using namespace zp;

namespace {

constexpr double KPi = 3.141592653589793;

template <typename T> void ExpectNear(const Vec3<T>& v, double x, double y, double z, double tol)
{
    EXPECT_NEAR(double(v.x), x, tol);
    EXPECT_NEAR(double(v.y), y, tol);
    EXPECT_NEAR(double(v.z), z, tol);
}

template <typename T>
void ExpectNear(const Quat<T>& q, double x, double y, double z, double w, double tol)
{
    EXPECT_NEAR(double(q.x), x, tol);
    EXPECT_NEAR(double(q.y), y, tol);
    EXPECT_NEAR(double(q.z), z, tol);
    EXPECT_NEAR(double(q.w), w, tol);
}

template <typename T> bool SameRotation(const Quat<T>& a, const Quat<T>& b, double tol)
{
    const double d = std::fabs(double(a.Dot(b)));
    return std::fabs(d - 1.0) < tol;
}

template <typename T> Quat<T> RandomUnit(std::mt19937& rng)
{
    std::normal_distribution<double> n;
    Quat<double> q(n(rng), n(rng), n(rng), n(rng));
    q.Normalize();
    return Quat<T>(T(q.x), T(q.y), T(q.z), T(q.w));
}

} // namespace

template <typename T> class QuatFloating : public ::testing::Test
{
protected:
    static double Tol() { return std::is_same<T, float>::value ? 2e-6 : 1e-12; }
};
using FloatingTypes = ::testing::Types<float, double>;
TYPED_TEST_SUITE(QuatFloating, FloatingTypes);

TYPED_TEST(QuatFloating, IdentityAndQuarterTurns)
{
    using T = TypeParam;
    const double tol = this->Tol();
    const Quat<T> id;
    EXPECT_EQ(id, Quat<T>(0, 0, 0, 1));
    EXPECT_EQ(id * Vec3<T>(1, 2, 3), Vec3<T>(1, 2, 3));
    Vec3<T> angles;
    id.ToAngles(angles);
    EXPECT_EQ(angles, Vec3<T>(0, 0, 0));
    double angle = -1;
    Vec3<T> axis;
    id.ToAxisAngle(angle, axis);
    EXPECT_EQ(angle, 0.0);
    EXPECT_EQ(axis, Vec3<T>(0, 0, 1));

    Quat<T> z;
    z.FromAxisAngle(KPi / 2, Vec3<T>(0, 0, 1));
    ExpectNear(z, 0, 0, std::sqrt(0.5), std::sqrt(0.5), tol);
    Vec3<T> out;
    z.RotateVector(Vec3<T>(1, 0, 0), out, false);
    ExpectNear(out, 0, 1, 0, tol);
    z.RotateVector(Vec3<T>(1, 0, 0), out, true);
    ExpectNear(out, 0, 1, 0, tol);
    Vec4<T> g;
    z.RotateVector(Vec4<T>(1, 0, 0, 7), g, true);
    EXPECT_NEAR(double(g.y), 1, tol);
    EXPECT_EQ(g.w, T(7));
    EXPECT_NEAR(double(z.GetYaw()), KPi / 2, tol);
    z.ToAngles(angles);
    ExpectNear(angles, 0, 0, 90, 1e-4);

    Quat<T> y, x;
    y.FromAxisAngle(KPi / 2, Vec3<T>(0, 1, 0));
    y.ToAngles(angles);
    ExpectNear(angles, 0, 90, 0, 1e-4);
    x.FromAxisAngle(-KPi / 2, Vec3<T>(1, 0, 0));
    x.ToAngles(angles);
    ExpectNear(angles, 270, 0, 0, 1e-4);

    Quat<T> e;
    e.FromEuler(Vec3<T>(0, 0, T(KPi / 2)));
    ExpectNear(e, 0, 0, std::sqrt(0.5), std::sqrt(0.5), tol);
    // FromEuler(a, b, c) = qz(c) qy(b) qx(a), and the angle getters give them back.
    const T a = T(0.3), b = T(-0.4), c = T(1.1);
    Quat<T> qx, qy, qz;
    qx.FromAxisAngle(a, Vec3<T>::UnitX());
    qy.FromAxisAngle(b, Vec3<T>::UnitY());
    qz.FromAxisAngle(c, Vec3<T>::UnitZ());
    e.FromEuler(Vec3<T>(a, b, c));
    const Quat<T> composed = qz * qy * qx;
    ExpectNear(e, composed.x, composed.y, composed.z, composed.w, 10 * tol);
    EXPECT_NEAR(double(e.GetRoll()), double(a), 10 * tol);
    EXPECT_NEAR(double(e.GetPitch()), double(b), 10 * tol);
    EXPECT_NEAR(double(e.GetYaw()), double(c), 10 * tol);

    EXPECT_EQ(Quat<T>(1, 2, 3, 4).Conjugate(), Quat<T>(-1, -2, -3, 4));
    EXPECT_EQ(Quat<T>::Conjugate(Quat<T>(1, 2, 3, 4)), Quat<T>(-1, -2, -3, 4));
    const Quat<T> inv = z.Inverse();
    ExpectNear(inv, -z.x, -z.y, -z.z, z.w, tol);

    Quat<T> two;
    two.FromTwoVectors(Vec3<T>(1, 0, 0), Vec3<T>(0, 2, 0));
    ExpectNear(two, 0, 0, std::sqrt(0.5), std::sqrt(0.5), tol);
    // Rotated axes and the axis-angle form.
    ExpectNear(z.XAxis(), 0, 1, 0, tol);
    ExpectNear(z.YAxis(), -1, 0, 0, tol);
    Vec3<T> ax, ay, az;
    z.ToAxes(ax, ay, az, false);
    ExpectNear(ay, -1, 0, 0, tol);
    z.ToAxisAngle(angle, axis);
    EXPECT_NEAR(angle, KPi / 2, 10 * tol);
    ExpectNear(axis, 0, 0, 1, tol);
    // Axes back to the rotation, with either flag and from an array of columns.
    const Vec3<T> axes[3] = {z.XAxis(), z.YAxis(), z.ZAxis()};
    for (bool flag : {false, true}) {
        Quat<T> fromAxes;
        fromAxes.FromAxes(axes[0], axes[1], axes[2], flag);
        EXPECT_TRUE(SameRotation(fromAxes, z, 10 * tol)) << flag;
    }
    Quat<T> fromArray;
    fromArray.FromAxes(axes);
    EXPECT_TRUE(SameRotation(fromArray, z, 10 * tol));
    Mat3<T> rows, viaMat3;
    z.ToAxes(rows);
    ExpectNear(rows.GetRow(0), 0, 1, 0, tol);
    viaMat3.FromQuat(z, true);
    EXPECT_EQ(viaMat3, rows);
    Vec4<T> h(1, 0, 0, 1);
    h.Rotate(z, true);
    EXPECT_NEAR(double(h.y), 1, tol);
    Quat<T> appended = Quat<T>::Identity();
    appended.AppendRotation(KPi / 2, Vec3<T>(0, 0, 1));
    ExpectNear(appended, z.x, z.y, z.z, z.w, tol);
}

TYPED_TEST(QuatFloating, OppositeVectorsGiveAHalfTurn)
{
    using T = TypeParam;
    const Vec3<T> dirs[] = {{1, 0, 0}, {0, 0, 1}, {0.6f, -0.8f, 0}, {1, 2, 3}};
    for (const Vec3<T>& u : dirs) {
        Quat<T> q;
        q.FromTwoVectors(u, -u * T(3));
        EXPECT_NEAR(double(q.Length()), 1.0, 1e-5);
        EXPECT_NEAR(double(q.w), 0.0, 1e-6);
        Vec3<T> un = u, rotated;
        un.Normalize();
        q.RotateVector(un, rotated, false);
        ExpectNear(rotated, -un.x, -un.y, -un.z, 1e-5);
    }
}

TYPED_TEST(QuatFloating, MatrixRoundTripsAndEigen)
{
    using T = TypeParam;
    std::mt19937 rng(3);
    for (int n = 0; n < 200; ++n) {
        const Quat<T> q = RandomUnit<T>(rng), p = RandomUnit<T>(rng);
        for (bool flag : {false, true}) {
            Mat3<T> m;
            q.ToMatrix(m, flag);
            Quat<T> back;
            back.FromMatrix(m, flag);
            EXPECT_TRUE(SameRotation(back, q, 50 * this->Tol())) << n;
            Mat4<T> m4;
            q.ToMat4(m4, flag);
            back.FromMatrix(m4, flag);
            EXPECT_TRUE(SameRotation(back, q, 50 * this->Tol())) << n;
        }
        const Eigen::Quaternion<double> eq(q.w, q.x, q.y, q.z), ep(p.w, p.x, p.y, p.z);
        const Eigen::Quaternion<double> eprod = eq * ep;
        ExpectNear(q * p, eprod.x(), eprod.y(), eprod.z(), eprod.w(), 10 * this->Tol());
        Mat3<T> r;
        q.ToMatrix(r, false);
        const Eigen::Matrix3d er = eq.toRotationMatrix();
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(double(r.m[i]), er(i / 3, i % 3), 10 * this->Tol());
        // R(q p) = R(q) R(p).
        Mat3<T> rp, rqp;
        p.ToMatrix(rp, false);
        (q * p).ToMatrix(rqp, false);
        const Mat3<T> prod = r * rp;
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(double(rqp.m[i]), double(prod.m[i]), 20 * this->Tol());
        // Interpolation on the shorter path against Eigen.
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f}) {
            Quat<T> s;
            Quat<T>::Slerp(t, q, p, s, true);
            const Eigen::Quaternion<double> es = eq.slerp(t, ep);
            EXPECT_TRUE(SameRotation(s, Quat<T>(T(es.x()), T(es.y()), T(es.z()), T(es.w())),
                                     std::is_same<T, float>::value ? 1e-5 : 1e-9))
                << n << " t=" << t;
            Quat<T> member;
            member.Slerp(q, p, t);
            EXPECT_TRUE(SameRotation(member, s, 1e-4)) << n << " t=" << t;
        }
    }
}

TEST(QuatSlerp, DocumentedCases)
{
    const Quat<double> id;
    Quat<double> z90, z45;
    z90.FromAxisAngle(KPi / 2, Vec3<double>(0, 0, 1));
    z45.FromAxisAngle(KPi / 4, Vec3<double>(0, 0, 1));
    Quat<double> m;
    m.Slerp(id, z90, 0.5f);
    ExpectNear(m, z45.x, z45.y, z45.z, z45.w, 1e-6);
    Quat<double> out;
    for (float t : {0.0f, 1.0f}) {
        Quat<double>::Slerp(t, id, z90, out, true);
        ExpectNear(out, t == 0 ? id.x : z90.x, t == 0 ? id.y : z90.y, t == 0 ? id.z : z90.z,
                   t == 0 ? id.w : z90.w, 1e-7);
        m.Slerp(id, z90, t);
        ExpectNear(m, t == 0 ? id.x : z90.x, t == 0 ? id.y : z90.y, t == 0 ? id.z : z90.z,
                   t == 0 ? id.w : z90.w, 1e-6);
    }
    // a and -a: the member form flips a and blends -a with itself.
    for (float t : {0.0f, 0.3f, 1.0f}) {
        m.Slerp(z90, -z90, t);
        ExpectNear(m, -z90.x, -z90.y, -z90.z, -z90.w, 1e-7);
        Quat<double>::Slerp(t, z90, z90, out, false);
        EXPECT_EQ(out, z90);
        Quat<double>::Slerp(t, id, -id, out, true);
        EXPECT_EQ(out, -id);
        Quat<double>::Lerp(t, z90, -z90, out, true);
        ExpectNear(out, -z90.x, -z90.y, -z90.z, -z90.w, 1e-12);
    }
    // Without the flag, opposite quaternions take the longer path: no NaN.
    Quat<double>::Slerp(0.5f, z90, -z90, out, false);
    EXPECT_FALSE(std::isnan(out.x) || std::isnan(out.w));
    // A dot product a rounding step above 1 (unnormalised inputs) stays finite.
    const Quat<double> big(0, 0, 0, 1.0000001);
    Quat<double>::Slerp(0.5f, big, big, out, true);
    EXPECT_EQ(out, big);
    // Squad with the control rotations at the keys gives the keys at the ends.
    Quat<double>::Squad(0.0f, id, id, z90, z90, out, true);
    ExpectNear(out, id.x, id.y, id.z, id.w, 1e-7);
    Quat<double>::Squad(1.0f, id, id, z90, z90, out, true);
    ExpectNear(out, z90.x, z90.y, z90.z, z90.w, 1e-7);
    // The member form's two branches, either side of the cosine 0.999.
    for (double c : {0.9995, 0.998}) {
        const double half = std::acos(c);
        Quat<double> b;
        b.FromAxisAngle(2 * half, Vec3<double>(1, 0, 0));
        m.Slerp(id, b, 0.5f);
        Quat<double> mid;
        mid.FromAxisAngle(half, Vec3<double>(1, 0, 0));
        EXPECT_NEAR(m.x, mid.x, 1e-5) << c;
        EXPECT_NEAR(m.Length(), 1.0, 1e-6);
    }
}

TEST(QuatInt, UnitComponentsRotate)
{
    const Quat<int32> halfZ(0, 0, 1, 0);
    Vec3<int32> out;
    halfZ.RotateVector(Vec3<int32>(1, 2, 3), out, false);
    EXPECT_EQ(out, Vec3<int32>(-1, -2, 3));
    Vec3<int32> v(1, 2, 3);
    v.Rotate(halfZ);
    EXPECT_EQ(v, Vec3<int32>(-1, -2, 3));
    EXPECT_EQ(halfZ * halfZ, Quat<int32>(0, 0, 0, -1));
    Quat<int32> opposite;
    opposite.FromTwoVectors(Vec3<int32>(1, 0, 0), Vec3<int32>(-5, 0, 0));
    opposite.RotateVector(Vec3<int32>(1, 0, 0), out, false);
    EXPECT_EQ(out, Vec3<int32>(-1, 0, 0));
    Mat3<int32> m;
    halfZ.ToMatrix(m, false);
    Quat<int32> back;
    back.FromMatrix(m, false);
    EXPECT_EQ(back.z * back.z, 1);
}

using QuatAsserts = zptest::MathAssertTest;

TEST_F(QuatAsserts, InverseOfZeroReportsAndIsZero)
{
    EXPECT_EQ(Quat<float>(0, 0, 0, 0).Inverse(), Quat<float>(0, 0, 0, 0));
    EXPECT_EQ(Asserts("zp::Vec4<float>::operator /", "false"), 1u);
}
