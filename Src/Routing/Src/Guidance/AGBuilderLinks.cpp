// CAGBuilder: construction, the masks of the transport mode, the descriptor store, and the link
// records read from the map (GetAGLinkAttribute) with the link-end heading rule.

#include "Routing/Guidance/AGBuilder.h"

#include "Routing/Description/RDRouteLinkAttributes.h"

#include "DBTools/DBTools.h"
#include "DBTools/HelperFunctions.h"

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Math/LocalScale.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

using namespace DBReader;

// Read mask of the draw record: names, points, named and related links, the country, flags and
// strings (the route links' own mask).
constexpr uint16 kDrawReadMask = 5247;
constexpr const char* kGetAttribute = "CAGBuilder::GetAGLinkAttribute";
// High route-flag bits that, with the option pair flag, keep a closed link's bit at 4.
constexpr uint32 kOptionPairBits = 0x10000000u | 0x20000000u;

Vec2<int32> Unpack(uint64 p)
{
    return Vec2<int32>(int32(uint32(p)), int32(uint32(p >> 32)));
}

uint64 Pack(const WgsPoint& p)
{
    return uint64(uint32(p.x)) | uint64(uint32(p.y)) << 32;
}

double Metres(uint64 a, uint64 b)
{
    return double(ApproxDistance(Unpack(a), Unpack(b)));
}

double Bearing(uint64 from, uint64 to)
{
    double h = GeoBearingPacked(Unpack(from), Unpack(to));
    while (h < 0.0)
        h += 360.0;
    while (h >= 360.0)
        h -= 360.0;
    return h;
}

uint64 LinkKeyOf(uint32 tile, uint32 offset)
{
    return uint64(tile) << 32 | offset;
}

// The connections at one end of a route record: the start group, or the end group.
void EndGroup(const TLinkRoutingData& r, bool atEnd, uint32& first, uint32& count)
{
    const uint32 total = uint32(r.nbStartConnections) + r.nbEndConnections;
    const uint32 n1 = r.nbStartConnections < total ? r.nbStartConnections : total;
    const uint32 limit = total < kLinkMaxConnections ? total : kLinkMaxConnections;
    first = atEnd ? (n1 < limit ? n1 : limit) : 0;
    count = atEnd ? limit - first : (n1 < limit ? n1 : limit);
}

bool Copy(vector<uint64>& to, const vector<uint64>& from)
{
    to.clear();
    if (!to.assign(from.begin(), from.end())) {
        to.clear_alloc_failed();
        return false;
    }
    return true;
}

} // namespace

CAGBuilder::CAGBuilder(uint32 transportMode) : m_nTransportMode(transportMode) {}

CAGBuilder::CAGBuilder(DBTools::CDBTools* tools, CBaseRoute* route,
                       const IRoutePreferencesData& preferences, IAGAccessEvaluator* evaluator,
                       const IRouteProgressData* progress, IRouteWaypointData* waypoints)
    : m_nTransportMode(uint32(preferences.GetTransportMode())), m_pMapTools(tools),
      m_pRouteBase(route), m_pEvaluator(evaluator), m_pPreferences(&preferences),
      m_pProgress(progress), m_pWaypoints(waypoints)
{
    SetMasks(preferences);
    if (tools && tools->GetReader()) {
        m_pLinkAllData = new TLinkAllDataEx(tools->GetReader());
        m_pRouteData = new TLinkRoutingDataEx(tools->GetReader());
    }
}

CAGBuilder::~CAGBuilder()
{
    Clear();
    delete m_pLinkAllData;
    delete m_pRouteData;
}

