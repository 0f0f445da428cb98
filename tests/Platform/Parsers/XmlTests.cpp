// The XML event parser (switches, pieces, aborts, encodings) and the node reader (GPX-like
// documents), and StripTags.

#include "ParsersTestSupport.h"

#include "Platform/XML/ExpatParser.h"

using namespace zp;
using namespace zptest;

namespace {

class Xml : public ParsersTest
{
};

class Events : public ExpatParser::IXMLListener
{
public:
    std::string log;
    ExpatParser* parser = nullptr;
    bool abortOnStart = false;
    bool acceptEncoding = false;
    int parseEnds = 0;

    void OnCreate() override { log += "create "; }
    void OnReset() override { log += "reset "; }
    void OnParseEnd() override
    {
        ++parseEnds;
        log += "end ";
    }
    void OnStartElement(const char* name, const ExpatParser::TAttrsList& attrs) override
    {
        log += std::string("<") + name;
        for (attrs.Reset(); attrs.GetName(); attrs.Next())
            log += std::string(" ") + attrs.GetName() + "=" + attrs.GetValue();
        log += "> ";
        if (abortOnStart)
            parser->Abort(true, nullptr);
    }
    void OnEndElement(const char* name) override { log += std::string("</") + name + "> "; }
    void OnCharacterData(const char* s, int32 n) override { log += "'" + std::string(s, n) + "' "; }
    void OnComment(const char* text) override { log += std::string("#") + text + " "; }
    void OnStartCdataSection() override { log += "[cdata "; }
    void OnEndCdataSection() override { log += "cdata] "; }
    bool OnUnknownEncoding(const char* name) override
    {
        log += std::string("enc:") + name + " ";
        return acceptEncoding;
    }
    void OnXmlDecl(const char* version, const char* encoding, bool standalone) override
    {
        log += std::string("decl:") + version + " ";
    }
};

struct XmlFixture
{
    Events events;
    ExpatParser parser{&events};
    XmlFixture() { events.parser = &parser; }
};

TEST_F(Xml, CreateSwitchesNothingOn)
{
    XmlFixture f;
    ASSERT_TRUE(f.parser.Create("", ""));
    EXPECT_TRUE(f.parser.Parse("<a:b x='1'>t<!--c--></a:b>", -1, true));
    EXPECT_EQ(f.events.log, "create end ");
    f.parser.EnableElementHandler(true);
    f.parser.EnableCharacterDataHandler(true);
    f.parser.EnableCommentHandler(true);
    f.parser.Reset(nullptr);
    EXPECT_TRUE(f.parser.Parse("<a:b x='1'>t<!--c--></a:b>", -1, true));
    // No namespace processing: the prefixed name arrives whole.
    EXPECT_EQ(f.events.log, "create end reset <a:b x=1> 't' #c </a:b> end ");
}

TEST_F(Xml, SwitchesAreRememberedAcrossReset)
{
    XmlFixture f;
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    f.parser.EnableStartCdataSectionHandler(true);
    f.parser.Reset(nullptr);
    EXPECT_TRUE(f.parser.Parse("<a><![CDATA[x]]></a>", -1, true));
    EXPECT_EQ(f.events.log, "create reset [cdata end ");
    f.parser.EnableCdataSectionHandler(true);
    EXPECT_EQ(f.parser.GetEnabled() & 0xE0u, 0xE0u);
    f.parser.EnableCdataSectionHandler(false);
    EXPECT_EQ(f.parser.GetEnabled() & 0xE0u, 0u);
    // A new Create keeps the set but switches nothing on.
    f.parser.EnableXmlDeclHandler(true);
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    EXPECT_NE(f.parser.GetEnabled() & ExpatParser::KXmlDecl, 0u);
    f.events.log.clear();
    EXPECT_TRUE(f.parser.Parse("<?xml version='1.0'?><a/>", -1, true));
    EXPECT_EQ(f.events.log, "end ");
}

TEST_F(Xml, SwitchesWithoutParserAreReported)
{
    XmlFixture f;
    ClearCapture();
    f.parser.EnableCommentHandler(true);
    EXPECT_EQ(
        LinesWith("<RUNTIME ASSERTION><zp::ExpatParser::EnableCommentHandler> m_p != NULL").size(),
        1u);
    EXPECT_NE(f.parser.GetEnabled() & ExpatParser::KComment, 0u);
    uint32 size = 7;
    EXPECT_EQ(f.parser.GetCurrentContext(size), nullptr);
    EXPECT_EQ(size, 0u);
}

TEST_F(Xml, AbortStopsTheParseWithItsMessage)
{
    XmlFixture f;
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    f.parser.EnableElementHandler(true);
    f.events.abortOnStart = true;
    EXPECT_FALSE(f.parser.Parse("<a><b/></a>", -1, true));
    EXPECT_STREQ(f.parser.GetErrorString(), "Callback abort");
    EXPECT_EQ(f.events.log, "create <a> end ");
    // The message stays, also after a new Create, until it is emptied.
    f.events.abortOnStart = false;
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    EXPECT_FALSE(f.parser.Parse("<a/>", -1, true));
    f.parser.Abort(false, nullptr);
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    EXPECT_FALSE(f.parser.Parse("<a>", -1, true));
    EXPECT_STREQ(f.parser.GetErrorString(), "no element found");
}

TEST_F(Xml, UnknownEncodingsAreReadByteForByteWhenAccepted)
{
    const char* doc = "<?xml version='1.0' encoding='x-mine'?><a>\xe9</a>";
    for (bool accept : {false, true}) {
        XmlFixture f;
        f.events.acceptEncoding = accept;
        ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
        f.parser.EnableUnknownEncodingHandler(true);
        f.parser.EnableCharacterDataHandler(true);
        EXPECT_EQ(f.parser.Parse(doc, -1, true), accept);
        if (accept)
            EXPECT_EQ(f.events.log, "create enc:x-mine '\xc3\xa9' end ");
        else
            EXPECT_STREQ(f.parser.GetErrorString(), "unknown encoding");
    }
}

// A document of exactly n bytes: <r>, spaces, </r> (or no end tag).
std::string Sized(size_t n, bool closed)
{
    std::string end = closed ? "</r>" : "";
    return "<r>" + std::string(n - 3 - end.size(), ' ') + end;
}

TEST_F(Xml, StreamsAreParsedInPiecesOfTheChunkSize)
{
    const size_t chunk = size_t(ExpatParser::GetChunkSize());
    ASSERT_EQ(chunk, 131072u);
    struct Case
    {
        size_t size;
        bool closed;
        bool ok;
    } cases[] = {{chunk, true, true},       {chunk, false, false},   {chunk + 1, true, true},
                 {chunk + 1, false, false}, {2 * chunk, true, true}, {100, true, true}};
    for (const Case& c : cases) {
        XmlFixture f;
        ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
        PlainStream s(B(Sized(c.size, c.closed)));
        EXPECT_EQ(f.parser.Parse(s), c.ok) << c.size << " " << c.closed;
        EXPECT_EQ(f.events.parseEnds, 1) << c.size;
    }
    XmlFixture f;
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    PlainStream empty;
    EXPECT_TRUE(f.parser.Parse(empty));
    EXPECT_EQ(f.events.log, "create ");
}

// A stream that claims to have read more than it was asked for.
class LyingStream : public PlainStream
{
public:
    zp::uint64 Read(void* data, zp::uint64 n) override { return n + 1; }
};

TEST_F(Xml, AReadBeyondTheRequestIsAFailure)
{
    XmlFixture f;
    ASSERT_TRUE(f.parser.Create(nullptr, nullptr));
    LyingStream s;
    EXPECT_FALSE(f.parser.Parse(s));
}

TEST_F(Xml, AttributeLists)
{
    const char* attrs[] = {"lat", "1.5", "LON", "2", "kind", "Point", nullptr};
    ExpatParser::TAttrsList list(attrs);
    EXPECT_STREQ(list.Find("lon", true), "2");
    EXPECT_STREQ(list.GetName(), "LON");
    EXPECT_EQ(list.Find("lon", false), nullptr);
    EXPECT_EQ(list.GetName(), nullptr);
    EXPECT_TRUE(list.IsValue("kind", "point", true));
    EXPECT_FALSE(list.IsValue("kind", "point", false));
    EXPECT_FALSE(list.IsValue("missing", "x", true));
    list.Reset();
    EXPECT_TRUE(list.Next());
    EXPECT_TRUE(list.Next());
    EXPECT_FALSE(list.Next());
    EXPECT_FALSE(list.Next());
}

// --- Node reader ---

struct Point
{
    double lat = 0;
    double lon = 0;
    double ele = 0;
};

class GpxReader : public XMLParser
{
public:
    std::vector<Point> points;
    std::vector<std::string> names;
    int done = 0;
    Point current;
    StringA name;
    int skipEvery = 0;
    int seen = 0;

