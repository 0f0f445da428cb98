// The online services controller against the loopback HTTPS server: the services-list request
// and its timing, ETag and 304, the attempt machine with the fallback endpoint and the proxy
// tunnel, the request monitor's status mapping, Retry-After, rotation to another server, a
// network failure, the endpoints of the settings store. The test thread is the main thread; the
// poster's clock is fake, so nothing sleeps.

#include "ControllerTestSupport.h"
#include "PbWriter.h"

#include "Engine/ApiImpl/SettingsServiceImpl.h"
#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/Sdk/Online/SdkHttpFrame.h"

#include "Platform/Internet/HTTPConnectionPool.h"

#include "DBReader/MapDBReader.h"

#include <filesystem>

using namespace tevImpl;
using namespace online_test;
using zptest::Loopback;

namespace {

constexpr uint32_t KChannelRelease = 0x00100010; // channel 0x10, build 1
constexpr uint32_t KNoChannel = 0x00FFFFF0;      // channel 0xFF

class RecordingOwner : public IOnlineServiceRestrictionStateListener
{
public:
    void OnlineServiceStateChanged(int32_t service, bool usable) override
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Changes.emplace_back(service, usable);
    }
    std::mutex m_Mutex;
    std::vector<std::pair<int32_t, bool>> m_Changes;
};

// The transfers' proxy comes from the controller, as the SDK's host callbacks answer it.
class ControllerHost : public zptest::NetHost
{
public:
    zp::int32 GetProxy(zp::StringA& address, zp::int32& port) override
    {
        COnlineServicesController* c = m_Controller.load();
        const zp::int32 kind = c ? c->GetProxy(address, port) : 0;
        if (kind == 2)
            ++m_HttpProxyAnswers;
        return kind;
    }
    std::atomic<COnlineServicesController*> m_Controller{nullptr};
    std::atomic<int> m_HttpProxyAnswers{0};
};

std::string List(uint32_t service, const std::vector<std::string>& urls)
{
    Pb entry;
    entry.U(1, service);
    for (const std::string& url : urls)
        entry.M(2, Pb().B(1, url));
    return Pb().M(2, entry).Group();
}

std::string Https(int port, const std::string& path = "")
{
    return "https://127.0.0.1:" + std::to_string(port) + path;
}

class ControllerTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        zp::Platform::SetAppVariant(KChannelRelease);
        ASSERT_TRUE(Loopback().ok);
        m_root = zptest::fs::temp_directory_path() /
                 ("tarvune-ctrl-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter++));
        zptest::fs::create_directories(m_root / "Data/Res/cacerts");
        zptest::fs::copy_file(Loopback().ca, m_root / "Data/Res/cacerts/bundle.pem");
        ASSERT_TRUE(zp::Platform::Init(false));
        zptest::InstallCapture();
        zp::Platform::SetExternalFunctions(&m_Host);
        zp::StringW root((m_root.string() + "/").c_str());
        ASSERT_TRUE(zp::System::SetPaths(root.GetPtr(), true, nullptr, false));
        m_started = true;
        Pool()->RegisterGroup(http::KSearchRequestGroup);
        m_Path = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        m_Host.m_Controller.store(nullptr);
        m_Controller.reset();
        zptest::NetTest::TearDown();
    }
    static zp::HTTPConnectionPool* Pool() { return zp::Platform::GetHttpPool(); }

    void Make(const TServicesListEndpoints& endpoints)
    {
        m_Controller = COnlineServicesController::Create(&m_Owner, endpoints, &m_Poster);
        ASSERT_TRUE(m_Controller);
        m_Controller->SetOffboardListener(&m_Offboard);
        m_Host.m_Controller.store(m_Controller.get());
    }
    TServicesListEndpoints Production(const std::string& endpoint)
    {
        TServicesListEndpoints e;
        e.m_Production = endpoint.c_str();
        return e;
    }
    // Connects with the production endpoint of this test and loads list.
    void Connect(const std::string& list)
    {
        Script(m_Path + "/services_list", {Reply{200, {}, list}});
        Make(Production(Loopback().Prefix() + m_Path));
        m_Controller->SetAllowConnection(true);
        ASSERT_TRUE(m_Poster.WaitAndRun());
        ASSERT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    }
    // A request of group through the pool; its completion code.
    int32_t Send(const std::string& url, uint32_t group, zptest::RecordingObserver& o)
    {
        if (!Pool()->DoRequest(zp::StringA(url.c_str()), zp::HttpObserverRef(&o), group, nullptr,
                               false, nullptr, 0, 0, false))
            return 1;
        return o.Wait() ? o.m_code : 2;
    }
    std::string Url(TServicesIDs service)
    {
        const TUrlPtr url = m_Controller->GetRegistry().GetServiceURL(service, false);
        return url ? url->GetPtr() : "<none>";
    }

    ControllerHost m_Host;
    RecordingProvider m_Provider; // outlives the controller
    FakePoster m_Poster;
    RecordingOwner m_Owner;
    RecordingOffboard m_Offboard;
    zp::shared_ptr<COnlineServicesController> m_Controller;
    std::string m_Path;
};

