#pragma once

// What every core container and reference-counting template shares: the raw allocation calls of
// the core heap (with a fault hook that tests use to fail allocations on demand), the assertion
// call, and overflow-checked size arithmetic. This header includes only the memory manager's:
// the platform's own headers hold these templates. Containers never throw: an allocation that
// fails, or a size that cannot be represented, is reported as a failure result.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

#include <cstddef>
#include <new>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif
#include <type_traits>
#include <utility>

namespace zp {

// Answers true to refuse an allocation of that many bytes. Null in production; tests install one
// to drive the containers' failure paths. Set it while no other thread allocates.
using StlAllocFailHook = bool (*)(uint64 bytes);

inline StlAllocFailHook& _stl_fail_hook()
{
    static StlAllocFailHook hook = nullptr;
    return hook;
}

inline void SetStlAllocFailHook(StlAllocFailHook hook)
{
    _stl_fail_hook() = hook;
}

// Out of line (the platform's headers include these templates, so they include none of them):
// the runtime assertion report of System::Assert, and Platform::HasInstance.
void _stl_assert(bool condition, const char* expression, const char* function, const char* file,
                 uint32 line);
bool _stl_platform_alive();

#define ZP_STL_ASSERT(cond, function)                                                              \
    ::zp::_stl_assert(static_cast<bool>(cond), #cond, function, __FILE__, __LINE__)

// Raw blocks of the core heap for containers and control blocks. Null on failure.
inline void* _stl_alloc(uint64 bytes)
{
    StlAllocFailHook hook = _stl_fail_hook();
    if (hook && hook(bytes))
        return nullptr;
    return CoreAlloc(bytes);
}

inline void* _stl_realloc(void* p, uint64 bytes)
{
    StlAllocFailHook hook = _stl_fail_hook();
    if (hook && hook(bytes))
        return nullptr;
    return CoreRealloc(p, bytes);
}

inline void _stl_free(void* p)
{
    CoreFree(p);
}

// Marks a heap block that is kept on purpose until the process ends (with what it points to), so
// that LeakSanitizer does not report it.
inline void _stl_keep_for_process(const void* p)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_ignore_object(p);
#else
    (void)p;
#endif
}

// a * b into out; false when the product does not fit.
inline bool _stl_mul(uint64 a, uint64 b, uint64& out)
{
    return !__builtin_mul_overflow(a, b, &out);
}

// a + b into out; false when the sum does not fit.
inline bool _stl_add(uint64 a, uint64 b, uint64& out)
{
    return !__builtin_add_overflow(a, b, &out);
}

template <class T> inline T _stl_min(T a, T b)
{
    return b < a ? b : a;
}

template <class T> inline T _stl_max(T a, T b)
{
    return a < b ? b : a;
}

// Largest element count whose byte size fits in 63 bits (the memory manager adds its header).
template <class T> constexpr uint64 _stl_max_count()
{
    return (uint64(1) << 62) / sizeof(T);
}

} // namespace zp
