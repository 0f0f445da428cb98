#pragma once

// Elapsed time as a list of up to 128 explicitly started and stopped intervals.
//
// Units of every reading: 0 microseconds, 1 milliseconds, any other value seconds.
// Threads: one thread at a time.

#include "Platform/Threads/TimerClock.h"
#include "Platform/Types.h"

namespace zp {

class Chronometer
{
public:
    static constexpr uint32 kMaxIntervals = 128;

    enum Unit : int32 {
        Microseconds = 0,
        Milliseconds = 1,
        Seconds = 2,
    };

    // clock: none for the system clock.
    explicit Chronometer(ITimerClock* clock = nullptr);

    void Reset();
    // With 128 intervals complete, nothing; a Start while running restarts the running interval.
    void Start();
    void Stop();
    bool IsRunning() const { return m_running; }
    uint32 GetIntervalCount() const { return m_nCurrPos; }
    // 0 when not running.
    double GetCurrentTime(int32 unit);
    // Index at or past the count: assertion, 0.
    double GetEllapsedTime(uint32 index, int32 unit);
    double GetTotalTime(int32 unit);
    // Total / count: not a number with no interval.
    double GetAverageTime(int32 unit);

private:
    double Convert(int64 ticks, int32 unit);

    int64 m_intervals[kMaxIntervals];
    uint32 m_nCurrPos = 0;
    bool m_running = false;
    ITimerClock* m_clock;
};

} // namespace zp
