// Value lists and object lists: the index rule, notification order, copy on write through the
// client wrapper, copies of inserted objects, and failures of the SDK's factories.

#include "FakeSdk.h"

#include "Engine/ApiImpl/ListImplBase.h"
#include "Engine/ApiImpl/ParametersImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "tev/TextRecords.h"

#include <string>
#include <vector>

using namespace enginetest;
using namespace tevImpl;
using tev::IList;
using tev::IString;

namespace {

class ListTest : public SdkTest
{
};

using IntList = CListImpl<int>;
using StringList = CObjListImpl<IString, CString, tev::String>;

// Records what an observer or listener hears, as "+3", "-3", "+*" (null) and "-*".
struct IntObserver : IntList::IListImplObserver
{
    void OnAdded(const int* v) override { log.push_back(v ? "+" + std::to_string(*v) : "+*"); }
    void OnRemoved(const int* v) override { log.push_back(v ? "-" + std::to_string(*v) : "-*"); }
    std::vector<std::string> log;
};

struct StringListener : StringList::IListImplListener
{
    void OnAdded(IString* s) override { log.push_back(s ? "+" + s->ToUtf8(0, -1) : "+*"); }
    void OnRemoved(IString* s) override { log.push_back(s ? "-" + s->ToUtf8(0, -1) : "-*"); }
    std::vector<std::string> log;
};

std::vector<int> Values(const IList<int>& list)
{
    return std::vector<int>(list.GetData().begin(), list.GetData().end());
}

std::vector<std::string> Texts(const IList<IString>& list)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.Size(); ++i)
        out.push_back(list.At(i) ? list.At(i)->ToUtf8(0, -1) : "(null)");
    return out;
}

tev::String S(const char16_t* text)
{
    return tev::String(text);
}

TEST_F(ListTest, IndexRuleTable)
{
    struct Case
    {
        const char* what;
        int32_t index;
        bool insertNew; // InsertNew (else Insert of 9)
        int32_t result;
        std::vector<int> after;
    };
    const Case cases[] = {
        {"insert at count appends", 3, false, 0, {1, 2, 3, 9}},
        {"insert at 0 goes first", 0, false, 0, {9, 1, 2, 3}},
        {"insert past count", 4, false, -12, {1, 2, 3}},
        {"insert at -1", -1, false, -12, {1, 2, 3}},
        {"insert-new at -5 appends", -5, true, 0, {1, 2, 3, 0}},
        {"insert-new past count appends", 6, true, 0, {1, 2, 3, 0}},
        {"insert-new at 0", 0, true, 0, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        IntObserver observer; // outlives the list, which tells it of its end
        IntList list;
        for (int v : {1, 2, 3})
            list.Append(v);
        list.SetObserver(&observer);
        if (c.insertNew) {
            int* p = list.InsertNew(c.index);
            ASSERT_NE(p, nullptr) << c.what;
            EXPECT_EQ(p, list.At(c.index == 0 ? 0 : list.Size() - 1)) << c.what;
        } else {
            EXPECT_EQ(list.Insert(9, c.index), c.result) << c.what;
        }
        EXPECT_EQ(Values(list), c.after) << c.what;
        EXPECT_EQ(observer.log.size(), c.result == 0 ? 1u : 0u) << c.what;
    }
}

TEST_F(ListTest, ReadsOutOfRange)
{
    IntList list;
    int out = 42;
    EXPECT_EQ(list.Get(out, 0), -12);
    EXPECT_EQ(list.At(0), nullptr);
    list.Append(5);
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(list.Get(out, index), -12);
        EXPECT_EQ(out, 42);
        EXPECT_EQ(static_cast<const IntList&>(list).At(index), nullptr);
        EXPECT_EQ(list.RemoveAt(index), -12);
    }
    EXPECT_EQ(list.Get(out, 0), 0);
    EXPECT_EQ(out, 5);
}

TEST_F(ListTest, ValueListNotificationOrder)
{
    struct Case
    {
        const char* what;
        std::vector<int> before;
        std::vector<int> source;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"two onto one", {7}, {1, 2}, {"-*", "+1", "+2", "+*"}},
        {"empty onto three", {1, 2, 3}, {}, {"-*"}},
        {"empty onto empty", {}, {}, {}},
        {"three onto empty", {}, {4, 5, 6}, {"+4", "+5", "+6", "+*"}},
    };
    for (const Case& c : cases) {
        IntObserver observer;
        IntList list, source;
        for (int v : c.before)
            list.Append(v);
        for (int v : c.source)
            source.Append(v);
        list.SetObserver(&observer);
        EXPECT_EQ(list.Assign(source), 0);
        EXPECT_EQ(Values(list), c.source) << c.what;
        EXPECT_EQ(observer.log, c.heard) << c.what;
    }
    IntObserver observer;
    IntList list;
    list.SetObserver(&observer);
    list.Clear();
    EXPECT_TRUE(observer.log.empty());
    list.Append(1);
    list.Append(2);
    list.RemoveAt(0);
    list.Clear();
    EXPECT_EQ(observer.log, (std::vector<std::string>{"+1", "+2", "-1", "-*"}));
    list.Append(3);
    EXPECT_EQ(list.Assign(list), 0); // from itself: nothing happens
    EXPECT_EQ(Values(list), std::vector<int>{3});
}

