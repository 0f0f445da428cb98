#pragma once

// Link evaluator tests: hand-made link records, requests with chosen preferences, fakes of the
// cost listener, the user roadblocks and the traffic session, and routing parameters with small
// hand tables.

#include "PlatformFixture.h"

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Dijkstra/RoutingDjkAStar.h"
#include "Routing/Dijkstra/RoutingLinkEvalWrappers.h"

#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace evaltest {

using namespace zp;
using namespace DBReader;

// A link of length metres, speeds both ways, route flags and draw type; no CDMs, no samples.
inline TRutInfo Link(uint32 length, uint8 fwd, uint8 bwd, uint32 flags = 0, uint8 drawType = 5)
{
    TRutInfo r;
    r.dwLinkOffset = r.dwOffset = 42;
    r.dwLinkTileId = 0x90000001u;
    r.dwLength = length;
    r.nbSpeedFwd = fwd;
    r.nbSpeedBwd = bwd;
    r.dwRouteFlags = flags;
    r.nbDrawType = drawType;
    r.nbRouteClass = 3;
    r.aEndNodes[0] = WgsPoint{1000, 2000};
    r.aEndNodes[1] = WgsPoint{4000, 2000};
    return r;
}

// Elevation samples on a link (the vector must outlive the record's use).
inline void SetSamples(TRutInfo& link, std::vector<float>& samples)
{
    link.pElevation = samples.data();
    link.unElvSampleCount = static_cast<uint16>(samples.size());
}

// Preferences with the path search's own choices settable.
class TestPrefs : public CRoutePreferencesData
{
public:
    explicit TestPrefs(const CRoutePreferencesData& data) : CRoutePreferencesData(data) {}
    bool GetEmergencyVehicle() const override { return emergency; }
    int32 GetEmergencyOptions() const override { return emergencyOptions; }
    int32 GetDistanceEstimateMode() const override { return estimateMode; }
    bool GetPedestrianUniformSpeed() const override { return uniform; }

    bool emergency = false;
    int32 emergencyOptions = 0;
    int32 estimateMode = 0;
    bool uniform = false;
};

struct Request
{
    int32 mode = kTransportCar;
    int32 routeType = kRouteTypeFastest;
    int32 traffic = 0;
    bool avoidMotorways = false, avoidTolls = false, avoidFerries = false, avoidUnpaved = false,
         avoidCarpool = false;
    int32 bikeProfile = 2;
    float hill = 0.0f;
    TEBikeProfile ebike;
    TTruckProfile truck;
    bool ignoreRestrictionsOverTrack = false;
};

inline TestPrefs MakePrefs(const IRoutingParameters* params, const Request& r)
{
    CRoutePreferencesModule m(params);
    m.SetTransportMode(r.mode);
    m.SetRouteType(r.routeType);
    m.SetTrafficMode(r.traffic);
    m.SetAvoidMotorways(r.avoidMotorways);
    m.SetAvoidTollRoads(r.avoidTolls);
    m.SetAvoidFerries(r.avoidFerries);
    m.SetAvoidUnpavedRoads(r.avoidUnpaved);
    m.SetAvoidCarpoolLanes(r.avoidCarpool);
    m.SetBikeProfile(r.bikeProfile, r.ebike, r.hill);
    m.SetTruckProfile(r.truck);
    m.SetIgnoreRestrictionsOverTrack(r.ignoreRestrictionsOverTrack);
    return TestPrefs(m.GetData());
}

inline void SetLorryMaxSpeed(TTruckProfile& profile, double metresPerSecond)
{
    std::memcpy(reinterpret_cast<uint8*>(&profile) + 8, &metresPerSecond, sizeof(double));
}

inline void SetEBike(TEBikeProfile& e, int32 kind, float bikeMass, float riderMass, float power)
{
    e.arrValues[0] = static_cast<uint32>(kind);
    std::memcpy(&e.arrValues[1], &bikeMass, 4);
    std::memcpy(&e.arrValues[2], &riderMass, 4);
    std::memcpy(&e.arrValues[3], &power, 4);
}

