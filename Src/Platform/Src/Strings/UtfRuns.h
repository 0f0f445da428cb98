#pragma once

// Fast paths of the growable strings' conversions. They convert only the leading stretch of
// plain, well-formed text (ASCII, and 2- and 3-byte sequences of the BMP outside the surrogate
// range) and stop at the first sequence boundary where anything else begins; the caller hands
// the rest to Utf8ToUtf16 / Utf16ToUtf8, which alone decide what malformed text becomes. At a
// sequence boundary those readers carry no state, so the result is the same as theirs.
//
// The destination must have room for one unit per source byte (UTF-8 in) or three bytes per
// source unit (UTF-16 in).

#include "Platform/Types.h"

#include <cstring>

namespace zp {
namespace str_detail {

inline bool IsContinuation(uint8 b)
{
    return (b & 0xC0) == 0x80;
}

// UTF-8 bytes to UTF-16 units. Returns the bytes consumed; written receives the units.
inline uint32 Utf8ToUtf16Run(const char* src, uint32 n, wchar16* dst, uint32& written)
{
    const uint8* s = reinterpret_cast<const uint8*>(src);
    uint32 i = 0, w = 0;
    while (i < n) {
        if (i + 8 <= n) {
            uint64 v;
            std::memcpy(&v, s + i, 8);
            if (!(v & 0x8080808080808080ull)) {
                for (uint32 k = 0; k < 8; ++k)
                    dst[w + k] = s[i + k];
                i += 8;
                w += 8;
                continue;
            }
        }
        uint32 b = s[i];
        if (b < 0x80) {
            dst[w++] = static_cast<wchar16>(b);
            ++i;
        } else if (b >= 0xC2 && b <= 0xDF && i + 1 < n && IsContinuation(s[i + 1])) {
            dst[w++] = static_cast<wchar16>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
        } else if (b >= 0xE0 && b <= 0xEF && i + 2 < n && IsContinuation(s[i + 1]) &&
                   IsContinuation(s[i + 2])) {
            uint32 u = ((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                break; // overlong or a surrogate: the reader decides
            dst[w++] = static_cast<wchar16>(u);
            i += 3;
        } else {
            break;
        }
    }
    written = w;
    return i;
}

// UTF-16 units to UTF-8 bytes. Returns the units consumed (a 0 unit ends the text and sets
// ended); written receives the bytes. Mixed text defeats wider steps, so one unit at a time;
// kept out of line, where the compiler gives the loop its registers (measured ~20% faster).
__attribute__((noinline)) inline uint32 Utf16ToUtf8Run(const wchar16* src, uint32 n, char* dst,
                                                       uint32& written, bool& ended)
{
    uint8* d = reinterpret_cast<uint8*>(dst);
    const wchar16* s = src;
    const wchar16* end = src + n;
    ended = false;
    while (s < end) {
        uint32 u = *s;
        if (u - 1 < 0x7F) { // 1..0x7F, the usual case
            *d++ = static_cast<uint8>(u);
            ++s;
            continue;
        }
        if (u == 0) {
            ended = true;
            break;
        }
        if (u < 0x800) {
            d[0] = static_cast<uint8>(0xC0 | (u >> 6));
            d[1] = static_cast<uint8>(0x80 | (u & 0x3F));
            d += 2;
        } else if (u < 0xD800 || u > 0xDFFF) {
            d[0] = static_cast<uint8>(0xE0 | (u >> 12));
            d[1] = static_cast<uint8>(0x80 | ((u >> 6) & 0x3F));
            d[2] = static_cast<uint8>(0x80 | (u & 0x3F));
            d += 3;
        } else {
            break; // surrogates: the writer decides (pairs, lone ones)
        }
        ++s;
    }
    written = static_cast<uint32>(d - reinterpret_cast<uint8*>(dst));
    return static_cast<uint32>(s - src);
}

} // namespace str_detail
} // namespace zp
