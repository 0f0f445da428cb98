#pragma once

// Decoders of the bit-coded numbers and geometry of area and link records:
//   CAreasDecoder / CLinksDecoder   exponential-Golomb codes of order P with N classes
//                                   (k one-bits, a zero-bit, then P + k bits; value
//                                   2^P (2^k - 1) + those bits); links add raw coordinates,
//                                   8-bit-group varints and a second-order predicted polyline
//   CAreasDecoder_PFor              patched frame of reference: blocks of S values of w bits
//                                   with up to 2^J - 1 exceptions carrying the high m - w bits
//   THuffmanTable                   code trees of the location and building tables
// Every read takes the bit span (data and its limit) and a bit position that it advances; a read
// that would pass the limit fails. The Golomb decoders and the Huffman tables are built once
// with the map and then only read (any threads); a PFor decoder serves one reader at a time.

#include "DBReader/BitReader.h"

#include <cstring>

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/WgsTypes.h"
#include "Platform/STL/stl_vector.h"

namespace DBReader {

using zp::int32;
using zp::uint16;

// The record readers' source of 64-bit words for the word-source variants of the link reads.
class IWordSource
{
public:
    virtual ~IWordSource() = default;
    // The next 8 bytes of the record as a little-endian word; false when they cannot be read.
    virtual bool LoadWord(uint64& word) = 0;
};

// Bit cursors the decoders read through: a byte span with its position, or a 64-bit word with a
// position counter (its low six bits index the word) refilled from a word source before every
// bit whose position is a multiple of 64.
struct TSpanCursor
{
    const TBitSpan& m_Span;
    uint64& m_Pos;
    bool Bit(uint32& out) { return ReadBit(m_Span, m_Pos, out); }
    bool Bits(uint32 n, uint32& out) { return ReadBits32(m_Span, m_Pos, n, out); }
};

struct TWordCursor
{
    uint64& m_Word;
    uint32& m_Pos;
    IWordSource& m_Source;
    bool Bit(uint32& out)
    {
        if ((m_Pos & 63) == 0 && !m_Source.LoadWord(m_Word))
            return false;
        out = static_cast<uint32>(m_Word >> (m_Pos & 63)) & 1u;
        ++m_Pos;
        return true;
    }
    bool Bits(uint32 n, uint32& out)
    {
        if (n > 32)
            return false;
        uint32 v = 0;
        for (uint32 i = 0; i < n; ++i) {
            uint32 b = 0;
            if (!Bit(b))
                return false;
            v |= b << i;
        }
        out = v;
        return true;
    }
};

class CExpGolombDecoder : public zp::zpAlloc
{
public:
    virtual ~CExpGolombDecoder() = default;

    // Inline: the link and area decoders call these for nearly every field.
    bool ReadValue(const TBitSpan& s, uint64& pos, uint32& out) const
    {
        // Fast path: the prefix of k ones and the value from one word; same results as Value.
        // The code's length 2k + 1 + P and its base 2^P (2^k - 1) are computed rather than
        // looked up, which keeps a load off the chain from one code's position to the next.
        if (s.m_LimitBits >= 72 && pos <= s.m_LimitBits - 72) {
            uint64 w = 0;
            std::memcpy(&w, s.m_pData + (pos >> 3), sizeof(w));
            w >>= (pos & 7);
            if (~w != 0) {
                const uint32 k = static_cast<uint32>(__builtin_ctzll(~w));
                const uint32 n = m_Order + k; // value bits; more than 32 fail as in Value
                if (k < m_Classes && n <= 32 && k + 1 + n <= 56) {
                    const uint64 f = (w >> (k + 1)) & ((uint64(1) << n) - 1);
                    const uint64 base = (uint64(1) << n) - (uint64(1) << m_Order);
                    out = static_cast<uint32>(base) + static_cast<uint32>(f);
                    pos += k + 1 + n;
                    return true;
                }
            }
        }
        return ReadValueSlow(s, pos, out);
    }
    // Moves past count codes as count ReadValue calls would (false where one of them fails),
    // taking as many codes from each loaded word as it holds.
    bool SkipValues(const TBitSpan& s, uint64& pos, uint64 count) const;
    bool ReadUInt16(const TBitSpan& s, uint64& pos, uint16& out) const
    {
        uint32 v = 0;
        if (!ReadValue(s, pos, v) || v > 0xFFFF)
            return false;
        out = static_cast<uint16>(v);
        return true;
    }
    bool ReadUInt8(const TBitSpan& s, uint64& pos, uint8& out) const
    {
        uint32 v = 0;
        if (!ReadValue(s, pos, v) || v > 0xFF)
            return false;
        out = static_cast<uint8>(v);
        return true;
    }
    bool ReadSigned(const TBitSpan& s, uint64& pos, bool isSigned, int32& out) const
    {
        uint32 v = 0;
        if (!ReadValue(s, pos, v))
            return false;
        out = isSigned ? SignFromLowestBit(v) : static_cast<int32>(v);
        return true;
    }
    // Word-source variants.
    bool ReadValue(uint64& word, uint32& pos, IWordSource& source, uint32& out) const;
    bool ReadUInt16(uint64& word, uint32& pos, IWordSource& source, uint16& out) const;
    bool ReadUInt8(uint64& word, uint32& pos, IWordSource& source, uint8& out) const;
    bool ReadSigned(uint64& word, uint32& pos, IWordSource& source, bool isSigned,
                    int32& out) const;
    uint32 GetEntryCount() const { return static_cast<uint32>(m_Table.size() / 4); }
    // Entry i: base, mask, class number, bit count.
    uint32 GetEntry(uint32 i, uint32 field) const { return m_Table[4 * i + field]; }

protected:
    bool ReadValueSlow(const TBitSpan& s, uint64& pos, uint32& out) const;
    bool BuildTable(uint16 order, uint16 classes);
    template <class C> bool Value(C& c, uint32& out) const;
    template <class C> bool Signed(C& c, bool isSigned, int32& out) const;

