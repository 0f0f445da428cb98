// Foreign database tiles: the wire format decoded into records, attribute reads, and the
// provider's sub-tiles with their symbols, polylines (area outlines) and polygons.

#include "FdwTestSupport.h"

#include "../Platform/Utils/LogCapture.h"
#include "../Platform/Utils/PlatformFixture.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

namespace {

using namespace fdwtest;
using dp::CForeignTile;
using P = std::pair<int32_t, int32_t>;

// Level-0 tile at row 1, column 2.
constexpr uint64_t KTile = 0x80 | 1 << 4 | 2;

class FdwTileTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        m_provider = dp::MakeProvider<TestFdwProvider>();
        ASSERT_TRUE(bool(m_provider));
        m_rect = dp::TileRect(KTile);
    }
    void TearDown() override
    {
        m_tile.reset();
        m_provider.reset();
        zptest::PlatformTest::TearDown();
    }

    CForeignTile& Load(const Bytes& body)
    {
        m_tile = m_provider->CreateTile(KTile);
        zp::BinMem data(body.data(), body.size(), false);
        m_provider->Process(m_tile, data);
        return *dynamic_cast<CForeignTile*>(m_tile.get());
    }
    // The objects of each sub-tile after one collection.
    struct TObjects
    {
        uint32_t symbols, polylines, polygons;
    };
    TObjects Collect(CForeignTile& tile)
    {
        tile.GetSymbolTile()->CollectObjects(nullptr, nullptr);
        tile.GetPolylineTile()->CollectObjects(nullptr, nullptr);
        tile.GetPolygonTile()->CollectObjects(nullptr, nullptr);
        return {tile.GetSymbolTile()->GetObjectCount(), tile.GetPolylineTile()->GetObjectCount(),
                tile.GetPolygonTile()->GetObjectCount()};
    }
    static std::vector<P> Points(dp::CPolylineDataProvider::CPolyline* line)
    {
        std::vector<P> out;
        for (uint32_t i = 0; i < line->GetPointCount(); ++i)
            out.push_back({line->GetPoints()[i].x, line->GetPoints()[i].y});
        return out;
    }
    std::vector<std::vector<P>> Pieces(CForeignTile& tile)
    {
        auto lines = tile.GetPolylineTile();
        lines->CollectObjects(nullptr, nullptr);
        std::vector<std::vector<P>> out;
        for (uint32_t i = 0; i < lines->GetObjectCount(); ++i)
            out.push_back(Points(lines->GetObject(i)));
        return out;
    }
    Bytes Area(const std::vector<P>& pts, std::vector<uint64_t> cuts = {})
    {
        Feature f = Absolute(4, pts, m_rect.x0, m_rect.y1);
        f.cuts = std::move(cuts);
        return EncodeTile({f});
    }

    zp::shared_ptr<TestFdwProvider> m_provider;
    dp::CDataProvider::TTilePtr m_tile;
    dp::TRect m_rect;
};

TEST_F(FdwTileTest, EmptyMessageDecodesAndAMissingStartFails)
{
    dp::TFdwTileDecode decoded;
    Bytes empty{0x03, 0x04};
    zp::BinMem a(empty.data(), empty.size(), false);
    EXPECT_TRUE(dp::DecodeFdwTile(a, decoded));
    EXPECT_TRUE(decoded.features.empty());

    Bytes body = EncodeTile({Absolute(0, {{1, 2}}, 0, 0)});
    body[0] = 0x0B; // field 1, start group: not the main message's start
    dp::TFdwTileDecode bad;
    zp::BinMem b(body.data(), body.size(), false);
    EXPECT_FALSE(dp::DecodeFdwTile(b, bad));
    EXPECT_TRUE(bad.features.empty());
}

TEST_F(FdwTileTest, OnePointFeatureIsAPointAtTheNorthWestCornerPlusItsOffsets)
{
    Feature f;
    f.points = {{7, -9}};
    CForeignTile& tile = Load(EncodeTile({f}));
    ASSERT_EQ(tile.records.size(), 1u);
    const dp::CFdwData& r = *tile.records[0];
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.symbolParam, 1);
    ASSERT_EQ(r.points.size(), 1u);
    EXPECT_EQ(r.points[0].x, m_rect.x0 + 7);
    EXPECT_EQ(r.points[0].y, m_rect.y1 - 9);
    EXPECT_EQ(r.owner, static_cast<dp::CFdwDataTile*>(&tile));
}

