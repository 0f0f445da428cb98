// Transfer statistics: counting through the hook, flushing into "HttpStats.db", shared rows,
// groups, Reset and the 300 s interval on an injected clock; then real pooled requests against
// the loopback server with the HTTP commands they publish.

#include "ControllerTestSupport.h"

#include "Engine/ApiImpl/HttpCommandImpl.h"
#include "Engine/ApiImpl/OffboardDataTransferStatisticsImpl.h"

#include "Platform/Internet/HTTPConnectionPool.h"

#include <sqlite3.h>

#include <thread>

namespace {

using online_test::FakePoster;
using tevImpl::TOffboardDataTransferStatistics;
using tevImpl::TOffboardServicesGroupDataTransferStatistics;

int64_t s_now = 0;
int64_t FakeNow()
{
    return s_now;
}
constexpr int64_t kSecond = 10000000;

class StatisticsTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        zptest::fs::create_directories(m_root / "Data/Temporary");
        s_now = 1000 * kSecond;
        TOffboardDataTransferStatistics::SetClock(&FakeNow);
    }
    void TearDown() override
    {
        TOffboardDataTransferStatistics::SetClock(nullptr);
        zptest::NetTest::TearDown();
    }
    std::string DbPath() const { return (m_root / "Data/Temporary/HttpStats.db").string(); }
    bool DbExists() const { return zptest::fs::exists(DbPath()); }
    // "service/network:requests,upload,download" of every row, ordered.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> out;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2(DbPath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return out;
        }
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT service, network, requests, upload, download FROM stats "
                           "ORDER BY service, network",
                           -1, &st, nullptr);
        while (st && sqlite3_step(st) == SQLITE_ROW)
            out.push_back(std::to_string(sqlite3_column_int64(st, 0)) + "/" +
                          std::to_string(sqlite3_column_int64(st, 1)) + ":" +
                          std::to_string(sqlite3_column_int64(st, 2)) + "," +
                          std::to_string(sqlite3_column_int64(st, 3)) + "," +
                          std::to_string(sqlite3_column_int64(st, 4)));
        sqlite3_finalize(st);
        sqlite3_close(db);
        return out;
    }
    // One completed transfer as the pool reports it.
    static void Transfer(TOffboardDataTransferStatistics& s, uint32_t sent, uint32_t received)
    {
        s.CountRequest();
        s.AddBytesSent(sent);
        s.AddBytesReceived(received);
    }
};

TEST_F(StatisticsTest, CountsAreTheSameBeforeAndAfterAFlush)
{
    TOffboardDataTransferStatistics s(7);
    Transfer(s, 100, 1000);
    Transfer(s, 50, 500);
    const uint64_t before[6] = {s.GetRequestCount(0), s.GetUploadedBytes(0), s.GetDownloadedBytes(0),
                                s.GetTotalRequestCount(), s.GetTotalUploadedBytes(),
                                s.GetTotalDownloadedBytes()};
    EXPECT_EQ(2u, before[0]);
    EXPECT_EQ(150u, before[1]);
    EXPECT_EQ(1500u, before[5]);
    // Without a controller every request is of network kind 0; the total counts it too.
    EXPECT_EQ(0u, s.GetRequestCount(1));
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"7/0:2,150,1500", "7/2:2,150,1500"}), Rows());
    const uint64_t after[6] = {s.GetRequestCount(0), s.GetUploadedBytes(0), s.GetDownloadedBytes(0),
                               s.GetTotalRequestCount(), s.GetTotalUploadedBytes(),
                               s.GetTotalDownloadedBytes()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(before[i], after[i]) << i;
    // A second flush adds to the rows.
    Transfer(s, 1, 2);
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"7/0:3,151,1502", "7/2:3,151,1502"}), Rows());
    // No counter for a network index outside 0, 1, 2.
    for (int32_t network : {-1, 3, 1000})
        EXPECT_EQ(0u, s.GetRequestCount(network)) << network;
}

