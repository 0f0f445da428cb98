// Lane patterns: parsing of header section 5 into one pool and three pointer tables.

#include "DBReader/LanePatterns.h"

#include "Platform/Utils/Log.h"

#include <cstring>

namespace DBReader {

using namespace zp;

namespace {

bool ReadCount(const uint8*& in, const uint8* end, uint32& out)
{
    if (end - in < 4)
        return false;
    out = uint32(in[0]) | uint32(in[1]) << 8 | uint32(in[2]) << 16 | uint32(in[3]) << 24;
    in += 4;
    return true;
}

} // namespace

CLanePatterns::~CLanePatterns()
{
    CoreFree(m_pPool);
    CoreFree(m_pTexts);
    CoreFree(m_pFirst);
    CoreFree(m_pSecond);
}

bool CLanePatterns::LoadList(const uint8*& in, const uint8* end, uint8*& out, uint8**& table,
                             uint32& count, int16 adjust)
{
    if (!ReadCount(in, end, count))
        return false;
    if (count == 0)
        return true;
    // Every list takes at least its 2-byte terminator from the input.
    if (count > static_cast<uint64>(end - in) / 2)
        return false;
    table = static_cast<uint8**>(CoreAlloc((uint64(count) + 1) * sizeof(uint8*)));
    if (!table)
        return false;
    if ((out - m_pPool) & 1) {
        if (out >= m_pPoolEnd)
            return false;
        ++out;
    }
    for (uint32 i = 0; i < count; ++i) {
        table[i] = out;
        for (;;) {
            if (end - in < 2)
                return false;
            int16 v = static_cast<int16>(in[0] | in[1] << 8);
            in += 2;
            if (v == 0)
                break;
            if (m_pPoolEnd - out < 2)
                return false;
            int16 stored = static_cast<int16>(v - adjust);
            std::memcpy(out, &stored, 2);
            out += 2;
        }
    }
    table[count] = out;
    if (m_pPoolEnd - out < 2)
        return false;
    std::memset(out, 0, 2);
    out += 2;
    return true;
}

bool CLanePatterns::Load(const uint8* data, uint32 length)
{
    if (length == 0 || length == 10)
        return true;
    const uint8* in = data;
    const uint8* end = data + length;
    bool ok = length > 10;
    if (ok) {
        m_pPool = static_cast<uint8*>(CoreAlloc(length - 10));
        m_pPoolEnd = m_pPool + (length - 10);
        ok = m_pPool != nullptr;
    }
    uint8* out = m_pPool;
    ok = ok && ReadCount(in, end, m_TextCount);
    if (ok && m_TextCount != 0) {
        ok = m_TextCount <= static_cast<uint64>(end - in);
        if (ok) {
            m_pTexts = static_cast<uint8**>(CoreAlloc((uint64(m_TextCount) + 1) * sizeof(uint8*)));
            ok = m_pTexts != nullptr;
        }
        for (uint32 i = 0; ok && i < m_TextCount; ++i) {
            m_pTexts[i] = out;
            const uint8* zero = static_cast<const uint8*>(std::memchr(in, 0, end - in));
            uint64 n = zero ? static_cast<uint64>(zero - in) : 0;
            ok = zero && n <= static_cast<uint64>(m_pPoolEnd - out);
            if (ok) {
                std::memcpy(out, in, n);
                out += n;
                in = zero + 1;
            }
        }
        if (ok) {
            m_pTexts[m_TextCount] = out;
            ok = out < m_pPoolEnd;
            if (ok)
                *out++ = 0;
        }
    }
    ok = ok && LoadList(in, end, out, m_pFirst, m_FirstCount, 1);
    ok = ok && LoadList(in, end, out, m_pSecond, m_SecondCount, 0);
    if (ok && in == end)
        return true;
    ZP_LOG(Log::Error, "<%s><%s> Corrupt lane patterns section", "DBReader",
           "DBReader::CLanePatterns::Load");
    return false;
}

const uint8* CLanePatterns::GetText(uint32 n, uint16& length) const
{
    length = 0;
    if (n == 0 || n > m_TextCount || !m_pTexts)
        return nullptr;
    length = static_cast<uint16>(m_pTexts[n] - m_pTexts[n - 1]);
    return m_pTexts[n - 1];
}

const int16* CLanePatterns::GetList(uint8* const* table, uint32 count, uint32 n, uint32& elements)
{
    elements = 0;
    if (n == 0 || n > count || !table)
        return nullptr;
    elements = static_cast<uint32>((table[n] - table[n - 1]) / 2);
    return reinterpret_cast<const int16*>(table[n - 1]);
}

const int16* CLanePatterns::GetFirstList(uint32 n, uint32& count) const
{
    return GetList(m_pFirst, m_FirstCount, n, count);
}

const int16* CLanePatterns::GetSecondList(uint32 n, uint32& count) const
{
    return GetList(m_pSecond, m_SecondCount, n, count);
}

} // namespace DBReader
