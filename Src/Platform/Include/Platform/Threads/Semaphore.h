#pragma once

// Counting semaphore, and the event-like waitable state built from it.
//
// Threads: any thread may release and wait. An Event's state changes only inside its section;
// its waiter count changes atomically.

#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>
#include <semaphore.h>

namespace zp {

class Semaphore
{
public:
    static constexpr int32 kMaxCount = 0x7FFFFFFF;
    // A wait limit that never ends (WaitTimedOut).
    static constexpr uint32 kInfinite = 0xFFFFFFFF;

    // name is accepted for callers that pass one; semaphores here are private to the process.
    explicit Semaphore(int32 initialCount = 0, const wchar16* name = nullptr);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    // Adds one to the count; false when invalid or at the maximum.
    bool Release();
    // Takes one count, waiting without limit, or (tryOnly) not at all. True when taken.
    bool Wait(bool tryOnly = false);
    // Waits up to ms (kInfinite: no limit). True when the wait TIMED OUT, false when taken.
    bool WaitTimedOut(uint32 ms);
    bool IsValid() const { return m_valid; }

private:
    sem_t m_sem;
    bool m_valid = false;
};

class Event
{
public:
    explicit Event(bool initialState = false);
    ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Stores the state and wakes every counted waiter once.
    void Set(bool state);
    bool Get();
    // Returns once the state equals the wanted one.
    void WaitForState(bool state);
    // Wakes every thread that counted itself as a waiter, once each.
    void ReleaseWaiters();

    // For callers that hold GetSync() and re-check their own condition: count oneself as a
    // waiter, leave the section, wait once, enter it again. The timed form answers true when
    // woken in time.
    void WaitOnce();
    bool WaitOnceTimed(uint32 ms);

    ThreadSync& GetSync() { return m_sync; }

private:
    Semaphore m_sem;
    std::atomic<int32> m_waiters{0};
    bool m_state;
    ThreadSync m_sync;
};

} // namespace zp
