// The reader's string operations: a record read from the tile's string data and decoded for the
// wanted language, into the slot buffers of the string cache. Every operation holds the string
// lock for its whole duration.

#include "DBReader/MapDBReader.h"

#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/Platform.h"

#include <algorithm>
#include <cstring>

namespace DBReader {

using namespace zp;

namespace {

wchar16 g_EmptyText[1] = {0};

wchar16* Empty()
{
    g_EmptyText[0] = 0;
    return g_EmptyText;
}

} // namespace

int32 CDBReader::ReadStringRecord(uint32 tileId, uint32 offset, TMapDataTypes dataType,
                                  const TReaderCustomization& customization, const char* function)
{
    CStringReader& sr = *m_pStringReader;
    const int32 got = ReadMapData(tileId, offset, sr.GetRawBuffer(), sr.GetRawStringSize() + 2,
                                  dataType, customization);
    if (got <= 0) {
        ZP_LOG(Log::Error, "<%s><%s> Fail read string from (%d) in tile (%u)!", "DBReader",
               function, static_cast<int32>(offset), tileId);
        RemoveOnlineTile(tileId);
    }
    return got;
}

uint32 CDBReader::GetStringCapacity() const
{
    return m_pStringReader ? m_pStringReader->GetMaxStringLength() * 2 + 2 : 0;
}

wchar16* CDBReader::GetStringBuffer(uint32 slot, uint32 mode)
{
    if (!m_pStringReader)
        return nullptr;
    uint32 bytes = mode == 0 ? m_pStringReader->GetAllLangBufferSize() : mode * GetStringCapacity();
    wchar16** buffer;
    uint32* size;
    pair<wchar16*, uint32>* threadEntry = nullptr;
    if (slot < 2) {
        buffer = &m_StringSlots[slot];
        size = &m_StringSlotSizes[slot];
    } else {
        uint32 thread = Platform::GetCurrentThreadId();
        auto it = m_ThreadStringBuffers.find(thread);
        if (it == m_ThreadStringBuffers.end()) {
            auto inserted = m_ThreadStringBuffers.insert(thread, pair<wchar16*, uint32>());
            if (m_ThreadStringBuffers.alloc_failed()) {
                m_ThreadStringBuffers.clear_alloc_failed();
                return nullptr;
            }
            it = inserted.first;
        }
        threadEntry = &it->second;
        buffer = &threadEntry->first;
        size = &threadEntry->second;
    }
    if (*size < bytes || !*buffer) {
        wchar16* grown = static_cast<wchar16*>(CoreRealloc(*buffer, bytes));
        if (!grown)
            return nullptr;
        *buffer = grown;
        *size = bytes;
    }
    return *buffer;
}

void CDBReader::FreeStringBuffers()
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    for (uint32 i = 0; i < 2; ++i) {
        CoreFree(m_StringSlots[i]);
        m_StringSlots[i] = nullptr;
        m_StringSlotSizes[i] = 0;
    }
    for (auto& entry : m_ThreadStringBuffers)
        CoreFree(entry.second.first);
    m_ThreadStringBuffers.clear();
}

TLanguageCode CDBReader::WantedLanguage(int32 selector) const
{
    if (!m_pStringReader)
        return TLanguageCode();
    if (selector == 0)
        return m_pStringReader->GetCurrentLanguage();
    if (selector >= 2 && static_cast<uint32>(selector) <= m_pStringReader->GetLanguageCount() + 1)
        return m_pStringReader->Lang(static_cast<uint32>(selector) - 1);
    return TLanguageCode();
}

const wchar16* CDBReader::ReadString(uint32 offset, uint32 tileId,
                                     const TReaderCustomization& customization,
                                     int32 languageSelector, TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 1);
    if (!out)
        return Empty();
    out[0] = 0;
    CStringReader& sr = *m_pStringReader;
    const int32 got = ReadStringRecord(tileId, offset, dataType, customization,
                                       "DBReader::CDBReader::ReadString");
    if (got <= 0)
        return out;
    // The bits are bounded by what was read: a record cut short fails instead of reading on.
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    if (!sr.DecompressString(span, WantedLanguage(languageSelector), CStringReader::KModeSingle,
                             out, GetStringCapacity() / 2, nullptr)) {
        ZP_LOG(Log::Error,
               "<%s><%s> ReadString failed decompressing string from offset(%i) in tile (%u)!",
               "DBReader", "DBReader::CDBReader::ReadString", static_cast<int32>(offset), tileId);
        RemoveOnlineTile(tileId);
        out[0] = 0;
    }
    return out;
}

