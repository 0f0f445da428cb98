#pragma once

// Number conversions shared by the JSON readers. Out-of-range and NaN doubles give the integer
// indefinite value (the minimum of the type), which stored data and callers expect; values in
// range go through the core's one double-to-integer helper (truncation toward zero).

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Types.h"

#include <limits>

namespace zp {

template <class I> inline I JsonDoubleToInt(double v)
{
    using Limits = std::numeric_limits<I>;
    if (!(v > double(Limits::min()) - 1.0 && v < double(Limits::max()) + 1.0))
        return Limits::min();
    return DoubleToInt<I>(v);
}

// Truncated to unsigned 64 bits; negative values wrap around as their signed form does.
inline uint64 JsonDoubleToUInt64(double v)
{
    if (v > -9223372036854775808.0 - 1.0 && v < 9223372036854775808.0)
        return uint64(DoubleToInt<int64>(v));
    if (v >= 9223372036854775808.0 && v < 18446744073709551616.0)
        return DoubleToInt<uint64>(v);
    return uint64(1) << 63;
}

} // namespace zp
