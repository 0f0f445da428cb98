// The HTTP engine against the loopback HTTPS server: success with headers and statistics, trust,
// transport failures, time-outs, cancels, ranges, bodies, redirects and the trace report.

#include "NetTestSupport.h"

#include "Platform/IO/FileStream.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Internet/HttpEngine.h"

#include <fstream>
#include <thread>

using namespace zp;
namespace fs = std::filesystem;
using zptest::Loopback;
using zptest::PatternBytes;
using zptest::RecordingObserver;

namespace {

class EngineTest : public zptest::NetTest
{
protected:
    void SetUp() override { StartPlatform(true); }

    // Runs one GET to completion on a fresh engine.
    int32 Get(const std::string& url, RecordingObserver& o, uint64 resume = 0)
    {
        HttpEngine engine;
        EXPECT_EQ(engine.Request(url.c_str(), &o, resume), 0);
        EXPECT_TRUE(o.Wait());
        return o.m_code;
    }
};

TEST_F(EngineTest, SuccessDeliversHeadersBodyAndStatistics)
{
    RecordingObserver o;
    EXPECT_EQ(Get(Loopback().Url("/headers?x=1"), o), 0);
    EXPECT_EQ(o.m_status.load(), 200);
    EXPECT_EQ(o.m_headerStatus, 200);
    EXPECT_EQ(o.m_headerCount, 1);
    EXPECT_EQ(o.Body(), "ok");
    EXPECT_TRUE(o.HasHeader("X-QV-ELAP_MS=12"));
    EXPECT_TRUE(o.HasHeader("X-T39-SESSION=s-1"));
    EXPECT_TRUE(o.HasHeader("X-T39-LOWER=low")); // sent in lower case, stored upper-cased
    EXPECT_EQ(o.m_statistics, 1);
    EXPECT_EQ(o.m_statisticsResult, 0);
    EXPECT_GT(o.m_received, 2);
    EXPECT_GT(o.m_tlsBytes, 0u);
    EXPECT_EQ(o.m_completions, 1);
    EXPECT_EQ(zptest::LinesWith("Successfully imported 6 PEMs").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Read certs from").size(), 1u);
    EXPECT_TRUE(zptest::LinesWith("x=1").empty()); // no query string in any log line
    EXPECT_EQ(zptest::LinesWith("Headers received: X-QV-UP-ELAP_MS:34 X-QV-ELAP_MS:12").size(), 1u);
    EXPECT_TRUE(zptest::LinesWith("s-1").empty()); // nor a header value
    EXPECT_EQ(m_host.m_certificatesSetUp.load(), 1);
}

TEST_F(EngineTest, TransportOutcomes)
{
    const auto& lb = Loopback();
    struct Case
    {
        std::string url;
        int32 code;
        const char* body;
    } cases[] = {
        {lb.Url("/bytes/10"), 0, nullptr},
        {"https://127.0.0.1:" + std::to_string(lb.unknown) + "/bytes/10", -1, nullptr}, // unknown CA
        {"https://127.0.0.1:" + std::to_string(lb.plain) + "/bytes/10", -42, nullptr},   // no TLS
        {"https://127.0.0.1:" + std::to_string(zptest::ClosedPort()) + "/", -24, nullptr},
        {lb.Url("/redirect/10"), 0, "done"},
        {lb.Url("/redirect/11"), -1, nullptr}, // more than 10 redirects
        {lb.Url("/to-http"), -1, nullptr},     // https to http is not followed
        {lb.Url("/close"), -27, nullptr},
        {"file:///etc/hostname", -1, nullptr},
        {"<a.pem,b.pem>" + lb.Url("/bytes/1"), -15, nullptr}, // not allowed for this request
    };
    for (const Case& c : cases) {
        RecordingObserver o;
        EXPECT_EQ(Get(c.url, o), c.code) << c.url;
        if (c.body) {
            EXPECT_EQ(o.Body(), c.body) << c.url;
        }
        if (c.code == 0) {
            EXPECT_EQ(o.m_status.load(), 200) << c.url;
        }
        EXPECT_EQ(o.m_completions, 1) << c.url;
        EXPECT_EQ(o.m_statistics, 1) << c.url;
    }
}

TEST_F(EngineTest, ClientCertificateFormNeedsTheCallersWordAndAWellFormedPrefix)
{
    for (const char* prefix : {"<ab>", "<a>b,", "<a,b"}) {
        HttpEngine engine;
        engine.SetClientCertificateAllowed(true);
        RecordingObserver o;
        std::string url = prefix + Loopback().Url("/bytes/1");
        ASSERT_EQ(engine.Request(url.c_str(), &o, 0), 0);
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, -15) << prefix;
    }
}

TEST_F(EngineTest, ClientCertificateIsSentWhenTheCallerAllowsIt)
{
    const auto& lb = Loopback();
    const std::string url = "https://127.0.0.1:" + std::to_string(lb.mtls) + "/bytes/3";
    const std::string withCert = "<" + lb.clientCert + "," + lb.clientKey + ">" + url;
    struct Case
    {
        std::string url;
        bool allowed;
        bool success;
    } cases[] = {{withCert, true, true}, {withCert, false, false}, {url, true, false}};
    for (const Case& c : cases) {
        HttpEngine engine;
        engine.SetClientCertificateAllowed(c.allowed);
        RecordingObserver o;
        ASSERT_EQ(engine.Request(c.url.c_str(), &o, 0), 0);
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code == 0, c.success) << c.url << " " << o.m_code;
        if (c.success) {
            EXPECT_EQ(o.Body(), PatternBytes(3));
        }
    }
}

