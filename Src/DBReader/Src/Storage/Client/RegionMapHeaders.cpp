// Parsing region map headers.

#include "DBReader/Storage/Client/RegionMapHeaders.h"

#include "Platform/IO/Stream.h"

namespace DBReader {

uint32 MapHeaderLength(int32 format, uint32 parts, bool wideTail2)
{
    uint32 wide = wideTail2 ? 4 : 0;
    if (format == 3)
        return 32 * parts + 58 + wide;
    if (format == 2)
        return 24 * parts + 56 + wide;
    return 52;
}

namespace {

// Reads the parts of one table: the first kept get a slot, the rest only count.
template <class TTable, class TSize>
bool ReadTable(zp::Stream& s, uint32 parts, uint32 kept, uint32& start, TTable& table)
{
    table.m_Start = start;
    table.m_Total = 0;
    uint32 running = 0;
    for (uint32 i = 0; i < parts; ++i) {
        TSize size = 0;
        if (!s.Read(size))
            return false;
        if (i < kept) {
            table.m_PartOffset[i] = running;
            table.m_PartSize[i] = size;
        }
        running += static_cast<uint32>(size);
        table.m_Total += size;
        start += static_cast<uint32>(size);
    }
    for (uint32 i = parts < kept ? parts : kept; i < kMaxMapParts; ++i) {
        table.m_PartOffset[i] = running;
        table.m_PartSize[i] = 0;
    }
    return true;
}

bool ReadTails(zp::Stream& s, bool wideTail2, uint32 start, TMapEntry& e)
{
    e.m_Tail1Start = start;
    if (!s.Read(e.m_Tail1Size) || !s.Read(e.m_Tail1Value))
        return false;
    e.m_Tail2Start = e.m_Tail1Start + e.m_Tail1Size;
    if (wideTail2) {
        if (!s.Read(e.m_Tail2Size))
            return false;
    } else {
        uint32 size = 0;
        if (!s.Read(size))
            return false;
        e.m_Tail2Size = size;
    }
    e.m_Tail3Start = e.m_Tail2Start + static_cast<uint32>(e.m_Tail2Size);
    if (!s.Read(e.m_Value))
        return false;
    for (uint32& v : e.m_Values)
        if (!s.Read(v))
            return false;
    return true;
}

bool ParseFormat1(zp::Stream& s, TMapEntry& e)
{
    constexpr uint32 kLength = 52;
    e.m_Parts = 1;
    uint32 size5 = 0;
    uint64 size6 = 0;
    uint32 size2 = 0;
    if (!s.Read(size5) || !s.Read(size6) || !s.Read(size2) || !s.Read(e.m_Value))
        return false;
    for (uint32 i = 0; i < 8; ++i)
        if (!s.Read(e.m_Values[i]))
            return false;
    for (TMapPartTable& t : e.m_Tables)
        t.m_Start = kLength;
    e.m_Tail1Start = kLength;
    TMapPartTable& t5 = e.m_Tables[4];
    t5.m_PartSize[0] = size5;
    t5.m_Total = size5;
    for (uint32 i = 1; i < kMaxMapParts; ++i)
        t5.m_PartOffset[i] = size5;
    e.m_Table6.m_Start = kLength + size5;
    e.m_Table6.m_PartSize[0] = size6;
    e.m_Table6.m_Total = size6;
    for (uint32 i = 1; i < kMaxMapParts; ++i)
        e.m_Table6.m_PartOffset[i] = static_cast<uint32>(size6);
    e.m_Tail2Start = e.m_Table6.m_Start + static_cast<uint32>(size6);
    e.m_Tail2Size = size2;
    e.m_Tail3Start = e.m_Tail2Start + size2;
    return true;
}

} // namespace

bool ParseMapHeader(zp::Stream& s, int32 format, bool wideTail2, TMapEntry& e)
{
    if (format == 1)
        return ParseFormat1(s, e);
    if (format != 2 && format != 3)
        return false;
    uint32 n = 0;
    if (!s.Read(n) || n > kMaxMapParts)
        return false;
    e.m_Parts = n;
    uint32 kept = format == 3 ? kMaxMapParts : 9;
    uint32 start = MapHeaderLength(format, n, wideTail2);
    uint32 first4 = format == 3 ? 4 : 2;
    for (uint32 t = 0; t < first4; ++t)
        if (!ReadTable<TMapPartTable, uint32>(s, n, kept, start, e.m_Tables[t]))
            return false;
    if (format == 2) {
        // tables 3 and 4 are empty and start where table 2 ends
        for (uint32 t = 2; t < 4; ++t) {
            e.m_Tables[t].m_Start = start;
            uint32 ignored = start;
            if (!ReadTable<TMapPartTable, uint32>(s, 0, kept, ignored, e.m_Tables[t]))
                return false;
        }
    }
    for (uint32 i = 0; i < n; ++i) {
        uint32 v = 0;
        if (!s.Read(v))
            return false;
        if (i < kept)
            e.m_PartValues[i] = v;
    }
    if (!ReadTable<TMapPartTable, uint32>(s, n, kept, start, e.m_Tables[4]) ||
        !ReadTable<TMapPartTable64, uint64>(s, n, kept, start, e.m_Table6) ||
        !ReadTails(s, wideTail2, start, e))
        return false;
    if (format == 3 && (!s.Read(e.m_ValueA) || !s.Read(e.m_ValueB)))
        return false;
    return true;
}

} // namespace DBReader
