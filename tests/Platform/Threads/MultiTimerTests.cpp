// The timer manager driven by hand over a fake clock: due rules, the cursor rules when timers
// stop, start or cancel inside a pass, single shots and their cancellation, posting from other
// threads.

#include "../Utils/HostStub.h"
#include "ThreadsTestSupport.h"

#include "Platform/Threads/EmulTimer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace zp;
using zptest::FakeClock;
using zptest::Latch;

namespace {

class MultiTimerTest : public zptest::ThreadsTest
{
protected:
    FakeClock clock;
    MultiTimer manager{nullptr, &clock};
    std::vector<std::string> log;
};

// An emulated timer that logs its name when it fires and may run an action.
class NamedTimer : public EmulTimer
{
public:
    NamedTimer(MultiTimer* m, std::string n, std::vector<std::string>& l)
        : EmulTimer(m), name(std::move(n)), log(l)
    {
    }
    void NotifyTimer() override
    {
        log.push_back(name);
        if (action)
            action();
        EmulTimer::NotifyTimer();
    }
    std::string name;
    std::vector<std::string>& log;
    std::function<void()> action;
};

struct Owner
{
    void Run() { ++runs; }
    int runs = 0;
};

EmulTimer::TSingleShotProc Post(std::vector<std::string>& log, const char* name,
                                const void* owner = nullptr)
{
    return EmulTimer::TSingleShotProc(procedure<void>([&log, name] { log.push_back(name); }),
                                      owner);
}

} // namespace

TEST_F(MultiTimerTest, PeriodicTimerFiresWhenItsIntervalHasElapsed)
{
    NamedTimer t(&manager, "t", log);
    ASSERT_TRUE(t.Start(10, false, false));
    clock.AdvanceMs(9);
    manager.OnTimer();
    EXPECT_TRUE(log.empty());
    clock.AdvanceMs(3); // 12 ms: fires, the next interval counts from this reading
    manager.OnTimer();
    clock.AdvanceMs(9); // 21
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
    clock.AdvanceMs(1); // 22 = 12 + 10
    manager.OnTimer();
    EXPECT_EQ(log.size(), 2u);
    EXPECT_TRUE(t.IsRunning());
}

TEST_F(MultiTimerTest, ACounterBehindTheStartTimeMakesATimerDue)
{
    clock.Set(1000000000);
    NamedTimer t(&manager, "t", log);
    ASSERT_TRUE(t.Start(1000, false, false));
    clock.Set(5);
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MultiTimerTest, DueTimeDoesNotOverflowForLongUptimes)
{
    // Regression: (now - start) * 1000 overflows 64 bits after 106 days of a nanosecond counter.
    NamedTimer t(&manager, "t", log);
    ASSERT_TRUE(t.Start(0xFFFFFFFE, false, false)); // ~49.7 days
    clock.AdvanceMs(int64(200) * 24 * 3600 * 1000); // 200 days
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_EQ(ITimerClock::TicksToMs(INT64_MAX, 1000000000), INT64_MAX / 1000000);
}

TEST_F(MultiTimerTest, StartKeepsThePlaceAndRestartMovesToTheEnd)
{
    NamedTimer a(&manager, "a", log), b(&manager, "b", log);
    a.Start(10, false, false);
    b.Start(10, false, false);
    clock.AdvanceMs(5);
    a.Start(5, false, false); // restarts from now (5): due at 10 with b, stays first
    clock.AdvanceMs(5);
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    log.clear();
    a.Restart(10, false, false); // moves behind b
    clock.AdvanceMs(10);
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
}

