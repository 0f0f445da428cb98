// Fast trigonometry against libm: every family at each precision it offers, the folding over a
// full turn, and the fixed-point and table edge values.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/FastTrig.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using namespace zp;

constexpr double KPi = 3.141592653589793;

struct PolyCase
{
    const char* name;
    double (*fast)(double, int32);
    double (*exact)(double);
    double lo, hi;
    double tol1, tol2; // measured worst errors (about the handbook bounds) for precisions 1 and 2
};

double Sin(double x)
{
    return std::sin(x);
}
double Cos(double x)
{
    return std::cos(x);
}
double Tan(double x)
{
    return std::tan(x);
}
double Asin(double x)
{
    return std::asin(x);
}
double Acos(double x)
{
    return std::acos(x);
}
double Atan(double x)
{
    return std::atan(x);
}

const PolyCase kPolyCases[] = {
    {"sin", FastSin<double>, Sin, -2 * KPi, 2 * KPi, 3e-9, 2.1e-4},
    {"cos", FastCos<double>, Cos, -2 * KPi, 2 * KPi, 3e-9, 1.2e-3},
    // Away from the poles, where the relative bound is what the handbook gives.
    {"tan", FastTan<double>, Tan, -1.4, 1.4, 2e-7, 6e-3},
    {"asin", FastAsin<double>, Asin, -1.0, 1.0, 7e-5, 7e-5},
    {"acos", FastAcos<double>, Acos, -1.0, 1.0, 7e-5, 7e-5},
    {"atan", FastAtan<double>, Atan, -50.0, 50.0, 3e-8, 5.1e-3},
};

TEST(FastTrig, PolynomialsStayWithinTheHandbookBoundsAtEachPrecision)
{
    for (const PolyCase& c : kPolyCases) {
        for (int32 precision : {1, 2}) {
            const double tol = precision == 1 ? c.tol1 : c.tol2;
            double worst = 0.0;
            for (int i = 0; i <= 4000; ++i) {
                const double x = c.lo + (c.hi - c.lo) * i / 4000.0;
                const double expected = c.exact(x);
                double err = std::fabs(c.fast(x, precision) - expected);
                if (std::string(c.name) == "tan")
                    err /= std::max(1.0, std::fabs(expected));
                worst = std::max(worst, err);
            }
            EXPECT_LE(worst, tol) << c.name << " precision " << precision;
        }
        // Any other precision is the runtime's function.
        EXPECT_EQ(c.fast(0.3, 0), c.exact(0.3)) << c.name;
        EXPECT_EQ(c.fast(0.3, 7), c.exact(0.3)) << c.name;
    }
}

TEST(FastTrig, FloatAndIntegerInstancesFoldTheSameWay)
{
    for (int i = -60; i <= 60; ++i) {
        const float x = static_cast<float>(i) / 10.0f;
        EXPECT_NEAR(FastSin<float>(x, 1), std::sin(x), 2e-6f) << x;
        EXPECT_NEAR(FastCos<float>(x, 1), std::cos(x), 2e-6f) << x;
    }
    EXPECT_EQ(FastSin<int32>(0, 1), 0);
    EXPECT_EQ(FastCos<int32>(0, 1), 1);
    EXPECT_EQ(FastSin<int32>(100, 1), 0); // beyond 2 pi: the runtime, truncated (-0.506)
    EXPECT_EQ(FastAtan2<int32>(-5, 0, 1), 3);
}

TEST(FastTrig, EdgeValuesOfThePolynomials)
{
    EXPECT_EQ(FastCos<double>(KPi, 1), -1.0);
    EXPECT_EQ(FastCos<double>(7.0, 1), std::cos(7.0));
    EXPECT_EQ(FastSin<double>(-7.0, 2), std::sin(-7.0));
    EXPECT_NEAR(FastSin<double>(-KPi / 6, 2), -0.50006, 5e-6);
    EXPECT_EQ(FastAtan2<double>(0.0, 0.0, 1), 0.0);
    EXPECT_EQ(FastAtan2<double>(0.0, 2.0, 1), KPi / 2);
    EXPECT_EQ(FastAtan2<double>(0.0, -2.0, 1), -KPi / 2);
    EXPECT_EQ(FastAtan2<double>(-3.0, 0.0, 1), KPi);
    EXPECT_EQ(FastAtan2<double>(-3.0, 1.0, 0), std::atan2(1.0, -3.0));
    for (double a = -3.1; a < 3.14; a += 0.05)
        EXPECT_NEAR(FastAtan2<double>(std::cos(a), std::sin(a), 1), a, 3e-8) << a;
}

