#pragma once

// Approximate inverse square roots for per-frame and per-label work.

#include "Platform/Types.h"

#include <cstring>

namespace zp {

// Approximate 1 / sqrt(x) in single precision: the bit pattern of x shifted right by one is
// subtracted from 0x5F3759DF and read back as a float, then two Newton steps
// y = y * (1.5 - 0.5 * x * y * y). Relative error below 5e-6 for positive x; 0 gives about
// 2.97e19 (finite). No failure path.
inline float FastInvSqrt(float x)
{
    uint32 bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    const float half = 0.5f * x;
    y = y * (1.5f - half * y * y);
    y = y * (1.5f - half * y * y);
    return y;
}

} // namespace zp
