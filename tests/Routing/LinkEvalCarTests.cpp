// Car and lorry evaluators: time and length costs on hand values, access and one-way tables,
// closed links, waypoint and ferry costs, traffic speeds and delays, the lorry cap and the
// emergency wrapper.

#include "LinkEvalSupport.h"

#include <gtest/gtest.h>

using namespace zp;
using namespace evaltest;

namespace {

class CarEvalTest : public zptest::PlatformTest
{
protected:
    template <class E> bool InitEval(E& e, const Request& r, ITrafficHelper* traffic = nullptr,
                                     bool allowClosed = false)
    {
        prefs.reset(new TestPrefs(MakePrefs(defaults.get(), r)));
        return e.Init(nullptr, nullptr, *prefs, nullptr, traffic, &roadblocks, cdm.get(),
                      allowClosed);
    }
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        defaults.reset(new CDefRoutingParams);
        Request r;
        cdm = CreateCDMEval(MakePrefs(defaults.get(), r), 1, 1000);
        ASSERT_TRUE(cdm);
    }
    void TearDown() override
    {
        prefs.reset();
        cdm.reset();
        defaults.reset();
        zptest::PlatformTest::TearDown();
    }
    // Made after the platform starts (their tables come from its heap).
    std::unique_ptr<CDefRoutingParams> defaults;
    std::unique_ptr<TestPrefs> prefs;
    shared_ptr<CRoutingCDMEval> cdm;
    FakeRoadblocks roadblocks;
    FakeListener listener;
};

TEST_F(CarEvalTest, TimeCostTable)
{
    struct Row
    {
        uint32 length;
        uint8 fwd, bwd;
        uint32 flags;
        bool forward;
        int32 mode;
        uint32 cost;
    } rows[] = {
        {1000, 50, 30, 0, true, kTransportCar, 1152},            // 1000 x 57.6 / 50
        {1000, 50, 30, 0, false, kTransportCar, 1920},           // the backward speed
        {5, 64, 64, 0, true, kTransportCar, 5},                  // 4.5 rounds away from zero
        {1000, 50, 50, kLRF_AUTOMOBILES_NO, true, kTransportCar, 11520}, // walking 5 km/h
        {1000, 50, 50, kLRF_TRUCKS_NO, true, kTransportCar, 1152},
        {1000, 50, 50, kLRF_TRUCKS_NO, true, kTransportLorry, 11520},
        {1000, 50, 50, kLRF_AUTOMOBILES_NO, true, kTransportLorry, 1152},
        {1000, 0, 0, 0, true, kTransportCar, kImpassableCost},   // speed 0: impassable
        {4000000, 1, 1, 0, true, kTransportCar, kImpassableCost}, // saturates
    };
    for (const Row& row : rows) {
        CAutoFastestRoutingLinkEval e;
        Request r;
        r.mode = row.mode;
        ASSERT_TRUE(InitEval(e, r));
        const TRutInfo link = Link(row.length, row.fwd, row.bwd, row.flags);
        EXPECT_EQ(e.GetLinkCost(link, row.forward, 1, listener), row.cost)
            << row.length << " " << int(row.fwd) << " " << row.flags;
        EXPECT_EQ(e.GetLinkBaseSpeed(link, row.forward),
                  static_cast<float>(e.GetLinkCostSpeedI(link, row.forward)));
    }
    EXPECT_EQ(listener.blocked, 0);
}

