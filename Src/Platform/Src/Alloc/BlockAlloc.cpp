// The block allocator manager: the list of large blocks, lending, returning, limit and trimming.
//
// List invariant: free descriptors first, in ascending size; lent descriptors after them. The
// four byte counters always add up the blocks of the list by source (heap or static buffer) and
// state (free or lent).

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/Threads/EmulTimer.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <ctime>

namespace zp {

namespace {
const char kModule[] = "Platform";
} // namespace

BlockAllocMgr::BlockAllocMgr(uint8* staticBuffer, int32 staticSize, uint32 blockSize, uint64 limit)
    : m_blockSize(blockSize), m_limit(limit), m_staticBuffer(staticBuffer),
      m_staticSize(staticBuffer && staticSize > 0 ? uint32(staticSize) : 0)
{
    m_head.m_data = nullptr;
    m_head.m_flags = 0;
    m_head.m_next = &m_head;
    m_head.m_prev = &m_head;
}

BlockAllocMgr::~BlockAllocMgr()
{
    DisableAutoTruncate();
    ScopedLock lock(m_sync);
    bool leaks = false;
    for (BlockDesc* d = m_head.m_next; d != &m_head; d = d->m_next)
        leaks = leaks || !d->IsFree();
    if (leaks) {
        System::Assert(false, "false", "zp::BlockAllocMgr::~BlockAllocMgr", __FILE__, __LINE__);
        ZP_LOG(Log::Fatal, "<%s><%s> Block allocator leaks detected", kModule,
               "zp::BlockAllocMgr::~BlockAllocMgr");
    }
    // Every heap block goes, lent or not: arenas that outlive their manager are a caller error.
    while (m_head.m_next != &m_head) {
        BlockDesc* d = m_head.m_next;
        Unlink(d);
        FreeDesc(d);
    }
    m_count = 0;
}

void BlockAllocMgr::LinkBefore(BlockDesc* desc, BlockDesc* before)
{
    desc->m_next = before;
    desc->m_prev = before->m_prev;
    before->m_prev->m_next = desc;
    before->m_prev = desc;
}

void BlockAllocMgr::Unlink(BlockDesc* desc)
{
    desc->m_prev->m_next = desc->m_next;
    desc->m_next->m_prev = desc->m_prev;
}

void BlockAllocMgr::FreeDesc(BlockDesc* desc)
{
    if (desc->IsHeap())
        CoreFree(desc->m_data);
    CoreFree(desc);
}

void BlockAllocMgr::StampTrimTime()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    m_lastTrimTime = int32(int64(now) + int64(local.tm_gmtoff));
}

BlockAllocMgr::BlockDesc* BlockAllocMgr::MakeBlock(uint64 n, int32* failLine)
{
    uint64 held = m_heapBytes + m_bufferBytes;
    uint64 after = 0;
    if (n > BlockDesc::kSizeMask || __builtin_add_overflow(held, n, &after) ||
        (m_limit != 0 && m_limit < after)) {
        *failLine = __LINE__;
        return nullptr;
    }
    auto* desc = static_cast<BlockDesc*>(CoreAlloc(sizeof(BlockDesc)));
    m_allocFailed = desc ? 0 : 1;
    if (!desc) {
        *failLine = __LINE__;
        return nullptr;
    }
    if (m_staticBuffer && m_staticSize - m_staticUsed >= n) {
        desc->m_data = m_staticBuffer + m_staticUsed;
        desc->m_flags = uint32(n);
        m_staticUsed += uint32(n);
        m_bufferBytes += n;
    } else {
        desc->m_data = static_cast<uint8*>(CoreAlloc(n));
        if (!desc->m_data) {
            CoreFree(desc);
            *failLine = __LINE__;
            return nullptr;
        }
        desc->m_flags = uint32(n) | BlockDesc::kHeap;
        m_heapBytes += n;
    }
    LinkBefore(desc, &m_head); // lent blocks live at the end
    ++m_count;
    return desc;
}

BlockAllocMgr::BlockDesc* BlockAllocMgr::GetBlock(uint64 minimum)
{
    ScopedLock lock(m_sync);
    StartAutoTruncate();
    uint64 n = minimum > m_blockSize ? minimum : m_blockSize;
    for (BlockDesc* d = m_head.m_next; d != &m_head && d->IsFree(); d = d->m_next) {
        if (d->GetSize() < n)
            continue;
        // A larger free block is lent whole.
        if (d->IsHeap())
            m_freeHeapBytes -= d->GetSize();
        else
            m_freeBufferBytes -= d->GetSize();
        d->m_flags &= ~BlockDesc::kFree;
        Unlink(d);
        LinkBefore(d, &m_head);
        return d;
    }
    int32 failLine = 0;
    return MakeBlock(n, &failLine);
}

