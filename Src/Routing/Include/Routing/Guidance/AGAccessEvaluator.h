#pragma once

// CAGAccessEvaluator: the abstract-geometry builder's access questions answered by the path
// search's conditional-restriction evaluator (CRoutingCDMEval) made for the request: the
// direction a link may be travelled in, access bans and destination-only rules of the request's
// vehicle, and whether a conditional manoeuvre (turn restriction) applies at the time of the
// request. One object per description build, used on the route calculation thread.

#include "Routing/Dijkstra/RoutingCDMEval.h"
#include "Routing/Guidance/AGBuilder.h"

namespace zp {

class CAGAccessEvaluator : public IAGAccessEvaluator, public zpAlloc
{
public:
    explicit CAGAccessEvaluator(const shared_ptr<CRoutingCDMEval>& cdm) : m_pCDM(cdm) {}

    // The evaluator for the request's preferences over route: its departure is the preferences'
    // target time (0: now), its trip the length of the route's links. Null when the preferences
    // name no route type the search knows.
    static shared_ptr<CAGAccessEvaluator> Create(const IRoutePreferencesData& preferences,
                                                 CBaseRoute* route);

    // A one-way record of the request's vehicle that applies now overrides the route data's
    // direction bits.
    uint32 GetDirectionRestriction(uint64 linkId, const DBReader::TLinkRoutingData& route) override;
    bool IsAccessProhibited(uint64 linkId, const DBReader::TLinkRoutingData& route) override;
    bool IsDestinationOnly(uint64 linkId, const DBReader::TLinkRoutingData& route) override;
    // Only turn records (none of the destination-only, dimension, one-way and prohibition
    // kinds) of the request's vehicle whose time items hold (or that have none).
    bool IsConditionalManoeuvreApplying(const DBReader::TLinkCdm& record) override;

    CRoutingCDMEval& GetCDM() { return *m_pCDM; }

private:
    // The search's view of route: its flags and conditional records (the only fields the
    // evaluator reads), copied once per link id.
    const TRutInfo& View(uint64 linkId, const DBReader::TLinkRoutingData& route);

    shared_ptr<CRoutingCDMEval> m_pCDM;
    TRutInfo m_view;
    uint64 m_viewId = ~uint64(0);
};

} // namespace zp
