// The map tile cache over the writer's grid world map: the tile cache interface's base parts,
// the reader adapter, header lookups and their lookaside, the section table, available tiles,
// the world-map candidates, the store's reports, Clear and the header cache's replacement.

#include "MapCacheTestSupport.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/IO/File/Files.h"

#include <cstring>

using namespace mctest;
using dp::cache::ICache;

namespace {

// --- the interface's base parts ---

class BaseListener : public ICache::IListener
{
public:
    void OnDatasetChanged(bool) override {}
    void OnTileChanged(uint64) override {}
    void OnCacheChanged() override {}
};

TEST_F(MapCacheTest, BaseRootTilesAreTheEighteenLevelZeroTiles)
{
    BaseListener l;
    zp::vector<uint64> tiles;
    tiles.push_back(7); // appended to, not replaced
    l.GetRootTiles(tiles);
    ASSERT_EQ(tiles.size(), 19u);
    EXPECT_EQ(tiles[1], 0x80u);
    EXPECT_EQ(tiles[18], 0xA5u);
    for (uint64 i = 1; i < tiles.size(); ++i) {
        const uint64 row = (i - 1) / 6, column = (i - 1) % 6;
        EXPECT_EQ(tiles[i], 0x80 | row << 4 | column);
        EXPECT_EQ(qttools::GetTileLevel(uint32(tiles[i])), 0);
    }
}

TEST_F(MapCacheTest, BaseRepackPassesTheRecordThrough)
{
    BaseListener l;
    zp::BinMem record;
    record.Write("abc", 3);
    zp::shared_ptr<zp::BinMem> out = l.RepackTileData(record);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetSize(), 3);
    EXPECT_EQ(std::memcmp(out->GetData(), "abc", 3), 0);
    zp::BinMem empty;
    out = l.RepackTileData(empty);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetSize(), 0);
}

// --- the reader adapter ---

std::string Text(const zp::TLanguageCode& code)
{
    zp::StringA s;
    code.GetString(s);
    return s.GetPtr();
}

TEST_F(MapCacheTest, AdapterAnswersNeutrally)
{
    zp::shared_ptr<dp::cache::CMapDbReader> r = dp::cache::CMapDbReader::MakeShared();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->SharedFromThis().get(), static_cast<DBReader::CDBReader*>(r.get()));
    zp::TLanguageCode eng("eng");
    eng.NormalizeLanguage(0);
    EXPECT_EQ(Text(r->GetMapLanguage()), Text(eng));
    EXPECT_EQ(Text(r->GetSecondaryLanguage()), Text(eng));
    EXPECT_EQ(r->GetMapLanguage().m_language, eng.m_language);
    zp::StringA a;
    zp::StringW w;
    zp::int32 id = 5;
    EXPECT_FALSE(r->GetCountryIso(a, 1));
    EXPECT_FALSE(r->GetCountryId(&id, "DEU"));
    EXPECT_FALSE(r->GetCountryName(w, 1));
    EXPECT_FALSE(r->GetTranslatedText(w, 3));
    EXPECT_EQ(r->GetMapPoiCategoriesCount(), 0u);
    EXPECT_FALSE(r->AppendMapPoiCategoryName(w, 0));
    EXPECT_EQ(r->GetMapPoiSubcategoriesCount(0), 0u);
    EXPECT_FALSE(r->AppendMapPoiSubcategoryName(w, 0, 0));
    EXPECT_FALSE(r->LoadCountryTokens(u"de"));
    EXPECT_EQ(r->GetCountryTokenCount(), 0u);
    EXPECT_FALSE(r->IsCountryTokenPartialMatch(0, u"de"));
    EXPECT_EQ(r->GetCountryCodeOfIndex(0), 0);
    EXPECT_EQ(w.GetLength(), 0u);
}

