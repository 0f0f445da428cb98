// Hexadecimal digits, Base64, CRC-32 and small helpers.

#include "Platform/IO/Encodings.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Strings/DString.h"
#include "Strings/StringUtil.h"

#include <zlib.h>

#include <cstring>

namespace zp {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint64 kCrcBlock = 10240;

// zlib takes its lengths as unsigned int; feed it in pieces that fit.
uint32 CrcUpdate(uint32 crc, const uint8* data, uint64 length)
{
    while (length) {
        uInt piece = length > 0x40000000u ? 0x40000000u : static_cast<uInt>(length);
        crc = static_cast<uint32>(crc32(crc, data, piece));
        data += piece;
        length -= piece;
    }
    return crc;
}

} // namespace

int32 HexDigitValue(int32 c)
{
    const int32 v = str_detail::HexDigit(c);
    return v < 0 ? 0 : v;
}

void HexEncode(const uint8* data, int32 count, char* out, int32 outSize)
{
    static const char digits[] = "0123456789ABCDEF";
    if (!out || outSize <= 0)
        return;
    out[0] = 0;
    if (!data)
        return;
    int32 at = 0;
    for (int32 i = 0; i < count && outSize - at >= 3; ++i) {
        out[at++] = digits[data[i] >> 4];
        out[at++] = digits[data[i] & 15];
    }
    out[at] = 0;
}

uint32 Base64EncodedSize(uint32 n)
{
    return n / 3 * 4 + 4;
}
uint32 Base64DecodedSize(uint32 n)
{
    return n / 4 * 3 + 3;
}

uint32 Base64Value(char c)
{
    uint8 u = static_cast<uint8>(c);
    if (u >= 'A' && u <= 'Z')
        return u - 'A';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 26;
    if (u >= '0' && u <= '9')
        return u - '0' + 52;
    if (u == '+')
        return 62;
    if (u == '/')
        return 63;
    return u;
}

uint32 Base64Encode(char* out, uint32 outSize, const void* data, uint32 n)
{
    if (out && outSize)
        out[0] = 0;
    // 64-bit room check: the 32-bit size formula wraps for inputs near 4 GiB.
    if (!out || uint64(outSize) < uint64(n) / 3 * 4 + 4)
        return 0xFFFFFFFFu;
    const uint8* in = static_cast<const uint8*>(data);
    if (!in)
        return 0;
    uint32 at = 0;
    uint32 i = 0;
    for (; n - i >= 3; i += 3) {
        uint32 v = (uint32(in[i]) << 16) | (uint32(in[i + 1]) << 8) | in[i + 2];
        out[at++] = kAlphabet[(v >> 18) & 63];
        out[at++] = kAlphabet[(v >> 12) & 63];
        out[at++] = kAlphabet[(v >> 6) & 63];
        out[at++] = kAlphabet[v & 63];
    }
    if (n - i == 1) {
        uint32 v = uint32(in[i]) << 16;
        out[at++] = kAlphabet[(v >> 18) & 63];
        out[at++] = kAlphabet[(v >> 12) & 63];
        out[at++] = '=';
        out[at++] = '=';
    } else if (n - i == 2) {
        uint32 v = (uint32(in[i]) << 16) | (uint32(in[i + 1]) << 8);
        out[at++] = kAlphabet[(v >> 18) & 63];
        out[at++] = kAlphabet[(v >> 12) & 63];
        out[at++] = kAlphabet[(v >> 6) & 63];
        out[at++] = '=';
    }
    return at;
}

uint32 Base64Decode(void* out, uint32 outSize, const char* text, uint32 n)
{
    if (!text)
        n = 0;
    if (n && text[n - 1] == '=') {
        --n;
        if (n && text[n - 1] == '=')
            --n;
    }
    if (!out || uint64(outSize) < uint64(n / 4) * 3 + 3)
        return 0xFFFFFFFFu;
    uint8* dst = static_cast<uint8*>(out);
    uint32 at = 0;
    uint32 i = 0;
    for (; n - i >= 4; i += 4) {
        uint32 v = (Base64Value(text[i]) << 18) | (Base64Value(text[i + 1]) << 12) |
                   (Base64Value(text[i + 2]) << 6) | Base64Value(text[i + 3]);
        dst[at++] = static_cast<uint8>(v >> 16);
        dst[at++] = static_cast<uint8>(v >> 8);
        dst[at++] = static_cast<uint8>(v);
    }
    uint32 rest = n - i;
    if (rest >= 2) {
        uint32 v = (Base64Value(text[i]) << 18) | (Base64Value(text[i + 1]) << 12);
        if (rest == 3)
            v |= Base64Value(text[i + 2]) << 6;
        dst[at++] = static_cast<uint8>(v >> 16);
        if (rest == 3)
            dst[at++] = static_cast<uint8>(v >> 8);
    }
    return at;
}

