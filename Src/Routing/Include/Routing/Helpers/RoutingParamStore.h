#pragma once

// TRoutingParamStore: the loaded routing parameters. Built with its construction values, seeded
// from the built-in set before each top-level group of the parameters resource, filled by the
// decoder, then completed (empty lists from the built-in set, criteria and length steps sorted,
// topics moved into their map). Written only while loading on the main thread; read-only
// afterwards, from any thread, until a reload replaces it.

#include "Routing/Dijkstra/DefRoutingParams.h"
#include "Routing/Helpers/TrafficAndRoutingParameters.h"

#include "Platform/STL/stl_map.h"
#include "Platform/Strings/DString.h"

#include <cstring>

namespace zp {

// 65 values of the navigation, alarms and announcements; members in resource order, the field
// number after each. Defaults are the construction values of the store.
struct TNavigationParams
{
    uint32 uiValue1 = 3000;                      // 1
    uint32 uiAlarmRange = 19;                    // 2
    uint32 uiAlarmTimerPeriod = 100;             // 3
    uint32 uiValue14 = 30000;                    // 14
    bool bValue5 = true;                         // 5
    uint32 uiValue4 = 100;                       // 4
    uint32 uiTtsAnnounceMinTrafficDelay = 250;   // 6
    uint32 uiValue7 = 10;                        // 7
    uint32 uiValue8 = 4000;                      // 8
    uint32 uiWaypointDropRadius = 9000;          // 9
    float fWaypointDropDistanceThreshold = 1.3f; // 10
    uint32 uiWaypointDropMinDistance = 200;      // 11
    uint32 uiValue12 = 5;                        // 12
    uint32 uiValue16 = 5;                        // 16
    uint32 uiValue13 = 10;                       // 13
    uint32 uiValue15 = 25;                       // 15
    uint32 uiValue17 = 10;                       // 17
    uint32 uiValue18 = 1000;                     // 18
    uint32 uiValue19 = 30;                       // 19
    uint32 uiValue20 = 6;                        // 20
    uint32 uiValue21 = 300;                      // 21
    uint32 uiValue22 = 80;                       // 22
    uint32 uiValue23 = 130;                      // 23
    uint32 uiValue24 = 700;                      // 24
    uint32 uiValue25 = 1000;                     // 25
    uint32 uiValue26 = 2000;                     // 26
    uint32 uiValue27 = 550;                      // 27
    uint32 uiValue28 = 900;                      // 28
    uint32 uiValue29 = 80;                       // 29
    uint32 uiValue30 = 100;                      // 30
    uint32 uiValue31 = 250;                      // 31
    uint32 uiValue32 = 40;                       // 32
    uint32 uiValue33 = 500;                      // 33
    uint32 uiValue34 = 20;                       // 34
    uint32 uiValue35 = 1000;                     // 35
    uint32 uiValue36 = 1050;                     // 36
    uint32 uiValue37 = 55;                       // 37
    uint32 uiValue38 = 12;                       // 38
    uint32 uiValue39 = 100;                      // 39
    uint32 uiValue40 = 25;                       // 40
    uint32 uiValue41 = 25;                       // 41
    uint32 uiValue42 = 200;                      // 42
    uint32 uiValue43 = 20;                       // 43
    uint32 uiValue44 = 10;                       // 44
    uint32 uiValue45 = 300;                      // 45
    uint32 uiValue46 = 150;                      // 46
    uint32 uiValue47 = 50;                       // 47
    uint32 uiValue48 = 50;                       // 48
    uint32 uiValue49 = 1000;                     // 49
    uint32 uiValue50 = 350;                      // 50
    uint32 uiValue51 = 500;                      // 51
    uint32 uiValue52 = 250;                      // 52
    uint32 uiValue53 = 125;                      // 53
    uint32 uiValue54 = 15;                       // 54
    uint32 uiValue55 = 30;                       // 55
    uint32 uiValue56 = 60;                       // 56
    uint32 uiValue57 = 5;                        // 57
    uint32 uiValue58 = 2;                        // 58
    uint32 uiValue59 = 2;                        // 59
    uint32 uiValue60 = 20;                       // 60
    uint32 uiValue61 = 15;                       // 61
    uint32 uiValue62 = 200;                      // 62
    uint32 uiValue63 = 5000;                     // 63
    uint32 uiValue64 = 100;                      // 64
    uint32 uiValue65 = 5;                        // 65
};

// Byte-wise order of narrow texts.
struct TTextLess
{
    bool operator()(const StringA& a, const StringA& b) const
    {
        return std::strcmp(a.GetPtr(), b.GetPtr()) < 0;
    }
};

struct TRidesharingParams
{
    map<StringA, CRoutingParams::TTopic, TTextLess> topics;
    uint32 uiValue2 = 0;
    uint32 uiValue3 = 0;
};

struct TRoutingParamStore : public zpAlloc
{
    using TBikeProfilePair = CDefRoutingParams::TBikeProfilePair;
    using TTopicPair = pair<StringA, CRoutingParams::TTopic>;
    using TLengthStep = pair<uint32, uint32>; // (route length limit m, section length m)
    static constexpr float KUnsetStreetClassFactor = -1.0f;

