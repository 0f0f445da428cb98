#include "Utils/ThreadRegistry.h"

#include "Utils/PlatformInternal.h"

namespace zp {

ThreadRegistry::~ThreadRegistry()
{
    ScopedLock lock(m_sync);
    if (m_ownsContexts) {
        // The threads are still running (a thread that ends detaches itself), so their slots
        // still point at these contexts: they are emptied here and freed by their threads.
        ThreadContext* own = Platform::GetThreadContext(false);
        for (auto& entry : m_contexts) {
            if (entry.second != own)
                PlatformInternal::Orphan(entry.second);
        }
    }
    m_contexts.clear();
}

bool ThreadRegistry::Insert(uint32 threadId, ThreadContext* context)
{
    ScopedLock lock(m_sync);
    auto inserted = m_contexts.insert(threadId, context);
    if (inserted.first.is_null()) {
        m_contexts.clear_alloc_failed();
        return false;
    }
    inserted.first->second = context; // a reused thread id replaces the stale entry
    return true;
}

void ThreadRegistry::Remove(uint32 threadId, const ThreadContext* context)
{
    ScopedLock lock(m_sync);
    auto it = m_contexts.find(threadId);
    if (it != m_contexts.end() && it->second == context)
        m_contexts.erase(it);
}

bool ThreadRegistry::Contains(uint32 threadId)
{
    ScopedLock lock(m_sync);
    return m_contexts.count(threadId) != 0;
}

} // namespace zp
