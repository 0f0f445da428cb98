#pragma once

// What the strings' formatting needs of the printf engine beyond its public calls.

#include "Platform/Types.h"

#include <cstdarg>

namespace zp {

// The growable strings' size estimate, walking the format once: literal characters count 1,
// "%s" the argument's length (at least the width), integers max(32, width + precision),
// "%e"/"%g" max(128, width + precision), "%f" max(width, precision + 318), "%c" 2, '#' 2 more.
// Arguments are consumed exactly as the engine consumes them.
uint32 EstimateFormatA(const char* format, va_list args);
uint32 EstimateFormatW(const wchar16* format, va_list args);

} // namespace zp