TEST_F(MapCacheTest, AdapterAllocatesSizePrefixedBlocksAndNamesItselfInItsContext)
{
    zp::shared_ptr<dp::cache::CMapDbReader> r = dp::cache::CMapDbReader::MakeShared();
    ASSERT_TRUE(r);
    // No block allocator selected on this thread: nothing to give.
    EXPECT_EQ(r->Allocate(8), nullptr);
    zp::BlockAllocMgr::PAllocator arena;
    zp::BlockAllocMgr::PAllocator* previous = zp::BlockAllocMgr::SelectAllocator(&arena);
    for (uint32 size : {0u, 1u, 100u}) {
        auto* p = static_cast<uint8*>(r->Allocate(size));
        ASSERT_NE(p, nullptr) << size;
        uint32 stored = 0xFFFFFFFF;
        std::memcpy(&stored, p - 4, 4);
        EXPECT_EQ(stored, size);
    }
    EXPECT_EQ(r->Allocate(0xFFFFFFFFull), nullptr);
    zp::BlockAllocMgr::SelectAllocator(previous);
    arena.Reset();

    DBReader::TReaderCustomization c = r->GetReaderCustomization(3);
    EXPECT_EQ(c.m_Context, 3);
    EXPECT_EQ(c.m_pAllocator, static_cast<DBReader::IAllocator*>(r.get()));
    EXPECT_EQ(c.m_pTileAccess, nullptr);
}

// --- headers, sections, available tiles ---

class MapCacheHeaders : public MapCacheTest
{
protected:
    void SetUp() override
    {
        MapCacheTest::SetUp();
        MakeCache();
        stored = WriterTiles("w");
        missing = WriterTiles("b");
        ASSERT_FALSE(stored.empty());
        ASSERT_FALSE(missing.empty());
        present = stored.begin()->first;
        absent = missing.rbegin()->first;
    }
    std::map<uint32, Bytes> stored, missing;
    uint32 present = 0, absent = 0;
};

TEST_F(MapCacheHeaders, OwnReaderOpensTheWorldMapAndTheTilesFolder)
{
    ASSERT_TRUE(Reader());
    EXPECT_TRUE(Reader()->HasStorage());
    EXPECT_TRUE(fs::is_directory(TilesFolder()));
    EXPECT_TRUE(zptest::LinesWith("World map resource not found").empty());
}

TEST_F(MapCacheHeaders, StoredTileHasItsSectionsFromTheWritersBytes)
{
    const CMapCache::TTileHeader* h = m_Cache->GetTileHeader(present, 3);
    ASSERT_TRUE(h->m_Valid);
    EXPECT_EQ(h->m_uiID, present);
    EXPECT_EQ(h->m_Level, 12);
    EXPECT_EQ(h->m_Flags, 0x6Bu); // sections 0, 1, 3, 5, 6
    uint32 stamp = 9;
    EXPECT_TRUE(m_Cache->GetTileInfo(present, stamp, nullptr));
    EXPECT_EQ(stamp, 0u);
    EXPECT_FALSE(m_Cache->CanDownloadTile(present));
    EXPECT_NE(m_Cache->GetValidTileHeader(present), nullptr);

    // Section bytes as the writer wrote them: type 2 reads section 1 ("w"), type 1 the links.
    const Bytes& tile = stored.at(present);
    zp::BinMem s;
    ASSERT_TRUE(m_Cache->GetTile(present, 2, s, false));
    ASSERT_EQ(s.GetSize(), 1);
    EXPECT_EQ(s.GetData()[0], 'w');
    EXPECT_EQ(s.Tell(), 0);
    ASSERT_TRUE(m_Cache->GetTile(present, 1, s, false));
    EXPECT_EQ(Bytes(s.GetData(), s.GetData() + s.GetSize()),
              Bytes(tile.end() - s.GetSize(), tile.end()));
    EXPECT_FALSE(m_Cache->GetTile(present, 4, s, false)); // no section 4
}

struct TypeCase
{
    uint32 type;
    uint32 flags;
    bool has;
    int32 offset; // -1: none, else the section whose offset is expected
};

