// The JSON parse handle: events, chunked input, streams, error texts with offset and excerpt.

#include "ParsersTestSupport.h"

#include "Platform/JSON/YajlParser.h"

#include <clocale>
#include <cstdlib>
#include <cstring>

using namespace zp;
using namespace zptest;

namespace {

// Writes every event as a short token; can refuse the n-th event.
class Recorder : public YajlParser::IYajlListener
{
public:
    std::string log;
    int refuseAt = -1;
    int count = 0;
    YajlParser* parser = nullptr;
    std::vector<uint64> offsets;

    bool Take(const std::string& token)
    {
        log += token + " ";
        if (parser)
            offsets.push_back(parser->GetOffset());
        return count++ != refuseAt;
    }
    bool OnNull() override { return Take("null"); }
    bool OnBoolean(bool v) override { return Take(v ? "true" : "false"); }
    bool OnInteger(int64 v) override { return Take("i" + std::to_string(v)); }
    bool OnDouble(double v) override { return Take("d" + std::to_string(v)); }
    bool OnNumber(const char* s, size_t n) override { return Take("n" + std::string(s, n)); }
    bool OnString(const char* s, size_t n) override { return Take("s" + std::string(s, n)); }
    bool OnStartMap() override { return Take("{"); }
    bool OnMapKey(const char* s, size_t n) override { return Take("k" + std::string(s, n)); }
    bool OnEndMap() override { return Take("}"); }
    bool OnStartArray() override { return Take("["); }
    bool OnEndArray() override { return Take("]"); }
};

class JsonParse : public ParsersTest
{
};

const char* const kDocuments[] = {
    "{\"a\":1,\"b\":[true,false,null,-2.5e3,\"x\\u00e9\\\"y\"],\"c\":{\"d\":{}}}",
    "[1,[2,[3,[]]],{\"k\":\"v\"},9223372036854775807,-9223372036854775808]",
    "{\"unicode\":\"\xe2\x82\xac \xf0\x9f\x98\x80\",\"e\":1E2,\"f\":0.125}",
    "  \"just a string\"  ",
};

TEST_F(JsonParse, EveryDocumentSplitAtEveryOffsetGivesTheSameEvents)
{
    for (const char* doc : kDocuments) {
        std::string text(doc);
        Recorder whole;
        YajlParser p1(&whole);
        ASSERT_TRUE(p1.Parse(text.data(), text.size(), true, nullptr, false)) << text;
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            Recorder split;
            YajlParser p2(&split);
            ASSERT_TRUE(p2.Parse(text.data(), cut, false, nullptr, false));
            ASSERT_TRUE(p2.Parse(text.data() + cut, text.size() - cut, true, nullptr, false));
            EXPECT_EQ(split.log, whole.log) << text << " cut at " << cut;
        }
    }
}

struct ErrorCase
{
    size_t length;  // chunk length
    size_t errorAt; // bytes consumed when the error is found (the offending byte included)
    size_t start;   // expected excerpt start
    size_t excerpt; // expected excerpt length
};

TEST_F(JsonParse, ErrorTextsCarryOffsetAndExcerpt)
{
    const ErrorCase cases[] = {
        {60, 30, 0, 60},
        {1000, 200, 150, 100},
        {120, 110, 60, 60},
    };
    for (const ErrorCase& c : cases) {
        // An array of spaces with a stray character whose end is at errorAt.
        std::string text = "[" + std::string(c.length - 1, ' ');
        text[c.errorAt - 1] = '#';
        Recorder r;
        YajlParser p(&r);
        StringA error;
        ASSERT_FALSE(p.Parse(text.data(), text.size(), false, &error, false));
        std::string expected =
            "lexical error: invalid char in json text.\n#offset: " + std::to_string(c.errorAt) +
            "\n#arround here: " + text.substr(c.start, c.excerpt);
        EXPECT_EQ(S(error), expected);
    }
}

TEST_F(JsonParse, CompletionWithoutTextReportsPrematureEnd)
{
    Recorder r;
    YajlParser p(&r);
    StringA error;
    ASSERT_TRUE(p.Parse("{\"a\":[1,", 8, false, &error, false));
    EXPECT_FALSE(p.Parse(nullptr, 0, true, &error, false));
    EXPECT_EQ(S(error), "parse error: premature EOF\n#offset: 1\n#arround here: ");
    // The object parses a new document afterwards.
    EXPECT_TRUE(p.Parse("[]", 2, true, &error, false));
}

TEST_F(JsonParse, ListenerRefusalCancelsTheParse)
{
    Recorder r;
    r.refuseAt = 2;
    YajlParser p(&r);
    StringA error;
    EXPECT_FALSE(p.Parse("[1,2,3]", 7, true, &error, false));
    EXPECT_EQ(r.log, "[ i1 i2 ");
    EXPECT_EQ(S(error).rfind("parse error: client cancelled parse via callback return value", 0),
              0u)
        << S(error);
}

