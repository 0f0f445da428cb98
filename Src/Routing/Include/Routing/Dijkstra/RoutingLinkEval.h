#pragma once

// CRoutingLinkEval: the questions the path search asks about every link it relaxes (may it be
// used in this direction, what does it cost, what applies at a start or destination link, at a
// ferry, a roadblock, a no-through-traffic zone, and the least cost of a straight distance), with
// the state every evaluator shares. CRoutingLinkEvalWithElevation adds the slope tables of the
// bicycle and pedestrian evaluators; CNoThroughTrafficRoutingLinkEval the per-search permission
// to enter no-through-traffic links.
//
// Cost units: 1/16 s (time evaluators), metres (shortest car), 1/500 Wh (electric bicycle);
// kImpassableCost means the link cannot be used, and no cost exceeds it. One evaluator belongs
// to one path search and its thread; it takes no locks and allocates nothing while pricing.
// A search index (and a search direction) is 1 for the search from the route's start, 0 for the
// one from its destination; a travel direction of true runs from the first node to the second.

#include "Routing/Dijkstra/RoutingCDMEval.h"
#include "Routing/Dijkstra/RoutingRutInfo.h"
#include "Routing/Helpers/RoutingParameters.h"
#include "Routing/Module/RouteWaypoint.h"

namespace zp {

class CRoutingLinkEval : public zpAlloc
{
public:
    CRoutingLinkEval() = default;
    CRoutingLinkEval(const CRoutingLinkEval&) = delete;
    CRoutingLinkEval& operator=(const CRoutingLinkEval&) = delete;
    virtual ~CRoutingLinkEval() = default;

    // True when any answer is set.
    virtual bool GetLinkRestrictions(const TRutInfo& link, bool& noAccess, bool& destinationOnly,
                                     bool& avoided) const;
    virtual bool IsOneWayBlocked(bool searchDirection, const TRutInfo& link,
                                 bool linkDirection) const;
    // km/h without any over-track preference (the route's travel times).
    virtual float GetLinkBaseSpeed(const TRutInfo& link, bool forward) = 0;
    virtual uint32 GetLinkCost(const TRutInfo& link, bool forward, uint32 searchIndex,
                               ICostListener& listener) = 0;
    // passThrough is handed to ITrafficHelper::GetTrafficSpeed as its node argument.
    virtual uint32 GetTrafficDelay(const TLinkKey& adjacent, bool searchDirection, bool flag,
                                   uint64 passThrough);
    virtual uint32 GetWaypointLinkCost(bool flag, const TWaypointLink& entry) const;
    virtual uint32 GetWaypointLinkTransitionCost(bool searchDirection, const TWaypointLink& entry,
                                                 bool previousIsFerry, bool linkIsFerry) const = 0;
    virtual uint32 GetNoThroughTrafficPenalty(bool entering);
    // kind 1, 2 or 4.
    virtual uint32 GetRestrictionPenalty(uint32 kind) const;
    virtual bool MayUseNoThroughTraffic(uint32 searchIndex) const;
    virtual void DisallowNoThroughTraffic(uint32 searchIndex);
    virtual bool IsNoThroughTrafficLink(const TRutInfo& link) const;
    virtual bool IsDestinationOnlyLink(const TRutInfo& link) const;
    virtual bool IsNoThroughTrafficEscape(const TRutInfo& link, bool direction) const;
    virtual uint32 GetOneWayState(const TRutInfo& link) const;
    virtual bool GetDirectionPermissions(bool searchDirection, const TRutInfo& link,
                                         bool& forwardAllowed, bool& backwardAllowed) const;
    virtual bool IsDistanceCost() const;
    virtual bool UsesTrafficDelay(bool motorway) const;
    virtual uint32 GetCostQuantum() const = 0;
    // The least cost of covering a straight distance (the A* estimate); never above the cost of
    // any link path of that length.
    virtual uint32 GetDistanceCost(uint32 metres) const = 0;
    virtual ITrafficHelper* GetTrafficHelper() const;
    // toCost: natural units (seconds, metres, watt-hours) to cost; else back.
    virtual uint32 ConvertCost(uint32 value, bool toCost) const;
    virtual bool RespectsOneWay() const;
    // The track of an over-track search (kept by pointer; the caller keeps it alive).
    virtual void SetTrack(const TTrackLinks* track);
    virtual bool Init(const IRouteWaypoint* start, const IRouteWaypoint* destination,
                      const IRoutePreferencesData& prefs, DBTools::CDBTools* tools,
                      ITrafficHelper* traffic, IUserRoadblocks* roadblocks, CRoutingCDMEval* cdm,
                      bool allowClosedLinks) = 0;
    virtual int32 GetLinkCostSpeedI(const TRutInfo& link, bool forward) = 0;
    virtual float GetLinkCostSpeedF(const TRutInfo& link, bool forward) = 0;

