// The caches: data_cache eviction order and refusal, mru_lru_list reuse, chain_cache pooling.

#include "StlTestSupport.h"

#include "Platform/Containers/Cache/ChainCache.h"
#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/Containers/Cache/MruLruList.h"

#include <vector>

namespace {

using zptest::PlatformTest;
using CacheTest = PlatformTest;

using Cache = zp::data_cache<int, zp::uint32>;

TEST_F(CacheTest, DataCacheSizesPoolFromIndex)
{
    Cache byCount(10, true, 0.5f); // index request 10 / 0.5 + 1 = 21 -> 23 slots -> 11 chunks
    ASSERT_TRUE(byCount.IsValid());
    EXPECT_EQ(byCount.GetChunkCount(), 11u);
    Cache byBytes(100 * sizeof(Cache::_chunk_data), false, 1.0f); // 100 -> 101 slots
    EXPECT_EQ(byBytes.GetChunkCount(), 101u);
}

TEST_F(CacheTest, DataCacheEvictsLeastRecentlyUsedFirst)
{
    Cache cache(4, true, 1.0f); // 5 slots, 5 chunks
    ASSERT_EQ(cache.GetChunkCount(), 5u);
    Cache::_chunk_data* c = nullptr;
    for (zp::uint32 k = 1; k <= 5; ++k) {
        EXPECT_FALSE(cache.get(k, true, c));
        ASSERT_NE(c, nullptr);
        c->value = int(k);
    }
    // Touch 1 and 2: 3 becomes the least recently used.
    EXPECT_TRUE(cache.get(1, true, c));
    EXPECT_EQ(c->value, 1);
    EXPECT_TRUE(cache.get(2, true, c));
    const zp::uint32 newcomers[] = {6, 7, 8};
    const zp::uint32 evicted[] = {3, 4, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(cache.get(newcomers[i], true, c));
        ASSERT_NE(c, nullptr);
        c->value = int(newcomers[i]);
        EXPECT_FALSE(cache.HasKey(evicted[i])) << newcomers[i];
        EXPECT_EQ(cache.GetKeyCount(), 5u);
    }
    EXPECT_TRUE(cache.HasKey(1));
    EXPECT_TRUE(cache.HasKey(2));
    // Without move-to-front the chunk stays least recent and is reused next.
    EXPECT_FALSE(cache.get(9, false, c)); // takes 1's chunk
    EXPECT_FALSE(cache.HasKey(1));
    EXPECT_FALSE(cache.get(10, true, c)); // takes 9's chunk again
    EXPECT_FALSE(cache.HasKey(9));
    cache.clear();
    EXPECT_EQ(cache.GetKeyCount(), 0u);
    EXPECT_FALSE(cache.get(2, true, c));
}

struct StubbornCache : Cache
{
    using Cache::Cache;
    bool MayReuse(_chunk_data&) override { return false; }
};

TEST_F(CacheTest, DataCacheThatMayReuseNothingRefusesNewKeys)
{
    StubbornCache cache(2, true, 1.0f); // 3 chunks
    Cache::_chunk_data* c = nullptr;
    for (zp::uint32 k = 1; k <= 3; ++k)
        EXPECT_FALSE(cache.get(k, true, c));
    EXPECT_FALSE(cache.get(4, true, c));
    EXPECT_EQ(c, nullptr);
    EXPECT_FALSE(cache.HasKey(4));
    EXPECT_EQ(cache.GetKeyCount(), 3u);
    EXPECT_TRUE(cache.get(2, true, c)); // present keys still answer
}

struct Pool : zp::mru_lru_list<int>
{
    bool MayFree(node& n) override { return n.value >= 0; } // negative values are pinned
    void OnRelease(node& n) override { released.push_back(n.value); }
    std::vector<int> released;
};

TEST_F(CacheTest, MruLruListReusesOldestFreeableNode)
{
    Pool pool;
    ASSERT_TRUE(pool.SetCapacity(3, true)); // 4 nodes
    EXPECT_EQ(pool.GetNodeCount(), 4u);
    for (int i = 0; i < 4; ++i)
        pool.Acquire()->value = i;
    EXPECT_TRUE(pool.released.empty());
    pool.Acquire()->value = 4; // reuses the node of 0
    ASSERT_EQ(pool.released.size(), 1u);
    EXPECT_EQ(pool.released[0], 0);
    // Pin every node: the pool grows by the growth step and hands out a new node.
    for (auto* n = pool.GetHead();;) {
        n->value = -1;
        n = n->next;
        if (n == pool.GetHead())
            break;
    }
    auto* fresh = pool.Acquire();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(pool.GetNodeCount(), 14u);
    EXPECT_EQ(pool.released.size(), 1u);
    EXPECT_EQ(pool.GetHead(), fresh);
    ASSERT_TRUE(pool.SetCapacity(2, true)); // only grows
    EXPECT_EQ(pool.GetNodeCount(), 14u);
    ASSERT_TRUE(pool.SetCapacity(0, true));
    EXPECT_EQ(pool.GetNodeCount(), 0u);
}

TEST_F(CacheTest, ChainCacheGrowsByStepAndRecyclesChains)
{
    zp::chain_cache<int> cache(8);
    zp::chain_cache<int>::chain a, b;
    ASSERT_TRUE(cache.alloc(3, a));
    EXPECT_EQ(cache.GetPoolSize(), 8u);
    EXPECT_EQ(cache.GetFreeCount(), 5u);
    ASSERT_TRUE(cache.alloc(20, b)); // 15 missing > step
    EXPECT_EQ(cache.GetPoolSize(), 23u);
    EXPECT_EQ(b.count, 20u);
    int n = 0;
    for (auto* r = b.first; r; r = r->next)
        ++n;
    EXPECT_EQ(n, 20);
    cache.free(a);
    EXPECT_EQ(a.count, 0u);
    EXPECT_EQ(cache.GetFreeCount(), 3u);
    EXPECT_FALSE(cache.alloc(0, a)); // reported as the assertion "nobjs"
    EXPECT_EQ(zptest::LinesWith("nobjs").size(), 1u);
}

} // namespace
