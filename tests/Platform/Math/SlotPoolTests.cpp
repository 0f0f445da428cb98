// SlotPool: recycling order, fresh flags, growth, counts, and the double-free guard.

#include "MathTestSupport.h"

#include "Platform/Math/SlotPool.h"

#include <cstring>
#include <thread>
#include <vector>

using namespace zp;

namespace {

class SlotPoolTest : public zptest::MathAssertTest
{
};

TEST_F(SlotPoolTest, RecyclesMostRecentlyFreedFirst)
{
    SlotPool pool;
    ASSERT_TRUE(pool.Init(0, 65536, 16384, true, true));
    bool fresh = false;
    void* a = pool.Alloc(100, &fresh);
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(fresh);
    EXPECT_EQ(pool.GetCapacity(a), 65536);
    EXPECT_EQ(pool.GetCount(), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    std::memcpy(a, "kept", 5);
    pool.Free(a);
    EXPECT_EQ(pool.Alloc(100, &fresh), a);
    EXPECT_FALSE(fresh);
    EXPECT_STREQ(static_cast<char*>(a), "kept");

    void* b = pool.Alloc(100, &fresh);
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(1, nullptr), b);
    EXPECT_EQ(pool.Alloc(1, nullptr), a);
    EXPECT_EQ(pool.GetUsedCount(), pool.GetCount() - pool.GetFreeCount());
    EXPECT_EQ(pool.GetTotalCapacity(), 2 * 65536);
    pool.Clear();
    EXPECT_EQ(pool.GetCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
    EXPECT_FALSE(pool.HasSlots());
}

TEST_F(SlotPoolTest, GrowsByAtLeastTheStep)
{
    const struct
    {
        int64 request;
        int64 capacity;
    } cases[] = {{70000, 81920}, {100000, 100000}};
    for (const auto& k : cases) {
        SlotPool pool;
        ASSERT_TRUE(pool.Init(0, 65536, 16384, true, false));
        pool.Free(pool.Alloc(100));
        bool fresh = false;
        void* p = pool.Alloc(k.request, &fresh);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(fresh);
        EXPECT_EQ(pool.GetCapacity(p), k.capacity);
    }
    SlotPool pool;
    ASSERT_TRUE(pool.Init(0, 64, 0, true, false));
    void* p = pool.Realloc(nullptr, 10);
    std::memcpy(p, "abc", 4);
    void* q = pool.Realloc(p, 1000);
    ASSERT_NE(q, nullptr);
    EXPECT_STREQ(static_cast<char*>(q), "abc");
    EXPECT_EQ(pool.GetCapacity(q), 1000);
    EXPECT_EQ(pool.Realloc(q, 10), q);
}

TEST_F(SlotPoolTest, PreCreatedBlocksAreFreshOnFirstUse)
{
    SlotPool pool;
    ASSERT_TRUE(pool.Init(3, 32, 0, false, false));
    void* got[3];
    for (int i = 0; i < 3; ++i) {
        bool fresh = false;
        got[i] = pool.Alloc(16, &fresh);
        ASSERT_NE(got[i], nullptr);
        // Init created it, but no object was ever built in it.
        EXPECT_TRUE(fresh) << i;
    }
    EXPECT_EQ(pool.Alloc(16, nullptr), nullptr); // not growable
    pool.Free(got[1]);
    bool fresh = true;
    EXPECT_EQ(pool.Alloc(16, &fresh), got[1]);
    EXPECT_FALSE(fresh);
}

TEST_F(SlotPoolTest, DoubleFreeIsCaughtAndIgnored)
{
    SlotPool pool;
    ASSERT_TRUE(pool.Init(0, 16, 0, true, false));
    void* a = pool.Alloc(8);
    pool.Free(a);
    pool.Free(a);
    EXPECT_EQ(Asserts("zp::SlotPool::Free", "h->state == KStateHeld"), 1u);
    EXPECT_EQ(pool.GetFreeCount(), 1u);
    EXPECT_EQ(pool.Alloc(8), a);
    EXPECT_NE(pool.Alloc(8), a); // the list did not hand the block out twice
}

TEST_F(SlotPoolTest, ThreadSafePoolKeepsEveryBlockOnce)
{
    SlotPool pool;
    ASSERT_TRUE(pool.Init(4, 64, 64, true, true));
    auto work = [&pool] {
        for (int i = 0; i < 2000; ++i) {
            void* p = pool.Alloc(64 + (i % 3) * 64);
            ASSERT_NE(p, nullptr);
            static_cast<char*>(p)[0] = char(i);
            pool.Free(p);
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    EXPECT_EQ(pool.GetUsedCount(), 0u);
    EXPECT_EQ(pool.GetFreeCount(), pool.GetCount());
}

} // namespace