TEST_F(EngineTest, PlainHttpAnswerNeverDowngradesHttps)
{
    m_host.m_plainHttp = true;
    RecordingObserver o;
    EXPECT_EQ(Get(Loopback().Url("/bytes/5"), o), 0);
    EXPECT_EQ(o.Body(), PatternBytes(5));
}

TEST_F(EngineTest, RangeResumesFromTheOffset)
{
    RecordingObserver o;
    EXPECT_EQ(Get(Loopback().Url("/bytes/1000"), o, 600), 0);
    EXPECT_EQ(o.m_status.load(), 206);
    EXPECT_EQ(o.Body(), PatternBytes(400, 600));
}

TEST_F(EngineTest, EmptyBodyStillDeliversTheHeader)
{
    RecordingObserver o;
    EXPECT_EQ(Get(Loopback().Url("/empty"), o), 0);
    EXPECT_EQ(o.m_headerCount, 1);
    EXPECT_TRUE(o.HasHeader("X-T39-SESSION=empty"));
    EXPECT_EQ(o.Body(), "");
}

TEST_F(EngineTest, PostFromMemoryStream)
{
    auto body = make_shared<BinMem>();
    body->Write("hello=world", 11);
    HttpEngine engine;
    RecordingObserver o;
    ASSERT_EQ(engine.Request(Loopback().Url("/echo").c_str(), shared_ptr<Stream>(body), &o, 0), 0);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, 0);
    EXPECT_EQ(o.Body(), "hello=world");
    EXPECT_TRUE(o.HasHeader("X-ECHO-CONTENT-TYPE=application/x-www-form-urlencoded"));
}

TEST_F(EngineTest, PostFromReadCallback)
{
    const std::string data = PatternBytes(200000, 3);
    fs::path file = m_root / "body.bin";
    std::ofstream(file, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    StringW path(file.string().c_str());
    auto body = make_shared<BinFile>(path.GetPtr(), int32(FileRead));
    ASSERT_TRUE(body->IsOpen());
    HttpEngine engine;
    RecordingObserver o;
    ASSERT_EQ(engine.Request(Loopback().Url("/echo").c_str(), shared_ptr<Stream>(body), &o, 0), 0);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, 0);
    EXPECT_EQ(o.Body(), data);
    EXPECT_GE(o.m_sent, int64(data.size()));
}

