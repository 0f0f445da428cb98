// The controller: creation, registry and lookups, caches and constants per type, broadcasts,
// grab counting and the points pool.

#include "ProviderTestSupport.h"

#include "DataProvider/CountryDataProvider.h"

#include <cstring>

namespace dptest {
namespace {

TEST_F(ProviderTest, TheControllerIsPublishedOnlyWhenItsMapCacheExists)
{
    MakeController(false);
    ASSERT_TRUE(m_controller);
    EXPECT_FALSE(dp::CDataProviderController::GetInstance());
    EXPECT_EQ(1u, zptest::LinesWith("<DataProvider><dp::CDataProviderController::Init> Fail to "
                                    "create app world map cache")
                      .size());
    m_controller.reset();
    // The built-in map cache is not linked in yet: the default creation fails the same way.
    zp::shared_ptr<dp::CDataProviderController> builtIn = dp::CDataProviderController::Create();
    ASSERT_TRUE(builtIn);
    EXPECT_FALSE(dp::CDataProviderController::GetInstance());
    builtIn.reset();
    MakeController();
    EXPECT_EQ(m_controller, dp::CDataProviderController::GetInstance());
    // While one lives, Create answers it.
    EXPECT_EQ(m_controller, dp::CDataProviderController::Create());
    EXPECT_EQ(zp::shared_ptr<dp::cache::ICache>(m_cache), m_controller->GetMapCache());
}

TEST_F(ProviderTest, Params2And7ShareOneProviderWithTheFirstParam)
{
    MakeController();
    zp::shared_ptr<dp::CDataProvider> area = m_controller->GetDataProvider(1, 7);
    ASSERT_TRUE(area);
    EXPECT_EQ(7u, area->GetParam());
    EXPECT_EQ(area, m_controller->GetDataProvider(1, 2));
    EXPECT_EQ(1, m_made);
    // The elevation provider grabs level 9, at most 600 tiles.
    zp::shared_ptr<dp::CDataProvider> elevation = m_controller->GetDataProvider(2, 3);
    ASSERT_TRUE(elevation);
    EXPECT_EQ(9u, elevation->GetGrabLevel());
    EXPECT_EQ(600u, elevation->GetGrabMaxTiles());
    EXPECT_EQ(dp::CDataProvider::KNoGrabLimit, area->GetGrabMaxTiles());
    zp::shared_ptr<dp::CDataProvider> links = m_controller->GetDataProvider(1, 9);
    EXPECT_EQ(links, m_controller->GetDataProvider(1, 5));
    EXPECT_NE(links, area);
    EXPECT_EQ(3, m_made);
}

TEST_F(ProviderTest, UnknownKindsGiveNoProvider)
{
    struct Case
    {
        uint8 type;
        uint32 param;
        size_t asserts;
    };
    const Case cases[] = {{1, 10, 1}, {1, 0, 1}, {2, 4, 0}, {2, 38, 0}, {7, 1, 1}, {14, 0, 1}};
    MakeController();
    for (const Case& c : cases) {
        zptest::ClearCapture();
        EXPECT_FALSE(m_controller->GetDataProvider(c.type, c.param));
        EXPECT_EQ(c.asserts, Asserts("dp::CDataProviderController::GetDataProvider"))
            << int(c.type) << "/" << c.param;
    }
    EXPECT_EQ(0, m_made);
}

TEST_F(ProviderTest, AReleasedProviderIsMadeAgainUnderInstance0)
{
    MakeController();
    zp::shared_ptr<dp::CDataProvider> first = m_controller->GetDataProvider(3, 70000);
    ASSERT_TRUE(first);
    first.reset();
    zp::shared_ptr<dp::CDataProvider> second = m_controller->GetDataProvider(3, 70000);
    ASSERT_TRUE(second);
    EXPECT_EQ(2, m_made);
    // Only the low 16 bits of the param are in the key.
    EXPECT_EQ(second, m_controller->GetDataProvider(3, 70000 & 0xFFFF));
}

TEST_F(ProviderTest, TwoProvidersOfOneKeyTakeInstances0And1)
{
    MakeController();
    zp::shared_ptr<TestProvider> a = MakeTestProvider(8, 12);
    zp::shared_ptr<TestProvider> b = MakeTestProvider(8, 12);
    EXPECT_EQ(zp::shared_ptr<dp::CDataProvider>(a), m_controller->GetDataProvider(8, 12));
    a.reset();
    // Instance 1 is never looked up; type 8 is not made by the registry.
    EXPECT_FALSE(m_controller->GetDataProvider(8, 12));
    EXPECT_EQ(1u, Asserts("dp::CDataProviderController::GetDataProvider"));
    // Registering again frees the old key first.
    b->Init(8, 12);
    EXPECT_EQ(zp::shared_ptr<dp::CDataProvider>(b), m_controller->GetDataProvider(8, 12));
}

TEST_F(ProviderTest, ConstantsPerType)
{
    struct Level
    {
        uint8 type;
        uint8 level;
    };
    const Level levels[] = {{1, 12}, {2, 14},  {3, 17},  {4, 12}, {5, 12},
                            {6, 12}, {11, 17}, {12, 12}, {13, 12}};
    for (const Level& l : levels)
        EXPECT_EQ(l.level, dp::CDataProviderController::GetReduceLevel(l.type)) << int(l.type);
    EXPECT_EQ(0u, Asserts("dp::CDataProviderController::GetReduceLevel"));
    EXPECT_EQ(12, dp::CDataProviderController::GetReduceLevel(8));
    EXPECT_EQ(1u, Asserts("dp::CDataProviderController::GetReduceLevel"));

    struct Format
    {
        uint8 type;
        uint32 param;
        int32 format;
        int32 kind;
    };
    const Format formats[] = {{2, 33, 3, 1}, {2, 37, 3, 1}, {3, 0, 1, 2},
                              {11, 4, 1, 2}, {4, 1, 2, 2},  {5, 9, 2, 2}};
    for (const Format& f : formats) {
        EXPECT_EQ(f.format, dp::CDataProviderController::GetInternalFormat(f.type, f.param));
        EXPECT_EQ(f.kind, dp::CDataProviderController::GetImageKind(f.type, f.param));
    }
    EXPECT_EQ(0u, Asserts("dp::CDataProviderController::GetInternalFormat"));
    EXPECT_EQ(0, dp::CDataProviderController::GetInternalFormat(2, 3));
    EXPECT_EQ(1u, Asserts("dp::CDataProviderController::GetInternalFormat"));
}

TEST_F(ProviderTest, CachesPerType)
{
    MakeController();
    const zp::shared_ptr<dp::cache::ICache> map(m_cache);
    EXPECT_EQ(map, m_controller->GetCache(1, 1, 1024, 2, 17));
    EXPECT_EQ(map, m_controller->GetCache(1, 9, 0, 0, 0));
    EXPECT_FALSE(m_controller->GetCache(1, 8, 1024, 2, 17));
    EXPECT_FALSE(m_controller->GetCache(8, 1, 1024, 2, 17));
    EXPECT_EQ(0u, Asserts("dp::CDataProviderController::GetCache"));
    EXPECT_FALSE(m_controller->GetCache(9, 1, 1024, 2, 17));
    EXPECT_EQ(1u, Asserts("dp::CDataProviderController::GetCache"));
    // The country provider: no cache, found at once, tiles with ids only.
    zp::shared_ptr<dp::CCountryDataProvider> country = dp::MakeProvider<dp::CCountryDataProvider>();
    country->Init(1, 8);
    EXPECT_FALSE(country->HasCache());
    uint64 found = 0;
    EXPECT_TRUE(country->FindCachedTile(Id(1, 1, 5), found));
    EXPECT_EQ(Id(1, 1, 5), found);
}

TEST_F(ProviderTest, TheBuiltInMakerMakesTheCountryProvider)
{
    MakeController();
    zp::shared_ptr<dp::CDataProvider> country = dp::CreateBuiltInProvider(*m_controller, 1, 8);
    ASSERT_TRUE(country);
    country->Init(1, 8);
    EXPECT_EQ(country, m_controller->GetDataProvider(1, 8));
    EXPECT_FALSE(dp::CreateBuiltInProvider(*m_controller, 1, 2)); // not built yet
}

TEST_F(ProviderTest, GrabsAreCountedAndStopIsLoggedWhenTheLastEnds)
{
    MakeController();
    m_controller->GrabOfflineData(dp::TRect{0, 0, 1, 1}); // no map reader: no grab starts
    EXPECT_FALSE(m_controller->IsGrabbingOfflineData());
    EXPECT_FALSE(m_controller->GrabProviderOfflineData(1, 2, dp::TRect{0, 0, 1, 1}, nullptr,
                                                       dp::CDataProvider::TTransfer()));
    // The progress every grab of the broadcast hands to its cache.
    const dp::CDataProvider::TProgress progress = m_controller->MakeGrabProgress();
    const auto starts = []() { return zptest::LinesWith("Start offline data grabber").size(); };
    const auto stops = []() { return zptest::LinesWith("Stop offline data grabber").size(); };
    progress(dp::KAsyncOpStarted, 1);
    progress(dp::KAsyncOpStarted, 1);
    progress(dp::KAsyncOpProgress, 50);
    EXPECT_EQ(1u, starts());
    progress(dp::KAsyncOpFinished, 0);
    EXPECT_TRUE(m_controller->IsGrabbingOfflineData());
    EXPECT_EQ(0u, stops());
    progress(dp::KAsyncOpFinished, 0);
    EXPECT_FALSE(m_controller->IsGrabbingOfflineData());
    EXPECT_EQ(1u, stops());
    EXPECT_EQ(
        2u,
        zptest::LinesWith("<DataProvider><dp::CDataProviderController::GrabOfflineData").size());
}

TEST_F(ProviderTest, PointsArraysComeZeroedFromThePool)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 1);
    auto* record = static_cast<uint8*>(provider->AllocPointsArray());
    ASSERT_NE(nullptr, record);
    std::memset(record, 0xAB, 40);
    provider->FreePointsArray(record);
    auto* again = static_cast<uint8*>(provider->AllocPointsArray());
    ASSERT_EQ(record, again);
    for (int i = 8; i < 32; ++i)
        EXPECT_EQ(0, again[i]) << i;
    EXPECT_EQ(0xAB, again[0]);
    provider->FreePointsArray(again);
}

} // namespace
} // namespace dptest
