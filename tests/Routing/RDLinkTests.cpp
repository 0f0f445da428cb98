// Route links and route elements: defaults, placing a point on a link (at a fraction, nearest to
// a coordinate), the per-thread match record, and the after-element records of an element.

#include "DescriptionFixture.h"
#include "PlatformFixture.h"

#include "Routing/Module/RCLink.h"

#include "DBReader/Storage/Header/MapBaseValues.h"
#include "Routing/Module/RoutePreferences.h"

#include "Platform/Math/GeoMath.h"

#include <gtest/gtest.h>

#include <thread>

using namespace zp;
using namespace rdtest;

namespace {

using RDLinkTest = zptest::PlatformTest;

TEST_F(RDLinkTest, NewAndResetLinksHoldTheDefaults)
{
    shared_ptr<CRDRouteLink> link = NumberedLink(4);
    link->m_bReversed = true;
    link->m_nMarkedStart = 1;
    link->SetUserMark(true);
    link->Reset();
    const CRDRouteLink* both[2] = {link.get(), nullptr};
    for (const CRDRouteLink* l : both) {
        CRDRouteLink fresh;
        const CRDRouteLink& r = l ? *l : fresh;
        uint32 aux1 = 0, aux2 = 0;
        r.GetAuxValue1(aux1);
        r.GetAuxValue2(aux2);
        EXPECT_EQ(r.GetLinkId(), -1);
        EXPECT_EQ(r.GetLinkKind(), 6u);
        EXPECT_EQ(aux1, 0xFFFFFFFFu);
        EXPECT_EQ(aux2, 0xFF000000u);
        EXPECT_EQ(r.GetShape().size(), 0u);
        EXPECT_TRUE(r.IsPlain());
        EXPECT_FALSE(r.IsReversed() || r.GetUserMark());
        EXPECT_EQ(r.GetMarkedStart(), -1);
        EXPECT_FALSE(r.GetTimeDistance().IsValid());
        EXPECT_EQ(r.GetAttributes().GetClass(), 30u);
    }
}

TEST_F(RDLinkTest, MatchAtFractionPlacesThePointAlongTheShape)
{
    shared_ptr<CRDRouteLink> link =
        MakeLink(1, 60, 1000, {Degrees(48.0, 11.0), Degrees(48.0, 11.02)});
    struct Case
    {
        double fraction;
        uint32 request;
        double lon;
        bool matched;
    } cases[] = {{0.5, 0x01, 11.01, true},
                 {0.0, 0x01, 11.0, true},
                 {1.0, 0x01, 11.02, true},
                 {1.5, 0x01, 0.0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(link->MatchAtFraction(c.fraction, c.request), c.matched) << c.fraction;
        const IRDMatchInformation& info = link->GetMatchInformation();
        EXPECT_EQ(info.IsMatched(), c.matched);
        EXPECT_NEAR(info.GetCoordinate().GetLongitude(), c.lon, 1e-12);
        EXPECT_EQ(info.GetValue6(), 0.0); // not requested
    }
    // Distance along, seconds along (speed 10 m/s) and fraction of the link's distance.
    link->m_attributes.m_dSpeed = 10.0;
    ASSERT_TRUE(link->MatchAtFraction(0.25, 0x04 | 0x08 | 0x40));
    const IRDMatchInformation& info = link->GetMatchInformation();
    double total = 0.0;
    GeoMath::Distance(48.0, 11.0, 48.0, 11.02, total);
    EXPECT_NEAR(info.GetValue2(), total / 4, 1e-6);
    EXPECT_NEAR(info.GetValue3(), total / 40, 1e-6);
    EXPECT_NEAR(info.GetValue6(), total / 4 / 1000.0, 1e-9);
    EXPECT_NEAR(info.GetValue4(), 90.0, 0.1);
    EXPECT_EQ(info.GetIntValue(), 0);
}

TEST_F(RDLinkTest, MatchCoordinateProjectsOntoTheNearestSegment)
{
    // A V: the point lies over the second arm.
    shared_ptr<CRDRouteLink> link =
        MakeLink(1, 60, 1000, {Degrees(48.01, 11.0), Degrees(48.0, 11.01), Degrees(48.01, 11.02)});
    ASSERT_TRUE(link->MatchCoordinate(Degrees(48.005, 11.017), nullptr, 0x01 | 0x02 | 0x40));
    const IRDMatchInformation& info = link->GetMatchInformation();
    EXPECT_TRUE(info.IsMatched());
    EXPECT_EQ(info.GetIntValue(), 1);
    EXPECT_GT(info.GetValue1(), 0.0);
    EXPECT_LT(info.GetValue1(), 300.0);
    EXPECT_GT(info.GetCoordinate().GetLongitude(), 11.01);

    // The projection is clamped to the segment: beyond its end the end point is nearest.
    shared_ptr<CRDRouteLink> straight = MakeLink(
        2, 60, 1000,
        {Degrees(48.0, 11.0), Degrees(48.0, 11.01), Degrees(48.0, 11.01), Degrees(48.0, 11.02)});
    ASSERT_TRUE(straight->MatchCoordinate(Degrees(48.0, 11.05), nullptr, 0x01 | 0x40));
    EXPECT_NEAR(straight->GetMatchInformation().GetCoordinate().GetLongitude(), 11.02, 1e-7);
    EXPECT_EQ(straight->GetMatchInformation().GetIntValue(), 1); // zero-length one not counted

    CRDRouteLink single;
    single.AppendShapePoint(Degrees(48.0, 11.0));
    EXPECT_FALSE(single.MatchCoordinate(Degrees(48.0, 11.0), nullptr, 0x01));
    EXPECT_FALSE(single.GetMatchInformation().IsMatched());
}

TEST_F(RDLinkTest, EachThreadReadsItsOwnMatchRecord)
{
    shared_ptr<CRDRouteLink> link =
        MakeLink(1, 60, 1000, {Degrees(48.0, 11.0), Degrees(48.0, 11.02)});
    ASSERT_TRUE(link->MatchAtFraction(0.5, 0x01));
    double other = -1.0;
    std::thread worker([&] {
        link->MatchAtFraction(1.0, 0x01);
        other = link->GetMatchInformation().GetCoordinate().GetLongitude();
    });
    worker.join();
    EXPECT_NEAR(other, 11.02, 1e-12);
    EXPECT_NEAR(link->GetMatchInformation().GetCoordinate().GetLongitude(), 11.01, 1e-12);
}

TEST_F(RDLinkTest, AfterElementRecordsAreDerivedOnceUntilInvalidated)
{
    CRDRouteElement element;
    EXPECT_EQ(element.GetElementType(), 5u);
    EXPECT_EQ(element.GetLinks().size(), 0u);
    element.m_toSegmentEnd.Set(600, 9000);
    element.m_toRouteEnd.Set(800, 12000);
    element.m_timeDistance.Set(100, 1500);
    const CRDTimeDistance& after = element.GetToSegmentEnd(true);
    EXPECT_EQ(after.GetTimeS(0), 500u);
    EXPECT_EQ(after.GetDistanceM(0), 7500u);
    element.m_timeDistance.Set(200, 3000);
    EXPECT_EQ(element.GetToSegmentEnd(true).GetTimeS(0), 500u);
    EXPECT_EQ(element.GetToSegmentEnd(false).GetTimeS(0), 600u);
    EXPECT_EQ(element.GetToRouteEnd(true).GetDistanceM(0), 9000u);
    EXPECT_EQ(element.GetToRouteEnd(false).GetDistanceM(0), 12000u);
    element.InvalidateCaches();
    EXPECT_EQ(element.GetToSegmentEnd(true).GetTimeS(0), 400u);

    CRDSegment segment;
    EXPECT_EQ(segment.GetKind(), 5u);
    EXPECT_TRUE(segment.GetSegmentFlag());
    EXPECT_FALSE(segment.GetDeparture() || segment.GetDestination());
    EXPECT_EQ(segment.GetElements().size(), 0u);
}

TEST_F(RDLinkTest, RestrictionWordFromTheCodeWordOrTheMap)
{
    struct Case
    {
        const char* name;
        uint16 code;
        uint32 routeFlags, access;
        int32 mode;
        bool avoidMotorways, optionPair, withPreferences;
        uint16 expected;
    } cases[] = {
        {"code word used as it is", 0x0013, 0, 0, 0, false, false, true, 0x0013},
        {"map view without preferences", 0x7010, 0x4000, 0x200, 0, true, false, false, 0},
        {"avoided motorway, leading run", 0x7010, 0x4000, 0, 0, true, false, true, 0x11},
        {"motorway not avoided", 0x7000, 0x4000, 0, 0, false, false, true, 0},
        {"car, destination only", 0x7000, 0, 0x400, 0, false, false, true, 0x22},
        {"car closed", 0x7000, 0, 0x200, 0, false, false, true, 0x24},
        {"car and pedestrians closed", 0x7000, 0, 0x208, 0, false, false, true, 0x28},
        {"closed, but the pair option opens it", 0x7000, 0, 0x10000200, 0, false, true, true, 0},
        {"lorry closed", 0x7000, 0, 0x80, 1, false, false, true, 0x24},
        {"bicycle closed", 0x7010, 0, 0x20, 3, false, false, true, 0x14},
        {"public transport: no access mask", 0x7000, 0, 0xFFFF, 4, false, false, true, 0},
    };
    for (const Case& c : cases) {
        CRoutePreferencesModule module(nullptr);
        module.SetTransportMode(c.mode);
        module.SetAvoidMotorways(c.avoidMotorways);
        module.SetOptionPair(c.optionPair, 1);
        const IRoutePreferencesData* preferences = c.withPreferences ? &module.GetData() : nullptr;
        EXPECT_EQ(CRDRouteLink::RestrictionWord(c.code, c.routeFlags, c.access, preferences),
                  c.expected)
            << c.name;
    }
}

TEST_F(RDLinkTest, CalculationLinkBooksTimeAndDistanceByRestriction)
{
    struct Case
    {
        uint16 restriction;
        uint32 component;
    } cases[] = {{0x0, 0}, {0x11, 1}, {0x24, 2}, {0x2, 0}};
    for (const Case& c : cases) {
        CRCLink calc;
        calc.m_nLinkId = 5;
        calc.m_uiLength = 250;
        calc.m_dSpeed = 20.0;
        calc.m_nTimeCost = 7;
        calc.m_ucSideRoads = 3;
        calc.m_ucDirection = 1;
        calc.m_bRestricted = 1;
        CRDRouteLink link;
        link.ApplyCalculationLink(calc, c.restriction);
        EXPECT_EQ(link.GetTimeDistance().GetTimeComponent(c.component), 13u); // 12.5 rounds up
        EXPECT_EQ(link.GetTimeDistance().GetDistanceComponent(c.component), 250u);
        EXPECT_EQ(link.GetTimeDistance().GetDistanceM(0), 250u);
        EXPECT_TRUE(link.GetTimeDistance().IsValid());
        EXPECT_EQ(link.GetExtraTimeS(), 7u);
        EXPECT_EQ(link.GetPassedSideRoads(), 3);
        EXPECT_TRUE(link.IsReversed());
        EXPECT_EQ(link.GetLinkKind(), 0u);
        EXPECT_TRUE(link.GetAttributes().IsAccessRestricted());
        EXPECT_TRUE(link.IsPlain());
        EXPECT_EQ(link.GetAttributes().GetSpeed(), 20.0);
    }
    // Inside a manoeuvre: a manoeuvre link, not plain. No speed: no time.
    CRCLink inside;
    inside.m_uiLength = 100;
    inside.m_bInsideManoeuvre = 1;
    CRDRouteLink link;
    link.ApplyCalculationLink(inside, 0);
    EXPECT_TRUE(link.GetAttributes().IsManoeuvre());
    EXPECT_TRUE(link.GetAttributes().IsInsideManoeuvre());
    EXPECT_FALSE(link.IsPlain());
    EXPECT_EQ(link.GetTimeDistance().GetTimeS(0), 0u);
    EXPECT_EQ(link.GetTimeDistance().GetDistanceM(0), 100u);
}

TEST_F(RDLinkTest, DrawDataGiveClassPropertiesAndTheDirectionsSpeedLimit)
{
    using namespace DBReader;
    struct Case
    {
        const char* name;
        uint32 drawFlags, routeFlags;
        bool manoeuvre;
        uint8 flags1;
    } cases[] = {
        {"plain", 0, 0, false, 0},
        {"roundabout", kLDF_ROUNDABOUT, 0, true, CRDRouteLinkAttributes::EF1Roundabout},
        {"marked roundabout", kLDF_ROUNDABOUT | kLDF_MANOEUVRE, 0, false,
         CRDRouteLinkAttributes::EF1Roundabout},
        {"marked link", kLDF_MANOEUVRE, 0, true, 0},
        {"intersection", kLDF_INTERSECTION, 0, true, 0},
        {"toll tunnel", kLDF_TUNNEL | kLDF_TOLLWAY, kLRF_TOLLWAY, false,
         CRDRouteLinkAttributes::EF1Tunnel | CRDRouteLinkAttributes::EF1Tollway},
        {"one-way bridge ramp", kLDF_ONEWAY_TO_FROM | kLDF_BRIDGE | kLDF_RAMP, 0, false,
         CRDRouteLinkAttributes::EF1OneWay | CRDRouteLinkAttributes::EF1Bridge |
             CRDRouteLinkAttributes::EF1Ramp},
        {"multiply multi-lane", kLDF_MULTIPLY | kLDF_MULTILANE, 0, false,
         CRDRouteLinkAttributes::EF1Multiply | CRDRouteLinkAttributes::EF1MultiLane},
    };
    for (const Case& c : cases) {
        TLinkAllData draw;
        draw.nbLinkDrawType = 25;
        draw.dwDrawFlags = c.drawFlags;
        CRDRouteLink link;
        link.ApplyDrawData(draw, c.routeFlags, false);
        EXPECT_EQ(link.GetAttributes().GetClass(), 23u) << c.name;
        EXPECT_EQ(link.GetAttributes().IsManoeuvre(), c.manoeuvre) << c.name;
        EXPECT_EQ(link.m_attributes.m_ucFlags1, c.flags1) << c.name;
        EXPECT_EQ(link.GetAttributes().GetSpeedLimit(Time::TSystemTime()), -1.0) << c.name;
    }

    // The travel direction's word sets the direction-word flag; a non-zero state word gives
    // state 1, else 0.
    struct WordCase
    {
        uint32 forward, backward, state;
        bool reversed, directionWord;
        uint32 expectedState;
    } words[] = {
        {0, 0, 0, false, false, 0}, {5, 0, 0, false, true, 0}, {5, 0, 0, true, false, 0},
        {0, 7, 9, true, true, 1},   {0, 7, 0, false, false, 0},
    };
    for (const WordCase& w : words) {
        TLinkAllData draw;
        draw.dwForwardWord = w.forward;
        draw.dwBackwardWord = w.backward;
        draw.dwStateWord = w.state;
        CRDRouteLink link;
        link.ApplyDrawData(draw, 0, w.reversed);
        EXPECT_EQ(link.GetAttributes().HasDirectionWord(), w.directionWord) << w.forward << w.reversed;
        EXPECT_EQ(link.GetAttributes().GetState(), w.expectedState) << w.state;
    }

    // 50 km/h forward with a night limit both ways and a morning one forward only; 255 back.
    TLinkAllData draw;
    draw.nbSpeedLimitFwd = 50;
    draw.nbSpeedLimitBwd = 255;
    draw.aSpeedLimitIntervals[0] = TTimeSpeed{30, 3, 0, 0, 22 * 60, 6 * 60};
    draw.aSpeedLimitIntervals[1] = TTimeSpeed{70, 2, 0, 0, 7 * 60, 9 * 60};
    draw.nbSpeedLimitIntervals = 2;
    CRDRouteLink forward, backward;
    forward.ApplyDrawData(draw, 0, false);
    backward.ApplyDrawData(draw, 0, true);
    ASSERT_NE(forward.m_attributes.GetSpeedLimitIntervals(), nullptr);
    EXPECT_EQ(forward.m_attributes.GetSpeedLimitIntervals()->size(), 2u); // fallback + night
    Time::TSystemTime night;
    night.m_year = 2026, night.m_dayOfWeek = 3, night.m_hour = 23;
    EXPECT_DOUBLE_EQ(forward.GetAttributes().GetSpeedLimit(night), 8.33);
    EXPECT_EQ(backward.GetAttributes().GetSpeedLimit(night), -1.0);
}

TEST_F(RDLinkTest, AltitudeAlongALinkFromItsElevationSamples)
{
    // 250 m, samples every 100 m at 0, 100, 200 and the end (a last cell of 50 m).
    const float samples[4] = {10.0f, 20.0f, 40.0f, 50.0f};
    struct Case
    {
        int32 d;
        uint32 count, step;
        double expected;
    } cases[] = {
        {-5, 4, 100, 10.0},  {0, 4, 100, 10.0},
        {50, 4, 100, 15.0},  {150, 4, 100, 30.0},
        {225, 4, 100, 45.0}, {250, 4, 100, 50.0},
        {999, 4, 100, 50.0}, {150, 4, 0, 10.0},
        {150, 2, 100, 20.0}, {150, 0, 100, CCoordinate::KNoAltitude},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(CRDRouteLink::AltitudeAt(c.d, 250, samples, c.count, c.step), c.expected)
            << c.d << " " << c.count << " " << c.step;
}

} // namespace
