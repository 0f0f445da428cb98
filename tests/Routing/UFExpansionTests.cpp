// Aggregated-link expansion over the writer's road grid (its one composed link stands for the
// primary column, four links end to end): order and orientation, the previous link's
// connection, verification, and the caching decoder's reserve, hits and failures.

#include "LinkEvalSupport.h"
#include "RouteMapSupport.h"

#include "Routing/Dijkstra/RoutingUFUtil.h"

#include "DBReader/MapDBReader.h"
#include "QTreeTools/QTreeIdOps.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace zp;

namespace {

class UFExpansionTest : public routetest::MapRootTest
{
protected:
    void SetUp() override
    {
        routetest::MapRootTest::SetUp();
        const std::string dir = std::string(TARVUNE_MAP_FIXTURES) + "/roadgrid-bit";
        InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
        ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
        std::ifstream in(dir + "/graph.jsonl");
        std::string line;
        ASSERT_TRUE(std::getline(in, line));
        const uint32 tile = static_cast<uint32>(std::stoul(line.substr(line.find("\"tile\": ") + 8)));
        // The composed link (offset 0) of the UF tile above the grid's tiles.
        qttools::TTileXY xy;
        ASSERT_TRUE(qttools::DecodeTileId(tile, xy));
        const uint32 shift = reader->GetBaseValues()->m_UFLevelShift;
        ufTile = qttools::MakeTileId(xy.column >> shift, xy.row >> shift, xy.level - shift);
    }
    static std::vector<uint64> RecordKeys(const vector<TLinkKey>& v)
    {
        std::vector<uint64> out;
        for (const TLinkKey& k : v)
            out.push_back(TUFExpander::RecordKey(k));
        return out;
    }
    uint32 ufTile = 0;
};

TEST_F(UFExpansionTest, OrderAndOrientation)
{
    TUFExpander x;
    EXPECT_EQ(x.SetInfo(tools.get()), 1);
    EXPECT_EQ(x.GetUFTileLevel(), qttools::GetTileLevel(ufTile));
    const TLinkKey none{0, 0};
    const TLinkKey forward{ufTile, 0x80000000u}, backward{ufTile, 0};
    const vector<TLinkKey>* f = x.Expand(none, forward);
    ASSERT_NE(f, nullptr);
    const std::vector<uint64> keys = RecordKeys(*f);
    ASSERT_EQ(keys.size(), 4u);
    CRutInfoReader r;
    // After the first, a component runs forward exactly when the one before meets it at its
    // start (its first connection group). (Every Expand reuses one vector.)
    auto checkOrientation = [&](const vector<TLinkKey>& list) {
        for (size_t i = 1; i < list.size(); ++i) {
            ASSERT_TRUE(r.Read(*tools, TUFExpander::RecordKey(list[i])));
            const TRutInfo& rec = r.Get();
            int group = -1;
            for (uint32 k = 0; k < uint32(rec.nbStartConnections + rec.nbEndConnections); ++k)
                if (rec.aConnections[k].dwRef == (list[i - 1].uiLinkIndex & 0x7FFFFFFFu) &&
                    rec.aConnections[k].dwTileId == list[i - 1].uiTileId)
                    group = k < rec.nbStartConnections ? 0 : 1;
            ASSERT_GE(group, 0) << i;
            EXPECT_EQ((list[i].uiLinkIndex >> 31) != 0, group == 0) << i;
        }
    };
    checkOrientation(*f);
    // Components are class 0-1 links.
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(r.Read(*tools, keys[i]));
        EXPECT_LE(r.Get().GetRoadClass(), 1u);
    }
    EXPECT_TRUE((*f)[0].uiLinkIndex >> 31); // no previous link: the first runs forward
    // Direction bit clear: the components in reverse stored order.
    const vector<TLinkKey>* b = x.Expand(none, backward);
    ASSERT_NE(b, nullptr);
    std::vector<uint64> reversed = RecordKeys(*b);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(reversed, keys);
    EXPECT_TRUE((*b)[0].uiLinkIndex >> 31);
    checkOrientation(*b);
    // A previous link at the first component's start: the first component runs forward; one
    // that does not touch it fails the expansion.
    ASSERT_TRUE(r.Read(*tools, keys[0]));
    const TRutInfo& first = r.Get();
    ASSERT_GT(first.nbStartConnections + first.nbEndConnections, 0);
    const bool atStart = first.nbStartConnections > 0;
    const DBReader::TLinkConnection c = first.aConnections[atStart ? 0 : first.nbStartConnections];
    const vector<TLinkKey>* joined = x.Expand(TLinkKey{c.dwTileId, c.dwRef}, forward);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(((*joined)[0].uiLinkIndex >> 31) != 0, atStart);
    const uint64 last = keys.back();
    EXPECT_EQ(x.Expand(TLinkKey{static_cast<uint32>(last >> 32), static_cast<uint32>(last)},
                       forward),
              nullptr);
    // Not a composed link at all.
    EXPECT_EQ(x.Expand(none, TLinkKey{ufTile, 0x80000000u | (7u << 2)}), nullptr);

    CRutInfoReader uf;
    ASSERT_TRUE(uf.Read(*tools, static_cast<uint64>(ufTile) << 32));
    EXPECT_TRUE(x.VerifyComponents(uf.Get()));
}

TEST_F(UFExpansionTest, Decoders)
{
    std::unique_ptr<IRoutingUFDecoder> direct(CreateUFDecoder(tools.get(), false));
    ASSERT_TRUE(direct);
    EXPECT_TRUE(direct->Reserve(5));
    EXPECT_TRUE(direct->IsPopulated());
    const TLinkKey none{0, 0}, forward{ufTile, 0x80000000u};
    ASSERT_NE(direct->Decode(none, forward), nullptr);
    EXPECT_EQ(direct->GetHitRatePercent(), 0u);
    EXPECT_EQ(direct->GetMemorySize(), 0u);

    std::unique_ptr<IRoutingUFDecoder> cached(CreateUFDecoder(tools.get(), true));
    auto& cache = static_cast<CRoutingUFCache&>(*cached);
    ASSERT_TRUE(cache.Reserve(10));
    EXPECT_EQ(cache.GetBucketCount(), 101u);
    EXPECT_GE(cache.GetStoreCapacity(), 500u);
    EXPECT_FALSE(cache.IsPopulated());
    EXPECT_EQ(cache.GetHitRatePercent(), 0u);
    const vector<TLinkKey>* first = cache.Decode(none, forward);
    ASSERT_NE(first, nullptr);
    const std::vector<uint64> keys = RecordKeys(*first);
    EXPECT_TRUE(cache.IsPopulated());
    EXPECT_EQ(cache.GetHitRatePercent(), 0u); // a miss only
    // Later requests are served from the cache whatever their previous link.
    for (int i = 0; i < 3; ++i) {
        const vector<TLinkKey>* again = cache.Decode(TLinkKey{1, 2}, forward);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(RecordKeys(*again), keys);
    }
    EXPECT_EQ(cache.GetHitRatePercent(), 75u);
    // A failed expansion leaves no entry behind: asked again, it misses again.
    EXPECT_EQ(cache.Decode(none, TLinkKey{ufTile, 0x80000000u | (7u << 2)}), nullptr);
    EXPECT_EQ(cache.Decode(none, TLinkKey{ufTile, 0x80000000u | (7u << 2)}), nullptr);
    EXPECT_EQ(cache.GetHitRatePercent(), 50u); // 3 hits, 3 misses
    EXPECT_EQ(cache.GetMemorySize(), 8 * cache.GetStoreCapacity() + 16 * 101u);
}

} // namespace
