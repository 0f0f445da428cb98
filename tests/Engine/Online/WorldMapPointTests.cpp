// The info tool's world-map helpers over a map reader with hand-written string and admin-area
// records: address from the areas, landmark filling from point records, the offline label
// look-up and the map cache's tile fetch (fake location engine, store manager and map cache).

#include "../FakeSdk.h"
#include "../../DBReader/DBReaderTestSupport.h"
#include "../../DBReader/HeaderBuilder.h"
#include "../../DataProvider/NullCache.h"

#include "Engine/Icon/IconUidUtils.h"
#include "Engine/Sdk/Online/WorldMapPoints.h"
#include "Engine/Searching/LocationEngine.h"

#include "DataProvider/DataProviderController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace dbtest;
using enginetest::Text;
using tevImpl::CAddressInfo;
using tevImpl::CContactInfo;
using tevImpl::WorldMapPoiRecord;

constexpr uint32 kTile = 0x97FF2FFE;

// A one-language text record (the test header's literal dictionary: at most 12 units).
Bytes NameRecord(const std::u16string& text)
{
    BitWriter b;
    b.Bit(0).Bit(0).Field(0, kLangBits).Bit(0);
    for (char16_t u : text)
        b.Field(u, 16);
    b.Field(0xFFFC, 16);
    return b.b;
}

// A reader that is also the world map's tables, as the world map database is.
class TestWorldMap : public CDBReader, public ILanguageUtils
{
public:
    explicit TestWorldMap(const std::string& fixture)
        : CDBReader(static_cast<ILanguageUtils*>(this)), m_Countries(fixture)
    {
        m_Countries.reader = this;
    }
    zp::TLanguageCode GetMapLanguage() override { return m_Countries.GetMapLanguage(); }
    bool GetCountryIso(zp::StringABase& code, uint16 n) override
    {
        return m_Countries.GetCountryIso(code, n);
    }
    bool GetCountryId(int32* out, const char* iso) override
    {
        return m_Countries.GetCountryId(out, iso);
    }
    bool GetCountryName(zp::StringWBase& name, uint16 n) override
    {
        return m_Countries.GetCountryName(name, n);
    }
    bool GetTranslatedText(zp::StringWBase& out, uint32 id) override
    {
        auto it = m_Texts.find(id);
        return it != m_Texts.end() && out.Set(it->second.c_str());
    }
    uint32 GetMapPoiCategoriesCount() override { return uint32(m_Categories.size()); }
    bool AppendMapPoiCategoryName(zp::StringWBase& out, uint32 c) override
    {
        return out.Append(m_Categories.at(c).front().c_str());
    }
    uint32 GetMapPoiSubcategoriesCount(uint32 c) override
    {
        return uint32(m_Categories.at(c).size());
    }
    bool AppendMapPoiSubcategoryName(zp::StringWBase& out, uint32 c, uint32 s) override
    {
        return out.Append(m_Categories.at(c).at(s).c_str());
    }

    std::map<uint32, std::u16string> m_Texts = {{0xEC74F542, u"Phone"},
                                                {0x9C337313, u"Place"},
                                                {0xD1B5A73A, u"World map"}};
    // Category names, each followed by its sub-category names (sub-category 0 is the category).
    std::vector<std::vector<std::u16string>> m_Categories = {{u"Food"},
                                                             {u"Museum", u"Art", u"History"}};

private:
    FakeLanguageUtils m_Countries;
};

class LandmarkRecorder : public tevImpl::ILandmarkFill
{
public:
    bool HasName() const override { return !name.empty(); }
    void SetName(const char16_t* t) override { name = t; }
    void SetDescription(const char16_t* t) override { description = t; }
    void SetIcon(int32_t uid) override { icon = uid; }
    void SetCoordinates(int32_t lon, int32_t lat) override { position = {lon, lat}; }
    void SetAddress(const CAddressInfo& a) override
    {
        for (int32_t i = 0; i < CAddressInfo::KFieldCount; ++i)
            if (!Text(a.GetField(i)).empty())
                address[i] = Text(a.GetField(i));
    }
    void SetContact(const CContactInfo& c) override
    {
        for (int32_t i = 0; i < c.GetFieldsCount(); ++i)
            contacts.push_back(std::to_string(c.GetFieldType(i)) + ":" +
                               Utf8(Text(c.GetFieldValue(i)).c_str()) + ":" +
                               Utf8(Text(c.GetFieldName(i)).c_str()));
    }
    void AddExtraInfo(const char16_t* line) override { extra.push_back(line); }
    void SetStoreId(uint32_t s) override { store = s; }
    void SetCategoryId(uint32_t c) override { category = c; }
    void SetStoreAttribute(uint32_t v) override { attribute = v; }
    void FillFromPOI(const tevImpl::CSearchResults::ItemPOI& item, uint32_t mask) override
    {
        filledMask = mask;
        filledVersion = item.GetMapVersion();
    }

