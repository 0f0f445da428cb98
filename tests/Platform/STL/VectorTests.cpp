// vector: the growth rule at its boundaries, inserts and erases, the failure flag.

#include "StlTestSupport.h"

#include "Platform/STL/stl_vector.h"

#include <algorithm>
#include <random>
#include <vector>

namespace {

using zptest::FailAllocScope;
using zptest::PlatformTest;
using zptest::Tracked;
using VectorTest = PlatformTest;

TEST_F(VectorTest, PushBackGrowsByDoublingThenByThousand)
{
    zp::vector<zp::int32> v;
    std::vector<zp::uint64> seen;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(v.push_back(i));
        if (seen.empty() || seen.back() != v.capacity())
            seen.push_back(v.capacity());
    }
    const std::vector<zp::uint64> expected = {1,   2,   4,    8,    16,   32,   64,  128,
                                              256, 512, 1024, 2024, 3024, 4024, 5024};
    EXPECT_EQ(seen, expected);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(v[i], i);
}

TEST_F(VectorTest, GrowthStepsForInsertReserveAndMalloc)
{
    struct Case
    {
        zp::uint64 startCapacity;
        zp::uint64 insertCount; // 0: reserve instead
        zp::uint64 reserve;
        zp::uint64 expected;
    };
    const Case cases[] = {
        {10, 5000, 0, 5010}, // insert n copies: capacity + max(n, min(capacity, 1000))
        {10, 11, 0, 21},      {2000, 1, 0, 2000}, // room left: no growth
        {10, 0, 11, 20},                          // reserve: max(n, capacity + min(capacity, 1000))
        {10, 0, 50, 50},      {3000, 0, 3001, 4000},
        {3000, 0, 100, 3000}, // reserve below capacity: nothing
    };
    for (const Case& c : cases) {
        zp::vector<zp::int32> v;
        ASSERT_TRUE(v._malloc(c.startCapacity));
        ASSERT_EQ(v.capacity(), c.startCapacity);
        for (zp::uint64 i = 0; i < c.startCapacity && c.startCapacity < 2000; ++i)
            v.push_back(int(i));
        if (c.insertCount)
            ASSERT_NE(v.insert(v.begin() + v.size() / 2, c.insertCount, 7), nullptr);
        else
            ASSERT_TRUE(v.reserve(c.reserve));
        EXPECT_EQ(v.capacity(), c.expected) << c.startCapacity << " " << c.insertCount;
    }
}

TEST_F(VectorTest, InsertAndEraseAtBothEndsAndMiddleMatchStdVector)
{
    std::mt19937 rng(7);
    zp::vector<Tracked> ours;
    std::vector<int> ref;
    for (int step = 0; step < 3000; ++step) {
        int op = int(rng() % 6);
        zp::uint64 size = ref.size();
        zp::uint64 at = size ? rng() % (size + 1) : 0;
        int value = int(rng() % 1000);
        if (op == 0) {
            ASSERT_TRUE(ours.push_back(Tracked(value)));
            ref.push_back(value);
        } else if (op <= 2) {
            zp::uint64 n = 1 + rng() % 3;
            ASSERT_NE(ours.insert(ours.begin() + at, n, Tracked(value)), nullptr);
            ref.insert(ref.begin() + long(at), n, value);
        } else if (op == 3 && size) {
            ours.insert(ours.begin() + at, ours[size - 1]); // an element of the vector itself
            ref.insert(ref.begin() + long(at), ref[size - 1]);
        } else if (size) {
            zp::uint64 pos = rng() % size;
            zp::uint64 n = 1 + rng() % std::min<zp::uint64>(size - pos, 3);
            ours.erase(ours.begin() + pos, ours.begin() + pos + n);
            ref.erase(ref.begin() + long(pos), ref.begin() + long(pos + n));
        }
        ASSERT_EQ(ours.size(), ref.size());
        for (zp::uint64 i = 0; i < ref.size(); ++i)
            ASSERT_EQ(ours[i].value, ref[i]) << "step " << step;
    }
    ours.release();
    EXPECT_EQ(Tracked::Live(), 0);
}

TEST_F(VectorTest, ResizeZeroFillsAndShrinks)
{
    zp::vector<zp::uint32> v;
    ASSERT_TRUE(v.resize(10));
    for (zp::uint32 x : v)
        EXPECT_EQ(x, 0u);
    v[9] = 5;
    ASSERT_TRUE(v.resize(3));
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(v.capacity(), 10u);
    v.clear();
    EXPECT_EQ(v.capacity(), 10u);
    v.release();
    EXPECT_EQ(v.capacity(), 0u);
    EXPECT_EQ(v.data(), nullptr);
}

TEST_F(VectorTest, FailedAllocationLeavesVectorAsItWasAndSetsFlag)
{
    zp::vector<Tracked> v;
    for (int i = 0; i < 4; ++i)
        v.push_back(Tracked(i));
    ASSERT_EQ(v.capacity(), 4u);
    const Tracked* before = v.data();
    {
        FailAllocScope fail(0);
        EXPECT_FALSE(v.push_back(Tracked(9)));
        EXPECT_EQ(v.insert(v.begin() + 1, 3, Tracked(8)), nullptr);
        EXPECT_FALSE(v.reserve(100));
        EXPECT_FALSE(v.resize(50));
        zp::vector<Tracked> other;
        other.push_back(Tracked(1));
        EXPECT_EQ(other.size(), 0u);
        EXPECT_TRUE(other.alloc_failed());
    }
    EXPECT_TRUE(v.alloc_failed());
    EXPECT_EQ(v.data(), before);
    ASSERT_EQ(v.size(), 4u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(v[i].value, i);
    EXPECT_TRUE(v.push_back(Tracked(4))); // the flag stays until the caller clears it
    EXPECT_TRUE(v.alloc_failed());
    v.clear_alloc_failed();
    EXPECT_FALSE(v.alloc_failed());
}

TEST_F(VectorTest, PlainElementsGrowInPlaceAndKeepContentsOnFailure)
{
    zp::vector<int> v;
    for (int i = 0; i < 1024; ++i)
        v.push_back(i);
    ASSERT_EQ(v.capacity(), 1024u);
    {
        FailAllocScope fail(0);
        EXPECT_FALSE(v.push_back(v[0]));
    }
    EXPECT_TRUE(v.alloc_failed());
    EXPECT_EQ(v.size(), 1024u);
    EXPECT_TRUE(v.push_back(v[5])); // an element of the vector itself, across a resize
    EXPECT_EQ(v.capacity(), 2024u);
    EXPECT_EQ(v[1024], 5);
    EXPECT_EQ(v[1023], 1023);
}

TEST_F(VectorTest, SizesThatOverflowFailInsteadOfWrapping)
{
    zp::vector<zp::uint64> v;
    v.push_back(1);
    EXPECT_FALSE(v.reserve(~zp::uint64(0) / 4));
    EXPECT_TRUE(v.alloc_failed());
    v.clear_alloc_failed();
    EXPECT_EQ(v.insert(v.end(), ~zp::uint64(0), 5), nullptr);
    EXPECT_TRUE(v.alloc_failed());
    EXPECT_EQ(v.size(), 1u);
}

TEST_F(VectorTest, CopyAndAssignReallocateOnlyWhenShort)
{
    zp::vector<int> a = {1, 2, 3};
    zp::vector<int> b;
    b.reserve(10);
    const int* storage = b.data();
    b = a;
    EXPECT_EQ(b.data(), storage);
    EXPECT_EQ(b.size(), 3u);
    zp::vector<int> c(a);
    EXPECT_EQ(c[2], 3);
}

} // namespace
