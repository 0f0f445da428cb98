// The HTTP connection pool against the loopback HTTPS server: limits and the queue, same-server
// reuse, groups, observers that go away, cancels (also from inside a completion), server switches
// and the statistics hook.

#include "NetTestSupport.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "Platform/Internet/HTTPConnectionPool.h"

#include <memory>
#include <thread>

using namespace zp;
using zptest::Loopback;
using zptest::PatternBytes;
using zptest::RecordingObserver;

namespace {

constexpr uint32 kGroup = 0x6000000;
constexpr uint32 kOtherGroup = 0x7000000;

class PoolTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        m_pool = HTTPConnectionPool::GetInstance();
        ASSERT_NE(m_pool, nullptr);
        m_pool->RegisterGroup(kGroup);
        m_pool->RegisterGroup(kOtherGroup);
    }
    void TearDown() override
    {
        if (m_pool)
            m_pool->CancelRequests(0, true, nullptr, true, true);
        NetTest::TearDown();
    }
    bool Send(const std::string& path, RecordingObserver* o, uint32 group = kGroup, const void* owner = nullptr)
    {
        return m_pool->DoRequest(Loopback().Url(path).c_str(), HttpObserverRef(o), group, owner, false,
                                 nullptr, 0, 0, false);
    }
    // Busy engines: requests whose first body byte arrived.
    static bool WaitHeaders(std::vector<std::unique_ptr<RecordingObserver>>& list, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            if (!list[i]->WaitHeader())
                return false;
        return true;
    }
    int ServerConnections()
    {
        RecordingObserver o;
        HttpEngine engine;
        engine.Request(Loopback().Url("/stats").c_str(), &o, 0);
        o.Wait();
        std::string body = o.Body();
        return std::atoi(body.c_str() + body.find(':') + 1);
    }

    HTTPConnectionPool* m_pool = nullptr;
};

TEST_F(PoolTest, PerGroupLimitQueuesTheThirdRequest)
{
    std::vector<std::unique_ptr<RecordingObserver>> list;
    for (int i = 0; i < 3; ++i) {
        list.emplace_back(new RecordingObserver);
        ASSERT_TRUE(Send("/silent?after=byte", list.back().get(), kGroup, list.back().get()));
    }
    ASSERT_TRUE(WaitHeaders(list, 2));
    EXPECT_EQ(m_pool->GetQueuedCount(), 1u);
    EXPECT_EQ(m_pool->GetEngineCount(), 2u);
    // Another group is not held back by this one.
    RecordingObserver other;
    ASSERT_TRUE(Send("/bytes/10", &other, kOtherGroup));
    ASSERT_TRUE(other.Wait());
    EXPECT_EQ(other.m_code, 0);
    // The queued one starts when one of the two finishes.
    m_pool->CancelRequests(kGroup, false, list[0].get(), false, true);
    EXPECT_EQ(list[0]->m_code, -3);
    ASSERT_TRUE(list[2]->WaitHeader());
    EXPECT_FALSE(list[2]->Done());
    m_pool->CancelRequests(kGroup, false, nullptr, true, true);
    for (auto& o : list) {
        ASSERT_TRUE(o->Wait());
        EXPECT_EQ(o->m_code, -3);
        EXPECT_EQ(o->m_completions, 1);
    }
}

TEST_F(PoolTest, QueueLimitAndCancelOfQueuedRequests)
{
    m_pool->SetLimits(5, 100, 20);
    std::vector<std::unique_ptr<RecordingObserver>> list;
    for (int i = 0; i < 25; ++i) {
        list.emplace_back(new RecordingObserver);
        ASSERT_TRUE(Send("/silent?after=byte", list.back().get())) << i;
    }
    ASSERT_TRUE(WaitHeaders(list, 5));
    EXPECT_EQ(m_pool->GetEngineCount(), 5u);
    EXPECT_EQ(m_pool->GetQueuedCount(), 20u);
    RecordingObserver refused;
    EXPECT_FALSE(Send("/bytes/1", &refused));
    m_pool->CancelRequests(0, true, nullptr, true, true);
    for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_TRUE(list[i]->Wait());
        EXPECT_EQ(list[i]->m_code, -3) << i;
        if (i >= 5) {
            EXPECT_EQ(list[i]->m_text, "User cancel") << i;
        }
    }
    EXPECT_FALSE(refused.Done());
}