    std::u16string name, description;
    int32_t icon = 0;
    std::pair<int32_t, int32_t> position{0, 0};
    std::map<int32_t, std::u16string> address;
    std::vector<std::string> contacts;
    std::vector<std::u16string> extra;
    uint32_t store = 0, category = 0, attribute = 0, filledMask = 0, filledVersion = 0;
};

class WorldMapPointTest : public ReaderTest
{
protected:
    void SetUp() override
    {
        ReaderTest::SetUp();
        m_Sdk = std::make_unique<enginetest::FakeSdk>();
        std::string dir = FixtureDir("grid-byte");
        auto sections = ParseSections(ReadFile(dir + "/WM_7_271.map"));
        Bytes header = BuildHeader({*FindSection(sections, 0),
                                    {1, LanguageTable()},
                                    *FindSection(sections, 2),
                                    {3, LiteralOtm()}});
        m_Map = zp::make_shared<TestWorldMap>(dir);
        ASSERT_TRUE(m_Map->Create(Wide(m_Root.Put("wm.map", header)).c_str(), nullptr));
        Bytes strings;
        for (const char16_t* t : {u" Bavaria ", u"Oberbayern", u"Munich", u"Maxvorstadt",
                                  u"Tower Hall", u"Tel:+1 555", u"<12>Main,St"}) {
            m_Offsets.push_back(uint32(strings.size()));
            Bytes r = NameRecord(t);
            strings.insert(strings.end(), r.begin(), r.end());
        }
        TileData()[{kTile, KMapDataStrings}] = strings;
        const uint32 deu = m_Map->FindAdminCountryByIso("DEU");
        // Area 0: all four levels; area 1: the first level missing.
        Bytes admin = Area(deu, {{1, 0}, {2, 1}, {3, 2}, {4, 3}});
        m_Areas.push_back(0);
        m_Areas.push_back(uint32(admin.size()));
        Bytes second = Area(deu, {{2, 1}, {3, 2}});
        admin.insert(admin.end(), second.begin(), second.end());
        TileData()[{kTile, KMapDataAdminAreas}] = admin;
        CDBReader::SetInstance(m_Map);
    }
    void TearDown() override
    {
        CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
        m_Map.reset();
        m_Sdk.reset();
        ReaderTest::TearDown();
    }
    // country, then levels (level -> string index), highest first then ascending.
    Bytes Area(uint32 country, const std::map<uint32, uint32>& levels)
    {
        Writer w;
        w.Var(country);
        uint32 bits = 0;
        for (const auto& l : levels)
            bits |= 1u << (3 + l.first);
        w.U8(bits | uint32(levels.size()));
        w.Var(m_Offsets[levels.rbegin()->second]);
        for (const auto& l : levels)
            if (l.first != levels.rbegin()->first)
                w.Var(m_Offsets[l.second]);
        return w.b;
    }
    // The area reference of area i (a record offset).
    int32_t AreaRef(size_t i) const { return int32_t(m_Areas[i] << 1 | 1); }
    // Packed data of a point: a 16-bit area index and the offsets of its three names (the
    // second and third as zigzag deltas from the first).
    WorldMapPoiRecord Point(uint8_t type, int32_t area)
    {
        Writer w;
        w.U8(uint8_t(area));
        w.U8(uint8_t(area >> 8));
        const int32 first = int32(m_Offsets[4]);
        w.Var(uint32(first));
        for (size_t i : {5, 6}) {
            const int32 delta = int32(m_Offsets[i]) - first;
            w.Var(uint32(delta << 1) ^ uint32(delta >> 31));
        }
        m_Data = w.b;
        WorldMapPoiRecord r;
        r.m_Header = 0x3001;
        r.m_Key = 7;
        r.m_CategoryIndex = 1;
        r.m_SubCategoryIndex = 2;
        r.m_CategoryId = 40;
        r.m_Complete = 1;
        r.m_Type = type;
        r.m_Data = m_Data.data();
        r.m_DataSize = uint32(m_Data.size());
        r.m_Longitude = 100;
        r.m_Latitude = -200;
        r.m_AreaKey = kTile;
        r.m_StringTile = kTile;
        return r;
    }
    std::u16string Field(const CAddressInfo& a, int32_t i) { return Text(a.GetField(i)); }