TEST_F(FdwTileTest, PointsAreDeltaCodedFromTheTopLeftCorner)
{
    dp::TFdwTileDecode decoded;
    Feature f;
    f.id = 42;
    f.points = {{10, -5}, {3, 4}};
    f.hasParam = true;
    f.symbolParam = -3;
    Bytes body = EncodeTile({f});
    zp::BinMem data(body.data(), body.size(), false);
    ASSERT_TRUE(dp::DecodeFdwTile(data, decoded));
    dp::CFdwDataTile tile(1, nullptr);
    dp::BuildFdwRecords(tile, decoded, 1000, 2000);
    ASSERT_EQ(tile.records.size(), 1u);
    const dp::CFdwData& r = *tile.records[0];
    EXPECT_EQ(r.id, 42u);
    EXPECT_EQ(r.symbolParam, -3);
    ASSERT_EQ(r.points.size(), 2u);
    EXPECT_EQ(r.points[0].x, 1010);
    EXPECT_EQ(r.points[0].y, 1995);
    EXPECT_EQ(r.points[1].x, 1013);
    EXPECT_EQ(r.points[1].y, 1999);
}

TEST_F(FdwTileTest, FeaturesWithoutPointsTakeNoSlot)
{
    Feature a, b, c;
    a.id = 1;
    b.id = 2;
    b.points = {{1, 1}};
    c.id = 3;
    c.points = {{2, 2}};
    CForeignTile& tile = Load(EncodeTile({a, b, c}));
    ASSERT_EQ(tile.records.size(), 3u);
    ASSERT_TRUE(tile.records[0] && tile.records[1]);
    EXPECT_EQ(tile.records[0]->id, 2u);
    EXPECT_EQ(tile.records[1]->id, 3u);
    EXPECT_FALSE(tile.records[2]);
    EXPECT_EQ(Collect(tile).symbols, 2u); // the empty slot is passed over
}

TEST_F(FdwTileTest, PoolStringsReadByOffset)
{
    Feature f;
    f.points = {{1, 1}};
    Bytes pool{3, 0, 0, 0, 'a', 'b', 'c', 2, 0, 0, 0, 'x', 'y'};
    CForeignTile& tile = Load(EncodeTile({f}, pool));
    ASSERT_EQ(tile.stringPool.GetSize(), 13);
    const dp::CFdwData& r = *tile.records[0];
    const struct
    {
        uint64_t offset;
        const char* text;
    } cases[] = {{0, "abc"}, {7, "xy"}, {13, ""}, {11, ""}, {1ull << 40, ""}};
    for (const auto& c : cases) {
        zp::StringA out("junk");
        EXPECT_EQ(r.ReadPoolString(c.offset, out), *c.text != 0) << c.offset;
        EXPECT_STREQ(out.GetPtr(), c.text) << c.offset;
    }
    // A count that runs past the pool reads as empty.
    Bytes longCount{9, 0, 0, 0, 'a', 'b'};
    CForeignTile& other = Load(EncodeTile({f}, longCount));
    zp::StringA out;
    EXPECT_FALSE(other.records[0]->ReadPoolString(0, out));
    EXPECT_STREQ(out.GetPtr(), "");
}

TEST_F(FdwTileTest, FindValueSkipsEmptyValuesAndCountsCase)
{
    std::vector<uint64_t> o;
    Bytes pool = Pool({"name", "", "Main", "Name", "Other"}, &o);
    Feature f;
    f.points = {{1, 1}};
    f.keys = {o[0], o[0], o[3]};
    f.values = {o[1], o[2], o[4]};
    CForeignTile& tile = Load(EncodeTile({f}, pool));
    zp::StringA out;
    EXPECT_TRUE(tile.records[0]->FindValue(out, zp::StringA("name")));
    EXPECT_STREQ(out.GetPtr(), "Main");
    EXPECT_TRUE(tile.records[0]->FindValue(out, zp::StringA("Name")));
    EXPECT_STREQ(out.GetPtr(), "Other");
    EXPECT_FALSE(tile.records[0]->FindValue(out, zp::StringA("NAME")));
}

TEST_F(FdwTileTest, FurtherMessagesAppendFeaturesAndReplaceThePool)
{
    Feature a, b;
    a.id = 1;
    a.points = {{0, 0}};
    b.id = 2;
    b.points = {{0, 0}};
    Bytes body = EncodeTile({a}, Pool({"one"}));
    Bytes second = EncodeTile({b}, Pool({"two"}));
    body.insert(body.end(), second.begin(), second.end());
    CForeignTile& tile = Load(body);
    ASSERT_EQ(tile.records.size(), 2u);
    zp::StringA out;
    EXPECT_TRUE(tile.records[1]->ReadPoolString(0, out));
    EXPECT_STREQ(out.GetPtr(), "two");
}

