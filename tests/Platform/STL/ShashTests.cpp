// shash_map: sizing, the empty key, load limits, randomised comparison with std::unordered_map.

#include "StlTestSupport.h"

#include "Platform/STL/HeapBuffer.h"
#include "Platform/STL/stl_shash.h"

#include <random>
#include <unordered_map>
#include <vector>

namespace {

using zptest::FailAllocScope;
using zptest::PlatformTest;
using ShashTest = PlatformTest;

TEST_F(ShashTest, InitChoosesPrimeAndChecksLoadFactor)
{
    zp::shash_map<zp::uint32, int> m;
    EXPECT_TRUE(m.Init(2, 1.0f));
    EXPECT_EQ(m.GetSlotCount(), 3u);
    EXPECT_TRUE(m.Init(100, 0.5f));
    EXPECT_EQ(m.GetSlotCount(), 101u);
    EXPECT_TRUE(m.Init(1000, 1.1f));
    EXPECT_EQ(m.GetSlotCount(), 1009u);
    EXPECT_FALSE(m.Init(10, 0.0f));
    EXPECT_FALSE(m.Init(10, -1.0f));
    EXPECT_FALSE(m.Init(10, 1.2f));
    EXPECT_EQ(m.GetSlotCount(), 1009u); // unchanged by a refused Init
    EXPECT_TRUE(m.Init(0, 1.0f));
    EXPECT_EQ(m.GetSlotCount(), 0u);
}

// The probe sequence's remainders are taken by multiplication: the same as the division for
// any hash and divisor (table primes, the smallest, the largest 32-bit ones) at the edges of
// the ranges and at multiples of the divisor.
TEST_F(ShashTest, RemaindersByMultiplicationMatchDivision)
{
    const zp::uint32 divisors[] = {1,     2,     3,       5,           7,           101,
                                   65521, 65537, 1000003, 2147483647u, 4294967291u, 4294967295u};
    std::mt19937_64 rng(11);
    for (zp::uint32 d : divisors) {
        const auto m64 = zp::_shash_magic64(d);
        const zp::uint64 m32 = zp::_shash_magic32(d);
        std::vector<zp::uint64> values = {0,
                                          1,
                                          d - 1ull,
                                          d,
                                          d + 1ull,
                                          2ull * d - 1,
                                          0xFFFFFFFFull,
                                          0x100000000ull,
                                          ~0ull,
                                          ~0ull - 1,
                                          (~0ull / d) * d,
                                          (~0ull / d) * d - 1};
        for (int i = 0; i < 20000; ++i)
            values.push_back(rng() >> (i % 64));
        for (zp::uint64 v : values) {
            ASSERT_EQ(zp::_shash_mod64(v, m64, d), v % d) << v << " mod " << d;
            const zp::uint32 w = static_cast<zp::uint32>(v);
            ASSERT_EQ(zp::_shash_mod32(w, m32, d), w % d) << w << " mod " << d;
        }
    }
}

TEST_F(ShashTest, EmptyKeyIsNeverInserted)
{
    zp::shash_map<zp::uint32, int> m;
    ASSERT_TRUE(m.Init(2, 1.0f));
    bool found = true;
    EXPECT_EQ(m.FindOrInsert(0xFFFFFFFFu, found), nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(m.GetUsedCount(), 0u);
}

TEST_F(ShashTest, FullTableRefusesNewKeysButFindsOldOnes)
{
    zp::shash_map<zp::uint32, int> m;
    ASSERT_TRUE(m.Init(2, 1.0f));
    for (zp::uint32 k = 0; k < 3; ++k)
        ASSERT_TRUE(m.Set(k * 7, int(k)));
    bool found = false;
    EXPECT_EQ(m.FindOrInsert(100, found), nullptr);
    EXPECT_NE(m.FindOrInsert(7, found), nullptr);
    EXPECT_TRUE(found);
}

TEST_F(ShashTest, RandomOperationsMatchUnorderedMap)
{
    std::mt19937 rng(3);
    zp::shash_map<zp::uint32, zp::uint32> ours;
    ASSERT_TRUE(ours.Init(4000, 0.8f));
    std::unordered_map<zp::uint32, zp::uint32> ref;
    for (int step = 0; step < 40000; ++step) {
        zp::uint32 key = rng() % 5000;
        int op = int(rng() % 4);
        if (op < 2) {
            if (ref.size() >= 3000 && !ref.count(key))
                continue; // stay within the table's load limit
            bool found = false;
            auto* e = ours.FindOrInsert(key, found);
            ASSERT_NE(e, nullptr);
            ASSERT_EQ(found, ref.count(key) == 1) << "step " << step;
            e->second = zp::uint32(step);
            ref[key] = zp::uint32(step);
        } else if (op == 2) {
            EXPECT_EQ(ours.Erase(key), ref.erase(key) == 1);
        } else {
            zp::uint32* v = ours.FindValue(key);
            auto it = ref.find(key);
            ASSERT_EQ(v != nullptr, it != ref.end()) << "step " << step;
            if (v) {
                ASSERT_EQ(*v, it->second);
            }
        }
        ASSERT_EQ(ours.GetUsedCount(), ref.size());
    }
}

TEST_F(ShashTest, FailedInitLeavesTableAsItWas)
{
    zp::shash_map<zp::uint64, int> m;
    ASSERT_TRUE(m.Init(10, 1.0f));
    m.Set(5, 1);
    FailAllocScope fail(0);
    EXPECT_FALSE(m.Init(100, 1.0f));
    EXPECT_EQ(m.GetSlotCount(), 11u);
    ASSERT_NE(m.FindValue(5), nullptr);
}

TEST_F(ShashTest, HeapBufferResize)
{
    zp::HeapBuffer b;
    EXPECT_TRUE(b.Resize(0));
    ASSERT_TRUE(b.Resize(16));
    zp::uint8* data = b.GetData();
    data[0] = 0xAB;
    EXPECT_TRUE(b.Resize(16)); // unchanged size: nothing
    EXPECT_EQ(b.GetData(), data);
    {
        FailAllocScope fail(0);
        EXPECT_FALSE(b.Resize(1 << 20));
    }
    EXPECT_EQ(b.GetSize(), 16u); // a failed resize keeps data and size
    EXPECT_EQ(b.GetData(), data);
    ASSERT_TRUE(b.Resize(64));
    EXPECT_EQ(b.GetData()[0], 0xAB);
    EXPECT_TRUE(b.Resize(0));
    EXPECT_EQ(b.GetData(), nullptr);
}

} // namespace
