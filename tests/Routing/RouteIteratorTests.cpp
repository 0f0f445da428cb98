// Iterators over hand-built descriptions: forward and backward walks against a flat walk of the
// same links, bounds, ends, positioning by index, ordinals, reverse iterators and the extended
// link cursor with its remaining distance and time.

#include "DescriptionFixture.h"
#include "LogCapture.h"
#include "PlatformFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace zp;
using namespace rdtest;

namespace {

using RouteIteratorTest = zptest::PlatformTest;

const std::vector<std::vector<std::vector<int>>> kRoutes = {
    {{0, 3, 2}},
    {{0, 1, 1}, {0, 2, 1, 3}},
    {{0, 1, 2}, {0, 1, 1}, {0, 4, 1}},
};

TEST_F(RouteIteratorTest, LinkWalksForwardAndBackwardMatchAFlatWalk)
{
    for (const auto& shape : kRoutes) {
        CRouteDescription route;
        Build(route, shape);
        route.PostProcess();
        const std::vector<int64> flat = FlatLinkIds(route);

        std::vector<int64> forward;
        uint32 distance = 0;
        const IRDIterRL end = route.EndRL(EIBRoute);
        for (IRDIterRL it = route.BeginRL(EIBRoute); it != end; ++it) {
            forward.push_back(it->GetLinkId());
            distance += it->GetTimeDistance().GetDistanceM(0);
            ASSERT_LE(forward.size(), flat.size());
        }
        EXPECT_EQ(forward, flat);
        EXPECT_EQ(distance, route.GetTimeDistance().GetDistanceM(0));
        EXPECT_EQ(route.EndRL(EIBRoute) - route.BeginRL(EIBRoute), int64(flat.size()));
        EXPECT_EQ(route.CountLinks(), flat.size());

        std::vector<int64> backward;
        const IRDRevIterRL rend = route.REndRL(EIBRoute);
        for (IRDRevIterRL it = route.RBeginRL(EIBRoute); it != rend; ++it) {
            backward.push_back((*it).GetLinkId());
            ASSERT_LE(backward.size(), flat.size());
        }
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, flat);

        // The extended cursor walks the same links, and its remaining distance at each link is
        // the distance of the links from there on.
        std::vector<int64> cursorWalk;
        RDIterator cursor = route.SegmentBegin(0);
        const RDIterator routeEnd =
            route.GetSegmentEndIterator(static_cast<uint32>(shape.size() - 1));
        uint32 remaining = route.GetTimeDistance().GetDistanceM(0);
        while (cursor.NotEqual(routeEnd)) {
            EXPECT_EQ(cursor.GetRemainingDistanceM(), remaining);
            cursorWalk.push_back(cursor.GetLink().GetLinkId());
            remaining -= cursor.GetLink().GetTimeDistance().GetDistanceM(0);
            ASSERT_TRUE(cursor.Next());
            ASSERT_LE(cursorWalk.size(), flat.size());
        }
        EXPECT_EQ(cursorWalk, flat);
        EXPECT_EQ(routeEnd.StepsBackTo(route.SegmentBegin(0)), int64(flat.size()));
    }
}

TEST_F(RouteIteratorTest, ElementWalkVisitsDepartureElementsOfLaterSegments)
{
    CRouteDescription route;
    Build(route, {{0, 1, 1}, {0, 2, 1, 3}});
    std::vector<uint32> directions;
    for (IRDIterRE it = route.BeginRE(EIBRoute); it != route.EndRE(EIBRoute); ++it)
        directions.push_back(it->GetGuidance().GetGuidanceDirection().GetDirection());
    EXPECT_EQ(directions, (std::vector<uint32>{22, 7, 25, 22, 7, 7, 25}));
    std::vector<uint32> back;
    for (IRDRevIterRE it = route.RBeginRE(EIBRoute); it != route.REndRE(EIBRoute); ++it)
        back.push_back((*it).GetGuidance().GetGuidanceDirection().GetDirection());
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, directions);
    EXPECT_EQ(route.EndRE(EIBRoute) - route.BeginRE(EIBRoute), 7);
}

