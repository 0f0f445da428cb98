// Map POI details and alarms on the OpenStreetMap sample's named points: the sample's region is
// installed into the started SDK's world map, a fake POI data provider makes POI records of the
// node records the world map reads (shops kind 12, amenities and other named points kind 11), and
// the names come from the world map's strings. The alarm, navigation and landmark services are
// fakes.

#include "../Sdk/SampleRegionSupport.h"

#include "Engine/MapRes/MapPoi.h"

#include "DBReader/NodeData.h"
#include "DBReader/TileHeader.h"
#include "QTreeTools/QTreeIdOps.h"

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#if TARVUNE_HAVE_OSM

using namespace sdktest;
using namespace tevImpl;
using tevImpl::SDK;

namespace {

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

// A POI record over its own data stream: a 16-bit address reference, the name values, the
// encyclopedia varint.
struct SamplePoi
{
    std::vector<uint8_t> bytes;
    TPoiRecord record;
    uint32_t name = 0; // the first name's string offset
    SamplePoi(uint16_t kind, uint16_t category, const zp::WgsPoint& at, uint32_t tile,
              std::vector<uint32_t> names, uint32_t wiki = 0)
    {
        bytes = {0, 0};
        name = names.empty() ? 0 : names[0];
        for (size_t i = 0; i < names.size(); ++i)
            Varint(bytes, i == 0 ? names[0] : Zigzag(int32_t(names[i] - names[0])));
        Varint(bytes, wiki);
        record.header = uint16_t((names.size() << 12) | 1);
        record.kind = kind;
        record.category = category;
        record.longitude = at.x;
        record.latitude = at.y;
        record.tileId = tile;
        record.data = bytes.data();
        record.dataSize = uint32_t(bytes.size());
    }
};

// The world map's strings in the current map language, or in the selector's.
class WorldStrings : public IPoiStrings
{
public:
    explicit WorldStrings(CWorldMapDB& world) : m_world(world) {}
    const zp::wchar16* ReadString(zp::uint32 offset, zp::uint32 tile, zp::int32 selector) override
    {
        return m_world.ReadString(offset, tile, DBReader::TReaderCustomization(), selector);
    }

private:
    CWorldMapDB& m_world;
};

struct Arena : public DBReader::IAllocator
{
    std::vector<std::vector<uint8_t>> blocks;
    void* Allocate(zp::uint64 bytes) override
    {
        blocks.emplace_back(bytes ? bytes : 1);
        return blocks.back().data();
    }
};

// The fake POI data provider: one tile of the sample's named points other than places.
class SampleProvider : public IPoiDataProvider
{
public:
    void FetchTiles(zp::uint32, zp::vector<PPoiTile>& out) override { out.push_back(tile); }
    void LoadTiles(const zp::vector<zp::uint64>&) override {}
    PPoiTile tile; // made once the platform runs
    std::vector<std::unique_ptr<SamplePoi>> pois;
};

// Reads the node records of the sample's tiles through the world map.
bool LoadSamplePois(CWorldMapDB& world, SampleProvider& provider)
{
    std::ifstream in(std::string(TARVUNE_SAMPLE_REGION) + "/links.tsv");
    std::string line;
    std::set<zp::uint32> tiles; // the lines "tile <id> <profile>" come first
    while (std::getline(in, line) && line.rfind("tile\t", 0) == 0)
        tiles.insert(zp::uint32(std::stoul(line.substr(5))));
    provider.tile = zp::make_shared<TPoiTile>();
    if (!provider.tile)
        return false;
    const DBReader::TReaderCustomization plain;
    for (zp::uint32 t : tiles) {
        DBReader::TTileHeader h;
        bool found = false;
        if (!world.GetTileHeader(t, &h, &found, plain) || !found)
            return false;
        if (!h.HasSection(3) || h.m_Sizes[3] == 0)
            continue;
        std::vector<uint8_t> data(h.m_Sizes[3]);
        if (world.ReadMapData(t, 0, data.data(), h.m_Sizes[3], DBReader::KMapDataNodes, plain) !=
            zp::int32(h.m_Sizes[3]))
            return false;
        Arena arena;
        DBReader::TReaderCustomization withArena;
        withArena.m_pAllocator = &arena;
        DBReader::CNodeSectionReader nodes(*world.GetBaseValues());
        const bool ok = nodes.EnumerateTileNodes(
            h, data.data(), h.m_Sizes[3], withArena,
            DBReader::CNodeSectionReader::TNodeCallback([&](DBReader::TDrawNode& n, zp::uint32) {
                // the writer's kinds: 13 amenity, 14 shop, 15 other named points (0: places)
                if (n.kind >= 13 && n.kind <= 15 && n.GetNameCount()) {
                    const uint16_t poiKind = n.kind == 14 ? 12 : 11;
                    // A shop's name id is tagged: its string offset shifted left by one.
                    const uint32_t name = uint32_t(n.GetNameId(0)) >> (n.kind == 14 ? 1 : 0);
                    provider.pois.push_back(
                        std::make_unique<SamplePoi>(poiKind, uint16_t(n.kind - 12), n.pos,
                                                    n.stringTile, std::vector<uint32_t>{name}));
                    provider.tile->elements.push_back(provider.pois.back()->record);
                }
                return true;
            }),
            0xF);
        if (!ok)
            return false;
    }
    return !provider.pois.empty();
}

// A landmark filled from the POI: its position and its name read as the landmark filling does.
class NamedEntry : public IAlarmLandmark
{
public:
    explicit NamedEntry(IPoiStrings& strings) : m_strings(strings) {}
    void SetStoreId(zp::uint32 s) override { store = s; }
    void SetCategory(zp::uint32 c) override { category = c; }
    bool FillFromPoi(const TPoiRecord& r) override
    {
        lon = r.longitude;
        lat = r.latitude;
        TPoiNames names;
        if (!ReadPoiNames(r, m_strings, names))
            return false;
        name = names.name.GetPtr();
        return true;
    }
    zp::uint32 store = 0, category = 0, distance = 0;
    zp::int32 lon = 0, lat = 0;
    std::u16string name;

private:
    IPoiStrings& m_strings;
};

// Alarms in a rectangle with straight distances measured east of its west edge.
class RectAlarms : public IPoiAlarmService
{
public:
    explicit RectAlarms(IPoiStrings& strings) : m_strings(strings) {}
    double GetMaxAlarmDistance() override { return 4294967295.0; }
    bool HasMonitoredCategoryOfStore(zp::uint32 store) override { return store == KMapPoiStore; }
    bool IsMonitored(zp::uint32 store, zp::uint32 c) override
    {
        return store == KMapPoiStore && monitored.count(c) != 0;
    }
    void GetSearchRect(zp::int32& a, zp::int32& b, zp::int32& c, zp::int32& d) override
    {
        a = minLon;
        b = minLat;
        c = maxLon;
        d = maxLat;
    }
    zp::uint32 GetStraightDistance(zp::int32 lon, zp::int32) override
    {
        return zp::uint32(lon - minLon);
    }
    IAlarmLandmark* NewAlarmEntry(zp::uint32 distance, zp::uint32) override
    {
        entries.push_back(std::make_unique<NamedEntry>(m_strings));
        entries.back()->distance = distance;
        return entries.back().get();
    }
    zp::deque<PPoiTile>& GetTiles() override { return tiles; }