void CAGBuilder::SetMasks(const IRoutePreferencesData& preferences)
{
    switch (m_nTransportMode) {
    case 0:
        m_nClosedMask = kLRF_AUTOMOBILES_NO;
        m_nDestinationMask = kLRF_AUTOMOBILES_DESTINATION;
        break;
    case 1:
        m_nClosedMask = kLRF_TRUCKS_NO;
        m_nDestinationMask = kLRF_TRUCKS_DESTINATION;
        break;
    case 2:
        m_nClosedMask = kLRF_PEDESTRIAN_NO;
        break;
    case 3:
        m_nClosedMask = kLRF_BICYCLE_NO;
        break;
    default:
        break;
    }
    m_nAvoidMask = uint16((preferences.GetAvoidMotorways() ? uint32(kLRF_MOTORWAY) : 0u) |
                          (preferences.GetAvoidTollRoads() ? uint32(kLRF_TOLLWAY) : 0u) |
                          (preferences.GetAvoidFerries() ? uint32(kLRF_FERRY) : 0u));
    m_bOptionPairFlag = preferences.GetOptionFlag();
}

bool CAGBuilder::AddManoeuvreDescriptor(uint64 linkId, const TManoeuvreDescriptor& descriptor)
{
    TManoeuvreDescriptor* copy = new TManoeuvreDescriptor;
    if (!copy)
        return false;
    copy->outLink = descriptor.outLink;
    copy->m_bOutIsNext = descriptor.m_bOutIsNext;
    copy->m_nEntryIndex = descriptor.m_nEntryIndex;
    if (!copy->m_arms.assign(descriptor.m_arms.begin(), descriptor.m_arms.end())) {
        delete copy;
        return false;
    }
    auto at = m_descriptors.find(linkId);
    if (at == m_descriptors.end()) {
        at = m_descriptors.insert(linkId, TDescriptors()).first;
        if (at.is_null()) {
            delete copy;
            return false;
        }
    }
    if (!at->second.push_back(copy)) {
        at->second.clear_alloc_failed();
        delete copy;
        return false;
    }
    return true;
}

void CAGBuilder::Clear()
{
    m_points.release();
    m_neighbourPoints.release();
    m_startPolyline.release();
    m_endPolyline.release();
    for (auto& entry : m_descriptors) {
        for (TManoeuvreDescriptor* d : entry.second)
            delete d;
    }
    m_descriptors.clear();
    m_pEvaluator = nullptr;
    m_pOwnEvaluator.reset();
}

double CAGBuilder::LinkEndHeading(const vector<uint64>& points, bool atStart, bool reversed,
                                  double percent, bool force) const
{
    const uint64 n = points.size();
    if (n < 2)
        return 0.0;
    // P at the requested end in travel terms; inward means towards the other end.
    const bool firstPoint = atStart != reversed;
    const uint64 pIndex = firstPoint ? 0 : n - 1;
    auto inward = [&](uint64 k) { return firstPoint ? points[k] : points[n - 1 - k]; };
    const uint64 p = points[pIndex];
    uint64 q = inward(1);
    const TAGModeDistances limits = TAGModeDistances::For(m_nTransportMode);
    auto pointAt = [&](double at) {
        uint64 point = 0;
        int32 segment = 0;
        if (m_pMapTools)
            DBTools::CHelperFunctions::GetPointAtPercentage(point, m_pMapTools->GetLocalScale(),
                                                            points, at, segment);
        else
            point = inward(1); // no grid without map tools: the next point stands in
        return point;
    };
    if (percent == 0.0) {
        if (n > 2 && Metres(p, q) < limits.shortFirst && !force) {
            const uint64 q2 = inward(2);
            q = Metres(p, q2) < limits.shortSecond ? pointAt(50.0) : q2;
        }
    } else {
        q = pointAt(firstPoint ? percent : 100.0 - percent);
    }
    return atStart ? Bearing(p, q) : Bearing(q, p);
}

bool CAGBuilder::ReadRoute(uint64 linkId, const char* operation)
{
    if (m_pRouteData && m_pMapTools->ReadLinkRouteData(*m_pRouteData, linkId))
        return true;
    ZP_LOG(Log::Error, "<%s><%s> GetAGLinkInfo(): ReadLinkRouteData(%I64u) failed! ", "Routing",
           operation, linkId);
    return false;
}

uint64 CAGBuilder::SingleContinuation(const TLinkRoutingData& route, bool atEnd) const
{
    uint32 first = 0, count = 0;
    EndGroup(route, atEnd, first, count);
    if (count != 1)
        return 0;
    const TLinkConnection& c = route.aConnections[first];
    return LinkKeyOf(c.dwTileId, c.dwRef);
}

