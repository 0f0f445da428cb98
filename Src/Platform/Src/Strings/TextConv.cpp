#include "Platform/Strings/TextConv.h"

namespace zp {

namespace {

inline bool IsHighSurrogate(uint32 u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

inline bool IsLowSurrogate(uint32 u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

inline uint32 CombinePair(uint32 high, uint32 low)
{
    return (high - 0xD800) * 0x400 + (low - 0xDC00) + 0x10000;
}

} // namespace

int32 Utf16ToUtf8(const wchar16* src, int32 srcLen, char* dst, int32 room, bool terminate)
{
    if (srcLen <= 0 || !src) {
        if (dst)
            dst[0] = 0;
        return 0;
    }
    const bool write = room > 0 && dst;
    int32 written = 0;
    for (int32 i = 0; i < srcLen; ++i) {
        uint32 u = src[i];
        if (u == 0)
            break;
        int32 need;
        uint32 cp = u;
        if (u < 0x80) {
            need = 1;
        } else if (u < 0x800) {
            need = 2;
        } else if (IsHighSurrogate(u) && i + 1 < srcLen && IsLowSurrogate(src[i + 1])) {
            cp = CombinePair(u, src[i + 1]);
            need = 4;
        } else {
            need = 3; // lone surrogates keep their 3-byte form so they round-trip
        }
        // Never a shortened text: either all of it fits or the result is empty.
        if (room > 0 && written + need > room) {
            if (dst)
                dst[0] = 0;
            return 0;
        }
        if (write) {
            unsigned char* out = reinterpret_cast<unsigned char*>(dst + written);
            switch (need) {
            case 1:
                out[0] = static_cast<unsigned char>(cp);
                break;
            case 2:
                out[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
                out[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
            case 3:
                out[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
                out[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                out[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
            default:
                out[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
                out[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
                out[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
                out[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
                break;
            }
        }
        written += need;
        if (need == 4)
            ++i;
    }
    if (terminate && write)
        dst[written] = 0;
    return written;
}

namespace {

// Replaces what cannot be read as the character its bytes meant (an overlong form, a lone
// surrogate, a value past U+10FFFF, an unfinished sequence): never an ASCII character or U+0000,
// so that a check on the wide text (a path, a name) sees what the bytes meant.
constexpr uint32 kReplacement = 0xFFFD;

// A low surrogate in its 3-byte form (ED B0..BF 80..BF) at p, within n bytes.
inline bool LowSurrogateFormAt(const unsigned char* p, int32 n)
{
    return n >= 3 && p[0] == 0xED && (p[1] & 0xF0) == 0xB0 && (p[2] & 0xC0) == 0x80;
}

} // namespace

int32 Utf8ToUtf16(const char* src, int32 srcLen, wchar16* dst, int32 room, bool terminate)
{
    if (srcLen <= 0 || !src) {
        if (dst)
            dst[0] = 0;
        return 0;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(src);
    const bool write = room > 0 && dst;
    int32 written = 0;
    int32 pending = 0;   // continuation bytes still expected
    int32 length = 0;    // bytes of the sequence being read (its lead byte's count)
    uint32 unit = 0;     // bits gathered so far
    bool lowDue = false; // the last unit was a high surrogate whose low half follows

    auto overflow = [&]() {
        if (dst) {
            if (terminate && room > 0)
                dst[room] = 0;
            dst[0] = 0;
        }
        return 0;
    };
    auto emit = [&](uint32 u) {
        if (write)
            dst[written] = static_cast<wchar16>(u);
        ++written;
    };

    for (int32 i = 0; i < srcLen; ++i) {
        if (room > 0 && written >= room)
            return overflow();
        const uint32 b = bytes[i];
        if (b < 0x80) {
            // An ASCII byte abandons an unfinished sequence; its remaining continuation bytes
            // are then dropped as stray.
            pending = 0;
            lowDue = false;
            emit(b);
        } else if (b < 0xC0) {
            if (pending == 0)
                continue; // stray continuation byte
            unit = (unit << 6) | (b & 0x3F);
            if (--pending != 0)
                continue;
            const bool wasLowDue = lowDue;
            lowDue = false;
            if (length == 2) {
                emit(unit >= 0x80 ? unit : kReplacement);
            } else if (length == 3) {
                if (unit < 0x800) {
                    emit(kReplacement); // overlong
                } else if (unit >= 0xD800 && unit <= 0xDBFF) {
                    // The CESU-8 form of a pair: a high half directly followed by a low one.
                    lowDue = LowSurrogateFormAt(bytes + i + 1, srcLen - i - 1);
                    emit(lowDue ? unit : kReplacement);
                } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                    emit(wasLowDue ? unit : kReplacement);
                } else {
                    emit(unit);
                }
            } else if (length == 4 && unit >= 0x10000 && unit <= 0x10FFFF) {
                if (room > 0 && written + 2 > room)
                    return overflow();
                emit(0xD800 + ((unit - 0x10000) >> 10));
                emit(0xDC00 + ((unit - 0x10000) & 0x3FF));
            } else {
                emit(kReplacement); // overlong, past U+10FFFF or a 5- to 8-byte form
            }
        } else if (pending > 0) {
            // A lead byte inside a sequence: the unfinished sequence gives one replacement and
            // this lead byte is dropped (its continuation bytes become stray).
            emit(kReplacement);
            pending = 0;
            lowDue = false;
        } else {
            int32 ones = 0;
            while (ones < 8 && (b & (0x80u >> ones)))
                ++ones;
            pending = ones - 1;
            length = ones;
            unit = ones < 8 ? (b & ((1u << (7 - ones)) - 1)) : 0;
        }
    }
    if (terminate && write)
        dst[written] = 0;
    return written;
}

int32 Utf16ToUtf32(const wchar16* src, int32 srcLen, uint32* dst, int32 room)
{
    if (srcLen < 0 || room < 0)
        return -1;
    int32 written = 0;
    int32 i = 0;
    while (i < srcLen && written < room) {
        const uint32 u = src[i];
        if (IsHighSurrogate(u) && i + 1 < srcLen && IsLowSurrogate(src[i + 1])) {
            dst[written++] = CombinePair(u, src[i + 1]);
            i += 2;
        } else {
            dst[written++] = u;
            ++i;
        }
    }
    return written;
}

int32 Utf32ToUtf16(const uint32* src, int32 count, wchar16* dst, int32 room)
{
    int32 written = 0;
    for (int32 i = 0; i < count; ++i) {
        const uint32 v = src[i];
        if (v >= 0x10000) {
            if (room - written < 2)
                break;
            dst[written++] = static_cast<wchar16>(((v >> 10) + 0xD7C0) & 0xFFFF);
            dst[written++] = static_cast<wchar16>(0xDC00 | (v & 0x3FF));
        } else {
            if (written >= room)
                break;
            dst[written++] = static_cast<wchar16>(v);
        }
    }
    if (written < room)
        dst[written] = 0;
    return written;
}

int32 Utf32Length(const uint32* src)
{
    if (!src)
        return 0;
    int32 n = 0;
    while (src[n] != 0)
        ++n;
    return n;
}

} // namespace zp