TEST_F(StatisticsTest, TwoObjectsOfOneTypeShareARow)
{
    TOffboardDataTransferStatistics a(6);
    TOffboardDataTransferStatistics b(6);
    Transfer(a, 10, 20);
    Transfer(b, 1, 2);
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"6/0:2,11,22", "6/2:2,11,22"}), Rows());
    // Each answers the stored total plus its own unflushed count.
    Transfer(a, 5, 5);
    EXPECT_EQ(3u, a.GetTotalRequestCount());
    EXPECT_EQ(2u, b.GetTotalRequestCount());
    EXPECT_EQ(27u, a.GetTotalDownloadedBytes());
}

TEST_F(StatisticsTest, CountingDuringAFlushLosesNothing)
{
    TOffboardDataTransferStatistics s(9);
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&s, &running] {
            for (int i = 0; i < kPerThread; ++i)
                Transfer(s, 3, 7);
            --running;
        });
    int flushes = 0;
    while (running.load() > 0 || flushes == 0) {
        TOffboardDataTransferStatistics::Flush(true);
        ++flushes;
    }
    for (std::thread& t : threads)
        t.join();
    constexpr uint64_t kTotal = uint64_t(kThreads) * kPerThread;
    EXPECT_EQ(kTotal, s.GetTotalRequestCount());
    EXPECT_EQ(3 * kTotal, s.GetTotalUploadedBytes());
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ(kTotal, s.GetTotalRequestCount());
    EXPECT_EQ((std::vector<std::string>{"9/0:8000,24000,56000", "9/2:8000,24000,56000"}), Rows());
}

TEST_F(StatisticsTest, ResetZeroesTheRowsOfItsTypeAndKeepsThem)
{
    TOffboardDataTransferStatistics s(5);
    TOffboardDataTransferStatistics other(8);
    Transfer(s, 1, 1);
    Transfer(other, 4, 4);
    TOffboardDataTransferStatistics::Flush(true);
    Transfer(s, 1, 1); // unflushed, gone with the reset too
    s.Reset();
    EXPECT_EQ(0u, s.GetTotalRequestCount());
    EXPECT_EQ((std::vector<std::string>{"5/0:0,0,0", "5/2:0,0,0", "8/0:1,4,4", "8/2:1,4,4"}),
              Rows());
    Transfer(s, 2, 2);
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"5/0:1,2,2", "5/2:1,2,2", "8/0:1,4,4", "8/2:1,4,4"}),
              Rows());
}

TEST_F(StatisticsTest, GroupsSumTheirLiveMembersPastFourGiB)
{
    std::unique_ptr<TOffboardServicesGroupDataTransferStatistics> group0(
        TOffboardServicesGroupDataTransferStatistics::CreateForGroup(0));
    std::unique_ptr<TOffboardServicesGroupDataTransferStatistics> group3(
        TOffboardServicesGroupDataTransferStatistics::CreateForGroup(3));
    ASSERT_TRUE(group0 && group3);
    EXPECT_EQ(nullptr, TOffboardServicesGroupDataTransferStatistics::CreateForGroup(4));
    {
        // Rows of type 8 without a live object of that type count for nothing.
        TOffboardDataTransferStatistics gone(8);
        Transfer(gone, 1, 1);
    }
    ASSERT_EQ(2u, Rows().size());
    EXPECT_EQ(0u, group3->GetTotalRequestCount());

    TOffboardDataTransferStatistics map(1), search(6), weather(20);
    Transfer(map, 0, 0xFFFFFFFFu);
    Transfer(search, 0, 0xFFFFFFFFu);
    Transfer(weather, 0, 77);
    TOffboardDataTransferStatistics::Flush(true);
    Transfer(map, 0, 2);
    const uint64_t expected = 2 * uint64_t(0xFFFFFFFFu) + 2;
    EXPECT_EQ(expected, group0->GetTotalDownloadedBytes());
    EXPECT_EQ(expected, group0->GetDownloadedBytes(0));
    EXPECT_EQ(3u, group0->GetTotalRequestCount());
    group0->Reset();
    EXPECT_EQ(0u, group0->GetTotalDownloadedBytes());
    EXPECT_EQ(77u, weather.GetTotalDownloadedBytes());
}