bool CAGBuilder::NeighbourHeading(const CRCLink& link, bool atStart, double& heading)
{
    const uint64 id = uint64(link.GetLinkId());
    if (!m_pMapTools->GetLinkDrawData(uint32(id), *m_pLinkAllData, uint32(id >> 32), kDrawReadMask))
        return false;
    m_neighbourPoints.clear();
    for (int32 i = 0; i < m_pLinkAllData->nNumPoints; ++i)
        m_neighbourPoints.push_back(Pack(m_pLinkAllData->pPoints[i]));
    heading = LinkEndHeading(m_neighbourPoints, atStart, link.GetDirection() != 0, 0.0, false);
    return true;
}

bool CAGBuilder::GetAGLinkAttribute(TAGAttributes& aga, const uint64* firstPoint)
{
    System::Assert(aga.IsValid(), "agaLink.IsValid()", kGetAttribute, __FILE__, __LINE__);
    if (!m_pMapTools || !m_pLinkAllData || !m_pRouteData || !aga.IsValid())
        return false;
    const uint64 id = aga.m_uuid;
    TLinkAllDataEx& draw = *m_pLinkAllData;
    if (!m_pMapTools->GetLinkDrawData(uint32(id), draw, uint32(id >> 32), kDrawReadMask)) {
        ZP_LOG(Log::Error, "<%s><%s> GetAGLinkInfo(): GetLinkDrawData(%I64u) failed! ", "Routing",
               kGetAttribute, id);
        return false;
    }
    const int32 n = draw.pPoints ? draw.nNumPoints : 0;
    if (firstPoint && n > 0)
        aga.m_bReversed = *firstPoint != Pack(draw.pPoints[0]);
    m_points.clear();
    for (int32 i = 0; i < n; ++i) {
        if (!m_points.push_back(Pack(draw.pPoints[i]))) {
            m_points.clear_alloc_failed();
            return false;
        }
    }
    if (n > 0) {
        aga.m_startPoint = Pack(draw.pPoints[aga.m_bReversed ? n - 1 : 0]);
        aga.m_endPoint = Pack(draw.pPoints[aga.m_bReversed ? 0 : n - 1]);
    }
    const uint32 drawFlags = draw.dwDrawFlags;
    const uint8 drawType = draw.nbLinkDrawType;
    vector<DBReader::TLinkName> names(draw.vNames);
    const uint64 recordId = LinkKeyOf(draw.dwSquare, draw.dwUniqueLinkID);

    if (!ReadRoute(id, kGetAttribute))
        return false;
    const TLinkRoutingData& route = *m_pRouteData;
    const uint32 routeFlags = route.dwRouteFlags;

    // The descriptor that starts on this link at this route position.
    aga.m_pManoeuvreDescriptor = nullptr;
    bool multiLinkManoeuvre = false;
    const auto found = m_descriptors.find(id);
    if (found != m_descriptors.end()) {
        for (const TManoeuvreDescriptor* d : found->second) {
            if (aga.m_nRouteIndex >= 0 && d->m_nEntryIndex == uint64(aga.m_nRouteIndex)) {
                aga.m_pManoeuvreDescriptor = d;
                multiLinkManoeuvre = !d->m_bOutIsNext;
                break;
            }
        }
    }

    const bool pedestrian = m_nTransportMode == 2;
    TAGLinkAttributes& a = aga;
    a.m_bLeftHandTraffic = draw.bLeftHandTraffic != 0;
    a.m_bMultiLane = (drawFlags & kLDF_MULTILANE) != 0;
    a.m_bMultiply = (drawFlags & kLDF_MULTIPLY) != 0;
    a.m_bRoundabout = !pedestrian && (drawFlags & kLDF_ROUNDABOUT) != 0;
    a.m_bIntersection = (drawFlags & kLDF_INTERSECTION) != 0 && !multiLinkManoeuvre;
    a.m_bInManoeuvre = multiLinkManoeuvre && !a.m_bRoundabout;
    a.m_bManoeuvre = (drawFlags & kLDF_MANOEUVRE) != 0 && !a.m_bRoundabout;
    a.m_bRoundaboutManoeuvre = (drawFlags & kLDF_MANOEUVRE) != 0 && a.m_bRoundabout;
    a.m_bRamp = (drawFlags & kLDF_RAMP) != 0;
    a.m_bServiceRoad = (drawFlags & kLDF_SERVICE_ROAD) != 0;
    a.m_bCarpool = (routeFlags & kLRF_CARPOOL) != 0;
    a.m_bOneWay = !pedestrian && (drawFlags & (kLDF_ONEWAY_FROM_TO | kLDF_ONEWAY_TO_FROM)) != 0;
    const uint32 direction =
        m_pEvaluator ? m_pEvaluator->GetDirectionRestriction(id, route) : IAGAccessEvaluator::EDBoth;
    a.m_bWrongWay = !pedestrian &&
                    ((direction == IAGAccessEvaluator::EDToFromOnly && !aga.m_bReversed) ||
                     (direction == IAGAccessEvaluator::EDFromToOnly && aga.m_bReversed));
    const bool prohibited = m_pEvaluator && m_pEvaluator->IsAccessProhibited(id, route);
    const bool closed = (routeFlags & m_nClosedMask) != 0 || prohibited;
    a.m_bDestinationOnly = (routeFlags & m_nDestinationMask) != 0 ||
                           (m_pEvaluator && m_pEvaluator->IsDestinationOnly(id, route));
    uint16 restrictions = 0;
    if (routeFlags & m_nAvoidMask)
        restrictions |= TAGLinkAttributes::ERAvoided;
    if (a.m_bDestinationOnly)
        restrictions |= TAGLinkAttributes::ERDestinationOnly;
    if (closed) {
        const bool keepFour = m_bOptionPairFlag && (routeFlags & kOptionPairBits) != 0;
        restrictions |= !keepFour && (routeFlags & kLRF_PEDESTRIAN_NO)
                            ? TAGLinkAttributes::ERClosedPedestrian
                            : TAGLinkAttributes::ERClosed;
    }
    a.m_nRestrictions = restrictions;
    a.m_bRestricted = (restrictions & (TAGLinkAttributes::ERClosed |
                                       TAGLinkAttributes::ERClosedPedestrian)) != 0;
    a.m_bAllowed = !closed;
    a.m_bNoIntermediateCountMap = (drawFlags & kLDF_NO_INTERMEDIATE_COUNT) != 0;
    a.m_bNoIntermediateCount = a.m_bNoIntermediateCountMap || drawType == 7;
    // Lanes in the travel direction; the map's "none" is the attribute's.
    a.m_nLanes = aga.m_bReversed ? draw.nbLanesBwd : draw.nbLanesFwd;

    if (!aga.IsValid())
        aga.m_uuid = recordId;
    else
        System::Assert(aga.m_uuid == recordId, "agaLink.m_uuid == uuid", kGetAttribute, __FILE__,
                       __LINE__);
    {
        CRDRouteLinkAttributes legacy;
        legacy.SetClassFromLegacy(drawType);
        a.m_nClass = legacy.m_nClass;
    }
    a.m_names = names;
    aga.m_nLength = route.dwLength;

    // The continuations at both map ends, before the route record is read again.
    const uint64 atMapStart = SingleContinuation(route, false);
    const uint64 atMapEnd = SingleContinuation(route, true);

    // Headings over the first and last segments.
    const uint64 count = m_points.size();
    if (count >= 2) {
        aga.m_dStartHeading = Bearing(aga.m_startPoint, m_points[aga.m_bReversed ? count - 2 : 1]);
        aga.m_dEndHeading = Bearing(m_points[aga.m_bReversed ? 1 : count - 2], aga.m_endPoint);
    } else {
        aga.m_dStartHeading = aga.m_dEndHeading = 0.0;
    }
    aga.m_dNextStartHeading = aga.m_dStartHeading;
    aga.m_dPrevEndHeading = aga.m_dEndHeading;

    // The neighbouring route links' headings where the route joins this link.
    TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
    if (links && aga.m_nRouteIndex >= 0 && uint64(aga.m_nRouteIndex) < links->size()) {
        const uint64 index = uint64(aga.m_nRouteIndex);
        double heading = 0.0;
        if (index > 0 && (*links)[index - 1]->IsValid() &&
            NeighbourHeading(*(*links)[index - 1], false, heading))
            aga.m_dPrevEndHeading = heading;
        if (index + 1 < links->size() && (*links)[index + 1]->IsValid() &&
            NeighbourHeading(*(*links)[index + 1], true, heading))
            aga.m_dNextStartHeading = heading;
    }

    // Extended polylines (map order): a short link borrows the one link that continues it.
    if (!Copy(m_startPolyline, m_points) || !Copy(m_endPolyline, m_points))
        return false;
    double startLength = aga.m_nLength, endLength = aga.m_nLength;
    if (aga.m_nLength < 50 && count >= 2) {
        // The travel start lies at the map start unless the link is travelled backwards.
        const uint64 startSide = aga.m_bReversed ? atMapEnd : atMapStart;
        const uint64 endSide = aga.m_bReversed ? atMapStart : atMapEnd;
        if (startSide != 0 && !Extend(m_startPolyline, startSide, !aga.m_bReversed, startLength))
            return false;
        if (endSide != 0 && !Extend(m_endPolyline, endSide, aga.m_bReversed, endLength))
            return false;
    }
    auto share = [](double metres, double length) {
        return length > 0.0 && metres / length * 100.0 < 100.0 ? metres / length * 100.0 : 100.0;
    };
    const bool r = aga.m_bReversed;
    aga.m_dStartHeadingExt = LinkEndHeading(m_startPolyline, true, r, 0.0, false);
    aga.m_dEndHeadingExt = LinkEndHeading(m_endPolyline, false, r, 0.0, false);
    aga.m_dStartHeading15 = LinkEndHeading(m_startPolyline, true, r, share(15.0, startLength), false);
    aga.m_dEndHeading15 = LinkEndHeading(m_endPolyline, false, r, share(15.0, endLength), false);
    aga.m_dStartHeading50 = LinkEndHeading(m_startPolyline, true, r, share(50.0, startLength), false);
    aga.m_dEndHeading50 = LinkEndHeading(m_endPolyline, false, r, share(50.0, endLength), false);
    return true;
}

