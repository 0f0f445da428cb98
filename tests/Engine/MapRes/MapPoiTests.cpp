// Map POIs with fake strings, alarm, provider and navigation services: names and their selectors,
// the encyclopedia text, address-point labels, and the alarm search's rectangle edges, distances,
// unloaded tiles and failed fillings.

#include "../../Platform/Utils/PlatformFixture.h"

#include "Engine/MapRes/MapPoi.h"

#include "QTreeTools/QTreeIdOps.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace tevImpl;

void Varint(std::vector<uint8_t>& out, uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(uint8_t(v | 0x80));
        v >>= 7;
    }
    out.push_back(uint8_t(v));
}
uint32_t Zigzag(int32_t d)
{
    return (uint32_t(d) << 1) ^ uint32_t(d >> 31);
}

// A record with a 16-bit address reference, names at the given offsets, a wiki varint.
struct Poi
{
    std::vector<uint8_t> bytes;
    TPoiRecord record;
    Poi(std::vector<uint32_t> names, uint32_t wiki = 0, uint16_t kind = 11, uint16_t category = 3,
        int32_t lon = 100, int32_t lat = 100)
    {
        bytes = {0xAA, 0xBB};
        for (size_t i = 0; i < names.size(); ++i)
            Varint(bytes, i == 0 ? names[0] : Zigzag(int32_t(names[i] - names[0])));
        Varint(bytes, wiki);
        Varint(bytes, 0);
        record.header = uint16_t((names.size() << 12) | 1);
        record.kind = kind;
        record.category = category;
        record.longitude = lon;
        record.latitude = lat;
        record.tileId = 77;
        record.data = bytes.data();
        record.dataSize = uint32_t(bytes.size());
    }
    Poi(const Poi&) = delete;
};

// Strings by (offset, selector); selector -1 answers for every selector.
class FakeStrings : public IPoiStrings
{
public:
    const zp::wchar16* ReadString(zp::uint32 offset, zp::uint32 tile, zp::int32 selector) override
    {
        asked.push_back({offset, selector});
        EXPECT_EQ(tile, 77u);
        auto it = texts.find({offset, selector});
        if (it == texts.end())
            it = texts.find({offset, -1});
        return it == texts.end() ? nullptr : it->second.c_str();
    }
    std::map<std::pair<uint32_t, int32_t>, std::u16string> texts;
    std::vector<std::pair<uint32_t, int32_t>> asked;
};

std::u16string S(const zp::StringW& s)
{
    return std::u16string(s.GetPtr());
}

using MapPoiTest = zptest::PlatformTest;

} // namespace

TEST_F(MapPoiTest, NamesFollowTheirSelectors)
{
    FakeStrings strings;
    strings.texts = {{{10, 0}, u"Café"},
                     {{10, 2}, u"Kaffee"},
                     {{10, 4}, u"Coffee"},
                     {{25, -1}, u"+49 89 1"},
                     {{5, -1}, u"Open 8-5"}};
    Poi poi({10, 25, 5});
    TPoiNames names;
    ASSERT_TRUE(ReadPoiNames(poi.record, strings, names));
    EXPECT_EQ(S(names.name), u"Café");
    EXPECT_EQ(S(names.nativeName), u"Kaffee");
    EXPECT_EQ(S(names.englishName), u"Coffee"); // selector 3 had no text at all
    EXPECT_EQ(S(names.contact), u"+49 89 1\rOpen 8-5");

    strings.texts[{10, 3}] = u""; // an empty text is a text: selector 4 is not asked
    strings.texts[{25, -1}] = u"[hidden]";
    strings.asked.clear();
    TPoiNames again;
    ASSERT_TRUE(ReadPoiNames(poi.record, strings, again));
    EXPECT_EQ(S(again.englishName), u"");
    for (const auto& a : strings.asked)
        EXPECT_NE(a.second, 4);
    EXPECT_EQ(S(again.contact), u"\rOpen 8-5");

    Poi truncated({10, 25});
    truncated.record.dataSize = 3; // the second name's varint is missing
    TPoiNames none;
    EXPECT_FALSE(ReadPoiNames(truncated.record, strings, none));
}

