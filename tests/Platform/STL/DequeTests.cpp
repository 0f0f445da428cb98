// deque: block layout, ends and middle against std::deque, block release, the failure flag.

#include "StlTestSupport.h"

#include "Platform/STL/stl_deque.h"

#include <deque>
#include <random>

namespace {

using zptest::FailAllocScope;
using zptest::PlatformTest;
using zptest::Tracked;
using DequeTest = PlatformTest;

template <int N> struct Bytes
{
    char data[N];
};

TEST_F(DequeTest, ElementsPerBlock)
{
    EXPECT_EQ(zp::deque<Bytes<104>>::kPerBlock, 10u);
    EXPECT_EQ(zp::deque<Bytes<360>>::kPerBlock, 10u);
    EXPECT_EQ(zp::deque<Bytes<16>>::kPerBlock, 32u);
    EXPECT_EQ(zp::deque<Bytes<8>>::kPerBlock, 64u);
    EXPECT_EQ(zp::deque<Bytes<24>>::kPerBlock, 21u);
}

TEST_F(DequeTest, ElementTenOf104BytesStartsTheSecondBlock)
{
    zp::deque<Bytes<104>> d;
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(d.push_back(Bytes<104>{}));
    EXPECT_EQ(d._block_count(), 2u);
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(&d[i], &d[0] + i); // one block
    EXPECT_NE(&d[10], &d[9] + 1);
}

TEST_F(DequeTest, PopFreesBlocksAsSoonAsTheyEmpty)
{
    zp::deque<zp::uint64> d; // 64 per block
    for (int i = 0; i < 129; ++i)
        d.push_back(zp::uint64(i));
    EXPECT_EQ(d._block_count(), 3u);
    d.pop_back(); // element 128 was alone in the third block
    EXPECT_EQ(d._block_count(), 2u);
    for (int i = 0; i < 64; ++i)
        d.pop_front();
    EXPECT_EQ(d._block_count(), 1u);
    EXPECT_EQ(d.front(), 64u);
    while (!d.empty())
        d.pop_back();
    EXPECT_EQ(d._block_count(), 0u);
}

// Used as a queue (in at one end, out at the other) through many blocks: once the map has room,
// the block emptied at the front serves the next block, so nothing more is allocated, and the
// elements and their order survive the map entries moving within the map.
TEST_F(DequeTest, QueueInSteadyStateAllocatesNothing)
{
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "back in, front out" : "front in, back out");
        zp::deque<zp::uint64> d; // 64 per block
        zp::uint64 in = 0, out = 0;
        auto push = [&] { return forward ? d.push_back(in++) : d.push_front(in++); };
        auto pop = [&] {
            const zp::uint64 v = forward ? d.front() : d.back();
            forward ? d.pop_front() : d.pop_back();
            return v;
        };
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(push());
        for (int i = 0; i < 20000; ++i) { // warm: the map reaches its size
            ASSERT_TRUE(push());
            ASSERT_EQ(pop(), out++);
        }
        FailAllocScope fail(0);
        for (int i = 0; i < 50000; ++i) {
            ASSERT_TRUE(push()) << i;
            ASSERT_EQ(pop(), out++);
        }
        EXPECT_FALSE(d.alloc_failed());
        ASSERT_EQ(d.size(), 1000u);
        for (zp::uint64 i = 0; i < 1000; ++i)
            EXPECT_EQ(forward ? d[i] : d[999 - i], out + i);
    }
}

