// The SDK's resource updater (the 7-hour gate, Wi-Fi only, the client's permission, an update run
// against the loopback server's update peer) and the data acquisition controller's answers.

#include "ControllerTestSupport.h"

#include "Engine/Sdk/Online/SdkDataAcquisition.h"
#include "Engine/Sdk/Online/SdkResourceUpdater.h"

#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/System.h"

#include <fstream>
#include <thread>

namespace {

using online_test::FakePoster;
using sdk_internal::CResourceUpdater;
using sdk_internal::TDataAcq;

constexpr int64_t kHour = 36000000000LL;
int64_t s_now = 0;
int64_t FakeNow()
{
    return s_now;
}

class Offboard : public online_test::RecordingOffboard
{
public:
    bool IsResourcesUpdateAllowed() override
    {
        ++m_Asked;
        return m_Allow;
    }
    void NotifyResourcesReadyToDeploy() override { ++m_Ready; }
    bool m_Allow = true;
    int m_Asked = 0;
    std::atomic<int> m_Ready{0};
};

class SdkServiceTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        StartPlatform(true);
        m_Controller = tevImpl::COnlineServicesController::Create(nullptr, {}, &m_Poster);
        ASSERT_TRUE(m_Controller);
        m_Controller->SetOffboardListener(&m_Offboard);
        Registry().SetState(tevImpl::COnlineServicesController::Connected);
        Registry().SetNetworkType(0);
        s_now = 100 * kHour;
    }
    void TearDown() override
    {
        m_Controller.reset();
        zptest::NetTest::TearDown();
    }
    tevImpl::CServiceRegistry& Registry() { return m_Controller->GetRegistry(); }
    // The service is usable with url as its base.
    void Offer(int32_t service, const std::string& url)
    {
        Registry().SetServiceRestriction(service, tevImpl::KRestrictNotConnected, false);
        Registry().SetServiceURLOverride(service, url.c_str());
    }
    std::string Post(const std::string& path, const std::string& body)
    {
        auto mem = zp::make_shared<zp::BinMem>();
        mem->Write(body.data(), body.size());
        zp::HttpEngine engine;
        zptest::RecordingObserver o;
        EXPECT_EQ(engine.Request(zptest::Loopback().Url(path).c_str(), zp::shared_ptr<zp::Stream>(mem),
                                 &o, 0),
                  0);
        EXPECT_TRUE(o.Wait());
        return o.Body();
    }

    FakePoster m_Poster;
    Offboard m_Offboard;
    zp::shared_ptr<tevImpl::COnlineServicesController> m_Controller;
};

std::string Text(const char* url)
{
    return url ? url : "<null>";
}

TEST_F(SdkServiceTest, UpdatesAreDueOnWiFiEverySevenHoursWithPermission)
{
    const std::string base = "https://updates.invalid/r";
    const std::string expected = base + "/res_upd7/" + std::to_string(zp::System::GetOSKind());
    CResourceUpdater updater;
    updater.SetController(m_Controller.get());
    updater.SetClock(&FakeNow);
    // The service has no usable URL yet.
    EXPECT_EQ("<null>", Text(updater.GetUpdateURL()));
    Offer(10, base);
    EXPECT_EQ(expected, Text(updater.GetUpdateURL()));
    EXPECT_EQ(1, m_Offboard.m_Asked);

    struct Case
    {
        const char* name;
        int32_t network;
        bool allow;
        int64_t sinceCheck; // ticks since a successful pass; -1: none yet
        bool due;
    };
    const Case cases[] = {
        {"mobile", 1, true, -1, false},
        {"permission refused", 0, false, -1, false},
        {"just checked", 0, true, 0, false},
        {"under seven hours", 0, true, 7 * kHour - 1, false},
        {"seven hours", 0, true, 7 * kHour, true},
        {"mobile after a day", 1, true, 24 * kHour, false},
    };
    for (const Case& c : cases) {
        Registry().SetNetworkType(c.network);
        m_Offboard.m_Allow = c.allow;
        updater.ResetLastUpdateCheck();
        if (c.sinceCheck >= 0) {
            s_now = 100 * kHour;
            updater.ResourceUpdateFinish(0, 0); // a successful pass now
            s_now += c.sinceCheck;
        }
        EXPECT_EQ(c.due ? expected : "<null>", Text(updater.GetUpdateURL())) << c.name;
    }
    // A failed pass does not restart the interval.
    Registry().SetNetworkType(0);
    m_Offboard.m_Allow = true;
    updater.ResetLastUpdateCheck();
    updater.ResourceUpdateFinish(0, -24);
    EXPECT_EQ(expected, Text(updater.GetUpdateURL()));
    // Without a listener nobody agrees.
    m_Controller->SetOffboardListener(tev::Listener<tev::IOffboardListener>());
    EXPECT_EQ("<null>", Text(updater.GetUpdateURL()));
}

TEST_F(SdkServiceTest, ResourceKindsAreTheThirteenOfTheService)
{
    CResourceUpdater updater;
    const zp::int32* begin = nullptr;
    const zp::int32* end = nullptr;
    updater.GetCapabilities(begin, end);
    EXPECT_EQ((std::vector<zp::int32>{0, 1, 3, 4, 5, 6, 8, 10, 11, 12, 14, 15, 16}),
              std::vector<zp::int32>(begin, end));
    EXPECT_EQ(0x0A000000u, updater.GetRequestTag());
    EXPECT_EQ(static_cast<zp::HTTPConnectionPool::ITransfer*>(&updater), updater.GetTransfer());
}

