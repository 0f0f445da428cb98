#include "Platform/Threads/EmulTimer.h"

#include "OS/OsThreads.h"
#include "Platform/Utils/Platform.h"

namespace zp {

MultiTimer::MultiTimer(Timer* driver, ITimerClock* clock)
    : m_driver(driver), m_clock(clock ? clock : ITimerClock::System())
{
    if (m_driver)
        m_driver->RegisterObserver(this);
}

MultiTimer::~MultiTimer()
{
    Stop();
    delete m_driver;
}

// ---- Registrations -----------------------------------------------------------------------------

MultiTimer::Resolved MultiTimer::Resolve(const TTimerEntry& entry)
{
    Resolved r;
    if (entry.ctxBlock) {
        // Alive only while its owner still holds it; the strong reference keeps it alive until
        // the entry has been handled.
        if (entry.ctxBlock->_lock()) {
            r.strong = shared_ptr<EmulTimer>::_from_locked(entry.ctxBlock, entry.ctxPointer);
            r.timer = entry.ctxPointer;
        }
        return r;
    }
    r.timer = entry.ctxPointer ? entry.ctxPointer : entry.plain;
    return r;
}

int32 MultiTimer::FindResolving(EmulTimer* timer)
{
    for (uint32 i = 0; i < m_entries.Size(); ++i) {
        const TTimerEntry& e = m_entries[i];
        if (e.key != timer)
            continue;
        if (e.ctxBlock && e.ctxBlock->GetStrongCount() <= 0)
            continue;
        return static_cast<int32>(i);
    }
    return -1;
}

void MultiTimer::ReleaseEntry(TTimerEntry& entry)
{
    ref_count* block = entry.ctxBlock;
    entry = TTimerEntry{nullptr, nullptr, nullptr, nullptr};
    if (block)
        block->_release_weak();
}

void MultiTimer::EraseAt(uint32 index)
{
    ReleaseEntry(m_entries[index]);
    m_entries.Erase(index);
    // Keep the running pass on the same registration; removing the one at the cursor leaves the
    // cursor on its follower.
    if (m_busy && index < m_cursor)
        --m_cursor;
}

bool MultiTimer::Append(const TTimerEntry& entry, EmulTimer* timer, uint32 intervalMs)
{
    ScopedLock lock(m_sync);
    if (m_hostDriven && m_interval.load() == Timer::kStopped)
        return false; // the host refused or was never asked: nothing would ever tick
    if (!m_entries.Append(entry))
        return false;
    if (entry.ctxBlock)
        entry.ctxBlock->_add_weak();
    timer->m_interval.store(intervalMs);
    timer->m_startTime = m_clock->GetCounter();
    return true;
}

bool MultiTimer::AddTimer(EmulTimer* timer, uint32 intervalMs)
{
    if (!timer)
        return false;
    return Append(TTimerEntry{timer, nullptr, nullptr, timer}, timer, intervalMs);
}

bool MultiTimer::AddSharedTimer(const shared_ptr<EmulTimer>& timer, uint32 intervalMs)
{
    if (!timer)
        return false;
    return Append(TTimerEntry{nullptr, timer._block(), timer.get(), timer.get()}, timer.get(),
                  intervalMs);
}

void MultiTimer::RemoveTimer(EmulTimer* timer)
{
    ScopedLock lock(m_sync);
    for (uint32 i = 0; i < m_entries.Size(); ++i) {
        if (m_entries[i].key == timer) {
            EraseAt(i);
            return;
        }
    }
}

bool MultiTimer::SetTimerInterval(EmulTimer* timer, uint32 intervalMs)
{
    ScopedLock lock(m_sync);
    if (FindResolving(timer) < 0)
        return false;
    timer->m_interval.store(intervalMs);
    timer->m_startTime = m_clock->GetCounter();
    return true;
}

bool MultiTimer::IsEmpty()
{
    ScopedLock lock(m_sync);
    return m_entries.Empty();
}

EmulTimer* MultiTimer::TakeSingleShots(bool matchOwner, const void* owner)
{
    EmulTimer* doomed = nullptr;
    uint32 i = 0;
    while (i < m_entries.Size()) {
        // Single shots are always plain registrations (StartSingleShot gives them no context).
        EmulTimer* t = m_entries[i].plain;
        if (t && t->m_selfDeleting && (!matchOwner || t->m_proc.GetObject() == owner)) {
            EraseAt(i);
            t->m_unregistered = true;
            t->m_nextDoomed = doomed;
            doomed = t;
            continue;
        }
        ++i;
    }
    return doomed;
}

void MultiTimer::DestroyDoomed(EmulTimer* list)
{
    // Outside the manager's lock: a timer's destructor takes its own lock first.
    while (list) {
        EmulTimer* next = list->m_nextDoomed;
        delete list;
        list = next;
    }
}

void MultiTimer::CancelTimersOf(const void* owner)
{
    if (!owner)
        return;
    EmulTimer* doomed;
    {
        ScopedLock lock(m_sync);
        doomed = TakeSingleShots(true, owner);
    }
    DestroyDoomed(doomed);
}

void MultiTimer::WaitWhileInFlight(EmulTimer* timer)
{
    ScopedLock lock(m_sync);
    const uint32 self = os::CurrentThreadId();
    while (m_inFlight == timer && m_passThread != self) {
        ++m_flightWaiters;
        m_sync.Unlock();
        m_callbackDone.Wait(false);
        m_sync.Lock(true);
    }
}

// ---- The pass ----------------------------------------------------------------------------------

void MultiTimer::OnTimer()
{
    m_sync.Lock(true);
    if (m_busy) {
        m_sync.Unlock(); // a nested tick, or a pass on another thread
        return;
    }
    const int64 frequency = m_clock->GetFrequency();
    const uint32 stops = m_stopCount;
    m_busy = true;
    m_passThread = os::CurrentThreadId();
    m_cursor = 0;

    // Drops a context reference outside the lock: when it is the last one, the timer's
    // destructor takes its own lock, which comes before ours.
    auto release = [this](Resolved& r) {
        if (!r.strong)
            return;
        m_sync.Unlock();
        r.strong.reset();
        m_sync.Lock(true);
    };

    while (m_stopCount == stops && m_cursor < m_entries.Size()) {
        Resolved r = Resolve(m_entries[m_cursor]);
        const int64 now = m_clock->GetCounter();
        EmulTimer* t = r.timer;
        bool due = false;
        if (t && t->IsRunning()) {
            const int64 start = t->m_startTime;
            // Whole seconds first: no overflow however long the process has run.
            due = now < start || ITimerClock::TicksToMs(now - start, frequency) >=
                                     static_cast<int64>(t->m_interval.load());
        }
        if (!due) {
            ++m_cursor;
            release(r);
            continue;
        }
        if (t->IsSingleShot()) {
            // Stopped before it fires; its registration (at the cursor) is emptied in place and
            // the cursor moves on. Emptied entries are dropped in one sweep when the pass ends,
            // so a pass over many single shots stays linear.
            t->m_interval.store(Timer::kStopped);
            t->m_unregistered = t->m_selfDeleting;
            ReleaseEntry(m_entries[m_cursor]);
            ++m_cursor;
            m_emptied = true;
        }
        m_inFlight = t;
        m_sync.Unlock();
        t->NotifyTimer(); // may destroy t (a single shot, or a timer whose owner lets it go)
        m_sync.Lock(true);
        m_inFlight = nullptr;
        for (; m_flightWaiters > 0; --m_flightWaiters)
            m_callbackDone.Release();
        if (m_stopCount != stops) {
            release(r);
            break; // the manager was stopped meanwhile: its registrations are gone
        }
        if (m_cursor < m_entries.Size() && m_entries[m_cursor].key == t) {
            // Still registered at the cursor, so t is alive (its removal needs our lock).
            if (t->IsRunning()) {
                t->m_startTime = now; // the reading before the callback: lateness accumulates
                ++m_cursor;
            }
            // Not running any more: the next round finds it stopped and moves on.
        }
        release(r);
    }
    if (m_emptied) {
        uint32 kept = 0;
        for (uint32 i = 0; i < m_entries.Size(); ++i) {
            const TTimerEntry& e = m_entries[i];
            if (e.key || e.plain || e.ctxBlock || e.ctxPointer)
                m_entries[kept++] = e;
        }
        while (m_entries.Size() > kept)
            m_entries.Erase(m_entries.Size() - 1);
        m_emptied = false;
    }
    m_busy = false;
    m_passThread = 0;
    m_sync.Unlock();
}

// ---- Starting and stopping ---------------------------------------------------------------------

bool MultiTimer::Start(uint32 intervalMs, bool hostDriven)
{
    Stop();
    {
        ScopedLock lock(m_sync);
        m_hostDriven = hostDriven;
    }
    bool started = false;
    if (hostDriven) {
        Timer* driver = m_driver;
        m_driver = nullptr;
        delete driver;
        ExternalFunctions* host = Platform::GetExternalFunctions();
        started = host && host->StartTimer(intervalMs, this);
    } else {
        if (!m_driver) {
            m_driver = new SysTimer;
            if (!m_driver)
                return false;
            m_driver->RegisterObserver(this);
        }
        started = m_driver->Start(intervalMs, true, false);
    }
    if (!started)
        return false;
    m_interval.store(intervalMs);
    return true;
}

bool MultiTimer::Restart(uint32 intervalMs)
{
    if (m_hostDriven) {
        // Drops every registration, as a Start does.
        Stop();
        Stop();
        Timer* driver = m_driver;
        m_driver = nullptr;
        delete driver;
        {
            ScopedLock lock(m_sync);
            m_hostDriven = true;
        }
        ExternalFunctions* host = Platform::GetExternalFunctions();
        if (!host || !host->StartTimer(intervalMs, this))
            return false;
    } else if (!m_driver || !m_driver->Restart(intervalMs, true, false)) {
        m_interval.store(Timer::kStopped);
        return false;
    }
    m_interval.store(intervalMs);
    return true;
}

void MultiTimer::Stop()
{
    if (m_hostDriven) {
        if (ExternalFunctions* host = Platform::GetExternalFunctions())
            host->StopTimer(this);
    } else if (m_driver) {
        m_driver->Stop();
    }
    EmulTimer* doomed;
    {
        ScopedLock lock(m_sync);
        doomed = TakeSingleShots(false, nullptr);
        // Ordinary timers are not told: they keep their interval but no longer fire.
        while (!m_entries.Empty())
            EraseAt(m_entries.Size() - 1);
        m_cursor = 0;
        ++m_stopCount;
        m_interval.store(Timer::kStopped);
    }
    DestroyDoomed(doomed);
}

} // namespace zp
