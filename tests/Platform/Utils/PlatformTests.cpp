// The platform object: per-thread contexts, scratch buffer, start-up nesting, identity.
// Each test starts and stops its own platform (ctest runs every test in its own process).

#include "HostStub.h"
#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Graphics/VectorImageRenderer.h"
#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/Math/ImageKernels.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/LanguageCode.h"
#include "Platform/Utils/Platform.h"
#include "Platform/Utils/System.h"

#include <gtest/gtest.h>
#include <pcre.h>

#include <future>
#include <mutex>
#include <regex>
#include <thread>
#include <vector>

using namespace zp;

namespace {

// A host that records the thread callbacks.
struct FakeHost : zptest::HostStub
{
    static std::mutex s_mutex;
    static std::vector<uint32> s_attached;
    static std::vector<uint32> s_detached;
    static int s_released;

    TLanguageCode GetLanguage() override { return TLanguageCode("fra", 0); }
    void OnThreadAttach(uint32 id) override
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_attached.push_back(id);
    }
    void OnThreadDetach(uint32 id) override
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        s_detached.push_back(id);
    }
    void Release() override
    {
        ++s_released;
        delete this;
    }
};
std::mutex FakeHost::s_mutex;
std::vector<uint32> FakeHost::s_attached;
std::vector<uint32> FakeHost::s_detached;
int FakeHost::s_released = 0;

using PlatformTest = zptest::PlatformTest;

} // namespace

TEST_F(PlatformTest, HalfAndWholeBorrowsShareTheBuffer)
{
    ThreadBufferLock first, second, third, whole;
    uint8* p1 = Platform::BorrowThreadBuffer(first, true);
    uint8* p2 = Platform::BorrowThreadBuffer(second, true);
    uint8* p3 = Platform::BorrowThreadBuffer(third, true);
    EXPECT_EQ(first.GetFlags(), 1u);
    EXPECT_EQ(second.GetFlags(), 2u);
    EXPECT_EQ(third.GetFlags(), 0u);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p2, p1 + Platform::GetThreadBufferSize(1));
    EXPECT_EQ(p3, nullptr);
    // The main thread starts with 512 KiB.
    EXPECT_EQ(Platform::GetThreadBufferSize(0), 524288u);

    EXPECT_EQ(Platform::BorrowThreadBuffer(whole, false), nullptr);
    Platform::ReleaseThreadBuffer(first);
    EXPECT_EQ(Platform::BorrowThreadBuffer(whole, false), nullptr); // second half still lent
    Platform::ReleaseThreadBuffer(second);
    EXPECT_EQ(Platform::BorrowThreadBuffer(whole, false), p1);
    EXPECT_EQ(whole.GetFlags(), 3u);

    // A lent buffer never moves.
    EXPECT_FALSE(Platform::EnsureThreadBuffer(4 * 524288));
    EXPECT_EQ(Platform::GetThreadBufferSize(0), 524288u);
    Platform::ReleaseThreadBuffer(whole);
    EXPECT_TRUE(Platform::EnsureThreadBuffer(4 * 524288));
    EXPECT_EQ(Platform::GetThreadBufferSize(0), 4u * 524288u);
}

TEST_F(PlatformTest, TokenSwapMovesABorrow)
{
    ThreadBufferLock inner, outer;
    ASSERT_NE(Platform::BorrowThreadBuffer(inner, true), nullptr);
    outer.Swap(inner);
    EXPECT_EQ(outer.GetFlags(), 1u);
    EXPECT_EQ(inner.GetFlags(), 0u);
    Platform::ReleaseThreadBuffer(outer);
    ThreadBufferLock whole;
    EXPECT_NE(Platform::BorrowThreadBuffer(whole, false), nullptr);
    Platform::ReleaseThreadBuffer(whole);
}

