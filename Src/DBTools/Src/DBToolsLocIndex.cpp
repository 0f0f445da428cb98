// The location index: result order, name decoding, varints and the base-table search.

#include "DBTools/DBTools.h"

#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstring>

namespace DBTools {

namespace {

constexpr uint32 kNameBytes = 1024; // a decoded name with its terminator
constexpr uint32 kTextBytes = 1024; // a search text in UTF-8 with its terminator
constexpr uint32 kWindow = 64;      // the first read of a main entry: its length and most names

} // namespace

bool LocIndexEntryBefore(const TLocIndexEntry& a, const TLocIndexEntry& b)
{
    if (a.fullMatch != b.fullMatch)
        return a.fullMatch > b.fullMatch;
    if (a.score != b.score)
        return a.score > b.score;
    uint64 spanA = a.end - a.start;
    uint64 spanB = b.end - b.start;
    if (spanA != spanB)
        return spanA > spanB;
    if (a.table != b.table)
        return a.table > b.table;
    return a.start < b.start;
}

void SortLocIndexEntries(zp::vector<TLocIndexEntry>& entries)
{
    std::sort(entries.begin(), entries.end(), &LocIndexEntryBefore);
}

int32 DecodeLocationName(const DBReader::THuffmanTable& table, const uint8* coded, uint32 size,
                         char* out, uint32 outSize)
{
    DBReader::TBitSpan span(coded, size);
    uint64 pos = 0;
    uint32 n = 0;
    for (;;) {
        zp::uint16 symbol = 0;
        if (!table.Decode(span, pos, symbol))
            return -1;
        uint8 first = static_cast<uint8>(symbol & 0xFF);
        uint8 second = static_cast<uint8>(symbol >> 8);
        if (n + 2 > outSize)
            return -1;
        out[n++] = static_cast<char>(first);
        if (first == 0)
            break;
        out[n++] = static_cast<char>(second);
        if (second == 0)
            break;
    }
    return pos == 0 ? 0 : static_cast<uint8>((pos - 1) / 8 + 1);
}

bool CLocationNameDecoder::Step()
{
    zp::uint16 symbol = 0;
    if (m_Ended || !m_Table.Decode(m_Span, m_Pos, symbol) || m_Count + 2 > m_OutSize)
        return false;
    uint8 first = static_cast<uint8>(symbol & 0xFF);
    uint8 second = static_cast<uint8>(symbol >> 8);
    m_pOut[m_Count++] = static_cast<char>(first);
    if (first == 0) {
        m_Ended = true;
        return true;
    }
    m_pOut[m_Count++] = static_cast<char>(second);
    m_Ended = second == 0;
    return true;
}

int32 CLocationNameDecoder::At(uint32 index)
{
    while (index >= m_Count) {
        if (m_Ended)
            return 0;
        if (!Step())
            return -1;
    }
    return static_cast<uint8>(m_pOut[index]);
}

int32 CLocationNameDecoder::Finish()
{
    while (!m_Ended)
        if (!Step())
            return -1;
    return m_Pos == 0 ? 0 : static_cast<uint8>((m_Pos - 1) / 8 + 1);
}

bool ReadVarint64(const uint8*& cursor, const uint8* end, uint64& out)
{
    uint64 v = 0;
    const uint8* p = cursor;
    for (uint32 shift = 0; shift < 70; shift += 7) {
        if (p >= end)
            return false;
        uint8 b = *p++;
        if (shift < 64)
            v |= static_cast<uint64>(b & 0x7F) << shift;
        if (!(b & 0x80)) {
            out = v;
            cursor = p;
            return true;
        }
    }
    return false;
}

bool ReadVarint32(const uint8*& cursor, const uint8* end, uint32& out)
{
    uint64 v = 0;
    const uint8* p = cursor;
    const uint8* limit = end - p > 5 ? p + 5 : end;
    if (!ReadVarint64(p, limit, v))
        return false;
    out = static_cast<uint32>(v);
    cursor = p;
    return true;
}

bool CLocIndexReads::ReadBaseTableBytes(uint32 size, uint64 relative)
{
    static const char* const kFn = "CDBTools::SearchLocIndexTable_Split::ReadBaseTableBytes";
    if (m_Capacity < size) {
        if (!m_Buffer.Resize(size) || !m_Buffer.Get()) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Failed allocating buffer of size %d", "DBTools", kFn,
                   static_cast<int32>(size));
            return false;
        }
        m_Capacity = size;
    }
    uint64 at = m_BaseOffset + relative;
    int32 got = at > 0xFFFFFFFFull
                    ? 0
                    : m_Reader.ReadMapData(m_MapId, static_cast<uint32>(at), m_Buffer.Get(), size,
                                           DBReader::KMapDataLevelTable5, m_Access);
    if (got <= 0 || static_cast<uint32>(got) == 0xFFFFFFFFu) {
        ZP_LOG(zp::Log::Error,
               "<%s><%s> Failed reading base table record from map %d at offset %llu", "DBTools",
               kFn, static_cast<int32>(m_MapId), static_cast<unsigned long long>(at));
        return false;
    }
    // a read clipped at the table's end ends the window there: the varints never read past it
    m_pCursor = m_Buffer.Get();
    m_pEnd = m_pCursor + got;
    return true;
}