const wchar16* CDBReader::ReadStringStreamed(uint32 offset, uint32 tileId,
                                             const TReaderCustomization& customization,
                                             int32 languageSelector, TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 1);
    if (!out)
        return Empty();
    out[0] = 0;
    uint32 position = offset;
    TWordBits bits;
    bits.m_Fetch = function<bool, uint64&>(
        [&](uint64& word) { return ReadMapByte(tileId, position, word, dataType, customization); });
    if (!m_pStringReader->DecompressString(bits, WantedLanguage(languageSelector), out,
                                           GetStringCapacity() / 2))
        out[0] = 0;
    return out;
}

const wchar16* CDBReader::ReadStringAllLanguages(uint32 offset, uint32 tileId, uint32& extraCount,
                                                 uint8* maskOut,
                                                 const TReaderCustomization& customization,
                                                 TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    extraCount = 0;
    if (!m_pStringReader)
        return Empty();
    CStringReader& sr = *m_pStringReader;
    if (maskOut)
        std::memset(maskOut, 0, sr.GetLangMaskSize());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 0);
    if (!out)
        return Empty();
    const uint32 units = sr.GetAllLangBufferSize() / 2;
    out[0] = 0;
    if (units > 1)
        out[1] = 0;
    const int32 got = ReadStringRecord(tileId, offset, dataType, customization,
                                       "DBReader::CDBReader::ReadStringAllLanguages");
    if (got <= 0)
        return out;
    uint32 extra = 0;
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    if (!sr.DecompressString(span, sr.GetCurrentLanguage(), CStringReader::KModeAllLanguages,
                             nullptr, 0, &extra)) {
        ZP_LOG(Log::Error,
               "<%s><%s> ReadStringAllLanguages failed decompressing string from offset(%i) in "
               "tile (%u)!",
               "DBReader", "DBReader::CDBReader::ReadStringAllLanguages",
               static_cast<int32>(offset), tileId);
        RemoveOnlineTile(tileId);
        return out;
    }
    // C texts, each with its terminator, then the closing zero: copied as far as they fit.
    const wchar16* texts = sr.GetOffBuffer();
    const uint32 available = sr.GetOffBufferUnits();
    uint32 n = 0;
    for (uint32 t = 0; t <= extra && n < available; ++t) {
        while (n < available && texts[n])
            ++n;
        ++n; // the terminator
    }
    if (n > units)
        return out; // cannot happen for texts within m_MaxStringLength; kept empty
    std::memcpy(out, texts, n * 2);
    if (n < units)
        out[n] = 0;
    extraCount = extra;
    if (maskOut)
        std::memcpy(maskOut, sr.GetLangMask(), sr.GetLangMaskSize());
    return out;
}

bool CDBReader::IsAbbreviationPair(const char* text, const char* fullForm) const
{
    return m_pStringReader && m_pStringReader->IsAbbreviationPair(text, fullForm);
}

bool CDBReader::IsAbbreviation(const char* text) const
{
    return m_pStringReader && m_pStringReader->IsAbbreviation(text);
}

bool CDBReader::IsListedWord(const char* text) const
{
    return m_pStringReader && m_pStringReader->IsListedWord(text);
}

} // namespace DBReader

namespace DBReader {

using namespace zp;

const wchar16* CDBReader::ReadStringAndPhoneme(uint32 offset, uint32 tileId, uint32 countryId,
                                               const TReaderCustomization& customization,
                                               TMapDataTypes dataType)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    if (!m_pStringReader)
        return Empty();
    // Text, terminator, 16 units of tag, phoneme, ")" and terminator: two texts' worth plus 17
    // units, more than two single buffers hold; the buffer is sized for all of it.
    const uint32 capacity = GetStringCapacity();
    const uint32 needed = 2 * (2 * m_pStringReader->GetMaxStringLength() + 19);
    const uint32 mode = (needed + capacity - 1) / capacity;
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), mode);
    if (!out)
        return Empty();
    out[0] = 0;
    CStringReader& sr = *m_pStringReader;
    const int32 got = ReadStringRecord(tileId, offset, dataType, customization,
                                       "DBReader::CDBReader::ReadStringAndPhoneme");
    if (got <= 0)
        return out;
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    if (!sr.DecompressString(span, sr.GetCurrentLanguage(), CStringReader::KModePhoneme, out,
                             mode * capacity / 2, nullptr, countryId)) {
        ZP_LOG(Log::Error,
               "<%s><%s> ReadStringAndPhoneme failed decompressing string from offset(%i) in "
               "tile (%u)!",
               "DBReader", "DBReader::CDBReader::ReadStringAndPhoneme", static_cast<int32>(offset),
               tileId);
        RemoveOnlineTile(tileId);
        out[0] = 0;
    }
    return out;
}

