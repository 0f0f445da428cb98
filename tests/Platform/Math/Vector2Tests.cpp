// Vec2 over its seven element types: shared behaviour as typed tests, then the per-type rules of
// truncation, rounding and division.

#include "MathTestSupport.h"

#include "Platform/Math/Vectors/Vector2.h"

#include <cmath>
#include <limits>

using namespace zp;
using zptest::Dbl;
using zptest::Val;

template <typename T> class Vec2Typed : public ::testing::Test
{
protected:
    static Vec2<T> V(double x, double y) { return Vec2<T>(Val<T>(x), Val<T>(y)); }
    static void ExpectVec(const Vec2<T>& v, double x, double y)
    {
        EXPECT_EQ(Dbl(v.x), x);
        EXPECT_EQ(Dbl(v.y), y);
    }
};
TYPED_TEST_SUITE(Vec2Typed, zptest::Vec2Types);

TYPED_TEST(Vec2Typed, LayoutConstructionAndComparison)
{
    using T = TypeParam;
    static_assert(sizeof(Vec2<T>) == 2 * sizeof(T), "two components and nothing else");
    this->ExpectVec(Vec2<T>(), 0, 0);
    Vec2<T> v = this->V(1, 3);
    const T* p = v;
    EXPECT_EQ(Dbl(p[1]), 3);
    EXPECT_TRUE(v == this->V(1, 3));
    EXPECT_TRUE(v != this->V(1, 2));
    // Not an ordering: of (1, 3) and (2, 2) neither is less nor greater.
    EXPECT_FALSE(v < this->V(2, 2));
    EXPECT_FALSE(this->V(2, 2) < v);
    EXPECT_FALSE(v > this->V(2, 2));
    EXPECT_TRUE(v < this->V(2, 4));
    this->ExpectVec(Vec2<T>::One(), 1, 1);
    this->ExpectVec(Vec2<T>::UnitX(), 1, 0);
    this->ExpectVec(Vec2<T>::UnitY(), 0, 1);
    this->ExpectVec(Vec2<T>::Zero(), 0, 0);
}

TYPED_TEST(Vec2Typed, ArithmeticAndNamedOperations)
{
    using T = TypeParam;
    auto a = this->V(6, 8), b = this->V(2, 4);
    this->ExpectVec(a + b, 8, 12);
    this->ExpectVec(a - b, 4, 4);
    this->ExpectVec(a * b, 12, 32);
    this->ExpectVec(a * Val<T>(2), 12, 16);
    this->ExpectVec(a + Val<T>(1), 7, 9);
    this->ExpectVec(a / b, 3, 2);
    auto c = a;
    c += b;
    c -= Val<T>(1);
    this->ExpectVec(c, 7, 11);
    c(Val<T>(3), Val<T>(4));
    this->ExpectVec(c, 3, 4);
    EXPECT_EQ(Dbl(c.Dot(this->V(1, 2))), 11);
    EXPECT_EQ(Dbl(c.Cross(this->V(1, 2))), 2);
    EXPECT_EQ(Dbl(c.SquaredLength()), 25);
    EXPECT_EQ(Dbl(c.SquaredDistance(this->V(0, 0))), 25);
    EXPECT_EQ(Vec2<T>::DistanceSquared(c, this->V(0, 0)), 25);
    EXPECT_EQ(Dbl(c.Length()), 5);
    EXPECT_EQ(Dbl(c.Distance(this->V(6, 8))), 5);
    auto m = this->V(5, 1);
    m.Min(this->V(2, 3));
    this->ExpectVec(m, 2, 1);
    m.Max(this->V(4, 0));
    this->ExpectVec(m, 4, 1);
    auto cl = this->V(9, 0);
    cl.Clamp(Val<T>(1), Val<T>(3));
    this->ExpectVec(cl, 3, 1);
    // Zero vectors: every normalisation and rescaling leaves them zero, without a trap.
    auto z = Vec2<T>();
    z.Normalize();
    z.FastNormalize();
    z.SetLength(Val<T>(5));
    z.MinLength(Val<T>(5));
    z.MaxLength(Val<T>(-1));
    this->ExpectVec(z, 0, 0);
}