bool CAGBuilder::Extend(vector<uint64>& polyline, uint64 neighbour, bool atMapStart,
                        double& length)
{
    if (!ReadRoute(neighbour, kGetAttribute))
        return false;
    const uint32 neighbourLength = m_pRouteData->dwLength;
    if (!m_pMapTools->GetLinkDrawData(uint32(neighbour), *m_pLinkAllData, uint32(neighbour >> 32),
                                      kDrawReadMask) ||
        m_pLinkAllData->nNumPoints < 2 || !m_pLinkAllData->pPoints) {
        ZP_LOG(Log::Error, "<%s><%s> GetAGLinkInfo(): GetLinkDrawData(%I64u) failed! ", "Routing",
               kGetAttribute, neighbour);
        return false;
    }
    const uint32 m = uint32(m_pLinkAllData->nNumPoints);
    m_neighbourPoints.clear();
    for (uint32 i = 0; i < m; ++i)
        m_neighbourPoints.push_back(Pack(m_pLinkAllData->pPoints[i]));
    // Orient the neighbour so that it meets the polyline's end with its shared point.
    const uint64 joint = atMapStart ? polyline.front() : polyline.back();
    const bool neighbourStartsAtJoint = m_neighbourPoints.front() == joint;
    vector<uint64> joined;
    if (atMapStart) {
        // neighbour points running into the joint, then the polyline
        for (uint32 k = 0; k + 1 < m; ++k)
            joined.push_back(neighbourStartsAtJoint ? m_neighbourPoints[m - 1 - k]
                                                    : m_neighbourPoints[k]);
        for (uint64 p : polyline)
            joined.push_back(p);
    } else {
        for (uint64 p : polyline)
            joined.push_back(p);
        for (uint32 k = 1; k < m; ++k)
            joined.push_back(neighbourStartsAtJoint ? m_neighbourPoints[k]
                                                    : m_neighbourPoints[m - 1 - k]);
    }
    if (joined.size() != polyline.size() + m - 1)
        return false;
    polyline.swap(joined);
    length += neighbourLength;
    return true;
}

