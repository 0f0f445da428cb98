// Tile requests, loads, cache look-ups, batched cache updates, invalidation and grabbing.

#include "ProviderTestSupport.h"

#include "DataProvider/ProviderKinds.h"

#include <limits>
#include <thread>

namespace dptest {
namespace {

struct Calls
{
    std::atomic<int32> created{0};
    std::atomic<int32> loaded{0};
    std::atomic<int32> failed{0};
};

dp::CDataProvider::TOnLoaded OnLoaded(Calls& calls)
{
    return dp::CDataProvider::TOnLoaded([&calls](const zp::shared_ptr<dp::ITile>&, bool ok) {
        ++(ok ? calls.loaded : calls.failed);
    });
}

dp::CDataProvider::TOnCreated OnCreated(Calls& calls)
{
    return dp::CDataProvider::TOnCreated(
        [&calls](const zp::shared_ptr<dp::ITile>&) { ++calls.created; });
}

TEST_F(ProviderTest, TwoRequestsOfANewIdQueueOneLoad)
{
    MakeController();
    m_cache->Put(0x81, {1, 2, 3});
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    Calls first, second;
    const auto a = provider->RequestTile(0x81, OnLoaded(first), OnCreated(first));
    EXPECT_TRUE(a.m_queued);
    EXPECT_EQ(1, first.created.load());
    const auto b = provider->RequestTile(0x81, OnLoaded(second), OnCreated(second));
    EXPECT_FALSE(b.m_queued);
    EXPECT_EQ(a.m_tile, b.m_tile);
    // Both callbacks at once, whether or not the first load has finished.
    EXPECT_EQ(1, second.created.load());
    EXPECT_EQ(1, second.loaded.load());
    a.m_tile->Wait();
    EXPECT_EQ(1, first.loaded.load());
    auto* tile = static_cast<TestTile*>(a.m_tile.get());
    EXPECT_EQ((std::vector<uint8>{1, 2, 3}), tile->m_data);
    EXPECT_EQ(1, tile->m_processed.load());
    EXPECT_EQ(1, m_cache->m_loads.load());
}

TEST_F(ProviderTest, AnInvalidatedTileReloadsOnce)
{
    MakeController();
    m_cache->Put(0x82, {9});
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    provider->m_drops = false;
    auto tile = provider->RequestTile(0x82, nullptr, nullptr).m_tile;
    tile->Wait();
    provider->NotifyTileChanged(0x82, 0);
    EXPECT_EQ(dp::ITile::KInvalidated, tile->GetState());
    Calls calls;
    const auto again = provider->RequestTile(0x82, OnLoaded(calls), OnCreated(calls));
    EXPECT_TRUE(again.m_queued);
    EXPECT_EQ(tile, again.m_tile);
    EXPECT_EQ(dp::ITile::KLoaded, tile->GetState());
    EXPECT_FALSE(provider->RequestTile(0x82, nullptr, nullptr).m_queued);
    tile->Wait();
    EXPECT_EQ(1, calls.loaded.load());
    EXPECT_EQ(2, static_cast<TestTile*>(tile.get())->m_processed.load());
    EXPECT_EQ(2, m_cache->m_loads.load());
}

TEST_F(ProviderTest, AFailedLoadLeavesTheTileUntilAnInvalidation)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    Calls calls;
    auto tile = provider->RequestTile(0x83, OnLoaded(calls), OnCreated(calls)).m_tile;
    tile->Wait();
    EXPECT_EQ(1, calls.failed.load());
    EXPECT_EQ(0, static_cast<TestTile*>(tile.get())->m_processed.load());
    EXPECT_EQ(dp::ITile::KLoaded, tile->GetState());
    EXPECT_FALSE(provider->RequestTile(0x83, OnLoaded(calls), nullptr).m_queued);
    EXPECT_EQ(1, calls.loaded.load()); // answered at once, as a loaded tile
}

TEST_F(ProviderTest, ACacheLessProviderProcessesAnEmptyView)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 4);
    Calls calls;
    auto tile = provider->RequestTile(Id(3, 2, 14), OnLoaded(calls), OnCreated(calls)).m_tile;
    tile->Wait();
    EXPECT_EQ(1, calls.loaded.load());
    EXPECT_EQ(1, static_cast<TestTile*>(tile.get())->m_processed.load());
    EXPECT_TRUE(static_cast<TestTile*>(tile.get())->m_data.empty());
}

