#pragma once

// The one place where a double becomes an integer. A plain cast is undefined for NaN and for
// values outside the target's range (and traps or gives 0x80000000 depending on the processor),
// so every conversion of the core goes through these helpers, whose results are defined for
// every input:
//   - NaN gives 0;
//   - values at or beyond the target's range saturate to its minimum or maximum (infinities too);
//   - everything else is truncated toward zero (DoubleToInt) or rounded half away from zero
//     (DoubleToIntRound: v < 0 ? trunc(v - 0.5) : trunc(v + 0.5)).

#include "Platform/Types.h"

#include <limits>
#include <type_traits>

namespace zp {

template <typename I> constexpr I DoubleToInt(double value) noexcept
{
    static_assert(std::is_integral<I>::value, "DoubleToInt converts to integer types only");
    using Limits = std::numeric_limits<I>;
    // 2^(digits) is exact in double for every integer width up to 64 bits; comparing against it
    // (and not against max(), which rounds up for 64-bit types) keeps the cast in range.
    constexpr double kUpper =
        static_cast<double>(static_cast<uint64>(1) << (Limits::digits - 1)) * 2.0; // 2^digits
    constexpr double kLower = Limits::is_signed ? -kUpper : -1.0;
    if (!(value == value))
        return 0;
    if (value >= kUpper)
        return Limits::max();
    if (Limits::is_signed ? value < kLower : value <= kLower)
        return Limits::min();
    return static_cast<I>(value);
}

template <typename I> constexpr I DoubleToIntRound(double value) noexcept
{
    return DoubleToInt<I>(value < 0.0 ? value - 0.5 : value + 0.5);
}

constexpr int32 DoubleToInt32(double value) noexcept
{
    return DoubleToInt<int32>(value);
}
constexpr int64 DoubleToInt64(double value) noexcept
{
    return DoubleToInt<int64>(value);
}
constexpr uint32 DoubleToUInt32(double value) noexcept
{
    return DoubleToInt<uint32>(value);
}
constexpr int32 DoubleToInt32Round(double value) noexcept
{
    return DoubleToIntRound<int32>(value);
}
constexpr int64 DoubleToInt64Round(double value) noexcept
{
    return DoubleToIntRound<int64>(value);
}

} // namespace zp
