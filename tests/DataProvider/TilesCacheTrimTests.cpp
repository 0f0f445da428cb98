// Trimming and the integrity check.

#include "TilesCacheTestSupport.h"

namespace tctest {
namespace {

class TilesCacheTrimTest : public TilesCacheTest
{
protected:
    // Fills the cache with count one-page tiles (P - 20 bytes each).
    void Fill(uint32 pageSize, int32 count)
    {
        ASSERT_TRUE(Open(Settings(1, pageSize)));
        for (int32 i = 0; i < count; ++i)
            ASSERT_TRUE(Add(TileAt(12, i % 1024, i / 1024), pageSize - 20, uint32(i)));
        ASSERT_EQ(m_cache.GetStorageSize(), 512 + int64(count) * pageSize);
    }
    // Calls the trim until it finishes; answers the bytes and counts the calls.
    dp::cache::TTrimResult TrimAll(double fraction, uint32 budget, int* calls = nullptr)
    {
        dp::cache::TTrimResult r;
        int n = 0;
        do {
            r = m_cache.TrimStorage(fraction, budget, true, true);
            ++n;
        } while (r.nStatus == 0 && n < 100000);
        if (calls)
            *calls = n;
        return r;
    }
    // Every tile that reads back is whole; answers how many do.
    int32 Survivors(uint32 pageSize, int32 count)
    {
        int32 alive = 0;
        for (int32 i = 0; i < count; ++i) {
            const uint64 id = TileAt(12, i % 1024, i / 1024);
            uint32 size = 0, uv = 0;
            if (m_cache.GetTileInfo(id, size, uv)) {
                EXPECT_TRUE(Same(id, pageSize - 20, uint32(i))) << i;
                ++alive;
            }
        }
        return alive;
    }
};

TEST_F(TilesCacheTrimTest, FractionsOfTenMegabytes)
{
    Fill(4096, 2560); // end offset 10 MiB + 512
    const int64 end = m_cache.GetStorageSize();
    // 0.7 would leave fewer than 1024 pages: finished at once, nothing changes.
    dp::cache::TTrimResult r = m_cache.TrimStorage(0.7, 0, true, true);
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(r.nBytes, 0);
    EXPECT_EQ(m_cache.GetStorageSize(), end);
    // 0.5 asks for half (the fraction taken afresh), rounded up to whole pages: the 256 bytes
    // of half the header make it 1281 pages.
    int calls = 0;
    r = TrimAll(0.5, 0, &calls);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(r.nBytes, 1281 * 4096);
    EXPECT_EQ(m_cache.GetStorageSize(), end - 1281 * 4096);
    EXPECT_EQ(FileSize(Bin()), m_cache.GetStorageSize());
    EXPECT_EQ(Survivors(4096, 2560), 2560 - 1281);
    EXPECT_TRUE(m_cache.IntegrityCheck());
    EXPECT_FALSE(zptest::LinesWith("Requested: 5.00 MB Trimmed: 5.00 MB").empty());
}

TEST_F(TilesCacheTrimTest, BudgetedCallsReachTheSameEnd)
{
    Fill(512, 3000);
    const int64 end = m_cache.GetStorageSize();
    int calls = 0;
    dp::cache::TTrimResult r = TrimAll(0.5, 1, &calls);
    EXPECT_GE(calls, 1);
    EXPECT_EQ(r.nBytes, 1501 * 512); // half, with half the header rounded up to a page
    EXPECT_EQ(m_cache.GetStorageSize(), end - 1501 * 512);
    EXPECT_EQ(Survivors(512, 3000), 1499);
    EXPECT_TRUE(m_cache.IntegrityCheck());
}

TEST_F(TilesCacheTrimTest, FreeTailIsCutWithoutMovingTiles)
{
    Fill(512, 2400);
    for (int32 i = 1800; i < 2400; ++i)
        ASSERT_TRUE(m_cache.DelCachedTile(TileAt(12, i % 1024, i / 1024)));
    const int64 end = m_cache.GetStorageSize();
    zptest::ClearCapture();
    // 0.24 asks for 577 pages; the free tail holds 600, all of which are cut.
    dp::cache::TTrimResult r = TrimAll(0.24, 0);
    EXPECT_EQ(
        zptest::LinesWith("Already enough free pages for data tc, switch to relocate phase").size(),
        1u);
    EXPECT_EQ(r.nBytes, 600 * 512);
    EXPECT_EQ(m_cache.GetStorageSize(), end - 600 * 512);
    EXPECT_EQ(Survivors(512, 2400), 1800);
    EXPECT_TRUE(m_cache.IntegrityCheck());
}

TEST_F(TilesCacheTrimTest, ProtectedZonesAndDeepOrphans)
{
    ASSERT_TRUE(Open(Settings(1, 512)));
    // The oldest tiles: tile 1 and tiles of the root zones of level 0.
    const uint64 protectedIds[] = {1, TileAt(0, 2, 1), TileAt(1, 5, 3), TileAt(2, 20, 10)};
    for (uint64 id : protectedIds)
        ASSERT_TRUE(Add(id, 400));
    for (int32 i = 0; i < 2100; ++i)
        ASSERT_TRUE(Add(TileAt(12, i % 1024, i / 1024), 492, uint32(i)));
    const uint64 deep = TileAt(18, 70000, 30000);
    ASSERT_TRUE(Add(deep, 400)); // the last page of the file
    m_cache.Close();
    ASSERT_TRUE(Open(Settings(1, 512)));
    zptest::ClearCapture();
    dp::cache::TTrimResult r = TrimAll(0.4, 0);
    EXPECT_GT(r.nBytes, 0);
    for (uint64 id : protectedIds)
        EXPECT_TRUE(Same(id, 400)) << std::hex << id;
    EXPECT_EQ(zptest::LinesWith("1 orphan pages & 0 orphan tile found in storage tc").size(), 1u);
    // The deep tile's record lost its page; reading it removes the record.
    std::vector<uint8_t> b;
    EXPECT_FALSE(Get(deep, b));
    EXPECT_TRUE(m_cache.IntegrityCheck());
}

TEST_F(TilesCacheTrimTest, LargeRequestDropsButKeepsRootTiles)
{
    ASSERT_TRUE(Open(Settings(1, 512)));
    ASSERT_TRUE(Add(1, 300, 1, 11));
    for (int32 x = 0; x < 6; ++x)
        ASSERT_TRUE(Add(TileAt(0, x, x % 3), 900, 1, uint32(x)));
    for (int32 i = 0; i < 12000; ++i)
        ASSERT_TRUE(Add(TileAt(12, i % 1024, i / 1024), 100));
    const int64 end = m_cache.GetStorageSize();
    zptest::ClearCapture();
    dp::cache::TTrimResult r = m_cache.TrimStorage(0.9, 0, true, true);
    EXPECT_EQ(r.nStatus, 1);
    EXPECT_EQ(zptest::LinesWith("VS max allowed 10000 : drop cache").size(), 1u);
    EXPECT_EQ(r.nBytes, end - m_cache.GetStorageSize());
    EXPECT_EQ(m_cache.GetStorageSize(), 512 + 512 + 6 * 2 * 512);
    std::vector<uint8_t> b;
    uint32 uv = 0;
    ASSERT_TRUE(Get(1, b, &uv));
    EXPECT_EQ(uv, 11u);
    for (int32 x = 0; x < 6; ++x)
        EXPECT_TRUE(Same(TileAt(0, x, x % 3), 900));
    EXPECT_FALSE(Get(TileAt(12, 5, 0), b));
    // Without drop the request is limited to 10000 pages.
    for (int32 i = 0; i < 12000; ++i)
        ASSERT_TRUE(Add(TileAt(12, i % 1024, i / 1024), 100));
    zptest::ClearCapture();
    r = m_cache.TrimStorage(0.9, 0, false, true);
    EXPECT_EQ(zptest::LinesWith("limit to max allowed 10000").size(), 1u);
    EXPECT_EQ(r.nBytes, 10000 * 512);
}

TEST_F(TilesCacheTest, IntegrityOfAFreshCache)
{
    ASSERT_TRUE(Open());
    EXPECT_TRUE(m_cache.IntegrityCheck());
    EXPECT_EQ(zptest::LinesWith("Cache fill factor = 0.00").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Low fill factor").size(), 1u);
}

} // namespace
} // namespace tctest
