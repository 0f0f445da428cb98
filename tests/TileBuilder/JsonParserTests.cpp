// The tile builder's JSON pull reader: value order, errors, strings, byte-order marks, chunked
// input, tree edits and memory failures; the tree-free pull mode.

#include "../Platform/Utils/PlatformFixture.h"

#include "GeoJson/JsonParser.h"

#include "Platform/IO/MemStream.h"
#include "Platform/JSON/JsonToVariant.h"
#include "Platform/STL/stl_base.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tb;

class JsonParserTest : public zptest::PlatformTest
{
};

std::string Describe(const TJsonEntity* e)
{
    switch (e->type) {
    case JT_HASH:
        return "h" + std::to_string(e->length);
    case JT_ARRAY:
        return "a" + std::to_string(e->length);
    case JT_NUMBER:
        return "n" + std::string(e->text);
    case JT_STRING:
        return "s" + std::string(e->text, e->length);
    case JT_TRUE:
        return "true";
    case JT_FALSE:
        return "false";
    case JT_NULL:
        return "null";
    }
    return "?";
}

// Every value JsonRead returns, then "!" and the error text when it stopped on an error.
std::vector<std::string> ReadAll(TJsonReader* r)
{
    std::vector<std::string> out;
    while (TJsonEntity* e = JsonRead(r))
        out.push_back(Describe(e));
    if (r->error)
        out.push_back(std::string("!") + r->error);
    return out;
}

std::vector<std::string> ReadAll(const std::string& text)
{
    TJsonReader* r = JsonStartString(text.c_str());
    EXPECT_NE(r, nullptr);
    auto out = ReadAll(r);
    JsonEnd(r);
    return out;
}

using V = std::vector<std::string>;

