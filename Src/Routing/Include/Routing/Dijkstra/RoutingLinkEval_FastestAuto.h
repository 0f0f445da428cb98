#pragma once

// The car and lorry evaluators: CAutoFastestRoutingLinkEval prices by travel time (1/16 s),
// CAutoShortestRoutingLinkEval by length (metres); the _Traffic variant adds live traffic speeds,
// congestion delays and traffic closures, the _Roadblock variants only the closures. A link
// closed to the vehicle is priced at the walking speed: refusing or charging it is the search's
// business through GetLinkRestrictions.

#include "Routing/Dijkstra/RoutingLinkEval.h"

namespace zp {

class CAutoFastestRoutingLinkEval : public CNoThroughTrafficRoutingLinkEval<CRoutingLinkEval>
{
public:
    float GetLinkBaseSpeed(const TRutInfo& link, bool forward) override;
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetWaypointLinkCost(bool flag, const TWaypointLink& entry) const override;
    uint32 GetWaypointLinkTransitionCost(bool searchDirection, const TWaypointLink& entry,
                                         bool previousIsFerry, bool linkIsFerry) const override;
    uint32 GetNoThroughTrafficPenalty(bool entering) override;
    bool IsNoThroughTrafficEscape(const TRutInfo& link, bool direction) const override;
    uint32 GetCostQuantum() const override { return 4800; }
    // The connection's turn time, paid by the forward search (the reverse one pays it as the
    // manoeuvre cost when it settles the link).
    uint32 GetTurnCost(bool searchDirection, const DBReader::TLinkConnection& c) const override
    {
        return searchDirection ? RoutingCost::Seconds16(c.nbTurn / 2u) : 0u;
    }
    uint32 GetDistanceCost(uint32 metres) const override;
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;
    int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) override;
    float GetLinkCostSpeedF(const TRutInfo& link, bool forward) override;

    int32 GetTransportMode() const { return m_nTransportMode; }
    uint32 GetWalkingSpeed() const { return m_pWalking ? m_pWalking->uiSpeed : 0; }

protected:
    // The speed rule of the car evaluators, without a wrapper's change.
    int32 OwnSpeed(const TRutInfo& link, bool forward) const
    {
        if (link.GetFlags() & m_uiNoAccessMask)
            return m_pWalking ? static_cast<int32>(m_pWalking->uiSpeed) : 0;
        return link.GetSpeed(forward);
    }
    // The speed the costs use: the own rule unless a wrapper replaced GetLinkCostSpeedI.
    int32 CostSpeed(const TRutInfo& link, bool forward)
    {
        return m_bOwnSpeed ? OwnSpeed(link, forward) : GetLinkCostSpeedI(link, forward);
    }

    const IRoutingParameters::TPedestrianParams* m_pWalking = nullptr;
    int32 m_nTransportMode = kTransportCar;
    double m_dMaxSpeed = 0.0; // m/s
};

class CAutoShortestRoutingLinkEval : public CAutoFastestRoutingLinkEval
{
public:
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetWaypointLinkCost(bool, const TWaypointLink&) const override { return 0; }
    uint32 GetWaypointLinkTransitionCost(bool, const TWaypointLink&, bool, bool) const override
    {
        return 0;
    }
    uint32 GetNoThroughTrafficPenalty(bool entering) override;
    uint32 GetRestrictionPenalty(uint32 kind) const override;
    bool IsDistanceCost() const override { return true; }
    uint32 GetTurnCost(bool, const DBReader::TLinkConnection&) const override { return 0; }
    uint32 GetUTurnCost(uint32, const DBReader::TLinkConnection&) const override { return 0; }
    uint32 GetCostQuantum() const override { return 3000; }
    uint32 GetDistanceCost(uint32 metres) const override
    {
        return RoutingCost::Saturate(metres);
    }
    uint32 ConvertCost(uint32 value, bool) const override { return value; }
};

class CAutoFastestRoutingLinkEval_Traffic : public CAutoFastestRoutingLinkEval
{
public:
    // Traffic flags: closed links may be passed with a penalty; traffic applies on motorways
    // too; traffic applies at all.
    static constexpr uint32 kPassClosed = 1;
    static constexpr uint32 kOnMotorways = 2;
    static constexpr uint32 kApply = 4;

    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    uint32 GetTrafficDelay(const TLinkKey& adjacent, bool searchDirection, bool flag,
                           uint64 passThrough) override;
    bool UsesTrafficDelay(bool motorway) const override;
    ITrafficHelper* GetTrafficHelper() const override { return m_pTraffic; }
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;

    uint32 GetTrafficFlags() const { return m_uiTrafficFlags; }

protected:
    // The cost of a link closed by traffic.
    uint32 ClosedByTraffic() const;
    static uint32 ClassOf(const TRutInfo& link)
    {
        return link.GetDrawType() == 255 ? 0u : link.GetRoadClass();
    }

    uint32 m_uiTrafficFlags = 0;
    int32 m_nLastTrafficSpeed = -1;
    uint32 m_uiLastMapSpeed = 0;
    ITrafficHelper* m_pTraffic = nullptr;
};

class CAutoFastestRoutingLinkEval_Roadblock : public CAutoFastestRoutingLinkEval_Traffic
{
public:
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
};

class CAutoShortestRoutingLinkEval_Roadblock : public CAutoShortestRoutingLinkEval
{
public:
    uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                       ICostListener& listener) override;
    ITrafficHelper* GetTrafficHelper() const override { return m_pTraffic; }
    bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
              const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
              ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
              bool allowClosedLinks) override;

private:
    bool m_bAllowClosedLinks = false;
    ITrafficHelper* m_pTraffic = nullptr;
};

} // namespace zp
