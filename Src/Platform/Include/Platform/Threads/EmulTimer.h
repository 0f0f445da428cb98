#pragma once

// Emulated timers and the timer manager that fires them.
//
// A MultiTimer is ticked by one real timer (or by the host) and on every tick runs one pass over
// its registrations, firing each due EmulTimer in registration order. StartSingleShot queues a
// procedure as a self-deleting single shot; CancelTimersOf drops the pending single shots of one
// owner. Due times are measured on the manager's clock (injectable for tests).
//
// Threads: passes run on whatever thread ticks the manager. Start, Stop, CancelTimersOf and
// StartSingleShot may be called from any thread. No lock is held while a callback runs; lock
// order is an emulated timer's own lock before its manager's lock. Destroying an emulated timer
// on another thread while its callback runs waits until the callback has returned.
//
// A pass reads a registered timer only through EmulTimer's own fields and makes one virtual call,
// NotifyTimer, while it fires it. A class deriving from EmulTimer whose object may be destroyed
// while a manager ticks on another thread calls StopAndWait first in its own destructor: the
// derived part (and the object's dynamic type) is gone before ~EmulTimer can unregister it, so
// a pass must not find it registered by then.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Threads/TimerArray.h"
#include "Platform/Threads/TimerClock.h"
#include "Platform/Threads/Timers.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>
#include <utility>

namespace zp {

class MultiTimer;

class EmulTimer : public Timer
{
public:
    static constexpr uint32 kNameMax = 63;

    // A procedure of no arguments plus the owner that CancelTimersOf matches.
    class TSingleShotProc
    {
    public:
        TSingleShotProc() = default;
        TSingleShotProc(const procedure<void>& proc, const void* owner = nullptr)
            : m_proc(proc), m_owner(owner)
        {
        }
        TSingleShotProc(const TSingleShotProc&) = default;
        TSingleShotProc(TSingleShotProc&&) noexcept = default;
        TSingleShotProc& operator=(const TSingleShotProc&) = default;
        TSingleShotProc& operator=(TSingleShotProc&&) noexcept = default;
        virtual ~TSingleShotProc() = default;
        // The owner when one is set, else the object bound into the procedure.
        virtual const void* GetObject() const { return m_owner ? m_owner : m_proc.GetObject(); }
        const procedure<void>& GetProcedure() const { return m_proc; }
        // Moves the procedure out, leaving none (the owner stays).
        procedure<void> TakeProcedure() { return std::move(m_proc); }
        bool empty() const { return m_proc.empty(); }

    private:
        procedure<void> m_proc;
        const void* m_owner = nullptr;
    };

    // Base of classes whose destructor must drop the single shots they posted, keyed by the
    // deriving object's address. The deriving class passes itself, CancellableSingleShot(this):
    // the base keeps that pointer, which stays right through virtual inheritance (a base cannot
    // find its derived object on its own while it is built or destroyed). Not copyable: a copy
    // would be keyed by the original.
    template <class T> class CancellableSingleShot
    {
    public:
        explicit CancellableSingleShot(const T* owner) : m_owner(owner) {}
        template <class U = T> CancellableSingleShot()
        {
            static_assert(sizeof(U) == 0, "construct the base with the deriving object: "
                                          "CancellableSingleShot(this)");
        }
        CancellableSingleShot(const CancellableSingleShot&) = delete;
        CancellableSingleShot& operator=(const CancellableSingleShot&) = delete;

    protected:
        ~CancellableSingleShot();

    private:
        const void* m_owner;
    };

    // manager: none for the platform's main manager.
    explicit EmulTimer(MultiTimer* manager = nullptr);
    ~EmulTimer() override;

    // Registers with the manager; when already registered restarts the interval from now and
    // keeps its place. False when there is no manager or it refuses.
    bool Start(uint32 intervalMs, bool flag, bool singleShot) override;
    // Stop, then Start: the timer moves to the end of the registration order.
    bool Restart(uint32 intervalMs, bool flag, bool singleShot) override;
    void Stop() override;
    // Stop, then wait until a callback of this timer that a pass on another thread runs has
    // returned; from the timer's own callback it returns at once. Afterwards no pass touches the
    // timer. Call it holding no lock that the callback takes. Any thread.
    void StopAndWait();
    bool IsRunning() override { return IsRegisteredRunning(); }
    // Observers, then the procedure; a self-deleting timer destroys itself afterwards.
    void NotifyTimer() override;
    // A strong reference to this timer when it is owned through a shared_ptr; empty by default.
    virtual shared_ptr<EmulTimer> GetContext() { return shared_ptr<EmulTimer>(); }

    void SetProcedure(const procedure<void>& proc);
    void ClearProcedure();
    // Its manager, else the main manager (none without a platform).
    MultiTimer* GetManager();
    const char* GetName() const { return m_name; }
    bool IsSelfDeleting() const { return m_selfDeleting; }

private:
    friend class MultiTimer;
    friend bool StartSingleShot(uint32, TSingleShotProc&&, MultiTimer*, const char*, uint32);

    // What IsRunning answers, without a virtual call: a pass reads it while the object's
    // destruction may have begun on another thread (which rewrites its dynamic type).
    bool IsRegisteredRunning() const { return m_interval.load() != kStopped; }