TEST_F(PoolTest, GroupsMustBeRegistered)
{
    RecordingObserver a, b, c;
    EXPECT_FALSE(Send("/bytes/1", &a, 0x5000001));
    EXPECT_TRUE(m_pool->RegisterGroup(0x5000001));
    EXPECT_FALSE(m_pool->RegisterGroup(0x5000001));
    EXPECT_TRUE(Send("/bytes/1", &b, 0x5000001));
    EXPECT_TRUE(Send("/bytes/1", &c, 0)); // no group: always accepted
    ASSERT_TRUE(b.Wait());
    ASSERT_TRUE(c.Wait());
    EXPECT_FALSE(a.Done());
}

TEST_F(PoolTest, SameServerReusesTheEngineAndItsConnection)
{
    int before = ServerConnections();
    for (int i = 0; i < 4; ++i) {
        RecordingObserver o;
        ASSERT_TRUE(Send("/bytes/100", &o));
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, 0);
        EXPECT_EQ(o.Body(), PatternBytes(100));
        // The engine is handed back to the pool right after the completion returns.
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_pool->GetBusyCount() != 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }
    // One connection for the four requests, one for each /stats look-up.
    EXPECT_EQ(ServerConnections() - before, 2);
    EXPECT_EQ(m_pool->GetEngineCount(), 1u);
}

