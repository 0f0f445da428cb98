#pragma once

// Allocation tables that route the memory of yajl handles and generators to the core memory
// manager (blocks freed after the platform is gone go back through the orphan path).

#include <yajl_common.h>

namespace zp {

const yajl_alloc_funcs* YajlCoreAllocFuncs();

} // namespace zp
