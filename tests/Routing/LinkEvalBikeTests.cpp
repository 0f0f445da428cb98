// Bicycle, electric-bicycle and pedestrian evaluators: the speed rules per profile, slope walks on
// hand tables, the energy model and the over-track wrappers.

#include "LinkEvalSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace zp;
using namespace evaltest;

namespace {

// An evaluator with a chosen elevation spacing (the map gives it otherwise).
template <class E> class Spaced : public E
{
public:
    void SetSpacing(int32 metres) { this->m_nElevationSpacing = metres; }
};

class BikeEvalTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        defaults.reset(new CDefRoutingParams);
        hand.reset(new HandParams);
    }
    void TearDown() override
    {
        prefs.reset();
        hand.reset();
        defaults.reset();
        zptest::PlatformTest::TearDown();
    }
    template <class E> bool InitEval(E& e, const IRoutingParameters& p, const Request& r,
                                     const IRouteWaypoint* start = nullptr,
                                     const IRouteWaypoint* destination = nullptr)
    {
        prefs.reset(new TestPrefs(MakePrefs(&p, r)));
        prefs->uniform = uniform;
        return e.Init(start, destination, *prefs, nullptr, nullptr, &roadblocks, nullptr, false);
    }
    Request BikeRequest(int32 profile = 2) const
    {
        Request r;
        r.mode = kTransportBicycle;
        r.bikeProfile = profile;
        return r;
    }
    // Made after the platform starts (their tables come from its heap).
    std::unique_ptr<CDefRoutingParams> defaults;
    std::unique_ptr<HandParams> hand;
    std::unique_ptr<TestPrefs> prefs;
    FakeRoadblocks roadblocks;
    FakeListener listener;
    bool uniform = false;
};

TEST_F(BikeEvalTest, CitySpeedRules)
{
    // City profile: 19 km/h, class factors 1 1 1 0.8 0.5 0..., street factors 0.95 0.9 0.75 0.7
    // 0.5; walking 5 km/h; bicycle factors 0.5 (type 22), 0.5 (footway), 1.0 (class 2), 0.55.
    struct Row
    {
        uint32 flags;
        uint8 drawType;
        int32 speedClass;
        uint8 fwd;
        float speed;
    } rows[] = {
        {kLRF_BICYCLE_NO, 5, 0, 30, 5.0f},              // pushed
        {kLRF_FERRY, 25, 0, 12, 12.0f},                 // the ferry's own speed
        {0, 22, 0, 30, 2.5f},
        {kLRF_BIKE_WALK, 5, 0, 30, 2.5f},
        {0, 20, 4, 30, 9.5f},                           // draw type 20 keeps the table speed
        {0, 20, 5, 30, 5.0f},                           // factor 0: walking speed
        {kLRF_BICYCLE_RECOMMENDED | kLRF_AUTOMOBILES_NO, 5, 0, 30, 19.0f},
        {0, 5, -1, 30, 19.0f * 0.7f},                   // no class: the profile speed; street 1
        {0, 14, 0, 60, 19.0f * 0.75f},                  // above 55 km/h: street class 0
        {0, 14, 0, 30, 5.0f},                           // street class 2: walking x 1.0
        {kLRF_BICYCLE_RECOMMENDED, 2, 0, 30, 19.0f * 0.95f},
        {kLRF_BICYCLE_RECOMMENDED, 5, 0, 30, 19.0f * 0.9f},
        {kLRF_PEDESTRIAN_RECOMMENDED, 16, 0, 30, 19.0f * 0.5f}, // footway-like, recommended
        {0, 16, 0, 30, 19.0f * 0.55f},                  // class 4: the other factor
        {0, 15, 3, 30, 19.0f * 0.8f * 0.5f},            // class 3
        {0, 31, 0, 30, 19.0f * 0.75f},                  // beyond the table: class 0
    };
    CBikeRoutingLinkEval e;
    ASSERT_TRUE(InitEval(e, *defaults, BikeRequest()));
    for (const Row& row : rows) {
        TRutInfo link = Link(1000, row.fwd, row.fwd, row.flags, row.drawType);
        link.nbSurface = row.speedClass < 0 ? DBReader::kNoSpeed : static_cast<uint8>(row.speedClass);
        EXPECT_FLOAT_EQ(e.GetLinkCostSpeedF(link, true), row.speed)
            << row.flags << " " << int(row.drawType);
        EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), RoutingCost::TimeCostF(1000, row.speed));
        EXPECT_FLOAT_EQ(e.GetLinkBaseSpeed(link, true), row.speed);
    }
    EXPECT_EQ(e.GetLinkCostSpeedI(Link(1, 1, 1), true), 0); // not the family's speed
    EXPECT_EQ(e.GetCostQuantum(), 4800u);
    EXPECT_EQ(e.GetDistanceCost(1000), 3840u); // 1000 m at 15 km/h
}

