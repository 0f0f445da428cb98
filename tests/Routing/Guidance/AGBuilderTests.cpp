// The abstract-geometry builder's junction part: turn angles of an entry, class and restriction
// transitions, intersection geometries from hand-made manoeuvre descriptors (arms, the route
// item, the merge with the previous junction) and the clock-conflict resolution.

#include "AGTestGeometry.h"
#include "PlatformFixture.h"

#include "Routing/Guidance/AGBuilder.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace agtest;

namespace {

using AGBuilderTest = zptest::PlatformTest;

// A link whose headings are all h at both ends (a straight link), with a length.
TAGAttributes StraightLink(uint64 id, double h, uint32 roadClass = 4, uint32 length = 100)
{
    TAGAttributes a;
    static_cast<TAGLinkAttributes&>(a) = Link(roadClass);
    a.m_uuid = id;
    a.m_dStartHeading = a.m_dEndHeading = h;
    a.m_dStartHeading15 = a.m_dEndHeading15 = h;
    a.m_dStartHeading50 = a.m_dEndHeading50 = h;
    a.m_dStartHeadingExt = a.m_dEndHeadingExt = h;
    a.m_dNextStartHeading = a.m_dPrevEndHeading = h;
    a.m_nLength = length;
    return a;
}

// An entry at turn angle d (d0 = d1 = d2) seen from a link heading north.
TAGBLinkInfo Entry(uint64 id, double d, uint32 roadClass = 4)
{
    TAGBLinkInfo e;
    e.m_attributes = StraightLink(id, d < 0 ? d + 360.0 : d, roadClass);
    e.m_d0 = e.m_d1 = e.m_d2 = d;
    e.m_d3 = d;
    return e;
}

TEST_F(AGBuilderTest, TurnAnglesOfAPlainEntry)
{
    const TAGAttributes in = StraightLink(1, 0.0);
    TAGBLinkInfo e;
    e.m_attributes = StraightLink(2, 90.0);
    CAGBuilder::ComputeTurnAngles(in, e);
    EXPECT_DOUBLE_EQ(e.m_d0, 90.0);
    EXPECT_DOUBLE_EQ(e.m_d1, 90.0);
    EXPECT_DOUBLE_EQ(e.m_d2, 90.0);
}

TEST_F(AGBuilderTest, TurnAnglesAverageTheFurtherHeadings)
{
    const TAGAttributes in = StraightLink(1, 0.0);
    TAGBLinkInfo e;
    e.m_attributes = StraightLink(2, 50.0);
    e.m_attributes.m_dStartHeadingExt = 60.0;
    e.m_attributes.m_dStartHeading15 = 70.0;
    e.m_attributes.m_dStartHeading50 = 80.0;
    CAGBuilder::ComputeTurnAngles(in, e);
    EXPECT_DOUBLE_EQ(e.m_d0, 50.0);
    EXPECT_DOUBLE_EQ(e.m_d1, 60.0);
    // Averages 65, 70, 65, 70 each replace c in turn.
    EXPECT_DOUBLE_EQ(e.m_d2, 70.0);
}

TEST_F(AGBuilderTest, TurnAnglesNearTheBackTakeTheFirstSegmentsSide)
{
    const TAGAttributes in = StraightLink(1, 0.0);
    TAGBLinkInfo e;
    e.m_attributes = StraightLink(2, 170.0);
    e.m_attributes.m_dStartHeadingExt = 190.0; // -170 over the extended headings
    e.m_attributes.m_dStartHeading15 = e.m_attributes.m_dStartHeading50 = 190.0;
    e.m_attributes.m_dNextStartHeading = 190.0;
    CAGBuilder::ComputeTurnAngles(in, e);
    EXPECT_DOUBLE_EQ(e.m_d0, 170.0);
    EXPECT_DOUBLE_EQ(e.m_d1, 170.0);
    EXPECT_DOUBLE_EQ(e.m_d2, 170.0);
}

TEST_F(AGBuilderTest, ClassAndRestrictionTransitions)
{
    struct ClassCase { uint32 a, b, t; };
    const ClassCase classes[] = {{4, 4, 0}, {23, 24, 1}, {24, 24, 1}, {4, 23, 2},
                                 {23, 4, 3}, {4, 24, 4}, {24, 4, 5}};
    for (const ClassCase& c : classes)
        EXPECT_EQ(CAGBuilder::GetClassTransition(c.a, c.b), c.t) << c.a << "->" << c.b;

    struct RestrictionCase { uint16 r, s; uint32 all, entries; };
    const RestrictionCase restrictions[] = {
        {0, 8, 7, 7}, {8, 0, 8, 0}, {0, 4, 5, 5}, {4, 0, 6, 0}, {0, 2, 3, 0},
        {2, 0, 4, 0}, {0, 1, 1, 0}, {1, 0, 2, 0}, {4, 4, 0, 0}, {4, 12, 7, 7},
    };
    for (const RestrictionCase& c : restrictions) {
        EXPECT_EQ(CAGBuilder::GetRestrictionTransition(c.r, c.s, false), c.all) << c.r << "," << c.s;
        EXPECT_EQ(CAGBuilder::GetRestrictionTransition(c.r, c.s, true), c.entries);
    }
}

struct Junction
{
    TManoeuvreDescriptor descriptor;
    TAGAttributes in = StraightLink(1, 0.0);
    CRDAbstractGeometry g;