TEST_F(EngineTest, MultipartForm)
{
    auto parts = make_shared<HttpMultipartParts>();
    HttpMultipartPart text;
    text.m_name = "field";
    text.m_data = make_shared<BinMem>();
    text.m_data->Write("value-1", 7);
    HttpMultipartPart file;
    file.m_name = "file";
    file.m_contentType = "text/plain";
    file.m_headers.push_back(StringA("X-Part: 2"));
    file.m_data = make_shared<BinMem>();
    file.m_data->Write("file-body", 9);
    parts->push_back(text);
    parts->push_back(file);
    HttpEngine engine;
    RecordingObserver o;
    ASSERT_EQ(engine.Request(Loopback().Url("/echo").c_str(), parts, &o), 0);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, 0);
    std::string echo = o.Body();
    EXPECT_NE(echo.find("name=\"field\""), std::string::npos);
    EXPECT_NE(echo.find("value-1"), std::string::npos);
    EXPECT_NE(echo.find("Content-Type: text/plain"), std::string::npos);
    EXPECT_NE(echo.find("X-Part: 2"), std::string::npos);
    EXPECT_NE(echo.find("file-body"), std::string::npos);
}

TEST_F(EngineTest, RequestHeadersAndMethod)
{
    RecordingObserver o;
    o.m_extraHeaders = {"X-One: 1", "X-Two: two"};
    o.m_method = "PUT";
    EXPECT_EQ(Get(Loopback().Url("/echo-headers"), o), 0);
    std::string sent = o.Body();
    EXPECT_NE(sent.find("Referer: 9C0907E7"), std::string::npos);
    EXPECT_NE(sent.find("X-T39-testing-session: debug"), std::string::npos);
    EXPECT_NE(sent.find("X-One: 1"), std::string::npos);
    EXPECT_NE(sent.find("X-Two: two"), std::string::npos);
    EXPECT_NE(sent.find("t39-lzma-chunked"), std::string::npos);
}

TEST_F(EngineTest, ChunkContainerOverTheNetwork)
{
    RecordingObserver o;
    EXPECT_EQ(Get(Loopback().Url("/chunked?parts=s100,z5000,s0"), o), 0);
    EXPECT_EQ(o.m_chunkData, PatternBytes(100) + PatternBytes(5000, 7));
    EXPECT_EQ(o.Body(), "");
}

TEST_F(EngineTest, IdleAndTotalTimeouts)
{
    struct Case
    {
        std::string path;
        int32 transfer;
        bool total;
    } cases[] = {
        {"/silent?after=byte", 1, false}, // silent after the first body byte
        {"/trickle?n=40&ms=100", 0, true},  // busy, but longer than a second in total
    };
    for (const Case& c : cases) {
        HttpEngine engine;
        engine.SetConnectTimeout(0);
        engine.SetTransferTimeout(c.transfer);
        engine.SetTotalTimeLimit(c.total);
        RecordingObserver o;
        auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(engine.Request(Loopback().Url(c.path).c_str(), &o, 0), 0);
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, -29) << c.path;
        auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, std::chrono::milliseconds(900)) << c.path;
        EXPECT_LT(took, std::chrono::seconds(10)) << c.path;
        EXPECT_GE(zptest::LinesWith("Operation timeout").size(), 1u);
    }
}

TEST_F(EngineTest, CancelWithAndWithoutWait)
{
    for (bool wait : {false, true}) {
        HttpEngine engine;
        RecordingObserver o;
        ASSERT_EQ(engine.Request(Loopback().Url("/silent?after=byte").c_str(), &o, 0), 0);
        ASSERT_TRUE(o.WaitHeader());
        EXPECT_TRUE(engine.IsBusy());
        RecordingObserver second;
        EXPECT_EQ(engine.Request(Loopback().Url("/bytes/1").c_str(), &second, 0), -10);
        engine.Cancel(wait, -3);
        if (wait) {
            EXPECT_TRUE(o.Done()); // the completion was delivered before Cancel returned
            EXPECT_FALSE(engine.IsBusy());
        }
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, -3);
        EXPECT_EQ(o.m_completions, 1);
    }
}

TEST_F(EngineTest, CancelWithWaitFromTheWorkerThreadReturns)
{
    HttpEngine engine;
    RecordingObserver o;
    o.m_onHeader = [&engine] { engine.Cancel(true, -3); };
    ASSERT_EQ(engine.Request(Loopback().Url("/silent?after=byte").c_str(), &o, 0), 0);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, -3);
}

TEST_F(EngineTest, NegativeDataAnswerBecomesTheResult)
{
    RecordingObserver o;
    o.m_onData = [] { return int32(-6); };
    EXPECT_EQ(Get(Loopback().Url("/bytes/100000"), o), -6);
}

