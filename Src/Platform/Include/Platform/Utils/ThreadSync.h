#pragma once

// The core's locks: ThreadSync (a critical section, re-entrant for the thread that holds it), its
// scope guard, the abstract base of the thread-safe managers, and a word spin lock.

#include "Platform/Types.h"

#include <atomic>
#include <pthread.h>

namespace zp {

class ThreadSync
{
public:
    ThreadSync() { Init(); }
    ~ThreadSync() { Delete(); }
    ThreadSync(const ThreadSync&) = delete;
    ThreadSync& operator=(const ThreadSync&) = delete;

    // Initialise / delete the section; each is a no-op when already done.
    void Init();
    void Delete();
    // With wait: enters (blocking) and answers true; without: one attempt.
    bool Lock(bool wait = true)
    {
        // The holder entering again only counts (inline: the common case of nested locks).
        if (m_ready && m_owner.load(std::memory_order_relaxed) == &t_zpThreadTag) {
            ++m_depth;
            return true;
        }
        return Enter(wait);
    }
    bool Unlock()
    {
        // A thread that does not hold the section leaves it untouched (as the mutex refuses it).
        if (!m_ready || m_owner.load(std::memory_order_relaxed) != &t_zpThreadTag)
            return true;
        if (--m_depth == 0)
            Leave();
        return true;
    }
    // True when another thread holds it.
    bool IsLocked();

private:
    // One per thread: its address tells the threads apart (no constructor, so no wrapper call).
    static __thread char t_zpThreadTag;
    bool Enter(bool wait);
    void Leave();

    pthread_mutex_t m_cs;
    bool m_ready = false;
    // The holding thread (its tag) and its depth: a thread entering again only counts, without
    // a call into the mutex. Only the holder writes the owner while it holds the section, so no
    // other thread ever reads its own tag there.
    std::atomic<const void*> m_owner{nullptr};
    uint32 m_depth = 0;
};

class ScopedLock
{
public:
    explicit ScopedLock(ThreadSync* sync) : m_sync(sync && sync->Lock(true) ? sync : nullptr) {}
    explicit ScopedLock(ThreadSync& sync) : ScopedLock(&sync) {}
    ~ScopedLock()
    {
        if (m_sync)
            m_sync->Unlock();
    }
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    ThreadSync* m_sync;
};

// Abstract base of the thread-safe managers; each answers its own embedded lock.
template <class TSync> class ThreadSafeSection
{
public:
    virtual ~ThreadSafeSection() = default;
    virtual TSync& GetSync() = 0;
};

// A 32-bit word lock; spins without pause while wait is set.
class SpinSync
{
public:
    void Init() { m_word.store(0); }
    bool Lock(bool wait = true)
    {
        do {
            if (m_word.exchange(1, std::memory_order_acquire) == 0)
                return true;
        } while (wait);
        return false;
    }
    void Unlock() { m_word.store(0, std::memory_order_release); }
    bool IsLocked() const { return m_word.load() > 0; }

private:
    std::atomic<int32> m_word{0};
};

} // namespace zp
