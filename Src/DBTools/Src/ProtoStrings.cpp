#include "DBTools/ProtoStrings.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/TextConv.h"
#include "Platform/Utils/Log.h"

#include <algorithm>
#include <cstring>

using namespace zp;

namespace {

constexpr uint32 kUntranslated = 0x80000000u;
// Raw deflate cannot expand a byte into more than 1032 bytes; a block claiming more is damaged.
constexpr uint64 kMaxDeflateRatio = 1032;
constexpr uint64 kMaxDeflateSlack = 64;
const wchar16 kEmpty[1] = {0};

// A varint from [p, end); false when it runs past end or over ten bytes.
bool ReadVarint(const uint8*& p, const uint8* end, uint64& out)
{
    out = 0;
    for (uint32 shift = 0; shift < 70 && p < end; shift += 7) {
        uint8 b = *p++;
        out |= uint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

} // namespace

// The record one SetCurrentLanguage builds to receive the decoded fields.
struct CProtoStrings::TDecoder
{
    struct TStringsBuff
    {
        BinMem Strings;
        uint32 nResSize = 0;
        uint32 nStrSize = 0;
        BinMem TranslatedMask;
    };

    explicit TDecoder(CProtoStrings& mgr) : m_Mgr(mgr), m_Language(EmptyCode()) {}

    // --- top record ---
    bool OnDecodeBegin(bool&)
    {
        m_bFillLanguages = m_Mgr.m_Languages.empty();
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        bool ok = true;
        if (m_Mgr.m_Ids.empty())
            ok = d.AddField(1, &m_Mgr.m_Ids);
        ok = ok && d.AddStruct<TDecoder>(
                       2, this, [](StructDecoder& n, TDecoder& t) { return t.RegisterLanguage(n); },
                       [](TDecoder& t) { return t.EndLanguage(); });
        if (ok && m_Mgr.m_Aliases.empty())
            ok = d.AddStruct<TDecoder>(
                3, this, [](StructDecoder& n, TDecoder& t) { return t.RegisterAliases(n); },
                [](TDecoder& t) { return t.EndAliases(); });
        return ok;
    }

    // --- language record ---
    bool RegisterLanguage(StructDecoder& d)
    {
        bool ok = d.AddField(1, &m_LanguageCodeText);
        if (ok && m_bFillLanguages) {
            if (!m_Mgr.m_Languages.push_back(TLanguageEntry{EmptyCode(), StringW()})) {
                m_Mgr.m_Languages.clear_alloc_failed();
                return false;
            }
            ok = d.AddField(2, &m_Mgr.m_Languages.back().name);
        }
        return ok &&
               d.AddStruct<TDecoder>(
                   3, this, [](StructDecoder& n, TDecoder& t) { return t.RegisterBuffer(n); },
                   [](TDecoder& t) { return t.EndBuffer(); },
                   [](TDecoder& t, bool& skip) { return t.BeginBuffer(skip); });
    }
    bool EndLanguage()
    {
        if (m_bFillLanguages)
            m_Mgr.m_Languages.back().code = TLanguageCode(m_LanguageCodeText.GetPtr(), 2);
        return true;
    }

    // --- strings buffer record ---
    bool BeginBuffer(bool& skip)
    {
        // Only the first record of the selected code is decoded: a later record with the same
        // code would otherwise replace the strings of the language whose name was selected.
        skip = m_bDecoded || !SameCode(TLanguageCode(m_LanguageCodeText.GetPtr(), 2), m_Language);
        m_StringBuff.nResSize = 0;
        m_StringBuff.nStrSize = 0;
        m_StringBuff.Strings.SetSize(0);
        m_StringBuff.TranslatedMask.SetSize(0);
        return true;
    }
    bool RegisterBuffer(StructDecoder& d)
    {
        return d.AddField(1, &m_StringBuff.nStrSize) && d.AddField(2, &m_StringBuff.nResSize) &&
               d.AddField(3, &m_StringBuff.Strings) && d.AddField(4, &m_StringBuff.TranslatedMask);
    }
    bool EndBuffer()
    {
        m_bDecoded = true;
        return DecodeStrings();
    }
    bool DecodeStrings();

    // --- alias record ---
    bool RegisterAliases(StructDecoder& d)
    {
        m_AliasIds.clear();
        m_AliasTargets.clear();
        return d.AddField(1, &m_AliasIds) && d.AddField(2, &m_AliasTargets);
    }
    bool EndAliases()
    {
        if (m_AliasIds.size() != m_AliasTargets.size())
            return true; // mismatched arrays add nothing
        for (uint64 i = 0; i < m_AliasIds.size(); ++i) {
            if (!m_Mgr.m_Aliases.push_back(TAlias{m_AliasIds[i], m_AliasTargets[i]})) {
                m_Mgr.m_Aliases.clear_alloc_failed();
                return false;
            }
        }
        std::sort(m_Mgr.m_Aliases.begin(), m_Mgr.m_Aliases.end(),
                  [](const TAlias& a, const TAlias& b) { return a.id < b.id; });
        return true;
    }

    CProtoStrings& m_Mgr;
    TLanguageCode m_Language;
    StringA m_LanguageCodeText;
    TStringsBuff m_StringBuff;
    bool m_bFillLanguages = false;
    bool m_bDecoded = false; // the selected language's strings were decoded in this pass
    vector<uint32> m_AliasIds;
    vector<uint32> m_AliasTargets;
};

bool CProtoStrings::TDecoder::DecodeStrings()
{
    TStringsBuff& b = m_StringBuff;
    const uint64 stored = static_cast<uint64>(b.Strings.GetSize());
    // The strings: stored as they are, or raw-deflated to exactly nStrSize bytes.
    BinMem inflated;
    const uint8* data = b.Strings.GetData();
    uint64 size = stored;
    if (stored < b.nStrSize) {
        if (b.nStrSize > stored * kMaxDeflateRatio + kMaxDeflateSlack)
            return false;
        Inflater inflater;
        if (!inflater.Init(false) || !inflated.SetSize(0) ||
            !inflater.Inflate(data, static_cast<uint32>(stored), inflated) ||
            static_cast<uint64>(inflated.GetSize()) != b.nStrSize)
            return false;
        data = inflated.GetData();
        size = b.nStrSize;
    }
    // Each byte gives at most one unit; a last string without its 0 gets one more.
    if (b.nResSize > size + 1 || b.nResSize >= kUntranslated)
        return false;
    if (m_Mgr.m_StringsCap < b.nResSize || !m_Mgr.m_StringsBuff) {
        uint32 cap = b.nResSize ? b.nResSize : 1;
        void* p = CoreRealloc(m_Mgr.m_StringsBuff, uint64(cap) * sizeof(wchar16));
        if (!p)
            return false;
        m_Mgr.m_StringsBuff = static_cast<wchar16*>(p);
        m_Mgr.m_StringsCap = cap;
    }

    // The translated mask: W0, N, a count not used, then N words (each at least one byte).
    uint64 w0 = 0, n = 0, bits = 0;
    vector<uint32> words;
    if (b.TranslatedMask.GetSize() > 0) {
        const uint8* p = b.TranslatedMask.GetData();
        const uint8* end = p + b.TranslatedMask.GetSize();
        if (!ReadVarint(p, end, w0) || !ReadVarint(p, end, n) || !ReadVarint(p, end, bits) ||
            n > static_cast<uint64>(end - p) || !words.reserve(n))
            return false;
        for (uint64 i = 0; i < n; ++i) {
            uint64 word = 0;
            if (!ReadVarint(p, end, word))
                return false;
            words.push_back(static_cast<uint32>(word));
        }
    }
    auto translated = [&](uint64 i) {
        uint64 w = i / 32;
        return w >= w0 && w - w0 < n && ((words[w - w0] >> (i % 32)) & 1u) != 0;
    };

    m_Mgr.m_Offsets.clear();
    if (!m_Mgr.m_Offsets.reserve(m_Mgr.m_Ids.size())) {
        m_Mgr.m_Offsets.clear_alloc_failed();
        return false;
    }
    uint32 pos = 0;
    const uint8* p = data;
    const uint8* end = data + size;
    for (uint64 i = 0; p < end; ++i) {
        const uint8* zero = static_cast<const uint8*>(std::memchr(p, 0, static_cast<size_t>(end - p)));
        const uint8* stop = zero ? zero : end;
        const int32 len = static_cast<int32>(stop - p);
        const char* text = reinterpret_cast<const char*>(p);
        int32 units = Utf8ToUtf16(text, len, nullptr, 0, false);
        if (units < 0 || uint64(pos) + uint64(units) + 1 > b.nResSize)
            return false; // more units than the record promised
        if (!m_Mgr.m_Offsets.push_back(pos | (translated(i) ? 0u : kUntranslated))) {
            m_Mgr.m_Offsets.clear_alloc_failed();
            return false;
        }
        if (units > 0)
            Utf8ToUtf16(text, len, m_Mgr.m_StringsBuff + pos, units, false);
        pos += static_cast<uint32>(units);
        m_Mgr.m_StringsBuff[pos++] = 0;
        p = zero ? zero + 1 : end;
    }
    if (pos != b.nResSize)
        ZP_LOG(Log::Error, "<%s><%s> Assertion failed: %s", "DBTools",
               "CProtoStrings::TDecoder::endBuffer",
               "Dst.GetString() - m_Mgr.m_StringsBuff.front() == m_StringBuff.nResSize");
    return true;
}

CProtoStrings::CProtoStrings() : m_CurrentLanguage(EmptyCode()) {}

CProtoStrings::~CProtoStrings()
{
    CoreFree(m_StringsBuff);
}

TLanguageCode CProtoStrings::EmptyCode()
{
    TLanguageCode code;
    code.NormalizeLanguage(0);
    return code;
}

bool CProtoStrings::SameCode(const TLanguageCode& a, const TLanguageCode& b)
{
    return a.m_language == b.m_language && a.m_region == b.m_region && a.m_script == b.m_script &&
           a.m_variant == b.m_variant;
}

bool CProtoStrings::ReadResource(BinMem& out)
{
    StringW path;
    if (!GetResourcePath(path)) {
        ZP_LOG(Log::Error, "<%s><%s> Cannot find translations resource!", "DBTools",
               "CProtoStrings::SetCurrentLanguage");
        return false;
    }
    BinFile file;
    if (!file.Open(path.GetPtr(), FileRead))
        return false;
    int64 size = file.GetSize();
    if (size < 0 || !out.SetSize(size))
        return false;
    bool ok = size == 0 || file.Read(out.GetData(), static_cast<uint64>(size)) == uint64(size);
    file.Close();
    out.SeekStart();
    return ok;
}

bool CProtoStrings::SetCurrentLanguage(const TLanguageCode& language)
{
    if (m_StringsBuff && SameCode(language, m_CurrentLanguage))
        return true;
    BinMem file;
    if (!ReadResource(file))
        return false;
    return SetCurrentLanguage(language, file);
}

bool CProtoStrings::SetCurrentLanguage(const TLanguageCode& language, BinMem& file)
{
    if (m_StringsBuff && SameCode(language, m_CurrentLanguage))
        return true;
    file.SeekStart();
    TDecoder decoder(*this);
    _CBMainStructDecoderRef<TDecoder> structs(decoder);
    if (!structs.IsReady())
        return false;
    if (m_Languages.empty()) {
        if (StructDecoder::DecodeAll(structs, file) != CBDone || m_Languages.empty()) {
            ZP_LOG(Log::Error, "<%s><%s> Error decoding string resource - fill laguages list!",
                   "DBTools", "CProtoStrings::SetCurrentLanguage");
            // Nothing of a damaged pass is kept: a record cut short can leave a half-decoded
            // name or id list behind.
            m_Languages.release();
            m_Ids.release();
            m_Aliases.release();
            m_IdIndex.release();
            return false;
        }
        file.SeekStart();
    }
    if (m_IdIndex.empty() && !m_Ids.empty() && !BuildIdIndex())
        return false;
    if (SameCode(language, EmptyCode()))
        return true;
    int32 best = 0;
    for (const TLanguageEntry& entry : m_Languages) {
        int32 cost = language.MatchCost(entry.code);
        if (cost > best) {
            best = cost;
            decoder.m_Language = entry.code;
            m_CurrentLanguage = entry.code;
            m_CurrentLanguageName = entry.name;
        }
    }
    if (best == 0)
        return true; // nothing matches: the current language stays
    structs.Reset();
    if (StructDecoder::DecodeAll(structs, file) != CBDone) {
        ZP_LOG(Log::Error, "<%s><%s> Error decoding string resource - get translations!",
               "DBTools", "CProtoStrings::SetCurrentLanguage");
        return false;
    }
    return true;
}

namespace {
inline uint32 HashId(uint32 id, uint32 shift)
{
    return static_cast<uint32>((uint64(id) * 0x9E3779B97F4A7C15ull) >> (32 + shift));
}
} // namespace

bool CProtoStrings::BuildIdIndex()
{
    uint64 size = 2;
    uint32 shift = 31;
    while (size < m_Ids.size() * 2) {
        size *= 2;
        --shift;
    }
    m_IdIndex.clear();
    if (!m_IdIndex.resize(size)) {
        m_IdIndex.clear_alloc_failed();
        m_IdIndex.release();
        return false;
    }
    for (uint64 i = 0; i < size; ++i)
        m_IdIndex[i] = TIdSlot{0, 0};
    const uint64 mask = size - 1;
    for (uint64 i = 0; i < m_Ids.size(); ++i) {
        uint64 slot = HashId(m_Ids[i], shift);
        while (m_IdIndex[slot].position != 0) {
            if (m_IdIndex[slot].id == m_Ids[i])
                break; // a repeated id keeps its first position
            slot = (slot + 1) & mask;
        }
        if (m_IdIndex[slot].position == 0)
            m_IdIndex[slot] = TIdSlot{m_Ids[i], static_cast<uint32>(i + 1)};
    }
    m_IdShift = shift;
    return true;
}

int64 CProtoStrings::FindId(uint32 id) const
{
    const uint64 size = m_IdIndex.size();
    if (size == 0)
        return -1;
    const uint64 mask = size - 1;
    for (uint64 slot = HashId(id, m_IdShift);; slot = (slot + 1) & mask) {
        const TIdSlot& s = m_IdIndex[slot];
        if (s.position == 0)
            return -1;
        if (s.id == id)
            return int64(s.position) - 1;
    }
}

bool CProtoStrings::SetCurrentLanguage(const char* code)
{
    return SetCurrentLanguage(TLanguageCode(code ? code : "", 0));
}

const wchar16* CProtoStrings::GetString(uint32 id, bool bAcceptUntranslated)
{
    // An alias chain ends after as many steps as there are aliases (a loop never reaches an id).
    for (uint64 hops = 0; hops <= m_Aliases.size(); ++hops) {
        int64 found = FindId(id);
        if (found >= 0) {
            uint64 i = static_cast<uint64>(found);
            if (i >= m_Offsets.size() || !m_StringsBuff)
                break; // no strings loaded for this id
            uint32 entry = m_Offsets[i];
            if ((entry & kUntranslated) && !bAcceptUntranslated)
                return nullptr;
            return m_StringsBuff + (entry & ~kUntranslated);
        }
        const TAlias* aliases = m_Aliases.begin();
        const TAlias* alias = std::lower_bound(
            aliases, aliases + m_Aliases.size(), id,
            [](const TAlias& a, uint32 key) { return a.id < key; });
        if (alias == aliases + m_Aliases.size() || alias->id != id)
            break;
        id = alias->target;
        bAcceptUntranslated = true;
    }
    ZP_LOG(Log::Error, "<%s><%s> Unknown string id : %u", "DBTools", "CProtoStrings::GetString",
           id);
    return kEmpty;
}