TEST_F(EngineTest, TraceReportHoldsKindsAndSizesOnly)
{
    RecordingObserver o;
    o.m_trace = true;
    std::string url = "https://127.0.0.1:" + std::to_string(Loopback().plain) + "/secret-path?q=1";
    EXPECT_EQ(Get(url, o), -42);
    auto reports = m_host.Reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].rfind("CURL (ip ", 0), 0u);
    EXPECT_NE(reports[0].find("[CURL_STATUS]: 35"), std::string::npos);
    EXPECT_NE(reports[0].find("[CURL_NETWORK]: Unknown"), std::string::npos);
    EXPECT_EQ(reports[0].find("secret-path"), std::string::npos);
    EXPECT_TRUE(zptest::LinesWith("q=1").empty()); // logs show no query string
}

TEST_F(EngineTest, EngineCanBeReusedAndKeepsItsConnection)
{
    HttpEngine engine;
    for (int i = 0; i < 3; ++i) {
        RecordingObserver o;
        // The engine turns idle right after the completion entry returns.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (engine.IsBusy() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_EQ(engine.Request(Loopback().Url("/bytes/3").c_str(), &o, 0), 0);
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, 0);
    }
    EXPECT_EQ(zptest::LinesWith("Curl init new session done").size(), 1u);
}

class UntrustedEngineTest : public zptest::NetTest
{
protected:
    void SetUp() override { StartPlatform(false); }
};

TEST_F(UntrustedEngineTest, BuiltInRootsOnlyRefuseTheTestCa)
{
    // Another file beside the bundle that is not "*.pem" is not read.
    std::ofstream(m_root / "Data/Res/cacerts/bundle.pem") << "no certificate here\n";
    fs::copy_file(Loopback().ca, m_root / "Data/Res/cacerts/extra.crt");
    HttpEngine engine;
    RecordingObserver o;
    ASSERT_EQ(engine.Request(Loopback().Url("/bytes/1").c_str(), &o, 0), 0);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, -1);
    EXPECT_EQ(zptest::LinesWith("Successfully imported 5 PEMs").size(), 1u);
}

} // namespace

namespace {

int StatsField(const char* field, const std::string& server = Loopback().Url(""))
{
    RecordingObserver o;
    HttpEngine engine;
    engine.Request((server + "/stats").c_str(), &o, 0);
    o.Wait();
    std::string body = o.Body();
    size_t at = body.find(std::string("\"") + field + "\": ");
    return at == std::string::npos ? -1 : std::atoi(body.c_str() + at + std::strlen(field) + 4);
}

TEST_F(EngineTest, SecondEngineResumesTheSharedTlsSession)
{
    int resumedBefore = StatsField("resumed");
    // The share lives while an engine holds it: the first engine stays while the others run.
    HttpEngine first;
    RecordingObserver o1;
    ASSERT_EQ(first.Request(Loopback().Url("/bytes/10").c_str(), &o1, 0), 0);
    ASSERT_TRUE(o1.Wait());
    EXPECT_EQ(o1.m_code, 0);
    HttpEngine second;
    RecordingObserver o2;
    ASSERT_EQ(second.Request(Loopback().Url("/bytes/10").c_str(), &o2, 0), 0);
    ASSERT_TRUE(o2.Wait());
    EXPECT_EQ(o2.m_code, 0);
    // The second engine and the engine of the /stats look-up resumed the first one's session.
    EXPECT_GE(StatsField("resumed") - resumedBefore, 2);
}

TEST_F(EngineTest, HttpProxyTunnelsAndTlsIsStillVerified)
{
    const std::string plain = "http://127.0.0.1:" + std::to_string(Loopback().plain);
    int before = StatsField("connects", plain);
    m_host.m_proxyPort = Loopback().plain;
    struct Case
    {
        std::string url;
        int32 code;
    } cases[] = {
        {Loopback().Url("/bytes/9"), 0},
        {"https://127.0.0.1:" + std::to_string(Loopback().unknown) + "/bytes/9", -1}, // unknown CA
    };
    for (const Case& c : cases) {
        RecordingObserver o;
        EXPECT_EQ(Get(c.url, o), c.code) << c.url;
    }
    m_host.m_proxyPort = 0;
    EXPECT_EQ(StatsField("connects", plain) - before, 2);
}

} // namespace