bool CLocIndexReads::ReadIndirectValue(uint64 relative)
{
    static const char* const kFn = "CDBTools::SearchLocIndexTable_Split::ReadIndirectValue";
    if (!ReadBaseTableBytes(13, relative))
        return false;
    const uint8* p = m_pCursor;
    if (!ReadVarint32(p, m_pEnd, u32Value) || !ReadVarint64(p, m_pEnd, u64Value)) {
        // a pair longer than the 13-byte window (or cut by the table's end)
        ZP_LOG(zp::Log::Error,
               "<%s><%s> Failed reading base table record from map %d at offset %llu", "DBTools",
               kFn, static_cast<int32>(m_MapId),
               static_cast<unsigned long long>(m_BaseOffset + relative));
        return false;
    }
    m_pCursor = p;
    if (static_cast<uint64>(recordIndex) + 1 >= recordOffsets.size())
        return false; // no next record to be relative to
    uint64 next = recordOffsets[recordIndex + 1];
    if (next + u64Value < next || !ReadBaseTableBytes(10, next + u64Value))
        return false;
    p = m_pCursor;
    if (!ReadVarint64(p, m_pEnd, u64Value))
        return false;
    m_pCursor = p;
    return u64Value != 0;
}

// --- the base table ---

bool CDBTools::FillMainEntryInfo(uint64 index, uint32 mapDataId, uint32 table, const char* text,
                                 int32 mode, int32& comparison, zp::vector<TLocIndexEntry>& out)
{
    const char* const kFn = "CDBTools::FillMainEntryInfo";
    comparison = -1;
    if (!m_Reader || table >= DBReader::kMaxMapParts || mapDataId >= m_Reader->GetMapHeaderCount())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapDataId);
    const DBReader::THuffmanTable* huffman = m_Reader->GetLocationHuffman();
    const DBReader::CMapBaseValues* values = m_Reader->GetBaseValues();
    const uint64 baseOffset = e.m_Tables[4].m_PartOffset[table];
    const uint64 baseSize = e.m_Tables[4].m_PartSize[table];
    const uint64 mainOffset = e.m_Table6.m_PartOffset[table];
    const uint64 mainSize = e.m_Table6.m_PartSize[table];
    auto fail = [kFn]() {
        ZP_LOG(zp::Log::Error, "<%s><%s> Failed reading base table record", "DBTools", kFn);
        return false;
    };
    auto read = [&](uint64 offset, void* buffer, uint32 size, DBReader::TMapDataTypes type) {
        if (offset > 0xFFFFFFFFull)
            return int32(0);
        return m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(offset), buffer, size, type,
                                     m_Customization);
    };
    if (!huffman || !values || (index + 1) * 8 > baseSize)
        return fail();
    // the entry's offset and, when there is one, the next entry's (its range end) in one read
    const bool hasNext = (index + 2) * 8 <= baseSize;
    uint8 words[16];
    const int32 wordBytes = hasNext ? 16 : 8;
    if (read(baseOffset + index * 8, words, wordBytes, DBReader::KMapDataLevelTable5) != wordBytes)
        return fail();
    auto word = [&words](int k) {
        uint64 v = 0;
        for (int i = 7; i >= 0; --i)
            v = v << 8 | words[8 * k + i];
        return v;
    };
    const uint64 o = word(0);
    TLocIndexEntry entry;
    entry.start = o;
    // the length and the name in one read of a window that holds most names
    uint8 coded[kNameBytes];
    uint64 length = values->m_MainEntrySize;
    const bool prefixed = values->SupportsFeature(4);
    uint32 head = 0;
    int32 got = read(mainOffset + o, coded, kWindow, DBReader::KMapDataLevelTable6);
    if (got <= 0)
        return fail();
    if (prefixed) {
        const uint8* p = coded;
        uint32 l = 0;
        if (!ReadVarint32(p, coded + got, l))
            return fail();
        length = l;
        head = static_cast<uint32>(p - coded);
        entry.start += head;
    }
    if (length == 0 || length > sizeof(coded) - head || entry.start + length > mainSize)
        return fail();
    if (head + length > static_cast<uint64>(got) &&
        read(mainOffset + entry.start, coded + head, static_cast<uint32>(length),
             DBReader::KMapDataLevelTable6) != static_cast<int32>(length))
        return fail();
    char name[kNameBytes];
    CLocationNameDecoder decoder(*huffman, coded + head, static_cast<uint32>(length), name,
                                 sizeof(name));
    // compare as strcmp / strncmp do, decoding only as far as the first difference
    const size_t textLength = std::strlen(text);
    const size_t n =
        mode == 1 ? textLength + 1 : std::min<size_t>(textLength, values->m_MainEntrySize);
    int32 cmp = 0;
    for (size_t i = 0; i < n && cmp == 0; ++i) {
        int32 c = decoder.At(static_cast<uint32>(i));
        if (c < 0)
            return fail();
        cmp = static_cast<int32>(static_cast<uint8>(text[i])) - c;
        if (c == 0 && cmp == 0)
            break; // both ended
    }
    comparison = cmp < 0 ? -1 : cmp > 0 ? 1 : 0;
    if (comparison != 0)
        return true;
    int32 used = decoder.Finish();
    if (used < 0)
        return fail();
    entry.fullMatch = mode == 1 || std::strcmp(text, name) == 0 ? 1 : 0;
    entry.start += static_cast<uint8>(used);
    entry.dotName = name[0] == '.' ? 1 : 0;
    entry.end = hasNext ? word(1) : mainSize;
    entry.table = table;
    entry.quality = 100;
    entry.score = 0xFFFFFFFFu;
    return out.push_back(entry);
}