    TempRoot m_Root;
    std::unique_ptr<enginetest::FakeSdk> m_Sdk;
    zp::shared_ptr<TestWorldMap> m_Map;
    std::vector<uint32> m_Offsets;
    std::vector<uint32> m_Areas;
    Bytes m_Data;
};

TEST_F(WorldMapPointTest, AddressFromTheAreaLevels)
{
    CAddressInfo full;
    ASSERT_TRUE(tevImpl::FillWorldMapAddress(full, AreaRef(0), kTile, false));
    EXPECT_EQ(u"Germany", Field(full, tev::Country));
    EXPECT_EQ(u"DEU", Field(full, tev::CountryCode));
    const std::pair<int32_t, const char16_t*> levels[] = {
        {11, u"Bavaria"}, {10, u"Oberbayern"}, {9, u"Munich"}, {8, u"Maxvorstadt"}};
    for (const auto& l : levels)
        EXPECT_EQ(l.second, Field(full, l.first)) << l.first;

    // The state level is missing: country and code stay, the rest is not read.
    CAddressInfo partial;
    EXPECT_FALSE(tevImpl::FillWorldMapAddress(partial, AreaRef(1), kTile, false));
    EXPECT_EQ(u"Germany", Field(partial, tev::Country));
    EXPECT_EQ(u"DEU", Field(partial, tev::CountryCode));
    for (int32_t f : {11, 10, 9, 8})
        EXPECT_EQ(u"", Field(partial, f)) << f;

    CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
    CAddressInfo none;
    EXPECT_FALSE(tevImpl::FillWorldMapAddress(none, AreaRef(0), kTile, false));
    EXPECT_EQ(u"", Field(none, tev::Country));
}

TEST_F(WorldMapPointTest, LandmarkOfACategoryPointAndOfATypePoint)
{
    struct Case
    {
        uint8_t type;
        std::u16string description;
        uint32_t store;
        int32_t icon;
    } cases[] = {
        {9, u"Museum History", 3u << 27, icon::IconUidUtils::CreateMainAndSubcategoryIconUid(1, 1, 0)},
        {3, u"Place/World map", 4u << 27, icon::IconUidUtils::Make(2, 3)},
    };
    for (const Case& c : cases) {
        LandmarkRecorder l;
        ASSERT_TRUE(Point(c.type, AreaRef(0)).FillLandmark(l)) << int(c.type);
        EXPECT_EQ(u"Tower Hall", l.name);
        EXPECT_EQ(c.description, l.description);
        EXPECT_EQ(c.store, l.store);
        EXPECT_EQ(c.icon, l.icon);
        EXPECT_EQ(3u, l.attribute);
        EXPECT_EQ(1u, l.category);
        EXPECT_EQ(std::make_pair(100, -200), l.position);
        EXPECT_EQ((std::vector<std::string>{"0:+1 555:Phone"}), l.contacts);
        EXPECT_EQ(u"12", l.address[tev::StreetNumber]);
        EXPECT_EQ(u"Main St", l.address[tev::StreetName]);
        EXPECT_EQ(u"Munich", l.address[9]);
        EXPECT_EQ(u"DEU", l.address[tev::CountryCode]);
    }

    // A negative 32-bit area index: no admin fields. Detail kind 0: nothing at all.
    WorldMapPoiRecord noArea = Point(9, 0);
    Bytes wide = {0xFF, 0xFF, 0xFF, 0xFF}; // -1, then the names
    wide.insert(wide.end(), m_Data.begin() + 2, m_Data.end());
    noArea.m_Header = 0x3000;
    noArea.m_Data = wide.data();
    noArea.m_DataSize = uint32(wide.size());
    LandmarkRecorder withoutArea;
    ASSERT_TRUE(noArea.FillLandmark(withoutArea));
    EXPECT_EQ(0u, withoutArea.address.count(tev::Country));
    EXPECT_EQ(u"12", withoutArea.address[tev::StreetNumber]);
    WorldMapPoiRecord bare = Point(9, 0);
    bare.m_Header = 0x0001;
    LandmarkRecorder untouched;
    EXPECT_FALSE(bare.FillLandmark(untouched));
    EXPECT_TRUE(untouched.name.empty());
    EXPECT_EQ(0u, untouched.store);
}

WorldMapPoiRecord g_Details;
bool ReadDetails(CDBReader&, const WorldMapPoiRecord&, WorldMapPoiRecord& out,
                 DBReader::IAllocator& allocator, zp::StringW& error)
{
    if (!allocator.Allocate(16))
        return false;
    if (g_Details.m_DataSize == 0) {
        error.Set(u"broken record");
        return true;
    }
    out.m_Data = g_Details.m_Data;
    out.m_DataSize = g_Details.m_DataSize;
    return true;
}

