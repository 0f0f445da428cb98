// The map tile cache under the world map database: the database takes the controller, whose map
// tile cache hears the online tile store; tiles a provider-side listener asks for arrive from
// the loopback map tile service and reach it; every storage change clears the cache.

#include "MapCacheOwnerSupport.h"

#include "Engine/MapRes/WorldMapDB.h"

namespace mctest {
namespace {

using dp::cache::ICache;

class WorldMapCache : public MapCacheOwnerTest
{
protected:
    void Open(bool network)
    {
        StartOwned(network);
        PutWorldMap();
        fs::create_directories(TilesFolder());
        zp::StringW tiles(TilesFolder().c_str());
        ASSERT_EQ(tevImpl::CreateWorldMapDB(m_World, tiles.GetPtr()), 0);
        m_Controller = m_World->GetController();
        ASSERT_TRUE(m_Controller);
        ASSERT_EQ(m_Controller, dp::CDataProviderController::GetInstance());
        m_Map = m_Controller->GetMapTileCache();
        ASSERT_TRUE(m_Map);
    }
    void TearDown() override
    {
        m_Controller.reset();
        m_World.reset();
        MapCacheOwnerTest::TearDown();
    }
    // The writer's tiles of the regions that the world map does not hold.
    static std::map<uint32, Bytes> RemoteTiles()
    {
        std::map<uint32, Bytes> remote = WriterTiles("a");
        for (const auto& t : WriterTiles("b"))
            remote[t.first] = t.second;
        for (const auto& t : WriterTiles("w"))
            remote.erase(t.first);
        return remote;
    }