    zp::int32 minLon = 0, minLat = 0, maxLon = 0, maxLat = 0;
    std::set<zp::uint32> monitored = {1, 2, 3};
    std::vector<std::unique_ptr<NamedEntry>> entries;
    zp::deque<PPoiTile> tiles;

private:
    IPoiStrings& m_strings;
};

// Off a route; the POI at `behind` lies behind the heading.
class Heading : public INavigationState
{
public:
    bool IsNavigatingRoute() override { return false; }
    zp::uint32 GetRouteAlarmDistance(zp::int32, zp::int32) override { return 0; }
    bool IsAhead(zp::int32 lon, zp::int32 lat) override
    {
        return !(lon == behind.x && lat == behind.y);
    }
    zp::WgsPoint behind;
};

void OneTile(void*, zp::int32, zp::int32, zp::int32, zp::int32, zp::vector<zp::uint32>& out)
{
    out.push_back(1);
}

std::u16string S(const zp::StringW& s)
{
    return std::u16string(s.GetPtr());
}

class SamplePoiTest : public SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        WriteResources(dir.path());
        result = SDK::Produce(Arguments());
        ASSERT_EQ(result.code, 0);
        world = result.sdk->GetWorldMapDB();
        ASSERT_TRUE(InstallSampleRegion(dir.path(), *world));
        ASSERT_TRUE(LoadSamplePois(*world, provider));
        texts = SampleTexts();
    }
    void TearDown() override
    {
        if (result.sdk)
            result.sdk->Release();
        SdkTest::TearDown();
    }
    zp::uint32 OffsetOf(const std::u16string& text) const
    {
        for (const auto& t : texts)
            if (t.second == text)
                return t.first;
        ADD_FAILURE() << "no such sample text";
        return 0;
    }

    tevImpl::TSdkResult result;
    CWorldMapDB* world = nullptr;
    SampleProvider provider;
    std::map<zp::uint32, std::u16string> texts;
};

} // namespace