    // Takes a reference to the built-in set (which may be empty when memory ran out: seeding and
    // completion then leave the members as they are).
    explicit TRoutingParamStore(shared_ptr<CDefRoutingParams> defaults);

    // Before every top-level group and after a failed decode: the members the resource may leave
    // out are copied from the built-in set; every waypoint distance limit becomes (4294967295, 0).
    void Seed();
    // A bike-profile entry before its fields: no carried value, every street class factor unset.
    static void BeginProfile(TBikeProfilePair& profile);
    // End of a top-level group: empty lists and queues from the built-in set, at least one bike
    // profile, criteria and length steps sorted, the collected topics into the map (first name
    // wins). False only when the topics map ran out of memory.
    bool Complete(const vector<TTopicPair>& topics);

    // Restricted-link penalties (fields 1 to 6): links 4, 2, 1; shortest, then otherwise.
    uint32 uiRestrictedLinks4Shortest = 50000;
    uint32 uiRestrictedLinks4 = 1800;
    uint32 uiRestrictedLinks2Shortest = 30000;
    uint32 uiRestrictedLinks2 = 1600;
    uint32 uiRestrictedLinks1Shortest = 25000;
    uint32 uiRestrictedLinks1 = 1200;
    // No-through-traffic penalties (fields 7, 8, 10, 11).
    uint32 uiEnteringZoneShortest = 700;
    uint32 uiEnteringZone = 40;
    uint32 uiLeavingZoneShortest = 300;
    uint32 uiLeavingZone = 20;
    uint32 uiFerryBoardingTime = 300; // s, field 9
    uint32 uiMaxCarSpeed = 120;       // km/h, field 21
    float fSearchLimitFactor = 2.0f;  // field 22

    IRoutingParameters::TBikeParams bike;
    IRoutingParameters::TEBikeParams eBike;
    float
        arrStreetClassFactorDefaults[IRoutingParameters::TBikeProfileParams::KStreetClassFactors] =
            {};
    vector<TBikeProfilePair> profiles; // resource order
    IRoutingParameters::TCarParams car;
    IRoutingParameters::TPedestrianParams pedestrian;
    IRoutingParameters::TPTParams pt;
    IRoutingParameters::TTrackParams track;
    IRoutingParameters::TAlternativeThresholds altThresholds;
    TNavigationParams navigation;
    TRidesharingParams ridesharing;
    IRoutingParameters::TEnvironmentParams environment;
    vector<TLengthStep> lengthSteps; // ascending by limit after completion
    shared_ptr<CDefRoutingParams> defaults;
};

} // namespace zp
