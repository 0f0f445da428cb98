// The map scheme file: its decoding into TData with the finishing pass (relocation of image
// offsets, sorting of the keyed lists), and its translations section.
//
//   "tv_mapscheme" 03 <top-level fields> <end group>
//   top level: 1 scheme*, 2 POI category*, 3 generic category*, 4 texture*,
//              5 translations section, 6 blob section
//
// Exactly one top-level record: a second would be decoded into the same data and relocate the
// offsets decoded before it a second time, so a file with more fails the load.

#include "DBTools/MapSchemeData.h"

#include "Platform/Compression/ZLib.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Strings/TextConv.h"

#include <algorithm>
#include <cstring>

using namespace zp;

namespace mapcustomization {

namespace {

constexpr char kMagic[] = "tv_mapscheme";
constexpr uint32 kMagicSize = 12;
constexpr uint32 kNone = 0xFFFFFFFFu;

using TData = CMapSchemeResource::TData;

bool RegisterLabelIcon(StructDecoder& d, TData::TLabelInfo& l)
{
    return d.AddFieldCast<uint32>(1, &l.m_icon) && d.AddField(2, &l.m_iconSize);
}

bool RegisterLabelText(StructDecoder& d, TData::TLabelInfo& l)
{
    return d.AddField(1, &l.m_textColor) && d.AddField(2, &l.m_textOutlineColor) &&
           d.AddField(3, &l.m_textSize);
}

bool RegisterLabelSingle(StructDecoder& d, TData::TLabelInfo& l)
{
    return d.AddStruct<TData::TLabelInfo>(1, &l, &RegisterLabelIcon) &&
           d.AddStruct<TData::TLabelInfo>(2, &l, &RegisterLabelText);
}

bool RegisterLabelListElement(StructDecoder& d, TData::TLabelInfo& l)
{
    return d.AddField(1, &l.m_id) && d.AddStruct<TData::TLabelInfo>(2, &l, &RegisterLabelIcon) &&
           d.AddStruct<TData::TLabelInfo>(3, &l, &RegisterLabelText);
}

bool RegisterChain(StructDecoder& d, TData::TChainInfo& c)
{
    return d.AddField(1, &c.m_id) && d.AddFieldCast<uint32>(2, &c.m_icon);
}

bool RegisterLink(StructDecoder& d, TData::TLinkInfo& l)
{
    for (uint32 i = 0; i < 4; ++i)
        if (!d.AddField(i + 1, &l.m_colorFactors[i]))
            return false;
    return true;
}

bool RegisterSubcategory(StructDecoder& d, TData::TPoiSubcategory& s)
{
    return d.AddFieldCast<uint32>(1, &s.m_icon);
}

bool RegisterPoiCategory(StructDecoder& d, TData::TPoiCategory& c)
{
    return d.AddFieldCast<uint32>(1, &c.m_icon) &&
           d.AddStructArray(3, &c.m_subcategories,
                            CBPrepareHook<TData::TPoiSubcategory>(&RegisterSubcategory));
}

bool RegisterGeneric(StructDecoder& d, TData::TGenericCategory& g)
{
    return d.AddFieldCast<uint32>(1, &g.m_icon) && d.AddField(3, &g.m_poiCategoryIds) &&
           d.AddFieldCast<uint32>(5, &g.m_id);
}

bool RegisterTexture(StructDecoder& d, TData::TTextureInfo& t)
{
    return d.AddField(1, &t.m_name) && d.AddFieldCast<uint32>(2, &t.m_offset);
}

void Relocate(int32& icon, uint32 base)
{
    if (static_cast<uint32>(icon) != kNone)
        icon = static_cast<int32>(static_cast<uint32>(icon) + base);
}

template <class T> void SortById(vector<T>& list)
{
    auto less = [](const T& a, const T& b) { return a.m_id < b.m_id; };
    std::make_heap(list.begin(), list.end(), less);
    std::sort_heap(list.begin(), list.end(), less);
}

bool NameLess(const TData::TTextureInfo& a, const TData::TTextureInfo& b)
{
    return std::strcmp(a.m_name.GetPtr(), b.m_name.GetPtr()) < 0; // unsigned bytes
}

// The whole file in memory, for decoding: positions in it are file positions.
bool ReadWhole(Stream& file, BinMem& out)
{
    const int64 size = file.GetSize();
    return size >= 0 && out.CopyFrom(file, 0, 0, static_cast<uint64>(size)) && out.Seek(0, 0);
}

} // namespace

struct CMapSchemeResource::TData::TDecoder
{
    StructInfoDecoder m_blobSection;
    TData* m_data;

