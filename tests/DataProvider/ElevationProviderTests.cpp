// The elevation provider: stored payloads decoded into samples and the 65 x 65 grid, the
// ancestor and tile-box look-ups and the synchronous level-0 load, over an in-memory cache.

#include "ElevationTestEncoder.h"
#include "ProviderTestSupport.h"

#include "DataProvider/ElevationDataProvider.h"
#include "DataProvider/ElevationTileFormat.h"
#include "DataProvider/OnlineRecords.h"

namespace dptest {
namespace {

using elevtest::Bytes;
using Tile = dp::CElevationDataProvider::CElevationTile;

class ElevationProviderTest : public ProviderTest
{
protected:
    void SetUp() override
    {
        ProviderTest::SetUp();
        MakeController();
        m_provider = dp::MakeProvider<dp::CElevationDataProvider>();
        m_provider->Init(2, 3);
        m_store = m_online[uint64(2) << 32 | 3];
    }
    void TearDown() override
    {
        m_provider.reset();
        ProviderTest::TearDown();
    }
    // A stored tile of N x N samples, all equal to value, with the header's low and high.
    void Store(uint64 id, int n, int16_t value, int64 low = 0, int64 high = 0)
    {
        m_store->Put(id, elevtest::InternalPayload(n, low, high,
                                                   std::vector<int16_t>(size_t(n * n), value)));
    }
    static zp::shared_ptr<Tile> Decode(uint64 id, const Bytes& payload)
    {
        zp::shared_ptr<Tile> tile = zp::make_shared<Tile>(id);
        dp::CElevationDataProvider::DecodePayload(*tile, payload.data(), payload.size());
        return tile;
    }
    // Holds the tile in the provider, loaded.
    dp::CDataProvider::TTilePtr Hold(uint64 id)
    {
        dp::CDataProvider::TTilePtr tile = m_provider->RequestTile(id, nullptr, nullptr).m_tile;
        tile->Wait();
        return tile;
    }

