#include "Platform/Threads/ReadWriteLock.h"

namespace zp {

ReadWriteLock::ReadWriteLock(bool readersFirst) : m_writerPreference(readersFirst ? 0 : 1) {}

// The loops below are entered and left with m_sync held. A woken thread re-tests its condition,
// so a wake-up that loses the race only makes it wait again.

void ReadWriteLock::LockReadHeld()
{
    while (!(m_state >= 0 && (m_writerPreference == 0 || m_waitingWriters.load() == 0))) {
        m_waitingReaders.fetch_add(1);
        m_sync.Unlock();
        m_readers.Wait(false);
        m_sync.Lock(true);
    }
    ++m_state;
}

void ReadWriteLock::LockWriteHeld()
{
    while (m_state != 0) {
        m_waitingWriters.fetch_add(1);
        m_sync.Unlock();
        m_writers.Wait(false);
        m_sync.Lock(true);
    }
    m_state = -1;
}

void ReadWriteLock::LockRead()
{
    ScopedLock lock(m_sync);
    LockReadHeld();
}

bool ReadWriteLock::TryLockRead()
{
    ScopedLock lock(m_sync);
    if (m_state < 0 || m_waitingWriters.load() != 0)
        return false;
    ++m_state;
    return true;
}

void ReadWriteLock::LockWrite()
{
    ScopedLock lock(m_sync);
    LockWriteHeld();
}

bool ReadWriteLock::TryLockWrite()
{
    ScopedLock lock(m_sync);
    if (m_state != 0)
        return false;
    m_state = -1;
    return true;
}

void ReadWriteLock::UnlockHeld()
{
    bool nowFree = false;
    if (m_state > 0) {
        nowFree = --m_state == 0;
    } else if (m_state < 0) {
        m_state = 0;
        nowFree = true;
    }
    if (!nowFree)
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

void ReadWriteLock::Unlock()
{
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
    ScopedLock lock(m_sync);
    return m_state;
}

} // namespace zp