TEST_F(CarEvalTest, LengthCostAndUnits)
{
    CAutoFastestRoutingLinkEval fastest;
    CAutoShortestRoutingLinkEval shortest;
    Request r;
    ASSERT_TRUE(InitEval(fastest, r));
    r.routeType = kRouteTypeShortest;
    ASSERT_TRUE(InitEval(shortest, r));
    EXPECT_EQ(shortest.GetLinkCost(Link(1234, 50, 50), true, 1, listener), 1234u);
    EXPECT_EQ(shortest.GetLinkCost(Link(1234, 50, 50, kLRF_AUTOMOBILES_NO), true, 1, listener),
              1234u);
    EXPECT_EQ(fastest.GetDistanceCost(1000), 480u); // 1000 m at 120 km/h
    EXPECT_EQ(shortest.GetDistanceCost(1000), 1000u);
    EXPECT_EQ(fastest.GetCostQuantum(), 4800u);
    EXPECT_EQ(shortest.GetCostQuantum(), 3000u);
    EXPECT_EQ(fastest.ConvertCost(160, false), 10u);
    EXPECT_EQ(fastest.ConvertCost(10, true), 160u);
    EXPECT_EQ(shortest.ConvertCost(160, false), 160u);
    EXPECT_FALSE(fastest.IsDistanceCost());
    EXPECT_TRUE(shortest.IsDistanceCost());
    // Penalties: seconds times 16, metres as they are.
    for (bool entering : {true, false}) {
        EXPECT_EQ(fastest.GetNoThroughTrafficPenalty(entering),
                  defaults->GetNoThroughTrafficZonePenalty(false, entering) * 16);
        EXPECT_EQ(shortest.GetNoThroughTrafficPenalty(entering),
                  defaults->GetNoThroughTrafficZonePenalty(true, entering));
    }
    for (uint32 kind : {1u, 2u, 4u}) {
        EXPECT_EQ(fastest.GetRestrictionPenalty(kind),
                  RoutingCost::Saturate(uint64(defaults->GetPenaltyForEnteringRestrictedLinks(false, kind)) * 16));
        EXPECT_EQ(shortest.GetRestrictionPenalty(kind),
                  defaults->GetPenaltyForEnteringRestrictedLinks(true, kind));
    }
}

TEST_F(CarEvalTest, RestrictionsTable)
{
    struct Row
    {
        int32 mode;
        uint32 flags;
        bool noAccess, destination, avoided;
        bool noThrough;
    } rows[] = {
        {kTransportCar, 0, false, false, false, false},
        {kTransportCar, kLRF_AUTOMOBILES_NO, true, false, false, false},
        {kTransportCar, kLRF_AUTOMOBILES_DESTINATION, false, true, false, true},
        {kTransportCar, kLRF_SERVICE_ROAD, false, false, false, true},
        {kTransportCar, kLRF_TRUCKS_DESTINATION, false, false, false, false},
        {kTransportCar, kLRF_MOTORWAY, false, false, true, false},
        {kTransportCar, kLRF_TOLLWAY, false, false, true, false},
        {kTransportCar, kLRF_FERRY, false, false, false, false},
        {kTransportLorry, kLRF_TRUCKS_NO, true, false, false, false},
        {kTransportLorry, kLRF_TRUCKS_DESTINATION, false, true, false, true},
        {kTransportLorry, kLRF_AUTOMOBILES_DESTINATION, false, false, false, false},
    };
    for (const Row& row : rows) {
        CAutoFastestRoutingLinkEval e;
        Request r;
        r.mode = row.mode;
        r.avoidMotorways = r.avoidTolls = true;
        ASSERT_TRUE(InitEval(e, r));
        bool noAccess = false, destination = false, avoided = false;
        const TRutInfo link = Link(100, 50, 50, row.flags);
        EXPECT_EQ(e.GetLinkRestrictions(link, noAccess, destination, avoided),
                  row.noAccess || row.destination || row.avoided);
        EXPECT_EQ(noAccess, row.noAccess) << row.flags;
        EXPECT_EQ(destination, row.destination) << row.flags;
        EXPECT_EQ(avoided, row.avoided) << row.flags;
        EXPECT_EQ(e.IsNoThroughTrafficLink(link), row.noThrough) << row.flags;
    }
}

TEST_F(CarEvalTest, OneWayTable)
{
    CAutoFastestRoutingLinkEval e;
    ASSERT_TRUE(InitEval(e, Request()));
    // state, search direction, link direction -> blocked
    struct Row
    {
        uint32 state;
        bool search, linkDir, blocked;
    } rows[] = {
        {0, true, true, false},  {0, false, true, false}, {1, true, true, false},
        {1, true, false, true},  {1, false, true, true},  {1, false, false, false},
        {2, true, true, true},   {2, true, false, false}, {2, false, false, true},
        {2, false, true, false},
    };
    for (const Row& row : rows) {
        const TRutInfo link = Link(100, 50, 50, row.state);
        EXPECT_EQ(e.IsOneWayBlocked(row.search, link, row.linkDir), row.blocked)
            << row.state << row.search << row.linkDir;
        bool fwd = false, bwd = false;
        EXPECT_TRUE(e.GetDirectionPermissions(row.search, link, fwd, bwd));
        if (row.state == 0)
            EXPECT_TRUE(fwd && bwd);
        else
            EXPECT_EQ(fwd, row.state == 1 ? !row.search : row.search);
    }
    EXPECT_TRUE(e.RespectsOneWay());
    // A one-way record for cars overrides the flags.
    TRutInfo link = Link(100, 50, 50, 1 | kLRF_HAS_CDMS);
    link.wCdmCount = 1;
    link.aCdms[0].wKind = kCDM_ONE_WAY | 4;
    link.aCdms[0].dwValue = 2;
    EXPECT_EQ(e.GetOneWayState(link), 2u);
    link.aCdms[0].wKind = kCDM_ONE_WAY | 8; // lorries only
    EXPECT_EQ(e.GetOneWayState(link), 1u);
}