    zp::shared_ptr<tevImpl::CWorldMapDB> m_World;
    CMapCache* m_Map = nullptr;
};

TEST_F(WorldMapCache, TheDatabaseIsTheCachesReaderAndItsStorageReportsToTheCache)
{
    Open(false);
    EXPECT_EQ(Reader().get(), static_cast<DBReader::CDBReader*>(m_World.get()));
    EXPECT_TRUE(zptest::LinesWith("World map resource not found").empty());
    // A tile the store abandons leaves the pending set only through the storage's report.
    const uint32 absent = RemoteTiles().begin()->first;
    bool asked = false;
    m_Map->EnqueueTile(absent, asked);
    ASSERT_TRUE(m_Map->HasPendingDownloads());
    DBReader::IDBStorageUpdate* update = m_World->GetStorage()->GetUpdate();
    ASSERT_TRUE(update);
    update->AbortTile(absent, false);
    update->PostNotifications();
    EXPECT_TRUE(PumpUntil([&] { return !m_Map->HasPendingDownloads(); }));
}

TEST_F(WorldMapCache, TilesNotOnDiskArriveFromTheServiceAndReachTheProvider)
{
    Open(true);
    const std::map<uint32, Bytes> remote = RemoteTiles();
    ASSERT_GE(remote.size(), 4u);
    ServiceConfig service;
    service.tiles = remote;
    Serve(service);
    // The address comes from the services list through the controller's data location.
    m_Locator->SetUrl(1, ServiceAddress());

    // The provider side: a listener of map data type 2 that asks the controller's cache.
    zp::shared_ptr<ICache> cache = m_Controller->GetCache(1, 2, 1024, 2, 17);
    ASSERT_EQ(cache.get(), static_cast<ICache*>(m_Map));
    auto provider = zp::make_shared<RecordingCacheListener>();
    cache->AddListener(zp::shared_ptr<ICache::IListener>(provider), 2);
    for (const auto& t : remote) {
        zp::int32 size = 0;
        EXPECT_EQ(cache->GetAvailableTile(t.first, 2, size, 0), 0u) << t.first;
        EXPECT_FALSE(m_Map->GetTileHeader(t.first, 3)->m_Valid);
    }
    ASSERT_TRUE(cache->HasPendingDownloads());
    const uint64 reads = m_Map->GetHeaderReads();
    ASSERT_TRUE(PumpUntil([&] { return !cache->HasPendingDownloads(); }));
    EXPECT_EQ(ServiceLog().size(), 1u); // one run for all of them

    const std::vector<uint64> changed = provider->Changed();
    // Each stored tile's header was dropped and read again (now valid).
    EXPECT_GE(m_Map->GetHeaderReads(), reads + remote.size());
    for (const auto& t : remote) {
        EXPECT_NE(std::find(changed.begin(), changed.end(), t.first), changed.end()) << t.first;
        EXPECT_TRUE(m_Map->GetTileHeader(t.first, 3)->m_Valid) << t.first;
        // It lies in the online tile store of the world map database.
        zp::uint8 head[DBReader::kMaxTileHeaderSize];
        DBReader::TReadResult source;
        EXPECT_GT(m_World->ReadMapData(t.first, 0, head, sizeof(head), DBReader::KMapDataTile,
                                       DBReader::TReaderCustomization(), &source),
                  0);
        EXPECT_EQ(source.m_Source, 0) << t.first;
        // The bytes read back are the writer's.
        zp::int32 size = 0;
        EXPECT_EQ(cache->GetAvailableTile(t.first, 2, size, 4), t.first);
        zp::BinMem s;
        ASSERT_TRUE(cache->GetTile(t.first, 1, s, false));
        const Bytes& tile = t.second;
        ASSERT_LE(s.GetSize(), tile.size());
        EXPECT_EQ(Bytes(s.GetData(), s.GetData() + s.GetSize()),
                  Bytes(tile.end() - s.GetSize(), tile.end()));
    }
    bool zoneFile = false;
    for (const auto& entry : fs::directory_iterator(TilesFolder()))
        zoneFile = zoneFile || entry.path().extension() == ".dat1";
    EXPECT_TRUE(zoneFile);
}

TEST_F(WorldMapCache, MapReadsTakeTheirHeadersFromTheCacheAndMissingTilesAreRequested)
{
    Open(true);
    const std::map<uint32, Bytes> remote = RemoteTiles();
    ASSERT_FALSE(remote.empty());
    ServiceConfig service;
    service.tiles = remote;
    Serve(service);
    m_Locator->SetUrl(1, ServiceAddress());
    const DBReader::TReaderCustomization custom = m_World->GetReaderCustomization(3);
    EXPECT_EQ(custom.m_Context, 3);
    EXPECT_EQ(custom.m_pAllocator, nullptr);
    ASSERT_EQ(custom.m_pTileAccess, static_cast<DBReader::ITileAccess*>(m_Map));

    // Tiles on disk read the same through the cache's headers as through the reader's own.
    auto read = [&](uint32 tile, DBReader::TMapDataTypes type,
                    const DBReader::TReaderCustomization& c) {
        Bytes b(256);
        const zp::int32 n = m_World->ReadMapData(tile, 0, b.data(), uint32(b.size()), type, c);
        b.resize(n > 0 ? size_t(n) : 0);
        return std::make_pair(n, b);
    };
    int withData = 0;
    for (const auto& t : WriterTiles("w"))
        for (DBReader::TMapDataTypes type : {DBReader::KMapDataNodes, DBReader::KMapDataStrings}) {
            const auto plain = read(t.first, type, DBReader::TReaderCustomization());
            EXPECT_EQ(read(t.first, type, custom), plain) << t.first << " " << type;
            withData += plain.first > 0 ? 1 : 0;
        }
    EXPECT_GT(withData, 0);
    // The shared header cache's headers reach a read as the reading thread's own copy.
    const uint32 present = WriterTiles("w").begin()->first;
    bool valid = false;
    const DBReader::TTileHeader* copy = custom.m_pTileAccess->GetTileHeader(present, &valid, 3);
    EXPECT_TRUE(valid);
    const CMapCache::TTileHeader* entry = m_Map->GetTileHeader(present, 3);
    EXPECT_NE(copy, static_cast<const DBReader::TTileHeader*>(entry));
    EXPECT_EQ(copy->m_uiID, entry->m_uiID);
    EXPECT_EQ(copy->m_Flags, entry->m_Flags);
    // Contexts 0 and 1 name the cache's unlocked header caches: a thread sizes its own through
    // ResizeFileCaches before it reads with them; until then they answer "no data".
    const DBReader::TReaderCustomization own = m_World->GetReaderCustomization(0);
    const auto before = read(present, DBReader::KMapDataStrings, own);
    EXPECT_EQ(before.first, 0);
    ASSERT_TRUE(m_World->ResizeFileCaches(50, 10, 1, own));
    EXPECT_EQ(read(present, DBReader::KMapDataStrings, own),
              read(present, DBReader::KMapDataStrings, DBReader::TReaderCustomization()));

    // A tile on no disk: the read asks the cache for its header and answers "no data"; the
    // header stays cached as missing, and a read alone asks for no download.
    const uint32 absent = remote.begin()->first;
    const uint64 reads = m_Map->GetHeaderReads();
    EXPECT_EQ(read(absent, DBReader::KMapDataNodes, custom).first, 0);
    EXPECT_EQ(m_Map->GetHeaderReads(), reads + 1);
    EXPECT_EQ(read(absent, DBReader::KMapDataStrings, custom).first, 0);
    EXPECT_EQ(m_Map->GetHeaderReads(), reads + 1);
    EXPECT_FALSE(m_World->HasTile(absent, custom));
    EXPECT_FALSE(m_Map->HasPendingDownloads());

    // Listing the tiles of an area with the availability check hands the missing one to the
    // cache, which asks the service; reads answer "no data" until it is stored.
    static const struct TSizes
    {
        uint32 m_Sizes[qttools::kLevelCount];
        TSizes() { qttools::InitLevelTileSizes(m_Sizes); }
    } sizes;
    qttools::TTileRect box;
    ASSERT_TRUE(qttools::TileIdToRect(sizes.m_Sizes, absent, box));
    const qttools::TTileRect inside{box.x0 + 1, box.y0 + 1, box.x0 + 2, box.y0 + 2};
    zp::vector<uint32> listed;
    ASSERT_TRUE(m_World->GetTilesInRect(inside, listed, custom, true,
                                        uint32(qttools::GetTileLevel(absent))));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0], absent);
    EXPECT_TRUE(m_Map->HasPendingDownloads());
    EXPECT_EQ(read(absent, DBReader::KMapDataNodes, custom).first, 0);
    ASSERT_TRUE(PumpUntil([&] { return !m_Map->HasPendingDownloads(); }));
    const std::vector<Bytes> log = ServiceLog();
    ASSERT_EQ(log.size(), 1u);
    uint32 version = 0;
    std::vector<uint32> ids, level12;
    ASSERT_TRUE(DecodeRequest(log[0], version, ids, level12));
    ids.insert(ids.end(), level12.begin(), level12.end());
    EXPECT_NE(std::find(ids.begin(), ids.end(), absent), ids.end());
    // Stored: the same read now finds it, as the reader's own header read does.
    EXPECT_TRUE(m_World->HasTile(absent, custom));
    const auto stored = read(absent, DBReader::KMapDataStrings, custom);
    EXPECT_GT(stored.first, 0);
    EXPECT_EQ(stored, read(absent, DBReader::KMapDataStrings, DBReader::TReaderCustomization()));
}

