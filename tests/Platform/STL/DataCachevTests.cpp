// data_cachev: chunks of a size chosen at run time, reused least recently used first, a refused
// reuse, removal and resizing.

#include "StlTestSupport.h"

#include "Platform/Containers/Cache/DataCache.h"

#include <cstring>

namespace {

using DataCachevTest = zptest::PlatformTest;

// Chunks whose flags have bit 1 set are pinned.
class PinningCache : public zp::data_cachev<zp::int64>
{
public:
    bool MayReuse(_chunk_data& chunk) override { return (chunk.flags & 2) == 0; }
};

TEST_F(DataCachevTest, ReuseOrderAndRefusal)
{
    PinningCache cache;
    ASSERT_TRUE(cache.resize(6, 0.5f, 100)); // 7 buckets, 3 chunks of 100 bytes
    EXPECT_EQ(cache.GetBucketCount(), 7u);
    ASSERT_EQ(cache.GetChunkCount(), 3u);
    PinningCache::_chunk_data* c = nullptr;
    for (zp::int64 k = 1; k <= 3; ++k) {
        EXPECT_FALSE(cache.get(k, true, c));
        ASSERT_NE(c, nullptr);
        std::memset(c->data(), int(k), 100);
    }
    ASSERT_TRUE(cache.get(1, true, c)); // 2 is now the least recent
    EXPECT_EQ(c->data()[99], 1);
    EXPECT_FALSE(cache.get(4, true, c));
    EXPECT_FALSE(cache.HasKey(2));
    EXPECT_TRUE(cache.HasKey(3));

    // Pinned chunks are passed over; with all pinned nothing is admitted.
    cache.find(3, false)->flags |= 2;
    EXPECT_FALSE(cache.get(5, true, c)); // 3 pinned: takes 1's chunk
    EXPECT_TRUE(cache.HasKey(3));
    EXPECT_FALSE(cache.HasKey(1));
    cache.find(4, false)->flags |= 2;
    cache.find(5, false)->flags |= 2;
    EXPECT_FALSE(cache.get(6, true, c));
    EXPECT_EQ(c, nullptr);
    EXPECT_FALSE(cache.HasKey(6));

    // A removed key's chunk is the next one reused, pinned or not.
    EXPECT_TRUE(cache.remove(zp::int64(4)));
    EXPECT_FALSE(cache.remove(zp::int64(4)));
    EXPECT_FALSE(cache.get(6, true, c));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->flags, 0u);
    EXPECT_EQ(cache.GetKeyCount(), 3u);
    EXPECT_EQ(cache.find(-1, false), nullptr); // the empty key is never there
    EXPECT_FALSE(cache.get(-1, true, c));
}

TEST_F(DataCachevTest, Resizing)
{
    zp::data_cachev<zp::int64> cache;
    zp::data_cachev<zp::int64>::_chunk_data* c = nullptr;
    EXPECT_FALSE(cache.get(1, true, c)); // no pool yet
    EXPECT_EQ(c, nullptr);
    struct Case
    {
        zp::uint32 buckets, size, expectBuckets, expectChunks;
    } cases[] = {{100, 8192, 101, 50}, {20, 8192, 23, 11}, {1, 16, 3, 1}, {3000, 8, 3001, 1500}};
    for (const Case& k : cases) {
        ASSERT_TRUE(cache.resize(k.buckets, 0.5f, k.size));
        EXPECT_EQ(cache.GetBucketCount(), k.expectBuckets);
        EXPECT_EQ(cache.GetChunkCount(), k.expectChunks);
        EXPECT_EQ(cache.GetValueSize(), k.size);
        EXPECT_EQ(cache.GetKeyCount(), 0u); // resizing drops every key
        EXPECT_FALSE(cache.get(7, true, c));
        ASSERT_NE(c, nullptr);
        std::memset(c->data(), 0xAB, k.size);
        EXPECT_TRUE(cache.HasKey(7));
    }
    EXPECT_FALSE(cache.resize(10, 2.0f, 8));
    EXPECT_EQ(cache.GetChunkCount(), 0u);
    ASSERT_TRUE(cache.resize(0, 0.5f, 8));
    EXPECT_EQ(cache.GetChunkCount(), 0u);
    EXPECT_FALSE(cache.get(7, true, c));
}

} // namespace
