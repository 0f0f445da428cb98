#include "Engine/ApiImpl/PostToMain.h"

#include "Engine/ApiImpl/SafeProgressListener.h"

#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/Platform.h"

#include <atomic>

namespace tevImpl {

namespace {
std::atomic<zp::ITimerClock*> g_progressClock{nullptr};
}

zp::ITimerClock* ProgressClock()
{
    zp::ITimerClock* clock = g_progressClock.load(std::memory_order_acquire);
    return clock ? clock : zp::ITimerClock::System();
}

void SetProgressClock(zp::ITimerClock* clock)
{
    g_progressClock.store(clock, std::memory_order_release);
}

bool PostToMainThread(const SourceLocation& where, zp::int32 delayMs,
                      const zp::procedure<void>& proc, const void* owner)
{
    if (!owner && !proc.empty())
        owner = proc.GetObject();
    zp::MultiTimer* manager = zp::Platform::GetTimerService(false);
    if (!manager)
        return false;
    // One copy of the procedure, handed over to the timer.
    return zp::StartSingleShot(delayMs < 0 ? 0u : static_cast<zp::uint32>(delayMs),
                               zp::EmulTimer::TSingleShotProc(proc, owner), manager, where.m_file,
                               static_cast<zp::uint32>(where.m_line));
}

} // namespace tevImpl
