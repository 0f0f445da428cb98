// Meeting points of the two search trees and the stop bounds.

#include "Routing/Dijkstra/RoutingMeetingPoints.h"

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include "DBTools/DBTools.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

// A parent pointer that names a label (neither the root's null nor an unrecorded direction).
const TSetlEdge* Real(const TSetlEdge* p) { return p == TSetlEdge::None() ? nullptr : p; }

} // namespace

bool TMeetingPoints::Init(DBTools::CDBTools* tools, const TRutInfo* currentLink,
                          uint32 routeCount, CRoutingCDMEval* cdm, CRoutingDjkAStar* astar,
                          COpenList* forwardQueue, COpenList* backwardQueue, float weight)
{
    m_pDBTools = tools;
    m_pCurrentLink = currentLink;
    m_pCDMEval = cdm;
    m_pAStar = astar;
    m_pQueueFwd = forwardQueue;
    m_pQueueBwd = backwardQueue;
    m_uiStopFwd = m_uiStopBwd = 0xFFFFFFFFu;
    m_uiStopFloorFwd = m_uiStopFloorBwd = 0;
    m_uiBestTotal = 0xFFFFFFFFu;
    m_BestKey = TLinkKey{0xFFFFFFFFu, 0xFFFFFFFFu};
    m_pLastChecked = nullptr;
    m_bLastCheckOk = false;
    m_bCollectAll = routeCount > 1;
    m_fExtensionWeight = weight;
    m_bAcceptEndLinks = true;
    m_Candidates.clear();
    return true;
}

void TMeetingPoints::RaiseStopFloor(bool forward, uint32 cost)
{
    uint32& floor = forward ? m_uiStopFloorFwd : m_uiStopFloorBwd;
    if (cost + 1 > floor)
        floor = cost + 1;
}

uint32 TMeetingPoints::TotalOf(const TSetlEdge& link)
{
    const TSetlEdgeExt* ext = link.GetExtension();
    const uint32 own = ext ? static_cast<uint32>(ext->m_iOwnCost) : 0u;
    return link.GetCost(true) + link.GetCost(false) - own;
}

bool TMeetingPoints::CheckCandidate(const TSetlEdge& link, bool& better) const
{
    better = false;
    if (!m_bAcceptEndLinks && !Real(link.GetParent(true)) && !Real(link.GetParent(false)))
        return false;
    const uint32 total = TotalOf(link);
    if (total <= m_uiBestTotal) {
        better = true;
        return true;
    }
    return m_bCollectAll;
}

void TMeetingPoints::CollectPathWindow(const TSetlEdge& link,
                                       const TSetlEdge* (&window)[kWindowSize])
{
    for (const TSetlEdge*& w : window)
        w = nullptr;
    window[kCentre] = &link;
    const TSetlEdge* p = Real(link.GetParent(true));
    for (uint32 i = 1; i <= kWindow && p; ++i) {
        window[kCentre - i] = p;
        p = Real(p->GetParent(true));
    }
    const TSetlEdge* s = Real(link.GetParent(false));
    for (uint32 i = 1; i <= kWindow && s; ++i) {
        window[kCentre + i] = s;
        s = Real(s->GetParent(false));
    }
}

bool TMeetingPoints::CheckSequenceAcross(const TSetlEdge* const* window, uint32 at, uint32 n)
{
    const TSetlEdge* a = window[at];
    const TSetlEdge* b = window[at + 1];
    if (!a || !b)
        return true;
    if (!m_pDBTools)
        return false;
    const uint64 key = static_cast<uint64>(a->m_uiTile) << 32 | (a->m_uiLink & 0x7FFFFFFFu);
    if (!m_Reader.Read(*m_pDBTools, key))
        return false;
    const TRutInfo& record = m_Reader.Get();
    const uint64 into = static_cast<uint64>(b->m_uiTile) << 32 | b->m_uiLink;
    // The n window entries before a, oldest first (nulls where the tree ended).
    const TSetlEdge* const* before = window + at - n;
    for (uint32 i = 0; i < record.GetCdmCount(); ++i)
        if (m_pCDMEval && m_pCDMEval->MatchesManoeuvre(record.GetCdm(i), into, true, a, before, n,
                                                       false))
            return false; // no vehicle or time test: any match refuses the junction
    return true;
}