TEST_F(MapPoiTest, WikiInfo)
{
    FakeStrings strings;
    strings.texts = {{{40, 0}, u"A famous place"}, {{41, 0}, u""}};
    zp::vector<zp::StringW> texts;
    Poi none({10}, 0);
    EXPECT_TRUE(AddWikiInfo(none.record, &strings, texts));
    EXPECT_EQ(texts.size(), 0u);
    Poi wiki({10}, 41);
    EXPECT_TRUE(AddWikiInfo(wiki.record, &strings, texts));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(S(texts[0]), u"tv_wiki_info = A famous place");
    Poi empty({10}, 42);
    EXPECT_FALSE(AddWikiInfo(empty.record, &strings, texts));
    EXPECT_FALSE(AddWikiInfo(wiki.record, nullptr, texts));
}

// The node data of one tile, read back clipped to its end.
class FakeMapData : public IPoiMapData
{
public:
    FakeMapData()
    {
        values.m_MaxLevel = 12;
        values.m_DataTypes[3].TopLevel = 12;
        values.m_Format = 12; // with this version: the extension counts are read
        values.m_MapVersion = 409u << 16 | 7;
        values.m_CoverageRect[0] = -576000000;
        values.m_CoverageRect[1] = -288000000;
        values.m_CoverageRect[2] = 576000000;
        values.m_CoverageRect[3] = 288000000;
        for (auto& size : values.m_LevelTileSizes)
            size = 4096;
    }
    zp::int32 ReadMapData(zp::uint32 tileId, zp::uint32 offset, void* buffer,
                          zp::uint32 size) override
    {
        if (tileId != tile || offset >= nodes.size())
            return 0;
        const zp::uint32 n = std::min<zp::uint32>(size, zp::uint32(nodes.size()) - offset);
        std::memcpy(buffer, nodes.data() + offset, n);
        return zp::int32(n);
    }
    zp::uint32 GetMapVersion() override { return 271u << 16 | 7; }
    zp::uint32 GetRecordSize() override { return recordSize; }
    const DBReader::CMapBaseValues* GetBaseValues() override { return &values; }

    DBReader::CMapBaseValues values;
    zp::uint32 tile = qttools::MakeTileId(3, 2, 12);
    zp::uint32 recordSize = 16;
    std::vector<uint8_t> nodes;
};

// A POI standing for an area: its record carries the area's offset + 1 and tile after the wiki
// varint; the area's header gives one contour of three points around the record's position.
TEST_F(MapPoiTest, ContourInfoOfAreas)
{
    FakeMapData map;
    // clang-format off
    const std::vector<uint8_t> area = {3 << 3, 1, 1, 4, 0, /*E*/ 0, /*pairs*/ 0, /*F*/ 1,
                                       /*k*/ 1, /*k2*/ 3, 9, 10, /*contour ends*/ 3,
                                       /*points*/ 0, 0, 20, 0, 0, 40};
    // clang-format on
    const std::vector<uint8_t> empty = {3 << 3, 1, 1, 4, 0, 0, 0, 1, /*k*/ 0};
    auto poiOf = [&](Poi& poi, uint32_t offset, uint32_t tile) {
        poi.bytes.pop_back();
        Varint(poi.bytes, offset);
        if (offset)
            Varint(poi.bytes, tile);
        poi.record.data = poi.bytes.data();
        poi.record.dataSize = uint32_t(poi.bytes.size());
    };
    qttools::TTileRect rect;
    ASSERT_TRUE(qttools::TileIdToRect(map.values.m_LevelTileSizes, map.tile, rect));
    char box[128];
    std::snprintf(box, sizeof box, "tv_display_box = %.5f %.5f %.5f %.5f",
                  (rect.x0 + 1) / 3200000.0, (rect.y1 - 1) / 3200000.0,
                  (rect.x0 + 1 + 10) / 3200000.0, (rect.y1 - 1 + 20) / 3200000.0);
    const zp::uint64 id = zp::uint64(map.tile) | zp::uint64(5) << 32;
    QByteArray idBytes;
    for (int i = 0; i < 8; ++i)
        idBytes.append(char(id >> (8 * i)));

    const struct
    {
        const char* name;
        std::vector<uint8_t> record; // the area record at offset 5
        uint32_t offset;
        bool withData;
        bool result;
        size_t texts;
    } cases[] = {
        {"no area", area, 0, true, true, 0},
        {"outline", area, 6, true, true, 5},
        {"no contours", empty, 6, true, true, 0},
        {"no reader", area, 6, false, false, 0},
        {"past the data", area, 60, true, false, 0},
        {"geometry cut", std::vector<uint8_t>(area.begin(), area.end() - 2), 6, true, false, 0},
    };
    for (const auto& c : cases) {
        map.nodes = {1, 2, 3, 4, 5};
        map.nodes.insert(map.nodes.end(), c.record.begin(), c.record.end());
        Poi poi({10});
        poiOf(poi, c.offset, map.tile);
        zp::vector<zp::StringW> texts;
        EXPECT_EQ(AddContourInfo(poi.record, c.withData ? &map : nullptr, texts), c.result)
            << c.name;
        ASSERT_EQ(texts.size(), c.texts) << c.name;
        if (c.texts == 0)
            continue;
        EXPECT_EQ(S(texts[0]), u"tv_n_contours = 1");
        EXPECT_EQ(S(texts[1]),
                  u"tv_map_version = " + QString::number(271u << 16 | 7).toStdU16String());
        EXPECT_EQ(S(texts[2]), u"tv_obj_type = 255");
        EXPECT_EQ(S(texts[3]), QString(box).toStdU16String());
        EXPECT_EQ(S(texts[4]), u"tv_contour_IDs = " + QString(idBytes.toBase64()).toStdU16String());
    }
}