TEST_F(ControllerTest, WithoutAChannelTheListIsAskedFor500MsAfterThePermission)
{
    zp::Platform::SetAppVariant(KNoChannel);
    const std::string service6 = Https(Loopback().tls, m_Path + "/s6");
    Script(m_Path + "/services_list", {Reply{200, {{"ETag", "v1"}}, List(6, {service6})}});
    TServicesListEndpoints e;
    e.m_Alternate = (Loopback().Prefix() + m_Path).c_str();
    Make(e);
    EXPECT_EQ(1, m_Controller->GetNetworkType()); // mobile until the first report
    EXPECT_FALSE(m_Controller->IsOnline());

    m_Controller->SetAllowConnection(true);
    EXPECT_EQ(0, m_Controller->GetNetworkType()); // no provider: direct, as on WI-FI
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    EXPECT_EQ(std::vector<int64_t>{500}, m_Poster.Pending());
    m_Poster.Advance(499);
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    m_Poster.Advance(1);
    EXPECT_EQ(COnlineServicesController::Requesting, m_Controller->GetState());
    ASSERT_TRUE(m_Poster.WaitAndRun()); // the list processing

    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    const std::vector<LoggedRequest> sent = RequestsTo(m_Path + "/services_list");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(std::string("\x03\x08\xff\xff\xff\xff\x0f\x04", 8), sent[0].body);
    EXPECT_NE(std::string::npos, sent[0].headers.find("if-none-match: \"0\"\n")) << sent[0].headers;
    EXPECT_EQ(service6, Url(6));
    EXPECT_EQ(std::vector<bool>{true}, m_Offboard.Connection());
    int32_t error = 0;
    EXPECT_TRUE(m_Controller->GetRegistry().CheckService(6, &error));
    EXPECT_FALSE(m_Controller->GetRegistry().CheckService(7, &error)); // map data expired
    EXPECT_EQ(-14, error);
}

TEST_F(ControllerTest, EtagIsSentBackAndA304KeepsTheList)
{
    const std::string service6 = Https(Loopback().tls, "/a");
    Script(m_Path + "/services_list",
           {Reply{200, {{"ETag", "v1"}}, List(6, {service6})}, Reply{304, {{"ETag", "v1"}}, ""}});
    Make(Production(Loopback().Prefix() + m_Path));
    m_Controller->SetAllowConnection(true); // channel 0x10: at once
    ASSERT_TRUE(m_Poster.WaitAndRun());
    ASSERT_EQ(COnlineServicesController::Connected, m_Controller->GetState());

    EXPECT_TRUE(m_Controller->RequestServicesUpdate(5));
    EXPECT_EQ(1u << 5, m_Controller->GetRequestedContentTypes());
    EXPECT_EQ(COnlineServicesController::Requesting, m_Controller->GetState());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    EXPECT_EQ(service6, Url(6));
    EXPECT_EQ(0u, m_Controller->GetRequestedContentTypes());

    const std::vector<LoggedRequest> sent = RequestsTo(m_Path + "/services_list");
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(std::string("\x03\x08\x81\x80\x40\x04", 6), sent[0].body); // channel << 16 | build
    EXPECT_NE(std::string::npos, sent[1].headers.find("if-none-match: \"v1\"\n"))
        << sent[1].headers;
}