uint32 BlockAllocMgr::GetBlocks(uint64 total, BlockDesc** first)
{
    ScopedLock lock(m_sync);
    StartAutoTruncate();
    *first = nullptr;
    // Taken descriptors are gathered on a private ring, then appended to the list together.
    BlockDesc taken;
    taken.m_next = &taken;
    taken.m_prev = &taken;
    uint32 count = 0;
    uint64 got = 0;
    while (got < total && m_head.m_next != &m_head && m_head.m_next->IsFree()) {
        BlockDesc* d = m_head.m_next;
        uint32 size = d->GetSize();
        if (d->IsHeap())
            m_freeHeapBytes -= size;
        else
            m_freeBufferBytes -= size;
        d->m_flags &= ~BlockDesc::kFree;
        Unlink(d);
        d->m_next = &taken;
        d->m_prev = taken.m_prev;
        taken.m_prev->m_next = d;
        taken.m_prev = d;
        got += size;
        ++count;
    }
    while (got < total) {
        int32 failLine = 0;
        BlockDesc* d = MakeBlock(m_blockSize, &failLine);
        if (!d) {
            System::SetLastError(1, 0, failLine, __FILE__, "");
            break;
        }
        Unlink(d);
        d->m_next = &taken;
        d->m_prev = taken.m_prev;
        taken.m_prev->m_next = d;
        taken.m_prev = d;
        got += d->GetSize();
        ++count;
    }
    if (count == 0)
        return 0;
    BlockDesc* head = taken.m_next;
    BlockDesc* tail = taken.m_prev;
    head->m_prev = m_head.m_prev;
    m_head.m_prev->m_next = head;
    tail->m_next = &m_head;
    m_head.m_prev = tail;
    *first = head;
    return count;
}

void BlockAllocMgr::ReturnBlock(BlockDesc* desc)
{
    if (!desc)
        return;
    ScopedLock lock(m_sync);
    if (desc->IsFree())
        return; // returned twice: keep the counters right
    desc->m_flags |= BlockDesc::kFree;
    Unlink(desc);
    BlockDesc* before = m_head.m_next;
    while (before != &m_head && before->IsFree() && before->GetSize() < desc->GetSize())
        before = before->m_next;
    LinkBefore(desc, before);
    if (desc->IsHeap())
        m_freeHeapBytes += desc->GetSize();
    else
        m_freeBufferBytes += desc->GetSize();
}

void BlockAllocMgr::Trim(double ratio, uint64 keep)
{
    ScopedLock lock(m_sync);
    uint64 held = m_heapBytes + m_bufferBytes;
    if (m_heapBytes == 0 || held <= keep)
        return;
    uint64 freeBytes = m_freeHeapBytes + m_freeBufferBytes;
    uint64 used = held - freeBytes;
    if (used != 0 && double(freeBytes) / double(used) <= ratio)
        return;
    int64 toRelease = int64(freeBytes) - int64(double(used) * ratio);
    int64 aboveKeep = int64(held - keep);
    if (aboveKeep < toRelease)
        toRelease = aboveKeep;
    BlockDesc* d = m_head.m_next;
    while (toRelease > 0 && d != &m_head && d->IsFree()) {
        BlockDesc* next = d->m_next;
        if (d->IsHeap()) {
            uint32 size = d->GetSize();
            m_heapBytes -= size;
            m_freeHeapBytes -= size;
            Unlink(d);
            FreeDesc(d);
            --m_count;
            toRelease -= size;
        }
        d = next;
    }
    StampTrimTime();
}

void BlockAllocMgr::ReleaseFreeBlocks()
{
    ScopedLock lock(m_sync);
    while (m_head.m_next != &m_head && m_head.m_next->IsFree()) {
        BlockDesc* d = m_head.m_next;
        uint32 size = d->GetSize();
        if (d->IsHeap()) {
            m_heapBytes -= size;
            m_freeHeapBytes -= size;
        } else {
            m_bufferBytes -= size;
            m_freeBufferBytes -= size;
        }
        Unlink(d);
        FreeDesc(d);
        --m_count;
    }
    uint32 used = 0;
    for (BlockDesc* d = m_head.m_next; d != &m_head; d = d->m_next) {
        if (!d->IsHeap()) {
            uint32 end = uint32(d->m_data - m_staticBuffer) + d->GetSize();
            used = end > used ? end : used;
        }
    }
    m_staticUsed = used;
    StampTrimTime();
}

