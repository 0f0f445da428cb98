// Route descriptions built by hand: PostProcess totals, envelopes, waypoint kinds and join
// headings, the public-transport schedule, Erase, AppendDescription, link counts and marked
// shapes.

#include "DescriptionFixture.h"
#include "LogCapture.h"
#include "PlatformFixture.h"

#include <gtest/gtest.h>

#include <string>

using namespace zp;
using namespace rdtest;

namespace {

using RouteDescriptionTest = zptest::PlatformTest;

size_t CountLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t n = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

uint32 SumOfLinks(int64 first, int64 last, uint32 unit)
{
    uint32 sum = 0;
    for (int64 n = first; n <= last; ++n)
        sum += static_cast<uint32>(n) * unit;
    return sum;
}

TEST_F(RouteDescriptionTest, NewDescriptionIsEmpty)
{
    CRouteDescription route;
    EXPECT_FALSE(route.HasSegments());
    EXPECT_EQ(route.GetMapDataCode(), 15u);
    EXPECT_EQ(route.GetIdentifier(), -1);
    EXPECT_EQ(route.GetTerrainProfile(), nullptr);
    EXPECT_EQ(route.CountLinks(), 0u);
    EXPECT_TRUE(route.PostProcess());
    EXPECT_FALSE(route.GetTimeDistance().IsValid());
}

TEST_F(RouteDescriptionTest, PostProcessSumsLinksElementsSegmentsAndRoute)
{
    CRouteDescription route;
    // Links 1..3 | 4..5 | 6..6, 7..8 | 9..9.
    Build(route, {{0, 3, 2}, {0, 1, 2}, {0, 1}});
    // Extra time on link 2 counts in its element and everything above it.
    static_cast<CRDRouteLink&>(*Elem(route, 0, 1).GetLinks()[1]).m_nExtraTimeS = 7;
    ASSERT_TRUE(route.PostProcess());

    EXPECT_EQ(route.GetTimeDistance().GetDistanceM(0), SumOfLinks(1, 9, 100));
    EXPECT_EQ(route.GetTimeDistance().GetTimeS(0), SumOfLinks(1, 9, 10) + 7);
    EXPECT_EQ(Seg(route, 1).GetTimeDistance().GetDistanceM(0), SumOfLinks(6, 8, 100));
    EXPECT_EQ(Elem(route, 0, 1).GetTimeDistance().GetTimeS(0), 10u + 20 + 30 + 7);
    // From the start of element 1 of segment 0: its leg, and the whole route.
    IRDRouteElement& e01 = Elem(route, 0, 1);
    EXPECT_EQ(e01.GetToSegmentEnd(false).GetDistanceM(0), SumOfLinks(1, 5, 100));
    EXPECT_EQ(e01.GetToRouteEnd(false).GetDistanceM(0), SumOfLinks(1, 9, 100));
    EXPECT_EQ(e01.GetToRouteEnd(true).GetDistanceM(0), SumOfLinks(4, 9, 100));
    // From the end of link 1 to the end of its element: links 2 and 3.
    EXPECT_EQ(e01.GetLinks()[0]->GetTimeDistanceToElementEnd().GetDistanceM(0), 500u);
    EXPECT_EQ(e01.GetLinks()[2]->GetTimeDistanceToElementEnd().GetDistanceM(0), 0u);
    // The share figure is defined: no restricted link at any join.
    EXPECT_EQ(route.GetTimeDistance().GetRestrictedShare(), -1.0);
    EXPECT_TRUE(route.m_timeDistance.GetShareFlag());

    // Waypoint kinds and the departure and destination codes of inner waypoints.
    EXPECT_EQ(Seg(route, 0).GetDeparture()->GetKind(), 0);
    // An inner waypoint ends one leg and starts the next: the later leg's kind stays.
    EXPECT_EQ(Seg(route, 0).GetDestination().get(), Seg(route, 1).GetDeparture().get());
    EXPECT_EQ(Seg(route, 1).GetDeparture()->GetKind(), 1);
    EXPECT_EQ(Seg(route, 2).GetDestination()->GetKind(), 3);
    EXPECT_EQ(Elem(route, 0, 0).GetGuidance().GetGuidanceDirection().GetDirection(), 22u);
    EXPECT_EQ(Elem(route, 0, 2).GetGuidance().GetGuidanceDirection().GetDirection(), 24u);
    EXPECT_EQ(Elem(route, 1, 0).GetGuidance().GetGuidanceDirection().GetDirection(), 23u);
    EXPECT_EQ(Elem(route, 2, 1).GetGuidance().GetGuidanceDirection().GetDirection(), 25u);

    // The envelope spans every shape point: longitudes 0.001 .. 0.010 on latitude 48.
    const Envelope<int32>& env = route.GetEnvelope();
    EXPECT_EQ(env.minX, CCoordinate::ToWgsUnits(0.001));
    EXPECT_EQ(env.maxX, CCoordinate::ToWgsUnits(0.010));
    EXPECT_EQ(env.minY, CCoordinate::ToWgsUnits(48.0));
    EXPECT_EQ(env.maxY, env.minY);
    EXPECT_EQ(route.GetMaxLinkPoints(), 2u);
}

TEST_F(RouteDescriptionTest, PostProcessInvalidatesElementCaches)
{
    CRouteDescription route;
    Build(route, {{0, 2, 1}});
    route.PostProcess();
    IRDRouteElement& e1 = Elem(route, 0, 1);
    EXPECT_EQ(e1.GetToRouteEnd(true).GetDistanceM(0), 300u);
    static_cast<CRDRouteLink&>(*Elem(route, 0, 2).GetLinks()[0]).m_timeDistance.Set(30, 900);
    route.PostProcess();
    EXPECT_EQ(e1.GetToRouteEnd(true).GetDistanceM(0), 900u);
}

TEST_F(RouteDescriptionTest, MaxLinkPointsAndJoinHeadings)
{
    CRouteDescription route;
    Build(route, {{0, 1, 1}, {0, 1, 1}, {0, 1, 1}});
    std::vector<CCoordinate> many;
    for (int i = 0; i < 250; ++i)
        many.push_back(Degrees(48.0, 0.0005 + i * 1e-6));
    Elem(route, 1, 1).GetLinks().push_back(MakeLink(99, 1, 1, many));
    struct Heading
    {
        uint64 s, e;
        double value;
    } headings[] = {{0, 0, 1000.0}, {0, 2, 90.0}, {1, 0, 1000.0},
                    {1, 2, 1000.0}, {2, 0, 45.0}, {2, 2, 10.0}};
    for (const Heading& h : headings)
        Elem(route, h.s, h.e).GetGuidance().m_dHeading = h.value;
    route.PostProcess();
    EXPECT_EQ(route.GetMaxLinkPoints(), 250u);
    EXPECT_EQ(Elem(route, 0, 0).GetGuidance().GetHeading(), 1000.0); // nothing before it
    EXPECT_EQ(Elem(route, 1, 0).GetGuidance().GetHeading(), 90.0);
    EXPECT_EQ(Elem(route, 1, 2).GetGuidance().GetHeading(), 45.0);
}

TEST_F(RouteDescriptionTest, RestrictedLinkAtAJoinLeavesTheRouteShareUndefined)
{
    CRouteDescription route;
    Build(route, {{0, 1, 2}, {0, 1, 1}});
    CRDRouteLink& atJoin = static_cast<CRDRouteLink&>(*Elem(route, 0, 2).GetLinks()[1]);
    atJoin.m_timeDistance.Reset();
    atJoin.m_timeDistance.SetDistanceM(300, 1);
    atJoin.m_timeDistance.SetDistanceM(100, 2);
    ASSERT_EQ(atJoin.GetTimeDistance().GetRestrictedShare(), 0.25);
    route.PostProcess();
    EXPECT_EQ(route.GetTimeDistance().GetRestrictedShare(), -1.0);
    EXPECT_EQ(Seg(route, 0).GetTimeDistance().GetRestrictedShare(), 0.25);

    CRouteDescription single;
    Build(single, {{0, 1, 2}});
    CRDRouteLink& inner = static_cast<CRDRouteLink&>(*Elem(single, 0, 2).GetLinks()[1]);
    inner.m_timeDistance.SetDistanceM(100, 2);
    single.PostProcess();
    EXPECT_EQ(single.GetTimeDistance().GetRestrictedShare(), 1.0);
}

TEST_F(RouteDescriptionTest, PublicTransportRouteTakesItsScheduleFromTheLine)
{
    // Walk 300 s, the line 10:00:00 to 10:20:00, walk 120 s; departure time set.
    CRouteDescription route;
    Build(route, {{0, 1}, {0, 1}, {0, 1}});
    static_cast<CRDRouteLink&>(*Elem(route, 0, 1).GetLinks()[0]).m_timeDistance.Set(300, 400);
    static_cast<CRDRouteLink&>(*Elem(route, 2, 1).GetLinks()[0]).m_timeDistance.Set(120, 150);
    CRDSegment& line = static_cast<CRDSegment&>(Seg(route, 1));
    line.m_nKind = IRDSegment::ESKPublicTransport;
    Time ten;
    Time::TSystemTime st;
    st.m_year = 2026, st.m_month = 12, st.m_day = 18, st.m_hour = 10;
    ASSERT_TRUE(ten.FromSystemTime(st));
    line.m_ptInformation.m_departureTime = ten;
    line.m_ptInformation.m_arrivalTime = Time(ten.GetTicks() + 1200 * Time::kTicksPerSecond);
    route.m_departureTime = Time(ten.GetTicks() - 600 * Time::kTicksPerSecond);

    route.PostProcess();
    auto seconds = [&](const Time& t) {
        return (t.GetTicks() - ten.GetTicks()) / Time::kTicksPerSecond;
    };
    const CRDPTInformation& first = static_cast<CRDSegment&>(Seg(route, 0)).m_ptInformation;
    const CRDPTInformation& last = static_cast<CRDSegment&>(Seg(route, 2)).m_ptInformation;
    EXPECT_EQ(seconds(first.m_departureTime), -300);
    EXPECT_EQ(seconds(first.m_arrivalTime), 0);
    EXPECT_EQ(seconds(last.m_departureTime), 1200);
    EXPECT_EQ(seconds(last.m_arrivalTime), 1320);
    EXPECT_EQ(route.GetTimeDistance().GetTimeS(1), 1620u);
    EXPECT_EQ(route.GetTimeDistance().GetDistanceM(0), 550u);
    EXPECT_EQ(CountLines("<RUNTIME ASSERTION><CRouteDescription::PostProcess> false"), 2u);
    // Remaining time from the line's departure: the ride plus the last walk.
    EXPECT_EQ(Elem(route, 1, 0).GetToRouteEnd(false).GetTimeS(0), 1320u);
    EXPECT_EQ(Elem(route, 0, 0).GetToRouteEnd(false).GetTimeS(0), 1620u);
}

TEST_F(RouteDescriptionTest, SingleSegmentDepartsAtTheDepartureTime)
{
    CRouteDescription route;
    Build(route, {{0, 2}});
    route.m_departureTime = Time(1000 * Time::kTicksPerSecond);
    route.PostProcess();
    const CRDPTInformation& pt = static_cast<CRDSegment&>(Seg(route, 0)).m_ptInformation;
    EXPECT_EQ(pt.m_departureTime.GetTicks(), 1000 * Time::kTicksPerSecond);
    EXPECT_EQ(pt.m_arrivalTime.GetTicks(), 1030 * Time::kTicksPerSecond);
    EXPECT_TRUE(route.m_timeDistance.GetShareFlag());
}

struct EraseCase
{
    const char* name;
    std::vector<std::vector<int>> route;
    CRTIndex position;
    uint32 segmentsLeft;
    int64 firstLinkLeft; // -1: no link left
};

TEST_F(RouteDescriptionTest, EraseRemovesTheStartUpToThePosition)
{
    const EraseCase cases[] = {
        {"inside element 1", {{0, 3, 2}, {0, 1}}, CRTIndex(0, 1, 1), 2, 3},
        {"last link of element 1", {{0, 3, 2}, {0, 1}}, CRTIndex(0, 1, 2), 2, 4},
        {"whole two-element segment", {{0, 2}, {0, 1, 1}}, CRTIndex(0, 1, 1), 1, 3},
        {"into the second segment", {{0, 1, 1}, {0, 2, 1}}, CRTIndex(1, 1, 0), 1, 4},
        {"the whole route", {{0, 1, 1}}, CRTIndex(0, 2, 0), 0, -1},
    };
    for (const EraseCase& c : cases) {
        CRouteDescription route;
        Build(route, c.route);
        route.PostProcess();
        ASSERT_TRUE(route.Erase(c.position, nullptr)) << c.name;
        EXPECT_EQ(route.GetSegments().size(), c.segmentsLeft) << c.name;
        const std::vector<int64> ids = FlatLinkIds(route);
        EXPECT_EQ(ids.empty() ? -1 : ids.front(), c.firstLinkLeft) << c.name;
        if (!ids.empty()) {
            // The totals are those of the links left.
            EXPECT_EQ(route.GetTimeDistance().GetDistanceM(0),
                      SumOfLinks(ids.front(), ids.back(), 100))
                << c.name;
            // The new first leg departs from the route start again.
            EXPECT_EQ(Elem(route, 0, 0).GetGuidance().GetGuidanceDirection().GetDirection(), 22u)
                << c.name;
        }
    }
}

TEST_F(RouteDescriptionTest, EraseMovesTheDepartureToTheNewFirstLink)
{
    CRouteDescription route;
    Build(route, {{0, 3, 2}});
    DBReader::TLinkName name;
    name.strName.Set("Ring");
    static_cast<CRDRouteLink&>(*Elem(route, 0, 1).GetLinks()[1])
        .m_attributes.m_names.push_back(name);
    route.PostProcess();
    ASSERT_TRUE(route.Erase(CRTIndex(0, 1, 0), nullptr));
    const CRDGuidance& departure = Elem(route, 0, 0).GetGuidance();
    EXPECT_NEAR(departure.GetPosition().GetLongitude(), 0.002, 1e-12);
    EXPECT_NEAR(departure.GetHeading(), 90.0, 0.01);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(
                  Seg(route, 0).GetDeparture()->GetName().GetPtr())),
              u"Ring");
}

