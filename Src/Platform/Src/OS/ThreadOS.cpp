#include "OS/ThreadOS.h"

namespace zp {
namespace os {

bool TlsAlloc(TlsSlot& slot, void (*destructor)(void*))
{
    slot.m_valid = ::pthread_key_create(&slot.m_key, destructor) == 0;
    return slot.m_valid;
}

void TlsFree(TlsSlot& slot)
{
    if (slot.m_valid)
        ::pthread_key_delete(slot.m_key);
    slot.m_valid = false;
}

void* TlsGet(const TlsSlot& slot)
{
    return slot.m_valid ? ::pthread_getspecific(slot.m_key) : nullptr;
}

bool TlsSet(const TlsSlot& slot, void* value)
{
    return slot.m_valid && ::pthread_setspecific(slot.m_key, value) == 0;
}

bool CriticalSectionInit(pthread_mutex_t& cs)
{
    pthread_mutexattr_t attr;
    if (::pthread_mutexattr_init(&attr) != 0)
        return false;
    // Re-entry is counted by ThreadSync itself, so the mutex needs no recursion of its own. The
    // adaptive kind tries a little longer before sleeping: sections are short, and a holder on
    // another core usually leaves before a sleep and a wake-up call would have paid off.
#ifdef PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP
    ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
#else
    ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
#endif
    bool ok = ::pthread_mutex_init(&cs, &attr) == 0;
    ::pthread_mutexattr_destroy(&attr);
    return ok;
}

void CriticalSectionDelete(pthread_mutex_t& cs)
{
    ::pthread_mutex_destroy(&cs);
}

void CriticalSectionEnter(pthread_mutex_t& cs)
{
    ::pthread_mutex_lock(&cs);
}

bool CriticalSectionTryEnter(pthread_mutex_t& cs)
{
    return ::pthread_mutex_trylock(&cs) == 0;
}

void CriticalSectionLeave(pthread_mutex_t& cs)
{
    ::pthread_mutex_unlock(&cs);
}

} // namespace os
} // namespace zp
