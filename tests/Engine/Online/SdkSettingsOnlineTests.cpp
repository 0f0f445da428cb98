// The SDK settings object over its online services controller, against the loopback HTTPS
// server: the permission and the listener reach the controller, a loaded services list makes the
// services usable and the client hears each service group's change, and the group operations
// block, report and lift mobile-network restrictions. The poster's clock is fake; nothing sleeps.

#include "ControllerTestSupport.h"
#include "PbWriter.h"

#include "Engine/ApiImpl/SdkSettingsImpl.h"

using namespace tevImpl;
using namespace online_test;
using zptest::Loopback;

namespace {

constexpr uint32_t KChannelRelease = 0x00100010; // the list is asked for at once

// The service-state notifications in order: "enabled" for road map support, "K:U" for a
// service group K that became usable (U 1) or unusable (U 0).
class StateRecorder : public RecordingOffboard
{
public:
    void NotifyWorldwideRoadMapSupportEnabled() override { Add("enabled"); }
    void NotifyServiceStateChanged(int kind, bool usable) override
    {
        Add(std::to_string(kind) + ":" + (usable ? "1" : "0"));
    }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        std::vector<std::string> out;
        out.swap(m_States);
        return out;
    }

private:
    void Add(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_States.push_back(text);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_States;
};

using Events = std::vector<std::string>;

class SdkSettingsOnlineTest : public zptest::NetTest
{
protected:
    void SetUp() override
    {
        zp::Platform::SetAppVariant(KChannelRelease);
        StartPlatform(true);
        m_Path = "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override
    {
        m_Settings.reset();
        zptest::NetTest::TearDown();
    }
    // Settings whose controller asks this test's path for the services list; the map service
    // has a fixed URL, so its data is never expired.
    void Make()
    {
        TServicesListEndpoints endpoints;
        endpoints.m_Production = (Loopback().Prefix() + m_Path).c_str();
        m_Settings.reset(new CSdkSettings(endpoints, &m_Poster));
        ASSERT_NE(nullptr, Controller());
        const std::string map = "https://127.0.0.1:" + std::to_string(Loopback().tls);
        Controller()->GetRegistry().SetServiceURLOverride(KServiceMap, map.c_str());
    }
    COnlineServicesController* Controller() { return m_Settings->GetOnlineServicesController(); }
    static std::string List()
    {
        Pb entry;
        entry.U(1, 6);
        entry.M(2, Pb().B(1, "https://127.0.0.1:" + std::to_string(Loopback().tls)));
        return Pb().M(2, entry).Group();
    }

    FakePoster m_Poster;
    RecordingProvider m_Provider; // outlives the settings
    StateRecorder m_Listener;
    std::unique_ptr<CSdkSettings> m_Settings;
    std::string m_Path;
};

TEST_F(SdkSettingsOnlineTest, ALoadedListMakesEveryGroupUsableAndTheClientHearsIt)
{
    Script(m_Path + "/services_list", {Reply{200, {}, List()}});
    Make();
    EXPECT_FALSE(m_Settings->GetAllowInternetConnection());
    // Not connected (1); the map data and traffic also wait for a map version (8).
    const int32_t states[] = {1 | 8, 1 | 8, 1, 1};
    for (int32_t group = 0; group < 4; ++group)
        EXPECT_EQ(states[group], m_Settings->GetServiceGroupState(group)) << group;

    m_Settings->SetAllowInternetConnection(true, &m_Listener);
    EXPECT_TRUE(m_Settings->GetAllowInternetConnection());
    EXPECT_EQ(&m_Listener, m_Settings->GetOffboardListener().Resolve().listener);
    ASSERT_TRUE(m_Poster.WaitAndRun()); // the list processing
    ASSERT_EQ(COnlineServicesController::Connected, Controller()->GetState());

    // Services 2 and 8 when the list clears "not connected" (ascending service order), then 1
    // and 5 when the map data is found not expired.
    EXPECT_EQ((Events{"2:1", "3:1", "enabled", "0:1", "1:1"}), m_Listener.Take());
    EXPECT_EQ(std::vector<bool>{true}, m_Listener.Connection());
    EXPECT_EQ(1u, zptest::LinesWith("Send WorldwideRoadMapSupportReady").size());
    for (int32_t group = 0; group < 4; ++group) {
        EXPECT_EQ(0, m_Settings->GetServiceGroupState(group)) << group;
        tev::ITransferStatistics* statistics = nullptr;
        EXPECT_TRUE(m_Settings->GetServiceGroup(group, &statistics)) << group;
        EXPECT_EQ(nullptr, statistics); // no group statistics are kept yet
    }
    EXPECT_EQ(16, m_Settings->GetServiceGroupLimit());

    m_Settings->SetAllowInternetConnection(false, &m_Listener);
    EXPECT_FALSE(m_Settings->GetAllowInternetConnection());
    EXPECT_EQ((Events{"0:0", "2:0", "1:0", "3:0"}), m_Listener.Take());
    EXPECT_EQ(1, m_Settings->GetServiceGroupState(3));
}

TEST_F(SdkSettingsOnlineTest, DisabledGroupsAreBlockedOnMobileNetworksOnly)
{
    Script(m_Path + "/services_list", {Reply{200, {}, List()}});
    Make();
    Controller()->SetNetworkProvider(&m_Provider);
    m_Settings->SetAllowInternetConnection(true, &m_Listener);
    EXPECT_EQ(1, m_Provider.m_Connects.load());
    Controller()->onConnectFinished(0, 1, tev::TProxySettings(), tev::TProxySettings());
    ASSERT_TRUE(m_Poster.WaitAndRun());
    ASSERT_EQ(COnlineServicesController::Connected, Controller()->GetState());
    ASSERT_EQ(1, Controller()->GetNetworkType());
    m_Listener.Take();

    struct Case
    {
        int32_t group;
        bool enabled;
        Events heard;
        bool mayUseMobile;
        int32_t state;
    };
    const Case cases[] = {
        {1, false, {"1:0"}, false, 2}, // traffic blocked: the group's state says so
        {1, false, {}, false, 2},      // no change, nothing told
        {2, false, {"2:0"}, false, 2}, // the block covers service 2 only
        {0, false, {"0:0"}, false, 2}, // 6, 7 and 11 are told to nobody
        {1, true, {"1:1"}, true, 0},   {0, true, {"enabled", "0:1"}, true, 0},
        {7, false, {}, false, 0}, // no such group: refused
        {-1, true, {}, false, 0},
    };
    for (const Case& c : cases) {
        m_Settings->SetServiceGroupEnabled(c.group, c.enabled);
        EXPECT_EQ(c.heard, m_Listener.Take()) << c.group << " " << c.enabled;
        EXPECT_EQ(c.mayUseMobile, m_Settings->GetServiceGroup(c.group, nullptr)) << c.group;
        EXPECT_EQ(c.state, m_Settings->GetServiceGroupState(c.group)) << c.group;
    }
    // Group 2 stays blocked on mobile; on WI-FI nothing holds it back.
    int32_t error = 0;
    EXPECT_FALSE(Controller()->GetRegistry().CheckService(2, &error));
    EXPECT_EQ(-12, error);
    EXPECT_EQ(0, Controller()->GetRegistry().GetServiceRestrictions(2, 0));
}

} // namespace
