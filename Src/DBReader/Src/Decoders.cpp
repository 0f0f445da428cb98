// Exponential-Golomb, link varint and polyline, PFor and Huffman decoding.

#include "DBReader/Decoders.h"

#include <cstring>

namespace DBReader {

// --- exponential-Golomb ---

bool CExpGolombDecoder::BuildTable(uint16 order, uint16 classes)
{
    m_Table.clear();
    m_Order = 0;
    m_Classes = 0;
    if (order < 2 || classes < 2)
        return false;
    if (!m_Table.resize(4u * (uint32(classes) + 1u)))
        return false;
    m_Order = order;
    m_Classes = classes;
    for (uint32 i = 0; i < 4; ++i)
        m_Table[i] = 0;
    for (uint32 i = 1; i <= classes; ++i) {
        // 2^P (2^i - 1), kept in 32 bits as the values it produces are
        uint64 pow = order + i < 64 ? (uint64(1) << order) * ((uint64(1) << i) - 1) : 0;
        m_Table[4 * i + 0] = static_cast<uint32>(pow);
        m_Table[4 * i + 1] = i - 1 < 32 ? (uint32(1) << (i - 1)) - 1u : 0xFFFFFFFFu;
        m_Table[4 * i + 2] = i;
        m_Table[4 * i + 3] = order + i - 1;
    }
    return true;
}

template <class C> bool CExpGolombDecoder::Value(C& c, uint32& out) const
{
    const uint32 entries = GetEntryCount();
    if (entries < 3)
        return false;
    uint32 k = 0;
    for (;;) {
        uint32 bit = 0;
        if (!c.Bit(bit))
            return false;
        if (bit == 0)
            break;
        if (++k + 1 >= entries)
            return false; // a prefix of N or more ones
    }
    uint32 f = 0;
    if (!c.Bits(m_Table[4 * (k + 1) + 3], f))
        return false;
    out = m_Table[4 * k] + f;
    return true;
}

template <class C> bool CExpGolombDecoder::Signed(C& c, bool isSigned, int32& out) const
{
    uint32 v = 0;
    if (!Value(c, v))
        return false;
    out = isSigned ? SignFromLowestBit(v) : static_cast<int32>(v);
    return true;
}

bool CExpGolombDecoder::ReadValueSlow(const TBitSpan& s, uint64& pos, uint32& out) const
{
    TSpanCursor c{s, pos};
    return Value(c, out);
}

bool CExpGolombDecoder::SkipValues(const TBitSpan& s, uint64& pos, uint64 count) const
{
    while (count > 0) {
        uint32 used = 0;
        if (s.m_LimitBits >= 72 && pos <= s.m_LimitBits - 72) {
            uint64 w = 0;
            std::memcpy(&w, s.m_pData + (pos >> 3), sizeof(w));
            w >>= (pos & 7);
            // the bits of w that are the stream's; those above read as zeros
            const uint32 valid = 64 - static_cast<uint32>(pos & 7);
            // the same acceptance as ReadValue's fast path, within the valid bits
            while (count > 0 && used < valid) {
                const uint64 x = w >> used;
                if (~x == 0)
                    break; // 64 ones: no code ends in this word
                const uint32 k = static_cast<uint32>(__builtin_ctzll(~x));
                const uint32 n = m_Order + k;
                if (k >= m_Classes || n > 32 || k + 1 + n > valid - used)
                    break;
                used += k + 1 + n;
                --count;
            }
        }
        if (used > 0) {
            pos += used;
            continue;
        }
        uint32 v = 0;
        if (!ReadValue(s, pos, v))
            return false;
        --count;
    }
    return true;
}

bool CExpGolombDecoder::ReadValue(uint64& word, uint32& pos, IWordSource& source, uint32& out) const
{
    TWordCursor c{word, pos, source};
    return Value(c, out);
}

bool CExpGolombDecoder::ReadUInt16(uint64& word, uint32& pos, IWordSource& source,
                                   uint16& out) const
{
    uint32 v = 0;
    if (!ReadValue(word, pos, source, v) || v > 0xFFFF)
        return false;
    out = static_cast<uint16>(v);
    return true;
}

bool CExpGolombDecoder::ReadUInt8(uint64& word, uint32& pos, IWordSource& source, uint8& out) const
{
    uint32 v = 0;
    if (!ReadValue(word, pos, source, v) || v > 0xFF)
        return false;
    out = static_cast<uint8>(v);
    return true;
}

bool CExpGolombDecoder::ReadSigned(uint64& word, uint32& pos, IWordSource& source, bool isSigned,
                                   int32& out) const
{
    TWordCursor c{word, pos, source};
    return Signed(c, isSigned, out);
}

bool CAreasDecoder::ReadPoint(const TBitSpan& s, uint64& pos, int32& x, int32& y,
                              zp::WgsPoint& out) const
{
    int32 dx = 0, dy = 0;
    if (!ReadSigned(s, pos, true, dx) || !ReadSigned(s, pos, true, dy))
        return false;
    x += dx;
    y += dy;
    out.x = x;
    out.y = y;
    return true;
}

// --- links ---

bool CLinksDecoder::Init(uint16 order, uint16 classes, uint8 widthA, uint8 widthB, uint8 extra)
{
    m_WidthA = widthA;
    m_WidthB = widthB;
    m_Extra = extra;
    return BuildTable(order, classes);
}

template <class C> bool CLinksDecoder::Coordinate(C& c, uint32& out) const
{
    uint32 selector = 0;
    if (!c.Bit(selector))
        return false;
    return c.Bits(selector ? m_WidthB : m_WidthA, out);
}

template <class C> bool CLinksDecoder::Varint(C& c, uint32& out) const
{
    uint64 value = 0;
    for (uint32 shift = 0; shift < 35; shift += 7) {
        uint32 group = 0;
        if (!c.Bits(8, group))
            return false;
        value |= static_cast<uint64>(group >> 1) << shift;
        if (!(group & 1)) {
            if (value > 0xFFFFFFFFull)
                return false;
            out = static_cast<uint32>(value);
            return true;
        }
    }
    return false; // more groups than a 32-bit value has
}

bool CLinksDecoder::ReadCoordinate(const TBitSpan& s, uint64& pos, uint32& out) const
{
    TSpanCursor c{s, pos};
    return Coordinate(c, out);
}

bool CLinksDecoder::ReadCoordinate(uint64& word, uint32& pos, IWordSource& source,
                                   uint32& out) const
{
    TWordCursor c{word, pos, source};
    return Coordinate(c, out);
}

bool CLinksDecoder::ReadBit(uint64& word, uint32& pos, IWordSource& source, uint32& out) const
{
    TWordCursor c{word, pos, source};
    return c.Bit(out);
}

bool CLinksDecoder::ReadBits(uint64& word, uint32& pos, IWordSource& source, uint32 n,
                             uint32& out) const
{
    TWordCursor c{word, pos, source};
    return c.Bits(n, out);
}

bool CLinksDecoder::ReadByte(const TBitSpan& s, uint64& pos, uint8& out) const
{
    uint32 v = 0;
    if (!ReadBits32(s, pos, 8, v))
        return false;
    out = static_cast<uint8>(v);
    return true;
}

bool CLinksDecoder::ReadByte(uint64& word, uint32& pos, IWordSource& source, uint8& out) const
{
    uint32 v = 0;
    if (!ReadBits(word, pos, source, 8, v))
        return false;
    out = static_cast<uint8>(v);
    return true;
}

bool CLinksDecoder::ReadVarintSlow(const TBitSpan& s, uint64& pos, uint32& out) const
{
    TSpanCursor c{s, pos};
    return Varint(c, out);
}

bool CLinksDecoder::ReadVarint(uint64& word, uint32& pos, IWordSource& source, uint32& out) const
{
    TWordCursor c{word, pos, source};
    return Varint(c, out);
}

bool CLinksDecoder::ReadVarint16(const TBitSpan& s, uint64& pos, uint16& out) const
{
    uint32 v = 0;
    if (!ReadVarint(s, pos, v) || v > 0xFFFF)
        return false;
    out = static_cast<uint16>(v);
    return true;
}

bool CLinksDecoder::ReadVarint16(uint64& word, uint32& pos, IWordSource& source, uint16& out) const
{
    uint32 v = 0;
    if (!ReadVarint(word, pos, source, v) || v > 0xFFFF)
        return false;
    out = static_cast<uint16>(v);
    return true;
}

bool CLinksDecoder::ReadSignedVarint(const TBitSpan& s, uint64& pos, bool isSigned,
                                     int32& out) const
{
    uint32 v = 0;
    if (!ReadVarint(s, pos, v))
        return false;
    out = isSigned ? SignFromLowestBit(v) : static_cast<int32>(v);
    return true;
}

bool CLinksDecoder::ReadSignedVarint(uint64& word, uint32& pos, IWordSource& source, bool isSigned,
                                     int32& out) const
{
    uint32 v = 0;
    if (!ReadVarint(word, pos, source, v))
        return false;
    out = isSigned ? SignFromLowestBit(v) : static_cast<int32>(v);
    return true;
}

bool CLinksDecoder::DecodePolyline(zp::WgsPoint* points, uint32 count, const TBitSpan& s,
                                   uint64& pos) const
{
    if (count < 2)
        return false;
    uint32 x0 = 0, y0 = 0;
    int32 dx = 0, dy = 0;
    if (!ReadCoordinate(s, pos, x0) || !ReadCoordinate(s, pos, y0))
        return false;
    points[0].x = static_cast<int32>(x0);
    points[0].y = static_cast<int32>(y0);
    if (!ReadSigned(s, pos, true, dx) || !ReadSigned(s, pos, true, dy))
        return false;
    points[1].x = points[0].x + dx;
    points[1].y = points[0].y + dy;
    for (uint32 i = 2; i < count; ++i) {
        if (!ReadSigned(s, pos, true, dx))
            return false;
        points[i].x = 2 * points[i - 1].x - points[i - 2].x + dx;
        if (!ReadSigned(s, pos, true, dy))
            return false;
        points[i].y = 2 * points[i - 1].y - points[i - 2].y + dy;
    }
    return true;
}

// --- PFor ---

namespace {

uint8 BitLengthAtLeastOne(uint32 v)
{
    uint8 n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n ? n : 1;
}

} // namespace

bool CAreasDecoder_PFor::SetParams(uint8 width, uint32 blockSize)
{
    if (blockSize == 0 || width < 1 || width > 64)
        return false;
    m_BlockSize = blockSize;
    m_Width = width;
    m_IndexWidth = BitLengthAtLeastOne(blockSize - 1);
    m_WidthFieldWidth = BitLengthAtLeastOne(width - 1u);
    return true;
}

bool CAreasDecoder_PFor::Start(const TBitSpan& stream, uint64* exceptions, uint32 length)
{
    if (!stream.m_pData || !exceptions || m_BlockSize == 0 ||
        static_cast<uint64>(length) < 8ull * m_BlockSize)
        return false;
    m_Stream = stream;
    m_pExceptions = exceptions;
    m_BitPos = 0;
    m_Failed = false;
    return ReadHeader();
}

bool CAreasDecoder_PFor::ReadHeader()
{
    uint32 w = 0, m = 0;
    if (!ReadBits32(m_Stream, m_BitPos, m_WidthFieldWidth, w) ||
        !ReadBits32(m_Stream, m_BitPos, m_WidthFieldWidth, m))
        return m_Failed = true, false;
    m_BaseWidth = static_cast<uint8>(w + 1);
    m_MaxWidth = static_cast<uint8>(m + 1);
    std::memset(m_pExceptions, 0, 8ull * m_BlockSize);
    m_Index = 0;
    if (m_MaxWidth != m_BaseWidth) {
        // A maximum below the base width has no exception bits to carry.
        if (m_MaxWidth < m_BaseWidth)
            return m_Failed = true, false;
        uint32 count = 0;
        if (!ReadBits32(m_Stream, m_BitPos, m_IndexWidth, count))
            return m_Failed = true, false;
        for (uint32 e = 0; e < count; ++e) {
            uint32 i = 0;
            uint64 high = 0;
            if (!ReadBits32(m_Stream, m_BitPos, m_IndexWidth, i) || i >= m_BlockSize ||
                !ReadBits(m_Stream, m_BitPos, m_MaxWidth - m_BaseWidth, high))
                return m_Failed = true, false;
            m_pExceptions[i] = m_BaseWidth < 64 ? high << m_BaseWidth : 0;
        }
    }
    return true;
}

uint64 CAreasDecoder_PFor::NextValue()
{
    if (m_Failed)
        return ~0ull;
    if (m_Index >= m_BlockSize && !ReadHeader())
        return ~0ull;
    uint64 v = 0;
    if (!ReadBits(m_Stream, m_BitPos, m_BaseWidth, v)) {
        m_Failed = true;
        return ~0ull;
    }
    return v | m_pExceptions[m_Index++];
}

uint64 CAreasDecoder_PFor::ReadVarint()
{
    const uint32 payload = m_Width - 1u;
    const uint64 more = 1ull << payload;
    uint64 value = 0;
    for (uint32 shift = 0; shift < 64; shift += payload ? payload : 1) {
        uint64 group = NextValue();
        if (m_Failed)
            return ~0ull;
        value |= (group & (more - 1u)) << shift;
        if (!(group & more))
            return value;
        if (payload == 0)
            break;
    }
    m_Failed = true; // a continuation that never ends is a corrupt record
    return ~0ull;
}

int32 CAreasDecoder_PFor::ReadSigned(int32 base)
{
    return base + SignFromLowestBit(ReadVarint());
}

zp::WgsPoint CAreasDecoder_PFor::ReadPoint(const zp::WgsPoint& base)
{
    zp::WgsPoint p;
    p.x = ReadSigned(base.x);
    p.y = ReadSigned(base.y);
    return p;
}

bool CAreasDecoder_PFor::ReadRawBits(uint32 n, uint32& out)
{
    if (m_Failed || !ReadBits32(m_Stream, m_BitPos, n, out))
        return m_Failed = true, false;
    return true;
}

uint32 CAreasDecoder_PFor::GetBytesUsed() const
{
    return m_BitPos == 0 ? 0 : static_cast<uint32>((m_BitPos - 1) / 8 + 1);
}

// --- Huffman ---

bool THuffmanTable::Load(const uint8* data, uint64 size)
{
    m_Lookup.clear(); // built again from what loads
    if (size < 4)
        return false;
    uint16 a = static_cast<uint16>(data[0] | data[1] << 8);
    uint16 b = static_cast<uint16>(data[2] | data[3] << 8);
    uint64 count = 2ull * a + b;
    if (size < 4 + 2 * count || !m_Entries.resize(count))
        return false;
    for (uint64 i = 0; i < count; ++i)
        m_Entries[i] = static_cast<uint16>(data[4 + 2 * i] | data[5 + 2 * i] << 8);
    m_Internal = a;
    m_Leaves = b;
    return BuildLookup();
}

bool THuffmanTable::BuildLookup()
{
    m_Lookup.clear();
    if (m_Internal == 0)
        return true; // node 0 is the leaf: nothing to look up
    if (!m_Lookup.resize(1u << kLookupBits))
        return false;
    const uint64 size = m_Entries.size();
    for (uint32 bits = 0; bits < (1u << kLookupBits); ++bits) {
        // the same steps as WalkFrom over these bits
        uint32 node = 0;
        uint32 used = 0;
        bool failed = false;
        for (; used < kLookupBits && node < m_Internal; ++used) {
            const uint64 cell = 2ull * node + ((bits >> used) & 1u);
            if (cell >= size || m_Entries[cell] == 0) {
                failed = true;
                break;
            }
            node += m_Entries[cell];
        }
        uint32 entry = 0;
        if (failed)
            entry = 0;
        else if (node < m_Internal)
            entry = kInner | node;
        else if (uint64(node) + m_Internal < size)
            entry = kLeaf | used << 16 | m_Entries[node + m_Internal];
        m_Lookup[bits] = entry;
    }
    return true;
}

bool THuffmanTable::WalkFrom(uint32 node, const TBitSpan& s, uint64& pos, uint16& symbol) const
{
    const uint64 size = m_Entries.size();
    while (node < m_Internal) {
        uint32 bit = 0;
        if (!ReadBit(s, pos, bit))
            return false;
        uint64 cell = 2ull * node + bit;
        if (cell >= size)
            return false;
        node += m_Entries[cell];
        // a zero increment would loop for ever on a damaged table
        if (m_Entries[cell] == 0)
            return false;
    }
    if (uint64(node) + m_Internal >= size)
        return false;
    symbol = m_Entries[node + m_Internal];
    return true;
}

bool THuffmanTable::Decode(const TBitSpan& s, uint64& pos, uint16& symbol) const
{
    if (m_Lookup.empty() || pos >= s.m_LimitBits)
        return WalkFrom(0, s, pos, symbol);
    // The next bits from at most three bytes, none past the one holding the last bit; bits past
    // the limit read as garbage, so an entry is used only when the bits it took are all inside.
    const uint64 left = s.m_LimitBits - pos;
    const uint8* p = s.m_pData + (pos >> 3);
    const uint64 bytes = ((s.m_LimitBits - 1) >> 3) - (pos >> 3) + 1;
    uint32 window = p[0];
    if (bytes > 1)
        window |= static_cast<uint32>(p[1]) << 8;
    if (bytes > 2)
        window |= static_cast<uint32>(p[2]) << 16;
    const uint32 entry = m_Lookup[(window >> (pos & 7)) & ((1u << kLookupBits) - 1u)];
    if (entry & kLeaf) {
        const uint32 used = (entry >> 16) & 0xFFu;
        if (used <= left) {
            pos += used;
            symbol = static_cast<uint16>(entry);
            return true;
        }
    } else if ((entry & kInner) && left >= kLookupBits) {
        pos += kLookupBits;
        return WalkFrom(entry & 0xFFFFu, s, pos, symbol);
    }
    return WalkFrom(0, s, pos, symbol);
}

} // namespace DBReader