TEST_F(MapCacheHeaders, SectionTableOfEveryDataType)
{
    CMapCache::TTileHeader h;
    h.m_Valid = true;
    for (uint32 n = 0; n < 7; ++n) {
        h.m_Sizes[n] = 10 + n;
        h.m_Offsets[n] = int32(100 * n);
    }
    const TypeCase cases[] = {
        {2, 0x02, true, 1}, {7, 0x02, true, 1},   {2, 0x01, false, -1}, {3, 0x08, true, 3},
        {8, 0x08, true, 3}, {3, 0x04, false, -1}, {4, 0x10, true, 4},   {1, 0x44, true, 2},
        {5, 0x40, true, 6}, {6, 0x04, true, 2},   {9, 0x40, true, 6},   {1, 0x01, false, -1},
    };
    for (const TypeCase& c : cases) {
        h.m_Flags = c.flags;
        int32 offset = 7;
        uint32 size = 7;
        CMapCache::GetOffsetAndSize(h, c.type, offset, size);
        EXPECT_EQ(CMapCache::TileHasData(h, c.type), c.has) << c.type << " " << c.flags;
        EXPECT_EQ(offset, c.offset < 0 ? -1 : 100 * c.offset) << c.type << " " << c.flags;
        EXPECT_EQ(size, c.offset < 0 ? 0u : uint32(10 + c.offset)) << c.type << " " << c.flags;
    }
    // Section 4 of size 0: its place is given, but it holds no data.
    h.m_Flags = 0x10;
    h.m_Sizes[4] = 0;
    int32 offset = 0;
    uint32 size = 1;
    CMapCache::GetOffsetAndSize(h, 4, offset, size);
    EXPECT_EQ(offset, 400);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(CMapCache::TileHasData(h, 4));
}

TEST_F(MapCacheHeaders, DataTypesZeroAndTenAreRefused)
{
    CMapCache::TTileHeader h;
    h.m_Flags = 0x7F;
    for (uint32 type : {0u, 10u}) {
        zptest::ClearCapture();
        int32 offset = 5;
        uint32 size = 5;
        CMapCache::GetOffsetAndSize(h, type, offset, size);
        EXPECT_EQ(offset, -1);
        EXPECT_EQ(size, 0u);
        EXPECT_FALSE(CMapCache::TileHasData(h, type));
        EXPECT_EQ(zptest::LinesWith("CMapCache::GetOffsetAndSize").size(), 1u) << type;
        EXPECT_EQ(zptest::LinesWith("CMapCache::TileHasData").size(), 1u) << type;
    }
}

TEST_F(MapCacheHeaders, RepeatedAndAlternatingLookupsComeFromTheLookaside)
{
    const uint32 a = present, b = absent;
    m_Cache->GetTileHeader(a, 3);
    m_Cache->GetTileHeader(b, 3);
    const uint64 reads = m_Cache->GetHeaderReads();
    EXPECT_EQ(reads, 2u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(m_Cache->GetTileHeader(i % 2 ? a : b, 3)->m_uiID, i % 2 ? a : b);
        EXPECT_EQ(m_Cache->GetTileHeader(i % 2 ? a : b, 3)->m_uiID, i % 2 ? a : b);
    }
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads);
    // A third tile, then the first again: from the data cache, still no read.
    const uint32 c = std::next(stored.begin())->first;
    m_Cache->GetTileHeader(c, 3);
    m_Cache->GetTileHeader(b, 3);
    m_Cache->GetTileHeader(a, 3);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 1);
}

TEST_F(MapCacheHeaders, MissingTileIsInvalidAndDownloadableOnlyOnline)
{
    const CMapCache::TTileHeader* h = m_Cache->GetTileHeader(absent, 3);
    EXPECT_FALSE(h->m_Valid);
    uint32 stamp = 0;
    EXPECT_FALSE(m_Cache->GetTileInfo(absent, stamp, nullptr));
    EXPECT_EQ(m_Cache->GetValidTileHeader(absent), nullptr);
    EXPECT_TRUE(m_Cache->CanDownloadTile(absent));
    m_Env->m_Online = false;
    EXPECT_FALSE(m_Cache->CanDownloadTile(absent));
    EXPECT_EQ(m_Cache->GetHeaderReads(), 1u); // cached as invalid
}