TEST_F(RouteDescriptionTest, EraseRefusesBadPositionsAndBrokenStructures)
{
    CRouteDescription route;
    Build(route, {{0, 2, 1}});
    route.PostProcess();
    CRTIndex noSegment;
    noSegment.SetElement(1);
    const CRTIndex cases[] = {noSegment, CRTIndex(0, 2, 1), CRTIndex(1, 1, 0), CRTIndex(0, 5, 0)};
    for (const CRTIndex& position : cases)
        EXPECT_FALSE(route.Erase(position, nullptr));
    EXPECT_EQ(CountLines("<Routing><CRouteDescription::Erase> Invalid index"), 4u);
    EXPECT_EQ(FlatLinkIds(route).size(), 3u);

    // A first segment whose element 0 is no departure: links go, PostProcess does not run.
    CRouteDescription broken;
    Build(broken, {{0, 2, 1}});
    broken.PostProcess();
    Elem(broken, 0, 0).GetGuidance().m_direction.m_nDirection = 7;
    EXPECT_FALSE(broken.Erase(CRTIndex(0, 1, 0), nullptr));
    EXPECT_EQ(CountLines("<Routing><CRouteDescription::Erase> Invalid structure"), 1u);
    EXPECT_EQ(FlatLinkIds(broken).size(), 2u);
    EXPECT_EQ(broken.GetTimeDistance().GetDistanceM(0), 600u);

    // A first segment without element 1: nothing is removed and nothing dangles.
    CRouteDescription stub;
    Build(stub, {{0, 1, 1}});
    Seg(stub, 0).GetElements().erase(Seg(stub, 0).GetElements().begin() + 1,
                                     Seg(stub, 0).GetElements().end());
    stub.GetSegments().push_back(make_shared<CRDSegment>());
    EXPECT_FALSE(stub.Erase(CRTIndex(0, 1, 0), nullptr));
}

