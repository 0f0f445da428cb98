// Foreign database labels: label rules and expressions over a record's attributes, through the
// symbol customization.

#include "FdwTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "Platform/IO/MemStream.h"

#include <gtest/gtest.h>

namespace {

using namespace fdwtest;
using dp::CForeignTile;

struct Rule
{
    const char* key;
    const char* literal;
    bool continues;
    bool withKey;
};

class FdwLabelTest : public zptest::PlatformTest
{
protected:
    void TearDown() override
    {
        m_tile.reset();
        m_provider.reset();
        zptest::PlatformTest::TearDown();
    }

    // A tile with one point record per attribute list (name, value pairs in order).
    CForeignTile& Load(const std::vector<std::vector<std::pair<std::string, std::string>>>& records)
    {
        m_provider = dp::MakeProvider<TestFdwProvider>();
        std::vector<std::string> strings;
        std::vector<Feature> features;
        for (const auto& attributes : records) {
            Feature f;
            f.points = {{1, 1}};
            for (const auto& a : attributes) {
                f.keys.push_back(strings.size());
                strings.push_back(a.first);
                f.values.push_back(strings.size());
                strings.push_back(a.second);
            }
            features.push_back(f);
        }
        std::vector<uint64_t> offsets;
        const Bytes pool = Pool(strings, &offsets);
        for (Feature& f : features) {
            for (auto& k : f.keys)
                k = offsets[k];
            for (auto& v : f.values)
                v = offsets[v];
        }
        const Bytes body = EncodeTile(features, pool);
        m_tile = m_provider->CreateTile(0x80);
        zp::BinMem data(body.data(), body.size(), false);
        m_provider->Process(m_tile, data);
        CForeignTile& tile = *dynamic_cast<CForeignTile*>(m_tile.get());
        tile.GetSymbolTile()->CollectObjects(nullptr, nullptr);
        return tile;
    }
    // The label of symbol i after PrepareLabel with the style.
    std::string Label(CForeignTile& tile, uint32_t i, const dp::TSymbolLayerStyle& style)
    {
        auto symbol = tile.GetSymbolTile()->GetObject(i);
        m_provider->GetSymbolCustomization()->PrepareLabel(symbol.get(), nullptr, style);
        return zp::StringA(symbol->GetLabel()).GetPtr();
    }
    static dp::TSymbolLayerStyle Rules(const std::vector<Rule>& rules)
    {
        dp::TSymbolLayerStyle style;
        for (const Rule& r : rules) {
            dp::TLabelRule rule;
            rule.m_continue = r.continues ? 1 : 0;
            rule.m_withKey = r.withKey ? 1 : 0;
            rule.m_keyName = r.key;
            rule.m_literal = r.literal;
            style.m_labelRules.push_back(rule);
        }
        return style;
    }

    zp::shared_ptr<TestFdwProvider> m_provider;
    dp::CDataProvider::TTilePtr m_tile;
};

TEST_F(FdwLabelTest, Rules)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> attributes;
        std::vector<Rule> rules;
        const char* label;
    } cases[] = {
        {"no rules", {{"name", "Main Street"}}, {}, ""},
        {"key", {{"name", "Main Street"}}, {{"name", "", false, false}}, "Main Street"},
        {"with key", {{"name", "Main Street"}}, {{"name", "", false, true}}, "name: Main Street"},
        {"appended",
         {{"name", "Ring"}, {"ref", "A1"}},
         {{"ref", "", true, false}, {"name", "", false, false}},
         "A1Ring"},
        {"fallback", {{"type", "park"}}, {{"missing", "", false, false}}, "park"},
        {"fallback with key", {{"type", "park"}}, {{"missing", "", false, true}}, "type: park"},
        {"no fallback when continuing", {{"type", "park"}}, {{"missing", "", true, false}}, ""},
        {"literal", {{"type", "park"}}, {{"", "POI", false, false}}, "POI"},
        {"percent d unchanged", {{"name", "50%d %s"}}, {{"name", "", false, false}}, "50%d %s"},
        {"repeated name, continuing",
         {{"name", "A"}, {"name", ""}, {"name", "B"}},
         {{"name", "", true, false}},
         "AB"},
        {"case counts", {{"Name", "X"}}, {{"name", "", true, false}}, ""},
    };
    for (const auto& c : cases) {
        CForeignTile& tile = Load({c.attributes});
        EXPECT_EQ(Label(tile, 0, Rules(c.rules)), c.label) << c.name;
    }
}

TEST_F(FdwLabelTest, ExpressionLabelsAreKeptOnceMadeAndRetriedWhileEmpty)
{
    CForeignTile& tile = Load({{{"name", "Main"}}, {{"ref", "7"}}});
    dp::TSymbolLayerStyle style;
    style.m_labelExpression = u"{\"get_v\":\"name\"}";
    EXPECT_EQ(Label(tile, 0, style), "Main");
    EXPECT_EQ(Label(tile, 1, style), "");
    // A made label stays; an empty one is evaluated again.
    style.m_labelExpression = u"{\"get_v\":\"ref\"}";
    EXPECT_EQ(Label(tile, 0, style), "Main");
    EXPECT_EQ(Label(tile, 1, style), "7");
    // The rules are not used while an expression is set.
    EXPECT_EQ(Label(tile, 1, Rules({{"", "POI", false, false}})), "7");
}

TEST_F(FdwLabelTest, OutlinePiecesCarryTheLabelTheyWereCopiedWith)
{
    CForeignTile& tile = Load({{{"name", "Lake"}}});
    dp::CFdwData& record = *tile.records[0];
    record.label = u"Lake";
    dp::CFdwData copy(record);
    EXPECT_STREQ(zp::StringA(copy.label).GetPtr(), "Lake");
    EXPECT_EQ(copy.owner, record.owner);
}

} // namespace