TEST_F(MultiTimerTest, CallbacksChangingRegistrationsDuringAPass)
{
    // Three due timers a, b, c (in that order); b acts during its callback. Every remaining due
    // timer fires exactly once, none is skipped or repeated.
    struct Case
    {
        const char* what;
        std::function<void(NamedTimer&, NamedTimer&, NamedTimer&, NamedTimer&)> act;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {"stops itself", [](auto&, auto& b, auto&, auto&) { b.Stop(); }, {"a", "b", "c"}},
        {"stops the one before", [](auto& a, auto&, auto&, auto&) { a.Stop(); }, {"a", "b", "c"}},
        {"stops the one after", [](auto&, auto&, auto& c, auto&) { c.Stop(); }, {"a", "b"}},
        {"starts a new one",
         [](auto&, auto&, auto&, auto& d) { d.Start(0, false, false); },
         {"a", "b", "c", "d"}},
        {"restarts itself",
         [](auto&, auto& b, auto&, auto&) { b.Restart(0, false, false); },
         {"a", "b", "c", "b"}},
    };
    for (const Case& c : cases) {
        log.clear();
        NamedTimer a(&manager, "a", log), b(&manager, "b", log), cc(&manager, "c", log),
            d(&manager, "d", log);
        b.action = [&] {
            if (log.size() == 2) // only on b's first call
                c.act(a, b, cc, d);
        };
        a.Start(10, false, false);
        b.Start(10, false, false);
        cc.Start(10, false, false);
        clock.AdvanceMs(10);
        manager.OnTimer();
        EXPECT_EQ(log, c.fired) << c.what;
    }
}

TEST_F(MultiTimerTest, IntervalZeroFiresOnEveryPass)
{
    NamedTimer t(&manager, "t", log);
    t.Start(0, false, false);
    manager.OnTimer();
    manager.OnTimer();
    EXPECT_EQ(log.size(), 2u);
}

TEST_F(MultiTimerTest, SingleShotWithDelayZeroPostedDuringAPassRunsInThatPass)
{
    NamedTimer a(&manager, "a", log), b(&manager, "b", log);
    a.action = [&] { StartSingleShot(0, Post(log, "posted"), &manager, nullptr, 0); };
    a.Start(0, false, false);
    b.Start(0, false, false);
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "posted"}));
    EXPECT_FALSE(manager.IsEmpty()); // a and b remain, the single shot is gone
    a.Stop();
    b.Stop();
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(MultiTimerTest, SingleShotWaitsForItsDelayAndRunsOnce)
{
    ASSERT_TRUE(StartSingleShot(20, Post(log, "x"), &manager, nullptr, 0));
    clock.AdvanceMs(19);
    manager.OnTimer();
    EXPECT_TRUE(log.empty());
    clock.AdvanceMs(1);
    manager.OnTimer();
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"x"}));
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(MultiTimerTest, SingleShotCopiesAKeptProcedureAndLetsGoOfItsOwn)
{
    // A named procedure is copied (it can be posted again); each shot drops its own copy once it
    // has run, and a cancelled shot drops its copy without running it.
    Owner owner;
    auto counted = std::make_shared<int>(0);
    const EmulTimer::TSingleShotProc kept(procedure<void>([counted] { ++*counted; }), &owner);
    ASSERT_TRUE(StartSingleShot(0, kept, &manager, nullptr, 0));
    ASSERT_TRUE(StartSingleShot(0, kept, &manager, nullptr, 0));
    EXPECT_EQ(counted.use_count(), 2); // one procedure object, shared by the copies
    manager.OnTimer();
    EXPECT_EQ(*counted, 2);
    EXPECT_TRUE(manager.IsEmpty());
    ASSERT_TRUE(StartSingleShot(10, kept, &manager, nullptr, 0));
    CancelTimersOf(&manager, &owner);
    EXPECT_TRUE(manager.IsEmpty());
    EXPECT_EQ(*counted, 2);
    EXPECT_FALSE(kept.empty());
    EXPECT_EQ(kept.GetObject(), &owner);
}

TEST_F(MultiTimerTest, CancelTimersOfDropsEverySingleShotOfTheOwner)
{
    Owner owner, other;
    for (int i = 0; i < 3; ++i)
        StartSingleShot(0, Post(log, "mine", &owner), &manager, nullptr, 0);
    StartSingleShot(0, Post(log, "other", &other), &manager, nullptr, 0);
    // A single shot whose procedure binds the owner, without an explicit owner.
    StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>(&owner, &Owner::Run)), &manager,
                    nullptr, 0);
    // An ordinary timer bound to the same object is not touched.
    EmulTimer plain(&manager);
    plain.SetProcedure(procedure<void>(&owner, &Owner::Run));
    plain.Start(0, false, false);

    CancelTimersOf(&manager, nullptr); // nothing
    CancelTimersOf(&manager, &owner);
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"other"}));
    EXPECT_EQ(owner.runs, 1);                                  // the plain timer only
    CancelTimersOf(static_cast<MultiTimer*>(nullptr), &other); // no manager: nothing
}