TEST_F(PlatformTest, ForeignThreadGetsAContextReleasedWhenItEnds)
{
    Platform::SetExternalFunctions(new FakeHost);
    const int64 before = MemMgr::GetInstance()->GetAllocated();

    std::promise<uint32> started;
    std::promise<void> proceed;
    std::shared_future<void> go = proceed.get_future().share();
    std::thread worker([&] {
        // A thread that never touched the core: default size and no context yet.
        EXPECT_EQ(Platform::GetThreadBufferSize(1), 65536u);
        EXPECT_EQ(Platform::GetThreadContext(false), nullptr);
        System::SetLastError(5, 7, 42, "dir/worker.cpp", "short read");
        ThreadBufferLock token;
        EXPECT_NE(Platform::BorrowThreadBuffer(token, false), nullptr);
        EXPECT_EQ(Platform::GetThreadBufferSize(0), 131072u);
        Platform::ReleaseThreadBuffer(token);
        started.set_value(Platform::GetCurrentThreadId());
        go.wait();
    });
    const uint32 id = started.get_future().get();
    EXPECT_NE(id, Platform::GetMainThreadId());
    EXPECT_GE(MemMgr::GetInstance()->GetAllocated(), before + 131072);

    // The context sits in the owning registry: the dump reports its last error.
    Platform::DumpPlatformContext();
    auto dumped = zptest::LinesWith("last error: Error reading file : sys err (7), details "
                                    "(short read) ( worker.cpp:42 )");
    ASSERT_EQ(dumped.size(), 1u);
    // "%p" writes the id as 16 upper-case hexadecimal digits.
    EXPECT_TRUE(std::regex_search(dumped[0],
                                  std::regex("<Platform><zp::Platform::DumpPlatformContext> Thread "
                                             "[0-9A-F]{16} last error")))
        << dumped[0];

    proceed.set_value();
    worker.join();

    std::lock_guard<std::mutex> lock(FakeHost::s_mutex);
    EXPECT_EQ(FakeHost::s_attached, std::vector<uint32>{id});
    EXPECT_EQ(FakeHost::s_detached, std::vector<uint32>{id});
    // The scratch buffer and the registry entry went with the thread.
    EXPECT_EQ(MemMgr::GetInstance()->GetAllocated(), before);
}

TEST_F(PlatformTest, ExplicitAttachAndDetach)
{
    std::thread worker([] {
        EXPECT_TRUE(Platform::AttachThread(Platform::GetInstance(), false, false));
        EXPECT_TRUE(Platform::AttachThread(Platform::GetInstance(), false, false));
        ThreadContext* context = Platform::GetThreadContext(false);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->m_platform, Platform::GetInstance());
        Platform::SetThreadObject(make_shared<int>(7));
        const ThreadObjectPtr parked = Platform::GetThreadObject();
        EXPECT_EQ(*static_cast<int*>(parked.get()), 7);
        Platform::DetachThread();
        EXPECT_EQ(Platform::GetThreadContext(false), nullptr);
    });
    worker.join();
}

TEST_F(PlatformTest, ThreadsLeftRunningAtShutdownFreeTheirContexts)
{
    // Threads that outlive the platform: Shutdown empties their contexts; the thread frees its
    // own when it detaches or ends, without touching the destroyed platform (LeakSanitizer and
    // AddressSanitizer watch both).
    for (bool explicitAttach : {false, true}) {
        for (bool detachAfter : {false, true}) {
            if (!Platform::GetInstance()) {
                ASSERT_TRUE(Platform::Init(false));
            }
            std::promise<void> attached;
            std::promise<void> shutDown;
            std::thread worker([&] {
                if (explicitAttach)
                    Platform::AttachThread(Platform::GetInstance(), false, false);
                ThreadBufferLock token;
                EXPECT_NE(Platform::BorrowThreadBuffer(token, true), nullptr);
                attached.set_value();
                shutDown.get_future().wait();
                EXPECT_EQ(Platform::GetThreadContext(false), nullptr);
                if (detachAfter)
                    Platform::DetachThread();
            });
            attached.get_future().wait();
            Platform::Shutdown(false);
            EXPECT_EQ(Platform::GetInstance(), nullptr);
            shutDown.set_value();
            worker.join();
        }
    }
    ASSERT_TRUE(Platform::Init(false)); // for TearDown
}

TEST(PlatformLifetime, NestingOfInitAndShutdown)
{
    struct Step
    {
        char op; // 'I' init, 'S' shutdown
        bool counted;
        bool instanceAfter;
    };
    struct Scenario
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Scenario scenarios[] = {
        {"second uncounted init changes nothing",
         {{'I', false, true}, {'I', false, true}, {'S', false, false}}},
        {"counted twice needs two counted shutdowns",
         {{'I', true, true}, {'I', true, true}, {'S', true, true}, {'S', true, false}}},
        {"uncounted init then counted shutdown keeps it",
         {{'I', false, true}, {'S', true, true}, {'S', false, false}}},
        {"uncounted shutdown tears down whatever the count",
         {{'I', true, true}, {'I', true, true}, {'S', false, false}}},
    };
    for (const Scenario& scenario : scenarios) {
        SCOPED_TRACE(scenario.name);
        Platform* first = nullptr;
        for (const Step& step : scenario.steps) {
            if (step.op == 'I')
                EXPECT_TRUE(Platform::Init(step.counted));
            else
                Platform::Shutdown(step.counted);
            EXPECT_EQ(Platform::GetInstance() != nullptr, step.instanceAfter);
            if (!first)
                first = Platform::GetInstance();
            else if (step.instanceAfter) {
                EXPECT_EQ(Platform::GetInstance(), first);
            }
        }
        // Leave the count at zero for the next scenario.
        while (Platform::GetInstance())
            Platform::Shutdown(false);
        Platform::Init(true);
        Platform::Shutdown(true);
    }
}

