#pragma once

// The A* estimate of a path search: the least cost still to come from a link end (a straight
// distance priced by the link evaluator's GetDistanceCost) and the search-extension percentage
// by which the meeting-point bookkeeping lets each search run past the best connection.
//
// CFixedRoutingDjkAStar returns a fixed percentage, CVariableRoutingDjkAStar one from the mean
// straight-line speed of the best connection or the trip length; both measure great-circle
// distances, which never exceed the true distance (estimates never exceed the evaluator's cost of
// the true distance by a unit). CSimplifiedRoutingDjkAStar measures on the flat grid of the mean
// latitude instead (faster, a little above the great circle by design: under 0.05% below 60
// degrees of latitude). One object per path search, used by its thread only.

#include "Routing/Dijkstra/RoutingLinkEval.h"

#include "Platform/Math/LocalScale.h"

namespace zp {

// The routing debug flags word: bit 0 forbids aggregated-link replacement, bit 1 switches the
// search limits off, bit 2 the A* estimate, bit 4 fallback retries. Set through the debug
// interface (any thread; read at a search's set-up).
uint32 GetRoutingDebugFlags();
void SetRoutingDebugFlags(uint32 flags);

class CRoutingDjkAStar : public zpAlloc
{
public:
    CRoutingDjkAStar();
    virtual ~CRoutingDjkAStar() = default;

    // amount: a cost (the best connection's); link: the current link record.
    virtual uint32 GetSearchExtensionPercent(uint32 amount, const TRutInfo& link) const = 0;
    // direction 1: the forward search (goal: the destination), 0: the backward one (goal: the
    // origin); endIndex 0 the link's first node, 1 its second.
    virtual uint32 EstimateCost(uint8 direction, const TRutInfo& link, uint8 endIndex) const;
    // Always true.
    virtual bool Init(DBTools::CDBTools* tools, const IRouteWaypoint& origin,
                      const IRouteWaypoint& destination, CRoutingLinkEval* eval);

    // Estimates through a settled link in both directions (label costs plus estimates, less
    // half the link's own cost; 0 when the sum is 0x7FFFFFFF or more). False when the link's
    // record cannot be read.
    bool EstimateThroughLink(const TSettledLink& link, uint32& forward, uint32& backward);

    void SetDisabled(bool disabled) { m_bDisabled = disabled; }
    bool IsDisabled() const { return m_bDisabled; }
    uint32 GetDirectKm() const { return m_uiDirectKm; }
    uint64 GetEnd(uint32 i) const { return m_ptEnds[i ? 1 : 0]; }

    static Vec2<int32> Unpack(uint64 packed)
    {
        return Vec2<int32>(static_cast<int32>(static_cast<uint32>(packed)),
                           static_cast<int32>(static_cast<uint32>(packed >> 32)));
    }
    static uint64 Pack(const Vec2<int32>& p)
    {
        return static_cast<uint64>(static_cast<uint32>(p.x)) |
               static_cast<uint64>(static_cast<uint32>(p.y)) << 32;
    }

protected:
    // Whole metres from the link's chosen node to the goal of the direction.
    virtual uint32 DistanceToGoal(uint8 direction, const TRutInfo& link, uint8 endIndex) const;

    uint32 m_uiDirectKm = 0;
    bool m_bDisabled = false;
    uint64 m_ptEnds[2] = {0, 0};
    DBTools::CDBTools* m_pDBTools = nullptr;
    CRoutingLinkEval* m_pLinkEval = nullptr;
    shared_ptr<CRutInfoReader> m_Reader; // made on the first EstimateThroughLink
};

class CFixedRoutingDjkAStar : public CRoutingDjkAStar
{
public:
    explicit CFixedRoutingDjkAStar(int32 percent = 0) : m_iFixedPercent(percent) {}
    uint32 GetSearchExtensionPercent(uint32, const TRutInfo&) const override
    {
        return static_cast<uint32>(m_iFixedPercent);
    }

protected:
    int32 m_iFixedPercent;
};

class CVariableRoutingDjkAStar : public CRoutingDjkAStar
{
public:
    uint32 GetSearchExtensionPercent(uint32 amount, const TRutInfo& link) const override;
};

template <class TBase> class CSimplifiedRoutingDjkAStar : public TBase
{
public:
    using TBase::TBase;

protected:
    uint32 DistanceToGoal(uint8 direction, const TRutInfo& link, uint8 endIndex) const override
    {
        const Vec2<int32> node(endIndex ? link.GetNodeB().x : link.GetNodeA().x,
                               endIndex ? link.GetNodeB().y : link.GetNodeA().y);
        const int32 d = ApproxDistance(node, CRoutingDjkAStar::Unpack(this->m_ptEnds[direction ? 1 : 0]));
        return d > 0 ? static_cast<uint32>(d) : 0u;
    }
};

// The estimate of a path search: fixedPercent non-zero gives the fixed kind with that
// percentage, else the variable kind; distance-estimate mode 1 the simplified measure. Null on
// allocation failure.
shared_ptr<CRoutingDjkAStar> CreateRoutingDjkAStar(const IRoutePreferencesData& prefs,
                                                   DBTools::CDBTools* tools,
                                                   const IRouteWaypoint& origin,
                                                   const IRouteWaypoint& destination,
                                                   CRoutingLinkEval* eval, int32 fixedPercent);

// The fixed percentage of a search's set-up: 10 over a track or for a route type other than
// fastest; else the pedestrian's or the bicycle's parameter, 0 (the variable kind) otherwise.
int32 GetAStarFixedPercent(const IRoutePreferencesData& prefs, bool overTrack);

} // namespace zp
