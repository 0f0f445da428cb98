#include "Platform/Alloc/MemBlockCache.h"

#include <pthread.h>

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

// Runs when a thread that made a cache ends, after its C++ thread-local objects are gone (they
// may still have freed blocks into it). Later releases on the thread go straight to the C heap.
// A pthread key rather than a C++ thread-local object: a thread's first small release may come
// from another key's destructor (the platform's thread context is released that way), when a
// thread-local object registered then would never be destroyed; a key set then still runs.
void DropAtThreadEnd(void* cache)
{
    t_memBlockCache = reinterpret_cast<MemBlockCache*>(MemBlockCache::kGone);
    ReleaseAll(*static_cast<MemBlockCache*>(cache));
    std::free(cache);
}

struct ThreadEndKey
{
    pthread_key_t m_key;
    bool m_ok;
    ThreadEndKey() { m_ok = pthread_key_create(&m_key, DropAtThreadEnd) == 0; }
};

} // namespace

bool MemBlockCache::MakeForThisThread()
{
    if (t_memBlockCache)
        return IsUsable(t_memBlockCache);
    static ThreadEndKey s_key; // kept for the life of the process
    if (!s_key.m_ok)
        return false;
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
    if (pthread_setspecific(s_key.m_key, cache) != 0) {
        std::free(cache);
        return false;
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