TEST_F(ListTest, RecordsDefaultToZero)
{
    CListImpl<tev::ClimbSection> list;
    tev::ClimbSection* s = list.AppendNew();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->startDistance, 0);
    EXPECT_EQ(s->slope, 0.0f);
    tev::ClimbSection c{10, 20, 2.5f, 3};
    list.Append(c);
    tev::ClimbSection out;
    EXPECT_EQ(list.Get(out, 1), 0);
    out.grade = 1;
    EXPECT_EQ(list.At(1)->grade, 3); // a copy
}

TEST_F(ListTest, RecordsWithTextsShareTheirStrings)
{
    CListImpl<tev::weather::Parameter> list;
    tev::weather::Parameter* fresh = list.AppendNew();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->m_key.IsDefault()); // the empty string
    EXPECT_EQ(fresh->value, 0.0);

    tev::weather::Parameter p;
    p.m_key = S(u"wind");
    p.value = 3.5;
    IString* key = p.m_key.GetImpl();
    const int32_t count = key->GetRefCount();
    list.Append(p);
    EXPECT_EQ(list.At(1)->m_key.GetImpl(), key); // the copy shares the string object
    EXPECT_EQ(key->GetRefCount(), count + 1);
    tev::weather::Parameter out;
    EXPECT_EQ(list.Get(out, 1), 0);
    EXPECT_EQ(key->GetRefCount(), count + 2);
    out.m_key.Set(u"rain"); // a change through a wrapper makes it private
    EXPECT_EQ(Text(*list.At(1)->m_key.GetImpl()), u"wind");
    EXPECT_EQ(list.RemoveAt(1), 0);
    EXPECT_EQ(key->GetRefCount(), count); // exactly one reference less

    tev::List<tev::vrp::CustomData> data;
    tev::vrp::CustomData item{S(u"k"), S(u"v")};
    EXPECT_EQ(data.Append(item), 0);
    EXPECT_EQ(data[0].value.GetImpl(), item.value.GetImpl());
}

TEST_F(ListTest, ClientWrapperCopyOnWrite)
{
    tev::List<int> a;
    a.Append(1);
    a.Append(2);
    tev::List<int> b(a);
    EXPECT_EQ(b.GetImpl(), a.GetImpl());
    b.Append(3); // b takes a private copy first
    EXPECT_NE(b.GetImpl(), a.GetImpl());
    EXPECT_EQ(a.Size(), 2);
    EXPECT_EQ(b.Size(), 3);
    // Through the shared interface a change reaches every holder.
    tev::List<int> c(a);
    a->Append(4);
    EXPECT_EQ(c.Size(), 3);
    // Reads come straight from the array.
    EXPECT_EQ(c.begin(), a->GetData().data());
    int sum = 0;
    for (int v : c)
        sum += v;
    EXPECT_EQ(sum, 7);
    // Appending to a wrapper of the default list leaves the default empty for everyone.
    tev::List<int> d, e;
    d.Append(5);
    EXPECT_TRUE(e.IsDefault());
    EXPECT_EQ(e.Size(), 0);
}

TEST_F(ListTest, ClientWrapperOfObjectListSharesElementsUntilChanged)
{
    tev::List<tev::String> a;
    a.Append(S(u"x"));
    a.Append(S(u"y"));
    tev::List<tev::String> b(a);
    IString* first = a[0].GetImpl();
    IList<IString>* own = b.Detach(); // a private list whose elements are still shared
    ASSERT_NE(own, a.GetImpl());
    EXPECT_EQ(own->At(0) /* writable: makes element 0 private */ == first, false);
    own->At(0)->Set(u"changed", -1);
    EXPECT_EQ(Text(*a[0].GetImpl()), u"x");
    EXPECT_EQ(Text(*b[0].GetImpl()), u"changed");
    EXPECT_EQ(b[1].GetImpl(), a[1].GetImpl()); // untouched elements stay shared
}

