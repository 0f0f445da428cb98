// The memory manager: counters, block layout, failures, reports and the orphan path.

#include "../Utils/LogCapture.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/Platform.h"

#include <QtCore/QString>
#include <QtCore/QtGlobal>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace zp;

namespace {

class MemMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Platform::Init(false));
        zptest::InstallCapture();
    }
    void TearDown() override
    {
        if (Platform::GetInstance())
            Platform::Shutdown(false);
    }
    MemMgr m_mgr; // a manager of its own, so its counters are exact
};

std::vector<std::string> g_qtMessages;

void CollectQtMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_qtMessages.push_back(text.toStdString());
}

} // namespace

TEST_F(MemMgrTest, CountersFollowAllocationsAndPeaks)
{
    void* a = m_mgr.Alloc(100);
    void* b = m_mgr.Alloc(200);
    m_mgr.Free(b);
    EXPECT_EQ(m_mgr.GetAllocated(), 100);
    EXPECT_EQ(m_mgr.GetPeak(), 300);
    EXPECT_EQ(m_mgr.GetWindowPeak(), 300);
    m_mgr.ResetWindowPeak();
    EXPECT_EQ(m_mgr.GetWindowPeak(), 0);
    void* c = m_mgr.Alloc(1);
    EXPECT_EQ(m_mgr.GetWindowPeak(), 101);

    // Realloc keeps the contents and moves the count from the old size to the new.
    static_cast<char*>(a)[99] = 'z';
    a = m_mgr.Realloc(a, 5000);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<char*>(a)[99], 'z');
    EXPECT_EQ(MemMgr::GetBlockSize(a), 5000u);
    EXPECT_EQ(m_mgr.GetAllocated(), 5001);
    EXPECT_EQ(m_mgr.GetPeak(), 5001);

    // Account counts outside blocks; negative deltas leave the peaks alone.
    m_mgr.Account(-1000);
    EXPECT_EQ(m_mgr.GetAllocated(), 4001);
    EXPECT_EQ(m_mgr.GetPeak(), 5001);
    m_mgr.Account(3000000000LL); // past 2 GiB: the counters are 64-bit
    EXPECT_EQ(m_mgr.GetPeak(), 3000004001LL);
    m_mgr.Account(-3000000000LL);
    m_mgr.ResetPeak();
    EXPECT_EQ(m_mgr.GetPeak(), 0);

    m_mgr.Free(a);
    m_mgr.Free(c);
    m_mgr.Free(nullptr);
    EXPECT_EQ(m_mgr.GetAllocated(), -1000); // what Account took off stays off
    m_mgr.Account(1000);
    EXPECT_EQ(m_mgr.GetAllocated(), 0);
}

TEST_F(MemMgrTest, BlocksAreAlignedAndSized)
{
    std::vector<void*> blocks;
    for (uint64 size : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 100u, 4096u}) {
        void* p = m_mgr.Alloc(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << size;
        EXPECT_EQ(MemMgr::GetBlockSize(p), size);
        blocks.push_back(p);
    }
    EXPECT_NE(blocks[0], blocks[1]); // Alloc(0) gives a distinct valid pointer
    const int64 live = m_mgr.GetAllocated();
    void* zero = m_mgr.Alloc(0);
    m_mgr.Free(zero);
    EXPECT_EQ(m_mgr.GetAllocated(), live);
    for (void* p : blocks)
        m_mgr.Free(p);
    EXPECT_EQ(m_mgr.GetAllocated(), 0);

    void* r = m_mgr.Realloc(nullptr, 24);
    EXPECT_EQ(MemMgr::GetBlockSize(r), 24u);
    m_mgr.Free(r);
}

TEST_F(MemMgrTest, CallocZeroesAndRefusesOverflow)
{
    auto* p = static_cast<unsigned char*>(m_mgr.Calloc(10, 12));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(p[i], 0);
    m_mgr.Free(p);

    EXPECT_EQ(m_mgr.Calloc(UINT64_MAX / 2, 3), nullptr);
    EXPECT_EQ(m_mgr.Calloc(3, UINT64_MAX / 2), nullptr);
    EXPECT_EQ(m_mgr.Alloc(UINT64_MAX - 8), nullptr);
    EXPECT_EQ(m_mgr.GetAllocated(), 0);
    EXPECT_EQ(
        zptest::LinesWith("<Platform><zp::MemMgr::AllocFail> Out of memory allocating").size(), 3u);
    EXPECT_EQ(zptest::LinesWith("<RUNTIME ASSERTION><zp::MemMgr::AllocFail> false").size(), 3u);

    void* z = m_mgr.Calloc(0, UINT64_MAX);
    ASSERT_NE(z, nullptr);
    m_mgr.Free(z);
}

