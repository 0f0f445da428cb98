// The stores of the online caches: the volatile cache's streams-cache file (chunk sizes from the
// dataset's storage settings, zone tiles, format version) and the persistent cache's generic
// tiles cache (tile 1, storage usage, page sizes from the storage settings, records that do
// not decode).

#include "OnlineCacheTestSupport.h"

#include "DataProvider/PersistentOnlineCache.h"
#include "DataProvider/VolatileOnlineCache.h"

using namespace octest;
using dp::cache::CPersistentOnlineCache;
using dp::cache::CVolatileOnlineCache;

namespace {

class OnlineStores : public OnlineTest
{
protected:
    void DropCaches() override
    {
        m_volatile.reset();
        m_persistent.reset();
    }
    zp::shared_ptr<CVolatileOnlineCache> MakeVolatile(uint32 param, uint32 version = 2)
    {
        auto cache = zp::make_shared<CVolatileOnlineCache>(Env(), 4, param, 1024, version);
        cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(cache)));
        cache->AddListener(Listener(), 0);
        EXPECT_TRUE(cache->Open());
        return cache;
    }
    zp::shared_ptr<CPersistentOnlineCache> MakePersistent(uint8 type, uint32 param,
                                                          uint32 pageSize = 1024)
    {
        auto cache = zp::make_shared<CPersistentOnlineCache>(Env(), type, param, pageSize, 2, 17);
        cache->SetWeakSelf(zp::weak_ptr<COnlineCache>(zp::shared_ptr<COnlineCache>(cache)));
        cache->AddListener(Listener(), 0);
        EXPECT_TRUE(cache->Init());
        return cache;
    }
    void Deliver(COnlineCache& cache, const Bytes& reply, uint32 version, uint32 validity)
    {
        zp::BinMem m;
        m.Write(reply.data(), reply.size());
        m.SeekStart();
        cache.OnInfoDownloaded(version, validity, m, false);
        Pump();
    }
    void Store(COnlineCache& cache, uint64 id, uint32 stamp, const Bytes& record)
    {
        zp::BinMem m;
        m.Write(record.data(), record.size());
        m.SeekStart();
        cache.OnTileDownloaded(id, stamp, m);
    }
    zp::shared_ptr<CVolatileOnlineCache> m_volatile;
    zp::shared_ptr<CPersistentOnlineCache> m_persistent;
};

TEST_F(OnlineStores, VolatileChunkSizesFollowTheStorageSettings)
{
    const struct
    {
        int64 storage;
        uint32 chunk;
    } cases[] = {{1024, 1536}, {1000, 1024}, {0, 512}};
    uint32 param = 0;
    for (const auto& c : cases) {
        m_volatile = MakeVolatile(param++);
        EXPECT_EQ(m_volatile->GetChunkSize(), 1024u);
        Deliver(*m_volatile, InfoReply(1000, 3600, StorageBlock(c.storage)), 1000, 3600);
        EXPECT_EQ(m_volatile->GetChunkSize(), c.chunk) << c.storage;
        EXPECT_EQ(m_volatile->GetDatasetVersion(), 1000u);
        zp::BinMem block;
        ASSERT_TRUE(m_volatile->GetDatasetInfo(block));
        EXPECT_EQ(Rest(block), StorageBlock(c.storage));
    }
    // A size beyond the bound is not taken; the information is still kept.
    m_volatile = MakeVolatile(param++);
    Deliver(*m_volatile, InfoReply(1000, 3600, StorageBlock(int64(1) << 40)), 1000, 3600);
    EXPECT_EQ(m_volatile->GetChunkSize(), 1024u);
    EXPECT_EQ(m_volatile->GetDatasetVersion(), 1000u);
}

