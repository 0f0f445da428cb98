// Semaphores, events, threads and the reader/writer lock.

#include "ThreadsTestSupport.h"

#include "Platform/Threads/ReadWriteLock.h"
#include "Platform/Threads/Thread.h"

#include <thread>
#include <vector>

using namespace zp;
using zptest::Latch;

namespace {

class SyncTest : public zptest::ThreadsTest
{
};

// A thread whose body is a lambda; counts its runs.
template <class F> class LambdaThread : public Thread
{
public:
    explicit LambdaThread(F body, bool autoDelete = false) : Thread(autoDelete), m_body(body) {}
    ~LambdaThread() override { StopAndWait(); }
    std::atomic<int> runs{0};

protected:
    int32 Run() override
    {
        ++runs;
        return m_body(*this);
    }

private:
    F m_body;
};

template <class F> LambdaThread<F>* MakeThread(F body, bool autoDelete = false)
{
    return new LambdaThread<F>(body, autoDelete);
}

} // namespace

TEST_F(SyncTest, SemaphoreCountsAndTimesOut)
{
    Semaphore sem(0);
    ASSERT_TRUE(sem.IsValid());
    EXPECT_FALSE(sem.Wait(true));
    EXPECT_TRUE(sem.WaitTimedOut(0));
    EXPECT_TRUE(sem.Release());
    EXPECT_TRUE(sem.Release());
    EXPECT_TRUE(sem.Wait(true));
    EXPECT_FALSE(sem.WaitTimedOut(Semaphore::kInfinite));
    EXPECT_FALSE(sem.Wait(true));

    Semaphore invalid(-1);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_FALSE(invalid.Release());
    EXPECT_EQ(Platform::GetThreadErrorInfo()->m_category, 24);
}

TEST_F(SyncTest, EventWakesEveryWaiterOnce)
{
    Event event(false);
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&] {
            event.WaitForState(true);
            ++woken;
        });
    event.Set(true);
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(woken.load(), 4);
    // A timed wait that nobody answers leaves no stale count behind.
    ScopedLock lock(event.GetSync());
    EXPECT_FALSE(event.WaitOnceTimed(1));
}

TEST_F(SyncTest, StopAndWaitWithoutThreadReturns)
{
    auto* t = MakeThread([](Thread&) { return 0; });
    t->StopAndWait();
    EXPECT_FALSE(t->HasThread());
    EXPECT_EQ(t->GetExitCode(), -1);
    delete t;
}

TEST_F(SyncTest, StartSuspendedWaitsAtTheGate)
{
    Semaphore ran(0);
    auto* t = MakeThread([&](Thread&) {
        ran.Release();
        return 7;
    });
    ASSERT_TRUE(t->Create(true, 0));
    EXPECT_NE(t->GetThreadId(), 0u);
    EXPECT_FALSE(t->Suspend()); // already held
    EXPECT_TRUE(t->SetPriority(Thread::PriorityHighest));
    EXPECT_EQ(t->GetPriority(), Thread::PriorityHighest);
    EXPECT_EQ(t->runs.load(), 0);
    EXPECT_TRUE(t->Resume());
    EXPECT_FALSE(t->Resume()); // no longer held: nothing changes
    ran.Wait(false);
    t->StopAndWait();
    EXPECT_EQ(t->runs.load(), 1);
    EXPECT_EQ(t->GetExitCode(), 7);
    // A finished object can be created again.
    ASSERT_TRUE(t->Create(false, 0));
    ran.Wait(false);
    t->StopAndWait();
    EXPECT_EQ(t->runs.load(), 2);
    delete t;
}

TEST_F(SyncTest, DestroyingAThreadHeldAtTheGateDoesNotHang)
{
    auto* t = MakeThread([](Thread&) { return 0; });
    ASSERT_TRUE(t->Create(true, 0));
    delete t; // the stop request passes the gate; Run is skipped
}

