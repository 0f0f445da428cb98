#include "Platform/Internet/AsyncCall.h"

#include "Platform/Threads/Semaphore.h"

#include <atomic>
#include <chrono>

namespace zp {

namespace {

std::atomic<int32> g_running{0};
Event g_allDone{true}; // set while no call runs

void CallEnded()
{
    ScopedLock lock(g_allDone.GetSync());
    if (g_running.fetch_sub(1) == 1)
        g_allDone.Set(true);
}

} // namespace

int32 AsyncCall::Run()
{
    if (!m_proc.empty())
        m_proc();
    return 0;
}

void async_call_control::Release()
{
    shared_ptr<async_call_control> self;
    self.swap(m_self);
    self.reset();
    // Counted out only after the object (when nobody else held it) is gone.
    CallEnded();
}

shared_ptr<async_call_control> AsyncCall::Start(const procedure<void>& proc)
{
    if (proc.empty())
        return shared_ptr<async_call_control>();
    shared_ptr<async_call_control> handle = make_shared<async_call_control>(proc);
    if (!handle)
        return handle;
    handle->m_self = handle;
    {
        ScopedLock lock(g_allDone.GetSync());
        g_running.fetch_add(1);
        g_allDone.Set(false);
    }
    if (!handle->Create(false, 0)) {
        handle->m_self.reset();
        CallEnded();
        return shared_ptr<async_call_control>();
    }
    return handle;
}

bool AsyncCall::WaitForRunningCalls(uint32 ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    ScopedLock lock(g_allDone.GetSync());
    while (g_running.load() > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        g_allDone.WaitOnceTimed(static_cast<uint32>(left.count()));
    }
    return true;
}

int32 AsyncCall::GetRunningCount()
{
    return g_running.load();
}

} // namespace zp
