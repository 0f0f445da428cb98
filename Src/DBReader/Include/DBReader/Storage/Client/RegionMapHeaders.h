#pragma once

// The map header of a region map (its section 4) parsed into one map table entry: where the
// six part tables and the three tails lie, relative to the start of the map header.
//
//   format 3: N | N sizes of tables 1, 2, 3, 4 | N part values | N sizes of table 5 |
//             N uint64 sizes of table 6 | tail 1 size, tail value | tail 2 size (uint64 with
//             wide tails, else uint32) | value | 9 values | uint8 A, uint8 B
//   format 2: as 3 without tables 3, 4 and A, B; only the first 9 parts get an entry slot
//   format 1: one part: table 5 size | uint64 table 6 size | uint32 tail 2 size | value |
//             8 values (52 bytes)
//
// The tables follow the header in the order 1, 2, 3, 4, 5, 6, tail 1, tail 2, tail 3. Running
// offsets are 32-bit (uint64 sizes add their low halves); the uint64 totals keep all bits.

#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {
class Stream;
}

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::uint8;

constexpr uint32 kMaxMapParts = 60;

struct TMapPartTable
{
    uint32 m_PartOffset[kMaxMapParts]; // from the table start
    uint32 m_PartSize[kMaxMapParts];
    uint32 m_Start; // from the map header
    uint32 m_Total;
};

struct TMapPartTable64
{
    uint32 m_PartOffset[kMaxMapParts];
    uint64 m_PartSize[kMaxMapParts];
    uint32 m_Start;
    uint64 m_Total;
};

struct TMapEntry
{
    uint32 m_Region;
    uint32 m_Parts;
    TMapPartTable m_Tables[5]; // tables 1 to 5
    TMapPartTable64 m_Table6;
    uint32 m_PartValues[kMaxMapParts];
    uint32 m_Tail1Start;
    uint32 m_Tail1Size;
    uint32 m_Tail1Value;
    uint32 m_Tail2Start;
    uint64 m_Tail2Size;
    uint32 m_Tail3Start;
    uint32 m_Value;
    uint32 m_Values[9]; // 8 in format 1
    int32 m_MinX, m_MinY, m_MaxX, m_MaxY;
    uint8 m_ValueA;
    uint8 m_ValueB;
};

// One map table entry and the region's covered countries.
struct TMapHeaderEntry : public zp::zpAlloc
{
    TMapEntry m_Entry = {};
    zp::vector<uint16> m_Countries;
};

// Parses a map header in format 1, 2 or 3 from the stream's position into entry (which the
// caller zeroed). False on a short read, an unknown format or N above kMaxMapParts.
bool ParseMapHeader(zp::Stream& stream, int32 format, bool wideTail2, TMapEntry& entry);
// The length of a format 2 or 3 header of N parts.
uint32 MapHeaderLength(int32 format, uint32 parts, bool wideTail2);

} // namespace DBReader
