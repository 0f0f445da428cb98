// The junction-arm analysis record: class levels, dominance, fork side, name continuity, the
// parallel carriageway, the eligibility tests, and the four clock-sector conflict queries, on
// records filled by AnalyzeAG from hand-made geometries or set by hand.

#include "AGTestGeometry.h"
#include "PlatformFixture.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace agtest;

namespace {

using AGAnalyzeDataTest = zptest::PlatformTest;

CAGAnalyzeData Analyze(Geometry& g, uint32 mode = 0)
{
    CAGAnalyzeData data;
    EXPECT_TRUE(g.g.AnalyzeAG(data, mode));
    return data;
}

TEST_F(AGAnalyzeDataTest, ClassLevels)
{
    const uint32 levels[28] = {0, 0, 1, 1, 1, 1, 2, 2, 3, 3, 4, 5, 6, 4, 4, 5,
                               5, 6, 5, 6, 6, 6, 6, 2, 2, 7, 7, 7};
    for (uint32 c = 0; c < 28; ++c)
        EXPECT_EQ(CAGAnalyzeData::GetClassLevel(c), levels[c]) << c;
    EXPECT_EQ(CountLines("<CAGAnalyzeData::GetClassLevel> false"), 0u);
    EXPECT_EQ(CAGAnalyzeData::GetClassLevel(28), 7u);
    EXPECT_EQ(CAGAnalyzeData::GetClassLevel(29), 7u);
    EXPECT_EQ(CountLines("<CAGAnalyzeData::GetClassLevel> false"), 2u);
    EXPECT_EQ(CAGAnalyzeData::CompareClassLevels(8, 4), 2);
    EXPECT_EQ(CAGAnalyzeData::CompareClassLevels(0, 10), -4);
}

TEST_F(AGAnalyzeDataTest, ClassRelevanceByMode)
{
    struct Case { uint32 c; bool car, pedestrian, bicycle; };
    const Case cases[] = {
        {4, true, true, true}, {12, false, true, false}, {18, false, true, true},
        {20, false, true, false}, {22, false, true, true}, {25, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CAGAnalyzeData::IsClassRelevantForMode(c.c, 0), c.car) << c.c;
        EXPECT_EQ(CAGAnalyzeData::IsClassRelevantForMode(c.c, 1), c.car) << c.c;
        EXPECT_EQ(CAGAnalyzeData::IsClassRelevantForMode(c.c, 2), c.pedestrian) << c.c;
        EXPECT_EQ(CAGAnalyzeData::IsClassRelevantForMode(c.c, 3), c.bicycle) << c.c;
    }
}

TEST_F(AGAnalyzeDataTest, JunctionWithoutOtherArms)
{
    for (double angle : {0.0, 20.0, 340.0}) {
        Geometry g;
        g.Route(angle, angle);
        CAGAnalyzeData data = Analyze(g);
        EXPECT_EQ(data.GetRouteDominance(), 6u);
        EXPECT_EQ(data.GetAttributeContrast(11), 0u);
        EXPECT_FALSE(data.HasCloseSideArm());
        EXPECT_FALSE(data.HasEligibleSideArm());
        EXPECT_FALSE(data.HasComparableFarArm());
        // r = 0, +1 (clock 1), -1 (clock 11).
        EXPECT_EQ(data.GetForkSide(false), angle == 0.0 ? 0u : (angle == 20.0 ? 1u : 2u));
        EXPECT_EQ(data.GetForkSide(true), 0u);
    }
}

TEST_F(AGAnalyzeDataTest, PedestrianDominanceIsAlwaysThree)
{
    Geometry g;
    g.Route(90.0, 90.0, 10, 10).WithArm(0.0, 0);
    CAGAnalyzeData data = Analyze(g, 2);
    EXPECT_EQ(data.GetRouteDominance(), 3u);
}

TEST_F(AGAnalyzeDataTest, DominanceFollowsTheNearestOpenArmsImportance)
{
    struct Case { uint32 routeClass; uint32 armClass; uint32 dominance; };
    const Case cases[] = {
        {8, 2, 2},  // a more important road ahead (level difference -2)
        {8, 0, 1},  // much more important (-3)
        {4, 10, 5}, // less important (+3)
        {4, 15, 6}, // far less important (+4)
    };
    for (const Case& c : cases) {
        Geometry g;
        g.Route(90.0, 90.0, c.routeClass, c.routeClass).WithArm(0.0, c.armClass);
        CAGAnalyzeData data = Analyze(g);
        EXPECT_EQ(data.GetRouteDominance(), c.dominance) << c.routeClass << "/" << c.armClass;
        EXPECT_EQ(data.m_nDominance, c.dominance); // cached
    }
}

TEST_F(AGAnalyzeDataTest, ContrastOfClosedSides)
{
    // Arms on both sides, none open: 6.
    Geometry both;
    both.Route(0.0, 0.0).WithArm(90.0, 4, 1).WithArm(270.0, 4, 1);
    CAGAnalyzeData data = Analyze(both);
    EXPECT_EQ(data.GetAttributeContrast(3), 6u);
    // One side, closed, no comparable far arm: 6; open: no contrast.
    Geometry one;
    one.Route(0.0, 0.0).WithArm(90.0, 4, 2);
    data = Analyze(one);
    EXPECT_EQ(data.GetAttributeContrast(3), 6u);
    Geometry open;
    open.Route(0.0, 0.0).WithArm(90.0, 4, 0);
    data = Analyze(open);
    EXPECT_EQ(data.GetAttributeContrast(3), 0u);
    // An open ramp beside a plain road: ramp contrast.
    open.Item(1).m_link.m_bRamp = true;
    data = Analyze(open);
    EXPECT_EQ(data.GetAttributeContrast(1), 4u);
    EXPECT_EQ(data.GetAttributeContrast(8), 0u);
}

TEST_F(AGAnalyzeDataTest, ForkSideTable)
{
    struct Case { int r, s; uint32 strict, loose; };
    const Case cases[] = {
        {-1, 0, 2, 2}, {1, 0, 1, 1}, {0, 1, 0, 2}, {0, -1, 0, 1}, {0, 3, 0, 0},
        {-1, -2, 0, 1}, {-1, 3, 0, 2}, {1, 2, 0, 2}, {1, -3, 0, 1}, {2, 0, 0, 0},
    };
    for (const Case& c : cases) {
        CAGAnalyzeData data;
        data.m_nRouteDiffToBasicDirection = int8(c.r);
        data.m_nStreetDiffToBasicDirection = int8(c.s);
        EXPECT_EQ(data.GetForkSide(true), c.strict) << c.r << "," << c.s;
        EXPECT_EQ(data.GetForkSide(false), c.loose) << c.r << "," << c.s;
    }
}

TEST_F(AGAnalyzeDataTest, ClosenessOnAFreshRecordAsserts)
{
    CAGAnalyzeData data;
    data.RouteIsCloserOrEqualToBasicDirection();
    EXPECT_EQ(CountLines("zp::abs(m_nRouteDiffToBasicDirection) <= 1"), 1u);
    data.m_nRouteDiffToBasicDirection = 1;
    data.m_nStreetDiffToBasicDirection = -1;
    EXPECT_FALSE(data.RouteIsCloserToBasicDirection());
    EXPECT_TRUE(data.RouteIsCloserOrEqualToBasicDirection());
    data.m_nStreetDiffToBasicDirection = 2;
    EXPECT_TRUE(data.RouteIsCloserToBasicDirection());
    EXPECT_EQ(CountLines("zp::abs(m_nRouteDiffToBasicDirection) <= 1"), 1u);
}

TEST_F(AGAnalyzeDataTest, RouteKeepsNameComparesFoldedNamesOfTheSameType)
{
    auto name = [](const char16_t* text, int32 kind) {
        DBReader::TLinkName n;
        n.strName.Set(text);
        n.nKind = kind;
        return n;
    };
    struct Case { const char16_t* next; int32 kind; bool keeps; };
    const Case cases[] = {
        {u"  main street ", 0, true}, {u"Main Street", 1, false}, {u"Side Street", 0, false},
    };
    for (const Case& c : cases) {
        Geometry g;
        g.Route(0.0, 0.0).WithArm(90.0);
        g.Item(0).m_link.m_names.push_back(name(u"Main Street", 0));
        g.Item(0).m_nextLink.m_names.push_back(name(c.next, c.kind));
        CAGAnalyzeData data = Analyze(g);
        EXPECT_EQ(data.RouteKeepsName(true), c.keeps);
    }
}

TEST_F(AGAnalyzeDataTest, ParallelCarriagewayOnTheFarSide)
{
    struct Case { bool rht; double arm; bool armDual; uint32 armClass; bool expected; };
    const Case cases[] = {
        {true, 300.0, true, 0, true},   // the opposite carriageway on the left
        {true, 300.0, false, 0, false}, // not a dual carriageway
        {true, 300.0, true, 8, false},  // less important than the route
        {true, 60.0, true, 0, false},   // on the kerb side
        {false, 60.0, true, 0, true},   // left-hand traffic: on the right
    };
    for (const Case& c : cases) {
        Geometry g;
        g.Route(5.0, 5.0, 0, 0).WithArm(c.arm, c.armClass);
        if (!c.rht)
            g.LeftHand();
        g.Item(0).m_link.m_bMultiply = true;
        g.Item(1).m_link.m_bMultiply = c.armDual;
        CAGAnalyzeData data = Analyze(g);
        EXPECT_EQ(data.HasParallelCarriageway(true), c.expected) << c.arm;
    }
}

TEST_F(AGAnalyzeDataTest, ThreeWaySplitAndArmAhead)
{
    Geometry g;
    g.Route(0.0, 0.0).WithArm(25.0).WithArm(335.0);
    CAGAnalyzeData data = Analyze(g);
    uint32 side = 9;
    EXPECT_TRUE(data.IsThreeWaySplit(side));
    EXPECT_EQ(side, 0u);
    EXPECT_TRUE(data.HasArmAhead());
    EXPECT_TRUE(data.IsSymmetricForkAhead() == false); // r = 0

    Geometry t;
    t.Route(90.0, 90.0).WithArm(270.0);
    data = Analyze(t);
    EXPECT_FALSE(data.IsThreeWaySplit(side));
    EXPECT_FALSE(data.HasArmAhead());
}

TEST_F(AGAnalyzeDataTest, RampJoinsMainRoad)
{
    struct Case { uint32 nextClass; bool nextRamp; uint8 lanes; bool expected; };
    const Case cases[] = {{0, false, 255, true}, {0, true, 255, false}, {2, false, 2, false},
                          {2, false, 60, true}};
    for (const Case& c : cases) {
        CAGAnalyzeData data;
        data.m_routeLink.m_bRamp = true;
        data.m_routeNextLink.m_bMultiply = true;
        data.m_routeNextLink.m_nClass = c.nextClass;
        data.m_routeNextLink.m_bRamp = c.nextRamp;
        data.m_routeNextLink.m_nLanes = c.lanes;
        EXPECT_EQ(data.RampJoinsMainRoad(), c.expected) << c.nextClass;
    }
}

// ---- clock-sector conflicts ----

TEST_F(AGAnalyzeDataTest, DuplicateOnTheLeftMovesTheRouteRight)
{
    Geometry g;
    g.Route(330.0, 330.0).WithArm(320.0); // both at 11, the arm left of the route
    CAGAnalyzeData data = Analyze(g);
    ASSERT_EQ(data.m_nRouteDiffToBasicDirection, -1);
    ASSERT_EQ(data.m_nLeftDiff, 0);
    uint8 route = 0, street = 0, drop = 0;
    int8 routeOffset = 9, streetOffset = 9;
    EXPECT_TRUE(data.ResolveDuplicates(route, street, routeOffset, streetOffset, drop));
    EXPECT_EQ(route, 0);
    EXPECT_EQ(street, 1);
    EXPECT_EQ(routeOffset, 1);
    EXPECT_EQ(streetOffset, 0);
    EXPECT_EQ(drop, 255);
    EXPECT_FALSE(data.m_bResolving);
}

TEST_F(AGAnalyzeDataTest, CrowdedSideDropsTheLessImportantArm)
{
    struct Case { uint32 nearClass, secondClass; uint8 drop, street, route; };
    const Case cases[] = {{4, 8, 2, 1, 0}, {8, 4, 1, 255, 255}};
    for (const Case& c : cases) {
        CAGAnalyzeData data;
        data.m_nRouteEndClock = 12;
        data.m_nBasicDirection = 0;
        data.m_nRouteDiffToBasicDirection = 0;
        data.m_nRouteArmIndex = 0;
        data.m_bHasLeft = true;
        data.m_nLeftDiff = 0;
        data.m_nLeftArmIndex = 1;
        data.m_leftLink.m_nClass = c.nearClass;
        data.m_nLeft2Diff = 1;
        data.m_nLeft2ArmIndex = 2;
        data.m_left2Link.m_nClass = c.secondClass;
        data.m_bHasRight = true;
        data.m_nRightDiff = 1; // not free
        data.m_nRightArmIndex = 3;
        uint8 route, street, drop;
        int8 routeOffset, streetOffset;
        EXPECT_TRUE(data.ResolveDuplicates(route, street, routeOffset, streetOffset, drop));
        EXPECT_EQ(streetOffset, -1);
        EXPECT_EQ(routeOffset, 0);
        EXPECT_EQ(drop, c.drop);
        EXPECT_EQ(street, c.street);
        EXPECT_EQ(route, c.route);
    }
}

TEST_F(AGAnalyzeDataTest, NoSharedSectorResolvesNothing)
{
    Geometry g;
    g.Route(90.0, 90.0).WithArm(0.0);
    CAGAnalyzeData data = Analyze(g);
    uint8 route, street, drop;
    int8 routeOffset, streetOffset;
    EXPECT_FALSE(data.ResolveDuplicates(route, street, routeOffset, streetOffset, drop));
    EXPECT_EQ(route, 255);
    EXPECT_EQ(street, 255);
    EXPECT_EQ(drop, 255);
}

TEST_F(AGAnalyzeDataTest, AheadShiftMovesASlightBendBackToTwelve)
{
    Geometry g;
    g.Route(20.0, 20.0);
    CAGAnalyzeData data = Analyze(g);
    uint8 route = 9;
    int8 shift = 9;
    EXPECT_TRUE(data.GetAheadShift(route, shift));
    EXPECT_EQ(route, 0);
    EXPECT_EQ(shift, -1);

    // A route angle above 45 degrees (350 included) writes nothing.
    Geometry h;
    h.Route(350.0, 350.0);
    data = Analyze(h);
    route = 9;
    shift = 9;
    EXPECT_FALSE(data.GetAheadShift(route, shift));
    EXPECT_EQ(route, 9);
    EXPECT_EQ(shift, 9);
}

TEST_F(AGAnalyzeDataTest, EdgeShiftTolerance)
{
    auto record = [](double a2) {
        CAGAnalyzeData data;
        data.m_nRouteEndClock = 12;
        data.m_nBasicDirection = 0;
        data.m_nRouteArmIndex = 0;
        data.m_dRouteAngle1 = a2;
        data.m_dRouteAngle2 = a2;
        data.m_nRouteDiffToBasicDirection = 0;
        data.m_nStreetDiffToBasicDirection = 1; // fork side 2, competing side right
        data.m_bHasRight = true;
        data.m_bNoOpenRightArm = false;
        data.m_nDominance = 3;
        return data;
    };
    struct Case { double a2; bool useAngle1; bool shifted; };
    const Case cases[] = {
        {347.0, false, true},  // 2 degrees from the counter-clockwise edge
        {352.0, false, false}, // 7 degrees: beyond the plain tolerance
        {352.0, true, true},   // the wider tolerance with an open competing side
        {12.0, true, false},   // near neither edge on the plain scale
    };
    for (const Case& c : cases) {
        CAGAnalyzeData data = record(c.a2);
        uint8 route;
        int8 shift;
        EXPECT_EQ(data.GetEdgeShift(c.useAngle1, route, shift), c.shifted) << c.a2;
        EXPECT_EQ(shift, c.shifted ? -1 : 0);
    }
}

TEST_F(AGAnalyzeDataTest, ForkShift)
{
    auto record = [](double deviation, double spread, double minOpen) {
        CAGAnalyzeData data;
        data.m_nBasicDirection = 0;
        data.m_nRouteArmIndex = 0;
        data.m_nDominance = 3;
        data.m_dRouteDeviationAngle = deviation;
        data.m_dRouteAngleSpread = spread;
        data.m_dMinOpenArmAngle = minOpen;
        data.m_nRouteDiffToBasicDirection = 1;
        data.m_nStreetDiffToBasicDirection = -1;
        data.m_bHasLeft = true;
        return data;
    };
    uint8 route;
    int8 shift;
    CAGAnalyzeData straight = record(20.0, 0.0, 180.0);
    EXPECT_FALSE(straight.GetForkShift(route, shift));
    CAGAnalyzeData fork = record(30.0, 40.0, 35.0);
    EXPECT_TRUE(fork.GetForkShift(route, shift));
    EXPECT_EQ(shift, 1);
    fork.m_leftLink.m_bIntersection = true;
    EXPECT_FALSE(fork.GetForkShift(route, shift));
}

} // namespace