TEST_F(RouteIteratorTest, StepsStopAtTheEndsOfTheRouteAndOfBounds)
{
    CRouteDescription route;
    Build(route, {{0, 3, 2}});
    IRDIterRL it = route.BeginRL(EIBRoute);
    EXPECT_FALSE(it.Dec()); // first link of the route
    EXPECT_EQ(it, route.BeginRL(EIBRoute));
    it += 5;
    EXPECT_EQ(it, route.EndRL(EIBRoute));
    EXPECT_FALSE(it.Inc());
    EXPECT_EQ(it, route.EndRL(EIBRoute));
    EXPECT_EQ(it.GetOrdinal(), 5);
    EXPECT_EQ(&*it, &route.GetEmptyLink()); // the end names no link

    // Bounded to segment 1 of three: stops after the segment's last link.
    CRouteDescription three;
    Build(three, {{0, 1, 1}, {0, 2, 1}, {0, 1, 2}});
    IRDIterRL at = three.AtRL(CRTIndex(1, 1, 0), EIBSegment);
    const IRDIterRL segmentEnd = three.EndRL(EIBSegment);
    std::vector<int64> ids;
    for (; at != segmentEnd; ++at)
        ids.push_back(at->GetLinkId());
    EXPECT_EQ(ids, (std::vector<int64>{3, 4, 5}));
    EXPECT_FALSE(at.Inc()); // past the segment bound: refused, nothing read
    // Bounded to an element: the link runs to the end of the element's links.
    IRDIterRL inElement = three.AtRL(CRTIndex(1, 1, 0), EIBElement);
    ++inElement;
    EXPECT_TRUE(inElement.Inc());
    EXPECT_FALSE(inElement.Inc());

    // A reverse iterator made at the end of a segment bound (the last segment's) stands on the
    // segment's last link and walks back to its first.
    IRDRevIterRL rev = three.RBeginRL(EIBSegment);
    std::vector<int64> back;
    do
        back.push_back((*rev).GetLinkId());
    while (rev.Inc());
    EXPECT_EQ(back, (std::vector<int64>{8, 7, 6, -1}));
}

TEST_F(RouteIteratorTest, PositioningByIndexAndBackToIndex)
{
    CRouteDescription route;
    Build(route, {{0, 3, 2}, {0, 1, 1}});
    CRTIndex noLink;
    noLink.SetSegment(0);
    noLink.SetElement(2);
    const CRTIndex cases[] = {noLink, CRTIndex(0, 3, 0), CRTIndex(0, 2, 2), CRTIndex(2, 1, 0)};
    for (const CRTIndex& index : cases)
        EXPECT_EQ(route.AtRL(index, EIBRoute), route.EndRL(EIBRoute));

    IRDIterRL link = route.AtRL(CRTIndex(0, 2, 1), EIBRoute);
    const IRTIndex& li = link.ToIndex();
    EXPECT_EQ(li.GetFlags(), 7u);
    EXPECT_EQ(li, CRTIndex(0, 2, 1));
    IRDIterRE element = route.AtRE(CRTIndex(0, 2, 1), EIBRoute);
    const IRTIndex& ei = element.ToIndex();
    EXPECT_EQ(ei.GetFlags(), 3u);
    EXPECT_EQ(ei.GetElement(), 2u);

    // A reverse iterator made from a forward one stands on the same link.
    IRDRevIterRL reverse(link);
    EXPECT_EQ(&*reverse, &*link);
    EXPECT_EQ(reverse.ToIndex(), CRTIndex(0, 2, 1));

    // Look-ups: an index without its segment bit names nothing.
    CRTIndex noSegment;
    noSegment.SetElement(1);
    noSegment.SetLink(0);
    EXPECT_EQ(&route.GetRouteLink(noSegment), &route.GetEmptyLink());
    EXPECT_EQ(&route.GetRouteElement(CRTIndex(0, 9, 0)), &route.GetEmptyElement());
    EXPECT_EQ(route.GetRouteLink(CRTIndex(1, 2, 0)).GetLinkId(), 7);

    EXPECT_TRUE(link.AtBack(EIBElement));
    EXPECT_TRUE(link.AtBack(EIBSegment));
    EXPECT_FALSE(link.AtBack(EIBRoute));
    EXPECT_TRUE(route.BeginRL(EIBRoute).AtFront(EIBRoute));
    EXPECT_TRUE(route.RBeginRL(EIBRoute).AtBack(EIBRoute));
}

