// The country names section: display names in the selected language and the search tokens of
// every country's names in all languages; the name-token handles and the map readers' cache.
//
// Inflated section: group-framed messages, one per language:
//   1 language tag, 2 names block, 3 longest-name hint
// Names block, per country in table order: name NUL, count V, V x (key byte, name NUL).

#include "CountryDataImpl.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Platform.h"

#include <algorithm>
#include <cstring>

using namespace zp;

namespace {

// Separators of a name's words.
bool IsSeparator(char c)
{
    return c == ' ' || c == '/' || c == '&';
}

bool IsTrimmed(wchar16 c)
{
    return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x200E || c == 0x200F;
}

// The folded UTF-8 form of one word into out (empty when nothing is left).
void FoldWord(const char* word, int32 length, vector<wchar16>& scratch, StringA& out)
{
    out.Set("");
    const int32 units = Utf8ToUtf16(word, length, nullptr, 0, false);
    if (units <= 0 || !scratch.resize(uint64(units) + 1))
        return;
    wchar16* w = scratch.begin();
    Utf8ToUtf16(word, length, w, units, false);
    w[units] = 0;
    wcs_normalize(w, false);
    int32 end = 0;
    while (w[end])
        ++end;
    while (end > 0 && IsTrimmed(w[end - 1]))
        --end;
    int32 start = 0;
    while (start < end && IsTrimmed(w[start]))
        ++start;
    if (start == end)
        return;
    const int32 bytes = Utf16ToUtf8(w + start, end - start, nullptr, 0, false);
    if (bytes <= 0 || !out.SetLength(static_cast<uint32>(bytes)))
        return;
    Utf16ToUtf8(w + start, end - start, out.GetPtr(), bytes, false);
}

struct TTranslationsDecoder
{
    uint64 m_countries = 0;
    uint32 m_variantKey = Platform::GetAppVariant() & 0xF;
    TLanguageCode m_requested;
    int32 m_bestScore = 0;
    StringA m_language;
    BinMem m_names;
    uint32 m_longest = 0;
    vector<StringA> m_displayNames;         // of the best message so far
    vector<vector<StringA>> m_tokens;       // per country, unsorted until the end
    vector<wchar16> m_scratch;
    StringA m_word;

    bool OnDecodeBegin(bool&)
    {
        m_names.SetSize(0);
        m_language.Set("");
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &m_language) && d.AddField(2, &m_names) &&
               d.AddField(3, &m_longest);
    }
    bool OnDecodeEnd()
    {
        const int32 score = m_requested.MatchCost(TLanguageCode(m_language.GetPtr(), 2));
        const bool sets = score > m_bestScore;
        if (sets)
            m_bestScore = score;
        const char* p = reinterpret_cast<const char*>(m_names.GetData());
        const char* end = p + m_names.GetSize();
        for (uint64 i = 0; i < m_countries; ++i) {
            const char* name = p;
            const char* zero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
            if (!zero)
                return false;
            const char* nameEnd = zero;
            p = zero + 1;
            if (p >= end)
                return false; // no count byte
            const uint8 variants = static_cast<uint8>(*p++);
            bool replaced = false;
            for (uint32 v = 0; v < variants; ++v) {
                if (p >= end)
                    return false; // no key byte
                const uint8 key = static_cast<uint8>(*p++);
                const char* vzero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
                if (!vzero)
                    return false;
                if (!replaced && key == m_variantKey) {
                    name = p;
                    nameEnd = vzero;
                    replaced = true;
                }
                p = vzero + 1;
            }
            if (sets && !m_displayNames[i].Set(name, static_cast<uint32>(nameEnd - name)))
                return false;
            if (!AddTokens(name, nameEnd, m_tokens[i]))
                return false;
        }
        return true;
    }

