// The declarative JSON reader: key matching, skipping, value conversions, arrays, grabbers.

#include "ParsersTestSupport.h"

#include "Platform/JSON/JsonParser.h"

#include <climits>

using namespace zp;
using namespace zptest;

namespace {

class JsonReader : public ParsersTest
{
};

bool Feed(JsonParser& reader, const std::string& text, StringA* error = nullptr)
{
    return reader.Parse(text.data(), text.size(), true, error);
}

TEST_F(JsonReader, WorkedExampleCallsBackPerElementAndSkipsUndeclaredKeys)
{
    int rootStarts = 0;
    int rootEnds = 0;
    JsonParser reader([&](JsonParser::TParentPair*, JsonParser*) { return ++rootStarts, true; },
                      [&]() { ++rootEnds; });
    StringA id;
    std::vector<std::string> ids;
    int starts = 0;
    auto* businesses = reader.AddObject(
        nullptr, "businesses",
        [&](JsonParser::TParentPair*, JsonParser*) { return ++starts, true; },
        [&]() { ids.push_back(S(id)); });
    ASSERT_NE(businesses, nullptr);
    ASSERT_TRUE(reader.AddValue(businesses, "id", &id));
    EXPECT_TRUE(Feed(reader,
                     "{\"businesses\":[{\"id\":\"a\",\"x\":{\"id\":\"no\"}},{\"id\":\"b\"}],"
                     "\"total\":2,\"skipped\":{\"businesses\":[{\"id\":\"c\"}]},"
                     "\"list\":[[1],{\"id\":\"d\"}]}"));
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(rootStarts, 1);
    EXPECT_EQ(rootEnds, 1);
}

TEST_F(JsonReader, KeysMatchExactly)
{
    JsonParser reader;
    int64 v = 0;
    reader.AddValue(nullptr, "id", &v);
    EXPECT_TRUE(Feed(reader, "{\"Id\":1,\"id \":2,\"i\":3,\"idx\":4}"));
    EXPECT_EQ(v, 0);
    EXPECT_TRUE(Feed(reader, "{\"id\":5}"));
    EXPECT_EQ(v, 5);
}

struct StopCase
{
    const char* name;
    const char* document;
    bool ok;
};

TEST_F(JsonReader, MismatchesBetweenDocumentAndDeclarationsStopTheDocument)
{
    const StopCase cases[] = {
        {"object key with a scalar", "{\"obj\":1}", false},
        {"object key with an array of scalars", "{\"obj\":[1,2]}", false},
        {"value key with an object", "{\"val\":{}}", false},
        {"value key with an array of scalars", "{\"val\":[1,[9,9],3]}", true},
        {"array key with a scalar, then a key", "{\"arr\":1,\"val\":2}", false},
        {"array key with a scalar at the end", "{\"arr\":1}", false},
        {"top-level scalar", "7", false},
        {"object key with an array of objects", "{\"obj\":[{},{}]}", true},
        // The targets' texts end at a NUL: stored cut they would lose data.
        {"text holding U+0000", "{\"val\":\"1\\u0000x\"}", false},
        // Not taken for "val" (which matching up to the NUL would do).
        {"key holding U+0000", "{\"val\\u0000x\":5}", true},
    };
    for (const StopCase& c : cases) {
        JsonParser reader;
        reader.AddObject(nullptr, "obj");
        double val = 0;
        reader.AddValue(nullptr, "val", &val);
        vector<double> arr;
        reader.AddArray(nullptr, "arr", &arr);
        StringA error;
        EXPECT_EQ(Feed(reader, c.document, &error), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(S(error).rfind("parse error: client cancelled parse", 0), 0u) << c.name;
        }
        if (std::string(c.name) == "value key with an array of scalars") {
            EXPECT_EQ(val, 3); // each element in turn; the nested array skipped
        }
        if (std::string(c.name) == "key holding U+0000") {
            EXPECT_EQ(val, 0);
        }
    }
}

TEST_F(JsonReader, NullLeavesTheTargetUnchanged)
{
    JsonParser reader;
    StringA s("keep");
    reader.AddValue(nullptr, "s", &s);
    EXPECT_TRUE(Feed(reader, "{\"s\":null}"));
    EXPECT_EQ(S(s), "keep");
}

template <class T> struct ConversionCase
{
    const char* value;
    T expected;
};

template <class T> void CheckConversions(std::initializer_list<ConversionCase<T>> cases)
{
    for (const auto& c : cases) {
        JsonParser reader;
        T target{};
        reader.AddValue(nullptr, "v", &target);
        ASSERT_TRUE(Feed(reader, std::string("{\"v\":") + c.value + "}")) << c.value;
        EXPECT_EQ(target, c.expected) << c.value;
    }
}

TEST_F(JsonReader, ValueConversions)
{
    CheckConversions<int>({{"3.9", 3},
                           {"-3.9", -3},
                           {"1e10", INT_MIN},
                           {"4294967297", 1},
                           {"true", 1},
                           {"\"42abc\"", 42}});
    CheckConversions<unsigned int>({{"-1", 0xFFFFFFFFu}, {"4294967298.5", 2u}, {"false", 0u}});
    CheckConversions<int64>({{"\"12.5\"", 0},
                             {"\"-12\"", -12},
                             {"1e300", LLONG_MIN},
                             {"-9223372036854775808", LLONG_MIN}});
    CheckConversions<double>({{"\"2.5\"", 2.5}, {"7", 7.0}, {"true", 1.0}});
    CheckConversions<float>({{"0.1", 0.1f}, {"\"0.25\"", 0.25f}});
    for (auto [value, text] : {std::pair<const char*, const char*>{"-5", "-5"},
                               {"18446744073709551615", ""},
                               {"1.5", "1.500000"},
                               {"true", "1"},
                               {"\"t\\u00e9\"", "t\xc3\xa9"}}) {
        JsonParser reader;
        StringA a;
        StringW w;
        reader.AddValue(nullptr, "a", &a);
        reader.AddValue(nullptr, "w", &w);
        bool ok = Feed(reader, std::string("{\"a\":") + value + ",\"w\":" + value + "}");
        if (!*text) {
            EXPECT_FALSE(ok); // beyond 64 bits
            continue;
        }
        ASSERT_TRUE(ok) << value;
        EXPECT_EQ(S(a), text);
        EXPECT_EQ(S(StringA(w)), text);
    }
}

TEST_F(JsonReader, ArraysCollectElements)
{
    {
        JsonParser reader;
        vector<double> flat;
        reader.AddArray(nullptr, "a", &flat);
        EXPECT_TRUE(Feed(reader, "{\"a\":[[1,2],[3]]}"));
        EXPECT_TRUE(flat.empty());
    }
    {
        JsonParser reader;
        vector<vector<double>> nested;
        reader.AddArray(nullptr, "a", &nested);
        EXPECT_TRUE(Feed(reader, "{\"a\":[[1,2],[3],[[4]]]}"));
        ASSERT_EQ(nested.size(), 3u);
        EXPECT_EQ(nested[0].size(), 2u);
        EXPECT_EQ(nested[0][1], 2.0);
        EXPECT_EQ(nested[1][0], 3.0);
        EXPECT_TRUE(nested[2].empty()); // deeper than the type: skipped
    }
    {
        JsonParser reader;
        vector<vector<vector<vector<double>>>> deep;
        reader.AddArray(nullptr, "a", &deep);
        EXPECT_TRUE(Feed(reader, "{\"a\":[[[[1,2]],[[3]]],[[[4]]]]}"));
        ASSERT_EQ(deep.size(), 2u);
        ASSERT_EQ(deep[0].size(), 2u);
        EXPECT_EQ(deep[0][1][0][0], 3.0);
        EXPECT_EQ(deep[1][0][0][0], 4.0);
    }
    {
        JsonParser reader;
        vector<int64> ints;
        deque<StringA> texts;
        reader.AddArray(nullptr, "i", &ints);
        reader.AddArray(nullptr, "t", &texts);
        EXPECT_TRUE(Feed(reader, "{\"i\":[1,-2,3.7,\"4\"],\"t\":[\"x\",5,true]}"));
        ASSERT_EQ(ints.size(), 4u);
        EXPECT_EQ(ints[2], 3);
        EXPECT_EQ(ints[3], 4);
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(S(texts[1]), "5");
        EXPECT_EQ(S(texts[2]), "1");
    }
}

TEST_F(JsonReader, TopLevelArrayOfObjectsCallsTheRootPerElement)
{
    int starts = 0;
    int ends = 0;
    JsonParser reader([&](JsonParser::TParentPair*, JsonParser*) { return ++starts, true; },
                      [&]() { ++ends; });
    EXPECT_TRUE(Feed(reader, "[{},{\"a\":1},{}]"));
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(ends, 3);
}

class Grab : public JsonParser::IGrabber
{
public:
    std::string log;
    void OnBegin() override { log += "begin "; }
    void OnEnd() override { log += "end "; }
    void OnValue(Variant v) override
    {
        if (v.GetInteger())
            log += "i" + std::to_string(*v.GetInteger()) + " ";
        else if (v.GetText())
            log += "s" + S(*v.GetText()) + " ";
        else
            log += "v ";
    }
    void OnStartMap() override { log += "{ "; }
    void OnMapKey(const char* k, size_t n) override { log += "k" + std::string(k, n) + " "; }
    void OnEndMap() override { log += "} "; }
    void OnStartArray() override { log += "[ "; }
    void OnEndArray() override { log += "] "; }
};

struct GrabCase
{
    const char* document;
    const char* events;
    int64 after; // the value of the declared key after the grabbed one
};

TEST_F(JsonReader, GrabbersReceiveExactlyTheirKeysValue)
{
    const GrabCase cases[] = {
        {"{\"g\":{\"a\":null,\"b\":{\"c\":[1,\"x\"]}},\"n\":5}",
         "begin { ka kb { kc [ i1 sx ] } end ", 5},
        {"{\"g\":7,\"n\":6}", "begin i7 end ", 6},
        {"{\"g\":null,\"n\":7}", "begin end ", 7},
        {"{\"g\":[1,{\"a\":2}],\"n\":8}", "begin [ i1 { ka i2 } ] end ", 8},
    };
    for (const GrabCase& c : cases) {
        JsonParser reader;
        Grab grab;
        int ends = 0;
        reader.AddGrabber(nullptr, "g", &grab, nullptr, [&]() { ++ends; });
        int64 n = 0;
        reader.AddValue(nullptr, "n", &n);
        EXPECT_TRUE(Feed(reader, c.document)) << c.document;
        EXPECT_EQ(grab.log, c.events) << c.document;
        EXPECT_EQ(n, c.after) << c.document;
        EXPECT_EQ(ends, 1) << c.document;
    }
}

TEST_F(JsonReader, StartCallbacksDeclareKeysAndReadTheOffset)
{
    JsonParser reader;
    std::vector<double> xs;
    std::vector<uint64> offsets;
    double x = 0;
    reader.AddObject(
        nullptr, "geometry",
        [&](JsonParser::TParentPair* pair, JsonParser* r) {
            offsets.push_back(r->GetParser().GetOffset());
            return r->AddValue(pair, "x", &x);
        },
        [&]() { xs.push_back(x); });
    std::string text = "{\"geometry\":[{\"x\":1.5},{\"x\":2.5}]}";
    EXPECT_TRUE(Feed(reader, text));
    EXPECT_EQ(xs, (std::vector<double>{1.5, 2.5}));
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(offsets[0], text.find("{\"x\":1.5") + 1);
}

TEST_F(JsonReader, ADeclarationOfAnotherKindIsRefused)
{
    JsonParser reader;
    ASSERT_NE(reader.AddObject(nullptr, "a"), nullptr);
    double d = 0;
    int i = 0;
    EXPECT_FALSE(reader.AddValue(nullptr, "a", &d));
    ASSERT_TRUE(reader.AddValue(nullptr, "b", &d));
    EXPECT_FALSE(reader.AddValue(nullptr, "b", &i));
    EXPECT_EQ(reader.AddObject(nullptr, "b"), nullptr);
    double d2 = 0;
    EXPECT_TRUE(reader.AddValue(nullptr, "b", &d2)); // rebinds
    EXPECT_TRUE(Feed(reader, "{\"b\":3}"));
    EXPECT_EQ(d, 0);
    EXPECT_EQ(d2, 3);
}

TEST_F(JsonReader, ValueCallbacksGetParentKeyAndText)
{
    JsonParser reader;
    auto* obj = reader.AddObject(nullptr, "o");
    std::string log;
    reader.AddValueCallback(
        obj, "a", [&](JsonParser::TPairBase* context, const char* key, const StringA& v) {
            log += (context == obj ? "o:" : "?:") + std::string(key) + "=" + S(v) + " ";
            return true;
        });
    reader.AddValueCallback(
        obj, "stop", [&](JsonParser::TPairBase*, const char*, const StringA&) { return false; });
    EXPECT_TRUE(Feed(reader, "{\"o\":{\"a\":1,\"a\":\"x\",\"b\":2}}"));
    EXPECT_EQ(log, "o:a=1 o:a=x ");
    EXPECT_FALSE(Feed(reader, "{\"o\":{\"stop\":1}}"));
}

TEST_F(JsonReader, NumbersAsTextReachTheTargetsAsText)
{
    JsonParser reader;
    StringA s;
    reader.AddValue(nullptr, "v", &s);
    std::string text = "{\"v\":12.50}";
    EXPECT_TRUE(reader.Parse(text.data(), text.size(), true, nullptr, true));
    EXPECT_EQ(S(s), "12.50");
}

} // namespace
