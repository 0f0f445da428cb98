// The thread pool against QThreadPool (empty-job throughput, execute-to-wait latency) and one
// timer-manager pass over 10,000 emulated timers against a plain loop over the same callbacks.

#include "BenchMain.h"

#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/ThreadsPool.h"

#include <QRunnable>
#include <QSemaphore>
#include <QThreadPool>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kJobs = 1000;

void Noop() {}

// kJobs empty jobs queued, then every one waited for.
void PoolJobsOurs(benchmark::State& state)
{
    zp::ThreadsPool pool;
    pool.Start(zp::uint32(state.range(0)), zp::Thread::PriorityNormal);
    std::vector<zp::ThreadsPool::TSessionPtr> jobs(kJobs);
    const zp::procedure<void> job(&Noop);
    for (auto _ : state) {
        for (auto& j : jobs)
            j = pool.Execute(job);
        // Newest first: by the time it is over most others are, as with waitForDone.
        for (auto j = jobs.rbegin(); j != jobs.rend(); ++j)
            zp::ThreadsPool::TSession::Wait(*j, -1);
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

void PoolJobsQt(benchmark::State& state)
{
    QThreadPool pool;
    pool.setMaxThreadCount(int(state.range(0)));
    pool.setExpiryTimeout(-1);
    for (auto _ : state) {
        for (int i = 0; i < kJobs; ++i)
            pool.start(QRunnable::create(&Noop));
        pool.waitForDone();
    }
    state.SetItemsProcessed(state.iterations() * kJobs);
}

// One job queued on an idle pool and waited for.
void ExecuteWaitOurs(benchmark::State& state)
{
    zp::ThreadsPool pool;
    pool.Start(1, zp::Thread::PriorityNormal);
    const zp::procedure<void> job(&Noop);
    for (auto _ : state)
        zp::ThreadsPool::TSession::Wait(pool.Execute(job), -1);
}

void ExecuteWaitQt(benchmark::State& state)
{
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    QSemaphore done;
    for (auto _ : state) {
        pool.start(QRunnable::create([&done] { done.release(); }));
        done.acquire();
    }
}

// Every timer due on every pass (interval 1 ms, the clock moves 1 ms per pass).
class StepClock : public zp::ITimerClock
{
public:
    zp::int64 GetCounter() override { return m_now; }
    zp::int64 GetFrequency() override { return 1000; }
    zp::int64 m_now = 0;
};

class CountingTimer : public zp::EmulTimer
{
public:
    using EmulTimer::EmulTimer;
    void NotifyTimer() override { ++m_fired; }
    zp::uint64 m_fired = 0;
};

constexpr int kTimers = 10000;

void TimerPassOurs(benchmark::State& state)
{
    StepClock clock;
    zp::MultiTimer manager(nullptr, &clock);
    std::vector<std::unique_ptr<CountingTimer>> timers;
    for (int i = 0; i < kTimers; ++i) {
        timers.push_back(std::make_unique<CountingTimer>(&manager));
        timers.back()->Start(1, false, false);
    }
    for (auto _ : state) {
        ++clock.m_now;
        manager.OnTimer();
    }
    state.SetItemsProcessed(state.iterations() * kTimers);
    timers.clear();
}

// The floor: the same due test and virtual call per timer, in a vector, without a manager.
struct PlainTimer
{
    virtual ~PlainTimer() = default;
    virtual void Fire() { ++fired; }
    zp::int64 start = 0;
    zp::uint32 interval = 1;
    zp::uint64 fired = 0;
};

void TimerPassLoop(benchmark::State& state)
{
    StepClock clock;
    std::vector<std::unique_ptr<PlainTimer>> timers;
    for (int i = 0; i < kTimers; ++i)
        timers.push_back(std::make_unique<PlainTimer>());
    for (auto _ : state) {
        ++clock.m_now;
        for (auto& t : timers) {
            const zp::int64 now = clock.GetCounter();
            if (zp::ITimerClock::TicksToMs(now - t->start, clock.GetFrequency()) >= t->interval) {
                t->Fire();
                t->start = now;
            }
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kTimers);
}

bool Register()
{
    for (int workers : {1, 5}) {
        const std::string n = std::to_string(workers);
        benchmark::RegisterBenchmark(("PoolEmptyJobs/" + n + ":ours").c_str(), PoolJobsOurs)
            ->Arg(workers)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("PoolEmptyJobs/" + n + ":QThreadPool").c_str(), PoolJobsQt)
            ->Arg(workers)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("ExecuteWait:ours", ExecuteWaitOurs)->UseRealTime();
    benchmark::RegisterBenchmark("ExecuteWait:QThreadPool", ExecuteWaitQt)->UseRealTime();
    benchmark::RegisterBenchmark("TimerPass/10000:ours", TimerPassOurs);
    benchmark::RegisterBenchmark("TimerPass/10000:loop", TimerPassLoop);
    return true;
}

} // namespace

const zp::bench::BenchHooks g_hooks(Register);
