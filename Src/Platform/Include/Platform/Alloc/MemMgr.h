#pragma once

// The core's one heap. Every block carries a 16-byte header whose last 8 bytes hold the
// requested size, so the caller's pointer stays 16-byte aligned; the manager keeps exact
// atomic counts of live bytes and peaks (64-bit, so they stay right past 2 GiB). Small blocks
// are recycled through per-thread caches (MemBlockCache.h); the counts never include them.
//
// Threads: any thread may allocate and free at any time; no lock is taken.

#include "Platform/Alloc/MemBlockCache.h"
#include "Platform/Types.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>

namespace zp {

// The four counters of the memory manager and their operations.
struct MemCounters
{
    std::atomic<int64> m_live{0};         // bytes now allocated (plus Account deltas)
    std::atomic<int64> m_peak{0};         // highest value m_live has reached
    std::atomic<int64> m_lastReported{0}; // peak at the last growth report
    std::atomic<int64> m_windowPeak{0};   // highest m_live since ResetWindowPeak

    // Live bytes up by size: the one locked operation of an allocation. Both peaks rise to the
    // total this add produced, which is exact: live bytes only grow through adds, so the highest
    // such total is the highest value live bytes reached. (Reading m_live again right after the
    // locked add stalls the core for about as long as the add itself.) A peak is written only
    // when exceeded.
    void Add(int64 size)
    {
        const int64 now = m_live.fetch_add(size) + size;
        RaiseTo(m_peak, now);
        RaiseTo(m_windowPeak, now);
    }
    void Sub(int64 size) { m_live.fetch_sub(size); }
    // Swaps the last reported peak for the current peak when it grew by more than step bytes;
    // true for exactly one caller per growth step.
    bool GrewEnough(int64 step);
    // Raises target to at least value; stops as soon as it already is.
    static void RaiseTo(std::atomic<int64>& target, int64 value)
    {
        int64 seen = target.load(std::memory_order_relaxed);
        while (seen < value && !target.compare_exchange_weak(seen, value)) {
        }
    }
    void Reset()
    {
        m_live = 0;
        m_peak = 0;
        m_lastReported = 0;
        m_windowPeak = 0;
    }
};

class MemMgr
{
public:
    // Bytes in front of every block; the size sits in the last 8 of them.
    static constexpr uint64 kHeaderSize = 16;

    MemMgr() = default;
    virtual ~MemMgr(); // frees nothing
    MemMgr(const MemMgr&) = delete;
    MemMgr& operator=(const MemMgr&) = delete;

    bool Init(uint64 limit); // the limit is not enforced; always true

    // The platform's memory manager, or null without a platform (published by Platform::Init
    // and withdrawn by Shutdown before the manager goes).
    static MemMgr* GetInstance() { return s_instance; }
    static void SetInstance(MemMgr* mgr) { s_instance = mgr; }

    // The common case (a waiting block of this thread, or the runtime answering at once) is
    // inline: one atomic add on the live bytes and the peak checks; failures go out of line.
    // Small requests get a block of their whole class (MemBlockCache).
    void* Alloc(uint64 size)
    {
        if (size <= MemBlockCache::kSmallMax) {
            MemBlockCache* cache = t_memBlockCache;
            if (MemBlockCache::IsUsable(cache)) {
                MemBlockCache::List& list = cache->m_lists[MemBlockCache::ClassOf(size)];
                if (void* raw = list.m_head) {
                    list.m_head = MemBlockCache::NextOf(raw);
                    --list.m_count;
                    ZP_MEM_UNPOISON(static_cast<uint8*>(raw) + kHeaderSize, size);
                    return TakeBlock(raw, size);
                }
            }
        } else if (size > UINT64_MAX - kHeaderSize) {
            return AllocTooLarge(size);
        }
        const uint64 capacity = MemBlockCache::CapacityFor(size);
        void* raw = std::malloc(capacity + kHeaderSize);
        if (!raw)
            return AllocRetry(size);
        ZP_MEM_POISON(static_cast<uint8*>(raw) + kHeaderSize + size, capacity - size);
        return TakeBlock(raw, size);
    }
    // Zeroed count x size bytes; null when the product overflows.
    void* Calloc(uint64 count, uint64 size);
    // Null p: Alloc. A failed resize leaves the old block valid and counted.
    void* Realloc(void* p, uint64 size);
    void Free(void* p)
    {
        if (!p)
            return;
        uint8* raw = RawFromUser(p);
        const uint64 size = SizeOfRaw(raw);
        m_counters.Sub(static_cast<int64>(size));
        if (size <= MemBlockCache::kSmallMax) {
            MemBlockCache* cache = t_memBlockCache;
            if (MemBlockCache::IsUsable(cache)) {
                const uint32 k = MemBlockCache::ClassOf(size);
                MemBlockCache::List& list = cache->m_lists[k];
                if (list.m_count < list.m_limit) {
                    ZP_MEM_POISON(p, MemBlockCache::ClassBytes(k));
                    MemBlockCache::NextOf(raw) = list.m_head;
                    list.m_head = raw;
                    ++list.m_count;
                    return;
                }
            } else if (!cache) {
                return FreeFirstSmall(raw, size);
            }
        }
        std::free(raw);
    }
    // Release used when no platform exists: reports the block on Qt's debug output and returns
    // it to the C heap (which outlives the manager). Null: nothing.
    static void OrphanFree(void* p);
    static uint64 GetBlockSize(const void* p) { return p ? SizeOfRaw(RawFromUser(p)) : 0; }

