// The route serializer: its entry points, the main decoder's hooks, the binding of the callback
// table and the top-level record of a serialised route.

#include "Serializer/RouteSerializerImpl.h"

#include "Platform/Utils/Log.h"

namespace zp {

namespace {

// Calculation states of the route collection that the route object reports.
constexpr int32 kStatusCancelled = 11;
constexpr int32 kStatusTooLong = 39;

} // namespace

void TRouteDecodeContext::Reset()
{
    m_sLastText.Set("");
    m_lastNames.clear();
    m_linkBytes.SetSize(0);
    m_nPrevLon = 0;
    m_nPrevLat = 0;
    m_nPrevAltitude = 0;
    // A new map with a new arena: the old nodes go back all at once.
    TLinkMap fresh;
    m_linkMap.swap(fresh);
    m_nLastLinkValue = 0xFFFFFFFFu;
}

shared_ptr<IRouteSerializer> CreateRouteSerializer(int32 formatNumber)
{
    return make_shared<CRouteSerializer>(formatNumber);
}

CRouteSerializer::CRouteSerializer(int32 formatNumber)
    : m_callbacks(*this, m_context), m_nFormatNumber(formatNumber)
{
}

CRouteSerializer::~CRouteSerializer()
{
    delete m_pDecoder;
}

bool CRouteSerializer::Serialize(const shared_ptr<TRouteStateVector>&, Stream&)
{
    return false;
}

bool CRouteSerializer::Attach(const shared_ptr<TRouteStateVector>& state)
{
    if (m_pDecoder)
        return true;
    m_pTarget = state.get();
    if (!m_pTarget)
        return false;
    m_callbacks.m_pStateVector = m_pTarget;
    m_pDecoder = new _CBMainStructDecoderRef<CRouteSerializer>(*this);
    if (m_pDecoder && !m_pDecoder->IsReady()) {
        delete m_pDecoder;
        m_pDecoder = nullptr;
    }
    m_context.Reset();
    // The map's altitude units and profile step, read once per attachment.
    m_context.m_ucAltitudeScale = 1;
    m_context.m_usProfileStep = 0;
    if (m_pTarget->m_pDBTools && m_pTarget->m_pDBTools->GetReader() &&
        m_pTarget->m_pDBTools->GetReader()->GetBaseValues()) {
        const auto* values =
            m_pTarget->m_pDBTools->GetReader()->GetBaseValues();
        m_context.m_ucAltitudeScale = values->m_ElevationScale ? values->m_ElevationScale : 1;
        m_context.m_usProfileStep = values->m_ProfileStep;
    }
    return m_pDecoder != nullptr;
}

bool CRouteSerializer::Deserialize(const uint8* data, uint32 size)
{
    if (!m_pTarget || !m_pDecoder)
        return false;
    if (!data)
        return true;
    BinMem block(data, size, false);
    const int32 result = StructDecoder::DecodeAll(*m_pDecoder, block);
    if (result == CBFail) {
        ZP_LOG(Log::Error, "<%s><%s> Err decoding state vector !", "Routing",
               "CRouteSerializer::Deserialize");
        EmptyTarget();
        return false;
    }
    if (m_pTarget->GetResultCode() == kStatusCancelled)
        m_pTarget->SetResultCode(kStatusTooLong);
    return true;
}

bool CRouteSerializer::Detach()
{
    delete m_pDecoder;
    m_pDecoder = nullptr;
    m_pTarget = nullptr;
    return true;
}

void CRouteSerializer::EmptyTarget()
{
    // The link map points into the routes about to go.
    m_context.Reset();
    if (m_pTarget->m_pWaypoints)
        m_pTarget->m_pWaypoints->GetWaypoints().clear();
    if (m_pTarget->m_pRouteCollection) {
        m_pTarget->m_pRouteCollection->GetRoutes().clear();
        m_pTarget->m_pRouteCollection->GetCompletionTime() = 0;
        m_pTarget->m_pRouteCollection->SetResultCode(kRouteResultFailed);
    }
}

bool CRouteSerializer::OnDecodeBegin(bool&)
{
    if (!m_pTarget)
        return false;
    // Nothing of an earlier route is referred to by this one.
    m_context.Reset();
    m_callbacks.Bind();
    return true;
}

bool CRouteSerializer::RegisterFieldDecoders(StructDecoder& decoder)
{
    return m_callbacks.AddTopLevelFields(decoder);
}

void TRouteSerializerCallbacks::Bind()
{
    BindRequest();
    BindDescription();
    BindLinks();
    BindGuidance();
}

bool TRouteSerializerCallbacks::AddTopLevelFields(StructDecoder& d)
{
    TRouteStateVector* s = m_pStateVector;
    if (!s || !s->m_pPreferences || !s->m_pWaypoints || !s->m_pRouteCollection)
        return false;
    s->m_uiRequestKind = 0;
    return d.AddField(1, &s->m_uiRequestKind) &&
           d.AddStruct(2, s->m_pPreferences.get(), m_setupPreferences, m_endPreferences,
                       m_beginPreferences) &&
           d.AddStruct(3, s->m_pWaypoints.get(), m_setupWaypointData, m_endWaypointData,
                       m_beginWaypointData) &&
           d.AddStruct(4, s->m_pRouteCollection.get(), m_setupCollection, m_endCollection,
                       m_beginCollection);
}

} // namespace zp