bool CAGBuilder::GetAGLinkAttributeFromLink(TAGAttributes& out, const CRCLink& link)
{
    out.m_uuid = uint64(link.GetLinkId());
    out.m_bReversed = link.GetDirection() != 0;
    if (!GetAGLinkAttribute(out))
        return false;
    if (link.HasWaypointIndex()) {
        TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
        bool found = false;
        for (uint64 i = 0; links && i < links->size() && !found; ++i)
            found = (*links)[i] == &link;
        System::Assert(found, "itRCLink != m_pRouteBase->GetRouteCalculationLinks().end()",
                       "CAGBuilder::GetAGLinkAttributeFromLink", __FILE__, __LINE__);
        if (found)
            out.m_nLength = link.GetLength();
    }
    return true;
}

bool CAGBuilder::ReadRouteLink(uint64 pos, TAGAttributes& out)
{
    TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
    if (!links || pos >= links->size())
        return false;
    out = TAGAttributes();
    out.m_nRouteIndex = int64(pos);
    return GetAGLinkAttributeFromLink(out, *(*links)[pos]);
}

void CAGBuilder::ApplyConditionalManoeuvres(const TLinkCdm* records, uint32 count,
                                            TAGAttributes& c, const set<uint64>* visited)
{
    if (c.m_bRestricted || !m_pEvaluator)
        return;
    for (uint32 i = 0; i < count; ++i) {
        const TLinkCdm& record = records[i];
        // Conditional manoeuvres: flag byte & 0x90 is 0x10.
        if ((record.wKind & 0x90) != 0x10 || !m_pEvaluator->IsConditionalManoeuvreApplying(record))
            continue;
        if (LinkKeyOf(record.dwTileId, uint32(record.dwValue)) != c.m_uuid)
            continue;
        const bool noTarget = record.dwViaRef < 0;
        const bool visitedTarget =
            !noTarget && visited &&
            visited->count(LinkKeyOf(record.dwViaTileId, uint32(record.dwViaRef))) != 0;
        if (noTarget || visitedTarget) {
            c.m_bRestricted = true;
            c.m_nRestrictions |= TAGLinkAttributes::ERClosed;
            return;
        }
    }
}

