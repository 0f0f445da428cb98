// Route preferences: defaults, setters with their rules, computed getters, copies into a route
// state, and the followed track (SetTrack, TrimTrack, RealignTrack) on a small synthetic track.

#include "PlatformFixture.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Module/RouteStateVector.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zp;

namespace {

using RoutePreferencesTest = zptest::PlatformTest;

// Routing parameters with a chosen track record and car speed.
class TrackParams : public CDefRoutingParams
{
public:
    TrackParams(uint32 searchDistance, uint32 tolerance, uint32 carSpeed)
    {
        m_testTrack.uiSearchDistance = searchDistance;
        m_testTrack.uiHeadingTolerance = tolerance;
        m_testCar.uiSpeed = carSpeed;
    }
    const TTrackParams& GetTrackParams() const override { return m_testTrack; }
    const TCarParams& GetCarParams() const override { return m_testCar; }

private:
    TTrackParams m_testTrack;
    TCarParams m_testCar;
};

// A track running due north from (0, 0): point i at y = i * KStep (about 100 m apart).
constexpr int32 KStep = 2880;
constexpr int32 KMetre = 29; // integer WGS units in about a metre of latitude

struct Track
{
    TTrackPoints points;
    TTrackControlPoints controls;
    TTrackAltitudes altitudes;
};

Track MakeTrack(int32 count, std::initializer_list<uint32> controls)
{
    Track t;
    for (int32 i = 0; i < count; ++i) {
        t.points.push_back(Vec2<int32>(0, i * KStep));
        t.altitudes.push_back(float(i));
    }
    for (uint32 c : controls)
        t.controls.push_back(c);
    return t;
}

std::vector<uint32> Controls(const IRoutePreferencesData& data)
{
    std::vector<uint32> out;
    if (const TTrackControlPoints* c = data.GetTrackControlPoints())
        out.assign(c->begin(), c->end());
    return out;
}

TEST_F(RoutePreferencesTest, NewDataHasTheDocumentedDefaults)
{
    const CRoutePreferencesData data;
    EXPECT_EQ(data.GetCalculationType(), ERouteCalculationType::Regular);
    EXPECT_EQ(data.GetTransportMode(), kTransportCar);
    EXPECT_EQ(data.GetRouteType(), kRouteTypeFastest);
    EXPECT_EQ(data.GetTrafficMode(), 0);
    EXPECT_EQ(data.GetAuxiliaryIndex(), -1);
    EXPECT_EQ(data.GetWaypointCandidates(), 4u);
    EXPECT_EQ(data.GetRouteRangesQuality(), 50);
    EXPECT_TRUE(data.GetFollowTrack());
    EXPECT_TRUE(data.GetTrackSearchFlag());
    EXPECT_EQ(data.GetBikeProfile(), -1);
    EXPECT_EQ(data.GetPedestrianProfile(), -1);
    EXPECT_EQ(data.GetTruckProfile().nEngineKind, 1);
    EXPECT_EQ(data.GetCarProfile().nEngineKind, 0);
    const TEVProfile& ev = data.GetEVProfile();
    EXPECT_EQ(ev.uiConnectorTypes, 512u | 1024u | 2048u);
    EXPECT_EQ(ev.fInitialCharge, 0.85f);
    EXPECT_EQ(ev.fMinDestinationCharge, 0.2f);
    EXPECT_EQ(ev.fMinStationCharge, 0.1f);
    EXPECT_EQ(ev.fValue3, 1.0f);
    EXPECT_EQ(ev.uiValue4, 5u);
    EXPECT_EQ(ev.fValue5, 1.0f);
    EXPECT_EQ(ev.uiBatteryCapacityWh, 77000u);
    EXPECT_EQ(ev.uiMaxChargingPowerW, 50000u);
    EXPECT_EQ(ev.uiFullChargeRangeM, 600000u);
    EXPECT_EQ(data.GetTrackPoints(), nullptr);
    EXPECT_EQ(data.GetRouteRanges(), nullptr);
    EXPECT_EQ(data.GetExtraStream(), nullptr);
    EXPECT_EQ(data.GetRoutingParams(), nullptr);
    for (int32 mode = -1; mode <= 5; ++mode)
        EXPECT_EQ(data.GetModeParamsFor(mode), 0u) << mode; // no routing parameters
}

TEST_F(RoutePreferencesTest, WaypointCandidatesAreClampedToEight)
{
    const uint32 cases[][2] = {{20, 8}, {3, 3}, {8, 8}, {9, 8}, {0, 0}};
    for (const auto& c : cases) {
        CRoutePreferencesModule module(nullptr);
        module.SetWaypointCandidates(c[0]);
        EXPECT_EQ(module.GetData().GetWaypointCandidates(), c[1]) << c[0];
    }
}

TEST_F(RoutePreferencesTest, ComputedGettersFollowModeAndProfiles)
{
    struct Case
    {
        int32 mode;
        int32 carEngine;
        int32 truckEngine;
        int32 pedestrianProfile;
        bool hikingFlag;
        bool electric, hiking, bikeOrWalking, nonMotorised;
    };
    const Case cases[] = {
        {kTransportCar, 3, 1, -1, false, true, false, false, false},
        {kTransportCar, 0, 3, -1, false, false, false, false, false},
        {kTransportLorry, 3, 1, -1, false, false, false, false, false},
        {kTransportLorry, 0, 3, -1, false, true, false, false, false},
        {kTransportPedestrian, 3, 3, 1, false, false, true, false, true},
        {kTransportPedestrian, 0, 1, 0, false, false, false, true, true},
        {kTransportBicycle, 0, 1, -1, false, false, false, true, true},
        {kTransportPublic, 0, 1, 1, true, false, true, false, false},
    };
    for (const Case& c : cases) {
        CRoutePreferencesModule module(nullptr);
        module.SetTransportMode(c.mode);
        TCarProfile car;
        car.nEngineKind = c.carEngine;
        module.SetCarProfile(car);
        TTruckProfile truck;
        truck.nEngineKind = c.truckEngine;
        module.SetTruckProfile(truck);
        module.SetPedestrianProfile(c.pedestrianProfile);
        module.SetHikingFlag(c.hikingFlag);
        const CRoutePreferencesData& data = module.GetData();
        EXPECT_EQ(data.IsElectricVehicle(), c.electric) << c.mode;
        EXPECT_EQ(data.IsHiking(), c.hiking) << c.mode;
        EXPECT_EQ(data.IsBikeOrWalking(), c.bikeOrWalking) << c.mode;
        EXPECT_EQ(data.IsNonMotorised(), c.nonMotorised) << c.mode;
    }
}

TEST_F(RoutePreferencesTest, ModeParamsAreTheModesTravelSpeeds)
{
    const shared_ptr<CDefRoutingParams> params = CDefRoutingParams::GetInstance();
    ASSERT_TRUE(params);
    const CRoutePreferencesData data(params.get());
    const uint32 car = params->GetCarParams().uiSpeed;
    const uint32 walk = params->GetPedestrianParams().uiSpeed;
    const uint32 bike = params->GetBikeProfileParams(0xFFFFFFFFu).uiSpeed;
    EXPECT_GT(car, 0u);
    EXPECT_EQ(data.GetModeParamsFor(kTransportCar), car);
    EXPECT_EQ(data.GetModeParamsFor(kTransportLorry), car);
    EXPECT_EQ(data.GetModeParamsFor(kTransportPedestrian), walk);
    EXPECT_EQ(data.GetModeParamsFor(kTransportPublic), walk);
    EXPECT_EQ(data.GetModeParamsFor(kTransportBicycle), bike);
    EXPECT_EQ(data.GetModeParamsFor(7), 0u);
    EXPECT_EQ(data.GetModeParams(), car);
}

TEST_F(RoutePreferencesTest, TrafficModeFromTheClientsAvoidance)
{
    const int32 cases[][3] = {
        {0, kRouteTypeFastest, 0},  {0, kRouteTypeShortest, 0}, {1, kRouteTypeFastest, 3},
        {1, kRouteTypeShortest, 4}, {1, kRouteTypeEconomic, 4}, {2, kRouteTypeFastest, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CRoutePreferencesModule::TrafficModeFromAvoidance(c[0], c[1]), c[2]);
}

TEST_F(RoutePreferencesTest, CopiesShareContainersAndCopyValues)
{
    CRoutePreferencesModule module(nullptr);
    module.SetRouteType(kRouteTypeShortest);
    module.SetAvoidFerries(true);
    module.SetContext(0x100000002LL, 1, 77);
    module.SetText(StringW(u"request"));
    module.SetRerouteValues(1, 2, 3, 4, 5);
    TRouteRanges ranges{1000, 2000};
    module.SetRouteRanges(&ranges, 70);
    EXPECT_TRUE(ranges.empty()); // moved into the shared vector
    TPreviousRouteLinks links{TPreviousRouteLink{6, 7}};
    shared_ptr<BinMem> stream = make_shared<BinMem>();
    module.SetPreviousRoute(stream, &links);

    const CRoutePreferencesData copy(module.GetData());
    EXPECT_EQ(copy.GetRouteType(), kRouteTypeShortest);
    EXPECT_TRUE(copy.GetAvoidFerries());
    EXPECT_EQ(copy.GetContextValue(), 0x100000002LL);
    EXPECT_EQ(copy.GetContextFlag(), 1);
    EXPECT_EQ(copy.GetContextNumber(), 77u);
    EXPECT_EQ(copy.GetText().Compare(u"request"), 0);
    EXPECT_EQ(copy.GetRerouteValue5(), 5u);
    EXPECT_EQ(copy.GetRouteRangesQuality(), 70);
    EXPECT_EQ(copy.GetRouteRanges(), module.GetData().GetRouteRanges()); // shared
    ASSERT_NE(copy.GetRouteRanges(), nullptr);
    EXPECT_EQ((*copy.GetRouteRanges())[1], 2000u);
    EXPECT_EQ(copy.GetPreviousRouteLinks(), module.GetData().GetPreviousRouteLinks());
    EXPECT_EQ(copy.GetPreviousRouteStream(), stream.get());

    module.SetRouteRanges(nullptr, 50);
    EXPECT_EQ(module.GetData().GetRouteRanges(), nullptr);
    EXPECT_NE(copy.GetRouteRanges(), nullptr); // the copy keeps its reference
}

TEST_F(RoutePreferencesTest, ExtraStreamIsCopiedOnlyWhenReadable)
{
    CRoutePreferencesModule module(nullptr);
    BinMem stream;
    ASSERT_TRUE(stream.Write(uint32(0xA1B2C3D4)));
    module.SetExtraStream(&stream);
    BinMem* held = module.GetData().GetExtraStream();
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &stream);
    EXPECT_EQ(held->GetSize(), 4);

    BinMem closed;
    closed.Close();
    module.SetExtraStream(&closed);
    EXPECT_EQ(module.GetData().GetExtraStream(), nullptr);
    module.SetExtraStream(&stream);
    module.SetExtraStream(nullptr);
    EXPECT_EQ(module.GetData().GetExtraStream(), nullptr);
}

TEST_F(RoutePreferencesTest, SetTrackChoosesTheOverTrackCalculation)
{
    CRoutePreferencesModule module(nullptr);
    module.SetCalculationType(ERouteCalculationType::ManyToMany);
    EXPECT_FALSE(module.SetTrack(nullptr, nullptr, nullptr, false));
    EXPECT_EQ(module.GetData().GetCalculationType(), ERouteCalculationType::ManyToMany);
    EXPECT_EQ(module.GetData().GetTrackLinkGroups(), nullptr);

    Track t = MakeTrack(5, {0, 4});
    EXPECT_TRUE(module.SetTrack(&t.points, &t.controls, &t.altitudes, true));
    const CRoutePreferencesData& data = module.GetData();
    EXPECT_EQ(data.GetCalculationType(), ERouteCalculationType::OverTrack);
    EXPECT_TRUE(data.GetTrackTrimmed());
    ASSERT_NE(data.GetTrackPoints(), nullptr);
    EXPECT_EQ(data.GetTrackPoints()->size(), 5u);
    EXPECT_TRUE(t.points.empty());
    ASSERT_NE(data.GetTrackLinkGroups(), nullptr);
    EXPECT_TRUE(data.GetTrackLinkGroups()->empty());
    ASSERT_NE(data.GetTrackBreaks(), nullptr);
    EXPECT_TRUE(data.GetTrackBreaks()->empty());
}

TEST_F(RoutePreferencesTest, CopyToStateWritesTheComputedValues)
{
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    ASSERT_TRUE(state);
    const TrackParams params(50, 30, 50);
    CRoutePreferencesModule module(&params);
    EXPECT_FALSE(module.CopyToState(*state)); // no preferences object to write into

    state->m_pPreferences = make_shared<CRoutePreferencesData>();
    module.SetTransportMode(kTransportPedestrian);
    module.SetPedestrianProfile(1);
    module.SetTrafficMode(4);
    ASSERT_TRUE(module.CopyToState(*state));
    const CRoutePreferencesData& copy = *state->m_pPreferences;
    EXPECT_TRUE(copy.GetHikingFlag()); // the computed IsHiking, flag 0 in the module
    EXPECT_FALSE(module.GetData().GetHikingFlag());
    EXPECT_EQ(copy.GetTrafficMode(), 4);
    EXPECT_EQ(copy.GetRoutingParams(), &params);

    Track t = MakeTrack(3, {0, 2});
    module.SetTrack(&t.points, &t.controls, &t.altitudes, false);
    ASSERT_TRUE(module.CopyToState(*state));
    EXPECT_EQ(copy.GetTrafficMode(), 0); // a followed track never uses traffic
    EXPECT_EQ(module.GetData().GetTrafficMode(), 4);
    EXPECT_EQ(copy.GetTrackPoints(), module.GetData().GetTrackPoints());
    EXPECT_EQ(copy.GetCalculationType(), ERouteCalculationType::OverTrack);
}

TEST_F(RoutePreferencesTest, TrimTrackDropsThePassedPartOrChangesNothing)
{
    const uint32 carSpeed = 50;
    struct Case
    {
        const char* name;
        Vec2<int32> position;
        double heading;
        uint32 speed;
        bool trimmed;
        uint64 pointsLeft;
        std::vector<uint32> controls;
    };
    const Case cases[] = {
        {"beside point 10",
         {10 * KMetre, 10 * KStep + 50 * KMetre},
         0.0,
         carSpeed,
         true,
         20,
         {0, 10}},
        {"slow, before the second cut",
         {10 * KMetre, 3 * KStep + 50 * KMetre},
         10.0,
         0,
         true,
         27,
         {0, 2, 17}},
        {"slow, beside point 10",
         {10 * KMetre, 10 * KStep + 50 * KMetre},
         0.0,
         0,
         false,
         30,
         {0, 5, 20}},
        {"far from the track", {1000 * KMetre, 10 * KStep}, 0.0, carSpeed, false, 30, {0, 5, 20}},
        {"heading against the track",
         {10 * KMetre, 10 * KStep + 50 * KMetre},
         180.0,
         carSpeed,
         false,
         30,
         {0, 5, 20}},
        {"on the first segment", {0, 50 * KMetre}, 0.0, carSpeed, false, 30, {0, 5, 20}},
        {"fast, beyond the second cut",
         {10 * KMetre, 25 * KStep + 50 * KMetre},
         0.0,
         carSpeed,
         true,
         5,
         {}}, // every control point passed
        // Slow: only the points before the second control point (5) are searched, however far
        // along the position lies, and the nearest of them is too far away.
        {"slow, beyond the second cut",
         {10 * KMetre, 25 * KStep + 50 * KMetre},
         0.0,
         0,
         false,
         30,
         {0, 5, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TrackParams params(50, 30, carSpeed);
        CRoutePreferencesModule module(&params);
        Track t = MakeTrack(30, {0, 5, 20});
        module.SetTrack(&t.points, &t.controls, &t.altitudes, false);
        const TTrackPoints* points = module.GetData().GetTrackPoints();
        const TTrackPoints before(*points);

        EXPECT_EQ(module.TrimTrack(c.position, c.heading, c.speed), c.trimmed);
        EXPECT_EQ(module.GetData().GetTrackTrimmed(), c.trimmed);
        ASSERT_EQ(points->size(), c.pointsLeft);
        const uint64 dropped = before.size() - c.pointsLeft;
        for (uint64 i = 0; i < points->size(); ++i)
            EXPECT_EQ((*points)[i], before[i + dropped]);
        ASSERT_EQ(module.GetData().GetTrackAltitudes()->size(), c.pointsLeft);
        EXPECT_EQ(module.GetData().GetTrackAltitudes()->front(), float(dropped));
        EXPECT_EQ(Controls(module.GetData()), c.controls);
    }
}

TEST_F(RoutePreferencesTest, TrimTrackWithoutParametersOrTrackRefuses)
{
    CRoutePreferencesModule noParams(nullptr);
    Track t = MakeTrack(30, {0, 5, 20});
    noParams.SetTrack(&t.points, &t.controls, &t.altitudes, false);
    EXPECT_FALSE(noParams.TrimTrack(Vec2<int32>(0, 10 * KStep), 0.0, 100));
    EXPECT_EQ(noParams.GetData().GetTrackPoints()->size(), 30u);

    const TrackParams params(50, 30, 50);
    CRoutePreferencesModule noTrack(&params);
    EXPECT_FALSE(noTrack.TrimTrack(Vec2<int32>(0, 0), 0.0, 100));
}

TEST_F(RoutePreferencesTest, RealignTrackFollowsTheTrimmedTrack)
{
    const TrackParams params(50, 30, 50);
    CRoutePreferencesModule module(&params);
    Track t = MakeTrack(30, {0, 5, 20});
    module.SetTrack(&t.points, &t.controls, &t.altitudes, false);
    TTrackLinkGroups& groups = *module.GetData().GetTrackLinkGroups();
    TTrackBreaks& breaks = *module.GetData().GetTrackBreaks();
    // Three groups (one per stretch as they were), break flags per control point.
    const uint64 keys[3][2] = {{40, 10}, {30, 20}, {5, 50}};
    const uint32 indices[3][2] = {{2, 4}, {6, 25}, {21, 29}};
    for (int g = 0; g < 3; ++g) {
        vector<TRouteFavLink> group;
        for (int i = 0; i < 2; ++i)
            group.push_back(TRouteFavLink{keys[g][i], 1, indices[g][i]});
        groups.push_back(group);
    }
    breaks.push_back(false);
    breaks.push_back(true);
    breaks.push_back(false);

    ASSERT_TRUE(module.TrimTrack(Vec2<int32>(10 * KMetre, 10 * KStep + 50 * KMetre), 0.0, 100));
    module.RealignTrack();
    // Control points 0, 10: two break flags (the first dropped), one group of the links whose
    // track point still exists (index below 20), sorted by key.
    ASSERT_EQ(breaks.size(), 2u);
    EXPECT_TRUE(breaks[0]);
    EXPECT_FALSE(breaks[1]);
    ASSERT_EQ(groups.size(), 1u);
    std::vector<uint64> merged;
    for (const TRouteFavLink& link : groups[0])
        merged.push_back(link.ullKey);
    EXPECT_EQ(merged, (std::vector<uint64>{10, 30, 40}));
}

} // namespace