// Every POI's names are the sample's texts, read through the world map's string coding.
TEST_F(SamplePoiTest, NamesOfTheSamplePois)
{
    WorldStrings strings(*world);
    for (const auto& poi : provider.pois) {
        TPoiNames names;
        ASSERT_TRUE(ReadPoiNames(poi->record, strings, names));
        const uint32_t offset = poi->name;
        EXPECT_EQ(S(names.name), texts.at(offset));
        EXPECT_EQ(S(names.nativeName), texts.at(offset)); // the map's first language
        EXPECT_EQ(names.contact.GetLength(), 0u);
    }
}

// An address point and an encyclopedia reference over the sample's texts.
TEST_F(SamplePoiTest, AddressLabelAndWikiFromTheSampleTexts)
{
    WorldStrings strings(*world);
    const zp::uint32 street = OffsetOf(u"7th Street"), old = OffsetOf(u"Esther's Orbit Room");
    const zp::uint32 tile = provider.pois.front()->record.tileId;
    struct Fields
    {
        std::map<int, std::u16string> values;
        static void Set(void* self, zp::int32 field, const zp::wchar16* text)
        {
            static_cast<Fields*>(self)->values[field] = text;
        }
    };
    SamplePoi address(11, 1, zp::WgsPoint(), tile, {12 << 1, street, old});
    Fields fields;
    zp::StringW label;
    ASSERT_TRUE(BuildAddressPointName(address.record, strings, label, &Fields::Set, &fields));
    EXPECT_EQ(S(label), u"<12> 7th Street (Esther's Orbit Room)");
    EXPECT_EQ(fields.values[5], u"7th Street");
    EXPECT_EQ(fields.values[6], u"12");
    EXPECT_EQ(fields.values[7], u"Esther's Orbit Room");

    SamplePoi wiki(11, 1, zp::WgsPoint(), tile, {street}, OffsetOf(u"West Oakland") + 1);
    zp::vector<zp::StringW> out;
    ASSERT_TRUE(AddWikiInfo(wiki.record, &strings, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(S(out[0]), u"tv_wiki_info = West Oakland");
}

// Rectangles whose edges lie on the sample's outermost POIs: the west and south edges take their
// POIs, the east and north edges do not; a POI behind the heading is 0xFFFFFFFF away and never
// alarmed; the landmarks carry the POIs' names, categories and straight distances.
TEST_F(SamplePoiTest, AlarmsOverTheSamplePois)
{
    WorldStrings strings(*world);
    std::vector<const TPoiRecord*> pois;
    for (const auto& p : provider.pois)
        pois.push_back(&p->record);
    auto byLon = [](const TPoiRecord* a, const TPoiRecord* b) {
        return a->longitude < b->longitude;
    };
    auto byLat = [](const TPoiRecord* a, const TPoiRecord* b) { return a->latitude < b->latitude; };
    const TPoiRecord* west = *std::min_element(pois.begin(), pois.end(), byLon);
    const TPoiRecord* east = *std::max_element(pois.begin(), pois.end(), byLon);
    const TPoiRecord* south = *std::min_element(pois.begin(), pois.end(), byLat);
    const TPoiRecord* north = *std::max_element(pois.begin(), pois.end(), byLat);
    const zp::int32 w = west->longitude, e = east->longitude, s = south->latitude,
                    n = north->latitude;
    // behind the heading: a POI inside every rectangle below
    const TPoiRecord* behind = nullptr;
    for (const TPoiRecord* p : pois)
        if (p->longitude > w && p->longitude < e && p->latitude > s && p->latitude < n)
            behind = p;
    ASSERT_NE(behind, nullptr);
    Heading heading;
    heading.behind = zp::WgsPoint{behind->longitude, behind->latitude};

    // One tight edge at a time (an outermost POI may lie on two edges), then all four.
    const struct
    {
        zp::int32 minLon, minLat, maxLon, maxLat;
        std::vector<const TPoiRecord*> in, out; // besides the rule checked for every POI
    } cases[] = {
        {w, s - 1, e + 1, n + 1, {west}, {behind}},   {w - 1, s, e + 1, n + 1, {south}, {behind}},
        {w - 1, s - 1, e, n + 1, {}, {east, behind}}, {w - 1, s - 1, e + 1, n, {}, {north, behind}},
        {w, s, e, n, {}, {east, north, behind}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minLon - w) + " " + std::to_string(c.minLat - s) + " " +
                     std::to_string(c.maxLon - e) + " " + std::to_string(c.maxLat - n));
        RectAlarms alarms(strings);
        alarms.minLon = c.minLon;
        alarms.minLat = c.minLat;
        alarms.maxLon = c.maxLon;
        alarms.maxLat = c.maxLat;
        ASSERT_TRUE(SearchPOIAlarms(alarms, &provider, &heading, &OneTile, nullptr));
        auto alarmed = [&](const TPoiRecord* p) -> const NamedEntry* {
            for (const auto& a : alarms.entries)
                if (a->lon == p->longitude && a->lat == p->latitude)
                    return a.get();
            return nullptr;
        };
        for (const TPoiRecord* p : c.in)
            EXPECT_NE(alarmed(p), nullptr) << p->longitude << "," << p->latitude;
        for (const TPoiRecord* p : c.out)
            EXPECT_EQ(alarmed(p), nullptr) << p->longitude << "," << p->latitude;
        size_t inside = 0;
        for (const auto& p : provider.pois) {
            const TPoiRecord& r = p->record;
            const bool within = r.longitude >= c.minLon && r.longitude < c.maxLon &&
                                r.latitude >= c.minLat && r.latitude < c.maxLat;
            const NamedEntry* a = alarmed(&r);
            if (!within || &r == behind) {
                EXPECT_EQ(a, nullptr);
                continue;
            }
            ASSERT_NE(a, nullptr);
            ++inside;
            EXPECT_EQ(a->distance, zp::uint32(r.longitude - c.minLon));
            EXPECT_EQ(a->store, KMapPoiStore);
            EXPECT_EQ(a->category, r.category);
            EXPECT_EQ(a->name, texts.at(p->name));
        }
        EXPECT_EQ(alarms.entries.size(), inside);
    }

    // Only the shops monitored: nothing else alarmed.
    RectAlarms shops(strings);
    shops.minLon = w;
    shops.minLat = s;
    shops.maxLon = e + 1;
    shops.maxLat = n + 1;
    shops.monitored = {2};
    ASSERT_TRUE(SearchPOIAlarms(shops, &provider, &heading, &OneTile, nullptr));
    for (const auto& a : shops.entries)
        EXPECT_EQ(a->category, 2u);
    EXPECT_EQ(shops.entries.size(), size_t(std::count_if(pois.begin(), pois.end(), [&](auto* p) {
                  return p->kind == 12 && p != behind;
              })));
}

// The alarm search over the process-wide reader asks the provider for exactly the level-12
// tiles the reader enumerates for the search rectangle, which cover every sample POI.
TEST_F(SamplePoiTest, AlarmSearchEnumeratesTheReadersTiles)
{
    ASSERT_EQ(DBReader::CDBReader::GetInstance().get(), world);
    class Recorder : public IPoiDataProvider
    {
    public:
        void FetchTiles(zp::uint32 id, zp::vector<PPoiTile>& out) override
        {
            if (ids.empty())
                out.push_back(tile); // the sample's POIs once
            ids.push_back(id);
        }
        void LoadTiles(const zp::vector<zp::uint64>&) override {}
        PPoiTile tile;
        std::vector<zp::uint32> ids;
    } recorder;
    recorder.tile = provider.tile;
    WorldStrings strings(*world);
    RectAlarms alarms(strings);
    alarms.minLon = alarms.minLat = 0x7FFFFFFF;
    alarms.maxLon = alarms.maxLat = -0x7FFFFFFF;
    for (const auto& p : provider.pois) {
        alarms.minLon = std::min(alarms.minLon, p->record.longitude);
        alarms.minLat = std::min(alarms.minLat, p->record.latitude);
        alarms.maxLon = std::max(alarms.maxLon, p->record.longitude + 1);
        alarms.maxLat = std::max(alarms.maxLat, p->record.latitude + 1);
    }
    Heading heading;
    heading.behind = zp::WgsPoint{0, 0};
    ASSERT_TRUE(SearchPOIAlarms(alarms, &recorder, &heading));

    qttools::TTileRect rect;
    rect.x0 = alarms.minLon;
    rect.y0 = alarms.minLat;
    rect.x1 = alarms.maxLon;
    rect.y1 = alarms.maxLat;
    zp::vector<zp::uint32> expected;
    ASSERT_TRUE(world->GetTilesInRect(rect, expected, DBReader::TReaderCustomization(), false, 12));
    ASSERT_FALSE(recorder.ids.empty());
    ASSERT_EQ(recorder.ids.size(), size_t(expected.size()));
    for (size_t i = 0; i < recorder.ids.size(); ++i)
        EXPECT_EQ(recorder.ids[i], expected[zp::uint64(i)]);
    for (const auto& p : provider.pois) {
        bool covered = false;
        for (zp::uint32 id : recorder.ids) {
            qttools::TTileRect t;
            ASSERT_TRUE(qttools::TileIdToRect(world->GetBaseValues()->m_LevelTileSizes, id, t));
            covered |= p->record.longitude >= t.x0 && p->record.longitude <= t.x1 &&
                       p->record.latitude >= t.y0 && p->record.latitude <= t.y1;
        }
        EXPECT_TRUE(covered) << p->record.longitude << "," << p->record.latitude;
    }
    EXPECT_EQ(alarms.entries.size(), provider.pois.size());

    // No reader enumerates nothing.
    zp::vector<zp::uint32> none;
    EnumReaderTilesInRect(nullptr, 0, 0, 10, 10, none);
    EXPECT_EQ(none.size(), 0u);
}

#endif
