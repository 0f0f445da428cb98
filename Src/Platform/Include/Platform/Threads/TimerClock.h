#pragma once

// The counter that timers, the timer manager and the chronometer measure time with. Production
// code uses the monotonic system clock; tests inject a clock they move by hand.
//
// Threads: GetCounter and GetFrequency may be called from any thread.

#include "Platform/Types.h"

namespace zp {

class ITimerClock
{
public:
    virtual ~ITimerClock() = default;
    // Current reading in ticks; never goes back for the system clock.
    virtual int64 GetCounter() = 0;
    // Ticks per second; above 0.
    virtual int64 GetFrequency() = 0;

    // The monotonic system clock (nanosecond ticks); lives for the whole process.
    static ITimerClock* System();

    // Milliseconds in a tick difference, without overflow for any difference of two readings
    // (whole seconds first, then the remainder). Negative differences give negative results.
    static int64 TicksToMs(int64 ticks, int64 frequency)
    {
        return ticks / frequency * 1000 + ticks % frequency * 1000 / frequency;
    }
};

} // namespace zp
