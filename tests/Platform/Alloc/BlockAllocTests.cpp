// Block allocator: hand-out, return, limit, Trim, the leak report, arenas, selection, threads.

#include "../Utils/PlatformFixture.h"

#include "Platform/Alloc/BlockAlloc.h"
#include "Platform/STL/stl_allocator_block.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Threads/EmulTimer.h"

#include <chrono>
#include <thread>
#include <vector>

namespace {

using zp::BlockAllocMgr;
using PAllocator = BlockAllocMgr::PAllocator;
using BlockAllocTest = zptest::PlatformTest;

constexpr zp::uint32 kBlock = 65536;

TEST_F(BlockAllocTest, AllocZeroAndRoundsToEight)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator arena(&mgr, 0);
    auto* a = static_cast<zp::uint8*>(arena.Alloc(0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(arena.GetAllocatedSize(), 0u);
    auto* b = static_cast<zp::uint8*>(arena.Alloc(1));
    EXPECT_EQ(b, a); // nothing was used by the first piece
    EXPECT_EQ(arena.GetAllocatedSize(), 8u);
    auto* c = static_cast<zp::uint8*>(arena.Alloc(9));
    EXPECT_EQ(c, b + 8);
    EXPECT_EQ(arena.GetAllocatedSize(), 24u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % 8, 0u);
}

TEST_F(BlockAllocTest, SizesThatWouldWrapAreRefused)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator arena(&mgr, 0);
    EXPECT_EQ(arena.Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(arena.Alloc(0xFFFFFFF9u), nullptr);
    EXPECT_TRUE(arena.GetAllocFailed());
    EXPECT_EQ(mgr.GetBlock(zp::uint64(1) << 40), nullptr); // beyond what a block can hold
}

TEST_F(BlockAllocTest, LargeRequestGetsItsOwnBlockAtTheEnd)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator arena(&mgr, 0);
    ASSERT_NE(arena.Alloc(100), nullptr);
    ASSERT_NE(arena.Alloc(100000), nullptr); // 100000 is a multiple of 8
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetTotalSize(), kBlock + 100000u);
    // The full block went to the end: the next piece still comes from the first block.
    auto* p = static_cast<zp::uint8*>(arena.Alloc(8));
    auto* q = static_cast<zp::uint8*>(arena.Alloc(8));
    EXPECT_EQ(q, p + 8);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
}

TEST_F(BlockAllocTest, FullBlockThenSmallPieceTakesANewFrontBlock)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator arena(&mgr, 0);
    ASSERT_NE(arena.Alloc(kBlock), nullptr);
    EXPECT_EQ(arena.GetFreeSize(), 0u);
    ASSERT_NE(arena.Alloc(8), nullptr);
    EXPECT_EQ(arena.GetBlockCount(), 2u);
    EXPECT_EQ(arena.GetFreeSize(), kBlock - 8); // the new node is first
}

TEST_F(BlockAllocTest, LargerFreeBlockIsLentWholeAndFiledBySize)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    BlockAllocMgr::BlockDesc* big = mgr.GetBlock(131072);
    BlockAllocMgr::BlockDesc* small = mgr.GetBlock(0);
    ASSERT_NE(big, nullptr);
    ASSERT_NE(small, nullptr);
    mgr.ReturnBlock(big);
    BlockAllocMgr::BlockDesc* again = mgr.GetBlock(kBlock);
    EXPECT_EQ(again, big);
    EXPECT_EQ(again->GetSize(), 131072u);
    mgr.ReturnBlock(again);
    mgr.ReturnBlock(small); // filed before the larger free block
    EXPECT_EQ(mgr.GetFreeBytes(), 131072u + kBlock);
    EXPECT_EQ(mgr.GetBlock(0), small);
    mgr.ReturnBlock(small);
}

TEST_F(BlockAllocTest, LimitRefusesBlocksBeyondIt)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, kBlock);
    BlockAllocMgr::BlockDesc* first = mgr.GetBlock(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(mgr.GetBlock(0), nullptr);
    PAllocator arena(&mgr, 0);
    EXPECT_EQ(arena.Alloc(8), nullptr);
    EXPECT_EQ(arena.GetBlockCount(), 0u); // the node was removed again
    mgr.ReturnBlock(first);
    EXPECT_NE(arena.Alloc(8), nullptr); // the free block is reused
}