    bool AddTokens(const char* p, const char* end, vector<StringA>& set)
    {
        while (p < end) {
            while (p < end && IsSeparator(*p))
                ++p;
            const char* word = p;
            while (p < end && !IsSeparator(*p))
                ++p;
            if (p == word)
                continue;
            FoldWord(word, static_cast<int32>(p - word), m_scratch, m_word);
            if (m_word.GetLength() != 0 && !set.push_back(m_word)) {
                set.clear_alloc_failed();
                return false;
            }
        }
        return true;
    }
};

bool Inflate(CCountryDataResourceImpl& table, BinMem& out)
{
    BinMem section;
    {
        ScopedLock hold(table.m_file->m_lock);
        if (!section.CopyFrom(table.m_file->m_stream, table.m_translationsPosition, 0,
                              table.m_translationsSize))
            return false;
    }
    Inflater inflater;
    return inflater.Init(false) &&
           inflater.Inflate(section.GetData(), static_cast<uint32>(section.GetSize()), out) &&
           out.SeekStart();
}

bool TokenLess(const StringA& a, const StringA& b)
{
    return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
}

shared_ptr<CountryNameTranslationsTokensImpl> MakeTokens(vector<StringA>& set,
                                                         const TFixedSizeIso<3>& code)
{
    shared_ptr<CountryNameTranslationsTokensImpl> tokens =
        make_shared<CountryNameTranslationsTokensImpl>();
    if (!tokens)
        return tokens;
    tokens->m_code = code;
    std::sort(set.begin(), set.end(), &TokenLess);
    const StringA* last = nullptr;
    for (const StringA& t : set) {
        if (last && std::strcmp(last->GetPtr(), t.GetPtr()) == 0)
            continue;
        if ((last && !tokens->m_tokens.Append(" ")) || !tokens->m_tokens.Append(t.GetPtr()))
            return shared_ptr<CountryNameTranslationsTokensImpl>();
        last = &t;
    }
    return tokens;
}

} // namespace

bool DecodeCountryTranslations(CCountryDataResourceImpl& table, const TLanguageCode& language)
{
    const uint64 n = table.m_Countries.size();
    TTranslationsDecoder decoder;
    decoder.m_countries = n;
    decoder.m_requested = language;
    if (!decoder.m_displayNames.resize(n) || !decoder.m_tokens.resize(n))
        return false;
    if (table.m_hasTranslations) {
        BinMem plain;
        if (!Inflate(table, plain))
            return false;
        _CBMainStructDecoderRef<TTranslationsDecoder> structs(decoder);
        if (!structs.IsReady() || StructDecoder::DecodeAll(structs, plain) != CBDone)
            return false;
    }
    // Built aside; swapped in under the lock so no reader sees half a name.
    vector<shared_ptr<CountryNameTranslationsTokensImpl>> tokens;
    if (!tokens.resize(n))
        return false;
    for (uint64 i = 0; i < n; ++i) {
        tokens[i] = MakeTokens(decoder.m_tokens[i], table.m_Countries[i]->m_iso3);
        if (!tokens[i])
            return false;
    }
    ScopedLock hold(table.m_file->m_lock);
    for (uint64 i = 0; i < n; ++i) {
        CCountryDataImpl& c = *table.m_Countries[i];
        if (decoder.m_bestScore > 0)
            c.m_displayName = decoder.m_displayNames[i];
        c.m_tokens = tokens[i];
    }
    return true;
}

// --- name tokens ---

namespace {

const TFixedSizeIso<3>& EmptyCode()
{
    static const TFixedSizeIso<3> empty;
    return empty;
}

const StringA& EmptyText()
{
    static const StringA empty;
    return empty;
}

} // namespace

