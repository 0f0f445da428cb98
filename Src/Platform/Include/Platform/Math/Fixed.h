#pragma once

// Fixed<int,16>: a 16.16 fixed-point number held in one signed 32-bit raw value
// (value = raw / 65536). Addition, subtraction, negation, comparison and absolute value work on
// the raw values and wrap; the product is the 64-bit product of the raws shifted right
// arithmetically by 16 (so it rounds toward minus infinity) and cut to 32 bits; the quotient is
// (raw a << 16) / raw b in 64 bits, truncated toward zero and cut to 32 bits. A zero divisor
// gives 0 instead of a trap (callers assert before dividing).

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Types.h"

namespace zp {

template <typename I, int F> class Fixed;

template <> class Fixed<int, 16>
{
public:
    static constexpr int32 KFractionBits = 16;
    static constexpr int32 KOne = 1 << KFractionBits;

    constexpr Fixed() = default;
    // The integer value v (raw v * 65536, wrapping).
    constexpr Fixed(int v) : m_raw(static_cast<int32>(static_cast<uint32>(v) << KFractionBits)) {}
    // The nearest raw value, halves away from zero (NaN gives 0, out of range saturates).
    constexpr Fixed(double v) : m_raw(DoubleToIntRound<int32>(v * KOne)) {}

    static constexpr Fixed FromRaw(int32 raw)
    {
        Fixed f;
        f.m_raw = raw;
        return f;
    }
    static constexpr Fixed FromDouble(double v) { return Fixed(v); }

    constexpr int32 Raw() const { return m_raw; }
    constexpr double ToDouble() const { return m_raw * (1.0 / KOne); }
    constexpr float ToFloat() const { return static_cast<float>(ToDouble()); }

    constexpr Fixed operator-() const { return FromRaw(Wrap(-static_cast<int64>(m_raw))); }
    constexpr Fixed operator+(Fixed o) const { return FromRaw(Wrap(int64(m_raw) + o.m_raw)); }
    constexpr Fixed operator-(Fixed o) const { return FromRaw(Wrap(int64(m_raw) - o.m_raw)); }
    constexpr Fixed operator*(Fixed o) const
    {
        // Arithmetic shift of the full product: rounds toward minus infinity.
        return FromRaw(Wrap((int64(m_raw) * o.m_raw) >> KFractionBits));
    }
    constexpr Fixed operator/(Fixed o) const
    {
        if (o.m_raw == 0)
            return Fixed();
        // Only (INT32_MIN << 16) / -1 leaves 64 bits; it cannot happen as the dividend has at
        // most 48 significant bits.
        return FromRaw(Wrap((int64(m_raw) * KOne) / o.m_raw));
    }
    // Division by an integer divides the raw value, truncating toward zero.
    constexpr Fixed operator/(int n) const
    {
        if (n == 0)
            return Fixed();
        return FromRaw(Wrap(int64(m_raw) / n));
    }

    Fixed& operator+=(Fixed o) { return *this = *this + o; }
    Fixed& operator-=(Fixed o) { return *this = *this - o; }
    Fixed& operator*=(Fixed o) { return *this = *this * o; }
    Fixed& operator/=(Fixed o) { return *this = *this / o; }

    constexpr bool operator==(Fixed o) const { return m_raw == o.m_raw; }
    constexpr bool operator!=(Fixed o) const { return m_raw != o.m_raw; }
    constexpr bool operator<(Fixed o) const { return m_raw < o.m_raw; }
    constexpr bool operator>(Fixed o) const { return m_raw > o.m_raw; }
    constexpr bool operator<=(Fixed o) const { return m_raw <= o.m_raw; }
    constexpr bool operator>=(Fixed o) const { return m_raw >= o.m_raw; }

    // The most negative raw value stays unchanged, as for the integers.
    constexpr Fixed Abs() const { return m_raw < 0 ? -*this : *this; }

private:
    static constexpr int32 Wrap(int64 v) { return static_cast<int32>(static_cast<uint32>(v)); }

    int32 m_raw = 0;
};

using Fixed16 = Fixed<int, 16>;

} // namespace zp