TEST_F(CarEvalTest, ClosedLinks)
{
    roadblocks.closed.insert({42, 0x90000001u});
    struct Row
    {
        int32 mode, routeType;
        bool first;
        uint32 cost;
        bool distance;
    } rows[] = {
        {kTransportCar, kRouteTypeFastest, true, 600 * 16, false},
        {kTransportCar, kRouteTypeFastest, false, 60 * 16, false},
        {kTransportLorry, kRouteTypeFastest, true, 600 * 16, false},
        {kTransportCar, kRouteTypeShortest, true, 600, true},
        {kTransportLorry, kRouteTypeShortest, false, 60, true},
    };
    for (const Row& row : rows) {
        Request r;
        r.mode = row.mode;
        r.routeType = row.routeType;
        shared_ptr<CRoutingLinkEval> e =
            CreateLinkEvaluator(nullptr, nullptr, MakePrefs(defaults.get(), r), nullptr, nullptr,
                                &roadblocks, cdm.get(), false, false);
        ASSERT_TRUE(e);
        FakeListener l;
        l.first = row.first;
        EXPECT_EQ(e->GetLinkCost(Link(1000, 50, 50), true, 1, l), row.cost);
        EXPECT_EQ(l.blocked, 1);
        EXPECT_EQ(roadblocks.lastMode, row.mode);
        EXPECT_EQ(roadblocks.lastDistance, row.distance);
        TRutInfo open = Link(1000, 50, 50);
        open.dwOffset = 43;
        EXPECT_NE(e->GetLinkCost(open, true, 1, l), row.cost);
        EXPECT_EQ(l.blocked, 1);
    }
}

TEST_F(CarEvalTest, WaypointAndFerryCosts)
{
    CAutoFastestRoutingLinkEval fastest;
    CAutoShortestRoutingLinkEval shortest;
    Request r;
    ASSERT_TRUE(InitEval(fastest, r));
    r.routeType = kRouteTypeShortest;
    ASSERT_TRUE(InitEval(shortest, r));
    TWaypointLink entry;
    entry.ucExtraTime = 7;
    const uint32 boarding = defaults->GetFerryBoardingTime() * 16;
    EXPECT_EQ(fastest.GetWaypointLinkCost(true, entry), 112u);
    EXPECT_EQ(fastest.GetWaypointLinkCost(false, entry), 0u);
    // search direction, previous is ferry, link is ferry -> cost
    struct Row
    {
        bool d, p, f;
        uint32 cost;
    } rows[] = {
        {true, false, true, boarding},  // onto a ferry in travel order
        {true, true, true, 0},          // already on it
        {true, true, false, 0},         // leaving it
        {false, true, false, 112 + boarding},
        {false, false, true, 112},
        {false, false, false, 112},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(fastest.GetWaypointLinkTransitionCost(row.d, entry, row.p, row.f), row.cost)
            << row.d << row.p << row.f;
        EXPECT_EQ(shortest.GetWaypointLinkTransitionCost(row.d, entry, row.p, row.f), 0u);
        EXPECT_EQ(fastest.GetFerryBoardingCost(row.d, row.p, row.f),
                  row.cost >= boarding ? boarding : 0u);
    }
}

