#pragma once

// Bit reading over a byte buffer of the map files: bit n of the stream is bit (n mod 8) of byte
// n / 8 (least significant bit first); a k-bit field takes its least significant bit first.
// Every read is bounded by the caller's limit in bits and fails at it (the bit position then
// stays where the failing field began). Plain functions; any thread.

#include "Platform/Types.h"

#include <cstring>

namespace DBReader {

using zp::uint32;
using zp::uint64;
using zp::uint8;

struct TBitSpan
{
    const uint8* m_pData = nullptr;
    uint64 m_LimitBits = 0; // bits that may be read from m_pData

    TBitSpan() = default;
    TBitSpan(const void* data, uint64 bytes)
        : m_pData(static_cast<const uint8*>(data)), m_LimitBits(bytes * 8)
    {
    }
};

inline bool ReadBit(const TBitSpan& s, uint64& pos, uint32& out)
{
    if (pos >= s.m_LimitBits)
        return false;
    out = (s.m_pData[pos >> 3] >> (pos & 7)) & 1u;
    ++pos;
    return true;
}

// n from 0 to 64.
inline bool ReadBits(const TBitSpan& s, uint64& pos, uint32 n, uint64& out)
{
    if (n > 64 || s.m_LimitBits < pos || s.m_LimitBits - pos < n)
        return false;
    if (n <= 56 && s.m_LimitBits >= 64 && pos <= s.m_LimitBits - 64) {
        // one little-endian load holds them all
        uint64 w = 0;
        std::memcpy(&w, s.m_pData + (pos >> 3), sizeof(w));
        out = (w >> (pos & 7)) & ((uint64(1) << n) - 1);
        pos += n;
        return true;
    }
    uint64 v = 0;
    uint32 got = 0;
    while (got < n) {
        uint32 shift = static_cast<uint32>(pos & 7);
        uint32 take = 8 - shift;
        if (take > n - got)
            take = n - got;
        uint64 bits = (s.m_pData[pos >> 3] >> shift) & ((1u << take) - 1u);
        v |= bits << got;
        got += take;
        pos += take;
    }
    out = v;
    return true;
}

inline bool ReadBits32(const TBitSpan& s, uint64& pos, uint32 n, uint32& out)
{
    uint64 v = 0;
    if (n > 32 || !ReadBits(s, pos, n, v))
        return false;
    out = static_cast<uint32>(v);
    return true;
}

// The sign in the lowest bit: even c is c / 2, odd c is -(c / 2); so 0 and 1 both mean 0.
inline zp::int32 SignFromLowestBit(uint64 c)
{
    zp::int64 half = static_cast<zp::int64>(c >> 1);
    return static_cast<zp::int32>((c & 1) ? -half : half);
}

} // namespace DBReader