TEST_F(MultiTimerTest, CancelTimersOfInsideAPassKeepsTheCursor)
{
    // Registrations in order; the one marked '*' calls CancelTimersOf(owner) in its callback.
    // Upper case: periodic timers (10 ms); lower case: single shots of the owner ('o', delay 0
    // or 'l', delay 100) or of another object ('x'). Every remaining due timer fires once.
    struct Case
    {
        const char* what;
        const char* order;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {"drops single shots behind the cursor", "A*oBox", {"A", "B", "x"}},
        {"drops a pending one before the cursor", "lAB*C", {"A", "B", "C"}},
        {"a single shot of the owner cancels its siblings", "o*AoBx", {"o", "A", "B", "x"}},
        {"the last registration cancels", "oAB*", {"o", "A", "B"}},
    };
    Owner owner, other;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        std::vector<std::unique_ptr<NamedTimer>> periodic;
        auto cancel = [this, &owner] { CancelTimersOf(&manager, &owner); };
        for (const char* p = c.order; *p; ++p) {
            const bool acts = p[1] == '*';
            const std::string name(1, *p);
            if (*p == '*')
                continue;
            if (*p >= 'A' && *p <= 'Z') {
                periodic.push_back(std::make_unique<NamedTimer>(&manager, name, log));
                if (acts)
                    periodic.back()->action = cancel;
                ASSERT_TRUE(periodic.back()->Start(10, false, false));
                continue;
            }
            const void* who = *p == 'x' ? static_cast<const void*>(&other) : &owner;
            std::vector<std::string>* out = &log;
            procedure<void> run = acts ? procedure<void>([out, name, cancel] {
                out->push_back(name);
                cancel();
            })
                                       : procedure<void>([out, name] { out->push_back(name); });
            ASSERT_TRUE(StartSingleShot(*p == 'l' ? 100 : 0, EmulTimer::TSingleShotProc(run, who),
                                        &manager, nullptr, 0));
        }
        clock.AdvanceMs(10);
        manager.OnTimer();
        EXPECT_EQ(log, c.fired);
        // Nothing of the owner is left: once the periodic timers stop, the manager is empty.
        for (auto& t : periodic)
            t->Stop();
        EXPECT_TRUE(manager.IsEmpty());
    }
}

TEST_F(MultiTimerTest, CancellableSingleShotCancelsOnDestruction)
{
    struct Poster : EmulTimer::CancellableSingleShot<Poster>
    {
        Poster() : CancellableSingleShot(this) {}
        int runs = 0;
        void Run() { ++runs; }
    };
    auto* poster = new Poster;
    // Posted to the main manager without explicit owner: the bound object is the owner.
    ASSERT_TRUE(StartSingleShot(
        0, EmulTimer::TSingleShotProc(procedure<void>(poster, &Poster::Run)), nullptr, nullptr, 0));
    MultiTimer* main = ThreadServices::GetTimerService(false);
    ASSERT_NE(main, nullptr);
    EXPECT_FALSE(main->IsEmpty());
    delete poster;
    EXPECT_TRUE(main->IsEmpty());
}

// Reaches the base through virtual inheritance twice (a diamond); the most derived class
// constructs the virtual base with itself.
struct DiamondPoster;
struct PosterSide1 : virtual EmulTimer::CancellableSingleShot<DiamondPoster>
{
    PosterSide1() : CancellableSingleShot(nullptr) {} // never runs for a DiamondPoster
};
struct PosterSide2 : virtual EmulTimer::CancellableSingleShot<DiamondPoster>
{
    PosterSide2() : CancellableSingleShot(nullptr) {}
};
struct DiamondPoster : PosterSide1, PosterSide2
{
    DiamondPoster() : EmulTimer::CancellableSingleShot<DiamondPoster>(this) {}
    int runs = 0;
    void Run() { ++runs; }
};