bool TMeetingPoints::CheckSequencesAround(const TSetlEdge& link)
{
    if (m_pLastChecked == &link)
        return m_bLastCheckOk;
    m_pLastChecked = &link;
    m_bLastCheckOk = false;
    uint32 n = (m_pCDMEval ? m_pCDMEval->GetMaxSequenceExtra() : 0) + 1;
    if (n > kWindow)
        n = kWindow;
    const TSetlEdge* window[kWindowSize];
    CollectPathWindow(link, window);
    for (uint32 i = 0; i < n && window[kCentre + i]; ++i)
        if (!CheckSequenceAcross(window, kCentre + i, n))
            return false;
    m_bLastCheckOk = true;
    return true;
}

bool TMeetingPoints::AppendCandidate(const TSetlEdge& link)
{
    TMeetingPoint m{link.m_uiTile, link.m_uiLink, TotalOf(link)};
    if (!m_Candidates.push_back(m))
        m_Candidates.clear_alloc_failed();
    return true;
}

bool TMeetingPoints::AddMeeting(const TSetlEdge& link)
{
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnMeetLink(link);
    bool better = false;
    if (!CheckCandidate(link, better))
        return false;
    if (!CheckSequencesAround(link))
        return false;
    AppendCandidate(link);
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnOptimalPathLink(
            link, TLinkKey{link.m_uiTile, link.m_uiLink}, TotalOf(link));
    if (better)
        UpdateStopBounds(link);
    return true;
}

uint32 TMeetingPoints::ExtendBound(uint32 a) const
{
    if (!m_pAStar || !m_pCurrentLink)
        return a;
    const uint32 p = m_pAStar->GetSearchExtensionPercent(m_uiBestTotal, *m_pCurrentLink);
    const int32 k = DoubleToInt32Round(p * static_cast<double>(m_fExtensionWeight));
    return a + (static_cast<uint32>(k) * a) / 100u; // the product wraps on 32 bits
}

bool TMeetingPoints::Bounds(const TSetlEdge& link)
{
    uint32 bf = 0, bb = 0;
    if (m_pAStar && !m_pAStar->IsDisabled()) {
        uint32 ef = 0, eb = 0;
        if (!m_pAStar->EstimateThroughLink(link, ef, eb))
            return false;
        bf = ExtendBound(ef);
        bb = ExtendBound(eb);
    } else {
        auto bound = [&](bool forward) {
            const uint32 cost = link.GetCost(forward);
            const TSetlEdge* parent = Real(link.GetParent(forward));
            if (!parent)
                return cost;
            const uint32 before = parent->GetCost(forward);
            return cost + 1 + (cost > before ? cost - before : 0u);
        };
        bf = bound(true);
        bb = bound(false);
    }
    bf = bf > m_uiStopFloorFwd ? bf : m_uiStopFloorFwd;
    bb = bb > m_uiStopFloorBwd ? bb : m_uiStopFloorBwd;
    m_uiStopFwd = bf < m_uiStopFwd ? bf : m_uiStopFwd;
    m_uiStopBwd = bb < m_uiStopBwd ? bb : m_uiStopBwd;
    return true;
}

bool TMeetingPoints::UpdateStopBounds(const TSetlEdge& link)
{
    const uint32 total = TotalOf(link);
    if (total < m_uiBestTotal)
        m_uiBestTotal = total;
    m_BestKey = TLinkKey{link.m_uiTile, link.m_uiLink};
    return Bounds(link);
}

bool TMeetingPoints::UpdateStopBoundsFromLink(const TSetlEdge& link)
{
    if (!m_pAStar || m_pAStar->IsDisabled())
        return true;
    uint32 ef = 0, eb = 0;
    if (!m_pAStar->EstimateThroughLink(link, ef, eb))
        return false;
    const uint32 bf = ExtendBound(ef) > m_uiStopFloorFwd ? ExtendBound(ef) : m_uiStopFloorFwd;
    const uint32 bb = ExtendBound(eb) > m_uiStopFloorBwd ? ExtendBound(eb) : m_uiStopFloorBwd;
    m_uiStopFwd = bf < m_uiStopFwd ? bf : m_uiStopFwd;
    m_uiStopBwd = bb < m_uiStopBwd ? bb : m_uiStopBwd;
    return true;
}

} // namespace zp
