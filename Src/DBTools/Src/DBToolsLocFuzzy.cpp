// Fuzzy candidate collection: the word's bigram codes, the posting lists of the codes that the
// table's code index holds, hit counting per main entry and the candidates that reach the
// threshold.
//
// Posting lists (map data kind 18, at the table's part of header table 2):
//   plain: until the end, {varint A (main offset delta), varint B, varint D (entry delta)}
//   split: varint n, n x {varint D, byte V}; or the same values in a PFor block stream (value
//          width 16, blocks of 8) when the table is bit-packed

#include "DBTools/DBTools.h"

#include "Platform/Utils/Log.h"

#include <algorithm>

namespace DBTools {

namespace {

constexpr uint32 kExceptionArea = 64; // the PFor block's exceptions, ahead of the record bytes

// The position of code in the n records of index, or -1.
int64 FindCode(const TFuzzyCode* index, uint32 n, uint32 code)
{
    int64 low = 0;
    int64 high = static_cast<int64>(n) - 1;
    while (low <= high) {
        int64 middle = (low + high) / 2;
        uint32 c = index[middle].code;
        if (c == code)
            return middle;
        if (c < code)
            low = middle + 1;
        else
            high = middle - 1;
    }
    return -1;
}

void LogReadFailure(const char* fn, uint32 mapId, uint32 offset)
{
    ZP_LOG(zp::Log::Error,
           "<%s><%s> SearchLocIndexTable_Fuzzy: Failed reading the fuzzy main table record -> map "
           "ID: %u, offset %u",
           "DBTools", fn, mapId, offset);
}

// The posting list of index record k into records: its byte count, or -1 (logged).
int64 ReadPostings(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& access,
                   uint32 mapId, uint32 table, const TFuzzyCode* index, int64 k, uint8* records,
                   const char* fn)
{
    uint32 from = index[k].offset;
    uint32 to = index[k + 1].offset;
    if (mapId >= reader.GetMapHeaderCount() || to < from) {
        LogReadFailure(fn, mapId, from);
        return -1;
    }
    if (to == from)
        return 0;
    const DBReader::TMapEntry& e = reader.GetMapHeader(mapId);
    uint64 at = static_cast<uint64>(e.m_Tables[1].m_PartOffset[table]) + from;
    int32 got = at > 0xFFFFFFFFull
                    ? 0
                    : reader.ReadMapData(e.m_Region, static_cast<uint32>(at), records, to - from,
                                         DBReader::KMapDataLevelTable2, access);
    if (got <= 0 || static_cast<uint32>(got) == 0xFFFFFFFFu) {
        LogReadFailure(fn, mapId, from);
        return -1;
    }
    return got;
}

// The split form's (D, V) pairs of one posting list, in either encoding.
class CSplitPostings
{
public:
    CSplitPostings(const uint8* records, uint64 size, uint8* exceptions, bool bitPacked)
        : m_p(records), m_End(records + size), m_BitPacked(bitPacked)
    {
        if (bitPacked) {
            m_Good = exceptions && records && m_Decoder.SetParams(16, 8) &&
                     m_Decoder.Start(DBReader::TBitSpan(records, size),
                                     reinterpret_cast<uint64*>(exceptions), kExceptionArea);
        }
    }
    bool Good() const { return m_Good; }
    bool Count(uint64& n)
    {
        if (!m_BitPacked)
            return ReadVarint64(m_p, m_End, n);
        n = m_Decoder.ReadVarint();
        return !m_Decoder.Failed();
    }
    bool Next(uint64& d, uint8& v)
    {
        if (!m_BitPacked) {
            if (!ReadVarint64(m_p, m_End, d) || m_p >= m_End)
                return false;
            v = *m_p++;
            return true;
        }
        d = m_Decoder.ReadVarint();
        uint64 value = m_Decoder.NextValue();
        v = static_cast<uint8>(value);
        return !m_Decoder.Failed();
    }

private:
    const uint8* m_p;
    const uint8* m_End;
    bool m_BitPacked;
    bool m_Good = true;
    DBReader::CAreasDecoder_PFor m_Decoder;
};

} // namespace

bool CDBTools::FormFuzzyCodesMap(const zp::wchar16* word, uint32 length, TFuzzyCodes& codes,
                                 uint32& count)
{
    count = 0;
    for (int64 i = -1; i < static_cast<int64>(length); ++i) {
        uint32 previous = i >= 0 ? word[i] : 0;
        uint32 next = i + 1 < static_cast<int64>(length) ? word[i + 1] : 0;
        uint32 code = next << 16 | previous;
        auto it = codes.find(code);
        if (it != codes.end()) {
            ++it->second;
        } else if (!codes.insert(code, 1u).second) {
            ZP_LOG(zp::Log::Error,
                   "<%s><%s> SearchLocIndexTable_Fuzzy: Failed storing unique codes: %u", "DBTools",
                   "CDBTools::FormFuzzyCodesMap", code);
            return false;
        }
        ++count;
    }
    return true;
}

bool CDBTools::AllocateFuzzyMainBuffer(const TFuzzyCodes& codes, uint32 n, const TFuzzyCode* index,
                                       DBReader::TReadBuffer& buffer, uint8*& records,
                                       uint8*& exceptions)
{
    records = nullptr;
    exceptions = nullptr;
    uint32 largest = 0;
    for (const auto& c : codes) {
        int64 k = FindCode(index, n, c.first);
        if (k >= 0 && index[k + 1].offset > index[k].offset)
            largest = std::max(largest, index[k + 1].offset - index[k].offset);
    }
    if (largest == 0)
        return false;
    if (!buffer.Resize(uint64(largest) + kExceptionArea) || !buffer.Get()) {
        ZP_LOG(zp::Log::Error,
               "<%s><%s> SearchLocIndexTable_Fuzzy: Failed allocating memory for fuzzy main index "
               "read",
               "DBTools", "CDBTools::AllocateFuzzyMainBuffer");
        return false;
    }
    exceptions = buffer.Get();
    records = exceptions + kExceptionArea;
    return true;
}

bool CDBTools::HasEnoughFuzzyCodes(const TFuzzyCodes& codes, uint32 n, const TFuzzyCode* index,
                                   uint32 threshold)
{
    if (n == 0)
        return false;
    uint64 sum = 0;
    if (sum >= threshold)
        return true;
    for (const auto& c : codes) {
        if (FindCode(index, n, c.first) < 0)
            continue;
        sum += c.second;
        if (sum >= threshold)
            return true;
    }
    return false;
}

bool CDBTools::CollectFuzzyCandidates_ByFrequency(const TFuzzyCodes& codes, uint32 mapId,
                                                  uint32 table, const TFuzzyCode* index, uint32 n,
                                                  uint8* records, zp::vector<uint32>& counters,
                                                  uint32 entries, uint32& remaining,
                                                  uint32 threshold)
{
    static const char* const kFn = "CDBTools::CollectFuzzyCandidates_ByFrequency";
    if (!m_Reader || n == 0 || counters.size() <= entries)
        return false;
    for (const auto& c : codes) {
        int64 k = FindCode(index, n, c.first);
        if (k >= 0) {
            int64 size =
                ReadPostings(*m_Reader, m_Customization, mapId, table, index, k, records, kFn);
            if (size < 0)
                return false;
            const uint8* p = records;
            const uint8* end = records + size;
            uint64 e = 0;
            while (p < end) {
                uint64 a = 0;
                uint32 b = 0, d = 0;
                if (!ReadVarint64(p, end, a) || !ReadVarint32(p, end, b) ||
                    !ReadVarint32(p, end, d) || (e += d) > entries) {
                    LogReadFailure(kFn, mapId, index[k].offset);
                    return false;
                }
                uint32& counter = counters[static_cast<uint32>(e)];
                if (counter != 0)
                    counter += c.second;
                else if (remaining >= threshold)
                    counter = c.second;
            }
        }
        remaining -= std::min(remaining, c.second);
    }
    uint32 kept = 0;
    for (uint32 e = 0; e <= entries; ++e) {
        if (counters[e] < threshold)
            counters[e] = 0;
        else
            ++kept;
    }
    remaining = kept;
    return true;
}

bool CDBTools::CollectFuzzyCandidates_BySelection(const TFuzzyCodes& codes, uint32 mapId,
                                                  uint32 table, const TFuzzyCode* index, uint32 n,
                                                  uint8* records, zp::vector<uint32>& counters,
                                                  zp::vector<TFuzzyCandidate>& candidates)
{
    static const char* const kFn = "CDBTools::CollectFuzzyCandidates_BySelection";
    if (!m_Reader || n == 0)
        return false;
    for (const auto& c : codes) {
        int64 k = FindCode(index, n, c.first);
        if (k < 0)
            continue;
        int64 size = ReadPostings(*m_Reader, m_Customization, mapId, table, index, k, records, kFn);
        if (size < 0)
            return false;
        const uint8* p = records;
        const uint8* end = records + size;
        uint64 sum = 0, e = 0;
        while (p < end) {
            uint64 a = 0;
            uint32 b = 0, d = 0;
            if (!ReadVarint64(p, end, a) || !ReadVarint32(p, end, b) || !ReadVarint32(p, end, d) ||
                (e += d) >= counters.size()) {
                LogReadFailure(kFn, mapId, index[k].offset);
                return false;
            }
            sum += a;
            uint32& counter = counters[static_cast<uint32>(e)];
            if (counter == 0)
                continue;
            TFuzzyCandidate candidate;
            candidate.m_ullKey = sum;
            candidate.m_uiValue = b;
            candidate.m_uiHits = counter;
            if (!candidates.push_back(candidate))
                return false;
            counter = 0; // once, under the first code that lists it
        }
    }
    return true;
}

bool CDBTools::CollectFuzzyCandidates_ByFrequency_Split(const TFuzzyCodes& codes, uint32 mapId,
                                                        bool bitPacked, uint32 table,
                                                        const TFuzzyCode* index, uint32 n,
                                                        uint8* records, uint8* exceptions,
                                                        zp::vector<uint8>& counters, uint32 entries,
                                                        uint32& remaining, uint32 threshold)
{
    static const char* const kFn = "CDBTools::CollectFuzzyCandidates_ByFrequency_Split";
    if (!m_Reader || n == 0 || counters.size() <= entries)
        return false;
    for (const auto& c : codes) {
        int64 k = FindCode(index, n, c.first);
        if (k >= 0) {
            int64 size =
                ReadPostings(*m_Reader, m_Customization, mapId, table, index, k, records, kFn);
            if (size < 0)
                return false;
            CSplitPostings list(records, static_cast<uint64>(size), exceptions, bitPacked);
            if (!list.Good()) {
                ZP_LOG(zp::Log::Error,
                       "<%s><%s> SearchLocIndexTable_Fuzzy: Error initializing bit decoder",
                       "DBTools", kFn);
                return false;
            }
            uint64 count = 0, e = 0;
            if (!list.Count(count)) {
                LogReadFailure(kFn, mapId, index[k].offset);
                return false;
            }
            for (uint64 i = 0; i < count; ++i) {
                uint64 d = 0;
                uint8 v = 0;
                if (!list.Next(d, v) || d > entries || (e += d) > entries) {
                    LogReadFailure(kFn, mapId, index[k].offset);
                    return false;
                }
                uint8& counter = counters[static_cast<uint32>(e)];
                if (counter != 0) {
                    if (counter < 255) // saturates: a wrapped count would drop a good entry
                        ++counter;
                } else if (remaining >= threshold) {
                    counter = 1;
                }
            }
        }
        remaining -= std::min(remaining, c.second);
    }
    uint32 sum = 0;
    for (uint32 e = 0; e <= entries; ++e) {
        if (counters[e] < threshold)
            counters[e] = 0;
        else
            sum += counters[e];
    }
    remaining = sum;
    return true;
}

bool CDBTools::CollectFuzzyCandidates_BySelection_Split(const TFuzzyCodes& codes, uint32 mapId,
                                                        bool bitPacked, uint32 table,
                                                        const TFuzzyCode* index, uint32 n,
                                                        uint8* records, uint8* exceptions,
                                                        zp::vector<uint8>& counters,
                                                        zp::vector<TFuzzyCandidate>& candidates)
{
    static const char* const kFn = "CDBTools::CollectFuzzyCandidates_BySelection_Split";
    if (!m_Reader || n == 0)
        return false;
    for (const auto& c : codes) {
        int64 k = FindCode(index, n, c.first);
        if (k < 0)
            continue;
        int64 size = ReadPostings(*m_Reader, m_Customization, mapId, table, index, k, records, kFn);
        if (size < 0)
            return false;
        CSplitPostings list(records, static_cast<uint64>(size), exceptions, bitPacked);
        if (!list.Good()) {
            ZP_LOG(zp::Log::Error,
                   "<%s><%s> SearchLocIndexTable_Fuzzy: Error initializing bit decoder", "DBTools",
                   kFn);
            return false;
        }
        uint64 count = 0, e = 0;
        if (!list.Count(count)) {
            LogReadFailure(kFn, mapId, index[k].offset);
            return false;
        }
        for (uint64 i = 0; i < count; ++i) {
            uint64 d = 0;
            uint8 v = 0;
            if (!list.Next(d, v) || d >= counters.size() || (e += d) >= counters.size()) {
                LogReadFailure(kFn, mapId, index[k].offset);
                return false;
            }
            uint8 counter = counters[static_cast<uint32>(e)];
            if (counter == 0)
                continue;
            TFuzzyCandidate candidate;
            candidate.m_ullKey = e;
            candidate.m_uiCode = c.first;
            candidate.m_ucValue = v;
            candidate.m_uiHits = counter;
            if (!candidates.push_back(candidate))
                return false;
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](const TFuzzyCandidate& a, const TFuzzyCandidate& b) {
                  return a.m_ullKey != b.m_ullKey ? a.m_ullKey < b.m_ullKey
                                                  : a.m_ucValue < b.m_ucValue;
              });
    return true;
}

} // namespace DBTools
