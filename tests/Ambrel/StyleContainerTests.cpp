// The style tree: getters on absent and declared keys, list order by key 1, the level getters'
// interpolation and easing, deep copies and icon bytes.

#include "StyleTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace styletest;
using StyleContainer = zptest::PlatformTest;

zp::TStyleSchema Schema()
{
    zp::TStyleSchema schema;
    EXPECT_TRUE(zp::BuildStyleSchema(schema));
    return schema;
}

TEST_F(StyleContainer, GettersOnAbsentAndUnsetKeys)
{
    // Record 95 declares int 1, int 70, string 71, string 72; only 71 is on the wire.
    zp::TStyleSchema schema = Schema();
    auto root = DecodeRecord(95, Nested(3, "x"), schema);
    ASSERT_TRUE(root);
    // Record 95 declares key 1, unset here: it lands under 0.
    const zp::IStyleContainer* node = root->FindChild(0);
    ASSERT_NE(node, nullptr);
    zp::int32 i = 7;
    EXPECT_FALSE(node->GetIntValue(70, i)); // declared, not on the wire
    EXPECT_EQ(i, 0);
    i = 7;
    EXPECT_FALSE(node->GetIntValue(99, i)); // not declared
    EXPECT_EQ(i, 7);
    zp::StringW text("keep");
    EXPECT_TRUE(node->GetStringValue(72, text)); // declared: present and empty
    EXPECT_EQ(Narrow(text), "");
    EXPECT_TRUE(node->GetStringValue(71, text));
    EXPECT_EQ(Narrow(text), "x");
    EXPECT_FALSE(node->GetStringValue(5, text));
    double d = 1.5;
    EXPECT_FALSE(node->GetDoubleValue(5, d));
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(node->FindChild(3), nullptr);
}

TEST_F(StyleContainer, ListsOrderByKeyOneAndSectionsKeepTheLast)
{
    zp::TStyleSchema schema = Schema();
    // Record 94: text parts (record 95, key 1 = id) with ids 5 and 3.
    auto root = DecodeRecord(94,
                             Nested(1, Varint(1, 5) + Nested(3, "five")) +
                                 Nested(1, Varint(1, 3) + Nested(3, "three")),
                             schema);
    ASSERT_TRUE(root);
    const zp::IStyleContainer* parts = root->FindChild(94);
    ASSERT_NE(parts, nullptr);
    std::vector<zp::int64> keys;
    for (const auto& child : parts->GetChildren())
        keys.push_back(child.first);
    EXPECT_EQ(keys, (std::vector<zp::int64>{3, 5}));

    // Record 3 holds record 4 (no key 1): two records leave only the second, logged once.
    root = DecodeRecord(3, Nested(1, Nested(1, "first")) + Nested(1, Nested(1, "second")) +
                               Nested(1, Nested(1, "third")),
                        schema);
    ASSERT_TRUE(root);
    const zp::IStyleContainer* section = root->FindChild(3)->FindChild(4);
    ASSERT_NE(section, nullptr);
    zp::StringW text;
    ASSERT_TRUE(section->GetStringValue(2, text));
    EXPECT_EQ(Narrow(text), "third");
    EXPECT_EQ(root->FindChild(3)->GetChildren().size(), 1u);
    int lost = 0;
    for (const auto& line : zptest::CapturedLines())
        lost += line.text.find("replaces an earlier one") != std::string::npos;
    EXPECT_EQ(lost, 1);
}

// One stop list of two stops (levels 4 and 10) per value kind, read at several levels.
TEST_F(StyleContainer, LevelGettersInterpolate)
{
    zp::TStyleSchema schema = Schema();
    const auto colors = [](uint32_t a, uint32_t b) {
        return StopList({4, 10}, [=](size_t i) { return Varint(2, i == 0 ? a : b); });
    };
    struct ColorCase
    {
        uint32_t from, to;
        int level;
        uint32_t expected;
    } colorCases[] = {
        {0x00000000, 0xFF0000FF, 7, 0x7F00007F},  {0x00000000, 0xFF0000FF, 2, 0x00000000},
        {0x00000000, 0xFF0000FF, 12, 0xFF0000FF}, {0x00000000, 0xFF0000FF, 10, 0xFF0000FF},
        {0x00000000, 0xFF0000FF, 4, 0x00000000},  {0xFF0000FF, 0x00000000, 7, 0x7F00007F},
    };
    for (const ColorCase& c : colorCases) {
        auto root = DecodeRecord(22, colors(c.from, c.to), schema);
        ASSERT_TRUE(root);
        uint32_t out = 0x12345678;
        EXPECT_TRUE(zp::GetColorAtLevel(out, root->FindChild(22), 10, c.level, 0));
        EXPECT_EQ(out, c.expected) << std::hex << c.from << " level " << std::dec << c.level;
    }

    // Integers step: 1 and 3.
    auto ints = DecodeRecord(
        42, StopList({4, 10}, [](size_t i) { return Varint(2, i == 0 ? 1 : 3); }), schema);
    ASSERT_TRUE(ints);
    const struct
    {
        int level, expected;
    } intCases[] = {{2, 1}, {7, 1}, {9, 1}, {10, 3}, {11, 3}};
    for (const auto& c : intCases) {
        zp::int32 out = -1;
        EXPECT_TRUE(zp::GetIntAtLevel(out, ints->FindChild(42), 56, c.level, 0));
        EXPECT_EQ(out, c.expected) << c.level;
    }

    // Booleans: false then true, and true then false.
    const struct
    {
        bool lower, upper;
        int level;
        bool expected;
    } boolCases[] = {{false, true, 5, true}, {false, true, 3, false}, {true, false, 5, true},
                     {true, false, 10, true}, {true, false, 11, false}};
    for (const auto& c : boolCases) {
        auto root = DecodeRecord(70, StopList({4, 10}, [&](size_t i) {
                                     return Varint(2, i == 0 ? c.lower : c.upper);
                                 }),
                                 schema);
        ASSERT_TRUE(root);
        bool out = !c.expected;
        EXPECT_TRUE(zp::GetBoolAtLevel(out, root->FindChild(70), 61, c.level, 0));
        EXPECT_EQ(out, c.expected) << c.lower << c.upper << " level " << c.level;
    }

    // Doubles blend: 1.0 to 4.0 half-way is 2.5; easing 1 (quadratic in) gives a quarter.
    for (int easing : {-1, 0, 1}) {
        auto root = DecodeRecord(
            25,
            StopList({4, 10}, [](size_t i) { return DoubleField(2, i == 0 ? 1.0 : 4.0); },
                     easing),
            schema);
        ASSERT_TRUE(root);
        double out = 0;
        EXPECT_TRUE(zp::GetDoubleAtLevel(out, root->FindChild(25), 11, 7, 0));
        EXPECT_DOUBLE_EQ(out, easing == 1 ? 1.75 : 2.5) << easing;
        // Mode 0 stored: the caller's default (1) applies.
        EXPECT_TRUE(zp::GetDoubleAtLevel(out, root->FindChild(25), 11, 7, 1));
        EXPECT_DOUBLE_EQ(out, 1.75) << easing;
    }
}