TEST_F(JsonParserTest, ValuesInCompletionOrder)
{
    const struct
    {
        const char* text;
        V values;
    } cases[] = {
        {"[1,2]", {"n1", "n2", "a2"}},
        {R"({"a":1})", {"sa", "n1", "h1"}},
        {"[] {}", {"a0", "h0"}},
        {"1 2,3\n\x1e true", {"n1", "n2", "n3", "true"}},
        {R"([{"k":[null,false]},"x"])", {"sk", "null", "false", "a2", "h1", "sx", "a2"}},
        {"-0.5e+3 0 12.25E-1", {"n-0.5e+3", "n0", "n12.25E-1"}},
        {"01", {"n0", "n1"}},
        {"", {}},
        {"  \r\n\t ", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.values) << c.text;
    TJsonReader* r = JsonStartString(nullptr);
    EXPECT_EQ(JsonRead(r), nullptr);
    EXPECT_EQ(r->error, nullptr);
    JsonEnd(r);
}

TEST_F(JsonParserTest, ErrorTexts)
{
    const struct
    {
        const char* text;
        V values;
    } cases[] = {
        {"[1,]", {"n1", "!Found ] without final element"}},
        {"[1 2]", {"n1", "!Expected a comma, not a list item"}},
        {"{1:2}", {"!Hash key is not a string"}},
        {R"({"a" 1})", {"sa", "!Expected a comma or colon"}},
        {"[1", {"n1", "!Reached EOF without all containers being closed"}},
        {"}", {"!Found } at top level"}},
        {"]", {"!Found ] at top level"}},
        {"[}", {"!Found } not in a hash"}},
        {"{]", {"!Found ] not in an array"}},
        {R"({"a":})", {"sa", "!Found } without final element"}},
        {"[,", {"!Found unexpected comma"}},
        {"[:", {"!Found unexpected colon"}},
        {":", {"!Found colon at top level"}},
        {"\"abc", {"!String without closing quote mark"}},
        {R"("\x")", {"!Found backslash followed by unknown character"}},
        {R"("\u12g4")", {"!Invalid \\u hex character"}},
        {"1.", {"!Decimal point without digits"}},
        {"1e+", {"!Exponent without digits"}},
        {"-", {"!Minus sign without digits"}},
        {"-a", {"!Minus sign without digits"}},
        {"tru", {"!Found misspelling of true"}},
        {"falsy", {"!Found misspelling of false"}},
        {"nul", {"!Found misspelling of null"}},
        {"Infinity", {"!JSON does not allow Infinity"}},
        {"Inf", {"!Found misspelling of Infinity"}},
        {"NaN", {"!JSON does not allow NaN"}},
        {"Nope", {"!Found misspelling of NaN"}},
        {"@", {"!Found unexpected character"}},
        {"\xEF\xBB\x41", {"!Corrupt byte-order mark found"}},
        {"\xEF", {"!Corrupt byte-order mark found"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.text), c.values) << c.text;
}

TEST_F(JsonParserTest, ByteOrderMarksAreBlanks)
{
    EXPECT_EQ(ReadAll("\xEF\xBB\xBF[1]"), V({"n1", "a1"}));
    EXPECT_EQ(ReadAll("[\xEF\xBB\xBF"
                      "1]"),
              V({"n1", "a1"}));
}

TEST_F(JsonParserTest, StringEscapes)
{
    const struct
    {
        const char* text;
        std::string bytes;
    } cases[] = {
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {R"("\uffff")", "\xEF\xBF\xBF"},
        {R"("\ud83d")", "\xED\xA0\xBD"},
        {R"("\ud83dA")", "\xED\xA0\xBD"
                         "A"},
        {R"("\ud83d\u0041")", "\xED\xA0\xBD"
                              "A"},
        {R"("\ud83d\ud83d\ude00")", "\xED\xA0\xBD\xF0\x9F\x98\x80"},
        {R"("\u00e9\u20ac")", "\xC3\xA9\xE2\x82\xAC"},
        {R"("\"\\\/\b\f\n\r\t")", "\"\\/\b\f\n\r\t"},
        {"\"a\x01\tb\"", "a\x01\tb"},
        {R"("")", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadAll(c.text), V({"s" + c.bytes})) << c.text;
}

TEST_F(JsonParserTest, LinesAndLongTokensAcrossChunks)
{
    // A string and a number longer than the 500-byte text step, straddling the 10000-byte
    // buffer, read from a stream.
    std::string big(9990, ' ');
    big += "\"" + std::string(1200, 'x') + "\"\n" + std::string(700, '7') + "\n\"a\nb\"";
    zp::BinMem stream(big.data(), big.size(), false);
    TJsonReader* r = JsonStartStream(&stream);
    ASSERT_NE(r, nullptr);
    TJsonEntity* e = JsonRead(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->length, 1200u);
    EXPECT_EQ(r->line, 1);
    e = JsonRead(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->length, 700u);
    EXPECT_EQ(r->line, 2);
    e = JsonRead(r);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::string(e->text), "a\nb");
    EXPECT_EQ(r->line, 4);
    EXPECT_EQ(JsonRead(r), nullptr);
    EXPECT_EQ(r->error, nullptr);
    JsonEnd(r);
}

TEST_F(JsonParserTest, TreeAndLookUps)
{
    TJsonReader* r = JsonStartString(R"({"a":1,"b":[true,"s"],"a":2,"c":null} [3])");
    TJsonEntity* h = JsonReadTree(r);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->type, JT_HASH);
    EXPECT_EQ(h->length, 4u);
    EXPECT_EQ(JsonHashGet(h, "a")->number, 1.0); // the first of two equal keys
    EXPECT_EQ(JsonHashGet(h, "b")->length, 2u);
    EXPECT_EQ(JsonHashGet(h, "x"), nullptr);
    EXPECT_EQ(JsonHashGet(nullptr, "a"), nullptr);
    EXPECT_EQ(JsonHashGet(JsonHashGet(h, "b"), "a"), nullptr);
    const TJsonEntity* b = JsonHashGet(h, "b");
    EXPECT_TRUE(JsonIsScalar(b->array[0]));
    EXPECT_TRUE(JsonIsScalar(b->array[1]));
    EXPECT_TRUE(JsonIsScalar(JsonHashGet(h, "a")));
    EXPECT_FALSE(JsonIsScalar(JsonHashGet(h, "c")));
    EXPECT_FALSE(JsonIsScalar(b));
    EXPECT_FALSE(JsonIsScalar(nullptr));
    // Kept across reads: taken out first, freed later.
    JsonDetach(h);
    EXPECT_EQ(h->reader, nullptr);
    EXPECT_EQ(JsonHashGet(h, "b")->array[0]->reader, nullptr);
    TJsonEntity* next = JsonReadTree(r);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(Describe(next), "a1");
    EXPECT_EQ(JsonHashGet(h, "a")->number, 1.0);
    JsonFree(h);
    EXPECT_EQ(JsonReadTree(r), nullptr);
    EXPECT_EQ(r->errorCount, 0);
    JsonEnd(r);
}