TEST_F(BikeEvalTest, ProfilesDiffer)
{
    // Class 3 on the road (0.6), cross (0.8), city (0.8) and mountain (1.0) profiles, street 0.
    const float expected[4] = {25 * 0.6f * 0.75f, 20 * 0.8f * 0.75f, 19 * 0.8f * 0.75f,
                               16 * 1.0f * 0.5f};
    for (int32 p = 0; p < 4; ++p) {
        CBikeRoutingLinkEval e;
        ASSERT_TRUE(InitEval(e, *defaults, BikeRequest(p)));
        TRutInfo link = Link(500, 30, 30, 0, 2);
        link.nbSurface = 3;
        EXPECT_FLOAT_EQ(e.GetLinkCostSpeedF(link, true), expected[p]) << p;
    }
}

TEST_F(BikeEvalTest, SlopeWalks)
{
    // Hand tables: grades -10 0 10, bicycle factors 2 1 0.5, pedestrian 1.5 1 0.5; samples every
    // 100 m: +5 %, 0 %, then -30 % over the last 50 m.
    std::vector<float> samples = {100, 105, 105, 90};
    struct Row
    {
        bool bike, forward;
        uint32 cost;
    } rows[] = {
        // 100 m at 19 x 0.75, 100 m at 19, 50 m at 19 x 2 x 10/30: 404.21 + 303.16 + 227.37
        {true, true, 935},
        // 100 m at 19 x 1.5, 100 m at 19, 50 m at 19 x 0.5 x 10/30: 202.11 + 303.16 + 909.47
        {true, false, 1415},
        // walking 5 km/h: x 0.75, x 1, x 1.5 (the table's end is not extended)
        {false, true, 1536 + 1152 + 384},
        // x 1.25, x 1, x 0.5
        {false, false, 922 + 1152 + 1152},
    };
    for (const Row& row : rows) {
        uint32 cost = 0;
        if (row.bike) {
            Spaced<CBikeRoutingLinkEval> e;
            ASSERT_TRUE(InitEval(e, *hand, BikeRequest()));
            e.SetSpacing(100);
            TRutInfo link = Link(250, 30, 30, kLRF_BICYCLE_RECOMMENDED | kLRF_AUTOMOBILES_NO);
            link.nbSurface = 0;
            SetSamples(link, samples);
            cost = e.GetLinkCost(link, row.forward, 1, listener);
        } else {
            Spaced<CPedestrianRoutingLinkEval> e;
            Request r;
            r.mode = kTransportPedestrian;
            ASSERT_TRUE(InitEval(e, *hand, r));
            e.SetSpacing(100);
            TRutInfo link = Link(250, 30, 30, kLRF_PEDESTRIAN_RECOMMENDED);
            SetSamples(link, samples);
            cost = e.GetLinkCost(link, row.forward, 1, listener);
        }
        EXPECT_NEAR(cost, row.cost, 1) << row.bike << row.forward;
    }
}

