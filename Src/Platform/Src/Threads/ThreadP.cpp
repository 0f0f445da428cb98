#include "Platform/Threads/Thread.h"

#include "OS/OsThreads.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// Lives on the creating thread's stack: Create waits until the new thread has read it.
struct StartBlock
{
    Thread* thread;
    Platform* platform;
    sem_t started;
};

// Engine level -> nice value applied best-effort (the Windows-like system priorities -2, 0, 2
// and 15 have no direct equivalent for ordinary Linux threads).
int32 NiceOfLevel(int32 level)
{
    switch (level) {
    case Thread::PriorityLowest:
        return 10;
    case Thread::PriorityHighest:
        return -5;
    case Thread::PriorityTimeCritical:
        return -10;
    default:
        return 0;
    }
}

} // namespace

Thread::Thread(bool autoDelete) : m_autoDelete(autoDelete) {}

Thread::~Thread()
{
    if (IsCurrentThread() || (m_hasThread.load() && pthread_equal(m_handle, pthread_self()))) {
        // Destroyed from its own thread: nobody can join it any more.
        m_running.store(0);
        ScopedLock lock(m_joinSync);
        if (m_hasThread.exchange(false))
            os::DetachThread(m_handle);
        return;
    }
    StopAndWait();
}

bool Thread::IsCurrentThread() const
{
    uint32 id = m_threadId.load();
    return id != 0 && id == os::CurrentThreadId();
}

bool Thread::OnStart()
{
    m_running.store(1);
    m_exitCode.store(0);
    return true;
}

void Thread::JoinFinished()
{
    ScopedLock lock(m_joinSync);
    if (m_hasThread.load() && !pthread_equal(m_handle, pthread_self())) {
        os::JoinThread(m_handle, -1);
        m_hasThread.store(false);
    }
}

bool Thread::Create(bool startSuspended, int32 stackSize)
{
    if (!m_finished.Get())
        return false;
    JoinFinished(); // an earlier thread of this object that ended but was not joined yet
    if (!OnStart())
        return false;
    m_suspended.Set(startSuspended);
    m_finished.Set(false);

    StartBlock block{this, Platform::GetInstance(), {}};
    bool created = false;
    int32 error = os::SemOpen(block.started, 0);
    if (error == 0) {
        ScopedLock lock(m_joinSync);
        created = os::CreateThread(m_handle, stackSize > 0 ? static_cast<uint32>(stackSize) : 0,
                                   &Thread::Routine, &block, error);
        if (created)
            m_hasThread.store(true);
    }
    if (!created) {
        if (error == 0)
            os::SemClose(block.started);
        System::SetLastError(ErrThread, error, __LINE__, __FILE__, nullptr);
        m_finished.Set(true);
        m_running.store(0);
        return false;
    }
    // The new thread publishes its id and attaches before it runs anything. From here on this
    // object is not touched: an auto-deleting thread may already have ended and deleted it.
    os::SemWait(block.started, -1);
    os::SemClose(block.started);
    return true;
}

void* Thread::Routine(void* startBlock)
{
    StartBlock* block = static_cast<StartBlock*>(startBlock);
    Thread* self = block->thread;
    Platform* platform = block->platform;
    self->m_threadId.store(os::CurrentThreadId());
    // The creator publishes the handle right after the system call; Run may rely on it.
    while (!self->m_hasThread.load())
        os::Yield();

    // The end of the routine, whichever way it is reached.
    struct Finisher
    {
        Thread* self;
        bool attached = false;
        bool done = false;
        ~Finisher()
        {
            if (!done)
                Finish();
        }
        int32 Finish()
        {
            done = true;
            int32 exitCode = self->m_exitCode.load();
            if (attached)
                self->OnExit();
            self->m_running.store(0);
            self->m_threadId.store(0);
            // Everything needed after "finished" is read now: once it is set the owner may
            // destroy the object, and an auto-deleting object destroys itself below.
            const bool autoDelete = self->m_autoDelete;
            if (autoDelete) {
                ScopedLock lock(self->m_joinSync);
                if (self->m_hasThread.exchange(false))
                    os::DetachThread(self->m_handle);
            }
            self->m_finished.Set(true);
            // An auto-deleting thread is joined by nobody: it leaves the platform before it lets
            // its object go, so that whoever saw the object go may shut the platform down.
            if (attached)
                Platform::DetachThread();
            if (autoDelete)
                self->Release();
            return exitCode;
        }
    } finisher{self};

    // The creator waits until the thread is attached: whatever attaching takes from the core is
    // taken before Create returns, so a started thread changes no counters behind its back.
    const bool attached = Platform::AttachThread(platform, false, false);
    os::SemPost(block->started); // block is gone after this line
    if (!attached) {
        self->m_exitCode.store(-1); // 0xFFFFFFFF
        return reinterpret_cast<void*>(static_cast<intptr_t>(finisher.Finish()));
    }
    finisher.attached = true;
    self->m_suspended.WaitForState(false);
    if (self->m_running.load() != 0)
        self->m_exitCode.store(self->Run());
    return reinterpret_cast<void*>(static_cast<intptr_t>(finisher.Finish()));
}

