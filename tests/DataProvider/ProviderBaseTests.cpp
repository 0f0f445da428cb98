// The provider base: cache-less answers, cache tile ids and stamps, root tiles, listeners,
// purging.

#include "ProviderTestSupport.h"

namespace dptest {
namespace {

TEST_F(ProviderTest, ProviderOfType8HasNoCacheAndAnswersSo)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 12);
    EXPECT_FALSE(provider->HasCache());
    auto tile = provider->RequestTile(0x80, nullptr, nullptr).m_tile;
    ASSERT_TRUE(tile);
    EXPECT_TRUE(provider->IsTileOutdated(tile));
    int32 info = 7;
    EXPECT_FALSE(provider->IsTileCached(0x80, info));
    EXPECT_FALSE(provider->NeedsDownload(0x80));
    EXPECT_FALSE(provider->IsDownloading());
    EXPECT_EQ(12, provider->GetReduceLevel());
    EXPECT_EQ(0u, Asserts("dp::CDataProviderController::GetReduceLevel"));
    tile->Wait();
}

TEST_F(ProviderTest, CacheTileIdsFollowTheStamp)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    const uint64 deep = Id(5, 9, 14);
    // No stamp: both directions leave every id alone, 64-bit ones too.
    for (uint64 id : {uint64(0x80), deep}) {
        EXPECT_EQ(id, provider->MakeCacheTileId(id));
        EXPECT_EQ(id, provider->GetTileIdFromCacheId(id));
    }
    m_cache->SetStamps({0x5F000000});
    provider->m_now = 0x60000000;
    provider->OnDatasetChanged(true);
    ASSERT_EQ(0x5F000000u, provider->GetStamp());
    EXPECT_EQ(0x5F00000000000080ull, provider->MakeCacheTileId(0x80));
    EXPECT_EQ(0x80u, provider->GetTileIdFromCacheId(0x5F00000000000080ull));
    EXPECT_EQ(0u, Asserts("dp::CDataProvider::MakeCacheTileId"));
    // A 64-bit id cannot carry a stamp: reported, and only its low 32 bits are kept.
    EXPECT_EQ(0x5F00000000000000ull | (deep & 0xFFFFFFFF), provider->MakeCacheTileId(deep));
    EXPECT_EQ(1u, Asserts("dp::CDataProvider::MakeCacheTileId"));
}

TEST_F(ProviderTest, TheStampIsTheLastOneBeforeNow)
{
    struct Case
    {
        int64 now;
        uint32 stamp;
    };
    const Case cases[] = {{250, 200}, {50, 100}, {300, 200}, {1000, 300}};
    MakeController();
    m_cache->SetStamps({100, 200, 300});
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 1);
    for (const Case& c : cases) {
        provider->m_now = c.now;
        provider->FetchStamps();
        EXPECT_EQ(c.stamp, provider->GetStamp()) << "now " << c.now;
    }
    EXPECT_EQ(0u, TestProvider::ChooseStamp(zp::vector<int32>(), 5));
    EXPECT_TRUE(zptest::LinesWith("Failed decoding extra info").empty());
}

TEST_F(ProviderTest, UndecodableStampsAreLoggedAndWhatWasReadIsUsed)
{
    MakeController();
    // Two stamps, then a field of wire type 7, which no message may hold.
    std::vector<uint8> bytes = MemCache::StampBytes({100, 200});
    bytes.push_back(0x0F);
    m_cache->SetInfo(bytes);
    zp::shared_ptr<TestProvider> provider = dp::MakeProvider<TestProvider>();
    provider->m_now = 1000;
    provider->Init(1, 1);
    EXPECT_EQ(1u, zptest::LinesWith("<DataProvider><dp::CDataProvider::FetchStamps> Failed "
                                    "decoding extra info for DataProvider: 1")
                      .size());
    EXPECT_EQ(200u, provider->GetStamp());
    // Without extra information, or without a cache, the stamp is 0.
    m_cache->m_hasInfo = false;
    provider->FetchStamps();
    EXPECT_EQ(0u, provider->GetStamp());
}

TEST_F(ProviderTest, RootTilesAreTheLevelZeroGridRowByRow)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 1);
    zp::vector<uint64> tiles;
    provider->GetGrabRootTiles(tiles);
    std::vector<uint64> expected;
    for (uint64 row = 0; row < 3; ++row)
        for (uint64 column = 0; column < 6; ++column)
            expected.push_back(0x80 | row << 4 | column);
    EXPECT_EQ(expected, std::vector<uint64>(tiles.begin(), tiles.end()));
    EXPECT_EQ(0x80u, expected.front());
    EXPECT_EQ(0xA5u, expected.back());
}

TEST_F(ProviderTest, ListenersAreKeptOnceAndRemovedInPlace)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 1);
    RecordingListener a, b, stranger;
    provider->AddListener(&a);
    provider->AddListener(&b);
    provider->AddListener(&a);
    provider->RemoveListener(&stranger);
    provider->NotifyTileChanged(0x81, 3);
    EXPECT_EQ(std::vector<std::string>{"tile 129 dropped 3"}, a.m_events);
    EXPECT_EQ(std::vector<std::string>{"tile 129 dropped 3"}, b.m_events);
    provider->RemoveListener(&a);
    provider->ResetTiles();
    EXPECT_EQ(1u, a.m_events.size());
    EXPECT_EQ("reset", b.m_events.back());
}

TEST_F(ProviderTest, PurgeKeepsTheTilesSomeoneStillHolds)
{
    MakeController();
    zp::shared_ptr<TestProvider> provider = MakeTestProvider(8, 1);
    zp::shared_ptr<dp::ITile> held = provider->RequestTile(0x80, nullptr, nullptr).m_tile;
    for (uint64 id : {0x81, 0x82, 0x90})
        provider->RequestTile(id, nullptr, nullptr).m_tile->Wait();
    held->Wait();
    EXPECT_FALSE(provider->CanDiscardTile(0x80));
    EXPECT_TRUE(provider->CanDiscardTile(0x81));
    EXPECT_TRUE(provider->CanDiscardTile(0x95)); // none
    provider->PurgeUnusedTiles();
    EXPECT_EQ(1u, provider->GetTileCount());
    EXPECT_EQ(held, provider->FindTile(0x80));
    EXPECT_FALSE(provider->FindTile(0x81));
}

TEST_F(ProviderTest, InitSubscribesUnderTheParamAndDestructionLetsGo)
{
    MakeController();
    {
        zp::shared_ptr<TestProvider> provider = MakeTestProvider(1, 7);
        EXPECT_TRUE(provider->HasCache());
        EXPECT_EQ(std::vector<uint32>{7}, m_cache->m_listenerKeys);
        EXPECT_EQ(provider, m_controller->GetDataProvider(1, 2));
    }
    EXPECT_EQ(std::vector<uint32>{7}, m_cache->m_removedKeys);
    EXPECT_EQ(1, m_cache->m_cancels.load());
    // Not owned by a shared reference: not registered, not subscribed.
    TestProvider loose;
    loose.Init(1, 3);
    EXPECT_EQ(1u, Asserts("dp::CDataProviderController::RegisterDataProvider"));
    EXPECT_EQ(1u, m_cache->m_listenerKeys.size());
}

} // namespace
} // namespace dptest
