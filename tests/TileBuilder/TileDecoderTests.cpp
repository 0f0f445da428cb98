// Geo tiles to GeoJSON: coordinates from the tile corner, translated properties, skipped and
// dropped parts, and the failures that write nothing. The output is read back with the tile
// builder's own JSON reader.

#include "OverlayInfoTestSupport.h"

#include "GeoJson/JsonParser.h"
#include "Tile/TileDecoder.h"

#include "QTreeTools/QTreeIdOps.h"

namespace tbtest {
namespace {

struct TFeature
{
    zp::uint64 id = 7;
    std::vector<std::pair<zp::int64, zp::int64>> points{{10, 20}, {5, -5}};
    std::vector<zp::uint64> keys;
    std::vector<zp::uint64> values;
};

zp::vector<zp::uint64> U(const std::vector<zp::uint64>& v)
{
    zp::vector<zp::uint64> out;
    for (zp::uint64 x : v)
        out.push_back(x);
    return out;
}

std::string FeatureBlock(const std::vector<TFeature>& features)
{
    BinMem block;
    for (const TFeature& f : features)
        Message(block, [&](StructEncoder& e) {
            ASSERT_TRUE(e.WriteUnsignedField(1, f.id));
            for (auto [x, y] : f.points)
                Nested(e, 4, [x = x, y = y](StructEncoder& p) {
                    ASSERT_TRUE(p.WriteSignedField(3, x));
                    ASSERT_TRUE(p.WriteSignedField(4, y));
                });
            if (!f.keys.empty()) {
                ASSERT_TRUE(e.WritePackedUnsigned(6, U(f.keys)));
            }
            if (!f.values.empty()) {
                ASSERT_TRUE(e.WritePackedUnsigned(7, U(f.values)));
            }
        });
    return Bytes(block);
}

BinMem Tile(const std::string& block)
{
    BinMem tile;
    Append(tile, "12345");
    Message(tile, [&](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 9));
        ASSERT_TRUE(e.WriteBlobField(3, Blob(block)));
        ASSERT_TRUE(e.WriteUnsignedField(4, 1));
    });
    tile.SeekStart();
    return tile;
}

// Keys "name" (0), "$kind" (8), values "Cafe" (0), "$cafe" (8).
BinMem Info()
{
    BinMem s;
    Section(s, "ores", InfoPayload({}));
    Section(s, "tres",
            TranslationsPayload({{"$kind", 0}, {"$cafe", 1}}, {{"eng", {"Kind", "Coffee"}}}));
    Section(s, "kres", KeyValuesPayload(Counted({"name", "$kind"}), Counted({"Cafe", "$cafe"})));
    return s;
}

class TileDecoderTest : public OverlayInfoTest
{
protected:
    zp::uint32 TileId() const { return qttools::MakeTileId(3, 5, 4); }
    void Corner(double& x0, double& y0) const
    {
        zp::uint32 sizes[qttools::kLevelCount];
        qttools::InitLevelTileSizes(sizes);
        qttools::TTileRect r;
        qttools::TileIdToRect(sizes, TileId(), r);
        x0 = std::min(r.x0, r.x1);
        y0 = std::min(r.y0, r.y1);
    }
};