TEST_F(JsonParserTest, DetachAndFreeMembers)
{
    TJsonReader* r = JsonStartString(R"([1,2,3] {"a":1,"b":2})");
    TJsonEntity* a = JsonReadTree(r);
    ASSERT_NE(a, nullptr);
    JsonFree(a->array[1]);
    ASSERT_EQ(a->length, 2u);
    EXPECT_EQ(Describe(a->array[0]), "n1");
    EXPECT_EQ(Describe(a->array[1]), "n3");
    TJsonEntity* h = JsonReadTree(r);
    ASSERT_NE(h, nullptr);
    // Freeing a value leaves a null placeholder; freeing its key then removes the pair.
    JsonFree(JsonHashGet(h, "a"));
    ASSERT_EQ(h->length, 2u);
    EXPECT_EQ(Describe(JsonHashGet(h, "a")), "null");
    JsonFree(h->keys[0]);
    ASSERT_EQ(h->length, 1u);
    EXPECT_EQ(Describe(h->keys[0]), "sb");
    EXPECT_EQ(JsonHashGet(h, "b")->number, 2.0);
    JsonEnd(r);
}

TEST_F(JsonParserTest, NotifyEvents)
{
    std::vector<int> events;
    auto notify = [](zp::int32 event, TJsonReader*, void* user) {
        static_cast<std::vector<int>*>(user)->push_back(event);
    };
    TJsonReader* r = JsonStartString(R"({"a":[1,2]})");
    while (JsonReadNotify(r, notify, &events)) {
    }
    EXPECT_EQ(events, std::vector<int>({0, 8, 1, 7}));
    JsonEnd(r);
}

TEST_F(JsonParserTest, ManyElementsAndDepthBound)
{
    std::string many = "[";
    for (int i = 0; i < 100; ++i)
        many += std::to_string(i) + (i < 99 ? "," : "]");
    TJsonReader* r = JsonStartString(many.c_str());
    TJsonEntity* a = JsonReadTree(r);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->length, 100u);
    EXPECT_EQ(a->array[99]->number, 99.0);
    JsonEnd(r);

    const std::string ok = std::string(KJsonMaxDepth, '[') + std::string(KJsonMaxDepth, ']');
    r = JsonStartString(ok.c_str());
    EXPECT_NE(JsonReadTree(r), nullptr);
    JsonEnd(r);
    const std::string deep = std::string(KJsonMaxDepth + 1, '[');
    r = JsonStartString(deep.c_str());
    EXPECT_EQ(JsonReadTree(r), nullptr);
    EXPECT_STREQ(r->error, "Too deeply nested");
    JsonEnd(r);
}

// The same tree as the platform's JSON-to-Variant (yajl) builds: kinds, texts, numbers, members
// looked up by key and elements in order.
bool SameTree(zp::Variant& v, const TJsonEntity* e)
{
    if (!e)
        return false;
    switch (v.GetKind()) {
    case zp::Variant::KMap: {
        if (e->type != JT_HASH || e->length != v.GetMap()->size())
            return false;
        for (auto& member : *v.GetMap())
            if (!SameTree(member.second, JsonHashGet(e, member.first.GetPtr())))
                return false;
        return true;
    }
    case zp::Variant::KArray: {
        if (e->type != JT_ARRAY || e->length != v.GetArray()->size())
            return false;
        for (zp::uint64 i = 0; i < e->length; ++i)
            if (!SameTree((*v.GetArray())[i], e->array[i]))
                return false;
        return true;
    }
    case zp::Variant::KInteger:
        return e->type == JT_NUMBER && std::strtoll(e->text, nullptr, 10) == *v.GetInteger();
    case zp::Variant::KDouble:
        return e->type == JT_NUMBER && e->number == *v.GetDouble();
    case zp::Variant::KBoolean:
        return e->type == (*v.GetBoolean() ? JT_TRUE : JT_FALSE);
    case zp::Variant::KText:
        return e->type == JT_STRING && e->length == v.GetText()->GetLength() &&
               std::memcmp(e->text, v.GetText()->GetPtr(), e->length) == 0;
    case zp::Variant::KPointer:
        return e->type == JT_NULL;
    default:
        return false;
    }
}

// A high surrogate escape without a low one after it: this reader writes it out as its own
// three bytes, yajl as a replacement character.
bool HasLoneHighSurrogate(const std::string& text)
{
    static const std::regex lone(R"(\\u[dD][89abAB][0-9a-fA-F]{2}(?!\\u[dD][c-fC-F]))");
    return std::regex_search(text, lone);
}

