// The online data storage's view of the data providers: the controller's broadcasts, and the
// storage's plain behaviour while no controller exists.

#include "../../DataProvider/NullCache.h"

#include "Engine/Sdk/Online/DataProviderCustomization.h"
#include "Engine/Sdk/Online/StorageProviders.h"

#include "DataProvider/DataProviderController.h"

#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;

// An online cache with a storage name, a claimed size, a trim answer and a download flag.
class FakeCache : public cachetest::NullCache
{
public:
    dp::cache::TStoreFileAnswer QueryStoreFile(const zp::StringW&, double, uint32) override
    {
        return m_trim;
    }
    zp::StringW GetStoreName() override { return zp::StringW(u"dat1"); }
    int64 GetStoreUsage(const zp::StringW&) override { return m_usage; }
    void CancelDownloads() override { ++m_stops; }

    dp::cache::TStoreFileAnswer m_trim;
    int64 m_usage = -1;
    int32 m_stops = 0;
};

class RasterProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<dp::ITile>(tileId); }
    void Process(const TTilePtr&, zp::BinMem&) override {}
};

class StorageProvidersTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(zp::Platform::Init(false)); }
    void TearDown() override
    {
        m_provider.reset();
        m_controller.reset();
        m_cache.reset();
        zp::Platform::Shutdown(false);
    }
    void MakeController()
    {
        m_cache = zp::make_shared<FakeCache>();
        zp::shared_ptr<FakeCache> cache = m_cache;
        m_controller = dp::CDataProviderController::Create(
            dp::CDataProviderController::TMapCacheFactory(
                [cache]() { return zp::shared_ptr<dp::cache::ICache>(cache); }),
            dp::CDataProviderController::TProviderFactory(
                [](dp::CDataProviderController&, uint8, uint32) {
                    return zp::shared_ptr<dp::CDataProvider>(dp::MakeProvider<RasterProvider>());
                }),
            dp::CDataProviderController::TOnlineCacheFactory(
                [cache](uint8, uint32, uint32, uint32, uint32) {
                    return zp::shared_ptr<dp::cache::ICache>(cache);
                }));
        m_provider = m_controller->GetDataProvider(3, 1);
    }

    zp::shared_ptr<FakeCache> m_cache;
    zp::shared_ptr<dp::CDataProviderController> m_controller;
    zp::shared_ptr<dp::CDataProvider> m_provider;
};

TEST_F(StorageProvidersTest, WithoutAControllerFilesAreNobodys)
{
    tevImpl::IStorageProviders* storage = tevImpl::GetDataProvidersStorage();
    zp::vector<zp::StringW> extensions;
    storage->CollectStorageExtensions(extensions);
    EXPECT_TRUE(extensions.empty());
    EXPECT_EQ(-1, storage->QueryStorageFile(zp::StringW(u"a.dat1")));
    EXPECT_EQ(0, storage->CleanStorageFile(zp::StringW(u"a.dat1"), 0.5, 50).m_Code);
    EXPECT_FALSE(storage->IsBusy());
    storage->RequestCacheCleanUp(0);
}

TEST_F(StorageProvidersTest, TheControllersBroadcastsAnswer)
{
    MakeController();
    ASSERT_TRUE(m_provider);
    tevImpl::IStorageProviders* storage = tevImpl::GetDataProvidersStorage();
    zp::vector<zp::StringW> extensions;
    storage->CollectStorageExtensions(extensions);
    ASSERT_EQ(1u, extensions.size());
    EXPECT_EQ(0, extensions[0].Compare(u"dat1"));
    m_cache->m_usage = 8192;
    EXPECT_EQ(8192, storage->QueryStorageFile(zp::StringW(u"a.dat1")));

    struct Case
    {
        dp::cache::TStoreFileAnswer trim;
        int32_t code;
        uint32_t value;
    };
    const Case cases[] = {
        {{0, 0}, 0, 0}, {{1, 4096}, 1, 4096}, {{1, -1}, 1, 0xFFFFFFFFu}, {{2, 0}, 2, 0}};
    for (const Case& c : cases) {
        m_cache->m_trim = c.trim;
        const auto result = storage->CleanStorageFile(zp::StringW(u"a.dat1"), 0.5, 50);
        EXPECT_EQ(c.code, result.m_Code);
        if (c.code == 1) {
            EXPECT_EQ(c.value, result.m_Value);
        }
    }
    // Busy while an offline grab runs.
    EXPECT_FALSE(storage->IsBusy());
    const dp::CDataProvider::TProgress grab = m_controller->MakeGrabProgress();
    grab(dp::KAsyncOpStarted, 1);
    EXPECT_TRUE(storage->IsBusy());
    grab(dp::KAsyncOpFinished, 0);
    EXPECT_FALSE(storage->IsBusy());
    storage->RequestCacheCleanUp(0);
    EXPECT_EQ(1, m_cache->m_stops);
    storage->RequestCacheCleanUp(6); // no provider of type 6
    EXPECT_EQ(1, m_cache->m_stops);
}

TEST_F(StorageProvidersTest, TheSdksCustomizationIsTheProvidersLocatorWhileItLives)
{
    EXPECT_FALSE(dp::GetOnlineServicesLocator());
    zp::shared_ptr<sdk_internal::CDataProviderCustomization> custom =
        sdk_internal::CDataProviderCustomization::GetInstance();
    EXPECT_EQ(static_cast<dp::IExternalOnlineServicesLocator*>(custom.get()),
              dp::GetOnlineServicesLocator().get());
    custom.reset();
    sdk_internal::CDataProviderCustomization::ReleaseInstance();
    EXPECT_FALSE(dp::GetOnlineServicesLocator());
}

} // namespace
