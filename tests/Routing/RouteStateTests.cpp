// The route state vector and its result objects: the factory, result codes, validity rules of
// the waypoint list, the route collection and the progress record, calculated routes with their
// link deque, and the electric-vehicle charging records.

#include "PlatformFixture.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Module/RouteModulesImpl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zp;

namespace {

using RouteStateTest = zptest::PlatformTest;

using DBTools::CDBTools;

// Map tools without a map: the bundle only holds and hands out the holder.
shared_ptr<CDBTools> FakeMapTools()
{
    return CDBTools::Create(4, shared_ptr<DBReader::CDBReader>());
}

TEST_F(RouteStateTest, FactoryNeedsMapToolsAndGivesCompleteBundles)
{
    EXPECT_FALSE(TRouteStateVector::CreateRouteStateVector(shared_ptr<CDBTools>(), nullptr));

    const shared_ptr<CDBTools> tools = FakeMapTools();
    const shared_ptr<CDefRoutingParams> params = CDefRoutingParams::GetInstance();
    shared_ptr<TRouteStateVector> state =
        TRouteStateVector::CreateRouteStateVector(tools, params.get());
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->IsComplete());
    EXPECT_TRUE(state->HasMapTools());
    EXPECT_EQ(state->GetDBTools().get(), tools.get());
    EXPECT_EQ(tools.use_count(), 2); // ours and the bundle's
    EXPECT_EQ(state->m_pPreferences->GetRoutingParams(), params.get());
    EXPECT_EQ(state->m_pPreferences->GetWaypointCandidates(), 4u);
    EXPECT_TRUE(state->m_pWaypoints->GetWaypoints().empty());
    EXPECT_TRUE(state->m_pRouteCollection->GetRoutes().empty());
    EXPECT_EQ(state->m_pProgress->GetState(), 0);
    EXPECT_FALSE(state->m_pProgress->IsCancelled());
    EXPECT_EQ(state->m_pTrafficHelper, nullptr);
    EXPECT_EQ(state->m_pEVHelper, nullptr);
    EXPECT_EQ(state->m_pSearchObject, nullptr);
}

TEST_F(RouteStateTest, PartialBundlesAreRecognised)
{
    TRouteStateVector state;
    EXPECT_FALSE(state.IsComplete());
    state.m_pPreferences = make_shared<CRoutePreferencesData>();
    state.m_pWaypoints = make_shared<CRouteWaypointData>();
    state.m_pProgress = make_shared<CRouteProgressData>();
    EXPECT_FALSE(state.IsComplete()); // no route collection
    state.m_pRouteCollection = make_shared<CRouteCollectionData>();
    EXPECT_TRUE(state.IsComplete());
}

TEST_F(RouteStateTest, ResultCodeWithoutCollectionIs19AndIsNotStored)
{
    TRouteStateVector state;
    EXPECT_EQ(state.GetResultCode(), kRouteResultNoCollection);
    state.SetResultCode(kRouteResultOk);
    EXPECT_EQ(state.GetResultCode(), kRouteResultNoCollection);
    state.m_pRouteCollection = make_shared<CRouteCollectionData>();
    for (int32 code : {kRouteResultMatching, kRouteResultOk, kRouteResultRunning,
                       kRouteResultBuilding, kRouteResultCancelled}) {
        state.SetResultCode(code);
        EXPECT_EQ(state.GetResultCode(), code);
    }
}

TEST_F(RouteStateTest, CollectionValidityNeedsRoutesTimeAndSuccess)
{
    struct Case
    {
        int routes;
        int64 time;
        int32 code;
        bool valid;
    };
    const Case cases[] = {
        {1, 1, 0, true}, {0, 1, 0, false}, {1, 0, 0, false}, {2, 5, 15, false}, {3, 5, 0, true},
    };
    for (const Case& c : cases) {
        CRouteCollectionData collection;
        for (int i = 0; i < c.routes; ++i)
            collection.GetRoutes().push_back(make_shared<CBaseRoute>(uint8(0), 0u));
        collection.GetCompletionTime() = c.time;
        collection.SetResultCode(c.code);
        EXPECT_EQ(collection.IsValid(), c.valid) << c.routes << " " << c.time << " " << c.code;
    }
}

TEST_F(RouteStateTest, WaypointListIsValidOnlyAfterASuccessfulMatch)
{
    CRouteWaypointData data;
    EXPECT_FALSE(data.IsValid());
    data.GetWaypoints().push_back(make_shared<CRouteWaypoint>(0));
    EXPECT_FALSE(data.IsValid()); // a failed matching sets no time
    data.GetMatchTime() = 133000000000000000LL;
    EXPECT_TRUE(data.IsValid());
    data.GetWaypoints().clear();
    EXPECT_FALSE(data.IsValid());
}

TEST_F(RouteStateTest, ProgressRecordCancelsAndInvalidates)
{
    CRouteProgressData progress;
    EXPECT_TRUE(progress.IsValid());
    EXPECT_FALSE(progress.IsCancelled());
    EXPECT_FALSE(progress.GetStartPosition().IsValid());
    progress.Cancel();
    EXPECT_TRUE(progress.IsCancelled());
    progress.m_nState = CRouteProgressData::KInvalidState;
    EXPECT_FALSE(progress.IsValid());
}

