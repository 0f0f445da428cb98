// The pooled SQLite heap: size classes, the 5 MiB cap, moves on reallocation, the counters.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/SQL/SQLBase.h"
#include "SQL/sql_mem_pool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <vector>

namespace {

using zp::SQLMemPool;

struct ClassCase
{
    int32_t request;
    int32_t klass;      // -1: bypasses the lists
    int64_t pooledSize; // bytes the freed block adds to the lists
};

// What a failing case shows (instead of the struct's bytes).
void PrintTo(const ClassCase& c, std::ostream* os)
{
    *os << "{request " << c.request << ", class " << c.klass << ", pooled " << c.pooledSize << "}";
}

const ClassCase kClassCases[] = {
    {8, 0, 32},    {24, 0, 32},       {32, 1, 64},   {96, 3, 128},
    {104, 3, 128}, {4088, 127, 4096}, {4096, -1, 0}, {100000, -1, 0},
};

class SQLPoolClassTest : public ::testing::TestWithParam<ClassCase>
{
};

TEST_P(SQLPoolClassTest, AllocFreeUsesItsClass)
{
    const ClassCase c = GetParam();
    SQLMemPool& pool = SQLMemPool::Get();
    ASSERT_TRUE(pool.IsPooling());
    pool.ReleaseLists();
    zp::MemMgr* mgr = zp::MemMgr::GetInstance();
    ASSERT_NE(mgr, nullptr);
    const int64_t live = mgr->GetAllocated();

    EXPECT_EQ(SQLMemPool::ClassOf(c.request), c.klass);
    void* p = pool.Malloc(c.request);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 8, 0u);
    EXPECT_EQ(pool.Size(p), c.request);
    std::memset(p, 0xAB, size_t(c.request)); // the whole request is usable
    EXPECT_EQ(mgr->GetAllocated(), live + c.request);
    pool.Free(p);
    EXPECT_EQ(mgr->GetAllocated(), live);
    EXPECT_EQ(pool.GetPooledBytes(), c.pooledSize);
    if (c.klass >= 0) {
        EXPECT_EQ(pool.GetListLength(c.klass), 1u);
        // The next request of the class takes the listed block back.
        void* again = pool.Malloc(c.request);
        EXPECT_EQ(again, p);
        EXPECT_EQ(pool.GetPooledBytes(), 0);
        pool.Free(again);
    }
    pool.ReleaseLists();
}

INSTANTIATE_TEST_SUITE_P(Classes, SQLPoolClassTest, ::testing::ValuesIn(kClassCases));

TEST(SQLPoolTest, ListsStopGrowingAtFiveMiB)
{
    SQLMemPool& pool = SQLMemPool::Get();
    pool.ReleaseLists();
    std::vector<void*> blocks;
    for (int i = 0; i < 1281; ++i) {
        blocks.push_back(pool.Malloc(4088));
        ASSERT_NE(blocks.back(), nullptr);
    }
    for (void* p : blocks)
        pool.Free(p);
    // 1280 blocks of 4096 reach the cap exactly; the last one went back to the C runtime.
    EXPECT_EQ(pool.GetPooledBytes(), SQLMemPool::kPoolLimit);
    EXPECT_EQ(pool.GetListLength(127), 1280u);
    pool.ReleaseLists();
    EXPECT_EQ(pool.GetPooledBytes(), 0);
    EXPECT_EQ(pool.GetListLength(127), 0u);
}

TEST(SQLPoolTest, ReallocMovesAndKeepsContent)
{
    SQLMemPool& pool = SQLMemPool::Get();
    pool.ReleaseLists();
    unsigned char* p = static_cast<unsigned char*>(pool.Malloc(96));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 96; ++i)
        p[i] = static_cast<unsigned char>(i);
    unsigned char* q = static_cast<unsigned char*>(pool.Realloc(p, 104));
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    for (int i = 0; i < 96; ++i)
        ASSERT_EQ(q[i], i);
    EXPECT_EQ(pool.Size(q), 104);
    EXPECT_EQ(pool.GetListLength(3), 1u); // the old block
    pool.Free(q);
    pool.ReleaseLists();
}

TEST(SQLPoolTest, FailedReallocKeepsTheOldBlock)
{
    SQLMemPool& pool = SQLMemPool::Get();
    zp::MemMgr* mgr = zp::MemMgr::GetInstance();
    char* p = static_cast<char*>(pool.Malloc(40));
    ASSERT_NE(p, nullptr);
    std::strcpy(p, "kept");
    const int64_t live = mgr->GetAllocated();
    EXPECT_EQ(pool.Realloc(p, -8), nullptr);
    EXPECT_STREQ(p, "kept");
    EXPECT_EQ(pool.Size(p), 40);
    EXPECT_EQ(mgr->GetAllocated(), live);
    pool.Free(p);
}

TEST(SQLPoolTest, RoundupToMultiplesOfEight)
{
    const int32_t cases[][2] = {{1, 8}, {8, 8}, {9, 16}, {4089, 4096}, {0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SQLMemPool::Roundup(c[0]), c[1]) << c[0];
}

TEST(SQLPoolTest, SQLiteBlocksCarryThePoolHeader)
{
    SQLMemPool& pool = SQLMemPool::Get();
    ASSERT_TRUE(pool.IsInstalled());
    pool.ReleaseLists();
    void* p = sqlite3_malloc(21); // rounded to 24 by our xRoundup
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(sqlite3_msize(p), 24u);
    EXPECT_EQ(pool.Size(p), 24);
    sqlite3_free(p);
    EXPECT_EQ(pool.GetListLength(0), 1u);
    pool.ReleaseLists();
}

TEST(SQLPoolTest, SwitchHoldsWhileBlocksLive)
{
    SQLMemPool& pool = SQLMemPool::Get();
    void* p = sqlite3_malloc(100);
    ASSERT_NE(p, nullptr);
    EXPECT_GT(pool.GetLiveBlocks(), 0);
    // Turning the pool off now would free pooled blocks through SQLite's own methods.
    EXPECT_FALSE(pool.SetPooling(false));
    EXPECT_FALSE(zp::SQLInitLib(false));
    EXPECT_TRUE(pool.IsPooling());
    EXPECT_TRUE(zp::SQLInitLib(true));
    sqlite3_free(p);
}

} // namespace