namespace {

// A folded, trimmed copy for comparisons.
void Folded(const wchar16* text, StringW& out, bool noContraction)
{
    out.Set(text);
    if (out.GetLength())
        wcs_normalize(out.GetPtr(), noContraction);
    out.TrimLeft();
    out.TrimRight();
}

bool Contains(const wchar16* text, const wchar16* part)
{
    StringW t;
    t.Set(text);
    return t.Find(part) >= 0;
}

// format with its two "%s" replaced by a and b ("%%" is a percent sign).
void ApplyFormat(const wchar16* format, const wchar16* a, const wchar16* b, StringW& out)
{
    out.Set(u"");
    uint32 used = 0;
    for (const wchar16* p = format; *p; ++p) {
        if (p[0] == u'%' && p[1] == u's') {
            out += used == 0 ? a : used == 1 ? b : u"";
            ++used;
            ++p;
        } else if (p[0] == u'%' && p[1] == u'%') {
            out += u'%';
            ++p;
        } else {
            out += *p;
        }
    }
}

} // namespace

const wchar16* CDBReader::ReadString_2Langs(uint32 offset, uint32 tileId,
                                            const TLanguageCode languages[2], const wchar16* format,
                                            const TReaderCustomization& customization)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    wchar16* out = GetStringBuffer(static_cast<uint32>(customization.m_Context), 2);
    if (!out)
        return Empty();
    out[0] = 0;
    CStringReader& sr = *m_pStringReader;
    const int32 got = ReadStringRecord(tileId, offset, KMapDataStrings, customization,
                                       "DBReader::CDBReader::ReadString_2Langs");
    if (got <= 0)
        return out;
    const uint32 units = GetStringCapacity() / 2;
    TReadBuffer first(*this), second(*this);
    if (!first.Resize(GetStringCapacity()) || !second.Resize(GetStringCapacity()))
        return out;
    wchar16* texts[2] = {reinterpret_cast<wchar16*>(first.Get()),
                         reinterpret_cast<wchar16*>(second.Get())};
    TBitSpan span(sr.GetRawBuffer(), static_cast<uint64>(got));
    for (uint32 i = 0; i < 2; ++i) {
        texts[i][0] = 0;
        if (!sr.DecompressString(span, languages[i], CStringReader::KModeSingle, texts[i], units,
                                 nullptr)) {
            ZP_LOG(Log::Error,
                   "<%s><%s> ReadString failed decompressing string from offset(%i) in tile "
                   "(%u)!",
                   "DBReader", "DBReader::CDBReader::ReadString_2Langs", static_cast<int32>(offset),
                   tileId);
            RemoveOnlineTile(tileId);
            texts[i][0] = 0;
        }
    }
    StringW a, b, result;
    Folded(texts[0], a, true);
    Folded(texts[1], b, true);
    const bool equal = WcsICmp(a.GetPtr(), b.GetPtr()) == 0;
    const bool twoInOne = Contains(texts[0], texts[1]);
    const bool oneInTwo = Contains(texts[1], texts[0]);
    if (!equal && !twoInOne && !oneInTwo)
        ApplyFormat(format ? format : u"%s %s", texts[0], texts[1], result);
    else
        result.Set(equal || twoInOne ? texts[0] : texts[1]);
    uint32 n = result.GetLength();
    if (n >= 2 * units)
        n = 2 * units - 1;
    std::memcpy(out, result.GetPtr(), n * 2);
    out[n] = 0;
    return out;
}

