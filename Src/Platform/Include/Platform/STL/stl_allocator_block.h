#pragma once

// _ptr_provider_block: an arena of the platform's block allocator shared between the containers
// that copy the provider (through a shared reference). Single frees do nothing; the blocks go
// back to the manager when the last container holding the arena is destroyed.

#include "Platform/STL/stl_allocator.h"
#include "Platform/STL/stl_shared_ptr.h"

namespace zp {

struct _ptr_provider_block
{
    static constexpr uint64 kAlignment = BlockAllocMgr::PAllocator::kGranule;
    // A new arena on the platform's manager; the provider stays without one when that fails.
    _ptr_provider_block() : m_arena(new BlockAllocMgr::PAllocator(0)) {}
    explicit _ptr_provider_block(BlockAllocMgr* mgr)
        : m_arena(new BlockAllocMgr::PAllocator(mgr, 0))
    {
    }

    void* get_ptr(uint64 bytes)
    {
        if (!m_arena || bytes > 0xFFFFFFF8u)
            return nullptr;
        return m_arena->Alloc(uint32(bytes));
    }
    void free_ptr(void*) {}

    BlockAllocMgr::PAllocator* get_allocator() const { return m_arena.get(); }

private:
    shared_ptr<BlockAllocMgr::PAllocator> m_arena;
};

using block_allocator = allocator<_ptr_provider_block>;
using block_p_allocator = allocator<_ptr_provider_block_p>;

} // namespace zp