TEST_F(BlockAllocTest, TrimReleasesDownToRatio)
{
    struct Case
    {
        int lent;
        int freeBlocks;
        int expectedFreeAfter;
    };
    const Case cases[] = {{10, 2, 2}, {10, 5, 3}, {0, 3, 0}};
    for (const Case& c : cases) {
        BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
        std::vector<BlockAllocMgr::BlockDesc*> blocks;
        for (int i = 0; i < c.lent + c.freeBlocks; ++i)
            blocks.push_back(mgr.GetBlock(0));
        for (int i = 0; i < c.freeBlocks; ++i)
            mgr.ReturnBlock(blocks[size_t(c.lent + i)]);
        mgr.Trim(0.3, 0);
        EXPECT_EQ(mgr.GetFreeBytes(), zp::uint64(c.expectedFreeAfter) * kBlock)
            << c.lent << "/" << c.freeBlocks;
        EXPECT_EQ(mgr.GetHeldBytes(), zp::uint64(c.lent + c.expectedFreeAfter) * kBlock);
        for (int i = 0; i < c.lent; ++i)
            mgr.ReturnBlock(blocks[size_t(i)]);
    }
}

TEST_F(BlockAllocTest, BufferBlocksAreNeverTrimmedButReleaseRewindsBuffer)
{
    static zp::uint8 buffer[4 * kBlock];
    BlockAllocMgr mgr(buffer, int32_t(sizeof(buffer)), kBlock, 0);
    auto* a = mgr.GetBlock(0);
    auto* b = mgr.GetBlock(0);
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->IsHeap());
    EXPECT_EQ(a->m_data, buffer);
    EXPECT_EQ(b->m_data, buffer + kBlock);
    mgr.ReturnBlock(a);
    mgr.ReturnBlock(b);
    mgr.Trim(0.0, 0); // no heap bytes: nothing
    EXPECT_EQ(mgr.GetFreeBytes(), 2u * kBlock);
    EXPECT_EQ(mgr.GetStaticBufferRemaining(), 2u * kBlock);
    mgr.ReleaseFreeBlocks();
    EXPECT_EQ(mgr.GetHeldBytes(), 0u);
    EXPECT_EQ(mgr.GetStaticBufferNext(), buffer);
    EXPECT_NE(mgr.GetLastTrimTime(), 0);
}

TEST_F(BlockAllocTest, DestroyingWithLentBlockLogsLeakAndFreesHeapBlocks)
{
    {
        BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
        ASSERT_NE(mgr.GetBlock(0), nullptr);
    } // LeakSanitizer would report the block if it were not freed
    EXPECT_EQ(zptest::LinesWith("Block allocator leaks detected").size(), 1u);
}

TEST_F(BlockAllocTest, ReserveResetAndSwap)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator a(&mgr, 0), b(&mgr, 0);
    EXPECT_EQ(a.Reserve(3 * kBlock - 5), 3u * kBlock);
    EXPECT_EQ(a.GetBlockCount(), 3u);
    a.Swap(b);
    EXPECT_EQ(a.GetBlockCount(), 0u);
    EXPECT_EQ(b.GetBlockCount(), 3u);
    EXPECT_NE(b.Alloc(64), nullptr);
    b.Reset();
    EXPECT_EQ(mgr.GetFreeBytes(), 3u * kBlock);
    EXPECT_EQ(a.Reserve(kBlock), zp::uint64(kBlock)); // reuses a free block
    EXPECT_EQ(mgr.GetHeldBytes(), 3u * kBlock);
}

TEST_F(BlockAllocTest, ReportsListBlocksAndSums)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator arena(&mgr, 0);
    arena.Alloc(100);
    zp::uint64 total = 0;
    zptest::ClearCapture();
    arena.ReportAllocStatus(total);
    mgr.ReportAllocStatus();
    EXPECT_EQ(total, kBlock - 104u);
    EXPECT_EQ(zptest::LinesWith("Block 1: Alloc size: 104 , Free size: 65432").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Total free size: 65432").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("1. 65536 ( alloc / heap )").size(), 1u);
    EXPECT_EQ(zptest::LinesWith("Total allocated chunks: 1 Size: 65536 ").size(), 1u);
}

TEST_F(BlockAllocTest, SelectorsNestAndResetFlaggedArenas)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    PAllocator outer(&mgr, 0), inner(&mgr, 1);
    EXPECT_EQ(BlockAllocMgr::GetSelectedAllocator(), nullptr);
    {
        BlockAllocMgr::PAllocatorSelector s1(&outer);
        EXPECT_EQ(BlockAllocMgr::GetSelectedAllocator(), &outer);
        {
            BlockAllocMgr::PAllocatorSelector s2(&inner);
            EXPECT_EQ(BlockAllocMgr::GetSelectedAllocator(), &inner);
            EXPECT_NE(BlockAllocMgr::AllocSelected(32), nullptr);
            EXPECT_EQ(inner.GetBlockCount(), 1u);
        }
        EXPECT_EQ(inner.GetBlockCount(), 0u); // reset on deselect
        EXPECT_EQ(BlockAllocMgr::GetSelectedAllocator(), &outer);
        EXPECT_NE(BlockAllocMgr::AllocSelected(32), nullptr);
    }
    EXPECT_EQ(BlockAllocMgr::GetSelectedAllocator(), nullptr);
    EXPECT_EQ(outer.GetBlockCount(), 1u);
}

