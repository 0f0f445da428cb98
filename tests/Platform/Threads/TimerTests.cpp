// The timer interface, the system timer (through a backend the test fires by hand) and the
// thread timer.

#include "ThreadsTestSupport.h"

#include "Platform/Threads/Timers.h"

#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace zp;
using zptest::Latch;

namespace {

class TimerTest : public zptest::ThreadsTest
{
};

// A system-timer backend whose ticks the test delivers.
class FakeBackend : public ISysTimerBackend
{
public:
    uint32 SetTimer(uint32 intervalMs, Callback callback) override
    {
        ++setCalls;
        m_callback = callback;
        uint32 id = m_nextId++;
        m_live[id] = intervalMs;
        return id;
    }
    void KillTimer(uint32 id) override { m_live.erase(id); }
    void Fire(uint32 id) { m_callback(id); }
    bool IsLive(uint32 id) const { return m_live.count(id) != 0; }
    int setCalls = 0;

private:
    Callback m_callback = nullptr;
    uint32 m_nextId = 100;
    std::map<uint32, uint32> m_live;
};

// Records its calls into a shared log; optional action during OnTimer.
struct Recorder : Timer::PTimerObserver
{
    Recorder(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
    void OnTimer() override
    {
        log.push_back(name);
        if (action)
            action();
    }
    void OnTimerStopped() override { log.push_back(name + ":stopped"); }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};

class BackendScope
{
public:
    explicit BackendScope(ISysTimerBackend* backend) { SysTimer::SetBackend(backend); }
    ~BackendScope() { SysTimer::SetBackend(nullptr); }
};

} // namespace

TEST_F(TimerTest, RegisterTwiceKeepsOneRegistration)
{
    ThreadTimer timer;
    std::vector<std::string> log;
    Recorder a("a", log);
    EXPECT_TRUE(timer.RegisterObserver(&a));
    EXPECT_TRUE(timer.RegisterObserver(&a));
    EXPECT_FALSE(timer.RegisterObserver(nullptr));
    timer.NotifyTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(TimerTest, ObserversChangingTheListDuringANotification)
{
    // Each case: what the first observer does during its call, and who gets called.
    struct Case
    {
        const char* what;
        int action; // 0 remove itself, 1 remove the next, 2 add a fourth, 3 remove the third
        std::vector<std::string> called;
    };
    const Case cases[] = {
        {"self", 0, {"a", "b", "c"}},
        {"next", 1, {"a", "c"}},
        {"add", 2, {"a", "b", "c", "d"}},
        {"last", 3, {"a", "b"}},
    };
    for (const Case& c : cases) {
        ThreadTimer timer;
        std::vector<std::string> log;
        Recorder a("a", log), b("b", log), cc("c", log), d("d", log);
        a.action = [&] {
            if (c.action == 0)
                timer.UnregisterObserver(&a);
            if (c.action == 1)
                timer.UnregisterObserver(&b);
            if (c.action == 2)
                timer.RegisterObserver(&d);
            if (c.action == 3)
                timer.UnregisterObserver(&cc);
        };
        timer.RegisterObserver(&a);
        timer.RegisterObserver(&b);
        timer.RegisterObserver(&cc);
        timer.NotifyTimer();
        EXPECT_EQ(log, c.called) << c.what;
    }
}

TEST_F(TimerTest, SingleShotSysTimerStopsBeforeNotifying)
{
    FakeBackend backend;
    BackendScope scope(&backend);
    SysTimer timer;
    std::vector<std::string> log;
    Recorder a("a", log);
    uint32 idSeen = 1, intervalSeen = 0;
    a.action = [&] {
        idSeen = timer.GetId();
        intervalSeen = timer.GetInterval();
    };
    timer.RegisterObserver(&a);
    ASSERT_TRUE(timer.Start(20, false, true));
    uint32 id = timer.GetId();
    EXPECT_TRUE(timer.IsRunning());
    backend.Fire(id);
    EXPECT_EQ(log, (std::vector<std::string>{"a:stopped", "a"}));
    EXPECT_EQ(idSeen, 0u);
    EXPECT_EQ(intervalSeen, Timer::kStopped);
    EXPECT_FALSE(backend.IsLive(id));
    backend.Fire(id); // queued before the kill: ignored
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(TimerTest, SysTimerIntervalZeroAssertsAndStillStarts)
{
    FakeBackend backend;
    BackendScope scope(&backend);
    zptest::ClearCapture();
    std::vector<std::string> log;
    Recorder a("a", log);
    SysTimer timer;
    EXPECT_TRUE(timer.Start(0, false, false));
    EXPECT_EQ(backend.setCalls, 1);
    EXPECT_EQ(zptest::LinesWith("<RUNTIME ASSERTION><zp::SysTimer::Start> nPeriod").size(), 1u)
        << "assertion text";
    timer.RegisterObserver(&a);
    backend.Fire(timer.GetId());
    backend.Fire(timer.GetId());
    EXPECT_EQ(log.size(), 2u); // repeating
    timer.Stop();
}

TEST_F(TimerTest, SysTimerNotifiesStoppedOutsideItsRegistryLock)
{
    // Regression: an observer told "stopped" may start a system timer on another thread.
    FakeBackend backend;
    BackendScope scope(&backend);
    SysTimer timer, other;
    std::vector<std::string> log;
    Recorder a("a", log);
    bool otherStarted = false;
    struct StopObserver : Timer::PTimerObserver
    {
        std::function<void()> onStopped;
        void OnTimer() override {}
        void OnTimerStopped() override { onStopped(); }
    } obs;
    obs.onStopped = [&] {
        Semaphore done(0);
        std::thread t([&] {
            otherStarted = other.Start(10, false, false);
            done.Release();
        });
        bool timedOut = done.WaitTimedOut(10000);
        EXPECT_FALSE(timedOut) << "the registry lock was still held";
        t.join();
    };
    timer.RegisterObserver(&obs);
    ASSERT_TRUE(timer.Start(10, false, false));
    timer.Stop();
    EXPECT_TRUE(otherStarted);
    other.Stop();
}

TEST_F(TimerTest, SysTimerRestartOnlyOnTheMainThread)
{
    FakeBackend backend;
    BackendScope scope(&backend);
    SysTimer timer;
    ASSERT_TRUE(timer.Start(10, false, true));
    bool elsewhere = true;
    std::thread([&] { elsewhere = timer.Restart(20, false, false); }).join();
    EXPECT_FALSE(elsewhere);
    EXPECT_EQ(timer.GetInterval(), 10u);
    EXPECT_TRUE(timer.Restart(20, false, true));
    EXPECT_EQ(timer.GetInterval(), 20u);
    EXPECT_FALSE(timer.IsSingleShot()); // Restart clears single shot
}

TEST_F(TimerTest, SingleShotThreadTimerTicksOnceAndCanStartAgain)
{
    ThreadTimer timer;
    Semaphore ticked(0);
    std::atomic<int> ticks{0};
    struct Obs : Timer::PTimerObserver
    {
        std::atomic<int>* ticks;
        Semaphore* ticked;
        void OnTimer() override
        {
            ++*ticks;
            ticked->Release();
        }
    } obs;
    obs.ticks = &ticks;
    obs.ticked = &ticked;
    timer.RegisterObserver(&obs);
    ASSERT_TRUE(timer.Start(0, false, true));
    ticked.Wait(false);
    // Regression: a start after the single shot's thread ended runs a new thread.
    ASSERT_TRUE(timer.Start(0, false, true));
    ticked.Wait(false);
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(ticks.load(), 2);
    EXPECT_EQ(timer.GetInterval(), Timer::kStopped);
}

TEST_F(TimerTest, StartAfterTheSingleShotThreadEndedRunsANewOne)
{
    // Regression: the start comes only once the single shot's loop has ended for sure, so it
    // cannot ride on the old thread: success must mean a thread that ticks.
    ThreadTimer timer;
    Semaphore ticked(0);
    struct Obs : Timer::PTimerObserver
    {
        Semaphore* ticked;
        void OnTimer() override { ticked->Release(); }
    } obs;
    obs.ticked = &ticked;
    timer.RegisterObserver(&obs);
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(timer.Start(0, false, true));
        ticked.Wait(false);
        while (timer.IsRunning()) // the loop clears this after the tick, then ends
            std::this_thread::yield();
    }
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(TimerTest, ThreadTimerStoppedFromItsOwnTick)
{
    // Regression: Stop inside the tick does not wait for the thread it runs on.
    ThreadTimer timer;
    Latch stopped;
    struct Obs : Timer::PTimerObserver
    {
        ThreadTimer* timer;
        Latch* stopped;
        void OnTimer() override
        {
            timer->Stop();
            stopped->Open();
        }
    } obs;
    obs.timer = &timer;
    obs.stopped = &stopped;
    timer.RegisterObserver(&obs);
    ASSERT_TRUE(timer.Start(0, false, false));
    stopped.Wait();
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
}

TEST_F(TimerTest, ThreadTimerRestartedFromItsOwnSingleShotTickGoesOn)
{
    ThreadTimer timer;
    Semaphore ticked(0);
    struct Obs : Timer::PTimerObserver
    {
        ThreadTimer* timer;
        Semaphore* ticked;
        int n = 0;
        void OnTimer() override
        {
            if (++n == 1)
                timer->Start(0, false, true);
            ticked->Release();
        }
    } obs;
    obs.timer = &timer;
    obs.ticked = &ticked;
    timer.RegisterObserver(&obs);
    ASSERT_TRUE(timer.Start(0, false, true));
    ticked.Wait(false);
    ticked.Wait(false); // the restart from the tick ticks again
    timer.Stop();
    EXPECT_EQ(obs.n, 2);
}

TEST_F(TimerTest, StartOnARunningThreadTimerDoesNotTickForTheInterruptedWait)
{
    ThreadTimer timer;
    std::atomic<int> ticks{0};
    struct Obs : Timer::PTimerObserver
    {
        std::atomic<int>* ticks;
        void OnTimer() override { ++*ticks; }
    } obs;
    obs.ticks = &ticks;
    timer.RegisterObserver(&obs);
    ASSERT_TRUE(timer.Start(Timer::kStopped - 1, false, false));
    ASSERT_TRUE(timer.Start(Timer::kStopped - 1, false, false)); // wakes the wait: no tick
    EXPECT_TRUE(timer.IsRunning());
    timer.Stop();
    EXPECT_EQ(ticks.load(), 0);
}