// Every document of the platform's JSON corpus (and of this reader's) that yajl accepts reads
// into the same tree, except for the two rules where this reader differs: nesting deeper than
// KJsonMaxDepth and lone high surrogates.
TEST_F(JsonParserTest, AgreesWithYajlOnTheJsonCorpora)
{
    int compared = 0;
    for (const char* folder : {"json_reader", "tb_json_reader"}) {
        const std::string path = std::string(TARVUNE_TB_CORPUS) + "/" + folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string text = bytes.str();
            zp::BinMem m(text.data(), text.size(), false);
            zp::StringA error;
            zp::Variant v = zp::JsonToVariantConverter::FromStream(m, error);
            if (error.GetLength() != 0 || text.find('\0') != std::string::npos ||
                HasLoneHighSurrogate(text))
                continue; // refused by yajl (or text the tree cannot hold)
            TJsonReader* r = JsonStartString(text.c_str());
            if (!JsonReadTree(r) && r->error && std::strcmp(r->error, "Too deeply nested") == 0) {
                JsonEnd(r);
                continue;
            }
            JsonEnd(r);
            r = JsonStartString(text.c_str());
            EXPECT_TRUE(SameTree(v, JsonReadTree(r))) << entry.path();
            EXPECT_EQ(JsonRead(r), nullptr) << entry.path();
            EXPECT_EQ(r->errorCount, 0) << entry.path();
            JsonEnd(r);
            ++compared;
        }
    }
    EXPECT_GE(compared, 5);
}

bool FailAll(zp::uint64)
{
    return true;
}

int g_allowed = 0;
bool FailAfter(zp::uint64)
{
    return g_allowed-- <= 0;
}

TEST_F(JsonParserTest, MemoryFailures)
{
    zp::SetStlAllocFailHook(&FailAll);
    EXPECT_EQ(JsonStartString("1"), nullptr);
    zp::SetStlAllocFailHook(nullptr);
    EXPECT_EQ(zptest::LinesWith("<tb::JsonStart> Out of memory, could not allocate json read "
                                "buffer.")
                  .size(),
              1u);
    // Every later allocation failing in turn: reading ends without an error text or a crash.
    for (int budget = 0; budget < 12; ++budget) {
        TJsonReader* r = JsonStartString(R"({"key":["text",1.5,true]})");
        ASSERT_NE(r, nullptr);
        g_allowed = budget;
        zp::SetStlAllocFailHook(&FailAfter);
        while (JsonRead(r)) {
        }
        zp::SetStlAllocFailHook(nullptr);
        JsonEnd(r);
    }
    EXPECT_FALSE(zptest::LinesWith("<tb::InitEntity> Out of memory while trying to create json "
                                   "read object.")
                     .empty());
}

// ---------------------------------------------------------------------------------------------
// Tree-free pull mode

// Every token ("{", "}", "[", "]", "k" key, scalars as Describe writes them), then "!" and the
// error text when it stopped on an error.
std::vector<std::string> PullAll(const std::string& text)
{
    std::vector<std::string> out;
    TJsonPull p;
    JsonPullStart(p, text.data(), text.size());
    TJsonToken t;
    for (;;) {
        const EJsonToken kind = JsonPullNext(p, t);
        if (kind == JK_END || kind == JK_ERROR)
            break;
        switch (kind) {
        case JK_HASH_BEGIN:
            out.push_back("{");
            break;
        case JK_HASH_END:
            out.push_back("}");
            break;
        case JK_ARRAY_BEGIN:
            out.push_back("[");
            break;
        case JK_ARRAY_END:
            out.push_back("]");
            break;
        case JK_KEY:
            out.push_back("k" + std::string(t.text, t.length));
            break;
        default: {
            TJsonEntity e;
            e.type = t.type;
            e.text = const_cast<char*>(t.text);
            e.length = t.length;
            out.push_back(Describe(&e));
        }
        }
    }
    // Ended passes stay ended.
    EXPECT_EQ(JsonPullNext(p, t), p.reader.error ? JK_ERROR : JK_END);
    if (p.reader.error)
        out.push_back(std::string("!") + p.reader.error);
    JsonPullEnd(p);
    return out;
}