TEST_F(BlockAllocTest, DefaultArenasUseThePlatformManager)
{
    BlockAllocMgr* mgr = BlockAllocMgr::GetPlatformMgr();
    if (!mgr)
        GTEST_SKIP() << "Platform::Init does not build the block allocator manager yet";
    EXPECT_EQ(mgr->GetBlockSize(), kBlock);
    PAllocator arena(0);
    EXPECT_EQ(arena.GetMgr(), mgr);
    EXPECT_NE(arena.Alloc(16), nullptr);
}

TEST_F(BlockAllocTest, ContainersOnArenas)
{
    BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
    {
        PAllocator arena(&mgr, 0);
        zp::vector<int, zp::block_p_allocator> v{
            zp::block_p_allocator(zp::_ptr_provider_block_p(&arena))};
        for (int i = 0; i < 1000; ++i)
            ASSERT_TRUE(v.push_back(i));
        EXPECT_EQ(v[999], 999);
        zp::vector<int, zp::block_p_allocator> none;
        EXPECT_FALSE(none.push_back(1)); // no arena: assertion and failure
        EXPECT_TRUE(none.alloc_failed());
        EXPECT_EQ(zptest::LinesWith("_allocator != nullptr").size(), 1u);
    }
    {
        zp::block_allocator shared{zp::_ptr_provider_block(&mgr)};
        zp::vector<int, zp::block_allocator> a(shared), b(shared);
        a.push_back(1);
        b.push_back(2);
        EXPECT_EQ(a.get_allocator().get_allocator(), b.get_allocator().get_allocator());
    }
    EXPECT_EQ(mgr.GetFreeBytes(), mgr.GetHeldBytes()); // every block came back
}

TEST_F(BlockAllocTest, ArenasOnManyThreadsShareOneManager)
{
    BlockAllocMgr mgr(nullptr, 0, 4096, 0);
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&mgr, &failures, t] {
            PAllocator arena(&mgr, 1);
            for (int round = 0; round < 50; ++round) {
                BlockAllocMgr::PAllocatorSelector select(&arena);
                std::vector<zp::uint8*> pieces;
                for (int i = 0; i < 200; ++i) {
                    zp::uint32 size = zp::uint32(16 + (i * 37 + t) % 240);
                    auto* p = static_cast<zp::uint8*>(BlockAllocMgr::AllocSelected(size));
                    if (!p) {
                        ++failures[size_t(t)];
                        continue;
                    }
                    p[0] = zp::uint8(t);
                    p[size - 1] = zp::uint8(t);
                    pieces.push_back(p);
                }
                for (auto* p : pieces) // nobody else wrote into this thread's pieces
                    if (p[0] != zp::uint8(t))
                        ++failures[size_t(t)];
                if (round % 10 == 0)
                    mgr.Trim(0.3, 0);
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int f : failures)
        EXPECT_EQ(f, 0);
    EXPECT_EQ(mgr.GetFreeBytes(), mgr.GetHeldBytes());
}

} // namespace

// The trimming timer runs on the platform's background timer: the next lent block starts it, its
// tick trims, and shut-down takes it down before the background timer goes (AddressSanitizer
// watches that order). The tick comes from a real 1 s timer: the wait is bounded, not timed.
TEST(BlockAllocAutoTruncate, TrimsOnTheBackgroundTimerAndStopsBeforeIt)
{
    ASSERT_TRUE(zp::Platform::Init(false));
    {
        BlockAllocMgr mgr(nullptr, 0, kBlock, 0);
        ASSERT_TRUE(mgr.EnableAutoTruncate(0.3f, 0));
        ASSERT_TRUE(mgr.EnableAutoTruncate(0.3f, 0)); // replaces the first one
        std::vector<BlockAllocMgr::BlockDesc*> blocks;
        for (int i = 0; i < 15; ++i)
            blocks.push_back(mgr.GetBlock(0));
        for (int i = 10; i < 15; ++i)
            mgr.ReturnBlock(blocks[size_t(i)]);
        zp::MultiTimer* background = zp::Platform::GetBackgroundTimer(false);
        ASSERT_NE(background, nullptr);
        EXPECT_FALSE(background->IsEmpty());

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (mgr.GetFreeBytes() != 3u * kBlock && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(mgr.GetFreeBytes(), 3u * kBlock);
        for (int i = 0; i < 10; ++i)
            mgr.ReturnBlock(blocks[size_t(i)]);
    }
    // The platform's own manager with its timer enabled at shut-down.
    ASSERT_TRUE(BlockAllocMgr::GetPlatformMgr()->EnableAutoTruncate(0.3f, 0));
    BlockAllocMgr::GetPlatformMgr()->ReturnBlock(BlockAllocMgr::GetPlatformMgr()->GetBlock(0));
    zp::Platform::Shutdown(false);
}
