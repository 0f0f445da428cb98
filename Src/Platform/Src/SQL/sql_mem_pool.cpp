// SQLite's heap through the pooled size classes (see sql_mem_pool.h).

#include "SQL/sql_mem_pool.h"

#include "Platform/Alloc/MemMgr.h"

#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <new>

namespace zp {

namespace {

// The one pool. Its storage is constant-initialised and it has no destructor that could run
// before SQLite's last release; the lists are handed back at exit by the reaper below.
alignas(SQLMemPool) unsigned char s_poolStorage[sizeof(SQLMemPool)];
SQLMemPool* s_pool = nullptr;

SQLMemPool& PoolRef()
{
    if (!s_pool)
        s_pool = new (s_poolStorage) SQLMemPool();
    return *s_pool;
}

class LockGuard
{
public:
    explicit LockGuard(pthread_mutex_t& m) : m_m(m) { pthread_mutex_lock(&m_m); }
    ~LockGuard() { pthread_mutex_unlock(&m_m); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    pthread_mutex_t& m_m;
};

int64 ReadHeader(const void* p)
{
    int64 n;
    std::memcpy(&n, static_cast<const unsigned char*>(p) - SQLMemPool::kHeaderBytes, sizeof(n));
    return n;
}

void* BlockStart(void* p)
{
    return static_cast<unsigned char*>(p) - SQLMemPool::kHeaderBytes;
}

// SQLite's entry points.
void* SQLMemMalloc(int n)
{
    return SQLMemPool::Get().Malloc(n);
}
void SQLMemFree(void* p)
{
    SQLMemPool::Get().Free(p);
}
void* SQLMemRealloc(void* p, int n)
{
    return SQLMemPool::Get().Realloc(p, n);
}
int SQLMemSize(void* p)
{
    return SQLMemPool::Get().Size(p);
}
int SQLMemRoundup(int n)
{
    return SQLMemPool::Roundup(n);
}

std::atomic<uint32> s_busyRetries{10000};

// Installs the methods while static objects are initialised, and returns the listed blocks to
// the C runtime when they are destroyed at exit.
struct PoolLoader
{
    PoolLoader() { SQLMemPool::Get().Install(); }
    ~PoolLoader() { SQLMemPool::Get().ReleaseLists(); }
} s_loader;

} // namespace

SQLMemPool& SQLMemPool::Get()
{
    return PoolRef();
}

bool SQLMemPool::Install()
{
    if (m_installed.load())
        return true;
    m_tried = true;
    sqlite3_mem_methods methods;
    std::memset(&methods, 0, sizeof(methods));
    // Both calls fail with SQLITE_MISUSE once SQLite has been initialised.
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &methods) != SQLITE_OK || !methods.xMalloc)
        return false;
    m_saved.m_malloc = methods.xMalloc;
    m_saved.m_free = methods.xFree;
    m_saved.m_realloc = methods.xRealloc;
    m_saved.m_size = methods.xSize;
    methods.xMalloc = &SQLMemMalloc;
    methods.xFree = &SQLMemFree;
    methods.xRealloc = &SQLMemRealloc;
    methods.xSize = &SQLMemSize;
    // Our own rounding: requests stay multiples of 8 whatever the saved methods would do.
    methods.xRoundup = &SQLMemRoundup;
    if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK)
        return false;
    // The leak report at shut-down reads SQLite's memory statistics.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 1);
    m_installed = true;
    return true;
}

bool SQLMemPool::SetPooling(bool on)
{
    if (m_pooling.load() == on)
        return true;
    if (m_liveBlocks.load() != 0)
        return false;
    m_pooling = on;
    return true;
}

int32 SQLMemPool::Roundup(int32 n)
{
    if (n <= 0)
        return n;
    if (n > 0x7FFFFFF8)
        return n; // cannot round: the request fails in Malloc's size check
    return (n + 7) & ~7;
}

void SQLMemPool::Count(int64 delta)
{
    if (MemMgr* mgr = MemMgr::GetInstance())
        mgr->Account(delta);
}

