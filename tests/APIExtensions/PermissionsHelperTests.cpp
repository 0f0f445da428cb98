// The process-wide list of permission listeners.

#include "../Platform/Utils/PlatformFixture.h"

#include "APIExtensions/PermissionsHelper.h"
#include "Platform/STL/stl_base.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

using tevImpl::PermissionsHelperImpl;

namespace {

class PermissionsTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        list = PermissionsHelperImpl::GetInstance();
    }
    void TearDown() override
    {
        list.reset();
        PermissionsHelperImpl::ReleaseInstance();
        zptest::PlatformTest::TearDown();
    }
    std::shared_ptr<PermissionsHelperImpl> list;
    std::vector<std::string> log;
};

struct Listener : tev::IPermissionsListener
{
    Listener(std::string n, std::vector<std::string>& l, int* destroyed = nullptr)
        : name(std::move(n)), log(l), destroyedCount(destroyed)
    {
    }
    ~Listener() override
    {
        if (destroyedCount)
            ++*destroyedCount;
    }
    void OnPermissionsChanged() override
    {
        log.push_back(name);
        if (action)
            action();
    }
    std::string name;
    std::vector<std::string>& log;
    int* destroyedCount;
    std::function<void()> action;
};

zp::shared_ptr<Listener> Make(const char* name, std::vector<std::string>& log,
                              int* destroyed = nullptr)
{
    return zp::make_shared<Listener>(name, log, destroyed);
}

} // namespace

TEST_F(PermissionsTest, AddNotifyRemove)
{
    auto a = Make("a", log), b = Make("b", log), c = Make("c", log);
    EXPECT_EQ(list->AddListener(a), 0);
    EXPECT_EQ(list->AddListener(b), 0);
    EXPECT_EQ(list->AddListener(c), 0);
    EXPECT_EQ(list->RemoveListener(b.get()), 0);
    list->NotifyListeners();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(list->RemoveListener(b.get()), -11);
}

TEST_F(PermissionsTest, AddingTheSameObjectTwice)
{
    auto a = Make("a", log);
    EXPECT_EQ(list->AddListener(a), 0);
    EXPECT_EQ(a.use_count(), 2);
    EXPECT_EQ(list->AddListener(a), -5);
    EXPECT_EQ(a.use_count(), 2); // the second reference was released
    EXPECT_EQ(list->GetCount(), 1u);
    // Two wrappers around one client are two entries: identity is the listed object.
    auto other = Make("a", log);
    EXPECT_EQ(list->AddListener(other), 0);
}

TEST_F(PermissionsTest, EmptyListsAndEmptyReferences)
{
    EXPECT_EQ(list->RemoveListener(nullptr), -11);
    list->NotifyListeners();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(list->AddListener(PermissionsHelperImpl::ListenerPtr()), 0);
    EXPECT_EQ(list->AddListener(PermissionsHelperImpl::ListenerPtr()), -5);
    list->NotifyListeners(); // skipped
    EXPECT_EQ(list->RemoveListener(nullptr), 0);
    EXPECT_EQ(list->GetCount(), 0u);
}

TEST_F(PermissionsTest, RemovingTheLastReferenceDestroysTheListener)
{
    int destroyed = 0;
    tev::IPermissionsListener* raw;
    {
        auto a = Make("a", log, &destroyed);
        raw = a.get();
        list->AddListener(a);
    }
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(list->RemoveListener(raw), 0);
    EXPECT_EQ(destroyed, 1);
}

TEST_F(PermissionsTest, ChangesDuringANotification)
{
    // Regression: the walk runs over a snapshot, so adding or removing from a listener's call
    // neither corrupts the walk nor calls a listener after its removal.
    auto a = Make("a", log), b = Make("b", log), c = Make("c", log), d = Make("d", log);
    a->action = [&] {
        list->RemoveListener(a.get()); // itself
        list->RemoveListener(b.get()); // a later one: not called any more
        for (int i = 0; i < 50; ++i)   // growth that moves the storage
            list->AddListener(Make("new", log));
        list->AddListener(d);
    };
    list->AddListener(a);
    list->AddListener(b);
    list->AddListener(c);
    list->NotifyListeners();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    log.clear();
    a->action = nullptr;
    list->NotifyListeners();
    EXPECT_EQ(log.size(), 52u); // c, 50 new, d
    EXPECT_EQ(log.front(), "c");
    EXPECT_EQ(log.back(), "d");
}

TEST_F(PermissionsTest, AddReportsWhenTheListCannotGrow)
{
    // Regression: a failed growth answers -14 instead of success.
    auto a = Make("a", log);
    zp::SetStlAllocFailHook([](zp::uint64) { return true; });
    zp::int32 result = list->AddListener(a);
    zp::SetStlAllocFailHook(nullptr);
    EXPECT_EQ(result, -14);
    EXPECT_EQ(a.use_count(), 1);
    EXPECT_EQ(list->GetCount(), 0u);
    EXPECT_EQ(list->AddListener(a), 0);
}

TEST_F(PermissionsTest, OneInstanceUnderConcurrencyAndANewOneAfterRelease)
{
    list.reset();
    PermissionsHelperImpl::ReleaseInstance();
    std::vector<std::shared_ptr<PermissionsHelperImpl>> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = PermissionsHelperImpl::GetInstance(); });
    for (auto& t : threads)
        t.join();
    for (const auto& p : seen)
        EXPECT_EQ(p.get(), seen[0].get());
    seen[0]->AddListener(Make("a", log));
    seen.clear();
    PermissionsHelperImpl::ReleaseInstance();
    list = PermissionsHelperImpl::GetInstance();
    EXPECT_EQ(list->GetCount(), 0u);
}