    zp::shared_ptr<dp::CElevationDataProvider> m_provider;
    zp::shared_ptr<MemCache> m_store;
};

TEST_F(ElevationProviderTest, CacheParametersAndNewTile)
{
    EXPECT_EQ(m_pageSizes[2], 32784u);
    EXPECT_EQ(m_provider->GetCacheVersion(), 2u);
    EXPECT_EQ(m_provider->GetCacheLevelLimit(), 8u);
    auto tile = zp::static_pointer_cast<Tile>(m_provider->CreateTile(0x81));
    EXPECT_EQ(tile->GetLow(), -1);
    EXPECT_EQ(tile->GetHigh(), -1);
    EXPECT_FALSE(tile->GetSamples());
    EXPECT_FALSE(tile->GetGrid());
    EXPECT_EQ(tile->GetGridCells(), 0);
}

TEST_F(ElevationProviderTest, TwoByTwoGridTakesFirstRowAndColumnUntilTheLast)
{
    // Samples 432 + (10, 20; 30, 40) at shift 0: grid values 32 x (sample - 432).
    auto tile = Decode(0x80, elevtest::InternalPayload(2, -5, 7, {442, 452, 462, 472}));
    ASSERT_TRUE(tile->GetGrid());
    EXPECT_EQ(tile->GetLow(), -160);
    EXPECT_EQ(tile->GetHigh(), 224);
    EXPECT_EQ(tile->GetSize(), 2);
    EXPECT_EQ(tile->GetGridCells(), 64);
    const zp::vector<zp::int32>& g = *tile->GetGrid();
    ASSERT_EQ(g.size(), 65u * 65u);
    struct Case
    {
        int row, column, value;
    };
    for (const Case& c : {Case{0, 0, 320}, Case{63, 63, 320}, Case{0, 64, 640}, Case{63, 64, 640},
                          Case{64, 0, 960}, Case{64, 63, 960}, Case{64, 64, 1280}})
        EXPECT_EQ(g[size_t(c.row * 65 + c.column)], c.value) << c.row << "," << c.column;
}

TEST_F(ElevationProviderTest, GridInterpolatesAndUndoesTheLevelShift)
{
    // Level 12 (shift 2): samples 4 x (432 + h); a ramp along the columns of 3 samples.
    std::vector<int16_t> s;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            s.push_back(int16_t(4 * (432 + 64 * c)));
    auto tile = Decode(Id(1, 1, 12), elevtest::InternalPayload(3, 0, 128, s));
    ASSERT_TRUE(tile->GetGrid());
    EXPECT_EQ(tile->GetShift(), 2);
    const zp::vector<zp::int32>& g = *tile->GetGrid();
    // Column c of 64 lies at sample c / 32: height 2c, 32 units per height.
    for (int c : {0, 1, 16, 31, 32})
        EXPECT_EQ(g[size_t(c)], 64 * c) << c;
}

TEST_F(ElevationProviderTest, ZeroSampleAndShortPayloads)
{
    auto zero = Decode(0x80, elevtest::InternalPayload(2, 0, 0, {0, 0, 0, 0}));
    ASSERT_TRUE(zero->GetGrid());
    EXPECT_EQ((*zero->GetGrid())[0], -13824);
    // Samples cut short stay 0.
    Bytes cut = elevtest::InternalPayload(2, 0, 0, {442, 442, 442, 442});
    cut.resize(cut.size() - 4);
    auto shortTile = Decode(0x80, cut);
    ASSERT_TRUE(shortTile->GetSamples());
    EXPECT_EQ((*shortTile->GetSamples())[1], 442);
    EXPECT_EQ((*shortTile->GetSamples())[2], 0);
    // Without two samples per side: no samples and no grid.
    for (int64 n : {int64(0), int64(1), int64(-2), int64(5000)}) {
        auto tile = Decode(0x80, elevtest::InternalPayload(n, 3, 4, {}));
        EXPECT_FALSE(tile->GetSamples()) << n;
        EXPECT_FALSE(tile->GetGrid()) << n;
        EXPECT_EQ(tile->GetLow(), 96);
    }
}

TEST_F(ElevationProviderTest, TileOrAncestor)
{
    const uint64 leaf = Id(10, 9, 3);
    const uint64 parent = dp::TileParent(leaf, 2);
    const uint64 root = dp::TileParent(leaf, 0);
    Store(parent, 2, 500);
    Store(root, 2, 600);
    const auto held = Hold(parent);
    // (id, 0): only the id itself.
    EXPECT_FALSE(m_provider->GetTileOrAncestor(leaf, 0));
    EXPECT_EQ(m_provider->GetTileOrAncestor(parent, 0).get(), held.get());
    // (id, 3): down to level 3 only; (id, 2): the parent.
    EXPECT_FALSE(m_provider->GetTileOrAncestor(leaf, 3));
    EXPECT_EQ(m_provider->GetTileOrAncestor(leaf, 2).get(), held.get());
    EXPECT_EQ(m_provider->GetTileOrAncestor(leaf, -1).get(), held.get());
    // (id, -1) without held ancestors: the level-0 ancestor, loaded synchronously and kept.
    const uint64 other = Id(0, 0, 3);
    const uint64 otherRoot = dp::TileParent(other, 0);
    Store(otherRoot, 2, 700);
    auto sync = m_provider->GetTileOrAncestor(other, -1);
    ASSERT_TRUE(sync);
    EXPECT_EQ(sync->GetTileId(), otherRoot);
    const int32 loads = m_store->m_loads.load();
    EXPECT_EQ(m_provider->SyncGetTile(otherRoot).get(), sync.get());
    EXPECT_EQ(m_store->m_loads.load(), loads);
    // Nothing stored: empty.
    EXPECT_FALSE(m_provider->GetTileOrAncestor(Id(47, 0, 3), -1));
}

TEST_F(ElevationProviderTest, TileBox)
{
    EXPECT_FALSE(m_provider->GetTileBox(0x80));
    const uint64 leaf = Id(10, 9, 3);
    Store(leaf, 2, 500, -5, 40);
    // No held tile: the header read from the cache once, then served from the box cache.
    const int32 loads = m_store->m_loads.load();
    auto box = m_provider->GetTileBox(leaf);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetTileId(), leaf);
    EXPECT_EQ(box->GetLow(), -160);
    EXPECT_EQ(box->GetHigh(), 1280);
    EXPECT_FALSE(box->GetSamples());
    EXPECT_EQ(m_store->m_loads.load(), loads + 1);
    auto again = m_provider->GetTileBox(leaf);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->GetLow(), -160);
    EXPECT_EQ(m_store->m_loads.load(), loads + 1);
    // A child without its own data gets its parent's box.
    auto child = m_provider->GetTileBox(Id(20, 18, 4));
    ASSERT_TRUE(child);
    EXPECT_EQ(child->GetTileId(), leaf);
    EXPECT_EQ(child->GetHigh(), 1280);
    // A held tile comes first.
    const auto held = Hold(leaf);
    EXPECT_EQ(m_provider->GetTileBox(leaf).get(), held.get());
    // Nothing stored below level 1: the level-0 tile.
    const uint64 lone = Id(0, 0, 4);
    Store(dp::TileParent(lone, 0), 2, 432, 1, 2);
    auto rootBox = m_provider->GetTileBox(lone);
    ASSERT_TRUE(rootBox);
    EXPECT_EQ(rootBox->GetTileId(), dp::TileParent(lone, 0));
    EXPECT_TRUE(rootBox->GetGrid());
    // Nothing at all: empty.
    EXPECT_FALSE(m_provider->GetTileBox(Id(47, 0, 3)));
}

