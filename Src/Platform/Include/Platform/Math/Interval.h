#pragma once

// Interval<T>: one-dimensional bounds (min, max, in this order) for unsigned short, int,
// unsigned int, float and double.
//
// Unlike Envelope there is no empty value: [0, 0] is the single point 0 and nothing treats it
// specially. Sums and differences are formed in T (the unsigned types wrap), except in
// Contains with a margin and FitsIn, where unsigned short widens to a signed 32-bit value.
// Comparisons are IEEE for float and double (false with NaN). Plain value, no locks.

#include "Platform/Types.h"

#include <type_traits>

namespace zp {

template <typename T> class Interval
{
    // The type of the margin and length tests: unsigned short widens, the others stay.
    using W = typename std::conditional<std::is_same<T, uint16>::value, int32, T>::type;

public:
    T min = T(0);
    T max = T(0);

    Interval() = default;
    // Ordered: swapped when b < a.
    Interval(T a, T b) : min(a), max(b) { Normalize(); }
    // A copy comes out ordered; assignment does not order.
    Interval(const Interval& o) : Interval(o.min, o.max) {}
    Interval& operator=(const Interval& o) = default;
    Interval(T c, T lo, T hi) : min(T(c - lo)), max(T(c + hi)) { Normalize(); }

    void Set(T a, T b)
    {
        min = a;
        max = b;
    }
    void SetAroundCenter(T c, T lo, T hi)
    {
        min = T(c - lo);
        max = T(c + hi);
    }
    void SetAroundCenter(T c, T h) { SetAroundCenter(c, h, h); }
    void Clear() { min = max = T(0); }

    Interval operator+(const Interval& b) const { return Interval(T(min + b.min), T(max + b.max)); }
    Interval operator-(const Interval& b) const { return Interval(T(min - b.min), T(max - b.max)); }
    Interval& operator+=(const Interval& b)
    {
        min = T(min + b.min);
        max = T(max + b.max);
        return *this;
    }
    Interval& operator-=(const Interval& b)
    {
        min = T(min - b.min);
        max = T(max - b.max);
        return *this;
    }
    void Inflate(T d)
    {
        min = T(min - d);
        max = T(max + d);
    }
    void Deflate(T d)
    {
        min = T(min + d);
        max = T(max - d);
    }
    void Offset(T d)
    {
        min = T(min + d);
        max = T(max + d);
    }
    void Normalize()
    {
        if (min > max) {
            const T t = min;
            min = max;
            max = t;
        }
    }

    void Extend(T v)
    {
        if (v < min)
            min = v;
        if (max < v)
            max = v;
    }
    // Count 0 leaves the interval as it is.
    void SetValues(const T* values, uint32 count)
    {
        if (count == 0)
            return;
        min = max = values[0];
        for (uint32 i = 1; i < count; ++i)
            Extend(values[i]);
    }
    void Union(const Interval& o)
    {
        if (o.min < min)
            min = o.min;
        if (max < o.max)
            max = o.max;
    }
    // On a miss the interval is left unchanged.
    bool Intersect(const Interval& o)
    {
        if (!Intersects(o))
            return false;
        if (min < o.min)
            min = o.min;
        if (o.max < max)
            max = o.max;
        return true;
    }

    T GetLength() const { return T(max - min); }
    bool IsPoint() const
    {
        if (std::is_floating_point<T>::value)
            return T(max - min) == T(0);
        return min == max;
    }
    bool FitsIn(T length) const { return W(length) >= W(W(max) - W(min)); }
    bool Contains(const Interval& o) const { return max >= o.max && o.min >= min; }
    // Half-open: min - margin <= v < max + margin.
    bool Contains(T v, T margin) const
    {
        return W(W(min) - W(margin)) <= W(v) && W(v) < W(W(max) + W(margin));
    }
    bool Intersects(const Interval& o) const { return max >= o.min && o.max >= min; }
    bool IsDisjoint(const Interval& o) const { return min >= o.max || o.min >= max; }
    bool operator==(const Interval& o) const { return min == o.min && max == o.max; }
    bool operator!=(const Interval& o) const { return !(*this == o); }
};

} // namespace zp
