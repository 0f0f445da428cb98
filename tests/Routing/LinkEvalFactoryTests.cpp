// The evaluator factory's choice table and the A* estimates: the kind chosen, the fixed
// percentages of a search's set-up, the variable percentage rows, disabled estimates, the
// estimates through a settled link, and the admissibility of both distance measures on random
// pairs.

#include "LinkEvalSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <typeinfo>

using namespace zp;
using namespace evaltest;

namespace {

using FactoryTest = zptest::PlatformTest;

TEST_F(FactoryTest, ChoiceTable)
{
    CDefRoutingParams params;
    FakeTraffic traffic;
    struct Row
    {
        bool overTrack, noRestrictions;
        int32 mode, routeType, trafficMode;
        bool haveTraffic, emergency;
        double lorryMax;
        int32 ebike;
        const std::type_info* kind; // null: no evaluator
    } rows[] = {
        {false, false, 0, 0, 0, false, false, 0, 0, &typeid(CAutoFastestRoutingLinkEval)},
        {false, false, 0, 0, 1, true, false, 0, 0, &typeid(CAutoFastestRoutingLinkEval_Traffic)},
        {false, false, 0, 0, 3, true, false, 0, 0, &typeid(CAutoFastestRoutingLinkEval_Traffic)},
        {false, false, 0, 0, 4, true, false, 0, 0, &typeid(CAutoFastestRoutingLinkEval_Roadblock)},
        {false, false, 0, 0, 1, false, false, 0, 0, &typeid(CAutoFastestRoutingLinkEval)},
        {false, false, 0, 1, 0, true, false, 0, 0, &typeid(CAutoShortestRoutingLinkEval)},
        {false, false, 0, 1, 2, false, false, 0, 0, &typeid(CAutoShortestRoutingLinkEval_Roadblock)},
        {false, false, 0, 2, 0, false, false, 0, 0, &typeid(CAutoShortestRoutingLinkEval)},
        {false, false, 1, 0, 0, false, false, 22.22, 0,
         &typeid(CMaxAutoSpeedRoutingLinkEval<CAutoFastestRoutingLinkEval>)},
        {false, false, 1, 0, 2, true, true, 22.22, 0,
         &typeid(CMaxAutoSpeedRoutingLinkEval<CAutoFastestRoutingLinkEval_Traffic>)},
        {false, false, 1, 1, 2, true, false, 22.22, 0,
         &typeid(CMaxAutoSpeedRoutingLinkEval<CAutoShortestRoutingLinkEval_Roadblock>)},
        {false, false, 0, 0, 0, false, false, 22.22, 0, &typeid(CAutoFastestRoutingLinkEval)},
        {false, false, 0, 0, 0, false, true, 0, 0,
         &typeid(CEmergencyVehicleRoutingLinkEval<CAutoFastestRoutingLinkEval>)},
        {false, false, 1, 0, 4, true, true, 0, 0,
         &typeid(CEmergencyVehicleRoutingLinkEval<CAutoFastestRoutingLinkEval_Roadblock>)},
        {false, false, 0, 1, 0, false, true, 0, 0,
         &typeid(CEmergencyVehicleRoutingLinkEval<CAutoShortestRoutingLinkEval>)},
        {false, false, 2, 0, 1, true, true, 0, 0, &typeid(CPedestrianRoutingLinkEval)},
        {false, false, 3, 0, 0, false, false, 0, 1, &typeid(CBikeRoutingLinkEval)},
        {false, false, 3, 2, 0, false, false, 0, 0, &typeid(CBikeRoutingLinkEval)},
        {false, false, 3, 2, 0, false, false, 0, 1, &typeid(CElectricBikeRoutingLinkEval)},
        {false, false, 4, 0, 0, false, false, 0, 0, nullptr},
        {true, false, 0, 0, 1, true, true, 22.22, 0,
         &typeid(COverTrackRoutingLinkEval<CAutoFastestRoutingLinkEval>)},
        {true, false, 1, 1, 0, false, false, 0, 0,
         &typeid(COverTrackRoutingLinkEval<CAutoShortestRoutingLinkEval>)},
        {true, true, 0, 2, 0, false, false, 0, 0,
         &typeid(COverTrackRoutingLinkEval_NoRestrictions<CAutoShortestRoutingLinkEval>)},
        {true, false, 2, 0, 0, false, false, 0, 0,
         &typeid(COverTrackRoutingLinkEval<CPedestrianRoutingLinkEval>)},
        {true, true, 3, 2, 0, false, false, 0, 2,
         &typeid(COverTrackRoutingLinkEval_NoRestrictions<CElectricBikeRoutingLinkEval>)},
        {true, false, 3, 0, 0, false, false, 0, 2,
         &typeid(COverTrackRoutingLinkEval<CBikeRoutingLinkEval>)},
        {true, false, 4, 0, 0, false, false, 0, 0, nullptr},
    };
    for (const Row& row : rows) {
        Request r;
        r.mode = row.mode;
        r.routeType = row.routeType;
        r.traffic = row.trafficMode;
        r.ignoreRestrictionsOverTrack = row.noRestrictions;
        SetLorryMaxSpeed(r.truck, row.lorryMax);
        SetEBike(r.ebike, row.ebike, 0, 0, 0);
        TestPrefs prefs = MakePrefs(&params, r);
        prefs.emergency = row.emergency;
        shared_ptr<CRoutingLinkEval> e =
            CreateLinkEvaluator(nullptr, nullptr, prefs, nullptr, row.haveTraffic ? &traffic : nullptr,
                                nullptr, nullptr, false, row.overTrack);
        if (!row.kind) {
            EXPECT_FALSE(e) << row.mode;
            continue;
        }
        ASSERT_TRUE(e) << row.kind->name();
        const CRoutingLinkEval& ref = *e;
        EXPECT_EQ(typeid(ref), *row.kind) << typeid(ref).name();
    }
    // Without routing parameters Init fails and no evaluator is made.
    EXPECT_FALSE(CreateLinkEvaluator(nullptr, nullptr, MakePrefs(nullptr, Request()), nullptr,
                                     nullptr, nullptr, nullptr, false, false));
    EXPECT_EQ(GetLorryMaxSpeed(TTruckProfile()), 0.0);
}

CRouteWaypoint At(double lat, double lon)
{
    CRouteWaypoint w(0);
    CCoordinate c;
    c.SetLatitude(lat);
    c.SetLongitude(lon);
    w.SetPosition(c);
    return w;
}

class AStarTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        defaults.reset(new CDefRoutingParams);
    }
    void TearDown() override
    {
        defaults.reset();
        zptest::PlatformTest::TearDown();
    }
    shared_ptr<CRoutingLinkEval> Eval(int32 mode, int32 routeType)
    {
        Request r;
        r.mode = mode;
        r.routeType = routeType;
        return CreateLinkEvaluator(nullptr, nullptr, MakePrefs(defaults.get(), r), nullptr, nullptr,
                                   nullptr, nullptr, false, false);
    }
    // Made after the platform starts (their tables come from its heap).
    std::unique_ptr<CDefRoutingParams> defaults;
};

