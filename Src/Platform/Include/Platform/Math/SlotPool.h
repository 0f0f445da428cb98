#pragma once

// SlotPool: a recycling pool of variable-size memory blocks, also used as an object pool.
//
// A block handed out is never released to the memory manager before Clear: Free puts it on the
// free list (most recently freed first) with its contents intact, and a later Alloc hands it out
// again, growing it by at least the growth step when the request is larger. Alloc tells the
// caller whether the block is fresh (created or enlarged by this call, so an object in it must be
// constructed) or reused (the object from its last use is still in place).
//
// Each block is one memory-manager allocation: a 32-byte header (capacity, slot index, next free
// index, state) followed by the payload the caller sees; the header keeps the payload 16-byte
// aligned.
//
// Threads: a pool initialised thread-safe guards Alloc, Realloc, Free and the queries with a
// re-entrant critical section; Init, Clear and destruction take no lock (the owner calls them
// while no other thread uses the pool). A pool without the lock belongs to one thread.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

class ThreadSync;

class SlotPool : public zpAlloc
{
public:
    SlotPool() = default;
    ~SlotPool();
    SlotPool(const SlotPool&) = delete;
    SlotPool& operator=(const SlotPool&) = delete;

    // Clears the pool, then pre-creates count blocks of elementSize bytes (handed out in index
    // order, first as not fresh). growable: blocks of at least elementSize are created on demand.
    // False (and an empty pool) when memory runs out.
    bool Init(uint32 count, int64 elementSize, int64 growStep, bool growable, bool threadSafe);
    // Frees every block and the lock; growth step and default size stay.
    void Clear();

    // A block of at least size bytes, or null. fresh (optional) tells whether this call created
    // or enlarged it (or, the first time, whether Init created it: see SlotPool.cpp).
    void* Alloc(int64 size, bool* fresh = nullptr);
    // Null p: Alloc. Otherwise grows the block to at least size bytes (contents kept); null on
    // failure, when p stays valid and the caller's.
    void* Realloc(void* p, int64 size);
    // Back to the free list, contents intact. Null: nothing.
    void Free(void* p);

    int64 GetCapacity(const void* p) const;
    bool HasSlots() const;
    uint32 GetCount() const;
    uint32 GetFreeCount() const;
    uint32 GetUsedCount() const;
    int64 GetTotalCapacity() const;

private:
    struct THeader;

    static THeader* HeaderOf(const void* payload);
    THeader* NewBlock(int64 capacity, int32 index, int32 nextFree);
    THeader* GrowBlock(THeader* h, int64 size);
    bool AppendSlot(THeader* h);
    uint32 FreeCountUnlocked() const;

    THeader** m_slots = nullptr; // slot i holds the block of index i
    uint32 m_count = 0;
    uint32 m_capacity = 0;
    int32 m_freeHead = -1;
    int64 m_growStep = 0;
    int64 m_defaultSize = KNoDefault;
    ThreadSync* m_lock = nullptr;

    static constexpr int64 KNoDefault = 9223372036854775807LL; // no block created on demand
};

} // namespace zp
