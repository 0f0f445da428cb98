// Vec3 and Vec4 for int, float and double: shared behaviour as typed tests, then the rules of
// division, normalisation and rescaling that differ from Vec2.

#include "MathTestSupport.h"

#include "Platform/Math/Matrices/Matrix3.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/Math/Vectors/Vector4.h"

#include <cmath>
#include <limits>

using namespace zp;

template <typename T> class Vec34Typed : public ::testing::Test
{
};
TYPED_TEST_SUITE(Vec34Typed, zptest::Vec3Types);

TYPED_TEST(Vec34Typed, Vec3Basics)
{
    using T = TypeParam;
    using V = Vec3<T>;
    static_assert(sizeof(V) == 3 * sizeof(T), "three components and nothing else");
    EXPECT_EQ(V(), V(0, 0, 0));
    const T raw[3] = {1, 2, 3};
    V a(raw);
    EXPECT_EQ(a, V(1, 2, 3));
    EXPECT_EQ(static_cast<const T*>(a)[2], T(3));
    EXPECT_FALSE(V(1, 3, 1) < V(2, 2, 2));
    EXPECT_FALSE(V(2, 2, 2) < V(1, 3, 1));
    EXPECT_EQ(V::UnitX().Cross(V::UnitY()), V::UnitZ());
    V out;
    V::Cross(V::UnitY(), V::UnitZ(), out);
    EXPECT_EQ(out, V::UnitX());
    EXPECT_EQ(V(2, 3, 6).Length(), T(7));
    EXPECT_EQ(V(2, 3, 6).SquaredLength(), T(49));
    EXPECT_EQ(V(1, 1, 1).Distance(V(3, 4, 7)), T(7));
    EXPECT_EQ(V(1, 2, 3).Dot(V(4, 5, 6)), T(32));
    EXPECT_EQ(V(1, 2, 3) * Mat3<T>::Identity(), V(1, 2, 3));
    EXPECT_EQ(V(8, 6, 4) / T(2), V(4, 3, 2));
    V t(1, 2, 3);
    t.Translate(T(1), T(1), T(1));
    t.Scale(T(2));
    EXPECT_EQ(t, V(4, 6, 8));
    V z;
    z.SetLength(T(5));
    EXPECT_EQ(z, V()); // a zero vector is unchanged
    z.Normalize();
    z.FastNormalize();
    z.MinLength(T(3));
    EXPECT_EQ(z, V());
    // Transform with the flag false is the column form M v, true the row form v M.
    const Mat3<T> m(1, 2, 0, 0, 1, 0, 0, 0, 1);
    V col(1, 1, 1), row(1, 1, 1);
    col.Transform(m, false);
    row.Transform(m, true);
    EXPECT_EQ(col, V(3, 1, 1));
    EXPECT_EQ(row, V(1, 3, 1));
}

TYPED_TEST(Vec34Typed, Vec4Basics)
{
    using T = TypeParam;
    using V = Vec4<T>;
    static_assert(sizeof(V) == 4 * sizeof(T), "four components and nothing else");
    EXPECT_EQ(V(8, 6, 4, 2) / T(2), V(4, 3, 2, 1));
    EXPECT_EQ(V(1, 0, 0, 5).Cross(V(0, 1, 0, 7)), V(0, 0, 1, 0));
    V out(9, 9, 9, 9);
    V::Cross(V(1, 0, 0, 5), V(0, 1, 0, 7), out);
    EXPECT_EQ(out, V(0, 0, 1, 9)); // w left unchanged
    EXPECT_EQ(V(1, 2, 3, 4).Dot(V(1, 2, 3, 4)), T(30));
    EXPECT_EQ(V(1, 1, 1, 1).Length(), T(2));
    V zero;
    zero.Normalize();
    EXPECT_EQ(zero, V());
    // Row vector times a translation matrix (last row 10, 20, 30, 1).
    Mat4<T> tr = Mat4<T>::Identity();
    tr(3, 0) = 10;
    tr(3, 1) = 20;
    tr(3, 2) = 30;
    EXPECT_EQ(V(1, 2, 3, 1) * tr, V(11, 22, 33, 1));
    V g(1, 2, 3, 1);
    g.Transform(tr, true);
    EXPECT_EQ(g, V(11, 22, 33, 1));
    V h(1, 2, 3, 1);
    h.Transform(tr, false); // column form: the translation sits in the wrong place for it
    EXPECT_EQ(h, V(1, 2, 3, 141));
    EXPECT_EQ(V::UnitW(), V(0, 0, 0, 1));
}

