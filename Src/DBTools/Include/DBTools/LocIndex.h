#pragma once

// The map side of the offline location index: result entries and their order, the decoder of
// Huffman-coded location names, and the bounded reads of the base and split tables.
//
// Every read goes through CDBReader::ReadMapData of the map's region, which clips it to its
// table; the decoders below never read past the bytes they were given.

#include "DBReader/Decoders.h"
#include "DBReader/MapDBReader.h"

#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace DBTools {

using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::uint8;

// One search result: a main-table range and how it matched.
struct TLocIndexEntry
{
    uint64 start = ~0ull; // first byte of the entry's data in the main table
    uint64 end = ~0ull;   // one past its last byte (split prefix ranges: the last byte)
    uint32 table = 0xFFFFFFFFu;
    uint32 score = 0;    // 0xFFFFFFFF for exact and prefix searches; fuzzy: hit count
    uint8 quality = 0;   // percent
    uint8 fullMatch = 0; // the name equals the whole text
    uint8 dotName = 0;   // the name or key starts with '.'
    uint8 reserved = 0;
    int32 codes[11][2] = {{-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0},
                          {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}, {-1, 0}};
};

// One record of a fuzzy code index: a bigram code (next << 16 | previous UTF-16 unit) and the
// offset of its posting list. An index is its records ascending by code (unsigned) and one
// closing record whose offset ends the last list.
struct TFuzzyCode
{
    uint32 offset = 0;
    uint32 code = 0;
};

// The fuzzy codes of a word and their multiplicities, ascending by code.
using TFuzzyCodes = zp::map<uint32, uint32>;

// One fuzzy candidate: plain form {main offset, entry byte count, 0, 0, hits}; split form
// {entry number, 0, the code that listed it, the code's character position, hits}.
struct TFuzzyCandidate
{
    uint64 m_ullKey = 0;
    uint32 m_uiValue = 0;
    uint32 m_uiCode = 0;
    uint8 m_ucValue = 0;
    uint32 m_uiHits = 0;
};

// The order of exact and prefix results: whole-name matches first, then the larger score, the
// longer range, the larger table, the smaller start.
bool LocIndexEntryBefore(const TLocIndexEntry& a, const TLocIndexEntry& b);
// Sorts with LocIndexEntryBefore (introsort).
void SortLocIndexEntries(zp::vector<TLocIndexEntry>& entries);

// Decodes a Huffman-coded location name of size bytes into out (UTF-8, 0-terminated, at most
// outSize bytes with the 0): each symbol gives two bytes, the first in its low byte, until a 0
// byte. Returns the bytes consumed ((bits - 1) / 8 + 1, as 8 bits), or -1 when the code runs
// past size, leaves the table or the name does not fit.
int32 DecodeLocationName(const DBReader::THuffmanTable& table, const uint8* coded, uint32 size,
                         char* out, uint32 outSize);

// The same decoding a symbol at a time, for comparisons that stop at the first difference.
class CLocationNameDecoder
{
public:
    CLocationNameDecoder(const DBReader::THuffmanTable& table, const uint8* coded, uint32 size,
                         char* out, uint32 outSize)
        : m_Table(table), m_Span(coded, size), m_pOut(out), m_OutSize(outSize)
    {
    }
    // Decodes until more than index bytes are out or the name has ended. The byte at index (0
    // past the end), or -1 when the code is damaged.
    int32 At(uint32 index);
    // Decodes the rest: the bytes consumed as DecodeLocationName returns them, or -1.
    int32 Finish();

private:
    bool Step();

    const DBReader::THuffmanTable& m_Table;
    DBReader::TBitSpan m_Span;
    char* m_pOut;
    uint32 m_OutSize;
    uint64 m_Pos = 0;
    uint32 m_Count = 0;
    bool m_Ended = false;
};

// LEB128 varints over a bounded span: false (nothing consumed) when the span ends inside one or
// it runs past 10 bytes (64 bits) or 5 bytes (32 bits, the low 32 bits kept).
bool ReadVarint64(const uint8*& cursor, const uint8* end, uint64& out);
bool ReadVarint32(const uint8*& cursor, const uint8* end, uint32& out);

// The read state of one split-table search: one buffer grows to the largest window asked for and
// is reused. Per search, on the searching thread.
class CLocIndexReads
{
public:
    CLocIndexReads(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& access,
                   uint32 mapId, uint64 baseOffset)
        : m_Reader(reader), m_Access(access), m_Buffer(reader), m_MapId(mapId),
          m_BaseOffset(baseOffset)
    {
    }

    // size bytes of the base table (kind 7) at baseOffset + relative into the buffer; the
    // cursor at its first byte. A read of fewer bytes (the table's end) leaves the window's
    // end there. False with a log line when the buffer cannot grow or nothing is read.
    bool ReadBaseTableBytes(uint32 size, uint64 relative);
    // A (u32, u64) pair at relative, then the 64-bit varint at recordOffsets[recordIndex + 1] +
    // the pair's u64. True when that value is not 0; u32Value, u64Value keep the last values.
    bool ReadIndirectValue(uint64 relative);

    const uint8* Cursor() const { return m_pCursor; }
    const uint8* End() const { return m_pEnd; }
    void Advance(const uint8* cursor) { m_pCursor = cursor; }
    uint64 Capacity() const { return m_Capacity; }

    uint32 u32Value = 0;
    uint64 u64Value = 0;
    zp::vector<uint64> recordOffsets;
    uint32 recordIndex = 0;

private:
    DBReader::CDBReader& m_Reader;
    const DBReader::TReaderCustomization& m_Access;
    DBReader::TReadBuffer m_Buffer;
    uint32 m_MapId;
    uint64 m_BaseOffset;
    uint64 m_Capacity = 0;
    const uint8* m_pCursor = nullptr;
    const uint8* m_pEnd = nullptr;
};

} // namespace DBTools
