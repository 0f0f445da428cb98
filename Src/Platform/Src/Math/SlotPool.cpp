// SlotPool: blocks recycled through a free list threaded through their headers.

#include "Platform/Math/SlotPool.h"

#include "Platform/Utils/System.h"
#include "Platform/Utils/ThreadSync.h"

#include <new>

namespace zp {

namespace {
// A block created by Init that no caller has had yet: its first hand-out is fresh, because no
// object was ever constructed in it.
constexpr uint8 KStateNew = 0;
constexpr uint8 KStateHeld = 1;
constexpr uint8 KStateFree = 2;

// The slot table grows by whole runs of 64 pointers (a 512-byte block of them).
constexpr uint32 KSlotsPerRun = 64;
} // namespace

struct SlotPool::THeader
{
    int64 capacity; // payload bytes
    int32 index;    // position in the slot table
    int32 nextFree; // next slot on the free list, -1 at its end; meaningful while free
    uint8 state;
    uint8 pad[15]; // keeps the payload 16-byte aligned
};

namespace {
inline void* PayloadOf(void* h)
{
    return static_cast<uint8*>(h) + 32;
}
} // namespace

SlotPool::~SlotPool()
{
    Clear();
}

SlotPool::THeader* SlotPool::HeaderOf(const void* payload)
{
    static_assert(sizeof(THeader) == 32, "the payload must stay 16-byte aligned");
    return reinterpret_cast<THeader*>(const_cast<uint8*>(static_cast<const uint8*>(payload)) -
                                      sizeof(THeader));
}

SlotPool::THeader* SlotPool::NewBlock(int64 capacity, int32 index, int32 nextFree)
{
    if (capacity < 0 || uint64(capacity) > (uint64(1) << 62))
        return nullptr;
    auto* h = static_cast<THeader*>(CoreAlloc(sizeof(THeader) + uint64(capacity)));
    if (!h)
        return nullptr;
    h->capacity = capacity;
    h->index = index;
    h->nextFree = nextFree;
    h->state = KStateNew;
    return h;
}

// Grows to max(size, capacity + step); the memory manager keeps the contents. Null on failure,
// when h is untouched.
SlotPool::THeader* SlotPool::GrowBlock(THeader* h, int64 size)
{
    int64 target = h->capacity + m_growStep;
    if (target < size)
        target = size;
    if (uint64(target) > (uint64(1) << 62))
        return nullptr;
    auto* n = static_cast<THeader*>(CoreRealloc(h, sizeof(THeader) + uint64(target)));
    if (!n)
        return nullptr;
    n->capacity = target;
    m_slots[n->index] = n;
    return n;
}

bool SlotPool::AppendSlot(THeader* h)
{
    if (m_count == m_capacity) {
        if (m_capacity > 0x7FFFFFFFu - KSlotsPerRun)
            return false; // slot indexes are signed 32-bit
        const uint32 capacity = m_capacity + KSlotsPerRun;
        auto* slots = static_cast<THeader**>(CoreRealloc(m_slots, capacity * sizeof(THeader*)));
        if (!slots)
            return false;
        m_slots = slots;
        m_capacity = capacity;
    }
    m_slots[m_count++] = h;
    return true;
}

bool SlotPool::Init(uint32 count, int64 elementSize, int64 growStep, bool growable, bool threadSafe)
{
    Clear();
    if (count > 0x7FFFFFFFu)
        return false;
    const uint32 runs = (count + KSlotsPerRun - 1) / KSlotsPerRun;
    if (runs > 0) {
        m_slots = static_cast<THeader**>(CoreAlloc(uint64(runs) * KSlotsPerRun * sizeof(THeader*)));
        if (!m_slots) {
            Clear();
            return false;
        }
        m_capacity = runs * KSlotsPerRun;
    }
    // From the last slot to the first; slot i links to i + 1, so they go out in index order.
    for (uint32 i = count; i-- > 0;) {
        THeader* h = NewBlock(elementSize, int32(i), i + 1 < count ? int32(i + 1) : -1);
        if (!h) {
            m_count = count; // Clear frees the slots created so far (the rest are null)
            for (uint32 k = 0; k <= i; ++k)
                m_slots[k] = nullptr;
            Clear();
            return false;
        }
        m_slots[i] = h;
    }
    m_count = count;
    m_freeHead = count > 0 ? 0 : -1;
    m_growStep = growStep;
    m_defaultSize = growable ? elementSize : KNoDefault;
    if (threadSafe) {
        void* where = CoreAlloc(sizeof(ThreadSync));
        if (!where) {
            Clear();
            return false;
        }
        m_lock = new (where) ThreadSync();
    }
    return true;
}

void SlotPool::Clear()
{
    for (uint32 i = 0; i < m_count; ++i)
        CoreFree(m_slots[i]);
    CoreFree(m_slots);
    m_slots = nullptr;
    m_count = 0;
    m_capacity = 0;
    m_freeHead = -1;
    if (m_lock) {
        m_lock->~ThreadSync();
        CoreFree(m_lock);
        m_lock = nullptr;
    }
}

void* SlotPool::Alloc(int64 size, bool* fresh)
{
    ScopedLock guard(m_lock);
    if (fresh)
        *fresh = false;
    bool isFresh = false;
    THeader* h = nullptr;
    if (m_freeHead >= 0) {
        h = m_slots[m_freeHead];
        isFresh = h->state == KStateNew;
    } else {
        if (m_defaultSize == KNoDefault)
            return nullptr;
        h = NewBlock(size > m_defaultSize ? size : m_defaultSize, int32(m_count), -1);
        if (!h)
            return nullptr;
        if (!AppendSlot(h)) {
            CoreFree(h);
            return nullptr;
        }
        m_freeHead = h->index;
        isFresh = true;
    }
    if (h->capacity < size) {
        THeader* grown = GrowBlock(h, size);
        if (!grown)
            return nullptr; // the slot keeps its old block and stays free
        h = grown;
        isFresh = true;
    }
    m_freeHead = h->nextFree;
    h->nextFree = -1;
    h->state = KStateHeld;
    if (fresh)
        *fresh = isFresh;
    return PayloadOf(h);
}

void* SlotPool::Realloc(void* p, int64 size)
{
    if (!p)
        return Alloc(size, nullptr);
    ScopedLock guard(m_lock);
    THeader* h = HeaderOf(p);
    if (h->capacity >= size)
        return p;
    THeader* grown = GrowBlock(h, size);
    return grown ? PayloadOf(grown) : nullptr;
}

void SlotPool::Free(void* p)
{
    if (!p)
        return;
    ScopedLock guard(m_lock);
    THeader* h = HeaderOf(p);
    // A second Free would link the slot into the list twice and hand it to two callers later.
    if (h->state != KStateHeld) {
        ZP_ASSERT(h->state == KStateHeld, "zp::SlotPool::Free");
        return;
    }
    h->nextFree = m_freeHead;
    h->state = KStateFree;
    m_freeHead = h->index;
}

int64 SlotPool::GetCapacity(const void* p) const
{
    if (!p)
        return 0;
    ScopedLock guard(m_lock);
    return HeaderOf(p)->capacity;
}

bool SlotPool::HasSlots() const
{
    ScopedLock guard(m_lock);
    return m_count > 0;
}

uint32 SlotPool::GetCount() const
{
    ScopedLock guard(m_lock);
    return m_count;
}

uint32 SlotPool::FreeCountUnlocked() const
{
    uint32 n = 0;
    for (int32 i = m_freeHead; i >= 0 && n <= m_count; i = m_slots[i]->nextFree)
        ++n;
    return n;
}

uint32 SlotPool::GetFreeCount() const
{
    ScopedLock guard(m_lock);
    return FreeCountUnlocked();
}

uint32 SlotPool::GetUsedCount() const
{
    ScopedLock guard(m_lock);
    return m_count - FreeCountUnlocked();
}

int64 SlotPool::GetTotalCapacity() const
{
    ScopedLock guard(m_lock);
    int64 total = 0;
    for (uint32 i = 0; i < m_count; ++i)
        total += m_slots[i]->capacity;
    return total;
}

} // namespace zp
