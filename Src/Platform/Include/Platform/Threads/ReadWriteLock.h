#pragma once

// Reader/writer lock: many readers or one writer. With writer preference (the default), a new
// reader waits while any writer waits; with readersFirst it enters whenever no writer holds the
// lock. Not re-entrant: a thread that holds a hold must not ask for another one.
//
// The state word is atomic: a read hold that needs no wait is one fetch-and-add, its release one
// fetch-and-subtract, without the internal section. Waiters register under the section, and
// whoever leaves the lock free while someone waits wakes them under the section; a writer
// re-tests the word after registering, so no wake-up is lost (see ReadWriteLock.cpp).
//
// Threads: any thread; Unlock on the thread that took the hold.

#include "Platform/Threads/Semaphore.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace zp {

class ReadWriteLock
{
public:
    explicit ReadWriteLock(bool readersFirst = false);
    ReadWriteLock(const ReadWriteLock&) = delete;
    ReadWriteLock& operator=(const ReadWriteLock&) = delete;

    void LockRead();
    // Only when no writer holds the lock and no writer waits, whatever the preference.
    bool TryLockRead();
    void LockWrite();
    bool TryLockWrite();
    // Releases the caller's hold, read or write.
    void Unlock();
    // Give up the hold and take a read (write) hold; when no wait is needed, no other thread gets
    // the lock in between.
    void RelockRead();
    void RelockWrite();

    // 0 free, n > 0 held by n readers, -1 held by a writer.
    int32 GetState();
    // Threads counted as waiting (a woken thread stays counted until it re-tests).
    int32 GetWaitingReaders() const { return m_waitingReaders.load(); }
    int32 GetWaitingWriters() const { return m_waitingWriters.load(); }

private:
    static constexpr int32 kWriter = 1 << 30; // the writer's bit of the state word

    void UnlockHeld(); // with m_sync held
    void LockReadHeld();
    void LockWriteHeld();
    // With m_sync held: when the word is 0, wakes one waiting writer, else every waiting reader.
    void WakeIfFree();
    // A read hold by compare-and-swap when no writer holds the lock (and, with writer
    // preference, none waits).
    bool TryCasRead(bool respectWaitingWriters);

    ThreadSync m_sync;
    Semaphore m_readers{0};
    std::atomic<int32> m_waitingReaders{0};
    Semaphore m_writers{0};
    std::atomic<int32> m_waitingWriters{0};
    int32 m_writerPreference;
    // Readers in the low bits (readers that found a writer count until they back out), kWriter
    // while a writer holds the lock.
    std::atomic<int32> m_state{0};
};

// Scope guards.
class ReadLockGuard
{
public:
    explicit ReadLockGuard(ReadWriteLock& lock) : m_lock(lock) { m_lock.LockRead(); }
    ~ReadLockGuard() { m_lock.Unlock(); }
    ReadLockGuard(const ReadLockGuard&) = delete;
    ReadLockGuard& operator=(const ReadLockGuard&) = delete;

private:
    ReadWriteLock& m_lock;
};

class WriteLockGuard
{
public:
    explicit WriteLockGuard(ReadWriteLock& lock) : m_lock(lock) { m_lock.LockWrite(); }
    ~WriteLockGuard() { m_lock.Unlock(); }
    WriteLockGuard(const WriteLockGuard&) = delete;
    WriteLockGuard& operator=(const WriteLockGuard&) = delete;

private:
    ReadWriteLock& m_lock;
};

} // namespace zp
