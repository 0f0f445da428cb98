// The SDK's search and route requests against the loopback HTTPS server: the bodies as the
// server received them (byte for byte, stated field by field with the test's own writer), the
// listeners' calls of their targets, the status mapping, the send failures and cancellation.

#include "ControllerTestSupport.h"
#include "PbWriter.h"

#include "Engine/Sdk/Online/PointQueryRequests.h"
#include "Engine/Sdk/Online/SdkRequests.h"
#include "Engine/Sdk/Online/WorldMapPoints.h"

#include "Platform/Threads/EmulTimer.h"

#include <thread>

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

// --- Point queries of the info tool ---

class FakeContourReader : public ILocationContourReader
{
public:
    bool Load(const uint8_t* data, uint32_t length) override
    {
        return std::string(reinterpret_cast<const char*>(data), length).find("bad") ==
               std::string::npos;
    }
    bool TransferRingEnds(zp::vector<uint32_t>& out) override
    {
        return out.push_back(5) && out.push_back(9);
    }
    bool TransferPoints(zp::vector<TWgsIntPoint>& out) override
    {
        return out.push_back({1, 2}) && out.push_back({3, 4});
    }
};

class FakeNodeReader : public INodeDetailsReader
{
public:
    bool Load(const uint8_t* data, uint32_t length) override
    {
        m_Data.append(reinterpret_cast<const char*>(data), length);
        return true;
    }
    bool CopyFirstRecord(SearchPOIRecord* out) override
    {
        if (!out || m_Data != "REC")
            return false;
        out->m_MapVersion = 77;
        out->m_ContourIds.push_back(0x100000002ull);
        return true;
    }
    std::string m_Data;
};

class DetailsTarget : public IPoiDetailsTarget
{
public:
    void FillFromPOI(const CSearchResults::ItemPOI& item, uint32_t mask) override
    {
        m_Mask = mask;
        m_Version = item.GetMapVersion();
        uint64_t id = 0;
        m_Contour = item.GetContourId(0, id) ? id : 0;
    }
    std::atomic<uint32_t> m_Mask{0};
    std::atomic<uint32_t> m_Version{0};
    std::atomic<uint64_t> m_Contour{0};
};

// A bundle that records which procedure ran on the main thread.
struct Bundle
{
    Bundle()
    {
        callbacks.result = zp::make_shared<int32_t>(1);
        callbacks.onSuccess = zp::procedure<void>([this]() { ran = "success"; });
        callbacks.onFailure = zp::procedure<void>([this]() { ran = "failure"; });
    }
    // Ticks the main timer (as the host does) until a procedure ran.
    bool Wait()
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ran.empty() && std::chrono::steady_clock::now() < limit) {
            zp::Platform::GetTimerService(false)->OnTimer();
            std::this_thread::yield();
        }
        return !ran.empty();
    }
    http::TRequestCallbacks callbacks;
    std::string ran;
};

ILocationContourReader* MakeContourReader()
{
    return new FakeContourReader();
}
INodeDetailsReader* MakeNodeReader()
{
    return new FakeNodeReader();
}

class PointQueryTest : public SdkRequestTest
{
protected:
    void SetUp() override
    {
        SdkRequestTest::SetUp();
        TSearchReaderMakers makers;
        makers.m_ContourReader = &MakeContourReader;
        makers.m_NodeDetailsReader = &MakeNodeReader;
        SetSearchReaderMakers(makers);
        ListServices();
    }
    void TearDown() override
    {
        SetSearchReaderMakers(TSearchReaderMakers());
        SdkRequestTest::TearDown();
    }
};

