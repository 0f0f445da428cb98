// The path search's open lists and settled-edge table: heap order and ties, the chunked table's
// growth, look-ups across chunks, its limits and restarts, and the entries' direction records.

#include "PlatformFixture.h"

#include "Routing/Dijkstra/RoutingOpenList.h"
#include "Routing/Dijkstra/RutHashTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace zp;

namespace {

using SearchTablesTest = zptest::PlatformTest;

TEST_F(SearchTablesTest, OpenListOrderAndTies)
{
    COpenList list;
    // Equal keys pushed A, B, C pop as A, C, B: C moves to the root and does not sink below B.
    for (uint32 id : {1u, 2u, 3u}) {
        TOpenEdge* e = list.Push(7);
        ASSERT_NE(e, nullptr);
        e->m_uiLink = id;
    }
    EXPECT_EQ(list.PopTop().m_uiLink, 1u);
    EXPECT_EQ(list.PopTop().m_uiLink, 3u);
    EXPECT_EQ(list.PopTop().m_uiLink, 2u);
    EXPECT_EQ(list.Size(), 0u);
    // A new smallest key rests at the root; the returned slot is where it rests.
    list.Push(5)->m_uiLink = 50;
    TOpenEdge* top = list.Push(1);
    EXPECT_EQ(top, &list.Top());
    EXPECT_EQ(top->m_uiTile, TSetlEdge::kFreeLink);
    EXPECT_EQ(top->m_uiLink, TSetlEdge::kFreeLink);
    EXPECT_EQ(top->m_pParent, nullptr);
    top->m_uiLink = 10;
    EXPECT_EQ(list.PopTop().m_uiLink, 10u);
    EXPECT_EQ(list.PopTop().m_uiLink, 50u);
    EXPECT_TRUE(list.Empty());

    // Random keys pop in ascending order.
    std::mt19937 random(33);
    std::vector<int32> keys;
    for (int i = 0; i < 5000; ++i) {
        keys.push_back(static_cast<int32>(random() % 100000));
        list.Push(keys.back())->m_uiCost = static_cast<uint32>(keys.back());
    }
    std::sort(keys.begin(), keys.end());
    for (int32 k : keys) {
        const TOpenEdge e = list.PopTop();
        ASSERT_EQ(e.m_iKey, k);
        ASSERT_EQ(e.m_uiCost, static_cast<uint32>(k));
    }
    list.Push(3);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_FALSE(list.AllocFailed());
}

TEST_F(SearchTablesTest, TableGrowsByChunksAndKeepsEntries)
{
    CRutHashTable table;
    ASSERT_TRUE(table.Restart(100));
    EXPECT_EQ(table.GetChunksInUse(), 1u);
    EXPECT_EQ(table.GetChunk(0).m_uiSlots, 71u); // 50 / 0.7 = 71.4, truncated: a prime
    std::vector<std::pair<uint32, uint32>> keys;
    std::vector<TSetlEdge*> entries;
    // 190 entries fit (100 x (0.5 + 0.2 + 0.3 + 0.4 + 0.5)); the chunks come one by one.
    for (uint32 i = 0; i < 190; ++i) {
        const uint32 tile = 0x90000000u + i % 7, link = (i * 7919u) | (i % 2 ? 0x80000000u : 0);
        bool found = true;
        TSetlEdge* e = table.FindOrInsert(tile, link, found);
        ASSERT_NE(e, nullptr) << i;
        EXPECT_FALSE(found);
        EXPECT_EQ(e->m_uiCostFlags, 0u); // no direction yet
        keys.emplace_back(tile, link);
        entries.push_back(e);
        if (i == 49) {
            EXPECT_EQ(table.GetChunksInUse(), 1u);
        }
        if (i == 50) {
            EXPECT_EQ(table.GetChunksInUse(), 2u);
        }
    }
    EXPECT_EQ(table.GetChunksInUse(), 5u);
    // Every key is found where it was inserted, in exactly one chunk.
    for (size_t i = 0; i < keys.size(); ++i) {
        bool found = false;
        EXPECT_EQ(table.Find(keys[i].first, keys[i].second), entries[i]);
        int chunks = 0;
        for (uint32 k = 0; k < table.GetChunksInUse(); ++k) {
            const TSetlEdge* e = table.GetChunk(k).Probe(keys[i].first, keys[i].second);
            chunks += e && e->m_uiLink != TSetlEdge::kFreeLink;
        }
        EXPECT_EQ(chunks, 1);
        (void)found;
    }
    // Full: no further entry, but look-ups still answer.
    bool found = true;
    EXPECT_EQ(table.FindOrInsert(1, 2, found), nullptr);
    EXPECT_EQ(table.FindOrInsert(keys[0].first, keys[0].second, found), nullptr);
    EXPECT_EQ(table.Find(keys[0].first, keys[0].second), entries[0]);
    EXPECT_EQ(table.Find(1, 2), nullptr);
    EXPECT_FALSE(table.MoveToNextHT());

    // A restart with the same size reuses chunk 0's array, cleared.
    const TSetlEdge* slots = table.GetChunk(0).m_pSlots;
    ASSERT_TRUE(table.Restart(100));
    EXPECT_EQ(table.GetChunk(0).m_pSlots, slots);
    EXPECT_EQ(table.GetChunksInUse(), 1u);
    for (const auto& k : keys)
        EXPECT_EQ(table.Find(k.first, k.second), nullptr);
    TSetlEdge* again = table.FindOrInsert(keys[3].first, keys[3].second, found);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(found);
    EXPECT_EQ(table.FindOrInsert(keys[3].first, keys[3].second, found), again);
    EXPECT_TRUE(found);
}

TEST_F(SearchTablesTest, TinyTablesStillProbe)
{
    // An initial size of 1 gives chunks of capacity 0: each insertion moves on to the next
    // chunk and takes one entry there, until no chunk is left; slot counts stay at least 5 so
    // the probe step exists.
    CRutHashTable table;
    ASSERT_TRUE(table.Restart(1));
    EXPECT_GE(table.GetChunk(0).m_uiSlots, 5u);
    bool found = false;
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_NE(table.FindOrInsert(1, i, found), nullptr) << i;
    EXPECT_EQ(table.FindOrInsert(1, 9, found), nullptr);
    for (uint32 i = 0; i < 4; ++i)
        EXPECT_NE(table.Find(1, i), nullptr);
    CRutHashTable ten;
    ASSERT_TRUE(ten.Restart(10));
    int inserted = 0;
    for (uint32 i = 0; i < 40; ++i)
        inserted += ten.FindOrInsert(2, i, found) != nullptr;
    EXPECT_EQ(inserted, 5 + 2 + 3 + 4 + 5);
}

TEST_F(SearchTablesTest, DirectionRecords)
{
    TSetlEdgeExtPool pool;
    TSetlEdge parent{1, 10, nullptr, 0}, e{1, 0x80000011u, nullptr, 0x38000000u};
    ASSERT_TRUE(parent.SetCostAndParent(true, 100, nullptr, pool));
    ASSERT_TRUE(e.SetCostAndParent(true, 250, &parent, pool));
    EXPECT_EQ(e.GetCost(true), 250u);
    EXPECT_EQ(e.GetParent(true), &parent);
    EXPECT_EQ(e.GetCost(false), TSetlEdge::kNoCost);
    EXPECT_EQ(e.GetParent(false), TSetlEdge::None());
    EXPECT_NE(e.GetParent(false), nullptr);
    EXPECT_EQ(e.GetStepCost(true), 150u);
    EXPECT_EQ(parent.GetStepCost(true), 100u); // an initial edge: less nothing
    EXPECT_EQ(e.m_uiCostFlags & 0xF8000000u, 0x38000000u); // bits 27-31 carried
    EXPECT_EQ(pool.size(), 0u);

    // The reverse direction moves the forward pair into a new extension record.
    ASSERT_TRUE(e.SetCostAndParent(false, 40, nullptr, pool));
    ASSERT_EQ(pool.size(), 1u);
    TSetlEdgeExt* ext = e.GetExtension();
    ASSERT_EQ(ext, &pool[0]);
    EXPECT_EQ(e.m_uiCostFlags, 0x38000000u | TSetlEdge::kExtension);
    EXPECT_EQ(e.GetCost(true), 250u);
    EXPECT_EQ(e.GetParent(true), &parent);
    EXPECT_EQ(e.GetCost(false), 40u);
    EXPECT_EQ(e.GetParent(false), nullptr);
    EXPECT_EQ(ext->m_iOwnCost, 0);
    EXPECT_EQ(ext->m_usRestrictionRef, 0u);
    // Recording the forward direction again only updates the extension.
    ASSERT_TRUE(e.SetCostAndParent(true, 200, nullptr, pool));
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(e.GetCost(true), 200u);
    EXPECT_EQ(e.GetParent(true), nullptr);

    // Costs beyond the impassable one are stored as impassable, never wrapped to 24 bits.
    TSetlEdge big{4, 1, nullptr, 0};
    ASSERT_TRUE(big.SetCostAndParent(true, 0x1000005u, nullptr, pool));
    EXPECT_EQ(big.GetCost(true), TSetlEdge::kImpassable);
    ASSERT_TRUE(big.SetCostAndParent(false, 0xFFFFFFF0u, nullptr, pool));
    EXPECT_EQ(big.GetCost(false), TSetlEdge::kImpassable);
    EXPECT_EQ(big.GetCost(true), TSetlEdge::kImpassable);
    const uint64 pooled = pool.size();

    // The mirror image: reverse inline first, then forward.
    TSetlEdge r{2, 5, nullptr, 0};
    ASSERT_TRUE(r.SetCostAndParent(false, 30, &parent, pool));
    EXPECT_EQ(r.m_uiCostFlags, TSetlEdge::kReverseInline | 30u);
    EXPECT_EQ(r.GetCost(true), TSetlEdge::kNoCost);
    ASSERT_TRUE(r.SetCostAndParent(true, 70, nullptr, pool));
    EXPECT_EQ(r.GetCost(false), 30u);
    EXPECT_EQ(r.GetParent(false), &parent);
    EXPECT_EQ(r.GetCost(true), 70u);
    // Extension records keep their addresses while the pool grows.
    EXPECT_EQ(pool.size(), pooled + 1);
    for (uint32 i = 0; i < 100; ++i) {
        TSetlEdge x{3, i, nullptr, 0};
        ASSERT_TRUE(x.SetCostAndParent(true, 1, nullptr, pool));
        ASSERT_TRUE(x.SetCostAndParent(false, 2, nullptr, pool));
    }
    EXPECT_EQ(e.GetExtension(), &pool[0]);
    EXPECT_EQ(e.GetCost(true), 200u);
}

} // namespace
