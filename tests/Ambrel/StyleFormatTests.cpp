// The map style format: the whole record schema decoded field by field, the framing and failure
// rules, the layer-set walk and a property read at a zoom level.

#include "StyleTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace styletest;
using StyleFormat = zptest::PlatformTest;

// A layer record with every field of its 19, in wire order.
Bytes FullLayer()
{
    const Bytes colorStops =
        StopList({5, 15}, [](size_t i) { return Varint(2, i == 0 ? 0xFF000000u : 0xFF0000FFu); });
    Bytes properties = Nested(1, Nested(1, colorStops)) + Varint(35, 0);
    const Bytes filter =
        Nested(1, Varint(1, 1) + Nested(2, "in") + Nested(3, "Class") +
                      Nested(4, [] {
                          Bytes b;
                          resgen::Varint(b, 3);
                          b += "one";
                          resgen::Varint(b, 3);
                          b += "two";
                          return b;
                      }())) +
        Nested(2, "all");
    const Bytes label = Varint(1, 0) + Nested(2, "concatenate") +
                        Nested(3, Nested(1, Varint(1, 1) + Varint(2, 0x101) + Nested(3, "a") +
                                                Nested(4, "b"))) +
                        Nested(4, "fixed");
    return Varint(1, 4) + Nested(2, "roads") + Nested(3, "map") + Varint(4, 12) +
           Nested(5, "line") + Nested(6, "") + Nested(7, properties) + Varint(8, 3) +
           Varint(9, 17) + Varint(10, 62) + Nested(11, filter) + Varint(12, 1) +
           Nested(13, label) + Nested(14, Varint(1, 73) + Varint(2, 74)) + Varint(15, 75) +
           Nested(16, "k78") + Nested(17, "k79") + Nested(18, "k80") + Nested(19, "k81");
}

Bytes FullStyle()
{
    const Bytes source = Nested(1, Varint(1, 2) + Nested(2, "tiles") +
                                       Nested(3, Nested(1, "u34") + Nested(2, "wmts") +
                                                     Nested(3, "u35") + Nested(4, "p36") +
                                                     Nested(5, "c37") + Varint(6, 1)));
    const Bytes record3 = Nested(1, Nested(1, "r4"));
    const Bytes set = Varint(1, 1) + Nested(2, "Basic") + Nested(3, Nested(1, FullLayer())) +
                      Nested(4, Nested(1, Varint(1, 6) + Nested(2, "t76") + Varint(3, 1) +
                                              Varint(4, 60)));
    const Bytes sets = Nested(1, set) + Varint(2, 77);
    const Bytes icons = Nested(1, Varint(1, 9) + Nested(2, "img"));
    return StyleFile(Nested(1, source) + Nested(2, record3) + Nested(3, sets) + Nested(4, icons));
}

// One expectation: the path of child keys from the style record, and the value under a key.
struct FieldCase
{
    std::vector<zp::int64> path;
    char kind; // 'i' int, 's' string, 'b' bool, 'a' string array
    zp::int64 key;
    std::string expected;
};

std::string ValueOf(const zp::IStyleContainer& node, char kind, zp::int64 key)
{
    switch (kind) {
    case 'i': {
        zp::int32 v = 0;
        return node.GetIntValue(static_cast<zp::uint32>(key), v) ? std::to_string(v) : "-";
    }
    case 's': {
        zp::StringW v;
        return node.GetStringValue(key, v) ? Narrow(v) : "-";
    }
    case 'b': {
        bool v = false;
        return node.GetBoolValue(key, v) ? (v ? "true" : "false") : "-";
    }
    default: {
        zp::vector<zp::StringW> v;
        if (!node.GetStringArrayValue(key, v))
            return "-";
        std::string joined;
        for (const zp::StringW& s : v)
            joined += Narrow(s) + ";";
        return joined;
    }
    }
}

