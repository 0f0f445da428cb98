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

struct GraphLink
{
    uint64 id = 0;
    uint64 start = 0, end = 0; // packed points
    uint32 length = 0;
    bool oneway = false;
};

std::vector<long long> Numbers(const std::string& line, const std::string& key, size_t count)
{
    std::vector<long long> out;
    size_t at = line.find("\"" + key + "\":");
    if (at == std::string::npos)
        return out;
    at += key.size() + 3;
    while (out.size() < count && at < line.size()) {
        const size_t first = line.find_first_of("-0123456789", at);
        if (first == std::string::npos)
            break;
        size_t used = 0;
        out.push_back(std::stoll(line.substr(first), &used));
        at = first + used;
    }
    return out;
}

uint64 Pack(long long x, long long y)
{
    return uint64(uint32(int32(x))) | uint64(uint32(int32(y))) << 32;
}

std::vector<GraphLink> ReadGraph(const std::string& path)
{
    std::vector<GraphLink> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const auto tile = Numbers(line, "tile", 1), offset = Numbers(line, "offset", 1);
        const auto start = Numbers(line, "start", 2), end = Numbers(line, "end", 2);
        const auto length = Numbers(line, "length", 1), oneway = Numbers(line, "oneway", 1);
        if (tile.empty() || offset.empty() || start.size() != 2 || end.size() != 2 ||
            length.empty() || oneway.empty())
            continue;
        GraphLink g;
        g.id = uint64(tile[0]) << 32 | uint64(offset[0]);
        g.start = Pack(start[0], start[1]);
        g.end = Pack(end[0], end[1]);
        g.length = uint32(length[0]);
        g.oneway = oneway[0] != 0;
        out.push_back(g);
    }
    return out;
}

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
            leaving.emplace(g.start, Step{&g, false});
            if (!g.oneway)
                leaving.emplace(g.end, Step{&g, true});
        }
        for (uint32 walk = 0; walk < 100; ++walk) {
            const GraphLink& first = graph[random() % graph.size()];
            std::vector<Step> path{Step{&first, false}};
            const uint32 wanted = 2 + random() % 6;
            while (path.size() < wanted) {
                const Step& last = path.back();
                const uint64 node = last.reversed ? last.link->start : last.link->end;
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
                link->m_nLinkId = int64(s.link->id);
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