struct FakeListener : ICostListener
{
    bool IsFirstBlocked() override { return first; }
    void OnBlockedLink() override { ++blocked; }
    bool first = true;
    int blocked = 0;
};

struct FakeRoadblocks : IUserRoadblocks
{
    bool IsLinkBlocked(uint32 index, uint32 tile, bool forward, int32 mode) override
    {
        lastMode = mode;
        ++asked;
        return closed.count(std::make_pair(index, tile)) && (forward || !forwardOnly);
    }
    uint32 GetBlockedLinkPenalty(bool distance, bool first) override
    {
        lastDistance = distance;
        return first ? firstPenalty : laterPenalty;
    }
    std::set<std::pair<uint32, uint32>> closed;
    bool forwardOnly = false;
    uint32 firstPenalty = 600, laterPenalty = 60;
    int32 lastMode = -1;
    int asked = 0;
    bool lastDistance = false;
};

struct FakeTraffic : ITrafficHelper
{
    int32 GetTrafficSpeed(uint32 index, uint32 tile, bool forward, uint32 roadClass,
                          uint32* mapSpeed, uint64 node) override
    {
        ++calls;
        lastIndex = index;
        lastTile = tile;
        lastForward = forward;
        lastClass = roadClass;
        lastNode = node;
        lastHadSpeed = mapSpeed != nullptr;
        if (mapSpeed && newMapSpeed)
            *mapSpeed = newMapSpeed;
        return speed;
    }
    uint32 GetCongestionDelay(uint32 from, uint32 to, uint32 roadClass) override
    {
        delayFrom = from;
        delayTo = to;
        delayClass = roadClass;
        return from > to ? from - to : 0;
    }
    int32 speed = -1;
    uint32 newMapSpeed = 0;
    int calls = 0;
    uint32 lastIndex = 0, lastTile = 0, lastClass = 99;
    bool lastForward = false, lastHadSpeed = false;
    uint64 lastNode = 0;
    uint32 delayFrom = 0, delayTo = 0, delayClass = 99;
};

// Default parameters with hand slope tables: grades -10, 0, 10 percent; bicycle raw factors 2,
// 1, 0.5 and hill weights 1, 0, 2; pedestrian raw factors 1.5, 1, 0.5.
class HandParams : public CDefRoutingParams
{
public:
    HandParams()
    {
        m_handBike = CDefRoutingParams::GetBikeParams();
        m_handBike.arrGrades.clear();
        m_handBike.arrGradeSpeedFactors.clear();
        m_handBike.arrGradeHillWeights.clear();
        for (float v : {-10.0f, 0.0f, 10.0f})
            m_handBike.arrGrades.push_back(v);
        for (float v : {2.0f, 1.0f, 0.5f})
            m_handBike.arrGradeSpeedFactors.push_back(v);
        for (float v : {1.0f, 0.0f, 2.0f})
            m_handBike.arrGradeHillWeights.push_back(v);
        m_handWalk = CDefRoutingParams::GetPedestrianParams();
        m_handWalk.arrGrades = m_handBike.arrGrades;
        m_handWalk.arrGradeSpeedFactors.clear();
        for (float v : {1.5f, 1.0f, 0.5f})
            m_handWalk.arrGradeSpeedFactors.push_back(v);
    }
    const TBikeParams& GetBikeParams() const override { return m_handBike; }
    const TPedestrianParams& GetPedestrianParams() const override { return m_handWalk; }

    TBikeParams m_handBike;
    TPedestrianParams m_handWalk;
};

// round(L x 16 x 3.6 / v), the time cost by hand.
inline uint32 Time16(double length, double speed)
{
    const double c = length * 16.0 * 3.6 / speed;
    return static_cast<uint32>(c + 0.5);
}

} // namespace evaltest