    explicit Junction(double outAngle)
    {
        descriptor.outLink = Entry(2, outAngle);
        in.m_pManoeuvreDescriptor = &descriptor;
    }
    Junction& WithArm(uint64 id, double angle, uint32 roadClass = 4)
    {
        descriptor.m_arms.push_back(Entry(id, angle, roadClass));
        return *this;
    }
    bool Build(bool close = false, const TAGAttributes& previous = TAGAttributes())
    {
        CAGBuilder builder(0);
        return builder.GetAGForIntersections(g, previous, in, TAGAttributes(), close);
    }
    const CRDAbstractGeometryItem* Route() const { return g.GetRouteItem(); }
};

TEST_F(AGBuilderTest, TJunctionRightTurn)
{
    Junction j(90.0);
    j.WithArm(3, 0.0).WithArm(2, 90.0); // the second is the route's own out link
    ASSERT_TRUE(j.Build());
    ASSERT_EQ(j.g.GetItems().size(), 2u);
    EXPECT_EQ(j.g.GetItems()[0]->GetKind(), uint32(IRDAbstractGeometryItem::AIK_Arm));
    EXPECT_EQ(j.g.GetItems()[0]->GetStartClock(false), 12);
    ASSERT_NE(j.Route(), nullptr);
    EXPECT_EQ(j.Route()->GetStartClock(false), 6);
    EXPECT_EQ(j.Route()->GetEndClock(false), 3);
    EXPECT_EQ(j.Route()->GetPart(), 2u);
    EXPECT_EQ(j.g.GetBasicDirection(), 1u);
    EXPECT_EQ(j.g.GetType(), uint32(IRDAbstractGeometry::AGT_Intersection));
    EXPECT_EQ(j.g.m_nJunctionKind, 0u);
    CAGAnalyzeData data;
    ASSERT_TRUE(j.g.AnalyzeAG(data, 0));
    EXPECT_EQ(data.m_nLeftDiff, 3);
}

TEST_F(AGBuilderTest, ArmsBehindAndInOneSector)
{
    Junction behind(270.0);
    behind.WithArm(3, 180.0);
    ASSERT_TRUE(behind.Build());
    EXPECT_EQ(behind.g.GetItems().size(), 1u); // only the route item

    Junction twin(-90.0);
    twin.WithArm(3, 80.0).WithArm(4, 95.0);
    ASSERT_TRUE(twin.Build());
    ASSERT_EQ(twin.g.GetItems().size(), 2u);
    EXPECT_EQ(twin.g.GetItems()[0]->GetStartClock(false), 3);
    EXPECT_EQ(twin.g.GetItems()[0]->GetCount(), 2);
}

TEST_F(AGBuilderTest, RouteEndingBehindIsPutBesideTheEntry)
{
    struct Case { double angle; uint8 end; };
    for (const Case& c : {Case{180.0, 5}, Case{-180.0, 7}}) {
        Junction j(c.angle);
        ASSERT_TRUE(j.Build());
        EXPECT_EQ(j.Route()->GetEndClock(false), c.end) << c.angle;
    }
}

TEST_F(AGBuilderTest, WrongWayAndClosedArmsGetTheirEntryState)
{
    Junction j(0.0);
    j.WithArm(3, 90.0).WithArm(4, -90.0);
    j.descriptor.m_arms[0].m_attributes.m_bWrongWay = true;
    j.descriptor.m_arms[1].m_attributes.m_bRestricted = true;
    ASSERT_TRUE(j.Build());
    ASSERT_EQ(j.g.GetItems().size(), 3u);
    EXPECT_EQ(j.g.GetItems()[0]->GetNoEntry(), 1u);
    EXPECT_EQ(j.g.GetItems()[1]->GetNoEntry(), 2u);
}

TEST_F(AGBuilderTest, CloseJunctionsMergeOnAMatchingArm)
{
    struct Case { double previousArm; bool close; uint32 kind; bool merged; };
    const Case cases[] = {
        {100.0, true, 2, true},   // the same road seen from both junctions
        {-100.0, true, 0, false}, // on the other side
        {100.0, false, 0, false}, // not close
    };
    for (const Case& c : cases) {
        TManoeuvreDescriptor previousDescriptor;
        previousDescriptor.outLink = Entry(1, 0.0);
        previousDescriptor.m_arms.push_back(Entry(8, c.previousArm));
        previousDescriptor.m_arms[0].m_attributes.m_bWrongWay = true;
        TAGAttributes previous = StraightLink(7, 0.0);
        previous.m_pManoeuvreDescriptor = &previousDescriptor;

        Junction j(0.0);
        j.WithArm(9, 95.0);
        bool close = c.close;
        CAGBuilder builder(0);
        ASSERT_TRUE(builder.GetAGForIntersections(j.g, previous, j.in, TAGAttributes(), close));
        EXPECT_EQ(close, c.merged) << c.previousArm;
        EXPECT_EQ(j.g.m_nJunctionKind, c.kind) << c.previousArm;
    }
}

TEST_F(AGBuilderTest, ConflictResolutionGivesTheRouteItsOwnSector)
{
    // Route and arm at 11 o'clock, the arm left of the route, nothing on the right: the route
    // moves to 12.
    Junction j(-30.0);
    j.WithArm(3, -40.0);
    ASSERT_TRUE(j.Build());
    ASSERT_EQ(j.g.GetItems().size(), 2u);
    EXPECT_EQ(j.g.GetItems()[0]->GetStartClock(false), 11);
    EXPECT_EQ(j.Route()->GetEndClock(false), 12);
    EXPECT_EQ(j.Route()->GetEndClock(true), 255);

    // A slight bend right at 1 o'clock with no other arm is drawn straight ahead.
    Junction bend(20.0);
    ASSERT_TRUE(bend.Build());
    EXPECT_EQ(bend.Route()->GetEndClock(false), 12);
}

TEST_F(AGBuilderTest, WithoutDescriptorNothingIsBuilt)
{
    CRDAbstractGeometry g;
    TAGAttributes current = StraightLink(1, 0.0);
    bool close = false;
    CAGBuilder builder(0);
    EXPECT_FALSE(builder.GetAGForIntersections(g, TAGAttributes(), current, TAGAttributes(), close));
    EXPECT_EQ(CountLines("<CAGBuilder::GetAGForIntersections> d != nullptr"), 1u);
    EXPECT_TRUE(g.GetItems().empty());
}

} // namespace
