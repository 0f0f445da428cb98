#include "Platform/Threads/TimerClock.h"

#include "OS/OsThreads.h"

namespace zp {

namespace {

class SystemClock : public ITimerClock
{
public:
    int64 GetCounter() override { return os::MonotonicCounter(); }
    int64 GetFrequency() override { return os::kMonotonicFrequency; }
};

} // namespace

ITimerClock* ITimerClock::System()
{
    static SystemClock clock;
    return &clock;
}

} // namespace zp
