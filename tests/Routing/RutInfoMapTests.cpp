// Link records read from the map writer's evaluator grid (one-ways, a ferry, a motorway, a toll
// road, an unpaved and a destination-only street, elevation samples, a turn restriction inside
// a tile and one across a tile border) against the writer's own graph, in both encodings; and
// the evaluators' answers on those records.

#include "LinkEvalSupport.h"
#include "RouteMapSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace zp;
using namespace evaltest;

namespace {

struct GraphLink
{
    uint32 tile = 0, offset = 0;
    WgsPoint start, end;
    uint32 length = 0;
    int32 oneway = 0, roadClass = 0, speed = 0, surface = -1, drawType = 0, flags = 0;
    int32 restrictionKind = 0;
    std::vector<std::pair<uint32, uint32>> restrictions; // tile, offset
};

using routetest::GraphNumbers;

std::vector<GraphLink> ReadGraph(const std::string& path)
{
    std::vector<GraphLink> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        GraphLink g;
        auto one = [&](const char* key) { return GraphNumbers(line, key, 1).at(0); };
        g.tile = static_cast<uint32>(one("tile"));
        g.offset = static_cast<uint32>(one("offset"));
        const auto s = GraphNumbers(line, "start", 2), e = GraphNumbers(line, "end", 2);
        g.start = WgsPoint{static_cast<int32>(s.at(0)), static_cast<int32>(s.at(1))};
        g.end = WgsPoint{static_cast<int32>(e.at(0)), static_cast<int32>(e.at(1))};
        g.length = static_cast<uint32>(one("length"));
        g.oneway = static_cast<int32>(one("oneway"));
        g.roadClass = static_cast<int32>(one("class"));
        g.speed = static_cast<int32>(one("speed"));
        g.surface = static_cast<int32>(one("surface"));
        g.drawType = static_cast<int32>(one("draw_type"));
        g.flags = static_cast<int32>(one("flags"));
        g.restrictionKind = static_cast<int32>(one("restriction_kind"));
        const size_t at = line.find("\"restrictions\": [");
        const size_t stop = line.find("]]", at);
        if (at != std::string::npos && stop != std::string::npos) {
            const auto v = GraphNumbers(line.substr(at, stop - at + 2), "restrictions", 64);
            for (size_t i = 0; i + 1 < v.size(); i += 2)
                g.restrictions.emplace_back(static_cast<uint32>(v[i]), static_cast<uint32>(v[i + 1]));
        }
        out.push_back(g);
    }
    return out;
}

class RutInfoMapTest : public routetest::MapRootTest
{
};

