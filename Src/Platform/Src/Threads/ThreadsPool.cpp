#include "Platform/Threads/ThreadsPool.h"

#include "OS/OsThreads.h"
#include "Platform/Threads/TimerClock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace zp {

namespace {

// How long a worker that ran out of jobs watches the queue before it sleeps: about the cost of
// the wake-up call (and the rescheduling) it saves the producer, so an idle pool wastes little.
constexpr int64 kSpinNs = 20000;
// Workers that may watch the queue at the same time.
constexpr uint32 kMaxSpinning = 1;

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

int64 NowMs()
{
    ITimerClock* clock = ITimerClock::System();
    return ITimerClock::TicksToMs(clock->GetCounter(), clock->GetFrequency());
}

} // namespace

// ---- Jobs --------------------------------------------------------------------------------------

bool ThreadsPool::TSession::IsRunningOnCallingThread() const
{
    return m_runner.load() == os::CurrentThreadId();
}

bool ThreadsPool::TSession::IsOver()
{
    ScopedLock lock(m_sync);
    return m_over;
}

void ThreadsPool::TSession::Complete()
{
    procedure<void> released;
    {
        ScopedLock lock(m_sync);
        if (m_over)
            return;
        released = static_cast<procedure<void>&&>(m_proc);
        m_proc.reset();
    }
    // The procedure's bound values go first, outside the job's section: a waiter that wakes may
    // count on them being gone (objects a job kept alive are released by the time Wait returns).
    released.reset();
    ScopedLock lock(m_sync);
    m_over = true;
    int32 n = m_waiters.load();
    while (n > 0) {
        if (m_waiters.compare_exchange_weak(n, n - 1)) {
            m_done.Release();
            n = m_waiters.load();
        }
    }
}

bool ThreadsPool::TSession::Wait(const TSessionPtr& job, int32 timeoutMs)
{
    if (!job)
        return true;
    TSession& s = *job;
    s.m_sync.Lock(true);
    if (s.m_over) {
        s.m_sync.Unlock();
        return true;
    }
    if (s.IsRunningOnCallingThread()) {
        s.m_sync.Unlock();
        return false; // the job waiting for itself would never end
    }
    s.m_waiters.fetch_add(1);
    s.m_sync.Unlock();
    bool timedOut = s.m_done.WaitTimedOut(timeoutMs < 0 ? Semaphore::kInfinite
                                                        : static_cast<uint32>(timeoutMs));
    if (timedOut) {
        // Withdraw our count; when Complete already took it, its release is ours to consume.
        int32 n = s.m_waiters.load();
        bool withdrawn = false;
        while (n > 0 && !(withdrawn = s.m_waiters.compare_exchange_weak(n, n - 1))) {
        }
        if (!withdrawn) {
            s.m_done.Wait(false);
            timedOut = false;
        }
    }
    return !timedOut;
}

// ---- Workers -----------------------------------------------------------------------------------

int32 ThreadsPool::PThread::Run()
{
    ThreadSync& poolSync = m_pool.m_sync;
    poolSync.Lock(true);
    bool spun = false;   // whether this worker already watched the queue since its last job
    bool watched = false; // whether the job about to be taken was found by watching the queue
    while (IsRunning()) {
        if (m_pool.m_queue.empty()) {
            // One worker at a time watches the queue; Execute wakes nobody while one does. A
            // lone worker does not: taking each job the moment it is queued, it would contend
            // with the producer for every one, where after a wake-up it takes a run of them.
            if (!spun && m_pool.m_spinning.load() < kMaxSpinning && m_pool.m_workers.Size() > 1) {
                spun = true;
                m_pool.m_spinning.fetch_add(1);
                poolSync.Unlock();
                watched = m_pool.SpinForWork(*this);
                // Given up before the lock is taken again: an Execute after our look at the
                // queue below then sees no watcher and wakes an idle worker.
                m_pool.m_spinning.fetch_sub(1);
                poolSync.Lock(true);
                continue; // the queue and IsRunning are checked again under the lock
            }
            // Counted as idle: a new job releases the work semaphore only for idle workers,
            // so a burst of jobs to a busy pool costs no wake-up calls.
            ++m_pool.m_idle;
            poolSync.Unlock();
            m_work.Wait(false);
            poolSync.Lock(true);
            if (m_pool.m_waking > 0)
                --m_pool.m_waking; // (Stop's releases were not counted)
            continue;
        }
        spun = false;
        TSessionPtr job = static_cast<TSessionPtr&&>(m_pool.m_queue.front());
        m_pool.m_queue.pop_front();
        m_pool.m_queued.store(static_cast<uint32>(m_pool.m_queue.size()), std::memory_order_relaxed);
        // Nobody watches the queue now, and more jobs wait or the watcher just left its watch
        // for this one: an idle worker is woken to take over. Woken here rather than by the
        // producer, which thereby posts a stream of jobs without a wake-up call of its own.
        const bool wakeOne = (watched || !m_pool.m_queue.empty()) && m_pool.m_idle > 0 &&
                             m_pool.m_spinning.load() == 0;
        watched = false;
        if (wakeOne) {
            --m_pool.m_idle;
            ++m_pool.m_waking;
        }
        TSessionPtr previous;
        previous.swap(m_current); // released after the lock: it may be the last reference
        m_current = job;
        m_startMs = NowMs();
        poolSync.Unlock();
        if (wakeOne)
            m_work.Release();
        previous.reset();

        procedure<void> proc;
        {
            ScopedLock lock(job->m_sync);
            proc = job->m_proc;
            job->m_runner.store(GetThreadId());
        }
        if (!proc.empty())
            proc();
        proc.reset();
        job->m_runner.store(0);
        job->Complete();
        job.reset();
        // m_current is replaced at the next take from the queue: one pool lock per job. Until
        // then it names a completed job, which GetJobInfo does not report as running.
        poolSync.Lock(true);
    }
    TSessionPtr last;
    last.swap(m_current);
    m_startMs = 0;
    poolSync.Unlock();
    return 0;
}

