#pragma once

// Shared by the zlib and minizip sources of Zip: the library headers (kept out of the public
// header) and the zeroed zlib stream allocations of the memory manager.

#include "Platform/Alloc/MemMgr.h"

#include <zlib.h>

#include <cstring>

namespace zp {
namespace zlibp {

// A zeroed z_stream from the memory manager; null when that fails.
inline z_stream* NewStream()
{
    void* p = CoreAlloc(sizeof(z_stream));
    if (p)
        std::memset(p, 0, sizeof(z_stream));
    return static_cast<z_stream*>(p);
}

inline void FreeStream(z_stream*& s)
{
    CoreFree(s);
    s = nullptr;
}

} // namespace zlibp
} // namespace zp