TEST_F(MapCacheHeaders, ConstantAnswersAndStoreNames)
{
    zp::int32 size = 3;
    EXPECT_FALSE(m_Cache->IsTileAvailable(present, false, true, size));
    EXPECT_TRUE(m_Cache->IsTileUpToDate(absent));
    zp::BinMem info;
    EXPECT_FALSE(m_Cache->GetDatasetInfo(info));
    EXPECT_EQ(zp::StringA(m_Cache->GetStoreName().GetPtr()).Compare("dat1"), 0);
    EXPECT_EQ(m_Cache->GetStoreUsage(zp::StringW(u"/x/WM_7_1.dat1")), 0);
    EXPECT_EQ(m_Cache->GetStoreUsage(zp::StringW(u"/x/prv1_prm0.bin")), -1);
    // Not a file of the store: (0, 0).
    dp::cache::TStoreFileAnswer a = m_Cache->QueryStoreFile(zp::StringW(u"/x/other.bin"), 0.5, 10);
    EXPECT_EQ(a.nStatus, 0u);
    EXPECT_EQ(a.nValue, 0);
}

TEST_F(MapCacheHeaders, AvailableTileWalksTheAncestorsAndHonoursItsFlags)
{
    zp::int32 size = -5;
    // Stored with data of type 3 (section 3, 12 bytes).
    EXPECT_EQ(m_Cache->GetAvailableTile(present, 3, size, 4), present);
    EXPECT_EQ(size, 12);
    // Type 4 absent from a valid tile: flags 2 answers 0 at once, without a walk.
    uint64 reads = m_Cache->GetHeaderReads();
    size = -5;
    EXPECT_EQ(m_Cache->GetAvailableTile(present, 4, size, 2 | 4), 0u);
    EXPECT_EQ(size, -5);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads);
    // A missing level-12 tile without stored ancestors: levels 11 to 0 are read, answer 0,
    // and flags 4 asks for no download.
    EXPECT_EQ(m_Cache->GetAvailableTile(absent, 1, size, 4), 0u);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 13);
    EXPECT_FALSE(m_Cache->HasPendingDownloads());

    // An ancestor at level 9 stored in the online tile store answers for it.
    const uint32 parent = qttools::TTileIdOps::BuildParentId(absent, 9);
    Bytes tile = MakeTile(parent, {{2, Bytes(33, 2)}});
    auto reader = Reader();
    uint32 start = reader->NewTileStart(parent, uint32(tile.size()), false);
    ASSERT_NE(start, 0xFFFFFFFFu);
    uint32 length = uint32(tile.size());
    ASSERT_TRUE(reader->NewTileData(parent, start, tile.data(), length, false, start));
    m_Cache->Clear();
    EXPECT_EQ(m_Cache->GetAvailableTile(absent, 1, size, 4), parent);
    EXPECT_EQ(size, 33);
    // A level-0 tile has no ancestors.
    EXPECT_EQ(m_Cache->GetAvailableTile(0x80, 1, size, 4), 0u);
}

TEST_F(MapCacheHeaders, ZoneTileOfAStoredTile)
{
    uint64 zone = 0;
    uint32 stamp = 77;
    const bool valid = m_Cache->GetZoneTile(present, zone, stamp);
    EXPECT_EQ(zone, Reader()->GetZoneKey(present, nullptr));
    EXPECT_EQ(qttools::GetTileLevel(uint32(zone)), 6);
    EXPECT_EQ(valid, m_Cache->GetTileHeader(uint32(zone), 3)->m_Valid);
    EXPECT_EQ(stamp, 77u);
}

