// Per-thread 15-bit linear congruential generator (multiplier 214013, increment 2531011, the
// bits 16..30 of the state), the classic shape of a 0..32767 rand().

#include "Platform/Math/Random.h"

namespace zp {

namespace {
thread_local uint32 t_rand15State = 1;
} // namespace

int32 Rand15()
{
    t_rand15State = t_rand15State * 214013u + 2531011u;
    return static_cast<int32>((t_rand15State >> 16) & 0x7FFFu);
}

void SeedRand15(uint32 seed)
{
    t_rand15State = seed;
}

} // namespace zp
