// CAGAccessEvaluator: the builder's access questions over the conditional-restriction evaluator.

#include "Routing/Guidance/AGAccessEvaluator.h"

namespace zp {

shared_ptr<CAGAccessEvaluator> CAGAccessEvaluator::Create(const IRoutePreferencesData& preferences,
                                                          CBaseRoute* route)
{
    uint64 metres = 0;
    TRCLinkDeque* links = route ? route->GetLinkDeque() : nullptr;
    if (links)
        for (uint64 i = 0; i < links->size(); ++i)
            metres += (*links)[i]->GetLength();
    const uint32 trip = metres > 0xFFFFFFFFull ? 0xFFFFFFFFu : uint32(metres);
    shared_ptr<CRoutingCDMEval> cdm = CreateCDMEval(preferences, preferences.GetTargetTime(), trip);
    if (!cdm)
        return shared_ptr<CAGAccessEvaluator>();
    return make_shared<CAGAccessEvaluator>(cdm);
}

const TRutInfo& CAGAccessEvaluator::View(uint64 linkId, const DBReader::TLinkRoutingData& route)
{
    if (linkId != m_viewId || linkId == ~uint64(0)) {
        const int32 n = route.wCdmCount < 0 ? 0
                        : route.wCdmCount < int16(DBReader::kLinkMaxCdms)
                            ? route.wCdmCount
                            : int16(DBReader::kLinkMaxCdms);
        m_view.dwRouteFlags = route.dwRouteFlags;
        m_view.wCdmCount = int16(n);
        for (int32 i = 0; i < n; ++i)
            m_view.aCdms[i] = route.aCdms[i];
        m_viewId = linkId;
    }
    return m_view;
}

uint32 CAGAccessEvaluator::GetDirectionRestriction(uint64 linkId,
                                                   const DBReader::TLinkRoutingData& route)
{
    return m_pCDM->GetLinkOneWayState(View(linkId, route)) & 3u;
}

bool CAGAccessEvaluator::IsAccessProhibited(uint64 linkId, const DBReader::TLinkRoutingData& route)
{
    return m_pCDM->IsModeProhibited(View(linkId, route));
}

bool CAGAccessEvaluator::IsDestinationOnly(uint64 linkId, const DBReader::TLinkRoutingData& route)
{
    return m_pCDM->IsDestinationOnlyForMode(View(linkId, route));
}

bool CAGAccessEvaluator::IsConditionalManoeuvreApplying(const DBReader::TLinkCdm& record)
{
    // Records that name no link to enter: destination-only, dimension, one-way, prohibition.
    if (record.wKind & (kCDM_DESTINATION_ONLY | kCDM_DIMENSION | kCDM_ONE_WAY | kCDM_PROHIBITION))
        return false;
    return m_pCDM->AppliesTo(record);
}

} // namespace zp