TEST_F(StyleContainer, LevelGettersWithoutStopsKeepTheDefault)
{
    zp::TStyleSchema schema = Schema();
    auto root = DecodeRecord(22, Varint(2, 0), schema);
    ASSERT_TRUE(root);
    uint32_t color = 0xDEADBEEF;
    EXPECT_FALSE(zp::GetColorAtLevel(color, root->FindChild(22), 10, 5, 0));
    EXPECT_EQ(color, 0xDEADBEEFu);
    double d = 3.0;
    EXPECT_FALSE(zp::GetDoubleAtLevel(d, nullptr, 11, 5, 0));
    EXPECT_EQ(d, 3.0);
    // A stop without its value: unset integer gives 0 and false.
    root = DecodeRecord(22, Nested(1, Varint(1, 4)), schema);
    ASSERT_TRUE(root);
    EXPECT_FALSE(zp::GetColorAtLevel(color, root->FindChild(22), 10, 5, 0));
    EXPECT_EQ(color, 0u);
}

TEST_F(StyleContainer, DeepCopySurvivesTheSource)
{
    zp::TStyleSchema schema = Schema();
    auto root = DecodeRecord(98,
                             Nested(1, Varint(1, 7) + Nested(2, std::string("\x89PNG", 4))) +
                                 Nested(1, Varint(1, 9) + Nested(2, "icon9")),
                             schema);
    ASSERT_TRUE(root);
    ASSERT_TRUE(root->AppendListValue(42));
    // A child held on its own outlives the tree it was decoded into.
    zp::shared_ptr<zp::IStyleContainer> icon9 = root->FindChild(98)->GetChildren().find(9)->second;
    zp::IStyleContainer* copy = new zp::IStyleContainer(*root);
    root->FindChild(98)->FindChild(7)->SetBytesValue(59, zp::BinMem());
    root.reset();
    zp::BinMem bytes;
    ASSERT_TRUE(zp::GetIconBytes(copy->FindChild(98), 7, bytes));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()),
              std::string("\x89PNG", 4));
    EXPECT_TRUE(zp::GetIconBytes(copy->FindChild(98), 9, bytes));
    EXPECT_EQ(bytes.GetSize(), 5);
    EXPECT_FALSE(zp::GetIconBytes(copy->FindChild(98), 8, bytes));
    EXPECT_FALSE(zp::GetIconBytes(nullptr, 7, bytes));
    EXPECT_EQ(copy->GetListValues().size(), 1u);
    delete copy;
    zp::int32 id = 0;
    EXPECT_TRUE(icon9->GetIntValue(1, id));
    EXPECT_EQ(id, 9);
    EXPECT_TRUE(icon9->GetBytesValue(59, bytes));
    EXPECT_EQ(bytes.GetSize(), 5);
}

TEST_F(StyleContainer, SettersFindOrCreate)
{
    auto node = zp::CStyleContainer::Create();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetShared().get(), node.get());
    zp::CStyleContainer copy(*node);
    EXPECT_FALSE(copy.GetShared());
    ASSERT_TRUE(node->SetIntValue(3, 11));
    ASSERT_TRUE(node->SetIntValue(3, 12));
    ASSERT_TRUE(node->SetStringValue(4, zp::StringW("a")));
    ASSERT_TRUE(node->SetUInt64Value(5, 1ull << 40));
    ASSERT_TRUE(node->SetChild(6, zp::CStyleContainer::Create()));
    zp::int32 i = 0;
    EXPECT_TRUE(node->GetIntValue(3, i));
    EXPECT_EQ(i, 12);
    zp::uint64 u = 0;
    EXPECT_TRUE(node->GetUInt64Value(5, u));
    EXPECT_EQ(u, 1ull << 40);
    EXPECT_NE(node->FindChild(6), nullptr);
}

} // namespace