bool CountryNameTranslationsTokens::CheckPartialMatch(const StringW& text) const
{
    if (!m_pimpl) {
        System::Assert(false, "m_pimpl.get() != nullptr",
                       "CountryNameTranslationsTokens::CheckPartialMatch", __FILE__, __LINE__);
        return false;
    }
    StringA utf8;
    const int32 units = static_cast<int32>(text.GetLength());
    const int32 bytes = Utf16ToUtf8(text.GetPtr(), units, nullptr, 0, false);
    if (bytes > 0) {
        if (!utf8.SetLength(static_cast<uint32>(bytes)))
            return false;
        Utf16ToUtf8(text.GetPtr(), units, utf8.GetPtr(), bytes, false);
    }
    if (utf8.GetLength() == 0)
        return true;
    const StringA& tokens = m_pimpl->m_tokens;
    for (int32 at = tokens.Find(utf8.GetPtr(), 0); at >= 0;
         at = tokens.Find(utf8.GetPtr(), static_cast<uint32>(at) + 1)) {
        if (at == 0 || tokens.GetPtr()[at - 1] == ' ')
            return true;
    }
    return false;
}

const TFixedSizeIso<3>& CountryNameTranslationsTokens::GetCountryIsoCode() const
{
    if (!m_pimpl) {
        System::Assert(false, "m_pimpl.get() != nullptr",
                       "CountryNameTranslationsTokens::GetCountryIsoCode", __FILE__, __LINE__);
        return EmptyCode();
    }
    return m_pimpl->m_code;
}

const StringA& CountryNameTranslationsTokens::GetTokens() const
{
    return m_pimpl ? m_pimpl->m_tokens : EmptyText();
}

namespace SearchUtils {

bool CountryNameTranslationsTokensCache::LoadCountryNameTokens(
    const CCountryDataResource& resource, const char* iso3)
{
    ScopedLock hold(m_lock);
    TFixedSizeIso<3> code;
    code.SetIsoFromString(iso3);
    for (const CountryNameTranslationsTokens& e : m_entries)
        if (e.IsValid() && e.GetCountryIsoCode() == code)
            return true;
    CCountryData country;
    if (resource.GetImpl())
        country = resource.GetImpl()->GetCountryDataByIso3Code(code);
    if (!country.IsValid()) {
        System::Assert(false, "UNKNOWN_COUNTRY_ISO_CODE",
                       "SearchUtils::CountryNameTranslationsTokensCache::LoadCountryNameTokens",
                       __FILE__, __LINE__);
        return false;
    }
    if (!m_entries.push_back(country.GetCountryNameTranslationTokens())) {
        m_entries.clear_alloc_failed();
        return false;
    }
    return true;
}

uint32 CountryNameTranslationsTokensCache::GetCount()
{
    ScopedLock hold(m_lock);
    return static_cast<uint32>(m_entries.size());
}

bool CountryNameTranslationsTokensCache::CheckPartialMatch(uint32 index, const StringW& text)
{
    CountryNameTranslationsTokens entry;
    {
        ScopedLock hold(m_lock);
        if (index >= m_entries.size()) {
            System::Assert(false, "INVALID_COUNTRY_INDEX_FOR_PARTIAL_MATCH",
                           "SearchUtils::CountryNameTranslationsTokensCache::CheckPartialMatch",
                           __FILE__, __LINE__);
            return false;
        }
        entry = m_entries[index];
    }
    return entry.CheckPartialMatch(text);
}

bool CountryNameTranslationsTokensCache::GetCountryIsoCode(StringW& out, uint32 index)
{
    ScopedLock hold(m_lock);
    if (index >= m_entries.size()) {
        System::Assert(false, "INVALID_COUNTRY_INDEX_FOR_ISO_CODE",
                       "SearchUtils::CountryNameTranslationsTokensCache::GetCountryIsoCode",
                       __FILE__, __LINE__);
        return false;
    }
    const char* text = m_entries[index].GetCountryIsoCode().GetText();
    wchar16 wide[4] = {};
    for (int i = 0; i < 3 && text[i]; ++i)
        wide[i] = static_cast<wchar16>(static_cast<uint8>(text[i]));
    return out.Set(wide);
}

} // namespace SearchUtils