// A record cut inside its area reference fails, and so does an unreasonable record size.
TEST_F(MapPoiTest, ContourInfoOfCutRecords)
{
    Poi poi({10});
    poi.record.dataSize -= 1; // the area varint is gone
    zp::vector<zp::StringW> texts;
    FakeMapData map;
    EXPECT_FALSE(AddContourInfo(poi.record, &map, texts));
    // a record size no area needs is refused rather than allocated
    Poi area({10});
    area.bytes.pop_back();
    Varint(area.bytes, 6);
    Varint(area.bytes, map.tile);
    area.record.data = area.bytes.data();
    area.record.dataSize = uint32_t(area.bytes.size());
    map.recordSize = 0xFFFFFFF0u;
    EXPECT_FALSE(AddContourInfo(area.record, &map, texts));
    EXPECT_EQ(texts.size(), 0u);
}

// The arena allocator serves aligned pieces and refuses sizes it cannot cut.
TEST_F(MapPoiTest, DbAllocatorServesAlignedPieces)
{
    _TDbAllocator allocator;
    DBReader::IAllocator& reader = allocator;
    void* a = reader.Allocate(3);
    void* b = reader.Allocate(100);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 8, 0u);
    std::memset(b, 0x5A, 100);
    EXPECT_EQ(reader.Allocate(zp::uint64(1) << 40), nullptr);
}

TEST_F(MapPoiTest, AddressPointNames)
{
    FakeStrings strings;
    strings.texts = {{{30, 0}, u"Main Street"},
                     {{50, 0}, u"(Old Road)"},
                     {{60, 0}, u"Old Road"},
                     {{7, 0}, u"12a"}};
    struct Fields
    {
        std::map<int, std::u16string> values;
        static void Set(void* self, zp::int32 field, const zp::wchar16* text)
        {
            static_cast<Fields*>(self)->values[field] = text;
        }
    };
    const struct
    {
        std::vector<uint32_t> names;
        std::u16string label, number, third;
    } cases[] = {
        {{12 << 1, 30, 50}, u"<12> Main Street (Old Road)", u"12", u"Old Road"},
        {{12 << 1, 30, 60}, u"<12> Main Street (Old Road)", u"12", u"Old Road"},
        {{(7 << 1) | 1, 30}, u"<12a> Main Street", u"12a", u""},
    };
    for (const auto& c : cases) {
        Poi poi(c.names);
        Fields fields;
        zp::StringW label;
        ASSERT_TRUE(BuildAddressPointName(poi.record, strings, label, &Fields::Set, &fields));
        EXPECT_EQ(S(label), c.label);
        EXPECT_EQ(fields.values[6], c.number);
        EXPECT_EQ(fields.values[5], u"Main Street");
        EXPECT_EQ(fields.values[7], c.third);
    }
}