TEST_F(AStarTest, KindsAndFixedPercentages)
{
    shared_ptr<CRoutingLinkEval> car = Eval(kTransportCar, kRouteTypeFastest);
    const CRouteWaypoint a = At(48.0, 11.0), b = At(48.1, 11.0);
    struct Row
    {
        int32 mode, percent;
        const std::type_info& kind;
    } rows[] = {
        {0, 0, typeid(CVariableRoutingDjkAStar)},
        {1, 0, typeid(CSimplifiedRoutingDjkAStar<CVariableRoutingDjkAStar>)},
        {0, 10, typeid(CFixedRoutingDjkAStar)},
        {1, 10, typeid(CSimplifiedRoutingDjkAStar<CFixedRoutingDjkAStar>)},
    };
    for (const Row& row : rows) {
        TestPrefs prefs = MakePrefs(defaults.get(), Request());
        prefs.estimateMode = row.mode;
        shared_ptr<CRoutingDjkAStar> s = CreateRoutingDjkAStar(prefs, nullptr, a, b, car.get(), row.percent);
        ASSERT_TRUE(s);
        const CRoutingDjkAStar& ref = *s;
        EXPECT_EQ(typeid(ref), row.kind);
        EXPECT_EQ(s->GetDirectKm(), 11u);
        if (row.percent)
            EXPECT_EQ(s->GetSearchExtensionPercent(12345, Link(1, 1, 1)), 10u);
    }
    struct Fixed
    {
        int32 mode, routeType;
        bool overTrack;
        int32 percent;
    } fixed[] = {
        {kTransportCar, kRouteTypeFastest, false, 0},
        {kTransportCar, kRouteTypeShortest, false, 10},
        {kTransportCar, kRouteTypeFastest, true, 10},
        {kTransportPedestrian, kRouteTypeFastest, false, 10}, // field 9
        {kTransportBicycle, kRouteTypeFastest, false, 10},    // field 21
        {kTransportLorry, kRouteTypeFastest, false, 0},
    };
    for (const Fixed& f : fixed) {
        Request r;
        r.mode = f.mode;
        r.routeType = f.routeType;
        EXPECT_EQ(GetAStarFixedPercent(MakePrefs(defaults.get(), r), f.overTrack), f.percent);
    }
}

