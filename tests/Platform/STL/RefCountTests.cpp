// Reference counting: counts, weak references, release after shut-down, threads.

#include "StlTestSupport.h"

#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"

#include <thread>
#include <vector>

namespace {

using zptest::PlatformTest;

struct Payload
{
    static int& Destroyed()
    {
        static int n = 0;
        return n;
    }
    explicit Payload(int v = 0) : value(v) {}
    virtual ~Payload() { ++Destroyed(); }
    int value;
};

struct Derived : Payload
{
    Derived() : Payload(7) {}
};

using RefCountTest = PlatformTest;

TEST_F(RefCountTest, MakeSharedStartsWithOneStrongAndOneWeak)
{
    auto p = zp::make_shared<Payload>(5);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->value, 5);
    EXPECT_EQ(p._block()->GetStrongCount(), 1);
    EXPECT_EQ(p._block()->GetWeakCount(), 1);
    {
        zp::shared_ptr<Payload> q = p;
        zp::weak_ptr<Payload> w = p;
        EXPECT_EQ(p._block()->GetStrongCount(), 2);
        EXPECT_EQ(p._block()->GetWeakCount(), 2);
    }
    EXPECT_EQ(p._block()->GetStrongCount(), 1);
    EXPECT_EQ(p._block()->GetWeakCount(), 1);
}

TEST_F(RefCountTest, LastStrongReleaseDestroysObjectButKeepsBlockForWeak)
{
    Payload::Destroyed() = 0;
    auto p = zp::make_shared<Payload>(1);
    zp::weak_ptr<Payload> w = p;
    zp::ref_count* block = p._block();
    p.reset();
    EXPECT_EQ(Payload::Destroyed(), 1);
    EXPECT_EQ(block->GetStrongCount(), 0);
    EXPECT_EQ(block->GetWeakCount(), 1);
    EXPECT_FALSE(w.Lock());
    EXPECT_TRUE(w.expired());
    w.reset(); // frees the block: ASan reports a leak or a double free otherwise
}

TEST_F(RefCountTest, SelfAssignmentKeepsCounts)
{
    auto p = zp::make_shared<Payload>(2);
    zp::shared_ptr<Payload>& alias = p;
    p = alias;
    EXPECT_EQ(p.use_count(), 1);
    EXPECT_EQ(p->value, 2);
}

TEST_F(RefCountTest, BaseAndCastsShareTheBlock)
{
    Payload::Destroyed() = 0;
    zp::shared_ptr<Payload> base = zp::make_shared<Derived>();
    EXPECT_EQ(base->value, 7);
    auto back = zp::dynamic_pointer_cast<Derived>(base);
    ASSERT_TRUE(back);
    EXPECT_EQ(base.use_count(), 2);
    base.reset();
    back.reset();
    EXPECT_EQ(Payload::Destroyed(), 1);
}

TEST_F(RefCountTest, OtherControlBlocksReleaseTheirObjects)
{
    Payload::Destroyed() = 0;
    {
        zp::shared_ptr<Payload> owned(new Payload(3));
        zp::shared_ptr<Payload> copy = owned;
        EXPECT_EQ(copy->value, 3);
    }
    EXPECT_EQ(Payload::Destroyed(), 1);
    int deleted = 0;
    {
        int target = 0;
        zp::shared_ptr<int> custom(&target, [&deleted](int*) { ++deleted; });
    }
    EXPECT_EQ(deleted, 1);
    {
        auto arr = zp::make_shared_from_array<Payload>(new Payload[3]);
        EXPECT_TRUE(arr);
    }
    EXPECT_EQ(Payload::Destroyed(), 4);
    const zp::int32 source[3] = {4, 5, 6};
    auto copy = zp::make_shared_array_copy(source, 3);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy.get()[2], 6);
    auto zeros = zp::make_shared_array<zp::uint64>(4);
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros.get()[3], 0u);
}

TEST_F(RefCountTest, UntypedHolderKeepsTheObject)
{
    Payload::Destroyed() = 0;
    zp::shared_ptr<void> any = zp::make_shared<Payload>(8);
    zp::weak_ptr<void> weak = any;
    EXPECT_EQ(static_cast<Payload*>(weak.Lock().get())->value, 8);
    any.reset();
    EXPECT_EQ(Payload::Destroyed(), 1);
}

