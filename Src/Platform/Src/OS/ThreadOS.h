#pragma once

// Our POSIX layer for the platform object: one thread-local slot with a destructor run at
// thread exit, and the recursive critical section under ThreadSync. (The current thread id is
// in OS/OsThreads.h.)

#include "Platform/Types.h"

#include <pthread.h>

namespace zp {
namespace os {

struct TlsSlot
{
    pthread_key_t m_key{};
    bool m_valid = false;
};

// The destructor runs at thread exit for threads whose value is not null (not on the thread
// that returns from main, and not after TlsFree).
bool TlsAlloc(TlsSlot& slot, void (*destructor)(void*));
void TlsFree(TlsSlot& slot);
void* TlsGet(const TlsSlot& slot);
bool TlsSet(const TlsSlot& slot, void* value);

bool CriticalSectionInit(pthread_mutex_t& cs);
void CriticalSectionDelete(pthread_mutex_t& cs);
void CriticalSectionEnter(pthread_mutex_t& cs);
bool CriticalSectionTryEnter(pthread_mutex_t& cs);
void CriticalSectionLeave(pthread_mutex_t& cs);

} // namespace os
} // namespace zp
