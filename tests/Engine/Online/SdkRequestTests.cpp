// The SDK's search and route requests against the loopback HTTPS server: the bodies as the
// server received them (byte for byte, stated field by field with the test's own writer), the
// listeners' calls of their targets, the status mapping, the send failures and cancellation.

#include "ControllerTestSupport.h"
#include "PbWriter.h"

#include "Engine/Sdk/Online/SdkRequests.h"

using namespace tevImpl;
using namespace online_test;
using zptest::Loopback;

namespace {

class QuietOwner : public IServiceRegistryOwner
{
public:
    void ScheduleServicesListRefresh(uint32_t) override { ++m_Refreshes; }
    void OnlineServiceStateChanged(int32_t, bool) override {}
    std::atomic<int> m_Refreshes{0};
};

// Records what a listener tells its target: "data:<bytes>", "end", "error:<code>",
// "finished:<status>".
class Recorder
{
public:
    void Add(const std::string& event, bool last)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Events.push_back(event);
        m_Done = m_Done || last;
        m_Cv.notify_all();
    }
    bool Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        return m_Cv.wait_for(lock, std::chrono::seconds(30), [this] { return m_Done; });
    }
    std::vector<std::string> Events()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Events;
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Cv;
    std::vector<std::string> m_Events;
    bool m_Done = false;
};

class SearchTarget : public IOnlineSearchTarget, public Recorder
{
public:
    bool OnOnlineData(const uint8_t* data, uint32_t length) override
    {
        if (!data) {
            Add("end", true);
            return true;
        }
        Add("data:" + std::string(reinterpret_cast<const char*>(data), length), false);
        return m_Take;
    }
    void OnOnlineError(int32_t code) override { Add("error:" + std::to_string(code), true); }
    bool m_Take = true;
};

class RouteTarget : public http::IOnlineRouteTarget, public Recorder
{
public:
    bool OnlineRouteResponseUpdated(const zp::uint8* data, zp::uint32 length) override
    {
        Add("data:" + std::string(reinterpret_cast<const char*>(data), length), false);
        return true;
    }
    void OnlineRequestFinished(int32_t status) override
    {
        Add("finished:" + std::to_string(status), true);
    }
};

std::string Varints(std::initializer_list<uint64_t> values)
{
    std::string out;
    for (uint64_t v : values) {
        while (v >= 0x80) {
            out += static_cast<char>((v & 0x7F) | 0x80);
            v >>= 7;
        }
        out += static_cast<char>(v);
    }
    return out;
}

// The fields every sent search ends with, for the defaults of TSearchInput and no languages.
Pb& DefaultTail(Pb& pb, const std::string& ids = Varints({0, 0, 0}))
{
    return pb.U(17, 2147483647).B(25, ids).U(19, 0x22).U(22, 40).U(26, 1).U(30, 1);
}

class SdkRequestTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        http::RegisterRequestGroups(zp::Platform::GetHttpPool());
        m_Path = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
        m_Registry.SetState(1);
        m_Context.m_Registry = &m_Registry;
    }
    void TearDown() override
    {
        // Core memory goes back before the platform does.
        m_Registry.SetServices(TServicesMap());
        m_Registry.SetServiceURLOverride(KServiceSearch, nullptr);
        m_Registry.SetServiceURLOverride(KServiceRouting, nullptr);
        zptest::NetTest::TearDown();
    }
    // Services 6 and 7 at this test's folder of the loopback server.
    void ListServices()
    {
        TServicesMap services;
        for (uint32_t s : {6u, 7u}) {
            TService service;
            TUrlPtr url = zp::make_shared<zp::StringA>();
            *url = (Loopback().Prefix() + m_Path).c_str();
            service.m_Entries.emplace_back(url, TDataPtr());
            services.insert(s, service);
        }
        m_Registry.SetServices(services);
    }
    std::string SearchPath() const { return m_Path + "/search_maps7"; }

    QuietOwner m_Owner;
    CServiceRegistry m_Registry{&m_Owner};
    http::TSendContext m_Context;
    std::string m_Path;
};

