#include "Platform/Alloc/MemMgr.h"

#include "Platform/IO/SystemLogger.h"
#include "Platform/Utils/ErrorRecord.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace zp {

namespace {

constexpr int64 kTrackStep = 102400; // growth in bytes between two peak reports

// Set while this thread reports an allocation failure: the report itself allocates, and a
// second failure inside it must not report again.
thread_local bool t_inAllocFail = false;

// Compacts the heap and retries while the host allows (one round without asking first).
template <class TAttempt> void* RetryLowMemory(TAttempt attempt)
{
    ExternalFunctions* host = Platform::GetExternalFunctions();
    if (!host)
        return nullptr;
    System::CompactHeap();
    if (void* p = attempt())
        return p;
    while (host->MayRetryAllocation()) {
        System::CompactHeap();
        if (void* p = attempt())
            return p;
    }
    return nullptr;
}

} // namespace

bool MemCounters::GrewEnough(int64 step)
{
    int64 peak = m_peak.load();
    int64 last = m_lastReported.load();
    for (;;) {
        if (last >= peak - step)
            return false;
        if (m_lastReported.compare_exchange_weak(last, peak))
            break;
    }
    m_lastReported.store(m_peak.load());
    return true;
}

MemMgr::~MemMgr() = default;

bool MemMgr::Init(uint64 limit)
{
    return true;
}

MemMgr* MemMgr::s_instance = nullptr;

void* MemMgr::AllocTooLarge(uint64 size)
{
    AllocFail(size);
    return nullptr;
}

void* MemMgr::AllocRetry(uint64 size)
{
    // Blocks waiting in this thread's cache are memory the heap can use again.
    MemBlockCache::Trim();
    const uint64 capacity = MemBlockCache::CapacityFor(size);
    const uint64 n = capacity + kHeaderSize;
    void* raw = RetryLowMemory([n] { return std::malloc(n); });
    if (!raw) {
        AllocFail(n);
        return nullptr;
    }
    ZP_MEM_POISON(static_cast<uint8*>(raw) + kHeaderSize + size, capacity - size);
    return TakeBlock(raw, size);
}

void MemMgr::FreeFirstSmall(void* raw, uint64 size)
{
    if (!MemBlockCache::MakeForThisThread()) {
        std::free(raw);
        return;
    }
    MemBlockCache::List& list = t_memBlockCache->m_lists[MemBlockCache::ClassOf(size)];
    ZP_MEM_POISON(static_cast<uint8*>(raw) + kHeaderSize,
                  MemBlockCache::ClassBytes(MemBlockCache::ClassOf(size)));
    MemBlockCache::NextOf(raw) = list.m_head;
    list.m_head = raw;
    ++list.m_count;
}

void* MemMgr::Calloc(uint64 count, uint64 size)
{
    if (size != 0 && count > UINT64_MAX / size) {
        AllocFail(UINT64_MAX);
        return nullptr;
    }
    const uint64 bytes = count * size;
    void* p = Alloc(bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

void* MemMgr::Realloc(void* p, uint64 size)
{
    if (!p)
        return Alloc(size);
    if (size > UINT64_MAX - kHeaderSize) {
        AllocFail(size);
        return nullptr;
    }
    // A small size gets its whole class, so that the block may later wait in a cache.
    const uint64 capacity = MemBlockCache::CapacityFor(size);
    const uint64 n = capacity + kHeaderSize;
    void* oldRaw = RawFromUser(p);
    const uint64 oldSize = SizeOfRaw(oldRaw);
    const uint64 oldCapacity = MemBlockCache::CapacityFor(oldSize);
    ZP_MEM_UNPOISON(p, oldCapacity);
    void* raw = std::realloc(oldRaw, n);
    if (!raw) {
        MemBlockCache::Trim();
        raw = RetryLowMemory([oldRaw, n] { return std::realloc(oldRaw, n); });
    }
    if (!raw) {
        ZP_MEM_POISON(static_cast<uint8*>(p) + oldSize, oldCapacity - oldSize);
        AllocFail(n); // the old block stays valid and counted
        return nullptr;
    }
    ZP_MEM_POISON(static_cast<uint8*>(raw) + kHeaderSize + size, capacity - size);
    m_counters.Sub(static_cast<int64>(oldSize));
    return TakeBlock(raw, size);
}

void MemMgr::OrphanFree(void* p)
{
    if (!p)
        return;
    void* raw = RawFromUser(p);
    char text[96];
    std::snprintf(text, sizeof(text), "( 0x%llX ) Orphan mem free of %llu bytes\n",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)),
                  static_cast<unsigned long long>(SizeOfRaw(raw)));
    Log::SystemLog(Log::Debug, text, nullptr, 0);
    // The C heap outlives the manager: the block goes back instead of leaking.
    std::free(raw);
}

void MemMgr::Account(int64 delta)
{
    if (delta < 0)
        m_counters.Sub(-delta);
    else
        m_counters.Add(delta);
}

