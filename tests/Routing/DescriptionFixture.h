#pragma once

// Route descriptions built by hand for the description tests. A route is given as one list of
// link counts per segment, element 0 (the departure element) first: {{0, 3, 2}, {0, 1, 1}} is
// two segments of three elements. Links are numbered 1, 2, ... in travel order; link n takes
// 10 x n seconds and 100 x n metres and runs east along latitude 48 from longitude n / 1000 to
// (n + 1) / 1000 degrees. Element 0 is a departure (22), the last element a destination (25),
// the others go straight on (7).

#include "Routing/Description/RouteDescription.h"
#include "Routing/Module/RouteStateVector.h"
#include "Routing/Module/RouteWaypoint.h"

#include "Platform/STL/stl_shared_ptr.h"

#include <vector>

namespace rdtest {

using namespace zp;

inline CCoordinate Degrees(double lat, double lon)
{
    CCoordinate c;
    c.SetLatitude(lat);
    c.SetLongitude(lon);
    return c;
}

inline shared_ptr<CRDRouteLink> MakeLink(int64 id, uint32 timeS, uint32 distanceM,
                                         const std::vector<CCoordinate>& shape)
{
    shared_ptr<CRDRouteLink> link = make_shared<CRDRouteLink>();
    link->m_nLinkId = id;
    link->m_nLinkKind = 0;
    link->m_timeDistance.Set(timeS, distanceM);
    for (const CCoordinate& c : shape)
        link->AppendShapePoint(c);
    return link;
}

inline shared_ptr<CRDRouteLink> NumberedLink(int64 n)
{
    return MakeLink(n, static_cast<uint32>(10 * n), static_cast<uint32>(100 * n),
                    {Degrees(48.0, n / 1000.0), Degrees(48.0, (n + 1) / 1000.0)});
}

inline shared_ptr<CRDRouteElement> MakeElement(uint32 direction, double heading = 90.0)
{
    shared_ptr<CRDRouteElement> element = make_shared<CRDRouteElement>();
    element->m_guidance.m_direction.m_nDirection = direction;
    element->m_guidance.m_dHeading = heading;
    element->m_nElementType = IRDRouteElement::EETRoute;
    return element;
}

inline shared_ptr<CRouteWaypoint> MakeWaypoint(int32 id, double lon)
{
    shared_ptr<CRouteWaypoint> w = make_shared<CRouteWaypoint>(id);
    w->SetPosition(Degrees(48.0, lon));
    return w;
}

// Fills the description by the link counts; returns the waypoints in order (one more than the
// segments). Links are numbered from firstLink.
inline std::vector<shared_ptr<CRouteWaypoint>>
Build(CRouteDescription& route, const std::vector<std::vector<int>>& counts, int64 firstLink = 1)
{
    std::vector<shared_ptr<CRouteWaypoint>> waypoints;
    int64 n = firstLink;
    waypoints.push_back(MakeWaypoint(0, n / 1000.0));
    for (size_t s = 0; s < counts.size(); ++s) {
        shared_ptr<CRDSegment> segment = make_shared<CRDSegment>();
        segment->m_nKind = IRDSegment::ESKMap;
        for (size_t e = 0; e < counts[s].size(); ++e) {
            const uint32 direction = e == 0 ? 22u : (e + 1 == counts[s].size() ? 25u : 7u);
            shared_ptr<CRDRouteElement> element = MakeElement(direction);
            for (int l = 0; l < counts[s][e]; ++l)
                element->m_links.push_back(NumberedLink(n++));
            segment->m_elements.push_back(element);
        }
        segment->m_departure = waypoints.back();
        waypoints.push_back(MakeWaypoint(static_cast<int32>(s + 1), n / 1000.0));
        segment->m_destination = waypoints.back();
        route.m_segments.push_back(segment);
    }
    return waypoints;
}

// Link ids in travel order, as a flat walk over the lists (element 0 skipped).
inline std::vector<int64> FlatLinkIds(CRouteDescription& route)
{
    std::vector<int64> ids;
    RDSegmentList& segments = route.GetSegments();
    for (uint64 s = 0; s < segments.size(); ++s) {
        RDElementList& elements = segments[s]->GetElements();
        for (uint64 e = 1; e < elements.size(); ++e)
            for (uint64 l = 0; l < elements[e]->GetLinks().size(); ++l)
                ids.push_back(elements[e]->GetLinks()[l]->GetLinkId());
    }
    return ids;
}

inline IRDSegment& Seg(CRouteDescription& route, uint64 s)
{
    return *route.GetSegments()[s];
}

inline IRDRouteElement& Elem(CRouteDescription& route, uint64 s, uint64 e)
{
    return *route.GetSegments()[s]->GetElements()[e];
}

} // namespace rdtest