TEST_F(BikeEvalTest, HillAvoidanceAndAveragedSpeed)
{
    std::vector<float> climb = {100, 110}; // 10 % over 100 m
    for (float h : {0.0f, 1.0f}) {
        Spaced<CBikeRoutingLinkEval> e;
        Request r = BikeRequest();
        r.hill = h;
        ASSERT_TRUE(InitEval(e, *hand, r));
        e.SetSpacing(100);
        TRutInfo link = Link(100, 30, 30, kLRF_BICYCLE_RECOMMENDED | kLRF_AUTOMOBILES_NO);
        link.nbSurface = 0;
        SetSamples(link, climb);
        // the climb factor 0.5 / (h x 2 + 1)
        EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), h == 0 ? 606u : 1819u);
        // the base speed keeps the raw factor whatever the hill avoidance
        EXPECT_FLOAT_EQ(e.GetLinkBaseSpeed(link, true), 9.5f);
        // one sample: the walk charges nothing; none: length and speed alone
        std::vector<float> one = {100};
        SetSamples(link, one);
        EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), 0u);
        link.pElevation = nullptr;
        link.unElvSampleCount = 0;
        EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), RoutingCost::TimeCostF(100, 19.0f));
    }
    // A zero factor cannot be passed.
    HandParams zero;
    zero.m_handBike.arrGradeSpeedFactors[2] = 0.0f;
    Spaced<CBikeRoutingLinkEval> e;
    ASSERT_TRUE(InitEval(e, zero, BikeRequest()));
    e.SetSpacing(100);
    TRutInfo link = Link(100, 30, 30, kLRF_BICYCLE_RECOMMENDED | kLRF_AUTOMOBILES_NO);
    SetSamples(link, climb);
    EXPECT_EQ(e.GetLinkCost(link, true, 1, listener), kImpassableCost);
}

TEST_F(BikeEvalTest, PedestrianSpeedsAndOneWays)
{
    struct Row
    {
        bool uniform;
        uint32 flags;
        uint8 drawType;
        float speed;
    } rows[] = {
        {false, 0, 5, 3.75f},
        {false, 0, 22, 2.5f},
        {false, 0, 14, 5.0f},
        {false, 0, 19, 5.0f},
        {false, kLRF_PEDESTRIAN_RECOMMENDED, 5, 5.0f},
        {false, kLRF_PEDESTRIAN_NO, 5, 5.0f},
        {false, kLRF_FERRY, 25, 20.0f},
        {true, 0, 22, 5.0f},
        {true, kLRF_FERRY, 25, 20.0f},
    };
    for (const Row& row : rows) {
        uniform = row.uniform;
        CPedestrianRoutingLinkEval e;
        Request r;
        r.mode = kTransportPedestrian;
        ASSERT_TRUE(InitEval(e, *defaults, r));
        const TRutInfo link = Link(1000, 20, 20, row.flags | 1, row.drawType);
        EXPECT_FLOAT_EQ(e.GetLinkCostSpeedF(link, true), row.speed) << row.flags;
        EXPECT_EQ(e.GetLinkCost(link, false, 1, listener), RoutingCost::TimeCostF(1000, row.speed));
        EXPECT_FALSE(e.IsOneWayBlocked(true, link, false));
        EXPECT_EQ(e.GetOneWayState(link), 0u);
        EXPECT_FALSE(e.RespectsOneWay());
        EXPECT_EQ(e.GetDistanceCost(1000), 11520u);
    }
}

