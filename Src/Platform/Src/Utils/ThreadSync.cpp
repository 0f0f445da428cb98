#include "Platform/Utils/ThreadSync.h"

#include "OS/ThreadOS.h"

namespace zp {

__thread char ThreadSync::t_zpThreadTag;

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

bool ThreadSync::Enter(bool wait)
{
    if (!m_ready)
        return false;
    if (!wait) {
        if (!os::CriticalSectionTryEnter(m_cs))
            return false;
    } else {
        os::CriticalSectionEnter(m_cs);
    }
    m_owner.store(&t_zpThreadTag, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

void ThreadSync::Leave()
{
    m_owner.store(nullptr, std::memory_order_relaxed);
    os::CriticalSectionLeave(m_cs);
}

bool ThreadSync::IsLocked()
{
    if (!m_ready)
        return false;
    // The holder itself is not "another thread"; the mutex does not count re-entry (ThreadSync
    // does), so its attempt is not made. Only another thread's hold makes the attempt fail.
    if (m_owner.load(std::memory_order_relaxed) == &t_zpThreadTag)
        return false;
    if (!os::CriticalSectionTryEnter(m_cs))
        return true;
    os::CriticalSectionLeave(m_cs);
    return false;
}

} // namespace zp
