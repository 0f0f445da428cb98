// The traffic texts: the translations section of the parameters resource, loaded on demand for
// the language that best matches the asked one.

#include "Routing/Helpers/TrafficAndRoutingParameters.h"
#include "Routing/Helpers/TrafficParams.h"

#include "ParamsStores.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/TextConv.h"

#include <cstring>

namespace zp {

namespace {

using ParamsStores::s_traffic;

// The decode context of the translations section: the identifiers, the entry being read and
// the best-ranked entry so far (strictly better wins, so the first of equals stays).
class CTranslationsDecoder
{
public:
    struct TEntry
    {
        StringA strLanguage;
        StructInfoDecoder block;
        uint32 uiBufferSize = 0;
    };

    explicit CTranslationsDecoder(const TLanguageCode& language) : m_language(language) {}

    bool OnDecodeBegin(bool& skip)
    {
        skip = false;
        m_bestCost = 0;
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &m_ids) && d.AddStruct(
                                            2, &m_entry,
                                            [](StructDecoder& e, TEntry& x) {
                                                return e.AddField(1, &x.strLanguage) &&
                                                       e.AddField(2, &x.block) &&
                                                       e.AddField(3, &x.uiBufferSize);
                                            },
                                            [this](TEntry& x) { return Rank(x); });
    }

    vector<uint32> m_ids;
    TEntry m_entry;
    int64 m_bestOffset = 0;
    uint32 m_bestLength = 0;

private:
    bool Rank(TEntry& x)
    {
        const TLanguageCode code(x.strLanguage.GetPtr(), 2);
        const int32 cost = m_language.MatchCost(code);
        if (cost > m_bestCost) {
            m_bestCost = cost;
            m_bestOffset = x.block.m_position;
            m_bestLength = x.block.m_size;
        }
        return true;
    }

    TLanguageCode m_language;
    int32 m_bestCost = 0;
};

bool ReadAll(const StringW& path, vector<uint8>& out)
{
    if (path.GetLength() == 0)
        return false;
    BinFile file;
    if (!file.Open(path.GetPtr(), FileRead))
        return false;
    const int64 size = file.GetSize();
    const bool ok = size >= 0 && out.resize(static_cast<uint64>(size)) &&
                    file.Read(out.data(), static_cast<uint64>(size)) == static_cast<uint64>(size);
    file.Close();
    out.clear_alloc_failed();
    return ok;
}

const wchar16 KUnknown[] = u"Unknown";

} // namespace

bool CTrafficParams::TranslationsLoad(const TLanguageCode& language)
{
    if (!s_traffic || s_traffic->posTranslations.uiLength == 0)
        return false;
    const TTrafficParamStore::TFilePos pos = s_traffic->posTranslations;
    vector<uint8> file;
    if (!ReadAll(CRoutingParams::GetTrafficResourcePath(), file) || pos.iOffset < 0 ||
        uint64(pos.iOffset) + pos.uiLength > file.size())
        return false;
    BinMem resource(file.data(), file.size(), false);
    if (!resource.Seek(pos.iOffset, 0))
        return false;
    CTranslationsDecoder context(language);
    _CBMainStructDecoderRef<CTranslationsDecoder> decoder(context);
    if (!decoder.IsReady() ||
        StructDecoder::DecodeSize(decoder, resource, pos.uiLength) != CBDone ||
        context.m_bestLength == 0 || context.m_bestOffset < 0 ||
        uint64(context.m_bestOffset) + context.m_bestLength > file.size())
        return false;
    // The last entry's size hint sizes the inflated text's buffer.
    const uint32 hint = context.m_entry.uiBufferSize;
    BinMem inflated(hint ? hint : 4096, 65536);
    Inflater inflater;
    if (!inflater.Init(false) ||
        !inflater.Inflate(file.data() + context.m_bestOffset, context.m_bestLength, inflated))
        return false;
    const uint8* text = inflated.GetData();
    const uint64 size = static_cast<uint64>(inflated.GetSize());
    map<uint32, StringW>& texts = s_traffic->mapTexts;
    texts.clear();
    uint64 at = 0;
    vector<wchar16> wide;
    for (uint32 id : context.m_ids) {
        uint64 end = at;
        while (end < size && text[end] != 0)
            ++end;
        const uint64 n = end - at;
        if (n == 0 || n > 0x7FFFFFFF || texts.find(id) != texts.end())
            return false;
        if (!wide.resize(n + 1))
            return false;
        Utf8ToUtf16(reinterpret_cast<const char*>(text + at), int32(n), wide.data(), int32(n + 1),
                    true);
        StringW value;
        if (!value.Set(wide.data()) || texts.insert(id, value).first.is_null()) {
            texts.clear_alloc_failed();
            return false;
        }
        at = end + 1;
    }
    return true;
}

const wchar16* CTrafficParams::GetTrafficText(uint32 id, const TLanguageCode& language)
{
    if (!s_traffic)
        return KUnknown;
    if (std::memcmp(&language, &s_traffic->langTexts, sizeof(TLanguageCode)) != 0) {
        if (!TranslationsLoad(language))
            return KUnknown;
        s_traffic->langTexts = language;
    }
    auto it = s_traffic->mapTexts.find(id);
    return it == s_traffic->mapTexts.end() ? KUnknown : it->second.GetPtr();
}

void CTrafficParams::ResetTextLanguage()
{
    if (s_traffic)
        s_traffic->langTexts = TLanguageCode();
}

} // namespace zp