// A plain base after another one, so that the base does not sit at the object's address.
struct Padding
{
    virtual ~Padding() = default;
    int64 pad[3] = {};
};
struct OffsetPoster : Padding, EmulTimer::CancellableSingleShot<OffsetPoster>
{
    OffsetPoster() : CancellableSingleShot(this) {}
    int runs = 0;
    void Run() { ++runs; }
};

template <class P> void ExpectCancelledWithItsOwner(MultiTimer* main)
{
    auto* poster = new P;
    ASSERT_TRUE(StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>(poster, &P::Run)),
                                nullptr, nullptr, 0));
    // Another object of the class cancels only its own.
    delete new P;
    EXPECT_FALSE(main->IsEmpty());
    delete poster;
    EXPECT_TRUE(main->IsEmpty());
}

TEST_F(MultiTimerTest, CancellableSingleShotKnowsItsOwnerThroughAnyBase)
{
    MultiTimer* main = ThreadServices::GetTimerService(false);
    ASSERT_NE(main, nullptr);
    ExpectCancelledWithItsOwner<OffsetPoster>(main);
    ExpectCancelledWithItsOwner<DiamondPoster>(main);
}

TEST_F(MultiTimerTest, ANestedTickReturnsAtOnce)
{
    NamedTimer a(&manager, "a", log);
    a.action = [&] { manager.OnTimer(); };
    a.Start(0, false, false);
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MultiTimerTest, StoppingTheManagerDiscardsPendingSingleShots)
{
    StartSingleShot(0, Post(log, "x"), &manager, nullptr, 0);
    NamedTimer t(&manager, "t", log);
    t.Start(0, false, false);
    manager.Stop();
    manager.OnTimer();
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(manager.IsEmpty());
    EXPECT_TRUE(t.IsRunning()); // not told; no longer registered
}

TEST_F(MultiTimerTest, StoppingTheManagerFromACallbackEndsThePass)
{
    NamedTimer a(&manager, "a", log), b(&manager, "b", log);
    a.action = [&] { manager.Stop(); };
    a.Start(0, false, false);
    b.Start(0, false, false);
    StartSingleShot(0, Post(log, "x"), &manager, nullptr, 0);
    manager.OnTimer();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(MultiTimerTest, SingleShotNames)
{
    const std::string longDir = "d/" + std::string(58, 'f');
    const std::string fits62(62, 'g');
    const std::string tooLong(70, 'h');
    const struct
    {
        const char* file;
        uint32 line;
        std::string name;
    } cases[] = {{"a/b/c.x", 12, "c.x:12"},
                 {"plain.cpp", 7, "plain.cpp:7"},
                 {nullptr, 3, ""},
                 {"dir/", 0, ":0"},
                 {"x.cpp", 4294967295u, "x.cpp:4294967295"},
                 // Cut to the name's 63 characters: first the line's last digits, then the ':'.
                 {longDir.c_str(), 12345, std::string(58, 'f') + ":1234"},
                 {fits62.c_str(), 9, fits62 + ":"},
                 {tooLong.c_str(), 9, tooLong.substr(0, 63)}};
    for (const auto& c : cases) {
        std::string seen = "unset";
        int32 category = -1;
        StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] {
                            // While a posted procedure runs, the error record names it.
                            seen = Platform::GetThreadErrorInfo()->m_details;
                            category = Platform::GetThreadErrorInfo()->m_category;
                        })),
                        &manager, c.file, c.line);
        manager.OnTimer();
        EXPECT_EQ(seen, c.name);
        EXPECT_EQ(category, 31);
        EXPECT_EQ(Platform::GetThreadErrorInfo()->m_category, 0);
    }
}

