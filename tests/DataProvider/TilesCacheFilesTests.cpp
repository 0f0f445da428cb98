// Files and table of contents: creation, version check and drop, unreadable files, settings
// rounding, the zone rule and zone blobs.

#include "TilesCacheTestSupport.h"

#include <sqlite3.h>

namespace tctest {
namespace {

using dp::cache::TTilesCacheSettings;

// Runs one statement on the table of contents outside the cache; answers the first column of
// the first row as an integer (or -1).
int64 TocQuery(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    int64 value = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW)
                value = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return value;
}

bool TocSetBlob(const std::string& path, uint64 zone, const std::vector<uint8_t>& blob)
{
    sqlite3* db = nullptr;
    bool ok = false;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "UPDATE Zones SET tiles=? WHERE zone_id=?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_blob(st, 1, blob.data(), int(blob.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(st, 2, sqlite3_int64(zone));
            ok = sqlite3_step(st) == SQLITE_DONE && sqlite3_changes(db) == 1;
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return ok;
}

std::vector<uint8_t> TocBlob(const std::string& path, uint64 zone)
{
    sqlite3* db = nullptr;
    std::vector<uint8_t> blob;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT tiles FROM Zones WHERE zone_id=?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_int64(st, 1, sqlite3_int64(zone));
            if (sqlite3_step(st) == SQLITE_ROW) {
                auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
                blob.assign(p, p + sqlite3_column_bytes(st, 0));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return blob;
}

TEST_F(TilesCacheTest, EmptyFolderCreatesBothFiles)
{
    ASSERT_TRUE(Open(Settings(7)));
    EXPECT_TRUE(m_cache.IsOpen());
    EXPECT_TRUE(m_cache.IsEmpty());
    EXPECT_EQ(m_cache.GetStorageSize(), 512);
    EXPECT_EQ(FileSize(Bin()), 512);
    EXPECT_EQ(TocQuery(Toc(), "select ver from Version"), 7);
    EXPECT_EQ(TocQuery(Toc(), "select last_trim from Version"), 0);
    EXPECT_EQ(TocQuery(Toc(), "select count(*) from Zones"), 0);
    EXPECT_EQ(TocQuery(Toc(), "PRAGMA auto_vacuum"), 2); // incremental
    std::vector<uint8_t> head = ReadFile(Bin());
    EXPECT_EQ(ReadLE(head, 0, 4), 4096u);
    EXPECT_EQ(ReadLE(head, 4, 8), 512u);
    EXPECT_EQ(ReadLE(head, 12, 4), 0u);
    EXPECT_EQ(std::string(zp::StringA(m_cache.GetStorageExtension()).GetPtr()), "bin");
    EXPECT_EQ(std::string(zp::StringA(m_cache.GetStoragePath()).GetPtr()), Bin());
}

TEST_F(TilesCacheTest, VersionMismatchDropsAndRecreates)
{
    ASSERT_TRUE(Open(Settings(1)));
    ASSERT_TRUE(Add(TileAt(12, 5, 5), 100));
    m_cache.Close();
    zptest::ClearCapture();
    ASSERT_TRUE(Open(Settings(2)));
    EXPECT_EQ(zptest::LinesWith("Incompatible cache version: old 1 VS new 2 for tc").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Drop cache tc, reason 1").size(), 1u);
    EXPECT_TRUE(m_cache.IsEmpty());
    std::vector<uint8_t> b;
    EXPECT_FALSE(Get(TileAt(12, 5, 5), b));
    m_cache.Close();
    EXPECT_EQ(TocQuery(Toc(), "select ver from Version"), 2);
}

TEST_F(TilesCacheTest, UnreadableFilesAreDropped)
{
    struct Case
    {
        const char* what;
        bool damageToc;
        std::vector<uint8_t> bin; // replaces the .bin (empty: deleted)
        unsigned reason;
    };
    std::vector<uint8_t> shortBin(100, 0);
    std::vector<uint8_t> badCount(512, 0); // page size 4096, end 512, 1000 free entries
    badCount[1] = 0x10;
    badCount[5] = 0x02;
    badCount[12] = 0xE8;
    badCount[13] = 0x03;
    std::vector<uint8_t> zeroPage(1024, 0);
    const Case cases[] = {
        {"toc not a database", true, {}, 1},
        {"bin missing", false, {}, 2},
        {"bin shorter than its header", false, shortBin, 2},
        {"free list past the end", false, badCount, 2},
        {"page size 0", false, zeroPage, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Open());
        ASSERT_TRUE(Add(TileAt(12, 1, 1), 5000));
        m_cache.Close();
        if (c.damageToc) {
            WriteFile(Toc(), std::vector<uint8_t>(4096, 'x'));
        } else if (c.bin.empty()) {
            std::remove(Bin().c_str());
        } else {
            WriteFile(Bin(), c.bin);
        }
        zptest::ClearCapture();
        ASSERT_TRUE(Open());
        EXPECT_EQ(zptest::LinesWith("Drop cache tc, reason " + std::to_string(c.reason)).size(),
                  1u);
        EXPECT_TRUE(m_cache.IsEmpty());
        EXPECT_EQ(FileSize(Bin()), 512);
        m_cache.Close();
    }
}

TEST_F(TilesCacheTest, DamagedZonesTableDropsAtNextOpen)
{
    ASSERT_TRUE(Open());
    for (int32 i = 0; i < 300; ++i) // enough zones for a table of several pages
        ASSERT_TRUE(Add(TileAt(12, 2 * i, 0), 10));
    m_cache.Close();
    const int64 root = TocQuery(Toc(), "select rootpage from sqlite_master where name='Zones'");
    const int64 pageSize = TocQuery(Toc(), "PRAGMA page_size");
    ASSERT_GT(root, 1);
    std::vector<uint8_t> toc = ReadFile(Toc());
    ASSERT_GE(int64(toc.size()), root * pageSize);
    std::fill(toc.begin() + (root - 1) * pageSize, toc.begin() + root * pageSize, 0xA5);
    WriteFile(Toc(), toc);

    ASSERT_TRUE(Open()); // the version still reads
    std::vector<uint8_t> b;
    EXPECT_FALSE(Get(TileAt(12, 0, 0), b));
    EXPECT_FALSE(zptest::LinesWith("Error accessing zone").empty());
    zptest::ClearCapture();
    m_cache.Close();
    ASSERT_TRUE(Open());
    EXPECT_EQ(zptest::LinesWith("Drop cache tc, reason 1").size(), 1u);
    EXPECT_TRUE(m_cache.IsEmpty());
    ASSERT_TRUE(Add(TileAt(12, 0, 0), 10));
    EXPECT_TRUE(Same(TileAt(12, 0, 0), 10));
}

TEST_F(TilesCacheTest, DropDeletesLinksNotTheirTargets)
{
    ASSERT_TRUE(Open(Settings(1)));
    m_cache.Close();
    const std::string outside = m_dir + "/outside.bin";
    WriteFile(outside, std::vector<uint8_t>(512, 0));
    std::remove(Bin().c_str());
    ASSERT_EQ(symlink(outside.c_str(), Bin().c_str()), 0);
    ASSERT_TRUE(Open(Settings(2))); // version mismatch: both files go
    EXPECT_EQ(zptest::LinesWith("Drop cache tc, reason 1").size(), 1u);
    EXPECT_EQ(FileSize(outside), 512);
    struct stat st;
    ASSERT_EQ(lstat(Bin().c_str(), &st), 0);
    EXPECT_FALSE(S_ISLNK(st.st_mode));
}

TEST(TilesCacheSettings, PageSizeAndDefaults)
{
    const std::pair<uint32, uint32> pages[] = {{0, 4096},    {1, 512},      {512, 512},
                                               {513, 1024},  {1000, 1024},  {4096, 4096},
                                               {5000, 5120}, {32784, 33280}};
    for (auto [in, out] : pages)
        EXPECT_EQ(Settings(1, in).nPageSize, out) << in;
    EXPECT_EQ(Settings(1, 0, 0).nZonesCacheSize, 256);
    EXPECT_EQ(Settings(1, 0, 9).nZonesCacheSize, 9);
    EXPECT_TRUE(Settings().fnOnStorageError.empty());
    TTilesCacheSettings d;
    EXPECT_EQ(d.nPageSize, 4096u);
    EXPECT_EQ(d.nLevelLimit, 17);
}

TEST_F(TilesCacheTest, HolderLifecycle)
{
    dp::cache::CGenericTilesCache empty;
    empty.Close(); // nothing held: nothing happens
    EXPECT_FALSE(empty.IsOpen());
    ASSERT_TRUE(Open(Settings(1, 1000)));
    EXPECT_EQ(m_cache.GetParams().nPageSize, 1024u);
    // Reopening the held implementation with another page size after a drop.
    TTilesCacheSettings s = m_cache.GetParams();
    s.nPageSize = 0;
    EXPECT_TRUE(m_cache.DeleteCacheFiles());
    EXPECT_EQ(FileSize(Bin()), -1);
    ASSERT_TRUE(m_cache.Open(m_cache.GetFolder().GetPtr(), m_cache.GetName().GetPtr(), s));
    EXPECT_EQ(m_cache.GetParams().nPageSize, 4096u);
    // A folder that cannot be made: the open fails and leaves the holder empty.
    WriteFile(m_dir + "/file", {1});
    EXPECT_FALSE(
        m_cache.Open(zp::StringW((m_dir + "/file/sub").c_str()).GetPtr(), u"tc", Settings()));
    EXPECT_FALSE(m_cache.IsOpen());
}

// The settings share the storage-error callback's binder (copies too), and a holder that already
// holds an implementation reopens it instead of making a second one.
TEST_F(TilesCacheTest, SettingsShareCallbackAndReopenReusesImplementation)
{
    int calls = 0;
    zp::function<void> onError([&calls]() { ++calls; });
    TTilesCacheSettings s(1, 0, nullptr, nullptr, nullptr, 0, onError, 17);
    const TTilesCacheSettings copy = s;
    EXPECT_EQ(s.fnOnStorageError._binder_ptr(), onError._binder_ptr());
    EXPECT_EQ(copy.fnOnStorageError._binder_ptr(), onError._binder_ptr());
    copy.fnOnStorageError();
    EXPECT_EQ(calls, 1);

    ASSERT_TRUE(Open(s));
    dp::cache::CGenericTilesCache other = m_cache; // a second share of the implementation
    const TTilesCacheSettings* params = &m_cache.GetParams();
    ASSERT_TRUE(Open(Settings(1, 2048)));
    EXPECT_EQ(&m_cache.GetParams(), params);
    EXPECT_EQ(&other.GetParams(), params);
    EXPECT_EQ(other.GetParams().nPageSize, 2048u);
    m_cache.Close();
    EXPECT_FALSE(m_cache.IsOpen());
    EXPECT_TRUE(other.IsOpen()); // the implementation goes with its last holder
    other.Close();
}

// A client's own grid: level in the top byte, then 28-bit signed row and column.
uint64 GridKey(int32 x, int32 y, uint32 level)
{
    return uint64(level) << 56 | uint64(uint32(y) & 0xFFFFFFFu) << 28 | (uint32(x) & 0xFFFFFFFu);
}

int32 SignExtend28(uint64 v)
{
    return int32(uint32(v & 0xFFFFFFFu) << 4) >> 4;
}

void GridSplit(uint64 id, int32& x, int32& y, uint32& level)
{
    x = SignExtend28(id);
    y = SignExtend28(id >> 28);
    level = uint32(id >> 56);
}

int32 GridLevel(uint64 id)
{
    return int32(id >> 56);
}

// The zone of a tile is its ancestor at the root level of its band, in the scheme the settings
// give, or in the map's scheme when they give none.
TEST_F(TilesCacheTest, ZoneIds)
{
    struct Scheme
    {
        const char* name;
        dp::cache::TTileLevelFn level;
        dp::cache::TTileMakeKeyFn make;
        dp::cache::TTileSplitKeyFn split;
        dp::cache::TTileMakeKeyFn ids; // how the test builds the ids of the cases
    };
    const Scheme schemes[] = {
        {"none given", nullptr, nullptr, nullptr, &dp::cache::MapTileMakeKey},
        {"the map's", &qttools::GetTileLevel64, &dp::cache::MapTileMakeKey,
         &dp::cache::MapTileSplitKey, &dp::cache::MapTileMakeKey},
        {"a client's grid", &GridLevel, &GridKey, &GridSplit, &GridKey},
    };
    struct Case
    {
        uint32 level;
        int32 x, y;
        uint32 zoneLevel;
        int32 zoneX, zoneY;
    };
    const Case cases[] = {
        {12, 2049, 3000, 11, 1024, 1500}, {5, 37, 21, 3, 9, 5},     {2, 13, 7, 0, 3, 1},
        {8, 300, 100, 7, 150, 50},        {11, 5, 6, 11, 5, 6},      {0, 4, 2, 0, 4, 2},
        {17, 70000, 30000, 11, 70000 >> 6, 30000 >> 6},
    };
    for (const Scheme& scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        ASSERT_TRUE(Open(TTilesCacheSettings(1, 4096, scheme.level, scheme.make, scheme.split, 0,
                                             zp::function<void>(), 17)));
        for (const Case& c : cases) {
            const uint64 tile = scheme.ids(c.x, c.y, c.level);
            ASSERT_TRUE(Add(tile, 10));
            uint64 zone = 0;
            uint32 uv = 0;
            EXPECT_TRUE(m_cache.GetZoneTileInfo(tile, zone, uv) == (c.level == c.zoneLevel));
            EXPECT_EQ(zone, scheme.ids(c.zoneX, c.zoneY, c.zoneLevel)) << std::hex << tile;
        }
        uint64 zone = 0;
        uint32 uv = 0;
        ASSERT_TRUE(Add(1, 10));
        EXPECT_TRUE(m_cache.GetZoneTileInfo(1, zone, uv));
        EXPECT_EQ(zone, 1u);
        ASSERT_TRUE(m_cache.DeleteCacheFiles());
    }
    // Negative coordinates of a client's grid: ancestors lie further west and south.
    ASSERT_TRUE(Open(TTilesCacheSettings(1, 4096, &GridLevel, &GridKey, &GridSplit, 0,
                                         zp::function<void>(), 17)));
    uint64 zone = 0;
    uint32 uv = 0;
    m_cache.GetZoneTileInfo(GridKey(-3, -1, 12), zone, uv);
    EXPECT_EQ(zone, GridKey(-2, -1, 11));
}

// The map's tile ids through the settings' function forms: they agree with QTreeTools, and a
// value that is no id splits to (0, 0, 0).
TEST(MapTileKeys, AgreeWithTheMapScheme)
{
    struct Case
    {
        uint32 level;
        int32 x, y;
    };
    const Case cases[] = {{0, 5, 2}, {7, 700, 300}, {12, 24575, 12287}, {13, 49151, 24575},
                          {17, 786431, 393215}};
    for (const Case& c : cases) {
        const uint64 id = dp::cache::MapTileMakeKey(c.x, c.y, c.level);
        EXPECT_EQ(id, qttools::BuildTileId64(uint32(c.x), uint32(c.y), c.level));
        EXPECT_EQ(qttools::GetTileLevel64(id), int32(c.level));
        int32 x = -1, y = -1;
        uint32 level = 99;
        dp::cache::MapTileSplitKey(id, x, y, level);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(level, c.level);
    }
    for (uint64 notAnId : {uint64(0), uint64(1), uint64(0x40)}) {
        int32 x = -1, y = -1;
        uint32 level = 99;
        dp::cache::MapTileSplitKey(notAnId, x, y, level);
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
        EXPECT_EQ(level, 0u);
    }
}

TEST_F(TilesCacheTest, ZoneBlobs)
{
    const uint64 a = TileAt(12, 4, 4);
    const uint64 b = TileAt(12, 4, 5);
    const uint64 zone = TileAt(11, 2, 2);
    struct Case
    {
        const char* what;
        int cut;    // bytes to keep (-1: whole blob)
        bool swap;  // records out of order
        bool loads; // tiles readable afterwards
        bool assertion;
    };
    const Case cases[] = {
        {"out of order", -1, true, true, true},
        {"empty", 0, false, false, false},
        {"cut 8 bytes into a record", 40, false, false, false},
        {"cut 31 bytes into a record", 63, false, false, false},
        {"7 stray bytes after the last record", 71, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveTree(m_dir);
        m_dir = MakeTempFolder();
        ASSERT_TRUE(Open());
        ASSERT_TRUE(Add(a, 300));
        ASSERT_TRUE(Add(b, 300));
        m_cache.Close();
        std::vector<uint8_t> blob = TocBlob(Toc(), zone);
        ASSERT_EQ(blob.size(), 64u);
        if (c.swap)
            std::rotate(blob.begin(), blob.begin() + 32, blob.end());
        if (c.cut == 71)
            blob.resize(71, 0);
        else if (c.cut >= 0)
            blob.resize(size_t(c.cut));
        ASSERT_TRUE(TocSetBlob(Toc(), zone, blob));
        zptest::ClearCapture();
        ASSERT_TRUE(Open());
        uint32 size = 0;
        uint32 uv = 0;
        // Records keep the blob's order (a search in it may then miss them).
        const bool found = m_cache.GetTileInfo(a, size, uv);
        if (!c.swap) {
            EXPECT_EQ(found, c.loads);
        }
        EXPECT_EQ(zptest::LinesWith("tiles access data was corrupted").empty(), c.loads);
        EXPECT_EQ(zptest::LinesWith("tileAccess.unTileId > prevId").size() > 0, c.assertion);
        if (c.cut > 0 && !c.loads) {
            EXPECT_EQ(zptest::LinesWith("corrupt tile access entry").size(), 1u);
        }
        m_cache.Close();
    }
}

} // namespace
} // namespace tctest
