// The operation scheduler: main-thread and pool runs, expiry, keep-alive, cancellation before the
// tick, operations scheduled twice, a failed post and destruction with runs pending or under way.

#include "HostTestSupport.h"

#include "Engine/ApiImpl/OperationSchedulerImpl.h"

#include <atomic>
#include <thread>

using hosttest::HostTest;
using hosttest::RecordingListener;
using tevImpl::COperationScheduler;
using Events = std::vector<std::string>;

namespace {

class CountingOp : public tev::IScheduledOp
{
public:
    void Execute() override
    {
        ranOn = zp::Platform::GetCurrentThreadId();
        ++runs;
        started.Open();
        if (block)
            release.Wait();
    }
    std::atomic<int> runs{0};
    std::atomic<zp::uint32> ranOn{0};
    bool block = false;
    zptest::Latch started;
    zptest::Latch release;
};

class SchedulerTest : public HostTest
{
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        scheduler.reset(new COperationScheduler); // core memory: the platform runs now
        ASSERT_NE(scheduler, nullptr);
    }
    void TearDown() override
    {
        scheduler.reset();
        HostTest::TearDown();
    }
    tev::Listener<tev::IProgressListener> Holder()
    {
        return tev::Listener<tev::IProgressListener>(&listener);
    }
    // Waits (bounded) until every pool run has removed its entry.
    bool Drain()
    {
        for (int i = 0; i < 2000000 && scheduler->GetEntryCount() != 0; ++i)
            std::this_thread::yield();
        return scheduler->GetEntryCount() == 0;
    }

    std::unique_ptr<COperationScheduler> scheduler;
    RecordingListener listener;
    std::shared_ptr<CountingOp> op = std::make_shared<CountingOp>();
};

} // namespace

TEST_F(SchedulerTest, AMainThreadRunHappensAtTheNextTickNeverInsideSchedule)
{
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    EXPECT_EQ(op->runs.load(), 0);
    EXPECT_EQ(scheduler->GetEntryCount(), 1u);
    Tick();
    EXPECT_EQ(op->runs.load(), 1);
    EXPECT_EQ(op->ranOn.load(), zp::Platform::GetCurrentThreadId());
    EXPECT_EQ(listener.Events(), (Events{"start:0", "complete:0:"}));
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
}

TEST_F(SchedulerTest, ADelayedRunWaitsForItsDelay)
{
    ASSERT_EQ(scheduler->Schedule(60000, op, Holder(), false), 0);
    Tick();
    EXPECT_EQ(op->runs.load(), 0);
    scheduler->Cancel(op.get());
}

TEST_F(SchedulerTest, AnExpiredOperationIsRefused)
{
    std::weak_ptr<tev::IScheduledOp> gone;
    {
        auto temp = std::make_shared<CountingOp>();
        gone = temp;
    }
    EXPECT_EQ(scheduler->Schedule(0, gone, Holder(), true), tev::KInvalidInput);
    EXPECT_EQ(scheduler->ScheduleAsync(gone, Holder(), true), tev::KInvalidInput);
    Tick();
    EXPECT_TRUE(listener.Events().empty());
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
}

TEST_F(SchedulerTest, KeepAliveDecidesWhetherADroppedOperationStillRuns)
{
    for (bool keepAlive : {false, true}) {
        auto temp = std::make_shared<CountingOp>();
        std::weak_ptr<CountingOp> watch = temp;
        RecordingListener l;
        ASSERT_EQ(scheduler->Schedule(0, temp, tev::Listener<tev::IProgressListener>(&l),
                                      keepAlive),
                  0);
        CountingOp* raw = temp.get();
        temp.reset();
        EXPECT_EQ(watch.expired(), !keepAlive);
        if (keepAlive) {
            Tick();
            EXPECT_TRUE(watch.expired()); // the run let it go
            (void)raw;
        } else {
            Tick();
        }
        EXPECT_EQ(l.Events(), (Events{"start:0", "complete:0:"})) << keepAlive;
    }
}

