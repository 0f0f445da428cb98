// The JSON writer: handles, pretty printing, nesting limit, number texts, and whole Variant maps.

#include "ParsersTestSupport.h"

#include "Platform/JSON/YajlGen.h"
#include "Platform/Utils/Variant.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <limits>

using namespace zp;
using namespace zptest;

namespace {

class JsonWriter : public ParsersTest
{
};

Variant Int(int64 v)
{
    Variant x(Variant::KInteger);
    *x.GetInteger() = v;
    return x;
}

Variant Dbl(double v)
{
    Variant x(Variant::KDouble);
    *x.GetDouble() = v;
    return x;
}

Variant Txt(const char* s)
{
    Variant x(Variant::KText);
    x.GetText()->Set(s);
    return x;
}

void Put(Variant& map, const char* key, const Variant& v)
{
    map.GetMap()->insert(StringA(key), v);
}

std::string Write(const Variant& map, bool beautify, bool* ok = nullptr)
{
    BinMem out;
    bool r = VariantToJson::Parse(map, &out, beautify);
    if (ok)
        *ok = r;
    return S(out);
}

TEST_F(JsonWriter, HandlesCloseTheirContainersAndShareTheGenerator)
{
    BinMem out;
    {
        YajlGen root;
        ASSERT_TRUE(root.Create(&out, false));
        YajlGen object = root.OpenObject();
        ASSERT_EQ(object.GetKind(), YajlGen::KObject);
        EXPECT_TRUE(object.WriteString("a", 1));
        EXPECT_TRUE(root.WriteInteger(-5)); // any handle writes at the current position
        EXPECT_TRUE(object.WriteString("b", 1));
        {
            YajlGen array = object.OpenArray();
            EXPECT_TRUE(array.WriteBool(true));
            EXPECT_TRUE(array.WriteDouble(2));
            EXPECT_TRUE(array.WriteString("x/y", 3));
        }
        // A value where a key is due is refused and writes nothing; the generator goes on.
        EXPECT_FALSE(object.WriteInteger(1));
        EXPECT_TRUE(object.OpenArray().IsEmpty());
        EXPECT_TRUE(object.WriteString("c", 1));
        EXPECT_FALSE(object.WriteDouble(std::numeric_limits<double>::infinity()));
        EXPECT_TRUE(object.WriteDouble(0.5));
    }
    EXPECT_EQ(S(out), "{\"a\":-5,\"b\":[true,2.0,\"x/y\"],\"c\":0.5}");
}

TEST_F(JsonWriter, BeautifyIndentsTwoSpacesPerLevel)
{
    BinMem out;
    {
        YajlGen root;
        ASSERT_TRUE(root.Create(&out, true));
        YajlGen object = root.OpenObject();
        object.WriteString("k", 1);
        YajlGen array = object.OpenArray();
        array.WriteInteger(1);
    }
    EXPECT_EQ(S(out), "{\n  \"k\": [\n    1\n  ]\n}\n");
}

TEST_F(JsonWriter, TheHundredAndTwentyEighthLevelIsRefused)
{
    BinMem out;
    YajlGen root;
    ASSERT_TRUE(root.Create(&out, false));
    std::vector<YajlGen> levels;
    levels.reserve(130);
    levels.push_back(root.OpenArray());
    for (int i = 1; i < 127; ++i)
        levels.push_back(levels.back().OpenArray());
    EXPECT_FALSE(levels.back().IsEmpty());
    EXPECT_TRUE(levels.back().OpenObject().IsEmpty());
}

TEST_F(JsonWriter, DoublesAreWrittenInTheCLocale)
{
    // A host may switch the process to a locale with a decimal comma.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = previous ? previous : "C";
    // scripts/setup generates the locale; without it this test would check nothing.
    ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr)
        << "de_DE.UTF-8 is not installed (scripts/setup generates it)";
    BinMem out;
    {
        YajlGen root;
        ASSERT_TRUE(root.Create(&out, false));
        YajlGen array = root.OpenArray();
        array.WriteDouble(1.5);
        array.WriteDouble(-3);
        array.WriteDouble(1e300);
        array.WriteDouble(0.1);
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(S(out), "[1.5,-3.0,1.0000000000000000525e+300,0.10000000000000000555]");
}

TEST_F(JsonWriter, SurrogatesInTextComeOutAsValidUtf8)
{
    struct Case
    {
        const char* text;
        const char* json;
    };
    const Case cases[] = {
        // What a lone "\udc00" or "\ud800" reads as: written back as the escape.
        {"\xED\xB0\x80", "\"\\udc00\""},
        {"a\xED\xA0\x80"
         "b",
         "\"a\\ud800b\""},
        {"\xED\xBF\xBF\xED\xA0\x80", "\"\\udfff\\ud800\""},
        // A pair in the CESU-8 form becomes the 4-byte UTF-8 of its code point.
        {"\xED\xA0\xBD\xED\xB8\x80!", "\"\xF0\x9F\x98\x80!\""},
        // A high surrogate at the end, and text around control characters.
        {"\t\xED\xA0\xBD", "\"\\t\\ud83d\""},
        {"plain \xC3\xA9", "\"plain \xC3\xA9\""},
    };
    for (const Case& c : cases) {
        BinMem out;
        {
            YajlGen root;
            ASSERT_TRUE(root.Create(&out, false));
            YajlGen array = root.OpenArray();
            EXPECT_TRUE(array.WriteString(c.text, uint32(std::strlen(c.text))));
        }
        EXPECT_EQ(S(out), std::string("[") + c.json + "]") << c.json;
    }
    // As a key too, and the key comes after its separator.
    Variant map(Variant::KMap);
    Put(map, "a", Int(1));
    Put(map, "b\xED\xB0\x80", Txt("\xED\xB0\x80"));
    EXPECT_EQ(Write(map, false), "{\"a\":1,\"b\\udc00\":\"\\udc00\"}");
}

TEST_F(JsonWriter, VariantMapMembersComeOutSortedByKey)
{
    Variant map(Variant::KMap);
    Put(map, "zeta", Int(1));
    Put(map, "alpha", Txt("a"));
    Put(map, "Mid", Dbl(2.25));
    Variant b(Variant::KBoolean);
    *b.GetBoolean() = 1;
    Put(map, "beta", b);
    bool ok = false;
    EXPECT_EQ(Write(map, false, &ok), "{\"Mid\":2.25,\"alpha\":\"a\",\"beta\":true,\"zeta\":1}");
    EXPECT_TRUE(ok);
}

TEST_F(JsonWriter, NullsAndNestedArraysAreWrittenAndTheRestFollows)
{
    Variant inner(Variant::KArray);
    inner.GetArray()->push_back(Int(1));
    inner.GetArray()->push_back(Int(2));
    Variant outer(Variant::KArray);
    outer.GetArray()->push_back(inner);
    outer.GetArray()->push_back(Txt("after"));
    Variant nested(Variant::KMap);
    Put(nested, "x", Int(3));
    outer.GetArray()->push_back(nested);
    Variant nullPointer(Variant::KPointer);
    Variant map(Variant::KMap);
    Put(map, "a", outer);
    Put(map, "b", nullPointer);
    Put(map, "c", Variant(Variant::KNull));
    Put(map, "d", Int(4));
    bool ok = false;
    EXPECT_EQ(Write(map, false, &ok),
              "{\"a\":[[1,2],\"after\",{\"x\":3}],\"b\":null,\"c\":null,\"d\":4}");
    EXPECT_TRUE(ok);
}

TEST_F(JsonWriter, UnrepresentableValuesAreLeftOutWithTheirKeyAndReported)
{
    Variant map(Variant::KMap);
    Put(map, "a", Dbl(std::nan("")));
    Put(map, "b", Int(1));
    Variant pair(Variant::KPair);
    Put(map, "c", pair);
    Variant array(Variant::KArray);
    array.GetArray()->push_back(Dbl(std::numeric_limits<double>::infinity()));
    array.GetArray()->push_back(Int(7));
    Put(map, "d", array);
    Put(map, "e", Txt("end"));
    ClearCapture();
    bool ok = true;
    EXPECT_EQ(Write(map, false, &ok), "{\"b\":1,\"d\":[7],\"e\":\"end\"}");
    EXPECT_FALSE(ok);
    EXPECT_EQ(LinesWith("<RUNTIME ASSERTION><zp::VariantToJson::Parse> false").size(), 3u);
}

TEST_F(JsonWriter, EmptyKeysAreWrittenForEveryKindOfValue)
{
    Variant inner(Variant::KMap);
    Put(inner, "", Int(1));
    Variant map(Variant::KMap);
    Put(map, "", inner);
    EXPECT_EQ(Write(map, false), "{\"\":{\"\":1}}");
}

TEST_F(JsonWriter, OnlyMapsAreWrittenAsDocuments)
{
    BinMem out;
    EXPECT_FALSE(VariantToJson::Parse(Int(1), &out, false));
    EXPECT_EQ(out.GetSize(), 0);
}

} // namespace
