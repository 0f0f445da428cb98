#pragma once

// A thread object: create (optionally held at a start gate), ask to stop, wait, priorities.
//
// Every thread created here attaches itself to the platform before its body runs and detaches
// when it ends. "Suspended" is a start gate, not an operating-system suspension: a thread created
// suspended waits before Run until Resume; Suspend on a running thread only records the state.
// Priorities are stored and applied best-effort: a refusal by the system never fails the call.
//
// Threads: Create, RequestStop, StopAndWait, Resume, SetPriority from any thread. StopAndWait or
// the destructor called on the thread's own Run only ask it to stop (they never wait for
// themselves). A derived class whose Run uses its own members calls StopAndWait in its own
// destructor: the base destructor runs after those members are gone.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_function.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Types.h"

#include <atomic>
#include <pthread.h>

namespace zp {

class Thread : public zpAlloc
{
public:
    // Engine priority levels.
    enum Priority : int32 {
        PriorityLowest = 1,
        PriorityNormal = 2,
        PriorityHighest = 3,
        PriorityTimeCritical = 4,
    };

    explicit Thread(bool autoDelete = false);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // False when the object already has a thread, OnStart refuses or the system cannot create
    // one (category 18 with the system error goes to the last-error record).
    bool Create(bool startSuspended = false, int32 stackSize = 0);
    // Clears the running flag and waits until the thread has ended.
    void StopAndWait();
    // Clears the running flag only; answers 0.
    int32 RequestStop();
    bool Suspend();
    bool Resume();
    bool SetPriority(int32 level);
    int32 GetPriority();
    // Ends the thread as far as this system allows: asks it to stop, opens its start gate and
    // waits up to 10 s for it (a thread cannot be terminated safely from outside here).
    void Kill();
    // Lets the thread run on by itself: clears the running flag and forgets it.
    void Detach();

    int32 GetExitCode() const { return m_exitCode.load(); }
    void SetExitCode(int32 code) { m_exitCode.store(code); }
    uint32 GetThreadId() const { return m_threadId.load(); }
    bool IsRunning() const { return m_running.load() != 0; }
    bool HasThread() const { return m_hasThread.load(); }
    // True on the thread this object runs.
    bool IsCurrentThread() const;
    // Whether the thread has ended (or never started).
    bool IsFinished() { return m_finished.Get(); }

    static void Sleep(uint32 ms);
    // Rounded to the nearest millisecond.
    static void SleepNs(uint64 ns);
    static uint32 SleepNsToMs(uint64 ns) { return static_cast<uint32>((ns + 500000) / 1000000); }
    static uint32 GetCurrentThreadId();
    // Calls visit with the id of each thread of the process until it answers false; false when
    // the threads cannot be listed. The callable is released before the call returns.
    static bool EnumProcessThreads(function<bool, uint32> visit);

protected:
    virtual bool OnStart();
    virtual int32 Run() = 0;
    virtual void OnExit() {}
    virtual void Release() { delete this; }

    std::atomic<int32> m_running{0};

private:
    static void* Routine(void* startBlock);
    void JoinFinished();

    pthread_t m_handle{};
    std::atomic<bool> m_hasThread{false}; // m_handle names a thread that is not joined yet
    std::atomic<uint32> m_threadId{0};
    std::atomic<int32> m_exitCode{-1};
    Event m_suspended{false};
    Event m_finished{true};
    bool m_autoDelete;
    int32 m_priority = PriorityNormal;
    ThreadSync m_joinSync; // one joiner at a time
};

} // namespace zp
