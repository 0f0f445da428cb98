// The default data location: registered sources, service numbers and the locator's answers.

#include "ProviderTestSupport.h"

#include "DataProvider/DataLocation.h"
#include "DataProvider/OnlineServicesLocator.h"

#include <memory>

namespace dptest {
namespace {

// A locator answering "url<service>" for the services it knows and recording the questions.
class FakeLocator : public dp::IExternalOnlineServicesLocator
{
public:
    zp::StringA& GetServiceURL(zp::StringA& out, uint32_t service, bool flag) override
    {
        m_asked.push_back(service);
        m_flags.push_back(flag);
        out.Set(m_known.count(service) ? ("url" + std::to_string(service)).c_str() : "");
        return out;
    }
    tevImpl::TOffboardDataTransferStatistics* GetServiceTransferStatistics(int32_t) override
    {
        return nullptr;
    }
    zp::StringA GetStorageFolder() override
    {
        return zp::StringA("/storage/Data/Temporary/Tiles/");
    }
    void CleanUpStorage() override { ++m_cleanUps; }
    int64_t IsServiceAvailable(int32_t service) override
    {
        m_allowedAsked.push_back(service);
        return service == 2 ? 0 : 1;
    }

    std::set<uint32_t> m_known;
    std::vector<uint32_t> m_asked;
    std::vector<bool> m_flags;
    std::vector<int32_t> m_allowedAsked;
    int32 m_cleanUps = 0;
};

std::string Url(dp::CDataLocation& location, uint8 type, uint32 param, bool primary)
{
    zp::StringA url;
    location.GetServerURL(url, type, param, primary);
    return url.GetPtr() ? url.GetPtr() : "";
}

class DataLocationTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        m_owned.reset(new dp::CDataLocation());
    }
    void TearDown() override
    {
        m_owned.reset();
        dp::SetOnlineServicesLocator(zp::shared_ptr<dp::IExternalOnlineServicesLocator>());
        ProviderTest::TearDown();
    }
    // Made while the platform runs: its registry allocates through the core.
    std::unique_ptr<dp::CDataLocation> m_owned;
};

TEST_F(DataLocationTest, RegisteredSourcesGiveTheirUrlsAndAreReplaced)
{
    m_owned->RegisterLocation(11, 3, zp::StringW(u"https://a.example/\u00e9"),
                              zp::StringW(u"https://b.example/"), 2, 1);
    EXPECT_EQ("https://a.example/\xc3\xa9", Url(*m_owned, 11, 3, true));
    EXPECT_EQ("https://b.example/", Url(*m_owned, 11, 3, false));
    EXPECT_EQ(2, m_owned->GetLocationScheme(11, 3));
    m_owned->RegisterLocation(11, 3, zp::StringW(u"c"), zp::StringW(u"d"), 5, 0);
    EXPECT_EQ("c", Url(*m_owned, 11, 3, true));
    EXPECT_EQ("d", Url(*m_owned, 11, 3, false));
    EXPECT_EQ(5, m_owned->GetLocationScheme(11, 3));
    EXPECT_EQ(0, m_owned->GetLocationLevelFlag(11, 3));
    // Unregistered: empty, scheme 0, level flag 1.
    EXPECT_EQ("", Url(*m_owned, 11, 99, true));
    EXPECT_EQ(0, m_owned->GetLocationScheme(11, 99));
    EXPECT_EQ(1, m_owned->GetLocationLevelFlag(11, 99));
}

TEST_F(DataLocationTest, ServiceTypesPerProviderType)
{
    const std::pair<uint8, int32> cases[] = {{1, 1},  {2, 2},  {3, 2},   {4, 11},  {5, 11},
                                             {6, 11}, {8, 11}, {11, 38}, {12, 26}, {13, 26}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, m_owned->GetServiceType(c.first)) << int(c.first);
    EXPECT_EQ(2147483647, m_owned->GetMaxTilesPerRequest());
}

TEST_F(DataLocationTest, TheLocatorIsAskedPerTypeAndTheRegistryIsTheFallBack)
{
    auto locator = zp::make_shared<FakeLocator>();
    dp::SetOnlineServicesLocator(locator);
    m_owned->RegisterLocation(3, 0, zp::StringW(u"reg3"), zp::StringW(u"reg3b"), 0, 1);
    m_owned->RegisterLocation(12, 0, zp::StringW(u"reg12"), zp::StringW(u"reg12b"), 0, 1);
    // Nothing known: type 3 asks service 2 and falls back; 12 and 13 never use the registry.
    EXPECT_EQ("reg3", Url(*m_owned, 3, 0, true));
    EXPECT_EQ(std::string(dp::CDataLocation::KDefaultForeignDatabaseServer),
              Url(*m_owned, 12, 0, true));
    EXPECT_EQ((std::vector<uint32_t>{2, 26}), locator->m_asked);
    locator->m_known = {1, 2, 11, 26};
    const std::pair<uint8, std::string> cases[] = {{1, "url1"},   {2, "url11"}, {3, "url2"},
                                                   {4, "url11"},  {5, "url11"}, {6, "url11"},
                                                   {13, "url26"}, {11, ""},     {8, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.second, Url(*m_owned, c.first, 0, true)) << int(c.first);
    for (bool flag : locator->m_flags)
        EXPECT_TRUE(flag);
    // Permission is the locator's for the type's service.
    EXPECT_FALSE(m_owned->IsServiceAllowed(3));
    EXPECT_TRUE(m_owned->IsServiceAllowed(4));
    EXPECT_EQ((std::vector<int32_t>{2, 11}), locator->m_allowedAsked);
    zp::StringW path;
    m_owned->GetLayersDataPath(path);
    EXPECT_EQ("/storage/Data/Temporary/Tiles/", std::string(zp::StringA(path.GetPtr()).GetPtr()));
    zp::shared_ptr<dp::IRequestGroup> group;
    m_owned->GetRequestGroup(group, 1);
    EXPECT_FALSE(group);
}

TEST_F(DataLocationTest, WithoutALocatorEverythingIsAllowed)
{
    EXPECT_TRUE(m_owned->IsServiceAllowed(3));
    EXPECT_EQ("", Url(*m_owned, 12, 0, true)); // the registry alone: nothing registered
    m_owned->SetUpdateParam(4);
    EXPECT_EQ(4, m_owned->GetUpdateParam());
}

TEST_F(DataLocationTest, CleanUpRequestsReachTheLocatorOnTheMainThread)
{
    auto locator = zp::make_shared<FakeLocator>();
    dp::SetOnlineServicesLocator(locator);
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    provider->OnCacheChanged();
    EXPECT_EQ(1, locator->m_cleanUps);
    std::thread worker([&provider]() { provider->OnCacheChanged(); });
    worker.join();
    EXPECT_EQ(1, locator->m_cleanUps);
    provider.reset(); // the posted job holds nothing of the provider
    RunMainJobs();
    EXPECT_EQ(2, locator->m_cleanUps);
}

} // namespace
} // namespace dptest