    explicit TDecoder(TData* data) : m_data(data) {}

    bool RegisterFieldDecoders(StructDecoder& d)
    {
        TData* data = m_data;
        auto scheme = [data](StructDecoder& n, TScheme& s) {
            // The list forms start each element as a copy of the default of their kind as
            // decoded so far in the scheme being decoded (the last one).
            auto poiCopy = [data](TLabelInfo& e, bool&) {
                if (!data->m_schemes.empty())
                    e.CopyStyle(data->m_schemes.back().m_defaultPoiLabel);
                return true;
            };
            auto settlementCopy = [data](TLabelInfo& e, bool&) {
                if (!data->m_schemes.empty())
                    e.CopyStyle(data->m_schemes.back().m_defaultSettlementLabel);
                return true;
            };
            return n.AddField(1, &s.m_name) &&
                   n.AddStruct<TLabelInfo>(3, &s.m_defaultSettlementLabel, &RegisterLabelSingle) &&
                   n.AddStructArray(4, &s.m_settlementLabels,
                                    CBPrepareHook<TLabelInfo>(&RegisterLabelListElement), nullptr,
                                    CBBeginHook<TLabelInfo>(settlementCopy)) &&
                   n.AddStruct<TLabelInfo>(5, &s.m_defaultPoiLabel, &RegisterLabelSingle) &&
                   n.AddStructArray(6, &s.m_poiLabels,
                                    CBPrepareHook<TLabelInfo>(&RegisterLabelListElement), nullptr,
                                    CBBeginHook<TLabelInfo>(poiCopy)) &&
                   n.AddStructArray(7, &s.m_chains, CBPrepareHook<TChainInfo>(&RegisterChain)) &&
                   n.AddStructArray(8, &s.m_signpostIcons,
                                    CBPrepareHook<TChainInfo>(&RegisterChain)) &&
                   n.AddStruct<TLinkInfo>(10, &s.m_linkInfo, &RegisterLink);
        };
        return d.AddStructArray(1, &data->m_schemes, CBPrepareHook<TScheme>(scheme)) &&
               d.AddStructArray(2, &data->m_poiCategories,
                                CBPrepareHook<TPoiCategory>(&RegisterPoiCategory)) &&
               d.AddStructArray(3, &data->m_genericCategories,
                                CBPrepareHook<TGenericCategory>(&RegisterGeneric)) &&
               d.AddStructArray(4, &data->m_textures,
                                CBPrepareHook<TTextureInfo>(&RegisterTexture)) &&
               d.AddField(5, &data->m_translations) && d.AddField(6, &m_blobSection);
    }

    // The finishing pass: offsets become file positions, keyed lists are sorted.
    bool OnDecodeEnd()
    {
        TData& data = *m_data;
        if (data.m_schemes.empty())
            return false;
        const uint32 base = static_cast<uint32>(m_blobSection.m_position);
        for (TScheme& s : data.m_schemes) {
            for (TLabelInfo* l : {&s.m_defaultPoiLabel, &s.m_defaultSettlementLabel}) {
                Relocate(l->m_icon, base);
                l->m_owner = &data;
            }
            for (vector<TLabelInfo>* list : {&s.m_poiLabels, &s.m_settlementLabels}) {
                for (TLabelInfo& l : *list) {
                    Relocate(l.m_icon, base);
                    l.m_owner = &data;
                }
                SortById(*list);
            }
            for (vector<TChainInfo>* list : {&s.m_chains, &s.m_signpostIcons}) {
                for (TChainInfo& c : *list) {
                    Relocate(c.m_icon, base);
                    c.m_owner = &data;
                }
                SortById(*list);
            }
            s.IndexPoiLabels();
            s.m_defaultChain.m_owner = &data;
            s.m_defaultSignpostIcon.m_owner = &data;
        }
        for (TGenericCategory& g : data.m_genericCategories) {
            Relocate(g.m_icon, base);
            g.m_owner = &data;
        }
        for (TTextureInfo& t : data.m_textures) {
            if (static_cast<uint32>(t.m_offset) == kNone)
                return false;
            t.m_offset = static_cast<int32>(static_cast<uint32>(t.m_offset) + base);
            t.m_owner = &data;
        }
        std::sort(data.m_textures.begin(), data.m_textures.end(), &NameLess);
        return true;
    }

