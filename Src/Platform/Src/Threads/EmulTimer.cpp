#include "Platform/Threads/EmulTimer.h"

#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"

#include <cstdio>
#include <cstring>

namespace zp {

EmulTimer::EmulTimer(MultiTimer* manager) : m_manager(manager) {}

EmulTimer::~EmulTimer()
{
    MultiTimer* manager = nullptr;
    {
        ScopedLock lock(m_sync);
        m_interval.store(kStopped);
        manager = GetManager();
        if (manager && !m_unregistered)
            manager->RemoveTimer(this);
    }
    // Outside our own lock: the callback we may be waiting for can still call Stop on us.
    if (manager)
        manager->WaitWhileInFlight(this);
}

MultiTimer* EmulTimer::GetManager()
{
    return m_manager ? m_manager : ThreadServices::GetTimerService(false);
}

bool EmulTimer::Start(uint32 intervalMs, bool flag, bool singleShot)
{
    ScopedLock lock(m_sync);
    MultiTimer* manager = GetManager();
    if (!manager)
        return false;
    m_singleShot.store(singleShot);
    {
        ScopedLock managerLock(manager->m_sync);
        if (manager->FindResolving(this) >= 0) {
            // Already registered: restart the interval from now, keep the place in the order.
            m_interval.store(intervalMs);
            m_startTime = manager->m_clock->GetCounter();
            return true;
        }
    }
    // On success the manager stores interval and start time under its lock. Nothing of this
    // timer is written afterwards: a pass on another thread may already have fired it.
    shared_ptr<EmulTimer> context = GetContext();
    if (context)
        return manager->AddSharedTimer(context, intervalMs);
    return manager->AddTimer(this, intervalMs);
}

bool EmulTimer::Restart(uint32 intervalMs, bool flag, bool singleShot)
{
    Stop();
    return Start(intervalMs, flag, singleShot);
}

void EmulTimer::Stop()
{
    ScopedLock lock(m_sync);
    m_interval.store(kStopped);
    if (MultiTimer* manager = GetManager())
        manager->RemoveTimer(this);
}

void EmulTimer::SetProcedure(const procedure<void>& proc)
{
    ScopedLock lock(m_sync);
    m_proc = TSingleShotProc(proc);
}

void EmulTimer::ClearProcedure()
{
    ScopedLock lock(m_sync);
    m_proc = TSingleShotProc();
}

void EmulTimer::NotifyTimer()
{
    Timer::NotifyTimer();
    procedure<void> proc;
    {
        // A copy: the procedure may replace or clear itself while it runs.
        ScopedLock lock(m_sync);
        proc = m_proc.GetProcedure();
    }
    if (!proc.empty()) {
        // While it runs, the thread's last-error record names the posted procedure.
        System::SetLastError(ErrSingleshotTracker, 0, __LINE__, __FILE__, m_name);
        proc();
        System::SetLastError(ErrNone, 0, __LINE__, __FILE__, nullptr);
    }
    if (m_selfDeleting)
        delete this;
}

bool StartSingleShot(uint32 delayMs, const EmulTimer::TSingleShotProc& proc, MultiTimer* manager,
                     const char* file, uint32 line)
{
    EmulTimer* timer = new EmulTimer(manager);
    if (!timer)
        return false;
    timer->m_proc = proc;
    timer->m_selfDeleting = true;
    if (file) {
        const char* slash = strrchr(file, '/');
        snprintf(timer->m_name, sizeof timer->m_name, "%s:%u", slash ? slash + 1 : file, line);
    }
    // A new timer has no registration yet: it is appended without searching for one.
    MultiTimer* target = timer->GetManager();
    timer->m_singleShot.store(true);
    if (!target || !target->AddTimer(timer, delayMs)) {
        delete timer;
        return false;
    }
    return true;
}

void CancelTimersOf(const void* owner)
{
    CancelTimersOf(ThreadServices::GetTimerService(false), owner);
}

void CancelTimersOf(MultiTimer* manager, const void* owner)
{
    if (manager)
        manager->CancelTimersOf(owner);
}

} // namespace zp
