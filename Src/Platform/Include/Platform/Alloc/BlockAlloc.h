#pragma once

// The block allocator: memory made in many small pieces and given back all at once.
//
// BlockAllocMgr keeps large blocks (65536 bytes for the platform's manager): every block it ever
// made, lent or free, in one list with the free blocks first in ascending size. It reuses free
// blocks, cuts new ones from an optional static buffer or takes them from the core heap, respects
// an optional limit on the bytes it holds, and gives free heap blocks back when trimmed.
// Any thread; every operation holds the manager's lock.
//
// PAllocator is an arena over one manager: it cuts borrowed blocks into pieces by bumping an
// offset. Pieces are never freed one by one; Reset returns every block to the manager at once.
// An arena belongs to one thread at a time and takes no lock of its own.
//
// PAllocatorSelector makes an arena the calling thread's selected allocator for one scope; the
// containers' block provider and AllocSelected take memory from it.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

namespace zp {

class BlockAllocMgr : public ThreadSafeSection<ThreadSync>, public zpAlloc
{
public:
    // One per block the manager has made.
    struct BlockDesc
    {
        static constexpr uint32 kFree = 0x80000000u;
        static constexpr uint32 kHeap = 0x40000000u; // from the core heap, not the static buffer
        static constexpr uint32 kSizeMask = 0x3FFFFFFFu;

        uint8* m_data;
        uint32 m_flags; // kFree | kHeap | size in bytes
        BlockDesc* m_next;
        BlockDesc* m_prev;

        uint32 GetSize() const { return m_flags & kSizeMask; }
        bool IsFree() const { return (m_flags & kFree) != 0; }
        bool IsHeap() const { return (m_flags & kHeap) != 0; }
    };

    class PAllocator;
    class PAllocatorSelector;
    class AutoTruncate;

    // The platform passes (nullptr, 0, 65536, 0). A limit of 0 means none.
    BlockAllocMgr(uint8* staticBuffer, int32 staticSize, uint32 blockSize, uint64 limit);
    ~BlockAllocMgr() override;
    BlockAllocMgr(const BlockAllocMgr&) = delete;
    BlockAllocMgr& operator=(const BlockAllocMgr&) = delete;

    ThreadSync& GetSync() override { return m_sync; }

    // A lent block of at least max(block size, minimum) bytes, or null (limit reached, no memory,
    // or a size beyond what a block can hold).
    BlockDesc* GetBlock(uint64 minimum);
    // Lends blocks whose sizes add up to at least total bytes (fewer after a failure, which is
    // recorded in the thread's last-error record). The blocks are the last count descriptors of
    // the list, first being the earliest; the count is the result. Callers walk the chain under
    // GetSync() held across the call.
    uint32 GetBlocks(uint64 total, BlockDesc** first);
    // Takes a lent block back as free.
    void ReturnBlock(BlockDesc* desc);

    // Gives free heap blocks back while the free bytes exceed ratio x lent bytes, keeping at least
    // keep bytes held. Buffer blocks are never given back here.
    void Trim(double ratio, uint64 keep);
    // Drops every free block (heap blocks go back to the heap, buffer blocks are forgotten).
    void ReleaseFreeBlocks();
    // Trimming on the platform's background timer: a new trimming timer (replacing any earlier
    // one) that calls Trim(ratio, keep) every second once the next block is lent. False when it
    // cannot be made (no platform, no background timer, no memory).
    bool EnableAutoTruncate(float ratio, uint64 keep);
    // Deletes the trimming timer. The platform's shut-down calls it before the background timer
    // goes; a tick in flight on the timer's thread is waited for.
    void DisableAutoTruncate();

    void SetLimit(uint64 bytes);
    uint64 GetHeldBytes();
    uint64 GetFreeBytes();
    uint8* GetStaticBufferNext();
    uint32 GetStaticBufferRemaining();
    int32 GetLastTrimTime();
    uint32 GetBlockSize() const { return m_blockSize; }
    uint32 GetDescriptorCount();
    bool GetAllocFailed() const { return m_allocFailed != 0; }
    void ClearAllocFailed() { m_allocFailed = 0; }

    // Logs the manager's blocks at level 2.
    void ReportAllocStatus();

    // --- Per-thread selection (acts on the calling thread's context) ---
    // The platform's manager, or null without a platform.
    static BlockAllocMgr* GetPlatformMgr();
    static PAllocator* GetSelectedAllocator();
    // Installs allocator (may be null) and answers the previous selection.
    static PAllocator* SelectAllocator(PAllocator* allocator);
    // Memory from the selected allocator; the caller must have one selected (null otherwise).
    static void* AllocSelected(uint32 size);

private:
    void LinkBefore(BlockDesc* desc, BlockDesc* before);
    static void Unlink(BlockDesc* desc);
    // A new lent descriptor of n bytes at the end of the list, from the buffer or the heap.
    BlockDesc* MakeBlock(uint64 n, int32* failLine);
    void FreeDesc(BlockDesc* desc);
    void StampTrimTime();
    void StartAutoTruncate(); // under m_sync

