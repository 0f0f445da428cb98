// CAGManoeuvreFilter: the walk from the destination back to the start and the decision per
// manoeuvre.

#include "Routing/Guidance/AGManoeuvreFilter.h"

#include <cmath>

namespace zp {

namespace {

bool IsAlwaysKept(const CRDAbstractGeometry& g)
{
    return g.GetType() == IRDAbstractGeometry::AGT_Waypoint ||
           (g.GetType() == IRDAbstractGeometry::AGT_Roundabout && g.m_nRoundaboutState != 2) ||
           g.m_nClassTransition != 0;
}

} // namespace

CAGManoeuvreFilter::CAGManoeuvreFilter(CBaseRoute& route, CAGBuilder& builder,
                                       IAGLinkAttributeReader* links, uint32 transportMode,
                                       uint32 profileCode, const IRouteProgressData* progress)
    : m_route(route), m_pLinks(route.GetLinkDeque()), m_builder(builder), m_pLinkReader(links),
      m_nTransportMode(transportMode), m_nProfileCode(profileCode), m_pProgress(progress)
{
}

CRDAbstractGeometry* CAGManoeuvreFilter::LastGeometry(const CRCLink& link)
{
    if (!link.HasAbstractGeometry())
        return nullptr;
    // Only abstract geometries hang on route-calculation links.
    return static_cast<CRDAbstractGeometry*>(link.GetAttachments()->back());
}

uint64 CAGManoeuvreFilter::LengthBetween(TPosition p, TPosition to, uint64 limit) const
{
    uint64 sum = 0;
    for (TPosition i = to; i > p && sum <= limit; --i)
        sum += (*m_pLinks)[i - 1]->GetLength();
    return sum;
}

bool CAGManoeuvreFilter::Run()
{
    if (!m_pLinks)
        return true;
    if (!FilterLinks())
        return false;
    int64 a = 0;
    for (CRCLink* link : *m_pLinks) {
        const int64 length = link->GetLength();
        link->m_nManoeuvreDistance = int32(a + length);
        a = link->HasAbstractGeometry() ? 0 : a + length;
    }
    if (!KeepsSilenced())
        DropSilencedGeometries();
    return true;
}

bool CAGManoeuvreFilter::FilterLinks()
{
    m_lastKept = m_pending = 0;
    for (TPosition p = m_pLinks->size(); p > 0; --p) {
        if (m_pProgress && m_pProgress->IsCancelled())
            return false;
        CRCLink& link = LinkBefore(p);
        const CRDAbstractGeometry* g = LastGeometry(link);
        if (!g) {
            link.m_ucSideRoads = m_nPassedArms;
        } else if (!link.HasWaypointIndex() && g->GetItems().size() < 2 &&
                   g->GetType() != IRDAbstractGeometry::AGT_Waypoint &&
                   g->m_nClassTransition == 0 && g->m_nRestrictionTransition == 0 &&
                   !(g->GetType() == IRDAbstractGeometry::AGT_Roundabout &&
                     g->m_nRoundaboutState != 2)) {
            // A bend without side roads: nothing to tell.
            link.m_ucSideRoads = m_nPassedArms;
            link.ReleaseAttachments(false);
        }
        FilterManoeuvre(p);
    }
    return true;
}

bool CAGManoeuvreFilter::FilterManoeuvre(TPosition p)
{
    CRCLink& link = LinkBefore(p);
    CRDAbstractGeometry* g = LastGeometry(link);
    if (!g)
        return false;
    if (IsAlwaysKept(*g)) {
        m_nLastBasicDirection = 0;
        m_bLastKeptAhead = false;
        link.m_ucSideRoads = m_nPassedArms;
        m_nPassedArms = 0;
        CommitPending();
        return true;
    }

    bool silence = true, fold = true, pendingSet = false;
    CAGAnalyzeData d;
    g->AnalyzeAG(d, m_nTransportMode);
    const uint32 s = g->m_nSpecialManoeuvre;
    if (d.m_nBasicDirection == CRDAbstractGeometry::BD_Ahead) {
        if (s == 0 && !d.HasCloseSideArm()) {
            if (d.EntersMajorRoad() || d.SideArmKeepsClass(true)) {
                silence = false;
                fold = false;
            } else if (d.RouteLosesClassBetweenMajorArms()) {
                silence = false;
            }
        } else if (s == 0) {
            const uint32 dominance = d.GetRouteDominance();
            if (dominance < 3 ||
                (dominance == 3 && d.SideArmIsAsStraight() && !d.RouteWithinThreshold(false)))
                silence = false;
            fold = false;
        } else {
            silence = ShouldSilenceSpecial(*g, d, true);
            fold = true;
        }
        ApplyClockShifts(*g, d, silence);
    } else if (s == 0 && !d.HasCloseSideArm() && !d.SideArmIsAsStraight() && !d.HasArmAhead() &&
               !d.HasComparableFarArm()) {
        const uint32 b = d.m_nBasicDirection;
        if (d.HasEligibleSideArm() &&
            (b == CRDAbstractGeometry::BD_Back ||
             (b == CRDAbstractGeometry::BD_Left && d.RouteBendsLeftward()) ||
             (b == CRDAbstractGeometry::BD_Right && d.RouteBendsRightward())))
            silence = false;
    } else if (!d.m_routeLink.m_bInManoeuvre && s != 0) {
        if (d.HasEligibleSideArm()) {
            if (s == 4 || s == 5 || s == 6 ||
                (m_nProfileCode == 2 && (g->m_nForkType == 1 || g->m_nForkType == 4)))
                silence = false;
            else
                silence = d.GetRouteDominance() < 4 ? d.RouteIsStraightBetweenWideArms()
                                                    : d.RouteWithinThreshold(true);
        }
    } else if (!d.IsSlightTurnOffAxis()) {
        silence = false;
    } else if (!link.HasWaypointIndex()) {
        pendingSet = true;
        m_pending = p;
    }

    const bool mergeTried =
        m_nTransportMode != 2 && !(silence && d.RouteIsSlight()) && m_nPassedArms == 0;
    if (mergeTried && MergeCloseTurns(p)) {
        silence = false;
        if (fold)
            silence = FoldsIntoNextTurn(p);
    } else if (!silence && fold) {
        silence = FoldsIntoNextTurn(p);
    }

    if (!d.HasOuterArmOnTurnSide()) {
        for (CRDAbstractGeometryItem* item : g->m_items) {
            if (item->m_eKind == IRDAbstractGeometryItem::AIK_Arm &&
                d.IsRestrictedRampArm(item->m_link, item->m_nStartClock[0])) {
                item->m_nStartClock[0] = AGClock::KNone;
                item->m_nStartClock[1] = AGClock::KNone;
            }
        }
        if (g->RemoveUnplacedItems())
            g->AnalyzeAG(d, m_nTransportMode);
    }
    if (silence && (g->m_nRestrictionTransition == 5 || g->m_nRestrictionTransition == 7))
        silence = false;
    if (!pendingSet)
        CommitPending();

    if (silence) {
        CountPassedArm(p, d);
        if (KeepsSilenced()) {
            g->m_bMerged = true;
        } else if (!pendingSet) {
            if (s == 1 && d.m_routeLink.m_nClass <= 3)
                g->m_bMerged = true;
            else
                link.ReleaseAttachments(true); // g is gone from here on
        }
        if (!(d.m_routeLink.m_bIntersection && d.m_routeNextLink.m_bIntersection))
            m_lastKept = 0;
        return true;
    }

    m_nLastBasicDirection = d.m_nBasicDirection;
    m_nPassedArms = 0;
    bool changed = false;
    const bool adjusted = g->AdjustRouteEndClock(d, changed);
    if (changed) {
        m_builder.ResolveArmConflicts(*g, d.m_routeLink.m_bInManoeuvre);
        g->AnalyzeAG(d, m_nTransportMode);
    }
    m_bLastKeptAhead = adjusted && d.m_nBasicDirection == CRDAbstractGeometry::BD_Ahead;
    m_lastKept = g->m_nGDDirection == CRDAbstractGeometry::KNoDirection ? p : 0;
    return true;
}

void CAGManoeuvreFilter::ApplyClockShifts(CRDAbstractGeometry& g, CAGAnalyzeData& d, bool& silence)
{
    const uint32 s = g.m_nSpecialManoeuvre;
    bool maySilence = false, wide = false, forkShift = false;
    uint8 routeIndex = CAGAnalyzeData::KNoIndex;
    int8 shift = 0;
    if (silence) {
        d.GetNoFollowFlags(s != 0, maySilence, wide);
        if (maySilence)
            forkShift = d.GetForkShift(routeIndex, shift);
    } else if (s != 0) {
        return;
    } else {
        forkShift = d.GetForkShift(routeIndex, shift);
        wide = true;
    }
    if (wide && !forkShift && d.m_dRouteAngleSpread <= 22.5 && d.HasEligibleSideArm() &&
        d.GetRouteDominance() <= 5)
        d.GetEdgeShift(true, routeIndex, shift);
    if (shift != 0 && routeIndex < g.m_items.size()) {
        CRDAbstractGeometryItem& route = *g.m_items[routeIndex];
        if (route.m_nEndClock[0] != AGClock::KNone)
            route.SetEndClock(AGClock::Add(route.m_nEndClock[0], shift));
        g.AnalyzeAG(d, 0);
    }
    if (!silence)
        return;
    if (m_nTransportMode == 2) {
        const uint32 routeLevel = CAGAnalyzeData::GetClassLevel(d.m_routeLink.m_nClass);
        auto comparable = [&](bool has, const TAGLinkAttributes& arm) {
            return has && !arm.m_bServiceRoad &&
                   int32(CAGAnalyzeData::GetClassLevel(arm.m_nClass)) - int32(routeLevel) < 3;
        };
        if (comparable(d.m_bHasLeft, d.m_leftLink) && comparable(d.m_bHasRight, d.m_rightLink))
            silence = false;
    } else {
        silence = d.m_nBasicDirection == CRDAbstractGeometry::BD_Ahead;
    }
}

bool CAGManoeuvreFilter::ShouldSilenceSpecial(const CRDAbstractGeometry& g, CAGAnalyzeData& d,
                                              bool strict)
{
    const uint32 s = g.m_nSpecialManoeuvre;
    if (!d.HasEligibleSideArm())
        return true;
    if (s == 4 || s == 5 || s == 6 || (m_nProfileCode == 2 && (g.m_nForkType == 1 || g.m_nForkType == 4)))
        return false;
    if (strict && s == 2)
        return d.GetRouteDominance() >= 3;
    if (strict && s == 1)
        return d.RouteWithinThresholdAndMinor();
    if (d.GetRouteDominance() > 3)
        return d.RouteWithinThreshold(true);
    return d.RouteIsStraightBetweenWideArms();
}

void CAGManoeuvreFilter::CountPassedArm(TPosition p, const CAGAnalyzeData& d)
{
    uint64 limit = 50;
    if (m_bLastKeptAhead)
        limit = d.m_routeLink.m_nClass <= 3 ? 300 : 100;
    const uint64 distance = m_lastKept != 0 ? LengthBetween(p, m_lastKept, limit) : 0;
    const bool near = distance <= limit;

    bool count = false;
    if (m_bLastKeptAhead) {
        count = m_lastKept != 0 && d.PassesKerbSideRamp() && near;
    } else if (m_nLastBasicDirection == CRDAbstractGeometry::BD_Right ||
               m_nLastBasicDirection == CRDAbstractGeometry::BD_Left) {
        const bool right = m_nLastBasicDirection == CRDAbstractGeometry::BD_Right;
        const bool has = right ? d.m_bHasRight : d.m_bHasLeft;
        const TAGLinkAttributes& arm = right ? d.m_rightLink : d.m_leftLink;
        count = has && !arm.m_bNoIntermediateCount && (arm.m_bAllowed || arm.m_nClass < 16);
        if (count && near)
            count = !arm.m_bWrongWay && !arm.m_bRestricted;
        else if (count && (arm.m_bWrongWay || arm.m_bRestricted))
            count = !arm.m_bMultiply && !arm.m_bRamp && !arm.m_bIntersection &&
                    !arm.m_bInManoeuvre;
        if (count && arm.m_nClass >= 16 && d.m_routeLink.m_nClass < 16)
            count = false;
    }
    if (count && m_nPassedArms < 255)
        ++m_nPassedArms;
    LinkBefore(p).m_ucSideRoads = m_nPassedArms;
}

bool CAGManoeuvreFilter::MergeCloseTurns(TPosition p)
{
    const TPosition partner = m_pending != 0 ? m_pending : m_lastKept;
    if (partner == 0 || partner <= p)
        return false;
    CRCLink& link = LinkBefore(p);
    CRCLink& partnerLink = LinkBefore(partner);
    CRDAbstractGeometry* a = LastGeometry(link);
    CRDAbstractGeometry* b = LastGeometry(partnerLink);
    if (!a || !b)
        return false;

    uint64 sum = 0;
    bool allIntersections = true;
    for (TPosition i = partner; i > p; --i) {
        const CRCLink& between = *(*m_pLinks)[i - 1];
        sum += between.GetLength();
        if (sum > 15 || between.HasWaypointIndex())
            return false;
        TAGAttributes attributes;
        allIntersections = allIntersections && m_pLinkReader &&
                           m_pLinkReader->GetAGLinkAttributeFromLink(attributes, between) &&
                           attributes.m_bIntersection;
    }

    CAGAnalyzeData da, db;
    a->AnalyzeAG(da, 0);
    b->AnalyzeAG(db, 0);
    const bool partnerPending = partner == m_pending;
    const uint32 ba = da.m_nBasicDirection, bb = db.m_nBasicDirection;
    if (db.m_routeLink.m_bInManoeuvre && db.BothSidesRestricted() &&
        ((ba == CRDAbstractGeometry::BD_Left && bb == CRDAbstractGeometry::BD_Left) ||
         (ba == CRDAbstractGeometry::BD_Right && bb == CRDAbstractGeometry::BD_Right))) {
        if (partnerPending)
            return false;
        partnerLink.ReleaseAttachments(true);
        MarkLinksBetween(p);
        return true;
    }

    uint32 code = CRDAbstractGeometry::KNoDirection;
    const double heading = AGClock::SignedDifference(a->m_dInHeading, b->m_dOutHeading);
    if (std::fabs(heading) > 167.5 && allIntersections && db.m_routeNextLink.m_bMultiply &&
        da.m_routeLink.m_bMultiply) {
        auto leftish = [](const CAGAnalyzeData& x) {
            return x.m_nBasicDirection == CRDAbstractGeometry::BD_Left || x.GetForkSide(true) == 2;
        };
        auto rightish = [](const CAGAnalyzeData& x) {
            return x.m_nBasicDirection == CRDAbstractGeometry::BD_Right || x.GetForkSide(true) == 1;
        };
        if (leftish(db) && leftish(da))
            code = a->IsRightHandTraffic() && b->IsRightHandTraffic() ? 0 : 1;
        else if (rightish(db) && rightish(da))
            code = !a->IsRightHandTraffic() && !b->IsRightHandTraffic() ? 14 : 13;
    } else if (!da.HasOuterArmOnTurnSide() && !db.HasOuterArmOnTurnSide()) {
        if (bb == CRDAbstractGeometry::BD_Left && ba == CRDAbstractGeometry::BD_Right)
            code = 11;
        else if (bb == CRDAbstractGeometry::BD_Right && ba == CRDAbstractGeometry::BD_Left)
            code = 4;
    }
    if (code == CRDAbstractGeometry::KNoDirection)
        return false;
    partnerLink.ReleaseAttachments(true);
    a->SetForcedGDDirection(code);
    if (partnerPending) {
        m_lastKept = partner;
        // Its geometry is gone: committing it later would remove another one of its link.
        m_pending = 0;
    }
    MarkLinksBetween(p);
    return true;
}

bool CAGManoeuvreFilter::FoldsIntoNextTurn(TPosition p)
{
    if (m_lastKept == 0 || m_lastKept <= p)
        return false;
    CRDAbstractGeometry* current = LastGeometry(LinkBefore(p));
    CRDAbstractGeometry* kept = LastGeometry(LinkBefore(m_lastKept));
    if (!current || !kept || LengthBetween(p, m_lastKept, 100) > 100)
        return false;
    CAGAnalyzeData dc, dk;
    current->AnalyzeAG(dc, 0);
    kept->AnalyzeAG(dk, 0);
    if (dc.m_nBasicDirection != CRDAbstractGeometry::BD_Ahead ||
        !dc.RouteIsCloserToBasicDirection() || !dc.RouteWithinThreshold(false))
        return false;
    const uint32 fork = dc.GetForkSide(false);
    return (dk.m_nBasicDirection == CRDAbstractGeometry::BD_Left && (fork == 0 || fork == 2)) ||
           (dk.m_nBasicDirection == CRDAbstractGeometry::BD_Right && (fork == 0 || fork == 1));
}

void CAGManoeuvreFilter::MarkLinksBetween(TPosition p)
{
    for (TPosition i = m_lastKept; i > p && m_lastKept != 0; --i)
        (*m_pLinks)[i - 1]->m_bInsideManoeuvre = 1;
}

void CAGManoeuvreFilter::CommitPending()
{
    if (m_pending == 0)
        return;
    LinkBefore(m_pending).ReleaseAttachments(true);
    m_pending = 0;
}

void CAGManoeuvreFilter::DropSilencedGeometries()
{
    for (CRCLink* link : *m_pLinks) {
        const CRDAbstractGeometry* g = LastGeometry(*link);
        if (g && g->IsMerged())
            link->ReleaseAttachments(true);
    }
}

} // namespace zp