TEST_F(SdkServiceTest, AnUpdateRunEndsReadyToDeploy)
{
    {
        std::filesystem::create_directories(m_root / "Data/Res");
        std::ofstream(m_root / "Data/Res/a.txt", std::ios::binary) << "old";
    }
    const std::string json = "[{\"path\": \"Data/Res/a.txt\", \"data\": \"" +
                             online_test::Base64("fresh") + "\"}]";
    ASSERT_EQ("ok", Post("/resupd/config", json));
    zp::Platform::GetHttpPool()->RegisterGroup(CResourceUpdater::KRequestGroup);
    // The service's base makes "<base>/res_upd7/<code>" reach the peer's run handler.
    Offer(10, zptest::Loopback().Url("/resupd/run"));
    CResourceUpdater updater;
    updater.SetController(m_Controller.get());
    updater.GetUpdater().NotifyTimer();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (m_Offboard.m_Ready.load() == 0 && std::chrono::steady_clock::now() < limit) {
        zp::Platform::GetTimerService(false)->OnTimer();
        std::this_thread::yield();
    }
    EXPECT_EQ(1, m_Offboard.m_Ready.load());
    EXPECT_EQ(4, updater.GetUpdater().GetState()); // pending deployment
    // The download was counted as a request of the resource service.
    EXPECT_EQ(1u, updater.GetTotalRequestCount());
    EXPECT_GT(updater.GetTotalDownloadedBytes(), 5u);
    // The pass succeeded: the next check waits seven hours.
    EXPECT_EQ(nullptr, updater.GetUpdateURL());
}

TEST_F(SdkServiceTest, DataAcquisitionAnswersItsFolderLimitAndUploadUrl)
{
    TDataAcq acq;
    acq.SetController(m_Controller.get());
    EXPECT_TRUE(acq.Start(TDataAcq::KRequestGroup, &acq));
    EXPECT_FALSE(zp::Platform::GetHttpPool()->RegisterGroup(TDataAcq::KRequestGroup));
    EXPECT_EQ(104857600, acq.GetMaxSize());
    zp::StringW folder;
    acq.GetFolder(folder);
    EXPECT_EQ(m_root.string() + "/Data/Acq", std::string(zp::StringA(folder.GetPtr()).GetPtr()));

    zp::StringA url;
    EXPECT_STREQ("", acq.GetUploadURL(url, false).GetPtr()); // service not usable
    Offer(9, "https://acq.invalid");
    struct Case
    {
        int32_t network;
        bool wifiOnly;
        const char* expected;
    };
    const Case cases[] = {{0, true, "https://acq.invalid/acq_up7"},
                          {1, true, ""},
                          {1, false, "https://acq.invalid/acq_up7"}};
    for (const Case& c : cases) {
        Registry().SetNetworkType(c.network);
        EXPECT_STREQ(c.expected, acq.GetUploadURL(url, c.wifiOnly).GetPtr())
            << c.network << c.wifiOnly;
    }
    acq.SetFixedUploadURL("https://fixed.invalid/up");
    EXPECT_STREQ("https://fixed.invalid/up", acq.GetUploadURL(url, true).GetPtr());
}

} // namespace

namespace {

TEST_F(SdkServiceTest, UpdateNotificationsLogNotifyAndRecordTheTime)
{
    Offer(10, "https://updates.invalid/r");
    CResourceUpdater updater;
    updater.SetController(m_Controller.get());
    updater.SetClock(&FakeNow);
    struct Case
    {
        int32_t count, error;
        const char* line;
        int notified;
        bool recorded; // the 7-hour wait starts
    };
    const Case cases[] = {
        {3, 0, "<SDK><sdk_internal::CResourceUpdater::ResourceUpdateFinish> 3 new application resources ready !", 1, true},
        {0, -23, "<SDK><sdk_internal::CResourceUpdater::ResourceUpdateFinish> No application resource updates ( err -23 ) !", 0, false},
        {0, 0, "<SDK><sdk_internal::CResourceUpdater::ResourceUpdateFinish> No application resource updates ( err 0 ) !", 0, true},
    };
    for (const Case& c : cases) {
        updater.ResetLastUpdateCheck();
        zptest::ClearCapture();
        const int before = m_Offboard.m_Ready.load();
        updater.ResourceUpdateFinish(c.count, c.error);
        EXPECT_EQ(1u, zptest::LinesWith(c.line).size()) << c.line;
        EXPECT_EQ(c.notified, m_Offboard.m_Ready.load() - before) << c.line;
        EXPECT_EQ(c.recorded, updater.GetUpdateURL() == nullptr) << c.line;
    }
    // Without a client listener a run with new resources only logs.
    m_Controller->SetOffboardListener(tev::Listener<tev::IOffboardListener>());
    zptest::ClearCapture();
    updater.ResourceUpdateFinish(2, 0);
    EXPECT_EQ(1u, zptest::LinesWith("2 new application resources ready !").size());

    updater.ResourceReady(u"/Data/Res/a.txt");
    updater.ResourceUpdated(u"/r/Data/Res/a.txt", -6);
    updater.ResourceUpdated(u"/r/Data/Res/b.txt", 0);
    EXPECT_EQ(1u, zptest::LinesWith("<SDK><sdk_internal::CResourceUpdater::ResourceReady> New resource ready : /Data/Res/a.txt !").size());
    EXPECT_EQ(1u, zptest::LinesWith("<SDK><sdk_internal::CResourceUpdater::ResourceUpdated> New resource update failed : /r/Data/Res/a.txt !").size());
    EXPECT_EQ(1u, zptest::LinesWith("New resource update success : /r/Data/Res/b.txt !").size());
}

} // namespace
