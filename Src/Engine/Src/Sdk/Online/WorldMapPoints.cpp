// World-map points and labels for the info tool: landmark filling from the world map, online
// details, offline label look-up and the map cache's tile fetch.

#include "Engine/Sdk/Online/WorldMapPoints.h"

#include "Engine/Icon/IconUidUtils.h"
#include "Engine/MapRes/MapPoi.h"
#include "Engine/Sdk/Online/InfoText.h"
#include "Engine/Sdk/Online/SdkHttpEntryPoints.h"
#include "Engine/Sdk/Sdk.h"
#include "Engine/Searching/LocationEngine.h"

#include "DataProvider/DataProviderController.h"

#include "Platform/Alloc/MemMgr.h"

#include <atomic>
#include <memory>

using DBReader::CDBReader;
using DBReader::ILanguageUtils;

namespace tevImpl {

namespace {

// Translated-string ids of the type description.
constexpr uint32_t KTypeTextFirst = 0x9C337313;
constexpr uint32_t KTypeTextSecond = 0xD1B5A73A;
// Built-in icon of simple world-map points.
constexpr uint32_t KSimplePointIcon = 6067;
// The data type whose presence allows simple points.
constexpr uint32_t KSimplePointDataType = 4;
// The attribute FillLandmark keeps next to the store id.
constexpr uint32_t KWorldMapStoreAttribute = 3;
// Search kind of a label look-up.
constexpr uint8_t KLabelSearchKind = 9;

std::atomic<TWorldMapDetailsRead> g_DetailsRead{nullptr};

ILanguageUtils* Tables(CDBReader& reader) { return dynamic_cast<ILanguageUtils*>(&reader); }

zp::StringW Translated(ILanguageUtils* tables, uint32_t id)
{
    zp::StringW out;
    if (tables)
        tables->GetTranslatedText(out, id);
    return out;
}

// The context of the reads here: the shared header cache of the world map's map tile cache
// (contexts 0 and 1 name header caches that a thread sizes for itself before using them).
constexpr zp::int32 kReadContext = 3;

// Strings of the record's tile through the reader, in the reader's customization of kReadContext.
class CReaderStrings : public IPoiStrings
{
public:
    explicit CReaderStrings(CDBReader& reader) : m_Reader(reader) {}
    const zp::wchar16* ReadString(zp::uint32 offset, zp::uint32 tileId,
                                  zp::int32 selector) override
    {
        return m_Reader.ReadString(offset, tileId, m_Reader.GetReaderCustomization(kReadContext),
                                   selector);
    }

private:
    CDBReader& m_Reader;
};

// The info-text labels of the current language from the world map's translations.
class CTranslatedLabels : public IInfoTextLabels
{
public:
    explicit CTranslatedLabels(ILanguageUtils* tables) : m_Tables(tables) {}
    const char16_t* GetLabel(uint32_t id) override
    {
        m_Text = Translated(m_Tables, id);
        return m_Text.GetPtr();
    }

private:
    ILanguageUtils* m_Tables;
    zp::StringW m_Text;
};

// Blocks of one details read, freed together.
class CTemporaryBlocks : public DBReader::IAllocator
{
public:
    ~CTemporaryBlocks() override
    {
        for (void* block : m_Blocks)
            zp::CoreFree(block);
    }
    void* Allocate(zp::uint64 bytes) override
    {
        void* block = zp::CoreAlloc(bytes ? bytes : 1);
        if (block && !m_Blocks.push_back(block)) {
            zp::CoreFree(block);
            return nullptr;
        }
        return block;
    }

private:
    zp::vector<void*> m_Blocks;
};

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// text without blanks at either end.
zp::StringW Trimmed(const zp::wchar16* text)
{
    if (!text)
        return zp::StringW();
    const zp::wchar16* begin = text;
    while (*begin && IsBlank(*begin))
        ++begin;
    const zp::wchar16* end = begin;
    for (const zp::wchar16* p = begin; *p; ++p)
        if (!IsBlank(*p))
            end = p + 1;
    zp::StringW out;
    out.Set(begin, static_cast<zp::uint32>(end - begin));
    return out;
}

TPoiRecord AsPoiRecord(const WorldMapPoiRecord& r)
{
    TPoiRecord poi;
    poi.header = r.m_Header;
    poi.category = r.m_CategoryIndex;
    poi.data = r.m_Data;
    poi.dataSize = r.m_Data ? r.m_DataSize : 0;
    poi.longitude = r.m_Longitude;
    poi.latitude = r.m_Latitude;
    poi.tileId = r.m_StringTile;
    return poi;
}

// The first varint after the area index; false when the data ends before it.
bool FirstVarint(const WorldMapPoiRecord& r, uint32_t& out)
{
    const uint32_t size = r.m_Data ? r.m_DataSize : 0;
    uint32_t pos = (r.m_Header & 1) ? 2 : 4;
    out = 0;
    for (uint32_t shift = 0; shift < 35; shift += 7) {
        if (pos >= size)
            return false;
        const uint8_t b = r.m_Data[pos++];
        out |= uint32_t(b & 0x7F) << shift;
        if (b < 0x80)
            return true;
    }
    return false;
}

// The description of a category: its name, a blank and the sub-category's name when set.
zp::StringW CategoryText(ILanguageUtils* tables, uint32_t category, uint32_t subCategory)
{
    zp::StringW text;
    if (!tables || category >= tables->GetMapPoiCategoriesCount())
        return text;
    tables->AppendMapPoiCategoryName(text, category);
    if (subCategory != 0 && subCategory < tables->GetMapPoiSubcategoriesCount(category)) {
        text.Append(u" ");
        tables->AppendMapPoiSubcategoryName(text, category, subCategory);
    }
    return text;
}

} // namespace

TWorldMapOnline GetWorldMapOnline()
{
    TWorldMapOnline online;
    online.m_Send = GetSdkSendContext();
    if (SDK* sdk = SDK::GetInstance())
        online.m_First = sdk->GetCurrentLanguage();
    if (zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance())
        if (ILanguageUtils* tables = Tables(*reader))
            online.m_Second = tables->GetMapLanguage();
    return online;
}

void SetWorldMapDetailsRead(TWorldMapDetailsRead read) { g_DetailsRead.store(read); }

uint32_t WorldMapPoiRecord::GetDetailKind() const
{
    const uint32_t kind = m_Header >> 12;
    return kind > 3 ? 3 : kind;
}

bool WorldMapPoiRecord::GetAreaIndex(int32_t& out) const
{
    const uint32_t size = m_Data ? m_DataSize : 0;
    if (m_Header & 1) {
        if (size < 2)
            return false;
        out = int32_t(uint32_t(m_Data[0]) | uint32_t(m_Data[1]) << 8);
        return true;
    }
    if (size < 4)
        return false;
    out = int32_t(uint32_t(m_Data[0]) | uint32_t(m_Data[1]) << 8 | uint32_t(m_Data[2]) << 16 |
                  uint32_t(m_Data[3]) << 24);
    return true;
}

bool WorldMapPoiRecord::FillLandmarkFromMap(ILandmarkFill& landmark) const
{
    if (m_Complete)
        return FillLandmark(landmark);
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    const TWorldMapDetailsRead read = g_DetailsRead.load();
    if (!reader || !read)
        return false;
    CTemporaryBlocks blocks;
    WorldMapPoiRecord complete = *this;
    zp::StringW error;
    if (!read(*reader, *this, complete, blocks, error) || error.GetLength() != 0)
        return false;
    complete.m_Complete = 1;
    return complete.FillLandmark(landmark);
}

bool WorldMapPoiRecord::FillLandmark(ILandmarkFill& landmark) const
{
    if (GetDetailKind() == 0)
        return false;
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (!reader)
        return false;
    ILanguageUtils* tables = Tables(*reader);
    CReaderStrings strings(*reader);
    TPoiNames names;
    if (!ReadPoiNames(AsPoiRecord(*this), strings, names))
        return false;
    landmark.SetName(names.name.GetPtr());
    landmark.SetStoreAttribute(KWorldMapStoreAttribute);
    if (names.nativeName.GetLength() != 0) {
        zp::StringW line(u"tv_wiki_native_name = ");
        line.Append(names.nativeName.GetPtr());
        landmark.AddExtraInfo(line.GetPtr());
    }
    if (names.englishName.GetLength() != 0) {
        zp::StringW line(u"tv_wiki_eng_name = ");
        line.Append(names.englishName.GetPtr());
        landmark.AddExtraInfo(line.GetPtr());
    }

    CAddressInfo address;
    CContactInfo contact;
    int32_t area = -1;
    if (GetAreaIndex(area) && area >= 0)
        FillWorldMapAddress(address, area, m_AreaKey, false);
    CTranslatedLabels labels(tables);
    ParseInfoText(names.contact.GetPtr(), address, contact, &labels);
    landmark.SetAddress(address);
    landmark.SetContact(contact);
    landmark.SetCategoryId(m_CategoryIndex);

    if (m_Type > 7) {
        landmark.SetStoreId(BuiltInStoreId(3));
        // The world map has no icon table of its own categories yet: the POI category icon.
        landmark.SetIcon(icon::IconUidUtils::CreateMainAndSubcategoryIconUid(1, m_CategoryIndex, 0));
        const zp::StringW text = CategoryText(tables, m_CategoryIndex, m_SubCategoryIndex);
        if (text.GetLength() != 0) {
            landmark.SetDescription(text.GetPtr());
            if (!landmark.HasName())
                landmark.SetName(text.GetPtr());
        }
    } else {
        landmark.SetStoreId(BuiltInStoreId(4));
        landmark.SetIcon(icon::IconUidUtils::Make(2, m_Type));
        zp::StringW text = Translated(tables, KTypeTextFirst);
        if (text.GetLength() != 0)
            text.Append(u"/");
        text.Append(Translated(tables, KTypeTextSecond).GetPtr());
        landmark.SetDescription(text.GetPtr());
    }
    landmark.SetCoordinates(m_Longitude, m_Latitude);
    return true;
}

bool WorldMapPoiRecord::RequestOnlineDetails(const TWorldMapOnline& online, const void* owner,
                                             const zp::shared_ptr<IPoiDetailsTarget>& target,
                                             const http::TRequestCallbacks& callbacks) const
{
    if (m_Complete)
        return false;
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (!reader)
        return false;
    http::TPoiKeys keys;
    keys.m_Byte = m_Key;
    keys.m_Word1 = m_CategoryIndex;
    keys.m_Word2 = m_SubCategoryIndex;
    keys.m_Dword1 = m_AreaKey;
    uint32_t first = 0;
    if (GetDetailKind() != 0 && FirstVarint(*this, first))
        keys.m_Dword2 = first + 1;
    return online.m_Send.m_Registry &&
           http::NodeDetailsRequest::GetPoiDetails(
               online.m_Send, int32_t(reader->GetMapVersion()), m_Longitude, m_Latitude, keys,
               online.m_First, online.m_Second, target, owner, callbacks);
}

bool WorldMapPoiRecord::FillSimpleLandmark(ILandmarkFill& landmark) const
{
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    const DBReader::CMapBaseValues* base = reader ? reader->GetBaseValues() : nullptr;
    if (!base || base->m_DataTypes[KSimplePointDataType].LevelMask == 0)
        return false;
    landmark.SetIcon(icon::IconUidUtils::Make(0, KSimplePointIcon));
    landmark.SetCoordinates(m_Longitude, m_Latitude);
    CReaderStrings strings(*reader);
    TPoiNames names;
    if (ReadPoiNames(AsPoiRecord(*this), strings, names))
        landmark.SetName(names.name.GetPtr());
    int32_t area = -1;
    if (GetAreaIndex(area) && area >= 0) {
        CAddressInfo address;
        FillWorldMapAddress(address, area, m_AreaKey, false);
        landmark.SetAddress(address);
    }
    if (ILandmarkStoreMgr* manager = ILandmarkStoreMgr::GetInstance())
        landmark.SetStoreId(manager->GetWorldMapPointStoreId());
    landmark.SetCategoryId(KNoLandmarkCategory);
    return true;
}

bool FillWorldMapAddress(CAddressInfo& address, int32_t areaIndex, uint32_t areaKey, bool native)
{
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (!reader)
        return false;
    // Level mask and address field: country name, country code, then levels 1 to 4.
    static const struct
    {
        uint16_t mask;
        uint32_t field;
    } levels[] = {{0x01, tev::Country}, {0x20, tev::CountryCode}, {0x02, tev::State},
                  {0x04, tev::County},  {0x08, tev::City},        {0x10, tev::Settlement}};
    const DBReader::TReaderCustomization customization =
        reader->GetReaderCustomization(kReadContext);
    for (const auto& level : levels) {
        zp::StringW name;
        zp::uint16 country = 0;
        zp::uint16 flags = level.mask;
        // The map's first name language for native names, else the current one.
        zp::int32 selector = native ? 2 : 0;
        if (!reader->LoadAdminArea(areaKey, uint32_t(areaIndex), name, country, flags, &selector,
                                   nullptr, customization) ||
            !(flags & level.mask))
            return false;
        const zp::StringW text = Trimmed(name.GetPtr());
        if (text.GetLength() != 0)
            address.SetField(text.GetPtr(), level.field);
    }
    return true;
}

bool FindLabelLandmarkOffline(const char16_t* text, int32_t longitude, int32_t latitude,
                              bool detail, IPoiDetailsTarget& landmark)
{
    if (!text || !*text)
        return false;
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    const ILocationEngine::TMaker maker = ILocationEngine::GetMaker();
    if (!reader || !maker)
        return false;
    std::unique_ptr<ILocationEngine> engine(maker());
    if (!engine || !engine->Init(*reader, KLocationEngineWorldMap))
        return false;
    TSearchInput input;
    input.m_KindByte = KLabelSearchKind;
    if (detail)
        input.m_SubKind |= 1;
    input.m_Text.Set(text);
    input.m_Longitude = longitude;
    input.m_Latitude = latitude;
    if (!engine->Run(input) || engine->GetError() != 0 || engine->GetResultCount() == 0)
        return false;
    const SearchPOIRecord* first = engine->GetFirstResult();
    if (!first)
        return false;
    landmark.FillFromPOI(CSearchResults::ItemPOI(first), 255);
    return true;
}

bool RequestLabelDetailsOnline(const TWorldMapOnline& online, const char16_t* text,
                               int32_t longitude, int32_t latitude, bool detail, const void* owner,
                               const zp::shared_ptr<IPoiDetailsTarget>& target,
                               const http::TRequestCallbacks& callbacks)
{
    if (!text || !*text)
        return false;
    zp::shared_ptr<CDBReader> reader = CDBReader::GetInstance();
    if (!reader || !online.m_Send.m_Registry)
        return false;
    return http::NodeDetailsRequest::GetNodeDetails(
        online.m_Send, int32_t(reader->GetMapVersion()), text, longitude, latitude, detail,
        online.m_First, online.m_Second, target, owner, callbacks);
}

bool RequestMapTiles(const zp::vector<uint64_t>& tileIds, const http::TRequestCallbacks& callbacks)
{
    zp::shared_ptr<dp::CDataProviderController> controller =
        dp::CDataProviderController::GetInstance();
    // The map tile cache: the one every type-1 provider (except the countries, param 8) has.
    zp::shared_ptr<dp::cache::ICache> cache =
        controller ? controller->GetCache(1, 1, 0, 0, 0) : zp::shared_ptr<dp::cache::ICache>();
    if (!cache)
        return false;
    zp::vector<zp::uint64> ids;
    for (uint64_t id : tileIds)
        if (!ids.push_back(id))
            return false;
    return cache->GrabTiles(
        ids,
        zp::function<void, dp::TAsyncOpStatus, zp::int32>(
            [callbacks](dp::TAsyncOpStatus status, zp::int32 code) {
                if (status == dp::KAsyncOpFinished)
                    callbacks.Complete(code);
            }),
        zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>());
}

} // namespace tevImpl
