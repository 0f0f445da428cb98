// Response header parsing and the chunk container, without a network: pieces are handed to the
// observer entries the way the engine hands them, split at every byte.

#include "NetTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "Platform/Compression/LzmaUtil.h"
#include "Platform/IO/MemStream.h"

using namespace zp;
using zptest::PatternBytes;

namespace {

class HeaderTest : public zptest::PlatformTest
{
};

TEST_F(HeaderTest, ParsesStatusAndFields)
{
    HttpEngineHeader h;
    ASSERT_TRUE(h.SetData("HTTP/1.1 206 Partial  Content \r\nContent-Length: 12\r\n"
                          "x-t39-session:  abc \r\nX-T39-OFFSET: 4\r\nX-T39-FINAL-SIZE: 20\r\n"
                          "Set: a:b\r\n\r\n",
                          false, true));
    EXPECT_EQ(h.GetStatusCode(), 206);
    EXPECT_STREQ(h.GetStatusText().GetPtr(), "Partial  Content");
    EXPECT_STREQ(h.GetSession().GetPtr(), "abc");
    EXPECT_STREQ(h.GetValue("X-T39-SESSION").GetPtr(), "abc");
    EXPECT_STREQ(h.GetValue("x-t39-session").GetPtr(), ""); // names are stored upper-cased
    EXPECT_STREQ(h.GetValue("SET").GetPtr(), "a:b");
    EXPECT_EQ(h.GetOffset(), 4);
    EXPECT_EQ(h.GetContentLength(), 16); // final size minus offset wins over Content-Length
    EXPECT_EQ(h.GetUncompressedSize(), 16);
    EXPECT_EQ(h.GetCount(), 11u);
    EXPECT_STREQ(h.GetName(h.GetCount()).GetPtr(), "");
    EXPECT_STREQ(h.GetValueAt(h.GetCount()).GetPtr(), "");
    // Map order: byte-wise by name.
    for (uint32 i = 1; i < h.GetCount(); ++i)
        EXPECT_LT(std::strcmp(h.GetName(i - 1).GetPtr(), h.GetName(i).GetPtr()), 0);
}

TEST_F(HeaderTest, NumbersAndKnownOnly)
{
    struct Case
    {
        const char* text;
        bool knownOnly;
        int64 length;
        int64 uncompressed;
        uint32 count;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", false, 42, 42, 10},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4x2\r\n\r\n", false, 0, 0, 10}, // strict digits
        {"HTTP/1.1 200 OK\r\nContent-Length: -7\r\n\r\n", false, -7, -7, 10},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-T39-UNCOMPRESSED-SIZE: 9\r\nNew: 1\r\n\r\n", true, 5, 9, 10},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nNew: 1\r\n\r\n", false, 5, 5, 11},
    };
    for (const Case& c : cases) {
        HttpEngineHeader h;
        ASSERT_TRUE(h.SetData(c.text, c.knownOnly, true)) << c.text;
        EXPECT_EQ(h.GetContentLength(), c.length) << c.text;
        EXPECT_EQ(h.GetUncompressedSize(), c.uncompressed) << c.text;
        EXPECT_EQ(h.GetCount(), c.count) << c.text;
    }
}

TEST_F(HeaderTest, RefusesTextWithoutTerminatorOrPrefix)
{
    for (const char* text : {"HTTP/1.1 200 OK\r\nA: b\r\n", "XTTP/1.1 200 OK\r\n\r\n", "", "HTT"}) {
        HttpEngineHeader h;
        EXPECT_FALSE(h.SetData(text, false, true)) << text;
        EXPECT_EQ(h.GetStatusCode(), -1);
        EXPECT_EQ(h.GetCount(), 10u);
        EXPECT_STREQ(h.GetValue("CONTENT-LENGTH").GetPtr(), "");
    }
    HttpEngineHeader h;
    h.Clear();
    EXPECT_EQ(h.GetCount(), 10u);
}

