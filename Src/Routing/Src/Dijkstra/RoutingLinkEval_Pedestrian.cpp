// Pedestrian evaluator.

#include "Routing/Dijkstra/RoutingLinkEval_Pedestrian.h"

#include "Platform/Math/DoubleToInt.h"

namespace zp {

using namespace DBReader;

bool CPedestrianRoutingLinkEval::Init(const IRouteWaypoint*, const IRouteWaypoint*,
                                      const IRoutePreferencesData& prefs,
                                      DBTools::CDBTools* tools, ITrafficHelper*,
                                      IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm, bool)
{
    m_bUniformSpeed = prefs.GetPedestrianUniformSpeed();
    m_pParams = prefs.GetRoutingParams();
    if (!m_pParams)
        return false;
    m_uiNoAccessMask = kLRF_PEDESTRIAN_NO;
    m_uiAvoidMask = AvoidMaskOf(prefs);
    m_uiNoThroughMask = kLRF_NONE_OF_LINKS;
    m_uiDestinationOnlyMask = kLRF_NONE_OF_LINKS;
    m_pWalking = &m_pParams->GetPedestrianParams();
    if (m_arrInterpolation.empty()) {
        for (float r : m_pWalking->arrGradeSpeedFactors)
            m_arrSlopeFactors.push_back(r / 3.6f);
        BuildInterpolation(m_pWalking->arrGrades, m_pWalking->arrGradeSpeedFactors);
    }
    m_pRoadblocks = roadblocks;
    m_pCDM = cdm;
    m_nElevationSpacing = ElevationSpacingOf(tools);
    m_dWalkingSpeed = m_pWalking->uiSpeed / 3.6;
    return true;
}

float CPedestrianRoutingLinkEval::GetLinkCostSpeedF(const TRutInfo& link, bool forward)
{
    const uint32 flags = link.GetFlags();
    if (flags & kLRF_FERRY)
        return link.GetSpeed(forward);
    const uint8 drawType = link.GetDrawType();
    if (!m_bUniformSpeed && !(flags & (kLRF_PEDESTRIAN_RECOMMENDED | kLRF_PEDESTRIAN_NO)) &&
        drawType != 14 && drawType != 19 && m_pWalking)
        return WalkingKmh() *
               (drawType == 22 ? m_pWalking->fType22SpeedFactor : m_pWalking->fOtherSpeedFactor);
    return WalkingKmh();
}

int32 CPedestrianRoutingLinkEval::GetLinkCostSpeedI(const TRutInfo&, bool)
{
    return UnusedSpeed("CPedestrianRoutingLinkEval::GetLinkCostSpeedI");
}

uint32 CPedestrianRoutingLinkEval::GetLinkCost(const TRutInfo& link, bool forward,
                                               uint32 searchIndex, ICostListener& listener)
{
    uint32 cost = 0;
    if (IsClosed(link, forward, kTransportPedestrian, false, listener, cost))
        return cost;
    const float v = GetLinkCostSpeedF(link, forward);
    RecordSpeed(searchIndex, DoubleToUInt32(v));
    if (link.GetElevationCount() > 0 && m_pWalking)
        return SlopeCost(link, forward, v, m_pWalking->arrGrades, false);
    return RoutingCost::TimeCostF(link.GetLength(), v);
}

float CPedestrianRoutingLinkEval::GetLinkBaseSpeed(const TRutInfo& link, bool forward)
{
    const float v = (link.GetFlags() & kLRF_FERRY) ? static_cast<float>(link.GetSpeed(forward))
                                                  : WalkingKmh();
    if (link.GetElevationCount() > 0 && m_pWalking)
        return SlopeAveragedSpeed(link, forward, v, m_pWalking->arrGrades,
                                  m_pWalking->arrGradeSpeedFactors);
    return v;
}

uint32 CPedestrianRoutingLinkEval::GetWaypointLinkTransitionCost(bool searchDirection,
                                                                 const TWaypointLink&,
                                                                 bool previousIsFerry,
                                                                 bool linkIsFerry) const
{
    return GetFerryBoardingCost(searchDirection, previousIsFerry, linkIsFerry);
}

uint32 CPedestrianRoutingLinkEval::GetNoThroughTrafficPenalty(bool entering)
{
    return m_pParams ? RoutingCost::Seconds16(m_pParams->GetNoThroughTrafficZonePenalty(false, entering))
                     : 0;
}

uint32 CPedestrianRoutingLinkEval::GetDistanceCost(uint32 metres) const
{
    if (!(m_dWalkingSpeed > 0.0))
        return 0;
    return RoutingCost::Round(metres * 16.0 / m_dWalkingSpeed);
}

} // namespace zp
