#pragma once

// Small numeric helpers: rounding, fast roots, powers of two, in-place inversion of a small
// matrix, smoothing and moving averages of sample arrays, and pseudo-random values from the
// per-thread 15-bit generator (Platform/Math/Random.h). Members for int, float and double
// unless stated. Pure functions of their arguments (the random ones advance the calling
// thread's generator); any thread.

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/FastInvSqrt.h"
#include "Platform/Math/Random.h"
#include "Platform/Types.h"

#include <cmath>
#include <type_traits>

namespace zp {

class NumUtils
{
public:
    // int: rounds half away from zero (through DoubleToIntRound); float converts; double as is.
    template <typename T> static T FromDouble(double x)
    {
        if constexpr (std::is_integral<T>::value)
            return DoubleToIntRound<T>(x);
        else
            return static_cast<T>(x);
    }

    // int: (double)x / n rounded half away from zero; float and double: the plain quotient.
    template <typename T> static T Divide(T x, uint32 n)
    {
        if constexpr (std::is_integral<T>::value)
            return DoubleToIntRound<T>(static_cast<double>(x) / n);
        else
            return x / static_cast<T>(n);
    }

    // 1 / sqrt(x): magic-constant estimate and two Newton steps (the double member takes its
    // estimate from the single-precision image of x and refines in double). No integer member:
    // an integer inverse square root has no meaningful value.
    static float FastInvSqrt(float x) { return zp::FastInvSqrt(x); }
    static double FastInvSqrt(double x);
    static float FastSqrt(float x) { return x * FastInvSqrt(x); }
    static double FastSqrt(double x) { return x * FastInvSqrt(x); }

    // float, double: s * FastInvSqrt(s) with s = a² + b². int: octagonal approximation.
    static int32 FastHypot(int32 a, int32 b);
    static float FastHypot(float a, float b) { return FastSqrt(a * a + b * b); }
    static double FastHypot(double a, double b) { return FastSqrt(a * a + b * b); }

    // Smallest power of two >= x: 0 -> 0, 1 -> 1, above 2^31 -> 0. The floating members
    // truncate x to an integer first (through DoubleToInt) and convert the result back.
    static uint32 NextPowerOfTwo(uint32 x);
    static float NextPowerOfTwo(float x) { return float(NextPowerOfTwo(DoubleToUInt32(x))); }
    static double NextPowerOfTwo(double x) { return double(NextPowerOfTwo(DoubleToUInt32(x))); }

    // Index of the highest set bit (0..31); 0 for 0; negative values give 31.
    static int32 HighestBit(uint32 x);
    static int32 HighestBit(int32 x) { return HighestBit(static_cast<uint32>(x)); }

    static float Log2(float x) { return std::log(x) / std::log(2.0f); }
    static double Log2(double x) { return std::log(x) / std::log(2.0); }

    // Gauss-Jordan in place without pivoting (row-major n x n). False at a zero pivot, the
    // matrix then partly changed. int divides with truncation (a pivot of -1 wraps MIN).
    template <typename T> static bool InvertMatrix(T* values, uint32 n);

    // Exponential smoothing: appends the first sample, then previous (1 - factor) + s factor
    // for every further sample (int rounds half away from zero). Output: any growable vector
    // with reserve and push_back (the core's vector).
    template <typename T, class TVector>
    static void Smooth(const T* samples, uint32 count, TVector& out, double factor)
    {
        if (count == 0)
            return;
        out.reserve(count);
        T previous = samples[0];
        out.push_back(previous);
        for (uint32 i = 1; i < count; ++i) {
            previous = FromDouble<T>(static_cast<double>(previous) * (1.0 - factor) +
                                     static_cast<double>(samples[i]) * factor);
            out.push_back(previous);
        }
    }

    // Centred moving average; the window [i - window/2, min(count - 1, i + window/2)) excludes
    // its upper end. An empty window gives NaN for float and double and, for int, the sample
    // itself (no division by zero).
    template <typename T, class TVector>
    static void MovingAverage(const T* samples, uint32 count, TVector& out, uint32 window)
    {
        out.reserve(count);
        const uint32 half = window / 2;
        for (uint32 i = 0; i < count; ++i) {
            const uint32 low = i < half ? 0 : i - half;
            const uint32 high = (i + half < count - 1) ? i + half : count - 1;
            if constexpr (std::is_integral<T>::value) {
                if (high <= low) {
                    out.push_back(samples[i]);
                    continue;
                }
                int32 sum = 0;
                for (uint32 k = low; k < high; ++k)
                    sum = static_cast<int32>(static_cast<uint32>(sum) +
                                             static_cast<uint32>(samples[k]));
                out.push_back(FromDouble<T>(double(sum) / double(high - low)));
            } else {
                T sum = T(0);
                for (uint32 k = low; k < high; ++k)
                    sum += samples[k];
                out.push_back(sum / static_cast<T>(double(high) - double(low)));
            }
        }
    }

    // A value in [low, high] from the 15-bit generator.
    template <typename T> static T Random(T low, T high)
    {
        const double r = Rand15();
        if constexpr (std::is_integral<T>::value)
            return static_cast<T>(low +
                                  DoubleToInt<T>(r * static_cast<double>(high - low) / 32767));
        else if constexpr (std::is_same<T, float>::value)
            return static_cast<float>(r * static_cast<double>(high - low) / 32767) + low;
        else
            return r * (high - low) / 32767 + low;
    }
    // 2 rand / 32767 - 1 in integer arithmetic: -1, 0, or 1 when the generator gives 32767.
    template <typename T> static T RandomSign() { return static_cast<T>(2 * Rand15() / 32767 - 1); }
};

} // namespace zp
