// The builder's link records read from the map queries' OpenStreetMap fixtures: every link of
// the writer's road graph in both directions (identity, ends, length, one-way, headings), and
// routes of two adjacent links walked over the graph (the neighbours' headings where they meet).

#include "../RouteMapSupport.h"

#include "Routing/Guidance/AGBuilder.h"

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Math/LocalScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace zp;

namespace {

#if TARVUNE_HAVE_OSM

using routetest::GraphLink;
using routetest::PackPoint;
using routetest::ReadGraph;

double Turn(double a, double b)
{
    double d = std::fmod(a - b + 540.0, 360.0) - 180.0;
    return std::fabs(d);
}

class AGLinkAttributeMapTest : public routetest::MapRootTest
{
protected:
    const char* const fixtures[2][2] = {{"oakland12-byte", "WM_7_271.map"},
                                       {"munich12-bit", "WM_7_409.map"}};
};

TEST_F(AGLinkAttributeMapTest, EveryGraphLinkInBothDirections)
{
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        const std::string dir = std::string(TARVUNE_QUERY_FIXTURES) + "/" + f[0];
        InstallFixtureFrom(dir, f[1], f[1]);
        ASSERT_TRUE(OpenToolsFrom(dir, f[1]));
        const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
        ASSERT_FALSE(graph.empty());
        CRoutePreferencesData preferences;
        CAGBuilder builder(tools.get(), nullptr, preferences, nullptr);
        EXPECT_EQ(builder.GetClosedMask(), uint16(DBReader::kLRF_AUTOMOBILES_NO));
        for (const GraphLink& g : graph) {
            SCOPED_TRACE(testing::Message() << g.Id());
            TAGAttributes forward, backward;
            forward.m_uuid = backward.m_uuid = g.Id();
            backward.m_bReversed = true;
            ASSERT_TRUE(builder.GetAGLinkAttribute(forward));
            ASSERT_TRUE(builder.GetAGLinkAttribute(backward));
            EXPECT_EQ(forward.m_startPoint, PackPoint(g.start));
            EXPECT_EQ(forward.m_endPoint, PackPoint(g.end));
            EXPECT_EQ(backward.m_startPoint, PackPoint(g.end));
            EXPECT_EQ(backward.m_endPoint, PackPoint(g.start));
            EXPECT_NEAR(double(forward.m_nLength), double(g.length), 1.0 + g.length * 0.01);
            EXPECT_EQ(forward.m_nClass, backward.m_nClass);
            EXPECT_LT(forward.m_nClass, 30u);
            // The same segment seen from its two ends.
            EXPECT_LT(std::fabs(Turn(forward.m_dStartHeading, backward.m_dEndHeading) - 180.0), 0.5);
            EXPECT_LT(std::fabs(Turn(forward.m_dEndHeading, backward.m_dStartHeading) - 180.0), 0.5);
            for (double h : {forward.m_dStartHeadingExt, forward.m_dEndHeadingExt,
                             forward.m_dStartHeading15, forward.m_dEndHeading50}) {
                EXPECT_GE(h, 0.0);
                EXPECT_LT(h, 360.0);
            }
            // The direction taken from a first point.
            TAGAttributes byPoint;
            byPoint.m_uuid = g.Id();
            const uint64 end = PackPoint(g.end);
            ASSERT_TRUE(builder.GetAGLinkAttribute(byPoint, &end));
            EXPECT_TRUE(byPoint.m_bReversed);
        }
    }
}

TEST_F(AGLinkAttributeMapTest, AdjacentLinksSeeEachOthersHeadings)
{
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        const std::string dir = std::string(TARVUNE_QUERY_FIXTURES) + "/" + f[0];
        InstallFixtureFrom(dir, f[1], f[1]);
        ASSERT_TRUE(OpenToolsFrom(dir, f[1]));
        const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
        std::multimap<uint64, const GraphLink*> byStart;
        for (const GraphLink& g : graph)
            byStart.emplace(PackPoint(g.start), &g);
        CRoutePreferencesData preferences;
        uint32 pairs = 0;
        for (const GraphLink& g : graph) {
            const auto next = byStart.find(PackPoint(g.end));
            if (next == byStart.end() || next->second->Id() == g.Id() || pairs >= 200)
                continue;
            // A route of the two links, both travelled forwards.
            CBaseRoute route(0, 0);
            for (const GraphLink* l : {&g, next->second}) {
                CRCLink* link = new CRCLink;
                link->m_nLinkId = int64(l->Id());
                link->m_uiLength = l->length;
                route.GetLinkDeque()->push_back(link);
            }
            CAGBuilder builder(tools.get(), &route, preferences, nullptr);
            TAGAttributes first, second;
            first.m_nRouteIndex = 0;
            second.m_nRouteIndex = 1;
            ASSERT_TRUE(builder.GetAGLinkAttributeFromLink(first, *(*route.GetLinkDeque())[0]));
            ASSERT_TRUE(builder.GetAGLinkAttributeFromLink(second, *(*route.GetLinkDeque())[1]));
            EXPECT_EQ(first.m_endPoint, second.m_startPoint);
            // Each link's neighbour heading is the other's end heading by the heading rule:
            // never further from the own plain heading than the link turns there.
            TAGAttributes alone = second;
            alone.m_nRouteIndex = -1;
            ASSERT_TRUE(builder.GetAGLinkAttribute(alone));
            EXPECT_EQ(alone.m_dPrevEndHeading, alone.m_dEndHeading);
            EXPECT_EQ(alone.m_dNextStartHeading, alone.m_dStartHeading);
            if (first.m_dNextStartHeading == first.m_dStartHeading) {
                EXPECT_LT(Turn(second.m_dStartHeading, first.m_dStartHeading), 180.0);
            }
            // Entry turn angles of the second link seen from the first are well formed.
            TAGBLinkInfo entry;
            entry.m_attributes = second;
            CAGBuilder::ComputeTurnAngles(first, entry);
            EXPECT_LE(std::fabs(entry.m_d0), 180.0);
            EXPECT_LE(std::fabs(entry.m_d2), 180.0);
            EXPECT_NEAR(std::fabs(entry.m_d0), Turn(second.m_dStartHeading, first.m_dEndHeading),
                        1e-9);
            ++pairs;
        }
        EXPECT_GT(pairs, 10u);
    }
}

#endif

} // namespace