TEST_F(StyleFormat, EveryRecordOfTheSchemaDecodes)
{
    auto root = Decode(FullStyle());
    ASSERT_TRUE(root);
    const zp::IStyleContainer* style = root->FindChild(zp::KStyleKeyTop);
    ASSERT_NE(style, nullptr);
    const std::vector<zp::int64> layer = {5, 1, 8, 4};
    auto in = [&](std::vector<zp::int64> tail) {
        std::vector<zp::int64> p = layer;
        p.insert(p.end(), tail.begin(), tail.end());
        return p;
    };
    const FieldCase cases[] = {
        {{1, 2}, 'i', 1, "2"},
        {{1, 2}, 's', 2, "tiles"},
        {{1, 2, 2}, 's', 34, "u34"},
        {{1, 2, 2}, 's', 40, "wmts"},
        {{1, 2, 2}, 's', 35, "u35"},
        {{1, 2, 2}, 's', 36, "p36"},
        {{1, 2, 2}, 's', 37, "c37"},
        {{1, 2, 2}, 'b', 38, "true"},
        {{3, 4}, 's', 2, "r4"},
        {{5}, 'i', 77, "77"},
        {{5, 1}, 's', 2, "Basic"},
        {{5, 1, 75, 6}, 's', 2, "t76"},
        {{5, 1, 75, 6}, 'b', 61, "true"},
        {{5, 1, 75, 6}, 'i', 60, "60"},
        {layer, 's', 2, "roads"},
        {layer, 's', 39, "map"},
        {layer, 'i', 54, "12"},
        {layer, 's', 40, "line"},
        {layer, 'i', 52, "3"},
        {layer, 'i', 53, "17"},
        {layer, 'i', 62, "62"},
        {layer, 'i', 67, "1"},
        {layer, 'i', 75, "75"},
        {layer, 's', 78, "k78"},
        {layer, 's', 79, "k79"},
        {layer, 's', 80, "k80"},
        {layer, 's', 81, "k81"},
        {in({20}), 'i', 100, "0"},
        {in({20}), 'i', 101, "-"}, // a property record, not an integer
        {in({73}), 's', 63, "all"},
        {in({73, 1}), 's', 63, "in"},
        {in({73, 1}), 's', 64, "Class"},
        {in({73, 1}), 'a', 65, "one;two;"},
        {in({93}), 'i', 68, "0"},
        {in({93}), 's', 69, "concatenate"},
        {in({93}), 's', 96, "fixed"},
        {in({93, 94, 1}), 'i', 70, "257"},
        {in({93, 94, 1}), 's', 71, "a"},
        {in({93, 94, 1}), 's', 72, "b"},
        {in({97}), 'i', 73, "73"},
        {in({97}), 'i', 74, "74"},
        {{98, 9}, 'i', 1, "9"},
    };
    for (const FieldCase& c : cases) {
        const zp::IStyleContainer* node = style;
        std::string where;
        for (zp::int64 k : c.path) {
            where += "/" + std::to_string(k);
            node = node ? node->FindChild(k) : nullptr;
        }
        ASSERT_NE(node, nullptr) << where;
        EXPECT_EQ(ValueOf(*node, c.kind, c.key), c.expected) << where << " key " << c.key;
    }
    // The empty record 19 is there, and so are the icon's bytes.
    const zp::IStyleContainer* layerNode = zp::FindLayerSet(style, 1)->FindChild(8)->FindChild(4);
    EXPECT_NE(layerNode->FindChild(19), nullptr);
    zp::BinMem bytes;
    ASSERT_TRUE(zp::GetIconBytes(style->FindChild(zp::KStyleKeyIcons), 9, bytes));
    EXPECT_EQ(bytes.GetSize(), 3);
    // The colour property at level 10, halfway between its stops.
    zp::uint32 color = 0;
    EXPECT_TRUE(zp::GetColorAtLevel(color, zp::FindPropertyStops(layerNode, 21), 10, 10, 0));
    EXPECT_EQ(color, 0xFF00007Fu);
}

