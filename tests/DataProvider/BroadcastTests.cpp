// The controller's broadcasts over the live providers.

#include "ProviderTestSupport.h"

namespace dptest {
namespace {

std::vector<std::string> Texts(const zp::vector<zp::StringW>& names)
{
    std::vector<std::string> out;
    for (const zp::StringW& name : names)
        out.push_back(zp::StringA(name.GetPtr()).GetPtr());
    return out;
}

TEST_F(ProviderTest, StorageNamesAreDistinctNonEmptyAndSorted)
{
    m_storeNames = {{3, "dat1"}, {4, ""}, {6, "bin"}, {11, "dat1"}};
    MakeController();
    m_cache->m_storeName = "bin";
    std::vector<zp::shared_ptr<dp::CDataProvider>> providers;
    for (auto key : std::vector<std::pair<uint8, uint32>>{{3, 1}, {4, 1}, {6, 2}, {11, 5}, {1, 1}})
        providers.push_back(m_controller->GetDataProvider(key.first, key.second));
    providers.push_back(MakeTestProvider(8, 1)); // no cache: an empty name
    zp::vector<zp::StringW> names;
    m_controller->GetStorageNames(names);
    EXPECT_EQ((std::vector<std::string>{"bin", "dat1"}), Texts(names));
    // The cache parameters the providers handed over: 10240 bytes for type 3.
    EXPECT_EQ(10240u, m_pageSizes[3]);
    EXPECT_EQ(1024u, m_pageSizes[4]);
}

TEST_F(ProviderTest, StorageOwnerAndTrimAskTheCachesInTurn)
{
    MakeController();
    auto a = m_controller->GetDataProvider(3, 1);
    auto b = m_controller->GetDataProvider(6, 1);
    const zp::StringW file(u"/tiles/x.dat1");
    EXPECT_EQ(-1, m_controller->FindStorageOwner(file));
    m_online[uint64(6) << 32 | 1]->m_usage = 4096;
    EXPECT_EQ(4096, m_controller->FindStorageOwner(file));

    dp::CDataProviderController::TTrimResult result;
    result.nStatus = 9;
    m_controller->TrimStorages(result, file, 0.5, 50);
    EXPECT_EQ(0u, result.nStatus); // nobody's: the last answer, status 0
    m_online[uint64(3) << 32 | 1]->m_trim = dp::cache::TStoreFileAnswer{2, 0};
    m_online[uint64(6) << 32 | 1]->m_trim = dp::cache::TStoreFileAnswer{1, 777};
    m_controller->TrimStorages(result, file, 0.5, 50);
    EXPECT_EQ(2u, result.nStatus); // the first non-zero answer ends the walk
    m_online[uint64(3) << 32 | 1]->m_trim = dp::cache::TStoreFileAnswer{};
    m_controller->TrimStorages(result, file, 0.5, 50);
    EXPECT_EQ(1u, result.nStatus);
    EXPECT_EQ(777, result.nValue);
}

TEST_F(ProviderTest, StopIdleResetAndPurgeReachTheLiveProviders)
{
    MakeController();
    auto raster = m_controller->GetDataProvider(3, 1);
    auto overlay = m_controller->GetDataProvider(6, 1);
    MemCache& rasterCache = *m_online[uint64(3) << 32 | 1];
    MemCache& overlayCache = *m_online[uint64(6) << 32 | 1];
    m_controller->StopCaches(6);
    EXPECT_EQ(0, rasterCache.m_cancels.load());
    EXPECT_EQ(1, overlayCache.m_cancels.load());
    m_controller->StopCaches(0);
    EXPECT_EQ(1, rasterCache.m_cancels.load());
    EXPECT_EQ(2, overlayCache.m_cancels.load());

    EXPECT_TRUE(m_controller->IsIdle());
    overlayCache.m_pending = true;
    EXPECT_FALSE(m_controller->IsIdle());
    overlayCache.m_pending = false;

    auto held = raster->RequestTile(0x80, nullptr, nullptr).m_tile;
    raster->RequestTile(0x81, nullptr, nullptr).m_tile->Wait();
    held->Wait();
    {
        // An expired entry is dropped by the purge (its provider is gone).
        auto gone = MakeTestProvider(8, 77);
    }
    m_controller->PurgeProviders();
    EXPECT_EQ(1u, raster->GetTileCount());
    RecordingListener listener;
    overlay->AddListener(&listener);
    m_controller->ResetAll();
    EXPECT_EQ(0u, raster->GetTileCount());
    EXPECT_EQ(std::vector<std::string>{"reset"}, listener.m_events);
    overlay->RemoveListener(&listener);
}

TEST_F(ProviderTest, ABroadcastHoldingTheLastReferenceLetsTheProviderUnregister)
{
    MakeController();
    zp::shared_ptr<dp::CDataProvider> raster = m_controller->GetDataProvider(3, 1);
    MemCache& cache = *m_online[uint64(3) << 32 | 1];
    cache.m_storeName = "dat1";
    // While the broadcast asks for the name, the only outside owner lets go: the broadcast's
    // reference is the last, and it is released after the read lock.
    cache.m_onStoreName = [&raster]() { raster.reset(); };
    zp::vector<zp::StringW> names;
    m_controller->GetStorageNames(names);
    EXPECT_EQ(std::vector<std::string>{"dat1"}, Texts(names));
    EXPECT_FALSE(raster);
    EXPECT_EQ(1, cache.m_cancels.load()); // destroyed: it stopped its cache
    // Its entry is gone: a new lookup makes a new provider.
    EXPECT_TRUE(m_controller->GetDataProvider(3, 1));
    EXPECT_EQ(2, m_made);
}

TEST_F(ProviderTest, GrabProviderOfflineDataFindsTheWholeParam)
{
    MakeController();
    auto area = m_controller->GetDataProvider(1, 7);
    area->SetGrabParams(0, 5);
    // The provider of (1, 7) is found by its own param, not by the key's.
    EXPECT_FALSE(m_controller->GrabProviderOfflineData(1, 2, dp::TRect{0, 0, 1, 1}, nullptr,
                                                       dp::CDataProvider::TTransfer()));
    EXPECT_FALSE(m_controller->GrabProviderOfflineData(1, 7, dp::TRect{0, 0, 1, 1}, nullptr,
                                                       dp::CDataProvider::TTransfer()));
}

} // namespace
} // namespace dptest