TEST_F(WorldMapCache, EveryStorageChangeClearsTheCacheAndReloadsResetTheProviders)
{
    Open(false);
    const uint32 present = WriterTiles("w").begin()->first;
    const uint32 absent = RemoteTiles().begin()->first;
    auto provider = m_Controller->GetDataProvider(1, 8);
    ASSERT_TRUE(provider);
    const std::string maps = (m_Root / "data/Data/Maps").string();
    struct Case
    {
        const char* name;
        std::function<void(tevImpl::CWorldMapDB&)> change;
        bool clears; // the storage changed: headers and pending tiles are forgotten
        bool resets; // a storage refresh: the providers drop their tiles too
    };
    const Case cases[] = {
        {"Reopen", [](tevImpl::CWorldMapDB& w) { EXPECT_TRUE(w.Reopen()); }, true, true},
        {"NewMapStorage", [](tevImpl::CWorldMapDB& w) { w.NewMapStorage(1, false); }, true, true},
        {"DeleteFromDBStorage unknown",
         [](tevImpl::CWorldMapDB& w) { EXPECT_FALSE(w.DeleteFromDBStorage(987654)); }, false,
         false},
        {"DeleteFromDBStorage",
         [](tevImpl::CWorldMapDB& w) {
             DBReader::CInstalledMapsList* list = w.GetStorage()->GetInstalledMaps();
             ASSERT_TRUE(list && list->GetCount() > 0);
             EXPECT_TRUE(w.DeleteFromDBStorage(uint32(list->GetRegion(0)->m_RegionId)));
         },
         true, true},
        {"InitMap", [](tevImpl::CWorldMapDB& w) { EXPECT_EQ(w.InitMap(false), 0); }, true, true},
        {"PrepareWorldMapUpdate",
         [](tevImpl::CWorldMapDB& w) { EXPECT_TRUE(w.PrepareWorldMapUpdate()); }, true, false},
        {"CompleteWorldMapUpdate",
         [](tevImpl::CWorldMapDB& w) { EXPECT_TRUE(w.CompleteWorldMapUpdate()); }, true, true},
    };
    for (const Case& c : cases) {
        if (std::string(c.name) == "NewMapStorage") {
            fs::create_directories(maps);
            for (const auto& entry : fs::directory_iterator(Fixture("Data/Maps")))
                fs::copy_file(entry.path(), maps + "/" + entry.path().filename().string(),
                              fs::copy_options::overwrite_existing);
        }
        // A header read, a pending tile and a provider's tile before the change.
        m_Map->GetTileHeader(present, 3);
        const uint64 reads = m_Map->GetHeaderReads();
        bool asked = false;
        m_Map->EnqueueTile(absent, asked);
        dp::CDataProvider::TRequest request = provider->RequestTile(
            absent, dp::CDataProvider::TOnLoaded(), dp::CDataProvider::TOnCreated());
        request.m_tile.reset();
        ASSERT_EQ(provider->GetTileCount(), 1u) << c.name;
        c.change(*m_World);
        EXPECT_EQ(m_Map->HasPendingDownloads(), !c.clears) << c.name;
        if (m_World->HasStorage()) {
            m_Map->GetTileHeader(present, 3);
            EXPECT_EQ(m_Map->GetHeaderReads(), reads + (c.clears ? 1 : 0)) << c.name;
        }
        m_Map->Clear();
        EXPECT_EQ(provider->GetTileCount(), c.resets ? 0u : 1u) << c.name;
        ASSERT_TRUE(PumpUntil([&] { return provider->CanDiscardTile(absent); }));
        provider->ResetTiles();
    }
    // The same controller all along: the storage made again after the update reports to it.
    EXPECT_EQ(m_World->GetController(), m_Controller);
}