TEST_F(BikeEvalTest, ElectricBikeEnergy)
{
    Request r = BikeRequest();
    r.routeType = kRouteTypeEconomic;
    SetEBike(r.ebike, 1, 20.0f, 80.0f, 0.0f);
    CRouteWaypoint start(0), destination(0);
    start.SetFloatValue(10.0f); // destination: unknown temperature, taken as 20
    Spaced<CElectricBikeRoutingLinkEval> e;
    ASSERT_TRUE(InitEval(e, *defaults, r, &start, &destination));
    e.SetSpacing(100);
    const TEBikeEnergyModel& m = *e.GetModel();
    EXPECT_FLOAT_EQ(m.fWeight, 100.0f * 9.80665f);
    EXPECT_FLOAT_EQ(m.fConstantPower, 2.0f);
    EXPECT_FLOAT_EQ(m.arrTemperatures[0], 20.0f);
    EXPECT_FLOAT_EQ(m.arrTemperatures[1], 10.0f);
    EXPECT_FLOAT_EQ(m.fEnergyFactor, 0.9f / (0.98f * 0.45f));
    EXPECT_EQ(e.GetNoThroughTrafficPenalty(true), 0u); // nothing priced yet

    // Flat 1000 m of class 0 at 19 km/h, search index 0: rolling 0.003 x 980.665 N, drag at
    // sea level and 20 degrees.
    TRutInfo flat = Link(1000, 30, 30);
    flat.nbSurface = 0;
    const double u = 19 / 3.6, hours = 1000 / 19000.0;
    const double drag = 101325.0 / (2 * 287.058 * 293.15) * (1.15 * 0.55) * u * u;
    const double power = (0.003 * 980.665 + drag) * (0.9 / (0.98 * 0.45)) * u;
    EXPECT_NEAR(e.GetLinkCost(flat, true, 0, listener), (power + 2.0) * hours * 500, 1.0);
    EXPECT_NEAR(e.GetCostQuantum(), 0.003 * 980.665 * (0.9 / (0.98 * 0.45)) * 2000 / 3600 * 500, 1.0);
    EXPECT_NEAR(e.GetDistanceCost(3600), 0.003 * 980.665 * (0.9 / (0.98 * 0.45)) * 500, 1.0);
    EXPECT_EQ(e.ConvertCost(3, true), 1500u);
    EXPECT_EQ(e.ConvertCost(1999, false), 3u);

    // A steep descent costs only the constant power; ferries of draw types 25/26 nothing.
    std::vector<float> down = {600, 500, 400, 300, 200, 100, 0, 0, 0, 0, 0};
    TRutInfo steep = flat;
    SetSamples(steep, down);
    EXPECT_EQ(e.GetLinkCost(steep, true, 0, listener), RoutingCost::Round(2.0 * hours * 500));
    TRutInfo ferry = Link(1000, 30, 30, 0, 25);
    EXPECT_EQ(e.GetLinkCost(ferry, true, 0, listener), 0u);

    // The pressure is cached while links start within 100 m of the cached altitude.
    std::vector<float> at600 = {600, 600};
    std::vector<float> at680 = {680, 680};
    std::vector<float> at2000 = {2000, 2000};
    TRutInfo level = flat;
    SetSamples(level, at600);
    e.GetLinkCost(level, true, 1, listener);
    EXPECT_FLOAT_EQ(m.fCachedPressure, 101325.0f - 11.3f * 600);
    SetSamples(level, at680);
    e.GetLinkCost(level, true, 1, listener);
    EXPECT_FLOAT_EQ(m.fCachedAltitude, 600.0f);
    SetSamples(level, at2000);
    e.GetLinkCost(level, true, 1, listener);
    EXPECT_NEAR(m.fCachedPressure, 101325.0 * std::pow(1 - 0.0065 * 2000 / 283.15, 5.255), 1.0);

    // Entering a no-through zone: the zone's metres priced like the last link, without slope.
    const uint32 metres = defaults->GetNoThroughTrafficZonePenalty(true, true);
    e.GetLinkCost(flat, true, 0, listener);
    const double zoneHours = metres / 19000.0;
    EXPECT_NEAR(e.GetNoThroughTrafficPenalty(true), (power + 2.0) * zoneHours * 500, 1.0);
}

