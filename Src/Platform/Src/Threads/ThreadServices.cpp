#include "Platform/Threads/ThreadServices.h"

#include "Platform/Threads/EmulTimer.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/Platform.h"

#include <atomic>

namespace zp {

namespace {

constexpr uint32 kMainInterval = 5;        // ms
constexpr uint32 kBackgroundInterval = 50; // ms
constexpr uint32 kGlobalWorkers = 5;

std::atomic<MultiTimer*> g_mainTimer{nullptr};
std::atomic<MultiTimer*> g_backgroundTimer{nullptr};
std::atomic<ThreadsPool*> g_pool{nullptr};
ThreadSync g_backgroundSync; // first creation of the background manager

bool HostCanTick()
{
    ExternalFunctions* host = Platform::GetExternalFunctions();
    return host && host->CanProvideTimer();
}

} // namespace

bool ThreadServices::CreateMainTimer()
{
    if (g_mainTimer.load())
        return true;
    MultiTimer* timer = new MultiTimer(nullptr);
    g_mainTimer.store(timer);
    return timer != nullptr;
}

bool ThreadServices::CreateGlobalPool()
{
    if (g_pool.load())
        return true;
    ThreadsPool* pool = new ThreadsPool;
    if (!pool)
        return false;
    g_pool.store(pool);
    return pool->Start(kGlobalWorkers, Thread::PriorityNormal) == kGlobalWorkers;
}

void ThreadServices::DestroyGlobalPool()
{
    delete g_pool.exchange(nullptr);
}

void ThreadServices::DestroyTimers()
{
    delete g_mainTimer.exchange(nullptr);
    delete g_backgroundTimer.exchange(nullptr);
}

MultiTimer* ThreadServices::GetTimerService(bool start)
{
    if (!Platform::HasInstance())
        return nullptr;
    MultiTimer* timer = g_mainTimer.load();
    if (timer && start && timer->GetInterval() == Timer::kStopped)
        timer->Start(kMainInterval, HostCanTick());
    return timer;
}

bool ThreadServices::StartTimerService(uint32 intervalMs)
{
    MultiTimer* timer = Platform::HasInstance() ? g_mainTimer.load() : nullptr;
    if (!timer)
        return false;
    return timer->Start(intervalMs ? intervalMs : kMainInterval,
                        Platform::GetExternalFunctions() != nullptr);
}

void ThreadServices::StopTimerService()
{
    if (MultiTimer* timer = g_mainTimer.load())
        timer->Stop();
}

MultiTimer* ThreadServices::GetBackgroundTimer(bool start)
{
    if (!Platform::HasInstance())
        return nullptr;
    MultiTimer* timer = g_backgroundTimer.load();
    if (!timer) {
        ScopedLock lock(g_backgroundSync);
        timer = g_backgroundTimer.load();
        if (!timer) {
            ThreadTimer* driver = new ThreadTimer;
            if (!driver)
                return nullptr;
            timer = new MultiTimer(driver);
            if (!timer) {
                delete driver;
                return nullptr;
            }
            g_backgroundTimer.store(timer);
        }
    }
    if (start && timer->GetInterval() == Timer::kStopped)
        timer->Start(kBackgroundInterval, false);
    return timer;
}

ThreadsPool* ThreadServices::GetThreadsPool()
{
    return Platform::HasInstance() ? g_pool.load() : nullptr;
}

} // namespace zp