TEST_F(OnlineStores, VolatileTilesZonesAndReopen)
{
    m_volatile = MakeVolatile(7);
    Deliver(*m_volatile, InfoReply(1000, 3600), 1000, 3600);
    uint32 stamp = 0;
    int32 size = 0;
    const uint64 tile = qttools::MakeTileId(1234, 777, 12);
    EXPECT_FALSE(m_volatile->GetTileInfo(tile, stamp, &size));
    EXPECT_TRUE(m_volatile->CanDownloadTile(tile));
    Store(*m_volatile, tile, 5000, DataPart(tile, FromText("payload"), Hash(9)));
    ASSERT_TRUE(m_volatile->GetTileInfo(tile, stamp, &size));
    EXPECT_EQ(stamp, 5000u);
    EXPECT_FALSE(m_volatile->CanDownloadTile(tile));
    zp::BinMem out;
    ASSERT_TRUE(m_volatile->GetTile(tile, 0, out, false));
    EXPECT_EQ(Text(Rest(out)), "payload");
    ASSERT_TRUE(m_volatile->GetTile(tile, 0, out, true));
    EXPECT_EQ(ToBytes(out), Hash(9));
    EXPECT_EQ(m_listener->Changed(), std::vector<uint64>({tile}));
    // Zone tiles: level 12 -> 11, level 2 -> 0.
    const struct
    {
        uint64 id;
        uint32 zoneLevel;
    } zones[] = {{tile, 11}, {qttools::MakeTileId(5, 3, 2), 0}, {qttools::MakeTileId(40, 9, 8), 7}};
    for (const auto& z : zones) {
        uint64 zone = 0;
        EXPECT_FALSE(m_volatile->GetZoneTile(z.id, zone, stamp));
        EXPECT_EQ(uint32(qttools::GetTileLevel64(zone)), z.zoneLevel);
        EXPECT_EQ(zone, qttools::TTileIdOps64::BuildParentId64(z.id, z.zoneLevel));
    }
    EXPECT_EQ(m_volatile->GetStoreUsage(m_volatile->GetFilePath()), -1);
    EXPECT_EQ(m_volatile->QueryStoreFile(m_volatile->GetFilePath(), 0.5, 0).nStatus, 0u);
    // The file keeps the information and tiles; another format version is not taken.
    m_volatile.reset();
    m_volatile = MakeVolatile(7);
    EXPECT_EQ(m_volatile->GetDatasetVersion(), 1000u);
    EXPECT_TRUE(m_volatile->GetTileInfo(tile, stamp, &size));
    m_volatile.reset();
    m_volatile = MakeVolatile(7, 3);
    EXPECT_EQ(m_volatile->GetDatasetVersion(), 0u);
    EXPECT_FALSE(m_volatile->GetTileInfo(tile, stamp, &size));
}

TEST_F(OnlineStores, PersistentTileOneIsTheInformation)
{
    m_persistent = MakePersistent(2, 0);
    Deliver(*m_persistent, InfoReply(1000, 3600), 1000, 3600);
    uint32 stamp = 0;
    int32 size = 0;
    EXPECT_FALSE(m_persistent->GetTileInfo(1, stamp, &size));
    zp::BinMem out;
    EXPECT_FALSE(m_persistent->GetTile(1, 0, out, false));
    EXPECT_EQ(m_persistent->GetAvailableTile(1, 0, size, dp::cache::KAvailNoDownload), 0u);
    // The kept information is back after a reopen.
    m_persistent.reset();
    m_persistent = MakePersistent(2, 0);
    EXPECT_EQ(m_persistent->GetDatasetVersion(), 1000u);
    EXPECT_TRUE(m_persistent->IsInfoValid());
}

TEST_F(OnlineStores, PersistentStoreUsageAndTrim)
{
    m_persistent = MakePersistent(3, 1);
    const zp::StringW own = m_persistent->GetStore().GetStoragePath();
    EXPECT_GE(m_persistent->GetStoreUsage(own), 512);
    zp::StringW other(u"/elsewhere/prv3_prm1.bin");
    EXPECT_EQ(m_persistent->GetStoreUsage(other), -1);
    EXPECT_EQ(m_persistent->QueryStoreFile(other, 0.5, 0).nStatus, 0u);
    EXPECT_NE(m_persistent->QueryStoreFile(own, 0.5, 0).nStatus, 0u);
    EXPECT_EQ(zp::StringA(m_persistent->GetStoreName().GetPtr()).Compare("bin"), 0);
}