TEST_F(RutInfoMapTest, RecordsMatchTheWritersGraph)
{
    const char* fixtures[][2] = {{"evalgrid-byte", "WM_7_271.map"}, {"evalgrid-bit", "WM_7_409.map"}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/" + f[0];
        InstallFixtureFrom(dir, f[1], f[1]);
        ASSERT_TRUE(OpenToolsFrom(dir, f[1]));
        const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
        ASSERT_GE(graph.size(), 40u);
        const bool terrain = std::string(f[0]) == "evalgrid-bit";
        std::map<std::pair<uint32, uint32>, const GraphLink*> byKey;
        for (const GraphLink& g : graph)
            byKey[{g.tile, g.offset}] = &g;
        CRutInfoReader reader;
        int ferries = 0, motorways = 0, tolls = 0, unpaved = 0, destinations = 0, turns = 0,
            acrossTiles = 0;
        for (const GraphLink& g : graph) {
            SCOPED_TRACE(std::to_string(g.tile) + ":" + std::to_string(g.offset));
            ASSERT_TRUE(reader.Read(*tools, (uint64(g.tile) << 32) | g.offset));
            const TRutInfo& r = reader.Get();
            EXPECT_TRUE(r.IsUsable());
            EXPECT_EQ(r.GetLinkIndex(), g.offset);
            EXPECT_EQ(r.GetAddressedIndex(), g.offset);
            EXPECT_EQ(r.GetTileId(), g.tile);
            EXPECT_EQ(r.GetNodeA(), g.start);
            EXPECT_EQ(r.GetNodeB(), g.end);
            EXPECT_EQ(r.GetLength(), g.length);
            EXPECT_EQ(r.GetSpeed(true), g.speed);
            EXPECT_EQ(r.GetSpeed(false), g.speed);
            EXPECT_EQ(r.GetRoadClass(), g.roadClass);
            EXPECT_EQ(r.GetDrawType(), g.drawType);
            // Only the bit profile carries terrain (surface class and elevation samples).
            EXPECT_EQ(r.GetSpeedClass(), terrain ? g.surface : -1);
            if (terrain)
                EXPECT_GE(r.GetElevationCount(), 2u);
            else
                EXPECT_EQ(r.GetElevationCount(), 0u);
            const uint32 flags = r.GetFlags();
            EXPECT_EQ(static_cast<int32>(flags & 3), g.oneway);
            EXPECT_EQ((flags & kLRF_TOLLWAY) != 0, (g.flags & 0x1000) != 0);
            EXPECT_EQ((flags & kLRF_AUTOMOBILES_DESTINATION) != 0, (g.flags & 0x400) != 0);
            EXPECT_EQ((flags & kLRF_FERRY) != 0, g.drawType == 25);
            EXPECT_EQ((flags & kLRF_MOTORWAY) != 0, g.drawType == 0 || g.drawType == 8);
            EXPECT_EQ((flags & kLRF_UNPAVED) != 0, g.surface >= 3 || g.drawType == 24);
            EXPECT_EQ((flags & kLRF_HAS_CDMS) != 0, !g.restrictions.empty());
            ferries += (flags & kLRF_FERRY) != 0;
            motorways += (flags & kLRF_MOTORWAY) != 0;
            tolls += (flags & kLRF_TOLLWAY) != 0;
            unpaved += (flags & kLRF_UNPAVED) != 0;
            destinations += (flags & kLRF_AUTOMOBILES_DESTINATION) != 0;
            ASSERT_EQ(r.GetCdmCount(), g.restrictions.size());
            for (uint32 i = 0; i < r.GetCdmCount(); ++i) {
                const TCdmRecord& c = r.GetCdm(i);
                EXPECT_EQ(c.dwTileId, g.restrictions[i].first);
                EXPECT_EQ(static_cast<uint32>(c.dwValue), g.restrictions[i].second);
                EXPECT_EQ(c.wKind, g.restrictionKind);
                ++turns;
                acrossTiles += c.dwTileId != g.tile;
            }
            // The connections' road classes, where the record carries them.
            const uint32 n = r.nbStartConnections + r.nbEndConnections;
            for (uint32 k = 0; k < n; ++k) {
                uint8 cls = 0;
                if (!r.GetConnectionRoadClass(k, cls))
                    continue;
                const auto it = byKey.find({r.aConnections[k].dwTileId, r.aConnections[k].dwRef});
                ASSERT_NE(it, byKey.end());
                EXPECT_EQ(cls, it->second->roadClass);
            }
        }
        EXPECT_GT(ferries, 0);
        EXPECT_GT(motorways, 0);
        EXPECT_GT(tolls, 0);
        EXPECT_GT(unpaved, 0);
        EXPECT_GT(destinations, 0);
        EXPECT_EQ(turns, 2);
        EXPECT_EQ(acrossTiles, 1);
        CloseTools();
    }
}

TEST_F(RutInfoMapTest, EvaluatorsOnTheGrid)
{
    const std::string dir = std::string(TARVUNE_EVAL_FIXTURES) + "/evalgrid-bit";
    InstallFixtureFrom(dir, "WM_7_409.map", "WM_7_409.map");
    ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_409.map"));
    const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
    CDefRoutingParams params;
    Request r;
    r.avoidTolls = r.avoidUnpaved = r.avoidFerries = true;
    TestPrefs prefs = MakePrefs(&params, r);
    shared_ptr<CRoutingCDMEval> cdm = CreateCDMEval(prefs, 1, 1000);
    shared_ptr<CRoutingLinkEval> car = CreateLinkEvaluator(nullptr, nullptr, prefs, tools.get(),
                                                           nullptr, nullptr, cdm.get(), false, false);
    ASSERT_TRUE(car);
    CRutInfoReader reader;
    FakeListener listener;
    int matched = 0;
    for (const GraphLink& g : graph) {
        ASSERT_TRUE(reader.Read(*tools, (uint64(g.tile) << 32) | g.offset));
        const TRutInfo& link = reader.Get();
        EXPECT_EQ(car->GetLinkCost(link, true, 1, listener), Time16(g.length, g.speed));
        bool noAccess = false, destination = false, avoided = false;
        car->GetLinkRestrictions(link, noAccess, destination, avoided);
        EXPECT_FALSE(noAccess);
        EXPECT_EQ(destination, (g.flags & 0x400) != 0);
        EXPECT_EQ(avoided, (g.flags & 0x1000) != 0 || g.drawType == 25 || g.surface >= 3);
        EXPECT_EQ(car->IsOneWayBlocked(true, link, false), g.oneway == 1);
        // Each turn restriction forbids entering its to-link from this link, across tile
        // borders too.
        for (const auto& to : g.restrictions) {
            const TCdmRecord& c = link.GetCdm(0);
            const uint64 key = (uint64(to.first) << 32) | to.second;
            EXPECT_TRUE(cdm->MatchesManoeuvre(c, key, true, nullptr, nullptr, 0, false));
            EXPECT_TRUE(cdm->MatchesManoeuvre(c, key, false, nullptr, nullptr, 0, false));
            EXPECT_TRUE(cdm->AppliesTo(c));
            ++matched;
        }
    }
    EXPECT_EQ(matched, 2);
}

} // namespace