    TSingleShotProc m_proc;
    MultiTimer* m_manager;
    int64 m_startTime = 0; // manager clock reading at which the current interval began
    bool m_selfDeleting = false;
    ThreadSync m_sync; // Start and Stop
    char m_name[kNameMax + 1] = {};
    EmulTimer* m_nextDoomed = nullptr; // list of single shots the manager destroys after unlocking
    // A single shot whose registration its manager already dropped (fired or cancelled); set
    // under the manager's lock on the thread that then destroys it, so the destructor skips the
    // search for a registration that is gone.
    bool m_unregistered = false;
};

class MultiTimer : public Timer::PTimerObserver, public zpAlloc
{
public:
    // driver: the real timer that ticks this manager (owned), or none. clock: none for the
    // monotonic system clock.
    explicit MultiTimer(Timer* driver = nullptr, ITimerClock* clock = nullptr);
    ~MultiTimer() override;
    MultiTimer(const MultiTimer&) = delete;
    MultiTimer& operator=(const MultiTimer&) = delete;

    // Stops, then starts ticking every intervalMs: through the host's timer service when
    // hostDriven, else through its driver (a SysTimer of the calling thread is made when none).
    bool Start(uint32 intervalMs, bool hostDriven);
    bool Restart(uint32 intervalMs);
    // Stops the tick, destroys pending single shots and drops every registration.
    void Stop();
    // One pass over the registrations.
    void OnTimer() override;
    void OnTimerStopped() override {}

    bool AddTimer(EmulTimer* timer, uint32 intervalMs);
    bool AddSharedTimer(const shared_ptr<EmulTimer>& timer, uint32 intervalMs);
    void RemoveTimer(EmulTimer* timer);
    bool SetTimerInterval(EmulTimer* timer, uint32 intervalMs);
    // Destroys the pending single shots whose owner is owner; none: nothing.
    void CancelTimersOf(const void* owner);
    bool IsEmpty();

    uint32 GetInterval() const { return m_interval.load(); }
    bool IsHostDriven() const { return m_hostDriven; }
    ITimerClock* GetClock() const { return m_clock; }
    Timer* GetDriver() const { return m_driver; }

private:
    friend class EmulTimer;

    struct TTimerEntry
    {
        EmulTimer* plain;      // registered without a context
        ref_count* ctxBlock;   // weak reference (weak count held) for a context registration
        EmulTimer* ctxPointer; // what the weak reference points to
        EmulTimer* key;        // identifies the registration; none while being discarded
    };

    // The timer an entry stands for during a pass; holds a strong reference for a context entry.
    struct Resolved
    {
        EmulTimer* timer = nullptr;
        shared_ptr<EmulTimer> strong;
    };

    Resolved Resolve(const TTimerEntry& entry);
    int32 FindResolving(EmulTimer* timer); // under m_sync
    bool Append(const TTimerEntry& entry, EmulTimer* timer, uint32 intervalMs);
    void EraseAt(uint32 index); // under m_sync; keeps the cursor on the same registration
    static void ReleaseEntry(TTimerEntry& entry);
    // Erases every self-deleting single shot (of owner, or all when matchOwner is false) and
    // answers the list of timers to destroy once m_sync is left.
    EmulTimer* TakeSingleShots(bool matchOwner, const void* owner);
    static void DestroyDoomed(EmulTimer* list);
    // Called by StopAndWait after the timer left its registration: waits while a pass on another
    // thread is inside its callback.
    void WaitWhileInFlight(EmulTimer* timer);

    TimerArray<TTimerEntry> m_entries;
    uint32 m_cursor = 0;
    Timer* m_driver;
    bool m_hostDriven = false;
    std::atomic<uint32> m_interval{Timer::kStopped};
    bool m_busy = false;
    bool m_emptied = false; // a pass emptied single-shot entries in place (under m_sync)
    ThreadSync m_sync;
    ITimerClock* m_clock;
    uint32 m_stopCount = 0;          // Stop calls; a pass ends when one happens meanwhile
    EmulTimer* m_inFlight = nullptr; // the timer whose callback a pass runs now
    uint32 m_passThread = 0;         // thread of the running pass
    uint32 m_flightWaiters = 0;      // threads in WaitWhileInFlight
    Semaphore m_callbackDone{0};     // released once per waiter when a callback returns
};

// Queues proc to run once after delayMs on manager (none: the main manager), as a self-deleting
// single shot named "<file after its last '/'>:<line>". False when it could not be queued.
bool StartSingleShot(uint32 delayMs, const EmulTimer::TSingleShotProc& proc, MultiTimer* manager,
                     const char* file, uint32 line);
// The same, taking proc over (no copy of the procedure is made).
bool StartSingleShot(uint32 delayMs, EmulTimer::TSingleShotProc&& proc, MultiTimer* manager,
                     const char* file, uint32 line);
// Drops the pending single shots of owner on the main manager / on manager.
void CancelTimersOf(const void* owner);
void CancelTimersOf(MultiTimer* manager, const void* owner);

template <class T> EmulTimer::CancellableSingleShot<T>::~CancellableSingleShot()
{
    // The stored address: T's own destructor has finished, so no conversion of this is made.
    if (m_owner)
        CancelTimersOf(m_owner);
}

} // namespace zp