TEST_F(FdwTileTest, ABrokenBodyIsLoggedAndItsDecodedFeaturesStay)
{
    Feature a;
    a.id = 5;
    a.points = {{0, 0}};
    const struct
    {
        const char* name;
        Bytes tail;
    } cases[] = {
        {"truncated", {}}, {"wrong wire type", {0x08, 0x01, 0x04}}, // field 1 as a varint
    };
    for (const auto& c : cases) {
        Bytes body{0x03};
        Blob(body, 1, EncodeFeature(a));
        body.insert(body.end(), c.tail.begin(), c.tail.end());
        zptest::ClearCapture();
        CForeignTile& tile = Load(body);
        EXPECT_EQ(zptest::LinesWith("<DataProvider><dp::CForeignDatabaseProvider::Process> "
                                    "tile decode failed")
                      .size(),
                  1u)
            << c.name;
        ASSERT_EQ(tile.records.size(), 1u) << c.name;
        EXPECT_EQ(tile.records[0]->id, 5u) << c.name;
    }
}

TEST_F(FdwTileTest, EmptyDataOrAnOutdatedTileDecodeNothing)
{
    Feature a;
    a.points = {{0, 0}};
    EXPECT_TRUE(Load(Bytes()).records.empty());
    m_provider->m_outdated = true;
    EXPECT_TRUE(Load(EncodeTile({a})).records.empty());
}

TEST_F(FdwTileTest, AnAreaInsideTheTileGivesAPolygonItsOwnOutlineAndASymbol)
{
    const int32_t x = m_rect.x0 + 10000, y = m_rect.y0 + 10000;
    Feature f = Absolute(4, {{x, y}, {x + 500, y}, {x + 500, y + 500}}, m_rect.x0, m_rect.y1);
    f.indices = {0, 1, 2};
    CForeignTile& tile = Load(EncodeTile({f}));
    const TObjects n = Collect(tile);
    EXPECT_EQ(n.symbols, 1u);
    EXPECT_EQ(n.polylines, 1u);
    EXPECT_EQ(n.polygons, 1u);
    auto* line = dynamic_cast<CForeignTile::CFdwPolylineTile::CFdwPolyline*>(
        tile.GetPolylineTile()->GetObject(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetRecord().get(), tile.records[0].get()); // no copy for an uncut outline
    EXPECT_EQ(line->GetPointCount(), 3u);                      // the closing edge is not added
    auto* polygon =
        dynamic_cast<dp::CPolygonDataProvider::CPolygon*>(tile.GetPolygonTile()->GetObject(0));
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->GetIndexCount(), 3u);
    EXPECT_EQ(polygon->GetIndices()[2], 2u);
    auto symbol = tile.GetSymbolTile()->GetObject(0);
    EXPECT_EQ(symbol->GetPosition().x, x);
    EXPECT_EQ(symbol->GetPosition().y, y);
    EXPECT_EQ(symbol->GetSymbolParam(), 1);
    EXPECT_FALSE(bool(symbol->GetIcon()));
    EXPECT_FALSE(bool(tile.GetSymbolTile()->GetObject(1)));
    EXPECT_EQ(tile.GetPolylineTile()->GetObject(1), nullptr);
}

TEST_F(FdwTileTest, OutlinesLeaveOutCornersBorderEdgesAndCuts)
{
    const int32_t x0 = m_rect.x0, y0 = m_rect.y0, x1 = m_rect.x1, y1 = m_rect.y1;
    const int32_t mx = x0 + 10000, my = y0 + 10000;
    const struct
    {
        const char* name;
        std::vector<P> points;
        std::vector<uint64_t> cuts;
        std::vector<std::vector<P>> pieces;
    } cases[] = {
        {"square covering the tile", {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}}, {}, {}},
        {"left edge cut",
         {{mx, my}, {x0 + 100, my}, {x0 + 100, my + 500}, {mx, my + 500}, {mx, my}},
         {},
         {{{mx, my}, {x0 + 100, my}}, {{x0 + 100, my + 500}, {mx, my + 500}, {mx, my}}}},
        {"cut vertices 3 and 4",
         {{mx, my}, {mx + 10, my}, {mx + 20, my}, {mx + 30, my}, {mx + 40, my}, {mx + 50, my}},
         {3, 4},
         {{{mx, my}, {mx + 10, my}, {mx + 20, my}, {mx + 30, my}}, {{mx + 40, my}, {mx + 50, my}}}},
        {"255 units from a corner is dropped",
         {{x0 + 255, y0 + 255}, {mx, my}, {mx + 5, my + 7}},
         {},
         {{{mx, my}, {mx + 5, my + 7}}}},
        {"256 units away in x is kept",
         {{x0 + 256, y0 + 255}, {mx, my}, {mx + 5, my + 7}},
         {},
         {{{x0 + 256, y0 + 255}, {mx, my}, {mx + 5, my + 7}}}},
        {"single points make no piece", {{mx, my}, {x0, y1}, {mx + 1, my}}, {}, {}},
    };
    for (const auto& c : cases) {
        CForeignTile& tile = Load(Area(c.points, c.cuts));
        EXPECT_EQ(Pieces(tile), c.pieces) << c.name;
    }
}