TEST_F(StyleFormat, LayersInAscendingIdAndOnlySetOne)
{
    const auto layerRecord = [](int id) {
        return Nested(1, Varint(1, uint64_t(id)) + Nested(5, "polygon"));
    };
    const auto styleWithSet = [&](int setId) {
        const Bytes set = Varint(1, uint64_t(setId)) + Nested(3, layerRecord(7) + layerRecord(2));
        return StyleFile(Nested(3, Nested(1, set)));
    };
    auto root = Decode(styleWithSet(1));
    ASSERT_TRUE(root);
    const zp::IStyleContainer* set = zp::FindLayerSet(root->FindChild(0), 1);
    ASSERT_NE(set, nullptr);
    std::vector<zp::int64> ids;
    for (const auto& layer : set->FindChild(zp::KStyleKeyLayers)->GetChildren())
        ids.push_back(layer.first);
    EXPECT_EQ(ids, (std::vector<zp::int64>{2, 7}));

    root = Decode(styleWithSet(2));
    ASSERT_TRUE(root);
    EXPECT_EQ(zp::FindLayerSet(root->FindChild(0), 1), nullptr);
    EXPECT_NE(zp::FindLayerSet(root->FindChild(0), 2), nullptr);
}

TEST_F(StyleFormat, BodiesThatDoNotDecodeToTheirEndFail)
{
    const Bytes good = FullStyle();
    Bytes notOpened = good;
    notOpened[64] = 0x05;
    Bytes trailing = good + "\x03\x04";
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"opened by 5", notOpened},
        {"cut short", good.substr(0, good.size() - 1)},
        {"trailing message", trailing},
        {"header only", good.substr(0, 64)},
        {"shorter than a header", good.substr(0, 10)},
        {"wrong wire type", StyleFile(Varint(3, 1))},
    };
    zp::TStyleSchema schema;
    ASSERT_TRUE(zp::BuildStyleSchema(schema));
    for (const auto& c : cases) {
        zptest::InstallCapture();
        zp::shared_ptr<zp::CStyleContainer> previous = zp::CStyleContainer::Create();
        zp::shared_ptr<zp::CStyleContainer> root = previous;
        zp::BinMem stream(c.bytes.data(), c.bytes.size(), false);
        EXPECT_FALSE(zp::DecodeStyle(stream, schema, root)) << c.name;
        EXPECT_EQ(root.get(), previous.get()) << c.name; // the previous tree is kept
        bool logged = false;
        for (const auto& line : zptest::CapturedLines())
            logged |= line.text.find("Error decoding stream") != std::string::npos;
        EXPECT_TRUE(logged) << c.name;
    }
}

TEST_F(StyleFormat, UnknownFieldsAreSkippedAndIdsReadFromTheHeader)
{
    // Wire 9 of the style record is beyond its list.
    const Bytes file = StyleFile(Varint(9, 5) + Nested(10, "x") + Nested(3, Varint(2, 1)), 7, 9);
    auto root = Decode(file);
    ASSERT_TRUE(root);
    zp::int32 v = 0;
    EXPECT_TRUE(root->FindChild(0)->FindChild(5)->GetIntValue(77, v));
    EXPECT_EQ(v, 1);
    zp::BinMem stream(file.data(), file.size(), false);
    zp::uint64 id = 0;
    ASSERT_TRUE(zp::ReadStyleId(stream, id));
    EXPECT_EQ(id, (zp::uint64(7) << 32) | 9);
    Bytes bad = file;
    bad[0] = 'X';
    zp::BinMem badStream(bad.data(), bad.size(), false);
    EXPECT_FALSE(zp::ReadStyleId(badStream, id));
}

TEST_F(StyleFormat, PropertyTableCoversRecordTwenty)
{
    zp::uint32 count = 0;
    const zp::TStylePropertyInfo* properties = zp::GetStyleProperties(count);
    ASSERT_EQ(count, 37u);
    EXPECT_EQ(properties[0].m_key, 21);
    EXPECT_EQ(properties[34].m_key, 100);
    EXPECT_EQ(zp::FindStyleProperty(41)->m_valueKey, 56);
    EXPECT_EQ(zp::FindStyleProperty(62)->m_stopList, 70);
    EXPECT_EQ(zp::FindStyleProperty(11), nullptr);
    zp::TStyleSchema schema;
    ASSERT_TRUE(zp::BuildStyleSchema(schema));
    EXPECT_EQ(schema.find(20)->second.size(), 37u);
    EXPECT_NE(schema.find(92), schema.end());
}

} // namespace
