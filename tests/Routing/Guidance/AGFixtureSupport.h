#pragma once

// The hand-made junction maps of the abstract-geometry tests (written by the map writer from the
// OpenStreetMap files in fixtures/): the writer's graph of each map, and routes along OSM nodes
// built into abstract geometries and run through the suppression pass.

#include "../RouteMapSupport.h"

#include "Routing/Guidance/AGManoeuvreFilter.h"
#include "Routing/Module/RouteWaypoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace agtest {

using namespace zp;

struct GraphLink
{
    uint64 id = 0;
    std::string from, to; // OSM node ids of the first and last point
    uint32 length = 0;
};

inline std::vector<GraphLink> ReadGraph(const std::string& path)
{
    std::vector<GraphLink> out;
    std::ifstream in(path);
    std::string line;
    auto number = [&](const std::string& key) {
        const size_t at = line.find("\"" + key + "\": ");
        return at == std::string::npos ? -1LL : std::stoll(line.substr(at + key.size() + 4));
    };
    while (std::getline(in, line)) {
        GraphLink g;
        g.id = uint64(number("tile")) << 32 | uint64(number("offset"));
        g.length = uint32(number("length"));
        const size_t at = line.find("\"nodes\": [\"");
        if (at == std::string::npos)
            continue;
        const size_t a0 = at + 11, a1 = line.find('"', a0);
        const size_t b0 = line.find('"', a1 + 1) + 1, b1 = line.find('"', b0);
        g.from = line.substr(a0, a1 - a0);
        g.to = line.substr(b0, b1 - b0);
        out.push_back(g);
    }
    return out;
}

inline uint64 LinkBetween(const std::vector<GraphLink>& graph, const char* a, const char* b)
{
    for (const GraphLink& g : graph)
        if ((g.from == a && g.to == b) || (g.from == b && g.to == a))
            return g.id;
    return 0;
}

// A fixture map opened as the test's map tools: the map of the shape <name> of
// fixtures/junction_shapes.py.
class AGFixtureTest : public routetest::MapRootTest
{
protected:
    void TearDown() override
    {
        route.reset(); // before the platform (and its memory manager) goes
        routetest::MapRootTest::TearDown();
    }

    void OpenFixture(const char* name, size_t links)
    {
        const std::string dir = std::string(TARVUNE_GUIDANCE_FIXTURES) + "/" + name + "-byte";
        InstallFixtureFrom(dir, "WM_7_271.map", "WM_7_271.map");
        ASSERT_TRUE(OpenToolsFrom(dir, "WM_7_271.map"));
        graph = ReadGraph(dir + "/graph.jsonl");
        ASSERT_EQ(graph.size(), links);
    }

    // A route along OSM nodes (the links between consecutive ones), waypoints on the first and
    // last link; builds the geometries and runs the suppression pass. With no evaluator the
    // builder makes its own for preferences (car and fastest unless given).
    void Build(const std::vector<std::string>& nodes, uint32 mode = 0,
               IAGAccessEvaluator* evaluator = nullptr, IRouteWaypointData* waypoints = nullptr)
    {
        route.reset(new CBaseRoute(0, 0));
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            const auto it = std::find_if(graph.begin(), graph.end(), [&](const GraphLink& g) {
                return (g.from == nodes[i] && g.to == nodes[i + 1]) ||
                       (g.to == nodes[i] && g.from == nodes[i + 1]);
            });
            ASSERT_NE(it, graph.end()) << nodes[i] << "-" << nodes[i + 1];
            CRCLink* link = new CRCLink;
            link->m_nLinkId = int64(it->id);
            link->m_ucDirection = it->from == nodes[i] ? 0 : 1;
            link->m_uiLength = it->length;
            route->GetLinkDeque()->push_back(link);
        }
        route->GetLinkDeque()->front()->m_usWaypointIndex = 0;
        route->GetLinkDeque()->back()->m_usWaypointIndex = 1;
        CRoutePreferencesModule preferences(nullptr);
        preferences.SetTransportMode(int32(mode));
        preferences.SetTargetTime(targetTime);
        CAGBuilder builder(tools.get(), route.get(), preferences.GetData(), evaluator, nullptr,
                           waypoints);
        ASSERT_TRUE(builder.Run());
        CAGManoeuvreFilter filter(*route, builder, &builder, mode, 0, nullptr);
        ASSERT_TRUE(filter.Run());
    }

    // The junction geometry of link i (the last one, when it is no waypoint geometry).
    const CRDAbstractGeometry* Junction(size_t i) const
    {
        const CRCLink& link = *(*route->GetLinkDeque())[i];
        if (!link.HasAbstractGeometry())
            return nullptr;
        const auto* g = static_cast<const CRDAbstractGeometry*>(link.GetAttachments()->back());
        return g->GetType() == IRDAbstractGeometry::AGT_Intersection ? g : nullptr;
    }

    std::vector<GraphLink> graph;
    std::unique_ptr<CBaseRoute> route;
    uint32 targetTime = 0; // the request's time (seconds since 1970), 0 now
};

} // namespace agtest
