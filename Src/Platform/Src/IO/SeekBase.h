#pragma once

// The seek arithmetic the position-keeping streams share.

#include "Platform/IO/Stream.h"

namespace zp {

// The position an offset counts from: 0, the current position or the size, by origin. False for
// an origin that is none of the three (each stream reports that its own way).
inline bool SeekBase(int32 origin, int64 current, int64 size, int64& base)
{
    switch (origin) {
    case SeekFromStart:
        base = 0;
        return true;
    case SeekFromCurrent:
        base = current;
        return true;
    case SeekFromEnd:
        base = size;
        return true;
    default:
        return false;
    }
}

} // namespace zp