TEST_F(MapCacheHeaders, UnlockedCachesNeedSizingAndAnswerInvalidUntilThen)
{
    zptest::ClearCapture();
    bool valid = true;
    const DBReader::TTileHeader* h =
        static_cast<DBReader::ITileAccess&>(*m_Cache).GetTileHeader(present, &valid, 0);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(valid);
    EXPECT_EQ(h->m_uiID, present);
    EXPECT_EQ(zptest::LinesWith("itCache != nullptr").size(), 1u);
    EXPECT_TRUE(m_Cache->InitTileAccess(0, 0));
    EXPECT_TRUE(m_Cache->InitTileAccess(1, 1));
    static_cast<DBReader::ITileAccess&>(*m_Cache).GetTileHeader(present, &valid, 0);
    EXPECT_TRUE(valid);
    static_cast<DBReader::ITileAccess&>(*m_Cache).GetTileHeader(present, &valid, 1);
    EXPECT_TRUE(valid);
}

TEST_F(MapCacheHeaders, LeastRecentlyUsedHeaderIsReplacedAfterTheLastEntry)
{
    // 5000 requested at load factor 0.5: 10007 buckets, 5003 entries.
    std::vector<uint32> ids;
    for (uint32 i = 0; i < 5004; ++i)
        ids.push_back(qttools::MakeTileId(i % 4096, i / 4096, 12));
    for (uint32 id : ids)
        m_Cache->GetTileHeader(id, 3);
    EXPECT_EQ(m_Cache->GetHeaderReads(), 5004u);
    m_Cache->GetTileHeader(ids[1], 3); // the oldest one kept
    EXPECT_EQ(m_Cache->GetHeaderReads(), 5004u);
    m_Cache->GetTileHeader(ids[0], 3); // replaced by the 5004th
    EXPECT_EQ(m_Cache->GetHeaderReads(), 5005u);
}

TEST_F(MapCacheHeaders, ClearForgetsPendingTilesAndHeaders)
{
    m_Env->m_Online = true;
    zp::int32 size = 0;
    m_Cache->GetAvailableTile(absent, 1, size, 0);
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
    m_Cache->GetTileHeader(present, 3);
    const uint64 reads = m_Cache->GetHeaderReads();
    m_Cache->Clear();
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    m_Cache->GetTileHeader(present, 3);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 1);
}

// --- listeners and the store's reports ---

TEST_F(MapCacheHeaders, EmptyWeakListenerAssertsAndStays)
{
    zptest::ClearCapture();
    zp::weak_ptr<ICache::IListener> gone;
    m_Cache->AddListener(gone, 1);
    EXPECT_EQ(zptest::LinesWith("!listener.expired()").size(), 1u);
    // Kept and skipped at every notification.
    auto live = zp::make_shared<RecordingCacheListener>();
    m_Cache->AddListener(zp::weak_ptr<ICache::IListener>(zp::shared_ptr<ICache::IListener>(live)),
                         1);
    m_Cache->OnTileStored(present, true, true);
    EXPECT_EQ(live->Changed(), std::vector<uint64>{present});
}