const wchar16* CDBReader::ReadStringAutoLang(uint32 offset, uint32 tileId, const wchar16* query,
                                             int32 preferenceArg, bool& matched,
                                             int32& matchedSelector,
                                             const TReaderCustomization& customization,
                                             TMapDataTypes dataType, bool* sameLanguage)
{
    std::lock_guard<std::recursive_mutex> lock(StringLock());
    matched = false;
    matchedSelector = 0;
    if (!m_pStringReader)
        return Empty();
    CStringReader& sr = *m_pStringReader;
    TReadBuffer maskBuffer(*this);
    if (!maskBuffer.Resize(sr.GetLangMaskSize())) {
        ZP_LOG(Log::Error, "<%s><%s> CDBReader failed allocating pLangMask", "DBReader",
               "DBReader::CDBReader::ReadStringAutoLang");
        return nullptr;
    }
    uint8* mask = maskBuffer.Get();
    uint32 extra = 0;
    wchar16* texts = const_cast<wchar16*>(
        ReadStringAllLanguages(offset, tileId, extra, mask, customization, dataType));
    const uint32 maskSize = sr.GetLangMaskSize();
    const uint32 preferred = extra > 0 ? sr.GetPreferredLanguage(preferenceArg, mask) : 0;
    // langs: the first language, then the languages of the mask in ascending order
    uint32 langs[258];
    uint32 count = 0;
    langs[count++] = mask[maskSize - 1];
    for (uint32 n = 1; n <= sr.GetLanguageCount() && count < extra + 1 && count < 258; ++n)
        if (mask[(n - 1) >> 3] & (1u << ((n - 1) & 7)))
            langs[count++] = n;
    uint32 prefPos = 0;
    for (uint32 j = 1; j < count; ++j)
        if (langs[j] == preferred)
            prefPos = j;
    // the texts of the record, one after another
    const wchar16* text[258];
    const wchar16* p = texts;
    for (uint32 j = 0; j < count; ++j) {
        text[j] = p;
        p += std::char_traits<char16_t>::length(p) + 1;
    }
    uint32 winner = 0;
    if (query && *query && extra > 0) {
        // tokens: the query, or after a leading U+0009 the zero-separated tokens
        const wchar16* tokens[64];
        uint32 tokenCount = 0;
        if (query[0] == u'\t') {
            for (const wchar16* t = query + 1; *t && tokenCount < 64;
                 t += std::char_traits<char16_t>::length(t) + 1)
                tokens[tokenCount++] = t;
        } else {
            tokens[tokenCount++] = query;
        }
        int32 bestSum = 0, bestCost = -1;
        for (uint32 j = 0; j < count; ++j) {
            StringW copy;
            copy.Set(text[j][0] == 0x7 ? text[j] + 1 : text[j]);
            Folded(copy.GetPtr(), copy, false);
            const uint32 length = copy.GetLength();
            const int32 relation = sr.LanguageRelation(langs[0] - 1, langs[j] - 1);
            int32 sum = 0;
            for (uint32 t = 0; t < tokenCount; ++t) {
                int32 pos = copy.Find(tokens[t]);
                if (pos < 0)
                    continue;
                uint32 tokenLength =
                    static_cast<uint32>(std::char_traits<char16_t>::length(tokens[t]));
                const wchar16* c = copy.GetPtr();
                if (pos == 0)
                    sum += (tokenLength == length ? 6 : c[tokenLength] == u' ' ? 5 : 4) + relation;
                else
                    sum += c[pos - 1] == u' ' ? 4 + relation : 2;
            }
            if (sum == 0 || sum < bestSum)
                continue;
            int32 cost = sr.LanguageMatchCost(langs[0] - 1, langs[j] - 1);
            if (sum > bestSum || cost > bestCost) {
                bestSum = sum;
                bestCost = cost;
                winner = j;
                matched = true;
                matchedSelector = static_cast<int32>(langs[j]) + 1;
            }
        }
    }
    uint32 chosen = matchedSelector != 0 ? winner : prefPos < count ? prefPos : winner;
    const wchar16* result = text[chosen];
    if (result[0] == 0x7)
        ++result;
    const uint32 chosenLang = langs[chosen];
    if (matched && chosenLang != 0 && !sr.ScriptDiffers(langs[0] - 1, chosenLang - 1))
        matched = false;
    if (sameLanguage) {
        uint32 letters = sr.Lang(chosenLang).m_language;
        *sameLanguage = letters == sr.GetCurrentLanguage().m_language ||
                        letters == sr.Lang(langs[0]).m_language;
    }
    return result;
}

} // namespace DBReader
