#pragma once

// A fixed set of worker threads that run queued procedures (jobs) in queue order. Each job is a
// TSession shared between the pool and the caller; with its handle the caller can wait for it
// (with or without a limit) and cancel it while it is queued.
//
// Threads: any thread may queue, wait and cancel. Lock order: the pool's section, then a job's.
// No section is held while a job runs. Waiting on or cancelling a job from inside that job, and
// stopping the pool from one of its workers, never wait for themselves.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Threads/Semaphore.h"
#include "Platform/Threads/Thread.h"
#include "Platform/Threads/TimerArray.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace zp {

class ThreadsPool : public ThreadSafeSection<ThreadSync>, public zpAlloc
{
public:
    class TSession : public zpAlloc
    {
    public:
        explicit TSession(const procedure<void>& proc) : m_proc(proc), m_over(proc.empty()) {}

        // Waits until the job is over, its procedure's bound values released; timeoutMs < 0
        // without limit. False when the limit passed first, or when called from inside the job
        // itself; true for an empty handle.
        static bool Wait(const shared_ptr<TSession>& job, int32 timeoutMs);
        // Whether the job has completed or was cancelled.
        bool IsOver();

    private:
        friend class ThreadsPool;
        // Empties the procedure and releases its bound values, then marks the job over for good
        // and wakes every counted waiter once.
        void Complete();
        bool IsRunningOnCallingThread() const;

        procedure<void> m_proc;
        bool m_over; // under m_sync
        ThreadSync m_sync;
        Semaphore m_done{0};
        std::atomic<int32> m_waiters{0};
        std::atomic<uint32> m_runner{0}; // thread id of the worker running it, 0 otherwise
    };
    using TSessionPtr = shared_ptr<TSession>;

    class PThread : public Thread
    {
    public:
        PThread(ThreadsPool& pool, Semaphore& work) : m_pool(pool), m_work(work) {}
        ~PThread() override { StopAndWait(); }

    protected:
        int32 Run() override;

    private:
        friend class ThreadsPool;
        ThreadsPool& m_pool;
        Semaphore& m_work;
        TSessionPtr m_current; // under the pool's section
        int64 m_startMs = 0;   // when the current job started, 0 while idle
    };

    ThreadsPool() = default;
    ~ThreadsPool() override;

    // Starts count workers at the priority level; answers how many the pool has now, or 0 when it
    // already had workers.
    uint32 Start(uint32 count, int32 priority);
    // Queues proc; an empty handle when the pool has no workers or memory ran out.
    TSessionPtr Execute(const procedure<void>& proc);
    // Removes a queued job (it never runs); waits for a running one to complete.
    void Cancel(const TSessionPtr& job);
    // Removes a queued job (true); otherwise whether it is over, without waiting.
    bool TryCancel(const TSessionPtr& job);
    // Completes queued jobs without running them, lets running ones finish, ends the workers.
    void Stop();

    uint32 GetThreadId(uint32 index);
    // The index of the worker running the job, with its thread id and the milliseconds since the
    // job started; -1 (elapsed 0) when no worker runs it.
    int32 GetJobInfo(const TSessionPtr& job, uint32& threadId, uint32& elapsedMs);
    int32 GetQueueLength();
    bool HasQueued();
    // Takes the oldest queued job out of the queue without running or completing it.
    TSessionPtr Dequeue();
    // For a worker running a job: wakes the job's waiters, abandons the job and its thread (which
    // leaves when the job returns) and starts a new thread in the worker's place.
    bool RestartWorker(uint32 index, int32 priority);
    uint32 GetWorkerCount();

    ThreadSync& GetSync() override { return m_sync; }

private:
    bool StartWorker(PThread& worker, int32 priority);
    bool TakeQueued(const TSessionPtr& job); // under m_sync
    void ReapRetired(bool all);
    // For a worker that found the queue empty: watches m_queued for a short while, so that a
    // steady stream of short jobs is taken without a wake-up call per job. True when a job was
    // queued meanwhile. Called without m_sync.
    bool SpinForWork(const PThread& worker) const;

    TimerArray<PThread*> m_workers;
    TimerArray<PThread*> m_retired; // out of service, deleted once their threads have ended
    Semaphore* m_work = nullptr;    // released once per idle worker woken for a new job
    uint32 m_idle = 0;              // workers waiting on m_work that no release is meant for yet
    uint32 m_waking = 0;            // workers released from m_work that have not yet looked at
                                    // the queue again (under m_sync)
    deque<TSessionPtr> m_queue;
    // The words spinning workers read sit apart from the queue and the lock (a cache line on
    // each side), so that their reads do not slow every Execute down.
    char m_padQueue[64] = {};
    // m_queue's length, changed under m_sync and read without it by spinning workers.
    std::atomic<uint32> m_queued{0};
    // Workers in SpinForWork (at most one at a time); a job queued meanwhile wakes nobody.
    std::atomic<uint32> m_spinning{0};
    // Execute calls between counting a wake-up under m_sync and releasing m_work outside it.
    std::atomic<uint32> m_releasing{0};
    char m_padSync[64] = {};
    ThreadSync m_sync;
};

} // namespace zp