TEST_F(RouteIteratorTest, IndexComparisonsIgnoreUnsetParts)
{
    CRTIndex element;
    element.SetSegment(1);
    element.SetElement(2);
    EXPECT_EQ(element, CRTIndex(1, 2, 5));
    CRTIndex next;
    next.SetSegment(1);
    next.SetElement(3);
    EXPECT_LT(element, next);
    EXPECT_LT(element, CRTIndex(1, 3, 0));
    EXPECT_NE(CRTIndex(1, 2, 4), CRTIndex(1, 2, 5));
    CRTIndex invalid;
    invalid.SetLink(3);
    EXPECT_FALSE(invalid.IsValid());
    EXPECT_TRUE(CRTIndex(0, 0, 0).IsStart());
}

TEST_F(RouteIteratorTest, ExtendedCursorCrossesSegmentsAndSharesOrCopies)
{
    CRouteDescription route;
    Build(route, {{0, 1, 2}, {0, 1, 1}});
    route.PostProcess();
    RDIterator lastOfSegment0 = route.GetLinkIterator(0, 2, 1);
    RDIterator moved = RDIterator::Copy(lastOfSegment0);
    ASSERT_TRUE(moved.Next());
    EXPECT_TRUE(moved.Equal(route.SegmentBegin(1)));
    ASSERT_TRUE(moved.Prev());
    EXPECT_TRUE(moved.Equal(lastOfSegment0));
    EXPECT_TRUE(moved.IsAtWaypointEnd());

    RDIterator lastLink = route.GetLinkIterator(1, 2, 0);
    RDIterator end = RDIterator::Copy(lastLink);
    ASSERT_TRUE(end.Next());
    EXPECT_TRUE(end.Equal(route.GetSegmentEndIterator(1)));
    EXPECT_FALSE(end.Next()); // stays at the end
    EXPECT_TRUE(end.Equal(route.SegmentEnd(1)));
    EXPECT_FALSE(route.SegmentBegin(0).Prev());
    EXPECT_EQ(end.GetRemainingDistanceM(), 0u);

    // Remaining time counts the current link's extra time on top.
    static_cast<CRDRouteLink&>(lastLink.GetLink()).m_nExtraTimeS = 4;
    route.PostProcess();
    EXPECT_EQ(lastLink.GetRemainingTimeS(), 50u + 4);

    RDIterator shared = lastOfSegment0;
    shared.Next();
    EXPECT_TRUE(lastOfSegment0.Equal(shared));
    RDIterator independent = RDIterator::Copy(lastOfSegment0);
    independent.Next();
    EXPECT_FALSE(lastOfSegment0.Equal(independent));
    EXPECT_EQ(independent.StepsBackTo(route.SegmentBegin(0)), 4);
    EXPECT_EQ(route.SegmentBegin(0).StepsBackTo(independent), -1); // never reached
    EXPECT_EQ(route.GetLinkIterator(0, 2, 0).Advance(2).ToIndex(), CRTIndex(1, 1, 0));

    // A cursor from positions outside the lists never steps.
    RDIterator outside = route.GetLinkIterator(5, 1, 0);
    EXPECT_FALSE(outside.Next());
    EXPECT_FALSE(outside.Prev());
    EXPECT_EQ(&outside.GetLink(), &route.GetEmptyLink());
    EXPECT_FALSE(RDIterator().IsValid());
}

TEST_F(RouteIteratorTest, DefaultIteratorsNameNothingAndAssert)
{
    IRDIterRL link;
    IRDIterRE element;
    EXPECT_EQ(link->GetLinkId(), -1);
    EXPECT_EQ(element->GetLinks().size(), 0u);
    EXPECT_FALSE(link.Inc());
    EXPECT_FALSE(element.Dec());
    EXPECT_FALSE(link.AtFront(EIBRoute));
    link.ToIndex();
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t asserted = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        asserted += line.text.find("m_pRoute != nullptr") != std::string::npos ? 1 : 0;
    EXPECT_EQ(asserted, 2u); // _AtFront and _ToIndex
}

} // namespace
