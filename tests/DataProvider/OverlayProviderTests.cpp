// The overlay provider: its info, tile blobs of both formats decoded into items with their
// attributes, labels, names and positions, and the sub-tiles whose objects the listener makes
// (style filter, polygon outlines cut at the tile border).

#include "ProviderTestSupport.h"

#include "../TileBuilder/OverlayInfoTestSupport.h"

#include "DataProvider/ForeignDatabaseProvider.h"
#include "DataProvider/OverlayDataProvider.h"

#include "Tile/InfoDecoder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using dp::COverlayDataProvider;
using dp::COverlayItemData;
using dp::COverlayTile;
using zp::BinMem;
using zp::StructEncoder;
using P = std::pair<int32_t, int32_t>;

constexpr uint64_t KTile = 0x80 | 1 << 4 | 2;

class CountingCache : public dptest::MemCache
{
public:
    bool GetDatasetInfo(BinMem& stream) override
    {
        ++m_infoReads;
        return MemCache::GetDatasetInfo(stream);
    }
    // The transfers end with the pool's cancel status, as a cancelled download reports.
    void CancelDownloads() override
    {
        MemCache::CancelDownloads();
        if (m_grabDone)
            m_grabDone(dp::KAsyncOpFinished, -15);
    }
    int m_infoReads = 0;
};

class TestOverlayProvider : public COverlayDataProvider
{
public:
    bool IsTileOutdated(const TTilePtr&) override { return m_outdated; }
    bool m_outdated = false;
};

// The objects the fake listener makes: the item they were made for.
class FakeObject : public dp::CPolygonDataProvider::CPolygon
{
public:
    explicit FakeObject(const zp::shared_ptr<COverlayItemData>& item) : m_item(item) {}
    zp::uint32 GetPointCount() override { return m_item->GetPointCount(); }
    const zp::Vec2<zp::int32>* GetPoints() override { return nullptr; }
    zp::uint32 GetIndexCount() override { return 0; }
    const zp::uint16* GetIndices() override { return nullptr; }
    zp::shared_ptr<COverlayItemData> m_item;
};

class FakeListener : public COverlayDataProvider::IListener
{
public:
    void OnInfoChanged() override { ++m_infoChanged; }
    zp::shared_ptr<dp::ITileObject> Make(const zp::shared_ptr<COverlayItemData>& item)
    {
        return zp::shared_ptr<dp::ITileObject>(zp::make_shared<FakeObject>(item));
    }
    zp::shared_ptr<dp::ITileObject> CreateSymbol(const zp::shared_ptr<COverlayItemData>& i) override
    {
        return Make(i);
    }
    zp::shared_ptr<dp::ITileObject>
    CreatePolyline(const zp::shared_ptr<COverlayItemData>& i) override
    {
        return Make(i);
    }
    zp::shared_ptr<dp::ITileObject>
    CreatePolygon(const zp::shared_ptr<COverlayItemData>& i) override
    {
        return Make(i);
    }
    bool PrepareSymbol(dp::CSymbolDataProvider::CSymbol*, const dp::TSymbolLayerStyle&) override
    {
        return true;
    }
    bool OnProviderQuery(void*, void*) override
    {
        ++m_queries;
        return true;
    }
    bool IsProcessingEnabled() override { return m_enabled; }

    int m_infoChanged = 0;
    int m_queries = 0;
    bool m_enabled = true;
};

// A filter that records the properties it was given and passes items with "pass" = "yes".
class FakeFilter : public dp::IObjectFilter
{
public:
    bool IsFiltering() override { return true; }
    void ClearProperties() override { m_properties.clear(); }
    void AddProperty(const zp::StringW& key, const zp::StringW& value) override
    {
        m_properties.emplace(zp::StringA(key).GetPtr(), zp::StringA(value).GetPtr());
    }
    bool HasFilter() override { return m_hasFilter; }
    bool Evaluate() override
    {
        m_seen.push_back(m_properties);
        return m_properties["pass"] == "yes";
    }
    std::map<std::string, std::string> m_properties;
    std::vector<std::map<std::string, std::string>> m_seen;
    bool m_hasFilter = true;
};