TEST(Vec3, IntegerAndFloatRules)
{
    EXPECT_EQ(Vec3<int32>(49, 98, 7) / 49, Vec3<int32>(1, 2, 0)); // direct quotient
    Vec3<int32> n(2, 3, 6);
    n.Normalize();
    EXPECT_EQ(n, Vec3<int32>(0, 0, 0));
    Vec3<int32> k(0, 0, 9);
    k.Normalize();
    EXPECT_EQ(k, Vec3<int32>(0, 0, 1));
    Vec3<float> f(2, 3, 6);
    f.MaxLength(14);
    EXPECT_EQ(f, Vec3<float>(2, 3, 6));
    f.MaxLength(3.5f);
    EXPECT_EQ(f, Vec3<float>(1, 1.5f, 3));
    Vec3<int32> big(20, 30, 60);
    big.MaxLength(10);
    EXPECT_EQ(big, Vec3<int32>(0, 0, 0));
    Vec3<int32> s(1, 2, 2);
    s.SetLength(7);
    EXPECT_EQ(s, Vec3<int32>(2, 4, 4)); // integer multiples: 7 / 3 = 2
    EXPECT_EQ(Vec3<int32>(3, 4, 0).FastLength(), 4);
    EXPECT_NEAR(Vec3<double>(2, 3, 6).FastLength(), 7.0, 1e-4);
    Vec3<float> nan(std::numeric_limits<float>::quiet_NaN(), 0, 0);
    nan.MaxLength(1);
    EXPECT_TRUE(std::isnan(nan.x));
    EXPECT_EQ(Vec3<int32>(INT32_MIN, 4, 4) / -1, Vec3<int32>(INT32_MIN, -4, -4));
}

// The smallest integer divided by -1 wraps to itself, by scalar or per component, instead of
// trapping; every division form goes through the same quotient.
TEST(Vec34, MinimumDividedByMinusOneWraps)
{
    const Vec3<int32> a(INT32_MIN, 9, -9);
    EXPECT_EQ(a / -1, Vec3<int32>(INT32_MIN, -9, 9));
    EXPECT_EQ(a / Vec3<int32>(-1, 3, -1), Vec3<int32>(INT32_MIN, 3, 9));
    Vec3<int32> a2 = a;
    a2 /= -1;
    EXPECT_EQ(a2, Vec3<int32>(INT32_MIN, -9, 9));
    const Vec4<int32> b(INT32_MIN, INT32_MIN, 8, -8);
    EXPECT_EQ(b / -1, Vec4<int32>(INT32_MIN, INT32_MIN, -8, 8));
    EXPECT_EQ(b / Vec4<int32>(-1, 1, -1, 2), Vec4<int32>(INT32_MIN, INT32_MIN, -8, -4));
    Vec4<int32> b2 = b;
    b2 /= Vec4<int32>(-1, -1, -1, -1);
    EXPECT_EQ(b2, Vec4<int32>(INT32_MIN, INT32_MIN, -8, 8));
}

TEST(Vec4, DivideByWAndRescale)
{
    Vec4<float> v(2, 4, 6, 2);
    v.DivideByW();
    EXPECT_EQ(v, Vec4<float>(1, 2, 3, 1));
    Vec4<int32> m(20, 30, 60, 0);
    m.MaxLength(10);
    EXPECT_EQ(m, Vec4<int32>(0, 0, 0, 0));
    Vec4<float> z;
    z.SetLength(3); // a zero vector stays zero rather than becoming NaN
    z.MinLength(3);
    EXPECT_EQ(z, Vec4<float>());
}

using Vec34Asserts = zptest::MathAssertTest;

TEST_F(Vec34Asserts, ZeroDivisorsAssertAndKeepOrZero)
{
    EXPECT_EQ(Vec3<int32>(49, 98, 7) / Vec3<int32>(49, 49, 0), Vec3<int32>(0, 0, 0));
    EXPECT_EQ(Asserts("zp::Vec3<int>::operator /", "false"), 1u);
    ClearCaptureLines();
    EXPECT_EQ(Vec3<float>(1, 2, 3) / 0.0f, Vec3<float>(0, 0, 0));
    EXPECT_EQ(Asserts("zp::Vec3<float>::operator /", "Scalar != (T)0"), 1u);
    EXPECT_EQ(Asserts("zp::Vec3<float>::operator /", "false"), 1u);
    Vec3<float> u(1, 2, 3);
    u /= 0.0f;
    EXPECT_EQ(u, Vec3<float>(1, 2, 3));
    EXPECT_EQ(Asserts("zp::Vec3<float>::operator /=", "false"), 1u);

    ClearCaptureLines();
    EXPECT_EQ(Vec4<int32>(8, 6, 4, 2) / Vec4<int32>(2, 0, 1, 1), Vec4<int32>());
    EXPECT_EQ(AllAsserts(), 1u);
    Vec4<double> w(1, 2, 3, 0);
    w.DivideByW();
    EXPECT_EQ(w, Vec4<double>(1, 2, 3, 0));
    EXPECT_EQ(Asserts("zp::Vec4<double>::operator /=", "false"), 1u);
}
