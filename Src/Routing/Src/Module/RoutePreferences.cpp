#include "Routing/Module/RoutePreferences.h"

#include "Routing/Helpers/TrafficAndRoutingParameters.h"
#include "Routing/Module/RouteStateVector.h"

namespace zp {

namespace {

// Moves the caller's vector into a new shared vector; null (or no memory) leaves the holder
// empty, which readers take as absent.
template <class V> shared_ptr<V> MoveToShared(V* source)
{
    if (!source)
        return shared_ptr<V>();
    shared_ptr<V> held = make_shared<V>();
    if (held)
        held->swap(*source);
    return held;
}

} // namespace

// --- CRoutePreferencesData ---

uint32 CRoutePreferencesData::GetModeParamsFor(int32 transportMode) const
{
    const IRoutingParameters* params = GetRoutingParams();
    if (!params)
        return 0;
    switch (transportMode) {
    case kTransportCar:
    case kTransportLorry:
        return params->GetCarParams().uiSpeed;
    case kTransportPedestrian:
    case kTransportPublic:
        return params->GetPedestrianParams().uiSpeed;
    case kTransportBicycle:
        return params->GetBikeProfileParams(uint32(GetBikeProfile())).uiSpeed;
    default:
        return 0;
    }
}

bool CRoutePreferencesData::IsHiking() const
{
    return m_bHikingFlag ||
           (GetTransportMode() == kTransportPedestrian && GetPedestrianProfile() == 1);
}

bool CRoutePreferencesData::IsElectricVehicle() const
{
    switch (GetTransportMode()) {
    case kTransportCar:
        return GetCarProfile().nEngineKind == kEngineKindElectric;
    case kTransportLorry:
        return GetTruckProfile().nEngineKind == kEngineKindElectric;
    default:
        return false;
    }
}

bool CRoutePreferencesData::IsBikeOrWalking() const
{
    const int32 mode = GetTransportMode();
    return mode == kTransportBicycle ||
           (mode == kTransportPedestrian && GetPedestrianProfile() == 0);
}

bool CRoutePreferencesData::IsNonMotorised() const
{
    const int32 mode = GetTransportMode();
    return mode == kTransportBicycle || mode == kTransportPedestrian;
}

// --- CRoutePreferencesModule ---

int32 CRoutePreferencesModule::TrafficModeFromAvoidance(int32 avoidance, int32 routeType)
{
    switch (avoidance) {
    case 1:
        return routeType == kRouteTypeFastest ? 3 : 4;
    case 2:
        return 4;
    default:
        return 0;
    }
}

void CRoutePreferencesModule::SetContext(int64 value, uint8 flag, uint32 number)
{
    m_data.m_nContextValue = value;
    m_data.m_ucContextFlag = flag;
    m_data.m_uiContextNumber = number;
}

void CRoutePreferencesModule::SetTerrainProfile(bool build, float sampleDistance)
{
    m_data.m_bBuildTerrainProfile = build;
    m_data.m_fTerrainSampleDistance = sampleDistance;
}

bool CRoutePreferencesModule::SetTrack(TTrackPoints* points, TTrackControlPoints* controlPoints,
                                       TTrackAltitudes* altitudes, bool trimmed)
{
    m_data.m_pTrackPoints = MoveToShared(points);
    m_data.m_pTrackControlPoints = MoveToShared(controlPoints);
    m_data.m_pTrackAltitudes = MoveToShared(altitudes);
    if (points) {
        m_data.m_eCalculationType = ERouteCalculationType::OverTrack;
        m_data.m_pTrackLinkGroups = make_shared<TTrackLinkGroups>();
        m_data.m_pTrackBreaks = make_shared<TTrackBreaks>();
    }
    m_data.m_bTrackTrimmed = trimmed;
    return trimmed;
}

void CRoutePreferencesModule::SetBikeProfile(int32 profile, const TEBikeProfile& eBike,
                                             float hillFactor)
{
    m_data.m_nBikeProfile = profile;
    m_data.m_eBikeProfile = eBike;
    m_data.m_fHillAvoidanceFactor = hillFactor;
}

void CRoutePreferencesModule::SetRouteRanges(TRouteRanges* ranges, int32 quality)
{
    m_data.m_pRouteRanges = MoveToShared(ranges);
    m_data.m_nRangeQuality = quality;
}

void CRoutePreferencesModule::SetRerouteValues(uint32 travelTime, uint32 trafficDelay,
                                               uint32 linkCount, uint32 length, uint32 checksum)
{
    m_data.m_arrRerouteValues[0] = travelTime;
    m_data.m_arrRerouteValues[1] = trafficDelay;
    m_data.m_arrRerouteValues[2] = linkCount;
    m_data.m_arrRerouteValues[3] = length;
    m_data.m_arrRerouteValues[4] = checksum;
}

void CRoutePreferencesModule::SetPreviousRoute(const shared_ptr<BinMem>& stream,
                                               TPreviousRouteLinks* links)
{
    m_data.m_pPreviousRouteStream = stream;
    m_data.m_pPreviousRouteLinks = MoveToShared(links);
}

void CRoutePreferencesModule::SetNavigationValues(int32 value1, int32 value2, int32 value3)
{
    m_data.m_arrNavigationValues[0] = value1;
    m_data.m_arrNavigationValues[1] = value2;
    m_data.m_arrNavigationValues[2] = value3;
}

void CRoutePreferencesModule::SetExtraStream(BinMem* stream)
{
    if (!stream || !stream->IsOpen()) {
        m_data.m_pExtraStream.reset();
        return;
    }
    m_data.m_pExtraStream = make_shared<BinMem>(*stream);
}

void CRoutePreferencesModule::SetOptionPair(bool flag, int32 value)
{
    m_data.m_bOptionPairFlag = flag;
    m_data.m_nOptionPairValue = value;
}

bool CRoutePreferencesModule::CopyToState(TRouteStateVector& state) const
{
    if (!state.m_pPreferences)
        return false;
    CRoutePreferencesData& copy = *state.m_pPreferences;
    copy = m_data;
    const TTrackPoints* track = m_data.GetTrackPoints();
    if (track && !track->empty())
        copy.m_nTrafficMode = 0;
    copy.m_bHikingFlag = m_data.IsHiking();
    if (!m_data.GetRoutingParams()) {
        copy.m_pRoutingParamsHolder = CRoutingParams::GetInstance();
        copy.m_pRoutingParams = copy.m_pRoutingParamsHolder.get();
    }
    return true;
}

} // namespace zp
