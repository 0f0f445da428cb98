// Route links filled from the map queries' OpenStreetMap fixtures (roads in finest-level tiles):
// every link of the writer's road graph, whole in both directions and cut at 30 and 70 percent,
// against the writer's own record of the link (ends, one-way, length, name).

#include "RouteMapSupport.h"

#include "Routing/Description/RDRouteLink.h"

#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Math/GeoMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

using namespace zp;

namespace {

#if TARVUNE_HAVE_OSM

constexpr double kUnits = 3200000.0;

using routetest::GraphLink;
using routetest::ReadGraph;

bool Same(const CCoordinate& c, const WgsPoint& p)
{
    return std::fabs(c.GetLatitude() - p.y / kUnits) < 1e-9 &&
           std::fabs(c.GetLongitude() - p.x / kUnits) < 1e-9;
}

class RDLinkAssignMapTest : public routetest::MapRootTest
{
};

TEST_F(RDLinkAssignMapTest, EveryGraphLinkBothWaysAndCut)
{
    const char* fixtures[][2] = {{"oakland12-byte", "WM_7_271.map"},
                                 {"oakland12-bit", "WM_7_409.map"},
                                 {"munich12-byte", "WM_7_271.map"},
                                 {"munich12-bit", "WM_7_409.map"}};
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f[0]);
        const std::string dir = std::string(TARVUNE_QUERY_FIXTURES) + "/" + f[0];
        InstallFixtureFrom(dir, f[1], f[1]);
        ASSERT_TRUE(OpenToolsFrom(dir, f[1]));
        const std::vector<GraphLink> graph = ReadGraph(dir + "/graph.jsonl");
        ASSERT_FALSE(graph.empty());
        uint32 multiPoint = 0;
        for (const GraphLink& g : graph) {
            SCOPED_TRACE(testing::Message() << g.tile << "/" << g.offset);
            const int64 id = int64(uint64(g.tile) << 32 | g.offset);
            CRDRouteLink forward, backward, cut, cutBack;
            ASSERT_TRUE(
                IRDRouteLink::Assign(forward, tools.get(), nullptr, id, 0, 100, nullptr, nullptr));
            ASSERT_TRUE(
                IRDRouteLink::Assign(backward, tools.get(), nullptr, id, 100, 0, nullptr, nullptr));
            const auto& s = forward.GetShape();
            const auto& r = backward.GetShape();
            ASSERT_GE(s.size(), 2u);
            ASSERT_EQ(r.size(), s.size());
            multiPoint += s.size() > 2 ? 1 : 0;
            EXPECT_TRUE(Same(*s.front(), g.start));
            EXPECT_TRUE(Same(*s.back(), g.end));
            for (size_t i = 0; i < s.size(); ++i) {
                EXPECT_EQ(r[r.size() - 1 - i]->GetLatitude(), s[i]->GetLatitude());
                EXPECT_EQ(r[r.size() - 1 - i]->GetLongitude(), s[i]->GetLongitude());
            }
            // One-way comes from the draw record's kLDF_ bits. The writer's graph marks more links
            // one-way than those bits do (in both profiles some links of a chain carry the
            // direction only in their route flags), so the bits are read here as well.
            DBReader::TLinkAllDataEx draw(reader);
            ASSERT_TRUE(tools->GetLinkDrawData(g.offset, draw, g.tile, 0x402));
            const bool drawOneWay = (draw.dwDrawFlags & (DBReader::kLDF_ONEWAY_FROM_TO |
                                                         DBReader::kLDF_ONEWAY_TO_FROM)) != 0;
            EXPECT_EQ(forward.GetAttributes().IsOneWay(), drawOneWay);
            if (drawOneWay) {
                EXPECT_NE(g.oneway, 0);
            }
            // the writer's length is the geodesic one in whole metres
            const uint32 metres = forward.GetTimeDistance().GetDistanceM(0);
            EXPECT_NEAR(double(metres), double(g.length), 1.0 + g.length * 0.01);
            EXPECT_EQ(backward.GetTimeDistance().GetDistanceM(0), metres);

            // the same cut points in both directions, inside the whole link
            ASSERT_TRUE(
                IRDRouteLink::Assign(cut, tools.get(), nullptr, id, 30, 70, nullptr, nullptr));
            ASSERT_TRUE(
                IRDRouteLink::Assign(cutBack, tools.get(), nullptr, id, 70, 30, nullptr, nullptr));
            const auto& c = cut.GetShape();
            const auto& b = cutBack.GetShape();
            ASSERT_EQ(c.size(), b.size());
            for (size_t i = 0; i < c.size(); ++i) {
                EXPECT_NEAR(c[i]->GetLatitude(), b[b.size() - 1 - i]->GetLatitude(), 1e-12);
                EXPECT_NEAR(c[i]->GetLongitude(), b[b.size() - 1 - i]->GetLongitude(), 1e-12);
            }
            EXPECT_LT(cut.GetTimeDistance().GetDistanceM(0), metres + 1);
            EXPECT_LE(c.size(), s.size());
        }
        EXPECT_GT(multiPoint, 0u);
        CloseTools();
    }
}

#endif

} // namespace