TEST_F(DequeTest, EndsAndMiddleMatchStdDeque)
{
    std::mt19937 rng(11);
    zp::deque<Tracked> ours;
    std::deque<int> ref;
    for (int step = 0; step < 6000; ++step) {
        int op = int(rng() % 8);
        zp::uint64 size = ref.size();
        int value = int(rng() % 10000);
        if (op == 0 || op == 1) {
            ASSERT_TRUE(ours.push_back(Tracked(value)));
            ref.push_back(value);
        } else if (op == 2 || op == 3) {
            ASSERT_TRUE(ours.push_front(Tracked(value)));
            ref.push_front(value);
        } else if (op == 4) {
            zp::uint64 at = size ? rng() % (size + 1) : 0;
            auto it = ours.insert(ours.begin() + zp::int64(at), Tracked(value));
            ASSERT_EQ(it.index(), at);
            ASSERT_EQ(it->value, value);
            ref.insert(ref.begin() + long(at), value);
        } else if (op == 5 && size) {
            ours.pop_front();
            ref.pop_front();
        } else if (op == 6 && size) {
            ours.pop_back();
            ref.pop_back();
        } else if (size) {
            zp::uint64 pos = rng() % size;
            zp::uint64 n = 1 + rng() % std::min<zp::uint64>(size - pos, 40);
            ours.erase(ours.begin() + zp::int64(pos), ours.begin() + zp::int64(pos + n));
            ref.erase(ref.begin() + long(pos), ref.begin() + long(pos + n));
        }
        ASSERT_EQ(ours.size(), ref.size());
        if (step % 50 == 0 || ref.size() < 5) {
            zp::uint64 i = 0;
            for (const Tracked& t : ours)
                ASSERT_EQ(t.value, ref[i++]) << "step " << step;
        }
    }
    // Blocks in use are exactly those that hold elements.
    EXPECT_LE(ours._block_count(), ours.size() / decltype(ours)::kPerBlock + 2);
    ours.release();
    EXPECT_EQ(Tracked::Live(), 0);
}

TEST_F(DequeTest, EraseOneElementAtEitherEndAndInside)
{
    zp::deque<int> d;
    for (int i = 0; i < 10; ++i)
        d.push_back(i);
    d.erase(d.begin());
    d.erase(d.end() - 1);
    d.erase(d.begin() + 3);
    const int expected[] = {1, 2, 3, 5, 6, 7, 8};
    ASSERT_EQ(d.size(), 7u);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d[i], expected[i]);
}

TEST_F(DequeTest, PointersStayValidWhilePushingAtEnds)
{
    zp::deque<int> d;
    d.push_back(42);
    int* p = &d[0];
    for (int i = 0; i < 5000; ++i) {
        d.push_back(i);
        d.push_front(-i);
    }
    EXPECT_EQ(*p, 42);
    EXPECT_EQ(d[5000], 42);
}

TEST_F(DequeTest, FailedAllocationLeavesDequeAsItWas)
{
    zp::deque<zp::uint64> d;
    for (int i = 0; i < 64; ++i) // exactly one full block
        d.push_back(zp::uint64(i));
    {
        FailAllocScope fail(0);
        EXPECT_FALSE(d.push_back(99));
        EXPECT_FALSE(d.push_front(98));
        EXPECT_EQ(d.insert(d.begin() + 5, 97), d.end());
        EXPECT_FALSE(d.reserve_back(1000));
    }
    EXPECT_TRUE(d.alloc_failed());
    ASSERT_EQ(d.size(), 64u);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(d[i], zp::uint64(i));
    {
        // The map grows but the block fails: still unchanged.
        FailAllocScope fail(1);
        zp::deque<zp::uint64> e;
        EXPECT_FALSE(e.push_back(1));
        EXPECT_TRUE(e.empty());
    }
    d.clear_alloc_failed();
    EXPECT_TRUE(d.push_back(64));
    EXPECT_FALSE(d.alloc_failed());
}

TEST_F(DequeTest, ReservationsThatWouldWrapFail)
{
    // Counts near 2^64: the block arithmetic must refuse them, never report room it lacks.
    // Requests of a terabyte or more fail as a real heap would (the sanitizer aborts instead).
    FailAllocScope fail(0, zp::uint64(1) << 40);
    const zp::uint64 max = ~zp::uint64(0);
    for (zp::uint64 n : {max, max - 10, max - 64, max / 2}) {
        zp::deque<zp::uint64> d;
        for (int i = 0; i < 10; ++i)
            d.push_back(zp::uint64(i));
        EXPECT_FALSE(d.reserve_back(n)) << n;
        EXPECT_TRUE(d.alloc_failed()) << n;
        ASSERT_EQ(d.size(), 10u);
        EXPECT_EQ(d[9], 9u);
    }
}

} // namespace
