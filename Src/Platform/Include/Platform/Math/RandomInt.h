#pragma once

// A pseudo-random integer from a to b for formulas written for a generator of 0..32767:
// a + r * (b - a) / 32767 over the calling thread's 15-bit sequence (Rand15), in 64-bit
// arithmetic so that wide ranges cannot overflow. Any thread.

#include "Platform/Math/Random.h"

namespace zp {

inline int32 RandomInt(int32 a, int32 b)
{
    const int64 r = Rand15();
    return static_cast<int32>(a + r * (static_cast<int64>(b) - a) / KRand15Max);
}

} // namespace zp
