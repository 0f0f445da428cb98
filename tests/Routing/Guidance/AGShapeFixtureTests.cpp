// Link attributes and abstract geometries over the hand-made shapes of fixtures/junction_shapes.py:
// "roundabouts" (a roundabout of six radial arms in right-hand and one in left-hand traffic),
// "dual" (a street crossing a dual carriageway) and "exit" (a motorway exit). Expected values are derived by hand from the rules; the comments give the derivation.

#include "AGFixtureSupport.h"

using namespace zp;
using namespace agtest;

namespace {

// --- link attributes from the map's road flag words ---

struct AttributeCase
{
    const char* fixture;
    size_t links;
    const char* from; // OSM nodes, in travel order
    const char* to;
    bool roundabout, leftHand, ramp, multiply, intersection, multiLane, oneWay;
    uint8 lanes;
};

class LinkAttributes : public AGFixtureTest, public ::testing::WithParamInterface<AttributeCase>
{
};

TEST_P(LinkAttributes, FromTheMap)
{
    const AttributeCase& c = GetParam();
    OpenFixture(c.fixture, c.links);
    CBaseRoute empty(0, 0);
    CRoutePreferencesData preferences;
    CAGBuilder builder(tools.get(), &empty, preferences, nullptr);
    TAGAttributes a;
    a.m_uuid = LinkBetween(graph, c.from, c.to);
    const auto it = std::find_if(graph.begin(), graph.end(),
                                 [&](const GraphLink& g) { return g.id == a.m_uuid; });
    ASSERT_NE(it, graph.end());
    a.m_bReversed = it->from != c.from;
    ASSERT_TRUE(builder.GetAGLinkAttribute(a));
    EXPECT_EQ(a.m_bRoundabout, c.roundabout);
    EXPECT_EQ(a.m_bLeftHandTraffic, c.leftHand);
    EXPECT_EQ(a.m_bRamp, c.ramp);
    EXPECT_EQ(a.m_bMultiply, c.multiply);
    EXPECT_EQ(a.m_bIntersection, c.intersection);
    EXPECT_EQ(a.m_bMultiLane, c.multiLane);
    EXPECT_EQ(a.m_bOneWay, c.oneWay);
    EXPECT_EQ(a.m_nLanes, c.lanes);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, LinkAttributes,
    ::testing::Values(
        // roundabout ways are one-way without a oneway tag; the left-hand one keeps left
        AttributeCase{"roundabouts", 24, "1", "2", true, false, false, false, false, false, true,
                      255},
        AttributeCase{"roundabouts", 24, "13", "18", true, true, false, false, false, false, true,
                      255},
        AttributeCase{"roundabouts", 24, "7", "1", false, false, false, false, false, false, false,
                      255},
        // a carriageway of two lanes: both lanes in its direction, none against it
        AttributeCase{"dual", 7, "3", "1", false, false, false, true, false, true, true, 2},
        AttributeCase{"dual", 7, "1", "3", false, false, false, true, false, true, true, 0},
        // the carriageway's second link takes its flag words from the first one's record
        AttributeCase{"dual", 7, "1", "4", false, false, false, true, false, true, true, 2},
        AttributeCase{"dual", 7, "1", "2", false, false, false, false, true, false, false, 255},
        AttributeCase{"exit", 3, "1", "2", false, false, false, false, false, true, true, 3},
        AttributeCase{"exit", 3, "2", "3", false, false, false, false, false, true, true, 3},
        AttributeCase{"exit", 3, "2", "4", false, false, true, false, false, false, true, 1}));

// --- geometries of routes through the shapes ---

struct Arm
{
    uint8 clock;
    uint32 noEntry;
    bool operator==(const Arm& o) const { return clock == o.clock && noEntry == o.noEntry; }
};

struct RouteCase
{
    const char* name;
    const char* fixture;
    size_t links;
    std::vector<std::string> nodes;
    size_t at; // the route link that carries the manoeuvre's geometry
    bool kept;
    uint32 type; // IRDAbstractGeometry::EAGType
    uint32 basic;
    uint8 routeClock;
    std::vector<Arm> arms; // start clocks and entry states in item order
    uint32 special;
    uint8 exitCount; // roundabouts: the exit taken
    bool rightHand;
    size_t leaving; // roundabouts: the last roundabout link, which carries the leaving part
};

class ShapeRoutes : public AGFixtureTest, public ::testing::WithParamInterface<RouteCase>
{
};

// The last geometry of link i that is no waypoint geometry.
const CRDAbstractGeometry* ManoeuvreOf(const CBaseRoute& route, size_t i)
{
    const CRCLink& link = *(*const_cast<CBaseRoute&>(route).GetLinkDeque())[i];
    if (!link.HasAbstractGeometry())
        return nullptr;
    const auto* g = static_cast<const CRDAbstractGeometry*>(link.GetAttachments()->back());
    return g->GetType() == IRDAbstractGeometry::AGT_Waypoint ? nullptr : g;
}

void ExpectGeometry(const RouteCase& c, const CRDAbstractGeometry& g, uint32 part)
{
    EXPECT_EQ(g.GetType(), c.type);
    EXPECT_EQ(g.GetBasicDirection(), c.basic);
    EXPECT_EQ(g.m_nSpecialManoeuvre, c.special);
    EXPECT_EQ(g.m_nExitCount, c.exitCount);
    EXPECT_EQ(g.IsRightHandTraffic(), c.rightHand);
    std::vector<Arm> arms;
    uint8 routeClock = 0;
    for (const CRDAbstractGeometryItem* item : g.GetItems()) {
        if (item->GetKind() == IRDAbstractGeometryItem::AIK_Route) {
            EXPECT_EQ(item->GetStartClock(false), 6);
            EXPECT_EQ(item->GetPart(), part);
            routeClock = item->GetEndClock(false);
        } else {
            arms.push_back(Arm{item->GetStartClock(false), item->GetNoEntry()});
        }
    }
    EXPECT_EQ(routeClock, c.routeClock);
    EXPECT_TRUE(arms == c.arms);
}

TEST_P(ShapeRoutes, GeometryAndSuppression)
{
    const RouteCase& c = GetParam();
    OpenFixture(c.fixture, c.links);
    Build(c.nodes);
    const CRDAbstractGeometry* g = ManoeuvreOf(*route, c.at);
    if (!c.kept) {
        for (size_t i = 0; i < route->GetLinkDeque()->size(); ++i)
            EXPECT_EQ(ManoeuvreOf(*route, i), nullptr) << i;
        return;
    }
    ASSERT_NE(g, nullptr);
    // a roundabout: the entry link carries the arriving part, the last roundabout link the
    // leaving part, with the same exits; a junction's route item is its leaving part
    const bool roundabout = c.type == IRDAbstractGeometry::AGT_Roundabout;
    ExpectGeometry(c, *g, roundabout ? 1 : 2);
    if (roundabout) {
        const CRDAbstractGeometry* leaving = ManoeuvreOf(*route, c.leaving);
        ASSERT_NE(leaving, nullptr);
        ExpectGeometry(c, *leaving, 2);
    }
}

constexpr uint32 kJunction = IRDAbstractGeometry::AGT_Intersection;
constexpr uint32 kRoundabout = IRDAbstractGeometry::AGT_Roundabout;

INSTANTIATE_TEST_SUITE_P(
    Fixture, ShapeRoutes,
    ::testing::Values(
        // Roundabouts (always kept). An exit's clock is its outward bearing seen from the entry
        // road's heading (north): 120 degrees at 4, 60 at 2, 0 at 12, 300 at 10, 240 at 8; the
        // entry itself (6) is drawn by the route item. Right-hand traffic circulates
        // anticlockwise: the exits come in the order 4, 2, 12, 10, 8 and the one at 2 is the
        // second; the route's circle segment ends at 2, a right turn.
        RouteCase{"RoundaboutRightSecondExit", "roundabouts", 24, {"7", "1", "2", "3", "9"}, 0,
                  true, kRoundabout, 1, 2, {{4, 0}, {2, 0}, {12, 0}, {10, 0}, {8, 0}}, 0, 2,
                  true, 2},
        // Left-hand traffic circulates clockwise: exits in the order 8, 10, 12, 2, 4; the same
        // road at 2 is the fourth exit.
        RouteCase{"RoundaboutLeftFourthExit", "roundabouts", 24,
                  {"19", "13", "18", "17", "16", "15", "21"}, 0, true, kRoundabout, 1, 2,
                  {{8, 0}, {10, 0}, {12, 0}, {2, 0}, {4, 0}}, 0, 4, false, 4},
        // Dual carriageway, right turn onto the near (eastbound) carriageway: the street's
        // junction link ahead at 12, the carriageway's western part at 9 leads into the
        // junction (entry state 1). Right with an arm ahead and no slight turn: kept.
        RouteCase{"DualRightTurn", "dual", 7, {"7", "1", "4"}, 0, true, kJunction, 1, 3,
                  {{12, 0}, {9, 1}}, 0, 255, true, 0},
        // Left turn over the junction link onto the far (westbound) carriageway: crossing the
        // near carriageway is ahead without a class change or a close side arm, silenced; the
        // left turn at the far one has the street's northern part at 12 and the carriageway's
        // eastern part at 3 leading in; kept like the right turn.
        RouteCase{"DualLeftTurn", "dual", 7, {"7", "1", "2", "5"}, 1, true, kJunction, 3, 9,
                  {{12, 0}, {3, 1}}, 0, 255, true, 0},
        // Straight over both carriageways: two silenced crossings.
        RouteCase{"DualStraightOver", "dual", 7, {"7", "1", "2", "8"}, 0, false, kJunction, 0,
                  0, {}, 0, 255, true, 0},
        // Motorway exit: the link leaves 30 degrees right (1 o'clock) with the motorway ahead at
        // 12; both within 45 degrees of ahead give special manoeuvre 3, and the route leaves
        // the straighter road: kept, ahead.
        RouteCase{"MotorwayExitTaken", "exit", 3, {"1", "2", "4"}, 0, true, kJunction, 0, 1,
                  {{12, 0}}, 3, 255, true, 0},
        // Staying on the motorway: the ramp on the traffic side makes special manoeuvre 1,
        // within the threshold of a minor arm: silenced.
        RouteCase{"MotorwayExitPassed", "exit", 3, {"1", "2", "3"}, 0, false, kJunction, 0, 0,
                  {}, 0, 255, true, 0}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

} // namespace