TEST_F(JsonParse, CommentsNeedTheOptionBeforeTheFirstCall)
{
    const char* text = "[1, /* two */ 2]";
    Recorder r;
    YajlParser p(&r);
    EXPECT_FALSE(p.Parse(text, strlen(text), true, nullptr, false));
    p.SetAllowComments(true);
    r.log.clear();
    EXPECT_TRUE(p.Parse(text, strlen(text), true, nullptr, false));
    EXPECT_EQ(r.log, "[ i1 i2 ] ");
}

TEST_F(JsonParse, NumbersAsTextKeepTheirLiteral)
{
    Recorder r;
    YajlParser p(&r);
    EXPECT_TRUE(p.Parse("[12.50,-7,1e3]", 14, true, nullptr, true));
    EXPECT_EQ(r.log, "[ n12.50 n-7 n1e3 ] ");
    // The choice of the first call holds for the object's life.
    r.log.clear();
    EXPECT_TRUE(p.Parse("[1]", 3, true, nullptr, false));
    EXPECT_EQ(r.log, "[ n1 ] ");
}

TEST_F(JsonParse, NumbersAreReadInTheCLocaleAndIntegersKeepSixtyFourBits)
{
    Recorder r;
    YajlParser p(&r);
    const char* text = "[0.5,9007199254740993,-1.25e-2]";
    EXPECT_TRUE(p.Parse(text, strlen(text), true, nullptr, false));
    EXPECT_EQ(r.log, "[ d0.500000 i9007199254740993 d-0.012500 ] ");
    // An integer beyond 64 bits fails the document.
    EXPECT_FALSE(p.Parse("[9223372036854775808]", 21, true, nullptr, false));
}

TEST_F(JsonParse, DoublesAreCorrectlyRoundedAtTheEdgesOfTheirRange)
{
    struct Doubles : Recorder
    {
        std::vector<double> values;
        bool OnDouble(double v) override
        {
            values.push_back(v);
            return true;
        }
    };
    struct Case
    {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"0.1", true},
        {"-0.0", true},
        {"1.7976931348623157e308", true},
        {"4.9e-324", true},                // the smallest subnormal
        {"2.2250738585072011e-308", true}, // just below the smallest normal
        {"1e-400", true},                  // underflows to 0, as strtod gives it
        {"123456789012345678901.5", true}, // more digits than a double holds
        {"0.30000000000000004441", true},
        {"1e309", false}, // overflow fails the document
        {"-1.8e308", false},
    };
    for (const Case& c : cases) {
        Doubles r;
        YajlParser p(&r);
        const std::string doc = std::string("[") + c.text + "]";
        EXPECT_EQ(p.Parse(doc.data(), doc.size(), true, nullptr, false), c.ok) << c.text;
        if (!c.ok)
            continue;
        ASSERT_EQ(r.values.size(), 1u) << c.text;
        const double expected = std::strtod(c.text, nullptr); // the test runs in the C locale
        EXPECT_EQ(std::memcmp(&r.values[0], &expected, sizeof(double)), 0) << c.text;
    }
}

TEST_F(JsonParse, MemoryStreamsAreParsedFromTheirBufferOthersInPieces)
{
    std::string text = "[";
    while (text.size() < 3 * YajlParser::kStreamPiece)
        text += "1234567,";
    text += "x]"; // an error in the fourth piece
    {
        BinMem m(text.data(), text.size(), false);
        Recorder r;
        YajlParser p(&r);
        StringA error;
        EXPECT_FALSE(p.ParseStream(m, &error, false));
        EXPECT_NE(S(error).find("#offset: " + std::to_string(text.size() - 1) + "\n"),
                  std::string::npos)
            << S(error);
    }
    {
        PlainStream s(B(text));
        Recorder r;
        YajlParser p(&r);
        StringA error;
        EXPECT_FALSE(p.ParseStream(s, &error, false));
        EXPECT_NE(S(error).find("#offset: " + std::to_string(text.size() - 1) + "\n"),
                  std::string::npos)
            << S(error);
        // The excerpt comes from the failing piece only.
        std::string piece = text.substr(3 * YajlParser::kStreamPiece);
        size_t c = piece.find('x') + 1;
        std::string excerpt = S(error).substr(S(error).find("here: ") + 6);
        EXPECT_EQ(excerpt, piece.substr(c >= 50 ? c - 50 : 0, 100));
    }
}

TEST_F(JsonParse, StreamOffsetsCountFromWhereParsingBegan)
{
    std::string text = "[1,2,3]";
    PlainStream s(B(text));
    s.m_readChunk = 3;
    Recorder r;
    YajlParser p(&r);
    r.parser = &p;
    EXPECT_TRUE(p.ParseStream(s, nullptr, false));
    EXPECT_EQ(r.log, "[ i1 i2 i3 ] ");
    ASSERT_EQ(r.offsets.size(), 5u);
    EXPECT_EQ(r.offsets.back(), 7u);
}

TEST_F(JsonParse, ANullListenerIsReported)
{
    ClearCapture();
    YajlParser p(nullptr);
    EXPECT_EQ(
        LinesWith("<RUNTIME ASSERTION><zp::YajlParser::YajlParser> pListener != nullptr").size(),
        1u);
    EXPECT_FALSE(p.Parse("[]", 2, true, nullptr, false));
}

} // namespace
