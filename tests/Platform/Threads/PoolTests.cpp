// The thread pool: queue order, cancelling queued and running jobs, stopping with queued jobs,
// wait limits, and the self-waits that must not deadlock.

#include "ThreadsTestSupport.h"

#include "Platform/Threads/ThreadsPool.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace zp;
using zptest::Latch;

namespace {

class PoolTest : public zptest::ThreadsTest
{
protected:
    Latch unstuck; // outlives the pool, which joins an abandoned worker when it goes
    ThreadsPool pool;
    std::vector<std::string> log;
    ThreadSync logSync;

    procedure<void> Logs(const char* name)
    {
        return procedure<void>([this, name] {
            ScopedLock lock(logSync);
            log.push_back(name);
        });
    }
    // A job that holds its worker until the latch opens.
    procedure<void> Blocks(Latch& started, Latch& release)
    {
        return procedure<void>([&started, &release] {
            started.Open();
            release.Wait();
        });
    }
};

} // namespace

TEST_F(PoolTest, StartOnceAndExecuteOnlyWhileStarted)
{
    EXPECT_FALSE(pool.Execute(Logs("never")));
    EXPECT_EQ(pool.Start(3, Thread::PriorityNormal), 3u);
    EXPECT_EQ(pool.Start(2, Thread::PriorityNormal), 0u);
    EXPECT_EQ(pool.GetWorkerCount(), 3u);
    EXPECT_NE(pool.GetThreadId(2), 0u);
    EXPECT_EQ(pool.GetThreadId(3), 0u);
    pool.Stop();
    EXPECT_FALSE(pool.Execute(Logs("never")));
    EXPECT_EQ(pool.Start(1, Thread::PriorityLowest), 1u); // restartable, other priority
    auto job = pool.Execute(Logs("x"));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(job, -1));
    EXPECT_EQ(log, (std::vector<std::string>{"x"}));
}

TEST_F(PoolTest, AJobIsOverOnlyOnceItsBoundValuesAreReleased)
{
    // A value the job keeps alive asks, as it goes, whether the job already counts as over:
    // a waiter woken before the value is gone could find it still alive.
    struct TProbe
    {
        ThreadsPool::TSessionPtr* session = nullptr;
        std::atomic<int> overWhenReleased{-1};
    } probe;
    struct TValue
    {
        TProbe* probe;
        ~TValue()
        {
            if (probe->session && *probe->session)
                probe->overWhenReleased = (*probe->session)->IsOver() ? 1 : 0;
        }
    };
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch go;
    ThreadsPool::TSessionPtr job;
    {
        shared_ptr<TValue> value = make_shared<TValue>();
        value->probe = &probe;
        job = pool.Execute(procedure<void>([value, &go] { go.Wait(); }));
    }
    probe.session = &job;
    go.Open();
    EXPECT_TRUE(ThreadsPool::TSession::Wait(job, -1));
    EXPECT_EQ(probe.overWhenReleased.load(), 0); // released first, and before Wait returned
    EXPECT_TRUE(job->IsOver());
}

TEST_F(PoolTest, OneWorkerRunsJobsInQueueOrder)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch started, release;
    auto first = pool.Execute(Blocks(started, release));
    auto a = pool.Execute(Logs("a"));
    auto b = pool.Execute(Logs("b"));
    auto c = pool.Execute(Logs("c"));
    started.Wait();
    EXPECT_EQ(pool.GetQueueLength(), 3);
    EXPECT_TRUE(pool.HasQueued());
    release.Open();
    for (auto* job : {&a, &b, &c})
        EXPECT_TRUE(ThreadsPool::TSession::Wait(*job, -1));
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(PoolTest, CancellingAQueuedJob)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch started, release;
    pool.Execute(Blocks(started, release));
    auto a = pool.Execute(Logs("a"));
    auto b = pool.Execute(Logs("b"));
    started.Wait();
    EXPECT_FALSE(ThreadsPool::TSession::Wait(a, 0)); // still queued
    pool.Cancel(a);
    EXPECT_TRUE(ThreadsPool::TSession::Wait(a, 0));
    EXPECT_TRUE(a->IsOver());
    EXPECT_TRUE(pool.TryCancel(a)); // over
    release.Open();
    EXPECT_TRUE(ThreadsPool::TSession::Wait(b, -1));
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(ThreadsPool::TSessionPtr(), 0)); // empty handle
}

TEST_F(PoolTest, CancellingARunningJobWaitsForItsEnd)
{
    ASSERT_EQ(pool.Start(2, Thread::PriorityNormal), 2u);
    Latch started, release;
    std::atomic<bool> ended{false};
    auto job = pool.Execute(procedure<void>([&] {
        started.Open();
        release.Wait();
        ended = true;
    }));
    started.Wait();
    uint32 threadId = 0, elapsed = 99;
    EXPECT_GE(pool.GetJobInfo(job, threadId, elapsed), 0);
    EXPECT_NE(threadId, 0u);
    EXPECT_FALSE(pool.TryCancel(job)); // running: not over, no wait
    bool endedWhenCancelReturned = false;
    std::thread canceller([&] {
        pool.Cancel(job);
        endedWhenCancelReturned = ended.load();
    });
    release.Open();
    canceller.join();
    EXPECT_TRUE(endedWhenCancelReturned);
    EXPECT_EQ(pool.GetJobInfo(job, threadId, elapsed), -1);
    EXPECT_EQ(elapsed, 0u);
}