    bool Setup()
    {
        if (!Create([this]() { ++done; }, nullptr, nullptr))
            return false;
        TNodeBase* trk = AddNode(nullptr, "trk");
        AddNode(trk, "name", &name, nullptr, [this]() { names.push_back(S(name)); });
        TNodeBase* seg = AddNode(trk, "trkseg");
        TNodeBase* pt = AddNode(
            seg, "trkpt",
            [this](void*, const ExpatParser::TAttrsList& a) {
                if (skipEvery && ++seen % skipEvery == 0)
                    return false;
                current = Point();
                const char* lat = a.Find("lat", false);
                const char* lon = a.Find("lon", false);
                current.lat = lat ? StringA(lat).ToDouble() : 0;
                current.lon = lon ? StringA(lon).ToDouble() : 0;
                return true;
            },
            [this]() { points.push_back(current); });
        return AddNode(pt, "ele", &current.ele) != nullptr;
    }
};

const char* const kGpx =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<gpx version='1.1'>\n"
    " <trk><name>First <b>track</b></name><trkseg>\n"
    "  <trkpt lat='48.5' lon='2.25'><ele>35.5</ele></trkpt>\n"
    "  <trkpt lat='48.6' lon='2.5'><extensions><ele>36</ele></extensions></trkpt>\n"
    " </trkseg></trk>\n"
    " <wpt lat='1' lon='1'><ele>1</ele></wpt>\n"
    " <trk><name>Second</name><trkseg><trkpt lat='-1' "
    "lon='-2'><ele>7</ele></trkpt></trkseg></trk>\n"
    "</gpx>\n";

TEST_F(Xml, NodeReaderFollowsTheRegisteredTree)
{
    GpxReader reader;
    ASSERT_TRUE(reader.Setup());
    ASSERT_TRUE(reader.Parse(kGpx, -1, true)) << reader.GetErrorString();
    ASSERT_EQ(reader.points.size(), 3u);
    EXPECT_EQ(reader.points[0].lat, 48.5);
    EXPECT_EQ(reader.points[0].ele, 35.5);
    // Inside an unregistered wrapper the elevation still reaches its target.
    EXPECT_EQ(reader.points[1].ele, 36.0);
    EXPECT_EQ(reader.points[2].lon, -2.0);
    // Text of unregistered children is part of the element's text.
    EXPECT_EQ(reader.names, (std::vector<std::string>{"First track", "Second"}));
    EXPECT_EQ(reader.done, 1);
}

TEST_F(Xml, AStartCallbackAnsweringFalseSkipsThatElement)
{
    GpxReader reader;
    reader.skipEvery = 2;
    ASSERT_TRUE(reader.Setup());
    ASSERT_TRUE(reader.Parse(kGpx, -1, true));
    ASSERT_EQ(reader.points.size(), 2u);
    EXPECT_EQ(reader.points[0].ele, 35.5);
    EXPECT_EQ(reader.points[1].lat, -1.0);
    EXPECT_EQ(reader.points[1].ele, 7.0);
}

TEST_F(Xml, NodeReaderFromAStream)
{
    GpxReader reader;
    ASSERT_TRUE(reader.Setup());
    std::string doc(kGpx);
    PlainStream s(B(doc));
    EXPECT_TRUE(reader.Parse(s));
    EXPECT_EQ(reader.points.size(), 3u);
    EXPECT_EQ(reader.done, 1);
}

TEST_F(Xml, RegistrationRules)
{
    XMLParser reader;
    auto* root = reader.AddNode(nullptr, "a");
    double d1 = 0;
    double d2 = 0;
    auto* first = reader.AddNode(root, "v", &d1);
    EXPECT_EQ(reader.AddNode(root, "v", &d2), first);
    StringA s;
    EXPECT_EQ(reader.AddNode(root, "v", &s), nullptr); // another kind under the same name
    EXPECT_EQ(reader.FindNode(root, "v"), first);
    EXPECT_EQ(reader.FindNode(nullptr, "ignored"), root);
    ASSERT_TRUE(reader.Create(nullptr, nullptr, nullptr));
    ASSERT_TRUE(reader.Parse("<a><v>2.5</v></a>", -1, true));
    EXPECT_EQ(d1, 0);
    EXPECT_EQ(d2, 2.5);
    // A second root replaces the first with its subtree.
    auto* root2 = reader.AddNode(nullptr, "b");
    std::string got;
    reader.AddNode(root2, "t", XMLParser::TextCallback([&](const StringA& t) {
                       got = S(t);
                       return true;
                   }));
    EXPECT_EQ(reader.FindNode(nullptr, nullptr), root2);
    EXPECT_EQ(reader.FindNode(root2, "v"), nullptr);
    reader.Reset(nullptr);
    ASSERT_TRUE(reader.Parse("<b><t>x<i>y</i></t></b>", -1, true));
    EXPECT_EQ(got, "xy");
}

struct StripCase
{
    const char* text;
    bool normalise;
    const char* result;
};

TEST_F(Xml, StripTags)
{
    const StripCase cases[] = {
        {" <b>bold</b>\nword\t", true, "bold,word"},
        {"a < b and c > d", false, "a  d"},
        {"a < b\nc > d", false, "a < b\nc > d"},
        {"a < b\nc > d", true, "a  d"},
        {"<a<b>c>", false, "c>"},
        {"x<>y<\r>z", false, "xy<\r>z"},
        {"", true, ""},
        {" \t\r\n", true, ""},
        {"no tags", false, "no tags"},
    };
    for (const StripCase& c : cases) {
        StringA s(c.text);
        StripTags(s, c.normalise);
        EXPECT_EQ(S(s), c.result) << c.text;
    }
}

TEST_F(Xml, StripTagsOnAMegabyteRunsInOnePass)
{
    std::string text;
    std::string expected;
    while (text.size() < (1u << 20)) {
        text += "<p class='x'>para</p> < not a tag\n";
        expected += "para < not a tag\n";
    }
    text += std::string(1000, '<'); // a long run of '<' without any '>'
    expected += std::string(1000, '<');
    StringA s(text.c_str());
    StripTags(s, false);
    EXPECT_EQ(S(s), expected);
}

} // namespace