    zp::vector<uint32> m_Table;
    uint32 m_Order = 0;   // P of the built table
    uint32 m_Classes = 0; // N of the built table; 0 when none is built (every read fails)
};

class CAreasDecoder : public CExpGolombDecoder
{
public:
    // False when P < 2, N < 2 or memory is exhausted.
    bool Init(uint16 order, uint16 classes) { return BuildTable(order, classes); }
    // Two signed values dx, dy; x and y advance by them (running deltas).
    bool ReadPoint(const TBitSpan& s, uint64& pos, int32& x, int32& y, zp::WgsPoint& out) const;
};

class CLinksDecoder : public CExpGolombDecoder
{
public:
    bool Init(uint16 order, uint16 classes, uint8 widthA, uint8 widthB, uint8 extra);
    // One selector bit, then B bits when it is 1, else A bits.
    bool ReadCoordinate(const TBitSpan& s, uint64& pos, uint32& out) const;
    bool ReadByte(const TBitSpan& s, uint64& pos, uint8& out) const;
    // Groups of 8 bits: bits 1-7 payload (least significant group first), bit 0 = more follows.
    // Inline: the fast path takes up to five groups from one word; same results as Varint.
    bool ReadVarint(const TBitSpan& s, uint64& pos, uint32& out) const
    {
        if (s.m_LimitBits >= 72 && pos <= s.m_LimitBits - 72) {
            uint64 w = 0;
            std::memcpy(&w, s.m_pData + (pos >> 3), sizeof(w));
            w >>= (pos & 7);
            uint64 value = 0;
            for (uint32 i = 0; i < 5; ++i) {
                const uint32 group = static_cast<uint32>(w >> (8 * i)) & 0xFFu;
                value |= static_cast<uint64>(group >> 1) << (7 * i);
                if (!(group & 1)) {
                    if (value > 0xFFFFFFFFull)
                        break;
                    out = static_cast<uint32>(value);
                    pos += 8 * (i + 1);
                    return true;
                }
            }
        }
        return ReadVarintSlow(s, pos, out);
    }
    bool ReadVarint16(const TBitSpan& s, uint64& pos, uint16& out) const;
    bool ReadSignedVarint(const TBitSpan& s, uint64& pos, bool isSigned, int32& out) const;
    // count >= 2 points: two raw coordinates, a first delta, then second-order corrections.
    bool DecodePolyline(zp::WgsPoint* points, uint32 count, const TBitSpan& s, uint64& pos) const;
    uint8 GetExtra() const { return m_Extra; }