bool CDBTools::SearchLocIndexTable(uint32 mapId, uint32 table, const zp::StringW& text,
                                   zp::vector<TLocIndexEntry>& out, int32 mode)
{
    static const char* const kFn = "CDBTools::SearchLocIndexTable";
    if (!m_Reader || table >= DBReader::kMaxMapParts || mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    uint64 n = e.m_Tables[4].m_PartSize[table] / 8;
    if (text.GetLength() == 0 || n == 0)
        return true;
    char utf8[kTextBytes];
    if (zp::Utf16ToUtf8(text.GetPtr(), static_cast<int32>(text.GetLength()), utf8,
                        static_cast<int32>(sizeof(utf8) - 1), true) <= 0)
        return false;
    // The storage lock (re-entrant) held across every probe: each read below then re-enters it
    // without an atomic round trip. These reads never hand the lock to a tile-access callback.
    DBReader::TStorageLock storage(*m_Reader);
    int64 lo = 0;
    int64 hi = static_cast<int64>(n) - 1;
    while (lo <= hi) {
        int64 mid = (lo + hi) / 2;
        int32 cmp = -1;
        if (!FillMainEntryInfo(static_cast<uint64>(mid), mapId, table, utf8, mode, cmp, out)) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Failed reading base table record(%i)", "DBTools", kFn,
                   static_cast<int32>(mid));
            return false;
        }
        if (cmp < 0) {
            hi = mid - 1;
            continue;
        }
        if (cmp > 0) {
            lo = mid + 1;
            continue;
        }
        // the equal names lie next to mid, within [lo, hi]
        if (lo < hi)
            out.reserve(out.size() + static_cast<uint32>(hi - lo));
        for (int32 dir = -1; dir <= 1; dir += 2) {
            for (int64 i = mid + dir; i >= lo && i <= hi; i += dir) {
                if (!FillMainEntryInfo(static_cast<uint64>(i), mapId, table, utf8, mode, cmp,
                                       out)) {
                    ZP_LOG(zp::Log::Error, "<%s><%s> Failed reading base table record(%i)",
                           "DBTools", kFn, static_cast<int32>(i));
                    return false;
                }
                if (cmp != 0)
                    break;
            }
        }
        break;
    }
    storage.Unlock();
    SortLocIndexEntries(out);
    return true;
}

bool CDBTools::FillPlaceEntryInfo(uint64 index, uint32 mapId, uint32 table, uint64& offset,
                                  uint64& length)
{
    const char* const kFn = "CDBTools::FillPlaceEntryInfo";
    if (!m_Reader || table >= DBReader::kMaxMapParts || mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    const uint64 baseOffset = e.m_Tables[4].m_PartOffset[table];
    const uint64 baseSize = e.m_Tables[4].m_PartSize[table];
    const uint64 mainOffset = e.m_Table6.m_PartOffset[table];
    const uint64 mainSize = e.m_Table6.m_PartSize[table];
    auto fail = [kFn]() {
        ZP_LOG(zp::Log::Error, "<%s><%s> Failed reading base table record", "DBTools", kFn);
        return false;
    };
    auto word = [&](uint64 i, uint64& v) {
        uint8 b[8];
        uint64 at = baseOffset + i * 8;
        if ((i + 1) * 8 > baseSize || at > 0xFFFFFFFFull ||
            m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(at), b, 8,
                                  DBReader::KMapDataLevelTable5, m_Customization) != 8)
            return false;
        v = 0;
        for (int k = 7; k >= 0; --k)
            v = v << 8 | b[k];
        return true;
    };
    uint64 o = 0;
    if (!word(index, o) || mainOffset + o > 0xFFFFFFFFull)
        return fail();
    uint8 head[5];
    int32 got = m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(mainOffset + o), head, 5,
                                      DBReader::KMapDataLevelTable6, m_Customization);
    const uint8* p = head;
    uint32 l = 0;
    if (got <= 0 || !ReadVarint32(p, head + got, l))
        return fail();
    offset = o + static_cast<uint64>(p - head) + l;
    uint64 next = mainSize;
    if ((index + 2) * 8 <= baseSize && !word(index + 1, next))
        return fail();
    if (next < offset)
        return fail();
    length = next - offset;
    return true;
}

} // namespace DBTools
