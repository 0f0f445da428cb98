// Style filters: built from a decoded filter record and evaluated over attribute maps, as one
// table of cases (combinator, conditions, attributes, expected answer).

#include "StyleTestSupport.h"

#include "Ambrel/StyleFilter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace styletest;
using StyleFilters = zptest::PlatformTest;

struct Condition
{
    std::string field;
    const char* op; // null: the condition carries no operator
    std::vector<std::string> values;
};

// An attribute: 'i' int32, 's' text, 'l' list of texts, 'p' list of text pointers, 'o' other.
struct Attribute
{
    std::string name;
    char kind;
    std::string text;
    std::vector<std::string> list;
    int value = 0;
};

struct FilterCase
{
    const char* name;
    const char* combinator; // null: none given
    std::vector<Condition> conditions;
    std::vector<Attribute> attributes;
    bool expected;
};

Bytes FilterRecord(const FilterCase& c)
{
    Bytes record;
    int id = 1;
    for (const Condition& k : c.conditions) {
        Bytes condition = Varint(1, uint64_t(id++));
        if (k.op)
            condition += Nested(2, k.op);
        condition += Nested(3, k.field);
        if (!k.values.empty()) {
            Bytes packed;
            for (const std::string& v : k.values) {
                resgen::Varint(packed, v.size());
                packed += v;
            }
            condition += Nested(4, packed);
        }
        record += Nested(1, condition);
    }
    if (c.combinator)
        record += Nested(2, c.combinator);
    return record;
}

bool Evaluate(const FilterCase& c, const zp::TStyleSchema& schema,
              const zp::TStyleFilterOperators& operators)
{
    auto root = DecodeRecord(73, FilterRecord(c), schema);
    EXPECT_TRUE(root) << c.name;
    if (!root)
        return false;
    zp::StyleFilter filter;
    EXPECT_TRUE(zp::BuildStyleFilter(operators, root->FindChild(73), filter));
    std::vector<std::unique_ptr<zp::StringW>> owned;
    zp::TStyleAttributes attributes;
    for (const Attribute& a : c.attributes) {
        zp::AttributeValue v;
        switch (a.kind) {
        case 'i': v.m_kind = zp::AttributeValue::KInt; v.m_int = a.value; break;
        case 's': v.m_kind = zp::AttributeValue::KString; v.m_string = a.text.c_str(); break;
        case 'l':
            v.m_kind = zp::AttributeValue::KStringList;
            for (const std::string& s : a.list)
                v.m_strings.push_back(zp::StringW(s.c_str()));
            break;
        case 'p':
            v.m_kind = zp::AttributeValue::KStringPointers;
            for (const std::string& s : a.list) {
                owned.push_back(std::make_unique<zp::StringW>(s.c_str()));
                v.m_stringPointers.push_back(owned.back().get());
            }
            break;
        default: v.m_kind = 2; break;
        }
        attributes.insert(zp::StringW(a.name.c_str()), v);
    }
    return zp::EvaluateStyleFilter(operators, attributes, filter);
}

Attribute Int(const char* name, int v) { return {name, 'i', "", {}, v}; }
Attribute Text(const char* name, const char* v) { return {name, 's', v, {}}; }
Attribute List(const char* name, std::vector<std::string> v) { return {name, 'l', "", v}; }
Attribute Pointers(const char* name, std::vector<std::string> v) { return {name, 'p', "", v}; }