TEST_F(OnlineStores, PersistentPagesFollowTheStorageSettings)
{
    const struct
    {
        const char* name;
        Bytes block;
        uint32 page;
    } cases[] = {{"40000-byte settings", StorageBlock(40000), 40448},
                 {"no information block", {}, 1024}};
    uint32 param = 10;
    for (const auto& c : cases) {
        m_persistent = MakePersistent(6, param++);
        EXPECT_EQ(m_persistent->GetStore().GetParams().nPageSize, 1024u) << c.name;
        Deliver(*m_persistent, InfoReply(1000, 3600, c.block), 1000, 3600);
        EXPECT_EQ(m_persistent->GetStore().GetParams().nPageSize, c.page) << c.name;
        EXPECT_EQ(m_persistent->GetDatasetVersion(), 1000u) << c.name;
        const uint64 tile = qttools::MakeTileId(3, 2, 3);
        Store(*m_persistent, tile, 5000, DataPart(tile, FromText("ok")));
        zp::BinMem out;
        ASSERT_TRUE(m_persistent->GetTile(tile, 0, out, false)) << c.name;
        EXPECT_EQ(Text(Rest(out)), "ok");
    }
}

TEST_F(OnlineStores, PersistentRecordThatDoesNotDecode)
{
    m_persistent = MakePersistent(2, 4);
    Deliver(*m_persistent, InfoReply(1000, 3600), 1000, 3600);
    const uint64 tile = qttools::MakeTileId(3, 2, 3);
    Store(*m_persistent, tile, 5000, FromText("not a record"));
    uint32 stamp = 0;
    int32 size = 0;
    EXPECT_TRUE(m_persistent->GetTileInfo(tile, stamp, &size));
    zptest::ClearCapture();
    zp::BinMem out;
    EXPECT_FALSE(m_persistent->GetTile(tile, 0, out, false));
    EXPECT_FALSE(zptest::LinesWith("could not decode tile").empty());
}

} // namespace

namespace {

TEST_F(OnlineStores, FactoryMakesTheStoreOfEachType)
{
    // A folder given without its final separator serves as well.
    m_env->m_folder = (m_root / "cache").string();
    const struct
    {
        uint8 type;
        const char* store; // null: no cache
    } cases[] = {{2, "bin"},  {3, "bin"}, {6, "bin"}, {11, "bin"},  {12, "bin"},
                 {13, "bin"}, {4, ""},    {5, ""},    {1, nullptr}, {8, nullptr}};
    for (const auto& c : cases) {
        zp::shared_ptr<dp::cache::ICache> cache =
            dp::cache::CreateOnlineCache(c.type, 9, 1024, 2, 17, Env());
        EXPECT_EQ(bool(cache), c.store != nullptr) << int(c.type);
        if (cache) {
            EXPECT_EQ(zp::StringA(cache->GetStoreName().GetPtr()).Compare(c.store), 0)
                << int(c.type);
        }
    }
    EXPECT_TRUE(fs::exists(m_root / "cache/prv2_prm9.toc"));
    EXPECT_TRUE(fs::exists(m_root / "cache/prv4_prm9.vdb"));
    // The elevation provider's page size rounds up to whole 512-byte blocks.
    auto elevation = dp::cache::CreateOnlineCache(2, 3, 32784, 2, 8, Env());
    ASSERT_TRUE(elevation);
    EXPECT_EQ(
        static_cast<CPersistentOnlineCache*>(elevation.get())->GetStore().GetParams().nPageSize,
        33280u);
}

} // namespace