// The trimming timer: an emulated timer on the platform's background manager whose tick trims
// its block manager.
class BlockAllocMgr::AutoTruncate : public EmulTimer
{
public:
    AutoTruncate(MultiTimer* manager, BlockAllocMgr& owner, float ratio, uint64 keep)
        : EmulTimer(manager), m_owner(owner), m_ratio(ratio), m_keep(keep)
    {
    }
    // Out of the manager before this part goes: a pass on the background thread may be due.
    ~AutoTruncate() override { StopAndWait(); }
    void NotifyTimer() override
    {
        EmulTimer::NotifyTimer();
        m_owner.Trim(m_ratio, m_keep);
    }

private:
    BlockAllocMgr& m_owner;
    float m_ratio;
    uint64 m_keep;
};

bool BlockAllocMgr::EnableAutoTruncate(float ratio, uint64 keep)
{
    MultiTimer* background = Platform::GetBackgroundTimer(true);
    if (!background)
        return false;
    AutoTruncate* timer = new AutoTruncate(background, *this, ratio, keep);
    if (!timer)
        return false;
    AutoTruncate* earlier;
    {
        ScopedLock lock(m_sync);
        earlier = m_autoTruncate;
        m_autoTruncate = timer;
    }
    // Outside the lock: a tick of the earlier timer in flight trims under it, and deleting the
    // timer waits for that tick.
    delete earlier;
    return true;
}

void BlockAllocMgr::DisableAutoTruncate()
{
    AutoTruncate* timer;
    {
        ScopedLock lock(m_sync);
        timer = m_autoTruncate;
        m_autoTruncate = nullptr;
    }
    delete timer;
}

void BlockAllocMgr::StartAutoTruncate()
{
    if (m_autoTruncate && !m_autoTruncate->IsRunning())
        m_autoTruncate->Start(1000, false, false);
}

void BlockAllocMgr::SetLimit(uint64 bytes)
{
    ScopedLock lock(m_sync);
    m_limit = bytes;
}

uint64 BlockAllocMgr::GetHeldBytes()
{
    ScopedLock lock(m_sync);
    return m_heapBytes + m_bufferBytes;
}

uint64 BlockAllocMgr::GetFreeBytes()
{
    ScopedLock lock(m_sync);
    return m_freeHeapBytes + m_freeBufferBytes;
}

uint8* BlockAllocMgr::GetStaticBufferNext()
{
    ScopedLock lock(m_sync);
    return m_staticBuffer ? m_staticBuffer + m_staticUsed : nullptr;
}

uint32 BlockAllocMgr::GetStaticBufferRemaining()
{
    ScopedLock lock(m_sync);
    return m_staticSize - m_staticUsed;
}

int32 BlockAllocMgr::GetLastTrimTime()
{
    ScopedLock lock(m_sync);
    return m_lastTrimTime;
}

uint32 BlockAllocMgr::GetDescriptorCount()
{
    ScopedLock lock(m_sync);
    return m_count;
}

void BlockAllocMgr::ReportAllocStatus()
{
    ScopedLock lock(m_sync);
    const char* fn = "zp::BlockAllocMgr::ReportAllocStatus";
    ZP_LOG(Log::Info, "<%s><%s> Block allocator manager report", kModule, fn);
    ZP_LOG(Log::Info, "<%s><%s> Total chunks no.: %d", kModule, fn, int32(m_count));
    int32 number = 0, lentCount = 0, freeCount = 0;
    int64 lentBytes = 0, freeBytes = 0;
    for (BlockDesc* d = m_head.m_next; d != &m_head; d = d->m_next) {
        ++number;
        const char* source = d->IsHeap() ? "heap" : "buffer";
        if (d->IsFree()) {
            ZP_LOG(Log::Info, "<%s><%s> %d. %d ( free / %s)", kModule, fn, number,
                   int32(d->GetSize()), source);
            ++freeCount;
            freeBytes += d->GetSize();
        } else {
            ZP_LOG(Log::Info, "<%s><%s> %d. %d ( alloc / %s )", kModule, fn, number,
                   int32(d->GetSize()), source);
            ++lentCount;
            lentBytes += d->GetSize();
        }
    }
    ZP_LOG(Log::Info, "<%s><%s> Total allocated chunks: %d Size: %d ", kModule, fn, lentCount,
           int32(lentBytes));
    ZP_LOG(Log::Info, "<%s><%s> Total free chunks: %d Size: %d ", kModule, fn, freeCount,
           int32(freeBytes));
}

} // namespace zp