TEST_F(ControllerTest, RequestMonitorMapsStatusesOfEveryClient)
{
    Make(TServicesListEndpoints());
    Pool()->RegisterGroup(0x22000000); // an outside service (34)
    struct Case
    {
        uint32_t group;
        int status;
        bool timing;
        int32_t code;
    };
    const Case cases[] = {
        {http::KSearchRequestGroup, 403, true, -15},
        {http::KSearchRequestGroup, 403, false, -7},
        {http::KSearchRequestGroup, 429, false, -38},
        {http::KSearchRequestGroup, 503, false, -24},
        {http::KSearchRequestGroup, 404, false, 0}, // the client's own mapping decides
        {0x22000000, 403, false, 0},                // outside services are never mapped
        {0, 503, false, 0},                         // nor requests without a service
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = m_Path + "/" + std::to_string(i++);
        Reply reply{c.status, {}, "x"};
        if (c.timing)
            reply.headers.push_back({"X-QV-ELAP_MS", "5"});
        Script(path, {reply});
        zptest::RecordingObserver o;
        EXPECT_EQ(c.code, Send(Https(Loopback().tls, path), c.group, o)) << c.status;
    }
}

TEST_F(ControllerTest, RetryAfterSetsTheBusyFlagForItsDelay)
{
    Make(TServicesListEndpoints());
    struct Case
    {
        const char* retryAfter; // null: no header
        int64_t delayMs;        // 0: no busy flag
    };
    const Case cases[] = {
        {"2.5", 2500}, {"1", 1000},           {nullptr, 0}, {"0.0004", 0},
        {"soon", 0},   {"99999999", 3600000}, // a server cannot make us wait for more than an hour
    };
    int i = 0;
    for (const Case& c : cases) {
        const std::string path = m_Path + "/" + std::to_string(i++);
        Reply reply{429, {}, "busy"};
        if (c.retryAfter)
            reply.headers.push_back({"Retry-After", c.retryAfter});
        Script(path, {reply});
        zptest::RecordingObserver o;
        ASSERT_EQ(-38, Send(Https(Loopback().tls, path), http::KSearchRequestGroup, o));
        if (c.delayMs == 0) {
            EXPECT_TRUE(m_Poster.Pending().empty()) << c.retryAfter;
            continue;
        }
        EXPECT_EQ((std::vector<int64_t>{0, c.delayMs}), m_Poster.Pending());
        m_Poster.RunDue();
        EXPECT_TRUE(m_Controller->GetRegistry().GetServiceRestrictions(6) & KRestrictBusy);
        m_Poster.Advance(c.delayMs - 1);
        EXPECT_TRUE(m_Controller->GetRegistry().GetServiceRestrictions(6) & KRestrictBusy);
        m_Poster.Advance(1);
        EXPECT_FALSE(m_Controller->GetRegistry().GetServiceRestrictions(6) & KRestrictBusy);
    }
}

