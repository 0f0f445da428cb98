#pragma once

// Shared pieces of the container tests: the platform running for each test, and allocation
// failure on demand through the containers' fault hook.

#include "../Utils/PlatformFixture.h"

#include "Platform/STL/stl_base.h"

namespace zptest {

// Fails allocations on demand while alive: after `allowed` more successful allocations every
// further one fails (a negative count never fails), or only requests of at least minBytes.
class FailAllocScope
{
public:
    explicit FailAllocScope(long allowed, zp::uint64 minBytes = 0)
    {
        Allowed() = allowed;
        MinBytes() = minBytes;
        zp::SetStlAllocFailHook(&Hook);
    }
    ~FailAllocScope() { zp::SetStlAllocFailHook(nullptr); }
    FailAllocScope(const FailAllocScope&) = delete;
    FailAllocScope& operator=(const FailAllocScope&) = delete;

    static void Allow(long allowed) { Allowed() = allowed; }

private:
    static long& Allowed()
    {
        static long allowed = -1;
        return allowed;
    }
    static zp::uint64& MinBytes()
    {
        static zp::uint64 minBytes = 0;
        return minBytes;
    }
    static bool Hook(zp::uint64 bytes)
    {
        if (bytes < MinBytes())
            return false;
        if (Allowed() < 0)
            return false;
        if (Allowed() == 0)
            return true;
        --Allowed();
        return false;
    }
};

// Counts live instances, to show that containers destroy what they construct.
struct Tracked
{
    static int& Live()
    {
        static int live = 0;
        return live;
    }
    Tracked(int v = 0) : value(v) { ++Live(); }
    Tracked(const Tracked& o) : value(o.value) { ++Live(); }
    Tracked(Tracked&& o) noexcept : value(o.value) { ++Live(); }
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) = default;
    ~Tracked() { --Live(); }
    bool operator==(const Tracked& o) const { return value == o.value; }
    int value;
};

} // namespace zptest
