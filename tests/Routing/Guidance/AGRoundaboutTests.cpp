// Roundabout exits on hand-made lists: their order, the pairing of the two carriageways of one
// road, their clocks seen from the entry, and the arm items drawn from them.

#include "AGTestGeometry.h"
#include "PlatformFixture.h"

#include "Routing/Guidance/AGBuilder.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace agtest;

namespace {

using AGRoundaboutTest = zptest::PlatformTest;

constexpr double kUnits = 3200000.0;

uint64 Point(double lon, double lat)
{
    return uint64(uint32(int32(lon * kUnits))) | uint64(uint32(int32(lat * kUnits))) << 32;
}

TAGBLinkInfo Exit(uint64 id, double key, double heading, uint64 point, bool wrongWay = false)
{
    TAGBLinkInfo e;
    e.m_attributes.m_uuid = id;
    e.m_attributes.m_nClass = 4;
    e.m_attributes.m_bAllowed = true;
    e.m_attributes.m_bWrongWay = wrongWay;
    e.m_attributes.m_dStartHeading = e.m_attributes.m_dStartHeading15 = heading;
    e.m_attributes.m_dStartHeading50 = heading;
    e.m_attributes.m_startPoint = point;
    e.m_d3 = key;
    return e;
}

TEST_F(AGRoundaboutTest, ExitsOrderByKeyThenWrongWayThenServiceRoad)
{
    vector<TAGBLinkInfo> exits;
    exits.push_back(Exit(1, 30.0, 0.0, 0));
    exits.push_back(Exit(2, 10.0, 0.0, 0));
    exits.push_back(Exit(3, 30.0, 0.0, 0, true));
    TAGBLinkInfo service = Exit(4, 10.0, 0.0, 0);
    service.m_attributes.m_bServiceRoad = true;
    exits.push_back(service);
    CAGBuilder::SortExits(exits);
    const uint64 order[] = {2, 4, 3, 1};
    for (uint64 i = 0; i < 4; ++i)
        EXPECT_EQ(exits[i].m_attributes.m_uuid, order[i]) << i;
}

TEST_F(AGRoundaboutTest, ExitInTheEntrysDirectionIsAtTwelve)
{
    // Entering northwards; one exit leaves to the north, the entry road itself is recorded last
    // with the whole circumference as its key.
    TAGAttributes in;
    in.m_uuid = 9;
    in.m_dStartHeading = in.m_dEndHeading = 0.0;
    vector<TAGBLinkInfo> exits;
    exits.push_back(Exit(5, 50.0, 0.0, Point(10.0, 48.0004)));
    exits.push_back(Exit(9, 100.0, 180.0, Point(10.0, 47.9996)));
    double x = 1.0;
    CAGBuilder::PairExits(exits, x);
    EXPECT_EQ(x, 0.0);
    CAGBuilder::ComputeExitClocks(exits, in, x);
    EXPECT_EQ(exits[0].m_nClock[0], 12);
    EXPECT_EQ(exits[0].m_nClock[1], 16);
    EXPECT_EQ(exits[1].m_nClock[0], 6);
    EXPECT_EQ(exits[1].m_nClock[1], 8);
}

TEST_F(AGRoundaboutTest, TwoCarriagewaysOfOneRoadMeetInTheMiddle)
{
    vector<TAGBLinkInfo> exits;
    DBReader::TLinkName name;
    name.strName.Set(u"Ring Road");
    TAGBLinkInfo out = Exit(1, 40.0, 90.0, Point(10.001, 48.0));
    TAGBLinkInfo in = Exit(2, 50.0, 100.0, Point(10.001, 48.0002), true);
    out.m_attributes.m_names.push_back(name);
    in.m_attributes.m_names.push_back(name);
    exits.push_back(out);
    exits.push_back(in);
    exits.push_back(Exit(3, 100.0, 180.0, Point(10.0, 47.999)));
    double x = 1.0;
    CAGBuilder::PairExits(exits, x);
    ASSERT_EQ(exits.size(), 3u);
    EXPECT_TRUE(exits[0].m_bPaired);
    EXPECT_TRUE(exits[1].m_bPaired);
    EXPECT_DOUBLE_EQ(exits[0].m_d3, 45.0);
    EXPECT_DOUBLE_EQ(exits[1].m_d3, 45.0);
    EXPECT_DOUBLE_EQ(exits[0].m_dPositionHeading, 95.0);
    EXPECT_DOUBLE_EQ(exits[1].m_dPositionHeading, 95.0);
    EXPECT_EQ(exits[0].m_positionPoint, exits[1].m_positionPoint);
    EXPECT_EQ(x, 0.0); // the incoming exit is not the last one
    EXPECT_FALSE(exits[2].m_bPaired);

    // Too far apart along the circle for their names: no pair.
    vector<TAGBLinkInfo> apart;
    in.m_d3 = 96.0; // half the gap is 28 % of the circle, above the 25 % of a full name match
    apart.push_back(out);
    apart.push_back(in);
    apart.push_back(Exit(3, 100.0, 180.0, Point(10.0, 47.999)));
    CAGBuilder::PairExits(apart, x);
    EXPECT_FALSE(apart[0].m_bPaired);
}

TEST_F(AGRoundaboutTest, ArmsDropTheEntryAndHiddenExitsAndMarkTheRoute)
{
    TAGAttributes inLink;
    inLink.m_uuid = 1;
    vector<TAGBLinkInfo> exits;
    TAGBLinkInfo entry = Exit(1, 100.0, 180.0, 0);
    entry.m_nClock[0] = 6;
    TAGBLinkInfo a = Exit(2, 20.0, 90.0, 0);
    a.m_nClock[0] = 3;
    a.m_nClock[1] = 4;
    TAGBLinkInfo b = Exit(3, 50.0, 0.0, 0);
    b.m_nClock[0] = 12;
    b.m_nClock[1] = 16;
    TAGBLinkInfo hidden = Exit(4, 60.0, 300.0, 0);
    hidden.m_nClock[0] = 10;
    hidden.m_bHidden = true;
    TAGBLinkInfo twin = Exit(5, 22.0, 95.0, 0);
    twin.m_nClock[0] = 3;
    twin.m_nClock[1] = 4;
    for (const TAGBLinkInfo& e : {entry, a, b, hidden, twin})
        exits.push_back(e);
    CRDAbstractGeometry g;
    CAGBuilder builder(0);
    uint8 pair[2] = {0, 0};
    ASSERT_TRUE(builder.BuildRoundaboutArms(g, exits, inLink, b, pair));
    ASSERT_EQ(g.GetItems().size(), 2u);
    EXPECT_EQ(g.GetItems()[0]->GetStartClock(false), 3);
    EXPECT_EQ(g.GetItems()[0]->GetCount(), 2);
    EXPECT_EQ(g.GetItems()[1]->GetStartClock(false), 12);
    EXPECT_TRUE(g.GetItems()[1]->m_bRouteLink);
    EXPECT_EQ(pair[0], 12);
    EXPECT_EQ(pair[1], 16);
}

} // namespace
