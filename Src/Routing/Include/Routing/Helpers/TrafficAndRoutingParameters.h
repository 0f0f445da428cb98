#pragma once

// CRoutingParams: the routing parameters loaded from "Data\Res\Traffic.proto". An instance only
// stands for the right to read the process-wide routing store and ties the store's life to its
// own: the last instance released frees the store. Instances are created, and the resource is
// loaded, on the main thread; the store is read-only afterwards, so readers on any thread (the
// route calculation included) need no lock. A reload must not overlap any reader.

#include "Routing/Dijkstra/DefRoutingParams.h"

#include "Platform/Strings/DString.h"

namespace zp {

struct TRoutingParamStore;
struct TNavigationParams;
struct TRidesharingParams;

class CRoutingParams : public IRoutingParameters
{
public:
    // One ride-sharing topic; its name is the key of the topics map.
    struct TTopic
    {
        StringA strValue2;
        StringA strValue3;
        uint32 uiValue4 = 0;
    };

    CRoutingParams() = default;
    // Empties the process-wide holder when it names this instance and frees the routing store.
    ~CRoutingParams() override;

    // The live process-wide instance, or a new one registered weakly after which the resource is
    // loaded (whatever the outcome). Empty only when memory runs out. Main thread.
    static shared_ptr<CRoutingParams> GetInstance();
    // Makes params the process-wide instance, then loads the resource. Main thread.
    static void SetInstance(const shared_ptr<CRoutingParams>& params);

    // Builds whichever store is missing and decodes the resource into it. True when the stores
    // already existed or the resource decoded completely; on failure one error line is logged
    // and the store keeps its construction values with the seeded members reset. Main thread.
    static bool LoadResource();
    // Frees the routing store; the next LoadResource builds it again. Main thread, with no
    // reader of the store running.
    static void DropStore();
    // Route calculations reading the stores, counted so that a reload can assert none is running.
    // Any thread.
    static void BeginCalculation();
    static void EndCalculation();
    static int32 GetRunningCalculations();
    // The folder the resource is looked up in (null or "" for the platform's resource lookup).
    // False when the copy cannot be made.
    static bool SetTrafficResourceFolder(const wchar16* folder);
    // The folder plus "Data/Res/Traffic.proto", or the platform lookup's full path ("" when the
    // resource cannot be found).
    static StringW GetTrafficResourcePath();

    uint32 GetPenaltyForEnteringRestrictedLinks(bool shortest, uint32 links) const override;
    uint32 GetNoThroughTrafficZonePenalty(bool shortest, bool entering) const override;
    uint32 GetFerryBoardingTime() const override;
    uint32 GetMaxCarSpeed() const override;
    float GetSearchLimitFactor() const override;
    const TCarParams& GetCarParams() const override;
    const TBikeParams& GetBikeParams() const override;
    const TEBikeParams& GetEBikeParams() const override;
    // The first loaded profile of that kind, else the built-in city profile.
    const TBikeProfileParams& GetBikeProfileParams(uint32 profile) const override;
    const TPedestrianParams& GetPedestrianParams() const override;
    const TPTParams& GetPTParams() const override;
    const TTrackParams& GetTrackParams() const override;
    const TAlternativeThresholds& GetAlternativeThresholds() const override;
    const TEnvironmentParams& GetEnvironmentParams() const override;

    // Non-virtual readers of the store; they use no member of the object. Without a store they
    // answer the construction values.
    static const vector<pair<uint32, uint32>>& GetLengthStepTable();
    static const TNavigationParams& GetNavigationParams();
    static const TRidesharingParams& GetRidesharingParams();
    // Null when no topic has exactly that name.
    static const TTopic* GetRidesharingTopic(const char* name);
    static uint32 GetRidesharingValue2();
    static uint32 GetRidesharingValue3();
    static uint32 GetValue1();                       // field 1
    static uint32 GetAlarmRange();                   // field 2
    static uint32 GetAlarmTimerPeriod();             // field 3
    static uint32 GetValue4();                       // field 4
    static bool GetValue5();                         // field 5
    static uint32 GetTtsAnnounceMinTrafficDelay();   // field 6
    static uint32 GetValue7();                       // field 7
    static uint32 GetValue8();                       // field 8
    static uint32 GetWaypointDropRadius();           // field 9
    static float GetWaypointDropDistanceThreshold(); // field 10
    static uint32 GetWaypointDropMinDistance();      // field 11
    static uint32 GetValue12();                      // field 12
    static uint32 GetValue13();                      // field 13
    static uint32 GetValue14();                      // field 14
    static uint32 GetValue15();                      // field 15
    static uint32 GetValue16();                      // field 16
    static uint32 GetValue17();                      // field 17
    static uint32 GetValue18();                      // field 18
    static uint32 GetValue19();                      // field 19
    static uint32 GetValue20();                      // field 20
    static uint32 GetValue21();                      // field 21
    static uint32 GetValue22();                      // field 22
    static uint32 GetValue23();                      // field 23
    static uint32 GetValue24();                      // field 24
    static uint32 GetValue25();                      // field 25
    static uint32 GetValue26();                      // field 26
    static uint32 GetValue27();                      // field 27
    static uint32 GetValue28();                      // field 28
    static uint32 GetValue29();                      // field 29
    static uint32 GetValue30();                      // field 30
    static uint32 GetValue31();                      // field 31
    static uint32 GetValue32();                      // field 32
    static uint32 GetValue33();                      // field 33
    static uint32 GetValue34();                      // field 34
    static uint32 GetValue35();                      // field 35
    static uint32 GetValue36();                      // field 36
    static uint32 GetValue37();                      // field 37
    static uint32 GetValue38();                      // field 38
    static uint32 GetValue39();                      // field 39
    static uint32 GetValue40();                      // field 40
    static uint32 GetValue41();                      // field 41
    static uint32 GetValue42();                      // field 42
    static uint32 GetValue43();                      // field 43
    static uint32 GetValue44();                      // field 44
    static uint32 GetValue45();                      // field 45
    static uint32 GetValue46();                      // field 46
    static uint32 GetValue47();                      // field 47
    static uint32 GetValue48();                      // field 48
    static uint32 GetValue49();                      // field 49
    static uint32 GetValue50();                      // field 50
    static uint32 GetValue51();                      // field 51
    static uint32 GetValue52();                      // field 52
    static uint32 GetValue53();                      // field 53
    static uint32 GetValue54();                      // field 54
    static uint32 GetValue55();                      // field 55
    static uint32 GetValue56();                      // field 56
    static uint32 GetValue57();                      // field 57
    static uint32 GetValue58();                      // field 58
    static uint32 GetValue59();                      // field 59
    static uint32 GetValue60();                      // field 60
    static uint32 GetValue61();                      // field 61
    static uint32 GetValue62();                      // field 62
    static uint32 GetValue63();                      // field 63
    static uint32 GetValue64();                      // field 64
    static uint32 GetValue65();                      // field 65

private:
    static const TRoutingParamStore& Store();
};

} // namespace zp
