// Administrative areas: a 32-bit reference turned into a display text of level names, country
// name and country code.
//
// Reference: bit 0 set = ref >> 1 is the offset of a record in the tile's admin data; clear =
// ref >> 1 is an admin country number. Record (at most 64 bytes):
//   varint country number | parts byte (n = bits 0-2, bit 3 + k = level k has a name) |
//   n varint string offsets: the highest present level first, then the others ascending

#include "DBReader/MapDBReader.h"

#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

namespace {

constexpr uint32 kRecordSize = 64;

bool ParseVarint(const uint8* data, uint32 size, uint32& pos, uint32& out, uint32 maxBytes)
{
    uint64 value = 0;
    for (uint32 i = 0; i < maxBytes && pos < size; ++i) {
        uint8 b = data[pos++];
        value |= static_cast<uint64>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            if (value > 0xFFFFFFFFull)
                return false;
            out = static_cast<uint32>(value);
            return true;
        }
    }
    return false;
}

void AppendMark(StringW& name, bool square, const char* bracket, wchar16 plain)
{
    if (square)
        name += bracket;
    else
        name += plain;
}

} // namespace

bool CDBReader::ReadAdminRecord(uint32 tileId, uint32 ref,
                                const TReaderCustomization& customization, uint32& country,
                                uint32& levelBits, uint32 levelOffset[5])
{
    uint8 record[kRecordSize];
    int32 got =
        ReadMapData(tileId, ref >> 1, record, kRecordSize, KMapDataAdminAreas, customization);
    uint32 pos = 0, offsets[4] = {}, n = 0;
    // A record must lie within its 64 bytes and name one offset per level it marks.
    bool ok = got > 0 && ParseVarint(record, static_cast<uint32>(got), pos, country, 3) &&
              country <= 0xFFFF && pos < static_cast<uint32>(got);
    if (ok) {
        n = record[pos] & 7u;
        levelBits = (record[pos] >> 4) & 0xFu; // bit k - 1: level k
        ++pos;
        ok = n == static_cast<uint32>(__builtin_popcount(levelBits));
        for (uint32 i = 0; ok && i < n; ++i)
            ok = ParseVarint(record, static_cast<uint32>(got), pos, offsets[i], 5);
    }
    if (!ok)
        return false;
    // Offsets by level: the highest present level first, then the rest ascending.
    for (uint32 k = 0; k < 5; ++k)
        levelOffset[k] = 0;
    if (n == 0)
        return true;
    uint32 highest = 32 - static_cast<uint32>(__builtin_clz(levelBits));
    levelOffset[highest] = offsets[0];
    for (uint32 k = 1, i = 1; k <= 4; ++k)
        if ((levelBits & (1u << (k - 1))) && k != highest)
            levelOffset[k] = offsets[i++];
    return true;
}

bool CDBReader::LoadAdminArea(uint32 tileId, uint32 ref, uint16& countryNumber, uint16 levels,
                              const TAdminNameSink& sink, const TReaderCustomization& customization)
{
    countryNumber = 0;
    uint32 country = ref >> 1, levelBits = 0, levelOffset[5] = {};
    if ((ref & 1) &&
        !ReadAdminRecord(tileId, ref, customization, country, levelBits, levelOffset)) {
        ZP_LOG(Log::Error,
               "<%s><%s> LoadAdminAreaNameAllLanguages: Record at offset %u:%u could not be "
               "read! ",
               "DBReader", "DBReader::CDBReader::LoadAdminArea", ref >> 1, tileId);
        return false;
    }
    countryNumber = static_cast<uint16>(country);
    StringW countryName;
    if (m_pLanguageUtils)
        m_pLanguageUtils->GetCountryName(countryName, countryNumber);
    sink(0u, static_cast<const wchar16*>(countryName.GetPtr()), 1u,
         static_cast<const uint8*>(nullptr));
    if (!(ref & 1) || !m_pStringReader)
        return true;
    TReadBuffer mask(*this);
    if (!mask.Resize(m_pStringReader->GetLangMaskSize())) {
        ZP_LOG(Log::Error, "<%s><%s> CDBReader failed allocating pLangMask", "DBReader",
               "DBReader::CDBReader::LoadAdminArea");
        return false;
    }
    for (uint32 k = 4; k >= 1; --k) {
        if (!(levelBits & (1u << (k - 1))) || !(levels & (1u << k)))
            continue;
        uint32 extra = 0;
        const wchar16* texts = ReadStringAllLanguages(levelOffset[k], tileId, extra, mask.Get(),
                                                      customization, KMapDataStrings);
        sink(k, texts, extra ? extra + 1 : 0u, static_cast<const uint8*>(mask.Get()));
    }
    return true;
}

bool CDBReader::AppendCountryParts(StringW& name, uint16 countryNumber, uint16& flags)
{
    const uint16 r = flags;
    const bool wasEmpty = name.GetLength() == 0;
    const bool square = (r & 0x80) != 0;
    flags = 0;
    StringA iso;
    if (!m_pLanguageUtils || !m_pLanguageUtils->GetCountryIso(iso, countryNumber))
        return false;
    if ((r & 0x40) && wasEmpty) {
        AppendMark(name, square, "[", u'\r');
        if (!(r & 0x100))
            name += square ? ";;;;" : "\r\r\r\r";
    }
    if (r & 0x01) {
        StringW country;
        if (!m_pLanguageUtils->GetCountryName(country, countryNumber))
            return false;
        name += country.GetPtr();
        flags |= 0x01;
        if (r & 0x60)
            AppendMark(name, square, ";", u'\r');
    }
    if (r & 0x20) {
        name += iso.GetPtr();
        flags |= 0x20;
        if (wasEmpty && (r & 0x40))
            AppendMark(name, square, "]", u'\r');
    }
    return true;
}