TEST_F(WorldMapPointTest, IncompleteRecordsNeedTheDetailsRead)
{
    WorldMapPoiRecord full = Point(9, AreaRef(0));
    WorldMapPoiRecord incomplete = full;
    incomplete.m_Complete = 0;
    incomplete.m_Data = nullptr;
    incomplete.m_DataSize = 0;
    LandmarkRecorder a;
    EXPECT_FALSE(incomplete.FillLandmarkFromMap(a));
    EXPECT_TRUE(a.name.empty());

    tevImpl::SetWorldMapDetailsRead(&ReadDetails);
    g_Details = full;
    LandmarkRecorder b;
    EXPECT_TRUE(incomplete.FillLandmarkFromMap(b));
    EXPECT_EQ(u"Tower Hall", b.name);
    g_Details.m_DataSize = 0; // the read reports an error text
    LandmarkRecorder c;
    EXPECT_FALSE(incomplete.FillLandmarkFromMap(c));
    tevImpl::SetWorldMapDetailsRead(nullptr);

    LandmarkRecorder d;
    EXPECT_TRUE(full.FillLandmarkFromMap(d));
    EXPECT_EQ(u"Museum History", d.description);
}

class StoreManager : public tevImpl::ILandmarkStoreMgr
{
public:
    uint32_t GetWorldMapPointStoreId() override { return 77; }
};

TEST_F(WorldMapPointTest, SimplePointsNeedDataTypeFour)
{
    auto* base = const_cast<DBReader::CMapBaseValues*>(m_Map->GetBaseValues());
    ASSERT_NE(nullptr, base);
    base->m_DataTypes[4].LevelMask = 0;
    LandmarkRecorder refused;
    EXPECT_FALSE(Point(3, AreaRef(0)).FillSimpleLandmark(refused));
    EXPECT_EQ(0, refused.icon);

    base->m_DataTypes[4].LevelMask = 1u << 5;
    StoreManager manager;
    tevImpl::ILandmarkStoreMgr::SetInstance(&manager);
    LandmarkRecorder l;
    EXPECT_TRUE(Point(3, AreaRef(0)).FillSimpleLandmark(l));
    tevImpl::ILandmarkStoreMgr::SetInstance(nullptr);
    EXPECT_EQ(icon::IconUidUtils::Make(0, 6067), l.icon);
    EXPECT_EQ(u"Tower Hall", l.name);
    EXPECT_EQ(u"Bavaria", l.address[11]);
    EXPECT_EQ(77u, l.store);
    EXPECT_EQ(2147483647u, l.category);
    EXPECT_EQ(std::make_pair(100, -200), l.position);
    EXPECT_TRUE(l.contacts.empty());
}

class FakeEngine : public tevImpl::ILocationEngine
{
public:
    bool Init(CDBReader&, int32_t mode) override
    {
        Last().mode = mode;
        return true;
    }
    bool Run(const tevImpl::TSearchInput& input) override
    {
        Last().kind = input.m_KindByte;
        Last().subKind = input.m_SubKind;
        Last().text = Utf8(input.m_Text.GetPtr());
        Last().lon = input.m_Longitude;
        Last().lat = input.m_Latitude;
        return true;
    }
    int32_t GetError() const override { return Last().error; }
    uint32_t GetResultCount() const override { return Last().results; }
    const tevImpl::SearchPOIRecord* GetFirstResult() const override
    {
        return Last().results ? &Last().record : nullptr;
    }
    struct TState
    {
        int32_t mode = 0, error = 0, lon = 0, lat = 0;
        uint32_t results = 1;
        uint8_t kind = 0;
        uint16_t subKind = 0;
        std::string text;
        tevImpl::SearchPOIRecord record;
    };
    static TState& Last()
    {
        static TState state;
        return state;
    }
    static tevImpl::ILocationEngine* Make() { return new FakeEngine(); }
};

