// Delivery of progress notifications to the main thread and posting procedures there: the
// listener's state table, throttling over an injected clock, forced posting, weak and keep-alive
// holders, cancellation by owner, order of posted procedures.

#include "HostTestSupport.h"

#include <thread>

using hosttest::HostTest;
using hosttest::RecordingListener;
using tevImpl::SafeProgressListener;
using Events = std::vector<std::string>;

namespace {

class DeliveryTest : public HostTest
{
protected:
    // Runs ops on the main thread: "S" start, "Pn" progress n, "Tn" status n, "C" complete 0.
    void Run(SafeProgressListener& t, const std::vector<std::string>& ops)
    {
        for (const std::string& op : ops) {
            switch (op[0]) {
            case 'S':
                t.NotifyStart(true);
                break;
            case 'P':
                t.NotifyProgress(std::stoi(op.substr(1)));
                break;
            case 'T':
                t.NotifyStatus(std::stoi(op.substr(1)));
                break;
            case 'C':
                t.NotifyComplete(0, tev::String(u"done"));
                break;
            }
        }
    }
    // Runs f on another thread and waits for it.
    template <class F> void OnWorker(F f)
    {
        std::thread worker(f);
        worker.join();
    }
};

} // namespace

TEST_F(DeliveryTest, StateTableOnTheMainThread)
{
    struct Case
    {
        std::vector<std::string> ops;
        Events expected;
        zp::int32 state;
    };
    const Case cases[] = {
        {{"S", "S"}, {"start:1"}, 1},
        {{"C", "C"}, {"complete:0:done"}, 2},
        {{"C", "S"}, {"complete:0:done", "start:1"}, 1},
        {{"P0"}, {}, 0},
        {{"P40"}, {"progress:40"}, 1},
        {{"P100", "P100"}, {"progress:100"}, 1},
        {{"C", "P50", "T1"}, {"complete:0:done"}, 2},
        {{"S", "T2", "T2"}, {"start:1", "status:2", "status:2"}, 1},
        {{"T3"}, {"status:3"}, 0},
    };
    for (const Case& c : cases) {
        RecordingListener listener;
        SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
        Run(t, c.ops);
        EXPECT_EQ(listener.Events(), c.expected) << c.ops.size();
        EXPECT_EQ(t.GetState(), c.state);
    }
}

TEST_F(DeliveryTest, SecondCompletionLogsOnce)
{
    RecordingListener listener;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
    zptest::ClearCapture();
    t.NotifyComplete(-3, tev::String(u"x"));
    t.NotifyComplete(0, tev::String(u"y"));
    EXPECT_EQ(listener.Events(), (Events{"complete:-3:x"}));
    auto lines = zptest::LinesWith(
        "<SDK><tevImpl::ProgressListenerTemplate<class tev::Listener<class "
        "tev::IProgressListener> >::NotifyComplete> Listener's state = Finished. Complete "
        "notifier won't be called.");
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(DeliveryTest, ProgressIsThrottledToTheListenersInterval)
{
    RecordingListener listener;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
    struct Step
    {
        zp::int64 advanceMs;
        zp::int32 progress;
        bool delivered;
    };
    const Step steps[] = {
        {0, 40, true},    // the first value always passes
        {10, 41, false},  // inside the interval
        {10, 100, true},  // 100 always passes
        {1, 100, false},  // equal to the last value sent
        {1, 0, true},     // 0 always passes
        {199, 50, false}, // 199 ms after the last one sent
        {1, 50, true},    // 200 ms: due
    };
    Events expected;
    for (const Step& s : steps) {
        clock.AdvanceMs(s.advanceMs);
        t.NotifyProgress(s.progress);
        if (s.delivered)
            expected.push_back("progress:" + std::to_string(s.progress));
        EXPECT_EQ(listener.Events(), expected) << s.progress;
    }
}

TEST_F(DeliveryTest, IntervalZeroLetsEveryChangePass)
{
    RecordingListener listener;
    listener.interval = 0;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
    for (int p = 1; p <= 5; ++p)
        t.NotifyProgress(p);
    EXPECT_EQ(listener.Events().size(), 5u);
    EXPECT_EQ(t.GetNotifyInterval(), 0);
    SafeProgressListener none;
    EXPECT_EQ(none.GetNotifyInterval(), 200);
    EXPECT_EQ(none.GetListener(), nullptr);
}

TEST_F(DeliveryTest, ForcePostOnTheMainThreadWaitsForTheTick)
{
    RecordingListener listener;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
    t.NotifyStart(false, true);
    t.NotifyComplete(0, tev::String(u"later"), true);
    EXPECT_TRUE(listener.Events().empty());
    Tick();
    EXPECT_EQ(listener.Events(), (Events{"start:0", "complete:0:later"}));
    EXPECT_TRUE(listener.AllOnMainThread());
}

TEST_F(DeliveryTest, WorkerNotificationsArriveOnTheMainThreadInOrder)
{
    auto listener = std::make_shared<RecordingListener>();
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(listener, false)};
    OnWorker([&] {
        t.NotifyStart(true);
        t.NotifyProgress(10);
        t.NotifyStatus(7);
        t.NotifyComplete(-14, tev::String(u"oom"));
    });
    EXPECT_TRUE(listener->Events().empty());
    Tick();
    EXPECT_EQ(listener->Events(),
              (Events{"start:1", "progress:10", "status:7", "complete:-14:oom"}));
    EXPECT_TRUE(listener->AllOnMainThread());
}

