// map and set: randomised comparison with std::map/std::set, red-black rules, failure flag.

#include "StlTestSupport.h"

#include "Platform/STL/stl_map.h"

#include <map>
#include <random>
#include <set>
#include <string>

namespace {

using zptest::FailAllocScope;
using zptest::PlatformTest;
using MapTest = PlatformTest;

template <class Ours, class Ref> void ExpectSameMap(const Ours& ours, const Ref& ref)
{
    ASSERT_EQ(ours.size(), ref.size());
    auto it = ref.begin();
    for (auto o = ours.begin(); o != ours.end(); ++o, ++it) {
        ASSERT_EQ(o->first, it->first);
        ASSERT_EQ(o->second, it->second);
    }
}

TEST_F(MapTest, RandomOperationsMatchStdMapStepByStep)
{
    std::mt19937 rng(5);
    zp::map<int, int> ours;
    std::map<int, int> ref;
    for (int step = 0; step < 20000; ++step) {
        int key = int(rng() % 2000);
        int op = int(rng() % 6);
        if (op <= 1) {
            auto r = ours.insert(key, step);
            auto e = ref.insert({key, step});
            ASSERT_FALSE(r.first.is_null());
            ASSERT_EQ(r.second, e.second);
            ASSERT_EQ(r.first->second, e.first->second);
        } else if (op == 2) {
            auto hint = ours.lower_bound(key);
            auto it = ours.insert(hint, zp::map<int, int>::value_type(key, step));
            ref.insert({key, step});
            ASSERT_EQ(it->first, key);
        } else if (op == 3) {
            ASSERT_EQ(ours.erase(key), ref.erase(key));
        } else if (op == 4) {
            auto f = ours.find(key);
            auto r = ref.find(key);
            ASSERT_EQ(f == ours.end(), r == ref.end());
            auto lb = ours.lower_bound(key);
            auto rlb = ref.lower_bound(key);
            ASSERT_EQ(lb == ours.end(), rlb == ref.end());
            if (rlb != ref.end()) {
                ASSERT_EQ(lb->first, rlb->first);
            }
        } else {
            auto f = ours.find(key);
            if (f != ours.end()) {
                auto next = ours.erase(f);
                auto rnext = ref.erase(ref.find(key));
                ASSERT_EQ(next == ours.end(), rnext == ref.end());
                if (rnext != ref.end()) {
                    ASSERT_EQ(next->first, rnext->first);
                }
            }
        }
        ASSERT_EQ(ours.size(), ref.size());
        if (step % 500 == 0) {
            ASSERT_GT(ours._verify(), -1) << "step " << step;
            ExpectSameMap(ours, ref);
        }
    }
    ExpectSameMap(ours, ref);
    // Walking backwards from the end.
    auto o = ours.end();
    for (auto r = ref.rbegin(); r != ref.rend(); ++r) {
        --o;
        ASSERT_EQ(o->first, r->first);
    }
}

TEST_F(MapTest, SetWithGreaterOrdersDescending)
{
    std::mt19937 rng(9);
    zp::set<int, zp::greater<int>> ours;
    std::set<int, std::greater<int>> ref;
    for (int step = 0; step < 5000; ++step) {
        int key = int(rng() % 500);
        if (rng() % 3) {
            ASSERT_EQ(ours.insert(key).second, ref.insert(key).second);
        } else {
            ASSERT_EQ(ours.erase(key), ref.erase(key));
        }
    }
    ASSERT_GT(ours._verify(), -1);
    auto it = ref.begin();
    for (int k : ours)
        ASSERT_EQ(k, *it++);
    EXPECT_EQ(it, ref.end());
}

TEST_F(MapTest, EraseOfOnlyKeyClearsAndCopiesAreDeep)
{
    zp::map<int, int> m;
    m.insert(1, 10);
    EXPECT_EQ(m.erase(1), 1u);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
    for (int i = 0; i < 100; ++i)
        m.insert(i, i * i);
    zp::map<int, int> copy(m);
    m.clear();
    ASSERT_EQ(copy.size(), 100u);
    EXPECT_EQ(copy.find(9)->second, 81);
    EXPECT_GT(copy._verify(), -1);
    zp::map<int, int> moved(std::move(copy));
    EXPECT_EQ(moved.size(), 100u);
    EXPECT_TRUE(copy.empty());
    EXPECT_EQ(moved.find(99)->second, 99 * 99);
}

TEST_F(MapTest, SwapAndAssignExchangeWholeTrees)
{
    zp::map<int, int> a, b;
    for (int i = 0; i < 50; ++i)
        a.insert(i, i);
    b.insert(100, 1);
    a.swap(b);
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(b.size(), 50u);
    EXPECT_EQ(a.begin()->first, 100);
    EXPECT_GT(b._verify(), -1);
    b.swap(b); // self-swap keeps the tree
    EXPECT_EQ(b.size(), 50u);
    a = b;
    EXPECT_EQ(a.size(), 50u);
    EXPECT_EQ((--a.end())->first, 49);
    zp::map<int, int> c;
    c = std::move(a);
    EXPECT_EQ(c.size(), 50u);
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(a.begin(), a.end());
}

TEST_F(MapTest, FailedNodeAllocationGivesNullPositionAndKeepsTree)
{
    zp::map<int, int> m;
    for (int i = 0; i < 10; ++i)
        m.insert(i, i);
    {
        FailAllocScope fail(0);
        auto r = m.insert(50, 1);
        EXPECT_TRUE(r.first.is_null());
        EXPECT_FALSE(r.second);
        auto existing = m.insert(3, 99); // no allocation for an existing key
        EXPECT_FALSE(existing.second);
        EXPECT_EQ(existing.first->second, 3);
        zp::map<int, int> copy(m);
        EXPECT_TRUE(copy.empty());
        EXPECT_TRUE(copy.alloc_failed());
    }
    EXPECT_TRUE(m.alloc_failed());
    EXPECT_EQ(m.size(), 10u);
    EXPECT_EQ(m.find(50), m.end());
    EXPECT_GT(m._verify(), -1);
}

// emplace and try_emplace build the node from the moved key and value; when nothing is inserted
// (key present, node not allocated) both keep their contents.
TEST_F(MapTest, EmplaceMovesKeyAndValueOnlyWhenInserted)
{
    zp::map<std::string, std::string> m;
    std::string key(40, 'k'), value(40, 'v'); // beyond the short-string buffer
    auto r = m.emplace(std::move(key), std::move(value));
    ASSERT_TRUE(r.second);
    EXPECT_EQ(r.first->first, std::string(40, 'k'));
    EXPECT_EQ(r.first->second, std::string(40, 'v'));
    EXPECT_TRUE(key.empty());
    EXPECT_TRUE(value.empty());

    std::string again(40, 'k'), other("other");
    auto dup = m.emplace(std::move(again), std::move(other));
    EXPECT_FALSE(dup.second);
    EXPECT_EQ(dup.first, r.first);
    EXPECT_EQ(again, std::string(40, 'k'));
    EXPECT_EQ(other, "other");
    EXPECT_EQ(r.first->second, std::string(40, 'v'));

    std::string built("b");
    auto t = m.try_emplace(std::move(built), "in place"); // the value is built from the text
    ASSERT_TRUE(t.second);
    EXPECT_EQ(t.first->second, "in place");
    EXPECT_TRUE(built.empty());
    EXPECT_EQ(m.size(), 2u);
    {
        FailAllocScope fail(0);
        std::string lost(40, 'x'), kept(40, 'y');
        auto f = m.emplace(std::move(lost), std::move(kept));
        EXPECT_TRUE(f.first.is_null());
        EXPECT_FALSE(f.second);
        EXPECT_EQ(lost, std::string(40, 'x'));
        EXPECT_EQ(kept, std::string(40, 'y'));
    }
    EXPECT_TRUE(m.alloc_failed());
    EXPECT_EQ(m.size(), 2u);
    EXPECT_GT(m._verify(), -1);
}

} // namespace
