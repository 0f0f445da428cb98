// Bicycle and electric-bicycle evaluators.

#include "Routing/Dijkstra/RoutingLinkEval_Bike.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace zp {

using namespace DBReader;

const CBikeRoutingLinkEval::TBikeStreet CBikeRoutingLinkEval::_BikeStreets[30] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, // 0-4
    {1, 0}, {1, 0}, {1, 0},                 // 5-7
    {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, // 8-12
    {1, 0},                                 // 13
    {2, 1},                                 // 14
    {3, 0},                                 // 15
    {4, 1}, {4, 1},                         // 16, 17
    {0, 0},                                 // 18
    {2, 1},                                 // 19
    {4, 1},                                 // 20
    {3, 1},                                 // 21
    {2, 1},                                 // 22
    {3, 1},                                 // 23
    {3, 0},                                 // 24
    {4, 0}, {4, 0},                         // 25, 26
    {4, 1},                                 // 27
    {3, 0},                                 // 28
    {4, 0},                                 // 29
};

// ---- CBikeRoutingLinkEval ----

bool CBikeRoutingLinkEval::Init(const IRouteWaypoint*, const IRouteWaypoint*,
                                const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
                                ITrafficHelper*, IUserRoadblocks* roadblocks,
                                CRoutingCDMEval* cdm, bool)
{
    m_pParams = prefs.GetRoutingParams();
    if (!m_pParams)
        return false;
    m_uiNoAccessMask = kLRF_BICYCLE_NO;
    m_uiAvoidMask = AvoidMaskOf(prefs);
    m_uiNoThroughMask = kLRF_NONE_OF_LINKS;
    m_uiDestinationOnlyMask = kLRF_NONE_OF_LINKS;
    m_pWalking = &m_pParams->GetPedestrianParams();
    m_pBike = &m_pParams->GetBikeParams();
    m_pProfile = &m_pParams->GetBikeProfileParams(static_cast<uint32>(prefs.GetBikeProfile()));
    if (m_arrSpeedTable.empty())
        for (float c : m_pProfile->arrSpeedClassFactors)
            m_arrSpeedTable.push_back(static_cast<float>(m_pProfile->uiSpeed) * c);
    if (m_arrSlopeFactors.empty()) {
        const float h = prefs.GetHillAvoidanceFactor();
        const vector<float>& raw = m_pBike->arrGradeSpeedFactors;
        const vector<float>& hill = m_pBike->arrGradeHillWeights;
        for (size_t i = 0; i < raw.size(); ++i) {
            const float weight = i < hill.size() ? hill[i] : 0.0f;
            m_arrSlopeFactors.push_back(raw[i] / ((h * weight + 1.0f) * 3.6f));
        }
        BuildInterpolation(m_pBike->arrGrades, raw);
    }
    m_pRoadblocks = roadblocks;
    m_pCDM = cdm;
    m_nElevationSpacing = ElevationSpacingOf(tools);
    m_dMaxSpeed = m_pBike->uiMaxSpeed / 3.6;
    return true;
}

float CBikeRoutingLinkEval::ClassSpeed(const TRutInfo& link) const
{
    const int32 cls = link.GetSpeedClass();
    float s = cls >= 0 && static_cast<size_t>(cls) < m_arrSpeedTable.size()
                  ? m_arrSpeedTable[static_cast<size_t>(cls)]
                  : static_cast<float>(m_pProfile ? m_pProfile->uiSpeed : 0);
    if (s == 0.0f)
        s = WalkingSpeed();
    return s;
}

