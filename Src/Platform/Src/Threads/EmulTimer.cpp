#include "Platform/Threads/EmulTimer.h"

#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/System.h"

#include <cstring>

namespace zp {

EmulTimer::EmulTimer(MultiTimer* manager) : m_manager(manager) {}

EmulTimer::~EmulTimer()
{
    // Too late for a derived class (its part is gone), which calls StopAndWait itself; enough for
    // a plain emulated timer.
    StopAndWait();
}

void EmulTimer::StopAndWait()
{
    if (m_selfDeleting && m_unregistered) {
        // A single shot its manager already dropped, destroyed on the thread that dropped it
        // (after its callback, or by a cancel before it fired): no pass holds it and nothing
        // else can reach it, so there is nothing to remove or wait for.
        m_interval.store(kStopped);
        return;
    }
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
    if (m_selfDeleting && m_unregistered) {
        // A fired single shot: its registration is gone, so no other thread reaches it any more
        // and the procedure is taken without a lock (and without a reference-count round trip).
        proc = m_proc.TakeProcedure();
    } else {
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

namespace {

// "<file after its last '/'>:<line>" into out (size bytes, cut to fit, always terminated): what
// snprintf("%s:%u") writes, without its cost on every post.
void FormatShotName(char* out, size_t size, const char* file, uint32 line)
{
    const char* slash = strrchr(file, '/');
    const char* base = slash ? slash + 1 : file;
    char digits[10];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + line % 10);
        line /= 10;
    } while (line);
    size_t n = 0;
    for (; *base && n + 1 < size; ++base)
        out[n++] = *base;
    if (n + 1 < size)
        out[n++] = ':';
    while (count && n + 1 < size)
        out[n++] = digits[--count];
    out[n] = 0;
}

} // namespace

bool StartSingleShot(uint32 delayMs, const EmulTimer::TSingleShotProc& proc, MultiTimer* manager,
                     const char* file, uint32 line)
{
    return StartSingleShot(delayMs, EmulTimer::TSingleShotProc(proc), manager, file, line);
}

bool StartSingleShot(uint32 delayMs, EmulTimer::TSingleShotProc&& proc, MultiTimer* manager,
                     const char* file, uint32 line)
{
    EmulTimer* timer = new EmulTimer(manager);
    if (!timer)
        return false;
    timer->m_proc = std::move(proc);
    timer->m_selfDeleting = true;
    if (file)
        FormatShotName(timer->m_name, sizeof timer->m_name, file, line);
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