TEST_F(MultiTimerTest, PostingFromWorkerThreads)
{
    std::atomic<int> runs{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] { ++runs; })),
                                &manager, __FILE__, __LINE__);
        });
    // Passes run meanwhile on this thread.
    while (runs.load() < 200) {
        manager.OnTimer();
        std::this_thread::yield();
    }
    for (auto& t : posters)
        t.join();
    manager.OnTimer();
    EXPECT_EQ(runs.load(), 200);
    EXPECT_TRUE(manager.IsEmpty());
}

TEST_F(MultiTimerTest, ContextTimersLiveThroughTheirCallback)
{
    struct Shared : EmulTimer
    {
        Shared(MultiTimer* m, shared_ptr<Shared>* h) : EmulTimer(m), holder(h) {}
        shared_ptr<EmulTimer> GetContext() override { return self.Lock(); }
        void NotifyTimer() override
        {
            ++fired;
            holder->reset(); // the owner lets go during the callback: the pass keeps it alive
            EmulTimer::NotifyTimer();
        }
        weak_ptr<EmulTimer> self;
        shared_ptr<Shared>* holder;
        int fired = 0;
    };
    shared_ptr<Shared> owner;
    owner = make_shared<Shared>(&manager, &owner);
    ASSERT_TRUE(owner);
    owner->self = owner;
    ASSERT_TRUE(owner->Start(0, false, false));
    weak_ptr<Shared> watch(owner);
    manager.OnTimer();
    EXPECT_FALSE(watch.Lock()); // destroyed inside the pass
    EXPECT_TRUE(manager.IsEmpty());

    // An owner that released its timer before the pass: skipped.
    shared_ptr<Shared> gone = make_shared<Shared>(&manager, &gone);
    gone->self = gone;
    gone->Start(0, false, false);
    gone.reset();
    manager.OnTimer();
    EXPECT_TRUE(manager.IsEmpty());
}

namespace {

// What the slow callback and the destroying thread share; kept outside the timer, whose derived
// part is gone once its destruction has begun.
struct InFlightScene
{
    Latch inCallback;
    Semaphore deleted{0};
    std::atomic<bool> deletedFlag{false};
    bool deletedBeforeReturn = true;
};
InFlightScene* g_scene = nullptr;

struct SlowTimer : EmulTimer
{
    using EmulTimer::EmulTimer;
    void NotifyTimer() override
    {
        g_scene->inCallback.Open();
        // Give a destruction that does not wait every chance to finish first.
        g_scene->deleted.WaitTimedOut(200);
        g_scene->deletedBeforeReturn = g_scene->deletedFlag.load();
        EmulTimer::NotifyTimer();
    }
};

} // namespace

TEST_F(MultiTimerTest, DestroyingATimerOnAnotherThreadWaitsForItsCallback)
{
    // Regression: the manager knows the timer in flight; its destruction on another thread waits
    // until the callback has returned, so the pass never touches a destroyed timer.
    InFlightScene scene;
    g_scene = &scene;
    auto* slow = new SlowTimer(&manager);
    slow->Start(0, false, false);
    std::thread pass([&] { manager.OnTimer(); });
    scene.inCallback.Wait();
    std::thread killer([&] {
        delete slow;
        scene.deletedFlag = true;
        scene.deleted.Release();
    });
    pass.join();
    killer.join();
    EXPECT_FALSE(scene.deletedBeforeReturn);
    EXPECT_TRUE(manager.IsEmpty());
    g_scene = nullptr;
}