// ---- Pool --------------------------------------------------------------------------------------

bool ThreadsPool::SpinForWork(const PThread& worker) const
{
    const int64 start = os::MonotonicCounter();
    for (uint32 i = 1;; ++i) {
        if (m_queued.load(std::memory_order_relaxed) != 0)
            return true;
        CpuRelax();
        // The clock is read once every 64 turns: it costs far more than a turn.
        if ((i & 63) == 0 && (os::MonotonicCounter() - start >= kSpinNs || !worker.IsRunning()))
            return false;
    }
}

ThreadsPool::~ThreadsPool()
{
    Stop();
    ReapRetired(true);
}

void ThreadsPool::ReapRetired(bool all)
{
    // Workers taken out of service (abandoned by RestartWorker, or the one that stopped its own
    // pool) end once their job returns; their objects go once their threads have ended.
    TimerArray<PThread*> done;
    {
        ScopedLock lock(m_sync);
        uint32 i = 0;
        while (i < m_retired.Size()) {
            PThread* w = m_retired[i];
            if (!w->IsCurrentThread() && (all || w->IsFinished()) && done.Append(w)) {
                m_retired.Erase(i);
                continue;
            }
            ++i;
        }
    }
    for (uint32 i = 0; i < done.Size(); ++i)
        delete done[i]; // joins its thread
}

bool ThreadsPool::StartWorker(PThread& worker, int32 priority)
{
    if (priority == Thread::PriorityNormal)
        return worker.Create(false, 0);
    // Held at the start gate until its priority is set.
    return worker.Create(true, 0) && worker.SetPriority(priority) && worker.Resume();
}

uint32 ThreadsPool::Start(uint32 count, int32 priority)
{
    ReapRetired(false);
    ScopedLock lock(m_sync);
    if (!m_workers.Empty())
        return 0;
    m_waking = 0;
    if (!m_work) {
        m_work = new Semaphore(0);
        if (!m_work)
            return 0;
        if (!m_work->IsValid()) {
            delete m_work;
            m_work = nullptr;
            return 0;
        }
    }
    for (uint32 i = 0; i < count; ++i) {
        PThread* worker = new PThread(*this, *m_work);
        if (!worker)
            break;
        // Listed before it starts: a started worker at once waits for our lock, so it could
        // not be destroyed here without waiting for ourselves.
        if (!m_workers.Append(worker)) {
            delete worker;
            break;
        }
        if (!StartWorker(*worker, priority)) {
            m_workers.Erase(m_workers.Size() - 1);
            delete worker; // never ran its body: no thread, or stopped at its start gate
            break;
        }
    }
    return m_workers.Size();
}

ThreadsPool::TSessionPtr ThreadsPool::Execute(const procedure<void>& proc)
{
    TSessionPtr job = make_shared<TSession>(proc); // outside the lock the workers need
    if (!job)
        return TSessionPtr();
    Semaphore* wake = nullptr;
    {
        ScopedLock lock(m_sync);
        if (m_workers.Empty())
            return TSessionPtr();
        if (!m_queue.push_back(job)) {
            m_queue.clear_alloc_failed();
            return TSessionPtr(); // the job is dropped
        }
        m_queued.store(static_cast<uint32>(m_queue.size()), std::memory_order_relaxed);
        // A watcher, or a worker woken and yet to look at the queue, takes the job anyway.
        if (m_idle > 0 && m_spinning.load() == 0 && m_waking == 0) {
            --m_idle;
            ++m_waking;
            wake = m_work;
            m_releasing.fetch_add(1); // keeps Stop from deleting the semaphore meanwhile
        }
    }
    // Released outside the lock, so the woken worker does not at once wait for it.
    if (wake) {
        wake->Release();
        m_releasing.fetch_sub(1);
    }
    return job;
}