TEST_F(ControllerTest, ConnectionFailureRotatesToAnotherServerAndResends)
{
    const std::string closed = Https(zptest::ClosedPort());
    const std::string good = Https(Loopback().tls, m_Path);
    Script(m_Path + "/services_list", {Reply{200, {}, List(6, {closed, good})}});
    Make(Production(Loopback().Prefix() + m_Path));
    m_Controller->SetNetworkProvider(&m_Provider);
    EXPECT_EQ(static_cast<tev::INetworkListener*>(m_Controller.get()),
              m_Provider.m_Listener.load());
    EXPECT_EQ("loopback", std::string(m_Controller->GetNetworkProviderInfo().GetPtr()));
    m_Controller->SetAllowConnection(true);
    EXPECT_EQ(1, m_Provider.m_Connects.load());
    EXPECT_EQ(COnlineServicesController::Disconnected, m_Controller->GetState());
    m_Controller->onConnectFinished(0, 1, tev::TProxySettings(), tev::TProxySettings());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    ASSERT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    EXPECT_EQ(1, m_Controller->GetNetworkType());

    // A client sends to the server the registry chose for it: reload the list until that is
    // the closed one (each list starts without a choice).
    for (int i = 0; i < 40 && Url(6) != closed; ++i) {
        ASSERT_TRUE(m_Controller->RequestServicesUpdate(0));
        ASSERT_TRUE(m_Poster.WaitAndRun());
    }
    ASSERT_EQ(closed, Url(6));

    Script(m_Path + "/query", {Reply{200, {}, "moved"}});
    zptest::RecordingObserver o;
    EXPECT_EQ(0, Send(closed + "/query", http::KSearchRequestGroup, o));
    EXPECT_EQ("moved", o.Body());
    EXPECT_EQ(1u, RequestsTo(m_Path + "/query").size());
    EXPECT_EQ(good, Url(6));
    EXPECT_EQ(std::vector<std::string>{closed}, m_Provider.FailedUrls());
    m_Controller->SetNetworkProvider(tev::Listener<tev::INetworkProvider>());
    EXPECT_EQ(nullptr, m_Provider.m_Listener.load());
}

TEST_F(ControllerTest, NetworkFailureCancelsEveryRequestAndRestrictsEveryService)
{
    Script(m_Path + "/services_list", {Reply{200, {}, List(6, {Https(Loopback().tls)})}});
    Make(Production(Loopback().Prefix() + m_Path));
    m_Controller->SetNetworkProvider(&m_Provider);
    m_Controller->SetAllowConnection(true);
    m_Controller->onConnectFinished(0, 0, tev::TProxySettings(), tev::TProxySettings());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    ASSERT_EQ(COnlineServicesController::Connected, m_Controller->GetState());

    zptest::RecordingObserver o;
    ASSERT_TRUE(Pool()->DoRequest(zp::StringA(Loopback().Url("/silent").c_str()),
                                  zp::HttpObserverRef(&o), http::KSearchRequestGroup, nullptr,
                                  false, nullptr, 0, 0, false));
    m_Controller->onNetworkFailed(-23);
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(-3, o.m_code);
    EXPECT_EQ(COnlineServicesController::Disconnected, m_Controller->GetState());
    EXPECT_EQ((std::vector<bool>{true, false}), m_Offboard.Connection());
    EXPECT_EQ(1, m_Provider.m_Failures.load());
    for (TServicesIDs s : {1, 6, 7, 22, 31}) {
        int32_t error = 0;
        EXPECT_FALSE(m_Controller->GetRegistry().CheckService(s, &error)) << s;
        EXPECT_EQ(-25, error) << s;
    }
    EXPECT_FALSE(m_Controller->RequestServicesUpdate(3));
    EXPECT_EQ(0u, m_Controller->GetRequestedContentTypes());
    EXPECT_EQ(nullptr, m_Controller->GetRegistry().GetServiceURL(6, false).get());
}

TEST_F(ControllerTest, AttemptMachineTable)
{
    struct Case
    {
        int32_t attempt, code;
        bool fallback;
        uint32_t channel;
        bool proxy;
        int32_t next, delay;
    };
    const Case cases[] = {
        {0, -42, true, 0x10, true, 1, 0},     {0, -24, true, 0x10, true, 1, 0},
        {1, -42, true, 0x10, true, 3, 0},     {1, -1, true, 0x10, true, 3, 0},
        {1, -24, true, 0x10, true, 2, 5000},  {1, -42, false, 0x10, true, 2, 5000},
        {2, -42, true, 0x10, true, 2, 5000},  {3, -42, true, 0x10, true, 4, 0},
        {4, -42, true, 0x10, true, 5, 0},     {4, -42, true, 0xFF, true, 2, 5000},
        {4, -42, true, 0x10, false, 2, 5000}, // no HTTP proxy to tunnel through: skipped
        {5, -42, true, 0x10, true, 6, 0},     {6, -42, true, 0x10, true, 2, 5000},
        {3, -29, true, 0x10, true, 0, 5000},  {5, -15, true, 0x10, true, 0, 5000},
    };
    for (const Case& c : cases) {
        int32_t delay = -1;
        EXPECT_EQ(c.next, COnlineServicesController::NextAttemptState(c.attempt, c.code, c.fallback,
                                                                      c.channel, c.proxy, delay))
            << c.attempt << " " << c.code;
        EXPECT_EQ(c.delay, delay) << c.attempt << " " << c.code;
    }
}