TEST_F(PointQueryTest, ContoursAppendAfterTheRequestersListsOnlyOnSuccess)
{
    const zp::vector<uint32_t> low = [] {
        zp::vector<uint32_t> v;
        v.push_back(1), v.push_back(0), v.push_back(7);
        return v;
    }();
    const zp::vector<uint32_t> high = [] {
        zp::vector<uint32_t> v;
        v.push_back(0x10), v.push_back(0), v.push_back(0x20);
        return v;
    }();
    zp::vector<uint8_t> flags;
    flags.push_back(1), flags.push_back(0), flags.push_back(1);

    struct Case
    {
        int status;
        const char* reply;
        std::vector<uint32_t> ringEndsBefore, ringEndsAfter;
        const char* ran;
        int32_t result;
    };
    const Case cases[] = {
        {200, "rings", {12}, {12, 17, 21}, "success", 0},
        {200, "rings", {}, {5, 9}, "success", 0},
        {500, "rings", {12}, {12}, "failure", -15},
        {200, "bad rings", {12}, {12}, "failure", -6},
    };
    for (const Case& c : cases) {
        Script(SearchPath(), {Reply{c.status, {}, c.reply}});
        zp::vector<uint32_t> ringEnds;
        for (uint32_t e : c.ringEndsBefore)
            ringEnds.push_back(e);
        zp::vector<TWgsIntPoint> points;
        Bundle bundle;
        ASSERT_TRUE(http::ContourRequest::GetContours(m_Context, 5, low, high, flags, &ringEnds,
                                                      &points, this, bundle.callbacks));
        ASSERT_TRUE(bundle.Wait());
        EXPECT_EQ(c.ran, bundle.ran);
        EXPECT_EQ(c.result, *bundle.callbacks.result);
        EXPECT_EQ(c.ringEndsAfter, std::vector<uint32_t>(ringEnds.begin(), ringEnds.end()));
        EXPECT_EQ(c.result == 0 ? 2u : 0u, points.size());
    }
    const std::string expected = Pb().U(2, 5)
                                     .U(3, 4)
                                     .M(8, Pb().U(1, 0x10).U(2, 1).U(3, 1))
                                     .M(8, Pb().U(1, 0).U(2, 0).U(3, 0)) // zero id: not empty
                                     .M(8, Pb().U(1, 0x20).U(2, 7).U(3, 1))
                                     .Group();
    EXPECT_EQ(Base64(expected), Base64(RequestsTo(SearchPath()).back().body));
}

TEST_F(PointQueryTest, NodeDetailsFillTheTargetOrFailWithInvalidInput)
{
    auto target = zp::make_shared<DetailsTarget>();
    Script(SearchPath(), {Reply{200, {}, "REC"}});
    Bundle found;
    ASSERT_TRUE(http::NodeDetailsRequest::GetNodeDetails(m_Context, 5, u"Tower", 100, -200, false,
                                                         zp::TLanguageCode(), zp::TLanguageCode(),
                                                         target, this, found.callbacks));
    ASSERT_TRUE(found.Wait());
    EXPECT_EQ("success", found.ran);
    EXPECT_EQ(255u, target->m_Mask.load());
    EXPECT_EQ(77u, target->m_Version.load());
    EXPECT_EQ(0x100000002ull, target->m_Contour.load());
    EXPECT_EQ(
        Base64(Pb().U(2, 5).U(3, 9).U(4, 100).U(5, 0xFFFFFF38u).B(6, "Tower").U(11, 2).Group()),
        Base64(RequestsTo(SearchPath()).back().body));

    // A world-map point by its keys; a reply without a record fails with -15.
    Script(SearchPath(), {Reply{200, {}, "nothing"}});
    http::TPoiKeys keys;
    keys.m_Byte = 1;
    keys.m_Word1 = 2;
    keys.m_Word2 = 3;
    keys.m_Dword1 = 4;
    keys.m_Dword2 = 5;
    Bundle empty;
    ASSERT_TRUE(http::NodeDetailsRequest::GetPoiDetails(m_Context, 5, 1, 2, keys,
                                                        zp::TLanguageCode(), zp::TLanguageCode(),
                                                        target, this, empty.callbacks));
    ASSERT_TRUE(empty.Wait());
    EXPECT_EQ("failure", empty.ran);
    EXPECT_EQ(-15, *empty.callbacks.result);
    EXPECT_EQ(Base64(Pb().U(2, 5)
                         .U(3, 8)
                         .U(4, 1)
                         .U(5, 2)
                         .U(12, 1)
                         .U(13, 2)
                         .U(14, 3)
                         .U(15, 4)
                         .U(16, 5)
                         .U(17, 6)
                         .Group()),
              Base64(RequestsTo(SearchPath()).back().body));

    // Without a target the record has nowhere to go.
    Script(SearchPath(), {Reply{200, {}, "REC"}});
    Bundle untargeted;
    ASSERT_TRUE(http::NodeDetailsRequest::GetNodeDetails(m_Context, 5, u"", 0, 0, true,
                                                         zp::TLanguageCode(), zp::TLanguageCode(),
                                                         nullptr, this, untargeted.callbacks));
    ASSERT_TRUE(untargeted.Wait());
    EXPECT_EQ(-15, *untargeted.callbacks.result);
}

