// The out-of-line helpers of the core containers and reference counting. They live here so that
// the template headers need none of the platform's headers (which themselves hold containers).

#include "Platform/STL/stl_base.h"

#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

namespace zp {

void _stl_assert(bool condition, const char* expression, const char* function, const char* file,
                 uint32 line)
{
    System::Assert(condition, expression, function, file, line);
}

bool _stl_platform_alive()
{
    return Platform::HasInstance() != nullptr;
}

} // namespace zp