TEST_F(ProviderTest, UpdatesFromAWorkerMakeOneMainThreadJobInArrivalOrder)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    provider->m_drops = false;
    for (uint64 id : {0x80, 0x81})
        provider->RequestTile(id, nullptr, nullptr).m_tile->Wait();
    RecordingListener a, b;
    provider->AddListener(&a);
    provider->AddListener(&b);
    std::thread worker([this]() {
        for (uint64 id : {0x81, 0x95, 0x80})
            m_cache->TellTileChanged(id);
    });
    worker.join();
    EXPECT_TRUE(a.m_events.empty()); // nothing before the main thread runs
    RunMainJobs();
    const std::vector<std::string> expected{"tile 129 kept 0", "tile 149 kept 0",
                                            "tile 128 kept 0"};
    EXPECT_EQ(expected, a.m_events);
    EXPECT_EQ(expected, b.m_events);
    EXPECT_EQ(dp::ITile::KInvalidated, provider->FindTile(0x80)->GetState());
    EXPECT_EQ(dp::ITile::KInvalidated, provider->FindTile(0x81)->GetState());
    RunMainJobs();
    EXPECT_EQ(3u, a.m_events.size()); // one job took all three
}

TEST_F(ProviderTest, DroppingProvidersRemoveChangedTiles)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    auto old = provider->RequestTile(0x84, nullptr, nullptr).m_tile;
    old->Wait();
    m_cache->TellTileChanged(0x84);
    RunMainJobs();
    EXPECT_FALSE(provider->FindTile(0x84));
    const auto fresh = provider->RequestTile(0x84, nullptr, nullptr);
    EXPECT_TRUE(fresh.m_queued);
    EXPECT_NE(old, fresh.m_tile);
    fresh.m_tile->Wait();
}

TEST_F(ProviderTest, APendingUpdateOfADestroyedProviderDoesNothing)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    RecordingListener listener;
    provider->AddListener(&listener);
    m_cache->TellTileChanged(0x80);
    provider.reset();
    RunMainJobs();
    EXPECT_TRUE(listener.m_events.empty());
}

TEST_F(ProviderTest, FindCachedTileRaisesDeepIdsToTheReduceLevel)
{
    MakeController();
    const uint64 deep = Id(40000, 20000, 14);
    const uint64 ancestor = dp::TileParent(deep, 12);
    m_cache->Put(ancestor, {1});
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    uint64 found = 1;
    EXPECT_FALSE(provider->FindCachedTile(deep, found));
    EXPECT_EQ(ancestor, m_cache->m_findAsked);
    EXPECT_EQ(ancestor, found);
    EXPECT_TRUE(provider->FindCachedTile(ancestor, found));
    EXPECT_EQ(ancestor, found);
    // The held ancestor of a level-12 id that is missing: found, but not exact.
    const uint64 sibling = ancestor ^ 1;
    EXPECT_FALSE(provider->FindCachedTile(sibling, found));
    EXPECT_EQ(0u, found);
    EXPECT_TRUE(provider->NeedsDownload(deep) == false); // the raised id is held
    EXPECT_EQ(ancestor, m_cache->m_downloadAsked);
}

TEST_F(ProviderTest, GrabParamsAboveLevel12GrabNothing)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    provider->SetGrabParams(13, 100);
    EXPECT_EQ(0u, provider->GetGrabLevel());
    EXPECT_EQ(100u, provider->GetGrabMaxTiles());
    EXPECT_FALSE(provider->HasGrabLevel());
    EXPECT_FALSE(provider->GrabOfflineData(dp::TRect{0, 0, 1000, 1000}, nullptr,
                                           dp::CDataProvider::TTransfer()));
    provider->SetGrabParams(9, 600);
    EXPECT_TRUE(provider->HasGrabLevel());
    // No map reader in this process: still nothing.
    EXPECT_FALSE(provider->GrabOfflineData(dp::TRect{0, 0, 1000, 1000}, nullptr,
                                           dp::CDataProvider::TTransfer()));
    EXPECT_TRUE(m_cache->m_grabbed.empty());
}

TEST_F(ProviderTest, GrabTilesSortsAndDropsDuplicates)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    zp::vector<uint64> ids{0x95, 0x80, 0x95, 0x81};
    EXPECT_TRUE(provider->GrabTiles(ids, nullptr, dp::CDataProvider::TTransfer()));
    EXPECT_EQ((std::vector<uint64>{0x80, 0x81, 0x95}), m_cache->m_grabbed);
    zp::shared_ptr<TestProvider> cacheless = MakeTestProvider(8, 2);
    EXPECT_FALSE(cacheless->GrabTiles(ids, nullptr, dp::CDataProvider::TTransfer()));
}