TEST_F(MemMgrTest, PeakReportsOnlyOnGrowthSteps)
{
    struct Step
    {
        int64 account; // added before the call
        bool onlyOnGrowth;
        const char* expected; // null: nothing logged
    };
    const Step steps[] = {
        {102400, true, nullptr},                  // exactly one step: no report
        {1, true, "Memory peak : 102401 bytes"},  // more than one step
        {0, false, "Memory peak : 102401 bytes"}, // unconditional
        {1048575 - 102401, true, "Memory peak : 1048575 bytes"},
        {1, false, "Memory peak : 1.00 MB"}, // 1048576
        {1073741824 - 1048576, true, "Memory peak : 1.00 GB"},
    };
    for (const Step& step : steps) {
        zptest::ClearCapture();
        m_mgr.Account(step.account);
        m_mgr.TrackAllocations(step.onlyOnGrowth);
        auto lines = zptest::LinesWith("<Platform><zp::MemMgr::TrackAllocations> Memory peak");
        if (!step.expected) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u) << step.expected;
        EXPECT_NE(lines[0].find(step.expected), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].rfind("W/E ", 0), 0u) << lines[0];
    }
    m_mgr.TrackAllocations(true); // no growth since the last report
    EXPECT_EQ(zptest::LinesWith("Memory peak").size(), 1u);
    m_mgr.Account(-m_mgr.GetAllocated());
}

TEST_F(MemMgrTest, ReportTexts)
{
    struct Case
    {
        uint32 variant;
        bool leaks;
        int64 extra;
        const char* expected; // null: nothing logged
    };
    const Case cases[] = {
        {0, false, 1234, "E/E "},
        {0, true, 0, "<MEMORY REPORT> TOTAL leaks : 0 bytes"},
        {0xFFFFF0, true, 0, nullptr},
        {0xFFFFF0, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        zptest::ClearCapture();
        Platform::SetAppVariant(c.variant);
        m_mgr.Account(c.extra);
        m_mgr.Report(c.leaks);
        m_mgr.Account(-c.extra);
        auto lines = zptest::LinesWith("<MEMORY REPORT>");
        if (!c.expected) {
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
    }
    zptest::ClearCapture();
    Platform::SetAppVariant(0);
    m_mgr.Account(1234);
    m_mgr.Report(false);
    EXPECT_EQ(zptest::LinesWith("<MEMORY REPORT> TOTAL allocated : 1234 bytes").size(), 1u);
    m_mgr.Account(-1234);
}

TEST_F(MemMgrTest, ShutdownReportsLeaksAndOrphansGoBackToTheHeap)
{
    Platform::SetAppVariant(0);
    void* kept = CoreAlloc(1000);
    struct Node : zpAlloc
    {
        int value = 3;
    };
    Node* node = new Node;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(MemMgr::GetBlockSize(node), sizeof(Node));
    Platform::Shutdown(false);

    // Only our two blocks count: the system log and its hook are not leaks.
    const std::string expected =
        "<MEMORY REPORT> TOTAL leaks : " + std::to_string(1000 + sizeof(Node)) + " bytes";
    EXPECT_EQ(zptest::LinesWith(expected).size(), 1u);

    // After shut-down releases take the orphan path: reported, and returned to the C heap
    // (LeakSanitizer fails the test otherwise).
    g_qtMessages.clear();
    qInstallMessageHandler(CollectQtMessages);
    CoreFree(kept);
    delete node;
    qInstallMessageHandler(nullptr);
    ASSERT_EQ(g_qtMessages.size(), 2u);
    EXPECT_NE(g_qtMessages[0].find(") Orphan mem free of 1000 bytes"), std::string::npos);
    EXPECT_EQ(g_qtMessages[0].rfind("( 0x", 0), 0u);

    EXPECT_EQ(CoreAlloc(8), nullptr); // allocation needs a platform
    EXPECT_EQ(new Node, nullptr);     // operator new answers null instead of throwing
    Platform::SetAppVariant(0);
}

TEST(MemHelpers, SwapOrderAndSwapBuffers)
{
    struct Case
    {
        uint32 elem;
        std::vector<uint8> expected;
    };
    const Case cases[] =
        {
            {4, {4, 3, 2, 1, 8, 7, 6, 5}}, {1, {1, 2, 3, 4, 5, 6, 7, 8}},
            {0, {1, 2, 3, 4, 5, 6, 7, 8}}, {2, {2, 1, 4, 3, 6, 5, 8, 7}},
            {3, {3, 2, 1, 6, 5, 4, 7, 8}}, // a partial last element stays
            {8, {8, 7, 6, 5, 4, 3, 2, 1}},
        };
    for (const Case& c : cases) {
        std::vector<uint8> data{1, 2, 3, 4, 5, 6, 7, 8};
        zpMemSwapOrder(data.data(), data.size(), c.elem);
        EXPECT_EQ(data, c.expected) << c.elem;
    }

    ASSERT_TRUE(Platform::Init(false));
    zptest::InstallCapture();
    uint8 a[4] = {1, 2, 3, 4}, b[4] = {5, 6, 7, 8};
    zpMemSwapBuff(a, b, 4);
    EXPECT_EQ(a[0], 5);
    EXPECT_EQ(b[3], 4);
    EXPECT_TRUE(zptest::LinesWith("RUNTIME ASSERTION").empty());
    uint8 row[6] = {1, 2, 3, 4, 5, 6};
    zpMemSwapBuff(row, row + 2, 3); // overlapping: reported, swapped anyway
    EXPECT_EQ(zptest::LinesWith("<RUNTIME ASSERTION><zp::zpMemSwapBuff> ( p1 <= p2 || p1 >= p2 + "
                                "nSize ) && ( p2 <= p1 || p2 >= p1 + nSize )")
                  .size(),
              1u);
    Platform::Shutdown(false);
}
