// Wrappers of the three kinds and ApiRef over the counting fake SDK: copies, moves,
// self-assignment, Detach, the default fallback and the state before start-up; the reference
// count protocol; default objects; the last error and API exceptions.

#include "FakeSdk.h"

#include "tev/List.h"

#include <thread>
#include <vector>

using namespace enginetest;
using namespace tev;

// A non-shareable interface (its objects are owned by one wrapper each) and a service handle,
// both made for these tests.
namespace enginetest {

class ITestItem : public ICopyable
{
public:
    virtual ~ITestItem() = default;
    virtual void ReleaseItem() = 0;
    int m_value = 0;
};

class TestItem : public ITestItem
{
public:
    void ReleaseItem() override
    {
        ++s_released;
        delete this;
    }
    static inline int s_created = 0;
    static inline int s_released = 0;
    static inline bool s_fail = false;
};

class ITestService
{
public:
    virtual ~ITestService() = default;
};

inline ITestService g_service;

} // namespace enginetest

template <> struct tev::ApiTraits<ITestItem> : ApiTraitsBase<ITestItem>
{
    static int32_t Create(ISdk&, ITestItem*& out)
    {
        if (TestItem::s_fail) {
            out = nullptr;
            return KNoMemory;
        }
        ++TestItem::s_created;
        out = new TestItem();
        return KNoError;
    }
    static void Assign(ITestItem& target, const ITestItem& source)
    {
        target.m_value = source.m_value;
    }
    static void Destroy(ITestItem* item) { item->ReleaseItem(); }
};

template <> struct tev::ApiTraits<ITestService> : ApiTraitsBase<ITestService>
{
    static constexpr bool kService = true;
    static ITestService* GetService() { return GetSdk() ? &g_service : nullptr; }
};

template <> struct tev::ListElement<ITestItem>
{
    using Stored = ApiObject<ITestItem, false>;
};

#include "Engine/ApiImpl/ListImplBase.h"

namespace {

using Item = ApiObject<ITestItem, false>;
using Service = ApiObject<ITestService, false>;

class WrapperTest : public SdkTest
{
protected:
    void SetUp() override
    {
        SdkTest::SetUp();
        TestItem::s_created = TestItem::s_released = 0;
        TestItem::s_fail = false;
    }
};

IList<int>* NewIntList()
{
    IList<int>* list = nullptr;
    EXPECT_EQ(GetSdk()->CreateIntList(list), 0);
    return list;
}

TEST_F(WrapperTest, ReferenceCountProtocol)
{
    IList<int>* list = NewIntList();
    EXPECT_EQ(list->GetRefCount(), 1);
    EXPECT_EQ(list->GetOwnerKind(), 0);
    EXPECT_EQ(list->AddRef(), 2);
    EXPECT_EQ(list->Release(), 1);
    EXPECT_EQ(m_sdk->Released(), 0);
    EXPECT_EQ(list->Release(), 0);
    EXPECT_EQ(m_sdk->Released(), 1); // the second release went to the SDK
}

TEST_F(WrapperTest, ReleaseRacingOnTwoThreadsFreesOnce)
{
    constexpr int kPerThread = 200000;
    IList<int>* list = NewIntList();
    for (int i = 1; i < 2 * kPerThread; ++i)
        list->AddRef();
    auto drop = [list] {
        for (int i = 0; i < kPerThread; ++i)
            list->Release();
    };
    std::thread a(drop), b(drop);
    a.join();
    b.join();
    EXPECT_EQ(m_sdk->Released(), 1);
}

// One row per wrapper kind: what a copy, a move and a default construction give.
TEST_F(WrapperTest, ShareableCopyMoveAndSelfAssignment)
{
    List<int> a;
    EXPECT_TRUE(a.IsDefault());
    ASSERT_EQ(a.Append(1), 0); // copy on write: a private list now
    IList<int>* impl = a.GetImpl();
    EXPECT_FALSE(a.IsDefault());

    List<int> b(a); // shares
    EXPECT_EQ(b.GetImpl(), impl);
    EXPECT_EQ(impl->GetRefCount(), 2);

    b = b; // self-assignment changes nothing
    EXPECT_EQ(b.GetImpl(), impl);
    EXPECT_EQ(impl->GetRefCount(), 2);
    List<int>& alias = b;
    b = std::move(alias);
    EXPECT_EQ(b.GetImpl(), impl);

    List<int> c(std::move(b)); // takes without a count change
    EXPECT_EQ(c.GetImpl(), impl);
    EXPECT_EQ(impl->GetRefCount(), 2);
    EXPECT_TRUE(b.IsDefault());

    List<int> d;
    d = a; // copy assignment shares
    EXPECT_EQ(d.GetImpl(), impl);
    EXPECT_EQ(impl->GetRefCount(), 3);
}

TEST_F(WrapperTest, CopyOfNullTakesTheDefault)
{
    // A wrapper that holds null (filled by code that adopted nothing).
    List<int> empty(nullptr, List<int>::AdoptTag());
    EXPECT_EQ(empty.GetImpl(), nullptr);
    List<int> copy(empty);
    EXPECT_TRUE(copy.IsDefault());
    EXPECT_NE(copy.GetImpl(), nullptr);
}

TEST_F(WrapperTest, DetachCopiesSharedAndDefaultButNotPrivate)
{
    List<int> a;
    IList<int>* defaultList = a.GetImpl();
    const int32_t defaultCount = defaultList->GetRefCount();
    IList<int>* own = a.Detach();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, defaultList);
    EXPECT_FALSE(a.IsDefault());
    EXPECT_EQ(defaultList->GetRefCount(), defaultCount - 1);
    EXPECT_EQ(a.Detach(), own); // count 1, not the default: in place

