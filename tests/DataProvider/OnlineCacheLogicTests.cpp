// The online cache's logic over an in-memory store: the dataset information (same version,
// failures), tile requests and their batches, zone tiles, and grabs that need no download.

#include "OnlineCacheTestSupport.h"

using namespace octest;

namespace {

class OnlineCacheLogic : public OnlineTest
{
protected:
    void DropCaches() override { m_cache.reset(); }
    // A cache of the type whose dataset information is valid (version 1000, an hour).
    void MakeValid(uint8 type)
    {
        m_cache = MakeMemoryCache(type);
        zp::BinMem reply;
        const Bytes info = InfoReply(1000, 3600);
        reply.Write(info.data(), info.size());
        reply.SeekStart();
        m_cache->OnInfoDownloaded(1000, 3600, reply, false);
        Pump();
        ASSERT_TRUE(m_cache->IsInfoValid());
    }
    std::vector<uint64> Pending()
    {
        std::vector<uint64> out;
        for (const TReqTile& t : m_cache->GetPendingRequests())
            out.push_back(t.tileId);
        return out;
    }
    zp::shared_ptr<MemoryCache> m_cache;
};

TEST_F(OnlineCacheLogic, SameVersionOnlyExtendsTheValidity)
{
    MakeValid(2);
    EXPECT_EQ(m_cache->m_storeInfoCalls.load(), 1);
    EXPECT_EQ(m_listener->Datasets(), std::vector<bool>({true}));
    m_env->AddSeconds(100);
    zp::BinMem reply;
    const Bytes info = InfoReply(1000, 50);
    reply.Write(info.data(), info.size());
    m_cache->OnInfoDownloaded(1000, 50, reply, false);
    // The rest runs on the main thread.
    EXPECT_EQ(m_listener->Datasets().size(), 1u);
    Pump();
    EXPECT_EQ(m_cache->m_storeInfoCalls.load(), 1);
    EXPECT_EQ(m_listener->Datasets(), std::vector<bool>({true, false}));
    EXPECT_EQ(m_cache->GetValidUntil().GetTicks(),
              m_env->NowTicks() + 52 * zp::Time::kTicksPerSecond);
    EXPECT_EQ(m_cache->GetDatasetVersion(), 1000u);
}

TEST_F(OnlineCacheLogic, InformationFailuresSetTheNextAttempt)
{
    struct Case
    {
        int32 result;
        int64 seconds; // -1: valid-until 0
    };
    const Case cases[] = {{-24, 60}, {-30, 60}, {-11, 600}, {-5, -1}};
    m_cache = MakeMemoryCache(2);
    for (const Case& c : cases) {
        m_cache->OnInfoDownloadFailed(c.result);
        const int64 expected =
            c.seconds < 0 ? 0 : m_env->NowTicks() + c.seconds * zp::Time::kTicksPerSecond;
        EXPECT_EQ(m_cache->GetValidUntil().GetTicks(), expected) << c.result;
    }
    // valid-until 0: the very next tick asks for the information (no address: it stays asked).
    EXPECT_FALSE(m_cache->IsInfoNeeded());
    m_cache->OnTimer();
    EXPECT_TRUE(m_cache->IsInfoNeeded());
    // One minute ahead: the tick does not ask yet.
    m_cache->OnInfoDownloadFailed(-24);
    auto fresh = MakeMemoryCache(2, 1);
    fresh->OnInfoDownloadFailed(-24);
    fresh->OnTimer();
    EXPECT_FALSE(fresh->IsInfoNeeded());
}

TEST_F(OnlineCacheLogic, RequestsAreQueuedOncePerTile)
{
    MakeValid(2);
    const uint64 tile = qttools::MakeTileId(100, 50, 9);
    int32 size = 0;
    EXPECT_FALSE(m_cache->IsTileAvailable(tile, false, true, size));
    EXPECT_FALSE(m_cache->IsTileAvailable(tile, false, true, size));
    EXPECT_EQ(Pending(), std::vector<uint64>({tile}));
    EXPECT_TRUE(m_cache->HasPendingDownloads());
    // No download allowed, offline: nothing more is queued.
    const uint64 other = qttools::MakeTileId(101, 50, 9);
    EXPECT_FALSE(m_cache->IsTileAvailable(other, true, true, size));
    m_env->m_online = false;
    EXPECT_FALSE(m_cache->IsTileAvailable(other, false, true, size));
    EXPECT_EQ(Pending().size(), 1u);
}

TEST_F(OnlineCacheLogic, ZoneTilesExceptForWmts)
{
    const uint64 tile = qttools::BuildTileId64(5000, 3000, 13);
    const uint64 zone = qttools::TTileIdOps64::BuildParentId64(tile, 11);
    for (uint8 type : {uint8(2), uint8(11)}) {
        MakeValid(type);
        int32 size = 0;
        m_cache->IsTileAvailable(tile, false, true, size);
        const std::vector<uint64> expected =
            type == 11 ? std::vector<uint64>{tile} : std::vector<uint64>{tile, zone};
        EXPECT_EQ(Pending(), expected) << int(type);
    }
}

TEST_F(OnlineCacheLogic, AvailableTileFallsBackToAncestors)
{
    MakeValid(2);
    const uint64 tile = qttools::MakeTileId(40, 20, 6);
    const uint64 parent = qttools::TTileIdOps64::BuildParentId64(tile, 4);
    int32 size = 0;
    // Nothing stored: 0, and the tile is requested.
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), 0u);
    m_cache->Put(parent, 2000, FromText("parent"));
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), parent);
    EXPECT_EQ(size, 6);
    // A stored empty tile with flag 2 answers 0; without it the ancestor.
    m_cache->Put(tile, 2000, {});
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, dp::cache::KAvailEmptyIsMissing), 0u);
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), parent);
    m_cache->Put(tile, 2000, FromText("tile"));
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), tile);
    // An outdated stored tile is still the answer, and is requested as an update.
    m_cache->Put(tile, 10, FromText("tile"));
    EXPECT_EQ(m_cache->GetAvailableTile(tile, 0, size, 0), tile);
    EXPECT_TRUE(m_cache->IsTileUpToDate(parent));
    EXPECT_FALSE(m_cache->IsTileUpToDate(tile));
}