TEST_F(ElevationProviderTest, RepackedRecordsAreStoredAndLoaded)
{
    const std::vector<uint16_t> samples{442, 452, 462, 472};
    const Bytes payload =
        elevtest::PayloadFromResiduals(2, 10, 40, elevtest::Residuals(samples, 2, 0), 5);
    const Bytes record = elevtest::Record(0x82, payload);
    zp::BinMem in(record.data(), record.size(), false);
    zp::shared_ptr<zp::BinMem> stored = m_provider->RepackTileData(in);
    ASSERT_TRUE(stored);
    dp::elevation::TRecord decoded;
    ASSERT_TRUE(dp::elevation::DecodeRecord(stored->GetData(), uint64(stored->GetSize()), decoded));
    m_store->Put(0x82, Bytes(decoded.payload, decoded.payload + decoded.payloadSize));
    auto tile = zp::static_pointer_cast<Tile>(Hold(0x82));
    ASSERT_TRUE(tile->GetGrid());
    EXPECT_EQ(tile->GetLow(), 320);
    EXPECT_EQ((*tile->GetGrid())[0], 320);
    EXPECT_EQ((*tile->GetGrid())[65 * 65 - 1], 1280);
}

} // namespace
} // namespace dptest

namespace dptest {
namespace {

// Answers like the online caches: the stored record, positioned at its payload.
class RecordCache : public MemCache
{
public:
    bool GetTile(uint64 tileId, uint32, zp::BinMem& stream, bool) override
    {
        std::vector<uint8> bytes;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            auto it = m_tiles.find(tileId);
            if (it == m_tiles.end())
                return false;
            bytes = it->second;
        }
        stream.SetSize(0);
        stream.SeekStart();
        const uint8 hash[32] = {9, 9, 9, 9, 9, 9, 9, 9};
        if (!dp::dec::EncodeData(stream, tileId, hash, bytes.data(), uint32(bytes.size())))
            return false;
        stream.SeekStart();
        dp::dec::TData record;
        return dp::dec::DecodeData(stream, record) && stream.Seek(record.payloadOffset, 0);
    }
};

TEST_F(ProviderTest, ElevationTilesLoadFromRecordsPositionedAtTheirPayload)
{
    zp::shared_ptr<RecordCache> store = zp::make_shared<RecordCache>();
    m_controller = dp::CDataProviderController::Create(
        dp::CDataProviderController::TMapCacheFactory(
            [store]() { return zp::shared_ptr<dp::cache::ICache>(store); }),
        dp::CDataProviderController::TProviderFactory(
            [](dp::CDataProviderController&, uint8, uint32) {
                return zp::shared_ptr<dp::CDataProvider>();
            }),
        dp::CDataProviderController::TOnlineCacheFactory(
            [store](uint8, uint32, uint32, uint32, uint32) {
                return zp::shared_ptr<dp::cache::ICache>(store);
            }));
    auto provider = dp::MakeProvider<dp::CElevationDataProvider>();
    provider->Init(2, 3);
    const uint64 id = Id(3, 3, 2);
    store->Put(id, elevtest::InternalPayload(2, -5, 9, {442, 452, 462, 472}));
    auto tile = provider->RequestTile(id, nullptr, nullptr).m_tile;
    tile->Wait();
    auto& elevation = static_cast<Tile&>(*tile);
    ASSERT_TRUE(elevation.GetGrid());
    EXPECT_EQ(elevation.GetSize(), 2);
    EXPECT_EQ(elevation.GetLow(), -160);
    EXPECT_EQ((*elevation.GetGrid())[65 * 65 - 1], 1280);
    auto box = provider->GetTileBox(Id(6, 6, 3));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->GetHigh(), 288);
    provider.reset();
}

} // namespace
} // namespace dptest
