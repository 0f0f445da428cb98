#pragma once

// A registry of per-thread contexts keyed by thread id, with its own lock. The owning registry
// empties the contexts it still holds when it is destroyed (except the destroying thread's own).
// Registry operations take no other platform lock.

#include "Platform/STL/stl_map.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class ThreadRegistry : public zpAlloc
{
public:
    explicit ThreadRegistry(bool ownsContexts) : m_ownsContexts(ownsContexts ? 1 : 0) {}
    ~ThreadRegistry();

    // Thread ids are reused once a thread has ended: a new context replaces a stale entry.
    bool Insert(uint32 threadId, ThreadContext* context);
    // Removes the entry only when it still maps to context.
    void Remove(uint32 threadId, const ThreadContext* context);
    bool Contains(uint32 threadId);

    // Visits the entries in ascending thread-id order under the lock.
    template <class TVisit> void ForEach(TVisit visit)
    {
        ScopedLock lock(m_sync);
        for (auto& entry : m_contexts)
            visit(entry.first, entry.second);
    }

private:
    using Map = map<uint32, ThreadContext*>;

    ThreadSync m_sync;
    Map m_contexts;
    int32 m_ownsContexts;
};

} // namespace zp
