#include "Routing/Description/RouteDescription.h"
#include "Routing/Module/RouteStateVector.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

namespace zp {

namespace {

// Logs the assertion with the expression text of the description's own code and goes on.
#define RD_ASSERT(cond, text, function)                                                            \
    ::zp::System::Assert(static_cast<bool>(cond), text, function, __FILE__, __LINE__)

constexpr double kNoHeading = CRDGuidance::KHeadingUnknown;

void Normalize(Envelope<int32>& e)
{
    if (e.minX > e.maxX)
        std::swap(e.minX, e.maxX);
    if (e.minY > e.maxY)
        std::swap(e.minY, e.maxY);
}

bool IsZero(const Envelope<int32>& e)
{
    return e.minX == 0 && e.minY == 0 && e.maxX == 0 && e.maxY == 0;
}

void ExtendBy(Envelope<int32>& e, const ICoordinate& c)
{
    Vec2<int32> p;
    c.GetIntPosition(p);
    e.Extend(p);
}

// Seconds between two absolute times, rounded toward zero.
uint32 SecondsBetween(const Time& later, const Time& earlier)
{
    return static_cast<uint32>((later.GetTicks() - earlier.GetTicks()) / Time::kTicksPerSecond);
}

Time Plus(const Time& t, uint32 seconds, int32 sign)
{
    return Time(t.GetTicks() + sign * static_cast<int64>(seconds) * Time::kTicksPerSecond);
}

IRDRouteElement* ElementAt(IRDSegment& segment, uint64 e)
{
    RDElementList& elements = segment.GetElements();
    return e < elements.size() ? elements[e].get() : nullptr;
}

IRDRouteElement* LastElement(IRDSegment& segment)
{
    RDElementList& elements = segment.GetElements();
    return elements.size() ? elements[elements.size() - 1].get() : nullptr;
}

} // namespace

CRouteDescription::CRouteDescription() : m_timeDistance(true), m_timeDistanceAux(true) {}

CRouteDescription::~CRouteDescription()
{
    delete m_pTerrainProfile;
}

void CRouteDescription::SetTerrainProfile(CTerrainProfile* profile)
{
    if (profile != m_pTerrainProfile)
        delete m_pTerrainProfile;
    m_pTerrainProfile = profile;
}

// ---- look-ups and iterator factories ----

IRDRouteElement& CRouteDescription::GetRouteElement(const IRTIndex& index)
{
    if (!index.IsValid() || index.GetSegment() >= m_segments.size())
        return m_emptyElement;
    IRDRouteElement* element = ElementAt(*m_segments[index.GetSegment()], index.GetElement());
    return element ? *element : m_emptyElement;
}

IRDRouteLink& CRouteDescription::GetRouteLink(const IRTIndex& index)
{
    IRDRouteElement& element = GetRouteElement(index);
    if (&element == &m_emptyElement || index.GetLink() >= element.GetLinks().size())
        return m_emptyLink;
    return *element.GetLinks()[index.GetLink()];
}

namespace {

template <class TIter> TIter Made(TIter it, uint32 bound, bool atEnd, const char* function)
{
    IRDI_pimpl& s = const_cast<IRDI_pimpl&>(it.GetState());
    if (atEnd) {
        s.SetEnd(bound, false, function);
        s.m_eAnchor = IRDI_pimpl::EAEnd;
    } else {
        s.SetBegin(bound, false, function);
        s.m_eAnchor = IRDI_pimpl::EABegin;
    }
    return it;
}

} // namespace

IRDIterRL CRouteDescription::BeginRL(uint32 bound)
{
    return Made(CRDIterRL(this), bound, false, "IRDI_pimpl::SetBegin");
}
IRDIterRL CRouteDescription::EndRL(uint32 bound)
{
    return Made(CRDIterRL(this), bound, true, "IRDI_pimpl::SetEnd");
}
IRDRevIterRL CRouteDescription::RBeginRL(uint32 bound)
{
    return Made(CRDRevIterRL(this), bound, true, "IRDI_pimpl::SetRbegin");
}
IRDRevIterRL CRouteDescription::REndRL(uint32 bound)
{
    return Made(CRDRevIterRL(this), bound, false, "IRDI_pimpl::SetRend");
}
IRDIterRE CRouteDescription::BeginRE(uint32 bound)
{
    return Made(CRDIterRE(this), bound, false, "IRDI_pimpl::SetBegin");
}
IRDIterRE CRouteDescription::EndRE(uint32 bound)
{
    return Made(CRDIterRE(this), bound, true, "IRDI_pimpl::SetEnd");
}
IRDRevIterRE CRouteDescription::RBeginRE(uint32 bound)
{
    return Made(CRDRevIterRE(this), bound, true, "IRDI_pimpl::SetRbegin");
}
IRDRevIterRE CRouteDescription::REndRE(uint32 bound)
{
    return Made(CRDRevIterRE(this), bound, false, "IRDI_pimpl::SetRend");
}

IRDIterRL CRouteDescription::AtRL(const IRTIndex& index, uint32 bound)
{
    CRDIterRL it(this);
    it.m_state.SetPosition(index, bound);
    return it;
}

IRDIterRE CRouteDescription::AtRE(const IRTIndex& index, uint32 bound)
{
    CRDIterRE it(this);
    it.m_state.SetPosition(index, bound);
    return it;
}

RDIterator CRouteDescription::GetLinkIterator(uint32 segment, uint32 element, uint32 link)
{
    RDIterator it;
    CRDIterRLEx& c = it.Cursor();
    c.m_pRoute = this;
    c.m_itSegment = segment;
    c.m_itElement = element;
    c.m_itLink = link;
    return it;
}

RDIterator CRouteDescription::GetSegmentEndIterator(uint32 segment)
{
    const uint64 n = m_segments.size();
    if (n != 0 && segment + 1ull < n)
        return GetLinkIterator(segment + 1, 1, 0);
    // The end of the route; a description without segments gives a cursor that never steps.
    const uint64 s = n ? n - 1 : 0;
    IRDRouteElement* last = n ? LastElement(*m_segments[s]) : nullptr;
    const uint64 e = n ? m_segments[s]->GetElements().size() : 0;
    return GetLinkIterator(static_cast<uint32>(s), static_cast<uint32>(e ? e - 1 : 0),
                           static_cast<uint32>(last ? last->GetLinks().size() : 0));
}

RDIterator CRouteDescription::SegmentEnd(uint32 segment)
{
    return RDIterator::Copy(GetSegmentEndIterator(segment));
}

RDIterator CRouteDescription::SegmentBegin(uint32 segment)
{
    return RDIterator::Copy(GetLinkIterator(segment, 1, 0));
}

uint32 CRouteDescription::CountLinksBetween(const IRTIndex& a, const IRTIndex& b)
{
    CRTIndex first, second;
    static_cast<IRTIndex&>(first) = b < a ? b : a;
    static_cast<IRTIndex&>(second) = b < a ? a : b;
    if (!first.IsSet(IRTIndex::EBLink))
        first.SetLink(0);
    if (!second.IsSet(IRTIndex::EBLink)) {
        const uint64 n = GetRouteElement(second).GetLinks().size();
        second.SetLink(static_cast<uint32>(n ? n - 1 : 0));
    }
    const IRDIterRL end = EndRL(EIBRoute);
    const IRDIterRL from = AtRL(first, EIBRoute);
    const IRDIterRL to = AtRL(second, EIBRoute);
    if (from == end || to == end)
        return 0;
    const RDIterator x = GetLinkIterator(first.GetSegment(), first.GetElement(), first.GetLink());
    const RDIterator y =
        GetLinkIterator(second.GetSegment(), second.GetElement(), second.GetLink());
    const int64 steps = y.StepsBackTo(x);
    return steps < 0 ? 0 : static_cast<uint32>(steps);
}

uint32 CRouteDescription::CountLinks()
{
    if (m_segments.size() == 0)
        return 0;
    const RDIterator end = GetSegmentEndIterator(static_cast<uint32>(m_segments.size() - 1));
    const int64 steps = end.StepsBackTo(GetLinkIterator(0, 1, 0));
    return steps < 0 ? 0 : static_cast<uint32>(steps);
}

bool CRouteDescription::GetMarkedShape(const IRTIndex& position, vector<const ICoordinate*>& points)
{
    CRTIndex at;
    static_cast<IRTIndex&>(at) = position;
    if (!at.IsSet(IRTIndex::EBLink)) {
        const uint64 n = GetRouteElement(at).GetLinks().size();
        at.SetLink(static_cast<uint32>(n ? n - 1 : 0));
    }
    IRDIterRE element = AtRE(at, EIBRoute);
    if (element == EndRE(EIBRoute))
        return false;
    const IRDGuidanceDirection& direction = (*element).GetGuidance().GetGuidanceDirection();
    if (direction.IsDeparture() || direction.IsDestination())
        return false;
    RDIterator cursor = GetLinkIterator(at.GetSegment(), at.GetElement(), at.GetLink());
    while (cursor.GetLink().GetMarkedStart() < 0) {
        if (!cursor.Prev()) {
            points.clear();
            return false;
        }
    }
    points.clear();
    {
        const IRDRouteLink& link = cursor.GetLink();
        const vector<CCoordinate*>& shape = link.GetShape();
        for (uint64 n = static_cast<uint64>(link.GetMarkedStart()); n < shape.size(); ++n)
            points.push_back(shape[n]);
    }
    while (cursor.Next()) {
        const IRDRouteLink& link = cursor.GetLink();
        if (&link == &m_emptyLink)
            break; // the end of the route
        const vector<CCoordinate*>& shape = link.GetShape();
        for (uint64 n = 0; n < shape.size(); ++n) {
            if (link.GetMarkedEnd() >= 0 && n > static_cast<uint64>(link.GetMarkedEnd()))
                return true;
            const ICoordinate* p = shape[n];
            if (points.size() != 0) {
                const ICoordinate* last = points[points.size() - 1];
                if (last->GetLatitude() == p->GetLatitude() &&
                    last->GetLongitude() == p->GetLongitude())
                    continue;
            }
            points.push_back(p);
        }
    }
    points.clear();
    return false;
}

// ---- PostProcess ----

bool CRouteDescription::JoinsPlain()
{
    const uint64 n = m_segments.size();
    if (n <= 1)
        return true;
    auto restricted = [](IRDRouteElement* element, bool last) {
        if (element == nullptr || element->GetLinks().size() == 0)
            return false;
        const RDLinkList& links = element->GetLinks();
        const IRDRouteLink& link = *links[last ? links.size() - 1 : 0];
        return link.GetTimeDistance().GetRestrictedShare() != -1.0;
    };
    for (uint64 i = 0; i < n; ++i) {
        IRDSegment& segment = *m_segments[i];
        if (i != 0 && restricted(ElementAt(segment, 1), false))
            return false;
        if (i + 1 != n && restricted(LastElement(segment), true))
            return false;
    }
    return true;
}

void CRouteDescription::ComputeEnvelopes()
{
    const uint64 n = m_segments.size();
    for (uint64 i = 0; i < n; ++i) {
        IRDSegment& segment = *m_segments[i];
        IRouteWaypoint* departure = segment.GetDeparture().get();
        IRouteWaypoint* destination = segment.GetDestination().get();
        if (departure)
            departure->SetKind(i == 0 ? 0 : 1);
        if (destination)
            destination->SetKind(i + 1 == n ? 3 : 2);
        Envelope<int32>& segEnvelope = segment.GetEnvelope();
        segEnvelope = Envelope<int32>();
        if (departure)
            ExtendBy(segEnvelope, departure->GetPosition());
        RDElementList& elements = segment.GetElements();
        for (uint64 e = 0; e < elements.size(); ++e) {
            IRDRouteElement& element = *elements[e];
            CRDGuidanceDirection& direction = element.GetGuidance().m_direction;
            // The waypoint codes follow the kinds both ways: after Erase or a join a leg that
            // became the first (last) one goes back to the plain departure (destination) code.
            if (direction.IsDeparture() && departure)
                direction.m_nDirection = departure->GetKind() == 1
                                             ? CRDGuidanceDirection::EDDepartureWaypoint
                                             : CRDGuidanceDirection::EDDeparture;
            else if (direction.IsDestination() && destination)
                direction.m_nDirection = destination->GetKind() == 2
                                             ? CRDGuidanceDirection::EDDestinationWaypoint
                                             : CRDGuidanceDirection::EDDestination;
            Envelope<int32>& elemEnvelope = element.EnvelopeRecord();
            elemEnvelope = Envelope<int32>();
            RDLinkList& links = element.GetLinks();
            for (uint64 l = 0; l < links.size(); ++l) {
                IRDRouteLink& link = *links[l];
                Envelope<int32>& linkEnvelope = link.EnvelopeRecord();
                linkEnvelope = Envelope<int32>();
                const vector<CCoordinate*>& shape = link.GetShape();
                if (shape.size() > m_nMaxLinkPoints)
                    m_nMaxLinkPoints = static_cast<uint32>(shape.size());
                for (const CCoordinate* point : shape)
                    ExtendBy(linkEnvelope, *point);
                Normalize(linkEnvelope);
                elemEnvelope.Union(linkEnvelope);
            }
            Normalize(elemEnvelope);
            if (!IsZero(elemEnvelope))
                segEnvelope.Union(elemEnvelope);
        }
        if (destination)
            ExtendBy(segEnvelope, destination->GetPosition());
        Normalize(segEnvelope);
        m_envelope.Union(segEnvelope);
    }
}

void CRouteDescription::JoinHeadings()
{
    const uint64 n = m_segments.size();
    double previous = kNoHeading;
    for (uint64 i = 0; i < n; ++i) {
        IRDRouteElement* first = ElementAt(*m_segments[i], 0);
        IRDRouteElement* last = LastElement(*m_segments[i]);
        if (first == nullptr)
            continue;
        if (first->GetGuidance().m_dHeading == kNoHeading && previous != kNoHeading)
            first->GetGuidance().m_dHeading = previous;
        previous = last->GetGuidance().m_dHeading;
    }
    double next = kNoHeading;
    for (uint64 i = n; i-- > 0;) {
        IRDRouteElement* first = ElementAt(*m_segments[i], 0);
        IRDRouteElement* last = LastElement(*m_segments[i]);
        if (first == nullptr)
            continue;
        if (last->GetGuidance().m_dHeading == kNoHeading && next != kNoHeading)
            last->GetGuidance().m_dHeading = next;
        next = first->GetGuidance().m_dHeading;
    }
}

bool CRouteDescription::PostProcess()
{
    const bool joinsPlain = JoinsPlain();
    CRDTimeDistance elementSum(true), segmentFromElement(true), routeFromElement(joinsPlain),
        spareRoute(joinsPlain), segmentSum(true), routeSum(joinsPlain);
    m_envelope = Envelope<int32>();
    m_nMaxLinkPoints = 0;
    Time firstPTDeparture, lastPTArrival, pendingDeparture;
    uint32 leading = 0, trailing = 0;

    ComputeEnvelopes();
    const uint64 n = m_segments.size();
    for (uint64 i = 0; i < n; ++i) {
        IRDSegment& segment = *m_segments[i];
        if (segment.GetKind() == IRDSegment::ESKPublicTransport) {
            if (firstPTDeparture.GetTicks() == 0)
                firstPTDeparture = segment.GetPTInformation().GetDepartureTime();
            lastPTArrival = segment.GetPTInformation().GetArrivalTime();
        }
    }
    JoinHeadings();

    for (uint64 i = n; i-- > 0;) {
        IRDSegment& segment = *m_segments[i];
        CRDPTInformation& pt = segment.GetPTInformation();
        if (segment.GetKind() == IRDSegment::ESKPublicTransport) {
            pendingDeparture = pt.m_departureTime;
            continue;
        }
        segmentSum.Reset();
        segmentFromElement.Reset();
        RDElementList& elements = segment.GetElements();
        for (uint64 e = elements.size(); e-- > 0;) {
            IRDRouteElement& element = *elements[e];
            elementSum.Reset();
            RDLinkList& links = element.GetLinks();
            for (uint64 l = links.size(); l-- > 0;) {
                IRDRouteLink& link = *links[l];
                link.ToElementEndRecord() = elementSum;
                elementSum.Add(link.GetTimeDistance());
                elementSum.SetTimeS(elementSum.GetTimeComponent(0) + link.GetExtraTimeS(), 0);
            }
            if (links.size() != 0) {
                segmentFromElement.Add(elementSum);
                routeFromElement.Add(elementSum);
            }
            segmentSum.Add(elementSum);
            routeSum.Add(elementSum);
            element.TimeDistanceRecord() = elementSum;
            element.ToSegmentEndRecord() = segmentFromElement;
            element.ToRouteEndRecord() = routeFromElement;
            element.InvalidateCaches();
        }
        segment.GetTimeDistance() = segmentSum;
        if (m_departureTime.GetTicks() != 0) {
            ZP_ASSERT(false, "CRouteDescription::PostProcess");
            const uint32 d = segmentSum.GetTimeS(0);
            if (i + 1 == n) {
                pt.m_departureTime = n == 1 ? m_departureTime : lastPTArrival;
                pt.m_arrivalTime = Plus(pt.m_departureTime, d, 1);
                trailing = d;
            } else if (i == 0) {
                pt.m_arrivalTime = firstPTDeparture;
                pt.m_departureTime = Plus(pt.m_arrivalTime, d, -1);
                leading = d;
            } else if (pendingDeparture.GetTicks() != 0) {
                pt.m_arrivalTime = pendingDeparture;
                pt.m_departureTime = Plus(pt.m_arrivalTime, d, -1);
                pendingDeparture = Time();
            }
        }
    }

    if (m_departureTime.GetTicks() != 0) {
        routeSum.SetDistanceM(0, 0);
        for (uint64 i = 0; i < n; ++i)
            routeSum.Add(m_segments[i]->GetTimeDistance());
        routeSum.SetTimeS(SecondsBetween(lastPTArrival, firstPTDeparture) + leading + trailing, 0);
        routeFromElement = routeSum;
        spareRoute = routeSum;
        for (uint64 i = 0; i < n; ++i) {
            IRDSegment& segment = *m_segments[i];
            segmentSum = segment.GetTimeDistance();
            if (segment.GetKind() == IRDSegment::ESKPublicTransport) {
                routeFromElement.SetTimeS(
                    SecondsBetween(lastPTArrival, segment.GetPTInformation().m_departureTime) +
                        trailing,
                    0);
                spareRoute = routeFromElement;
            }
            segmentFromElement = segmentSum;
            RDElementList& elements = segment.GetElements();
            for (uint64 e = 0; e < elements.size(); ++e) {
                IRDRouteElement& element = *elements[e];
                element.ToSegmentEndRecord() = segmentFromElement;
                element.ToRouteEndRecord() = routeFromElement;
                element.InvalidateCaches();
                segmentFromElement.Subtract(element.GetTimeDistance());
                routeFromElement.Subtract(element.GetTimeDistance());
            }
            spareRoute.Subtract(segmentSum);
            routeFromElement = spareRoute;
        }
    }
    m_timeDistance = routeSum;
    return true;
}

// ---- Erase and AppendDescription ----

bool CRouteDescription::Erase(const IRTIndex& position, const DBTools::CDBTools* tools)
{
    if (!position.IsValid() || AtRL(position, EIBRoute) == EndRL(EIBRoute)) {
        ZP_LOG(Log::Error, "<%s><%s> Invalid index", "Routing", "CRouteDescription::Erase");
        return false;
    }
    const RDIterator at =
        GetLinkIterator(position.GetSegment(), position.GetElement(), position.GetLink());
    const int64 steps = at.StepsBackTo(GetLinkIterator(0, 1, 0));
    if (steps < 0) {
        ZP_LOG(Log::Error, "<%s><%s> Invalid index", "Routing", "CRouteDescription::Erase");
        return false;
    }
    uint64 count = static_cast<uint64>(steps) + 1;
    const uint32 oldTotal = m_timeDistance.GetDistanceM(0);
    bool removedSegment = false;
    while (count > 0 && m_segments.size() != 0) {
        IRDSegment& segment = *m_segments[0];
        IRDRouteElement* first = ElementAt(segment, 1);
        if (first == nullptr || first->GetLinks().size() == 0) {
            ZP_ASSERT(false, "CRouteDescription::Erase");
            return false;
        }
        first->GetLinks().pop_front();
        --count;
        removedSegment = false;
        if (first->GetLinks().size() == 0) {
            RDElementList& elements = segment.GetElements();
            elements.erase(elements.begin() + 1);
            if (elements.size() <= 1) {
                m_segments.pop_front();
                removedSegment = true;
            }
        }
    }
    if (m_segments.size() != 0) {
        if (!removedSegment) {
            IRDSegment& segment = *m_segments[0];
            IRDRouteElement* departure = ElementAt(segment, 0);
            IRDRouteElement* first = ElementAt(segment, 1);
            if (departure == nullptr ||
                !departure->GetGuidance().GetGuidanceDirection().IsDeparture() ||
                first == nullptr || first->GetLinks().size() == 0) {
                ZP_LOG(Log::Error, "<%s><%s> Invalid structure", "Routing",
                       "CRouteDescription::Erase");
                return false;
            }
            IRDRouteLink& link = *first->GetLinks()[0];
            CRDGuidance& guidance = departure->GetGuidance();
            if (link.GetShape().size() != 0) {
                const CCoordinate& start = *link.GetShape()[0];
                guidance.m_position = start;
                link.MatchCoordinate(start, tools, IRDRouteLink::EMRHeading);
                guidance.m_dHeading = link.GetMatchInformation().GetValue4();
            }
            const vector<DBReader::TLinkName>& names = link.GetAttributes().GetNames();
            if (names.size() != 0 && segment.GetDeparture())
                segment.GetDeparture()->SetName(names[0].strName);
        }
        PostProcess();
    }
    if (m_pTerrainProfile)
        m_pTerrainProfile->Cut(oldTotal, m_timeDistance.GetDistanceM(0));
    return true;
}

bool CRouteDescription::AppendDescription(IRouteDescription& other, IRouteWaypointData& waypoints,
                                          bool asNewSegments)
{
    if (m_segments.size() == 0)
        return false;
    RDSegmentList& theirs = other.GetSegments();
    if (theirs.size() == 0)
        return true;
    if (asNewSegments) {
        for (uint64 i = 0; i < theirs.size(); ++i)
            m_segments.push_back(theirs[i]);
    } else {
        IRDSegment& last = *m_segments[m_segments.size() - 1];
        const shared_ptr<IRDSegment> otherFirst = theirs[0];
        RDElementList& lastElements = last.GetElements();
        RDElementList& firstElements = otherFirst->GetElements();
        // Joining needs a destination element here and two elements there; anything less would
        // move links into or out of elements that do not exist.
        if (lastElements.size() == 0 || firstElements.size() < 2) {
            ZP_ASSERT(false, "CRouteDescription::AppendDescription");
            return false;
        }
        firstElements.pop_front();
        IRDRouteElement& firstOld = *firstElements[0];
        RD_ASSERT(!firstOld.GetGuidance().GetGuidanceDirection().IsDeparture(),
                  "!pFirstElementOld->GetGuidance().GetGuidanceDirection().IsDeparture()",
                  "CRouteDescription::AppendDescription");
        const shared_ptr<IRDRouteElement> destination = lastElements[lastElements.size() - 1];
        RDLinkList& moved = destination->GetLinks();
        RDLinkList& target = firstOld.GetLinks();
        for (uint64 l = moved.size(); l-- > 0;)
            target.push_front(moved[l]);
        lastElements.pop_back();
        if (lastElements.size() != 0) {
            IRDRouteElement& lastNew = *lastElements[lastElements.size() - 1];
            RD_ASSERT(!lastNew.GetGuidance().GetGuidanceDirection().IsDestination(),
                      "!pLastElementNew->GetGuidance().GetGuidanceDirection().IsDestination()",
                      "CRouteDescription::AppendDescription");
        }
        for (uint64 e = 0; e < firstElements.size(); ++e)
            lastElements.push_back(firstElements[e]);
        for (uint64 i = 1; i < theirs.size(); ++i)
            m_segments.push_back(theirs[i]);
        IRouteWaypointData::TWaypoints& list = waypoints.GetWaypoints();
        if (list.size() > 1)
            list[1] = otherFirst->GetDestination();
        else
            RD_ASSERT(false, "pWaypoints->GetWaypoints().size() > 1",
                      "CRouteDescription::AppendDescription");
    }
    IRouteWaypointData::TWaypoints& list = waypoints.GetWaypoints();
    for (uint64 i = 0; i < m_segments.size(); ++i) {
        IRDSegment& segment = *m_segments[i];
        if (i < list.size())
            segment.GetDeparture() = list[i];
        if (i + 1 < list.size())
            segment.GetDestination() = list[i + 1];
        else
            RD_ASSERT(false, "unWpNum < pWaypoints->GetWaypoints().size()",
                      "CRouteDescription::AppendDescription");
        if (i != 0 && segment.GetDeparture())
            segment.GetDeparture()->SetFlagB(false);
        if (segment.GetDestination())
            segment.GetDestination()->SetFlagB(false);
    }
    return true;
}

} // namespace zp
