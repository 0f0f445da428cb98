// With the switch left as at load (off), SQLite's requests go to its own methods. No platform
// runs in this process: Platform::Init would turn the pool on.

#include "Platform/SQL/SQLBase.h"
#include "SQL/sql_mem_pool.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using zp::SQLMemPool;

TEST(SQLPoolOffTest, DefaultMethodsServeSQLite)
{
    SQLMemPool& pool = SQLMemPool::Get();
    ASSERT_TRUE(pool.IsInstalled()); // installed while static objects were initialised
    EXPECT_FALSE(pool.IsPooling());
    void* p = sqlite3_malloc(40);
    ASSERT_NE(p, nullptr);
    EXPECT_GE(sqlite3_msize(p), 40u);
    EXPECT_EQ(pool.GetLiveBlocks(), 1);
    sqlite3_free(p);
    EXPECT_EQ(pool.GetPooledBytes(), 0);
    EXPECT_EQ(pool.GetListLength(1), 0u);
    // SQLite's own initialisation keeps no block, so the switch may still be set: nothing of
    // the old path is alive.
    ASSERT_EQ(pool.GetLiveBlocks(), 0);
    EXPECT_TRUE(zp::SQLInitLib(true));
    EXPECT_TRUE(pool.IsPooling());
    void* q = sqlite3_malloc(40);
    EXPECT_EQ(pool.Size(q), 40);
    sqlite3_free(q);
    EXPECT_EQ(pool.GetListLength(1), 1u);
    pool.ReleaseLists();
}

} // namespace