TEST_F(ControllerTest, TlsFailuresMoveToTheFallbackEndpoint)
{
    const std::string endpointHost = "127.0.0.1:" + std::to_string(Loopback().unknown);
    const std::string relayed = m_Path + "/fb/" + endpointHost + "/services_list";
    Script(relayed, {Reply{200, {}, List(6, {"https://s6.example/api"})}});
    TServicesListEndpoints e = Production("https://" + endpointHost);
    e.m_Fallback = (Loopback().Prefix() + m_Path + "/fb/").c_str();
    Make(e);
    m_Controller->SetAllowConnection(true);
    for (int32_t attempt : {1, 3}) {
        ASSERT_TRUE(m_Poster.WaitPending());
        EXPECT_EQ(std::vector<int64_t>{0}, m_Poster.Pending());
        EXPECT_EQ(attempt, m_Controller->GetAttemptState());
        m_Poster.RunDue();
    }
    ASSERT_TRUE(m_Poster.WaitAndRun());
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    EXPECT_EQ(1u, RequestsTo(relayed).size());
    // The list's servers are reached through the relay too; their key keeps the real host.
    const std::string viaRelay = Loopback().Prefix() + m_Path + "/fb/s6.example";
    EXPECT_EQ(viaRelay, Url(6));
    zp::StringA key;
    m_Controller->GetServerKey(key, (viaRelay + "/x?q=1").c_str());
    EXPECT_EQ(viaRelay, std::string(key.GetPtr()));
}

TEST_F(ControllerTest, ProxyAttemptsTunnelTlsAndNeverFallBackToPlainHttp)
{
    // Every endpoint fails certificate verification; the proxy is the loopback's plain port,
    // which opens CONNECT tunnels. TLS stays verified through the tunnel, so it fails too.
    TServicesListEndpoints e = Production(Https(Loopback().unknown));
    e.m_Fallback = (Https(Loopback().unknown) + "/fb/").c_str();
    Make(e);
    m_Controller->SetNetworkProvider(&m_Provider);
    m_Controller->SetAllowConnection(true);
    tev::TProxySettings httpProxy;
    httpProxy.m_Type = 1;
    httpProxy.m_Host = u"127.0.0.1";
    httpProxy.m_Port = Loopback().plain;
    m_Controller->onConnectFinished(0, 0, tev::TProxySettings(), httpProxy);
    for (int32_t attempt : {1, 3, 4, 5, 6}) {
        ASSERT_TRUE(m_Poster.WaitPending());
        EXPECT_EQ(std::vector<int64_t>{0}, m_Poster.Pending());
        ASSERT_EQ(attempt, m_Controller->GetAttemptState());
        EXPECT_EQ(attempt >= 5, m_Controller->IsUsingHttpProxyAttempt());
        m_Poster.RunDue();
    }
    ASSERT_TRUE(m_Poster.WaitPending());
    EXPECT_EQ(std::vector<int64_t>{5000}, m_Poster.Pending());
    EXPECT_EQ(2, m_Controller->GetAttemptState());
    EXPECT_EQ(2, m_Host.m_HttpProxyAnswers.load()); // the two tunnelled attempts
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    zp::StringA host;
    int32_t port = -1;
    EXPECT_EQ(0, m_Controller->GetProxy(host, port)); // back to the HTTPS record: none
    // A custom list URL must be https too.
    EXPECT_FALSE(m_Controller->SetServicesListURL(
        ("http://127.0.0.1:" + std::to_string(Loopback().plain)).c_str()));
    EXPECT_FALSE(m_Controller->SetServicesListURL("ftp://127.0.0.1/x"));
}

