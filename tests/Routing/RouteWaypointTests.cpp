// Coordinates, waypoints and match information of a route request: validity bits, integer WGS
// rounding, assignment rules, the range assertions, waypoint defaults, copies and matches.

#include "LogCapture.h"
#include "PlatformFixture.h"

#include "Routing/Module/RCLink.h"
#include "Routing/Module/RouteWaypoint.h"

#include "Platform/STL/stl_shared_ptr.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

using namespace zp;

namespace {

using RouteWaypointTest = zptest::PlatformTest;

size_t CountLines(const std::string& text)
{
    std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
    size_t n = 0;
    for (const zptest::CapturedLine& line : zptest::CapturedLines())
        n += line.text.find(text) != std::string::npos ? 1 : 0;
    return n;
}

TEST_F(RouteWaypointTest, SetLatitudeAndLongitudeAssertOutOfRangeButStoreTheValue)
{
    const std::string latText =
        "<RUNTIME ASSERTION><CCoordinate::SetLatitude> latitude >= -90 && latitude <= 90";
    const std::string lonText =
        "<RUNTIME ASSERTION><CCoordinate::SetLongitude> longitude >= -180 && longitude <= 180";
    struct Case
    {
        bool latitude;
        double value;
        bool asserts;
    };
    const Case cases[] = {
        {true, 90.0, false},    {true, -90.0, false},  {true, 90.5, true},
        {true, -90.0001, true}, {false, 180.0, false}, {false, -180.0, false},
        {false, 180.25, true},  {false, -200.0, true}, {true, 0.0, false},
    };
    for (const Case& c : cases) {
        zptest::InstallCapture();
        CCoordinate coordinate;
        if (c.latitude)
            coordinate.SetLatitude(c.value);
        else
            coordinate.SetLongitude(c.value);
        const double stored = c.latitude ? coordinate.GetLatitude() : coordinate.GetLongitude();
        EXPECT_EQ(stored, c.value);
        EXPECT_EQ(coordinate.GetFlags(),
                  c.latitude ? CCoordinate::KLatitudeSet : CCoordinate::KLongitudeSet);
        EXPECT_EQ(CountLines(c.latitude ? latText : lonText), c.asserts ? 1u : 0u) << c.value;
    }
}

TEST_F(RouteWaypointTest, NewCoordinateIsInvalidWithoutAltitude)
{
    CCoordinate coordinate;
    EXPECT_FALSE(coordinate.IsValid());
    EXPECT_FALSE(coordinate.HasAltitude());
    EXPECT_EQ(coordinate.GetAltitude(), -32640.0);
    coordinate.SetLatitude(1.0);
    EXPECT_FALSE(coordinate.IsValid());
    coordinate.SetLongitude(2.0);
    EXPECT_TRUE(coordinate.IsValid());
    EXPECT_FALSE(coordinate.HasAltitude());
}

TEST_F(RouteWaypointTest, IntegerPositionsRoundHalfAwayFromZero)
{
    struct Case
    {
        double lat, lon;
        int32 x, y;
    };
    const Case cases[] = {
        {45.5, -73.25, -234400000, 145600000}, {1.0, 0.0, 0, 3200000},
        {-0.0000001, 0.0000002, 1, 0},         {-45.5, 73.25, 234400000, -145600000},
        {-90.0, 180.0, 576000000, -288000000},
    };
    for (const Case& c : cases) {
        CCoordinate coordinate;
        coordinate.SetLatitude(c.lat);
        coordinate.SetLongitude(c.lon);
        coordinate.SetAltitude(-12.9);
        Vec2<int32> p;
        coordinate.GetIntPosition(p);
        EXPECT_EQ(p.x, c.x) << c.lat << "," << c.lon;
        EXPECT_EQ(p.y, c.y) << c.lat << "," << c.lon;
        int32 p3[3];
        coordinate.GetIntPosition3D(p3);
        EXPECT_EQ(p3[0], c.x);
        EXPECT_EQ(p3[1], c.y);
        EXPECT_EQ(p3[2], -12); // truncated toward zero

        // Back through the integer form: within half a unit of the original.
        CCoordinate back;
        back.SetFromIntPosition(p);
        EXPECT_TRUE(back.IsValid());
        EXPECT_NEAR(back.GetLatitude(), c.lat, 0.5 / 3200000.0);
        EXPECT_NEAR(back.GetLongitude(), c.lon, 0.5 / 3200000.0);
    }
}

TEST_F(RouteWaypointTest, ScaledPositionAndDegreesRoundTrip)
{
    CCoordinate coordinate;
    coordinate.SetDegrees(Vec2<double>(200.0, -95.0)); // no range check here
    EXPECT_TRUE(coordinate.IsValid());
    Vec2<double> scaled;
    coordinate.GetScaledPosition(scaled);
    EXPECT_EQ(scaled.x, 200.0 * 3200000.0);
    EXPECT_EQ(scaled.y, -95.0 * 3200000.0);
    CCoordinate other;
    other.SetFromScaledPosition(scaled);
    Vec2<double> degrees;
    other.GetDegrees(degrees);
    EXPECT_EQ(degrees.x, 200.0);
    EXPECT_EQ(degrees.y, -95.0);
}

TEST_F(RouteWaypointTest, AssignCopiesNumbersAndOnlyAddsValidityBits)
{
    CCoordinate invalidSource; // 0, 0, -32640, no bits
    CCoordinate target;
    target.SetLatitude(10.0);
    target.Assign(invalidSource);
    EXPECT_EQ(target.GetLatitude(), 0.0);
    EXPECT_EQ(target.GetFlags(), CCoordinate::KLatitudeSet);

    CCoordinate valid;
    valid.SetDegrees(Vec2<double>(3.0, 4.0));
    valid.SetAltitude(5.0);
    target.Assign(valid);
    EXPECT_TRUE(target.IsValid());
    EXPECT_TRUE(target.HasAltitude());
    EXPECT_TRUE(target.IsEqual(valid));
    EXPECT_FALSE(target.IsNotEqual(valid));

    CCoordinate kept;
    kept.SetDegrees(Vec2<double>(1.0, 1.0));
    kept.SetAltitude(120.0);
    kept.AssignKeepAltitude(valid);
    EXPECT_EQ(kept.GetAltitude(), 120.0);
    EXPECT_EQ(kept.GetLatitude(), 4.0);

    CCoordinate noAltitude;
    noAltitude.AssignKeepAltitude(valid);
    EXPECT_EQ(noAltitude.GetAltitude(), 5.0);
    EXPECT_TRUE(noAltitude.HasAltitude());

    CCoordinate nan;
    nan.SetDegrees(Vec2<double>(std::nan(""), 0.0));
    EXPECT_FALSE(nan.IsEqual(nan));
}

TEST_F(RouteWaypointTest, NewWaypointHasTheDefaultsOfAnUnmatchedStop)
{
    shared_ptr<IRouteWaypoint> waypoint = make_shared<CRouteWaypoint>(7);
    ASSERT_TRUE(waypoint);
    EXPECT_FALSE(waypoint->IsValid());
    EXPECT_EQ(waypoint->GetKind(), 4);
    EXPECT_EQ(waypoint->GetRouteID(), 7);
    EXPECT_EQ(waypoint->GetLinkId(), -1);
    EXPECT_EQ(waypoint->GetPresetLinkId(), -1);
    EXPECT_EQ(waypoint->GetHeading(), -1.0);
    EXPECT_EQ(waypoint->GetUserValue(), -1);
    EXPECT_EQ(waypoint->GetListIndex(), -1);
    EXPECT_EQ(waypoint->GetMatchValue(), 0);
    EXPECT_EQ(waypoint->GetFloatValue(), FLT_MAX);
    EXPECT_FALSE(waypoint->GetPosition().IsValid());
    EXPECT_FALSE(waypoint->GetMatchedPosition().IsValid());
    EXPECT_EQ(static_cast<CRouteWaypoint&>(*waypoint).GetTrackGroup(), -1);
    waypoint->SetKind(0);
    EXPECT_TRUE(waypoint->IsValid());
}

TEST_F(RouteWaypointTest, CustomFlagMasksSetTestAndClear)
{
    struct Case
    {
        uint32 set;
        uint32 mask;
        bool expected;
    };
    const uint32 walk = IRouteWaypoint::EFNormalWalk | IRouteWaypoint::EFStationWalk;
    const Case cases[] = {
        {IRouteWaypoint::EFNormalWalk, walk, true},
        {IRouteWaypoint::EFStationWalk, walk, true},
        {IRouteWaypoint::EFTrackLeg, walk, false},
        {0, walk, false},
        {IRouteWaypoint::EFTrackStart | IRouteWaypoint::EFTrackEnd, IRouteWaypoint::EFTrackEnd,
         true},
    };
    for (const Case& c : cases) {
        CRouteWaypoint waypoint(0);
        waypoint.SetCustomFlags(c.set);
        EXPECT_EQ(waypoint.GetCustomFlagSet(c.mask), c.expected) << c.set << " " << c.mask;
        waypoint.ClearCustomFlags(c.mask);
        EXPECT_FALSE(waypoint.GetCustomFlagSet(c.mask));
        EXPECT_EQ(waypoint.GetCustomFlags(), c.set & ~c.mask);
    }
}

TEST_F(RouteWaypointTest, CopyCarriesEveryFieldAndSharesTheSolutionPart)
{
    int solutionPart = 0;
    CRouteWaypoint source(3);
    CCoordinate position;
    position.SetDegrees(Vec2<double>(24.75, 59.43));
    position.SetAltitude(31.0);
    source.SetPosition(position);
    source.SetName(StringW(u"Start\tMain street 1"));
    source.SetUserValue(99);
    source.SetCustomFlags(IRouteWaypoint::EFTrackStart);
    source.SetPresetLinkId(CRouteWaypoint::KManyToManyPreset);
    source.SetMatch(0x0000000500000007LL, 0.25, 87.5, 2, Vec2<int32>(79200000, 190176000));
    source.m_nListIndex = 4;
    source.m_bFlagC = 1;
    source.m_nTrackGroup = 0;
    source.SetFlagB(true);
    source.SetSolutionPart(&solutionPart);
    source.SetKind(2);
    source.SetFloatValue(1.5f);

    const CRouteWaypoint copy(source);
    EXPECT_EQ(copy.GetRouteID(), 3);
    EXPECT_TRUE(copy.GetPosition().IsEqual(position));
    EXPECT_TRUE(copy.GetPosition().HasAltitude());
    EXPECT_EQ(copy.GetMatchedPosition().GetLongitude(), 24.75);
    EXPECT_EQ(copy.GetMatchedPosition().GetLatitude(), 59.43);
    EXPECT_TRUE(copy.GetMatchedPosition().IsValid());
    EXPECT_EQ(copy.GetName().Compare(u"Start\tMain street 1"), 0);
    EXPECT_EQ(copy.GetUserValue(), 99);
    EXPECT_TRUE(copy.GetCustomFlagSet(IRouteWaypoint::EFTrackStart));
    EXPECT_EQ(copy.GetPresetLinkId(), 8589934591LL);
    EXPECT_EQ(copy.GetLinkId(), 0x0000000500000007LL);
    EXPECT_EQ(copy.GetLinkPosition(), 0.25);
    EXPECT_EQ(copy.GetHeading(), 87.5);
    EXPECT_EQ(copy.GetMatchValue(), 2);
    EXPECT_EQ(copy.GetListIndex(), 4);
    EXPECT_EQ(copy.GetFlagC(), 1);
    EXPECT_EQ(copy.GetTrackGroup(), 0);
    EXPECT_TRUE(copy.GetFlagB());
    EXPECT_FALSE(copy.GetFlagA());
    EXPECT_EQ(copy.GetSolutionPart(), &solutionPart);
    EXPECT_EQ(copy.GetKind(), 2);
    EXPECT_EQ(copy.GetFloatValue(), 1.5f);
}

TEST_F(RouteWaypointTest, PresetLinkAndLinkEndPlacement)
{
    CRouteWaypoint waypoint(0);
    CCoordinate position;
    position.SetDegrees(Vec2<double>(10.0, 20.0));
    waypoint.SetPosition(position);
    waypoint.SetMatch(5, 0.5, 10.0, 1, Vec2<int32>(0, 0));
    waypoint.SetPresetLinkId(42);
    waypoint.UsePresetLink();
    EXPECT_EQ(waypoint.GetLinkId(), 42);
    EXPECT_EQ(waypoint.GetMatchValue(), 0);
    EXPECT_TRUE(waypoint.GetMatchedPosition().IsEqual(position));

    struct Case
    {
        uint8 direction;
        double linkPosition;
    };
    for (const Case& c : {Case{0, 1.0}, Case{1, 0.0}}) {
        CRCLink link;
        link.m_nLinkId = 77;
        link.m_ucDirection = c.direction;
        CCoordinate end;
        end.SetDegrees(Vec2<double>(11.0, 21.0));
        waypoint.PlaceAtLinkEnd(link, end);
        EXPECT_EQ(waypoint.GetLinkPosition(), c.linkPosition);
        EXPECT_EQ(waypoint.GetLinkId(), 77);
        EXPECT_TRUE(waypoint.GetPosition().IsEqual(end));
        EXPECT_TRUE(waypoint.GetMatchedPosition().IsEqual(end));
    }
}

TEST_F(RouteWaypointTest, MatchInformationAnswersItsFieldsInOrder)
{
    CRDMatchInformation info;
    EXPECT_FALSE(info.IsMatched());
    info.m_bMatched = 1;
    info.m_coordinate.SetDegrees(Vec2<double>(1.0, 2.0));
    for (int i = 0; i < 6; ++i)
        info.m_dValues[i] = 10.0 + i;
    info.m_nIntValue = -3;
    const IRDMatchInformation& read = info;
    EXPECT_TRUE(read.IsMatched());
    EXPECT_EQ(read.GetCoordinate().GetLatitude(), 2.0);
    const double values[6] = {read.GetValue1(), read.GetValue2(), read.GetValue3(),
                              read.GetValue4(), read.GetValue5(), read.GetValue6()};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(values[i], 10.0 + i);
    EXPECT_EQ(read.GetIntValue(), -3);
}

} // namespace