TEST_F(RouteDescriptionTest, EraseCutsTheTerrainProfile)
{
    CRouteDescription route;
    Build(route, {{0, 1, 2}});
    CTerrainProfile* profile = new CTerrainProfile(100, 1.0f);
    const float flat[4] = {10.0f, 0.0f, 10.0f, 600.0f};
    profile->AddSamples(600, 0.0, 100.0, flat, 2);
    profile->Finish();
    route.SetTerrainProfile(profile);
    route.PostProcess();
    ASSERT_EQ(profile->GetSamples().size(), 7u);
    ASSERT_TRUE(route.Erase(CRTIndex(0, 1, 0), nullptr)); // 100 m driven
    EXPECT_EQ(profile->GetSamples().size(), 6u);
    EXPECT_EQ(profile->GetTotalLength(), 500u);
}

TEST_F(RouteDescriptionTest, AppendContinuesTheLastSegment)
{
    CRouteDescription a, b;
    std::vector<shared_ptr<CRouteWaypoint>> wa = Build(a, {{0, 1, 2}});
    std::vector<shared_ptr<CRouteWaypoint>> wb = Build(b, {{0, 1, 1}}, 10);
    CRouteWaypointData list;
    list.GetWaypoints().push_back(wa[0]);
    list.GetWaypoints().push_back(wa[1]);
    shared_ptr<IRDRouteElement> e1 = Seg(b, 0).GetElements()[1];
    shared_ptr<IRDRouteElement> e2 = Seg(b, 0).GetElements()[2];
    ASSERT_TRUE(a.AppendDescription(b, list, false));
    // [departure, A's element 1, B's e1 (A's last two links first), B's e2]
    RDElementList& elements = Seg(a, 0).GetElements();
    ASSERT_EQ(elements.size(), 4u);
    EXPECT_EQ(elements[1]->GetLinks().size(), 1u);
    EXPECT_EQ(elements[2].get(), e1.get()); // the same element, not a copy
    EXPECT_EQ(elements[3].get(), e2.get());
    EXPECT_EQ(FlatLinkIds(a), (std::vector<int64>{1, 2, 3, 10, 11}));
    EXPECT_EQ(e1->GetLinks().size(), 3u);
    EXPECT_EQ(list.GetWaypoints()[1].get(), wb[1].get());
    EXPECT_EQ(Seg(a, 0).GetDestination().get(), wb[1].get());
    EXPECT_EQ(CountLines("RUNTIME ASSERTION"), 0u);
    a.PostProcess();
    EXPECT_EQ(a.GetTimeDistance().GetDistanceM(0), SumOfLinks(1, 3, 100) + 1000 + 1100);
}