TEST_F(ControllerTest, ErrorRepliesLogHeaderNamesAndSizesOnly)
{
    Script(m_Path + "/services_list", {Reply{500, {{"X-Secret", "hunter2"}}, "secret body"},
                                       Reply{200, {}, List(6, {"http://plain.example"})}});
    Make(Production(Loopback().Prefix() + m_Path));
    m_Controller->SetAllowConnection(true);
    ASSERT_TRUE(m_Poster.WaitPending());
    EXPECT_EQ(std::vector<int64_t>{5000}, m_Poster.Pending()); // an error page is no list
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    bool named = false;
    {
        std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
        for (const zptest::CapturedLine& line : zptest::CapturedLines()) {
            EXPECT_EQ(std::string::npos, line.text.find("hunter2")) << line.text;
            EXPECT_EQ(std::string::npos, line.text.find("secret body")) << line.text;
            named = named || line.text.find("Response header: X-SECRET") != std::string::npos;
        }
    }
    EXPECT_TRUE(named);

    // A list naming a plain-HTTP server fails as a whole.
    m_Poster.Advance(5000);
    ASSERT_TRUE(m_Poster.WaitPending());
    EXPECT_EQ(std::vector<int64_t>{5000}, m_Poster.Pending());
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    EXPECT_FALSE(m_Controller->GetRegistry().HasServiceURL(6));
}

TEST_F(ControllerTest, RefreshIsScheduledOnceAndAsksForTheFullList)
{
    Connect(List(6, {Https(Loopback().tls, "/a")}));
    m_Controller->ScheduleServicesListRefresh(5000);
    m_Controller->ScheduleServicesListRefresh(10);
    EXPECT_EQ(std::vector<int64_t>{5000}, m_Poster.Pending());
    m_Poster.Advance(5000);
    EXPECT_EQ(COnlineServicesController::Requesting, m_Controller->GetState());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    const std::vector<LoggedRequest> sent = RequestsTo(m_Path + "/services_list");
    ASSERT_EQ(2u, sent.size());
    EXPECT_NE(std::string::npos, sent[1].headers.find("if-none-match: \"0\"\n"));
}

TEST_F(ControllerTest, PermissionChangesAndUnchangedReports)
{
    Connect(List(6, {Https(Loopback().tls, "/a")}));
    m_Controller->SetAllowConnection(true); // unchanged: nothing
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    // Another network type reconnects silently: no "Reason" line, no disconnection told, a
    // fresh list.
    m_Controller->onConnectFinished(0, 1, tev::TProxySettings(), tev::TProxySettings());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    EXPECT_EQ(std::vector<bool>{true}, m_Offboard.Connection()); // the client saw no gap
    {
        std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
        for (const zptest::CapturedLine& line : zptest::CapturedLines())
            EXPECT_EQ(std::string::npos, line.text.find("> Reason ")) << line.text;
    }
    m_Controller->SetAllowConnection(false);
    EXPECT_EQ(COnlineServicesController::Disconnected, m_Controller->GetState());
    EXPECT_FALSE(m_Controller->IsConnectionAllowed());
    // Reports while not allowed are ignored.
    m_Controller->onConnectFinished(0, 0, tev::TProxySettings(), tev::TProxySettings());
    EXPECT_EQ(COnlineServicesController::Disconnected, m_Controller->GetState());
}