TEST_F(PointQueryTest, NothingIsSentWithoutReadersOrAUrl)
{
    Bundle bundle;
    SetSearchReaderMakers(TSearchReaderMakers());
    EXPECT_FALSE(http::NodeDetailsRequest::GetNodeDetails(m_Context, 5, u"x", 0, 0, true,
                                                          zp::TLanguageCode(), zp::TLanguageCode(),
                                                          nullptr, this, bundle.callbacks));
    TSearchReaderMakers makers;
    makers.m_NodeDetailsReader = &MakeNodeReader;
    SetSearchReaderMakers(makers);
    m_Registry.SetServices(TServicesMap());
    EXPECT_FALSE(http::NodeDetailsRequest::GetNodeDetails(m_Context, 5, u"x", 0, 0, true,
                                                          zp::TLanguageCode(), zp::TLanguageCode(),
                                                          nullptr, this, bundle.callbacks));
    EXPECT_EQ(1, *bundle.callbacks.result); // never completed

    // The world-map helper answers -10 when its contour request cannot be sent.
    zp::vector<uint32_t> none, ringEnds;
    zp::vector<uint8_t> noFlags;
    zp::vector<TWgsIntPoint> points;
    EXPECT_EQ(-10, RequestContours(m_Context, 5, none, none, noFlags, &ringEnds, &points, this,
                                   bundle.callbacks));
}

TEST_F(PointQueryTest, ItemViewReadsTheRecord)
{
    SearchPOIRecord record;
    CSearchResults::ItemPOI item(&record);
    EXPECT_FALSE(item.HasFlags());
    EXPECT_FALSE(item.HasContours());
    record.m_Flags[1] = 4;
    record.m_ContourIds.push_back(42);
    record.m_WordValue = 9;
    EXPECT_TRUE(item.HasFlags());
    EXPECT_EQ(1, item.GetContourCount());
    uint64_t id = 7;
    EXPECT_FALSE(item.GetContourId(1, id)); // index equal to the count
    EXPECT_EQ(7u, id);
    EXPECT_TRUE(item.GetContourId(0, id));
    EXPECT_EQ(42u, id);
    EXPECT_EQ(9, item.GetWordValue());
}

TEST_F(PointQueryTest, WorldMapHelpersSendTheRecordKeysAndTheLabel)
{
    // The process-wide reader is held weakly: the test keeps it.
    auto reader = zp::make_shared<DBReader::CDBReader>(nullptr);
    DBReader::CDBReader::SetInstance(reader);
    TWorldMapOnline online;
    online.m_Send = m_Context;
    auto target = zp::make_shared<DetailsTarget>();
    const uint8_t data[] = {0x05, 0x00, 0x2A, 0x02}; // area 5 (16 bits), then the varint 42
    WorldMapPoiRecord r;
    r.m_Header = 0x2001;
    r.m_Key = 1;
    r.m_CategoryIndex = 2;
    r.m_SubCategoryIndex = 3;
    r.m_AreaKey = 4;
    r.m_Data = data;
    r.m_DataSize = sizeof(data);
    r.m_Longitude = 10;
    r.m_Latitude = 20;
    // The second 32-bit key is the first varint plus 1, or 0 for detail kind 0.
    const std::pair<uint16_t, uint32_t> cases[] = {{0x2001, 43}, {0x0001, 0}};
    for (const auto& c : cases) {
        r.m_Header = c.first;
        Script(SearchPath(), {Reply{200, {}, "REC"}});
        Bundle sent;
        ASSERT_TRUE(r.RequestOnlineDetails(online, this, target, sent.callbacks));
        ASSERT_TRUE(sent.Wait());
        EXPECT_EQ("success", sent.ran);
        EXPECT_EQ(Base64(Pb().U(2, 0)
                             .U(3, 8)
                             .U(4, 10)
                             .U(5, 20)
                             .U(12, 1)
                             .U(13, 2)
                             .U(14, 3)
                             .U(15, 4)
                             .U(16, c.second)
                             .U(17, 6)
                             .Group()),
                  Base64(RequestsTo(SearchPath()).back().body));
    }
    const size_t requests = RequestsTo(SearchPath()).size();
    Bundle refused;
    r.m_Complete = 1;
    EXPECT_FALSE(r.RequestOnlineDetails(online, this, target, refused.callbacks));
    EXPECT_FALSE(RequestLabelDetailsOnline(online, u"", 1, 2, true, this, target,
                                           refused.callbacks));

    Script(SearchPath(), {Reply{200, {}, "REC"}});
    Bundle label;
    ASSERT_TRUE(RequestLabelDetailsOnline(online, u"Tower", 100, -200, false, this, target,
                                          label.callbacks));
    ASSERT_TRUE(label.Wait());
    EXPECT_EQ(requests + 1, RequestsTo(SearchPath()).size());
    EXPECT_EQ(
        Base64(Pb().U(2, 0).U(3, 9).U(4, 100).U(5, 0xFFFFFF38u).B(6, "Tower").U(11, 2).Group()),
        Base64(RequestsTo(SearchPath()).back().body));
    DBReader::CDBReader::SetInstance(zp::shared_ptr<DBReader::CDBReader>());
}

} // namespace
