// The country resource file and its reader (CCountryDataResource::Load).
//
//   "cdrs" 03 <root fields> 04
//   root: 1 country record*, 2 translations section (raw deflate), 3 image area
//
// Image offsets of flags and shields count from the image area's first byte; the root's end
// relocates them to file positions (without an image area they are used as they are).

#include "CountryDataImpl.h"

#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Utils/Platform.h"

#include <cstring>

using namespace zp;

namespace {

constexpr uint8 kCountrySourceKind = 60;

struct TVariantName
{
    uint32 key = 0;
    StringA name;
};

struct TVariantFlag
{
    uint32 key = 0;
    uint32 offset = 0;
};

struct TShieldScratch
{
    int32 type = 0;
    float rect[4] = {};
    uint32 textColor = 0;
    int8 twoLines = 0;
    int8 prefix = 0;
    int8 suffix = 0;
    uint32 image = 0;
    uint32 routePriority = 0;
    uint32 backgroundColor = 0;
    uint32 signpostTextColor = 0;
    uint32 importance = 0;
};

struct TCountryInfo
{
    StringA iso3, iso2, addressFormat, name;
    vector<TVariantName> variantNames;
    vector<TVariantFlag> variantFlags;
    float point[2] = {};
    float rect[4] = {};
    uint32 flag = 0;
    TShieldScratch shield;
    vector<shared_ptr<CShieldImpl>> shields;
    uint8 leftDrive = 0;
    vector<StringA> wikiLanguages;
    vector<StringA> officialLanguages;
};

bool RegisterFloats(StructDecoder& d, float* values, uint32 count)
{
    for (uint32 i = 0; i < count; ++i)
        if (!d.AddField(i + 1, &values[i]))
            return false;
    return true;
}

struct TCountryResDecoder
{
    CCountryDataResourceImpl* m_table;
    shared_ptr<dbtools::CResourceFile> m_file;
    StructInfoDecoder m_translations;
    StructInfoDecoder m_imageArea;
    bool m_hasTranslations = false;
    TCountryInfo m_info;
    uint32 m_variantKey = Platform::GetAppVariant() & 0xF;

    bool RegisterFieldDecoders(StructDecoder& d)
    {
        return d.AddStruct<TCountryResDecoder>(
                   1, this,
                   [](StructDecoder& n, TCountryResDecoder& t) { return t.RegisterCountry(n); },
                   [](TCountryResDecoder& t) { return t.EndCountry(); },
                   [](TCountryResDecoder& t, bool&) { return t.BeginCountry(); }) &&
               d.AddField(2, &m_translations) && d.AddField(3, &m_imageArea);
    }

    bool BeginCountry()
    {
        m_info.leftDrive = 0;
        m_info.variantNames.clear();
        m_info.variantFlags.clear();
        return true;
    }

    bool RegisterCountry(StructDecoder& d)
    {
        TCountryInfo& c = m_info;
        c.iso3.Set("");
        c.iso2.Set("");
        c.addressFormat.Set("");
        c.name.Set("");
        std::memset(c.point, 0, sizeof(c.point));
        std::memset(c.rect, 0, sizeof(c.rect));
        c.flag = 0;
        c.shield = TShieldScratch();
        c.shields.clear();
        c.wikiLanguages.clear();
        c.officialLanguages.clear();
        return d.AddField(1, &c.iso3) && d.AddField(2, &c.iso2) &&
               d.AddField(3, &c.addressFormat) && d.AddField(4, &c.name) &&
               d.AddStructArray(5, &c.variantNames,
                                CBPrepareHook<TVariantName>([](StructDecoder& n, TVariantName& v) {
                                    return n.AddField(1, &v.key) && n.AddField(2, &v.name);
                                })) &&
               d.AddStruct<TCountryInfo>(
                   6, &c,
                   [](StructDecoder& n, TCountryInfo& i) { return RegisterFloats(n, i.point, 2); }) &&
               d.AddStruct<TCountryInfo>(
                   7, &c,
                   [](StructDecoder& n, TCountryInfo& i) { return RegisterFloats(n, i.rect, 4); }) &&
               d.AddField(8, &c.flag) &&
               d.AddStruct<TCountryResDecoder>(
                   9, this,
                   [](StructDecoder& n, TCountryResDecoder& t) { return t.RegisterShield(n); },
                   [](TCountryResDecoder& t) { return t.EndShield(); }) &&
               d.AddField(10, &c.leftDrive) && d.AddField(11, &c.wikiLanguages) &&
               d.AddField(12, &c.officialLanguages) &&
               d.AddStructArray(13, &c.variantFlags,
                                CBPrepareHook<TVariantFlag>([](StructDecoder& n, TVariantFlag& v) {
                                    return n.AddField(1, &v.key) && n.AddField(2, &v.offset);
                                }));
    }

    bool RegisterShield(StructDecoder& d)
    {
        TShieldScratch& s = m_info.shield;
        s = TShieldScratch();
        return d.AddFieldCast<uint32>(1, &s.type) &&
               d.AddStruct<TShieldScratch>(
                   2, &s,
                   [](StructDecoder& n, TShieldScratch& x) { return RegisterFloats(n, x.rect, 4); }) &&
               d.AddField(3, &s.textColor) && d.AddField(4, &s.twoLines) &&
               d.AddField(5, &s.prefix) && d.AddField(6, &s.suffix) && d.AddField(7, &s.image) &&
               d.AddField(8, &s.routePriority) && d.AddField(9, &s.backgroundColor) &&
               d.AddField(10, &s.signpostTextColor) && d.AddField(11, &s.importance);
    }