float CBikeRoutingLinkEval::GetLinkCostSpeedF(const TRutInfo& link, bool forward)
{
    const uint32 flags = link.GetFlags();
    if (flags & m_uiNoAccessMask)
        return WalkingSpeed();
    if (flags & kLRF_FERRY)
        return link.GetSpeed(forward);
    if (!m_pBike || !m_pProfile)
        return WalkingSpeed();
    const uint8 drawType = link.GetDrawType();
    if (drawType == 22 || (flags & kLRF_BIKE_WALK))
        return WalkingSpeed() * m_pBike->fWalkFactorType22;
    const float s = ClassSpeed(link);
    if (drawType == 20)
        return s;
    if ((flags & kLRF_BICYCLE_RECOMMENDED) && (flags & kLRF_AUTOMOBILES_NO))
        return s;
    int32 k = 0;
    bool footwayLike = false;
    if (link.GetSpeed(true) > m_pBike->uiMaxBikeStreetSpeed) {
        k = 0;
        footwayLike = drawType < 30 && _BikeStreets[drawType].ucFootwayLike;
    } else if (drawType < 30) {
        k = _BikeStreets[drawType].nClass;
        footwayLike = _BikeStreets[drawType].ucFootwayLike != 0;
    } else {
        // Counts as class 0, not footway-like.
        System::Assert(false, "infRutFrom.uiDrawType < ZP_COUNTOF(_BikeStreets)",
                       "CBikeRoutingLinkEval::GetLinkCostSpeedF", __FILE__, __LINE__);
    }
    const float* street = m_pProfile->arrStreetClassFactors;
    if (flags & kLRF_BICYCLE_RECOMMENDED)
        return s * (k == 0 ? street[0] : street[1]);
    if (k == 2)
        return WalkingSpeed() * m_pBike->fWalkFactorStreetClass2;
    if (footwayLike && (flags & kLRF_PEDESTRIAN_RECOMMENDED))
        return s * m_pBike->fRecommendedFootwayFactor;
    switch (k) {
    case 0:
        return s * street[2];
    case 1:
        return s * street[3];
    case 3:
        return s * street[4];
    default:
        return s * m_pBike->fOtherStreetClassFactor;
    }
}

int32 CBikeRoutingLinkEval::GetLinkCostSpeedI(const TRutInfo&, bool)
{
    return UnusedSpeed("CBikeRoutingLinkEval::GetLinkCostSpeedI");
}

uint32 CBikeRoutingLinkEval::GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                                         ICostListener& listener)
{
    uint32 cost = 0;
    if (IsClosed(link, forward, kTransportBicycle, false, listener, cost))
        return cost;
    const float v = GetLinkCostSpeedF(link, forward);
    RecordSpeed(searchIndex, DoubleToUInt32(v));
    if (link.GetElevationCount() > 0 && m_pBike)
        return SlopeCost(link, forward, v, m_pBike->arrGrades, true);
    return RoutingCost::TimeCostF(link.GetLength(), v);
}

float CBikeRoutingLinkEval::GetLinkBaseSpeed(const TRutInfo& link, bool forward)
{
    const float v = GetLinkCostSpeedF(link, forward);
    if (link.GetElevationCount() > 0 && m_pBike)
        return SlopeAveragedSpeed(link, forward, v, m_pBike->arrGrades,
                                  m_pBike->arrGradeSpeedFactors);
    return v;
}

uint32 CBikeRoutingLinkEval::GetWaypointLinkTransitionCost(bool searchDirection,
                                                           const TWaypointLink&,
                                                           bool previousIsFerry,
                                                           bool linkIsFerry) const
{
    return GetFerryBoardingCost(searchDirection, previousIsFerry, linkIsFerry);
}

uint32 CBikeRoutingLinkEval::GetNoThroughTrafficPenalty(bool entering)
{
    return m_pParams ? RoutingCost::Seconds16(m_pParams->GetNoThroughTrafficZonePenalty(false, entering))
                     : 0;
}

uint32 CBikeRoutingLinkEval::GetDistanceCost(uint32 metres) const
{
    if (!(m_dMaxSpeed > 0.0))
        return 0;
    return RoutingCost::Round(metres * 16.0 / m_dMaxSpeed);
}

// ---- CElectricBikeRoutingLinkEval ----

namespace {

float ProfileFloat(const TEBikeProfile& profile, uint32 index)
{
    float out = 0.0f;
    std::memcpy(&out, &profile.arrValues[index], sizeof(out));
    return std::isfinite(out) ? out : 0.0f;
}

float TemperatureOf(const IRouteWaypoint* waypoint)
{
    if (!waypoint)
        return 20.0f;
    const float t = waypoint->GetFloatValue();
    return t >= FLT_MAX || !std::isfinite(t) ? 20.0f : t;
}

} // namespace