TEST_F(SchedulerTest, CancelBeforeTheTickDropsTheRunSilently)
{
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    scheduler->Cancel(op.get());
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
    Tick();
    EXPECT_EQ(op->runs.load(), 0);
    EXPECT_TRUE(listener.Events().empty());
    CountingOp never;
    scheduler->Cancel(&never); // never scheduled: nothing
    scheduler->Cancel(nullptr);
}

TEST_F(SchedulerTest, AnOperationScheduledTwiceHasTwoEntries)
{
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    EXPECT_EQ(scheduler->GetEntryCount(), 2u);
    Tick();
    EXPECT_EQ(op->runs.load(), 2);
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);

    // Cancelling by owner drops both pending runs, and both entries with them.
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    ASSERT_EQ(scheduler->Schedule(0, op, Holder(), false), 0);
    scheduler->Cancel(op.get());
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
    Tick();
    EXPECT_EQ(op->runs.load(), 2);
}

TEST_F(SchedulerTest, RemoveEntryTakesTheOldestOfAnOperation)
{
    auto other = std::make_shared<CountingOp>();
    ASSERT_EQ(scheduler->Schedule(60000, op, Holder(), false), 0);
    ASSERT_EQ(scheduler->Schedule(60000, other, Holder(), false), 0);
    ASSERT_EQ(scheduler->Schedule(60000, op, Holder(), false), 0);
    scheduler->RemoveEntry(nullptr);
    EXPECT_EQ(scheduler->GetEntryCount(), 3u);
    scheduler->RemoveEntry(op.get());
    EXPECT_EQ(scheduler->GetEntryCount(), 2u);
    scheduler->RemoveEntry(op.get());
    scheduler->RemoveEntry(other.get());
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
    zp::CancelTimersOf(op.get());
    zp::CancelTimersOf(other.get());
}

TEST_F(SchedulerTest, AFailedPostCompletesTheListenerWithTheFailure)
{
    zp::Platform::StopTimerService(); // the host-driven manager refuses new single shots
    EXPECT_EQ(scheduler->Schedule(0, op, Holder(), true), tev::KGeneral);
    EXPECT_EQ(scheduler->GetEntryCount(), 0u);
    EXPECT_EQ(listener.Events(), (Events{"complete:-1:"}));
    EXPECT_EQ(op.use_count(), 1); // the keep-alive reference was let go
}

TEST_F(SchedulerTest, APoolRunExecutesOnAWorkerAndReportsOnTheMainThread)
{
    ASSERT_EQ(scheduler->ScheduleAsync(op, Holder(), false), 0);
    op->started.Wait();
    ASSERT_TRUE(Drain());
    EXPECT_EQ(op->runs.load(), 1);
    EXPECT_NE(op->ranOn.load(), zp::Platform::GetCurrentThreadId());
    EXPECT_TRUE(listener.Events().empty());
    Tick();
    EXPECT_EQ(listener.Events(), (Events{"start:0", "complete:0:"}));
    EXPECT_TRUE(listener.AllOnMainThread());
}

TEST_F(SchedulerTest, ManyPoolRunsOfOneOperationAllEnd)
{
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(scheduler->ScheduleAsync(op, Holder(), true), 0);
    ASSERT_TRUE(Drain());
    EXPECT_EQ(op->runs.load(), 20);
    Tick();
    EXPECT_EQ(listener.Events().size(), 40u);
}

TEST_F(SchedulerTest, DestructionDropsPendingRunsAndWaitsForRunningOnes)
{
    op->block = true;
    auto later = std::make_shared<CountingOp>();
    ASSERT_EQ(scheduler->ScheduleAsync(op, Holder(), false), 0);
    ASSERT_EQ(scheduler->Schedule(0, later, Holder(), true), 0);
    op->started.Wait();
    std::atomic<bool> destroyed{false};
    std::thread closer([&] {
        scheduler.reset();
        destroyed = true;
    });
    op->release.Open(); // the running job ends; the destructor was or will be waiting for it
    closer.join();
    EXPECT_TRUE(destroyed.load());
    Tick();
    EXPECT_EQ(op->runs.load(), 1);
    EXPECT_EQ(later->runs.load(), 0);
    EXPECT_EQ(later.use_count(), 1);
}