TEST_F(StatisticsTest, TimedFlushesComeEveryThreeHundredSeconds)
{
    TOffboardDataTransferStatistics s(16); // the interval starts here
    // Nothing counted: no database is opened, but the interval restarts.
    s_now += 300 * kSecond;
    TOffboardDataTransferStatistics::Flush(false);
    EXPECT_FALSE(DbExists());
    Transfer(s, 1, 1);
    s_now += 299 * kSecond;
    TOffboardDataTransferStatistics::Flush(false);
    EXPECT_FALSE(DbExists());
    s_now += 1 * kSecond;
    TOffboardDataTransferStatistics::Flush(false);
    EXPECT_EQ((std::vector<std::string>{"16/0:1,1,1", "16/2:1,1,1"}), Rows());
    // A forced flush writes at once.
    Transfer(s, 1, 1);
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"16/0:2,2,2", "16/2:2,2,2"}), Rows());
}

TEST_F(StatisticsTest, TheLastObjectFlushesWhenItGoes)
{
    {
        TOffboardDataTransferStatistics s(31);
        Transfer(s, 9, 9);
    }
    EXPECT_EQ((std::vector<std::string>{"31/0:1,9,9", "31/2:1,9,9"}), Rows());
    TOffboardDataTransferStatistics again(31);
    EXPECT_EQ(1u, again.GetTotalRequestCount());
}

TEST_F(StatisticsTest, WithoutAWritableFolderTheCountsStayInMemory)
{
    zptest::fs::remove_all(m_root / "Data/Temporary");
    TOffboardDataTransferStatistics s(2);
    Transfer(s, 4, 4);
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ(1u, s.GetTotalRequestCount());
    zptest::fs::create_directories(m_root / "Data/Temporary");
    TOffboardDataTransferStatistics::Flush(true);
    EXPECT_EQ((std::vector<std::string>{"2/0:1,4,4", "2/2:1,4,4"}), Rows());
}

// --- Real requests through the pool, with the controller's listener ---

class CommandRecorder : public online_test::RecordingOffboard
{
public:
    struct TSeen
    {
        uint64_t id;
        int32_t type;
        bool response;
        uint64_t dataSize, tls, transfer;
        std::string host, name;
        int32_t status;
        bool timed;
    };
    void OnHttpCommand(const tev::IHttpCommand& c) override
    {
        m_Seen.push_back({c.GetId(), c.GetServiceType(), c.IsResponse(), c.GetDataSize(),
                          c.GetTlsBytes(), c.GetTransferSize(), Utf8(c.GetHost()),
                          Utf8(c.GetName()), c.GetStatus(), c.GetTime().IsValid()});
    }
    static std::string Utf8(const tev::IString& s)
    {
        return zp::StringA(s.c_str()).GetPtr();
    }
    std::vector<TSeen> m_Seen;
};

class PooledStatisticsTest : public StatisticsTest
{
protected:
    void SetUp() override
    {
        StatisticsTest::SetUp();
        zp::Platform::GetHttpPool()->RegisterGroup(kGroup);
        m_Controller = tevImpl::COnlineServicesController::Create(nullptr, {}, &m_Poster);
        ASSERT_TRUE(m_Controller);
    }
    void TearDown() override
    {
        m_Controller.reset();
        StatisticsTest::TearDown();
    }
    int32_t Get(const std::string& url, TOffboardDataTransferStatistics& hook,
                const std::string* body = nullptr)
    {
        zptest::RecordingObserver o;
        bool started;
        if (body) {
            auto mem = zp::make_shared<zp::BinMem>();
            mem->Write(body->data(), body->size());
            mem->SeekStart();
            started = zp::Platform::GetHttpPool()->DoRequest(
                zp::StringA(url.c_str()), zp::shared_ptr<zp::Stream>(mem), zp::HttpObserverRef(&o),
                kGroup, nullptr, false, &hook, 0, 0, false);
        } else {
            started = zp::Platform::GetHttpPool()->DoRequest(zp::StringA(url.c_str()),
                                                             zp::HttpObserverRef(&o), kGroup,
                                                             nullptr, false, &hook, 0, 0, false);
        }
        if (!started)
            return 1;
        m_LastId = reinterpret_cast<uintptr_t>(static_cast<zp::HttpEngineObserver*>(&o));
        return o.Wait() ? o.m_code : 2;
    }

