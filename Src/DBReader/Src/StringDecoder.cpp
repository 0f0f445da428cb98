// CStringReader: language table, abbreviations and string record decoding.

#include "DBReader/StringDecoder.h"

#include "DBReader/LanguageUtils.h"
#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/IO/Stream.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace DBReader {

using zp::TLanguageCode;

namespace {

uint32 BitLength(uint32 v)
{
    uint32 n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

const TLanguageCode kEmptyCode;
constexpr uint32 kLatn = TLanguageCode::Pack("Latn");

} // namespace

std::recursive_mutex& StringLock()
{
    static std::recursive_mutex s_lock;
    return s_lock;
}

// The decoded slot list of a record.
struct CStringReader::THeader
{
    uint32 m_Count = 1;     // C
    bool m_Phoneme = false; // P
    uint32 m_First = 0;     // language number of slot 0, 0 = unknown
    uint32 m_BestSlot = 0;
    // slot k: language number and text number (slot 0: m_First, text 0)
    uint32 m_Lang[258];
    uint32 m_Text[258];
    bool m_HasPhoneme[258];
};

CStringReader::CStringReader(ILanguageUtils* languageUtils) : m_pLangUtils(languageUtils)
{
    ZP_ASSERT(m_pLangUtils != nullptr, "DBReader::CStringReader::CStringReader");
}

CStringReader::~CStringReader()
{
    for (TLanguageRecord* r : m_Languages)
        delete r;
    for (TAbbreviation* a : m_Abbreviations)
        delete a;
    for (zp::StringA* w : m_Words)
        delete w;
    zp::CoreFree(m_pBuffer);
    zp::CoreFree(m_pOffBuffer);
    zp::CoreFree(m_LangMask);
    zp::CoreFree(m_LangMask2);
}

// --- language table ---

bool CStringReader::ReadLanguages(zp::Stream& s)
{
    uint32 ignored = 0, r = 0;
    uint16 l = 0, m = 0, maxLength = 0;
    if (!s.Read(ignored) || !s.Read(l) || !s.Read(m) || !s.Read(maxLength) || !s.Read(r) ||
        !s.Read(m_Stored))
        return false;
    // C - 2 is read in CountBits bits: the slot arrays hold at most 2^8 + 1 slots, so a table
    // announcing more languages per string than that lies outside the format.
    m_L = l;
    m_M = m;
    m_CountBits = m > 2 ? BitLength(m - 2u) : 0;
    m_LangBits = BitLength(l);
    if (m_CountBits > 8 || m_LangBits > 16)
        return false;
    m_MaxStringLength = maxLength;
    m_RawStringSize = (2u * (r & 0xFFFFu)) & 0xFFFFu;
    m_AllLangBufferSize = (m_MaxStringLength + 1u) * (m_L + 1u) * 2u;
    for (uint32 i = 0; i <= m_L; ++i) {
        TLanguageRecord* rec = new TLanguageRecord;
        if (!rec || !m_Languages.push_back(rec)) {
            delete rec;
            return false;
        }
    }
    for (uint32 i = 0; i < m_L; ++i) {
        uint8 image[16];
        if (s.Read(image, 16) != 16)
            return false;
        if (image[3] & 1)
            image[3] = 0;
        TLanguageCode& code = m_Languages[i]->m_Code;
        std::memcpy(&code.m_language, image, 4);
        std::memcpy(&code.m_region, image + 4, 4);
        std::memcpy(&code.m_script, image + 8, 4);
        std::memcpy(&code.m_variant, image + 12, 4);
        code.NormalizeLanguage(1);
    }
    for (uint32 pass = 0; pass < 2; ++pass)
        for (uint32 i = 0; i < m_L; ++i) {
            zp::StringW& name =
                pass == 0 ? m_Languages[i]->m_FirstName : m_Languages[i]->m_SecondName;
            for (;;) {
                uint16 unit = 0;
                if (!s.Read(unit))
                    return false;
                if (unit == 0)
                    break;
                name += static_cast<wchar16>(unit);
            }
        }
    m_LangMaskSize = (m_L >> 3) + 2;
    m_LangMask = static_cast<uint8*>(zp::CoreCalloc(m_LangMaskSize, 1));
    m_LangMask2 = static_cast<uint8*>(zp::CoreCalloc(m_LangMaskSize, 1));
    if (!m_LangMask || !m_LangMask2) {
        ZP_LOG(zp::Log::Error, "<%s><%s> CStringReader failed allocating m_LangMask[%i]",
               "DBReader", "DBReader::CStringReader::ReadLanguages", m_LangMaskSize);
        return false;
    }
    m_RawBufferSize = std::max(m_AllLangBufferSize + 1u, m_RawStringSize + 2u);
    m_pBuffer = static_cast<uint8*>(zp::CoreCalloc(m_RawBufferSize, 1));
    if (!m_pBuffer) {
        ZP_LOG(zp::Log::Error, "<%s><%s> CStringReader failed allocating m_pBuffer[%i]", "DBReader",
               "DBReader::CStringReader::ReadLanguages", m_RawBufferSize);
        return false;
    }
    if (!m_TextStart.resize(m_L ? m_L : 1) || !m_TextSeen.resize(m_L ? m_L : 1))
        return false;
    return true;
}

const TLanguageCode& CStringReader::Lang(uint32 n) const
{
    if (n == 0 || n > m_Languages.size())
        return kEmptyCode;
    return m_Languages[n - 1]->m_Code;
}

const TLanguageRecord* CStringReader::GetLanguageRecord(uint32 index) const
{
    return index < m_L ? m_Languages[index] : nullptr;
}

TLanguageCode CStringReader::GetCurrentLanguage() const
{
    return m_pLangUtils ? m_pLangUtils->GetMapLanguage() : TLanguageCode();
}

uint32 CStringReader::GetLanguageWord(uint32 n) const
{
    if (n >= m_L + 2)
        return 0xFFFFFFFFu;
    return Lang(n + 1).m_language;
}

TLanguageCode CStringReader::GetLanguageCode(uint32 selector) const
{
    if (selector >= 2 && selector <= m_L + 1)
        return Lang(selector - 1);
    TLanguageCode code;
    if (selector == 1)
        code.m_language = TLanguageCode::Pack("qaa");
    code.NormalizeLanguage(0);
    return code;
}

// --- OTM and abbreviations ---

bool CStringReader::ReadOtm(zp::Stream& s)
{
    if (!m_Otm.Load(s)) {
        ZP_LOG(zp::Log::Error,
               "<%s><%s> Loading OTM dictionary: there are too few or too much nodes created",
               "DBReader", "DBReader::CStringReader::ReadOtm");
        ZP_ASSERT(false, "DBReader::CStringReader::ReadOtm");
        return false;
    }
    if (s.Tell() != s.GetSize()) {
        ZP_LOG(zp::Log::Error, "<%s><%s> Loading OTM dictionary: Inconsistent data recognized",
               "DBReader", "DBReader::CStringReader::ReadOtm");
        ZP_ASSERT(false, "DBReader::CStringReader::ReadOtm");
        return false;
    }
    return true;
}

namespace {

bool ReadUtf8(zp::Stream& s, zp::StringA& out)
{
    uint32 length = 0;
    if (!ReadVarint(s, length) || length > static_cast<uint64>(s.GetSize() - s.Tell()))
        return false;
    if (length == 0)
        return out.Set("", 0);
    char buffer[256];
    char* text = length < sizeof(buffer) ? buffer : static_cast<char*>(zp::CoreAlloc(length + 1));
    if (!text)
        return false;
    bool ok = s.Read(text, length) == length && out.Set(text, length);
    if (text != buffer)
        zp::CoreFree(text);
    return ok;
}

} // namespace

bool CStringReader::ReadAbbreviations(zp::Stream& s)
{
    uint32 count = 0;
    if (!ReadVarint(s, count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        TAbbreviation* a = new TAbbreviation;
        if (!a || !m_Abbreviations.push_back(a)) {
            delete a;
            return false;
        }
        if (!ReadVarint(s, a->m_Key) || !ReadUtf8(s, a->m_Short) || !ReadUtf8(s, a->m_Full))
            return false;
    }
    // Groups of consecutive equal keys, each sorted by (abbreviation, full form).
    auto less = [](const TAbbreviation* x, const TAbbreviation* y) {
        int32 c = std::strcmp(x->m_Short.GetPtr(), y->m_Short.GetPtr());
        return c < 0 || (c == 0 && std::strcmp(x->m_Full.GetPtr(), y->m_Full.GetPtr()) < 0);
    };
    for (uint32 i = 0; i < m_Abbreviations.size();) {
        TGroup g;
        g.m_Key = m_Abbreviations[i]->m_Key;
        g.m_First = i;
        while (i < m_Abbreviations.size() && m_Abbreviations[i]->m_Key == g.m_Key)
            ++i;
        g.m_End = i;
        std::sort(m_Abbreviations.data() + g.m_First, m_Abbreviations.data() + g.m_End, less);
        if (!m_Groups.push_back(g))
            return false;
    }
    if (s.Tell() < s.GetSize()) {
        uint32 words = 0;
        if (!ReadVarint(s, words))
            return false;
        for (uint32 i = 0; i < words; ++i) {
            uint32 skipped = 0;
            zp::StringA* w = new zp::StringA;
            if (!w || !m_Words.push_back(w)) {
                delete w;
                return false;
            }
            if (!ReadVarint(s, skipped) || !ReadUtf8(s, *w))
                return false;
        }
        std::sort(m_Words.data(), m_Words.data() + m_Words.size(),
                  [](const zp::StringA* x, const zp::StringA* y) {
                      return std::strcmp(x->GetPtr(), y->GetPtr()) < 0;
                  });
    }
    return true;
}

bool CStringReader::GetAbbreviation(uint32 i, uint16& key, const char*& abbreviation,
                                    const char*& fullForm) const
{
    if (i >= m_Abbreviations.size())
        return false;
    key = m_Abbreviations[i]->m_Key;
    abbreviation = m_Abbreviations[i]->m_Short.GetPtr();
    fullForm = m_Abbreviations[i]->m_Full.GetPtr();
    return true;
}

bool CStringReader::IsAbbreviationPair(const char* text, const char* fullForm) const
{
    for (const TGroup& g : m_Groups) {
        const TAbbreviation* const* first = m_Abbreviations.data() + g.m_First;
        const TAbbreviation* const* last = m_Abbreviations.data() + g.m_End;
        auto it = std::lower_bound(first, last, 0, [&](const TAbbreviation* a, int) {
            int32 c = std::strcmp(a->m_Short.GetPtr(), text);
            return c < 0 || (c == 0 && std::strcmp(a->m_Full.GetPtr(), fullForm) < 0);
        });
        if (it != last && std::strcmp((*it)->m_Short.GetPtr(), text) == 0 &&
            std::strcmp((*it)->m_Full.GetPtr(), fullForm) == 0)
            return true;
    }
    return false;
}

bool CStringReader::IsAbbreviation(const char* text) const
{
    for (const TGroup& g : m_Groups) {
        const TAbbreviation* const* first = m_Abbreviations.data() + g.m_First;
        const TAbbreviation* const* last = m_Abbreviations.data() + g.m_End;
        auto it = std::lower_bound(first, last, 0, [&](const TAbbreviation* a, int) {
            return std::strcmp(a->m_Short.GetPtr(), text) < 0;
        });
        if (it != last && std::strcmp((*it)->m_Short.GetPtr(), text) == 0)
            return true;
    }
    return false;
}

bool CStringReader::IsListedWord(const char* text) const
{
    for (const zp::StringA* w : m_Words)
        if (std::strcmp(w->GetPtr(), text) == 0)
            return true;
    return false;
}

// --- language choice ---

uint32 CStringReader::GetBestLanguage(const TLanguageCode& wanted, const uint8* mask) const
{
    if (!mask || m_LangMaskSize == 0)
        return 0;
    uint32 first = mask[m_LangMaskSize - 1];
    if (first == 0 || first > m_L + 1)
        return 0; // the choice needs a first language
    const TLanguageCode& firstCode = Lang(first);
    int32 bestCost = wanted.MatchCost(firstCode, firstCode);
    uint32 present = 0;
    for (uint32 j = 1; j <= m_L; ++j)
        if (mask[(j - 1) >> 3] & (1u << ((j - 1) & 7)))
            ++present;
    uint32 best = 0;
    for (uint32 j = 1; j <= m_L; ++j) {
        if (!(mask[(j - 1) >> 3] & (1u << ((j - 1) & 7))))
            continue;
        int32 cost = wanted.MatchCost(Lang(j), firstCode);
        if (present == 1 && Lang(j).m_variant == 0 && bestCost == 2)
            bestCost = 0;
        if (cost > bestCost) {
            best = j;
            bestCost = cost;
        }
    }
    if (bestCost > 2)
        return best;
    return static_cast<uint32>(firstCode.m_script) == kLatn ? 0 : best;
}

uint32 CStringReader::GetPreferredLanguage(int32 arg, const uint8* mask) const
{
    TLanguageCode current = GetCurrentLanguage();
    if (arg != 0)
        current.m_script = -arg;
    return GetBestLanguage(current, mask);
}

int32 CStringReader::LanguageMatchCost(uint32 a, uint32 b) const
{
    return GetCurrentLanguage().MatchCost(Lang(b + 1), Lang(a + 1));
}

int32 CStringReader::LanguageRelation(uint32 a, uint32 b) const
{
    TLanguageCode cur = GetCurrentLanguage();
    if (cur.m_language == TLanguageCode::Pack("qaa"))
        cur = Lang(a + 1);
    const TLanguageCode& la = Lang(a + 1);
    const TLanguageCode& lb = Lang(b + 1);
    if (cur.m_language == lb.m_language && cur.m_script == lb.m_script)
        return a == b ? 3 : 2;
    if (la.m_language == lb.m_language && cur.m_script == la.m_script)
        return 1;
    return 0;
}

bool CStringReader::ScriptDiffers(uint32 a, uint32 b) const
{
    TLanguageCode cur = GetCurrentLanguage();
    if (cur.m_language == TLanguageCode::Pack("qaa"))
        cur = Lang(a + 1);
    return (static_cast<uint32>(cur.m_script) & 0xFFFFFFu) !=
           (static_cast<uint32>(Lang(b + 1).m_script) & 0xFFFFFFu);
}

// --- records ---

wchar16* CStringReader::GetOffBuffer()
{
    if (!m_pOffBuffer) {
        m_OffBufferSize = std::max(m_AllLangBufferSize, m_RawStringSize) + 17u;
        m_pOffBuffer = static_cast<wchar16*>(zp::CoreAlloc(m_OffBufferSize));
        if (!m_pOffBuffer) {
            m_OffBufferSize = 0;
            ZP_LOG(zp::Log::Error, "<%s><%s> Failed to allocate m_pOffBuffer!", "DBReader",
                   "DBReader::CStringReader::DecompressString");
        }
    }
    return m_pOffBuffer;
}

template <class Src>
bool CStringReader::ReadRecordHeader(Src& bits, const TLanguageCode& wanted, THeader& h)
{
    std::memset(m_LangMask, 0, m_LangMaskSize);
    uint32 f = 0, more = 0, p = 0, v = 0;
    if (!bits.Bit(f))
        return false;
    h.m_Count = 1;
    if (f) {
        if (!bits.Bit(more))
            return false;
        h.m_Count = 2;
        if (more) {
            if (!bits.Bits(m_CountBits, v))
                return false;
            h.m_Count = v + 2;
        }
    }
    if (!bits.Bit(p) || !bits.Bits(m_LangBits, v))
        return false;
    h.m_Phoneme = p != 0;
    h.m_First = v + 1 > m_L + 1 ? 0 : v + 1;
    h.m_Lang[0] = h.m_First;
    h.m_Text[0] = 0;
    h.m_HasPhoneme[0] = h.m_Phoneme;
    h.m_BestSlot = 0;
    const TLanguageCode& first = Lang(h.m_First);
    int32 bestCost = 0;
    bool latinFirst = false;
    // With one slot there is nothing to choose: the costs are not needed.
    if (h.m_First && h.m_Count > 1) {
        bestCost = wanted.MatchCost(first, first);
        latinFirst = static_cast<uint32>(first.m_script) == kLatn;
    }
    for (uint32 k = 1; k < h.m_Count; ++k) {
        uint32 index = 0, text = 0;
        if (!bits.Bits(m_LangBits, index) || !bits.Bits(m_LangBits, text))
            return false;
        uint32 n = index + 1;
        if (n >= m_L + 2 || ((n - 1) >> 3) >= m_LangMaskSize - 1) {
            ZP_LOG(zp::Log::Error, "<%s><%s> Invalid language index : unLang( %d )", "DBReader",
                   "DBReader::CStringReader::DecompressString", n);
            return false;
        }
        // The text table has one entry per language: a larger number lies outside the format.
        if (text >= m_L)
            return false;
        m_LangMask[(n - 1) >> 3] |= static_cast<uint8>(1u << ((n - 1) & 7));
        int32 cost = h.m_First ? wanted.MatchCost(Lang(n), first) : wanted.MatchCost(Lang(n));
        if (cost <= 2 && latinFirst)
            cost = 0;
        if (h.m_Count == 2 && Lang(n).m_variant == 0 && bestCost == 2)
            bestCost = 0;
        if (cost > bestCost) {
            h.m_BestSlot = k;
            bestCost = cost;
        }
        v = 0;
        if (h.m_Phoneme && !bits.Bit(v))
            return false;
        h.m_HasPhoneme[k] = v != 0;
        h.m_Lang[k] = n;
        h.m_Text[k] = text;
    }
    return true;
}

bool CStringReader::DecompressString(const TBitSpan& record, const TLanguageCode& wanted,
                                     TMode mode, wchar16* out, uint32 capacity, uint32* extraCount,
                                     uint32 countryId)
{
    if (!m_LangMask)
        return false;
    TSpanBits bits(record);
    THeader h;
    if (!ReadRecordHeader(bits, wanted, h))
        return false;
    std::memset(m_TextSeen.data(), 0, m_TextSeen.size());
    wchar16* target = out;
    uint32 room = capacity;
    if (mode == KModeAllLanguages) {
        m_LangMask[m_LangMaskSize - 1] = static_cast<uint8>(h.m_First);
        if (extraCount)
            *extraCount = h.m_Count - 1;
        target = GetOffBuffer();
        if (!target)
            return false;
        room = m_OffBufferSize / 2;
    }
    // Texts longer than the map's longest text are refused.
    const uint32 textRoom = m_MaxStringLength + 1;
    for (uint32 k = 0; k < h.m_Count; ++k) {
        uint32 t = h.m_Text[k];
        uint32 length = 0;
        uint32 limit = std::min(room, textRoom);
        bool ok;
        if (!m_TextSeen[t]) {
            m_TextSeen[t] = 1;
            m_TextStart[t] = bits.Tell();
            ok = m_Otm.Decode(bits, target, limit, length);
        } else {
            uint64 resume = bits.Tell();
            bits.Seek(m_TextStart[t]);
            ok = m_Otm.Decode(bits, target, limit, length);
            bits.Seek(resume);
        }
        if (!ok)
            return false;
        if (mode == KModeSingle) {
            if (k == h.m_BestSlot)
                return true;
            continue; // decoded and discarded: the next text starts over the buffer
        }
        if (mode == KModePhoneme) {
            if (k == h.m_BestSlot)
                return AppendPhoneme(bits, h, k + 1, out, capacity, length, countryId);
            continue;
        }
        target += length + 1;
        room -= length + 1;
    }
    if (mode == KModeAllLanguages) {
        if (room == 0)
            return false;
        *target = 0;
    }
    return true;
}

// After the best text (length units at out): the texts of the remaining slots are skipped to
// reach the phoneme texts, which follow all texts in slot order (slot 0 and every slot with its
// phoneme bit). The tag goes directly after the result's terminator, the phoneme 16 units later.
bool CStringReader::AppendPhoneme(TSpanBits& bits, const THeader& h, uint32 nextSlot, wchar16* out,
                                  uint32 capacity, uint32 length, uint32 countryId)
{
    const TLanguageCode& best = Lang(h.m_Lang[h.m_BestSlot]);
    char region[4] = {};
    std::memcpy(region, &best.m_region, 3);
    if (std::strcmp(region, "ZZZ") == 0 && (countryId & 0xFFFF) != 0xFF && m_pLangUtils) {
        zp::StringA iso;
        if (m_pLangUtils->GetCountryIso(iso, static_cast<uint16>(countryId)) &&
            iso.GetLength() == 3)
            std::memcpy(region, iso.GetPtr(), 3);
    }
    char tag[17];
    char language[4] = {}, script[5] = {};
    std::memcpy(language, &best.m_language, 3);
    std::memcpy(script, &best.m_script, 4);
    const uint32 tagStart = length + 1;
    if (capacity < tagStart + 17)
        return false;
    if (h.m_Phoneme) {
        wchar16 scratch[1];
        wchar16* skip = out + tagStart + 16;
        uint32 room = capacity - tagStart - 16;
        for (uint32 k = nextSlot; k < h.m_Count; ++k) {
            uint32 t = h.m_Text[k];
            if (m_TextSeen[t])
                continue;
            m_TextSeen[t] = 1;
            uint32 n = 0;
            if (!m_Otm.Decode(bits, room > 1 ? skip : scratch, room > 1 ? room : 1, n))
                return false;
        }
        for (uint32 k = 0; k < h.m_Count; ++k) {
            if (!h.m_HasPhoneme[k])
                continue;
            uint32 n = 0;
            // the phoneme, then ")" and a terminator
            if (room < 3 || !m_Otm.Decode(bits, out + tagStart + 16, room - 2, n))
                return false;
            out[tagStart + 16 + n] = u')';
            out[tagStart + 17 + n] = 0;
            if (k == h.m_BestSlot) {
                std::snprintf(tag, sizeof(tag), "P[%s-%s-%s](", language, region, script);
                for (uint32 i = 0; i < 16; ++i)
                    out[tagStart + i] = static_cast<uint8>(tag[i]);
                return true;
            }
        }
    }
    std::snprintf(tag, sizeof(tag), "S[%s-%s-%s]", language, region, script);
    for (uint32 i = 0; i < 15; ++i)
        out[tagStart + i] = static_cast<uint8>(tag[i]);
    out[tagStart + 15] = 0;
    return true;
}

bool CStringReader::DecompressString(TWordBits& bits, const TLanguageCode& wanted, wchar16* out,
                                     uint32 capacity)
{
    if (!out) {
        ZP_LOG(zp::Log::Error, "<%s><%s> String decompress buffer not valid!", "DBReader",
               "DBReader::CStringReader::DecompressString");
        return false;
    }
    if (!m_LangMask)
        return false;
    THeader h;
    if (!ReadRecordHeader(bits, wanted, h))
        return false;
    const uint32 limit = std::min(capacity, m_MaxStringLength + 1);
    for (uint32 t = 0; t <= h.m_Text[h.m_BestSlot]; ++t) {
        uint32 length = 0;
        if (!m_Otm.Decode(bits, out, limit, length))
            return false;
    }
    return true;
}

} // namespace DBReader
