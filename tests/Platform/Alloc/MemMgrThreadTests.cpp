// The memory manager under several threads and its per-thread caches of small blocks: counts and
// peaks exact to the byte once the threads join, blocks never handed out twice, contents kept
// across class boundaries, and (under AddressSanitizer) waiting blocks and class slack guarded.

#include "Platform/Alloc/MemMgr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace zp;

namespace {

constexpr int kThreads = 8;

// Every thread waits until all have arrived (spinning: the phases are short).
class Rendezvous
{
public:
    explicit Rendezvous(int count) : m_count(count) {}
    void Arrive()
    {
        const int round = m_round.load();
        if (m_waiting.fetch_add(1) + 1 == m_count) {
            m_waiting.store(0);
            m_round.fetch_add(1);
            return;
        }
        while (m_round.load() == round)
            std::this_thread::yield();
    }

private:
    const int m_count;
    std::atomic<int> m_waiting{0};
    std::atomic<int> m_round{0};
};

// Requested sizes around the class edges (classes hold 16 k - 7 .. 16 k + 8 bytes) and past the
// largest small size, so both the cached and the direct paths run.
const uint64 kSizes[] = {0, 1, 8, 9, 24, 25, 100, 264, 265, 520, 521, 700, 4096};

uint8 Mark(int thread, size_t i)
{
    return static_cast<uint8>(thread * 31 + i);
}

void Fill(void* p, uint64 size, uint8 mark)
{
    std::memset(p, mark, size);
}

bool Holds(const void* p, uint64 size, uint8 mark)
{
    const auto* b = static_cast<const uint8*>(p);
    for (uint64 i = 0; i < size; ++i)
        if (b[i] != mark)
            return false;
    return true;
}

} // namespace

// Eight threads churn, hand blocks to each other to free, then each holds a known set at once:
// the peak is the sum of the held sets to the byte, and everything returns to zero.
TEST(MemMgrThreads, EightThreadsKeepLiveAndPeakExact)
{
    MemMgr mgr;
    Rendezvous rendezvous(kThreads);
    std::vector<std::vector<void*>> handoff(kThreads);
    std::atomic<bool> intact{true};
    int64 heldTotal = 0;
    std::vector<int64> held(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        // The held sets outweigh the churn and the hand-off of any thread, so the sum of the
        // held sets is the highest total ever live.
        for (size_t i = 0; i < 40; ++i)
            held[t] += static_cast<int64>(kSizes[(i + t) % std::size(kSizes)]) + 3;
        heldTotal += held[t];
    }

    auto body = [&](int t) {
        // Churn: blocks of every size, freed on the thread that took them.
        for (int round = 0; round < 200; ++round)
            for (size_t i = 0; i < std::size(kSizes); ++i) {
                void* p = mgr.Alloc(kSizes[i]);
                Fill(p, kSizes[i], Mark(t, i));
                if (!Holds(p, kSizes[i], Mark(t, i)))
                    intact = false;
                mgr.Free(p);
            }
        // Hand-off: each thread frees its neighbour's blocks, into its own cache.
        for (size_t i = 0; i < std::size(kSizes); ++i) {
            void* p = mgr.Alloc(kSizes[i] / 4);
            Fill(p, kSizes[i] / 4, Mark(t, i));
            handoff[t].push_back(p);
        }
        rendezvous.Arrive();
        const int from = (t + 1) % kThreads;
        for (size_t i = 0; i < handoff[from].size(); ++i) {
            if (!Holds(handoff[from][i], kSizes[i] / 4, Mark(from, i)))
                intact = false;
            mgr.Free(handoff[from][i]);
        }
        rendezvous.Arrive();
        // Held set: all live together at the next rendezvous.
        std::vector<void*> mine;
        for (size_t i = 0; i < 40; ++i) {
            const uint64 size = kSizes[(i + t) % std::size(kSizes)] + 3;
            void* p = mgr.Alloc(size);
            Fill(p, size, Mark(t, i));
            mine.push_back(p);
        }
        rendezvous.Arrive();
        for (size_t i = 0; i < mine.size(); ++i) {
            const uint64 size = kSizes[(i + t) % std::size(kSizes)] + 3;
            if (!Holds(mine[i], size, Mark(t, i)) || MemMgr::GetBlockSize(mine[i]) != size)
                intact = false;
            mgr.Free(mine[i]);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(body, t);
    for (std::thread& th : threads)
        th.join();

    EXPECT_TRUE(intact.load());
    EXPECT_EQ(mgr.GetAllocated(), 0);
    EXPECT_EQ(mgr.GetPeak(), heldTotal);
    EXPECT_EQ(mgr.GetWindowPeak(), heldTotal);
}

// Blocks moved across class edges and to and from the direct path keep their bytes and counts.
TEST(MemMgrThreads, ReallocAcrossClassesKeepsContents)
{
    MemMgr mgr;
    const uint64 steps[] = {1, 8, 9, 24, 520, 521, 4096, 100, 25, 0, 265};
    void* p = mgr.Alloc(0);
    uint64 size = 0;
    for (uint64 next : steps) {
        const uint64 kept = next < size ? next : size;
        p = mgr.Realloc(p, next);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(Holds(p, kept, static_cast<uint8>(size))) << size << " -> " << next;
        EXPECT_EQ(mgr.GetAllocated(), static_cast<int64>(next));
        size = next;
        Fill(p, size, static_cast<uint8>(size));
        // A block of the same class taken and given back in between changes nothing.
        mgr.Free(mgr.Alloc(size));
    }
    mgr.Free(p);
    EXPECT_EQ(mgr.GetAllocated(), 0);
    EXPECT_EQ(mgr.GetPeak(), 2 * 4096); // the 4096-byte block and its same-size visitor
}

// Many blocks of one class live at once are distinct, even after passing through the cache.
TEST(MemMgrThreads, RecycledBlocksAreNeverSharedOut)
{
    MemMgr mgr;
    for (uint64 size : {9, 24, 520}) {
        std::vector<void*> blocks;
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 300; ++i) {
                blocks.push_back(mgr.Alloc(size));
                Fill(blocks.back(), size, static_cast<uint8>(i));
            }
            for (int i = 0; i < 300; ++i)
                EXPECT_TRUE(Holds(blocks[i], size, static_cast<uint8>(i))) << size << " " << i;
            for (void* b : blocks)
                mgr.Free(b);
            blocks.clear();
        }
    }
    EXPECT_EQ(mgr.GetAllocated(), 0);
    EXPECT_EQ(mgr.GetPeak(), 300 * 520);
}

#if defined(__SANITIZE_ADDRESS__)
// A block's class may be larger than the request: the slack is still out of bounds, and a block
// waiting in the cache cannot be touched.
TEST(MemMgrThreadsDeathTest, SlackAndWaitingBlocksAreGuarded)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    MemMgr mgr;
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(mgr.Alloc(20)); // class of 24 bytes
            p[21] = 1;
        },
        "use-after-poison|heap-buffer-overflow");
    EXPECT_DEATH(
        {
            auto* p = static_cast<volatile char*>(mgr.Alloc(20));
            mgr.Free(const_cast<char*>(p));
            p[0] = 1;
        },
        "use-after-poison|heap-use-after-free");
}
#endif
