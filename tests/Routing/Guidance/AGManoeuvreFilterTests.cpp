// The manoeuvre suppression pass over hand-made routes: links with lengths and the geometries
// of their manoeuvres (at the link's end), walked from the destination back to the start.

#include "AGTestGeometry.h"
#include "PlatformFixture.h"

#include "Routing/Guidance/AGManoeuvreFilter.h"

#include <gtest/gtest.h>

#include <initializer_list>

using namespace zp;
using namespace agtest;

namespace {

using AGManoeuvreFilterTest = zptest::PlatformTest;

// A geometry on the heap: the route item at angle, then arms.
CRDAbstractGeometry* Junction(double route, std::initializer_list<double> arms, uint32 roadClass = 4)
{
    CRDAbstractGeometry* g = new CRDAbstractGeometry;
    for (double a : arms)
        g->AddItem(Arm(a, roadClass));
    g->AddItem(RouteItem(route, route, roadClass, roadClass));
    return g;
}

struct Route
{
    CBaseRoute route;
    explicit Route(uint8 flag = 0) : route(flag, 0) {}

    CRCLink& Add(uint32 length, CRDAbstractGeometry* g = nullptr)
    {
        CRCLink* link = new CRCLink;
        link->m_nLinkId = int64(route.GetLinkDeque()->size() + 1);
        link->m_uiLength = length;
        route.GetLinkDeque()->push_back(link);
        if (g)
            link->AddAbstractGeometry(g);
        return *link;
    }
    CRCLink& At(size_t i) { return *(*route.GetLinkDeque())[i]; }
    const CRDAbstractGeometry* Geometry(size_t i)
    {
        const CRCLink& link = At(i);
        return link.HasAbstractGeometry()
                   ? static_cast<const CRDAbstractGeometry*>(link.GetAttachments()->back())
                   : nullptr;
    }
    bool Run(const IRouteProgressData* progress = nullptr, uint32 mode = 0)
    {
        CAGBuilder builder(mode);
        CAGManoeuvreFilter filter(route, builder, nullptr, mode, 0, progress);
        return filter.Run();
    }
};

TEST_F(AGManoeuvreFilterTest, BendsWithoutSideRoadsAreDroppedAndDistancesGrow)
{
    Route r;
    r.Add(30, Junction(20.0, {}));
    r.Add(40, Junction(340.0, {}));
    r.Add(50);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(r.Geometry(0), nullptr);
    EXPECT_EQ(r.Geometry(1), nullptr);
    EXPECT_EQ(r.At(0).m_nManoeuvreDistance, 30);
    EXPECT_EQ(r.At(1).m_nManoeuvreDistance, 70);
    EXPECT_EQ(r.At(2).m_nManoeuvreDistance, 120);
}

TEST_F(AGManoeuvreFilterTest, KeepsATurnAndSilencesAStraightCrossing)
{
    // Along the route: straight over a crossing, 80 m on, right at a T.
    Route r;
    r.Add(100, Junction(0.0, {90.0, 270.0}));
    r.Add(40);
    r.Add(40, Junction(90.0, {0.0}));
    r.Add(60);
    ASSERT_TRUE(r.Run());
    EXPECT_EQ(r.Geometry(0), nullptr);
    ASSERT_NE(r.Geometry(2), nullptr);
    EXPECT_EQ(r.Geometry(2)->GetBasicDirection(), 1u);
    // The crossing offered a road to the right before the right turn.
    EXPECT_EQ(r.At(0).m_ucSideRoads, 1);
    // Distances restart after the kept manoeuvre's link.
    EXPECT_EQ(r.At(2).m_nManoeuvreDistance, 180);
    EXPECT_EQ(r.At(3).m_nManoeuvreDistance, 60);
}

TEST_F(AGManoeuvreFilterTest, KeepSilencedMarksInsteadOfRemoving)
{
    Route r(CAGManoeuvreFilter::KKeepSilenced);
    r.Add(100, Junction(0.0, {90.0, 270.0}));
    r.Add(40, Junction(90.0, {0.0}));
    ASSERT_TRUE(r.Run());
    ASSERT_NE(r.Geometry(0), nullptr);
    EXPECT_TRUE(r.Geometry(0)->IsMerged());
    EXPECT_FALSE(r.Geometry(1)->IsMerged());
}

TEST_F(AGManoeuvreFilterTest, CloseOppositeTurnsMergeIntoOneDirection)
{
    struct Case { double first, second; uint32 gap; uint32 code; };
    const Case cases[] = {
        {90.0, 270.0, 12, 11}, // right, then immediately left
        {270.0, 90.0, 12, 4},  // left, then immediately right
        {90.0, 270.0, 20, 26}, // too far apart: two instructions
    };
    for (const Case& c : cases) {
        Route r;
        r.Add(100, Junction(c.first, {0.0}));
        r.Add(c.gap, Junction(c.second, {0.0}));
        r.Add(100);
        ASSERT_TRUE(r.Run());
        ASSERT_NE(r.Geometry(0), nullptr);
        EXPECT_EQ(r.Geometry(0)->m_nGDDirection, c.code) << c.gap;
        if (c.code != 26) {
            EXPECT_EQ(r.Geometry(1), nullptr);
            EXPECT_EQ(r.At(1).m_bInsideManoeuvre, 1);
        } else {
            EXPECT_NE(r.Geometry(1), nullptr);
            EXPECT_EQ(r.At(1).m_bInsideManoeuvre, 0);
        }
    }
}

TEST_F(AGManoeuvreFilterTest, PedestriansDoNotMergeCloseTurns)
{
    Route r;
    r.Add(100, Junction(90.0, {0.0}));
    r.Add(12, Junction(270.0, {0.0}));
    ASSERT_TRUE(r.Run(nullptr, 2));
    ASSERT_NE(r.Geometry(0), nullptr);
    EXPECT_EQ(r.Geometry(0)->m_nGDDirection, 26u);
    EXPECT_NE(r.Geometry(1), nullptr);
}

TEST_F(AGManoeuvreFilterTest, WaypointAndClassTransitionGeometriesAreAlwaysKept)
{
    Route r;
    CRDAbstractGeometry* waypoint = Junction(0.0, {});
    waypoint->m_eType = IRDAbstractGeometry::AGT_Waypoint;
    CRDAbstractGeometry* ferry = Junction(0.0, {});
    ferry->m_nClassTransition = 2;
    r.Add(50, waypoint).m_usWaypointIndex = 1;
    r.Add(50, ferry);
    r.Add(50);
    ASSERT_TRUE(r.Run());
    EXPECT_NE(r.Geometry(0), nullptr);
    EXPECT_NE(r.Geometry(1), nullptr);
}

TEST_F(AGManoeuvreFilterTest, CancellationStopsTheWalk)
{
    Route r;
    r.Add(100, Junction(90.0, {0.0}));
    CRouteProgressData progress;
    progress.Cancel();
    EXPECT_FALSE(r.Run(&progress));
    EXPECT_NE(r.Geometry(0), nullptr); // nothing decided
}

} // namespace
