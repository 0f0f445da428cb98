#pragma once

// One procedure on a thread of its own. AsyncCall::Start answers a shared handle to the call's
// control object (empty when nothing could be started); the caller may keep it or drop it at
// once: the object holds a reference to itself while its thread runs, so the call always runs to
// its end and is freed when both the thread and every holder are done. No result, no cancel, no
// join: a caller that needs the end posts back from inside the procedure.
//
// Platform::Shutdown waits (bounded) for calls still running before the services they use go.
//
// Threads: Start from any thread; the procedure runs on the new thread.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Threads/Thread.h"

namespace zp {

class async_call_control;

class AsyncCall : public Thread
{
public:
    static shared_ptr<async_call_control> Start(const procedure<void>& proc);
    // Waits up to ms for every running call to end; true when none is left.
    static bool WaitForRunningCalls(uint32 ms);
    // Calls whose thread has not ended yet.
    static int32 GetRunningCount();

protected:
    explicit AsyncCall(const procedure<void>& proc) : Thread(true), m_proc(proc) {}
    ~AsyncCall() override { m_proc.reset(); }
    int32 Run() override;

    procedure<void> m_proc;
};

class async_call_control : public AsyncCall
{
public:
    explicit async_call_control(const procedure<void>& proc) : AsyncCall(proc) {}
    ~async_call_control() override { m_self.reset(); }

protected:
    // The thread has ended: drop the self-reference (the object may go right here).
    void Release() override;

private:
    friend class AsyncCall;
    shared_ptr<async_call_control> m_self;
};

} // namespace zp