    // The settle loop's junction questions. A connection is one entry of a link record's
    // connection groups; its turn value is half of nbTurn (whole seconds for the car).
    // Cost of stepping onto the connection in that search direction (base: none).
    virtual uint32 GetTurnCost(bool searchDirection, const DBReader::TLinkConnection& c) const;
    // Charged when a link is settled, for the connection it was entered by: the turn cost of
    // the other search direction, so that each transition is paid once whichever search makes
    // it.
    virtual uint32 GetManoeuvreCost(bool searchDirection, const DBReader::TLinkConnection& c) const
    {
        return GetTurnCost(!searchDirection, c);
    }
    // Turning on the spot at a dead end (base: the car's 300 s).
    virtual uint32 GetUTurnCost(uint32 tileId, const DBReader::TLinkConnection& c) const;
    // Which connection groups the search may follow from the link: a one-way link is left only
    // at the end its travel direction leads to.
    void GetExpandableEnds(bool searchDirection, const TRutInfo& link, bool& first,
                           bool& second) const;

    // The ferry boarding time (1/16 s) when the path passes from a non-ferry link onto a ferry
    // link in travel order.
    uint32 GetFerryBoardingCost(bool searchDirection, bool previousIsFerry, bool linkIsFerry) const;

    uint32 GetNoAccessMask() const { return m_uiNoAccessMask; }
    uint32 GetAvoidMask() const { return m_uiAvoidMask; }
    uint32 GetNoThroughMask() const { return m_uiNoThroughMask; }
    uint32 GetDestinationOnlyMask() const { return m_uiDestinationOnlyMask; }
    const IRoutingParameters* GetParams() const { return m_pParams; }

protected:
    // The five avoid preferences as flags.
    static uint32 AvoidMaskOf(const IRoutePreferencesData& prefs);
    // The closed-link test shared by every GetLinkCost: true when the link is closed, with its
    // penalty in cost (times 16 unless distance).
    bool IsClosed(const TRutInfo& link, bool forward, int32 mode, bool distance,
                  ICostListener& listener, uint32& cost) const
    {
        return m_pRoadblocks && IsBlocked(link, forward, mode, distance, listener, cost);
    }
    bool IsBlocked(const TRutInfo& link, bool forward, int32 mode, bool distance,
                   ICostListener& listener, uint32& cost) const;
    // The speed operation a family does not use: reports the assertion and answers 0.
    static int32 UnusedSpeed(const char* function);
    void RecordSpeed(uint32 searchIndex, uint32 speedKmh) const
    {
        if (m_pCDM)
            m_pCDM->RecordSpeedSample(searchIndex != 0, speedKmh);
    }

    // Cleared by the wrappers that replace the speed operations: while set, an evaluator's
    // GetLinkCost may call its own speed rule directly (spares the hot path a virtual call).
    bool m_bOwnSpeed = true;
    IUserRoadblocks* m_pRoadblocks = nullptr;
    const IRoutingParameters* m_pParams = nullptr;
    CRoutingCDMEval* m_pCDM = nullptr;
    uint32 m_uiNoAccessMask = 0;
    uint32 m_uiAvoidMask = 0;
    uint32 m_uiNoThroughMask = 0;
    uint32 m_uiDestinationOnlyMask = 0;
};

class CRoutingLinkEvalWithElevation : public CRoutingLinkEval
{
protected:
    // Builds the interpolation table W from the grades (W[0] = raw[0], W[i] = 1 / step).
    void BuildInterpolation(const vector<float>& grades, const vector<float>& raw);
    // Cost of the slope walk over the link's samples at base speed v km/h (grades ascending, in
    // percent; extend: scale the end factors beyond the table's ends).
    uint32 SlopeCost(const TRutInfo& link, bool forward, float speedKmh,
                     const vector<float>& grades, bool extend) const;
    // The length-weighted harmonic mean speed over the samples with the raw factors.
    float SlopeAveragedSpeed(const TRutInfo& link, bool forward, float speedKmh,
                             const vector<float>& grades, const vector<float>& raw) const;
    // Elevation spacing of the map (metres between samples); 0 when unknown.
    static int32 ElevationSpacingOf(DBTools::CDBTools* tools);

    vector<float> m_arrSlopeFactors;  // per grade, already divided by 3.6
    vector<float> m_arrInterpolation; // [0] the first raw factor, [i] 1 / (X[i] - X[i-1])
    int32 m_nElevationSpacing = 0;
};

// Per search direction, whether no-through-traffic links may still be entered.
template <class TBase> class CNoThroughTrafficRoutingLinkEval : public TBase
{
public:
    bool MayUseNoThroughTraffic(uint32 searchIndex) const override
    {
        return m_arrMayUseNoThrough[searchIndex ? 1 : 0] != 0;
    }
    void DisallowNoThroughTraffic(uint32 searchIndex) override
    {
        m_arrMayUseNoThrough[searchIndex ? 1 : 0] = 0;
    }

private:
    uint8 m_arrMayUseNoThrough[2] = {1, 1};
};

} // namespace zp