TEST_F(SyncTest, PriorityLevels)
{
    Latch done;
    auto* t = MakeThread([&](Thread&) {
        done.Wait();
        return 0;
    });
    ASSERT_TRUE(t->Create(false, 0));
    const struct
    {
        int32 level;
        bool accepted;
    } cases[] = {{1, true}, {2, true}, {3, true}, {4, true}, {0, false}, {5, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(t->SetPriority(c.level), c.accepted) << c.level;
        if (c.accepted) {
            EXPECT_EQ(t->GetPriority(), c.level);
        }
    }
    done.Open();
    delete t;
}

TEST_F(SyncTest, SleepNsRoundsToTheNearestMillisecond)
{
    const struct
    {
        uint64 ns;
        uint32 ms;
    } cases[] = {{1499999, 1}, {1500000, 2}, {499999, 0}, {500000, 1}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Thread::SleepNsToMs(c.ns), c.ms) << c.ns;
}

TEST_F(SyncTest, WaitingForItselfFromRunDoesNotDeadlock)
{
    // Regression: StopAndWait (and the destructor) from the thread's own Run only ask it to stop.
    Latch returned;
    auto* t = MakeThread([&](Thread& self) {
        self.StopAndWait();
        int32 result = self.IsRunning() ? 1 : 2;
        returned.Open();
        return result;
    });
    ASSERT_TRUE(t->Create(false, 0));
    returned.Wait();
    t->StopAndWait();
    EXPECT_EQ(t->GetExitCode(), 2);
    delete t;
}

namespace {

bool ThreadExists(uint32 id)
{
    bool found = false;
    Thread::EnumProcessThreads(function<bool, uint32>([&found, id](uint32 tid) {
        found = found || tid == id;
        return !found;
    }));
    return found;
}

Semaphore* g_selfDeletingGone = nullptr;
std::atomic<uint32> g_selfDeletingId{0};

struct SelfDeleting : Thread
{
    SelfDeleting() : Thread(true) {}
    ~SelfDeleting() override { g_selfDeletingGone->Release(); }
    int32 Run() override
    {
        g_selfDeletingId = GetCurrentThreadId();
        return 3;
    }
};

} // namespace

TEST_F(SyncTest, AutoDeletingThreadReadsEverythingBeforeFinishing)
{
    // Regression: the routine must not touch the object after it released it (ASan checks).
    Semaphore destroyed(0);
    g_selfDeletingGone = &destroyed;
    auto* t = new SelfDeleting;
    ASSERT_TRUE(t->Create(false, 0));
    EXPECT_FALSE(destroyed.WaitTimedOut(Semaphore::kInfinite));
    while (ThreadExists(g_selfDeletingId.load())) // gone before the platform shuts down
        std::this_thread::yield();
}

TEST_F(SyncTest, EnumProcessThreadsSeesTheCallingThread)
{
    EXPECT_TRUE(ThreadExists(Thread::GetCurrentThreadId()));
    EXPECT_FALSE(ThreadExists(0));
}

TEST_F(SyncTest, KillEndsAThreadThatHonoursStopRequests)
{
    auto* t = MakeThread([&](Thread& self) {
        while (self.IsRunning())
            std::this_thread::yield();
        return 0;
    });
    ASSERT_TRUE(t->Create(false, 0));
    t->Kill();
    EXPECT_FALSE(t->HasThread());
    EXPECT_TRUE(t->IsFinished());
    delete t;
}

// ---- Reader/writer lock ------------------------------------------------------------------------

TEST_F(SyncTest, ReadWriteLockPreference)
{
    // Two readers hold the lock and a writer waits behind them. A third reader waits with writer
    // preference and enters at once with readersFirst.
    for (bool readersFirst : {false, true}) {
        ReadWriteLock lock(readersFirst);
        lock.LockRead();
        lock.LockRead();
        std::atomic<bool> writerIn{false};
        std::thread writer([&] {
            lock.LockWrite();
            writerIn = true;
            lock.Unlock();
        });
        while (lock.GetWaitingWriters() != 1)
            std::this_thread::yield();
        EXPECT_EQ(lock.TryLockRead(), false) << readersFirst; // never while a writer waits
        std::atomic<bool> readerIn{false};
        std::thread reader([&] {
            lock.LockRead();
            readerIn = true;
            lock.Unlock();
        });
        if (readersFirst) {
            reader.join();
            EXPECT_TRUE(readerIn.load());
            EXPECT_FALSE(writerIn.load());
        } else {
            while (lock.GetWaitingReaders() != 1)
                std::this_thread::yield();
            EXPECT_FALSE(readerIn.load());
        }
        lock.Unlock();
        lock.Unlock();
        writer.join();
        if (!readersFirst)
            reader.join();
        EXPECT_TRUE(writerIn.load());
        EXPECT_TRUE(readerIn.load());
        EXPECT_EQ(lock.GetState(), 0);
    }
}

TEST_F(SyncTest, LastReaderWakesOnlyTheWriter)
{
    ReadWriteLock lock(false);
    lock.LockRead();
    Latch writerHolds, writerMayGo;
    std::thread writer([&] {
        lock.LockWrite();
        writerHolds.Open();
        writerMayGo.Wait();
        lock.Unlock();
    });
    while (lock.GetWaitingWriters() != 1)
        std::this_thread::yield();
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.LockRead();
        readerIn = true;
        lock.Unlock();
    });
    while (lock.GetWaitingReaders() != 1)
        std::this_thread::yield();
    lock.Unlock();
    writerHolds.Wait();
    EXPECT_EQ(lock.GetState(), -1);
    EXPECT_FALSE(readerIn.load());
    writerMayGo.Open();
    writer.join();
    reader.join();
    EXPECT_TRUE(readerIn.load());
}