TEST_F(CarEvalTest, NoThroughTrafficState)
{
    CAutoFastestRoutingLinkEval e;
    ASSERT_TRUE(InitEval(e, Request()));
    EXPECT_TRUE(e.MayUseNoThroughTraffic(0));
    EXPECT_TRUE(e.MayUseNoThroughTraffic(1));
    e.DisallowNoThroughTraffic(1);
    EXPECT_TRUE(e.MayUseNoThroughTraffic(0));
    EXPECT_FALSE(e.MayUseNoThroughTraffic(1));
    const TRutInfo ref = Link(10, 50, 50, kLRF_NO_THROUGH_TRAFFIC_ESCAPE_REF);
    EXPECT_TRUE(e.IsNoThroughTrafficEscape(ref, true));
    EXPECT_FALSE(e.IsNoThroughTrafficEscape(ref, false));
}

TEST_F(CarEvalTest, TrafficSpeeds)
{
    FakeTraffic traffic;
    struct Row
    {
        int32 trafficMode;
        uint32 flags;
        int32 trafficSpeed;
        uint32 cost;
    } rows[] = {
        {1, kLRF_MOTORWAY, 25, Time16(1000, 50)}, // mode 1: motorways keep their map speed
        {2, kLRF_MOTORWAY, 25, Time16(1000, 25)}, // mode 2: they take the traffic speed
        {1, 0, 25, Time16(1000, 25)},
        {1, 0, 60, Time16(1000, 50)},             // above the map speed: map speed
        {1, 0, -1, Time16(1000, 50)},             // unknown
        {1, 0, 0, kImpassableCost},               // closed by traffic
    };
    for (const Row& row : rows) {
        CAutoFastestRoutingLinkEval_Traffic e;
        Request r;
        r.traffic = row.trafficMode;
        ASSERT_TRUE(InitEval(e, r, &traffic));
        traffic.speed = row.trafficSpeed;
        TRutInfo link = Link(1000, 50, 40, row.flags);
        EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), row.cost) << row.trafficMode << row.flags;
        EXPECT_EQ(traffic.lastClass, 3u);
        EXPECT_EQ(traffic.lastNode, (uint64(2000) << 32) | 1000u); // the first node forward
        EXPECT_TRUE(traffic.lastForward);
    }
    // Aggregated links ask with class 0 and the second node backward.
    CAutoFastestRoutingLinkEval_Traffic e;
    Request r;
    r.traffic = 1;
    ASSERT_TRUE(InitEval(e, r, &traffic, true));
    TRutInfo uf = Link(1000, 50, 40);
    uf.nbDrawType = 255;
    traffic.speed = 0;
    EXPECT_EQ(e.GetLinkCost(uf, false, 1, listener), 600u); // the roadblocks' penalty as it is
    EXPECT_EQ(traffic.lastClass, 0u);
    EXPECT_EQ(traffic.lastNode, (uint64(2000) << 32) | 4000u);
    EXPECT_EQ(e.GetTrafficFlags(), 5u);
}

TEST_F(CarEvalTest, TrafficDelayAndUse)
{
    FakeTraffic traffic;
    CAutoFastestRoutingLinkEval_Traffic e;
    Request r;
    r.traffic = 3;
    ASSERT_TRUE(InitEval(e, r, &traffic));
    EXPECT_TRUE(e.UsesTrafficDelay(false));
    EXPECT_FALSE(e.UsesTrafficDelay(true));
    EXPECT_EQ(e.GetTrafficHelper(), &traffic);
    TLinkRef adjacent;
    adjacent.uiTileId = 7;
    adjacent.uiLinkIndex = 0x80000005u;
    EXPECT_EQ(e.GetTrafficDelay(adjacent, true, false, 99), 0u); // nothing priced yet
    traffic.speed = 25;
    e.GetLinkCost(Link(1000, 50, 50), true, 1, listener); // 50 % of its map speed
    traffic.speed = 20;
    traffic.newMapSpeed = 80; // the adjacent link at 25 %
    EXPECT_EQ(e.GetTrafficDelay(adjacent, false, false, 99), 25u * 16); // 50 -> 25
    EXPECT_EQ(traffic.delayFrom, 50u);
    EXPECT_EQ(traffic.delayClass, 2u);
    EXPECT_EQ(traffic.lastIndex, 5u);
    EXPECT_TRUE(traffic.lastForward);
    EXPECT_EQ(traffic.lastNode, 99u);
    EXPECT_EQ(e.GetTrafficDelay(adjacent, true, true, 99), 0u); // 25 -> 50: no delay
    EXPECT_EQ(traffic.delayFrom, 25u);
    EXPECT_EQ(traffic.delayClass, 0u);
    Request both;
    both.traffic = 2;
    ASSERT_TRUE(InitEval(e, both, &traffic));
    EXPECT_TRUE(e.UsesTrafficDelay(true));
}

