#pragma once

// The core's pseudo-random source for formulas written for a generator of 0..32767 (the C
// runtime's RAND_MAX on the platform the core was written for; glibc's is 2^31 - 1, which would
// change their ranges). One linear congruential state per thread, so threads neither share nor
// race on it; each thread starts from the seed 1 until it calls SeedRand15.

#include "Platform/Types.h"

namespace zp {

constexpr int32 KRand15Max = 32767;

// Next value in 0..32767 of the calling thread's sequence. Any thread.
int32 Rand15();
// Restarts the calling thread's sequence. Any thread.
void SeedRand15(uint32 seed);

} // namespace zp
