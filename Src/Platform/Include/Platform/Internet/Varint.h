#pragma once

// The protobuf-wire integer codings shared by every writer (StructEncoder, StreamWriter):
//   varint   base-128 groups of 7 bits, least significant first, high bit on all but the last
//   zigzag   (n << 1) ^ (n >> 63): 0, -1, 1, -2 become 0, 1, 2, 3
// Pure; any thread.

#include "Platform/Types.h"

namespace zp {

// Longest varint (a 64-bit value).
constexpr uint32 kMaxVarintBytes = 10;

// Writes v into out (room for kMaxVarintBytes); the number of bytes.
inline uint32 EncodeVarint(uint64 v, uint8* out)
{
    uint32 n = 0;
    while (v >= 0x80) {
        out[n++] = uint8(v | 0x80);
        v >>= 7;
    }
    out[n++] = uint8(v);
    return n;
}

inline uint64 ZigZag64(int64 v)
{
    return (uint64(v) << 1) ^ uint64(v >> 63);
}

inline uint32 ZigZag32(int32 v)
{
    return (uint32(v) << 1) ^ uint32(v >> 31);
}

} // namespace zp