TEST_F(RefCountTest, DeleterIsDestroyedAfterItRuns)
{
    auto captured = zp::make_shared<int>(1);
    {
        static int target = 0;
        zp::shared_ptr<int> custom(&target, [captured](int*) {});
        EXPECT_EQ(captured.use_count(), 2);
    }
    EXPECT_EQ(captured.use_count(), 1); // the deleter's copy went with it
}

TEST_F(RefCountTest, FailedAllocationGivesEmptyHolder)
{
    Payload::Destroyed() = 0;
    zptest::FailAllocScope fail(0);
    zp::shared_ptr<Payload> owned(new Payload(1)); // no control block: the object goes at once
    EXPECT_FALSE(owned);
    EXPECT_EQ(Payload::Destroyed(), 1);
    auto p = zp::make_shared<Payload>(1);
    EXPECT_FALSE(p);
    EXPECT_FALSE(zp::make_shared_array<int>(10));
}

TEST_F(RefCountTest, CountsFromManyThreads)
{
    auto p = zp::make_shared<Payload>(9);
    zp::weak_ptr<Payload> w = p;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&p, &w] {
            for (int i = 0; i < kRounds; ++i) {
                zp::shared_ptr<Payload> copy = p;
                zp::weak_ptr<Payload> weak = copy;
                zp::shared_ptr<Payload> locked = w.Lock();
                ASSERT_TRUE(locked);
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(p._block()->GetStrongCount(), 1);
    EXPECT_EQ(p._block()->GetWeakCount(), 2);
}

TEST_F(RefCountTest, LockRacingTheLastReleaseNeverRevives)
{
    Payload::Destroyed() = 0;
    for (int round = 0; round < 200; ++round) {
        auto p = zp::make_shared<Payload>(round);
        zp::weak_ptr<Payload> w = p;
        std::thread locker([w] {
            for (int i = 0; i < 100; ++i) {
                zp::shared_ptr<Payload> got = w.Lock();
                if (got) {
                    ASSERT_GE(got.use_count(), 1);
                }
            }
        });
        p.reset();
        locker.join();
        EXPECT_FALSE(w.Lock());
    }
    EXPECT_EQ(Payload::Destroyed(), 200);
}

struct Holder
{
    static int& Destroyed()
    {
        static int n = 0;
        return n;
    }
    ~Holder() { ++Destroyed(); }
    zp::vector<int> items; // heap memory the skipped destructor would have freed
};

TEST(RefCountAfterShutdown, LastReleaseSkipsDestructorAndKeepsObjectForProcess)
{
    ASSERT_TRUE(zp::Platform::Init(false));
    auto p = zp::make_shared<Holder>();
    ASSERT_TRUE(p->items.resize(100));
    zp::weak_ptr<Holder> w = p;
    zp::ref_count* block = p._block();
    zp::Platform::Shutdown(false);
    p.reset(); // no platform: the destructor is skipped
    EXPECT_EQ(Holder::Destroyed(), 0);
    EXPECT_TRUE(w.expired());
    w.reset();
    // The block stays (LeakSanitizer is told), so its members are not reported as leaks.
    EXPECT_EQ(block->GetWeakCount(), 1);
}

struct Ready : zp::enable_shared_ready<Ready>
{
    void OnSharedReady(const zp::shared_ptr<Ready>& self) override { weakSelf = self; }
    zp::weak_ptr<Ready> weakSelf;
};

TEST_F(RefCountTest, EnableSharedReadyHandsTheObjectItsReference)
{
    auto p = zp::make_shared<Ready>();
    p->_SharedReady(p);
    EXPECT_EQ(p->weakSelf.Lock().get(), p.get());
    EXPECT_EQ(p.use_count(), 1);
}

TEST_F(RefCountTest, AutoPtrMakesOnDemandAndResets)
{
    Payload::Destroyed() = 0;
    zp::auto_ptr<Payload> a;
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a->value, 0);
    a.reset(new Payload(4));
    EXPECT_EQ(Payload::Destroyed(), 1);
    EXPECT_EQ(a->value, 4);
}

} // namespace