TEST_F(OnlineCacheLogic, GrabOfStoredFutureTilesEndsAtOnce)
{
    MakeValid(2);
    const uint32 future = uint32(kNowSeconds + 1000);
    const std::vector<uint64> ids = {0x80, 0x81, 0x82};
    zp::vector<uint64> list;
    for (uint64 id : ids) {
        m_cache->Put(id, future, FromText("x"));
        list.push_back(id);
    }
    GrabRecord record;
    EXPECT_TRUE(m_cache->GrabTiles(list, record.Completion(), dp::online::TTransferPtr()));
    Pump();
    EXPECT_EQ(record.Reports(), (std::vector<std::pair<int32, int32>>{{0, 0}, {2, -35}}));
    // Offline: the connection is required.
    m_env->m_online = false;
    GrabRecord offline;
    EXPECT_TRUE(m_cache->GrabTiles(list, offline.Completion(), dp::online::TTransferPtr()));
    Pump();
    EXPECT_EQ(offline.Reports(), (std::vector<std::pair<int32, int32>>{{0, 0}, {2, -25}}));
}

TEST_F(OnlineCacheLogic, BatchRetriesGiveUpWithoutInformation)
{
    // No address: the information never arrives, so the batch waits in posted retries.
    m_cache = MakeMemoryCache(2);
    GrabRecord record;
    zp::vector<uint64> list;
    list.push_back(0x80);
    list.push_back(0x81);
    EXPECT_TRUE(m_cache->GrabTiles(list, record.Completion(), dp::online::TTransferPtr()));
    Pump();
    EXPECT_EQ(record.Reports(), (std::vector<std::pair<int32, int32>>{{0, 1}}));
    for (int i = 0; i < 5 && !record.m_Finished; ++i) {
        m_env->AddSeconds(30);
        Advance(100);
    }
    Pump();
    EXPECT_TRUE(record.m_Finished);
    const auto reports = record.Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), std::make_pair(2, -21));
}

TEST_F(OnlineCacheLogic, ListenerMustBeAlive)
{
    m_cache = MakeMemoryCache(2);
    zp::weak_ptr<dp::cache::ICache::IListener> gone;
    {
        auto temp = zp::make_shared<RecordingListener>();
        gone = zp::weak_ptr<dp::cache::ICache::IListener>(
            zp::shared_ptr<dp::cache::ICache::IListener>(temp));
    }
    zptest::ClearCapture();
    m_cache->AddListener(gone, 0);
    EXPECT_FALSE(zptest::LinesWith("bool(listener.lock())").empty());
}

} // namespace

namespace {

class OnlineCacheFlow : public OnlineTest
{
protected:
    void DropCaches() override { m_cache.reset(); }
    zp::shared_ptr<MemoryCache> m_cache;
};

TEST_F(OnlineCacheFlow, OverlayStampsNewerThanTheDatasetAskForInformation)
{
    m_cache = MakeMemoryCache(6);
    zp::BinMem reply;
    const Bytes info = InfoReply(1000, 3600);
    reply.Write(info.data(), info.size());
    m_cache->OnInfoDownloaded(1000, 3600, reply, false);
    Pump();
    m_cache->Put(0x80, 1000, FromText("same"));
    m_cache->Put(0x81, 1500, FromText("newer"));
    EXPECT_TRUE(m_cache->IsTileUpToDate(0x80));
    EXPECT_FALSE(m_cache->IsInfoNeeded());
    EXPECT_FALSE(m_cache->IsTileUpToDate(0x81));
    EXPECT_TRUE(m_cache->IsInfoNeeded());
    EXPECT_TRUE(m_cache->GetPendingRequests().empty());
    // For other types a newer stamp is up to date.
    auto elevation = MakeMemoryCache(2, 1);
    elevation->OnInfoDownloaded(1000, 3600, reply, false);
    Pump();
    elevation->Put(0x81, 1500, FromText("newer"));
    EXPECT_TRUE(elevation->IsTileUpToDate(0x81));
}

TEST_F(OnlineCacheFlow, NewDatasetRequestsTheRootTiles)
{
    m_listener->m_noRoots = false;
    m_cache = MakeMemoryCache(2);
    m_cache->Put(0x80, 5000, FromText("fresh root"));
    zp::BinMem reply;
    const Bytes info = InfoReply(1000, 3600);
    reply.Write(info.data(), info.size());
    m_cache->OnInfoDownloaded(1000, 3600, reply, false);
    Pump();
    EXPECT_TRUE(m_listener->Changed().empty());
    m_cache->OnTimer();
    // The 17 roots that are missing: without an address the batch cannot be sent, so its tiles
    // fail (the provider hears of each) and nothing stays in flight.
    EXPECT_EQ(m_listener->Changed().size(), 17u);
    EXPECT_FALSE(m_cache->HasPendingDownloads());
    EXPECT_TRUE(m_cache->GetPendingRequests().empty());
}

} // namespace