TEST_F(AStarTest, VariablePercentages)
{
    shared_ptr<CRoutingLinkEval> car = Eval(kTransportCar, kRouteTypeFastest);
    TestPrefs prefs = MakePrefs(defaults.get(), Request());
    // The straight trip in whole kilometres: 0.0089932 degrees of latitude is one kilometre.
    auto make = [&](double km) {
        return CreateRoutingDjkAStar(prefs, nullptr, At(48.0, 11.0), At(48.0 + km * 0.0089932, 11.0),
                                     car.get(), 0);
    };
    struct Row
    {
        double km;
        uint32 seconds; // the amount in seconds (x 16 as a cost); 0: no speed
        uint32 percent;
    } rows[] = {
        {100, 90000, 200}, // 4 km/h
        {100, 12000, 80},  // 30 km/h
        {100, 9000, 60},   // 40 km/h
        {100, 7200, 50},   // 50 km/h
        {100, 6000, 35},   // 60 km/h: the trip length decides
        {100, 0, 35},
        {0.3, 0, 200},
        {0.3, 5000, 200}, // 0 km/h
        {2, 0, 200},
        {5, 0, 80},
        {20, 0, 60},
        {70, 0, 50},
        {120, 0, 35},
        {200, 0, 20},
    };
    for (const Row& row : rows) {
        shared_ptr<CRoutingDjkAStar> s = make(row.km);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetDirectKm(), static_cast<uint32>(row.km + 0.5));
        EXPECT_EQ(s->GetSearchExtensionPercent(row.seconds * 16, Link(1, 1, 1)), row.percent)
            << row.km << " km, " << row.seconds << " s";
        EXPECT_EQ(s->GetSearchExtensionPercent(row.seconds * 16, Link(1, 1, 1, kLRF_FERRY)),
                  2 * row.percent);
    }
}

TEST_F(AStarTest, EstimatesAndDisabled)
{
    shared_ptr<CRoutingLinkEval> car = Eval(kTransportCar, kRouteTypeFastest);
    TestPrefs prefs = MakePrefs(defaults.get(), Request());
    const CRouteWaypoint origin = At(48.0, 11.0), destination = At(48.1, 11.0);
    shared_ptr<CRoutingDjkAStar> s = CreateRoutingDjkAStar(prefs, nullptr, origin, destination, car.get(), 0);
    TRutInfo link = Link(1, 1, 1);
    link.aEndNodes[0] = WgsPoint{DoubleToInt32Round(11.0 * 3200000), DoubleToInt32Round(48.0 * 3200000)};
    link.aEndNodes[1] = WgsPoint{DoubleToInt32Round(11.0 * 3200000), DoubleToInt32Round(48.05 * 3200000)};
    // From the destination's side the origin is the goal; the first node lies on it.
    EXPECT_EQ(s->EstimateCost(0, link, 0), 0u);
    EXPECT_GT(s->EstimateCost(1, link, 0), s->EstimateCost(1, link, 1));
    EXPECT_GT(s->EstimateCost(0, link, 1), 0u);
    const Vec2<int32> b(link.aEndNodes[1].x, link.aEndNodes[1].y);
    const Vec2<int32> goal = CRoutingDjkAStar::Unpack(s->GetEnd(1));
    EXPECT_EQ(s->EstimateCost(1, link, 1),
              car->GetDistanceCost(static_cast<uint32>(GreatCircleDistance(&b, &goal))));

    SetRoutingDebugFlags(4);
    shared_ptr<CRoutingDjkAStar> off = CreateRoutingDjkAStar(prefs, nullptr, origin, destination, car.get(), 0);
    SetRoutingDebugFlags(0);
    EXPECT_TRUE(off->IsDisabled());
    EXPECT_EQ(off->EstimateCost(1, link, 0), 0u);
    EXPECT_EQ(off->GetSearchExtensionPercent(0, link), 60u); // unaffected (11 km)
    s->SetDisabled(true);
    EXPECT_EQ(s->EstimateCost(1, link, 0), 0u);
    // Without map tools the link cannot be read.
    uint32 fwd = 0, bwd = 0;
    EXPECT_FALSE(s->EstimateThroughLink(TSettledLink(), fwd, bwd));
}

