// The map tile cache under the data provider controller: the built-in creation over the writer's
// world map, the owner's answers (data location, registry), clearing on reset and the zone
// removal's question to the first map provider.

#include "MapCacheOwnerSupport.h"
#include "NullCache.h"

#include "DataProvider/CountryDataProvider.h"
#include "DataProvider/MapCacheEnvironment.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace mctest {
namespace {

using dp::cache::ICache;

class MapCacheOwned : public MapCacheOwnerTest
{
protected:
    void SetUp() override
    {
        StartOwned(false);
        PutWorldMap();
        m_Controller = dp::CDataProviderController::Create();
        ASSERT_TRUE(m_Controller);
        m_Map = m_Controller->GetMapTileCache();
        ASSERT_TRUE(m_Map);
        const std::map<uint32, Bytes> stored = WriterTiles("w");
        const std::map<uint32, Bytes> missing = WriterTiles("b");
        ASSERT_FALSE(stored.empty());
        ASSERT_FALSE(missing.empty());
        present = stored.begin()->first;
        absent = missing.rbegin()->first;
    }

    CMapCache* m_Map = nullptr;
    uint32 present = 0, absent = 0;
};

TEST_F(MapCacheOwned, TheBuiltInControllerOwnsTheMapTileCacheOverTheWorldMap)
{
    EXPECT_EQ(m_Controller, dp::CDataProviderController::GetInstance());
    EXPECT_EQ(m_Controller->GetMapCache().get(), static_cast<ICache*>(m_Map));
    // Every map data type but 8 reads through it.
    for (uint32 param : {1u, 2u, 3u, 4u, 9u}) {
        EXPECT_EQ(m_Controller->GetCache(1, param, 1024, 2, 17), m_Controller->GetMapCache())
            << param;
    }
    EXPECT_FALSE(m_Controller->GetCache(1, 8, 1024, 2, 17));
    // No reader existed: the cache opened its own over the world map and the tiles folder.
    ASSERT_TRUE(Reader());
    EXPECT_TRUE(Reader()->HasStorage());
    EXPECT_TRUE(m_Map->GetTileHeader(present, 3)->m_Valid);
    EXPECT_FALSE(m_Map->GetTileHeader(absent, 3)->m_Valid);
}

TEST_F(MapCacheOwned, OnlineAccessAndAddressAreTheDataLocationsForMapData)
{
    dp::CControllerMapEnvironment env;
    struct Case
    {
        const char* service1;   // the services list's address of service 1, "" none
        const char* registered; // the application's address for (1, 0), "" none
        bool refused;           // service 1 refused
        const char* address;
    };
    const Case cases[] = {
        {"https://tiles.test/one", "", false, "https://tiles.test/one"},
        {"https://tiles.test/one", "https://own.test", true, "https://tiles.test/one"},
        {"", "https://own.test", false, "https://own.test"},
        {"", "", true, ""},
    };
    for (const Case& c : cases) {
        m_Locator->SetUrl(1, c.service1);
        m_Locator->Refuse(1, c.refused);
        m_Controller->GetDataLocation()->RegisterLocation(1, 0, zp::StringW(c.registered),
                                                          zp::StringW(u""), 0, 1);
        EXPECT_EQ(std::string(env.GetServiceAddress().GetPtr()), c.address) << c.address;
        EXPECT_EQ(env.IsOnlineAllowed(), !c.refused);
        // The cache asks anew each time: a missing tile may be downloaded only while allowed.
        EXPECT_EQ(m_Map->CanDownloadTile(absent), !c.refused);
        EXPECT_FALSE(m_Map->CanDownloadTile(present));
    }
    EXPECT_FALSE(env.GetTransfer());
    // Map data is provider type 1, asked as service 1.
    for (int32_t service : m_Locator->Asked())
        EXPECT_EQ(service, 1);
    // Without a controller: online, no address, no provider.
    m_Controller.reset();
    EXPECT_TRUE(env.IsOnlineAllowed());
    EXPECT_EQ(std::string(env.GetServiceAddress().GetPtr()), "");
    EXPECT_FALSE(env.HasMapProvider());
    EXPECT_FALSE(env.IsTileBusy(absent));
}

TEST_F(MapCacheOwned, ResetAllAndClearMapCacheForgetHeadersAndPendingTiles)
{
    auto provider = m_Controller->GetDataProvider(1, 8);
    ASSERT_TRUE(provider);
    for (int round = 0; round < 2; ++round) {
        m_Map->GetTileHeader(present, 3);
        const uint64 reads = m_Map->GetHeaderReads();
        m_Map->GetTileHeader(present, 3);
        EXPECT_EQ(m_Map->GetHeaderReads(), reads);
        bool asked = false;
        m_Map->EnqueueTile(absent, asked);
        ASSERT_TRUE(m_Map->HasPendingDownloads());
        if (round == 0)
            m_Controller->ResetAll();
        else
            m_Controller->ClearMapCache();
        EXPECT_FALSE(m_Map->HasPendingDownloads()) << round;
        m_Map->GetTileHeader(present, 3);
        EXPECT_EQ(m_Map->GetHeaderReads(), reads + 1) << round;
    }
}

TEST_F(MapCacheOwned, ZoneRemovalAsksTheFirstMapProviderOnTheMainThreadOnly)
{
    const uint32 zone = Reader()->GetZoneKey(absent, nullptr);
    // No map provider: any zone may go.
    EXPECT_TRUE(m_Map->CanRemoveZone(zone));
    auto provider = m_Controller->GetDataProvider(1, 8);
    ASSERT_TRUE(provider);
    EXPECT_TRUE(m_Map->CanRemoveZone(zone));
    dp::CDataProvider::TRequest held = provider->RequestTile(absent, dp::CDataProvider::TOnLoaded(),
                                                             dp::CDataProvider::TOnCreated());
    ASSERT_TRUE(held.m_tile);
    EXPECT_FALSE(m_Map->CanRemoveZone(zone));
    // Released (once its load has settled), the zone may go again; off the main thread the
    // provider's tiles cannot be read, so the zone stays.
    held.m_tile.reset();
    EXPECT_TRUE(PumpUntil([&] { return m_Map->CanRemoveZone(zone); }));
    bool elsewhere = true;
    std::thread([&] { elsewhere = m_Map->CanRemoveZone(zone); }).join();
    EXPECT_FALSE(elsewhere);
}

// Ends the process when the test stops making progress (a deadlock).
class Watchdog
{
public:
    explicit Watchdog(int seconds)
        : m_Thread([this, seconds]() {
              std::unique_lock<std::mutex> lock(m_Lock);
              if (!m_Done.wait_for(lock, std::chrono::seconds(seconds),
                                   [this] { return m_Over; })) {
                  std::fprintf(stderr, "zone removal: no progress for %d s (deadlock)\n", seconds);
                  std::abort();
              }
          })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_Lock);
            m_Over = true;
        }
        m_Done.notify_all();
        m_Thread.join();
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Done;
    bool m_Over = false;
    std::thread m_Thread;
};

