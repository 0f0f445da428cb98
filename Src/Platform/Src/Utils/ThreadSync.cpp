#include "Platform/Utils/ThreadSync.h"

#include "OS/ThreadOS.h"

namespace zp {

namespace {
// One per thread: its address tells the threads apart.
thread_local char t_threadTag;
} // namespace

void ThreadSync::Init()
{
    if (!m_ready)
        m_ready = os::CriticalSectionInit(m_cs);
}

void ThreadSync::Delete()
{
    if (m_ready)
        os::CriticalSectionDelete(m_cs);
    m_ready = false;
    m_owner.store(nullptr, std::memory_order_relaxed);
    m_depth = 0;
}

bool ThreadSync::Lock(bool wait)
{
    if (!m_ready)
        return false;
    const void* self = &t_threadTag;
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return true;
    }
    if (!wait) {
        if (!os::CriticalSectionTryEnter(m_cs))
            return false;
    } else {
        os::CriticalSectionEnter(m_cs);
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

bool ThreadSync::Unlock()
{
    // A thread that does not hold the section leaves it untouched (as the mutex refuses it).
    if (!m_ready || m_owner.load(std::memory_order_relaxed) != &t_threadTag)
        return true;
    if (--m_depth == 0) {
        m_owner.store(nullptr, std::memory_order_relaxed);
        os::CriticalSectionLeave(m_cs);
    }
    return true;
}

bool ThreadSync::IsLocked()
{
    if (!m_ready)
        return false;
    // The section is re-entrant, so the holder's own attempt succeeds: only another thread's
    // hold makes the attempt fail.
    if (!os::CriticalSectionTryEnter(m_cs))
        return true;
    os::CriticalSectionLeave(m_cs);
    return false;
}

} // namespace zp
