// Polynomial and fixed-point trigonometry (Abramowitz and Stegun, Handbook of Mathematical
// Functions, 4.3.96 to 4.3.101 and 4.4.45 to 4.4.49, with the handbook's coefficients).
//
// The polynomials hold on [0, pi/2] (sine, cosine), [0, pi/4] (tangent) or [0, 1] (inverse
// functions); the wrappers fold every other argument onto those ranges by symmetry.

#include "Platform/Math/FastTrig.h"

#include "Platform/Math/DoubleToInt.h"

#include <type_traits>

namespace zp {

namespace {

constexpr double KPi = 3.141592653589793;
constexpr double KHalfPi = KPi / 2;
constexpr double KQuarterPi = KPi / 4;

// A double in the instance's type: integers go through the one defined conversion.
template <typename T> T Conv(double v)
{
    if constexpr (std::is_integral<T>::value)
        return DoubleToInt<T>(v);
    else
        return static_cast<T>(v);
}

template <typename T> T Abs(T x)
{
    return x < 0 ? -x : x;
}

// sin y on [0, pi/2]: 4.3.97 (error 2e-9) or 4.3.96 (2e-4).
template <typename T> T PolySin(T y, int32 precision)
{
    const T u = y * y;
    if (precision == 1)
        return y *
               (T(1) + u * (Conv<T>(-0.1666666664) +
                            u * (Conv<T>(0.0083333315) +
                                 u * (Conv<T>(-0.0001984090) +
                                      u * (Conv<T>(0.0000027526) + u * Conv<T>(-0.0000000239))))));
    return y * (T(1) + u * (Conv<T>(-0.16605) + u * Conv<T>(0.00761)));
}

// cos y on [0, pi/2]: 4.3.99 (error 2e-9) or 4.3.98 (9e-4).
template <typename T> T PolyCos(T y, int32 precision)
{
    const T u = y * y;
    if (precision == 1)
        return T(1) + u * (Conv<T>(-0.4999999963) +
                           u * (Conv<T>(0.0416666418) +
                                u * (Conv<T>(-0.0013888397) +
                                     u * (Conv<T>(0.0000247609) + u * Conv<T>(-0.0000002605)))));
    return T(1) + u * (Conv<T>(-0.49670) + u * Conv<T>(0.03705));
}

// tan y on [0, pi/4]: 4.3.101 (error 2e-8) or 4.3.100 (1e-3).
template <typename T> T PolyTan(T y, int32 precision)
{
    const T u = y * y;
    if (precision == 1)
        return y *
               (T(1) +
                u * (Conv<T>(0.3333314036) +
                     u * (Conv<T>(0.1333923995) +
                          u * (Conv<T>(0.0533740603) +
                               u * (Conv<T>(0.0245650893) +
                                    u * (Conv<T>(0.0029005250) + u * Conv<T>(0.0095168091)))))));
    return y * (T(1) + u * (Conv<T>(0.31755) + u * Conv<T>(0.20330)));
}

// arctan x on [-1, 1]: 4.4.49 (error 2e-8) or 4.4.47 (5e-3).
template <typename T> T PolyAtan(T x, int32 precision)
{
    if (precision == 1) {
        const T u = x * x;
        return x * (T(1) + u * (Conv<T>(-0.3333314528) +
                                u * (Conv<T>(0.1999355085) +
                                     u * (Conv<T>(-0.1420889944) +
                                          u * (Conv<T>(0.1065626393) +
                                               u * (Conv<T>(-0.0752896400) +
                                                    u * (Conv<T>(0.0429096138) +
                                                         u * (Conv<T>(-0.0161657367) +
                                                              u * Conv<T>(0.0028662257)))))))));
    }
    const T d = T(1) + Conv<T>(0.28) * x * x;
    return d == T(0) ? T(0) : x / d;
}

// sqrt(1 - x) P(x) of 4.4.45 for 0 <= x <= 1 (error 5e-5): the arccosine there.
template <typename T> T PolyAcos(T x)
{
    const T p = Conv<T>(1.5707288) +
                x * (Conv<T>(-0.2121144) + x * (Conv<T>(0.0742610) + x * Conv<T>(-0.0187293)));
    return Conv<T>(std::sqrt(static_cast<double>(T(1) - x))) * p;
}

bool UsesPolynomial(int32 precision)
{
    return precision == 1 || precision == 2;
}

template <typename T> bool BeyondTurn(T x)
{
    return static_cast<double>(Abs(x)) > 2.0 * KPi;
}

} // namespace

template <typename T> T FastSin(T x, int32 precision)
{
    if (!UsesPolynomial(precision) || BeyondTurn(x))
        return Conv<T>(std::sin(static_cast<double>(x)));
    const T a = Abs(x);
    const T pi = Conv<T>(KPi);
    T v;
    if (a <= Conv<T>(KHalfPi))
        v = PolySin(a, precision);
    else if (a <= pi)
        v = PolySin(pi - a, precision);
    else if (a <= Conv<T>(1.5 * KPi))
        v = -PolySin(a - pi, precision);
    else
        v = -PolySin(Conv<T>(2.0 * KPi) - a, precision);
    return x < 0 ? -v : v;
}

template <typename T> T FastCos(T x, int32 precision)
{
    if (!UsesPolynomial(precision) || BeyondTurn(x))
        return Conv<T>(std::cos(static_cast<double>(x)));
    const T a = Abs(x);
    const T pi = Conv<T>(KPi);
    if (a <= Conv<T>(KHalfPi))
        return PolyCos(a, precision);
    if (a <= pi)
        return -PolyCos(pi - a, precision);
    if (a <= Conv<T>(1.5 * KPi))
        return -PolyCos(a - pi, precision);
    return PolyCos(Conv<T>(2.0 * KPi) - a, precision);
}

template <typename T> T FastTan(T x, int32 precision)
{
    if (!UsesPolynomial(precision) || BeyondTurn(x))
        return Conv<T>(std::tan(static_cast<double>(x)));
    const T pi = Conv<T>(KPi);
    const T halfPi = Conv<T>(KHalfPi);
    T a = Abs(x);
    if (a > pi)
        a = a - pi; // period pi
    T v;
    if (a <= Conv<T>(KQuarterPi)) {
        v = PolyTan(a, precision);
    } else if (a <= halfPi) {
        const T p = PolyTan(halfPi - a, precision);
        v = p == T(0) ? Conv<T>(HUGE_VAL) : T(1) / p;
    } else if (a <= Conv<T>(3.0 * KQuarterPi)) {
        const T p = PolyTan(a - halfPi, precision);
        v = p == T(0) ? Conv<T>(-HUGE_VAL) : -(T(1) / p);
    } else {
        v = -PolyTan(pi - a, precision);
    }
    return x < 0 ? -v : v;
}

template <typename T> T FastAsin(T x, int32 precision)
{
    if (!UsesPolynomial(precision))
        return Conv<T>(std::asin(static_cast<double>(x)));
    if (x < 0)
        return -FastAsin<T>(-x, precision);
    return Conv<T>(KHalfPi) - PolyAcos(x);
}

template <typename T> T FastAcos(T x, int32 precision)
{
    if (!UsesPolynomial(precision))
        return Conv<T>(std::acos(static_cast<double>(x)));
    if (x < 0)
        return Conv<T>(KPi) - FastAcos<T>(-x, precision);
    return PolyAcos(x);
}

template <typename T> T FastAtan(T x, int32 precision)
{
    if (!UsesPolynomial(precision))
        return Conv<T>(std::atan(static_cast<double>(x)));
    if (x >= T(1))
        return Conv<T>(KHalfPi) - PolyAtan(T(1) / x, precision);
    if (x <= T(-1))
        return Conv<T>(-KHalfPi) - PolyAtan(T(1) / x, precision);
    return PolyAtan(x, precision);
}

template <typename T> T FastAtan2(T x, T y, int32 precision)
{
    if (precision == 0)
        return Conv<T>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
    if (x == T(0)) {
        if (y == T(0))
            return T(0);
        return y > 0 ? Conv<T>(KHalfPi) : Conv<T>(-KHalfPi);
    }
    if (y == T(0))
        return x < 0 ? Conv<T>(KPi) : T(0);
    if constexpr (std::is_integral<T>::value) {
        // Whole radians: the quotient would truncate away every angle below 45 degrees.
        const double r = static_cast<double>(y) / static_cast<double>(x);
        double a = FastAtan<double>(r, precision);
        if (x < 0)
            a += y > 0 ? KPi : -KPi;
        return Conv<T>(a);
    } else {
        T a = FastAtan<T>(y / x, precision);
        if (x < 0)
            a = y > 0 ? a + Conv<T>(KPi) : a - Conv<T>(KPi);
        return a;
    }
}

#define ZP_FAST_TRIG_INSTANCE(T)                                                                   \
    template T FastSin<T>(T, int32);                                                               \
    template T FastCos<T>(T, int32);                                                               \
    template T FastTan<T>(T, int32);                                                               \
    template T FastAsin<T>(T, int32);                                                              \
    template T FastAcos<T>(T, int32);                                                              \
    template T FastAtan<T>(T, int32);                                                              \
    template T FastAtan2<T>(T, T, int32);

ZP_FAST_TRIG_INSTANCE(int32)
ZP_FAST_TRIG_INSTANCE(float)
ZP_FAST_TRIG_INSTANCE(double)

#undef ZP_FAST_TRIG_INSTANCE

// --- 16.16 fixed point ---------------------------------------------------------------------

namespace {

constexpr int32 FPi4 = FixedAngle::KPi4;
constexpr int32 FPi2 = FixedAngle::KPi2;
constexpr int32 F3Pi4 = FixedAngle::K3Pi4;
constexpr int32 FPi = FixedAngle::KPi;
constexpr int32 F3Pi2 = FixedAngle::K3Pi2;
constexpr int32 F2Pi = FixedAngle::K2Pi;
constexpr int32 FOne = FixedAngle::KOne;

// Products of 16.16 values: 64-bit product, arithmetic shift.
inline int32 Mul(int64 a, int64 b)
{
    return static_cast<int32>((a * b) >> 16);
}

// Handbook coefficients as 16.16 raws (rounded to nearest).
constexpr int32 KSin2 = -10882;  // -0.16605
constexpr int32 KSin4 = 499;     //  0.00761
constexpr int32 KCos2 = -32552;  // -0.49670
constexpr int32 KCos4 = 2428;    //  0.03705
constexpr int32 KTan2 = 20811;   //  0.31755
constexpr int32 KTan4 = 13323;   //  0.20330
constexpr int32 KAtan2 = 18350;  //  0.28
constexpr int32 KAsin0 = 102939; //  1.5707288
constexpr int32 KAsin1 = -13901; // -0.2121144
constexpr int32 KAsin2 = 4867;   //  0.0742610
constexpr int32 KAsin3 = -1227;  // -0.0187293

int32 FixedPolySin(int32 y)
{
    const int32 u = Mul(y, y);
    return Mul(y, FOne + Mul(u, KSin2 + Mul(KSin4, u)));
}

int32 FixedPolyCos(int32 y)
{
    const int32 u = Mul(y, y);
    return FOne + Mul(u, KCos2 + Mul(KCos4, u));
}

int32 FixedPolyTan(int32 y)
{
    const int32 u = Mul(y, y);
    return Mul(y, FOne + Mul(u, KTan2 + Mul(KTan4, u)));
}

// 2^32 / p: the 16.16 reciprocal; a zero p saturates.
int32 FixedReciprocal(int32 p)
{
    if (p == 0)
        return 0x7fffffff;
    const int64 r = (static_cast<int64>(1) << 32) / p;
    return r > 0x7fffffff ? 0x7fffffff : r < -0x7fffffff ? -0x7fffffff : static_cast<int32>(r);
}

// 4.4.47 for |x| < 1.0.
int32 FixedPolyAtan(int32 x)
{
    const int32 d = FOne + Mul(KAtan2, Mul(x, x));
    return static_cast<int32>((static_cast<int64>(x) << 16) / d);
}

// sqrt(1 - x) P(x) for 0 <= x <= 1.0 (4.4.45).
int32 FixedPolyAcos(int32 x)
{
    const int32 p = KAsin0 + Mul(x, KAsin1 + Mul(x, KAsin2 + Mul(x, KAsin3)));
    const float root = std::sqrt(static_cast<float>(FOne - x) * static_cast<float>(FOne));
    return Mul(static_cast<int32>(root), p);
}

// The angle within +-2 pi, keeping its sign.
int32 FixedReduce(int32 x)
{
    return x % F2Pi;
}

int32 Clamp1(int32 x)
{
    return x > FOne ? FOne : x < -FOne ? -FOne : x;
}

} // namespace

int32 FixedSin(int32 x)
{
    x = FixedReduce(x);
    const int32 a = x < 0 ? -x : x;
    int32 v;
    if (a <= FPi2)
        v = FixedPolySin(a);
    else if (a <= FPi)
        v = FixedPolySin(FPi - a);
    else if (a <= F3Pi2)
        v = -FixedPolySin(a - FPi);
    else
        v = -FixedPolySin(F2Pi - a);
    return x < 0 ? -v : v;
}

int32 FixedCos(int32 x)
{
    x = FixedReduce(x);
    const int32 a = x < 0 ? -x : x;
    if (a <= FPi2)
        return FixedPolyCos(a);
    if (a <= FPi)
        return -FixedPolyCos(FPi - a);
    if (a <= F3Pi2)
        return -FixedPolyCos(a - FPi);
    return FixedPolyCos(F2Pi - a);
}

int32 FixedTan(int32 x)
{
    x = FixedReduce(x);
    int32 a = x < 0 ? -x : x;
    if (a > FPi)
        a -= FPi;
    int32 v;
    if (a <= FPi4)
        v = FixedPolyTan(a);
    else if (a <= FPi2)
        v = FixedReciprocal(FixedPolyTan(FPi2 - a));
    else if (a <= F3Pi4)
        v = -FixedReciprocal(FixedPolyTan(a - FPi2));
    else
        v = -FixedPolyTan(FPi - a);
    return x < 0 ? -v : v;
}

int32 FixedAtan(int32 x)
{
    if (x >= FOne)
        return FPi2 - FixedPolyAtan(FixedReciprocal(x));
    if (x <= -FOne)
        return FixedPolyAtan(FixedReciprocal(-x)) - FPi2;
    return FixedPolyAtan(x);
}

int32 FixedAsin(int32 x)
{
    x = Clamp1(x);
    if (x < 0)
        return -(FPi2 - FixedPolyAcos(-x));
    return FPi2 - FixedPolyAcos(x);
}

int32 FixedAcos(int32 x)
{
    x = Clamp1(x);
    if (x < 0)
        return FPi - FixedPolyAcos(-x);
    return FixedPolyAcos(x);
}

int32 FixedAtan2(int32 y, int32 x)
{
    if (y == 0)
        return x < 0 ? FPi : 0;
    if (x == 0)
        return y < 0 ? -FPi2 : FPi2;
    const int64 q = (static_cast<int64>(y) << 16) / x;
    const int32 r = q > 0x7fffffff    ? 0x7fffffff
                    : q < -0x7fffffff ? -0x7fffffff
                                      : static_cast<int32>(q);
    int32 a = FixedAtan(r);
    if (x < 0)
        a += y > 0 ? FPi : -FPi;
    return a;
}

} // namespace zp
