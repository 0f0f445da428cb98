#include "Platform/Threads/Timers.h"

#include "OS/OsQtTimer.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace zp {

// ---- Timer -------------------------------------------------------------------------------------

bool Timer::RegisterObserver(PTimerObserver* observer)
{
    if (observer == nullptr) {
        System::Assert(false, "pObserver != nullptr", "zp::Timer::RegisterObserver", __FILE__,
                       __LINE__);
        return false;
    }
    for (uint32 i = 0; i < m_observers.Size(); ++i) {
        if (m_observers[i] == observer)
            return true;
    }
    // Appending never moves the observer at the cursor: its index stays valid.
    return m_observers.Append(observer);
}

void Timer::UnregisterObserver(PTimerObserver* observer)
{
    for (uint32 i = 0; i < m_observers.Size(); ++i) {
        if (m_observers[i] != observer)
            continue;
        m_observers.Erase(i);
        // An observer before the cursor moves it down by one; the one at the cursor leaves the
        // cursor on its follower.
        if (m_cursor != kNoCursor && i < m_cursor)
            --m_cursor;
        return;
    }
}

void Timer::Notify(bool stopped)
{
    const uint32 outer = m_cursor; // a notification nested in an observer's call
    m_cursor = 0;
    while (m_cursor < m_observers.Size()) {
        PTimerObserver* observer = m_observers[m_cursor];
        if (stopped)
            observer->OnTimerStopped();
        else
            observer->OnTimer();
        if (m_cursor >= m_observers.Size())
            break;
        // When the observer was removed during its call the cursor already stands on the next.
        if (m_observers[m_cursor] == observer)
            ++m_cursor;
    }
    m_cursor = outer;
}

void Timer::NotifyTimer()
{
    Notify(false);
}

void Timer::NotifyStopped()
{
    Notify(true);
}

// ---- SysTimer ----------------------------------------------------------------------------------

namespace {

struct RegEntry
{
    uint32 id;
    SysTimer* timer;
};

// The registry of running system timers, shared by all: id -> timer.
ThreadSync& RegistryLock()
{
    static ThreadSync sync;
    return sync;
}

struct Registry : zpAlloc
{
    TimerArray<RegEntry> entries;

    int32 Find(uint32 id)
    {
        for (uint32 i = 0; i < entries.Size(); ++i) {
            if (entries[i].id == id)
                return static_cast<int32>(i);
        }
        return -1;
    }
};

// Created by the first Start, freed when a timer is destroyed while it is empty.
Registry* g_regTimers = nullptr;
ISysTimerBackend* g_backend = nullptr;

} // namespace

void SysTimer::SetBackend(ISysTimerBackend* backend)
{
    g_backend = backend;
}

ISysTimerBackend* SysTimer::GetBackend()
{
    return g_backend ? g_backend : os::QtSysTimerBackend();
}

SysTimer::~SysTimer()
{
    Stop();
    ScopedLock lock(RegistryLock());
    if (g_regTimers && g_regTimers->entries.Empty()) {
        delete g_regTimers;
        g_regTimers = nullptr;
    }
}

bool SysTimer::Start(uint32 intervalMs, bool flag, bool singleShot)
{
    System::Assert(intervalMs != 0, "nPeriod", "zp::SysTimer::Start", __FILE__, __LINE__);
    Stop();
    ScopedLock lock(RegistryLock());
    if (!g_regTimers) {
        g_regTimers = new Registry;
        if (!g_regTimers)
            return false;
    }
    uint32 id = GetBackend()->SetTimer(intervalMs, &SysTimer::OnSystemTick);
    if (id == 0)
        return false;
    int32 at = g_regTimers->Find(id);
    if (at >= 0) {
        g_regTimers->entries[static_cast<uint32>(at)].timer = this;
    } else if (!g_regTimers->entries.Append(RegEntry{id, this})) {
        GetBackend()->KillTimer(id);
        return false;
    }
    m_id.store(id);
    m_singleShot.store(singleShot);
    m_interval.store(intervalMs);
    return true;
}

bool SysTimer::Restart(uint32 intervalMs, bool flag, bool singleShot)
{
    if (!Platform::IsMainThread())
        return false;
    return Start(intervalMs, flag, false);
}

void SysTimer::Stop()
{
    bool stopped = false;
    {
        ScopedLock lock(RegistryLock());
        uint32 id = m_id.load();
        if (id != 0) {
            GetBackend()->KillTimer(id);
            int32 at = g_regTimers ? g_regTimers->Find(id) : -1;
            if (at >= 0)
                g_regTimers->entries.Erase(static_cast<uint32>(at));
            m_id.store(0);
            stopped = true;
        }
        m_interval.store(kStopped);
    }
    // Outside the registry lock: an observer may start or stop system timers.
    if (stopped)
        NotifyStopped();
}

void SysTimer::OnSystemTick(uint32 id)
{
    SysTimer* timer = nullptr;
    {
        ScopedLock lock(RegistryLock());
        System::Assert(g_regTimers != nullptr, "m_pRegTimers != nullptr", "zp::SysTimer::_Timer",
                       __FILE__, __LINE__);
        int32 at = g_regTimers ? g_regTimers->Find(id) : -1;
        if (at >= 0)
            timer = g_regTimers->entries[static_cast<uint32>(at)].timer;
    }
    if (!timer)
        return; // a tick that was queued before its timer was killed
    if (timer->IsSingleShot())
        timer->Stop();
    timer->NotifyTimer();
}

} // namespace zp