    bool EndShield()
    {
        const TShieldScratch& s = m_info.shield;
        shared_ptr<CShieldImpl> shield = make_shared<CShieldImpl>();
        if (!shield)
            return false;
        shield->m_image = make_shared<dbtools::CResourceImageSource>(kCountrySourceKind, s.image,
                                                                     m_file);
        if (!shield->m_image)
            return false;
        std::memcpy(shield->m_textRect, s.rect, sizeof(s.rect));
        shield->m_type = s.type;
        shield->m_routePriority = s.routePriority;
        shield->m_roadCodeImportance = s.importance;
        shield->m_textColor = s.textColor;
        shield->m_signpostBackgroundColor = s.backgroundColor;
        shield->m_signpostTextColor = s.signpostTextColor;
        shield->m_usePrefix = s.prefix != 0;
        shield->m_useSuffix = s.suffix != 0;
        shield->m_allowTwoLines = s.twoLines != 0;
        if (!m_info.shields.push_back(shield)) {
            m_info.shields.clear_alloc_failed();
            return false;
        }
        return true;
    }

    bool EndCountry()
    {
        TCountryInfo& c = m_info;
        uint32 flag = c.flag;
        for (const TVariantFlag& v : c.variantFlags) {
            if (v.key == m_variantKey) {
                flag = v.offset;
                break;
            }
        }
        const StringA* name = &c.name;
        for (const TVariantName& v : c.variantNames) {
            if (v.key == m_variantKey) {
                name = &v.name;
                break;
            }
        }
        shared_ptr<CCountryDataImpl> country = make_shared<CCountryDataImpl>();
        if (!country)
            return false;
        country->m_flag = make_shared<dbtools::CResourceImageSource>(kCountrySourceKind, flag, m_file);
        if (!country->m_flag)
            return false;
        country->m_file = m_file;
        country->m_nativeName = *name;
        if (c.iso2.GetLength() == 2)
            country->m_iso2.SetIsoFromString(c.iso2.GetPtr());
        else
            System::Assert(false, "false", "TFixedSizeIso<2>::SetIsoFromString", __FILE__,
                           __LINE__);
        country->m_iso3.SetIsoFromString(c.iso3.GetPtr());
        country->m_addressFormat = c.addressFormat;
        country->m_referencePoint[0] = c.point[0];
        country->m_referencePoint[1] = c.point[1];
        for (int i = 0; i < 4; ++i)
            country->m_boundingRectangle[i] = c.rect[i];
        country->m_leftDriveSide = c.leftDrive != 0;
        if (!country->m_shields.reserve(c.shields.size()) ||
            !country->m_wikiLanguages.reserve(c.wikiLanguages.size()) ||
            !country->m_officialLanguages.reserve(c.officialLanguages.size()))
            return false;
        for (const shared_ptr<CShieldImpl>& s : c.shields)
            country->m_shields.push_back(s);
        for (const StringA& l : c.wikiLanguages)
            country->m_wikiLanguages.push_back(l);
        for (const StringA& l : c.officialLanguages)
            country->m_officialLanguages.push_back(l);
        return m_table->AddCountryData(country);
    }

    // The root's end: image offsets become file positions.
    bool OnDecodeEnd()
    {
        const uint32 base = static_cast<uint32>(m_imageArea.m_position);
        for (const shared_ptr<CCountryDataImpl>& c : m_table->m_Countries) {
            c->m_flag->Relocate(base);
            for (const shared_ptr<CShieldImpl>& s : c->m_shields)
                s->m_image->Relocate(base);
        }
        return true;
    }
};

} // namespace

bool CCountryDataResource::Load(const wchar16* path, const TLanguageCode& language)
{
    shared_ptr<CCountryDataResourceImpl> table = make_shared<CCountryDataResourceImpl>();
    shared_ptr<dbtools::CResourceFile> file = make_shared<dbtools::CResourceFile>();
    if (!table || !file || !path || !file->m_stream.Open(path, FileRead))
        return false;
    char magic[4];
    if (file->m_stream.Read(magic, 4) != 4 || std::memcmp(magic, "cdrs", 4) != 0)
        return false;
    const int64 size = file->m_stream.GetSize();
    BinMem whole;
    if (size < 4 || !whole.CopyFrom(file->m_stream, 0, 0, static_cast<uint64>(size)) ||
        !whole.Seek(4, SeekFromStart))
        return false;
    table->m_file = file;

    TCountryResDecoder records;
    records.m_table = table.get();
    records.m_file = file;
    records.m_translations.m_position = -1;
    _CBMainStructDecoderRef<TCountryResDecoder> decoder(records);
    CBInput in(whole);
    if (!decoder.IsReady() || decoder.Step(in) != CBDone || whole.Tell() != whole.GetSize())
        return false;
    // A file without the translations section loads without translated names; a section of
    // length 0 holds no names either (it is never read as "to the end of the file").
    table->m_hasTranslations =
        records.m_translations.m_position >= 0 && records.m_translations.m_size > 0;
    if (table->m_hasTranslations) {
        table->m_translationsPosition = records.m_translations.m_position;
        table->m_translationsSize = records.m_translations.m_size;
    }
    if (!DecodeCountryTranslations(*table, language) || !AttachTokenSource(*table))
        return false;
    m_pImpl = table;
    return true;
}

bool CCountryDataResource::SelectLanguage(const TLanguageCode& language)
{
    if (!m_pImpl) {
        System::Assert(false, "m_pImpl.get() != nullptr", "CCountryDataResource::SelectLanguage",
                       __FILE__, __LINE__);
        return false;
    }
    return DecodeCountryTranslations(*m_pImpl, language);
}