    bool Load(const wchar16* path)
    {
        _CBMainStructDecoderRef<TDecoder> decoder(*this);
        if (!decoder.IsReady())
            return false;
        m_data->m_file = make_shared<dbtools::CResourceFile>();
        if (!m_data->m_file)
            return false;
        BinFile& file = m_data->m_file->m_stream;
        char magic[kMagicSize];
        if (!path || !file.Open(path, FileRead) || file.Read(magic, kMagicSize) != kMagicSize ||
            std::memcmp(magic, kMagic, kMagicSize) != 0)
            return false;
        BinMem whole;
        if (!ReadWhole(file, whole) || !whole.Seek(kMagicSize, SeekFromStart))
            return false;
        CBInput in(whole);
        return decoder.Step(in) == CBDone && whole.Tell() == whole.GetSize();
    }
};

struct CMapSchemeResource::TData::TTranslationsDecoder
{
    TData* m_data;
    StringA m_entryLanguage;
    TLanguageCode m_wantedLanguage;
    StructInfoDecoder m_entryBlock;
    StructInfoDecoder m_bestBlock;
    int32 m_bestCost = 0;
    uint32 m_maxTextLength = 0;

    TTranslationsDecoder(TData* data, const TLanguageCode& wanted)
        : m_data(data), m_wantedLanguage(wanted)
    {
    }

    bool OnDecodeBegin(bool&)
    {
        // An entry without a language or a block never inherits the previous entry's.
        m_entryLanguage.Set("");
        m_entryBlock.m_position = 0;
        m_entryBlock.m_size = 0;
        return true;
    }
    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddField(1, &m_entryLanguage) && d.AddField(2, &m_entryBlock) &&
               d.AddField(3, &m_maxTextLength);
    }
    bool OnDecodeEnd()
    {
        if (m_entryBlock.m_size == 0 || m_entryLanguage.GetLength() == 0)
            return true;
        const int32 cost = m_wantedLanguage.MatchCost(TLanguageCode(m_entryLanguage.GetPtr(), 2));
        if (cost > m_bestCost) {
            m_bestCost = cost;
            m_bestBlock.m_position = m_entryBlock.m_position;
            m_bestBlock.m_size = m_entryBlock.m_size;
        }
        return true;
    }

    // The best entry's texts, in the data's order, into texts; false when there is none or it
    // cannot be read. Runs under the file's lock.
    bool ReadTexts(vector<StringW>& texts)
    {
        if (m_data->m_translations.m_position == 0 || !m_data->m_file)
            return false;
        dbtools::CResourceFile& file = *m_data->m_file;
        BinMem section;
        BinMem compressed;
        {
            ScopedLock hold(file.m_lock);
            if (m_data->m_translations.m_size == 0 ||
                !section.CopyFrom(file.m_stream, m_data->m_translations.m_position, 0,
                                  m_data->m_translations.m_size) ||
                !section.SeekStart())
                return false;
            _CBMainStructDecoderRef<TTranslationsDecoder> decoder(*this);
            if (!decoder.IsReady() || StructDecoder::DecodeAll(decoder, section) != CBDone ||
                m_bestBlock.m_size == 0)
                return false;
            // Block positions count from the section's start (it was decoded from a copy).
            if (!compressed.CopyFrom(file.m_stream,
                                     m_data->m_translations.m_position + m_bestBlock.m_position,
                                     0, m_bestBlock.m_size))
                return false;
        }
        BinMem plain;
        Inflater inflater;
        if (!inflater.Init(false) ||
            !inflater.Inflate(compressed.GetData(), static_cast<uint32>(compressed.GetSize()),
                              plain))
            return false;
        const uint64 count = m_data->CountTexts();
        if (!texts.resize(count)) {
            texts.clear_alloc_failed();
            return false;
        }
        // Texts past the end of a short block stay empty; texts beyond those needed are ignored.
        const char* p = reinterpret_cast<const char*>(plain.GetData());
        const char* end = p + plain.GetSize();
        for (uint64 i = 0; i < count && p < end; ++i) {
            const char* zero = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
            const char* stop = zero ? zero : end;
            const int32 len = static_cast<int32>(stop - p);
            const int32 units = Utf8ToUtf16(p, len, nullptr, 0, false);
            if (units > 0) {
                if (!texts[i].SetLength(static_cast<uint32>(units)))
                    return false;
                Utf8ToUtf16(p, len, texts[i].GetPtr(), units, false);
            }
            p = zero ? zero + 1 : end;
        }
        return true;
    }
};

bool LoadMapSchemeFile(TData& data, const wchar16* path)
{
    TData::TDecoder decoder(&data);
    return decoder.Load(path);
}

bool LoadMapSchemeTexts(TData& data, const TLanguageCode& language)
{
    TData::TTranslationsDecoder decoder(&data, language);
    vector<StringW> texts;
    if (!decoder.ReadTexts(texts))
        return false;
    data.AssignTexts(texts);
    return true;
}

} // namespace mapcustomization