TEST_F(StyleFilters, OperatorTable)
{
    const FilterCase cases[] = {
        // "none" negates: == on texts ignores case.
        {"none == lake", "none", {{"Class", "==", {"river"}}}, {Text("Class", "lake")}, true},
        {"none == RIVER", "none", {{"Class", "==", {"river"}}}, {Text("Class", "RIVER")}, false},
        {"none >= 1", "none", {{"Lanes", ">=", {"2"}}}, {Int("Lanes", 1)}, true},
        {"none >= 2", "none", {{"Lanes", ">=", {"2"}}}, {Int("Lanes", 2)}, false},
        {"none has, absent", "none", {{"Name", "has", {}}}, {Int("Lanes", 2)}, true},
        {"none has, present", "none", {{"Name", "has", {}}}, {Text("Name", "x")}, false},
        // "in": texts ignore case, lists are exact.
        {"in on text", "all", {{"Geometry Type", "in", {"Line", "Polygon"}}},
         {Text("Geometry Type", "polygon")}, true},
        {"in on list", "all", {{"Geometry Type", "in", {"Line", "Polygon"}}},
         {List("Geometry Type", {"polygon"})}, false},
        {"in on list exact", "all", {{"G", "in", {"Line", "Polygon"}}}, {List("G", {"Polygon"})},
         true},
        {"in on pointers", "all", {{"G", "in", {"a"}}}, {Pointers("G", {"b", "a"})}, true},
        {"notin on list", "all", {{"G", "notin", {"a"}}}, {List("G", {"b"})}, true},
        {"notin on int", "all", {{"N", "notin", {"1", "2"}}}, {Int("N", 2)}, false},
        {"notin on text", "all", {{"N", "notin", {"A"}}}, {Text("N", "a")}, false},
        {"== on list ignores case", "all", {{"G", "==", {"ABC"}}}, {List("G", {"x", "abc"})}, true},
        {"!= on list", "all", {{"G", "!=", {"abc"}}}, {List("G", {"ABC"})}, false},
        {"!= on int, some differs", "all", {{"N", "!=", {"3", "4"}}}, {Int("N", 3)}, true},
        {"!= on text", "all", {{"N", "!=", {"a"}}}, {Text("N", "b")}, true},
        {"> on int", "all", {{"N", ">", {"3"}}}, {Int("N", 4)}, true},
        {"< on int", "all", {{"N", "<", {"3"}}}, {Int("N", 4)}, false},
        {"<= on int", "all", {{"N", "<=", {"4"}}}, {Int("N", 4)}, true},
        {"> on text holds", "all", {{"N", ">", {"zzz"}}}, {Text("N", "a")}, true},
        {"> on list never", "all", {{"N", ">", {"1"}}}, {List("N", {"2"})}, false},
        {"has on int 0", "all", {{"N", "has", {"1"}}}, {Int("N", 0)}, false},
        {"hasnot on empty text", "all", {{"N", "hasnot", {"1"}}}, {Text("N", "")}, true},
        {"hasnot on empty list", "all", {{"N", "hasnot", {"1"}}}, {List("N", {})}, true},
        {"has without values", "all", {{"N", "has", {}}}, {Int("N", 0)}, true},
        {"== without values", "all", {{"N", "==", {}}}, {Int("N", 0)}, false},
        {"no operator", "all", {{"N", nullptr, {}}}, {Int("N", 0)}, false},
        {"other kind holds", "all", {{"N", "<", {"1"}}}, {{"N", 'o', "", {}}}, true},
        // Numbers: "12a" reads 0; the low 32 bits count.
        {"12a is 0", "all", {{"Lanes", "==", {"12a"}}}, {Int("Lanes", 0)}, true},
        {"-7", "all", {{"Lanes", "==", {"-7"}}}, {Int("Lanes", -7)}, true},
        {"lone minus", "all", {{"Lanes", "==", {"-"}}}, {Int("Lanes", 0)}, true},
        {"low 32 bits", "all", {{"Lanes", "==", {"4294967297"}}}, {Int("Lanes", 1)}, true},
        // Operator names outside the table never hold, texts included.
        {"= on int", "all", {{"N", "=", {"1"}}}, {Int("N", 1)}, false},
        {"= on text", "all", {{"N", "=", {"a"}}}, {Text("N", "a")}, false},
        {"IN is case-sensitive", "all", {{"N", "IN", {"a"}}}, {Text("N", "a")}, false},
        // Combinators.
        {"any: fail then hold", "any", {{"N", "notin", {"1"}}, {"N", "==", {"1"}}},
         {Int("N", 1)}, true},
        {"all: one fails", "all", {{"N", "notin", {"1"}}, {"N", "==", {"1"}}}, {Int("N", 1)},
         false},
        {"unknown combinator is all", "every", {{"N", "notin", {"1"}}}, {Int("N", 1)}, false},
        {"no combinator is all", nullptr, {{"N", "==", {"1"}}}, {Int("N", 1)}, true},
        {"absent attribute", "all", {{"M", "==", {"1"}}}, {Int("N", 1)}, false},
        {"hasnot, absent", "all", {{"M", "hasnot", {}}}, {}, true},
        {"empty all", "all", {}, {}, true},
        {"empty none", "none", {}, {}, true},
        {"empty any", "any", {}, {}, false},
    };
    zp::TStyleSchema schema;
    ASSERT_TRUE(zp::BuildStyleSchema(schema));
    zp::TStyleFilterOperators operators;
    ASSERT_TRUE(zp::FillStyleFilterOperators(operators));
    EXPECT_EQ(operators.size(), 13u);
    for (const FilterCase& c : cases)
        EXPECT_EQ(Evaluate(c, schema, operators), c.expected) << c.name;
}

TEST_F(StyleFilters, NegationPairsAndTheOverlayRecord)
{
    const int pairs[][2] = {{3, 4}, {5, 6}, {7, 10}, {8, 9}, {11, 12}};
    for (const auto& p : pairs) {
        EXPECT_EQ(zp::NegateStyleFilterOp(p[0]), p[1]);
        EXPECT_EQ(zp::NegateStyleFilterOp(p[1]), p[0]);
    }
    EXPECT_EQ(zp::NegateStyleFilterOp(1), 1);

    zp::TStyleFilterOperators operators;
    ASSERT_TRUE(zp::FillStyleFilterOperators(operators));
    zp::TStyleFilter record;
    EXPECT_FALSE(record.IsFiltering());
    EXPECT_TRUE(record.Evaluate(operators));
    zp::StyleFilter filter;
    zp::FilterCondition condition;
    condition.m_operator = zp::KStyleOpEqual;
    condition.m_field = "Kind";
    condition.m_values.push_back(zp::StringW("Cafe"));
    condition.m_numbers.push_back(0);
    filter.m_conditions.push_back(condition);
    record.GetFilters().push_back(filter);
    EXPECT_TRUE(record.IsFiltering());
    EXPECT_FALSE(record.Evaluate(operators));
    record.GetProperties().insert(zp::StringW("Kind"), zp::StringW("cafe"));
    EXPECT_TRUE(record.Evaluate(operators));
}

} // namespace