    List<int> b(a);
    b.Append(7);
    EXPECT_EQ(a.Size(), 0); // the other holder still sees the old value
    EXPECT_EQ(b.Size(), 1);
}

TEST_F(WrapperTest, FailedDetachChangesNothing)
{
    List<int> a;
    IList<int>* defaultList = a.GetImpl();
    m_sdk->Fail("CreateIntList");
    EXPECT_EQ(a.Append(5), KNoMemory);
    EXPECT_EQ(GetLastApiError(), KNoMemory);
    EXPECT_EQ(a.GetImpl(), defaultList);
    EXPECT_EQ(defaultList->Size(), 0); // the default object was never touched

    m_sdk->Heal();
    List<int> b;
    ASSERT_EQ(b.Append(1), 0);
    List<int> shared(b);
    m_sdk->Fail("CreateIntList");
    EXPECT_EQ(shared.Append(2), KNoMemory);
    EXPECT_EQ(b.Size(), 1);
}

TEST_F(WrapperTest, ApiRefCopiesUnlessItViewsTheDefault)
{
    List<int> owner;
    owner.Append(3);
    IList<int>* viewed = owner.GetImpl();
    {
        ApiRef<List<int>> ref(viewed);
        EXPECT_FALSE(ref.CanShareImpl());
        List<int> copy(ref);
        EXPECT_NE(copy.GetImpl(), viewed);
        EXPECT_EQ(copy.Size(), 1);
        EXPECT_EQ(viewed->GetRefCount(), 1);
        List<int> moved(std::move(ref)); // a view holds nothing to hand over
        EXPECT_NE(moved.GetImpl(), viewed);
        EXPECT_EQ(ref.GetImpl(), viewed);
    }
    EXPECT_EQ(viewed->GetRefCount(), 1); // the view never released it

    List<int> fresh;
    ApiRef<List<int>> defaultRef(fresh.GetImpl());
    List<int> share(defaultRef);
    EXPECT_EQ(share.GetImpl(), fresh.GetImpl());

    // A view of an element changes it in place when nothing else holds it.
    ApiRef<List<int>> inPlace(viewed);
    EXPECT_EQ(inPlace.Detach(), viewed);
}