namespace {

class FakeEntry : public IAlarmLandmark
{
public:
    void SetStoreId(zp::uint32 s) override { store = s; }
    void SetCategory(zp::uint32 c) override { category = c; }
    bool FillFromPoi(const TPoiRecord& r) override
    {
        lon = r.longitude;
        return !failFill;
    }
    zp::uint32 store = 0, category = 0, distance = 0;
    zp::int32 lon = 0;
    bool failFill = false;
};

class FakeAlarms : public IPoiAlarmService
{
public:
    double GetMaxAlarmDistance() override { return maxDistance; }
    bool HasMonitoredCategoryOfStore(zp::uint32 store) override
    {
        return store == KMapPoiStore && !monitored.empty();
    }
    bool IsMonitored(zp::uint32 store, zp::uint32 category) override
    {
        return store == KMapPoiStore && monitored.count(category) != 0;
    }
    void GetSearchRect(zp::int32& a, zp::int32& b, zp::int32& c, zp::int32& d) override
    {
        a = 0;
        b = 0;
        c = 1000;
        d = 1000;
    }
    zp::uint32 GetStraightDistance(zp::int32 lon, zp::int32) override { return zp::uint32(lon); }
    IAlarmLandmark* NewAlarmEntry(zp::uint32 distance, zp::uint32 store) override
    {
        EXPECT_EQ(store, KMapPoiStore);
        entries.push_back(std::make_unique<FakeEntry>());
        entries.back()->distance = distance;
        entries.back()->failFill = failFill;
        return entries.back().get();
    }
    zp::deque<PPoiTile>& GetTiles() override { return tiles; }

    double maxDistance = 500.0;
    std::set<zp::uint32> monitored;
    std::vector<std::unique_ptr<FakeEntry>> entries;
    zp::deque<PPoiTile> tiles;
    bool failFill = false;
};

class FakeProvider : public IPoiDataProvider
{
public:
    void FetchTiles(zp::uint32 id, zp::vector<PPoiTile>& out) override
    {
        fetched.push_back(id);
        for (const PPoiTile& t : tiles)
            out.push_back(t);
    }
    void LoadTiles(const zp::vector<zp::uint64>& keys) override
    {
        for (zp::uint64 k : keys)
            loaded.push_back(k);
    }
    std::vector<PPoiTile> tiles;
    std::vector<zp::uint32> fetched;
    std::vector<zp::uint64> loaded;
};

class FakeNavigation : public INavigationState
{
public:
    bool IsNavigatingRoute() override { return onRoute; }
    zp::uint32 GetRouteAlarmDistance(zp::int32, zp::int32) override { return 42; }
    bool IsAhead(zp::int32 lon, zp::int32) override { return lon != 300; } // 300: behind
    bool onRoute = false;
};

void OneTile(void*, zp::int32, zp::int32, zp::int32, zp::int32, zp::vector<zp::uint32>& out)
{
    out.push_back(0xC0000000u);
}

} // namespace

TEST_F(MapPoiTest, AlarmSearchEdgesAndDistances)
{
    FakeAlarms alarms;
    FakeProvider provider;
    FakeNavigation navigation;
    // Nothing of the map-POI store monitored: true at once, no tile fetched.
    EXPECT_TRUE(SearchPOIAlarms(alarms, &provider, &navigation, &OneTile, nullptr));
    EXPECT_TRUE(provider.fetched.empty());
    alarms.monitored = {3};
    EXPECT_FALSE(SearchPOIAlarms(alarms, nullptr, &navigation, &OneTile, nullptr));

    auto tile = zp::make_shared<TPoiTile>();
    Poi inside({1}, 0, 11, 3, 200, 10), onMin({1}, 0, 12, 3, 0, 0),
        onMaxLon({1}, 0, 11, 3, 1000, 5), onMaxLat({1}, 0, 11, 3, 5, 1000),
        behind({1}, 0, 11, 3, 300, 10), otherKind({1}, 0, 4, 3, 20, 20),
        otherCategory({1}, 0, 11, 9, 20, 20);
    for (Poi* p : {&inside, &onMin, &onMaxLon, &onMaxLat, &behind, &otherKind, &otherCategory})
        tile->elements.push_back(p->record);
    auto unloaded = zp::make_shared<TPoiTile>();
    unloaded->cacheKey = 0x1234;
    provider.tiles = {tile, unloaded};
    ASSERT_TRUE(SearchPOIAlarms(alarms, &provider, &navigation, &OneTile, nullptr));
    EXPECT_EQ(provider.fetched, std::vector<zp::uint32>{0xC0000000u});
    EXPECT_EQ(provider.loaded, std::vector<zp::uint64>{0x1234});
    EXPECT_EQ(alarms.tiles.size(), 2u);
    ASSERT_EQ(alarms.entries.size(), 2u); // inside and on the minimum corner
    EXPECT_EQ(alarms.entries[0]->lon, 200);
    EXPECT_EQ(alarms.entries[0]->distance, 200u);
    EXPECT_EQ(alarms.entries[0]->store, KMapPoiStore);
    EXPECT_EQ(alarms.entries[0]->category, 3u);
    EXPECT_EQ(alarms.entries[1]->lon, 0);

    // Behind the position: 0xFFFFFFFF, no alarm even for the largest distance below it.
    alarms.entries.clear();
    alarms.tiles.clear();
    alarms.maxDistance = 4294967295.0;
    provider.tiles = {tile};
    ASSERT_TRUE(SearchPOIAlarms(alarms, &provider, &navigation, &OneTile, nullptr));
    for (const auto& e : alarms.entries)
        EXPECT_NE(e->lon, 300);
    EXPECT_EQ(alarms.entries.size(), 2u);

    // On a route the route's alarm checker measures; a failed filling is logged.
    alarms.entries.clear();
    alarms.tiles.clear();
    alarms.maxDistance = 100.0;
    alarms.failFill = true;
    navigation.onRoute = true;
    ASSERT_TRUE(SearchPOIAlarms(alarms, &provider, &navigation, &OneTile, nullptr));
    EXPECT_EQ(alarms.entries.size(), 3u); // inside, on the minimum and behind: all at 42
    EXPECT_EQ(alarms.entries[0]->distance, 42u);
    EXPECT_EQ(
        zptest::LinesWith("<SDK><CWorldMapDB::SearchPOIAlarms> Error filling lmk from POI").size(),
        3u);
}

