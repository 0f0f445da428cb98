#pragma once

// How the engine makes the objects it hands out through the SDK's factories: every object comes
// from MemMgr (zpAlloc), starts with one reference, and a failed allocation answers -14 with a
// null object. Tests inject allocation failures through SetFactoryFailHook.
//
// Threads: any thread; the hook is a process-wide atomic set by tests before they run.

#include "tev/Result.h"

#include <atomic>
#include <cstddef>
#include <utility>

namespace tevImpl {

// Answers true for an allocation of the given size that is to fail.
using FactoryFailHook = bool (*)(std::size_t size);

namespace detail {
inline std::atomic<FactoryFailHook> g_factoryFailHook{nullptr};
} // namespace detail

inline void SetFactoryFailHook(FactoryFailHook hook)
{
    detail::g_factoryFailHook.store(hook);
}

// A new C (an implementation of I) from args into out: 0, or -14 with out null.
template <typename C, typename I, typename... A> int32_t MakeObject(I*& out, A&&... args)
{
    out = nullptr;
    FactoryFailHook hook = detail::g_factoryFailHook.load();
    if (hook && hook(sizeof(C)))
        return tev::KNoMemory;
    C* object = new C(std::forward<A>(args)...);
    if (!object)
        return tev::KNoMemory;
    out = object;
    return tev::KNoError;
}

// The code of an operation this system does not provide.
constexpr int32_t KNotProvided = -45;

} // namespace tevImpl