TEST_F(HeaderTest, LastBlockOfARedirectChainIsParsedAndOnlyStatusLinesLogged)
{
    HttpEngineHeader h;
    zptest::ClearCapture();
    ASSERT_TRUE(h.SetData("HTTP/1.1 302 Found\r\nLocation: /next?token=secret\r\n\r\n"
                          "HTTP/1.1 200 OK\r\nX-T39-FILENAME: f\r\n\r\n",
                          false, true));
    EXPECT_EQ(h.GetStatusCode(), 200);
    EXPECT_STREQ(h.GetFileName().GetPtr(), "f");
    EXPECT_STREQ(h.GetValue("LOCATION").GetPtr(), "");
    auto lines = zptest::LinesWith("Http redirect header: HTTP/1.1 302 Found");
    EXPECT_EQ(lines.size(), 1u);
    EXPECT_TRUE(zptest::LinesWith("secret").empty()); // header values never reach the log
}

TEST_F(HeaderTest, AppendDataParsesTheGrowingText)
{
    HttpEngineHeader h;
    h.Clear();
    h.AppendData("HTTP/1.1 404 Not Found\r\n");
    EXPECT_EQ(h.GetStatusCode(), -1);
    h.AppendData("A: 1\r\n\r\n");
    EXPECT_EQ(h.GetStatusCode(), 404);
    EXPECT_STREQ(h.GetValue("A").GetPtr(), "1");
}

// --- Chunk container ---

std::string Varint(uint64 v)
{
    std::string s;
    do {
        uint8 b = v & 0x7F;
        v >>= 7;
        s.push_back(static_cast<char>(v ? (b | 0x80) : b));
    } while (v);
    return s;
}

struct VecReader : ILzmaReader
{
    const std::string& data;
    size_t at = 0;
    explicit VecReader(const std::string& d) : data(d) {}
    bool Read(void* buffer, uint64& size) override
    {
        size = std::min<uint64>(size, data.size() - at);
        std::memcpy(buffer, data.data() + at, size);
        at += size;
        return true;
    }
};

struct StrWriter : ILzmaWriter
{
    std::string out;
    uint64 Write(const void* data, uint64 size) override
    {
        out.append(static_cast<const char*>(data), size);
        return size;
    }
};

std::string Lzma(const std::string& data)
{
    VecReader r(data);
    StrWriter w;
    EXPECT_TRUE(LzmaEncodeStream(r, w, data.size(), 5));
    return w.out;
}

std::string Chunk(const std::string& payload, uint32 mode)
{
    std::string p = mode ? Lzma(payload) : payload;
    return "VENUS" + Varint(p.size()) + Varint(mode) + p;
}

// Records chunk events; takes at most `take` bytes of each offer (0: all).
class ChunkObserver : public HttpEngineObserver
{
public:
    explicit ChunkObserver(uint32 take = 0) : m_take(take) {}
    void HttpHeaderReceived(HttpEngineHeader*) override {}
    int32 HttpDataReceived(const uint8* data, uint32 length) override
    {
        m_plain.append(reinterpret_cast<const char*>(data), length);
        return 0;
    }
    void HttpRequestCompleted(int32, const char*) override {}
    void HttpChunkBegin(uint32 length) override { m_events += "B" + std::to_string(length) + ";"; }
    int32 HttpChunkData(const uint8* data, uint32* length) override
    {
        if (m_take && *length > m_take)
            *length = m_take;
        m_data.append(reinterpret_cast<const char*>(data), *length);
        m_events += "D;";
        return 0;
    }
    int32 HttpChunkEnd(const uint8* data, uint32 length) override
    {
        if (data)
            m_data.append(reinterpret_cast<const char*>(data), length);
        m_events += "E" + std::to_string(length) + ";";
        return 0;
    }

    uint32 m_take;
    std::string m_plain;
    std::string m_data;
    std::string m_events;
};

void SendHeader(HttpEngineObserver& o, const char* encoding)
{
    HttpEngineHeader h;
    std::string text = std::string("HTTP/1.1 200 OK\r\nX-T39-ENCODING: ") + encoding + "\r\n\r\n";
    h.SetData(text.c_str(), false, true);
    o.DispatchHeader(h);
}

int32 Feed(HttpEngineObserver& o, const std::string& body, size_t cut)
{
    int32 r = o.DispatchData(reinterpret_cast<const uint8*>(body.data()), uint32(cut));
    if (r != 0 || cut == body.size())
        return r;
    return o.DispatchData(reinterpret_cast<const uint8*>(body.data() + cut), uint32(body.size() - cut));
}