TEST_F(PoolTest, StopCompletesQueuedJobsAndWaitsForTheRunningOne)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch started, release;
    std::atomic<bool> ended{false};
    auto running = pool.Execute(procedure<void>([&] {
        started.Open();
        release.Wait();
        ended = true;
    }));
    auto queued = pool.Execute(Logs("queued"));
    started.Wait();
    bool endedWhenStopReturned = false;
    std::thread stopper([&] {
        pool.Stop();
        endedWhenStopReturned = ended.load();
    });
    // The queued job is completed without running as soon as Stop has begun.
    EXPECT_TRUE(ThreadsPool::TSession::Wait(queued, -1));
    release.Open();
    stopper.join();
    EXPECT_TRUE(endedWhenStopReturned);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(pool.GetWorkerCount(), 0u);
}

TEST_F(PoolTest, WaitLimits)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch started, release;
    auto blocker = pool.Execute(Blocks(started, release));
    started.Wait();
    auto queued = pool.Execute(Logs("q"));
    EXPECT_FALSE(ThreadsPool::TSession::Wait(queued, 0));
    EXPECT_FALSE(ThreadsPool::TSession::Wait(blocker, 1)); // times out; leaves no stale count
    release.Open();
    EXPECT_TRUE(ThreadsPool::TSession::Wait(blocker, -1));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(queued, -1));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(queued, 0)); // completed
}

TEST_F(PoolTest, DequeueTakesTheOldestQueuedJob)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    Latch started, release;
    pool.Execute(Blocks(started, release));
    started.Wait();
    auto a = pool.Execute(Logs("a"));
    pool.Execute(Logs("b"));
    EXPECT_EQ(pool.Dequeue().get(), a.get());
    EXPECT_FALSE(a->IsOver()); // neither run nor completed
    release.Open();
    pool.Stop();
    EXPECT_TRUE(log.empty() || log == std::vector<std::string>{"b"});
}

TEST_F(PoolTest, AJobWaitingForOrCancellingItselfDoesNotDeadlock)
{
    // Regression: Wait and Cancel from inside the job return at once.
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    ThreadsPool::TSessionPtr self;
    Latch handleSet;
    bool waited = true;
    auto job = pool.Execute(procedure<void>([&] {
        handleSet.Wait();
        waited = ThreadsPool::TSession::Wait(self, -1);
        pool.Cancel(self);
    }));
    self = job;
    handleSet.Open();
    EXPECT_TRUE(ThreadsPool::TSession::Wait(job, -1));
    EXPECT_FALSE(waited);
    self.reset();
}

TEST_F(PoolTest, StoppingThePoolFromOneOfItsWorkers)
{
    // Regression: Stop from a worker waits for the others but not for itself.
    ASSERT_EQ(pool.Start(3, Thread::PriorityNormal), 3u);
    auto job = pool.Execute(procedure<void>([&] { pool.Stop(); }));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(job, -1));
    // The stopping worker is joined when the pool starts again or is destroyed.
    EXPECT_EQ(pool.GetWorkerCount(), 0u);
    EXPECT_EQ(pool.Start(2, Thread::PriorityNormal), 2u);
}

TEST_F(PoolTest, RestartWorkerAbandonsItsJob)
{
    ASSERT_EQ(pool.Start(1, Thread::PriorityNormal), 1u);
    EXPECT_FALSE(pool.RestartWorker(0, Thread::PriorityNormal)); // idle
    EXPECT_FALSE(pool.RestartWorker(5, Thread::PriorityNormal)); // no such worker
    Latch started;
    auto stuck = pool.Execute(procedure<void>([this, &started] {
        started.Open();
        unstuck.Wait();
    }));
    started.Wait();
    uint32 before = pool.GetThreadId(0);
    EXPECT_TRUE(pool.RestartWorker(0, Thread::PriorityNormal));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(stuck, 0)); // its waiters were woken
    EXPECT_NE(pool.GetThreadId(0), before);
    auto next = pool.Execute(Logs("next")); // runs on the new thread meanwhile
    EXPECT_TRUE(ThreadsPool::TSession::Wait(next, -1));
    EXPECT_EQ(log, (std::vector<std::string>{"next"}));
    unstuck.Open(); // the abandoned thread leaves once its job returns
}

TEST_F(PoolTest, GlobalPoolHasFiveWorkers)
{
    ASSERT_TRUE(ThreadServices::CreateGlobalPool());
    ThreadsPool* global = ThreadServices::GetThreadsPool();
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->GetWorkerCount(), 5u);
    auto job = global->Execute(Logs("g"));
    EXPECT_TRUE(ThreadsPool::TSession::Wait(job, -1));
    EXPECT_EQ(log, (std::vector<std::string>{"g"}));
}