// A cache that runs the test's hook when a broadcast asks for its storage name.
class HookCache : public cachetest::NullCache
{
public:
    bool IsTileUpToDate(uint64) override { return true; }
    zp::StringW GetStoreName() override
    {
        if (m_Hook)
            m_Hook();
        return zp::StringW(u"");
    }

    std::function<void()> m_Hook;
};

class RasterProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<dp::ITile>(tileId); }
    void Process(const TTilePtr&, zp::BinMem&) override {}
};

// The store asks CanRemoveZone under its locks, inside a broadcast's read hold of the registry,
// while other threads register and look up providers (writers). Asking the registry must not
// wait there: a read hold behind a waiting writer would never come.
TEST_F(MapCacheOwnerTest, ZoneRemovalInsideABroadcastNeverWaitsForTheRegistry)
{
    StartOwned(false);
    PutWorldMap();
    auto hooked = zp::make_shared<HookCache>();
    m_Controller = dp::CDataProviderController::Create(
        dp::CDataProviderController::TMapCacheFactory(&dp::CreateMapTileCache),
        dp::CDataProviderController::TProviderFactory(&dp::CreateBuiltInProvider),
        dp::CDataProviderController::TOnlineCacheFactory(
            [hooked](uint8, uint32, uint32, uint32, uint32) {
                return zp::shared_ptr<ICache>(hooked);
            }));
    ASSERT_TRUE(m_Controller);
    ASSERT_EQ(m_Controller, dp::CDataProviderController::GetInstance());
    CMapCache* map = m_Controller->GetMapTileCache();
    ASSERT_TRUE(map);
    const uint32 absent = WriterTiles("b").rbegin()->first;
    const uint32 zone = Reader()->GetZoneKey(absent, nullptr);
    auto raster = dp::MakeProvider<RasterProvider>();
    raster->Init(3, 1);
    auto country = m_Controller->GetDataProvider(1, 8);
    ASSERT_TRUE(country);
    dp::CDataProvider::TRequest held = country->RequestTile(absent, dp::CDataProvider::TOnLoaded(),
                                                            dp::CDataProvider::TOnCreated());
    ASSERT_TRUE(held.m_tile);
    int asked = 0;
    bool everRemovable = false;
    hooked->m_Hook = [&] {
        ++asked;
        everRemovable = everRemovable || map->CanRemoveZone(zone);
    };

    Watchdog watchdog(30);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([&] {
            while (!stop.load()) {
                auto extra = dp::MakeProvider<RasterProvider>();
                extra->Init(3, 2); // registers and, when it goes, unregisters: two writes
            }
        });
    zp::vector<zp::StringW> names;
    for (int i = 0; i < 2000; ++i)
        m_Controller->GetStorageNames(names);
    stop = true;
    for (std::thread& t : writers)
        t.join();
    EXPECT_GE(asked, 2000); // the raster providers of the writers may be met too
    // The held tile keeps its zone whether the registry could be asked or not.
    EXPECT_FALSE(everRemovable);
    held.m_tile.reset();
}

} // namespace
} // namespace mctest