bool EncodeBase64(StringABase& out, const void* data, uint32 n)
{
    uint64 need = uint64(n) / 3 * 4 + 4;
    if (need > 0xFFFFFFu)
        return false;
    if (!out.SetLength(static_cast<uint32>(need)))
        return false;
    uint32 written = Base64Encode(out.GetPtr(), static_cast<uint32>(need), data, n);
    out.SetLength(written == 0xFFFFFFFFu ? 0 : written);
    return written != 0xFFFFFFFFu;
}

bool EncodeBase64(StringABase& out, const BinMem& memory)
{
    uint64 size = static_cast<uint64>(memory.GetEnd() - memory.GetData());
    if (size > 0xFFFFFFFFu)
        return false;
    return EncodeBase64(out, memory.GetData(), static_cast<uint32>(size));
}

bool DecodeBase64(StringABase& out, const char* text, int32 length)
{
    uint32 n = length < 0 ? (text ? static_cast<uint32>(std::strlen(text)) : 0)
                          : static_cast<uint32>(length);
    uint32 room = Base64DecodedSize(n);
    if (room > 0xFFFFFFu || !out.SetLength(room))
        return false;
    uint32 got = Base64Decode(out.GetPtr(), room, text, n);
    out.SetLength(got == 0xFFFFFFFFu ? 0 : got);
    return got != 0xFFFFFFFFu;
}

bool DecodeBase64(StringABase& out, const StringABase& text)
{
    return DecodeBase64(out, text.GetPtr(), static_cast<int32>(text.GetLength()));
}

StringA BinMem::ToBase64() const
{
    StringA out;
    EncodeBase64(out, *this);
    return out;
}

bool BinMem::FromBase64(const StringABase& text)
{
    uint32 n = text.GetLength();
    uint32 room = Base64DecodedSize(n);
    if (!Create(room, true))
        return false;
    uint32 got = Base64Decode(m_pMem, room, text.GetPtr(), n);
    if (got == 0xFFFFFFFFu)
        return false;
    SetSize(got);
    m_pCursor = m_pMem;
    return true;
}

bool BinMem::DecodeBase64(const char* text, int32 length)
{
    uint32 n = length < 0 ? (text ? static_cast<uint32>(std::strlen(text)) : 0)
                          : static_cast<uint32>(length);
    int64 at = Tell();
    uint32 room = Base64DecodedSize(n);
    if (!Grow(room))
        return false;
    uint32 got = Base64Decode(m_pMem + at, room, text, n);
    if (got == 0xFFFFFFFFu)
        return false;
    // The content ends after the decoded bytes, wherever they started.
    return SetSize(at + got);
}

bool BinMem::DecodeBase64(const StringABase& text)
{
    return DecodeBase64(text.GetPtr(), static_cast<int32>(text.GetLength()));
}

uint32 Crc32(const void* data, int32 length, uint32 initial)
{
    if (!data || length <= 0)
        return initial;
    return CrcUpdate(initial, static_cast<const uint8*>(data), static_cast<uint64>(length));
}

uint32 StreamCrc32(Stream& stream, uint32 initial)
{
    int64 start = stream.Tell();
    uint32 crc = initial;
    if (stream.GetType() == StreamMemory) {
        BinMem& memory = static_cast<BinMem&>(stream);
        while (!memory.IsEOF()) {
            uint64 piece = memory.GetRemaining();
            if (piece > 0xFFFFFFFFu)
                piece = 0xFFFFFFFFu;
            crc = CrcUpdate(crc, memory.GetCursor(), piece);
            memory.Seek(static_cast<int64>(piece), SeekFromCurrent);
        }
    } else {
        uint8 block[kCrcBlock];
        for (;;) {
            uint64 got = stream.Read(block, kCrcBlock);
            crc = CrcUpdate(crc, block, got);
            if (got < kCrcBlock)
                break;
        }
    }
    stream.Seek(start, SeekFromStart);
    return crc;
}

uint32 DigitsValue(const char* text)
{
    uint32 value = 0;
    if (text)
        for (; *text; ++text)
            if (*text >= '0' && *text <= '9')
                value = value * 10 + static_cast<uint32>(*text - '0');
    return value;
}

void XorBuffers(uint8* out, const uint8* a, const uint8* b, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        out[i] = a[i] ^ b[i];
}

uint32 XorFold32(const uint32* words, uint32 count)
{
    uint32 x = 0;
    for (uint32 i = 0; i < count; ++i)
        x ^= words[i];
    return x;
}

} // namespace zp
