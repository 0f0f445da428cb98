#pragma once

// Element-type rules shared by the vector, matrix and quaternion templates. Each element type
// has its own arithmetic: 16-bit types compute in 32 bits and store the low 16 bits, int and
// int64 wrap (the build uses -fwrapv), float and double follow IEEE, Fixed<int,16> its own
// fixed-point rules. A double intermediate becomes T by truncation for the integers (through
// DoubleToInt), rounding to nearest for float and rounding half away from zero for Fixed.

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/FastInvSqrt.h"
#include "Platform/Math/Fixed.h"
#include "Platform/Types.h"

#include <cmath>
#include <limits>
#include <type_traits>

namespace zp {
namespace MathDetail {

template <typename T> struct Traits
{
    static_assert(std::is_integral<T>::value, "integer element types only here");
    static constexpr bool KFloating = false;
    static constexpr bool KFixed = false;
    static constexpr bool KNarrow = sizeof(T) < sizeof(int32); // computed in 32 bits

    static constexpr T FromDouble(double d) { return DoubleToInt<T>(d); }
    static constexpr double ToDouble(T v) { return static_cast<double>(v); }
    static constexpr float ToFloat(T v) { return static_cast<float>(v); }
    // a - b as a real number: the 16-bit types do not cut the difference to 16 bits, the wider
    // integers wrap it.
    static constexpr double DiffToDouble(T a, T b)
    {
        if (KNarrow)
            return static_cast<double>(int32(a) - int32(b));
        return static_cast<double>(static_cast<T>(a - b));
    }
    static constexpr bool IsZero(T v) { return v == 0; }
    static constexpr T Mul(T a, T b) { return static_cast<T>(a * b); }
    // Truncating quotient without traps: a zero divisor gives 0 and MIN / -1 wraps to MIN.
    static constexpr T Div(T a, T b)
    {
        if (b == 0)
            return 0;
        if (std::is_signed<T>::value && b == static_cast<T>(-1))
            return static_cast<T>(0 - a);
        return static_cast<T>(a / b);
    }
    static constexpr T Abs(T v)
    {
        if (std::is_signed<T>::value && v < 0)
            return static_cast<T>(0 - v);
        return v;
    }
};

template <> struct Traits<float>
{
    static constexpr bool KFloating = true;
    static constexpr bool KFixed = false;
    static constexpr bool KNarrow = false;
    static constexpr float FromDouble(double d) { return static_cast<float>(d); }
    static constexpr double ToDouble(float v) { return v; }
    static constexpr float ToFloat(float v) { return v; }
    static constexpr double DiffToDouble(float a, float b) { return a - b; }
    static constexpr bool IsZero(float v) { return v == 0.0f; }
    static constexpr float Mul(float a, float b) { return a * b; }
    static constexpr float Div(float a, float b) { return a / b; }
    static float Abs(float v) { return std::fabs(v); }
};

template <> struct Traits<double>
{
    static constexpr bool KFloating = true;
    static constexpr bool KFixed = false;
    static constexpr bool KNarrow = false;
    static constexpr double FromDouble(double d) { return d; }
    static constexpr double ToDouble(double v) { return v; }
    static constexpr float ToFloat(double v) { return static_cast<float>(v); }
    static constexpr double DiffToDouble(double a, double b) { return a - b; }
    static constexpr bool IsZero(double v) { return v == 0.0; }
    static constexpr double Mul(double a, double b) { return a * b; }
    static constexpr double Div(double a, double b) { return a / b; }
    static double Abs(double v) { return std::fabs(v); }
};

template <> struct Traits<Fixed<int, 16>>
{
    using F = Fixed<int, 16>;
    static constexpr bool KFloating = false;
    static constexpr bool KFixed = true;
    static constexpr bool KNarrow = false;
    static constexpr F FromDouble(double d) { return F::FromDouble(d); }
    static constexpr double ToDouble(F v) { return v.ToDouble(); }
    static constexpr float ToFloat(F v) { return v.ToFloat(); }
    static constexpr double DiffToDouble(F a, F b) { return (a - b).ToDouble(); }
    static constexpr bool IsZero(F v) { return v.Raw() == 0; }
    static constexpr F Mul(F a, F b) { return a * b; }
    static constexpr F Div(F a, F b) { return a / b; }
    static constexpr F Abs(F v) { return v.Abs(); }
};

// The element type as the assertion texts spell it ("zp::Vec2<__int64>::operator /").
template <typename T> struct TypeName;
template <> struct TypeName<int16>
{
    static constexpr const char* KText = "short";
};
template <> struct TypeName<uint16>
{
    static constexpr const char* KText = "unsigned short";
};
template <> struct TypeName<int32>
{
    static constexpr const char* KText = "int";
};
template <> struct TypeName<int64>
{
    static constexpr const char* KText = "__int64";
};
template <> struct TypeName<float>
{
    static constexpr const char* KText = "float";
};
template <> struct TypeName<double>
{
    static constexpr const char* KText = "double";
};
template <> struct TypeName<Fixed<int, 16>>
{
    static constexpr const char* KText = "class zp::Fixed<int,16> ";
};

// Logs the runtime assertion with the function name "zp::<cls><<type>>::<op>"; only called on
// failure, so the name is formatted only then. Never stops the program.
void AssertFailed(const char* cls, const char* type, const char* op, const char* expression,
                  const char* file, int line);

} // namespace MathDetail

} // namespace zp

#define ZP_MATH_ASSERT(cond, cls, T, op, exprText)                                                 \
    do {                                                                                           \
        if (!(cond))                                                                               \
            ::zp::MathDetail::AssertFailed(cls, ::zp::MathDetail::TypeName<T>::KText, op,          \
                                           exprText, __FILE__, __LINE__);                          \
    } while (0)