TEST_F(RouteDescriptionTest, AppendAsNewSegmentsAndWithAShortWaypointList)
{
    CRouteDescription a, b;
    std::vector<shared_ptr<CRouteWaypoint>> wa = Build(a, {{0, 1, 1}});
    std::vector<shared_ptr<CRouteWaypoint>> wb = Build(b, {{0, 1, 1}, {0, 1}}, 10);
    CRouteWaypointData list;
    list.GetWaypoints().push_back(wa[0]);
    list.GetWaypoints().push_back(wa[1]);
    ASSERT_TRUE(a.AppendDescription(b, list, true));
    EXPECT_EQ(a.GetSegments().size(), 3u);
    // Two waypoints for three segments: the later segments keep what they had.
    EXPECT_EQ(CountLines("<CRouteDescription::AppendDescription> unWpNum < "
                         "pWaypoints->GetWaypoints().size()"),
              2u);
    EXPECT_EQ(Seg(a, 2).GetDestination().get(), wb[2].get());
    EXPECT_EQ(Seg(a, 1).GetDeparture().get(), wa[1].get());

    CRouteDescription empty, c;
    Build(c, {{0, 1}});
    EXPECT_FALSE(empty.AppendDescription(c, list, true));
    EXPECT_TRUE(c.AppendDescription(empty, list, false));
    EXPECT_EQ(c.GetSegments().size(), 1u);

    // A one-entry list is left alone when segments are joined.
    CRouteDescription d, e;
    Build(d, {{0, 1, 1}});
    Build(e, {{0, 1, 1}}, 10);
    CRouteWaypointData one;
    one.GetWaypoints().push_back(wa[0]);
    ASSERT_TRUE(d.AppendDescription(e, one, false));
    EXPECT_EQ(one.GetWaypoints().size(), 1u);
    EXPECT_EQ(CountLines("pWaypoints->GetWaypoints().size() > 1"), 1u);
}