bool ThreadsPool::TakeQueued(const TSessionPtr& job)
{
    for (uint64 i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].get() == job.get()) {
            // Completed without running; a worker woken for it finds nothing and waits again.
            job->Complete();
            m_queue.erase(m_queue.begin() + static_cast<int64>(i));
            m_queued.store(static_cast<uint32>(m_queue.size()), std::memory_order_relaxed);
            return true;
        }
    }
    return false;
}

void ThreadsPool::Cancel(const TSessionPtr& job)
{
    if (!job)
        return;
    {
        ScopedLock lock(m_sync);
        if (TakeQueued(job))
            return;
    }
    // Running (or over): wait for its completion; never interrupts it.
    TSession::Wait(job, -1);
}

bool ThreadsPool::TryCancel(const TSessionPtr& job)
{
    if (!job)
        return true;
    {
        ScopedLock lock(m_sync);
        if (TakeQueued(job))
            return true;
    }
    return job->IsOver();
}

void ThreadsPool::Stop()
{
    TimerArray<PThread*> workers;
    Semaphore* work = nullptr;
    {
        ScopedLock lock(m_sync);
        if (m_workers.Empty())
            return;
        while (!m_queue.empty()) {
            m_queue.front()->Complete();
            m_queue.pop_front();
        }
        m_queued.store(0, std::memory_order_relaxed);
        workers.Swap(m_workers);
        work = m_work;
        m_work = nullptr;
        m_idle = 0;
    }
    for (uint32 i = 0; i < workers.Size(); ++i)
        workers[i]->RequestStop();
    for (uint32 i = 0; i < workers.Size(); ++i)
        work->Release();
    for (uint32 i = 0; i < workers.Size(); ++i) {
        if (workers[i]->IsCurrentThread()) {
            // Stopping from our own job: this worker ends after the job, without touching the
            // work semaphore again; its object is reaped later.
            ScopedLock lock(m_sync);
            if (!m_retired.Append(workers[i]))
                workers[i]->Detach();
            continue;
        }
        delete workers[i]; // waits until its thread has finished (after its current job)
    }
    // An Execute that counted a wake-up before the swap may still be about to release it.
    while (m_releasing.load() != 0)
        os::Yield();
    delete work;
}

uint32 ThreadsPool::GetThreadId(uint32 index)
{
    ScopedLock lock(m_sync);
    return index < m_workers.Size() ? m_workers[index]->GetThreadId() : 0;
}

uint32 ThreadsPool::GetWorkerCount()
{
    ScopedLock lock(m_sync);
    return m_workers.Size();
}

int32 ThreadsPool::GetJobInfo(const TSessionPtr& job, uint32& threadId, uint32& elapsedMs)
{
    threadId = 0;
    elapsedMs = 0;
    if (!job)
        return -1;
    ScopedLock lock(m_sync);
    for (uint32 i = 0; i < m_workers.Size(); ++i) {
        PThread* w = m_workers[i];
        if (w->m_current.get() == job.get() && !job->IsOver()) {
            threadId = w->GetThreadId();
            elapsedMs = static_cast<uint32>(NowMs() - w->m_startMs);
            return static_cast<int32>(i);
        }
    }
    return -1;
}

int32 ThreadsPool::GetQueueLength()
{
    ScopedLock lock(m_sync);
    return static_cast<int32>(m_queue.size());
}

bool ThreadsPool::HasQueued()
{
    ScopedLock lock(m_sync);
    return !m_queue.empty();
}

ThreadsPool::TSessionPtr ThreadsPool::Dequeue()
{
    ScopedLock lock(m_sync);
    if (m_queue.empty())
        return TSessionPtr();
    TSessionPtr job = m_queue.front();
    m_queue.pop_front();
    m_queued.store(static_cast<uint32>(m_queue.size()), std::memory_order_relaxed);
    return job;
}

bool ThreadsPool::RestartWorker(uint32 index, int32 priority)
{
    ReapRetired(false);
    ScopedLock lock(m_sync);
    if (index >= m_workers.Size() || !m_workers[index]->m_current)
        return false;
    // A running thread cannot be ended safely from outside on this system: the old worker is
    // abandoned instead. It leaves when its job returns, and a new thread takes its place now.
    PThread* old = m_workers[index];
    PThread* fresh = new PThread(*this, *m_work);
    if (!fresh)
        return false;
    if (!StartWorker(*fresh, priority) || !m_retired.Append(old)) {
        delete fresh;
        return false;
    }
    m_workers[index] = fresh;
    old->RequestStop();
    old->m_current->Complete(); // its waiters wake; the job is abandoned
    return true;
}

} // namespace zp
