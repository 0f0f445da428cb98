#pragma once

// CTrafficParams: the traffic parameters of the traffic service, probe-data collection, user
// roadblocks and traffic colouring, read from the process-wide traffic store that the load of
// "Data\Res\Traffic.proto" builds together with the routing store. No operation uses the
// instance: any instance answers the same. Instances, loads and reloads belong to the main
// thread; the store is read-only afterwards.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/LanguageCode.h"

namespace zp {

class CTrafficParams : public zpAlloc
{
public:
    static constexpr uint32 KClasses = 5;

    // Per traffic class 0 to 4 (callers keep the class in range).
    struct TAvoidTrafficProfile
    {
        uint32 uiValue1 = 0;
        // Congestion delay in s: (p1 - p2) x value / 100 when bValue4, else value when p1 is 100.
        uint32 arrValue2[KClasses] = {10, 10, 10, 10, 10};
        uint32 arrValue3[KClasses] = {100, 100, 100, 100, 100};
        bool bValue4 = false;
        uint32 arrValue5[KClasses] = {10000, 0, 0, 0, 0};
        uint32 arrValue6[KClasses] = {300, 0, 0, 0, 0};
        float arrValue7[KClasses] = {0.5f, 0, 0, 0, 0};
    };

    CTrafficParams() = default;
    // Empties the holder when it names this instance and frees the traffic store.
    virtual ~CTrafficParams();

    // The current instance with a raised strong count, or empty once it has expired.
    static shared_ptr<CTrafficParams> LockInstance();
    // Makes params the process-wide instance, then loads the resource (result ignored).
    static void SetInstance(const shared_ptr<CTrafficParams>& params);
    // Frees both stores and loads them again; references to records of the old stores die.
    static bool Reload();
    // Frees the traffic store (the next load builds it again).
    static void DropStore();

    // Probe data for this provider code at a position with these countries (a zero-terminated
    // string of map-database country indices).
    static bool IsProbeDataAllowed(const uint8* countries, uint8 provider);
    static bool IsTrafficCovered(const uint8* countries);
    // The same test against a caller's own list, sorted ascending.
    static bool ContainsAnyCountry(const vector<uint8>& sorted, const uint8* countries);
    static void GetCoverageCountries(vector<uint8>& out);

    static const char* GetProbeStoreName();
    static uint32 GetProbeStoreSetting();
    static bool GetProbeVehicleModeOnly();
    static bool GetProbeNeedsTraffic();
    static uint32 GetProbeMinInterval();
    static uint32 GetProbeStoreRenewal();
    static const TAvoidTrafficProfile& GetAvoidTrafficProfile();
    static uint32 GetTrafficRefreshPeriod();
    static uint32 GetRouteTrafficPeriod();
    static uint32 GetTrafficAreaRadius();
    static uint32 GetTrafficAreaRadiusLong();
    static uint32 GetTrafficAreaMinRadius();
    static float GetTrafficInnerRatio();
    static float GetTrafficAreaLengthFactor();
    static uint32 GetTrafficValue12();
    static uint32 GetMinEventDelay();
    static uint32 GetBetterRouteMinGain() { return 60; }
    static uint32 GetBetterRouteNoDelayGain();
    static uint32 GetRoadblockLinkDistance();
    static uint32 GetTrafficRouteValue(bool shortest, bool selector);
    // The traffic text of id in the language best matching language, loading the texts when the
    // language differs from the one held; "Unknown" when there is none. Valid until the next load
    // of texts or of the store. Main thread.
    static const wchar16* GetTrafficText(uint32 id, const TLanguageCode& language);
    // Forces the next GetTrafficText to load the texts again. Main thread.
    static void ResetTextLanguage();
    // Fills the text table from the translations section for the best-matching language.
    static bool TranslationsLoad(const TLanguageCode& language);
    // Colour of traffic class index (0 to 4; 0 blends toward class 2 by percent); 0 otherwise.
    static uint32 GetTrafficColor(uint32 index, uint32 percent);
};

// The traffic store, members in their documented order with their construction values.
struct TTrafficParamStore : public zpAlloc
{
    static constexpr uint32 KMaxCountries = 256;
    static constexpr uint32 KMaxProviders = 16;
    struct TFilePos
    {
        int64 iOffset = 0;
        uint32 uiLength = 0;
    };

    uint32 nCoverageCountries = 0;
    uint8 arrCoverageCountryIdx[KMaxCountries] = {};
    char arrCoverageCountryCodes[KMaxCountries][4] = {};
    bool bProbeCountryFilter = true;
    bool bProbeVehicleModeOnly = true;
    bool bProbeNeedsTraffic = true;
    uint32 uiProbeMinInterval = 10;
    uint32 uiProbeStoreSetting = 60;
    StringA strProbeStoreName;
    uint32 nProviders = 0;
    uint8 arrProviders[KMaxProviders] = {};
    uint32 uiTrafficRefreshPeriod = 240;
    uint32 uiRouteTrafficPeriod = 120;
    uint32 uiTrafficAreaRadius = 40000;
    uint32 uiTrafficAreaMinRadius = 15000;
    float fTrafficInnerRatio = 0.35f;
    float fTrafficAreaLengthFactor = 1.4f;
    uint32 uiTrafficAreaRadiusLong = 300000;
    uint32 uiTrafficValue12 = 30;
    uint32 uiTrafficValue13 = 300;
    uint32 uiBetterRouteNoDelayGain = 60;
    uint32 uiMinEventDelay = 30;
    uint32 uiRoadblockLinkDistance = 10;
    uint32 uiTrafficShortestA = 100000;
    uint32 uiTrafficFastestA = 36000;
    uint32 uiTrafficShortestB = 5000;
    uint32 uiTrafficFastestB = 300;
    uint32 uiProbeStoreRenewal = 3600;
    CTrafficParams::TAvoidTrafficProfile AvoidTrafficProfile;
    map<uint32, StringW> mapTexts;
    TLanguageCode langTexts; // the empty code: no texts loaded
    TFilePos posTranslations;
    uint32 arrTrafficColors[CTrafficParams::KClasses] = {0xFF0303E5, 0xFF2479F1, 0xFF00AAFF,
                                                         0xFF00AAFF, 0xFF808080};
};

} // namespace zp