// The tree's values in document order, as PullAll writes tokens.
void Flatten(const TJsonEntity* e, std::vector<std::string>& out)
{
    if (e->type == JT_HASH) {
        out.push_back("{");
        for (zp::uint64 i = 0; i < e->length; ++i) {
            out.push_back("k" + std::string(e->keys[i]->text, e->keys[i]->length));
            Flatten(e->values[i], out);
        }
        out.push_back("}");
    } else if (e->type == JT_ARRAY) {
        out.push_back("[");
        for (zp::uint64 i = 0; i < e->length; ++i)
            Flatten(e->array[i], out);
        out.push_back("]");
    } else {
        out.push_back(Describe(e));
    }
}

TEST_F(JsonParserTest, PullTokensAndErrors)
{
    const struct
    {
        const char* text;
        std::vector<std::string> tokens;
    } cases[] = {
        {R"({"a":[1,"x"],"b":{}} true)",
         {"{", "ka", "[", "n1", "sx", "]", "kb", "{", "}", "}", "true"}},
        {"[] null -2.5e3", {"[", "]", "null", "n-2.5e3"}},
        {R"("\u00e9\n")", {"s\xC3\xA9\n"}},
        {"", {}},
        {R"({"a":1,})", {"{", "ka", "n1", "!Found } without final element"}},
        {R"({1:2})", {"{", "!Hash key is not a string"}},
        {R"([1 2])", {"[", "n1", "!Expected a comma, not a list item"}},
        {R"({"a" 1})", {"{", "ka", "!Expected a comma or colon"}},
        {"[1", {"[", "n1", "!Reached EOF without all containers being closed"}},
        {"]", {"!Found ] at top level"}},
        {"[}", {"[", "!Found } not in a hash"}},
        {"1 : 2", {"n1", "!Found colon at top level"}},
        {"[,]", {"[", "!Found unexpected comma"}},
        {"NaN", {"!JSON does not allow NaN"}},
        {"tru", {"!Found misspelling of true"}},
        {"-x", {"!Minus sign without digits"}},
        {R"("abc)", {"!String without closing quote mark"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PullAll(c.text), c.tokens) << c.text;
}

// Over both JSON corpora the pull mode reads the tree mode's values token for token and stops
// with the same error text.
TEST_F(JsonParserTest, PullAgreesWithTheTreeOnTheJsonCorpora)
{
    int compared = 0;
    for (const char* folder : {"json_reader", "tb_json_reader"}) {
        const std::string path = std::string(TARVUNE_TB_CORPUS) + "/" + folder;
        for (const auto& entry : std::filesystem::directory_iterator(path)) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            const std::string text = bytes.str();
            if (text.find('\0') != std::string::npos)
                continue; // the tree mode's string source ends at a NUL
            std::vector<std::string> tree;
            TJsonReader* r = JsonStartString(text.c_str());
            while (TJsonEntity* e = JsonReadTree(r))
                Flatten(e, tree);
            const std::string error = r->error ? std::string("!") + r->error : "";
            JsonEnd(r);
            std::vector<std::string> pull = PullAll(text);
            if (error.empty()) {
                EXPECT_EQ(pull, tree) << entry.path();
            } else {
                ASSERT_FALSE(pull.empty()) << entry.path();
                EXPECT_EQ(pull.back(), error) << entry.path();
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 5);
}

// Nothing is allocated for short texts; a longer one goes to the heap and still reads whole.
TEST_F(JsonParserTest, PullAllocatesOnlyForLongTexts)
{
    zp::SetStlAllocFailHook(&FailAll);
    EXPECT_EQ(PullAll(R"({"concat":[{"get_v":"name"},{"text":" "}]})").size(), 13u);
    const std::string longText(KJsonPullInlineText * 3, 'x');
    EXPECT_EQ(PullAll("[\"" + longText + "\"]")[1].size(), KJsonPullInlineText - 1);
    zp::SetStlAllocFailHook(nullptr);
    EXPECT_EQ(PullAll("[\"" + longText + "\"]"),
              std::vector<std::string>({"[", "s" + longText, "]"}));

    const std::string ok = std::string(KJsonMaxDepth, '[') + std::string(KJsonMaxDepth, ']');
    EXPECT_EQ(PullAll(ok).size(), size_t(2 * KJsonMaxDepth));
    EXPECT_EQ(PullAll(std::string(KJsonMaxDepth + 1, '[')).back(), "!Too deeply nested");
}

} // namespace