TYPED_TEST(Vec2Typed, DivisionByZeroNeverTraps)
{
    using T = TypeParam;
    auto v = this->V(6, 8);
    auto byVec = v / this->V(0, 2);
    auto byScalar = v / Val<T>(0);
    if constexpr (std::is_floating_point<T>::value) {
        EXPECT_TRUE(std::isinf(Dbl(byVec.x)));
        EXPECT_TRUE(std::isinf(Dbl(byScalar.y)));
    } else {
        // Integers and fixed point give 0 for a zero divisor.
        this->ExpectVec(byVec, 0, 4);
        this->ExpectVec(byScalar, 0, 0);
        v /= Val<T>(0);
        this->ExpectVec(v, 0, 0);
    }
}

TEST(Vec2, ScalarDivisionMultipliesByTheReciprocal)
{
    // 49 * (1 / 49) is just below 1 in double precision, so the scalar quotient truncates to 0.
    EXPECT_EQ(Vec2<int32>(49, 98) / 49, Vec2<int32>(0, 1));
    EXPECT_EQ(Vec2<int32>(49, 98) / Vec2<int32>(49, 49), Vec2<int32>(1, 2));
    EXPECT_EQ(Vec2<int32>(7, -7) / Vec2<int32>(2, 2), Vec2<int32>(3, -3));
    Vec2<int32> v(49, 98);
    v /= 49;
    EXPECT_EQ(v, Vec2<int32>(0, 1));
    EXPECT_EQ(Vec2<float>(1, 3) / 3.0f, Vec2<float>(float(1.0 * (1.0 / 3.0)), 1.0f));
    // Fixed point divides each component with the fixed quotient.
    EXPECT_EQ((Vec2<Fixed16>(Fixed16(3), Fixed16(1)) / Fixed16(2)).x.ToDouble(), 1.5);
    // unsigned short divides unsigned.
    EXPECT_EQ(Vec2<uint16>(60000, 7) / Vec2<uint16>(2, 7), Vec2<uint16>(30000, 1));
}

TEST(Vec2, MinimumDividedByMinusOneWraps)
{
    const Vec2<int32> a(INT32_MIN, 9);
    EXPECT_EQ(a / Vec2<int32>(-1, -1), Vec2<int32>(INT32_MIN, -9));
    const Vec2<int64> b(INT64_MIN, 9);
    EXPECT_EQ(b / Vec2<int64>(-1, 3), Vec2<int64>(INT64_MIN, 3));
    const Vec2<int16> c(INT16_MIN, 9);
    EXPECT_EQ(c / Vec2<int16>(-1, 3), Vec2<int16>(INT16_MIN, 3)); // 32768 stored in 16 bits
}

TEST(Vec2, LengthsTruncateOrRoundByType)
{
    EXPECT_EQ(Vec2<int32>(3, 4).Length(), 5);
    EXPECT_EQ(Vec2<int32>(3, 4).FastLength(), 4); // 4.99998 truncated
    EXPECT_EQ(Vec2<int32>(1, 1).Length(), 1);
    EXPECT_EQ(Vec2<Fixed16>(Fixed16(3.0), Fixed16(4.0)).Length().Raw(), 327680);
    EXPECT_NEAR(Vec2<Fixed16>(Fixed16(3.0), Fixed16(4.0)).FastLength().ToDouble(), 5.0, 1e-4);
    EXPECT_FLOAT_EQ(Vec2<float>(1, 1).Length(), std::sqrt(2.0f));
    EXPECT_NEAR(Vec2<double>(3, 4).FastLength(), 5.0, 5e-5);
    EXPECT_NEAR(Vec2<double>(0, 0).FastDistance(Vec2<double>(3, 4)), 5.0, 5e-5);
    // Distances of 16-bit types take their differences in 32 bits; SquaredDistance in 16.
    EXPECT_EQ(Vec2<uint16>(0, 0).Distance(Vec2<uint16>(60000, 0)), 60000);
    EXPECT_EQ(Vec2<int16>(200, 0).SquaredLength(), -25536);
    // The 32-bit SquaredDistance wraps where the 64-bit DistanceSquared is exact.
    EXPECT_EQ(Vec2<int32>::DistanceSquared(Vec2<int32>(INT32_MIN, 0), Vec2<int32>(0, 0)),
              int64(1) << 62);
    EXPECT_EQ(Vec2<int32>(INT32_MIN, 0).SquaredDistance(Vec2<int32>(0, 0)), 0);
    // A fixed sum of squares overflows from a length of about 181: defined, no trap.
    (void)Vec2<Fixed16>(Fixed16(200), Fixed16(0)).Length();
}

