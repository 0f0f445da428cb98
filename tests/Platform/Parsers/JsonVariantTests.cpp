// JSON to Variant: kinds, round trips through the writer, chunked input, failures.

#include "ParsersTestSupport.h"

#include "Platform/JSON/JsonToVariant.h"
#include "Platform/JSON/YajlGen.h"

#include <pthread.h>

#include <functional>

using namespace zp;
using namespace zptest;

namespace {

class JsonVariant : public ParsersTest
{
};

Variant FromText(const std::string& text, StringA& error)
{
    BinMem m(text.data(), text.size(), false);
    return JsonToVariantConverter::FromStream(m, error);
}

TEST_F(JsonVariant, KindsOfValues)
{
    StringA error;
    Variant v = FromText("{\"n\":null,\"t\":true,\"i\":9007199254740993,\"d\":1.5,\"s\":\"x\","
                         "\"a\":[null,{}],\"o\":{\"\":[]}}",
                         error);
    ASSERT_EQ(S(error), "");
    ASSERT_EQ(v.GetKind(), Variant::KMap);
    Variant::Map& m = *v.GetMap();
    EXPECT_EQ(m.size(), 7u);
    Variant& n = m.find(StringA("n"))->second;
    ASSERT_EQ(n.GetKind(), Variant::KPointer);
    EXPECT_EQ(*n.GetPointer(), nullptr);
    EXPECT_EQ(*m.find(StringA("t"))->second.GetBoolean(), 1);
    // Above 2^53 all digits are kept.
    EXPECT_EQ(*m.find(StringA("i"))->second.GetInteger(), 9007199254740993LL);
    EXPECT_EQ(*m.find(StringA("d"))->second.GetDouble(), 1.5);
    EXPECT_EQ(S(*m.find(StringA("s"))->second.GetText()), "x");
    Variant::Array& a = *m.find(StringA("a"))->second.GetArray();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].GetKind(), Variant::KPointer);
    EXPECT_EQ(a[1].GetKind(), Variant::KMap);
    Variant& o = m.find(StringA("o"))->second;
    EXPECT_EQ(o.GetMap()->find(StringA(""))->second.GetKind(), Variant::KArray);
}

TEST_F(JsonVariant, RoundTripsThroughTheWriter)
{
    const char* const docs[] = {
        "{\"a\":[1,2.5,\"three\",true,null,[[]],{\"b\":{}}],\"c\":-7,\"d\":\"\\u00e9\"}",
        "{}",
        "{\"x\":{\"y\":{\"z\":[0.1,1e-300,-0.0]}}}",
        // Arrays grow past their first blocks while holding containers.
        "{\"r\":[[1,2],[3,4,5],[],[[6],{\"k\":[7,8,9,10,11,12,13,14,15]}],{\"b\":1,\"a\":2}]}",
    };
    for (const char* doc : docs) {
        StringA error;
        Variant v = FromText(doc, error);
        ASSERT_EQ(S(error), "") << doc;
        BinMem out;
        ASSERT_TRUE(VariantToJson::Parse(v, &out, false));
        Variant again = FromText(S(out), error);
        ASSERT_EQ(S(error), "") << S(out);
        EXPECT_TRUE(again == v) << doc << " -> " << S(out);
    }
}

TEST_F(JsonVariant, FailuresGiveZeroAndALocatedError)
{
    const char* const docs[] = {"{\"a\":1,\"a\":2}", "{\"a\":{},\"a\":[]}", "42"};
    for (const char* doc : docs) {
        StringA error;
        Variant v = FromText(doc, error);
        EXPECT_EQ(v.GetKind(), Variant::KInteger) << doc;
        EXPECT_EQ(*v.GetInteger(), 0);
        EXPECT_EQ(S(error).rfind("parse error: client cancelled parse", 0), 0u) << S(error);
        EXPECT_NE(S(error).find("\n#Error location: JsonToVariant.cpp:"), std::string::npos)
            << S(error);
    }
    StringA error;
    Variant v = FromText("[1,", error);
    EXPECT_EQ(v.GetKind(), Variant::KInteger);
    EXPECT_EQ(S(error).rfind("parse error: premature EOF", 0), 0u);
    EXPECT_EQ(S(error).find("#Error location"), std::string::npos);
}

