#pragma once

// Pixel writes of the 24- and 32-bit contexts: the three colour bytes of a mapped colour, with
// the opacity rule (whole pixels) or a coverage weight of 0 to 1024 (antialiased pixels).

#include "Platform/Types.h"

namespace zp {
namespace softdraw24 {

inline bool IsOpaque(uint32 mapped)
{
    const uint32 a = mapped >> 24;
    return a == 0 || a == 255;
}

inline void Put(uint8* p, uint32 mapped)
{
    p[0] = static_cast<uint8>(mapped);
    p[1] = static_cast<uint8>(mapped >> 8);
    p[2] = static_cast<uint8>(mapped >> 16);
}

// Opacity byte 0 or 255 replaces, any other blends: (old x (255 - a) + new x a) >> 8.
inline void Blend(uint8* p, uint32 mapped)
{
    const uint32 a = mapped >> 24;
    if (a == 0 || a == 255) {
        Put(p, mapped);
        return;
    }
    for (int32 i = 0; i < 3; ++i)
        p[i] = static_cast<uint8>((p[i] * (255 - a) + ((mapped >> (8 * i)) & 0xFF) * a) >> 8);
}

// Coverage weight w (clamped to 0 to 1024), scaled by the opacity of a translucent colour.
inline void Cover(uint8* p, uint32 mapped, int64 weight)
{
    uint32 w = weight <= 0 ? 0 : weight >= 1024 ? 1024 : static_cast<uint32>(weight);
    const uint32 a = mapped >> 24;
    if (a != 0 && a != 255)
        w = (w * a) >> 8;
    for (int32 i = 0; i < 3; ++i)
        p[i] = static_cast<uint8>((((mapped >> (8 * i)) & 0xFF) * w + p[i] * (1024 - w)) >> 10);
}

// The side pixels of the antialiased wide line: old weighted by keep, colour by 1024 - keep,
// without opacity scaling.
inline void Side(uint8* p, uint32 mapped, int64 keep)
{
    const uint32 k = keep <= 0 ? 0 : keep >= 1024 ? 1024 : static_cast<uint32>(keep);
    for (int32 i = 0; i < 3; ++i)
        p[i] = static_cast<uint8>((p[i] * k + ((mapped >> (8 * i)) & 0xFF) * (1024 - k)) >> 10);
}

} // namespace softdraw24
} // namespace zp