namespace {

// A clock that counts its readings, one a millisecond; a pass reads it once for every
// registration it looks at. Relaxed on purpose: watching the count must not order the pass's
// accesses to a timer before the watcher's own.
class CountingClock : public ITimerClock
{
public:
    int64 GetCounter() override { return m_reads.fetch_add(1, std::memory_order_relaxed); }
    int64 GetFrequency() override { return 1000; }
    int64 Reads() const { return m_reads.load(std::memory_order_relaxed); }

private:
    std::atomic<int64> m_reads{0};
};

// Runs passes of a manager back to back on a thread of its own for its whole life.
class PassThread
{
public:
    explicit PassThread(MultiTimer& manager)
        : m_thread([this, &manager] {
              while (!m_done.load())
                  manager.OnTimer();
          })
    {
    }
    ~PassThread()
    {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A derived timer never due while the test runs, as a trimming timer is between its ticks: only
// the pass's look at it meets its destruction.
struct IdleTimer : EmulTimer
{
    using EmulTimer::EmulTimer;
    void NotifyTimer() override { ADD_FAILURE() << "an idle timer fired"; }
};

// A derived timer with state of its own, which its callback reads; its destructor unregisters
// and waits first, as every deriving class whose timer may fire meanwhile must.
struct GuardedTimer : EmulTimer
{
    GuardedTimer(MultiTimer* m, std::atomic<int>& f) : EmulTimer(m), fired(f) {}
    ~GuardedTimer() override { StopAndWait(); }
    void NotifyTimer() override
    {
        fired.fetch_add(1, std::memory_order_relaxed);
        EXPECT_EQ(payload.size(), 64u);
        EXPECT_EQ(payload[63], 'x'); // AddressSanitizer: the string's buffer is still there
        EmulTimer::NotifyTimer();
    }
    std::string payload = std::string(64, 'x'); // longer than an inline string
    std::atomic<int>& fired;
};

constexpr int kChurnRounds = 500;

} // namespace

TEST_F(MultiTimerTest, DestroyingDerivedTimersWhileAnotherThreadRunsPasses)
{
    // Regression: a pass asked the timer IsRunning through a virtual call while its destruction
    // on another thread, not yet unregistered, was rewriting the object's dynamic type.
    CountingClock counting;
    MultiTimer passes(nullptr, &counting);
    {
        PassThread ticker(passes);
        for (int i = 0; i < kChurnRounds; ++i) {
            auto* t = new IdleTimer(&passes);
            ASSERT_TRUE(t->Start(Timer::kStopped - 1, false, false));
            const int64 started = counting.Reads();
            while (counting.Reads() == started) // until a pass has looked at it
                std::this_thread::yield();
            delete t;
        }
    }
    EXPECT_TRUE(passes.IsEmpty());
}

TEST_F(MultiTimerTest, DestroyingFiringTimersWhileAnotherThreadRunsPasses)
{
    // Timers due on every pass, destroyed once their callback has begun: the destruction meets
    // the pass before, inside and after the callback. Plain timers wait in their destructor,
    // derived ones first thing in theirs; no callback runs on a destroyed part.
    const struct
    {
        const char* name;
        std::function<EmulTimer*(MultiTimer*, std::atomic<int>&)> make;
    } cases[] = {
        {"plain",
         [](MultiTimer* m, std::atomic<int>& fired) {
             auto* t = new EmulTimer(m);
             t->SetProcedure(
                 procedure<void>([&fired] { fired.fetch_add(1, std::memory_order_relaxed); }));
             return t;
         }},
        {"derived",
         [](MultiTimer* m, std::atomic<int>& fired) { return new GuardedTimer(m, fired); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingClock counting;
        MultiTimer passes(nullptr, &counting);
        std::atomic<int> fired{0};
        {
            PassThread ticker(passes);
            for (int i = 0; i < kChurnRounds; ++i) {
                EmulTimer* t = c.make(&passes, fired);
                const int before = fired.load(std::memory_order_relaxed);
                ASSERT_TRUE(t->Start(0, false, false));
                while (fired.load(std::memory_order_relaxed) == before)
                    std::this_thread::yield();
                delete t;
            }
        }
        EXPECT_TRUE(passes.IsEmpty());
        EXPECT_GE(fired.load(), kChurnRounds);
    }
}

TEST_F(MultiTimerTest, StopAndWaitFromTheTimersOwnCallbackReturns)
{
    NamedTimer t(&manager, "t", log);
    t.action = [&t] { t.StopAndWait(); };
    ASSERT_TRUE(t.Start(0, false, false));
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_TRUE(manager.IsEmpty());
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MultiTimerTest, HostDrivenManagerRefusesRegistrationsUntilStarted)
{
    MultiTimer hosted(nullptr, &clock);
    // No host callbacks installed: starting host-driven fails and registrations are refused.
    EXPECT_FALSE(hosted.Start(5, true));
    EmulTimer t(&hosted);
    EXPECT_FALSE(t.Start(0, false, false));
    EXPECT_FALSE(t.IsRunning());
    // A manager that is not host-driven accepts them while stopped.
    EmulTimer accepted(&manager);
    EXPECT_TRUE(accepted.Start(0, false, false));
}

TEST_F(MultiTimerTest, SetTimerInterval)
{
    NamedTimer t(&manager, "t", log);
    EXPECT_FALSE(manager.SetTimerInterval(&t, 5));
    t.Start(100, false, false);
    clock.AdvanceMs(50);
    EXPECT_TRUE(manager.SetTimerInterval(&t, 5)); // restarts from now
    clock.AdvanceMs(4);
    manager.OnTimer();
    EXPECT_TRUE(log.empty());
    clock.AdvanceMs(1);
    manager.OnTimer();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(MultiTimerTest, MainManagerOnASystemTimerOfAThreadWithoutEventLoopFailsToStart)
{
    MultiTimer* main = ThreadServices::GetTimerService(false);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetInterval(), Timer::kStopped);
    // No Qt event dispatcher on this thread: the system timer cannot tick, Start says so.
    EXPECT_EQ(ThreadServices::GetTimerService(true), main);
    EXPECT_EQ(main->GetInterval(), Timer::kStopped);
}

TEST_F(MultiTimerTest, BackgroundManagerTicksOnItsOwnThread)
{
    MultiTimer* background = ThreadServices::GetBackgroundTimer(true);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->GetInterval(), 50u);
    Semaphore ran(0);
    std::atomic<uint32> ranOn{0};
    StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] {
                        ranOn = Thread::GetCurrentThreadId();
                        ran.Release();
                    })),
                    background, nullptr, 0);
    ran.Wait(false);
    EXPECT_NE(ranOn.load(), Thread::GetCurrentThreadId());
    EXPECT_EQ(ThreadServices::GetBackgroundTimer(false), background);
}