bool CElectricBikeRoutingLinkEval::BuildModel(const IRouteWaypoint* start,
                                              const IRouteWaypoint* destination,
                                              const IRoutePreferencesData& prefs)
{
    const IRoutingParameters::TEBikeParams& ebike = m_pParams->GetEBikeParams();
    const IRoutingParameters::TEnvironmentParams& env = m_pParams->GetEnvironmentParams();
    const TEBikeProfile& request = prefs.GetEBikeProfile();
    const int32 kind = static_cast<int32>(request.arrValues[0]);
    const float bikeMass = ProfileFloat(request, 1), riderMass = ProfileFloat(request, 2);
    const float constantPower = ProfileFloat(request, 3);
    const float efficiency = ebike.fEfficiency2 * ebike.fEfficiency1;
    if (!(efficiency > 0.0f))
        return false;
    shared_ptr<TEBikeEnergyModel> model = make_shared<TEBikeEnergyModel>();
    if (!model)
        return false;
    model->fDragArea = m_pBike->fDragCoefficient * env.fFrontalArea;
    model->fWeight = ((bikeMass != 0.0f ? bikeMass : m_pProfile->fBikeWeight) +
                      (riderMass != 0.0f ? riderMass : m_pBike->fBikerWeight)) *
                     env.fGravity;
    for (float c : m_pProfile->arrRollingResistance)
        model->arrRollingForces.push_back(c * model->fWeight);
    model->fConstantPower = constantPower != 0.0f ? constantPower : ebike.fAuxPower;
    const float s = kind == 1 ? ebike.fModeReduction : 0.0f;
    model->fEnergyFactor = (1.0f - s) / efficiency;
    model->fSeaLevelPressure = env.fSeaLevelPressure;
    model->arrTemperatures[0] = TemperatureOf(destination);
    model->arrTemperatures[1] = TemperatureOf(start);
    for (int i = 0; i < 2; ++i)
        model->arrGasTerms[i] = 2.0f * env.fGasConstant * (model->arrTemperatures[i] + 273.15f);
    m_pModel = model;
    return true;
}

bool CElectricBikeRoutingLinkEval::Init(const IRouteWaypoint* start,
                                        const IRouteWaypoint* destination,
                                        const IRoutePreferencesData& prefs,
                                        DBTools::CDBTools* tools, ITrafficHelper* traffic,
                                        IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
                                        bool allowClosedLinks)
{
    if (!CBikeRoutingLinkEval::Init(start, destination, prefs, tools, traffic, roadblocks, cdm,
                                    allowClosedLinks))
        return false;
    m_pModel.reset();
    if (!BuildModel(start, destination, prefs))
        return false;
    m_LastLink = TLastLink();
    m_ucLastDirection = 1;
    m_fModelSpeed = static_cast<float>(m_dMaxSpeed);
    return true;
}

float CElectricBikeRoutingLinkEval::GetLinkCostSpeedF(const TRutInfo& link, bool forward)
{
    const uint32 flags = link.GetFlags();
    if (flags & m_uiNoAccessMask)
        return WalkingSpeed();
    if (flags & kLRF_FERRY)
        return link.GetSpeed(forward);
    if (link.GetDrawType() == 22)
        return m_pBike ? WalkingSpeed() * m_pBike->fWalkFactorType22 : WalkingSpeed();
    return ClassSpeed(link);
}

float CElectricBikeRoutingLinkEval::GetLinkBaseSpeed(const TRutInfo& link, bool forward)
{
    return GetLinkCostSpeedF(link, forward);
}

