#include "JSON/YajlAlloc.h"

#include "Platform/Alloc/MemMgr.h"

namespace zp {
namespace {

void* YajlMalloc(void*, size_t size)
{
    return CoreAlloc(size);
}

void* YajlRealloc(void*, void* p, size_t size)
{
    return CoreRealloc(p, size);
}

void YajlFree(void*, void* p)
{
    CoreFree(p);
}

const yajl_alloc_funcs kFuncs = {YajlMalloc, YajlRealloc, YajlFree, nullptr};

} // namespace

const yajl_alloc_funcs* YajlCoreAllocFuncs()
{
    return &kFuncs;
}

} // namespace zp