TEST(FastTrig, FixedPoint)
{
    EXPECT_EQ(FixedSin(102944), 65538);
    EXPECT_EQ(FixedSin(-102944), -65538);
    EXPECT_EQ(FixedAtan2(0, -65536), 205887);
    EXPECT_EQ(FixedAtan2(-65536, 0), -102944);
    EXPECT_EQ(FixedAtan2(0, 65536), 0);
    // Over several turns the remainder keeps the sign; errors within the handbook bounds.
    for (int32 x = -4 * FixedAngle::K2Pi; x <= 4 * FixedAngle::K2Pi; x += 997) {
        const double r = x / 65536.0;
        EXPECT_NEAR(FixedSin(x) / 65536.0, std::sin(r), 4e-4) << x;
        EXPECT_NEAR(FixedCos(x) / 65536.0, std::cos(r), 1.4e-3) << x;
        const double t = std::tan(r);
        if (std::fabs(t) < 20) {
            EXPECT_NEAR(FixedTan(x) / 65536.0, t, 2e-3 * std::max(1.0, t * t)) << x;
        }
    }
    for (int32 v = -70000; v <= 70000; v += 1000) {
        const double c = std::max(-1.0, std::min(1.0, v / 65536.0));
        EXPECT_NEAR(FixedAsin(v) / 65536.0, std::asin(c), 2e-4) << v;
        EXPECT_NEAR(FixedAcos(v) / 65536.0, std::acos(c), 2e-4) << v;
    }
    for (int32 v = -20 * 65536; v <= 20 * 65536; v += 4099)
        EXPECT_NEAR(FixedAtan(v) / 65536.0, std::atan(v / 65536.0), 5.5e-3) << v;
    for (double a = -3.1; a < 3.14; a += 0.1) {
        const int32 y = static_cast<int32>(std::sin(a) * 65536),
                    x = static_cast<int32>(std::cos(a) * 65536);
        EXPECT_NEAR(FixedAtan2(y, x) / 65536.0, a, 6e-3) << a;
    }
}

class TrigTablesTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Platform::Init(false)); }
    void TearDown() override
    {
        m_tables.Release();
        Platform::Shutdown(false);
    }
    TrigTables m_tables;
};

TEST_F(TrigTablesTest, LookupsFollowTheRuntimeWithinASampleStep)
{
    ASSERT_TRUE(m_tables.Build(3600, 0xfff));
    for (double x = -7.0; x <= 7.0; x += 0.013) {
        EXPECT_NEAR(m_tables.Sin(x, true), std::sin(x), 1e-5) << x;
        EXPECT_NEAR(m_tables.Cos(x, true), std::cos(x), 1e-5) << x;
        EXPECT_NEAR(m_tables.Sin(x, false), std::sin(x), 2e-3) << x;
        EXPECT_NEAR(m_tables.Sin(static_cast<float>(x), true), std::sin(x), 1e-5) << x;
        const double t = std::tan(x);
        if (std::fabs(t) < 30) {
            EXPECT_NEAR(m_tables.Tan(x, true), t, 1e-3 * std::max(1.0, t * t)) << x;
        }
        EXPECT_NEAR(m_tables.Atan(x * 20, true), std::atan(x * 20), 1e-3) << x;
    }
    for (double v = -1.0; v <= 1.0; v += 0.01) {
        EXPECT_NEAR(m_tables.Asin(v, true), std::asin(v), 2e-2) << v;
        EXPECT_NEAR(m_tables.Acos(v, true), std::acos(v), 2e-2) << v;
    }
    EXPECT_EQ(m_tables.Asin(1.0, true), std::asin(1.0)); // the end of the sampled range
    EXPECT_NEAR(m_tables.Atan(1e6, true), KPi / 2, 1e-5);
    EXPECT_EQ(m_tables.Atan(3e9, true), KPi / 2);
    EXPECT_EQ(m_tables.Atan2(0.0, 0.0, true), 0.0);
    EXPECT_EQ(m_tables.Atan2(-2.0, 0.0, true), -KPi / 2);
    EXPECT_NEAR(m_tables.Atan2(1.0, -1.0, true), 3 * KPi / 4, 1e-4);
    EXPECT_NEAR(m_tables.Atan2(-1.0, -1.0, true), -3 * KPi / 4, 1e-4);
}

TEST_F(TrigTablesTest, OutOfDomainAnswers)
{
    ASSERT_TRUE(m_tables.Build(360, TrigTables::KAsin | TrigTables::KAcos | 0x10));
    EXPECT_EQ(m_tables.Asin(1.5, false), 2147483647.0);
    EXPECT_EQ(m_tables.Acos(-1.5, true), 2147483647.0);
    EXPECT_EQ(m_tables.Asin(1.5f, false), 2147483648.0f);
    EXPECT_EQ(m_tables.Cot(KPi, false), 2147483647.0);
}

TEST(AngleHelpers, DifferencesAndSplits)
{
    EXPECT_EQ(AngleDifference(350, 10), 20);
    EXPECT_EQ(AngleDifference(10.0, 350.0), 20.0);
    EXPECT_EQ(AngleDifference(0.0f, 180.0f), 180.0f);
    double d, m, s;
    SplitDegrees(12.515625, d, m, s); // 12 deg 30.9375 min: 56.25 s
    EXPECT_EQ(d, 12.0);
    EXPECT_EQ(m, 30.0);
    EXPECT_EQ(s, 56.0);
    SplitDegrees(-0.25, d, m, s); // floor: -1 deg, 45 min
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(m, 45.0);
    EXPECT_EQ(s, 0.0);
    const double a = 0.4, b = 1.1;
    EXPECT_NEAR(SinOfSum(std::sin(a), std::cos(a), std::sin(b), std::cos(b)), std::sin(a + b),
                1e-12);
    EXPECT_NEAR(CosOfDiff(std::sin(a), std::cos(a), std::sin(b), std::cos(b)), std::cos(a - b),
                1e-12);
    EXPECT_NEAR(CosOfDouble(std::cos(a)), std::cos(2 * a), 1e-12);
    EXPECT_NEAR(SinOfHalf(std::cos(a)), std::sin(a / 2), 1e-12);
}

} // namespace
