// Paged storage and tile operations: page counts, free-page reuse, validity checks, the free
// list across close and crash, the flushing of zone rows.

#include "TilesCacheTestSupport.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

namespace tctest {
namespace {

constexpr uint32 P = 4096;

int64 CountZones(const std::string& toc)
{
    sqlite3* db = nullptr;
    int64 n = -1;
    if (sqlite3_open_v2(toc.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "select count(*) from Zones", -1, &st, nullptr) == SQLITE_OK) {
            if (sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return n;
}

// The offset of a tile's first page, from its zone row.
int64 FirstPageOf(const std::string& toc, uint64 zone, uint64 tile)
{
    sqlite3* db = nullptr;
    int64 first = -2;
    if (sqlite3_open_v2(toc.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT tiles FROM Zones WHERE zone_id=?", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_int64(st, 1, sqlite3_int64(zone));
            if (sqlite3_step(st) == SQLITE_ROW) {
                auto* p = static_cast<const uint8_t*>(sqlite3_column_blob(st, 0));
                std::vector<uint8_t> b(p, p + sqlite3_column_bytes(st, 0));
                for (size_t at = 0; at + 32 <= b.size(); at += 32)
                    if (ReadLE(b, at, 8) == tile)
                        first = int64(ReadLE(b, at + 16, 8));
            }
            sqlite3_finalize(st);
        }
    }
    sqlite3_close(db);
    return first;
}

const uint64 kZone = TileAt(11, 10, 10);

TEST_F(TilesCacheTest, PagesPerTile)
{
    ASSERT_TRUE(Open());
    struct Case
    {
        uint32 size;
        int64 pages;
    };
    const Case cases[] = {{4076, 1}, {4077, 2}, {0, 0}, {8152, 2}, {8153, 3}};
    int32 i = 0;
    for (const Case& c : cases) {
        const int64 before = m_cache.GetStorageSize();
        const uint64 id = TileAt(12, 100 + i++, 7);
        ASSERT_TRUE(Add(id, c.size, 1, 77));
        EXPECT_EQ(m_cache.GetStorageSize() - before, c.pages * P) << c.size;
        uint32 size = 9;
        uint32 uv = 0;
        ASSERT_TRUE(m_cache.GetTileInfo(id, size, uv));
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(uv, 77u);
        if (c.size > 0) {
            EXPECT_TRUE(Same(id, c.size));
        }
    }
    // An empty tile reads as present and leaves the output alone.
    zp::BinMem out;
    out.Write(uint32(5));
    uint32 uv = 0;
    EXPECT_TRUE(m_cache.GetCachedTile(TileAt(12, 102, 7), out, uv));
    EXPECT_EQ(out.GetSize(), 4);
    EXPECT_EQ(FileSize(Bin()), m_cache.GetStorageSize());
}

TEST_F(TilesCacheTest, FreedPagesAreReusedLowestFirst)
{
    ASSERT_TRUE(Open());
    // Pages 512 (a), 4608 (b), 8704 (c); freed c then a: the next tile goes to 512.
    const uint64 a = TileAt(12, 20, 20), b = TileAt(12, 21, 20), c = TileAt(12, 20, 21);
    ASSERT_TRUE(Add(a, 100));
    ASSERT_TRUE(Add(b, 100));
    ASSERT_TRUE(Add(c, 100));
    ASSERT_TRUE(m_cache.DelCachedTile(c));
    ASSERT_TRUE(m_cache.DelCachedTile(a));
    const uint64 d = TileAt(12, 21, 21);
    ASSERT_TRUE(Add(d, 100));
    m_cache.Close();
    EXPECT_EQ(FirstPageOf(Toc(), kZone, d), 512);
    EXPECT_EQ(FirstPageOf(Toc(), kZone, b), 4608);
}

TEST_F(TilesCacheTest, InvalidRecordsReadAsAbsent)
{
    ASSERT_TRUE(Open());
    const uint64 a = TileAt(12, 20, 20), b = TileAt(12, 21, 20);
    ASSERT_TRUE(Add(a, 5000)); // pages 512, 4608
    ASSERT_TRUE(Add(b, 100));  // page 8704
    m_cache.Close();

    struct Case
    {
        const char* what;
        int64 at;    // file offset to overwrite
        uint32 len;  // bytes
        uint64 tile; // tile that goes
    };
    const Case cases[] = {
        {"first page's CRC zeroed", 512 + P - 20, 4, a},
        {"last page overwritten by another tile", 4608 + P - 16, 8, a},
        {"payload byte changed", 8704 + 10, 1, b},
    };
    const std::vector<uint8_t> clean = ReadFile(Bin());
    const std::vector<uint8_t> toc = ReadFile(Toc());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = clean;
        for (uint32 k = 0; k < c.len; ++k)
            bytes[size_t(c.at) + k] ^= 0x5A;
        WriteFile(Bin(), bytes);
        WriteFile(Toc(), toc);
        ASSERT_TRUE(Open());
        zptest::ClearCapture();
        std::vector<uint8_t> got;
        EXPECT_FALSE(Get(c.tile, got));
        uint32 size = 0, uv = 0;
        EXPECT_FALSE(m_cache.GetTileInfo(c.tile, size, uv)); // the record is gone
        const uint64 other = c.tile == a ? b : a;
        EXPECT_TRUE(Same(other, other == a ? 5000 : 100));
        m_cache.Close();
    }
}

TEST_F(TilesCacheTest, OverwrittenLastPageFreesTheChain)
{
    ASSERT_TRUE(Open());
    const uint64 a = TileAt(12, 20, 20);
    ASSERT_TRUE(Add(a, 5000)); // pages 512, 4608
    m_cache.Close();
    std::vector<uint8_t> bytes = ReadFile(Bin());
    bytes[4608 + 100] ^= 1; // the trailer still names the tile: only the CRC check sees it
    WriteFile(Bin(), bytes);
    ASSERT_TRUE(Open());
    std::vector<uint8_t> got;
    EXPECT_FALSE(Get(a, got));
    EXPECT_EQ(zptest::LinesWith("error, toc crc").size(), 1u);
    m_cache.Close();
    std::vector<uint8_t> after = ReadFile(Bin());
    EXPECT_EQ(ReadLE(after, 12, 4), 2u); // both pages on the free list
}

TEST_F(TilesCacheTest, EmptyTileValidityAfterTrim)
{
    // Level 18 is past the limit: its empty record holds only while not older than the last
    // trim; level 17 holds regardless.
    ASSERT_TRUE(Open());
    const uint64 deep = TileAt(18, 1 << 17, 1 << 16);
    const uint64 limit = TileAt(17, 1 << 16, 1 << 15);
    ASSERT_TRUE(Add(deep, 0));
    ASSERT_TRUE(Add(limit, 0));
    m_cache.Close();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(Toc().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "update Version set last_trim=4000000000", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(Open());
    uint32 size = 0, uv = 0;
    EXPECT_FALSE(m_cache.GetTileInfo(deep, size, uv));
    EXPECT_TRUE(m_cache.GetTileInfo(limit, size, uv));
}

TEST_F(TilesCacheTest, FreeListSurvivesCloseAndNotCrash)
{
    ASSERT_TRUE(Open());
    for (int32 i = 0; i < 4; ++i)
        ASSERT_TRUE(Add(TileAt(12, 20 + i, 20), 100));
    ASSERT_TRUE(m_cache.DelCachedTile(TileAt(12, 21, 20)));
    ASSERT_TRUE(m_cache.DelCachedTile(TileAt(12, 22, 20)));
    const int64 end = m_cache.GetStorageSize();
    m_cache.Close();
    std::vector<uint8_t> bin = ReadFile(Bin());
    ASSERT_EQ(int64(bin.size()), end + 16);
    EXPECT_EQ(ReadLE(bin, 4, 8), uint64(end));
    EXPECT_EQ(ReadLE(bin, 12, 4), 2u);
    EXPECT_EQ(ReadLE(bin, size_t(end), 8), 4608u);
    EXPECT_EQ(ReadLE(bin, size_t(end) + 8, 8), 8704u);

    // Reopened: the list is read back and the file cut to the end offset.
    ASSERT_TRUE(Open());
    EXPECT_EQ(FileSize(Bin()), end);
    EXPECT_EQ(ReadLE(ReadFile(Bin()), 12, 4), 0u);
    // A crash now: no list is written, the file size gives the end offset.
    m_cache.SuddenDeath();
    EXPECT_EQ(zptest::LinesWith("Sudden death close").size(), 1u);
    m_cache.Close();
    ASSERT_TRUE(Open());
    EXPECT_EQ(m_cache.GetStorageSize(), end);
    ASSERT_TRUE(Add(TileAt(12, 30, 20), 100)); // no free page: appended
    EXPECT_EQ(m_cache.GetStorageSize(), end + P);
    EXPECT_TRUE(Same(TileAt(12, 20, 20), 100));
    EXPECT_TRUE(Same(TileAt(12, 23, 20), 100));
}

TEST_F(TilesCacheTest, ZoneRowsFollowTheirRecords)
{
    ASSERT_TRUE(Open());
    const uint64 a = TileAt(12, 20, 20);
    ASSERT_TRUE(Add(a, 10, 1, 3));
    ASSERT_TRUE(m_cache.SetTileUserValue(a, 9));
    EXPECT_FALSE(m_cache.SetTileUserValue(TileAt(12, 21, 20), 9));
    m_cache.Close();
    EXPECT_EQ(CountZones(Toc()), 1);
    ASSERT_TRUE(Open());
    uint32 size = 0, uv = 0;
    ASSERT_TRUE(m_cache.GetTileInfo(a, size, uv));
    EXPECT_EQ(uv, 9u);
    // The last tile of a zone goes with its row; a zone without records is never written.
    ASSERT_TRUE(m_cache.DelCachedTile(a));
    EXPECT_FALSE(m_cache.DelCachedTile(a));
    EXPECT_EQ(CountZones(Toc()), 0);
    EXPECT_FALSE(m_cache.GetTileInfo(TileAt(12, 500, 500), size, uv));
    m_cache.Close();
    EXPECT_EQ(CountZones(Toc()), 0);
}

TEST_F(TilesCacheTest, SmallZoneCacheEvictsWithFlush)
{
    ASSERT_TRUE(Open(Settings(1, 1024, 2)));
    std::vector<uint64> ids;
    for (int32 i = 0; i < 40; ++i)
        ids.push_back(TileAt(12, 2 * i, 2 * i)); // 40 zones
    for (size_t i = 0; i < ids.size(); ++i)
        ASSERT_TRUE(Add(ids[i], 1500, uint32(i)));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_TRUE(Same(ids[i], 1500, uint32(i)));
    m_cache.SuddenDeath(); // only what eviction wrote is on disk
    m_cache.Close();
    ASSERT_TRUE(Open(Settings(1, 1024, 2)));
    size_t found = 0;
    for (size_t i = 0; i < ids.size(); ++i)
        found += Same(ids[i], 1500, uint32(i)) ? 1 : 0;
    EXPECT_GE(found, ids.size() - 5);
    EXPECT_GT(m_cache.GetMemoryUsage(), 0u);
}

TEST_F(TilesCacheTest, FailedWriteCutsBackAndCalls)
{
    int calls = 0;
    dp::cache::TTilesCacheSettings s(1, 4096, &qttools::GetTileLevel64, &dp::cache::MapTileMakeKey,
                                     &dp::cache::MapTileSplitKey, 0,
                                     zp::function<void>([&calls]() { ++calls; }), 17);
    ASSERT_TRUE(Open(s));
    ASSERT_TRUE(Add(TileAt(12, 20, 20), 100));
    EXPECT_FALSE(m_cache.AddCachedTile(TileAt(12, 21, 20), nullptr, 100, 0));
    EXPECT_EQ(zptest::LinesWith("Invalid input").size(), 1u);
    EXPECT_EQ(calls, 0); // refused before any write: not a storage failure
    EXPECT_EQ(m_cache.GetStorageSize(), 512 + 4096);
    uint32 size = 0, uv = 0;
    EXPECT_FALSE(m_cache.GetTileInfo(TileAt(12, 21, 20), size, uv));
}

} // namespace
} // namespace tctest

namespace tctest {
namespace {

// Writers, readers and deleters on shared zones while the flush timer runs and a trim works:
// nothing crashes (ASan), and every tile read is whole.
TEST_F(TilesCacheTest, ConcurrentOperations)
{
    ASSERT_TRUE(Open(Settings(1, 1024, 4)));
    auto filler = [](uint32 i) { return TileAt(12, 3000 + int32(i % 40), 3000 + int32(i / 40)); };
    for (uint32 i = 0; i < 1600; ++i) // one page each
        ASSERT_TRUE(Add(filler(i), 1004, i));
    std::atomic<bool> bad{false};
    auto worker = [&](uint32 seed) {
        uint32 state = seed;
        for (int k = 0; k < 400; ++k) {
            state = state * 1664525u + 1013904223u;
            // Half of the reads go to the tiles the trim deletes and moves.
            const bool onFiller = (state >> 24) % 4 == 3 && (state >> 3) % 2 == 0;
            const uint64 id =
                onFiller ? filler((state >> 8) % 1600)
                         : TileAt(12, 40 + int32(state >> 8) % 24, 40 + int32(state >> 16) % 6);
            const uint32 size = 12 + (state >> 4) % 3000;
            switch ((state >> 24) % 4) {
            case 0:
            case 1: {
                std::vector<uint8_t> b = TileBytes(id, state, size);
                m_cache.AddCachedTile(id, b.data(), size, state);
                break;
            }
            case 2:
                m_cache.DelCachedTile(id);
                break;
            default: {
                zp::BinMem out;
                uint32 uv = 0;
                if (m_cache.GetCachedTile(id, out, uv) && out.GetSize() > 0 &&
                    !IsSomeVersion(id, out.GetData(), uint32(out.GetSize())))
                    bad = true;
            }
            }
        }
    };
    std::vector<std::thread> threads;
    for (uint32 t = 0; t < 4; ++t)
        threads.emplace_back(worker, t + 1);
    dp::cache::TTrimResult r;
    int calls = 0;
    do {
        r = m_cache.TrimStorage(0.2, 2, false, true);
        ++calls;
    } while (r.nStatus == 0);
    EXPECT_GT(r.nBytes, 0);
    for (auto& t : threads)
        t.join();
    EXPECT_FALSE(bad.load());
    EXPECT_TRUE(m_cache.IntegrityCheck());
}

} // namespace
} // namespace tctest

namespace tctest {
namespace {

// A trim that drops the whole cache while other threads read and write tiles: they wait for the
// drop or run before it; nothing crashes and nothing reads back wrong.
TEST_F(TilesCacheTest, DropWhileOperating)
{
    ASSERT_TRUE(Open(Settings(1, 512)));
    for (int32 i = 0; i < 12000; ++i) // 0.9 of it is past the 10000-page limit
        ASSERT_TRUE(Add(TileAt(12, 3000 + i % 100, 3000 + i / 100), 100));
    std::atomic<bool> bad{false};
    std::atomic<bool> stop{false};
    auto worker = [&](uint32 seed) {
        uint32 state = seed;
        while (!stop.load()) {
            state = state * 1664525u + 1013904223u;
            const uint64 id = TileAt(12, 40 + int32(state >> 8) % 16, 40);
            if ((state >> 24) % 2 == 0) {
                std::vector<uint8_t> b = TileBytes(id, state, 12 + (state >> 4) % 1500);
                m_cache.AddCachedTile(id, b.data(), uint32(b.size()), 0);
            } else {
                zp::BinMem out;
                uint32 uv = 0;
                if (m_cache.GetCachedTile(id, out, uv) && out.GetSize() > 0 &&
                    !IsSomeVersion(id, out.GetData(), uint32(out.GetSize())))
                    bad = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (uint32 t = 0; t < 3; ++t)
        threads.emplace_back(worker, t + 7);
    const dp::cache::TTrimResult r = m_cache.TrimStorage(0.9, 0, true, true);
    stop = true;
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(zptest::LinesWith(": drop cache").size(), 1u);
    EXPECT_GT(r.nBytes, 0);
    EXPECT_FALSE(bad.load());
    EXPECT_TRUE(m_cache.IntegrityCheck());
}

} // namespace
} // namespace tctest