TEST_F(JsonVariant, AnArrayDocumentGivesAnArrayRoot)
{
    StringA error;
    Variant v = FromText("[1,{\"a\":2}]", error);
    ASSERT_EQ(v.GetKind(), Variant::KArray);
    EXPECT_EQ(v.GetArray()->size(), 2u);
}

TEST_F(JsonVariant, ChunksSplitAnywhereGiveTheSameTree)
{
    std::string text = "{\"name\":\"split \\u00e9 inside\",\"list\":[1,2,{\"k\":\"v\"}]}";
    StringA error;
    Variant whole = FromText(text, error);
    for (size_t cut = 0; cut <= text.size(); ++cut) {
        JsonToVariant j;
        ASSERT_TRUE(j.Parse(text.data(), cut, &error));
        ASSERT_TRUE(j.Parse(text.data() + cut, text.size() - cut, &error));
        Variant v = j.GetResult(&error);
        EXPECT_TRUE(v == whole) << cut;
        // The object starts a new document afterwards.
        ASSERT_TRUE(j.Parse("[]", 2, &error));
        EXPECT_EQ(j.GetResult(&error).GetKind(), Variant::KArray);
    }
}

TEST_F(JsonVariant, ResultWithoutParseIsNotInitialized)
{
    JsonToVariant j;
    StringA error;
    Variant v = j.GetResult(&error);
    EXPECT_EQ(S(error), "Not initialized");
    EXPECT_EQ(v.GetKind(), Variant::KInteger);
}

TEST_F(JsonVariant, AChunkThatFailsReportsTheLocation)
{
    JsonToVariant j;
    StringA error;
    EXPECT_FALSE(j.Parse("{\"a\":1,\"a\":1}", 13, &error));
    EXPECT_NE(S(error).find("\n#Error location: JsonToVariant.cpp:"), std::string::npos);
}

TEST_F(JsonVariant, AContainerThatCannotGrowFailsTheConversion)
{
    // Refuse every allocation of the size of a grown Variant array block from the 3rd element on.
    static int calls;
    calls = 0;
    SetStlAllocFailHook([](uint64 bytes) { return bytes == 4 * sizeof(Variant) && ++calls >= 1; });
    StringA error;
    Variant v = FromText("[1,2,3,4,5]", error);
    SetStlAllocFailHook(nullptr);
    EXPECT_EQ(v.GetKind(), Variant::KInteger);
    EXPECT_NE(S(error).find("#Error location"), std::string::npos) << S(error);
}

// Runs fn on a thread with a small stack (far less than a recursion per level would need).
void OnSmallStack(const std::function<void()>& fn)
{
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 256 * 1024);
    pthread_t thread;
    auto entry = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

std::string Nest(const char* open, const char* close, size_t levels, const char* inner = "1")
{
    std::string s;
    for (size_t i = 0; i < levels; ++i)
        s += open;
    s += inner;
    for (size_t i = 0; i < levels; ++i)
        s += close;
    return s;
}

