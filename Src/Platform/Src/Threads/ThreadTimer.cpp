#include "Platform/Threads/Timers.h"

namespace zp {

ThreadTimer::ThreadTimer() : m_worker(*this) {}

ThreadTimer::~ThreadTimer()
{
    Stop();
}

int32 ThreadTimer::Worker::Run()
{
    m_owner.TickLoop();
    return 0;
}

bool ThreadTimer::Start(uint32 intervalMs, bool flag, bool singleShot)
{
    ScopedLock lock(m_sync);
    m_interval.store(intervalMs);
    m_singleShot.store(singleShot);
    ++m_startCount;
    if (m_worker.IsCurrentThread()) {
        // From our own tick: the loop goes on (also after a Stop earlier in the same tick).
        m_worker.SetRunning(true);
        m_wakeUp.Release();
        return true;
    }
    if (m_worker.IsRunning()) {
        m_wakeUp.Release();
        return true;
    }
    // No thread, or one that is ending (a single shot that fired, a Stop): it no longer takes
    // m_sync, so wait for it here and start a new one.
    m_worker.StopAndWait();
    while (m_wakeUp.Wait(true)) {
        // wake-ups meant for the old thread
    }
    return m_worker.Create(false, 0);
}

bool ThreadTimer::Restart(uint32 intervalMs, bool flag, bool singleShot)
{
    return Start(intervalMs, flag, singleShot);
}

void ThreadTimer::Stop()
{
    {
        ScopedLock lock(m_sync);
        m_worker.SetRunning(false);
        m_wakeUp.Release();
        m_interval.store(kStopped);
    }
    // Not under m_sync: the tick thread takes it after each tick. From the thread's own tick
    // this returns at once and the loop ends when the tick returns.
    m_worker.StopAndWait();
}

void ThreadTimer::TickLoop()
{
    while (m_worker.IsRunning()) {
        if (!m_wakeUp.WaitTimedOut(m_interval.load()))
            continue; // woken by Start or Stop: wait again with the interval as it now is
        uint32 startsBefore;
        {
            ScopedLock lock(m_sync);
            if (!m_worker.IsRunning())
                break;
            startsBefore = m_startCount;
        }
        NotifyTimer();
        ScopedLock lock(m_sync);
        // A single shot ends after its tick unless the tick started the timer again.
        if (m_singleShot.load() && m_startCount == startsBefore) {
            m_worker.SetRunning(false);
            m_interval.store(kStopped);
        }
    }
}

} // namespace zp
