// The abstract-geometry builder and the suppression pass over hand-made junctions (written by
// the map writer from the "junctions" shape of fixtures/junction_shapes.py): for the route through each junction, the clock
// of the route's end and of the arms, the basic direction, and whether the manoeuvre is kept.
// Expected values are derived by hand from the rules; every arm is a straight 100 m way.

#include "AGFixtureSupport.h"

using namespace zp;
using namespace agtest;

namespace {

class AGJunctionFixtureTest : public AGFixtureTest
{
protected:
    void SetUp() override
    {
        AGFixtureTest::SetUp();
        OpenFixture("junctions", 21);
    }
};

struct ShapeCase
{
    const char* name;
    std::vector<std::string> nodes;
    bool kept;
    uint32 basic;
    uint8 routeClock;
    std::vector<uint8> armClocks; // in item order
    uint32 special;
};

class JunctionShapes : public AGJunctionFixtureTest, public ::testing::WithParamInterface<ShapeCase>
{
};

TEST_P(JunctionShapes, GeometryAndSuppression)
{
    const ShapeCase& c = GetParam();
    Build(c.nodes);
    const CRDAbstractGeometry* g = Junction(0);
    if (!c.kept) {
        EXPECT_EQ(g, nullptr);
        return;
    }
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetBasicDirection(), c.basic);
    std::vector<uint8> arms;
    uint8 routeClock = 0;
    for (const CRDAbstractGeometryItem* item : g->GetItems()) {
        if (item->GetKind() == IRDAbstractGeometryItem::AIK_Route) {
            EXPECT_EQ(item->GetStartClock(false), 6);
            routeClock = item->GetEndClock(false);
        } else {
            arms.push_back(item->GetStartClock(false));
        }
    }
    EXPECT_EQ(routeClock, c.routeClock);
    EXPECT_EQ(arms, c.armClocks);
    EXPECT_EQ(g->m_nSpecialManoeuvre, c.special);
}

