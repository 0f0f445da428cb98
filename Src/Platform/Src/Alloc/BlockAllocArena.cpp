// Arenas over the block allocator manager, and the per-thread selection of one arena.
//
// An arena's node list is kept roughly in descending order of remaining bytes so that the front
// node is the one worth trying: a node that is nearly full goes to the end, and a front node that
// cannot serve a request is moved back behind the nodes with more room.

#include "Platform/Alloc/BlockAlloc.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace zp {

using PAllocator = BlockAllocMgr::PAllocator;

namespace {
const char kModule[] = "Platform";
} // namespace

PAllocator::PAllocator(BlockAllocMgr* mgr, int32 resetOnDeselect)
    : m_pMgr(mgr), m_resetOnDeselect(resetOnDeselect)
{
    m_head.m_desc = nullptr;
    m_head.m_remaining = 0;
    m_head.m_next = &m_head;
    m_head.m_prev = &m_head;
    ZP_ASSERT(m_pMgr != nullptr, "zp::BlockAllocMgr::PAllocator::PAllocator");
}

PAllocator::PAllocator(int32 resetOnDeselect)
    : PAllocator(BlockAllocMgr::GetPlatformMgr(), resetOnDeselect)
{
}

PAllocator::~PAllocator()
{
    Reset();
}

void PAllocator::Unlink(Node* n)
{
    n->m_prev->m_next = n->m_next;
    n->m_next->m_prev = n->m_prev;
}

void PAllocator::LinkBefore(Node* n, Node* before)
{
    n->m_next = before;
    n->m_prev = before->m_prev;
    before->m_prev->m_next = n;
    before->m_prev = n;
}

void PAllocator::MoveToEnd(Node* n)
{
    Unlink(n);
    LinkBefore(n, &m_head);
}

PAllocator::Node* PAllocator::NewNode(BlockDesc* desc)
{
    auto* n = static_cast<Node*>(CoreAlloc(sizeof(Node)));
    if (!n)
        return nullptr;
    n->m_desc = desc;
    n->m_remaining = desc ? desc->GetSize() : 0;
    LinkBefore(n, m_head.m_next);
    ++m_count;
    return n;
}

void* PAllocator::AllocSlow(uint32 s)
{
    if (!m_pMgr)
        return AllocFailed();
    Node* first = m_head.m_next;
    if (m_count > 1 && first->m_next->m_remaining > first->m_remaining) {
        // Move the front node back before the first node with no more room than it has.
        Node* before = first->m_next;
        while (before != &m_head && before->m_remaining > first->m_remaining)
            before = before->m_next;
        Unlink(first);
        LinkBefore(first, before);
        first = m_head.m_next;
        if (first->m_remaining >= s)
            return Take(first, s);
    }
    Node* n = NewNode(nullptr);
    if (!n)
        return AllocFailed();
    BlockDesc* desc = m_pMgr->GetBlock(s);
    if (!desc) {
        Unlink(n);
        --m_count;
        CoreFree(n);
        return AllocFailed();
    }
    n->m_desc = desc;
    n->m_remaining = desc->GetSize();
    return Take(n, s);
}

uint64 PAllocator::Reserve(uint64 total)
{
    if (!m_pMgr)
        return 0;
    ScopedLock lock(m_pMgr->GetSync()); // the chain stays put while it is walked
    BlockDesc* desc = nullptr;
    uint32 count = m_pMgr->GetBlocks(total, &desc);
    uint64 added = 0;
    for (uint32 i = 0; i < count; ++i) {
        BlockDesc* next = desc->m_next;
        if (!NewNode(desc)) {
            System::SetLastError(1, 0, __LINE__, __FILE__, "");
            m_allocFailed = 1;
            for (; i < count; ++i) {
                next = desc->m_next;
                m_pMgr->ReturnBlock(desc);
                desc = next;
            }
            break;
        }
        added += desc->GetSize();
        desc = next;
    }
    return added;
}

void PAllocator::Reset()
{
    while (m_head.m_next != &m_head) {
        Node* n = m_head.m_next;
        Unlink(n);
        if (m_pMgr && n->m_desc)
            m_pMgr->ReturnBlock(n->m_desc);
        CoreFree(n);
    }
    m_count = 0;
}