    static constexpr uint32_t kGroup = 0x11000001; // request 1 of service 17
    FakePoster m_Poster;
    CommandRecorder m_Listener;
    zp::shared_ptr<tevImpl::COnlineServicesController> m_Controller;
    uint64_t m_LastId = 0;
};

TEST_F(PooledStatisticsTest, APooledRequestIsCountedUnderItsNetworkKind)
{
    TOffboardDataTransferStatistics s(17);
    m_Controller->GetRegistry().SetNetworkType(1); // mobile
    ASSERT_EQ(0, Get(zptest::Loopback().Url("/bytes/1024"), s));
    EXPECT_EQ(1u, s.GetRequestCount(1));
    EXPECT_EQ(0u, s.GetRequestCount(0));
    EXPECT_EQ(1u, s.GetTotalRequestCount());
    // Received: the body, the headers and the TLS layer's bytes.
    EXPECT_GT(s.GetDownloadedBytes(1), 1024u);
    EXPECT_GT(s.GetTotalUploadedBytes(), 0u);
    m_Controller->GetRegistry().SetNetworkType(0); // Wi-Fi
    ASSERT_EQ(0, Get(zptest::Loopback().Url("/bytes/10"), s));
    EXPECT_EQ(1u, s.GetRequestCount(0));
    EXPECT_EQ(s.GetRequestCount(0) + s.GetRequestCount(1), s.GetTotalRequestCount());
    // No listener: nothing was built or posted.
    EXPECT_EQ(0, m_Poster.RunDue());
}

TEST_F(PooledStatisticsTest, StartAndCompletionCommandsPairUp)
{
    m_Controller->SetOffboardListener(&m_Listener);
    TOffboardDataTransferStatistics s(17);
    const std::string url = zptest::Loopback().Url("/status/404");
    ASSERT_EQ(0, Get(url, s));
    m_Poster.RunDue();
    ASSERT_EQ(2u, m_Listener.m_Seen.size());
    const CommandRecorder::TSeen& start = m_Listener.m_Seen[0];
    const CommandRecorder::TSeen& end = m_Listener.m_Seen[1];
    EXPECT_EQ(m_LastId, start.id);
    EXPECT_EQ(start.id, end.id);
    EXPECT_EQ(17, start.type);
    EXPECT_EQ(17, end.type);
    EXPECT_FALSE(start.response);
    EXPECT_TRUE(end.response);
    // Start: status 200 and no TLS bytes even though the request fails; without a body the data
    // size is the URL's length.
    EXPECT_EQ(200, start.status);
    EXPECT_EQ(0u, start.tls);
    EXPECT_EQ(url.size(), start.dataSize);
    EXPECT_EQ(start.dataSize, start.transfer);
    EXPECT_EQ(404, end.status);
    EXPECT_EQ(zptest::Loopback().Prefix(), start.host);
    EXPECT_GT(end.tls, 0u);
    EXPECT_GT(end.transfer, end.dataSize);
    EXPECT_TRUE(start.timed && end.timed);

    // A body's length is the data size of the start command.
    m_Listener.m_Seen.clear();
    const std::string body(300, 'b');
    ASSERT_EQ(0, Get(zptest::Loopback().Url("/bytes/5"), s, &body));
    m_Poster.RunDue();
    ASSERT_EQ(2u, m_Listener.m_Seen.size());
    EXPECT_EQ(300u, m_Listener.m_Seen[0].dataSize);
    EXPECT_EQ(5u, m_Listener.m_Seen[1].dataSize);
}

TEST_F(PooledStatisticsTest, ADeadWeakListenerHearsNothing)
{
    auto shared = std::make_shared<CommandRecorder>();
    std::weak_ptr<CommandRecorder> weak = shared;
    m_Controller->SetOffboardListener(tev::Listener<tev::IOffboardListener>(
        std::static_pointer_cast<tev::IOffboardListener>(shared), false));
    shared.reset();
    EXPECT_TRUE(weak.expired());
    TOffboardDataTransferStatistics s(17);
    ASSERT_EQ(0, Get(zptest::Loopback().Url("/bytes/1"), s));
    EXPECT_EQ(0, m_Poster.RunDue());
    EXPECT_EQ(1u, s.GetTotalRequestCount());
}

} // namespace