TEST_F(WrapperTest, NonShareableOwnsPrivateObjects)
{
    Item a;
    EXPECT_EQ(TestItem::s_created, 1);
    a.GetImpl()->m_value = 4;
    EXPECT_FALSE(a.IsDefault());
    EXPECT_FALSE(a.CanShareImpl());

    Item b(a); // a private copy
    EXPECT_NE(b.GetImpl(), a.GetImpl());
    EXPECT_EQ(b.GetImpl()->m_value, 4);

    ITestItem* moved = a.GetImpl();
    Item c(std::move(a));
    EXPECT_EQ(c.GetImpl(), moved);
    EXPECT_EQ(a.GetImpl(), nullptr);

    c = c;
    EXPECT_EQ(c.GetImpl(), moved);
    Item d(a); // a copy of an empty wrapper is a new object
    EXPECT_NE(d.GetImpl(), nullptr);
    EXPECT_EQ(d.Detach(), d.GetImpl());
}

TEST_F(WrapperTest, NonShareableFailedCreationHoldsNull)
{
    TestItem::s_fail = true;
    Item a;
    EXPECT_EQ(a.GetImpl(), nullptr);
    EXPECT_EQ(GetLastApiError(), KNoMemory);
}

// A list of non-shareable objects: the listener of RemoveAt sees a separate copy, or the element
// itself when no copy can be made, and the element is released after the call.
TEST_F(WrapperTest, NonShareableListRemoval)
{
    using ItemList = tevImpl::CObjListImpl<ITestItem, TestItem, Item>;
    struct Listener : ItemList::IListImplListener
    {
        void OnAdded(ITestItem*) override {}
        void OnRemoved(ITestItem* item) override
        {
            seen.push_back(item);
            values.push_back(item ? item->m_value : -1);
            releasedBefore = TestItem::s_released;
        }
        std::vector<ITestItem*> seen;
        std::vector<int> values;
        int releasedBefore = 0;
    } listener;
    ItemList list;
    list.SetListener(&listener);
    TestItem source;
    source.m_value = 5;
    ASSERT_EQ(list.Append(source), 0);
    ASSERT_EQ(list.Append(source), 0);
    EXPECT_NE(list.At(0), list.At(1));
    EXPECT_EQ(static_cast<ITestItem*>(list.At(0)), static_cast<const ItemList&>(list).At(0));

    ITestItem* first = list.At(0);
    ASSERT_EQ(list.RemoveAt(0), 0);
    EXPECT_NE(listener.seen[0], first); // a copy with the same content
    EXPECT_EQ(listener.values[0], 5);

    TestItem::s_fail = true;
    ITestItem* second = list.At(0);
    const int released = TestItem::s_released;
    ASSERT_EQ(list.RemoveAt(0), 0);
    EXPECT_EQ(listener.seen[1], second); // no copy: the element itself, still alive
    EXPECT_EQ(listener.releasedBefore, released);
    EXPECT_EQ(TestItem::s_released, released + 1); // released after the call
    EXPECT_EQ(list.Append(source), KNoMemory);
    EXPECT_EQ(list.Size(), 0);
}

TEST_F(WrapperTest, ServiceHandles)
{
    Service s;
    EXPECT_EQ(s.GetImpl(), &g_service);
    Service copy(s);
    EXPECT_EQ(copy.GetImpl(), nullptr);
    Service moved(std::move(s));
    EXPECT_EQ(moved.GetImpl(), &g_service);
    EXPECT_EQ(s.GetImpl(), nullptr);
}

TEST_F(WrapperTest, NothingBeforeStartUp)
{
    StopSdk();
    List<int> a;
    EXPECT_EQ(a.GetImpl(), nullptr);
    EXPECT_TRUE(a.IsDefault()); // null while no default exists
    List<int> b(a);
    EXPECT_EQ(b.GetImpl(), nullptr);
    EXPECT_EQ(b.Append(1), KNoMemory);
    Item item;
    EXPECT_EQ(item.GetImpl(), nullptr);
    Service service;
    EXPECT_EQ(service.GetImpl(), nullptr);
}

TEST_F(WrapperTest, DefaultObjectsAreMadeOnceAndDroppedByTheShutdownList)
{
    IList<int>* first = GetEmptyIntList();
    IList<int>* second = GetEmptyIntList();
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRefCount(), 3); // the cache's reference and one per call
    EXPECT_EQ(m_sdk->Count("CreateIntList"), 1);
    first->Release();
    second->Release();

    List<int> holder;
    EXPECT_TRUE(holder.IsDefault());
    m_sdk->RunShutdownCallbacks();
    EXPECT_EQ(DefaultObject<IList<int>>::Peek(), nullptr);
    EXPECT_FALSE(holder.IsDefault()); // it still holds the old default, with its reference
    List<int> next;
    EXPECT_NE(next.GetImpl(), nullptr);
    EXPECT_EQ(m_sdk->Count("CreateIntList"), 2);
}