TEST_F(CarEvalTest, ClosureOnlyVariants)
{
    FakeTraffic traffic;
    CAutoFastestRoutingLinkEval_Roadblock fr;
    Request r;
    r.traffic = 4;
    ASSERT_TRUE(InitEval(fr, r, &traffic));
    traffic.speed = 10;
    traffic.newMapSpeed = 40;
    EXPECT_EQ(fr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), Time16(1000, 40));
    traffic.speed = 0;
    EXPECT_EQ(fr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), kImpassableCost);

    CAutoShortestRoutingLinkEval_Roadblock sr;
    r.routeType = kRouteTypeShortest;
    ASSERT_TRUE(InitEval(sr, r, nullptr)); // no traffic session: no closures
    EXPECT_EQ(sr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), 1000u);
    ASSERT_TRUE(InitEval(sr, r, &traffic));
    EXPECT_EQ(sr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), kImpassableCost);
    EXPECT_FALSE(traffic.lastHadSpeed);
    ASSERT_TRUE(InitEval(sr, r, &traffic, true));
    EXPECT_EQ(sr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), 600u);
    EXPECT_TRUE(roadblocks.lastDistance);
    traffic.speed = 30;
    EXPECT_EQ(sr.GetLinkCost(Link(1000, 50, 50), true, 1, listener), 1000u);
}

TEST_F(CarEvalTest, LorryCapAndEmergency)
{
    Request lorry;
    lorry.mode = kTransportLorry;
    SetLorryMaxSpeed(lorry.truck, 22.22);
    shared_ptr<CRoutingLinkEval> capped = CreateLinkEvaluator(
        nullptr, nullptr, MakePrefs(defaults.get(), lorry), nullptr, nullptr, nullptr, cdm.get(), false, false);
    ASSERT_TRUE(capped);
    EXPECT_EQ(capped->GetLinkCostSpeedI(Link(1, 100, 100), true), 80);
    EXPECT_EQ(capped->GetLinkCost(Link(1000, 100, 100), true, 1, listener), Time16(1000, 80));
    EXPECT_EQ(capped->GetLinkCostSpeedI(Link(1, 60, 60), true), 60);
    EXPECT_EQ(capped->GetLinkCostSpeedI(Link(1, 100, 100, kLRF_TRUCKS_NO), true), 5);
    Request car; // a car is never capped
    SetLorryMaxSpeed(car.truck, 22.22);
    shared_ptr<CRoutingLinkEval> plain = CreateLinkEvaluator(
        nullptr, nullptr, MakePrefs(defaults.get(), car), nullptr, nullptr, nullptr, cdm.get(), false, false);
    EXPECT_EQ(plain->GetLinkCostSpeedI(Link(1, 100, 100), true), 100);

    TestPrefs emergency = MakePrefs(defaults.get(), car);
    emergency.emergency = true;
    shared_ptr<CRoutingLinkEval> e = CreateLinkEvaluator(nullptr, nullptr, emergency, nullptr,
                                                         nullptr, nullptr, cdm.get(), false, false);
    ASSERT_TRUE(e);
    struct Row
    {
        uint32 flags;
        bool noAccess;
    } rows[] = {
        {kLRF_AUTOMOBILES_DESTINATION, false},
        {kLRF_AUTOMOBILES_NO, true},
        {kLRF_AUTOMOBILES_NO | 0x10000000u, false},
        {kLRF_AUTOMOBILES_NO | 0x20000000u, false},
    };
    for (const Row& row : rows) {
        const TRutInfo link = Link(100, 50, 50, row.flags);
        bool noAccess = true, destination = true, avoided = true;
        e->GetLinkRestrictions(link, noAccess, destination, avoided);
        EXPECT_EQ(noAccess, row.noAccess) << row.flags;
        EXPECT_FALSE(destination);
        EXPECT_FALSE(avoided);
        EXPECT_FALSE(e->IsNoThroughTrafficLink(link));
        EXPECT_FALSE(e->IsDestinationOnlyLink(link));
    }
}

} // namespace
