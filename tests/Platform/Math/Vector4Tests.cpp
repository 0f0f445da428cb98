// Vec4 operators for int, float and double: construction, copies, comparison and arithmetic
// including the row-vector product with a Mat4, and the wrap-around, NaN and signed-zero rules.

#include "MathTestSupport.h"

#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/Math/Vectors/Vector4.h"

#include <cmath>
#include <limits>

using namespace zp;

template <typename T> class Vec4Ops : public ::testing::Test
{
};
TYPED_TEST_SUITE(Vec4Ops, zptest::Vec3Types);

TYPED_TEST(Vec4Ops, OperatorTable)
{
    using T = TypeParam;
    using V = Vec4<T>;
    const V a(1, 2, 3, 4), b(5, -6, 7, -8);
    struct Case
    {
        const char* name;
        V got;
        V want;
    };
    const Case cases[] = {
        {"default", V(), V(0, 0, 0, 0)},         {"components", a, V(1, 2, 3, 4)},
        {"product", a * b, V(5, -12, 21, -32)},  {"scaling", a * T(3), V(3, 6, 9, 12)},
        {"difference", a - b, V(-4, 8, -4, 12)}, {"difference scalar", a - T(2), V(-1, 0, 1, 2)},
        {"negation", -b, V(-5, 6, -7, 8)},       {"sum", a + b, V(6, -4, 10, -4)},
        {"sum scalar", a + T(2), V(3, 4, 5, 6)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
    V copy;
    copy = a;
    EXPECT_EQ(copy, a);
    V xyz(9, 9, 9, 9);
    xyz.CopyXYZ(a);
    EXPECT_EQ(xyz, V(1, 2, 3, 0));
    T* p = xyz;
    p[3] = T(7);
    EXPECT_EQ(static_cast<const T*>(xyz)[3], T(7));
    EXPECT_TRUE(a != b);
    EXPECT_FALSE(a != V(1, 2, 3, 4));
}

TYPED_TEST(Vec4Ops, MatrixProductIsRowVectorTimesRows)
{
    using T = TypeParam;
    using V = Vec4<T>;
    Mat4<T> m;
    T* d = m.GetData();
    for (int i = 0; i < 16; ++i)
        d[i] = T(i + 1);
    EXPECT_EQ(V(1, 0, 0, 0) * m, V(1, 2, 3, 4));
    EXPECT_EQ(V(0, 0, 0, 1) * m, V(13, 14, 15, 16));
    // Component k = x M0[k] + y M1[k] + z M2[k] + w M3[k].
    EXPECT_EQ(V(1, 2, 3, 4) * m, V(90, 100, 110, 120));
}

TEST(Vec4, IntegerArithmeticWraps)
{
    const Vec4<int32> big(65536, 1, 1, 1);
    EXPECT_EQ(big * big, Vec4<int32>(0, 1, 1, 1));
    EXPECT_EQ(big * 65536, Vec4<int32>(0, 65536, 65536, 65536));
    const Vec4<int32> lo(INT32_MIN, INT32_MAX, 0, -1);
    EXPECT_EQ(-lo, Vec4<int32>(INT32_MIN, -INT32_MAX, 0, 1));
    EXPECT_EQ(lo + 1, Vec4<int32>(INT32_MIN + 1, INT32_MIN, 1, 0));
    EXPECT_EQ(lo - 1, Vec4<int32>(INT32_MAX, INT32_MAX - 1, -1, -2));
    Mat4<int32> m = Mat4<int32>::Identity();
    m(0, 0) = 65536;
    EXPECT_EQ(big * m, Vec4<int32>(0, 1, 1, 1));
}

TEST(Vec4, FloatingSignedZeroAndNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Vec4<float>(0, 0, 0, 0) == Vec4<float>(-0.0f, 0, 0, 0));
    const Vec4<float> n(0, nan, 0, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    const Vec4<float> neg = -Vec4<float>(0, 1, -2, 3);
    EXPECT_TRUE(std::signbit(neg.x));
    EXPECT_EQ(neg, Vec4<float>(-0.0f, -1, 2, -3));
    EXPECT_TRUE(std::signbit((-n).y));
    EXPECT_TRUE(std::isnan((-n).y));
    const Vec4<double> nd = -Vec4<double>(0, 0, 0, 0);
    EXPECT_TRUE(std::signbit(nd.w));
}