TEST_F(MapCacheHeaders, StoredTileTellsOnlyListenersWithDataAndEndsPending)
{
    std::map<uint32, zp::shared_ptr<RecordingCacheListener>> byType;
    for (uint32 type : {4u, 1u, 2u, 3u}) {
        byType[type] = zp::make_shared<RecordingCacheListener>();
        m_Cache->AddListener(zp::shared_ptr<ICache::IListener>(byType[type]), type);
    }
    // A new tile whose store report comes in: types 1 and 3 have data, 2 and 4 none.
    auto reader = Reader();
    Bytes tile = MakeTile(absent, {{3, Bytes(5, 3)}, {6, Bytes(9, 6)}});
    zp::int32 size = 0;
    bool asked = false;
    m_Cache->EnqueueTile(absent, asked);
    ASSERT_TRUE(asked);
    ASSERT_TRUE(m_Cache->HasPendingDownloads());
    ASSERT_FALSE(m_Cache->GetTileHeader(absent, 3)->m_Valid);
    uint32 start = reader->NewTileStart(absent, uint32(tile.size()), false);
    uint32 length = uint32(tile.size());
    ASSERT_TRUE(reader->NewTileData(absent, start, tile.data(), length, false, start));
    EXPECT_FALSE(m_Cache->GetTileHeader(absent, 3)->m_Valid); // the cached header is stale

    // Whole record of a level-12 tile, complete false: told, but still pending.
    m_Cache->OnTileStored(absent, false, true);
    EXPECT_TRUE(m_Cache->GetTileHeader(absent, 3)->m_Valid);
    EXPECT_EQ(byType[1]->Changed(), std::vector<uint64>{absent});
    EXPECT_EQ(byType[3]->Changed(), std::vector<uint64>{absent});
    EXPECT_TRUE(byType[2]->Changed().empty());
    EXPECT_TRUE(byType[4]->Changed().empty());
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
    // Without notify nobody hears, and the pending mark ends.
    m_Cache->OnTileStored(absent, false, false);
    EXPECT_EQ(byType[1]->Changed().size(), 1u);
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    // The store's own report form: an empty whole record completes a level-12 tile, a
    // non-empty one waits for the section-4 record.
    m_Cache->EnqueueTile(absent - 1, asked);
    m_Cache->OnTileWritten(absent - 1, false, 40);
    EXPECT_TRUE(m_Cache->HasPendingDownloads());
    m_Cache->OnTileWritten(absent - 1, true, 0);
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    m_Cache->EnqueueTile(absent - 1, asked);
    m_Cache->OnTileWritten(absent - 1, false, 0);
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    EXPECT_EQ(size, 0);
    // Removing the type's listeners: no more reports.
    m_Cache->RemoveListeners(1);
    m_Cache->OnTileStored(absent, true, true);
    EXPECT_EQ(byType[1]->Changed().size(), 1u);
    EXPECT_EQ(byType[3]->Changed().size(), 2u);
}

TEST_F(MapCacheHeaders, AbandonedTileEndsPendingAndStoreChangeReachesEveryone)
{
    auto l = zp::make_shared<RecordingCacheListener>();
    m_Cache->AddListener(zp::shared_ptr<ICache::IListener>(l), 5);
    bool asked = false;
    m_Cache->EnqueueTile(absent, asked);
    ASSERT_TRUE(m_Cache->HasPendingDownloads());
    m_Cache->OnTileAborted(absent, false);
    EXPECT_FALSE(m_Cache->HasPendingDownloads());
    m_Cache->OnWriteFailed();
    EXPECT_EQ(l->m_CacheChanged.load(), 1);
}

TEST_F(MapCacheHeaders, DiscardedTileIsDroppedOnTheMainThread)
{
    m_Cache->GetTileHeader(present, 3);
    const uint64 reads = m_Cache->GetHeaderReads();
    m_Cache->OnTileDiscarded(present);
    m_Cache->GetTileHeader(std::next(stored.begin())->first, 3);
    m_Cache->GetTileHeader(present, 3); // not yet: the drop is posted
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 1);
    Pump();
    EXPECT_EQ(zptest::LinesWith("Tile " + std::to_string(present) +
                                " discarded from online cache ( data corrupted )")
                  .size(),
              1u);
    m_Cache->GetTileHeader(present, 3);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 2);
}

TEST_F(MapCacheHeaders, ZoneRemovalAsksTheProviderAndDropsTheZonesHeaders)
{
    auto reader = Reader();
    const uint32 zone = reader->GetZoneKey(absent, nullptr);
    // No provider: any zone may go.
    EXPECT_TRUE(m_Cache->CanRemoveZone(zone));
    m_Env->m_HasProvider = true;
    EXPECT_TRUE(m_Cache->CanRemoveZone(zone));
    m_Env->m_Busy.insert(absent);
    EXPECT_FALSE(m_Cache->CanRemoveZone(zone));
    m_Env->m_Busy.clear();

    m_Cache->GetTileHeader(present, 3);
    m_Cache->GetTileHeader(absent, 3);
    const uint64 reads = m_Cache->GetHeaderReads();
    m_Cache->OnZoneRemoved(zone);
    Pump(); // the drops run on the main thread
    m_Cache->GetTileHeader(present, 3);
    m_Cache->GetTileHeader(absent, 3);
    EXPECT_EQ(m_Cache->GetHeaderReads(), reads + 2);
}

