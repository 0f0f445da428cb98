// CAGBuilder: the run and the creation walk, which attaches an abstract geometry to every
// route-calculation link that ends at a manoeuvre, a waypoint or a class or access boundary, and
// merges manoeuvres that follow each other within a few metres.

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGAccessEvaluator.h"
#include "Routing/Guidance/AGBuilder.h"
#include "Routing/Module/RouteWaypoint.h"

#include "DBTools/DBTools.h"

#include "DBReader/LinkData.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

using agb::Norm;

CRDAbstractGeometry* LastGeometry(const CRCLink& link)
{
    return link.HasAbstractGeometry()
               ? static_cast<CRDAbstractGeometry*>(link.GetAttachments()->back())
               : nullptr;
}

} // namespace

bool CAGBuilder::Run()
{
    if (!m_pEvaluator && m_pPreferences) {
        m_pOwnEvaluator = CAGAccessEvaluator::Create(*m_pPreferences, m_pRouteBase);
        m_pEvaluator = m_pOwnEvaluator.get();
    }
    if (!m_pEvaluator) {
        ZP_LOG(Log::Error, "<%s><%s> No conditional restriction evaluator for the request",
               "Routing", "CAGBuilder::Run");
        return false;
    }
    return CollectManoeuvreDescriptors() && CreateAbstractGeometry();
}

bool CAGBuilder::GetForkType(const CRCLink* link, const CRCLink* next, bool distanceKnown,
                             uint32& type)
{
    type = 0;
    if (!link || !next)
        return true;
    const uint64 id = uint64(link->GetLinkId());
    if (!m_pRouteData || !m_pMapTools || !m_pMapTools->ReadLinkRouteData(*m_pRouteData, id)) {
        ZP_LOG(Log::Error, "<%s><%s> GetAbstractGeometry(): ReadLinkRouteData(%I64u) failed! ",
               "Routing", "CAGBuilder::GetForkType", id);
        return false;
    }
    const DBReader::TLinkRoutingData& route = *m_pRouteData;
    const int32 count = route.wCdmCount < int16(DBReader::kLinkMaxCdms) ? route.wCdmCount
                                                                       : int16(DBReader::kLinkMaxCdms);
    for (int32 i = 0; i < count; ++i) {
        const DBReader::TLinkCdm& record = route.aCdms[i];
        if ((record.wKind & 0x80) == 0)
            continue;
        const uint64 high = record.dwTileId == 0xFFFFFFFFu ? 0 : record.dwTileId;
        if ((high << 32 | uint32(record.dwValue)) != uint64(next->GetLinkId()))
            continue;
        if ((record.wKind & 0x4000) && distanceKnown)
            type = 5;
        else if (record.wKind & 0x2000)
            type = 3;
        else if (record.wKind & 0x1000)
            type = 4;
        break;
    }
    return true;
}

IRouteWaypoint* CAGBuilder::WaypointOf(const CRCLink& link) const
{
    if (!m_pWaypoints || !link.HasWaypointIndex())
        return nullptr;
    IRouteWaypointData::TWaypoints& waypoints = m_pWaypoints->GetWaypoints();
    const uint16 index = link.GetWaypointIndex();
    return index < waypoints.size() ? waypoints[index].get() : nullptr;
}

bool CAGBuilder::CreateWaypointGeometry(CRCLink& link, bool leaving)
{
    if (!link.HasWaypointIndex())
        return true;
    // The side of the link the waypoint lies on, in travel terms (1 left, 2 right).
    int32 side = 0;
    if (IRouteWaypoint* waypoint = WaypointOf(link)) {
        side = waypoint->GetMatchValue();
        if (link.GetDirection() != 0 && (side == 1 || side == 2)) {
            side = 3 - side;
            // Only CRouteWaypoint objects are matched to links.
            static_cast<CRouteWaypoint*>(waypoint)->m_nMatchValue = side;
        }
    }
    TRCLinkDeque& links = *m_pRouteBase->GetLinkDeque();
    uint16 lastIndex = 0;
    for (const CRCLink* l : links)
        if (l->HasWaypointIndex() && l->GetWaypointIndex() > lastIndex)
            lastIndex = l->GetWaypointIndex();
    CRDAbstractGeometry* g = new CRDAbstractGeometry;
    CRDAbstractGeometryItem* route = new CRDAbstractGeometryItem;
    if (!g || !route) {
        delete g;
        delete route;
        return false;
    }
    g->m_eType = IRDAbstractGeometry::AGT_Waypoint;
    route->m_eShapeForm = IRDAbstractGeometryItem::SF_Line;
    route->m_eKind = IRDAbstractGeometryItem::AIK_Route;
    route->m_nCount = 1;
    const uint16 index = link.GetWaypointIndex();
    if (!leaving) {
        route->m_nPart = 1;
        route->SetStartClock(6);
        if (index != lastIndex)
            route->SetEndClock(12);
    } else {
        route->m_nPart = 2;
        route->SetEndClock(12);
        if (index != 0)
            route->SetStartClock(6);
    }
    if (!g->AddItem(route)) {
        delete g;
        return false;
    }
    if (side == 1 || side == 2) {
        CRDAbstractGeometryItem* mark = new CRDAbstractGeometryItem;
        if (!mark) {
            delete g;
            return false;
        }
        mark->m_eShapeForm = IRDAbstractGeometryItem::SF_WaypointMark;
        mark->m_eKind = IRDAbstractGeometryItem::AIK_Route;
        mark->m_nCount = 1;
        mark->SetStartClock(side == 1 ? 9 : 3);
        if (!g->AddItem(mark)) {
            delete g;
            return false;
        }
    }
    return link.AddAbstractGeometry(g);
}