TEST_F(BikeEvalTest, OverTrackWrappers)
{
    Request r;
    TTrackLinks track;
    // keys: (tile << 32) | index x 2 | direction; weights 1, 3, 5 (mean 3)
    const uint32 tile = 0x90000001u;
    for (auto [index, weight] : {std::pair<uint32, uint32>{42, 1}, {43, 3}, {44, 5}}) {
        TTrackLink t;
        t.ullKey = (uint64(tile) << 32) | (index * 2) | 1;
        t.uiWeight = weight;
        track.push_back(t);
    }
    COverTrackRoutingLinkEval<CAutoFastestRoutingLinkEval> e;
    ASSERT_TRUE(InitEval(e, *defaults, r));
    e.SetTrack(&track);
    ASSERT_TRUE(e.IsTrackActive());
    TRutInfo link = Link(1000, 50, 50, kLRF_AUTOMOBILES_DESTINATION);
    struct Row
    {
        uint32 index;
        bool forward;
        int32 speed;
    } rows[] = {
        {42, true, 160}, // the best weight: top speed
        {43, true, 60},  // the mean: middle speed
        {44, true, 30},  // the worst: the low speed
        {42, false, 1},  // the other direction is off the track
        {45, true, 1},
    };
    for (const Row& row : rows) {
        link.dwLinkOffset = row.index;
        EXPECT_EQ(e.GetLinkCostSpeedI(link, row.forward), row.speed) << row.index;
        EXPECT_EQ(e.IsLastOnTrack(), row.speed != 1);
        EXPECT_EQ(e.IsDestinationOnlyLink(link), row.speed == 1);
        EXPECT_EQ(e.GetLinkBaseSpeed(link, row.forward), 50.0f); // the track switched off
    }
    TWaypointLink on, off;
    on.uiTileId = off.uiTileId = tile;
    on.uiLinkIndex = 43;
    off.uiLinkIndex = 45;
    on.ucExtraTime = off.ucExtraTime = 10;
    EXPECT_EQ(e.GetWaypointLinkCost(true, on), 0u);
    EXPECT_EQ(e.GetWaypointLinkCost(true, off), 160u);
    EXPECT_EQ(e.GetWaypointLinkTransitionCost(false, on, true, false), 0u);

    // Equal weights: every track link at the top speed. An empty track: the wrapped evaluator.
    for (TTrackLink& t : track)
        t.uiWeight = 4;
    e.SetTrack(&track);
    link.dwLinkOffset = 44;
    EXPECT_EQ(e.GetLinkCostSpeedI(link, true), 160);
    TTrackLinks none;
    e.SetTrack(&none);
    EXPECT_FALSE(e.IsTrackActive());
    EXPECT_EQ(e.GetLinkCostSpeedI(link, true), 50);

    // Without restrictions: no one-way or access rules; walkers and cyclists avoid motorways.
    COverTrackRoutingLinkEval_NoRestrictions<CPedestrianRoutingLinkEval> p;
    Request walk;
    walk.mode = kTransportPedestrian;
    ASSERT_TRUE(InitEval(p, *defaults, walk));
    p.SetTrack(&track);
    bool noAccess = true, destination = true, avoided = false;
    EXPECT_TRUE(p.GetLinkRestrictions(Link(10, 5, 5, kLRF_MOTORWAY | kLRF_PEDESTRIAN_NO), noAccess,
                                      destination, avoided));
    EXPECT_FALSE(noAccess);
    EXPECT_FALSE(destination);
    EXPECT_TRUE(avoided);
    COverTrackRoutingLinkEval_NoRestrictions<CAutoFastestRoutingLinkEval> c;
    ASSERT_TRUE(InitEval(c, *defaults, r));
    EXPECT_FALSE(c.IsOneWayBlocked(true, Link(10, 5, 5, 2), true));
    EXPECT_FALSE(c.RespectsOneWay());
    EXPECT_EQ(c.GetAvoidMask() & kLRF_MOTORWAY, 0u);
}

} // namespace
