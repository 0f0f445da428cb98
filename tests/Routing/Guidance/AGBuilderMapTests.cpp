// The abstract-geometry builder and the suppression pass run over routes walked on the map
// queries' OpenStreetMap fixtures: seeded walks of adjacent links (both directions of two-way
// roads) from a waypoint on the first link to one on the last. Every route builds, and every
// manoeuvre kept after the suppression pass has a route item with its clocks.

#include "../RouteMapSupport.h"

#include "Routing/Guidance/AGManoeuvreFilter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace zp;

namespace {

#if TARVUNE_HAVE_OSM

using routetest::GraphLink;
using routetest::PackPoint;
using routetest::ReadGraph;

struct Step
{
    const GraphLink* link;
    bool reversed;
};

class AGBuilderMapTest : public routetest::MapRootTest
{
};

TEST_F(AGBuilderMapTest, SeededWalksBuildAndKeepPlacedManoeuvres)
{
    const char* fixtures[][2] = {{"oakland12-byte", "WM_7_271.map"},
                                 {"munich12-bit", "WM_7_409.map"}};
    std::mt19937 random(38);
    uint32 routes = 0, kept = 0, junctions = 0;
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        const std::string dir = std::string(TARVUNE_QUERY_FIXTURES) + "/" + f[0];
        InstallFixtureFrom(dir, f[1], f[1]);
        ASSERT_TRUE(OpenToolsFrom(dir, f[1]));
        const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
        ASSERT_FALSE(graph.empty());
        std::multimap<uint64, Step> leaving; // node -> links that leave it
        for (const GraphLink& g : graph) {
            leaving.emplace(PackPoint(g.start), Step{&g, false});
            if (!g.oneway)
                leaving.emplace(PackPoint(g.end), Step{&g, true});
        }
        for (uint32 walk = 0; walk < 100; ++walk) {
            const GraphLink& first = graph[random() % graph.size()];
            std::vector<Step> path{Step{&first, false}};
            const uint32 wanted = 2 + random() % 6;
            while (path.size() < wanted) {
                const Step& last = path.back();
                const uint64 node = PackPoint(last.reversed ? last.link->start : last.link->end);
                std::vector<Step> options;
                const auto range = leaving.equal_range(node);
                for (auto it = range.first; it != range.second; ++it)
                    if (it->second.link != last.link)
                        options.push_back(it->second);
                if (options.empty())
                    break;
                path.push_back(options[random() % options.size()]);
            }
            SCOPED_TRACE(testing::Message() << "walk " << walk << ", " << path.size() << " links");

            CBaseRoute route(0, 0);
            for (const Step& s : path) {
                CRCLink* link = new CRCLink;
                link->m_nLinkId = int64(s.link->Id());
                link->m_ucDirection = s.reversed ? 1 : 0;
                link->m_uiLength = s.link->length;
                route.GetLinkDeque()->push_back(link);
            }
            route.GetLinkDeque()->front()->m_usWaypointIndex = 0;
            route.GetLinkDeque()->back()->m_usWaypointIndex = 1;

            CRoutePreferencesData preferences;
            CAGBuilder builder(tools.get(), &route, preferences, nullptr);
            ASSERT_TRUE(builder.Run());
            for (const CRCLink* link : *route.GetLinkDeque())
                junctions += link->HasAbstractGeometry() ? 1 : 0;
            CAGManoeuvreFilter filter(route, builder, &builder, 0, 0, nullptr);
            ASSERT_TRUE(filter.Run());
            for (const CRCLink* link : *route.GetLinkDeque()) {
                if (!link->HasAbstractGeometry())
                    continue;
                for (const IRCLinkAttachment* attachment : *link->GetAttachments()) {
                    const CRDAbstractGeometry& g = *static_cast<const CRDAbstractGeometry*>(attachment);
                    const CRDAbstractGeometryItem* item = g.GetRouteItem();
                    ASSERT_NE(item, nullptr);
                    if (g.GetType() == IRDAbstractGeometry::AGT_Intersection) {
                        ++kept;
                        EXPECT_EQ(item->GetStartClock(false), 6);
                        EXPECT_GE(item->GetEndClock(false), 1);
                        EXPECT_LE(item->GetEndClock(false), 12);
                        CAGAnalyzeData data;
                        EXPECT_TRUE(const_cast<CRDAbstractGeometry&>(g).AnalyzeAG(data, 0));
                    } else {
                        EXPECT_TRUE(item->GetStartClock(false) != 255 ||
                                    item->GetEndClock(false) != 255);
                    }
                }
            }
            ++routes;
        }
    }
    EXPECT_EQ(routes, 200u);
    EXPECT_GT(junctions, 0u);
    EXPECT_GT(kept, 0u);
}

#endif

} // namespace
