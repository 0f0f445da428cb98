// The value expressions: operators, nesting, missing arguments and malformed input.

#include "DataProvider/ValueExpression.h"

#include "../Platform/Utils/PlatformFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using zp::StringA;

class ValueExpressionTest : public zptest::PlatformTest
{
protected:
    std::string Eval(const std::string& expression)
    {
        StringA result("junk");
        dp::CValueExpression::Evaluate(result, StringA(expression.c_str()),
                                       dp::TValueLookup([this](StringA& out, const StringA& key) {
                                           auto it = m_attributes.find(key.GetPtr());
                                           if (it == m_attributes.end() || it->second.empty())
                                               return false;
                                           out = it->second.c_str();
                                           return true;
                                       }));
        return result.GetPtr();
    }
    std::map<std::string, std::string> m_attributes{
        {"name", "Main"}, {"ref", "12"}, {"ele", "1200"}, {"fmt", "50%d"}};
};

TEST_F(ValueExpressionTest, Table)
{
    const struct
    {
        const char* expression;
        const char* result;
    } cases[] = {
        {R"({"text":"abc"})", "abc"},
        {R"({"TEXT":"abc"})", "abc"},
        {R"({"number":7})", "7"},
        {R"({"concat":[{"number":7}]})", "7"},
        {R"({"concat":[]})", ""},
        {R"({"concat":[{"x":[]}]})", ""},
        {R"({"concat":[{"text":"a"},{"concat":[]}]})", "a"},
        {R"({"+":[{"number":"1.5"},{"number":"2"}]})", "3.50"},
        {R"({"-":[{"number":"10"},{"number":"4"},{"number":"1"}]})", "5.00"},
        {R"({"*":[{"number":"0"},{"number":"3"}]})", "3.00"},
        {R"({"/":[{"number":"8"},{"number":"0"},{"number":"2"}]})", "4.00"},
        {R"({"concat":[{"get_v":"absent"},{"text":"x"}]})", "n.a."},
        {R"({"any":[{"concat":[{"get_v":"absent"}]},{"concat":[{"text":"x"}]}]})", "x"},
        {R"({"any":[{"get_v":"absent"},{"text":"x"}]})", "n.a."},
        {R"({"get_v":"name"})", "Main"},
        {R"({"get_v":"absent"})", ""},
        {R"({"get_kv":"ele"})", "ele: 1200"},
        {R"({"+":[{"get_v":"ele"},{"number":"0.25"}]})", "1200.25"},
        {R"x({"concat":[{"get_v":"name"},{"text":" ("},{"get_kv":"ref"},{"text":")"}]})x",
         "Main (ref: 12)"},
        {R"({"any":[{"concat":[{"get_v":"absent"}]},{"concat":[{"get_v":"ref"}]}]})", "12"},
        {R"({"get_v":"fmt"})", "50%d"},
        {R"({"concat":["bare",7,{"text":"a"}]})", "a"}, // non-objects are skipped
        {R"({"concat":[{"unknown":"a"}]})", "n.a."},
        {R"({"concat":[{"text":[{"text":"a"}]}]})", "n.a."},
        {R"({"concat":[{"text":["a"]}]})", ""}, // no object elements: no argument
        {R"({"concat":[{"text":"a"})", ""},     // never completed
        {"", ""},
        {R"({"nothing":"a"})", ""},
        {"not json", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Eval(c.expression), c.result) << c.expression;
}

TEST_F(ValueExpressionTest, DeepNestingYieldsNotAvailable)
{
    std::string deep = R"({"text":"x"})";
    for (int i = 0; i < 70; ++i)
        deep = R"({"concat":[)" + deep + "]}";
    EXPECT_EQ(Eval(deep), "n.a.");
    std::string shallow = R"({"text":"x"})";
    for (int i = 0; i < 10; ++i)
        shallow = R"({"concat":[)" + shallow + "]}";
    EXPECT_EQ(Eval(shallow), "x");
}

TEST_F(ValueExpressionTest, OperatorsAndCombination)
{
    EXPECT_EQ(dp::CValueExpression::GetOperator("Get_KV"),
              std::make_pair(int32_t(dp::CValueExpression::KGetKeyValue), false));
    EXPECT_EQ(dp::CValueExpression::GetOperator("/"),
              std::make_pair(int32_t(dp::CValueExpression::KDivide), true));
    EXPECT_EQ(dp::CValueExpression::GetOperator("max"), std::make_pair(int32_t(0), false));

    StringA text("keep");
    float number = 9;
    dp::TValueArgs none;
    dp::CValueExpression::Combine(text, number, dp::CValueExpression::KAdd, none);
    EXPECT_STREQ(text.GetPtr(), "keep");
    EXPECT_EQ(number, 9);
    dp::TValueArgs args;
    args.emplace_back(StringA("n.a."), 0.f);
    args.emplace_back(StringA("b"), 2.f);
    dp::CValueExpression::Combine(text, number, dp::CValueExpression::KAny, args);
    EXPECT_STREQ(text.GetPtr(), "b");
    dp::CValueExpression::Combine(text, number, dp::CValueExpression::KConcat, args);
    EXPECT_STREQ(text.GetPtr(), "n.a.b");
    dp::CValueExpression::EvaluateValue(text, number, dp::CValueExpression::KAny, StringA("x"),
                                        dp::TValueLookup());
    EXPECT_STREQ(text.GetPtr(), "");
    EXPECT_EQ(number, 0);
}

} // namespace
