#pragma once

// The shared-object root of the public interface. An IShared object carries a 32-bit reference
// count right after its virtual table, 1 when it is made; the release that brings it to zero asks
// GetOwnerKind who frees the object: 0 the SDK (the object lives in the engine's heap and goes
// back through ISdk::ReleaseObject), 1 the object itself (client-side objects such as StdString),
// any other value nobody.
//
// Threads: the count changes only atomically, so references may be taken and dropped on any
// thread; everything else about an object is used by one thread at a time.

#include <atomic>
#include <cstdint>

namespace tev {

class ISdk;

// Empty marker base; the only base of the non-shareable interfaces.
class ICopyable
{
};

class IShared : public ICopyable
{
public:
    virtual ~IShared() = default;
    // 0: freed by the SDK; 1: frees itself.
    virtual int32_t GetOwnerKind() const { return 0; }
    int32_t OwnerKind() const { return GetOwnerKind(); }

    // The new count.
    int32_t AddRef() const { return m_refCount.fetch_add(1) + 1; }
    // The new count; at 0 the object is freed by its owner (Sdk.h). A count that is already 0 is
    // never decremented.
    int32_t Release() const;
    // A snapshot (relaxed): callers decide about sharing with it, under their own serialisation.
    int32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    IShared() = default;
    // A copy is a new object with its own count of 1.
    IShared(const IShared&) : ICopyable() {}
    IShared& operator=(const IShared&) { return *this; }

private:
    mutable std::atomic<int32_t> m_refCount{1};
};

} // namespace tev

#include "tev/Sdk.h"