namespace {

// A host with a timer service of its own: it stores the manager it is asked to tick.
class FakeHost : public zptest::HostStub
{
public:
    bool StartTimer(uint32 intervalMs, MultiTimer* timer) override
    {
        if (m_ticked)
            return false; // one observer at a time
        m_ticked = timer;
        m_interval = intervalMs;
        return true;
    }
    void StopTimer(MultiTimer* timer) override
    {
        if (timer == m_ticked)
            m_ticked = nullptr;
    }
    bool CanProvideTimer() override { return m_ticked == nullptr; }

    MultiTimer* m_ticked = nullptr;
    uint32 m_interval = 0;
};

} // namespace

TEST_F(MultiTimerTest, MainManagerDrivenByTheHost)
{
    FakeHost host;
    Platform::SetExternalFunctions(&host);
    MultiTimer* main = ThreadServices::GetTimerService(true);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->IsHostDriven());
    EXPECT_EQ(host.m_ticked, main);
    EXPECT_EQ(host.m_interval, 5u);
    EXPECT_EQ(ThreadServices::GetTimerService(true), main); // running: not started again

    bool ran = false;
    ASSERT_TRUE(StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] { ran = true; })),
                                nullptr, __FILE__, __LINE__));
    host.m_ticked->OnTimer(); // the host's tick
    EXPECT_TRUE(ran);

    // Stopping discards what was posted and releases the host's service.
    ran = false;
    StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([&] { ran = true; })), nullptr,
                    nullptr, 0);
    ThreadServices::StopTimerService();
    EXPECT_EQ(host.m_ticked, nullptr);
    EXPECT_TRUE(main->IsEmpty());
    // Stopped and host-driven: registrations are refused until it runs again.
    EmulTimer refused;
    EXPECT_FALSE(refused.Start(0, false, false));
    EXPECT_TRUE(ThreadServices::StartTimerService(0));
    EXPECT_EQ(host.m_interval, 5u);
    ThreadServices::StopTimerService();
    Platform::SetExternalFunctions(nullptr);
    EXPECT_FALSE(ran);
}