TEST_F(ControllerTest, EndpointsComeFromTheSettingsStoreAndDefaultToNoRequest)
{
    const TServicesListEndpoints none = ReadServicesListEndpoints();
    for (const zp::StringA* v : {&none.m_Production, &none.m_Alternate, &none.m_Evaluation,
                                 &none.m_Fallback, &none.m_RouteOptimisation})
        EXPECT_EQ(0u, v->GetLength());
    Make(none);
    m_Controller->SetAllowConnection(true);
    EXPECT_EQ(COnlineServicesController::Idle, m_Controller->GetState());
    EXPECT_TRUE(m_Poster.Pending().empty());
    m_Host.m_Controller.store(nullptr);
    m_Controller.reset();

    {
        CString file;
        CSettingsService store(file);
        CString section, key, value;
        section.SetUtf8("ONLINE", -1);
        store.SetSection(section);
        const char* rows[][2] = {
            {"SERVICESLISTPRODUCTION", "https://prod.example"},
            {"SERVICESLISTALTERNATE", "http://alt.example"},     // refused: plain HTTP
            {"SERVICESLISTEVALUATION", "https://eval.example/"}, // refused: trailing '/'
            {"SERVICESLISTFALLBACK", "https://relay.example/"},
            {"SERVICE21OVERRIDE", "https://vrp.example"},
        };
        for (const auto& row : rows) {
            key.SetUtf8(row[0], -1);
            value.SetUtf8(row[1], -1);
            store.SetString(key, value);
        }
        store.Sync();
    }
    const TServicesListEndpoints e = ReadServicesListEndpoints();
    EXPECT_STREQ("https://prod.example", e.m_Production.GetPtr());
    EXPECT_STREQ("", e.m_Alternate.GetPtr());
    EXPECT_STREQ("", e.m_Evaluation.GetPtr());
    EXPECT_STREQ("https://relay.example/", e.m_Fallback.GetPtr());
    EXPECT_STREQ("https://vrp.example", e.m_RouteOptimisation.GetPtr());
    Make(e);
    EXPECT_STREQ("https://prod.example", m_Controller->GetServicesListEndpoint().GetPtr());
    zp::Platform::SetAppVariant(KNoChannel);
    EXPECT_STREQ("", m_Controller->GetServicesListEndpoint().GetPtr());
    // The service-21 override answers once online, whatever the list holds.
    m_Controller->GetRegistry().SetState(COnlineServicesController::Idle);
    EXPECT_EQ("https://vrp.example", Url(KServiceRouteOptimisation));
}

// One map version record of the map service's data (group-framed), with one item.
std::string MapVersion(uint32_t version, uint32_t level)
{
    return Pb().U(1, version).U(2, level).M(3, Pb().S(1, 7).S(2, 100)).Group();
}

std::string MapList(const std::vector<std::pair<std::string, std::string>>& entries)
{
    Pb service;
    service.U(1, 1);
    for (const auto& e : entries)
        service.M(2, Pb().B(1, e.first).B(2, e.second));
    return Pb().M(2, service).Group();
}

TEST_F(ControllerTest, MapServiceDataKeepsTheNewestServersAndTellsTheClient)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::vector<std::string> events; // no world map: the installed version is 0
        const char* url;
    };
    const Case cases[] = {
        {"older server dropped",
         {{"https://m7.example", MapVersion(7, 12)}, {"https://m9.example", MapVersion(9, 12)}},
         {"status:1"},
         "https://m9.example"},
        {"newest needs a newer engine",
         {{"https://m.example", MapVersion(9, 13) + MapVersion(8, 12)}},
         {"unsupported", "status:1"},
         "https://m.example"},
        {"no usable version",
         {{"https://m.example", MapVersion(9, 13)}},
         {"unsupported", "disabled:1"},
         "https://m.example"},
    };
    int i = 0;
    for (const Case& c : cases) {
        m_Path = "/map" + std::to_string(i++);
        m_Offboard.MapEvents(); // (events of earlier cases stay; compare the tail)
        const size_t before = m_Offboard.MapEvents().size();
        Connect(MapList(c.entries));
        m_Poster.RunDue();
        const std::vector<std::string> all = m_Offboard.MapEvents();
        EXPECT_EQ(c.events, std::vector<std::string>(all.begin() + before, all.end())) << c.name;
        EXPECT_EQ(c.url, Url(1)) << c.name;
        EXPECT_TRUE(m_Controller->GetRegistry().GetServiceRestrictions(7) & KRestrictExpired);
        m_Host.m_Controller.store(nullptr);
        m_Controller.reset();
    }
}

