// The route description of a serialised route: its own values, terrain profile, segments and
// route elements, and the two small records they share (time and distance, envelope).

#include "Serializer/RouteSerializerImpl.h"

#include "Platform/Utils/System.h"

namespace zp {

namespace {

using CB = TRouteSerializerCallbacks;

} // namespace

void TRouteSerializerCallbacks::BindDescription()
{
    m_setupDescription = Setup<CRouteDescription>(this, &CB::SetupDescription);
    m_endDescription = End<CRouteDescription>(this, &CB::EndDescription);
    m_setupTerrain = Setup<BinMem>(this, &CB::SetupTerrain);
    m_beginSegment = Begin<SegmentPtr>(this, &CB::BeginSegment);
    m_setupSegment = Setup<SegmentPtr>(this, &CB::SetupSegment);
    m_endSegment = End<SegmentPtr>(this, &CB::EndSegment);
    m_beginElement = Begin<ElementPtr>(this, &CB::BeginElement);
    m_setupElement = Setup<ElementPtr>(this, &CB::SetupElement);
    m_beginTimeDistance = Begin<CRDTimeDistance>(this, &CB::BeginTimeDistance);
    m_setupTimeDistance = Setup<CRDTimeDistance>(this, &CB::SetupTimeDistance);
    m_endTimeDistance = End<CRDTimeDistance>(this, &CB::EndTimeDistance);
    m_setupEnvelope = Setup<Envelope<int32>>(this, &CB::SetupEnvelope);
}

// --- Route description ---

bool TRouteSerializerCallbacks::SetupDescription(StructDecoder& d, CRouteDescription& r)
{
    // Each description stands alone: its links refer back only to its own links, and its
    // terrain profile is built only from its own bytes.
    m_pContext->Reset();
    m_terrainBytes.SetSize(0);
    r.m_segments.clear();
    // Field 15 is registered by nobody: its content is skipped.
    return d.AddField(1, static_cast<StringABase*>(&r.m_sText)) &&
           d.AddFieldCast<uint8>(2, &r.m_nMapDataCode) &&
           d.AddFieldCast<uint64>(3, &r.m_nIdentifier) && d.AddField(4, &r.m_bHasTollLink) &&
           d.AddStruct(5, &r.m_envelope, m_setupEnvelope) &&
           d.AddStruct(10, &r.m_timeDistance, m_setupTimeDistance, m_endTimeDistance,
                       m_beginTimeDistance) &&
           d.AddField(12, &r.m_nMaxLinkPoints) &&
           d.AddStructArray(13, &r.m_segments, m_setupSegment, m_endSegment, m_beginSegment) &&
           d.AddStruct(14, &m_terrainBytes, m_setupTerrain);
}

bool TRouteSerializerCallbacks::SetupTerrain(StructDecoder& d, BinMem& bytes)
{
    bytes.SetSize(0);
    return d.AddField(1, &bytes);
}

bool TRouteSerializerCallbacks::EndDescription(CRouteDescription& r)
{
    // Without a map there is no sample step, and a profile of step 0 could not be queried:
    // the samples are then left out.
    if (m_terrainBytes.GetSize() == 0 || m_pContext->m_usProfileStep == 0)
        return true;
    m_terrainBytes.SeekStart();
    CTerrainProfile* profile = r.GetTerrainProfileImpl();
    if (!profile) {
        const float threshold = m_pStateVector && m_pStateVector->m_pPreferences
                                    ? m_pStateVector->m_pPreferences->GetTerrainSampleDistance()
                                    : 0.0f;
        profile = new CTerrainProfile(m_pContext->m_usProfileStep, threshold);
        if (!profile)
            return false;
        r.SetTerrainProfile(profile);
    }
    const bool ok = profile->Deserialize(m_terrainBytes, r.m_timeDistance.GetDistanceM(0));
    m_terrainBytes.SetSize(0);
    return ok;
}

// --- Segments ---

bool TRouteSerializerCallbacks::BeginSegment(SegmentPtr& s, bool&)
{
    shared_ptr<CRDSegment> segment = make_shared<CRDSegment>();
    if (!segment)
        return false;
    m_unWPIndexDeparture = 0xFFFFFFFFu;
    m_unWPIndexDestination = 0xFFFFFFFFu;
    s = segment;
    return true;
}

bool TRouteSerializerCallbacks::SetupSegment(StructDecoder& d, SegmentPtr& s)
{
    CRDSegment& segment = static_cast<CRDSegment&>(*s);
    segment.m_elements.clear();
    return d.AddStruct(1, &segment.m_timeDistance, m_setupTimeDistance, m_endTimeDistance,
                       m_beginTimeDistance) &&
           d.AddField(3, &segment.m_bHasTollLink) && d.AddField(4, &segment.m_bSegmentFlag) &&
           d.AddStruct(5, &segment.m_ptInformation, m_setupPTInformation, m_endPTInformation,
                       m_beginPTInformation) &&
           d.AddStruct(6, &segment.m_envelope, m_setupEnvelope) &&
           d.AddFieldCast<uint8>(10, &segment.m_nKind) &&
           d.AddField(11, &m_unWPIndexDeparture) && d.AddField(12, &m_unWPIndexDestination) &&
           d.AddStructArray(13, &segment.m_elements, m_setupElement, nullptr, m_beginElement);
}

bool TRouteSerializerCallbacks::EndSegment(SegmentPtr& s)
{
    ZP_ASSERT(m_pStateVector != nullptr, "CRouteSerializer::TSerializer::EndSegment");
    if (!m_pStateVector || !m_pStateVector->m_pWaypoints)
        return false;
    shared_ptr<CRouteWaypointData> pWaypoints = m_pStateVector->m_pWaypoints;
    // An index outside the waypoint list is a broken reply: the segment (and the decode) fails
    // rather than reading past the list.
    ZP_ASSERT(m_unWPIndexDeparture < pWaypoints->GetWaypoints().size(),
              "CRouteSerializer::TSerializer::EndSegment");
    ZP_ASSERT(m_unWPIndexDestination < pWaypoints->GetWaypoints().size(),
              "CRouteSerializer::TSerializer::EndSegment");
    const IRouteWaypointData::TWaypoints& list = pWaypoints->GetWaypoints();
    if (m_unWPIndexDeparture >= list.size() || m_unWPIndexDestination >= list.size())
        return false;
    s->GetDeparture() = list[m_unWPIndexDeparture];
    s->GetDestination() = list[m_unWPIndexDestination];
    return true;
}

// --- Route elements ---

bool TRouteSerializerCallbacks::BeginElement(ElementPtr& e, bool&)
{
    shared_ptr<CRDRouteElement> element = make_shared<CRDRouteElement>();
    if (!element)
        return false;
    e = element;
    return true;
}

bool TRouteSerializerCallbacks::SetupElement(StructDecoder& d, ElementPtr& e)
{
    CRDRouteElement& element = static_cast<CRDRouteElement&>(*e);
    element.m_links.clear();
    return d.AddStruct(1, &element.m_envelope, m_setupEnvelope) &&
           d.AddStruct(5, &element.m_timeDistance, m_setupTimeDistance, m_endTimeDistance,
                       m_beginTimeDistance) &&
           d.AddStruct(7, &element.m_toSegmentEnd, m_setupTimeDistance, m_endTimeDistance,
                       m_beginTimeDistance) &&
           d.AddStruct(9, &element.m_toRouteEnd, m_setupTimeDistance, m_endTimeDistance,
                       m_beginTimeDistance) &&
           d.AddFieldCast<uint8>(11, &element.m_nElementType) &&
           d.AddStruct(12, &element.m_guidance, m_setupGuidance) &&
           d.AddStructArray(13, &element.m_links, m_setupLink, m_endLink, m_beginLink);
}

// --- Time and distance: seconds and metres of the three parts ---

bool TRouteSerializerCallbacks::BeginTimeDistance(CRDTimeDistance& t, bool&)
{
    t.Reset();
    for (uint32& v : m_timeDistance)
        v = 0;
    return true;
}

bool TRouteSerializerCallbacks::SetupTimeDistance(StructDecoder& d, CRDTimeDistance&)
{
    for (uint32 i = 0; i < 6; ++i)
        if (!d.AddField(i + 1, &m_timeDistance[i]))
            return false;
    return true;
}

bool TRouteSerializerCallbacks::EndTimeDistance(CRDTimeDistance& t)
{
    for (uint32 part = 0; part < 3; ++part) {
        t.SetTimeS(m_timeDistance[2 * part], part);
        t.SetDistanceM(m_timeDistance[2 * part + 1], part);
    }
    t.SetValid(true);
    return true;
}

// --- Envelope: latitude before longitude, minimum before maximum ---

bool TRouteSerializerCallbacks::SetupEnvelope(StructDecoder& d, Envelope<int32>& e)
{
    return d.AddField(1, &e.minY) && d.AddField(2, &e.minX) && d.AddField(3, &e.maxY) &&
           d.AddField(4, &e.maxX);
}

} // namespace zp
