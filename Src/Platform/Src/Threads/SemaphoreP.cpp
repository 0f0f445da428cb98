#include "Platform/Threads/Semaphore.h"

#include "OS/OsThreads.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"

namespace zp {

Semaphore::Semaphore(int32 initialCount, const wchar16* /*name*/)
{
    int32 error = initialCount < 0 ? 22 /* EINVAL */
                                   : os::SemOpen(m_sem, static_cast<uint32>(initialCount));
    m_valid = error == 0;
    if (!m_valid)
        System::SetLastError(ErrKernelObject, error, __LINE__, __FILE__, nullptr);
}

Semaphore::~Semaphore()
{
    if (m_valid)
        os::SemClose(m_sem);
}

bool Semaphore::Release()
{
    return m_valid && os::SemPost(m_sem);
}

bool Semaphore::Wait(bool tryOnly)
{
    return m_valid && os::SemWait(m_sem, tryOnly ? 0 : -1);
}

bool Semaphore::WaitTimedOut(uint32 ms)
{
    if (!m_valid)
        return false;
    return !os::SemWait(m_sem, ms == kInfinite ? -1 : static_cast<int64>(ms));
}

// ---- Event -------------------------------------------------------------------------------------

Event::Event(bool initialState) : m_sem(0), m_state(initialState) {}

void Event::ReleaseWaiters()
{
    // One release per decrement, so every thread that counted itself wakes exactly once.
    int32 n = m_waiters.load();
    while (n > 0) {
        if (m_waiters.compare_exchange_weak(n, n - 1)) {
            m_sem.Release();
            n = m_waiters.load();
        }
    }
}

void Event::Set(bool state)
{
    ScopedLock lock(m_sync);
    m_state = state;
    ReleaseWaiters();
}

bool Event::Get()
{
    ScopedLock lock(m_sync);
    return m_state;
}

void Event::WaitForState(bool state)
{
    ScopedLock lock(m_sync);
    while (m_state != state)
        WaitOnce();
}

void Event::WaitOnce()
{
    m_waiters.fetch_add(1);
    m_sync.Unlock();
    m_sem.Wait(false);
    m_sync.Lock(true);
}

bool Event::WaitOnceTimed(uint32 ms)
{
    m_waiters.fetch_add(1);
    m_sync.Unlock();
    bool timedOut = m_sem.WaitTimedOut(ms);
    if (timedOut) {
        // Take our count back; when a releaser already took it, its release is on the way and
        // is consumed here so that no stale count wakes a later waiter.
        int32 n = m_waiters.load();
        bool withdrawn = false;
        while (n > 0 && !(withdrawn = m_waiters.compare_exchange_weak(n, n - 1))) {
        }
        if (!withdrawn) {
            m_sem.Wait(false);
            timedOut = false;
        }
    }
    m_sync.Lock(true);
    return !timedOut;
}

} // namespace zp