double CElectricBikeRoutingLinkEval::Energy(uint8 drawType, int32 speedClass,
                                            uint32 lengthMetres, const float* elevations,
                                            uint32 sampleCount, bool forward, float speedKmh,
                                            uint32 searchIndex)
{
    TEBikeEnergyModel& m = *m_pModel;
    if (drawType == 25 || drawType == 26)
        return 0.0;
    const double u = speedKmh / 3.6;
    const double hours = lengthMetres / (static_cast<double>(speedKmh) * 1000.0);
    double rise = 0.0;
    if (elevations && sampleCount > 0)
        rise = forward ? elevations[sampleCount - 1] - elevations[0]
                       : elevations[0] - elevations[sampleCount - 1];
    double force = lengthMetres ? rise * m.fWeight / lengthMetres : 0.0;
    if (!m.arrRollingForces.empty())
        force += m.arrRollingForces[speedClass >= 0 &&
                                            static_cast<size_t>(speedClass) < m.arrRollingForces.size()
                                        ? static_cast<size_t>(speedClass)
                                        : 0];
    const uint32 i = searchIndex ? 1 : 0;
    double pressure = m.fSeaLevelPressure;
    if (elevations && sampleCount > 0) {
        const float h0 = elevations[0];
        if (std::fabs(h0 - m.fCachedAltitude) > 100.0f) {
            if (h0 < 1500.0f)
                m.fCachedPressure = m.fSeaLevelPressure - 11.3f * h0;
            else
                m.fCachedPressure = static_cast<float>(
                    m.fSeaLevelPressure *
                    std::pow(1.0 - 0.0065 * h0 / (m.arrTemperatures[i] + 273.15), 5.255));
            m.fCachedAltitude = h0;
        }
        pressure = m.fCachedPressure;
    }
    const double drag = m.arrGasTerms[i] != 0.0f ? pressure / m.arrGasTerms[i] * m.fDragArea * u * u
                                                 : 0.0;
    const double power = (force + drag) * m.fEnergyFactor * u;
    return ((power > 0.0 ? power : 0.0) + m.fConstantPower) * hours;
}

uint32 CElectricBikeRoutingLinkEval::GetLinkCost(const TRutInfo& link, bool forward,
                                                 uint32 searchIndex, ICostListener& listener)
{
    const float v = GetLinkCostSpeedF(link, forward);
    m_LastLink.bValid = true;
    m_LastLink.ucDrawType = link.GetDrawType();
    m_LastLink.nSpeedClass = link.GetSpeedClass();
    m_LastLink.fSpeed = v;
    m_ucLastDirection = forward ? 1 : 0;
    m_ucLastSearchIndex = searchIndex ? 1 : 0;
    uint32 cost = 0;
    if (IsClosed(link, forward, kTransportBicycle, false, listener, cost))
        return cost;
    RecordSpeed(searchIndex, DoubleToUInt32(v));
    if (!(v > 0.0f) || !m_pModel)
        return kImpassableCost;
    const double wh = Energy(link.GetDrawType(), link.GetSpeedClass(), link.GetLength(),
                             link.GetElevations(), link.GetElevationCount(), forward, v,
                             searchIndex);
    return RoutingCost::Round(wh * 500.0);
}

uint32 CElectricBikeRoutingLinkEval::GetNoThroughTrafficPenalty(bool entering)
{
    if (!m_LastLink.bValid || !m_pModel || !m_pParams)
        return 0;
    if (!(m_LastLink.fSpeed > 0.0f))
        return kImpassableCost;
    const uint32 length = m_pParams->GetNoThroughTrafficZonePenalty(true, entering);
    const double wh = Energy(m_LastLink.ucDrawType, m_LastLink.nSpeedClass, length, nullptr, 0,
                             m_ucLastDirection != 0, m_LastLink.fSpeed, m_ucLastSearchIndex);
    return RoutingCost::Round(wh * 500.0);
}

uint32 CElectricBikeRoutingLinkEval::GetCostQuantum() const
{
    if (!m_pModel || m_pModel->arrRollingForces.empty())
        return 0;
    return RoutingCost::Round(static_cast<double>(m_pModel->arrRollingForces[0]) *
                              m_pModel->fEnergyFactor * 2000.0 / 3600.0 * 500.0);
}

uint32 CElectricBikeRoutingLinkEval::GetDistanceCost(uint32 metres) const
{
    if (!m_pModel || m_pModel->arrRollingForces.empty())
        return 0;
    return RoutingCost::Round(static_cast<double>(m_pModel->arrRollingForces[0]) *
                              m_pModel->fEnergyFactor * metres / 3600.0 * 500.0);
}

uint32 CElectricBikeRoutingLinkEval::ConvertCost(uint32 value, bool toCost) const
{
    if (toCost)
        return value > 0xFFFFFFFFu / 500u ? 0xFFFFFFFFu : value * 500u;
    return value / 500u;
}

} // namespace zp