bool CDBReader::LoadAdminArea(uint32 tileId, uint32 ref, StringW& name, uint16& countryNumber,
                              uint16& flags, int32* selector, const wchar16* query,
                              const TReaderCustomization& customization)
{
    return LoadAdminAreaImpl(tileId, ref, name, countryNumber, flags, selector, query,
                             customization, false);
}

bool CDBReader::LoadAdminArea_ChunkRead(uint32 tileId, uint32 ref, StringW& name,
                                        uint16& countryNumber, uint16& flags, int32* selector,
                                        const TReaderCustomization& customization)
{
    return LoadAdminAreaImpl(tileId, ref, name, countryNumber, flags, selector, nullptr,
                             customization, true);
}

bool CDBReader::LoadAdminAreaImpl(uint32 tileId, uint32 ref, StringW& name, uint16& countryNumber,
                                  uint16& flags, int32* selector, const wchar16* query,
                                  const TReaderCustomization& customization, bool chunked)
{
    const char* function = chunked ? "DBReader::CDBReader::LoadAdminArea_ChunkRead"
                                   : "DBReader::CDBReader::LoadAdminArea";
    name.Set(u"");
    countryNumber = 0;
    if (!(ref & 1)) {
        countryNumber = static_cast<uint16>(ref >> 1);
        return AppendCountryParts(name, countryNumber, flags);
    }
    const uint16 r = flags;
    uint32 country = 0, levelBits = 0, levelOffset[5] = {};
    if (!ReadAdminRecord(tileId, ref, customization, country, levelBits, levelOffset)) {
        ZP_LOG(Log::Error, "<%s><%s> LoadAdminAreaName: Record at offset %u:%u could not be read! ",
               "DBReader", function, ref, tileId);
        return false;
    }
    flags = 0;
    countryNumber = static_cast<uint16>(country);
    if (!(r & 0x1E) || levelBits == 0) {
        flags = r;
        return AppendCountryParts(name, countryNumber, flags);
    }
    const bool square = (r & 0x80) != 0;
    const bool brackets = (r & 0x40) != 0;
    if (brackets)
        AppendMark(name, square, "[", u'\r');
    StringW previous;
    bool readBefore = false;
    // Query matching: the first level name matching the query fixes the selector for the rest.
    const bool byQuery = !chunked && (r & 0x200) && query && *query;
    bool matchedQuery = false, readByQueryUnmatched = false, negate = false;
    for (uint32 k = 4; k >= 1; --k) {
        const bool present = (levelBits & (1u << (k - 1))) != 0;
        const bool requested = (r & (1u << k)) != 0;
        if (present && !requested)
            continue;
        StringW text;
        if (present) {
            const int32 wanted = selector ? *selector : 0;
            if (byQuery && !matchedQuery) {
                bool matched = false;
                int32 matchedSelector = 0;
                const wchar16* t =
                    ReadStringAutoLang(levelOffset[k], tileId, query, 0, matched, matchedSelector,
                                       customization, KMapDataStrings, nullptr);
                text.Set(t ? t : u"");
                if (matched) {
                    matchedQuery = true;
                    negate = readByQueryUnmatched;
                    if (selector && matchedSelector != 0)
                        *selector = matchedSelector;
                } else {
                    readByQueryUnmatched = true;
                }
            } else if (chunked) {
                text.Set(ReadStringStreamed(levelOffset[k], tileId, customization, wanted,
                                            KMapDataStrings));
            } else {
                text.Set(
                    ReadString(levelOffset[k], tileId, customization, wanted, KMapDataStrings));
            }
            bool repeated = (r & 0x100) && readBefore && text.Compare(previous.GetPtr()) == 0;
            if (!repeated)
                flags |= static_cast<uint16>(1u << k);
            previous.Set(text.GetPtr());
            readBefore = true;
        }
        if (text.GetLength() == 0 && (r & 0x100))
            continue;
        name += text.GetPtr();
        if (brackets)
            AppendMark(name, square, ";", u'\r');
    }
    if (r & 0x21) {
        uint16 countryFlags = r;
        if (!AppendCountryParts(name, countryNumber, countryFlags))
            return false;
        flags |= countryFlags;
    }
    if (brackets)
        AppendMark(name, square, "]", u'\r');
    if (matchedQuery) {
        flags |= 0x400;
        if (negate && selector)
            *selector = -*selector;
    }
    return true;
}

uint16 CDBReader::GetAdminAreaCountryId(uint32 ref, uint32 tileId,
                                        const TReaderCustomization& customization)
{
    if (!(ref & 1))
        return static_cast<uint16>(ref >> 1);
    uint8 record[kRecordSize];
    int32 got =
        ReadMapData(tileId, ref >> 1, record, kRecordSize, KMapDataAdminAreas, customization);
    uint32 pos = 0, country = 0;
    if (got <= 0 || !ParseVarint(record, static_cast<uint32>(got), pos, country, 3) ||
        country > 0xFFFF)
        return 0;
    return static_cast<uint16>(country);
}

} // namespace DBReader