// Start-up builds every service of the platform that exists, and shut-down takes all of them
// down again: nothing they allocated is left for the leak report.
TEST(PlatformLifetime, InitBuildsEveryServiceAndShutdownLeavesNothing)
{
    Platform::SetAppVariant(0);
    ASSERT_TRUE(Platform::Init(false));
    zptest::InstallCapture();
    Platform* platform = Platform::GetInstance();
    EXPECT_NE(platform->GetMemMgr(), nullptr);
    EXPECT_NE(platform->GetSystem(), nullptr);
    EXPECT_NE(platform->GetSystemLogger(), nullptr);
    EXPECT_NE(platform->GetOpenFiles(), nullptr);
    EXPECT_NE(platform->GetBlockAllocMgr(), nullptr);
    EXPECT_GE(Platform::GetThreadBufferSize(0), 524288u);
    MultiTimer* mainTimer = Platform::GetTimerService(false);
    EXPECT_NE(mainTimer, nullptr);
    ASSERT_NE(Platform::GetThreadsPool(), nullptr);
    EXPECT_EQ(Platform::GetThreadsPool()->GetWorkerCount(), 5u);
    EXPECT_NE(GetImageKernelTable().m_maxFilter3x3, nullptr);
    EXPECT_NE(VectorImageRenderer::GetCurrent(), nullptr); // installed by the start-up
    EXPECT_NE(pcre_malloc, &std::malloc); // the expression library allocates through the core
    EXPECT_EQ(Platform::GetBackgroundTimer(false) != nullptr, true); // made on first request
    HTTPConnectionPool* http = Platform::GetHttpPool();
    ASSERT_NE(http, nullptr);
    EXPECT_EQ(http->GetMaxEngines(), 5u);
    EXPECT_EQ(http->GetPerTagLimit(), 2u);
    EXPECT_EQ(http->GetQueueLimit(), 20u);
    Platform::RelaxHttpLimits();
    EXPECT_EQ(http->GetPerTagLimit(), 0xFFFFFFFFu); // -1: no limit
    EXPECT_EQ(http->GetQueueLimit(), 0xFFFFFFFFu);
    Platform::RestoreHttpLimits();
    EXPECT_EQ(http->GetQueueLimit(), 20u);
    http->SetLimits(0, 0, 7); // zeros count as one
    EXPECT_EQ(http->GetMaxEngines(), 1u);
    EXPECT_EQ(http->GetPerTagLimit(), 1u);

    Platform::Shutdown(false);
    EXPECT_EQ(Platform::GetInstance(), nullptr);
    EXPECT_EQ(Platform::GetTimerService(false), nullptr);
    EXPECT_EQ(VectorImageRenderer::GetCurrent(), nullptr); // withdrawn and destroyed
    EXPECT_EQ(zptest::LinesWith("<MEMORY REPORT> TOTAL leaks : 0 bytes").size(), 1u);
    Platform::SetAppVariant(0);
}

TEST(PlatformLifetime, ShutdownOnAnotherThreadDeletesTheMainContext)
{
    ASSERT_TRUE(Platform::Init(false));
    ASSERT_NE(Platform::GetThreadContext(false), nullptr);
    EXPECT_EQ(Platform::GetMainThreadId(), Platform::GetCurrentThreadId());
    std::thread([] { Platform::Shutdown(false); }).join();
    EXPECT_EQ(Platform::GetInstance(), nullptr);
    EXPECT_EQ(Platform::GetThreadContext(true), nullptr);
}