TEST_F(ProviderTest, AreaChangesTellListenersFirstThenTouchIntersectingTiles)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 3);
    provider->m_drops = false;
    // Level-0 tiles: column 0 and 1 of row 1.
    for (uint64 id : {0x90, 0x91, 0x95})
        provider->RequestTile(id, nullptr, nullptr).m_tile->Wait();
    RecordingListener listener;
    provider->AddListener(&listener);
    const dp::TRect r0 = provider->FindTile(0x90)->GetRect();
    // A point on the border between columns 0 and 1 touches both.
    const dp::TRect border{r0.x1, r0.y0 + 10, r0.x1, r0.y0 + 10};
    provider->NotifyAreaChanged(border, 5);
    EXPECT_EQ(std::vector<std::string>{"area kept 5"}, listener.m_events);
    EXPECT_EQ(dp::ITile::KInvalidated, provider->FindTile(0x90)->GetState());
    EXPECT_EQ(dp::ITile::KInvalidated, provider->FindTile(0x91)->GetState());
    EXPECT_EQ(dp::ITile::KLoaded, provider->FindTile(0x95)->GetState());
    provider->m_drops = true;
    provider->NotifyAreaChanged(border, 0);
    EXPECT_EQ(1u, provider->GetTileCount());
    EXPECT_FALSE(provider->HitTest(border, 0)); // plain tiles hold nothing to hit
    EXPECT_EQ(std::numeric_limits<double>::max(), provider->GetNearestDistance(border));
}

TEST_F(ProviderTest, CacheQuestionsUseCacheIds)
{
    MakeController();
    m_cache->Put(0x80, {1});
    m_cache->m_stale.insert(0x81);
    m_cache->Put(0x81, {2});
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    auto fresh = provider->RequestTile(0x80, nullptr, nullptr).m_tile;
    auto stale = provider->RequestTile(0x81, nullptr, nullptr).m_tile;
    EXPECT_FALSE(provider->IsTileOutdated(fresh));
    EXPECT_TRUE(provider->IsTileOutdated(stale));
    provider->RefreshTile(stale);
    EXPECT_EQ(0x81u, m_cache->m_freshAsked.back());
    int32 info = 0;
    EXPECT_TRUE(provider->IsTileCached(0x80, info));
    EXPECT_EQ(1, info);
    m_cache->m_pending = true;
    EXPECT_TRUE(provider->IsDownloading());
    fresh->Wait();
    stale->Wait();
}

} // namespace
} // namespace dptest

namespace dptest {
namespace {

// A combo tile of the three kinds' sub-tiles.
class ComboTile : public dp::IComboTile
{
public:
    using dp::IComboTile::IComboTile;
    zp::shared_ptr<dp::CPolylineDataProvider::CPolylineTile> GetPolylineTile() override
    {
        return zp::make_shared<dp::CPolygonDataProvider::CPolygonTile>(GetTileId());
    }
    zp::shared_ptr<dp::CPolygonDataProvider::CPolygonTile> GetPolygonTile() override
    {
        return zp::make_shared<dp::CPolygonDataProvider::CPolygonTile>(GetTileId());
    }
    zp::shared_ptr<dp::CSymbolDataProvider::CSymbolTile> GetSymbolTile() override
    {
        return zp::make_shared<dp::CSymbolDataProvider::CSymbolTile>(GetTileId());
    }
};

TEST_F(ProviderTest, PlainAndComboTilesAnswerTheirDefaults)
{
    dp::ITile plain(0x80);
    EXPECT_FALSE(plain.IsCombo());
    EXPECT_FALSE(plain.HitTest(plain.GetRect(), 0));
    EXPECT_EQ(std::numeric_limits<double>::max(), plain.GetDistance(plain.GetRect()));
    plain.Wait(); // no load job: at once
    const dp::TRect r = plain.GetRect();
    EXPECT_EQ(-576000000, r.x0);
    EXPECT_EQ(-288000000, r.y0);
    EXPECT_EQ(r.x0 + 192020480, r.x1);
    ComboTile combo(0x81);
    EXPECT_TRUE(combo.IsCombo());
    EXPECT_EQ(0x81u, combo.GetSymbolTile()->GetTileId());
    EXPECT_FALSE(combo.GetPolygonTile()->IsCombo());
}

} // namespace
} // namespace dptest