TEST_F(MapCacheHeaders, StoreFilesAreDeletedThroughTheStore)
{
    auto reader = Reader();
    Bytes tile = MakeTile(absent, {{0, Bytes(4, 1)}});
    uint32 start = reader->NewTileStart(absent, uint32(tile.size()), false);
    uint32 length = uint32(tile.size());
    ASSERT_TRUE(reader->NewTileData(absent, start, tile.data(), length, false, start));
    zp::StringW name;
    reader->GetZoneFileName(reader->GetZoneKey(absent, nullptr), name);
    ASSERT_TRUE(zp::Files::GetFileSize(name.GetPtr()) > 0);
    m_Env->m_HasProvider = true;
    m_Env->m_Busy.insert(absent);
    dp::cache::TStoreFileAnswer kept = m_Cache->QueryStoreFile(name, 0, 0);
    EXPECT_EQ(kept.nStatus, 1u);
    EXPECT_EQ(kept.nValue, 0);
    m_Env->m_Busy.clear();
    dp::cache::TStoreFileAnswer gone = m_Cache->QueryStoreFile(name, 0, 0);
    EXPECT_EQ(gone.nStatus, 1u);
    EXPECT_EQ(gone.nValue, 0xFFFFFFFF);
    EXPECT_EQ(zp::Files::GetFileSize(name.GetPtr()), -1);
}

// --- the world-map candidates and a cache without a reader ---

TEST_F(MapCacheTest, NewestWorldMapIsTriedFirstAndACorruptedOneIsSkipped)
{
    const char* names[] = {"WM_20230105.map", "WM_20230610.map", "wm_20241201.map",
                           "WM_20240301.map", "WM_20221231.map"};
    for (const char* n : names)
        PutWorldMap(n);
    // The newest by name, case ignored, is corrupted.
    {
        std::ofstream f(m_Root / "res/Data/Res/wm_20241201.map",
                        std::ios::binary | std::ios::trunc);
        f << std::string(300, 'x');
    }
    MakeCache(nullptr, false);
    ASSERT_TRUE(Reader());
    auto corrupted = zptest::LinesWith("Corrupted world map header file");
    ASSERT_EQ(corrupted.size(), 1u);
    EXPECT_NE(corrupted[0].find("wm_20241201.map"), std::string::npos);
    EXPECT_TRUE(zptest::LinesWith("Init world map error").empty());
}

TEST_F(MapCacheTest, WithoutAnyReaderEveryAnswerIsNoData)
{
    MakeCache(nullptr, false);
    EXPECT_FALSE(Reader());
    EXPECT_EQ(zptest::LinesWith("World map resource not found!").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Init world map error").size(), 1u);
    const uint32 id = qttools::MakeTileId(5, 5, 12);
    const CMapCache::TTileHeader* h = m_Cache->GetTileHeader(id, 3);
    EXPECT_FALSE(h->m_Valid);
    int32 offset = 0;
    uint32 size = 9;
    CMapCache::GetOffsetAndSize(*h, 1, offset, size);
    EXPECT_EQ(offset, -1);
    EXPECT_EQ(size, 0u);
    zp::int32 available = 0;
    EXPECT_EQ(m_Cache->GetAvailableTile(id, 1, available, 4), 0u);
    uint64 zone = 5;
    uint32 stamp = 0;
    EXPECT_FALSE(m_Cache->GetZoneTile(id, zone, stamp));
    zp::BinMem s;
    EXPECT_FALSE(m_Cache->GetTile(id, 1, s, false));
    EXPECT_EQ(m_Cache->QueryStoreFile(zp::StringW(u"/x/WM_7_1.dat1"), 0, 0).nStatus, 0u);
    EXPECT_TRUE(m_Cache->CanRemoveZone(7));
    m_Cache->OnZoneRemoved(7);
    EXPECT_EQ(zp::StringA(m_Cache->GetStoreName().GetPtr()).Compare("dat1"), 0);
}

} // namespace