TEST_F(RouteStateTest, RoutesKeepTheirOrderAndOneLinkDeque)
{
    CRouteCollectionData collection;
    for (uint32 i = 0; i < 3; ++i) {
        shared_ptr<CBaseRoute> route = make_shared<CBaseRoute>(uint8(i), 1000u + i);
        route->m_nUniqueLinkId = i;
        collection.GetRoutes().push_back(route);
    }
    for (uint32 i = 0; i < 3; ++i) {
        IBaseRoute& route = *collection.GetRoutes()[i];
        EXPECT_EQ(route.GetUniqueLinkId(), int64(i));
        EXPECT_EQ(static_cast<CBaseRoute&>(route).GetCreationValue(), 1000u + i);
    }

    CBaseRoute route(2, 0);
    EXPECT_FALSE(route.HasContent());
    TRCLinkDeque* links = route.GetRouteCalculationLinks();
    ASSERT_NE(links, nullptr);
    EXPECT_EQ(route.GetRouteCalculationLinks(), links);
    EXPECT_EQ(route.GetLinkDeque(), links);
    EXPECT_FALSE(route.HasContent()); // an empty deque falls back to the description
    links->push_back(new CRCLink);
    EXPECT_TRUE(route.HasContent());
    EXPECT_EQ(route.GetCreationFlag(), 2);
    EXPECT_EQ(route.GetUniqueLinkId(), 0);
    EXPECT_EQ(route.GetUniqueLinkDirection(), 0);
    route.SetAllowedCostDifference(40);
    EXPECT_EQ(route.GetAllowedCostDifference(), 40u);
    EXPECT_FALSE(route.GetPTRoute().HasPublicTransport());
    EXPECT_EQ(route.GetPTRoute().GetPTValue(), 0);
    EXPECT_TRUE(route.GetPTRoute().GetPTParts().empty());
}

// A route restored from storage has a description only; it has content when the description
// holds segments.
struct DescribedRoute : CRouteDescription
{
    bool HasSegments() const override { return true; }
};

TEST_F(RouteStateTest, SearchObjectIsReleasedWithTheBundleFirst)
{
    static std::vector<int> released;
    released.clear();
    int object = 5;
    {
        shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
        ASSERT_TRUE(state);
        state->m_pSearchObject = &object;
        state->m_pfnReleaseSearchObject = [](void* p) {
            released.push_back(*static_cast<int*>(p));
        };
    }
    EXPECT_EQ(released, std::vector<int>{5});
}

TEST_F(RouteStateTest, ChargingStopCarriesTheStationsIdentifierAndValue)
{
    IEVHelper::TStation station;
    station.identifier = 0x1122334455667788ull;
    station.nRouteLinkIndex = 17;
    station.nOffRouteDistance = 350;
    station.dTemperature = -4.5;
    station.nValue = 42;
    station.arrConnectors.push_back(IEVHelper::TConnector{1024, 7, 150.0f});

    // Collected by value: the station list keeps a copy with its connectors, twice when
    // delivered twice.
    vector<IEVHelper::TStation> list;
    list.push_back(station);
    list.push_back(station);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].arrConnectors.size(), 1u);
    EXPECT_NE(list[0].arrConnectors.data(), list[1].arrConnectors.data());

    IEVChargingStation* stop = new CEVChargingStation(list[1], 12.5, 80.0, 1260);
    EXPECT_EQ(stop->GetIdentifier(), 0x1122334455667788ull);
    EXPECT_EQ(stop->GetArrivalCharge(), 12.5);
    EXPECT_EQ(stop->GetDepartureCharge(), 80.0);
    EXPECT_EQ(stop->GetChargingTimeS(), 1260);
    EXPECT_EQ(stop->GetStationValue(), 42);

    CRCLink first;
    first.m_nLinkId = 3;
    CRCLink_EVChargingStations link(first);
    link.m_arrStations.push_back(stop); // owned and deleted by the link
    ASSERT_NE(link.GetChargingStations(), nullptr);
    EXPECT_EQ((*link.GetChargingStations())[0]->GetStationValue(), 42);
}

TEST_F(RouteStateTest, ChargingCurvesAndConnectorKinds)
{
    using namespace EVChargingModel;
    EXPECT_NEAR(kFirstSlopeAngle, 15.0 * 3.14159265358979 / 180.0, 1e-7);
    EXPECT_NEAR(kSecondSlopeAngle, 30.0 * 3.14159265358979 / 180.0, 1e-7);
    // One weight per interval between breakpoints; curves span 0 to 100 percent.
    static_assert(sizeof(kDCIntervalWeights) / sizeof(float) + 1 ==
                      sizeof(kDCChargeBreakpoints) / sizeof(float),
                  "DC weights");
    static_assert(sizeof(kACIntervalWeights) / sizeof(float) + 1 ==
                      sizeof(kACChargeBreakpoints) / sizeof(float),
                  "AC weights");
    EXPECT_EQ(kDCChargeBreakpoints[5], 100.0f);
    EXPECT_EQ(kACChargeBreakpoints[3], 100.0f);
    const std::pair<int32, bool> kinds[] = {{1, true}, {16, true}, {32, false}, {4096, false}};
    for (const auto& k : kinds)
        EXPECT_EQ(UsesACCurve(k.first), k.second) << k.first;
}

TEST_F(RouteStateTest, RestoredRouteCountsItsDescription)
{
    // HasContent asks the description when there are no links; an empty shell has no segments.
    CBaseRoute route(0, 0);
    EXPECT_FALSE(route.GetDescription().HasSegments());
    EXPECT_FALSE(route.HasContent());
    DescribedRoute described;
    EXPECT_TRUE(described.HasSegments());
}

} // namespace
