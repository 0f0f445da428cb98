// The fuzzy location search: candidates by shared bigrams, scored by a bounded edit distance
// (insertion and deletion 1, replacement 2, swap of neighbours 1), score = (length - distance)
// x 100 / length of the text.

#include "DBTools/DBTools.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstring>

namespace DBTools {

namespace {

constexpr uint32 kWorkBytes = 1536;
constexpr uint32 kNameBytes = 1024;
constexpr uint32 kCharacters = 512; // a split candidate's characters
// Bounds of what a map's header may make a search allocate: the hit counters of a table's main
// entries (each entry holds at least a length byte and a name byte, so no more than half its main
// table's bytes) and the code index.
constexpr uint32 kMaxEntries = 1u << 24;
constexpr uint32 kMaxCodeIndexBytes = 16u << 20;

// The main-entry count of a table when it is plausible, else 0xFFFFFFFF.
uint32 EntryCount(const DBReader::TMapEntry& e, uint32 table)
{
    uint32 n = e.m_PartValues[table];
    return n > kMaxEntries || n > e.m_Table6.m_PartSize[table] / 2 ? 0xFFFFFFFFu : n;
}

// Rows of the distance over a first word of n units: 3 (n + 1) cells.
bool RowsFit(uint32 n)
{
    return 3ull * (n + 1) * sizeof(uint32) <= kWorkBytes;
}

// The bounded edit distance of two words; bound + 1 once a whole row exceeds the bound, 255
// for an empty word. work: kWorkBytes.
uint8 EditDistance(const zp::wchar16* a, uint32 n, const zp::wchar16* b, uint32 m, uint8 bound,
                   uint8* work)
{
    if (n == 0 || m == 0)
        return 255;
    uint32 i = 0;
    while (i < n && i < m && a[i] == b[i] && a[i] != 0)
        ++i;
    a += i;
    b += i;
    n -= i;
    m -= i;
    while (n > 0 && m > 0 && a[n - 1] == b[m - 1]) {
        --n;
        --m;
    }
    if (n == 0 || m == 0)
        return static_cast<uint8>(std::min<uint32>(std::max(n, m), 255));
    if (!RowsFit(n)) {
        if (!RowsFit(m))
            return static_cast<uint8>(bound + 1u); // both too long for the rows: beyond reach
        std::swap(a, b);
        std::swap(n, m);
    }
    uint32* rows = reinterpret_cast<uint32*>(work);
    uint32* before = rows;           // row i - 2
    uint32* previous = rows + n + 1; // row i - 1
    uint32* current = rows + 2 * (n + 1);
    for (uint32 j = 0; j <= n; ++j)
        previous[j] = j;
    for (uint32 r = 1; r <= m; ++r) {
        current[0] = r;
        uint32 smallest = current[0];
        for (uint32 j = 1; j <= n; ++j) {
            uint32 v = std::min(previous[j] + 1, current[j - 1] + 1);
            v = std::min(v, previous[j - 1] + (a[j - 1] == b[r - 1] ? 0u : 2u));
            if (r > 1 && j > 1 && a[j - 1] == b[r - 2] && a[j - 2] == b[r - 1])
                v = std::min(v, before[j - 2] + 1);
            current[j] = v;
            smallest = std::min(smallest, v);
        }
        if (smallest > bound)
            return static_cast<uint8>(bound + 1u);
        uint32* t = before;
        before = previous;
        previous = current;
        current = t;
    }
    return static_cast<uint8>(previous[n]);
}

bool ReadU64(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& access,
             uint32 region, uint64 at, DBReader::TMapDataTypes type, uint64& out)
{
    uint8 b[8];
    if (at > 0xFFFFFFFFull ||
        reader.ReadMapData(region, static_cast<uint32>(at), b, 8, type, access) != 8)
        return false;
    out = 0;
    for (int i = 7; i >= 0; --i)
        out = out << 8 | b[i];
    return true;
}

// Ordering and cut of a fuzzy search's results: one entry per start (a non-fuzzy one kept),
// exact first, non-fuzzy before fuzzy, then the higher score, the longer range, the smaller
// start; fuzzy entries from the first one scoring below cut go.
void OrderFuzzyResults(zp::vector<TLocIndexEntry>& out, uint8 cut)
{
    std::sort(out.begin(), out.end(), [](const TLocIndexEntry& a, const TLocIndexEntry& b) {
        if (a.start != b.start)
            return a.start < b.start;
        return a.score == 0xFFFFFFFFu && b.score != 0xFFFFFFFFu;
    });
    uint32 kept = 0;
    for (uint32 i = 0; i < out.size(); ++i) {
        if (kept > 0 && out[kept - 1].start == out[i].start) {
            if (out[kept - 1].score != 0xFFFFFFFFu)
                out[kept - 1] = out[i]; // the first of the two goes
            continue;
        }
        out[kept++] = out[i];
    }
    out.resize(kept);
    std::sort(out.begin(), out.end(), [](const TLocIndexEntry& a, const TLocIndexEntry& b) {
        if (a.fullMatch != b.fullMatch)
            return a.fullMatch > b.fullMatch;
        bool plainA = a.score == 0xFFFFFFFFu, plainB = b.score == 0xFFFFFFFFu;
        if (plainA != plainB)
            return plainA;
        if (a.quality != b.quality)
            return a.quality > b.quality;
        if (a.end - a.start != b.end - b.start)
            return a.end - a.start > b.end - b.start;
        return a.start < b.start;
    });
    for (uint32 i = 0; i < out.size(); ++i) {
        if (out[i].score != 0xFFFFFFFFu && out[i].quality < cut) {
            out.resize(i);
            break;
        }
    }
}

// Threshold and distance bound of a text of length units.
uint32 Threshold(uint32 length, double ratio)
{
    return zp::DoubleToIntRound<uint32>((length + 1) * ratio);
}
uint8 DistanceBound(uint32 length, double ratio, uint8 maxDistance)
{
    uint32 m = zp::DoubleToIntRound<uint32>(length * ratio);
    m = std::min<uint32>(m, maxDistance);
    return static_cast<uint8>(std::min<uint32>(m, length - 1));
}

} // namespace

bool CDBTools::ReadFuzzyCodeIndex(uint32 mapId, uint32 table, zp::vector<TFuzzyCode>& out)
{
    out.clear();
    if (!m_Reader || table >= DBReader::kMaxMapParts || mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    uint32 size = e.m_Tables[0].m_PartSize[table];
    if (size == 0 || size % 8 != 0 || size > kMaxCodeIndexBytes)
        return size == 0;
    zp::vector<uint8> bytes;
    if (!bytes.resize(size) ||
        m_Reader->ReadMapData(e.m_Region, e.m_Tables[0].m_PartOffset[table], bytes.begin(), size,
                              DBReader::KMapDataLevelTable1,
                              m_Customization) != static_cast<int32>(size) ||
        !out.resize(size / 8))
        return false;
    for (uint32 i = 0; i < size / 8; ++i) {
        const uint8* p = &bytes[8 * i];
        out[i].offset = uint32(p[0]) | uint32(p[1]) << 8 | uint32(p[2]) << 16 | uint32(p[3]) << 24;
        out[i].code = uint32(p[4]) | uint32(p[5]) << 8 | uint32(p[6]) << 16 | uint32(p[7]) << 24;
    }
    return true;
}

bool CDBTools::FillMainEntryInfo_Fuzzy(const TFuzzyCandidate& candidate, uint32 mapId, uint32 table,
                                       const zp::wchar16* text, uint32 length, uint8 bound,
                                       uint8* work, zp::vector<TLocIndexEntry>& out)
{
    static const char* const kFn = "CDBTools::FillMainEntryInfo_Fuzzy";
    if (!m_Reader || mapId >= m_Reader->GetMapHeaderCount() || !m_Reader->GetLocationHuffman())
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    const uint64 mainOffset = e.m_Table6.m_PartOffset[table];
    uint8 head[5];
    uint64 at = mainOffset + candidate.m_ullKey;
    int32 got = at > 0xFFFFFFFFull
                    ? 0
                    : m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(at), head, 5,
                                            DBReader::KMapDataLevelTable6, m_Customization);
    const uint8* p = head;
    uint32 l = 0;
    uint8 coded[kNameBytes];
    char name[kNameBytes];
    if (got <= 0 || !ReadVarint32(p, head + got, l) || l == 0 || l > sizeof(coded) ||
        at + static_cast<uint64>(p - head) > 0xFFFFFFFFull ||
        m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(at + (p - head)), coded, l,
                              DBReader::KMapDataLevelTable6,
                              m_Customization) != static_cast<int32>(l)) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Failed reading base table record", "DBTools", kFn);
        return false;
    }
    uint64 start = candidate.m_ullKey + static_cast<uint64>(p - head);
    int32 used = DecodeLocationName(*m_Reader->GetLocationHuffman(), coded, l, name, sizeof(name));
    if (used < 0 || static_cast<uint8>(used) != static_cast<uint8>(l))
        return false;
    zp::wchar16 wide[kNameBytes + 1];
    int32 units =
        zp::Utf8ToUtf16(name, static_cast<int32>(std::strlen(name)), wide, kNameBytes, true);
    if (units < 0)
        return false;
    uint8 d = EditDistance(wide, static_cast<uint32>(units), text, length, bound, work);
    if (d > bound)
        return true;
    TLocIndexEntry entry;
    entry.quality = static_cast<uint8>((length - d) * 100 / length);
    entry.start = start + l;
    entry.end = candidate.m_ullKey + candidate.m_uiValue;
    entry.score = candidate.m_uiHits;
    entry.dotName = name[0] == '.' ? 1 : 0;
    entry.fullMatch = 0;
    entry.table = table;
    return out.push_back(entry);
}

