#include "Routing/Module/RouteStateVector.h"

namespace zp {

// --- CBaseRoute ---

CBaseRoute::~CBaseRoute()
{
    if (m_pLinks) {
        DeleteRCLinks(*m_pLinks);
        delete m_pLinks;
        m_pLinks = nullptr;
    }
}

bool CBaseRoute::HasContent() const
{
    if (m_pLinks && !m_pLinks->empty())
        return true;
    return m_description.HasSegments();
}

TRCLinkDeque* CBaseRoute::GetLinkDeque()
{
    if (!m_pLinks)
        m_pLinks = new TRCLinkDeque;
    return m_pLinks;
}

// --- TRouteStateVector ---

TRouteStateVector::~TRouteStateVector()
{
    ReleaseSearchObject();
}

void TRouteStateVector::ReleaseSearchObject()
{
    if (m_pSearchObject && m_pfnReleaseSearchObject)
        m_pfnReleaseSearchObject(m_pSearchObject);
    m_pSearchObject = nullptr;
    m_pfnReleaseSearchObject = nullptr;
}

shared_ptr<TRouteStateVector>
TRouteStateVector::CreateRouteStateVector(const shared_ptr<CDBTools>& tools,
                                          const IRoutingParameters* params)
{
    // Without map tools there is nothing to route on. Opening the world map ourselves
    // ("Data\Res\WM_*.map" under the data folder, tiles in "Data\Temporary\Tiles") needs map
    // tools over a map reader, which the caller provides until the map queries exist.
    if (!tools)
        return shared_ptr<TRouteStateVector>();
    shared_ptr<TRouteStateVector> state = make_shared<TRouteStateVector>();
    if (!state)
        return state;
    state->m_pDBTools = tools;
    state->m_pPreferences = make_shared<CRoutePreferencesData>(params);
    state->m_pWaypoints = make_shared<CRouteWaypointData>();
    state->m_pRouteCollection = make_shared<CRouteCollectionData>();
    state->m_pProgress = make_shared<CRouteProgressData>();
    state->m_bHasMapTools = state->m_pDBTools ? 1 : 0;
    if (!state->IsComplete())
        return shared_ptr<TRouteStateVector>();
    return state;
}

int32 TRouteStateVector::GetResultCode() const
{
    return m_pRouteCollection ? m_pRouteCollection->GetResultCode() : kRouteResultNoCollection;
}

void TRouteStateVector::SetResultCode(int32 code)
{
    if (m_pRouteCollection)
        m_pRouteCollection->SetResultCode(code);
}

bool TRouteStateVector::IsComplete() const
{
    return m_pPreferences && m_pWaypoints && m_pRouteCollection && m_pProgress;
}

} // namespace zp