void MemMgr::AllocFail(uint64 n)
{
    if (t_inAllocFail)
        return;
    t_inAllocFail = true;
    ZP_LOG(Log::Fatal, "<%s><%s> Out of memory allocating %I64u bytes", "Platform",
           "zp::MemMgr::AllocFail", n);
    ZP_ASSERT(false, "zp::MemMgr::AllocFail");
    t_inAllocFail = false;
}

void MemMgr::TrackAllocations(bool onlyOnGrowth)
{
    if (onlyOnGrowth && !m_counters.GrewEnough(kTrackStep))
        return;
    const int64 peak = GetPeak();
    // Compared unsigned, so a (corrupt) negative peak prints in gigabytes.
    const uint64 upeak = static_cast<uint64>(peak);
    if (upeak < 1048576ull)
        ZP_LOG(Log::Warning, "<%s><%s> Memory peak : %I64d bytes", "Platform",
               "zp::MemMgr::TrackAllocations", peak);
    else if (upeak < 1073741824ull)
        ZP_LOG(Log::Warning, "<%s><%s> Memory peak : %.2f MB", "Platform",
               "zp::MemMgr::TrackAllocations", static_cast<double>(peak) / 1048576.0);
    else
        ZP_LOG(Log::Warning, "<%s><%s> Memory peak : %.2f GB", "Platform",
               "zp::MemMgr::TrackAllocations", static_cast<double>(peak) / 1073741824.0);
}

void MemMgr::Report(bool leaks)
{
    if (((Platform::GetAppVariant() >> 16) & 0xFF) == 255)
        return;
    const int64 live = GetAllocated();
    if (leaks) {
        // The system log and its hook are still allocated when the shut-down makes this
        // report: their own blocks are not leaks.
        Platform* platform = Platform::GetInstance();
        SystemLogger* log = platform ? platform->GetSystemLogger() : nullptr;
        const int64 logger =
            log ? static_cast<int64>(GetBlockSize(log) + GetBlockSize(log->GetHook())) : 0;
        const uint64 leaked = live - logger > 0 ? static_cast<uint64>(live - logger) : 0;
        ZP_LOG(Log::Error, "<MEMORY REPORT> TOTAL leaks : %I64u bytes", leaked);
    } else {
        ZP_LOG(Log::Error, "<MEMORY REPORT> TOTAL allocated : %I64u bytes",
               static_cast<uint64>(live > 0 ? live : 0));
    }
}

void MemMgr::FatalError(int32 kind)
{
    static const char* const kTexts[] = {"Memory management fatal error ( memory corruption )",
                                         "Memory management fatal error ( memory bad usage )",
                                         "Out of memory"};
    if (kind < 0 || kind > 2)
        return;
    // No message box here: the text goes to the log at the fatal level.
    ZP_LOG(Log::Fatal, "<%s><%s> %s", "Platform", "zp::MemMgr::FatalError", kTexts[kind]);
    if (System::GetInstance())
        System::SetLastError(kind == 2 ? ErrAllocMemory : ErrBadPointer, 0, __LINE__, __FILE__,
                             nullptr);
}

// --- zpAlloc ---

void* zpAlloc::operator new(std::size_t size) noexcept
{
    return CoreAlloc(size);
}

void* zpAlloc::operator new[](std::size_t size) noexcept
{
    return CoreAlloc(size);
}

void* zpAlloc::operator new(std::size_t size, const char*, int32) noexcept
{
    return CoreAlloc(size);
}

void zpAlloc::operator delete(void* p) noexcept
{
    CoreFree(p);
}

void zpAlloc::operator delete[](void* p) noexcept
{
    CoreFree(p);
}

void zpAlloc::operator delete(void* p, const char*, int32) noexcept
{
    CoreFree(p);
}

// --- Byte helpers of the stream layer ---

void zpMemSwapBuff(void* p1, void* p2, uint64 size)
{
    uint8* a = static_cast<uint8*>(p1);
    uint8* b = static_cast<uint8*>(p2);
    const bool apart = (a <= b || a >= b + size) && (b <= a || b >= a + size);
    System::Assert(apart, "( p1 <= p2 || p1 >= p2 + nSize ) && ( p2 <= p1 || p2 >= p1 + nSize )",
                   "zp::zpMemSwapBuff", __FILE__, __LINE__);
    for (uint64 i = 0; i < size; ++i) {
        uint8 t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

void zpMemSwapOrder(void* data, uint64 length, uint32 elemSize)
{
    if (elemSize < 2)
        return;
    uint8* p = static_cast<uint8*>(data);
    for (uint64 at = 0; at + elemSize <= length; at += elemSize) {
        for (uint32 i = 0, j = elemSize - 1; i < j; ++i, --j) {
            uint8 t = p[at + i];
            p[at + i] = p[at + j];
            p[at + j] = t;
        }
    }
}

} // namespace zp
