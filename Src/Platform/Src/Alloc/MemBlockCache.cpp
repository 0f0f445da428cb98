#include "Platform/Alloc/MemBlockCache.h"

#include <cstdlib>

namespace zp {

__thread MemBlockCache* t_memBlockCache __attribute__((tls_model("initial-exec"))) = nullptr;

namespace {

// Empties every list of cache into the C heap.
void ReleaseAll(MemBlockCache& cache)
{
    for (MemBlockCache::List& list : cache.m_lists) {
        void* raw = list.m_head;
        while (raw) {
            void* next = MemBlockCache::NextOf(raw);
            std::free(raw);
            raw = next;
        }
        list.m_head = nullptr;
        list.m_count = 0;
    }
}

// Drops the thread's cache when the thread ends (the main thread's at exit). A C++ thread-local
// object rather than a pthread key: its pending destructor keeps this library loaded. Blocks
// freed later on the thread (by thread-local objects destroyed after this one) go straight to
// the C heap.
struct ThreadEnd
{
    ~ThreadEnd()
    {
        MemBlockCache* cache = t_memBlockCache;
        t_memBlockCache = reinterpret_cast<MemBlockCache*>(MemBlockCache::kGone);
        if (MemBlockCache::IsUsable(cache)) {
            ReleaseAll(*cache);
            std::free(cache);
        }
    }
};

} // namespace

bool MemBlockCache::MakeForThisThread()
{
    if (t_memBlockCache)
        return IsUsable(t_memBlockCache);
    thread_local ThreadEnd t_end; // registered here, on the thread's first small release
    (void)t_end;
    auto* cache = static_cast<MemBlockCache*>(std::malloc(sizeof(MemBlockCache)));
    if (!cache)
        return false;
    for (uint32 k = 0; k < kClasses; ++k) {
        const uint64 raw = ClassBytes(k) + 16;
        const uint64 limit = kListBytes / raw;
        cache->m_lists[k] = {nullptr, 0,
                             static_cast<uint32>(limit < 8     ? 8
                                                 : limit > 128 ? 128
                                                               : limit)};
    }
    t_memBlockCache = cache;
    return true;
}

void MemBlockCache::Trim()
{
    if (IsUsable(t_memBlockCache))
        ReleaseAll(*t_memBlockCache);
}

} // namespace zp