bool CAGBuilder::ReadNodeConnections(const TAGAttributes& l, vector<TAGAttributes>& out,
                                     const set<uint64>* visited)
{
    out.clear();
    if (!ReadRoute(l.m_uuid, "CAGBuilder::ReadNodeConnections"))
        return false;
    // The link's conditional manoeuvres, kept before its record buffer is read over.
    vector<TLinkCdm> cdms;
    if (m_pEvaluator && m_pRouteData->wCdmCount > 0) {
        const int32 n = m_pRouteData->wCdmCount < int16(kLinkMaxCdms) ? m_pRouteData->wCdmCount
                                                                      : int16(kLinkMaxCdms);
        if (!cdms.assign(m_pRouteData->aCdms, m_pRouteData->aCdms + n))
            return false;
    }
    uint32 first = 0, count = 0;
    EndGroup(*m_pRouteData, !l.m_bReversed, first, count);
    TLinkConnection connections[kLinkMaxConnections];
    for (uint32 k = 0; k < count; ++k)
        connections[k] = m_pRouteData->aConnections[first + k];
    const uint64 node = l.m_endPoint;
    for (uint32 k = 0; k < count; ++k) {
        TAGAttributes x;
        x.m_uuid = LinkKeyOf(connections[k].dwTileId, connections[k].dwRef);
        if (x.m_uuid == l.m_uuid)
            continue;
        if (!GetAGLinkAttribute(x, &node))
            return false;
        if (!cdms.empty())
            ApplyConditionalManoeuvres(cdms.begin(), uint32(cdms.size()), x, visited);
        if (!out.push_back(x))
            return false;
    }
    return true;
}

} // namespace zp