// A type-1 provider over the map tile cache that keeps nothing of what it loads.
class MapProvider : public dp::CDataProvider
{
public:
    TTilePtr CreateTile(uint64 tileId) override { return zp::make_shared<dp::ITile>(tileId); }
    void Process(const TTilePtr&, zp::BinMem&) override {}
};

TEST_F(WorldMapCache, AnInstalledMapsAreaIsGrabbedByTheProviders)
{
    Open(false);
    zp::shared_ptr<MapProvider> provider = dp::MakeProvider<MapProvider>();
    ASSERT_TRUE(provider);
    provider->SetGrabParams(12, dp::CDataProvider::KNoGrabLimit);
    provider->Init(1, 2);
    ASSERT_TRUE(provider->HasCache());
    const std::string maps = (m_Root / "data/Data/Maps").string();
    fs::create_directories(maps);
    for (const auto& entry : fs::directory_iterator(Fixture("Data/Maps")))
        fs::copy_file(entry.path(), maps + "/" + entry.path().filename().string());
    ASSERT_TRUE(m_World->Reopen());
    DBReader::CInstalledMapsList* list = m_World->GetStorage()->GetInstalledMaps();
    ASSERT_TRUE(list && list->GetCount() > 0);
    const uint32 region = uint32(list->GetRegion(0)->m_RegionId);
    auto grabs = [] { return zptest::LinesWith("Start offline data grabber").size(); };

    // A map that is not installed grabs nothing.
    m_World->NewMapStorage(987654, false);
    Pump();
    EXPECT_EQ(grabs(), 0u);
    EXPECT_FALSE(m_Controller->IsGrabbingOfflineData());
    // An installed one: its area is grabbed (its tiles are on disk, so the grab ends at once).
    m_World->NewMapStorage(region, false);
    ASSERT_TRUE(PumpUntil([&] { return grabs() == 1u; }));
    ASSERT_TRUE(PumpUntil([&] { return !m_Controller->IsGrabbingOfflineData(); }));
    EXPECT_EQ(zptest::LinesWith("Stop offline data grabber").size(), 1u);
    // Skipping the refresh skips the grab as well.
    m_World->NewMapStorage(region, true);
    Pump();
    EXPECT_EQ(grabs(), 1u);
}

} // namespace
} // namespace mctest