TEST_F(SdkRequestTest, SearchBodiesAsTheServerReceivesThem)
{
    ListServices();
    struct Case
    {
        const char* name;
        TSearchInput input;
        std::string expected;
    };
    std::vector<Case> cases;

    {
        Case c{"text, sub-kind 5, id range, languages", {}, {}};
        c.input.m_KindByte = 0x50;
        c.input.m_SubKind = 5;
        c.input.m_Text = u"caf\u00e9";
        c.input.m_Longitude = -1000;
        c.input.m_Latitude = 2000;
        c.input.m_Options = 5;
        c.input.m_KindPreference = 1;
        for (uint32_t id : {10u, 20u, 30u, 40u})
            c.input.m_Ids.m_Ids.push_back(id);
        c.input.m_Ids.m_First = 1;
        c.input.m_Ids.m_End = 3;
        c.input.m_Ids.m_Value = 300;
        c.input.m_FirstLanguage = zp::TLanguageCode("eng", 0);
        c.input.m_SecondLanguage = zp::TLanguageCode("deu", 0);
        c.expected = Pb().U(2, 9)
                         .U(3, 0x50)
                         .U(4, 0xFFFFFC18u)
                         .U(5, 2000)
                         .B(6, "caf\xc3\xa9")
                         .U(7, 5)
                         .U(29, 1)
                         .U(17, 2147483647)
                         .B(25, Varints({1, 2, 300, 20, 30}))
                         .U(19, 0x22)
                         .B(20, "eng-USA-Latn-0")
                         .B(21, "deu-ZZZ-Latn-0")
                         .U(22, 40)
                         .U(26, 1)
                         .U(30, 1)
                         .Group();
        cases.push_back(std::move(c));
    }
    {
        Case c{"along the route: keys once, rectangles as differences", {}, {}};
        c.input.m_KindByte = TSearchInput::KAlongRoute;
        const TSearchRouteItem items[] = {
            {100, 7, 1, {10, 20, 30, 40}, 3},
            {101, 7, 1, {15, 18, 30, 50}, 2},
            {102, 7, 2, {-5, 18, 31, 50}, 0},
        };
        for (const TSearchRouteItem& item : items)
            c.input.m_RouteItems.push_back(item);
        Pb body;
        body.U(2, 9)
            .U(3, 2)
            .U(4, 0)
            .U(5, 0)
            .U(7, 0)
            .M(8, Pb().U(1, 100).U(2, 7).U(3, 1).U(4, 3).S(5, 20).S(6, 10).S(7, 40).S(8, 30))
            .M(8, Pb().U(1, 101).U(4, 2).S(5, -2).S(6, 5).S(7, 10).S(8, 0))
            .M(8, Pb().U(1, 102).U(3, 2).U(4, 0).S(5, 0).S(6, -20).S(7, 0).S(8, 1));
        c.expected = DefaultTail(body).Group();
        cases.push_back(std::move(c));
    }
    {
        Case c{"guided address search", {}, {}};
        c.input.m_KindByte = TSearchInput::KAddress;
        c.input.m_SubKind = 4;
        c.input.m_Text = u"Main";
        c.input.m_Options = 1;
        c.input.m_Values[0] = 11;
        c.input.m_Values[1] = 22;
        c.input.m_Values[2] = 33;
        Pb body;
        body.U(2, 9)
            .U(3, 7)
            .U(4, 0)
            .U(5, 0)
            .B(6, "Main")
            .U(7, 1)
            .U(11, 4)
            .U(12, 11)
            .U(13, 22)
            .U(15, 33)
            .U(16, 0xFFFFFFFFu);
        c.expected = DefaultTail(body).Group();
        cases.push_back(std::move(c));
    }
    {
        Case c{"in a circle", {}, {}};
        c.input.m_KindByte = TSearchInput::KArea;
        c.input.m_Area = zp::make_shared<CSearchCircleArea>(-3, 4, 500);
        Pb body;
        body.U(2, 9)
            .U(3, 10)
            .U(4, 0)
            .U(5, 0)
            .U(27, 1)
            .M(28, Pb().U(1, (uint64_t(4) << 32) | 0xFFFFFFFDu).U(2, 500))
            .U(7, 0)
            .U(29, 0);
        c.expected = DefaultTail(body).Group();
        cases.push_back(std::move(c));
    }
    {
        Case c{"in an empty polygon: no area message", {}, {}};
        c.input.m_KindByte = TSearchInput::KArea;
        c.input.m_Area = zp::make_shared<CSearchPolygonArea>();
        Pb body;
        body.U(2, 9).U(3, 10).U(4, 0).U(5, 0).U(27, 2).U(7, 0).U(29, 0);
        c.expected = DefaultTail(body).Group();
        cases.push_back(std::move(c));
    }

    Script(SearchPath(), {Reply{200, {}, "ok"}});
    for (Case& c : cases) {
        SearchTarget target;
        c.input.m_Target = &target;
        const size_t before = RequestsTo(SearchPath()).size();
        ASSERT_EQ(0, http::SearchRequest::Search(m_Context, c.input, 9)) << c.name;
        ASSERT_TRUE(target.Wait()) << c.name;
        EXPECT_EQ((std::vector<std::string>{"data:ok", "end"}), target.Events()) << c.name;
        const std::vector<LoggedRequest> sent = RequestsTo(SearchPath());
        ASSERT_EQ(before + 1, sent.size()) << c.name;
        EXPECT_EQ(Base64(c.expected), Base64(sent.back().body)) << c.name;
    }
}

