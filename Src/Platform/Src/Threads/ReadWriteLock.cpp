#include "Platform/Threads/ReadWriteLock.h"

namespace zp {

// The protocol:
// - A reader adds 1 to the word (fast path). When the word had the writer bit, the reader backs
//   out under m_sync (subtracting 1 again, waking waiters if that left the word 0) and waits.
// - A writer takes the lock under m_sync by compare-and-swap from 0 to kWriter. When that fails
//   it registers as waiting and tries once more before it sleeps: a reader that empties the word
//   meanwhile either sees the registration (and wakes it under m_sync) or the retry succeeds.
// - Whoever leaves the word 0 while someone waits wakes them under m_sync (WakeIfFree), which
//   acts only if the word is still 0. Woken threads re-test, so a lost race only waits again.
// The loops below are entered and left with m_sync held.

ReadWriteLock::ReadWriteLock(bool readersFirst) : m_writerPreference(readersFirst ? 0 : 1) {}

bool ReadWriteLock::TryCasRead(bool respectWaitingWriters)
{
    int32 s = m_state.load();
    while ((s & kWriter) == 0 && !(respectWaitingWriters && m_waitingWriters.load() != 0)) {
        if (m_state.compare_exchange_weak(s, s + 1))
            return true;
    }
    return false;
}

void ReadWriteLock::WakeIfFree()
{
    if (m_state.load() != 0)
        return;
    if (m_waitingWriters.load() > 0) {
        // One writer wakes; the waiting readers stay asleep.
        m_waitingWriters.fetch_sub(1);
        m_writers.Release();
        return;
    }
    int32 n = m_waitingReaders.load();
    while (n > 0) {
        if (m_waitingReaders.compare_exchange_weak(n, n - 1)) {
            m_readers.Release();
            n = m_waitingReaders.load();
        }
    }
}

void ReadWriteLock::LockReadHeld()
{
    while (!TryCasRead(m_writerPreference != 0)) {
        m_waitingReaders.fetch_add(1);
        m_sync.Unlock();
        m_readers.Wait(false);
        m_sync.Lock(true);
    }
}

void ReadWriteLock::LockWriteHeld()
{
    for (;;) {
        int32 free = 0;
        if (m_state.compare_exchange_strong(free, kWriter))
            return;
        m_waitingWriters.fetch_add(1);
        free = 0;
        if (m_state.compare_exchange_strong(free, kWriter)) {
            m_waitingWriters.fetch_sub(1);
            return;
        }
        m_sync.Unlock();
        m_writers.Wait(false);
        m_sync.Lock(true);
    }
}

void ReadWriteLock::LockRead()
{
    if (!(m_writerPreference != 0 && m_waitingWriters.load() != 0)) {
        if ((m_state.fetch_add(1) & kWriter) == 0)
            return;
        // A writer holds the lock: back out, then wait like any reader.
        ScopedLock lock(m_sync);
        if (m_state.fetch_sub(1) == 1)
            WakeIfFree();
        LockReadHeld();
        return;
    }
    ScopedLock lock(m_sync);
    LockReadHeld();
}

bool ReadWriteLock::TryLockRead()
{
    // Whatever the preference: not while a writer waits.
    return TryCasRead(true);
}

void ReadWriteLock::LockWrite()
{
    ScopedLock lock(m_sync);
    LockWriteHeld();
}

bool ReadWriteLock::TryLockWrite()
{
    ScopedLock lock(m_sync);
    int32 free = 0;
    return m_state.compare_exchange_strong(free, kWriter);
}

void ReadWriteLock::UnlockHeld()
{
    const int32 s = m_state.load();
    const int32 after = (s & kWriter) != 0 ? m_state.fetch_sub(kWriter) - kWriter
                        : s > 0            ? m_state.fetch_sub(1) - 1
                                           : -1;
    if (after == 0)
        WakeIfFree();
}

void ReadWriteLock::Unlock()
{
    const int32 s = m_state.load();
    if (s == 0)
        return; // nobody holds the lock: nothing to release
    if ((s & kWriter) == 0) {
        // A reader's release: the section only when it left the word 0 with someone waiting.
        if (m_state.fetch_sub(1) != 1)
            return;
        if (m_waitingWriters.load() == 0 && m_waitingReaders.load() == 0)
            return;
        ScopedLock lock(m_sync);
        WakeIfFree();
        return;
    }
    ScopedLock lock(m_sync);
    UnlockHeld();
}

void ReadWriteLock::RelockRead()
{
    ScopedLock lock(m_sync);
    UnlockHeld();
    LockReadHeld();
}

void ReadWriteLock::RelockWrite()
{
    ScopedLock lock(m_sync);
    UnlockHeld();
    LockWriteHeld();
}

int32 ReadWriteLock::GetState()
{
    const int32 s = m_state.load();
    return (s & kWriter) != 0 ? -1 : s;
}

} // namespace zp
