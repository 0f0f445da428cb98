#pragma once

// A standard allocator over the core heap, for std containers that stand in for the core's own
// containers until those are wired in. Allocation failure throws std::bad_alloc inside the
// container; callers keep such containers behind a function that catches it.

#include "Platform/Alloc/MemMgr.h"

#include <cstddef>
#include <new>

namespace zp {

template <class T> struct CoreStdAllocator
{
    using value_type = T;

    CoreStdAllocator() noexcept = default;
    template <class U> CoreStdAllocator(const CoreStdAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
        if (n > static_cast<std::size_t>(-1) / sizeof(T))
            throw std::bad_alloc();
        void* p = CoreAlloc(static_cast<uint64>(n * sizeof(T)));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { CoreFree(p); }

    template <class U> bool operator==(const CoreStdAllocator<U>&) const noexcept { return true; }
    template <class U> bool operator!=(const CoreStdAllocator<U>&) const noexcept { return false; }
};

} // namespace zp
