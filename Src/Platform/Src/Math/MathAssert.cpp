// The runtime assertion of the math value types, formatted only when it fails.

#include "Platform/Math/Detail/MathTraits.h"

#include "Platform/Utils/System.h"

#include <cstdio>

namespace zp {
namespace MathDetail {

void AssertFailed(const char* cls, const char* type, const char* op, const char* expression,
                  const char* file, int line)
{
    // "zp::Vec2<class zp::Fixed<int,16> >::operator /": the type text brings its own spacing.
    char function[128];
    std::snprintf(function, sizeof function, "zp::%s<%s>::%s", cls, type, op);
    System::Assert(false, expression, function, file, static_cast<uint32>(line));
}

} // namespace MathDetail
} // namespace zp
