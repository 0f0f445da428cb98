#pragma once

// The timer interface and its two real implementations:
//   SysTimer     ticks on the thread that started it, through that thread's event loop (a Qt
//                timer of the thread; tests install a backend they fire by hand);
//   ThreadTimer  ticks on a thread of its own that sleeps on a semaphore for the interval.
// The emulated timers and their manager are in EmulTimer.h.
//
// Intervals are unsigned 32-bit milliseconds; a stopped timer holds kStopped.
//
// Threads: observers are registered and unregistered on the thread that notifies, or while the
// timer is stopped. A SysTimer belongs to the thread that started it. A ThreadTimer may be
// started and stopped from any thread, also from its own tick.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Threads/Thread.h"
#include "Platform/Threads/TimerArray.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace zp {

class Timer : public zpAlloc
{
public:
    static constexpr uint32 kStopped = 0xFFFFFFFF;

    class PTimerObserver
    {
    public:
        virtual ~PTimerObserver() = default;
        virtual void OnTimer() = 0;
        virtual void OnTimerStopped() {}
    };

    Timer() = default;
    // Releases the observer list without notifying anybody.
    virtual ~Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    // flag carries no meaning; callers pass either value.
    virtual bool Start(uint32 intervalMs, bool flag, bool singleShot) = 0;
    virtual bool Restart(uint32 intervalMs, bool flag, bool singleShot) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() = 0;
    // Calls OnTimer (OnTimerStopped) of every observer in registration order; observers that
    // register or unregister others during the call neither make it skip nor repeat anyone.
    virtual void NotifyTimer();
    virtual void NotifyStopped();

    // Appends the observer unless listed (then true). False for none or when the list cannot grow.
    bool RegisterObserver(PTimerObserver* observer);
    void UnregisterObserver(PTimerObserver* observer);

    uint32 GetInterval() const { return m_interval.load(); }
    bool IsSingleShot() const { return m_singleShot.load(); }

protected:
    void Notify(bool stopped);

    TimerArray<PTimerObserver*> m_observers;
    std::atomic<bool> m_singleShot{false};
    // Index of the observer being notified; kNoCursor when no notification runs.
    static constexpr uint32 kNoCursor = 0xFFFFFFFF;
    uint32 m_cursor = kNoCursor;
    std::atomic<uint32> m_interval{kStopped};
};

// The event-loop timers that SysTimer asks for. Ids are process-wide unique and never 0.
class ISysTimerBackend
{
public:
    using Callback = void (*)(uint32 id);
    virtual ~ISysTimerBackend() = default;
    // A repeating timer of the calling thread that calls callback(id) on that thread; 0 on failure.
    virtual uint32 SetTimer(uint32 intervalMs, Callback callback) = 0;
    // Any thread; ticks already queued may still arrive (SysTimer ignores them).
    virtual void KillTimer(uint32 id) = 0;
};

class SysTimer : public Timer
{
public:
    SysTimer() = default;
    ~SysTimer() override;

    bool Start(uint32 intervalMs, bool flag, bool singleShot) override;
    // Only on the platform's main thread; false elsewhere.
    bool Restart(uint32 intervalMs, bool flag, bool singleShot) override;
    void Stop() override;
    bool IsRunning() override { return m_id.load() != 0; }
    uint32 GetId() const { return m_id.load(); }

    // The backend used by Start and Stop (the Qt one by default); null restores the default.
    // Set it while no SysTimer runs.
    static void SetBackend(ISysTimerBackend* backend);
    static ISysTimerBackend* GetBackend();

private:
    static void OnSystemTick(uint32 id);

    std::atomic<uint32> m_id{0};
};

class ThreadTimer : public Timer
{
public:
    ThreadTimer();
    ~ThreadTimer() override;

    // Stores interval and single-shot flag; wakes a running tick thread (its current wait ends
    // without a tick and the next tick comes one new interval later), else starts a new thread.
    bool Start(uint32 intervalMs, bool flag, bool singleShot) override;
    bool Restart(uint32 intervalMs, bool flag, bool singleShot) override;
    // Waits until the tick thread has ended, unless called from that thread's own tick.
    void Stop() override;
    bool IsRunning() override { return m_worker.IsRunning(); }

private:
    class Worker : public Thread
    {
    public:
        explicit Worker(ThreadTimer& owner) : m_owner(owner) {}
        ~Worker() override { StopAndWait(); }
        void SetRunning(bool running) { m_running.store(running ? 1 : 0); }

    protected:
        int32 Run() override;

    private:
        ThreadTimer& m_owner;
    };

    void TickLoop();

    ThreadSync m_sync;       // Start and Stop, and the end of a single shot
    uint32 m_startCount = 0; // Start calls, so that a single shot restarted from its tick goes on
    Semaphore m_wakeUp{0};
    Worker m_worker;
};

} // namespace zp
