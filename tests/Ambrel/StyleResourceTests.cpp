// The styles the resource generator writes: the default styles' layer order and looks at every
// zoom level, the 3-D variant's differences, and the edge forms of Test.style.

#include "StyleTestSupport.h"

#include "Ambrel/StyleFilter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

using namespace styletest;
using StyleResources = zptest::PlatformTest;

zp::shared_ptr<zp::CStyleContainer> Load(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return Decode(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

std::string SceneRes(const char* name)
{
    return std::string(TARVUNE_RESOURCE_DIR) + "/Data/SceneRes/" + name;
}

// The layer types of set 1 in draw order, repeats folded.
std::vector<std::string> LayerTypes(const zp::IStyleContainer* style, zp::int64 setId = 1)
{
    std::vector<std::string> types;
    const zp::IStyleContainer* set = zp::FindLayerSet(style, setId);
    if (!set || !set->FindChild(zp::KStyleKeyLayers))
        return types;
    for (const auto& layer : set->FindChild(zp::KStyleKeyLayers)->GetChildren()) {
        zp::StringW source, kind;
        layer.second->GetStringValue(zp::KStyleKeySource, source);
        layer.second->GetStringValue(zp::KStyleKeyKind, kind);
        const std::string type =
            source.GetLength() ? Narrow(source) + ":" + Narrow(kind) : Narrow(kind);
        if (types.empty() || types.back() != type)
            types.push_back(type);
    }
    return types;
}

const zp::IStyleContainer* LayerNamed(const zp::IStyleContainer* style, const char* name)
{
    for (const auto& layer : zp::FindLayerSet(style, 1)->FindChild(8)->GetChildren()) {
        zp::StringW n;
        if (layer.second->GetStringValue(2, n) && Narrow(n) == name)
            return layer.second.get();
    }
    return nullptr;
}

// Every property of every layer of set 1 answers at levels 0 to 17.
void ExpectPropertiesResolve(const zp::IStyleContainer* style)
{
    int read = 0;
    for (const auto& layer : zp::FindLayerSet(style, 1)->FindChild(8)->GetChildren()) {
        const zp::IStyleContainer* properties = layer.second->FindChild(20);
        ASSERT_NE(properties, nullptr) << layer.first;
        for (const auto& p : properties->GetChildren()) {
            const zp::TStylePropertyInfo* info = zp::FindStyleProperty(zp::int32(p.first));
            ASSERT_NE(info, nullptr) << p.first;
            const zp::IStyleContainer* stops = zp::FindPropertyStops(layer.second.get(), info->m_key);
            for (zp::int32 level = 0; level <= 17; ++level) {
                zp::uint32 c = 0;
                double d = 0;
                zp::int32 i = 0;
                bool b = false;
                bool ok = false;
                switch (info->m_kind) {
                case zp::KStylePropertyColor:
                    ok = zp::GetColorAtLevel(c, stops, zp::uint32(info->m_valueKey), level, 0);
                    break;
                case zp::KStylePropertyDouble:
                    ok = zp::GetDoubleAtLevel(d, stops, info->m_valueKey, level, 0);
                    EXPECT_GE(d, 0.0);
                    break;
                case zp::KStylePropertyInt:
                    ok = zp::GetIntAtLevel(i, stops, zp::uint32(info->m_valueKey), level, 0);
                    break;
                default: ok = zp::GetBoolAtLevel(b, stops, info->m_valueKey, level, 0); break;
                }
                EXPECT_TRUE(ok) << "layer " << layer.first << " property " << p.first;
                ++read;
            }
        }
    }
    EXPECT_GT(read, 1000);
}

TEST_F(StyleResources, BasicStyleDrawsTheMapInOrder)
{
    auto root = Load(SceneRes("Basic.style"));
    ASSERT_TRUE(root);
    const zp::IStyleContainer* style = root->FindChild(0);
    EXPECT_EQ(LayerTypes(style),
              (std::vector<std::string>{"background", "map:polygon", "map:polyline", "map:line",
                                        "map:linkarrows", "map:buildings", "map:areaname",
                                        "map:street", "map:roadshield", "map:symbol",
                                        "map:country"}));
    ExpectPropertiesResolve(style);
    // Flat building footprints: key 100 is there and 0.
    zp::int32 flat = -1;
    EXPECT_TRUE(LayerNamed(style, "buildings")->FindChild(20)->GetIntValue(100, flat));
    EXPECT_EQ(flat, 0);
    // The motorway widens with the level; casing below the line.
    const zp::IStyleContainer* motorway = LayerNamed(style, "motorway");
    ASSERT_NE(motorway, nullptr);
    double w8 = 0, w16 = 0;
    EXPECT_TRUE(zp::GetDoubleAtLevel(w8, zp::FindPropertyStops(motorway, 29), 8, 8, 0));
    EXPECT_TRUE(zp::GetDoubleAtLevel(w16, zp::FindPropertyStops(motorway, 29), 8, 16, 0));
    EXPECT_LT(w8, w16);
    // Every filter builds, with known operators only.
    zp::TStyleFilterOperators operators;
    ASSERT_TRUE(zp::FillStyleFilterOperators(operators));
    for (const auto& layer : zp::FindLayerSet(style, 1)->FindChild(8)->GetChildren()) {
        zp::StyleFilter filter;
        ASSERT_TRUE(zp::BuildStyleFilter(operators, layer.second->FindChild(73), filter));
        for (const zp::FilterCondition& c : filter.m_conditions)
            EXPECT_NE(c.m_operator, zp::KStyleOpUnknown) << layer.first;
    }
    // Icons are images under their ids; the settlements' icon ids are among them.
    zp::BinMem icon;
    for (zp::int64 id = 1; id <= 6; ++id)
        EXPECT_TRUE(zp::GetIconBytes(style->FindChild(98), id, icon)) << id;
    zp::uint64 styleId = 0;
    std::ifstream in(SceneRes("Basic.style"), std::ios::binary);
    const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    zp::BinMem stream(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(zp::ReadStyleId(stream, styleId));
    EXPECT_EQ(styleId, (zp::uint64(6) << 32) | 275);
}

TEST_F(StyleResources, Basic3DAddsElevationAndExtrudesBuildings)
{
    auto root = Load(SceneRes("Basic3D.style"));
    ASSERT_TRUE(root);
    const zp::IStyleContainer* style = root->FindChild(0);
    const std::vector<std::string> types = LayerTypes(style);
    ASSERT_GE(types.size(), 4u);
    EXPECT_EQ(types[0], "background");
    EXPECT_EQ(types[1], "elevation:elevation");
    EXPECT_EQ(types[2], "elevation:hillshade");
    ExpectPropertiesResolve(style);
    zp::int32 flat = -1;
    EXPECT_FALSE(LayerNamed(style, "buildings")->FindChild(20)->GetIntValue(100, flat));
    // The hillshade is an option that is off by default.
    const zp::IStyleContainer* option = zp::FindLayerSet(style, 1)->FindChild(75)->FindChild(1);
    ASSERT_NE(option, nullptr);
    zp::StringW text;
    bool on = true;
    EXPECT_TRUE(option->GetStringValue(2, text));
    EXPECT_EQ(Narrow(text), "hillshade");
    EXPECT_TRUE(option->GetBoolValue(61, on));
    EXPECT_FALSE(on);
}

TEST_F(StyleResources, TestStyleEdgeForms)
{
    auto root = Load(TARVUNE_TEST_STYLE);
    ASSERT_TRUE(root);
    const zp::IStyleContainer* style = root->FindChild(0);
    EXPECT_EQ(zp::FindLayerSet(style, 1), nullptr); // set 2 only: the factory builds nothing
    const zp::IStyleContainer* layers = zp::FindLayerSet(style, 2)->FindChild(8);
    std::vector<zp::int64> ids;
    for (const auto& layer : layers->GetChildren())
        ids.push_back(layer.first);
    EXPECT_EQ(ids, (std::vector<zp::int64>{2, 7}));

    const zp::IStyleContainer* seven = layers->FindChild(7);
    zp::uint32 color = 0;
    EXPECT_TRUE(zp::GetColorAtLevel(color, zp::FindPropertyStops(seven, 21), 10, 10, 0));
    EXPECT_EQ(color, 0xFF00007Fu);
    double opacity = 0.5;
    ASSERT_NE(zp::FindPropertyStops(seven, 24), nullptr); // an empty stop list
    EXPECT_FALSE(zp::GetDoubleAtLevel(opacity, zp::FindPropertyStops(seven, 24), 11, 10, 0));
    EXPECT_EQ(opacity, 0.5);

    zp::TStyleFilterOperators operators;
    ASSERT_TRUE(zp::FillStyleFilterOperators(operators));
    zp::StyleFilter filter;
    ASSERT_TRUE(zp::BuildStyleFilter(operators, layers->FindChild(2)->FindChild(73), filter));
    EXPECT_EQ(filter.m_combinator, zp::KStyleOpAny);
    std::vector<zp::int32> codes;
    for (const zp::FilterCondition& c : filter.m_conditions)
        codes.push_back(c.m_operator);
    EXPECT_EQ(codes, (std::vector<zp::int32>{0, 1, 2, 5, 3, 4, 9, 7, 8, 10, 11, 12, 6, -1}));
    // The any-filter holds for a motorway through its "in" condition.
    zp::TStyleAttributes attributes;
    zp::AttributeValue value;
    value.m_kind = zp::AttributeValue::KString;
    value.m_string = "Motorway";
    attributes.insert(zp::StringW("Class"), value);
    EXPECT_TRUE(zp::EvaluateStyleFilter(operators, attributes, filter));
}

} // namespace