TEST(Vec2, NormalizeAndRescaleRules)
{
    struct Case
    {
        Vec2<int32> in, out;
    } cases[] = {{{3, 4}, {0, 0}}, {{0, 7}, {0, 1}}, {{0, 49}, {0, 0}}, {{0, 0}, {0, 0}}};
    for (const Case& c : cases) {
        Vec2<int32> v = c.in;
        v.Normalize();
        EXPECT_EQ(v, c.out) << c.in.x << "," << c.in.y;
    }
    Vec2<float> f(0, 0);
    f.Normalize();
    EXPECT_EQ(f, Vec2<float>(0, 0));
    Vec2<float> g(3, 4);
    EXPECT_EQ(Vec2<float>::Normalize(g), 5.0f); // the in-out form returns the old length
    EXPECT_NEAR(g.Length(), 1.0f, 1e-6f);
    Vec2<Fixed16> h(Fixed16(0), Fixed16(2));
    h.Normalize();
    EXPECT_EQ(h.y.Raw(), 65536);

    Vec2<float> a(3, 4);
    a.MaxLength(10);
    EXPECT_EQ(a, Vec2<float>(3, 4));
    a.MaxLength(2.5f);
    EXPECT_EQ(a, Vec2<float>(1.5f, 2));
    Vec2<int32> b(30, 40);
    b.MaxLength(10);
    EXPECT_EQ(b, Vec2<int32>(0, 0));
    Vec2<int32> c(3, 4);
    c.MinLength(10);
    EXPECT_EQ(c, Vec2<int32>(6, 8));
    Vec2<int32> n(0, 7);
    n.FastNormalize(); // the truncated factor is 0
    EXPECT_EQ(n, Vec2<int32>(0, 0));
}

TEST(Vec2, AbsClampAndNaN)
{
    Vec2<int16> s(-32768, 5);
    s.Abs();
    EXPECT_EQ(s, Vec2<int16>(-32768, 5));
    Vec2<float> m(-0.0f, -2.0f);
    m.Abs();
    EXPECT_FALSE(std::signbit(m.x));
    Vec2<float> f(-3, 0.5f);
    f.Clamp(-1.0f, 1.0f);
    EXPECT_EQ(f, Vec2<float>(-1, 0.5f));
    Vec2<int32> i(5, -9);
    i.Clamp(Vec2<int32>(2, 3));
    EXPECT_EQ(i, Vec2<int32>(2, -3));
    // Crossed bounds: the lower bound is tested first.
    Vec2<int32> crossed(-5, 5);
    crossed.Clamp(2, -2);
    EXPECT_EQ(crossed, Vec2<int32>(2, -2));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vec2<float> n(nan, 0);
    EXPECT_FALSE(n == n);
    EXPECT_TRUE(n != n);
    n.Clamp(-1.0f, 1.0f);
    EXPECT_TRUE(std::isnan(n.x));
    EXPECT_TRUE(std::signbit((-Vec2<float>(0, 0)).x));
}

TEST(Vec2, StaticAddAndSubtract)
{
    Vec2<float> out;
    Vec2<float>::Add(Vec2<float>(1, 2), out, Vec2<float>(3, 4));
    EXPECT_EQ(out, Vec2<float>(4, 6));
    Vec2<int32> diff;
    Vec2<int32>::Subtract(Vec2<int32>(1, 2), diff, Vec2<int32>(3, 5));
    EXPECT_EQ(diff, Vec2<int32>(-2, -3));
}

using Vec2Asserts = zptest::MathAssertTest;

TEST_F(Vec2Asserts, DivisionReportsWithTheTypeSpelledOut)
{
    (void)(Vec2<Fixed16>(Fixed16(1), Fixed16(1)) / Fixed16(0));
    EXPECT_EQ(Asserts("zp::Vec2<class zp::Fixed<int,16> >::operator /", "Scalar"), 1u);
    Vec2<int64> v(1, 1);
    v /= Vec2<int64>(0, 1);
    EXPECT_EQ(Asserts("zp::Vec2<__int64>::operator /=", "vec.x != 0 && vec.y != 0"), 1u);
    (void)(Vec2<uint16>(1, 1) / Vec2<uint16>(1, 0));
    EXPECT_EQ(Asserts("zp::Vec2<unsigned short>::operator /", "vec.x != 0 && vec.y != 0"), 1u);
    (void)(Vec2<float>(1, 1) / Vec2<float>(1, 2));
    EXPECT_EQ(AllAsserts(), 3u);
}