void Thread::StopAndWait()
{
    m_running.store(0);
    if (IsCurrentThread())
        return; // waiting here would wait for ourselves
    // A thread still held at the start gate must pass it to see the stop request.
    if (m_suspended.Get())
        m_suspended.Set(false);
    m_finished.WaitForState(true);
    JoinFinished();
}

int32 Thread::RequestStop()
{
    m_running.store(0);
    return 0;
}

bool Thread::Suspend()
{
    if (!HasThread() || m_finished.Get()) {
        System::Assert(false, "m_Thread != nullptr", "zp::Thread::Suspend", __FILE__, __LINE__);
        return false;
    }
    ScopedLock lock(m_suspended.GetSync());
    if (m_suspended.Get())
        return false;
    m_suspended.Set(true);
    return true;
}

bool Thread::Resume()
{
    if (!HasThread()) {
        System::Assert(false, "m_Thread != nullptr", "zp::Thread::Resume", __FILE__, __LINE__);
        return false;
    }
    ScopedLock lock(m_suspended.GetSync());
    if (!m_suspended.Get())
        return false;
    m_suspended.Set(false);
    return true;
}

bool Thread::SetPriority(int32 level)
{
    if (!HasThread()) {
        System::Assert(false, "m_Thread != nullptr", "zp::Thread::SetPriority", __FILE__, __LINE__);
        return false;
    }
    if (level < PriorityLowest || level > PriorityTimeCritical) {
        ZP_ASSERT(false, "zp::Thread::SetPriority");
        return false;
    }
    m_priority = level;
    uint32 id = m_threadId.load();
    if (id != 0)
        os::SetThreadNice(id, NiceOfLevel(level)); // a refusal leaves the stored level in force
    return true;
}

int32 Thread::GetPriority()
{
    if (!HasThread()) {
        System::Assert(false, "m_Thread != nullptr", "zp::Thread::GetPriority", __FILE__, __LINE__);
        return 0;
    }
    return m_priority;
}

void Thread::Kill()
{
    // A thread cannot be ended safely from outside here (cancelling it would leave whatever it
    // holds held). It is asked to stop, let through its start gate and given 10 s to end.
    if (!HasThread() || IsCurrentThread())
        return;
    m_running.store(0);
    if (m_suspended.Get())
        m_suspended.Set(false);
    ScopedLock lock(m_finished.GetSync());
    if (!m_finished.Get())
        m_finished.WaitOnceTimed(10000);
    if (m_finished.Get())
        JoinFinished();
}

void Thread::Detach()
{
    m_running.store(0);
    ScopedLock lock(m_joinSync);
    if (m_hasThread.exchange(false))
        os::DetachThread(m_handle);
}

void Thread::Sleep(uint32 ms)
{
    os::SleepMs(ms);
}

void Thread::SleepNs(uint64 ns)
{
    os::SleepMs(SleepNsToMs(ns));
}

uint32 Thread::GetCurrentThreadId()
{
    return os::CurrentThreadId();
}

bool Thread::EnumProcessThreads(function<bool, uint32> visit)
{
    if (!visit)
        return os::EnumProcessThreads([](uint32, void*) { return false; }, nullptr);
    bool listed = os::EnumProcessThreads(
        [](uint32 id, void* fn) { return (*static_cast<function<bool, uint32>*>(fn))(id); },
        &visit);
    visit = function<bool, uint32>();
    return listed;
}

} // namespace zp