TEST_F(SdkRequestTest, SearchListenerEndsEveryReplyOnceAndMapsStatuses)
{
    ListServices();
    struct Case
    {
        int status;
        bool take;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {200, true, {"data:reply", "end"}},       {500, true, {"data:reply", "error:-15"}},
        {400, true, {"data:reply", "error:-15"}}, {404, true, {"data:reply", "error:-24"}},
        {200, false, {"data:reply", "error:-6"}}, // the search model refused the chunk
    };
    for (const Case& c : cases) {
        Script(SearchPath(), {Reply{c.status, {}, "reply"}});
        SearchTarget target;
        target.m_Take = c.take;
        TSearchInput input;
        input.m_Target = &target;
        ASSERT_EQ(0, http::SearchRequest::Search(m_Context, input, 1));
        ASSERT_TRUE(target.Wait());
        EXPECT_EQ(c.events, target.Events()) << c.status;
    }
}

TEST_F(SdkRequestTest, SendFailuresAndCancellation)
{
    SearchTarget target;
    TSearchInput input;
    input.m_Target = &target;
    // No URL of service 6: -24, and the registry asks for a new list.
    EXPECT_EQ(-24, http::SearchRequest::Search(m_Context, input, 1));
    EXPECT_EQ(1, m_Owner.m_Refreshes.load());

    ListServices();
    for (uint8_t kind : {3, 4, 5, 8, 9, 11, 15}) {
        input.m_KindByte = kind;
        EXPECT_EQ(-26, http::SearchRequest::Search(m_Context, input, 1)) << int(kind);
    }
    input.m_KindByte = TSearchInput::KArea; // an area search without its area
    EXPECT_EQ(-26, http::SearchRequest::Search(m_Context, input, 1));
    EXPECT_TRUE(RequestsTo(SearchPath()).empty());

    // A cancelled request tells its target nothing.
    m_Registry.SetServiceURLOverride(KServiceSearch, Loopback().Url("/silent?x=").c_str());
    input.m_KindByte = TSearchInput::KAround;
    ASSERT_EQ(0, http::SearchRequest::Search(m_Context, input, 1));
    http::SearchRequest::Cancel(&target);
    EXPECT_TRUE(target.Events().empty());
    http::SearchRequest::Cancel(&target); // nothing left: nothing happens
}

TEST_F(SdkRequestTest, RouteRequestsSendTheRouteBodyAndReportRouteStatuses)
{
    auto route = zp::make_shared<RouteTarget>();
    auto body = zp::make_shared<zp::BinMem>();
    body->Write("\x03route\x04", 7);
    EXPECT_EQ(-24, http::RoutingRequest::CalculateRoute(m_Context, route, body));
    EXPECT_EQ(1u, zptest::LinesWith("Routing service unavailable").size());

    ListServices();
    struct Case
    {
        int status;
        std::vector<std::string> events;
    };
    const Case cases[] = {
        {200, {"data:computed", "finished:0"}},
        {400, {"data:computed", "finished:8"}},
        {404, {"data:computed", "finished:16"}},
    };
    for (const Case& c : cases) {
        Script(m_Path + "/route_maps7", {Reply{c.status, {}, "computed"}});
        route = zp::make_shared<RouteTarget>();
        ASSERT_EQ(0, http::RoutingRequest::CalculateRoute(m_Context, route, body));
        ASSERT_TRUE(route->Wait());
        EXPECT_EQ(c.events, route->Events()) << c.status;
    }
    const std::vector<LoggedRequest> sent = RequestsTo(m_Path + "/route_maps7");
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(std::string("\x03route\x04", 7), sent[0].body);

    // Cancelled: status 5.
    m_Registry.SetServiceURLOverride(KServiceRouting, Loopback().Url("/silent?x=").c_str());
    route = zp::make_shared<RouteTarget>();
    ASSERT_EQ(0, http::RoutingRequest::CalculateRoute(m_Context, route, body));
    http::RoutingRequest::Cancel(route.get());
    EXPECT_EQ(std::vector<std::string>{"finished:5"}, route->Events());
}

} // namespace
