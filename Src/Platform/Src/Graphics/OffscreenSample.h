#pragma once

// Helpers of the stretch, rotation and globe kernels: pixel addressing, 5-6-5 unpacking and
// packing (no bit replication: high field (v >> 8) & 0xF8, green (v >> 3) & 0xFC, low field
// (v << 3) & 0xFF; packed back by truncation), colour-table entries and the uniform cubic
// B-spline weights.

#include "OffscreenPrivate.h"

namespace zp {

// A clipped scaled copy: destination pixel (dx + i, dy + j) takes source position
// (sx + i x fx, sy + j x fy) for i in [i0, i1) and j in [j0, j1); w and h are the clipped
// destination size (0 <= i0 < i1 <= w, likewise j). Columns and rows outside [i0, i1) and
// [j0, j1) would read outside the source and are not written.
struct Offscreen::StretchArgs
{
    float fx = 1.0f, fy = 1.0f;
    int32 dx = 0, dy = 0, w = 0, h = 0;
    int32 sx = 0, sy = 0;
    int32 i0 = 0, i1 = 0, j0 = 0, j1 = 0;
};

namespace offscreen {

inline uint8* PixelAddress(const Offscreen& image, int32 x, int32 y)
{
    return image.GetImage() + static_cast<uint64>(y) * image.GetRowBytes() +
           static_cast<uint64>(x) * static_cast<uint32>(image.GetColorDepth() / 8);
}

inline uint32 Get16(const uint8* p)
{
    return static_cast<uint32>(p[0] | (p[1] << 8));
}
inline void Put16(uint8* p, uint32 v)
{
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
}

// Channels of a 5-6-5 pixel as 8-bit values: [0] low field, [1] green, [2] high field.
inline void Unpack565(uint32 v, int32* c)
{
    c[0] = static_cast<int32>((v << 3) & 0xFF);
    c[1] = static_cast<int32>((v >> 3) & 0xFC);
    c[2] = static_cast<int32>((v >> 8) & 0xF8);
}
inline uint32 Pack565(int32 low, int32 green, int32 high)
{
    return ((static_cast<uint32>(high) & 0xF8) << 8) | ((static_cast<uint32>(green) & 0xFC) << 3) |
           ((static_cast<uint32>(low) & 0xFF) >> 3);
}

// A colour-table entry (bytes in the image's order), 0 outside the table.
inline uint32 TableEntry(const ImageInfo& info, uint32 index)
{
    return info.pColorTable && index < static_cast<uint32>(info.nColorTableSize)
               ? info.pColorTable[index]
               : 0;
}

// The nearest index of an entry-ordered colour on an 8-bit image.
inline uint32 IndexOf(Offscreen& image, uint32 c0, uint32 c1, uint32 c2)
{
    const uint8 a = static_cast<uint8>(c0), g = static_cast<uint8>(c1), b = static_cast<uint8>(c2);
    return image.GetColorType() == clrTypeBGR ? image.GetColorIdx(b, g, a)
                                              : image.GetColorIdx(a, g, b);
}

// The four cubic B-spline weights of a fraction t in [0, 1): row k of the table holds the
// coefficients of 1, t, t², t³ of weight k (single precision, as the kernels sum).
inline void BSplineWeights(float t, float* w)
{
    static const float K[4][4] = {{1.0f / 6, -0.5f, 0.5f, -1.0f / 6},
                                  {2.0f / 3, 0.0f, -1.0f, 0.5f},
                                  {1.0f / 6, 0.5f, 0.5f, -0.5f},
                                  {0.0f, 0.0f, 0.0f, 1.0f / 6}};
    const float t2 = t * t, t3 = t2 * t;
    for (int32 k = 0; k < 4; ++k)
        w[k] = K[k][0] + K[k][1] * t + K[k][2] * t2 + K[k][3] * t3;
}

inline int32 ClampIndex(int32 v, int32 size)
{
    return v < 0 ? 0 : (v >= size ? size - 1 : v);
}

// Two-lane arithmetic on the bytes of a 32-bit pixel: Even() puts bytes 0 and 2 into the low
// bits of two 32-bit lanes of a 64-bit word, Odd() bytes 1 and 3. A weighted sum of such words
// whose lane values stay below 2^32 is the same as the sums of the bytes on their own.
inline uint64 Even(uint32 p)
{
    return (p & 0xFFu) | (static_cast<uint64>(p & 0xFF0000u) << 16);
}
inline uint64 Odd(uint32 p)
{
    return ((p >> 8) & 0xFFu) | (static_cast<uint64>(p >> 24) << 32);
}
// Back from two lanes each holding a byte value.
inline uint32 Join(uint64 even, uint64 odd)
{
    return static_cast<uint32>((even & 0xFF) | ((even >> 16) & 0xFF0000u) | ((odd & 0xFF) << 8) |
                               ((odd >> 8) & 0xFF000000u));
}
constexpr uint64 KLaneBytes = 0x000000FF000000FFull;

// Floored remainder: always in [0, m) for m > 0.
inline int64 FloorMod(int64 v, int64 m)
{
    const int64 r = v % m;
    return r < 0 ? r + m : r;
}

} // namespace offscreen
} // namespace zp