TEST_F(JsonVariant, NestingIsLimitedAndDeepTreesAreReleasedWithoutRecursion)
{
    const size_t limit = JsonToVariantConverter::kMaxDepth;
    struct Case
    {
        const char* open;
        const char* close;
        size_t levels;
        bool converts;
    };
    const Case cases[] = {
        {"[", "]", limit, true},
        {"{\"a\":", "}", limit, true},
        {"[", "]", limit + 1, false},
        {"{\"a\":", "}", limit + 1, false},
        {"[{\"k\":", "}]", limit / 2 + 1, false},
        // A megabyte of '[' and 200,000 nested objects: refused, the partial tree released.
        {"[", "]", 1024 * 1024, false},
        {"{\"a\":", "}", 200000, false},
    };
    for (const Case& c : cases) {
        std::string doc = Nest(c.open, c.close, c.levels);
        OnSmallStack([&] {
            StringA error;
            {
                Variant v = FromText(doc, error);
                EXPECT_EQ(v.GetKind() != Variant::KInteger, c.converts) << c.open << c.levels;
            } // the tree at the limit is released here, on the small stack
            if (c.converts) {
                EXPECT_EQ(S(error), "");
            } else {
                EXPECT_NE(S(error).find("\n#Error reason: nesting deeper than 10000 levels"),
                          std::string::npos)
                    << S(error).substr(0, 200);
            }
            // The chunked entry point refuses it the same way.
            JsonToVariant j;
            StringA chunkError;
            bool fed = j.Parse(doc.data(), doc.size(), &chunkError);
            EXPECT_EQ(fed, c.converts);
            if (fed) {
                EXPECT_NE(j.GetResult(&chunkError).GetKind(), Variant::KInteger);
            }
        });
    }
}

TEST_F(JsonVariant, ADeepTreeBuiltByHandIsReleasedOnASmallStack)
{
    OnSmallStack([] {
        Variant root(Variant::KArray);
        Variant* level = &root;
        for (int i = 0; i < 300000; ++i) {
            Variant::Array* a = level->GetArray();
            ASSERT_TRUE(a->emplace_back(i % 2 ? int32(Variant::KArray) : int32(Variant::KMap)));
            level = &a->back();
            if (Variant::Map* m = level->GetMap()) {
                // A map level leads on through its member "x", beside a scalar member.
                m->insert(StringA("s"), Variant(Variant::KInteger));
                auto r = m->try_emplace(StringA("x"), int32(Variant::KArray));
                level = &r.first->second;
            }
        }
        Variant copy(Variant::KText);
        copy = std::move(root); // assignment releases the text, then the tree goes with copy
    });
}

TEST_F(JsonVariant, TextsHoldingUPlus0000FailTheDocument)
{
    // The tree's texts end at a NUL: cutting them would lose data and make "a\u0000b" and
    // "a\u0000c" one key.
    const char* const docs[] = {
        "[\"a\\u0000b\"]",
        "{\"k\":\"\\u0000\"}",
        "{\"a\\u0000b\":1,\"a\\u0000c\":2}",
        "{\"\\u0000\":[]}",
    };
    for (const char* doc : docs) {
        StringA error;
        Variant v = FromText(doc, error);
        EXPECT_EQ(v.GetKind(), Variant::KInteger) << doc;
        EXPECT_NE(S(error).find("\n#Error reason: a text holds U+0000"), std::string::npos)
            << doc << ": " << S(error);
    }
    // An escaped NUL is the only way in; other escapes still convert.
    StringA error;
    Variant v = FromText("[\"a\\u0001b\",\"\\u00e9\"]", error);
    ASSERT_EQ(S(error), "");
    EXPECT_EQ((*v.GetArray())[0].GetText()->GetLength(), 3u);
}

TEST_F(JsonVariant, ALoneSurrogateRoundTripsThroughTheWriter)
{
    StringA error;
    Variant v = FromText("{\"k\":\"x\\udc00y\",\"p\":\"\\ud83d\\ude00\"}", error);
    ASSERT_EQ(S(error), "");
    BinMem out;
    ASSERT_TRUE(VariantToJson::Parse(v, &out, false));
    EXPECT_EQ(S(out), "{\"k\":\"x\\udc00y\",\"p\":\"\xF0\x9F\x98\x80\"}");
    Variant again = FromText(S(out), error);
    EXPECT_TRUE(again == v);
}

} // namespace