    BlockDesc m_head; // sentinel of the circular list
    uint32 m_count = 0;
    uint8 m_allocFailed = 0;
    uint32 m_blockSize;
    uint64 m_limit;
    uint64 m_heapBytes = 0;
    uint64 m_bufferBytes = 0;
    uint64 m_freeHeapBytes = 0;
    uint64 m_freeBufferBytes = 0;
    uint8* m_staticBuffer;
    uint32 m_staticSize;
    uint32 m_staticUsed = 0;
    AutoTruncate* m_autoTruncate = nullptr; // trimming timer, started by the next lent block
    int32 m_lastTrimTime = 0;               // seconds since 1970, local clock
    ThreadSync m_sync;
};

class BlockAllocMgr::PAllocator : public zpAlloc
{
public:
    // Pieces are cut at multiples of this many bytes.
    static constexpr uint32 kGranule = 8;
    // A node with this many bytes or fewer left moves to the end of the list.
    static constexpr uint32 kNearlyFull = 16;

    PAllocator(BlockAllocMgr* mgr, int32 resetOnDeselect);
    // On the platform's manager.
    explicit PAllocator(int32 resetOnDeselect = 0);
    ~PAllocator();
    PAllocator(const PAllocator&) = delete;
    PAllocator& operator=(const PAllocator&) = delete;

    // size bytes, 8-byte aligned, valid until the next Reset; null when no block can be had.
    void* Alloc(uint32 size)
    {
        // 0 stays 0; sizes that would round past 32 bits are refused rather than wrapped.
        if (size > 0xFFFFFFFFu - (kGranule - 1))
            return AllocFailed();
        uint32 s = (size + (kGranule - 1)) & ~(kGranule - 1);
        Node* n = m_head.m_next;
        if (n != &m_head && n->m_remaining >= s)
            return Take(n, s);
        return AllocSlow(s);
    }

    // Borrows blocks for at least total bytes at once and puts them at the front; the bytes added.
    uint64 Reserve(uint64 total);
    void Reset();
    void ResetIfFlagged()
    {
        if (m_resetOnDeselect)
            Reset();
    }
    // Exchanges lists, counts and failure flags (not the managers).
    void Swap(PAllocator& other);

    uint32 GetFreeSize() const;
    uint64 GetAllocatedSize() const;
    uint64 GetTotalSize() const;
    uint32 GetBlockCount() const { return m_count; }
    BlockAllocMgr* GetMgr() const { return m_pMgr; }
    int32 GetResetOnDeselect() const { return m_resetOnDeselect; }
    bool GetAllocFailed() const { return m_allocFailed != 0; }
    void ClearAllocFailed() { m_allocFailed = 0; }

    // Logs the arena's blocks at level 2 and adds its free bytes to total.
    void ReportAllocStatus(uint64& total) const;

private:
    struct Node
    {
        BlockDesc* m_desc;
        uint32 m_remaining; // the untouched tail of the block
        Node* m_next;
        Node* m_prev;
    };

    void* Take(Node* n, uint32 s)
    {
        uint32 blockSize = n->m_desc->GetSize();
        uint8* p = n->m_desc->m_data + (blockSize - n->m_remaining);
        n->m_remaining -= s;
        if (n->m_remaining <= kNearlyFull && n->m_next != &m_head)
            MoveToEnd(n);
        return p;
    }
    void* AllocSlow(uint32 s);
    void* AllocFailed()
    {
        m_allocFailed = 1;
        return nullptr;
    }
    void MoveToEnd(Node* n);
    static void Unlink(Node* n);
    static void LinkBefore(Node* n, Node* before);
    Node* NewNode(BlockDesc* desc);

    Node m_head; // sentinel; the list is kept roughly in descending order of remaining bytes
    uint32 m_count = 0;
    uint8 m_allocFailed = 0;
    BlockAllocMgr* m_pMgr;
    int32 m_resetOnDeselect;
};

class BlockAllocMgr::PAllocatorSelector
{
public:
    explicit PAllocatorSelector(PAllocator* allocator);
    ~PAllocatorSelector();
    PAllocatorSelector(const PAllocatorSelector&) = delete;
    PAllocatorSelector& operator=(const PAllocatorSelector&) = delete;

private:
    PAllocator* m_selected;
    PAllocator* m_previous;
};

} // namespace zp
