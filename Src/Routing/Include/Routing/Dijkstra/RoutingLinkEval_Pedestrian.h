#pragma once

// The pedestrian evaluator: walking time (1/16 s) with a slope table; one-way rules do not bind
// a pedestrian.

#include "Routing/Dijkstra/RoutingLinkEval.h"

namespace zp {

class CPedestrianRoutingLinkEval
    : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEvalWithElevation>
{
public:
    bool IsOneWayBlocked(bool, const TRutInfo&, bool) const override { return false; }
    float GetLinkBaseSpeed(const TRutInfo& link, bool forward) override;
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetWaypointLinkTransitionCost(bool searchDirection, const TWaypointLink& entry,
                                         bool previousIsFerry, bool linkIsFerry) const override;
    uint32 GetNoThroughTrafficPenalty(bool entering) override;
    uint32 GetOneWayState(const TRutInfo&) const override { return 0; }
    bool GetDirectionPermissions(bool, const TRutInfo&, bool& forwardAllowed,
                                 bool& backwardAllowed) const override
    {
        forwardAllowed = backwardAllowed = true;
        return true;
    }
    bool RespectsOneWay() const override { return false; }
    uint32 GetCostQuantum() const override { return 4800; }
    uint32 GetDistanceCost(uint32 metres) const override;
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;
    int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) override;
    float GetLinkCostSpeedF(const TRutInfo& link, bool forward) override;

private:
    float WalkingKmh() const { return m_pWalking ? static_cast<float>(m_pWalking->uiSpeed) : 0.0f; }

    const IRoutingParameters::TPedestrianParams* m_pWalking = nullptr;
    bool m_bUniformSpeed = false;
    double m_dWalkingSpeed = 0.0; // m/s
};

} // namespace zp
