// The traffic parameters: instance holder, the country and provider tests, values and colours.

#include "Routing/Helpers/TrafficParams.h"

#include "ParamsStores.h"
#include "Routing/Helpers/TrafficAndRoutingParameters.h"

#include "Platform/Graphics/Offscreen.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

using ParamsStores::s_traffic;

// Main thread only.
weak_ptr<CTrafficParams> s_instance;

const TTrafficParamStore& Store()
{
    // Without a loaded store the readers answer the construction values.
    static const TTrafficParamStore s_empty;
    return s_traffic ? *s_traffic : s_empty;
}

// Binary search (lower bound) of each byte of the zero-terminated countries in sorted[0, n).
bool AnyCountry(const uint8* sorted, uint64 n, const uint8* countries)
{
    if (!countries)
        return false;
    for (const uint8* c = countries; *c; ++c) {
        uint64 lo = 0, hi = n;
        while (lo < hi) {
            const uint64 mid = lo + (hi - lo) / 2;
            if (sorted[mid] < *c)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < n && sorted[lo] == *c)
            return true;
    }
    return false;
}

} // namespace

CTrafficParams::~CTrafficParams()
{
    if (s_instance._object() == this)
        s_instance.reset();
    DropStore();
}

shared_ptr<CTrafficParams> CTrafficParams::LockInstance()
{
    return s_instance.Lock();
}

void CTrafficParams::SetInstance(const shared_ptr<CTrafficParams>& params)
{
    s_instance = params;
    CRoutingParams::LoadResource();
}

bool CTrafficParams::Reload()
{
    ZP_ASSERT(CRoutingParams::GetRunningCalculations() == 0, "CTrafficParams::Reload");
    DropStore();
    CRoutingParams::DropStore();
    return CRoutingParams::LoadResource();
}

void CTrafficParams::DropStore()
{
    delete s_traffic;
    s_traffic = nullptr;
}

bool CTrafficParams::IsProbeDataAllowed(const uint8* countries, uint8 provider)
{
    const TTrafficParamStore& s = Store();
    bool listed = false;
    for (uint32 i = 0; i < s.nProviders && !listed; ++i)
        listed = s.arrProviders[i] == provider;
    if (!listed)
        return false;
    if (!s.bProbeCountryFilter)
        return true;
    return AnyCountry(s.arrCoverageCountryIdx, s.nCoverageCountries, countries);
}

bool CTrafficParams::IsTrafficCovered(const uint8* countries)
{
    const TTrafficParamStore& s = Store();
    return AnyCountry(s.arrCoverageCountryIdx, s.nCoverageCountries, countries);
}

bool CTrafficParams::ContainsAnyCountry(const vector<uint8>& sorted, const uint8* countries)
{
    return AnyCountry(sorted.data(), sorted.size(), countries);
}

void CTrafficParams::GetCoverageCountries(vector<uint8>& out)
{
    const TTrafficParamStore& s = Store();
    if (s.nCoverageCountries == 0 && out.empty())
        return;
    out.clear();
    if (!out.assign(s.arrCoverageCountryIdx, s.arrCoverageCountryIdx + s.nCoverageCountries))
        out.clear(); // the failure flag stays set for the caller
}

const char* CTrafficParams::GetProbeStoreName()
{
    return Store().strProbeStoreName.GetPtr();
}
uint32 CTrafficParams::GetProbeStoreSetting()
{
    return Store().uiProbeStoreSetting;
}
bool CTrafficParams::GetProbeVehicleModeOnly()
{
    return Store().bProbeVehicleModeOnly;
}
bool CTrafficParams::GetProbeNeedsTraffic()
{
    return Store().bProbeNeedsTraffic;
}
uint32 CTrafficParams::GetProbeMinInterval()
{
    return Store().uiProbeMinInterval;
}
uint32 CTrafficParams::GetProbeStoreRenewal()
{
    return Store().uiProbeStoreRenewal;
}
const CTrafficParams::TAvoidTrafficProfile& CTrafficParams::GetAvoidTrafficProfile()
{
    return Store().AvoidTrafficProfile;
}
uint32 CTrafficParams::GetTrafficRefreshPeriod()
{
    return Store().uiTrafficRefreshPeriod;
}
uint32 CTrafficParams::GetRouteTrafficPeriod()
{
    return Store().uiRouteTrafficPeriod;
}
uint32 CTrafficParams::GetTrafficAreaRadius()
{
    return Store().uiTrafficAreaRadius;
}
uint32 CTrafficParams::GetTrafficAreaRadiusLong()
{
    return Store().uiTrafficAreaRadiusLong;
}
uint32 CTrafficParams::GetTrafficAreaMinRadius()
{
    return Store().uiTrafficAreaMinRadius;
}
float CTrafficParams::GetTrafficInnerRatio()
{
    return Store().fTrafficInnerRatio;
}
float CTrafficParams::GetTrafficAreaLengthFactor()
{
    return Store().fTrafficAreaLengthFactor;
}
uint32 CTrafficParams::GetTrafficValue12()
{
    return Store().uiTrafficValue12;
}
uint32 CTrafficParams::GetMinEventDelay()
{
    return Store().uiMinEventDelay;
}
uint32 CTrafficParams::GetBetterRouteNoDelayGain()
{
    return Store().uiBetterRouteNoDelayGain;
}
uint32 CTrafficParams::GetRoadblockLinkDistance()
{
    return Store().uiRoadblockLinkDistance;
}

uint32 CTrafficParams::GetTrafficRouteValue(bool shortest, bool selector)
{
    const TTrafficParamStore& s = Store();
    if (selector)
        return shortest ? s.uiTrafficShortestA : s.uiTrafficFastestA;
    return shortest ? s.uiTrafficShortestB : s.uiTrafficFastestB;
}

uint32 CTrafficParams::GetTrafficColor(uint32 index, uint32 percent)
{
    const uint32* colors = Store().arrTrafficColors;
    if (index >= KClasses)
        return 0;
    if (index == 0 && percent != 0)
        return BlendColors(colors[0], colors[2], percent);
    return colors[index];
}

} // namespace zp
