#include "Platform/Utils/ThreadSync.h"

#include "OS/ThreadOS.h"

namespace zp {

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
}

bool ThreadSync::Lock(bool wait)
{
    if (!m_ready)
        return false;
    if (!wait)
        return os::CriticalSectionTryEnter(m_cs);
    os::CriticalSectionEnter(m_cs);
    return true;
}

bool ThreadSync::Unlock()
{
    if (m_ready)
        os::CriticalSectionLeave(m_cs);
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
