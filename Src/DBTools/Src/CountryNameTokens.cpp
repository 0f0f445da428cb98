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

// The folded UTF-8 form of one word into out (empty when nothing is left). A UTF-8 byte gives
// at most one UTF-16 unit and a unit at most three bytes, so each conversion is one pass.
void FoldWord(const char* word, int32 length, vector<wchar16>& scratch, StringA& out)
{
    out.Set("");
    if (length <= 0 || !scratch.resize(uint64(length) + 1))
        return;
    wchar16* w = scratch.begin();
    const int32 units = Utf8ToUtf16(word, length, w, length, false);
    if (units <= 0)
        return;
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
    const int32 room = 3 * (end - start);
    if (!out.SetLength(static_cast<uint32>(room)))
        return;
    const int32 bytes = Utf16ToUtf8(w + start, end - start, out.GetPtr(), room, false);
    out.Truncate(bytes > 0 ? static_cast<uint32>(bytes) : 0u);
}

bool Inflate(dbtools::CResourceFile& file, int64 position, uint32 size, BinMem& out)
{
    BinMem section;
    {
        ScopedLock hold(file.m_lock);
        if (size == 0 || !section.CopyFrom(file.m_stream, position, 0, size))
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

// A piece of the inflated section (it lives for the whole pass), tagged with its country.
struct TView
{
    const char* p;
    uint32 n;
    uint32 country;
};

int CompareBytes(const char* a, uint32 an, const char* b, uint32 bn)
{
    const int c = std::memcmp(a, b, an < bn ? an : bn);
    return c != 0 ? c : (an < bn ? -1 : an > bn ? 1 : 0);
}

bool ViewLess(const TView& a, const TView& b)
{
    if (a.country != b.country)
        return a.country < b.country;
    return CompareBytes(a.p, a.n, b.p, b.n) < 0;
}

bool ViewSame(const TView& a, const TView& b)
{
    return a.country == b.country && a.n == b.n && std::memcmp(a.p, b.p, a.n) == 0;
}

struct TTranslationsDecoder
{
    uint64 m_countries = 0;
    uint32 m_variantKey = Platform::GetAppVariant() & 0xF;
    TLanguageCode m_requested;
    int32 m_bestScore = 0;
    const char* m_plain = nullptr; // the inflated section
    StringA m_language;
    StructInfoDecoder m_block;     // the names block, inside m_plain
    uint32 m_longest = 0;
    vector<TView> m_display;       // per country: its name in the best message so far
    vector<TView> m_names;         // every name of every message, with its country
    bool m_collect = false;        // fill m_names (for the tokens)

    bool OnDecodeBegin(bool&)
    {
        m_block.m_position = 0;
        m_block.m_size = 0;
        m_language.Set("");
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &m_language) && d.AddField(2, &m_block) &&
               d.AddField(3, &m_longest);
    }
    bool OnDecodeEnd()
    {
        const int32 score =
            m_collect ? 0 : m_requested.MatchCost(TLanguageCode(m_language.GetPtr(), 2));
        const bool sets = score > m_bestScore;
        if (sets)
            m_bestScore = score;
        const char* p = m_plain + m_block.m_position;
        const char* end = p + m_block.m_size;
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
            const TView view{name, static_cast<uint32>(nameEnd - name), static_cast<uint32>(i)};
            if (sets)
                m_display[i] = view;
            if (m_collect && !m_names.push_back(view)) {
                m_names.clear_alloc_failed();
                return false;
            }
        }
        return true;
    }
};

// The folded words of one country's distinct names, ascending and distinct, joined by spaces.
// Names repeat across languages and words across names: each distinct word is folded once.
shared_ptr<CountryNameTranslationsTokensImpl> BuildTokens(const TView* names, uint64 count,
                                                          const TFixedSizeIso<3>& code,
                                                          vector<TView>& words,
                                                          vector<StringA>& tokens,
                                                          vector<wchar16>& scratch)
{
    words.clear();
    for (uint64 k = 0; k < count; ++k) {
        const char* p = names[k].p;
        const char* end = p + names[k].n;
        while (p < end) {
            while (p < end && IsSeparator(*p))
                ++p;
            const char* word = p;
            while (p < end && !IsSeparator(*p))
                ++p;
            if (p != word && !words.push_back(TView{word, static_cast<uint32>(p - word), 0})) {
                words.clear_alloc_failed();
                return shared_ptr<CountryNameTranslationsTokensImpl>();
            }
        }
    }
    std::sort(words.begin(), words.end(), &ViewLess);
    tokens.clear();
    StringA folded;
    for (uint64 k = 0; k < words.size(); ++k) {
        if (k > 0 && ViewSame(words[k], words[k - 1]))
            continue;
        FoldWord(words[k].p, static_cast<int32>(words[k].n), scratch, folded);
        if (folded.GetLength() != 0 && !tokens.push_back(folded)) {
            tokens.clear_alloc_failed();
            return shared_ptr<CountryNameTranslationsTokensImpl>();
        }
    }
    return MakeTokens(tokens, code);
}

} // namespace

namespace {

// Decodes the names section of (file, position, size) into decoder; true without a section.
bool DecodeSection(dbtools::CResourceFile& file, bool has, int64 position, uint32 size,
                   TTranslationsDecoder& decoder, BinMem& plain)
{
    if (!has)
        return true;
    if (!Inflate(file, position, size, plain))
        return false;
    decoder.m_plain = reinterpret_cast<const char*>(plain.GetData());
    _CBMainStructDecoderRef<TTranslationsDecoder> structs(decoder);
    return structs.IsReady() && StructDecoder::DecodeAll(structs, plain) == CBDone;
}

} // namespace

