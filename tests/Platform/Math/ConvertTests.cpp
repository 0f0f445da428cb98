// The defined double-to-integer conversion, 16.16 fixed point and the 15-bit generator.

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Fixed.h"
#include "Platform/Math/Quaternion.h"
#include "Platform/Math/Random.h"
#include "Platform/Math/Vectors/Vector2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <thread>

using namespace zp;

TEST(DoubleToInt, TruncatesSaturatesAndMapsNaNToZero)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double in;
        int32 trunc32;
        int32 round32;
        int64 trunc64;
        int16 trunc16;
        uint16 truncU16;
    } cases[] = {
        {2.7, 2, 3, 2, 2, 2},
        {-2.7, -2, -3, -2, -2, 0},
        {2.5, 2, 3, 2, 2, 2},
        {-2.5, -2, -3, -2, -2, 0},
        {-0.5, 0, -1, 0, 0, 0},
        {nan, 0, 0, 0, 0, 0},
        {inf, INT32_MAX, INT32_MAX, INT64_MAX, INT16_MAX, UINT16_MAX},
        {-inf, INT32_MIN, INT32_MIN, INT64_MIN, INT16_MIN, 0},
        {2147483648.0, INT32_MAX, INT32_MAX, 2147483648LL, INT16_MAX, UINT16_MAX},
        {-2147483648.0, INT32_MIN, INT32_MIN, -2147483648LL, INT16_MIN, 0},
        {-2147483649.0, INT32_MIN, INT32_MIN, -2147483649LL, INT16_MIN, 0},
        {9.3e18, INT32_MAX, INT32_MAX, INT64_MAX, INT16_MAX, UINT16_MAX},
        {65535.9, 65535, 65536, 65535, INT16_MAX, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DoubleToInt<int32>(c.in), c.trunc32);
        EXPECT_EQ(DoubleToIntRound<int32>(c.in), c.round32);
        EXPECT_EQ(DoubleToInt<int64>(c.in), c.trunc64);
        EXPECT_EQ(DoubleToInt<int16>(c.in), c.trunc16);
        EXPECT_EQ(DoubleToInt<uint16>(c.in), c.truncU16);
    }
    static_assert(DoubleToInt<int32>(-7.9) == -7, "usable in constant expressions");
}

TEST(Fixed16, RawArithmetic)
{
    EXPECT_EQ(Fixed16(1).Raw(), 65536);
    EXPECT_EQ(Fixed16(0.5).Raw(), 32768);
    EXPECT_EQ(Fixed16(-1.5 / 65536).Raw(), -2); // half away from zero
    EXPECT_EQ((Fixed16(3) + Fixed16(0.25)).ToDouble(), 3.25);
    // The product rounds toward minus infinity: raw -1 times 0.5 stays raw -1.
    EXPECT_EQ((Fixed16::FromRaw(-1) * Fixed16(0.5)).Raw(), -1);
    EXPECT_EQ((Fixed16::FromRaw(1) * Fixed16(0.5)).Raw(), 0);
    EXPECT_EQ((Fixed16(7) / Fixed16(2)).ToDouble(), 3.5);
    EXPECT_EQ((Fixed16::FromRaw(-7) / Fixed16::FromRaw(2 << 16)).Raw(), -3); // truncates
    EXPECT_EQ((Fixed16::FromRaw(-7) / 2).Raw(), -3);
    // Zero divisors give 0 instead of a trap.
    EXPECT_EQ((Fixed16(5) / Fixed16(0)).Raw(), 0);
    EXPECT_EQ((Fixed16(5) / 0).Raw(), 0);
    EXPECT_EQ(Fixed16::FromRaw(INT32_MIN).Abs().Raw(), INT32_MIN);
    EXPECT_LT(Fixed16(-1), Fixed16(0.5));
}

TEST(Rand15, RangeSeedAndThreads)
{
    SeedRand15(1);
    const int32 first = Rand15();
    EXPECT_EQ(first, 41); // (1 * 214013 + 2531011) >> 16 & 0x7FFF
    std::set<int32> seen;
    for (int i = 0; i < 100000; ++i) {
        const int32 v = Rand15();
        ASSERT_GE(v, 0);
        ASSERT_LE(v, KRand15Max);
        seen.insert(v);
    }
    EXPECT_EQ(seen.count(KRand15Max), 1u);
    EXPECT_EQ(seen.count(0), 1u);
    // Another thread has its own sequence, from the seed 1.
    int32 other = -1;
    std::thread([&other] { other = Rand15(); }).join();
    EXPECT_EQ(other, first);
}

// Integer elements take every double intermediate through the helper: lengths and distances
// past the type's range saturate, a NaN gives 0 (a plain cast would be undefined).
TEST(DoubleToInt, IntegerElementsConvertThroughTheHelper)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int32 kMax = std::numeric_limits<int32>::max();
    EXPECT_EQ(Vec2<int32>(kMax, kMax).Length(), kMax);
    EXPECT_EQ(Vec2<int32>(-2000000000, -2000000000).Distance(Vec2<int32>(0, 0)), kMax);
    EXPECT_EQ(Vec2<int16>(30000, 30000).Length(), int16(32767));
    EXPECT_EQ(Vec2<uint16>(60000, 60000).Length(), uint16(65535));
    // Vec3 and Vec4 sum their integer squares in 32 bits (wrapping): a negative sum's root is
    // NaN, which the helper turns into 0.
    EXPECT_EQ(Vec3<int32>(46341, 0, 0).Length(), 0);
    EXPECT_EQ(Vec4<int32>(46341, 0, 0, 0).Length(), 0);
    // A scalar quotient below 1 truncates toward zero for both signs.
    EXPECT_EQ(Vec2<int32>(-5, 5) / 7, Vec2<int32>(0, 0));
    // Quaternion conversions of an integer type: NaN angles give zero components.
    Quat<int32> q;
    q.FromAxisAngle(nan, Vec3<int32>(0, 0, 1));
    EXPECT_EQ(q, Quat<int32>(0, 0, 0, 0));
    EXPECT_EQ(Quat<int32>().GetRoll(), 0);
    EXPECT_EQ(Quat<int32>().GetPitch(), 0);
}