TEST_F(MapPoiTest, MapObjectIconsFromTheScheme)
{
    auto resource =
        mapcustomization::CMapSchemeResource::GetInstance(reinterpret_cast<const zp::wchar16*>(
            QString(TARVUNE_RESOURCE_DIR "/Data/Res/MapScheme.proto").utf16()));
    ASSERT_TRUE(resource);
    const mapcustomization::CScheme* scheme = resource->GetStyleData();
    ASSERT_NE(scheme, nullptr);
    // The first settlement type, chain and category of the scheme that have icons.
    int settlement = -1, chain = -1, category = -1;
    for (zp::uint32 i = 0; i <= 7 && settlement < 0; ++i) {
        const auto* info = scheme->GetSettlementLabelInfo(i);
        if (info->GetId() == i && info->HasIcon())
            settlement = int(i);
    }
    for (zp::uint32 i = 0; i < 5000 && chain < 0; ++i) {
        const auto* info = scheme->GetChainInfo(i);
        if (info && info->GetId() == i && info->HasIcon())
            chain = int(i);
    }
    for (zp::uint32 i = 1; i < 5000 && category < 0; ++i) {
        const auto* info = scheme->GetPoiLabelInfo(i);
        if (info->GetId() == i && info->HasIcon())
            category = int(i);
    }
    Poi poi({1});
    if (settlement >= 0) {
        poi.record.kind = zp::uint16(settlement);
        const icon::CProtofileIcon icon = GetMapObjectIcon(poi.record, scheme);
        EXPECT_EQ(icon.GetUid(), (2 << 27) | (settlement << 12));
        EXPECT_TRUE(icon.IsValid());
    }
    poi.record.kind = 11;
    poi.record.chain = 0xFFFF; // no such chain
    if (category >= 0) {
        poi.record.category = zp::uint16(category);
        const icon::CProtofileIcon icon = GetMapObjectIcon(poi.record, scheme);
        EXPECT_EQ(icon.GetUid(), (1 << 27) | (category << 12));
        EXPECT_TRUE(icon.IsValid());
    }
    if (chain >= 0) {
        poi.record.chain = zp::uint16(chain);
        EXPECT_EQ(GetMapObjectIcon(poi.record, scheme).GetUid(), (4 << 27) | (chain << 12));
    }
    EXPECT_TRUE(settlement >= 0 || category >= 0 || chain >= 0);
    poi.record.chain = 0xFFFF;
    poi.record.category = 0xFFFF;
    EXPECT_EQ(GetMapObjectIcon(poi.record, scheme).GetUid(), -1);
    EXPECT_EQ(GetMapObjectIcon(poi.record, nullptr).GetUid(), -1);
}