bool CDBTools::SearchLocIndexTable_Fuzzy(uint32 mapId, uint32 table, const zp::StringW& text,
                                         zp::vector<TLocIndexEntry>& out,
                                         const zp::vector<TFuzzyCode>& codeIndex,
                                         zp::vector<uint32>& counters,
                                         zp::vector<TFuzzyCandidate>& candidates, double ratio,
                                         uint8 maxDistance)
{
    const uint32 length = text.GetLength();
    if (!m_Reader || codeIndex.size() < 2 || length <= 1 || table >= DBReader::kMaxMapParts ||
        mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const uint32 n = codeIndex.size() - 1; // the closing record ends the last list
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    const uint32 entries = EntryCount(e, table);
    const uint32 threshold = Threshold(length, ratio);
    if (entries == 0xFFFFFFFFu || !counters.resize(entries + 1ull))
        return false;
    std::fill(counters.begin(), counters.end(), 0u);
    TFuzzyCodes codes;
    uint32 count = 0;
    if (!FormFuzzyCodesMap(text.GetPtr(), length, codes, count))
        return false;
    DBReader::TReadBuffer buffer(*m_Reader);
    uint8* records = nullptr;
    uint8* exceptions = nullptr;
    if (!AllocateFuzzyMainBuffer(codes, n, codeIndex.begin(), buffer, records, exceptions) ||
        !HasEnoughFuzzyCodes(codes, n, codeIndex.begin(), threshold))
        return true;
    uint32 remaining = count;
    if (!CollectFuzzyCandidates_ByFrequency(codes, mapId, table, codeIndex.begin(), n, records,
                                            counters, entries, remaining, threshold) ||
        !candidates.reserve(candidates.size() + remaining) ||
        !CollectFuzzyCandidates_BySelection(codes, mapId, table, codeIndex.begin(), n, records,
                                            counters, candidates))
        return false;
    if (!out.reserve(out.size() + candidates.size()))
        return false;
    const uint8 bound = DistanceBound(length, ratio, maxDistance);
    alignas(uint32) uint8 work[kWorkBytes];
    for (const TFuzzyCandidate& c : candidates) {
        if (c.m_uiHits >= threshold &&
            !FillMainEntryInfo_Fuzzy(c, mapId, table, text.GetPtr(), length, bound, work, out))
            return false;
    }
    OrderFuzzyResults(out, 75);
    candidates.clear();
    return true;
}

bool CDBTools::FillMainEntryInfo_Fuzzy_Split(uint64 entry, uint32 hits, uint32 mapId, uint32 table,
                                             const zp::wchar16* characters, const zp::wchar16* text,
                                             uint32 length, uint8 bound, uint8* work,
                                             zp::vector<TLocIndexEntry>& out)
{
    static const char* const kFn = "CDBTools::FillMainEntryInfo_Fuzzy_Split";
    if (!m_Reader || mapId >= m_Reader->GetMapHeaderCount() || entry == 0)
        return false;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    uint32 j = 0;
    while (j < length && j < kCharacters - 1 && characters[j] != 0)
        ++j;
    uint8 d = EditDistance(characters, j, text, length, bound, work);
    if (d > bound)
        return true;
    if (j == length && characters[j] != 0) {
        // the candidate goes on beyond the text: measure it at the name's own length
        uint8 k = 0;
        uint64 at = static_cast<uint64>(e.m_Tables[3].m_PartOffset[table]) + entry - 1;
        if (at > 0xFFFFFFFFull ||
            m_Reader->ReadMapData(e.m_Region, static_cast<uint32>(at), &k, 1,
                                  DBReader::KMapDataLevelTable4, m_Customization) != 1) {
            ZP_LOG(zp::Log::Error,
                   "<%s><%s> FillMainEntryInfo_Fuzzy: Failed reading the fuzzy main table offset "
                   "-> map ID: %u, offset %u",
                   "DBTools", kFn, mapId, static_cast<uint32>(entry));
            return false;
        }
        d = EditDistance(characters, k, text, length, bound, work);
    }
    if (d > bound)
        return true;
    uint32 score = (length - d) * 100 / length;
    if (score <= 75)
        return true;
    TLocIndexEntry result;
    uint64 at = static_cast<uint64>(e.m_Tables[2].m_PartOffset[table]) + entry * 8 - 8;
    if (!ReadU64(*m_Reader, m_Customization, e.m_Region, at, DBReader::KMapDataLevelTable3,
                 result.start)) {
        ZP_LOG(zp::Log::Error,
               "<%s><%s> FillMainEntryInfo_Fuzzy: Failed reading the fuzzy main table offset -> "
               "map ID: %u, offset %u",
               "DBTools", kFn, mapId, static_cast<uint32>(entry));
        return false;
    }
    result.end = result.start;
    result.score = hits;
    result.quality = static_cast<uint8>(score);
    result.dotName = characters[0] == '.' ? 1 : 0;
    result.fullMatch = 0;
    result.table = table;
    return out.push_back(result);
}

bool CDBTools::SearchLocIndexTable_Fuzzy_Split(uint32 mapId, bool bitPacked, uint32 table,
                                               const zp::StringW& text,
                                               zp::vector<TLocIndexEntry>& out,
                                               const zp::vector<TFuzzyCode>& codeIndex,
                                               zp::vector<uint8>& counters,
                                               zp::vector<TFuzzyCandidate>& candidates,
                                               double ratio, uint8 maxDistance)
{
    const uint32 length = text.GetLength();
    if (!m_Reader || codeIndex.size() < 2 || length <= 1 || table >= DBReader::kMaxMapParts ||
        mapId >= m_Reader->GetMapHeaderCount())
        return false;
    const uint32 n = codeIndex.size() - 1;
    const DBReader::TMapEntry& e = m_Reader->GetMapHeader(mapId);
    const uint32 entries = EntryCount(e, table);
    const uint32 threshold = Threshold(length, ratio);
    if (entries == 0xFFFFFFFFu || !counters.resize(entries + 1ull))
        return false;
    std::fill(counters.begin(), counters.end(), uint8(0));
    const uint8 bound = DistanceBound(length, ratio, maxDistance);
    TFuzzyCodes codes;
    uint32 count = 0;
    if (!FormFuzzyCodesMap(text.GetPtr(), length, codes, count))
        return false;
    DBReader::TReadBuffer buffer(*m_Reader);
    uint8* records = nullptr;
    uint8* exceptions = nullptr;
    if (!AllocateFuzzyMainBuffer(codes, n, codeIndex.begin(), buffer, records, exceptions) ||
        !HasEnoughFuzzyCodes(codes, n, codeIndex.begin(), threshold))
        return true;
    uint32 remaining = count;
    if (!CollectFuzzyCandidates_ByFrequency_Split(codes, mapId, bitPacked, table, codeIndex.begin(),
                                                  n, records, exceptions, counters, entries,
                                                  remaining, threshold))
        return false;
    if (remaining == 0)
        return true;
    if (!CollectFuzzyCandidates_BySelection_Split(codes, mapId, bitPacked, table, codeIndex.begin(),
                                                  n, records, exceptions, counters, candidates))
        return false;
    uint32 distinct = 0;
    for (uint32 i = 0; i < candidates.size(); ++i)
        distinct += i == 0 || candidates[i].m_ullKey != candidates[i - 1].m_ullKey ? 1 : 0;
    if (!out.reserve(out.size() + distinct))
        return false;
    alignas(uint32) uint8 work[kWorkBytes];
    zp::wchar16 characters[kCharacters];
    for (uint32 i = 0; i < candidates.size();) {
        uint32 runEnd = i;
        std::fill(characters, characters + kCharacters, zp::wchar16(0xFFFD));
        for (; runEnd < candidates.size() && candidates[runEnd].m_ullKey == candidates[i].m_ullKey;
             ++runEnd) {
            const TFuzzyCandidate& c = candidates[runEnd];
            characters[c.m_ucValue] = static_cast<zp::wchar16>(c.m_uiCode & 0xFFFF);
            characters[c.m_ucValue + 1] = static_cast<zp::wchar16>(c.m_uiCode >> 16);
        }
        if (!FillMainEntryInfo_Fuzzy_Split(candidates[i].m_ullKey, candidates[i].m_uiHits, mapId,
                                           table, characters + 1, text.GetPtr(), length, bound,
                                           work, out))
            return false;
        i = runEnd;
    }
    OrderFuzzyResults(out, 76);
    candidates.clear();
    return true;
}

} // namespace DBTools