TEST(PlatformLifetime, HostCallbacksAreReleasedAtShutdown)
{
    FakeHost::s_released = 0;
    ASSERT_TRUE(Platform::Init(false));
    EXPECT_EQ(Platform::GetExternalFunctions(), nullptr);
    Platform::SetExternalFunctions(new FakeHost);
    Platform::SetExternalFunctions(new FakeHost); // the replaced one is released
    EXPECT_EQ(FakeHost::s_released, 1);
    Platform::Shutdown(false);
    EXPECT_EQ(FakeHost::s_released, 2);
}

TEST(PlatformLifetime, DefaultLanguageComesFromTheHost)
{
    ASSERT_TRUE(Platform::Init(false));
    char text[32];
    System::GetDefaultLanguage().GetString(text, sizeof(text));
    EXPECT_STREQ(text, "eng-USA-Latn-0"); // no host yet
    Platform::SetExternalFunctions(new FakeHost);
    System::GetDefaultLanguage().GetString(text, sizeof(text));
    EXPECT_STREQ(text, "fra-ZZZ-Latn-0");
    Platform::Shutdown(false);
}

TEST(PlatformIdentity, AppVariantDecodingAndNames)
{
    struct Case
    {
        uint32 number, kind, low, stage;
        uint32 decoded;
        const char* name;
    };
    const Case cases[] = {
        {0xFFF, 0, 0, 255, 0xFFFFFFFF, "Pellumar"},
        {0, 1, 0, 48, 48u << 16 | 1, "PellumarServiceBeta"},
        {5, 0, 0, 48, 48u << 16 | 5, "PellumarBeta"},
        {5, 0, 3, 32, 32u << 16 | 5, "PellumarCandidate"},
        {0, 0, 0, 64, 64u << 16, "PellumarAlpha"},
        {0, 2, 0, 32, 32u << 16 | 2, "PellumarWEB"},
        {0, 3, 0, 64, 64u << 16 | 3, "PellumarADASAlpha"},
        {0, 3, 0, 0, 3, "PellumarADAS"},
        {0, 9, 0, 0, 9, ""},
    };
    EXPECT_EQ(Platform::DecodeAppVariant(0xFFFFF0), 0xFFFFFFFFu);
    EXPECT_EQ(Platform::MakeAppVariant(0xFFF, 0, 0, 255), 0xFFFFF0u);
    for (const Case& c : cases) {
        const uint32 word = Platform::MakeAppVariant(c.number, c.kind, c.low, c.stage);
        Platform::SetAppVariant(word);
        EXPECT_EQ(Platform::GetAppVariantId(), c.decoded) << std::hex << word;
        EXPECT_STREQ(Platform::GetAppVariantName(), c.name) << std::hex << word;
    }
    Platform::SetAppVariant(0);
    EXPECT_STREQ(Platform::GetRevision(), "9C0907E7");
}

TEST(PlatformLocks, ThreadSyncIsReentrantAndSeesOtherHolders)
{
    ThreadSync sync;
    EXPECT_TRUE(sync.Lock(true));
    EXPECT_TRUE(sync.Lock(false)); // re-entrant for the holder
    EXPECT_FALSE(sync.IsLocked()); // not held by another thread
    std::thread([&] {
        EXPECT_TRUE(sync.IsLocked());
        EXPECT_FALSE(sync.Lock(false));
    }).join();
    sync.Unlock();
    // Entered twice, left once: still held. Another thread's Unlock does not release it.
    std::thread([&] {
        EXPECT_FALSE(sync.Lock(false));
        sync.Unlock();
    }).join();
    std::thread([&] { EXPECT_TRUE(sync.IsLocked()); }).join();
    sync.Unlock();
    std::thread([&] {
        EXPECT_FALSE(sync.IsLocked());
        ScopedLock lock(sync);
    }).join();

    SpinSync spin;
    spin.Init();
    EXPECT_TRUE(spin.Lock(false));
    EXPECT_TRUE(spin.IsLocked());
    EXPECT_FALSE(spin.Lock(false));
    spin.Unlock();
    EXPECT_FALSE(spin.IsLocked());
}

namespace {

struct HalfBuilt
{
    HalfBuilt() { Call(); }
    virtual ~HalfBuilt() = default;
    void Call() { Pure(); } // reaches the pure slot while the base is being built
    virtual void Pure() = 0;
};

struct Built : HalfBuilt
{
    void Pure() override {}
};

} // namespace

TEST(PlatformDeathTest, PureVirtualCallIsReportedThenAborts)
{
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    EXPECT_DEATH(
        {
            Platform::Init(false);
            Built built;
        },
        "<Platform><PureVirtualCallHandler> Pure virtual function call !");
}
