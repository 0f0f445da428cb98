#pragma once

// Per-thread caches of the memory manager's small blocks. A block of at most kSmallMax requested
// bytes is taken from the C heap at the full size of its class, so any block of the class can
// serve any request of it; a freed one waits in its thread's list for the next request of the
// class instead of going back to the C heap. The cache holds raw runtime blocks only: the
// manager's counters count a block while its owner holds it and never while it waits here.
//
// Classes are 16 bytes apart and sized 16 k + 8 bytes, so that a class block with its 16-byte
// header (16 k + 24 bytes) fills the C heap's chunk of 16 k + 32 bytes exactly.
//
// A waiting block's first 8 header bytes (unused while it is lent) link it to the next waiting
// block of its class. Under AddressSanitizer a waiting block's caller bytes are poisoned, and a
// lent block's bytes past the requested size stay poisoned.
//
// Threads: each thread touches only its own lists; a block freed on another thread than the one
// that took it joins the freeing thread's list. A thread's lists go back to the C heap when it
// ends; a thread that ends (or never frees a small block) keeps no list.

#include "Platform/Types.h"

#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ZP_MEM_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define ZP_MEM_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define ZP_MEM_POISON(p, n) ((void)(p), (void)(n))
#define ZP_MEM_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace zp {

struct MemBlockCache
{
    static constexpr uint64 kSmallMax = 520;   // largest requested size that has a class
    static constexpr uint32 kClasses = 33;     // class k holds requests of 16 k - 7 .. 16 k + 8
    static constexpr uint32 kListBytes = 8192; // a list stops taking blocks past about this

    struct List
    {
        void* m_head; // raw block, or null
        uint32 m_count;
        uint32 m_limit; // blocks the list may hold
    };
    List m_lists[kClasses];

    static uint32 ClassOf(uint64 size) { return static_cast<uint32>((size + 7) >> 4); }
    static uint64 ClassBytes(uint32 k) { return 16 * uint64(k) + 8; }
    // Caller's bytes a new block of the given requested size gets from the C heap.
    static uint64 CapacityFor(uint64 size)
    {
        return size <= kSmallMax ? ClassBytes(ClassOf(size)) : size;
    }
    static void*& NextOf(void* raw) { return *static_cast<void**>(raw); }

    // t_memBlockCache is null before the thread's first small release and kGone once the
    // thread has dropped its cache at its end; any other value is the thread's cache.
    static constexpr uintptr_t kGone = 1;
    static bool IsUsable(const MemBlockCache* c) { return reinterpret_cast<uintptr_t>(c) > kGone; }

    // Makes this thread's cache (false when the thread is ending or memory is short).
    static bool MakeForThisThread();
    // Returns every waiting block of this thread to the C heap; the cache stays usable.
    static void Trim();
};

// This thread's cache (see kGone). Initial-exec so that the library reads it without a runtime
// call even when it is loaded as a plug-in; a plain pointer, so no wrapper guards its access.
extern __thread MemBlockCache* t_memBlockCache __attribute__((tls_model("initial-exec")));

} // namespace zp