TEST_F(DeliveryTest, AWeakListenerGoneBeforeTheTickHearsNothing)
{
    auto listener = std::make_shared<RecordingListener>();
    std::weak_ptr<RecordingListener> watch = listener;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(listener, false)};
    OnWorker([&] { t.NotifyComplete(0, tev::String()); });
    listener.reset();
    EXPECT_TRUE(watch.expired());
    Tick(); // the posted copy resolves to nothing
    // Issued after the listener is gone: nothing is posted, the state still changes.
    SafeProgressListener t2{tev::Listener<tev::IProgressListener>(
        std::shared_ptr<tev::IProgressListener>(std::make_shared<RecordingListener>()), false)};
    OnWorker([&] { t2.NotifyComplete(0, tev::String()); });
    EXPECT_EQ(t2.GetState(), SafeProgressListener::Finished);
    EXPECT_TRUE(timer->IsEmpty());
}

TEST_F(DeliveryTest, KeepAliveHoldsTheListenerUntilItsNotificationRan)
{
    auto listener = std::make_shared<RecordingListener>();
    std::weak_ptr<RecordingListener> watch = listener;
    {
        SafeProgressListener t{tev::Listener<tev::IProgressListener>(listener, true)};
        OnWorker([&] { t.NotifyComplete(0, tev::String(u"kept")); });
    }
    RecordingListener* raw = listener.get();
    listener.reset();
    ASSERT_FALSE(watch.expired());
    Tick();
    EXPECT_TRUE(watch.expired());
    (void)raw;
}

TEST_F(DeliveryTest, CancellingAListenersTimersDropsItsQueuedNotifications)
{
    RecordingListener listener;
    SafeProgressListener t{tev::Listener<tev::IProgressListener>(&listener)};
    EXPECT_EQ(t.GetListener(), &listener);
    t.NotifyStart(false, true);
    t.NotifyComplete(0, tev::String(), true);
    zp::CancelTimersOf(&listener); // what a plain listener does when it goes
    Tick();
    EXPECT_TRUE(listener.Events().empty());
}

TEST_F(DeliveryTest, PostedProceduresRunAtTheTickInPostingOrder)
{
    std::vector<int> ran;
    int owner = 0;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(tevImpl::PostToMainThread(TEV_HERE, 0,
                                              zp::procedure<void>([&ran, i] { ran.push_back(i); })));
    ASSERT_TRUE(tevImpl::PostToMainThread(
        TEV_HERE, 0, zp::procedure<void>([&ran] { ran.push_back(99); }), &owner));
    ASSERT_TRUE(tevImpl::PostToMainThread(
        TEV_HERE, 60000, zp::procedure<void>([&ran] { ran.push_back(-1); }), &owner));
    EXPECT_TRUE(ran.empty());
    zp::CancelTimersOf(&owner);
    Tick();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST_F(DeliveryTest, APostFromAWorkerRunsOnTheMainThread)
{
    std::atomic<zp::uint32> ranOn{0};
    OnWorker([&] {
        EXPECT_TRUE(tevImpl::PostToMainThread(
            TEV_HERE, 0,
            zp::procedure<void>([&ranOn] { ranOn = zp::Platform::GetCurrentThreadId(); })));
    });
    EXPECT_EQ(ranOn.load(), 0u);
    Tick();
    EXPECT_EQ(ranOn.load(), zp::Platform::GetCurrentThreadId());
}

TEST_F(DeliveryTest, APostWithoutATickingManagerFails)
{
    zp::Platform::StopTimerService();
    bool ran = false;
    EXPECT_FALSE(
        tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>([&ran] { ran = true; })));
    EXPECT_FALSE(ran);
}

TEST_F(DeliveryTest, TheCoreHolderDeliversThroughItsWeakReference)
{
    zp::shared_ptr<RecordingListener> listener = zp::make_shared<RecordingListener>();
    tevImpl::CoreProgressListener t{
        zp::Listener<tev::IProgressListener>(zp::shared_ptr<tev::IProgressListener>(listener))};
    t.NotifyStart(true, true);
    Tick();
    EXPECT_EQ(listener->Events(), (Events{"start:1"}));
    t.NotifyComplete(0, tev::String(), true);
    listener.reset();
    Tick(); // gone: nothing is called
}

TEST_F(DeliveryTest, ManyPostsRunInOneTickInOrderAndLeaveNoRegistration)
{
    constexpr int kPosts = 20000;
    std::vector<int> ran;
    ran.reserve(kPosts);
    int even = 0, odd = 0;
    OnWorker([&] {
        for (int i = 0; i < kPosts; ++i)
            ASSERT_TRUE(tevImpl::PostToMainThread(
                TEV_HERE, 0, zp::procedure<void>([&ran, i] { ran.push_back(i); }),
                (i % 2) ? &odd : &even));
    });
    zp::CancelTimersOf(&odd);
    // A procedure that posts another: the new one runs too, never twice.
    ASSERT_TRUE(tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>([&ran] {
        tevImpl::PostToMainThread(TEV_HERE, 0, zp::procedure<void>([&ran] { ran.push_back(-1); }));
    })));
    Tick();
    Tick();
    ASSERT_EQ(ran.size(), size_t(kPosts / 2 + 1));
    for (int i = 0; i < kPosts / 2; ++i)
        ASSERT_EQ(ran[size_t(i)], 2 * i);
    EXPECT_EQ(ran.back(), -1);
    EXPECT_TRUE(timer->IsEmpty());
}