    // Adds delta to live bytes without allocating; positive deltas also raise the peaks.
    void Account(int64 delta);

    int64 GetAllocated() const { return m_counters.m_live.load(); }
    int64 GetPeak() const { return m_counters.m_peak.load(); }
    void ResetPeak() { m_counters.m_peak = 0; }
    int64 GetWindowPeak() const { return m_counters.m_windowPeak.load(); }
    void ResetWindowPeak() { m_counters.m_windowPeak = 0; }

    // Logs the peak; with onlyOnGrowth only when it grew by more than 102400 bytes since the
    // last such report.
    void TrackAllocations(bool onlyOnGrowth);
    // Logs the leak report (leaks) or the allocated total; nothing when the application
    // variant's stage is 255.
    void Report(bool leaks);
    // Reports a fatal memory condition (kinds 0, 1, 2) in the log and the last-error record.
    void FatalError(int32 kind);

private:
    // Block layout: [8 bytes unused][8 bytes requested size][caller's bytes ...]; the runtime's
    // blocks are 16-byte aligned, so the caller's pointer is too. The unused 8 bytes link a
    // block waiting in a thread's cache.
    static uint8* RawFromUser(const void* p)
    {
        return static_cast<uint8*>(const_cast<void*>(p)) - kHeaderSize;
    }
    static uint64& SizeOfRaw(void* raw)
    {
        return *reinterpret_cast<uint64*>(static_cast<uint8*>(raw) + 8);
    }
    // Writes the header of a fresh runtime block, counts it, and answers the caller's pointer.
    void* TakeBlock(void* raw, uint64 size)
    {
        SizeOfRaw(raw) = size;
        m_counters.Add(static_cast<int64>(size));
        return static_cast<uint8*>(raw) + kHeaderSize;
    }
    // Alloc's failures: a size whose header overflows, and a runtime that answered null (the
    // low-memory retry, then the failure report).
    void* AllocTooLarge(uint64 size);
    void* AllocRetry(uint64 size);
    // Free's path for the thread's first small release: makes the thread's cache.
    void FreeFirstSmall(void* raw, uint64 size);
    void AllocFail(uint64 n);

    MemCounters m_counters;
    static MemMgr* s_instance;
};

// Base that gives a class the core's operator new and delete. operator new answers null on
// failure (it never throws), so it is noexcept and callers test the pointer.
struct zpAlloc
{
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void* operator new(std::size_t size, const char* file, int32 line) noexcept;
    static void* operator new(std::size_t size, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void* p, const char* file, int32 line) noexcept;
    static void operator delete(void* p, void* where) noexcept {}
};

// The one-call pair that every core allocation and release goes through: CoreAlloc takes from
// the platform's memory manager (null without a platform); CoreFree picks MemMgr::Free while the
// platform exists and MemMgr::OrphanFree afterwards.
inline void* CoreAlloc(uint64 size)
{
    MemMgr* mgr = MemMgr::GetInstance();
    return mgr ? mgr->Alloc(size) : nullptr;
}

inline void* CoreCalloc(uint64 count, uint64 size)
{
    MemMgr* mgr = MemMgr::GetInstance();
    return mgr ? mgr->Calloc(count, size) : nullptr;
}

inline void* CoreRealloc(void* p, uint64 size)
{
    MemMgr* mgr = MemMgr::GetInstance();
    return mgr ? mgr->Realloc(p, size) : nullptr;
}

inline void CoreFree(void* p)
{
    if (!p)
        return;
    if (MemMgr* mgr = MemMgr::GetInstance())
        mgr->Free(p);
    else
        MemMgr::OrphanFree(p);
}

// Exchanges size bytes between two buffers; overlapping ranges are reported and swapped anyway.
void zpMemSwapBuff(void* p1, void* p2, uint64 size);
// Reverses the byte order of each element of elemSize bytes in place; below 2 nothing changes.
void zpMemSwapOrder(void* data, uint64 length, uint32 elemSize);

} // namespace zp