TEST_F(ListTest, ObjectListStoresCopies)
{
    StringListener listener;
    StringList list;
    list.SetListener(&listener);
    tev::String item = S(u"a");
    const int32_t count = item.GetImpl()->GetRefCount();
    EXPECT_EQ(list.Insert(*item.GetImpl(), 0), 0);
    EXPECT_NE(list.At(0), item.GetImpl());
    EXPECT_EQ(item.GetImpl()->GetRefCount(), count);
    EXPECT_EQ(list.At(0)->GetRefCount(), 1);
    EXPECT_EQ(list.Insert(*item.GetImpl(), 2), -12);
    EXPECT_EQ(list.Insert(*item.GetImpl(), -1), -12);
    list.Append(*S(u"b").GetImpl());
    item.Set(u"changed");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b"}));
    IString* fresh = list.InsertNew(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, list.At(1));
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(listener.log, (std::vector<std::string>{"+a", "+b", "+"}));
}

TEST_F(ListTest, ObjectListAssignAndClear)
{
    StringList source;
    for (const char16_t* t : {u"x", u"y", u"z"})
        source.Append(*S(t).GetImpl());
    StringListener listener;
    StringList list;
    list.Append(*S(u"old1").GetImpl());
    list.Append(*S(u"old2").GetImpl());
    list.SetListener(&listener);
    EXPECT_EQ(list.Assign(source), 0);
    // No call for the old elements (unlike a value list's OnRemoved(null)).
    EXPECT_EQ(listener.log, (std::vector<std::string>{"+x", "+y", "+z", "+*"}));
    EXPECT_EQ(list.Assign(list), 0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"x", "y", "z"}));
    listener.log.clear();
    list.Clear();
    EXPECT_EQ(listener.log, std::vector<std::string>{"-*"});

    // Null entries of the source are skipped; the copy constructor tells nobody.
    source.GetData().emplace_back(nullptr, tev::String::AdoptTag());
    StringList copy(source);
    EXPECT_EQ(Texts(copy), (std::vector<std::string>{"x", "y", "z"}));
    // An element that holds no object is never read through.
    CString out;
    EXPECT_EQ(source.Get(out, 3), tev::KNoMemory);
    EXPECT_EQ(source.At(3), nullptr);
}

TEST_F(ListTest, ObjectListWritableAtAndRemoveAt)
{
    StringListener listener;
    StringList list;
    list.Append(*S(u"a").GetImpl());
    list.Append(*S(u"b").GetImpl());
    list.Append(*S(u"c").GetImpl());
    tev::String client(list.GetData()[1]); // a client shares element 1
    IString* shared = client.GetImpl();
    IString* mine = list.At(1);
    EXPECT_NE(mine, shared);
    EXPECT_EQ(list.At(1), mine); // private now: the same copy again
    mine->Set(u"B", -1);
    EXPECT_EQ(Text(*shared), u"b");

    list.SetListener(&listener);
    tev::String keep(list.GetData()[0]);
    EXPECT_EQ(list.RemoveAt(0), 0);
    EXPECT_EQ(listener.log, std::vector<std::string>{"-a"});
    EXPECT_EQ(Text(*keep.GetImpl()), u"a"); // the client's object lives on
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"B", "c"}));
    EXPECT_EQ(list.RemoveAt(-1), -12);
    EXPECT_EQ(list.RemoveAt(2), -12);
    EXPECT_EQ(listener.log.size(), 1u);
}

TEST_F(ListTest, FailedFactoryStoresNothing)
{
    StringListener listener;
    StringList list;
    list.SetListener(&listener);
    tev::String item = S(u"a");
    m_sdk->Fail("CreateString", tev::KNoMemory);
    EXPECT_EQ(list.Append(*item.GetImpl()), tev::KNoMemory);
    EXPECT_EQ(list.Insert(*item.GetImpl(), 0), tev::KNoMemory);
    EXPECT_EQ(list.InsertNew(0), nullptr);
    EXPECT_EQ(list.Size(), 0);
    EXPECT_TRUE(listener.log.empty());

    m_sdk->Heal();
    StringList source;
    source.Append(*item.GetImpl());
    source.Append(*item.GetImpl());
    m_sdk->Fail("CreateString", tev::KNoMemory);
    EXPECT_EQ(list.Assign(source), tev::KNoMemory); // the first failure
    EXPECT_EQ(list.Size(), 0);
}

TEST_F(ListTest, ListsOfLists)
{
    CObjListImpl<IList<int>, CListImpl<int>, tev::List<int>> lists;
    IList<int>* inner = lists.InsertNew(-1);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Size(), 0);
    tev::List<int> mine;
    for (int v : {1, 2, 3})
        mine.Append(v);
    EXPECT_EQ(lists.Insert(*mine.GetImpl(), 0), 0);
    EXPECT_EQ(Values(*lists.At(0)), (std::vector<int>{1, 2, 3}));
    lists.At(0)->Append(4);
    EXPECT_EQ(mine.Size(), 3);
}

} // namespace