TEST_F(FdwTileTest, SymbolsOfPointsAndLines)
{
    const int32_t x = m_rect.x0 + 10000, y = m_rect.y0 + 10000;
    Feature point = Absolute(1, {{x, y}, {x + 9, y + 9}}, m_rect.x0, m_rect.y1);
    Feature line = Absolute(2, {{x, y}, {x + 10, y}, {x + 10, y + 10}}, m_rect.x0, m_rect.y1);
    CForeignTile& tile = Load(EncodeTile({point, line}));
    const TObjects n = Collect(tile);
    EXPECT_EQ(n.symbols, 2u);
    EXPECT_EQ(n.polylines, 1u); // the line only
    EXPECT_EQ(n.polygons, 0u);
    auto a = tile.GetSymbolTile()->GetObject(0)->GetPosition();
    auto b = tile.GetSymbolTile()->GetObject(1)->GetPosition();
    EXPECT_EQ(P(a.x, a.y), P(x, y));
    EXPECT_EQ(P(b.x, b.y), P(x + 10, y));
    EXPECT_EQ(Points(tile.GetPolylineTile()->GetObject(0)).size(), 3u);
}

TEST_F(FdwTileTest, ObjectsAreMadeOnceAndRetriedWhileOutdated)
{
    Feature f =
        Absolute(4, {{m_rect.x0 + 9000, m_rect.y0 + 9000}, {m_rect.x0 + 9100, m_rect.y0 + 9000}},
                 m_rect.x0, m_rect.y1);
    CForeignTile& tile = Load(EncodeTile({f}));
    m_provider->m_outdated = true;
    const TObjects none = Collect(tile);
    EXPECT_EQ(none.symbols + none.polylines + none.polygons, 0u);
    m_provider->m_outdated = false;
    const TObjects first = Collect(tile);
    EXPECT_EQ(first.symbols, 1u);
    EXPECT_EQ(first.polylines, 1u);
    EXPECT_EQ(first.polygons, 1u);
    const TObjects second = Collect(tile);
    EXPECT_EQ(second.symbols, 1u);
    EXPECT_EQ(second.polylines, 1u);
    EXPECT_EQ(second.polygons, 1u);
}

TEST_F(FdwTileTest, TheProviderAndItsCustomizations)
{
    EXPECT_TRUE(m_tile == nullptr);
    dp::CDataProvider::TTilePtr tile = m_provider->CreateTile(KTile);
    EXPECT_TRUE(tile->IsCombo());
    EXPECT_FALSE(m_provider->HasCache());
    EXPECT_FALSE(m_provider->QueryHook(nullptr, 0, nullptr));
    zp::vector<zp::uint64> roots;
    m_provider->GetGrabRootTiles(roots);
    EXPECT_TRUE(roots.empty());
    const struct
    {
        dp::ILayerCustomization* customization;
        const char* name;
        int32_t kind;
    } cases[] = {
        {m_provider->GetSymbolCustomization(), "fdw_symbol", 4},
        {m_provider->GetPolylineCustomization(), "fdw_polyline", 2},
        {m_provider->GetPolygonCustomization(), "fdw_polygon", 3},
    };
    for (const auto& c : cases) {
        zp::StringA name;
        c.customization->GetName(name);
        EXPECT_STREQ(name.GetPtr(), c.name);
        EXPECT_EQ(c.customization->GetKind(), c.kind);
        EXPECT_EQ(c.customization->GetProvider().get(),
                  static_cast<dp::CDataProvider*>(m_provider.get()));
    }
}

} // namespace