void* SQLMemPool::TakeBlock(int64 n)
{
    const int32 k = ClassOf(n);
    LockGuard guard(m_lock);
    if (k < 0)
        return std::malloc(size_t(n + kHeaderBytes));
    if (FreeBlock* block = m_lists[k]) {
        m_lists[k] = block->m_next;
        m_pooledBytes -= int64(k + 1) * kClassBytes;
        return block;
    }
    return std::malloc(size_t(k + 1) * kClassBytes);
}

void* SQLMemPool::Malloc(int32 n)
{
    if (n < 0)
        return nullptr;
    if (!m_pooling.load()) {
        void* p = m_saved.m_malloc ? m_saved.m_malloc(n) : nullptr;
        if (p) {
            m_liveBlocks.fetch_add(1);
            Count(n);
        }
        return p;
    }
    void* block = TakeBlock(n);
    if (!block)
        return nullptr;
    const int64 header = n;
    std::memcpy(block, &header, sizeof(header));
    m_liveBlocks.fetch_add(1);
    Count(n);
    return static_cast<unsigned char*>(block) + kHeaderBytes;
}

void SQLMemPool::Free(void* p)
{
    if (!p)
        return;
    if (!m_pooling.load()) {
        const int64 s = m_saved.m_size ? m_saved.m_size(p) : 0;
        Count(-s);
        m_liveBlocks.fetch_sub(1);
        if (m_saved.m_free)
            m_saved.m_free(p);
        return;
    }
    const int32 n = int32(ReadHeader(p));
    void* block = BlockStart(p);
    {
        LockGuard guard(m_lock);
        const int32 k = ClassOf(n);
        if (k < 0 || m_pooledBytes >= kPoolLimit) {
            std::free(block);
        } else {
            FreeBlock* head = static_cast<FreeBlock*>(block);
            head->m_next = m_lists[k];
            m_lists[k] = head;
            m_pooledBytes += int64(k + 1) * kClassBytes;
        }
    }
    m_liveBlocks.fetch_sub(1);
    Count(-int64(n));
}

void* SQLMemPool::Realloc(void* p, int32 n)
{
    if (!p)
        return Malloc(n);
    if (n < 0)
        return nullptr;
    if (!m_pooling.load()) {
        const int64 s = m_saved.m_size ? m_saved.m_size(p) : 0;
        void* r = m_saved.m_realloc ? m_saved.m_realloc(p, n) : nullptr;
        if (r) {
            Count(int64(n) - s);
        }
        return r;
    }
    // The block always moves, even within its class: simple, and SQLite grows rarely.
    void* q = Malloc(n);
    if (!q)
        return nullptr;
    const int64 old = ReadHeader(p);
    std::memcpy(q, p, size_t(old < n ? old : n));
    Free(p);
    return q;
}

int32 SQLMemPool::Size(void* p) const
{
    if (!p)
        return 0;
    if (!m_pooling.load())
        return m_saved.m_size ? m_saved.m_size(p) : 0;
    return int32(uint32(uint64(ReadHeader(p))));
}

void SQLMemPool::ReleaseLists()
{
    LockGuard guard(m_lock);
    for (FreeBlock*& head : m_lists) {
        while (head) {
            FreeBlock* next = head->m_next;
            std::free(head);
            head = next;
        }
    }
    m_pooledBytes = 0;
}

int64 SQLMemPool::GetPooledBytes()
{
    LockGuard guard(m_lock);
    return m_pooledBytes;
}

uint32 SQLMemPool::GetListLength(int32 k)
{
    if (k < 0 || k >= kClassCount)
        return 0;
    LockGuard guard(m_lock);
    uint32 count = 0;
    for (FreeBlock* b = m_lists[k]; b; b = b->m_next)
        ++count;
    return count;
}

void SQLSetBusyRetryLimit(uint32 retries)
{
    s_busyRetries = retries;
}

uint32 SQLGetBusyRetryLimit()
{
    return s_busyRetries.load();
}

} // namespace zp