TEST_F(TileDecoderTest, FeatureAtItsFirstPointWithTranslatedProperties)
{
    BinMem info = Info();
    BinMem tile = Tile(FeatureBlock({{7, {{10, 20}, {5, -5}}, {0, 8, 0, 8}, {0, 8}},
                                     {8, {}, {0}, {0}},
                                     {9, {{-1, -2}}, {0, 3, 8}, {100, 0, 0}}}));
    BinMem out;
    Append(out, "head:");
    ASSERT_TRUE(tb::DecodeTileToGeojson(out, info, TileId(), tile));
    const std::string text = Bytes(out);
    ASSERT_EQ(text.substr(0, 5), "head:");

    tb::TJsonReader* r = tb::JsonStartString(text.c_str() + 5);
    tb::TJsonEntity* doc = tb::JsonReadTree(r);
    ASSERT_NE(doc, nullptr) << text;
    EXPECT_STREQ(tb::JsonHashGet(doc, "type")->text, "FeatureCollection");
    const tb::TJsonEntity* list = tb::JsonHashGet(doc, "features");
    ASSERT_EQ(list->length, 2u); // the feature without points is skipped
    double x0 = 0, y0 = 0;
    Corner(x0, y0);
    const struct
    {
        double id, x, y;
        std::vector<std::pair<std::string, std::string>> properties;
    } expected[] = {
        {7, (10 + x0) / 3200000, (20 + y0) / 3200000, {{"name", "Cafe"}, {"Kind", "Coffee"}}},
        // Key offset 0 with value offset 100 (past the pool) and key offset 3 (a count running
        // past the pool) are dropped.
        {9, (-1 + x0) / 3200000, (-2 + y0) / 3200000, {{"Kind", "Cafe"}}},
    };
    for (size_t i = 0; i < 2; ++i) {
        const tb::TJsonEntity* f = list->array[i];
        EXPECT_STREQ(tb::JsonHashGet(f, "type")->text, "Feature");
        EXPECT_EQ(tb::JsonHashGet(f, "id")->number, expected[i].id);
        const tb::TJsonEntity* g = tb::JsonHashGet(f, "geometry");
        EXPECT_STREQ(tb::JsonHashGet(g, "type")->text, "Point");
        const tb::TJsonEntity* c = tb::JsonHashGet(g, "coordinates");
        ASSERT_EQ(c->length, 2u);
        EXPECT_DOUBLE_EQ(c->array[0]->number, expected[i].x);
        EXPECT_DOUBLE_EQ(c->array[1]->number, expected[i].y);
        const tb::TJsonEntity* p = tb::JsonHashGet(f, "properties");
        ASSERT_EQ(p->length, expected[i].properties.size());
        for (size_t j = 0; j < p->length; ++j) {
            EXPECT_EQ(std::string(p->keys[j]->text), expected[i].properties[j].first);
            EXPECT_EQ(std::string(p->values[j]->text), expected[i].properties[j].second);
        }
    }
    tb::JsonEnd(r);
    // The tile is left after the block and cut at its end.
    EXPECT_EQ(tile.Tell(), tile.GetSize());
}

TEST_F(TileDecoderTest, FailuresWriteNothing)
{
    const std::string feature = FeatureBlock({{}});
    BinMem noBlock;
    Append(noBlock, "12345");
    Message(noBlock, [](StructEncoder& e) {
        ASSERT_TRUE(e.WriteUnsignedField(1, 9));
        ASSERT_TRUE(e.WriteTag(3, 2));
        ASSERT_TRUE(e.WriteVarint32(0));
    });
    BinMem fiveBytes;
    Append(fiveBytes, "12345");
    const struct
    {
        const char* name;
        BinMem info;
        BinMem tile;
        const char* log;
    } cases[] = {
        {"empty info", BinMem(), Tile(feature), "could not decode tile to geojson"},
        {"empty tile", Info(), BinMem(), "could not decode tile to geojson"},
        {"bad info", Blob("xres"), Tile(feature), "could not decode overlay info"},
        {"empty block", Info(), BinMem(noBlock), nullptr},
        {"five bytes", Info(), BinMem(fiveBytes), nullptr},
        {"no points", Info(), Tile(FeatureBlock({{1, {}, {}, {}}})), nullptr},
    };
    for (const auto& c : cases) {
        zptest::ClearCapture();
        BinMem info(c.info), tile(c.tile), out;
        EXPECT_FALSE(tb::DecodeTileToGeojson(out, info, TileId(), tile)) << c.name;
        EXPECT_EQ(out.GetSize(), 0) << c.name;
        if (c.log) {
            EXPECT_EQ(zptest::LinesWith(c.log).size(), 1u) << c.name;
        }
        EXPECT_TRUE(zptest::LinesWith("tile decoding failed").empty()) << c.name;
    }
}

TEST_F(TileDecoderTest, CutFeatureBlockKeepsWhatWasDecoded)
{
    TFeature second;
    second.id = 8;
    std::string block = FeatureBlock({TFeature{}, second});
    block.resize(block.size() - 3);
    BinMem info = Info(), tile = Tile(block), out;
    EXPECT_TRUE(tb::DecodeTileToGeojson(out, info, TileId(), tile));
    EXPECT_EQ(zptest::LinesWith("<tb::DecodeTileToGeojson> tile decoding failed").size(), 1u);
    const std::string text = Bytes(out);
    tb::TJsonReader* r = tb::JsonStartString(text.c_str());
    tb::TJsonEntity* doc = tb::JsonReadTree(r);
    ASSERT_NE(doc, nullptr);
    EXPECT_GE(tb::JsonHashGet(doc, "features")->length, 1u);
    tb::JsonEnd(r);
}

} // namespace
} // namespace tbtest