TEST_F(PoolTest, ObserverGoneEndsTheTransferWithInvalidated)
{
    auto shared = make_shared<RecordingObserver>();
    shared_ptr<HttpEngineObserver> base(shared);
    weak_ptr<HttpEngineObserver> weak(base);
    ASSERT_TRUE(m_pool->DoRequest(Loopback().Url("/trickle?n=30&ms=20").c_str(), HttpObserverRef(weak),
                                  kGroup, nullptr, false, nullptr, 0, 0, false));
    ASSERT_TRUE(shared->WaitHeader());
    base.reset();
    shared.reset(); // the observer goes while its request runs
    // The next body piece finds no observer: the engine's log line carries the final result.
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (zptest::LinesWith("/-13][").empty() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_EQ(zptest::LinesWith("/-13][").size(), 1u);
}

TEST_F(PoolTest, DeletedObserverAndKeptAliveWeakObserver)
{
    struct Owned : RecordingObserver
    {
        std::atomic<bool>* gone;
        ~Owned() override { *gone = true; }
    };
    std::atomic<bool> gone{false};
    auto* owned = new Owned;
    owned->gone = &gone;
    ASSERT_TRUE(m_pool->DoRequest(Loopback().Url("/bytes/5").c_str(), HttpObserverRef(owned), kGroup,
                                  nullptr, true, nullptr, 0, 0, false));
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!gone && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_TRUE(gone);

    // A weak observer handed over "for deletion" is kept alive until its completion.
    auto shared = make_shared<RecordingObserver>();
    shared_ptr<HttpEngineObserver> base(shared);
    weak_ptr<HttpEngineObserver> weak(base);
    base.reset();
    ASSERT_TRUE(m_pool->DoRequest(Loopback().Url("/bytes/5").c_str(), HttpObserverRef(weak), kGroup,
                                  nullptr, true, nullptr, 0, 0, false));
    RecordingObserver* raw = shared.get();
    std::atomic<int> code{1};
    raw->m_onCompleted = [&code](int32 c) { code = c; };
    shared.reset();
    limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (code == 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_EQ(code.load(), 0);
}

TEST_F(PoolTest, CancelWithWaitFromInsideACompletionReturns)
{
    RecordingObserver first, second;
    std::atomic<bool> returned{false};
    first.m_onCompleted = [this, &returned](int32) {
        m_pool->CancelRequests(kGroup, false, nullptr, true, true);
        returned = true;
    };
    ASSERT_TRUE(Send("/bytes/10", &first));
    ASSERT_TRUE(first.Wait());
    EXPECT_TRUE(returned);
    EXPECT_EQ(first.m_code, 0);
    ASSERT_TRUE(Send("/bytes/10", &second));
    ASSERT_TRUE(second.Wait());
    EXPECT_EQ(second.m_code, 0);
}

TEST_F(PoolTest, StatusMappingAndServiceUnavailable)
{
    struct Mapping : RecordingObserver
    {
        int32 MapHttpStatus(int32 status) override { return status == 404 ? -15 : 0; }
    };
    struct Case
    {
        const char* path;
        int32 code;
    } cases[] = {{"/status/404", -15}, {"/status/503?retry=5", -24}, {"/status/500", 0}};
    for (const Case& c : cases) {
        Mapping o;
        ASSERT_TRUE(Send(c.path, &o));
        ASSERT_TRUE(o.Wait());
        EXPECT_EQ(o.m_code, c.code) << c.path;
    }
    EXPECT_EQ(zptest::LinesWith("HTTP Service Unavailable detected").size(), 1u);
}

class SwitchingMonitor : public HTTPConnectionPool::IRequestMonitor
{
public:
    explicit SwitchingMonitor(std::string to) : m_to(std::move(to)) {}
    StringA RequestComplete(StringA& newKey, const char* serverKey, int32* code, uint32, int32, bool) override
    {
        ++m_completions;
        if (*code != 0 && m_to != serverKey)
            newKey.Set(m_to.c_str());
        return newKey;
    }
    void OnResponseHeaders(const char*, uint32, HttpEngineHeader*) override { ++m_headers; }
    StringA GetServerKey(StringA& out, const char* url) override
    {
        out = GetUrlPrefix(url, false, 0);
        return out;
    }
    std::string m_to;
    std::atomic<int> m_completions{0};
    std::atomic<int> m_headers{0};
};

TEST_F(PoolTest, FailedRequestIsResentToTheOfferedServer)
{
    SwitchingMonitor monitor(Loopback().Prefix());
    m_pool->SetRequestMonitor(&monitor);
    RecordingObserver o;
    std::string url = "https://127.0.0.1:" + std::to_string(Loopback().plain) + "/bytes/20";
    ASSERT_TRUE(m_pool->DoRequest(url.c_str(), HttpObserverRef(&o), kGroup, nullptr, false, nullptr, 0, 0, false));
    ASSERT_TRUE(o.Wait());
    m_pool->CancelRequests(0, true, nullptr, true, true);
    m_pool->SetRequestMonitor(nullptr);
    EXPECT_EQ(o.m_code, 0);
    EXPECT_EQ(o.m_completions, 1); // only the final completion
    EXPECT_EQ(o.Body(), PatternBytes(20));
    EXPECT_EQ(monitor.m_completions.load(), 2);
}

class CountingTransfer : public HTTPConnectionPool::ITransfer
{
public:
    void CountRequest() override { ++m_count; }
    void AddBytesSent(uint32 n) override { m_sent += n; }
    void AddBytesReceived(uint32 n) override { m_received += n; }
    void RequestStarted(HttpEngineObserver*, uint32 group, uint32 size, const char* key, const char*) override
    {
        m_group = group;
        m_size = size;
        m_key = key;
    }
    void RequestFinished(HttpEngineObserver*, uint32, int64 payload, uint32 tls, int64, const char*,
                         int32 status, const char*) override
    {
        m_payload = payload;
        m_tls = tls;
        m_status = status;
    }
    std::atomic<int> m_count{0};
    std::atomic<uint64> m_sent{0}, m_received{0};
    uint32 m_group = 0, m_size = 0, m_tls = 0;
    std::string m_key;
    int64 m_payload = 0;
    int32 m_status = 0;
};

TEST_F(PoolTest, StatisticsHookSeesTheTransfer)
{
    CountingTransfer transfer;
    RecordingObserver o;
    std::string url = Loopback().Url("/chunked?parts=s100,z300");
    ASSERT_TRUE(m_pool->DoRequest(url.c_str(), HttpObserverRef(&o), kGroup, nullptr, false, &transfer, 0, 0, false));
    ASSERT_TRUE(o.Wait());
    EXPECT_EQ(o.m_code, 0);
    EXPECT_EQ(o.m_chunkData, PatternBytes(100) + PatternBytes(300, 7)); // unpacked by the pool
    EXPECT_EQ(transfer.m_count.load(), 1);
    EXPECT_EQ(transfer.m_group, kGroup);
    EXPECT_EQ(transfer.m_size, uint32(url.size()));
    EXPECT_EQ(transfer.m_key, Loopback().Prefix());
    EXPECT_EQ(transfer.m_payload, 400);
    EXPECT_EQ(transfer.m_status, 200);
    EXPECT_GT(transfer.m_tls, 0u);
    EXPECT_GT(transfer.m_received.load(), 400u);
}

TEST_F(PoolTest, LoweringTheLimitRetiresEnginesAsTheyFinish)
{
    m_pool->SetLimits(5, 5, 20);
    std::vector<std::unique_ptr<RecordingObserver>> list;
    for (int i = 0; i < 3; ++i) {
        list.emplace_back(new RecordingObserver);
        ASSERT_TRUE(Send("/silent?after=byte", list.back().get(), kGroup, list.back().get()));
    }
    ASSERT_TRUE(WaitHeaders(list, 3));
    EXPECT_EQ(m_pool->GetEngineCount(), 3u);
    m_pool->SetLimits(1, 5, 20);
    EXPECT_EQ(m_pool->GetEngineCount(), 3u); // all busy: none goes now
    m_pool->CancelRequests(kGroup, false, list[0].get(), false, true);
    m_pool->CancelRequests(kGroup, false, list[1].get(), false, true);
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (m_pool->GetEngineCount() > 1 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    EXPECT_EQ(m_pool->GetEngineCount(), 1u);
    m_pool->CancelRequests(0, true, nullptr, true, true);
}

TEST_F(PoolTest, AtTheLimitAnIdleEngineOfAnotherServerIsTaken)
{
    m_pool->SetLimits(1, 5, 20);
    auto waitIdle = [this] {
        auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (m_pool->GetBusyCount() != 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    RecordingObserver other, mine;
    std::string url = "https://127.0.0.1:" + std::to_string(Loopback().unknown) + "/bytes/1";
    ASSERT_TRUE(m_pool->DoRequest(url.c_str(), HttpObserverRef(&other), kGroup, nullptr, false, nullptr, 0, 0, false));
    ASSERT_TRUE(other.Wait());
    waitIdle();
    ASSERT_TRUE(Send("/bytes/7", &mine));
    EXPECT_EQ(m_pool->GetQueuedCount(), 0u);
    ASSERT_TRUE(mine.Wait());
    EXPECT_EQ(mine.m_code, 0);
    EXPECT_EQ(m_pool->GetEngineCount(), 1u);
    // A reset makes the engine take a new easy handle and session before its next transfer.
    waitIdle();
    size_t sessions = zptest::LinesWith("Curl init new session done").size();
    m_pool->ResetSessions();
    RecordingObserver again;
    ASSERT_TRUE(Send("/bytes/7", &again));
    ASSERT_TRUE(again.Wait());
    EXPECT_EQ(zptest::LinesWith("Curl init new session done").size(), sessions + 1);
}

class PoolHelpers : public zptest::PlatformTest
{
};

TEST_F(PoolHelpers, UrlHelpersAndErrorClasses)
{
    struct Case
    {
        const char* url;
        bool skip;
        uint32 extra;
        const char* prefix;
    } cases[] = {
        {"https://a.b:1/x/y?z", false, 0, "https://a.b:1"},
        {"https://a.b:1/x/y?z", true, 0, "a.b:1"},
        {"https://a.b:1/x/y?z", false, 1, "https://a.b:1/x"},
        {"https://a.b", false, 3, "https://a.b"},
        {"a.b/x", false, 0, "a.b"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(GetUrlPrefix(c.url, c.skip, c.extra).GetPtr(), c.prefix) << c.url;
    EXPECT_STREQ(ReplaceSchemeWithHttps("http://h/p").GetPtr(), "https://h/p");
    EXPECT_STREQ(ReplaceSchemeWithHttps("h/p").GetPtr(), "https://h/p");
    EXPECT_STREQ(ReplaceSchemeWithHttp("https://h/p").GetPtr(), "http://h/p");
    for (int32 code : {-42, -31, -30, -29, -27, -26, -24, -23})
        EXPECT_TRUE(IsNetworkError(code)) << code;
    for (int32 code : {0, -1, -3, -13, -21, -25, -28})
        EXPECT_FALSE(IsNetworkError(code)) << code;
    for (int32 code : {-31, -30, -24})
        EXPECT_TRUE(IsConnectivityError(code)) << code;
    EXPECT_FALSE(IsConnectivityError(-29));
}

} // namespace
