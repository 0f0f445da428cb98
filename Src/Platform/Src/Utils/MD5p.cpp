#include "Platform/Utils/MD5.h"

#include "OS/OsReadFile.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/System.h"

#include <cstdlib>
#include <cstring>

namespace zp {
namespace {

constexpr uint32 kInit[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};

// Per-step shift amounts and the sine-derived constants of RFC 1321.
constexpr uint8 kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
constexpr uint32 kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

inline uint32 Rotl(uint32 x, uint32 n)
{
    return (x << n) | (x >> (32 - n));
}

void Encode(uint8* out, const uint32* in, uint32 words)
{
    for (uint32 i = 0; i < words; ++i) {
        out[i * 4] = static_cast<uint8>(in[i]);
        out[i * 4 + 1] = static_cast<uint8>(in[i] >> 8);
        out[i * 4 + 2] = static_cast<uint8>(in[i] >> 16);
        out[i * 4 + 3] = static_cast<uint8>(in[i] >> 24);
    }
}

} // namespace

MD5::MD5(FILE* file)
{
    Init();
    UpdateFromFile(file, false);
    Final();
}

void MD5::Init()
{
    std::memcpy(m_state, kInit, sizeof(m_state));
    m_count[0] = m_count[1] = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
    std::memset(m_digest, 0, sizeof(m_digest));
    m_finished = false;
}

void MD5::Transform(const uint8* block)
{
    if (m_finished) {
        ZP_ASSERT(!m_finished, "zp::MD5::transform");
        return;
    }
    uint32 x[16];
    for (uint32 i = 0; i < 16; ++i) {
        x[i] = static_cast<uint32>(block[i * 4]) | static_cast<uint32>(block[i * 4 + 1]) << 8 |
               static_cast<uint32>(block[i * 4 + 2]) << 16 |
               static_cast<uint32>(block[i * 4 + 3]) << 24;
    }
    uint32 a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (uint32 i = 0; i < 64; ++i) {
        uint32 f;
        uint32 g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (b & d) | (c & ~d);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        const uint32 t = d;
        d = c;
        c = b;
        b = b + Rotl(a + f + kSine[i] + x[g], kShift[i]);
        a = t;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void MD5::Update(const void* bytes, uint32 length)
{
    if (m_finished || length == 0)
        return;
    const uint8* in = static_cast<const uint8*>(bytes);
    uint32 index = (m_count[0] >> 3) & 0x3F;
    const uint32 bits = length << 3;
    m_count[0] += bits;
    if (m_count[0] < bits)
        ++m_count[1];
    m_count[1] += length >> 29;

    const uint32 partLen = 64 - index;
    uint32 i = 0;
    if (length >= partLen) {
        std::memcpy(&m_buffer[index], in, partLen);
        Transform(m_buffer);
        for (i = partLen; i + 63 < length; i += 64)
            Transform(&in[i]);
        index = 0;
    }
    std::memcpy(&m_buffer[index], &in[i], length - i);
}

void MD5::UpdateChunk(const uint8* data, uint32 length, bool convertLineEnds)
{
    if (!convertLineEnds) {
        Update(data, length);
        return;
    }
    // Runs between the CRs that are followed by LF inside this chunk go in unchanged; the CR
    // itself is dropped. A CR at the chunk's end stays (its LF is in the next chunk).
    uint32 start = 0;
    for (uint32 i = 0; i + 1 < length; ++i) {
        if (data[i] == '\r' && data[i + 1] == '\n') {
            Update(data + start, i - start);
            start = i + 1;
        }
    }
    Update(data + start, length - start);
}

void MD5::UpdateFromFile(FILE* file, bool convertLineEnds)
{
    if (!file)
        return;
    // A transient read buffer from the C heap: digests are also taken without a platform.
    uint8* chunk = static_cast<uint8*>(std::malloc(kChunkSize));
    if (chunk) {
        size_t n;
        while ((n = std::fread(chunk, 1, kChunkSize, file)) > 0)
            UpdateChunk(chunk, static_cast<uint32>(n), convertLineEnds);
        std::free(chunk);
    }
    std::fclose(file);
}

bool MD5::UpdateFromPath(const StringW& path, bool convertLineEnds)
{
    os::ReadFile file;
    if (!file.Open(path.GetPtr()))
        return false;
    uint8* chunk = static_cast<uint8*>(std::malloc(kChunkSize));
    if (!chunk)
        return false;
    bool ok = true;
    for (;;) {
        int64 n = file.Read(chunk, kChunkSize);
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        UpdateChunk(chunk, static_cast<uint32>(n), convertLineEnds);
    }
    std::free(chunk);
    return ok;
}

void MD5::Final()
{
    if (m_finished)
        return;
    uint8 bits[8];
    Encode(bits, m_count, 2);
    static constexpr uint8 kPadding[64] = {0x80};
    const uint32 index = (m_count[0] >> 3) & 0x3F;
    const uint32 padLen = index < 56 ? 56 - index : 120 - index;
    Update(kPadding, padLen);
    Update(bits, 8);
    Encode(m_digest, m_state, 4);
    m_finished = true;
}

void MD5::GetDigest(StringA& out)
{
    Final();
    // The digest may hold 0 bytes, which a copy of a C string would stop at: size the string to
    // 16 and copy the bytes themselves, so all 16 are in its buffer.
    if (out.SetLength(16))
        std::memcpy(out.GetPtr(), m_digest, 16);
}

bool MD5::GetDigest(uint8 (&out)[16]) const
{
    if (!m_finished)
        return false;
    std::memcpy(out, m_digest, 16);
    return true;
}

void MD5::GetHexDigest(char (&out)[33]) const
{
    out[0] = 0;
    if (!m_finished)
        return;
    static constexpr char kHex[] = "0123456789abcdef";
    for (uint32 i = 0; i < 16; ++i) {
        out[i * 2] = kHex[m_digest[i] >> 4];
        out[i * 2 + 1] = kHex[m_digest[i] & 15];
    }
    out[32] = 0;
}

} // namespace zp
