#pragma once

// Allocation policies of the core containers: allocator<P> over one of three providers.
//   _ptr_provider_heap     the core heap (the default)
//   _ptr_provider_block_p  an arena owned elsewhere; single frees do nothing
//   _ptr_provider_block    an arena shared between containers (stl_allocator_block.h)
// A provider answers null on failure; the typed helpers also refuse counts whose byte size would
// overflow, so a container never turns an oversized request into a small allocation.

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/STL/stl_base.h"

namespace zp {

struct _ptr_provider_heap
{
    static constexpr uint64 kAlignment = 16; // the memory manager's block alignment
    void* get_ptr(uint64 bytes) { return _stl_alloc(bytes); }
    void free_ptr(void* p) { _stl_free(p); }
    // Resizes in place when the heap can (large blocks are remapped rather than copied); null on
    // failure with the old block intact.
    void* resize_ptr(void* p, uint64 bytes) { return _stl_realloc(p, bytes); }
};

// Whether a provider can resize a block (containers of plain elements then grow without copying).
template <class P, class = void> struct _stl_can_resize : std::false_type
{
};
template <class P>
struct _stl_can_resize<P, std::void_t<decltype(std::declval<P&>().resize_ptr(nullptr, 0))>>
    : std::true_type
{
};

struct _ptr_provider_block_p
{
    static constexpr uint64 kAlignment = BlockAllocMgr::PAllocator::kGranule;
    _ptr_provider_block_p() = default;
    explicit _ptr_provider_block_p(BlockAllocMgr::PAllocator* allocator) : _allocator(allocator) {}

    void* get_ptr(uint64 bytes)
    {
        ZP_STL_ASSERT(_allocator != nullptr, "zp::_ptr_provider_block_p::get_ptr");
        if (!_allocator || bytes > 0xFFFFFFF8u)
            return nullptr;
        return _allocator->Alloc(uint32(bytes));
    }
    void free_ptr(void*) {}

    BlockAllocMgr::PAllocator* _allocator = nullptr;
};

template <class P = _ptr_provider_heap> class allocator : public P
{
public:
    allocator() = default;
    explicit allocator(const P& provider) : P(provider) {}

    // count elements of T, uninitialised; null when count x sizeof(T) overflows or on failure.
    template <class T> T* allocate(uint64 count)
    {
        static_assert(alignof(T) <= P::kAlignment, "the provider cannot align T");
        if (count > _stl_max_count<T>())
            return nullptr;
        return static_cast<T*>(this->get_ptr(count * sizeof(T)));
    }
    // Resizes a block of plain T to count elements (providers with resize_ptr only).
    template <class T> T* reallocate(T* p, uint64 count)
    {
        if (count > _stl_max_count<T>())
            return nullptr;
        return static_cast<T*>(this->resize_ptr(p, count * sizeof(T)));
    }
    void deallocate(void* p)
    {
        if (p)
            this->free_ptr(p);
    }
};

using heap_allocator = allocator<_ptr_provider_heap>;

} // namespace zp