TEST_F(RouteDescriptionTest, CountLinksBetweenIgnoresTheOrderOfItsPositions)
{
    CRouteDescription route;
    Build(route, {{0, 3, 2}, {0, 1, 1}});
    route.PostProcess();
    struct Case
    {
        CRTIndex a, b;
        uint32 expected;
    } cases[] = {{CRTIndex(0, 1, 0), CRTIndex(0, 2, 1), 4},
                 {CRTIndex(0, 2, 1), CRTIndex(0, 1, 0), 4},
                 {CRTIndex(0, 1, 2), CRTIndex(1, 1, 0), 3},
                 {CRTIndex(0, 1, 0), CRTIndex(0, 1, 0), 0},
                 {CRTIndex(0, 1, 0), CRTIndex(3, 1, 0), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(route.CountLinksBetween(c.a, c.b), c.expected);
    CRTIndex elementOnly;
    elementOnly.SetSegment(0);
    elementOnly.SetElement(2); // the last link of element 2
    EXPECT_EQ(route.CountLinksBetween(CRTIndex(0, 1, 0), elementOnly), 4u);
    EXPECT_EQ(route.CountLinks(), 7u);
}

TEST_F(RouteDescriptionTest, MarkedShapeGathersTheMarkedRange)
{
    CRouteDescription route;
    Build(route, {{0, 2, 2, 1}});
    route.PostProcess();
    CRDRouteLink& start = static_cast<CRDRouteLink&>(*Elem(route, 0, 1).GetLinks()[1]);
    CRDRouteLink& end = static_cast<CRDRouteLink&>(*Elem(route, 0, 2).GetLinks()[1]);
    vector<const ICoordinate*> points;
    EXPECT_FALSE(route.GetMarkedShape(CRTIndex(0, 2, 1), points)); // nothing marked
    start.m_nMarkedStart = 1;
    end.m_nMarkedEnd = 0;
    ASSERT_TRUE(route.GetMarkedShape(CRTIndex(0, 2, 1), points));
    // Link 2's second point, link 3 (its first point repeats the last one), link 4's first.
    ASSERT_EQ(points.size(), 2u);
    EXPECT_NEAR(points[0]->GetLongitude(), 0.003, 1e-12);
    EXPECT_NEAR(points[1]->GetLongitude(), 0.004, 1e-12);
    // At a departure element the points are left as they were.
    EXPECT_FALSE(route.GetMarkedShape(CRTIndex(0, 0, 0), points));
    EXPECT_EQ(points.size(), 2u);
    // Without an end, the route's end is reached: nothing.
    end.m_nMarkedEnd = -1;
    EXPECT_FALSE(route.GetMarkedShape(CRTIndex(0, 2, 1), points));
    EXPECT_EQ(points.size(), 0u);
}

} // namespace