TEST_F(WrapperTest, DefaultObjectsAreMadeOnceAcrossThreads)
{
    std::vector<std::thread> threads;
    std::vector<IList<int>*> got(8, nullptr);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&got, i] { got[size_t(i)] = GetEmptyIntList(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(m_sdk->Count("CreateIntList"), 1);
    for (IList<int>* list : got) {
        EXPECT_EQ(list, got[0]);
        list->Release();
    }
}

TEST_F(WrapperTest, FailedDefaultIsRetried)
{
    m_sdk->Fail("CreateIntList", KNoMemory);
    EXPECT_EQ(GetEmptyIntList(), nullptr);
    EXPECT_EQ(DefaultObject<IList<int>>::Peek(), nullptr);
    m_sdk->Heal();
    IList<int>* list = GetEmptyIntList();
    EXPECT_NE(list, nullptr);
    list->Release();
}

TEST_F(WrapperTest, CreateCopyRecordsTheFactoryCode)
{
    List<int> source;
    source.Append(9);
    m_sdk->Fail("CreateIntList", KNoMemory);
    EXPECT_EQ(CreateCopy<IList<int>>(*source.GetImpl()), nullptr);
    EXPECT_EQ(GetLastApiError(), KNoMemory);
    m_sdk->Heal();
    IList<int>* copy = CreateCopy<IList<int>>(*source.GetImpl());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(GetLastApiError(), 0);
    EXPECT_EQ(copy->Size(), 1);
    copy->Release();
}

TEST_F(WrapperTest, ReleaseWithoutSdkLeavesTheObject)
{
    IList<int>* list = NewIntList();
    StopSdk();
    EXPECT_EQ(list->Release(), 0); // the orphan path: only the SDK frees engine objects
    EXPECT_EQ(list->Release(), 0); // a count at 0 is not decremented further
}

struct ErrorCase
{
    int32_t code;
    bool exceptions;
    bool suspended;
    bool mayThrow;
    int32_t recorded;
    int32_t thrown; // 0: nothing thrown
};

TEST_F(WrapperTest, HandleApiErrorTable)
{
    const ErrorCase cases[] = {
        {-14, false, false, true, -14, 0}, {7, false, false, true, 0, 0},
        {0, true, false, true, 0, 0},      {-12, true, false, true, -12, -12},
        {-50, true, false, true, -50, -1}, {-41, true, false, true, -41, -41},
        {-1, true, false, true, -1, -1},   {-12, true, true, true, -12, 0},
        {-12, true, false, false, -12, 0},
    };
    for (const ErrorCase& c : cases) {
        SetApiExceptionMode(c.exceptions);
        if (c.suspended)
            SuspendApiExceptions();
        int32_t thrown = 0;
        int32_t result = 1;
        try {
            result = HandleApiError(c.code, c.mayThrow);
        } catch (const error::Exception& e) {
            thrown = e.GetCode();
        }
        ResumeApiExceptions();
        SetApiExceptionMode(false);
        EXPECT_EQ(GetLastApiError(), c.recorded) << c.code;
        EXPECT_EQ(thrown, c.thrown) << c.code;
        if (!c.thrown) {
            EXPECT_EQ(result, c.recorded) << c.code;
        }
    }
}

TEST_F(WrapperTest, ApiExceptionsCarryTheirCodeAndText)
{
    SetApiExceptionMode(true);
    try {
        HandleApiError(-12, true);
        FAIL();
    } catch (const error::ApiException<-12>& e) {
        EXPECT_EQ(e.GetCode(), -12);
        EXPECT_STREQ(e.what(), "out of range");
    }
    SetApiExceptionMode(false);
    SuspendApiExceptions();
    EXPECT_EQ(GetLastApiError(), 0);
    ResumeApiExceptions();
    StopSdk();
    EXPECT_STREQ(error::ApiException<-3>().what(), "");
}

} // namespace