TEST_F(ControllerTest, MapServiceDataComparesWithTheWorldMapsVersion)
{
    // A world map header of the map writer, opened as the process-wide reader (held weakly).
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("tarvune-wm-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path copy = dir / "WM_7_271.map";
    std::filesystem::copy_file(std::string(TARVUNE_MAP_FIXTURES) + "/grid-byte/WM_7_271.map", copy,
                               std::filesystem::copy_options::overwrite_existing);
    auto reader = zp::make_shared<DBReader::CDBReader>(nullptr);
    const zp::StringW path(copy.string().c_str());
    ASSERT_TRUE(reader->Create(path.GetPtr(), nullptr));
    const uint32_t installed = reader->GetMapVersion();
    ASSERT_NE(0u, installed);
    DBReader::CDBReader::SetInstance(reader);

    // The installed version is the newest listed: up to date, nothing to tell.
    Connect(MapList({{"https://m.example", MapVersion(installed, 12)}}));
    m_Poster.RunDue();
    EXPECT_TRUE(m_Offboard.MapEvents().empty());
    EXPECT_FALSE(m_Controller->GetRegistry().GetServiceRestrictions(7) & KRestrictExpired);

    DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
    reader.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(ControllerTest, MapServiceDataIsSkippedWhenOnlyOtherContentWasAsked)
{
    Connect(MapList({{"https://m9.example", MapVersion(9, 12)}}));
    m_Poster.RunDue();
    const size_t before = m_Offboard.MapEvents().size();
    Script(m_Path + "/services_list",
           {Reply{200, {}, MapList({{"https://m9.example", MapVersion(9, 12)}})}});
    EXPECT_TRUE(m_Controller->RequestServicesUpdate(5));
    ASSERT_TRUE(m_Poster.WaitAndRun());
    m_Poster.RunDue();
    EXPECT_EQ(COnlineServicesController::Connected, m_Controller->GetState());
    EXPECT_EQ(before, m_Offboard.MapEvents().size());
}

TEST_F(ControllerTest, CredentialsAreFetchedForEachEntryIntoItsOwnEntry)
{
    const std::string c1 = Loopback().Prefix() + m_Path + "/c1";
    const std::string c2 = Loopback().Prefix() + m_Path + "/c2";
    for (const char* which : {"c1", "c2"}) {
        const std::string blob =
            Pb().M(1, Pb().U(1, 3).M(2, Pb().B(1, std::string("secret-") + which)).B(3, which))
                .Group();
        const std::string reply =
            Pb().M(2, Pb().U(1, 22).M(2, Pb().B(1, "https://k.example").B(2, blob))).Group();
        Script(m_Path + "/" + which + "/credentials/get_credentials", {Reply{200, {}, reply}});
    }
    Pb service;
    service.U(1, 22).M(2, Pb().B(1, c1)).M(2, Pb().B(1, c2));
    Connect(Pb().M(2, service).Group());
    // Pending replies answer nothing, quietly.
    EXPECT_EQ(nullptr, m_Controller->GetRegistry().GetExternalServiceCredentials(3, false).get());
    // The two replies reach the registry through the main thread.
    const int runs = m_Poster.Runs();
    while (m_Poster.Runs() < runs + 2)
        ASSERT_TRUE(m_Poster.WaitAndRun());
    EXPECT_EQ(1u, RequestsTo(m_Path + "/c1/credentials/get_credentials").size());
    EXPECT_EQ(1u, RequestsTo(m_Path + "/c2/credentials/get_credentials").size());
    const TCredentialsPtr got = m_Controller->GetRegistry().GetExternalServiceCredentials(3, false);
    ASSERT_NE(nullptr, got.get());
    const std::string label = got->m_Label.GetPtr();
    EXPECT_EQ(Url(22) == c1 ? "c1" : "c2", label);
    EXPECT_EQ("secret-" + label, std::string(got->m_Text1.GetPtr()));
    // Neither the secret nor the reply reached the log.
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        EXPECT_EQ(std::string::npos, line.text.find("secret-")) << line.text;
}

} // namespace