TEST_F(AStarTest, AdmissibleOnRandomPairs)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<double> lat(-80.0, 80.0), lon(-180.0, 180.0), near(-0.3, 0.3);
    const struct
    {
        int32 mode, routeType;
        double metresPerCost; // true cost of a metre at the evaluator's top speed
    } kinds[] = {
        {kTransportCar, kRouteTypeFastest, 16.0 / (120 / 3.6)},
        {kTransportCar, kRouteTypeShortest, 1.0},
        {kTransportPedestrian, kRouteTypeFastest, 16.0 / (5 / 3.6)},
        {kTransportBicycle, kRouteTypeFastest, 16.0 / (15 / 3.6)},
    };
    TestPrefs prefs = MakePrefs(defaults.get(), Request());
    TestPrefs simplifiedPrefs = prefs;
    simplifiedPrefs.estimateMode = 1;
    for (const auto& k : kinds) {
        shared_ptr<CRoutingLinkEval> eval = Eval(k.mode, k.routeType);
        ASSERT_TRUE(eval);
        int worst = 0;
        double worstRatio = 0.0;
        for (int i = 0; i < 10000; ++i) {
            const double la = lat(random), lo = lon(random);
            // far pairs (anywhere) for the great circle; near pairs below 60 degrees for the grid
            const bool close = i % 2 == 0;
            const double la2 = close ? std::fmax(-59.0, std::fmin(59.0, la * 0.74)) : lat(random);
            const double la1 = close ? la2 + near(random) : la;
            const double lo2 = close ? lo : lon(random);
            const double lo1 = close ? lo + near(random) : lo;
            const CRouteWaypoint from = At(la1, lo1), to = At(la2, lo2);
            shared_ptr<CRoutingDjkAStar> gc = CreateRoutingDjkAStar(prefs, nullptr, from, to, eval.get(), 0);
            TRutInfo link = Link(1, 1, 1);
            Vec2<int32> p, q;
            from.GetPosition().GetIntPosition(p);
            to.GetPosition().GetIntPosition(q);
            link.aEndNodes[0] = WgsPoint{p.x, p.y};
            const double trueCost = GreatCircleDistance(&p, &q) * k.metresPerCost;
            const uint32 estimate = gc->EstimateCost(1, link, 0);
            ASSERT_LE(estimate, trueCost + 1.0) << la1 << "," << lo1 << " " << la2 << "," << lo2;
            worst = std::max(worst, static_cast<int>(estimate - trueCost));
            if (close) {
                shared_ptr<CRoutingDjkAStar> flat =
                    CreateRoutingDjkAStar(simplifiedPrefs, nullptr, from, to, eval.get(), 0);
                const uint32 approx = flat->EstimateCost(1, link, 0);
                // The grid's metre is 111,229 m a degree: a little above the sphere's by design.
                // The grid's distance itself, beyond the metre's rounding.
                const double gcMetres = GreatCircleDistance(&p, &q);
                if (gcMetres > 10000)
                    worstRatio = std::max(worstRatio, ApproxDistance(p, q) / gcMetres);
                EXPECT_LE(approx, trueCost * 1.0005 + k.metresPerCost + 1.0)
                    << la1 << "," << lo1 << " " << la2 << "," << lo2;
            }
        }
        EXPECT_LE(worst, 1);
        EXPECT_LE(worstRatio, 1.0005);
    }
}

} // namespace
