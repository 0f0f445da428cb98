// The abstract geometry of a manoeuvre: clock rules, basic direction, forced directions, removal
// of unplaced items, copies, the route end clock's re-derivation, the arm analysis on hand-made
// junctions, and the guidance's side flags.

#include "AGTestGeometry.h"
#include "PlatformFixture.h"

#include "Routing/Description/RDGuidance.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace agtest;

namespace {

using AbstractGeometryTest = zptest::PlatformTest;

TEST_F(AbstractGeometryTest, ClockOfAngleFollowsTheSectorBorders)
{
    struct Case { double angle; uint8 clock; };
    const Case cases[] = {
        {0.0, 12}, {14.99, 12}, {15.0, 1}, {44.99, 1}, {45.0, 2}, {90.0, 3}, {180.0, 6},
        {270.0, 9}, {314.99, 10}, {315.0, 11}, {344.99, 11}, {345.0, 12}, {-10.0, 12}, {-90.0, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AGClock::FromAngle(c.angle), c.clock) << c.angle;

    CRDAbstractGeometryItem item;
    EXPECT_EQ(item.SetAngles(-10.0, -10.0, 3.5), 12);
    EXPECT_DOUBLE_EQ(item.m_dAngle1, 350.0);
    EXPECT_DOUBLE_EQ(item.m_dAngle2, 350.0);
    EXPECT_DOUBLE_EQ(item.m_dKey, 3.5);
    EXPECT_EQ(item.SetAngles(10.0, 110.0, 0.0), 4); // from angle 2
}

TEST_F(AbstractGeometryTest, ClockDistanceAndOrder)
{
    EXPECT_EQ(AGClock::Distance(3, 12), 3);
    EXPECT_EQ(AGClock::Distance(1, 11), 2);
    EXPECT_EQ(AGClock::Distance(6, 12), 6);
    EXPECT_EQ(AGClock::Distance(9, 9), 0);
    // Seen from 6 o'clock: 7 is the leftmost, 5 the rightmost.
    EXPECT_TRUE(AGClock::IsLeftOfClock(9, 12, true));
    EXPECT_TRUE(AGClock::IsLeftOfClock(12, 3, true));
    EXPECT_FALSE(AGClock::IsLeftOfClock(3, 12, true));
    EXPECT_TRUE(AGClock::IsLeftOfClock(7, 5, true));
    EXPECT_FALSE(AGClock::IsLeftOfClock(6, 3, true)); // 6 takes the traffic side
    EXPECT_TRUE(AGClock::IsLeftOfClock(6, 3, false));
    EXPECT_EQ(AGClock::Add(11, 1), 12);
    EXPECT_EQ(AGClock::Add(12, 1), 1);
    EXPECT_EQ(AGClock::Add(1, -1), 12);
}

TEST_F(AbstractGeometryTest, SideRuleNearTheOppositeDirection)
{
    struct Case { double a, r; uint8 clock; bool rht; bool left; };
    const Case cases[] = {
        {270.0, 0.0, 255, true, true},   // plain left
        {90.0, 0.0, 255, true, false},   // plain right
        {180.0, 0.0, 255, true, false},  // opposite: the traffic side decides
        {180.0, 0.0, 255, false, true},
        {180.0, 0.0, 12, false, true},   // 12 is no usable clock
        {180.0, 0.0, 8, true, true},     // a known clock decides within 15 degrees of 180
        {190.0, 0.0, 4, true, false},
        {170.0, 0.0, 7, true, true},
        {160.0, 0.0, 7, true, false},    // 20 degrees off: the sign decides
        {10.0, 350.0, 255, true, false}, // across north: +20
    };
    for (const Case& c : cases)
        EXPECT_EQ(AGClock::IsLeft(c.a, c.r, c.clock, c.rht), c.left) << c.a << " " << int(c.clock);
}

TEST_F(AbstractGeometryTest, BasicDirectionFromTheRouteEndClock)
{
    struct Case { double angle; uint32 basic; };
    const Case cases[] = {
        {0.0, 0}, {20.0, 0}, {50.0, 1}, {130.0, 1}, {140.0, 2}, {220.0, 2}, {230.0, 3},
        {310.0, 3}, {320.0, 0},
    };
    for (const Case& c : cases) {
        Geometry g;
        g.WithArm(90.0).Route(c.angle, c.angle);
        EXPECT_EQ(g.g.GetBasicDirection(), c.basic) << c.angle;
    }
    CRDAbstractGeometry empty;
    EXPECT_EQ(empty.GetBasicDirection(), 0u);
}

TEST_F(AbstractGeometryTest, ForcedDirectionsAdaptTheRouteItem)
{
    struct Case { uint32 code; uint8 end; uint32 exitClass; };
    const Case cases[] = {
        {1, 7, 1}, {13, 5, 3}, {4, 3, 3}, {11, 3, 1}, {0, 6, 0}, {14, 6, 0}, {7, 3, 0}, {18, 3, 0},
    };
    for (const Case& c : cases) {
        Geometry g;
        g.Route(90.0, 90.0).WithArm(0.0).WithArm(270.0);
        g.Item(0).m_nEndClock[1] = 4;
        g.g.SetForcedGDDirection(c.code);
        EXPECT_EQ(g.g.m_nGDDirection, c.code);
        EXPECT_EQ(g.Item(0).GetEndClock(false), c.end) << c.code;
        EXPECT_EQ(g.Item(0).GetExitAngleClass(), c.exitClass) << c.code;
        EXPECT_EQ(g.Item(1).GetStartClock(false), 12) << c.code;
    }
}

TEST_F(AbstractGeometryTest, KeepSideCodesOnTwoItemsMoveBoth)
{
    for (uint32 code : {18u, 19u}) {
        Geometry g;
        g.Route(0.0, 0.0).WithArm(20.0);
        g.g.SetForcedGDDirection(code);
        EXPECT_EQ(g.Item(0).GetEndClock(false), code == 18 ? 11 : 1);
        EXPECT_EQ(g.Item(0).GetEndClock(true), 255);
        EXPECT_EQ(g.Item(1).GetStartClock(false), 12);
        EXPECT_EQ(g.Item(1).GetStartClock(true), 255);
    }
}

TEST_F(AbstractGeometryTest, RemoveUnplacedItemsKeepsTheOrder)
{
    Geometry g;
    g.Route(90.0, 90.0).WithArm(0.0).WithArm(270.0);
    EXPECT_FALSE(g.g.RemoveUnplacedItems());
    EXPECT_EQ(g.g.GetItems().size(), 3u);

    g.Item(1).SetStartClock(255);
    EXPECT_TRUE(g.g.RemoveUnplacedItems());
    ASSERT_EQ(g.g.GetItems().size(), 2u);
    EXPECT_EQ(g.Item(0).GetKind(), uint32(IRDAbstractGeometryItem::AIK_Route));
    EXPECT_EQ(g.Item(1).GetStartClock(false), 9);
}

TEST_F(AbstractGeometryTest, AssignCopiesEveryFieldAndItem)
{
    Geometry g;
    g.Route(90.0, 100.0, 2, 3).WithArm(0.0);
    g.g.m_eType = IRDAbstractGeometry::AGT_Roundabout;
    g.g.m_bFlagA = true;
    g.g.m_bRightHandTraffic = 0;
    g.g.m_bMerged = true;
    g.g.m_nExitCount = 3;
    g.g.m_dDistance = 42.0;
    DBReader::TLinkName name;
    name.strName.Set(u"Main Street");
    g.Item(0).m_link.m_names.push_back(name);

    CRDAbstractGeometry copy;
    ASSERT_TRUE(copy.Assign(g.g));
    EXPECT_EQ(copy.GetType(), uint32(IRDAbstractGeometry::AGT_Roundabout));
    EXPECT_TRUE(copy.GetFlagA());
    EXPECT_FALSE(copy.GetFlagB());
    EXPECT_FALSE(copy.IsRightHandTraffic());
    EXPECT_TRUE(copy.IsMerged());
    EXPECT_EQ(copy.m_nExitCount, 3);
    EXPECT_EQ(copy.m_dDistance, 42.0);
    ASSERT_EQ(copy.GetItems().size(), 2u);
    EXPECT_NE(copy.GetItems()[0], g.g.GetItems()[0]);
    EXPECT_EQ(copy.GetItems()[0]->m_link.m_nClass, 2u);
    EXPECT_EQ(copy.GetItems()[0]->m_nextLink.m_nClass, 3u);
    ASSERT_EQ(copy.GetItems()[0]->m_link.m_names.size(), 1u);
    EXPECT_EQ(copy.GetItems()[0]->GetEndClock(false), 3);

    copy.Reset();
    EXPECT_TRUE(copy.GetItems().empty());
    EXPECT_EQ(copy.GetType(), uint32(IRDAbstractGeometry::AGT_Intersection));
    EXPECT_EQ(copy.m_nGDDirection, 26u);
    EXPECT_EQ(copy.m_dDistance, -1.0);
    EXPECT_TRUE(copy.IsRightHandTraffic());
}

TEST_F(AbstractGeometryTest, GeometryIsARouteCalculationLinkAttachment)
{
    CRCLink link;
    Geometry* g = new Geometry;
    g->Route(0.0, 0.0);
    CRDAbstractGeometry* geometry = new CRDAbstractGeometry;
    ASSERT_TRUE(geometry->Assign(g->g));
    delete g;
    ASSERT_TRUE(link.AddAbstractGeometry(geometry));
    ASSERT_TRUE(link.HasAbstractGeometry());
    EXPECT_EQ(static_cast<CRDAbstractGeometry*>(link.GetAttachments()->front())->GetItems().size(),
              1u);
}

// ---- AnalyzeAG ----

TEST_F(AbstractGeometryTest, WithoutRouteItemOnlyTheOpenSidesChange)
{
    Geometry g;
    g.WithArm(90.0);
    CAGAnalyzeData data;
    EXPECT_FALSE(g.g.AnalyzeAG(data, 0));
    EXPECT_EQ(data.m_nBasicDirection, 0u);
    EXPECT_EQ(data.m_nRouteEndClock, 255);
    EXPECT_FALSE(data.m_bHasLeft);
    EXPECT_FALSE(data.m_bHasRight);
    // Against the default route angle of 180 degrees an arm at 90 lies left.
    EXPECT_FALSE(data.m_bNoOpenLeftArm);
    EXPECT_TRUE(data.m_bNoOpenRightArm);
}

// Hand-derived junction shapes: the route's basic direction and offsets, the nearest arms and
// the street offset. Diffs are clock distances from the route's end clock.
struct AnalyzeCase
{
    const char* name;
    double routeAngle;
    std::vector<double> arms;
    bool rightHandTraffic;
    uint32 basic;
    int r, s;
    int leftDiff, rightDiff; // 127 none
    int left2Diff, right2Diff;
    int routeDeviation;
};

class AnalyzeShapes : public zptest::PlatformTest, public ::testing::WithParamInterface<AnalyzeCase>
{
};

TEST_P(AnalyzeShapes, GiveTheExpectedRecord)
{
    const AnalyzeCase& c = GetParam();
    Geometry g;
    g.Route(c.routeAngle, c.routeAngle);
    for (double a : c.arms)
        g.WithArm(a);
    if (!c.rightHandTraffic)
        g.LeftHand();
    CAGAnalyzeData data;
    ASSERT_TRUE(g.g.AnalyzeAG(data, 0));
    EXPECT_EQ(data.m_nBasicDirection, c.basic);
    EXPECT_EQ(data.m_nRouteDiffToBasicDirection, c.r);
    EXPECT_EQ(data.m_nStreetDiffToBasicDirection, c.s);
    EXPECT_EQ(data.m_nLeftDiff, c.leftDiff);
    EXPECT_EQ(data.m_nRightDiff, c.rightDiff);
    EXPECT_EQ(data.m_nLeft2Diff, c.left2Diff);
    EXPECT_EQ(data.m_nRight2Diff, c.right2Diff);
    EXPECT_EQ(data.m_nRouteDeviation, c.routeDeviation);
    EXPECT_EQ(data.m_nRouteArmIndex, 0);
    EXPECT_EQ(data.m_nRouteStartClock, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Junctions, AnalyzeShapes,
    ::testing::Values(
        // T: right turn with the road going on ahead; 3 - 12 = -9 stays unfolded.
        AnalyzeCase{"TRightWithArmAhead", 90.0, {0.0}, true, 1, 0, -9, 3, 127, 127, 127, 3},
        // T: left turn with the road ahead: 9 - 12 = -3, the arm lies right of the route.
        AnalyzeCase{"TLeftWithArmAhead", 270.0, {0.0}, true, 3, 0, 3, 127, 3, 127, 127, 3},
        // T from the stem: right turn, the other branch at 9.
        AnalyzeCase{"TStemRight", 90.0, {270.0}, true, 1, 0, -6, 6, 127, 127, 127, 3},
        // Y fork: the route takes the right branch at 1, the other at 11.
        AnalyzeCase{"YForkRight", 20.0, {340.0}, true, 0, 1, -1, 2, 127, 127, 127, 1},
        // Four-arm crossing, straight on.
        AnalyzeCase{"CrossingStraight", 0.0, {90.0, 270.0}, true, 0, 0, 3, 3, 3, 127, 127, 0},
        // Four-arm crossing, slight right (2 o'clock): the arm ahead is nearest on the left.
        AnalyzeCase{"CrossingSlightRight", 50.0, {0.0, 90.0, 270.0}, true, 1, -1, 0, 2, 1, 5,
                    127, 2},
        // Four-arm crossing, sharp right (4 o'clock): the arm at 3 lies left of the route, the
        // arm ahead becomes the second-nearest on that side.
        AnalyzeCase{"CrossingSharpRight", 130.0, {0.0, 90.0, 270.0}, true, 1, 1, 0, 1, 5, 4,
                    127, 4},
        // Route and arm both on the basic direction: the street offset is pushed to -1 for a
        // right turn.
        AnalyzeCase{"RightTurnArmAtThree", 90.0, {95.0}, true, 1, 0, -1, 127, 0, 127, 127, 3}),
    [](const ::testing::TestParamInfo<AnalyzeCase>& info) { return std::string(info.param.name); });

TEST_F(AbstractGeometryTest, ClosedArmsArePassedOverBesideAnOpenOne)
{
    Geometry g;
    g.Route(90.0, 90.0).WithArm(270.0).WithArm(0.0, 4, 1);
    CAGAnalyzeData data;
    ASSERT_TRUE(g.g.AnalyzeAG(data, 0));
    EXPECT_TRUE(data.m_bRestrictedArmAhead);
    EXPECT_EQ(data.m_nOpenLeftArms, 1);
    EXPECT_EQ(data.m_nLeftDiff, 6);
    EXPECT_EQ(data.m_nLeftArmIndex, 1);
    EXPECT_EQ(data.m_nLeft2ArmIndex, 255);
    EXPECT_EQ(data.m_nStraightestArmDeviation, 3); // the arm at 9 only
    // The passed-over closed arm ahead of a turn counts as an arm ahead.
    EXPECT_TRUE(data.HasArmAhead());

    // Alone on its side the closed arm is recorded.
    Geometry h;
    h.Route(90.0, 90.0).WithArm(0.0, 4, 1);
    ASSERT_TRUE(h.g.AnalyzeAG(data, 0));
    EXPECT_FALSE(data.m_bRestrictedArmAhead);
    EXPECT_TRUE(data.m_bHasLeft);
    EXPECT_EQ(data.m_nOpenLeftArms, 0);
    EXPECT_TRUE(data.m_bNoOpenLeftArm);
}

TEST_F(AbstractGeometryTest, SpecialManoeuvreCodes)
{
    struct Case { double route; double arm; bool armRamp; bool armInManoeuvre; bool lht; uint32 code; };
    const Case cases[] = {
        {20.0, 340.0, false, false, false, 3}, // both near straight ahead
        {20.0, 40.0, true, false, false, 1},   // a ramp on the traffic side
        {20.0, 350.0, true, false, false, 3},  // a ramp on the far side
        {20.0, 350.0, true, false, true, 1},   // ... which is the traffic side in left-hand traffic
        {90.0, 0.0, false, false, false, 0},   // a real turn
    };
    for (const Case& c : cases) {
        Geometry g;
        g.Route(c.route, c.route).WithArm(c.arm);
        if (c.lht)
            g.LeftHand();
        g.Item(1).m_link.m_bRamp = c.armRamp;
        g.Item(1).m_link.m_bInManoeuvre = c.armInManoeuvre;
        CAGAnalyzeData data;
        g.g.AnalyzeAG(data, 0);
        EXPECT_EQ(g.g.m_nSpecialManoeuvre, c.code) << c.route << " " << c.arm;
    }

    Geometry g;
    g.Route(20.0, 20.0).WithArm(90.0);
    g.Item(0).m_link.m_bRoundaboutManoeuvre = true;
    CAGAnalyzeData data;
    g.g.AnalyzeAG(data, 0);
    EXPECT_EQ(g.g.m_nSpecialManoeuvre, 6u);
}

TEST_F(AbstractGeometryTest, RouteAnglesSpreadAndDeviation)
{
    Geometry g;
    g.Route(350.0, 30.0).WithArm(90.0, 8);
    CAGAnalyzeData data;
    ASSERT_TRUE(g.g.AnalyzeAG(data, 1));
    EXPECT_EQ(data.m_nTransportMode, 1u);
    EXPECT_DOUBLE_EQ(data.m_dRouteAngleSpread, 40.0); // |350 - 30| = 320, folded
    EXPECT_DOUBLE_EQ(data.m_dRouteDeviationAngle, 10.0);
    EXPECT_EQ(data.m_nRouteEndClock, 1);
    EXPECT_DOUBLE_EQ(data.m_dMinArmAngle1, 90.0);
    EXPECT_EQ(data.m_nRightLevelDiff, 2); // class 8 (level 3) against class 4 (level 1)
    EXPECT_DOUBLE_EQ(data.m_dRightAngleToRoute, 100.0);
    EXPECT_DOUBLE_EQ(data.m_dRightMaxDeviation, 90.0);
}

TEST_F(AbstractGeometryTest, AdjustRouteEndClockOnAParallelCarriageway)
{
    auto make = [](Geometry& g, double a1, double a2) {
        g.Route(a1, a2, 0, 0).WithArm(300.0, 0);
        g.Item(0).m_link.m_bMultiply = true;
        g.Item(1).m_link.m_bMultiply = true;
    };
    {
        Geometry g;
        make(g, 40.0, 5.0);
        CAGAnalyzeData data;
        ASSERT_TRUE(g.g.AnalyzeAG(data, 0));
        ASSERT_TRUE(data.HasParallelCarriageway(false));
        bool changed = false;
        EXPECT_TRUE(g.g.AdjustRouteEndClock(data, changed));
        EXPECT_TRUE(changed);
        EXPECT_DOUBLE_EQ(g.Item(0).m_dAngle1, 5.0);
        EXPECT_DOUBLE_EQ(g.Item(0).m_dAngle2, 5.0);
        EXPECT_EQ(g.Item(0).GetEndClock(false), 12);
    }
    {
        // The end clock is already the traffic side's one: kept.
        Geometry g;
        make(g, 5.0, 40.0);
        CAGAnalyzeData data;
        ASSERT_TRUE(g.g.AnalyzeAG(data, 0));
        bool changed = true;
        EXPECT_TRUE(g.g.AdjustRouteEndClock(data, changed));
        EXPECT_FALSE(changed);
        EXPECT_EQ(g.Item(0).GetEndClock(false), 1);
    }
    {
        // No dual carriageway beside the route: nothing to do.
        Geometry g;
        g.Route(40.0, 5.0).WithArm(300.0);
        CAGAnalyzeData data;
        ASSERT_TRUE(g.g.AnalyzeAG(data, 0));
        bool changed = true;
        EXPECT_FALSE(g.g.AdjustRouteEndClock(data, changed));
        EXPECT_FALSE(changed);
    }
}

// ---- the guidance's side flags ----

TEST_F(AbstractGeometryTest, SideFlagsFollowTheBasicDirectionThenTheCode)
{
    struct Case { double route; uint32 code; bool flagA; bool flagB; };
    const Case cases[] = {
        {90.0, 10, false, true},  // right: the right flag
        {270.0, 3, true, false},  // left: the left flag
        {0.0, 19, false, true},   // ahead, keep right
        {0.0, 18, true, false},   // ahead, keep left
        {0.0, 7, false, false},   // ahead, straight on: nothing
        {180.0, 14, false, false},
    };
    for (const Case& c : cases) {
        CRDGuidance guidance;
        guidance.m_abstractGeometry.AddItem(RouteItem(c.route, c.route));
        guidance.m_direction.m_nDirection = c.code;
        const bool source = true;
        const IRDAbstractGeometry& g = guidance.SetSideFlags(&source);
        EXPECT_EQ(&g, &guidance.m_abstractGeometry);
        EXPECT_EQ(g.GetFlagA(), c.flagA) << c.route << " " << c.code;
        EXPECT_EQ(g.GetFlagB(), c.flagB) << c.route << " " << c.code;
        guidance.SetSideFlags(nullptr);
        EXPECT_FALSE(g.GetFlagA());
        EXPECT_FALSE(g.GetFlagB());
    }
}

} // namespace