bool DecodeCountryTranslations(CCountryDataResourceImpl& table, const TLanguageCode& language)
{
    const uint64 n = table.m_Countries.size();
    TTranslationsDecoder decoder;
    decoder.m_countries = n;
    decoder.m_requested = language;
    if (!decoder.m_display.resize(n))
        return false;
    for (uint64 i = 0; i < n; ++i)
        decoder.m_display[i] = TView{nullptr, 0, static_cast<uint32>(i)};
    BinMem plain;
    if (!DecodeSection(*table.m_file, table.m_hasTranslations, table.m_translationsPosition,
                       table.m_translationsSize, decoder, plain))
        return false;
    // Built aside; swapped in under the lock so no reader sees half a name.
    vector<StringA> display;
    if (!display.resize(n))
        return false;
    for (uint64 i = 0; i < n; ++i) {
        const TView& name = decoder.m_display[i];
        if (name.p && !display[i].Set(name.p, name.n))
            return false;
    }
    if (decoder.m_bestScore > 0) {
        ScopedLock hold(table.m_file->m_lock);
        for (uint64 i = 0; i < n; ++i)
            table.m_Countries[i]->m_displayName = display[i];
    }
    return true;
}

bool AttachTokenSource(CCountryDataResourceImpl& table)
{
    shared_ptr<CCountryTokenSource> source = make_shared<CCountryTokenSource>();
    if (!source || !source->m_codes.reserve(table.m_Countries.size()))
        return false;
    source->m_file = table.m_file;
    source->m_position = table.m_translationsPosition;
    source->m_size = table.m_translationsSize;
    source->m_hasTranslations = table.m_hasTranslations;
    for (uint64 i = 0; i < table.m_Countries.size(); ++i) {
        source->m_codes.push_back(table.m_Countries[i]->m_iso3);
        table.m_Countries[i]->m_tokenSource = source;
        table.m_Countries[i]->m_index = i;
    }
    return true;
}

shared_ptr<CountryNameTranslationsTokensImpl> CCountryTokenSource::Get(uint64 index)
{
    ScopedLock hold(m_file ? &m_file->m_lock : nullptr);
    if (!m_built && !Build())
        return shared_ptr<CountryNameTranslationsTokensImpl>();
    return index < m_tokens.size() ? m_tokens[index] : shared_ptr<CountryNameTranslationsTokensImpl>();
}

// Every name of every language of every country: words folded once per distinct word.
bool CCountryTokenSource::Build()
{
    const uint64 n = m_codes.size();
    TTranslationsDecoder decoder;
    decoder.m_countries = n;
    decoder.m_collect = true;
    BinMem plain;
    if (!decoder.m_display.resize(n) ||
        !DecodeSection(*m_file, m_hasTranslations, m_position, m_size, decoder, plain))
        return false;
    vector<shared_ptr<CountryNameTranslationsTokensImpl>> tokens;
    if (!tokens.resize(n))
        return false;
    // Names come message by message in table order: bucket them by country (stable), then each
    // country's names sorted and distinct.
    vector<uint64> starts;
    vector<TView> byCountry;
    if (!starts.resize(n + 1) || !byCountry.resize(decoder.m_names.size()))
        return false;
    for (uint64 i = 0; i <= n; ++i)
        starts[i] = 0;
    for (const TView& v : decoder.m_names)
        ++starts[v.country + 1];
    for (uint64 i = 0; i < n; ++i)
        starts[i + 1] += starts[i];
    {
        vector<uint64> next;
        if (!next.resize(n))
            return false;
        for (uint64 i = 0; i < n; ++i)
            next[i] = starts[i];
        for (const TView& v : decoder.m_names)
            byCountry[next[v.country]++] = v;
    }
    vector<TView> words;
    vector<StringA> folded;
    vector<wchar16> scratch;
    for (uint64 i = 0; i < n; ++i) {
        TView* first = byCountry.begin() + starts[i];
        TView* last = byCountry.begin() + starts[i + 1];
        std::sort(first, last, &ViewLess);
        TView* end = std::unique(first, last, &ViewSame);
        tokens[i] = BuildTokens(first, uint64(end - first), m_codes[i], words, folded, scratch);
        if (!tokens[i])
            return false;
    }
    m_tokens.swap(tokens);
    m_built = true;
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

bool CountryNameTranslationsTokensCache::LoadCountryNameTokens(const CCountryDataResource& resource,
                                                               const wchar16* iso3)
{
    if (!iso3)
        return false;
    char narrow[4] = {};
    for (uint32 i = 0; i < 3 && iso3[i]; ++i)
        narrow[i] = static_cast<char>(iso3[i] < 0x80 ? iso3[i] : '?');
    return LoadCountryNameTokens(resource, narrow);
}

bool CountryNameTranslationsTokensCache::CheckPartialMatch(uint32 index, const wchar16* text)
{
    StringW w;
    w.Set(text ? text : u"");
    return CheckPartialMatch(index, w);
}

int32 CountryNameTranslationsTokensCache::GetPackedCountryIsoCode(uint32 index)
{
    StringW code;
    if (!GetCountryIsoCode(code, index))
        return 0;
    int32 packed = 0;
    for (uint32 i = 0; i < 3 && code.GetPtr()[i]; ++i)
        packed |= static_cast<int32>(static_cast<uint32>(code.GetPtr()[i] & 0xFF) << (8 * i));
    return packed;
}

} // namespace SearchUtils
