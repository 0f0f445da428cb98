// Percent-encodings of URL text.

#include "Platform/Internet/UrlEncoding.h"
#include "Platform/Strings/StringBaseA.h"
#include "Platform/Utils/System.h"
#include "Strings/StringUtil.h"

#include <cstring>

namespace zp {

namespace {

const char kUpperDigits[] = "0123456789ABCDEF";
const char kLowerDigits[] = "0123456789abcdef";

bool IsAlnum(uint8 c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes a request parameter keeps as they are.
bool IsUrlSafe(uint8 c)
{
    return IsAlnum(c) || (c != 0 && std::strchr("!#$&'()*,-./:;=?@[]_~", c) != nullptr);
}

int32 FromHex(char c)
{
    int32 v = str_detail::HexDigit(c);
    if (v < 0)
        System::Assert(false, "false", "zp::FromHex", __FILE__, __LINE__);
    return v;
}

// The "%x" reading of the two characters after a '%': the leading hexadecimal digits (0 when
// there are none), low byte kept.
uint8 PercentValue(char a, char b)
{
    int32 hi = str_detail::HexDigit(a);
    if (hi < 0)
        return 0;
    int32 lo = str_detail::HexDigit(b);
    return static_cast<uint8>(lo < 0 ? hi : hi * 16 + lo);
}

// Decodes into out (null: only counts); the bytes produced.
uint64 PercentDecodeCore(char* out, uint64 outSize, const char* text, uint64 length)
{
    uint64 written = 0;
    uint64 i = 0;
    while (i < length && written < outSize) {
        char c = text[i];
        if (c == '%') {
            if (length - i < 3)
                break;
            c = static_cast<char>(PercentValue(text[i + 1], text[i + 2]));
            i += 3;
        } else {
            ++i;
        }
        if (out)
            out[written] = c;
        ++written;
    }
    return written;
}

} // namespace

int32 UrlEncode(char* out, const char* in, int32* outSize, int32 inLength)
{
    if (!outSize)
        return 0;
    if (!out || !in || *outSize <= 0) {
        *outSize = 0;
        return 0;
    }
    int32 room = *outSize;
    int32 written = 0;
    int32 i = 0;
    for (; i < inLength; ++i) {
        uint8 c = static_cast<uint8>(in[i]);
        if (IsUrlSafe(c)) {
            if (room - written < 1)
                break;
            out[written++] = static_cast<char>(c);
        } else {
            if (room - written < 3)
                break;
            out[written++] = '%';
            out[written++] = kUpperDigits[c >> 4];
            out[written++] = kUpperDigits[c & 15];
        }
    }
    *outSize = written;
    return i;
}

int32 UrlDecode(char* out, const char* in, int32* outSize, int32 inLength)
{
    if (!outSize)
        return 0;
    if (!out || !in || *outSize <= 0) {
        *outSize = 0;
        return 0;
    }
    int32 room = *outSize;
    int32 written = 0;
    int32 i = 0;
    while (i < inLength && written < room) {
        char c = in[i];
        if (c == '+') {
            out[written++] = ' ';
            ++i;
        } else if (c == '%') {
            // The two digits must lie inside the input; past it is not ours to read.
            if (inLength - i < 3)
                break;
            int32 hi = FromHex(in[i + 1]);
            if (hi < 0)
                break;
            int32 lo = FromHex(in[i + 2]);
            if (lo < 0)
                break;
            out[written++] = static_cast<char>(hi * 16 + lo);
            i += 3;
        } else {
            out[written++] = c;
            ++i;
        }
    }
    *outSize = written;
    return i;
}

uint32 PercentEncode(uint8* out, uint32 outSize, const uint8* data, uint32 length)
{
    if (!out || !data)
        return 0;
    uint32 written = 0;
    for (uint32 i = 0; i < length; ++i) {
        uint8 c = data[i];
        if (IsAlnum(c)) {
            if (outSize - written < 1)
                break;
            out[written++] = c;
        } else {
            if (outSize - written < 3)
                break;
            out[written++] = '%';
            out[written++] = static_cast<uint8>(kLowerDigits[c >> 4]);
            out[written++] = static_cast<uint8>(kLowerDigits[c & 15]);
        }
    }
    return written;
}

bool AppendPercentEncoded(StringABase& out, const char* text, uint32 length)
{
    if (!text)
        return true;
    if (length == 0)
        length = static_cast<uint32>(std::strlen(text));
    const uint8* bytes = reinterpret_cast<const uint8*>(text);
    uint64 need = 0;
    for (uint32 i = 0; i < length; ++i)
        need += IsAlnum(bytes[i]) ? 1 : 3;
    uint32 old = out.GetLength();
    if (need > 0xFFFFFFu || !out.SetLength(old + static_cast<uint32>(need)))
        return false;
    uint32 n = PercentEncode(reinterpret_cast<uint8*>(out.GetPtr() + old),
                             static_cast<uint32>(need), bytes, length);
    return n == need;
}

uint32 PercentDecode(char* out, uint32 outSize, const char* text, uint64 length)
{
    if (!out || !text)
        return 0;
    return static_cast<uint32>(PercentDecodeCore(out, outSize, text, length));
}

bool AppendPercentDecoded(StringABase& out, const char* text, uint32 length)
{
    if (!text)
        return true;
    if (length == 0)
        length = static_cast<uint32>(std::strlen(text));
    uint64 need = PercentDecodeCore(nullptr, length, text, length);
    uint32 old = out.GetLength();
    if (!out.SetLength(old + static_cast<uint32>(need)))
        return false;
    PercentDecodeCore(out.GetPtr() + old, need, text, length);
    return true;
}

} // namespace zp