INSTANTIATE_TEST_SUITE_P(
    Fixture, JunctionShapes,
    ::testing::Values(
        // T from the stem, right: the main road's other half at 9.
        ShapeCase{"TRight", {"2", "1", "4"}, true, 1, 3, {9}, 0},
        // T from the stem, left: the other half at 3.
        ShapeCase{"TLeft", {"2", "1", "3"}, true, 3, 9, {3}, 0},
        // Y fork, right branch: ahead at 1 with the left branch at 11; both near straight
        // ahead (special manoeuvre 3), kept since the route is not the straighter road.
        ShapeCase{"ForkRight", {"6", "5", "8"}, true, 0, 1, {11}, 3},
        // Crossing: the slight right at 30 degrees is the straightest road, silenced.
        ShapeCase{"CrossingSlightRight", {"10", "9", "11"}, false, 0, 0, {}, 0},
        // Crossing: the sharp right at 125 degrees, with the slight road at 1 and the west
        // road at 9.
        ShapeCase{"CrossingSharpRight", {"10", "9", "12"}, true, 1, 4, {1, 9}, 0}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

TEST_F(AGJunctionFixtureTest, TurnsTwentyMetresApartStaySeparate)
{
    Build({"16", "14", "15", "18"});
    const CRDAbstractGeometry* first = Junction(0);
    const CRDAbstractGeometry* second = Junction(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetBasicDirection(), 1u);
    EXPECT_EQ(second->GetBasicDirection(), 3u);
    EXPECT_EQ(first->m_nGDDirection, 26u);
    EXPECT_EQ((*route->GetLinkDeque())[1]->m_bInsideManoeuvre, 0);
    // The distance restarts after the second kept turn.
    const CRCLink& last = *(*route->GetLinkDeque())[2];
    EXPECT_EQ(last.m_nManoeuvreDistance, int32(last.GetLength()));
}

TEST_F(AGJunctionFixtureTest, TurnsTwelveMetresApartMergeIntoRightThenLeft)
{
    Build({"22", "20", "21", "24"});
    const CRDAbstractGeometry* first = Junction(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_nGDDirection, 11u);
    EXPECT_EQ(Junction(1), nullptr);
    EXPECT_EQ((*route->GetLinkDeque())[1]->m_bInsideManoeuvre, 1);
}

// An evaluator that forbids one link's digitised direction and closes another.
class FakeEvaluator : public IAGAccessEvaluator
{
public:
    uint64 toFromOnly = 0, closed = 0;
    uint32 GetDirectionRestriction(uint64 linkId, const DBReader::TLinkRoutingData&) override
    {
        return linkId == toFromOnly ? uint32(EDToFromOnly) : uint32(EDBoth);
    }
    bool IsAccessProhibited(uint64 linkId, const DBReader::TLinkRoutingData&) override
    {
        return linkId == closed;
    }
    bool IsDestinationOnly(uint64, const DBReader::TLinkRoutingData&) override { return false; }
    bool IsConditionalManoeuvreApplying(const DBReader::TLinkCdm& record) override
    {
        return record.aTimes[0].aBytes[0] == 0; // the test's records: byte 1 means not now
    }
};

TEST_F(AGJunctionFixtureTest, WaypointMarksTakeTheTravelSide)
{
    // The first link (the T's stem) is travelled against its digitisation: the waypoint on its
    // left in shape order lies on the route's right, marked at 3 o'clock.
    CRouteWaypointData waypoints;
    for (int32 id : {1, 2}) {
        shared_ptr<CRouteWaypoint> w = make_shared<CRouteWaypoint>(id);
        w->m_nMatchValue = 1;
        waypoints.GetWaypoints().push_back(w);
    }
    Build({"2", "1", "4"}, 0, nullptr, &waypoints);
    const CRCLink& first = *route->GetLinkDeque()->front();
    ASSERT_TRUE(first.HasAbstractGeometry());
    const auto* departure = static_cast<const CRDAbstractGeometry*>(first.GetAttachments()->front());
    ASSERT_EQ(departure->GetType(), uint32(IRDAbstractGeometry::AGT_Waypoint));
    ASSERT_EQ(departure->GetItems().size(), 2u);
    const CRDAbstractGeometryItem& leaving = *departure->GetItems()[0];
    EXPECT_EQ(leaving.GetPart(), 2u);
    EXPECT_EQ(leaving.GetEndClock(false), 12);
    EXPECT_EQ(leaving.GetStartClock(false), 255); // the first waypoint
    const CRDAbstractGeometryItem& mark = *departure->GetItems()[1];
    EXPECT_EQ(mark.GetShapeForm(), uint32(IRDAbstractGeometryItem::SF_WaypointMark));
    EXPECT_EQ(mark.GetStartClock(false), 3);
    EXPECT_EQ(waypoints.GetWaypoints()[0]->GetMatchValue(), 2);
    // The last link is travelled along its digitisation: side 1 stays at 9 o'clock.
    const CRCLink& last = *route->GetLinkDeque()->back();
    const auto* arrival = static_cast<const CRDAbstractGeometry*>(last.GetAttachments()->front());
    ASSERT_EQ(arrival->GetItems().size(), 2u);
    EXPECT_EQ(arrival->GetItems()[0]->GetPart(), 1u);
    EXPECT_EQ(arrival->GetItems()[0]->GetStartClock(false), 6);
    EXPECT_EQ(arrival->GetItems()[1]->GetStartClock(false), 9);
    EXPECT_EQ(waypoints.GetWaypoints()[1]->GetMatchValue(), 1);
}

TEST_F(AGJunctionFixtureTest, ConditionalManoeuvresCloseTheirEntry)
{
    FakeEvaluator evaluator;
    CBaseRoute empty(0, 0);
    CRoutePreferencesData preferences;
    CAGBuilder builder(tools.get(), &empty, preferences, &evaluator);
    const uint64 c = 0x1234000000AAull, behind = 0x1234000000BBull, ahead = 0x1234000000CCull;
    auto record = [](uint64 first, int64 via, uint16 kind, bool applies) {
        DBReader::TLinkCdm r;
        r.wKind = kind;
        r.dwValue = int32(uint32(first));
        r.dwTileId = uint32(first >> 32);
        r.dwViaRef = via < 0 ? -1 : int32(uint32(uint64(via)));
        r.dwViaTileId = via < 0 ? 0 : uint32(uint64(via) >> 32);
        r.nbTimeCount = 0;
        r.aTimes[0].aBytes[0] = applies ? 0 : 1;
        return r;
    };
    set<uint64> visited;
    visited.insert(behind);
    struct Case { DBReader::TLinkCdm r; bool restricted; };
    const Case cases[] = {
        {record(c, -1, 0x10, true), true},          // no entry at all
        {record(c, int64(behind), 0x10, true), true}, // towards a walked link
        {record(c, int64(ahead), 0x10, true), false},
        {record(c, -1, 0x90, true), false},         // not a conditional manoeuvre
        {record(c, -1, 0x10, false), false},        // not applying now
        {record(ahead, -1, 0x10, true), false},     // another link's entry
    };
    for (const Case& k : cases) {
        TAGAttributes link;
        link.m_uuid = c;
        builder.ApplyConditionalManoeuvres(&k.r, 1, link, &visited);
        EXPECT_EQ(link.m_bRestricted, k.restricted) << k.r.wKind << " " << k.r.dwViaRef;
    }
}

TEST_F(AGJunctionFixtureTest, OneWayFlagsByMode)
{
    CBaseRoute empty(0, 0);
    for (uint32 mode : {0u, 2u}) {
        CRoutePreferencesModule preferences(nullptr);
        preferences.SetTransportMode(int32(mode));
        CAGBuilder builder(tools.get(), &empty, preferences.GetData(), nullptr);
        TAGAttributes lane;
        lane.m_uuid = LinkBetween(graph, "26", "27");
        ASSERT_TRUE(builder.GetAGLinkAttribute(lane));
        EXPECT_EQ(lane.m_bOneWay, mode != 2) << mode;
        EXPECT_FALSE(lane.m_bRoundabout);
        EXPECT_EQ(builder.GetClosedMask(), mode == 2 ? 0x8 : 0x200);
    }
}

TEST_F(AGJunctionFixtureTest, EvaluatorAnswersBecomeEntryStates)
{
    // T from the stem, right: the west half may only be driven towards the junction (to-from
    // as digitised outwards), the east half is closed and still the route's own road.
    FakeEvaluator evaluator;
    evaluator.toFromOnly = LinkBetween(graph, "1", "3");
    evaluator.closed = LinkBetween(graph, "1", "4");
    Build({"2", "1", "4"}, 0, &evaluator);
    const CRCLink& out = *(*route->GetLinkDeque())[1];
    EXPECT_EQ(out.m_bRestricted, 1);
    EXPECT_EQ(out.m_usCode & CRCLink::KCodeRestrictionMask, 0x4);
    const CRDAbstractGeometry* g = Junction(0);
    ASSERT_NE(g, nullptr);
    // The route enters a closed link: a restriction transition, always kept.
    EXPECT_EQ(g->m_nRestrictionTransition, 5u);
    const CRDAbstractGeometryItem* west = nullptr;
    for (const CRDAbstractGeometryItem* item : g->GetItems())
        if (item->GetKind() == IRDAbstractGeometryItem::AIK_Arm)
            west = item;
    ASSERT_NE(west, nullptr);
    EXPECT_EQ(west->GetStartClock(false), 9);
    EXPECT_EQ(west->GetNoEntry(), 1u);
}

} // namespace
