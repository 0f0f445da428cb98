// Car and lorry evaluators: travel time, length, traffic and closures.

#include "Routing/Dijkstra/RoutingLinkEval_FastestAuto.h"

namespace zp {

using namespace DBReader;

// ---- CAutoFastestRoutingLinkEval ----

bool CAutoFastestRoutingLinkEval::Init(const IRouteWaypoint*, const IRouteWaypoint*,
                                       const IRoutePreferencesData& prefs, DBTools::CDBTools*,
                                       ITrafficHelper*, IUserRoadblocks* roadblocks,
                                       CRoutingCDMEval* cdm, bool)
{
    m_pParams = prefs.GetRoutingParams();
    if (!m_pParams)
        return false;
    m_nTransportMode = prefs.GetTransportMode();
    if (m_nTransportMode != kTransportCar) {
        m_uiNoAccessMask = kLRF_TRUCKS_NO;
        m_uiNoThroughMask = kLRF_TRUCKS_DESTINATION | kLRF_SERVICE_ROAD;
        m_uiDestinationOnlyMask = kLRF_TRUCKS_DESTINATION;
    } else {
        m_uiNoAccessMask = kLRF_AUTOMOBILES_NO;
        m_uiNoThroughMask = kLRF_AUTOMOBILES_DESTINATION | kLRF_SERVICE_ROAD;
        m_uiDestinationOnlyMask = kLRF_AUTOMOBILES_DESTINATION;
    }
    m_uiAvoidMask = AvoidMaskOf(prefs);
    m_pWalking = &m_pParams->GetPedestrianParams();
    m_pRoadblocks = roadblocks;
    m_pCDM = cdm;
    m_dMaxSpeed = m_pParams->GetMaxCarSpeed() / 3.6;
    return true;
}

int32 CAutoFastestRoutingLinkEval::GetLinkCostSpeedI(const TRutInfo& link, bool forward)
{
    return OwnSpeed(link, forward);
}

float CAutoFastestRoutingLinkEval::GetLinkCostSpeedF(const TRutInfo&, bool)
{
    return static_cast<float>(UnusedSpeed("CAutoFastestRoutingLinkEval::GetLinkCostSpeedF"));
}

float CAutoFastestRoutingLinkEval::GetLinkBaseSpeed(const TRutInfo& link, bool forward)
{
    return static_cast<float>(GetLinkCostSpeedI(link, forward));
}

uint32 CAutoFastestRoutingLinkEval::GetLinkCost(const TRutInfo& link, bool forward, uint32,
                                                ICostListener& listener)
{
    uint32 cost = 0;
    if (IsClosed(link, forward, m_nTransportMode, false, listener, cost))
        return cost;
    return RoutingCost::TimeCost(link.GetLength(), CostSpeed(link, forward));
}

uint32 CAutoFastestRoutingLinkEval::GetWaypointLinkCost(bool flag, const TWaypointLink& entry) const
{
    return flag ? RoutingCost::Seconds16(entry.ucExtraTime) : 0;
}

uint32 CAutoFastestRoutingLinkEval::GetWaypointLinkTransitionCost(bool searchDirection,
                                                                  const TWaypointLink& entry,
                                                                  bool previousIsFerry,
                                                                  bool linkIsFerry) const
{
    return RoutingCost::Saturate(
        static_cast<uint64>(GetWaypointLinkCost(!searchDirection, entry)) +
        GetFerryBoardingCost(searchDirection, previousIsFerry, linkIsFerry));
}

uint32 CAutoFastestRoutingLinkEval::GetNoThroughTrafficPenalty(bool entering)
{
    return m_pParams ? RoutingCost::Seconds16(m_pParams->GetNoThroughTrafficZonePenalty(false, entering))
                     : 0;
}

bool CAutoFastestRoutingLinkEval::IsNoThroughTrafficEscape(const TRutInfo& link,
                                                           bool direction) const
{
    return (link.GetFlags() & (direction ? kLRF_NO_THROUGH_TRAFFIC_ESCAPE_REF
                                         : kLRF_NO_THROUGH_TRAFFIC_ESCAPE_NREF)) != 0;
}

uint32 CAutoFastestRoutingLinkEval::GetDistanceCost(uint32 metres) const
{
    // round(d x 16 / v): within half a unit of the exact time at the top speed, so the A*
    // estimate never exceeds the cost of any path by a whole unit.
    if (!(m_dMaxSpeed > 0.0))
        return 0;
    return RoutingCost::Round(metres * 16.0 / m_dMaxSpeed);
}

// ---- CAutoShortestRoutingLinkEval ----

uint32 CAutoShortestRoutingLinkEval::GetLinkCost(const TRutInfo& link, bool forward,
                                                 uint32 searchIndex, ICostListener& listener)
{
    const int32 v = CostSpeed(link, forward);
    RecordSpeed(searchIndex, static_cast<uint32>(v > 0 ? v : 0));
    uint32 cost = 0;
    if (IsClosed(link, forward, m_nTransportMode, true, listener, cost))
        return cost;
    return RoutingCost::Saturate(link.GetLength());
}

uint32 CAutoShortestRoutingLinkEval::GetNoThroughTrafficPenalty(bool entering)
{
    return m_pParams ? RoutingCost::Saturate(m_pParams->GetNoThroughTrafficZonePenalty(true, entering))
                     : 0;
}

uint32 CAutoShortestRoutingLinkEval::GetRestrictionPenalty(uint32 kind) const
{
    return m_pParams ? RoutingCost::Saturate(m_pParams->GetPenaltyForEnteringRestrictedLinks(true, kind))
                     : 0;
}

// ---- CAutoFastestRoutingLinkEval_Traffic ----

bool CAutoFastestRoutingLinkEval_Traffic::Init(const IRouteWaypoint* start,
                                               const IRouteWaypoint* destination,
                                               const IRoutePreferencesData& prefs,
                                               DBTools::CDBTools* tools, ITrafficHelper* traffic,
                                               IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
                                               bool allowClosedLinks)
{
    if (!CAutoFastestRoutingLinkEval::Init(start, destination, prefs, tools, traffic, roadblocks,
                                           cdm, allowClosedLinks))
        return false;
    m_pTraffic = traffic;
    m_uiTrafficFlags = 0;
    if (traffic) {
        const int32 mode = prefs.GetTrafficMode();
        if (mode == 2)
            m_uiTrafficFlags |= kOnMotorways | kApply;
        else if (mode == 1 || mode == 3)
            m_uiTrafficFlags |= kApply;
    }
    if (allowClosedLinks)
        m_uiTrafficFlags |= kPassClosed;
    return true;
}

uint32 CAutoFastestRoutingLinkEval_Traffic::ClosedByTraffic() const
{
    // The roadblocks' penalty as it is (not times 16).
    if ((m_uiTrafficFlags & kPassClosed) && m_pRoadblocks)
        return RoutingCost::Saturate(m_pRoadblocks->GetBlockedLinkPenalty(false, true));
    return kImpassableCost;
}

uint32 CAutoFastestRoutingLinkEval_Traffic::GetLinkCost(const TRutInfo& link, bool forward,
                                                        uint32, ICostListener& listener)
{
    const int32 map = CostSpeed(link, forward);
    m_uiLastMapSpeed = static_cast<uint32>(map > 0 ? map : 0);
    uint32 cost = 0;
    if (IsClosed(link, forward, m_nTransportMode, false, listener, cost))
        return cost;
    if (!m_pTraffic)
        return RoutingCost::TimeCost(link.GetLength(), m_uiLastMapSpeed);
    const int32 t = m_pTraffic->GetTrafficSpeed(link.GetAddressedIndex(), link.GetTileId(),
                                                forward, ClassOf(link), &m_uiLastMapSpeed,
                                                link.GetPackedNode(!forward));
    m_nLastTrafficSpeed = t;
    if (t == 0)
        return ClosedByTraffic();
    double speed = m_uiLastMapSpeed;
    // An unknown traffic speed (negative) leaves the map speed.
    if (t > 0 && static_cast<uint32>(t) < m_uiLastMapSpeed &&
        ((m_uiTrafficFlags & kOnMotorways) || !(link.GetFlags() & kLRF_MOTORWAY)))
        speed = t;
    return RoutingCost::TimeCost(link.GetLength(), speed);
}

bool CAutoFastestRoutingLinkEval_Traffic::UsesTrafficDelay(bool motorway) const
{
    return (m_uiTrafficFlags & kApply) && (!motorway || (m_uiTrafficFlags & kOnMotorways));
}

uint32 CAutoFastestRoutingLinkEval_Traffic::GetTrafficDelay(const TLinkRef& adjacent,
                                                            bool searchDirection, bool flag,
                                                            uint64 passThrough)
{
    if (!m_pTraffic || (searchDirection && m_nLastTrafficSpeed == -1))
        return 0;
    const uint32 roadClass = flag ? 0u : 2u;
    uint32 adjacentMap = 0;
    const int32 t = m_pTraffic->GetTrafficSpeed(adjacent.uiLinkIndex & 0x7FFFFFFFu,
                                                adjacent.uiTileId,
                                                (adjacent.uiLinkIndex >> 31) != 0, roadClass,
                                                &adjacentMap, passThrough);
    if (!searchDirection && t == -1)
        return 0;
    // Percentages of the map speed; unknown speeds (negative) count as free flow.
    auto percent = [](int64 traffic, int64 map) -> uint32 {
        if (traffic < 0 || map <= 0 || traffic >= map)
            return 100;
        return static_cast<uint32>(traffic * 100 / map);
    };
    const uint32 last = percent(m_nLastTrafficSpeed, m_uiLastMapSpeed);
    const uint32 adj = percent(t, adjacentMap);
    const uint32 delay = searchDirection ? m_pTraffic->GetCongestionDelay(adj, last, roadClass)
                                         : m_pTraffic->GetCongestionDelay(last, adj, roadClass);
    return RoutingCost::Seconds16(delay);
}

// ---- CAutoFastestRoutingLinkEval_Roadblock ----

uint32 CAutoFastestRoutingLinkEval_Roadblock::GetLinkCost(const TRutInfo& link, bool forward,
                                                          uint32, ICostListener& listener)
{
    const int32 map = CostSpeed(link, forward);
    uint32 v = static_cast<uint32>(map > 0 ? map : 0);
    uint32 cost = 0;
    if (IsClosed(link, forward, m_nTransportMode, false, listener, cost))
        return cost;
    if (m_pTraffic) {
        const int32 t = m_pTraffic->GetTrafficSpeed(link.GetAddressedIndex(), link.GetTileId(),
                                                    forward, ClassOf(link), &v,
                                                    link.GetPackedNode(!forward));
        if (t == 0)
            return ClosedByTraffic();
    }
    return RoutingCost::TimeCost(link.GetLength(), v);
}

// ---- CAutoShortestRoutingLinkEval_Roadblock ----

bool CAutoShortestRoutingLinkEval_Roadblock::Init(const IRouteWaypoint* start,
                                                  const IRouteWaypoint* destination,
                                                  const IRoutePreferencesData& prefs,
                                                  DBTools::CDBTools* tools,
                                                  ITrafficHelper* traffic,
                                                  IUserRoadblocks* roadblocks,
                                                  CRoutingCDMEval* cdm, bool allowClosedLinks)
{
    if (!CAutoShortestRoutingLinkEval::Init(start, destination, prefs, tools, traffic,
                                            roadblocks, cdm, allowClosedLinks))
        return false;
    m_pTraffic = traffic;
    m_bAllowClosedLinks = allowClosedLinks;
    return true;
}

uint32 CAutoShortestRoutingLinkEval_Roadblock::GetLinkCost(const TRutInfo& link, bool forward,
                                                           uint32 searchIndex,
                                                           ICostListener& listener)
{
    const int32 v = CostSpeed(link, forward);
    RecordSpeed(searchIndex, static_cast<uint32>(v > 0 ? v : 0));
    uint32 cost = 0;
    if (IsClosed(link, forward, m_nTransportMode, true, listener, cost))
        return cost;
    if (m_pTraffic && m_pTraffic->GetTrafficSpeed(link.GetAddressedIndex(), link.GetTileId(),
                                                  forward, 0, nullptr,
                                                  link.GetPackedNode(!forward)) == 0) {
        if (m_bAllowClosedLinks && m_pRoadblocks)
            return RoutingCost::Saturate(m_pRoadblocks->GetBlockedLinkPenalty(true, true));
        return kImpassableCost;
    }
    return RoutingCost::Saturate(link.GetLength());
}

} // namespace zp