class ContainerTest : public zptest::PlatformTest
{
};

TEST_F(ContainerTest, SplitAtEveryByteGivesTheSameChunks)
{
    const std::string a = PatternBytes(300), b = PatternBytes(5000, 7), c = PatternBytes(70);
    const std::string body = Chunk(a, 0) + Chunk(b, 1) + Chunk(c, 0);
    for (size_t cut = 1; cut <= body.size(); ++cut) {
        ChunkObserver o;
        SendHeader(o, "Chunked");
        ASSERT_EQ(Feed(o, body, cut), 0) << cut;
        ASSERT_EQ(o.m_data, a + b + c) << cut;
        ASSERT_TRUE(o.m_plain.empty());
        HttpCompletion done;
        o.DispatchCompletion(&done, 0, nullptr);
    }
}

TEST_F(ContainerTest, PartialTakerSeesTheRestAgainAndAtTheEnd)
{
    const std::string a = PatternBytes(1000);
    const std::string body = Chunk(a, 0) + Chunk(PatternBytes(3000, 3), 1);
    for (size_t cut : {size_t(1), size_t(9), size_t(500), body.size()}) {
        ChunkObserver o(64);
        SendHeader(o, "Chunked");
        ASSERT_EQ(Feed(o, body, cut), 0);
        EXPECT_EQ(o.m_data, a + PatternBytes(3000, 3)) << cut;
    }
}

TEST_F(ContainerTest, EmptyStoredChunkAndFourByteStart)
{
    const std::string body = Chunk("", 0) + Chunk("xy", 0);
    ChunkObserver o;
    SendHeader(o, "Chunked");
    EXPECT_EQ(o.DispatchData(reinterpret_cast<const uint8*>(body.data()), 4), 0);
    EXPECT_EQ(o.m_events, ""); // 4 bytes of magic: nothing yet
    EXPECT_EQ(o.DispatchData(reinterpret_cast<const uint8*>(body.data() + 4), 3), 0);
    EXPECT_EQ(o.m_events, "B0;"); // the header ended the piece: data and end wait
    EXPECT_EQ(o.DispatchData(reinterpret_cast<const uint8*>(body.data() + 7), uint32(body.size() - 7)), 0);
    EXPECT_EQ(o.m_events, "B0;D;E0;B2;D;E0;");
    EXPECT_EQ(o.m_data, "xy");
}

TEST_F(ContainerTest, EncodingMustBeExactlyChunked)
{
    const std::string body = Chunk("abc", 0);
    struct Case
    {
        const char* encoding;
        bool container;
    } cases[] = {{"Chunked", true}, {"chunked", false}, {"Chunked2", false}, {"", false}};
    for (const Case& c : cases) {
        ChunkObserver o;
        SendHeader(o, c.encoding);
        ASSERT_EQ(Feed(o, body, body.size()), 0);
        EXPECT_EQ(o.m_data == "abc", c.container) << c.encoding;
        EXPECT_EQ(o.m_plain == body, !c.container) << c.encoding;
    }
}

TEST_F(ContainerTest, DamagedContainersAreRefused)
{
    const std::string longVarint = std::string("VENUS") + std::string(11, '\xFF') + "\x01";
    for (const std::string& body : {std::string("VENUX") + Varint(1) + Varint(0) + "a", longVarint}) {
        ChunkObserver o;
        SendHeader(o, "Chunked");
        EXPECT_EQ(Feed(o, body, body.size()), -21);
    }
}

TEST_F(ContainerTest, CompletionResetsTheContainer)
{
    ChunkObserver o;
    SendHeader(o, "Chunked");
    std::string part = "VEN";
    EXPECT_EQ(o.DispatchData(reinterpret_cast<const uint8*>(part.data()), 3), 0);
    HttpCompletion done{1, 1};
    o.DispatchCompletion(&done, -3, nullptr);
    EXPECT_EQ(done.notify, 0);
    EXPECT_EQ(done.retry, 0);
    // Without the header the next request's body is plain.
    EXPECT_EQ(o.DispatchData(reinterpret_cast<const uint8*>(part.data()), 3), 0);
    EXPECT_EQ(o.m_plain, "VEN");
}

} // namespace