struct GeoFeature
{
    uint64_t id = 1;
    int32_t code = 0;
    std::vector<std::tuple<int32_t, int32_t, uint32_t>> points; // delta x, delta y, flag
    std::vector<uint64_t> keys, values;
    bool box = false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

std::string GeoTile(const std::vector<GeoFeature>& features)
{
    BinMem out;
    for (const GeoFeature& f : features) {
        tbtest::Message(out, [&](StructEncoder& e) {
            ASSERT_TRUE(e.WriteUnsignedField(1, f.id));
            ASSERT_TRUE(e.WriteSignedField(2, f.code));
            if (f.box) {
                tbtest::Nested(e, 3, [&](StructEncoder& b) {
                    ASSERT_TRUE(b.WriteSignedField(1, f.left));
                    ASSERT_TRUE(b.WriteSignedField(2, f.top));
                    ASSERT_TRUE(b.WriteSignedField(3, f.right));
                    ASSERT_TRUE(b.WriteSignedField(4, f.bottom));
                });
            }
            for (const auto& [x, y, flag] : f.points)
                tbtest::Nested(e, 4, [&](StructEncoder& p) {
                    ASSERT_TRUE(p.WriteSignedField(3, x));
                    ASSERT_TRUE(p.WriteSignedField(4, y));
                    ASSERT_TRUE(p.WriteUnsignedField(5, flag));
                });
            zp::vector<zp::uint64> keys, values;
            for (uint64_t k : f.keys)
                keys.push_back(k);
            for (uint64_t v : f.values)
                values.push_back(v);
            if (!keys.empty()) {
                ASSERT_TRUE(e.WritePackedUnsigned(6, keys));
            }
            if (!values.empty()) {
                ASSERT_TRUE(e.WritePackedUnsigned(7, values));
            }
        });
    }
    return tbtest::Bytes(out);
}

std::string U64(uint64_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 8);
}
std::string U32(uint32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

// Format 2: [E][string table length, table, label keys, icon keys][G][geo tile].
std::string Format2(const std::string& table, const std::vector<uint64_t>& labelKeys,
                    const std::string& geo)
{
    std::string extra = U64(table.size()) + table + U32(uint32_t(labelKeys.size()));
    for (uint64_t k : labelKeys)
        extra += U64(k);
    extra += U32(0);
    return U64(extra.size()) + extra + U64(geo.size()) + geo;
}

class OverlayProviderTest : public dptest::ProviderTest
{
protected:
    void SetUp() override
    {
        dptest::ProviderTest::SetUp();
        m_source = zp::make_shared<CountingCache>();
        m_provider = dp::MakeProvider<TestOverlayProvider>();
        m_provider->SetInfoSource(zp::shared_ptr<dp::cache::ICache>(m_source));
        m_provider->SetListener(&m_listener);
        m_rect = dp::TileRect(KTile);
    }
    void TearDown() override
    {
        m_tile.reset();
        m_provider.reset();
        m_source.reset();
        dptest::ProviderTest::TearDown();
    }
    // An info of the version whose key pool holds keys and value pool values (format 1).
    void SetInfo(float version, const std::vector<std::string>& keys = {},
                 const std::vector<std::string>& values = {}, std::vector<uint64_t> labelKeys = {})
    {
        tbtest::TInfoFields fields;
        fields.version = version;
        BinMem info;
        tbtest::Section(info, "ores", tbtest::InfoPayload(fields));
        BinMem kv;
        tbtest::Message(kv, [&](StructEncoder& e) {
            ASSERT_TRUE(e.WriteBlobField(2, tbtest::Blob(tbtest::Counted(keys))));
            ASSERT_TRUE(e.WriteBlobField(3, tbtest::Blob(tbtest::Counted(values))));
            zp::vector<zp::uint64> display;
            for (uint64_t k : labelKeys)
                display.push_back(k);
            if (!display.empty()) {
                ASSERT_TRUE(e.WritePackedUnsigned(5, display));
            }
        });
        tbtest::Section(info, "kres", kv);
        const std::string bytes = tbtest::Bytes(info);
        m_source->SetInfo(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_EQ(m_provider->DecodeOverlayInfo(true), 0);
    }
    COverlayTile& Load(const std::string& blob)
    {
        m_tile = m_provider->CreateTile(KTile);
        BinMem data(blob.data(), blob.size(), false);
        m_provider->Process(m_tile, data);
        return *dynamic_cast<COverlayTile*>(m_tile.get());
    }
    static std::string Key(const COverlayItemData& item, uint32_t i)
    {
        zp::StringA out;
        item.GetKey(i, out);
        return out.GetPtr();
    }
    static std::string W(const zp::StringW& s) { return zp::StringA(s).GetPtr(); }

    zp::shared_ptr<CountingCache> m_source;
    zp::shared_ptr<TestOverlayProvider> m_provider;
    FakeListener m_listener;
    dp::CDataProvider::TTilePtr m_tile;
    dp::TRect m_rect;
};

TEST_F(OverlayProviderTest, InfoIsDecodedOnceUntilTheDatasetChanges)
{
    EXPECT_EQ(m_provider->DecodeOverlayInfo(false), 1); // no info data yet
    SetInfo(1.0f);
    const int reads = m_source->m_infoReads;
    m_provider->Init(6, 3);
    m_provider->Init(6, 3);
    EXPECT_EQ(m_source->m_infoReads, reads) << "a decoded info is not decoded again";
    EXPECT_EQ(m_provider->GetOverlayUid(), 42u);
    EXPECT_EQ(m_provider->GetReduceLevel(), 12);
    m_provider->OnDatasetChanged(true);
    EXPECT_GT(m_source->m_infoReads, reads);
    EXPECT_EQ(m_listener.m_infoChanged, 1);
    m_source->SetInfo({1, 2, 3});
    EXPECT_EQ(m_provider->DecodeOverlayInfo(true), 2);
    EXPECT_EQ(zptest::LinesWith("<DataProvider><dp::COverlayDataProvider::DecodeOverlayInfo> "
                                "error, could not decode overlay info")
                  .size(),
              1u);
}

TEST_F(OverlayProviderTest, QueryHookAndCustomizations)
{
    EXPECT_FALSE(m_provider->QueryHook(nullptr, 4, nullptr));
    EXPECT_EQ(m_listener.m_queries, 0);
    EXPECT_TRUE(m_provider->QueryHook(nullptr, 1, nullptr));
    EXPECT_TRUE(m_provider->QueryHook(nullptr, 2, nullptr));
    EXPECT_EQ(m_listener.m_queries, 2);
    EXPECT_FALSE(m_provider->HasCache());
    const struct
    {
        dp::ILayerCustomization* c;
        const char* name;
        int32_t kind;
    } cases[] = {{m_provider->GetSymbolCustomization(), "overlay_symbol", 4},
                 {m_provider->GetPolylineCustomization(), "overlay_polyline", 2},
                 {m_provider->GetPolygonCustomization(), "overlay_polygon", 3}};
    for (const auto& c : cases) {
        zp::StringA name;
        c.c->GetName(name);
        EXPECT_STREQ(name.GetPtr(), c.name);
        EXPECT_EQ(c.c->GetKind(), c.kind);
        EXPECT_TRUE(bool(c.c->GetProvider()));
    }
}

TEST_F(OverlayProviderTest, Format1ItemsReadTheInfoDictionaries)
{
    // Key offsets: name 0, ref 8, type 15; value offsets: Main 0, A1 8, park 14.
    SetInfo(1.5f, {"name", "ref", "type"}, {"Main", "A1", "park"}, {15, 0});
    GeoFeature a;
    a.points = {{10, -5, 0}, {3, 4, 0}};
    a.keys = {0, 8, 15};
    a.values = {0, 8, 14};
    GeoFeature mismatch;
    mismatch.points = {{1, 1, 0}};
    mismatch.keys = {0, 8};
    mismatch.values = {0};
    COverlayTile& tile = Load(GeoTile({a, mismatch}));
    ASSERT_EQ(tile.items.size(), 2u);
    const COverlayItemData& item = *tile.items[0];
    EXPECT_EQ(item.GetAttributeCount(), 3u);
    EXPECT_EQ(Key(item, 1), "ref");
    EXPECT_EQ(item.points[0].x, m_rect.x0 + 10);
    EXPECT_EQ(item.points[1].y, m_rect.y0 - 5 + 4);
    EXPECT_EQ(W(item.GetLabelText()), "name: Main") << "the later label key wins";
    zp::uint32 index = 0;
    EXPECT_TRUE(item.FindKey(zp::StringA("REF"), index));
    EXPECT_EQ(index, 1u);
    const COverlayItemData& other = *tile.items[1];
    EXPECT_EQ(other.GetAttributeCount(), 0u);
    EXPECT_EQ(W(other.GetLabelText()), "");
    // Filtered by its geometry type alone.
    FakeFilter filter;
    m_listener.m_enabled = true;
    tile.GetSymbolTile()->CollectObjects(nullptr, &filter);
    ASSERT_EQ(filter.m_seen.size(), 2u);
    EXPECT_EQ(filter.m_seen[1], (std::map<std::string, std::string>{{"Geometry Type", "point"}}));
    EXPECT_EQ(filter.m_seen[0].at("type"), "park");
}

TEST_F(OverlayProviderTest, Format2ItemsReadTheTileStringTable)
{
    SetInfo(2.0f);
    const std::string table = tbtest::Counted({"name", "Ring", "ref", "A1"});
    // Offsets: name 0, Ring 8, ref 16, A1 23.
    GeoFeature a;
    a.points = {{0, 0, 0}};
    a.keys = {0, 16, 99};
    a.values = {8, 23, 0};
    COverlayTile& tile = Load(Format2(table, {0, 16}, GeoTile({a})));
    ASSERT_EQ(tile.items.size(), 1u);
    const COverlayItemData& item = *tile.items[0];
    EXPECT_EQ(Key(item, 0), "name");
    EXPECT_EQ(Key(item, 2), "") << "beyond the table";
    EXPECT_EQ(W(item.GetLabelText()), "ref: A1");
    zp::StringA value;
    EXPECT_TRUE(item.FindValue(value, zp::StringA("name")));
    EXPECT_STREQ(value.GetPtr(), "Ring");
}

TEST_F(OverlayProviderTest, DisabledProcessingOrABrokenTileLeaveNoItems)
{
    SetInfo(1.0f);
    GeoFeature a;
    a.points = {{0, 0, 0}};
    m_listener.m_enabled = false;
    EXPECT_TRUE(Load(GeoTile({a})).items.empty());
    m_listener.m_enabled = true;
    std::string broken = GeoTile({a});
    broken.pop_back();
    zptest::ClearCapture();
    EXPECT_EQ(Load(broken).items.size(), 1u);
    EXPECT_EQ(zptest::LinesWith("<dp::COverlayDataProvider::Process> tile decoding failed").size(),
              1u);
}

TEST_F(OverlayProviderTest, PositionsAndPackedPoints)
{
    COverlayItemData item;
    EXPECT_EQ(item.GetPackedPoints(), nullptr);
    EXPECT_EQ(item.GetPosition().x, 0);
    item.points.push_back({0, 2.5, -2.5});
    const zp::uint64 packed = item.GetPackedPoints()[0];
    EXPECT_EQ(int32_t(uint32_t(packed)), 3);
    EXPECT_EQ(int32_t(uint32_t(packed >> 32)), -3);
    item.geometry = 1;
    item.left = 10;
    item.right = 21;
    item.top = 40;
    item.bottom = 30;
    EXPECT_EQ(item.GetPosition().x, 16); // 15.5 rounds away from zero
    EXPECT_EQ(item.GetPosition().y, 35);
    item.geometry = 4;
    item.labelX = -7.5;
    item.labelY = 1;
    EXPECT_EQ(item.GetPosition().x, -8);
    item.geometry = 2;
    item.points = {{0, 0, 0}, {0, 10, 0}, {0, 10, 10}};
    EXPECT_EQ(item.GetPosition().x, 10);
    EXPECT_EQ(item.GetPosition().y, 0);
}

TEST_F(OverlayProviderTest, NamesFromExpressionsAndRules)
{
    SetInfo(1.0f, {"name", "fmt"}, {"Main", "50%d"});
    GeoFeature a;
    a.points = {{0, 0, 0}};
    a.keys = {0, 8};
    a.values = {0, 8};
    COverlayTile& tile = Load(GeoTile({a, a, a}));
    COverlayItemData& byExpression = *tile.items[0];
    EXPECT_TRUE(byExpression.ComputeName(zp::StringW(u"{\"get_v\":\"name\"}")));
    EXPECT_EQ(W(byExpression.GetName()), "Main");
    COverlayItemData& byRules = *tile.items[1];
    dp::TLabelRule rule;
    rule.m_keyName = u"fmt";
    rule.m_withKey = 1;
    byRules.ComputeNameFromRules(zp::vector<dp::TLabelRule>());
    EXPECT_EQ(W(byRules.GetName()), "");
    zp::vector<dp::TLabelRule> rules;
    rules.push_back(rule);
    byRules.ComputeNameFromRules(rules);
    EXPECT_EQ(W(byRules.GetName()), "fmt: 50%d");
    COverlayItemData& fallback = *tile.items[2];
    rules[0].m_keyName = u"missing";
    rules[0].m_withKey = 0;
    fallback.ComputeNameFromRules(rules);
    EXPECT_EQ(W(fallback.GetName()), "Main");
}

TEST_F(OverlayProviderTest, SubTilesAndOutlines)
{
    SetInfo(1.0f, {"pass"}, {"yes", "no"});
    // Absolute points as deltas from the tile's (x0, y0).
    auto feature = [&](int32_t code, std::vector<std::tuple<int32_t, int32_t, uint32_t>> abs) {
        GeoFeature f;
        f.code = code;
        int32_t px = m_rect.x0, py = m_rect.y0;
        for (auto& [x, y, flag] : abs) {
            f.points.push_back({x - px, y - py, flag});
            px = x;
            py = y;
        }
        f.keys = {0};
        f.values = {0};
        return f;
    };
    const int32_t x0 = m_rect.x0, y0 = m_rect.y0;
    const int32_t mx = x0 + 10000, my = y0 + 10000;
    GeoFeature inside = feature(4, {{mx, my, 0}, {mx + 100, my, 0}, {mx + 100, my + 100, 0}});
    GeoFeature leftCut =
        feature(4, {{mx, my, 0}, {x0 + 10, my, 1}, {x0 + 10, my + 50, 1}, {mx, my + 50, 0}});
    GeoFeature corner =
        feature(4, {{mx, my, 0}, {x0 + 63, y0 + 63, 1}, {mx, my + 7, 0}, {mx + 5, my + 7, 0}});
    GeoFeature other = feature(1, {{mx, my, 0}});
    GeoFeature line = feature(2, {{mx, my, 0}, {mx + 1, my, 0}});
    GeoFeature rejected = line;
    rejected.values = {4};
    COverlayTile& tile = Load(GeoTile({inside, leftCut, corner, other, line, rejected}));
    FakeFilter filter;
    tile.GetSymbolTile()->CollectObjects(nullptr, &filter);
    tile.GetPolygonTile()->CollectObjects(nullptr, &filter);
    tile.GetPolylineTile()->CollectObjects(nullptr, &filter);
    EXPECT_EQ(tile.GetSymbolTile()->GetObjectCount(), 5u);
    EXPECT_EQ(tile.GetPolygonTile()->GetObjectCount(), 3u);
    std::vector<std::vector<P>> pieces;
    auto lines = tile.GetPolylineTile();
    for (uint32_t i = 0; i < lines->GetObjectCount(); ++i) {
        auto* object = dynamic_cast<FakeObject*>(lines->GetObject(i));
        ASSERT_NE(object, nullptr);
        std::vector<P> piece;
        for (const auto& p : object->m_item->points)
            piece.push_back({int32_t(p.x), int32_t(p.y)});
        pieces.push_back(piece);
    }
    const std::vector<std::vector<P>> expected = {
        {{mx, my}, {mx + 100, my}, {mx + 100, my + 100}},
        {{mx, my}, {x0 + 10, my}},
        {{x0 + 10, my + 50}, {mx, my + 50}},
        {{mx, my + 7}, {mx + 5, my + 7}}, // the corner point dropped; {mx, my} alone is no piece
        {{mx, my}, {mx + 1, my}},
    };
    EXPECT_EQ(pieces, expected);
    auto* whole = dynamic_cast<FakeObject*>(lines->GetObject(0));
    EXPECT_EQ(whole->m_item.get(), tile.items[0].get()) << "an uncut outline is the item itself";
    // A second collection changes nothing, whatever the filter.
    FakeFilter none;
    none.m_hasFilter = false;
    tile.GetSymbolTile()->CollectObjects(nullptr, &none);
    EXPECT_EQ(tile.GetSymbolTile()->GetObjectCount(), 5u);
    EXPECT_TRUE(none.m_seen.empty());
    // The manager's symbol list takes no filter.
    const auto* all = m_provider->GetSymbolObjects(m_tile);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->size(), 5u);
}

TEST_F(OverlayProviderTest, OutdatedTilesMakeNoObjectsUntilCurrent)
{
    SetInfo(1.0f);
    GeoFeature a;
    a.points = {{0, 0, 0}};
    COverlayTile& tile = Load(GeoTile({a}));
    m_provider->m_outdated = true;
    tile.GetSymbolTile()->CollectObjects(nullptr, nullptr);
    EXPECT_EQ(tile.GetSymbolTile()->GetObjectCount(), 0u);
    m_provider->m_outdated = false;
    tile.GetSymbolTile()->CollectObjects(nullptr, nullptr);
    EXPECT_EQ(tile.GetSymbolTile()->GetObjectCount(), 1u);
}

TEST_F(OverlayProviderTest, DownloadsOfMissingTiles)
{
    m_source->Put(0x80, {1});
    zp::vector<zp::uint32> cached;
    cached.push_back(0x80);
    const auto none = m_provider->DownloadTiles(cached, zp::function<void, zp::int32>());
    EXPECT_FALSE(bool(none));
    EXPECT_EQ(COverlayDataProvider::WaitForDownload(none, zp::function<bool>()), 0);

    zp::vector<zp::uint32> ids;
    for (zp::uint32 id : {0x93u, 0x80u, 0x81u, 0x93u})
        ids.push_back(id);
    std::vector<int32_t> reported;
    const auto download = m_provider->DownloadTiles(
        ids, zp::function<void, zp::int32>([&](zp::int32 code) { reported.push_back(code); }));
    ASSERT_TRUE(bool(download));
    EXPECT_EQ(m_source->m_grabbed, (std::vector<uint64_t>{0x81, 0x93}));
    // Stopped at the first timeout: the transfers are cancelled and the wait ends with the
    // completion the cancel brings.
    int asked = 0;
    const zp::int32 status = COverlayDataProvider::WaitForDownload(
        download, zp::function<bool>([&]() { return ++asked > 1; }));
    EXPECT_EQ(status, -15);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(m_source->m_cancels, 1);
    EXPECT_EQ(reported, std::vector<int32_t>{-15});
}

TEST_F(OverlayProviderTest, AFinishedDownloadWakesItsWaiter)
{
    zp::vector<zp::uint32> ids;
    ids.push_back(0x81);
    const auto download = m_provider->DownloadTiles(ids, zp::function<void, zp::int32>());
    ASSERT_TRUE(bool(download));
    std::thread finisher([this]() { m_source->m_grabDone(dp::KAsyncOpFinished, 0); });
    EXPECT_EQ(COverlayDataProvider::WaitForDownload(download, zp::function<bool>()), 0);
    finisher.join();
    EXPECT_EQ(m_source->m_cancels, 0);
}

TEST_F(OverlayProviderTest, IconsAreCachedByTheirHash)
{
    tbtest::TInfoFields fields;
    fields.iconId = 5;
    BinMem info;
    tbtest::Section(info, "ores", tbtest::InfoPayload(fields));
    BinMem icons;
    for (zp::uint32 id : {3u, 5u, 7u})
        tbtest::Message(icons, [&](StructEncoder& e) {
            ASSERT_TRUE(e.WriteUnsignedField(1, id));
            tbtest::Text(e, 2, "24x32");
        });
    tbtest::Section(info, "ires", icons);
    const std::string bytes = tbtest::Bytes(info);
    m_source->SetInfo(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_EQ(m_provider->DecodeOverlayInfo(true), 0);

    EXPECT_EQ(m_provider->GetIcon(COverlayDataProvider::MakeIconKey(42, 99)), nullptr);
    EXPECT_EQ(m_provider->GetOverlayImage(),
              m_provider->GetIcon(COverlayDataProvider::MakeIconKey(42, 5)));
    const auto* seven = m_provider->GetIcon(COverlayDataProvider::MakeIconKey(42, 7));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven->GetImage().GetSource()->GetSourceKind(), 10);
    EXPECT_EQ(uint64_t(seven->GetImage().GetSource()->GetIdentifier()),
              COverlayDataProvider::MakeIconKey(42, 7) >> 32);
    // The same hash part answers the cached icon, whatever the id.
    const zp::uint64 sameHash = (COverlayDataProvider::MakeIconKey(42, 7) & ~0xFFFFFFFFull) | 3;
    EXPECT_EQ(m_provider->GetIcon(sameHash), seven);
    char text[16];
    std::snprintf(text, sizeof(text), "%u_%u", 42u, 7u);
    EXPECT_EQ(COverlayDataProvider::MakeIconKey(42, 7) >> 32,
              uint64_t(zp::StringA(text).GetHashCode()));
}

// A base listener answering texts and objects for one key.
class KeyedListener : public dp::CDataProvider::IListener
{
public:
    explicit KeyedListener(const char16_t* text) : m_text(text) {}
    void OnCacheRefresh() override {}
    void QueryText(zp::StringW& out, zp::int32 key) override
    {
        m_keys.push_back(key);
        out = m_text;
    }
    void QueryObject(zp::shared_ptr<dp::ITileObject>& out, zp::int32) override
    {
        if (*m_text)
            out = zp::make_shared<dp::ITileObject>();
    }
    const char16_t* m_text;
    std::vector<int32_t> m_keys;
};

TEST_F(OverlayProviderTest, ListenerTextsObjectsAndDescriptors)
{
    SetInfo(1.0f);
    KeyedListener empty(u""), named(u"Overlay");
    m_provider->AddListener(&empty);
    m_provider->AddListener(&named);
    EXPECT_EQ(W(m_provider->GetListenerText()), "Overlay");
    EXPECT_EQ(empty.m_keys, std::vector<int32_t>{12}); // the info's level byte
    EXPECT_TRUE(bool(m_provider->GetListenerObject()));
    m_provider->RemoveListener(&named);
    EXPECT_EQ(W(m_provider->GetListenerText()), "");
    EXPECT_FALSE(bool(m_provider->GetListenerObject()));
    m_provider->RemoveListener(&empty);

    GeoFeature a;
    a.points = {{0, 0, 0}};
    COverlayTile& tile = Load(GeoTile({a}));
    tb::TDecodeDescr descriptor;
    EXPECT_TRUE(tile.items[0]->GetDescriptor(descriptor));
    COverlayItemData orphan;
    EXPECT_FALSE(orphan.GetDescriptor(descriptor));
    EXPECT_EQ(orphan.GetIcon(), nullptr);
    EXPECT_EQ(m_provider->FindCachedTileId(0x81), 0u);
}

TEST_F(OverlayProviderTest, TheBuiltInMakerMakesOverlayAndForeignProviders)
{
    MakeController();
    zp::shared_ptr<dp::CDataProvider> overlay = dp::CreateBuiltInProvider(*m_controller, 6, 3);
    auto* made = dynamic_cast<COverlayDataProvider*>(overlay.get());
    ASSERT_NE(made, nullptr);
    overlay->Init(6, 3);
    EXPECT_EQ(overlay, m_controller->GetDataProvider(6, 3));
    // The tiles cache the controller gave is the info source.
    EXPECT_EQ(made->GetInfoSource().get(),
              static_cast<dp::cache::ICache*>(m_online[6ull << 32 | 3].get()));
    for (zp::uint8 type : {12, 13}) {
        zp::shared_ptr<dp::CDataProvider> foreign =
            dp::CreateBuiltInProvider(*m_controller, type, 1);
        EXPECT_NE(dynamic_cast<dp::CForeignDatabaseProvider*>(foreign.get()), nullptr) << int(type);
    }
}

} // namespace
