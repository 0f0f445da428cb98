#pragma once

// Shared rules of the Geometry2D sources: the tolerance of each type, the 1/1024 fixed point of
// the integer members and the conversion of real results to T.
//
// Integer intermediates: products of coordinate differences are exact in 64 bits, but the
// fixed-point projections multiply such products by 1024 and by another difference, which
// leaves 64 bits for segments longer than about 208,000 units (some 7 km of WGS units). Those
// steps are done in 128 bits with the same rounding, so long segments give the same answers
// the short ones would.

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <type_traits>

namespace zp {
namespace GeoDetail {

__extension__ typedef __int128 int128;

template <typename T> constexpr bool KInt = std::is_integral<T>::value;

// ε of the type: 1e-5 (single precision constant) for float, 1e-9 for double, 0 for int.
template <typename T> constexpr double Eps()
{
    if constexpr (std::is_same<T, float>::value)
        return double(1e-5f);
    else if constexpr (std::is_same<T, double>::value)
        return 1e-9;
    else
        return 0.0;
}

// |v| < ε, or v == 0 for int.
template <typename T, typename V> inline bool NearZero(V v)
{
    if constexpr (KInt<T>)
        return v == 0;
    else
        return std::fabs(double(v)) < Eps<T>();
}

// (v + 512) >> 10 for v >= 0, -((512 - v) >> 10) below: 1/1024 units back to whole ones,
// halves away from zero.
inline int64 Unscale1024(int64 v)
{
    return v >= 0 ? (v + 512) >> 10 : -((512 - v) >> 10);
}
inline int128 Unscale1024(int128 v)
{
    return v >= 0 ? (v + 512) >> 10 : -((512 - v) >> 10);
}
// The same with 2^17 units.
inline int128 Unscale17(int128 v)
{
    return v >= 0 ? (v + 65536) >> 17 : -((65536 - v) >> 17);
}

// n / d rounded to nearest, halves away from zero; n = 0 counts as a different sign.
inline int64 RoundDiv(int128 n, int128 d)
{
    if (d == 0)
        return 0;
    const bool same = (n > 0 && d > 0) || (n < 0 && d < 0);
    return int64(same ? (n + d / 2) / d : (n - d / 2) / d);
}

// A whole-unit 128-bit result stored in 32 bits (wrapping like the rest of the int arithmetic).
inline int32 Cut32(int128 v)
{
    return int32(uint32(uint64(v)));
}

// A real value as T: truncated for int (through the one conversion helper), as-is otherwise.
template <typename T> inline T FromReal(double v)
{
    if constexpr (KInt<T>)
        return DoubleToInt<T>(v);
    else
        return T(v);
}

// Rounded distance of the int members: sqrt + 0.5 truncated.
inline int64 RoundedSqrt(double sq)
{
    return DoubleToInt64(std::sqrt(sq) + 0.5);
}

// The coordinate difference as a wide integer (int) or as T.
template <typename T> inline auto Diff(T a, T b)
{
    if constexpr (KInt<T>)
        return int64(a) - int64(b);
    else
        return T(a - b);
}

template <typename T> inline T Abs(T v)
{
    return v < T(0) ? T(-v) : v;
}

template <typename T> inline T Min(T a, T b)
{
    return b < a ? b : a;
}

template <typename T> inline T Max(T a, T b)
{
    return a < b ? b : a;
}

// The fixed-point foot of P on A -> B (clamped for a segment); A when A = B.
inline Vec2<int32> FixedFoot(const Vec2<int32>& a, const Vec2<int32>& b, const Vec2<int32>& p,
                             bool clamp, bool* onSegment)
{
    const int128 dx = int64(b.x) - a.x;
    const int128 dy = int64(b.y) - a.y;
    const int128 len = dx * dx + dy * dy;
    if (len == 0)
        return a;
    int128 dot = dy * (int64(p.y) - a.y) + dx * (int64(p.x) - a.x);
    if (clamp) {
        if (onSegment)
            *onSegment = dot >= 0 && dot <= len;
        if (dot < 0)
            dot = 0;
        else if (dot > len)
            dot = len;
    }
    const int128 e = dot * 1024;
    return Vec2<int32>(Cut32(Unscale1024(int128(a.x) * 1024 + e * dx / len)),
                       Cut32(Unscale1024(int128(a.y) * 1024 + e * dy / len)));
}

// The foot of P on A -> B for float and double: t = ((P - A) . d) / |d|², clamped to [0, 1]
// for a segment, foot A + d t; A when A = B (and the flag unwritten).
template <typename T>
inline Vec2<T> FloatFoot(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p, bool clamp,
                         bool* onSegment)
{
    const Vec2<T> d(b.x - a.x, b.y - a.y);
    const T s = d.x * d.x + d.y * d.y;
    if (s == T(0))
        return a;
    const T dot = (p.y - a.y) * d.y + (p.x - a.x) * d.x;
    if (clamp && !onSegment) {
        // The clamped ends without a division: dot <= 0 gives t <= 0 and dot >= s gives
        // t >= 1 (IEEE division is monotonic), so the feet are the same A + d 0 = A and A + d.
        if (dot <= T(0))
            return a;
        if (dot >= s)
            return Vec2<T>(a.x + d.x, a.y + d.y);
    }
    T t = dot / s;
    if (clamp) {
        if (onSegment)
            *onSegment = t >= T(0) && t <= T(1);
        if (t < T(0))
            t = T(0);
        else if (t > T(1))
            t = T(1);
    }
    return Vec2<T>(a.x + d.x * t, a.y + d.y * t);
}

// The clamped foot in the member's arithmetic.
template <typename T>
inline Vec2<T> SegmentFoot(const Vec2<T>& a, const Vec2<T>& b, const Vec2<T>& p)
{
    if constexpr (KInt<T>)
        return FixedFoot(a, b, p, true, nullptr);
    else
        return FloatFoot(a, b, p, true, nullptr);
}

// Function names of the assertions: "zp::Geometry2D<int>::ClipSegment".
template <typename T> struct Name;
template <> struct Name<int32>
{
    static constexpr const char* KText = "int";
};
template <> struct Name<float>
{
    static constexpr const char* KText = "float";
};
template <> struct Name<double>
{
    static constexpr const char* KText = "double";
};

void AssertIn(const char* type, const char* op, bool cond, const char* expr, const char* file,
              int line);

} // namespace GeoDetail
} // namespace zp

#define ZP_GEO_ASSERT(T, op, cond, exprText)                                                       \
    ::zp::GeoDetail::AssertIn(::zp::GeoDetail::Name<T>::KText, op, cond, exprText, __FILE__,       \
                              __LINE__)