    // Word-source variants (ReadValue, ReadUInt8, ReadUInt16, ReadSigned are the base's).
    using CExpGolombDecoder::ReadSigned;
    using CExpGolombDecoder::ReadUInt16;
    using CExpGolombDecoder::ReadUInt8;
    using CExpGolombDecoder::ReadValue;
    bool ReadBit(uint64& word, uint32& pos, IWordSource& source, uint32& out) const;
    bool ReadBits(uint64& word, uint32& pos, IWordSource& source, uint32 n, uint32& out) const;
    bool ReadCoordinate(uint64& word, uint32& pos, IWordSource& source, uint32& out) const;
    bool ReadByte(uint64& word, uint32& pos, IWordSource& source, uint8& out) const;
    bool ReadVarint(uint64& word, uint32& pos, IWordSource& source, uint32& out) const;
    bool ReadVarint16(uint64& word, uint32& pos, IWordSource& source, uint16& out) const;
    bool ReadSignedVarint(uint64& word, uint32& pos, IWordSource& source, bool isSigned,
                          int32& out) const;

private:
    bool ReadVarintSlow(const TBitSpan& s, uint64& pos, uint32& out) const;
    template <class C> bool Coordinate(C& c, uint32& out) const;
    template <class C> bool Varint(C& c, uint32& out) const;

    uint8 m_WidthA = 0;
    uint8 m_WidthB = 0;
    uint8 m_Extra = 0;
};

class CAreasDecoder_PFor : public zp::zpAlloc
{
public:
    virtual ~CAreasDecoder_PFor() = default;

    // True when S is non-zero and 1 <= W <= 64.
    bool SetParams(uint8 width, uint32 blockSize);
    // exceptions: at least S values (length in bytes); not owned. Reads the first block header.
    bool Start(const TBitSpan& stream, uint64* exceptions, uint32 exceptionsLength);
    // The next value; all ones when a block header is invalid or the stream ended.
    uint64 NextValue();
    // Values as groups of W bits: bits 0 to W - 2 payload, bit W - 1 = more follows. Stops with
    // all ones (and marks the stream as failed) at an invalid header or after 64 payload bits.
    uint64 ReadVarint();
    int32 ReadSigned(int32 base);
    zp::WgsPoint ReadPoint(const zp::WgsPoint& base);
    uint32 GetBytesUsed() const;
    bool Failed() const { return m_Failed; }
    // n (at most 32) raw bits from the stream between values: they precede a block header that
    // is not read yet. False (and the stream failed) at its end.
    bool ReadRawBits(uint32 n, uint32& out);

private:
    bool ReadHeader();

    uint32 m_BlockSize = 0;
    uint8 m_Width = 0;
    uint8 m_IndexWidth = 0;
    uint8 m_WidthFieldWidth = 0;
    TBitSpan m_Stream;
    uint64 m_BitPos = 0;
    uint8 m_BaseWidth = 0;
    uint8 m_MaxWidth = 0;
    uint32 m_Index = 0;
    uint64* m_pExceptions = nullptr;
    bool m_Failed = false;
};

struct THuffmanTable : public zp::zpAlloc
{
    zp::vector<uint16> m_Entries;
    uint16 m_Internal = 0; // a
    uint16 m_Leaves = 0;   // b

    // Stored form: uint16 a, uint16 b, then 2a + b uint16 entries. False when shorter or out of
    // memory.
    bool Load(const uint8* data, uint64 size);
    // Walks from node 0 reading bits; false at the limit or on an entry that leaves the table.
    // Looks up the first kLookupBits bits at once; the same symbols, positions and failures as
    // DecodeByBits.
    bool Decode(const TBitSpan& s, uint64& pos, uint16& symbol) const;
    // The walk one bit at a time from node 0 (the reference the lookup is built from).
    bool DecodeByBits(const TBitSpan& s, uint64& pos, uint16& symbol) const
    {
        return WalkFrom(0, s, pos, symbol);
    }

    // Bits the lookup resolves at once.
    static constexpr uint32 kLookupBits = 12;

private:
    bool WalkFrom(uint32 node, const TBitSpan& s, uint64& pos, uint16& symbol) const;
    bool BuildLookup();

    // Per value of the next kLookupBits bits (first bit in bit 0): kLeaf | bits used << 16 |
    // symbol, kInner | the inner node reached after all of them, or 0 where the walk fails
    // (the bit walk then reports it). Empty when the table has no inner node.
    static constexpr uint32 kLeaf = 1u << 31;
    static constexpr uint32 kInner = 1u << 30;
    zp::vector<uint32> m_Lookup;
};

} // namespace DBReader