TEST_F(SyncTest, ReadWriteLockExcludesUnderContention)
{
    // Readers take their holds without the internal section; writers must still see no reader
    // inside and readers no writer, and nobody may be left asleep, with either preference.
    for (bool readersFirst : {false, true}) {
        ReadWriteLock lock(readersFirst);
        std::atomic<int> readersInside{0};
        std::atomic<int> writersInside{0};
        std::atomic<int> violations{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 20000; ++i) {
                    if (t < 2 || (i % 97) == 0) {
                        lock.LockWrite();
                        if (writersInside.fetch_add(1) != 0 || readersInside.load() != 0)
                            violations.fetch_add(1);
                        writersInside.fetch_sub(1);
                        if (i % 5 == 0) {
                            lock.RelockRead(); // a writer's hold becomes a read hold
                            readersInside.fetch_add(1);
                            if (writersInside.load() != 0)
                                violations.fetch_add(1);
                            readersInside.fetch_sub(1);
                        }
                        lock.Unlock();
                    } else {
                        lock.LockRead();
                        readersInside.fetch_add(1);
                        if (writersInside.load() != 0)
                            violations.fetch_add(1);
                        readersInside.fetch_sub(1);
                        lock.Unlock();
                    }
                }
            });
        }
        for (auto& th : threads)
            th.join();
        EXPECT_EQ(0, violations.load()) << readersFirst;
        EXPECT_EQ(0, lock.GetState());
        EXPECT_EQ(0, lock.GetWaitingReaders());
        EXPECT_EQ(0, lock.GetWaitingWriters());
    }
}

TEST_F(SyncTest, TryLocksAndRelock)
{
    ReadWriteLock lock;
    EXPECT_TRUE(lock.TryLockWrite());
    EXPECT_FALSE(lock.TryLockRead());
    EXPECT_FALSE(lock.TryLockWrite());
    lock.RelockRead();
    EXPECT_EQ(lock.GetState(), 1);
    lock.RelockWrite();
    EXPECT_EQ(lock.GetState(), -1);
    lock.Unlock();
    lock.Unlock(); // on a free lock: nothing
    EXPECT_EQ(lock.GetState(), 0);
}