bool CAGBuilder::CreateAbstractGeometry()
{
    TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
    if (!links)
        return true;
    const TAGModeDistances limits = TAGModeDistances::For(m_nTransportMode);
    double running = 0.0, atLast = 0.0, previousEndHeading = 360.0;
    bool pendingDistance = false, toggle = false, insideRoundabout = false;
    CRCLink* previousLink = nullptr;
    uint64 previousPos = 0;
    TAGAttributes previous;
    for (uint64 pos = 0; pos < links->size(); ++pos) {
        if (IsCancelled())
            return false;
        CRCLink& link = *(*links)[pos];
        const double length = link.GetLength();
        if (!link.IsValid()) {
            running += length;
            continue;
        }
        TAGAttributes current;
        if (!ReadRouteLink(pos, current))
            return false;
        link.m_bRestricted = current.m_bRestricted ? 1 : 0;
        link.m_usCode = uint16((link.m_usCode & ~CRCLink::KCodeRestrictionMask) |
                               (current.m_nRestrictions & CRCLink::KCodeRestrictionMask));
        TAGAttributes next;
        const bool haveFollowing = pos + 1 < links->size();
        if (haveFollowing && (*links)[pos + 1]->IsValid()) {
            if (!ReadRouteLink(pos + 1, next))
                return false;
        } else if (haveFollowing) {
            System::Assert(link.HasWaypointIndex(), "pRCLinkCurrent->HasWaypoint()",
                           "CAGBuilder::CreateAbstractGeometry", __FILE__, __LINE__);
        }
        // Two waypoint links of one stop: their waypoints are matched to the same link (without
        // waypoint data: the links are the same map link).
        const CRCLink* following = haveFollowing ? (*links)[pos + 1] : nullptr;
        bool sameStop = false;
        if (following && link.HasWaypointIndex() && following->HasWaypointIndex() &&
            (!toggle || following->GetLinkId() == link.GetLinkId())) {
            const IRouteWaypoint* a = WaypointOf(link);
            const IRouteWaypoint* b = WaypointOf(*following);
            sameStop = a && b ? a->GetLinkId() == b->GetLinkId()
                              : following->GetLinkId() == link.GetLinkId();
        }
        const bool roundaboutEntry = !current.m_bRoundabout && next.IsValid() && next.m_bRoundabout;
        const bool roundaboutExit =
            current.m_bRoundabout && next.IsValid() && !next.m_bRoundabout && insideRoundabout;
        if (insideRoundabout) {
            running += length;
            if (roundaboutExit) {
                insideRoundabout = false;
                previousEndHeading = 360.0;
            }
            continue;
        }

        bool due = roundaboutEntry;
        const TManoeuvreDescriptor* d = current.m_pManoeuvreDescriptor;
        if (d && !sameStop) {
            uint64 out = pos + 1;
            while (out < links->size() &&
                   uint64((*links)[out]->GetLinkId()) != d->outLink.m_attributes.m_uuid)
                ++out;
            System::Assert(out < links->size() && d->outLink.m_attributes.IsValid(),
                           "itOutLink != m_pRouteBase->GetRouteCalculationLinks().end()",
                           "CAGBuilder::CreateAbstractGeometry", __FILE__, __LINE__);
            for (uint64 i = pos + 1; i < out && i < links->size(); ++i)
                (*links)[i]->m_bInsideManoeuvre = 1;
            if (out < links->size() && (*links)[out]->GetLength() == 0)
                const_cast<TManoeuvreDescriptor*>(d)->m_arms.clear(); // the builder's own record
            due = due || !d->m_arms.empty();
        }
        if (link.HasWaypointIndex()) {
            if (!CreateWaypointGeometry(link, !toggle))
                return false;
            if (sameStop || toggle)
                due = false;
            // A waypoint on a link the route does not travel along takes its heading from the
            // neighbouring link: where the route goes on from it, or where it arrives.
            IRouteWaypoint* waypoint = WaypointOf(link);
            if (waypoint && link.GetLength() == 0) {
                const bool atRouteStart = !toggle;
                System::Assert(atRouteStart ? pos + 1 < links->size() : pos > 0,
                               atRouteStart
                                   ? "itRCLink < m_pRouteBase->GetRouteCalculationLinks().end() - 1"
                                   : "itRCLink > m_pRouteBase->GetRouteCalculationLinks().begin()",
                               "CAGBuilder::CreateAbstractGeometry", __FILE__, __LINE__);
                const uint64 neighbourPos = atRouteStart ? pos + 1 : pos - 1;
                if (atRouteStart ? pos + 1 < links->size() : pos > 0) {
                    TAGAttributes neighbour;
                    if (!(*links)[neighbourPos]->IsValid() || !ReadRouteLink(neighbourPos, neighbour))
                        return false;
                    waypoint->SetHeading(atRouteStart ? neighbour.m_dStartHeading
                                                      : neighbour.m_dEndHeading);
                }
            }
            toggle = !toggle;
        }
        uint32 classTransition = 0, restrictionTransition = 0;
        if (next.IsValid()) {
            classTransition = GetClassTransition(current.m_nClass, next.m_nClass);
            restrictionTransition =
                GetRestrictionTransition(current.m_nRestrictions, next.m_nRestrictions, true);
        }
        if (classTransition == 1)
            due = false;
        else if (classTransition != 0 || restrictionTransition != 0)
            due = true;
        if (!due) {
            running += length;
            continue;
        }

        CRDAbstractGeometry* g = new CRDAbstractGeometry;
        if (!g)
            return false;
        const bool hasArms = d && !d->m_arms.empty();
        if (roundaboutEntry) {
            if (!CreateRoundaboutGeometry(pos, *g, insideRoundabout)) {
                delete g;
                return false;
            }
            if (insideRoundabout) {
                running += length;
                if (!link.AddAbstractGeometry(g))
                    return false;
                previousLink = &link;
                previousPos = pos;
                previous = current;
                previousEndHeading = current.m_dEndHeading;
                pendingDistance = false;
                atLast = running;
                continue;
            }
            if (!hasArms) {
                delete g;
                running += length;
                continue;
            }
        }
        if (!d || !next.IsValid()) {
            // Due by a transition alone: without a descriptor there is no junction to draw.
            System::Assert(next.IsValid() || !d, "agaNext.IsValid()",
                           "CAGBuilder::CreateAbstractGeometry", __FILE__, __LINE__);
            delete g;
            running += length;
            continue;
        }
        const double distance = length + running - atLast;
        if (pendingDistance) {
            g->m_dDistance = distance;
            pendingDistance = false;
        }
        uint32 forkType = 0;
        if (!GetForkType(&link, following, g->m_dDistance != -1.0, forkType)) {
            delete g;
            return false;
        }
        g->m_nForkType = forkType;
        bool close = previousLink != nullptr && distance <= limits.closeManoeuvre &&
                     std::fabs(Norm(current.m_dEndHeading - previousEndHeading)) < 45.0;
        if (!GetAGForIntersections(*g, previous, current, next, close)) {
            delete g;
            return false;
        }
        bool merging = close;
        if (classTransition != 0) {
            g->m_nClassTransition = classTransition;
            merging = false;
        }
        if (restrictionTransition != 0) {
            g->m_nRestrictionTransition = restrictionTransition;
            merging = false;
        }
        running += length;
        if (merging && previousLink) {
            const CRDAbstractGeometry* before = LastGeometry(*previousLink);
            if (before && before->m_nForkType != 0 && g->m_nForkType == 0)
                g->m_nForkType = before->m_nForkType;
            previousLink->ReleaseAttachments(true);
            if (!previousLink->AddAbstractGeometry(g))
                return false;
            for (uint64 i = previousPos + 1; i <= pos; ++i)
                (*links)[i]->m_bInsideManoeuvre = 1;
            previousLink = nullptr;
            previous = TAGAttributes();
            previousEndHeading = 360.0;
            continue;
        }
        const uint32 special = g->m_nSpecialManoeuvre;
        if (!link.AddAbstractGeometry(g))
            return false;
        previousLink = &link;
        previousPos = pos;
        previous = current;
        previousEndHeading = current.m_dEndHeading;
        pendingDistance = special == 5;
        g->m_nSpecialManoeuvre = 0;
        atLast = running;
    }
    return true;
}

} // namespace zp