TEST_F(WorldMapPointTest, LabelLookUpRunsTheLocationEngineOnTheWorldMap)
{
    LandmarkRecorder l;
    EXPECT_FALSE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, true, l)); // no engine
    tevImpl::ILocationEngine::SetMaker(&FakeEngine::Make);
    FakeEngine::Last() = FakeEngine::TState();
    FakeEngine::Last().record.m_MapVersion = 31;
    EXPECT_FALSE(tevImpl::FindLabelLandmarkOffline(u"", 1, 2, true, l));
    ASSERT_TRUE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, true, l));
    EXPECT_EQ(3, FakeEngine::Last().mode);
    EXPECT_EQ(9, FakeEngine::Last().kind);
    EXPECT_EQ(1, FakeEngine::Last().subKind);
    EXPECT_EQ("Munich", FakeEngine::Last().text);
    EXPECT_EQ(1, FakeEngine::Last().lon);
    EXPECT_EQ(2, FakeEngine::Last().lat);
    EXPECT_EQ(255u, l.filledMask);
    EXPECT_EQ(31u, l.filledVersion);

    ASSERT_TRUE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, false, l));
    EXPECT_EQ(0, FakeEngine::Last().subKind);
    FakeEngine::Last().error = -5;
    EXPECT_FALSE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, false, l));
    FakeEngine::Last().error = 0;
    FakeEngine::Last().results = 0;
    EXPECT_FALSE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, false, l));
    FakeEngine::Last().results = 1;
    CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
    EXPECT_FALSE(tevImpl::FindLabelLandmarkOffline(u"Munich", 1, 2, false, l));
    tevImpl::ILocationEngine::SetMaker(nullptr);
}

TEST_F(WorldMapPointTest, WithoutAWorldMapNothingIsFilledOrSent)
{
    CDBReader::SetInstance(zp::shared_ptr<CDBReader>());
    const WorldMapPoiRecord r = Point(9, AreaRef(0));
    LandmarkRecorder l;
    EXPECT_FALSE(r.FillLandmark(l));
    EXPECT_FALSE(r.FillLandmarkFromMap(l));
    EXPECT_FALSE(r.FillSimpleLandmark(l));
    WorldMapPoiRecord incomplete = r;
    incomplete.m_Complete = 0;
    tevImpl::TWorldMapOnline online;
    http::TRequestCallbacks callbacks;
    callbacks.result = zp::make_shared<int32_t>(1);
    EXPECT_FALSE(incomplete.RequestOnlineDetails(online, this, nullptr, callbacks));
    EXPECT_FALSE(tevImpl::RequestLabelDetailsOnline(online, u"x", 0, 0, true, this, nullptr,
                                                    callbacks));
    EXPECT_EQ(1, *callbacks.result);
    EXPECT_TRUE(l.name.empty());
    EXPECT_EQ(0u, l.store);
}

// A map tile cache that records the grab and answers at once: a progress, then the finish.
class FakeCache : public cachetest::NullCache
{
public:
    bool GrabTiles(const zp::vector<uint64>& tiles,
                   const zp::function<void, dp::TAsyncOpStatus, int32>& done,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>&) override
    {
        m_Ids.assign(tiles.begin(), tiles.end());
        done(dp::KAsyncOpProgress, -7); // ignored
        done(dp::KAsyncOpFinished, m_Code);
        return true;
    }

    std::vector<uint64_t> m_Ids;
    int32_t m_Code = 0;
};

TEST_F(WorldMapPointTest, MapTilesGoToTheMapCache)
{
    zp::vector<uint64_t> ids;
    ids.push_back(5);
    ids.push_back(3);
    http::TRequestCallbacks callbacks;
    callbacks.result = zp::make_shared<int32_t>(1);
    EXPECT_FALSE(tevImpl::RequestMapTiles(ids, callbacks)); // no controller
    auto cache = zp::make_shared<FakeCache>();
    auto noProviders = dp::CDataProviderController::TProviderFactory(
        [](dp::CDataProviderController&, uint8, uint32) {
            return zp::shared_ptr<dp::CDataProvider>();
        });
    {
        // A controller without its map cache is never published.
        auto failed = dp::CDataProviderController::Create(
            dp::CDataProviderController::TMapCacheFactory(
                []() { return zp::shared_ptr<dp::cache::ICache>(); }),
            noProviders);
        EXPECT_FALSE(tevImpl::RequestMapTiles(ids, callbacks));
        EXPECT_EQ(1, *callbacks.result);
    }
    auto controller = dp::CDataProviderController::Create(
        dp::CDataProviderController::TMapCacheFactory(
            [cache]() { return zp::shared_ptr<dp::cache::ICache>(cache); }),
        noProviders);
    ASSERT_EQ(controller, dp::CDataProviderController::GetInstance());
    for (int32_t code : {0, -9}) {
        cache->m_Code = code;
        EXPECT_TRUE(tevImpl::RequestMapTiles(ids, callbacks));
        EXPECT_EQ(code, *callbacks.result);
        EXPECT_EQ((std::vector<uint64_t>{5, 3}), cache->m_Ids);
    }
}

} // namespace