void PAllocator::Swap(PAllocator& other)
{
    if (&other == this)
        return;
    Node mine = m_head;
    uint32 myCount = m_count;
    uint8 myFailed = m_allocFailed;
    auto adopt = [](Node& head, const Node& from, const Node* fromHead) {
        if (from.m_next == fromHead) {
            head.m_next = &head;
            head.m_prev = &head;
            return;
        }
        head.m_next = from.m_next;
        head.m_prev = from.m_prev;
        head.m_next->m_prev = &head;
        head.m_prev->m_next = &head;
    };
    adopt(m_head, other.m_head, &other.m_head);
    adopt(other.m_head, mine, &m_head);
    m_count = other.m_count;
    other.m_count = myCount;
    m_allocFailed = other.m_allocFailed;
    other.m_allocFailed = myFailed;
}

uint32 PAllocator::GetFreeSize() const
{
    uint32 total = 0;
    for (const Node* n = m_head.m_next; n != &m_head && n->m_remaining > kNearlyFull; n = n->m_next)
        total += n->m_remaining;
    return total;
}

uint64 PAllocator::GetAllocatedSize() const
{
    uint64 total = 0;
    for (const Node* n = m_head.m_next; n != &m_head; n = n->m_next)
        total += n->m_desc->GetSize() - n->m_remaining;
    return total;
}

uint64 PAllocator::GetTotalSize() const
{
    uint64 total = 0;
    for (const Node* n = m_head.m_next; n != &m_head; n = n->m_next)
        total += n->m_desc->GetSize();
    return total;
}

void PAllocator::ReportAllocStatus(uint64& total) const
{
    const char* fn = "zp::BlockAllocMgr::PAllocator::ReportAllocStatus";
    ZP_LOG(Log::Info, "<%s><%s> Total chunks no.: %d", kModule, fn, int32(m_count));
    int32 number = 0;
    uint64 allocSum = 0, freeSum = 0;
    for (const Node* n = m_head.m_next; n != &m_head; n = n->m_next) {
        uint32 used = n->m_desc->GetSize() - n->m_remaining;
        ZP_LOG(Log::Info, "<%s><%s> Block %d: Alloc size: %d , Free size: %d", kModule, fn,
               ++number, int32(used), int32(n->m_remaining));
        allocSum += used;
        freeSum += n->m_remaining;
    }
    ZP_LOG(Log::Info, "<%s><%s> Total alloc size: %I64u", kModule, fn,
           static_cast<unsigned long long>(allocSum));
    ZP_LOG(Log::Info, "<%s><%s> Total free size: %I64u", kModule, fn,
           static_cast<unsigned long long>(freeSum));
    total += freeSum;
}

// --- Per-thread selection ---

BlockAllocMgr* BlockAllocMgr::GetPlatformMgr()
{
    Platform* platform = Platform::GetInstance();
    return platform ? platform->GetBlockAllocMgr() : nullptr;
}

PAllocator* BlockAllocMgr::GetSelectedAllocator()
{
    ThreadContext* context = Platform::GetThreadContext(true);
    return context ? static_cast<PAllocator*>(context->m_allocator) : nullptr;
}

PAllocator* BlockAllocMgr::SelectAllocator(PAllocator* allocator)
{
    ThreadContext* context = Platform::GetThreadContext(true);
    if (!context)
        return nullptr;
    auto* previous = static_cast<PAllocator*>(context->m_allocator);
    context->m_allocator = allocator;
    return previous;
}

void* BlockAllocMgr::AllocSelected(uint32 size)
{
    PAllocator* allocator = GetSelectedAllocator();
    return allocator ? allocator->Alloc(size) : nullptr;
}

BlockAllocMgr::PAllocatorSelector::PAllocatorSelector(PAllocator* allocator) : m_selected(allocator)
{
    System::Assert(allocator != nullptr, "pAlloc != nullptr",
                   "zp::BlockAllocMgr::PAllocatorSelector::PAllocatorSelector", __FILE__, __LINE__);
    m_previous = BlockAllocMgr::SelectAllocator(allocator);
}

BlockAllocMgr::PAllocatorSelector::~PAllocatorSelector()
{
    if (m_selected)
        m_selected->ResetIfFlagged();
    BlockAllocMgr::SelectAllocator(m_previous);
}

} // namespace zp
