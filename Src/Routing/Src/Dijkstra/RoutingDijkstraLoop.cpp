// The bidirectional settle loop: per step one link is taken from the open list of the chosen
// direction, priced, recorded in the settled-edge table and expanded; meets of the two searches
// go to the meeting points, which lower the stop bounds.

#include "Routing/Dijkstra/RoutingDijkstra.h"

#include "Routing/Dijkstra/RoutingDbgLog.h"

#include "Platform/Utils/Log.h"

namespace zp {

namespace {

constexpr uint32 kFlagBit13 = 1u << 13;
constexpr uint32 kFlagBit14 = 1u << 14;
constexpr uint32 kUTurnSeconds = 20;

uint64 KeyOf(uint32 tile, uint32 link)
{
    return static_cast<uint64>(tile) << 32 | (link & 0x7FFFFFFFu);
}

uint32 Add(uint32 a, uint32 b)
{
    return RoutingCost::Saturate(static_cast<uint64>(a) + b);
}

} // namespace

uint8 CRoutingDijkstra::LimitsClass(uint32 tile, uint8 roadClass) const
{
    // Codes above 4 name aggregation levels only on the aggregated tiles; an ordinary link of a
    // minor class (service roads, tracks, footways) counts as the least important road class.
    return roadClass > 4 && !IsAggregatedTile(tile) ? 4 : roadClass;
}

namespace {

} // namespace

bool CRoutingDijkstra::PushSuccessor(bool forward, TSetlEdge* from, uint32 baseCost, uint32 tile,
                                     uint32 link, uint8 roadClass, uint16 flags,
                                     const DBReader::TLinkConnection& c, uint32 estimate,
                                     bool uTurn)
{
    uint32 cost = Add(baseCost, m_LinkEval->GetTurnCost(forward, c));
    if (uTurn)
        cost = Add(cost, m_LinkEval->GetUTurnCost(tile, c));
    TOpenEdge* e = Open(forward).Push(static_cast<int32>(Add(cost, estimate)));
    if (!e)
        return false;
    e->m_uiCost = cost;
    e->m_uiTile = tile;
    e->m_uiLink = link;
    e->m_pParent = from;
    e->m_usFlags = flags;
    e->m_ucClass = roadClass;
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnPQInsert(forward, cost, *e, from, false);
    return true;
}

bool CRoutingDijkstra::IsTransitionForbidden(bool forward, TSetlEdge* from, uint64 key,
                                             const TRutInfo& link, uint16 flags,
                                             const TPendingSuccessor* pending)
{
    if ((flags & kPathInArea1) || !m_bApplyRestrictions)
        return false;
    for (uint32 i = 0; i < link.GetCdmCount(); ++i) {
        const TCdmRecord& record = link.GetCdm(i);
        if (record.wKind & kCDM_SEQUENCE)
            m_CDMEval->NoteSequenceExtra(record.wKind >> 12);
        if (!m_CDMEval->MatchesManoeuvre(record, key, forward, from, nullptr, 0, false) ||
            !m_CDMEval->AppliesTo(record))
            continue;
        if ((record.wKind & kCDM_SEQUENCE) && pending)
            m_Sequences.OnSequenceRestriction(forward, record, *pending);
        return true;
    }
    return false;
}

bool CRoutingDijkstra::PushDeferredSuccessor(bool forward, const TPendingSuccessor& s)
{
    const uint8 roadClass = s.Connection.nbExtra;
    if (!m_bLimitsOff &&
        !m_Limits.Allows(forward, LimitsClass(static_cast<uint32>(s.uqNeighbour >> 32), roadClass)))
        return false;
    const uint32 base = s.pFrom ? s.pFrom->GetCost(forward) : 0u;
    if (base >= kImpassableCost)
        return false;
    // The source link's turn records are asked again with the source label's own history (a
    // shadow copy's differs from the label it copies), as the expansion asks them: in the
    // forward search only. A transition still forbidden offers nothing; a sequence record that
    // forbids it goes back to the tracker. Read into a reader of its own: the caller may be
    // iterating m_Reader's record.
    if (forward && s.pFrom) {
        if (!m_Deferred.Read(*m_pTools, KeyOf(s.pFrom->m_uiTile, s.pFrom->m_uiLink)))
            return false;
        if (IsTransitionForbidden(true, s.pFrom, s.uqNeighbour, m_Deferred.Get(), s.usFlags, &s))
            return false;
    }
    return PushSuccessor(forward, s.pFrom, base, static_cast<uint32>(s.uqNeighbour >> 32),
                         static_cast<uint32>(s.uqNeighbour) & 0x7FFFFFFFu, roadClass, s.usFlags,
                         s.Connection, 0, false);
}

bool CRoutingDijkstra::Expand(bool forward, const TOpenEdge& e, TSetlEdge* entry, bool travelBit,
                              bool entrySide, uint16 flags)
{
    const TRutInfo& r = m_Reader.Get();
    bool first = true, second = true;
    m_LinkEval->GetExpandableEnds(forward, r, first, second);
    // the route leaves through the end opposite to where it entered
    if (entrySide)
        first = false;
    else
        second = false;

    if (r.GetFlags() & kFlagBit13)
        flags |= kPathLeftBit13;
    uint16 successorFlags = flags;
    if (r.GetRoadClass() < 2 || IsAggregatedTile(e.m_uiTile))
        successorFlags |= kPathLeftMajor;
    if (r.GetFlags() & kFlagBit14)
        successorFlags |= kPathLeftBit14;
    if (m_LinkEval->IsNoThroughTrafficLink(r))
        successorFlags |= kPathLeftNoThrough;

    const uint32 base = entry->GetCost(forward);
    const uint32 starts = r.nbStartConnections;
    const uint32 total = starts + r.nbEndConnections;
    const bool estimate = m_AStar && !m_AStar->IsDisabled();
    bool anyConnection = false;
    for (uint32 g = 0; g < 2; ++g) {
        if (!(g == 0 ? first : second))
            continue;
        const uint32 from = g == 0 ? 0 : starts;
        const uint32 to = g == 0 ? starts : total;
        if (from < to)
            anyConnection = true;
        // the successors of a group begin at that group's node
        const uint32 guess =
            estimate && from < to ? m_AStar->EstimateCost(forward ? 1 : 0, r, g == 0 ? 0 : 1) : 0u;
        for (uint32 k = from; k < to && k < DBReader::kLinkMaxConnections; ++k) {
            const DBReader::TLinkConnection& c = r.aConnections[k];
            uint8 roadClass = 0;
            if (!r.GetConnectionRoadClass(k, roadClass))
                roadClass = r.GetRoadClass();
            if (!m_bLimitsOff && !m_Limits.Allows(forward, LimitsClass(c.dwTileId, roadClass)))
                continue;
            if (forward) {
                TPendingSuccessor pending;
                pending.pFrom = entry;
                pending.uqNeighbour = KeyOf(c.dwTileId, c.dwRef);
                pending.Connection = c;
                pending.usFlags = successorFlags;
                if (IsTransitionForbidden(true, entry, pending.uqNeighbour, r, flags, &pending))
                    continue;
            }
            if (!PushSuccessor(forward, entry, base, c.dwTileId, c.dwRef & 0x7FFFFFFFu, roadClass,
                               successorFlags, c, guess, false))
                return false;
        }
    }

    // A dead end near the search's root may be left by turning on the spot.
    if (!anyConnection && e.m_pParent && Open(forward).Size() <= 10 &&
        m_Limits.GetDirection(forward).uiVisitedTotal < 100) {
        DBReader::TLinkConnection u;
        u.dwRef = e.m_uiLink & 0x7FFFFFFFu;
        u.dwTileId = e.m_uiTile;
        u.nbExtra = r.GetRoadClass();
        u.nbTurn = 2 * kUTurnSeconds;
        if (m_bLimitsOff || m_Limits.Allows(forward, LimitsClass(u.dwTileId, u.nbExtra))) {
            // the popped element reads its entry side from this bit (same link as its parent)
            const bool bit = forward ? !travelBit : travelBit;
            const uint32 guess =
                estimate ? m_AStar->EstimateCost(forward ? 1 : 0, r, travelBit ? 0 : 1) : 0u;
            if (!PushSuccessor(forward, entry, base, u.dwTileId, u.dwRef | (bit ? 0x80000000u : 0u),
                               u.nbExtra, successorFlags, u, guess, true))
                return false;
        }
    }
    return true;
}

int32 CRoutingDijkstra::ResolveLoopConnection(bool forward, const TSetlEdge& parent, int32 first,
                                              int32 second)
{
    // The parent touches both ends of the link (two links between the same two nodes): the
    // connection is the one at the parent's node where the search stepped across, that is where
    // the parent is left (forward search) or entered (reverse search) in travel order.
    const bool parentForward = (parent.m_uiLink >> 31) != 0;
    const bool atSecondNode = forward ? parentForward : !parentForward;
    if (!m_Aux.Read(*m_pTools, KeyOf(parent.m_uiTile, parent.m_uiLink)))
        return first;
    const WgsPoint node = atSecondNode ? m_Aux.Get().GetNodeB() : m_Aux.Get().GetNodeA();
    return node == m_Reader.Get().GetNodeB() ? second : first;
}

bool CRoutingDijkstra::DoDijkstra(uint32 searchFlags)
{
    bool forward = true;
    uint32 settledBy[2] = {0, 0}; // reverse, forward
    const bool hadEdges[2] = {!m_OpenRev.Empty(), !m_OpenFwd.Empty()};
    auto hasMeet = [this]() { return m_Meets.GetBestTotal() != 0xFFFFFFFFu; };

    while (GetStatus() == kDjkStatusOk) {
        const bool emptyF = m_OpenFwd.Empty(), emptyR = m_OpenRev.Empty();
        // A direction that ran out while the other goes on may still be met by it; a direction
        // that never had a usable edge ends the search at once.
        if ((emptyF && emptyR) ||
            (!hasMeet() && ((emptyF && !settledBy[1]) || (emptyR && !settledBy[0]) ||
                            !hadEdges[0] || !hadEdges[1]))) {
            if (!hasMeet()) {
                if (m_iMissingData != 0)
                    SetStatus(kDjkStatusMissingData);
                else if (m_bLimitsOff || m_uiSettled < m_Limits.GetMaxVisited())
                    SetStatus(kDjkStatusNoPath);
                else
                    SetStatus(kDjkStatusLimits);
            }
            break;
        }
        if (emptyF)
            forward = false;
        else if (emptyR)
            forward = true;
        else {
            const uint32 cf = m_OpenFwd.Top().m_uiCost, cr = m_OpenRev.Top().m_uiCost;
            if (cr * 5u < cf)
                forward = false;
            else if (cf * 5u < cr)
                forward = true;
            else
                forward = !forward;
        }
        if (m_bStopAtMissingData && m_iMissingData != 0) {
            SetStatus(kDjkStatusMissingData);
            break;
        }
        const uint32 keyF = emptyF ? 0xFFFFFFFFu : static_cast<uint32>(m_OpenFwd.Top().m_iKey);
        const uint32 keyR = emptyR ? 0xFFFFFFFFu : static_cast<uint32>(m_OpenRev.Top().m_iKey);
        // The meeting points' bounds, and no path cheaper than the best meet left: a
        // direction whose smallest key (cost plus an estimate that never exceeds the rest)
        // reaches the best total holds no cheaper path.
        const uint32 best = m_Meets.GetBestTotal();
        if (keyF >= m_Meets.GetStopBound(true) && keyR >= m_Meets.GetStopBound(false) &&
            (keyF >= best || keyR >= best))
            break;

        const TOpenEdge e = Open(forward).PopTop();
        if (!SettleStep(forward, searchFlags, e, settledBy))
            break;
        if (m_pCancel && m_pCancel->load(std::memory_order_relaxed) && GetStatus() == kDjkStatusOk)
            SetStatus(kDjkStatusCancelled);
    }

    if (GetStatus() != kDjkStatusOk)
        return false;
    if (hasMeet())
        return true;
    SetStatus(kDjkStatusNoPath);
    ZP_LOG(Log::Error, "<%s><%s> No Path Found", "Routing", "CRoutingDijkstra::DoDijkstra");
    return false;
}

bool CRoutingDijkstra::SettleStep(bool forward, uint32 searchFlags, const TOpenEdge& e,
                                  uint32* settledBy)
{
    if (!m_bLimitsOff && !m_Limits.Allows(forward, LimitsClass(e.m_uiTile, e.m_ucClass)))
        return true;
    const bool eBit = (e.m_uiLink >> 31) != 0;
    if (IsAggregatedTile(e.m_uiTile)) {
        const TSetlEdge* twin = m_Table.Find(e.m_uiTile, e.m_uiLink ^ 0x80000000u);
        if (twin && twin->GetCost(forward) <= e.m_uiCost)
            return true;
    }
    const uint64 key = KeyOf(e.m_uiTile, e.m_uiLink);
    if (!ReadLink(key))
        return true;
    const TRutInfo& r = m_Reader.Get();
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnLinkRead(IsAggregatedTile(e.m_uiTile), 0, key, forward);
    if (!r.IsUsable()) {
        ++m_iMissingData;
        return true;
    }
    ++m_uiSettled;
    m_Limits.CountSettled(forward, LimitsClass(e.m_uiTile, r.GetRoadClass()));
    if (m_bVerifyUFLinks && IsAggregatedTile(e.m_uiTile)) {
        const int32 v = m_pTools->VerifyUFLink(r, key);
        if (v == 1 || (v == 2 && !m_UF.VerifyComponents(r))) {
            ++m_iMissingData;
            return true;
        }
    }

    // Entry side t (1: the route enters at the first node in travel order... seen from the
    // search) and the connection v by which the parent was reached.
    TSetlEdge* parent = e.m_pParent;
    int32 v = -1;
    bool t = forward ? eBit : !eBit;
    if (parent) {
        const bool eAgg = IsAggregatedTile(e.m_uiTile);
        const bool pAgg = IsAggregatedTile(parent->m_uiTile);
        if (eAgg && (!pAgg || ((e.m_uiLink ^ parent->m_uiLink) & 3u))) {
            t = eBit;
        } else {
            const uint32 starts = r.nbStartConnections;
            const uint32 total = starts + r.nbEndConnections;
            const uint32 pLink = parent->m_uiLink & 0x7FFFFFFFu;
            int32 second = -1;
            for (uint32 k = 0; k < total && k < DBReader::kLinkMaxConnections; ++k)
                if (r.aConnections[k].dwTileId == parent->m_uiTile &&
                    r.aConnections[k].dwRef == pLink) {
                    if (v < 0)
                        v = static_cast<int32>(k);
                    else
                        second = static_cast<int32>(k);
                }
            if (second >= 0 && static_cast<uint32>(v) < starts &&
                static_cast<uint32>(second) >= starts)
                v = ResolveLoopConnection(forward, *parent, v, second);
            if (v >= 0)
                t = static_cast<uint32>(v) < starts;
            else
                t = parent->m_uiTile == e.m_uiTile && pLink == (e.m_uiLink & 0x7FFFFFFFu) ? eBit
                                                                                          : false;
        }
    }
    const bool travelBit = forward ? t : !t;
    const uint32 searchIndex = forward ? 1u : 0u;

    // The link's cost, paid by a label with a parent (an initial edge carries its share).
    uint32 cost = e.m_uiCost;
    uint16 flags = e.m_usFlags;
    m_Listener.m_bPaid = (flags & kPathBlockedPaid) != 0;
    m_Listener.m_bNotified = false;
    const uint32 own = m_LinkEval->GetLinkCost(r, travelBit, searchIndex, m_Listener);
    m_uiOwnCost = own;
    if (parent) {
        cost = Add(cost, own);
        if (m_Listener.m_bNotified)
            flags |= kPathBlockedPaid;
        else
            flags &= static_cast<uint16>(~kPathBlockedPaid);
        if (m_LinkEval->MayUseNoThroughTraffic(searchIndex)) {
            const bool noThrough = m_LinkEval->IsNoThroughTrafficLink(r);
            const bool cameFromZone = (e.m_usFlags & kPathLeftNoThrough) != 0;
            if (forward) {
                if (noThrough &&
                    !(cameFromZone && !m_LinkEval->IsNoThroughTrafficEscape(r, travelBit)))
                    cost = Add(cost, m_LinkEval->GetNoThroughTrafficPenalty(!cameFromZone));
            } else if (cameFromZone &&
                       (!noThrough || m_LinkEval->IsNoThroughTrafficEscape(r, !travelBit))) {
                cost = Add(cost, m_LinkEval->GetNoThroughTrafficPenalty(!noThrough));
            }
        }
    }
    const uint32 manoeuvre = v >= 0 ? m_LinkEval->GetManoeuvreCost(forward, r.aConnections[v]) : 0u;
    m_CDMEval->SetLabelCost(forward, e.m_uiCost);
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnPQRemove(
            forward, e,
            TLinkKey{e.m_uiTile, (e.m_uiLink & 0x7FFFFFFFu) | (travelBit ? 0x80000000u : 0u)},
            parent);

    if (m_bApplyRestrictions && m_LinkEval->IsOneWayBlocked(forward, r, t))
        return true;
    // Access-restricted areas: a path may begin or end inside one but not pass through it.
    bool k[3] = {false, false, false};
    GetAreaKinds(r, k[0], k[1], k[2]);
    static const uint16 kIn[3] = {kPathInArea1, kPathInArea2, kPathInArea3};
    static const uint16 kFree[3] = {kPathFree1, kPathFree2, kPathFree3};
    static const uint32 kDemand[3] = {4, 2, 1};
    uint16 g = 0;
    uint32 demand = 0;
    for (int i = 0; i < 3; ++i) {
        if (forward) {
            if (k[i]) {
                g |= kIn[i];
                if (!(e.m_usFlags & kIn[i]))
                    demand |= kDemand[i];
            }
        } else if (k[i]) {
            g |= kIn[i] | (e.m_usFlags & kFree[i]);
        } else {
            g |= kFree[i];
            if ((e.m_usFlags & kIn[i]) && (e.m_usFlags & kFree[i]))
                demand |= kDemand[i];
        }
    }
    // The reverse search tests the link's turn records for the step onto its parent (the next
    // link in travel order) here, where the record is at hand.
    if (!forward && parent &&
        IsTransitionForbidden(false, parent, KeyOf(parent->m_uiTile, parent->m_uiLink), r, g,
                              nullptr))
        return true;

    uint32 penalty = 0;
    if (demand) {
        if (((demand & 2) && !(searchFlags & kFallbackAreaKind2)) ||
            ((demand & 4) && !(searchFlags & kFallbackAreaKind1)) ||
            ((demand & 1) && !(searchFlags & kFallbackAreaKind3)))
            return true;
        for (uint32 d : {2u, 4u, 1u})
            if (demand & d) {
                const uint32 p = m_LinkEval->GetRestrictionPenalty(d);
                penalty = p > penalty ? p : penalty;
            }
    }

    const uint32 total = Add(Add(cost, manoeuvre), penalty);
    bool found = false;
    TSetlEdge* entry = m_Table.FindOrInsert(
        e.m_uiTile, (e.m_uiLink & 0x7FFFFFFFu) | (travelBit ? 0x80000000u : 0u), found);
    if (!entry) {
        ZP_LOG(Log::Error, "<%s><%s> Failed to insert edge", "Routing",
               "CRoutingDijkstra::DoDijkstra_SettleLink_CreateSetlEdge");
        SetStatus(m_bLimitsOff ? kDjkStatusTableFull
                               : (m_bTableFullFinal ? kDjkStatusTableFullFinal : kDjkStatusLimits));
        return false;
    }
    if (found && entry->GetCost(forward) <= total) {
        const TSetlEdgeExt* ext = entry->GetExtension();
        if (ext && ext->m_usRestrictionRef && parent) {
            TPendingSuccessor context;
            context.pFrom = parent;
            context.uqNeighbour = KeyOf(e.m_uiTile, e.m_uiLink);
            context.usFlags = e.m_usFlags;
            m_Sequences.OnMarkedLabelSettled(forward, context, entry, ext->m_usRestrictionRef);
        }
        return true;
    }
    if (!entry->SetCostAndParent(forward, total, parent, m_ExtPool)) {
        SetStatus(kDjkStatusNoMemory);
        return false;
    }
    if (TSetlEdgeExt* ext = entry->GetExtension())
        ext->m_iOwnCost = static_cast<int32>(own);
    if (IsRoutingDebugLogActive())
        RoutingDbg::GetDebugLog()->OnSettled(forward, e, total);
    ++settledBy[forward ? 1 : 0];
    if (total >= kImpassableCost)
        return true;
    g |= static_cast<uint16>(flags & kPathBlockedPaid);

    const bool met = entry->GetCost(!forward) < kImpassableCost;
    bool expand = true;
    if (m_iSearchMode != 1 && entry->GetParent(forward) != nullptr && entry->Records(!forward) &&
        m_Meets.CheckSequencesAround(*entry))
        expand = false; // the other search goes on from here
    if (expand && !Expand(forward, e, entry, travelBit, t, g)) {
        SetStatus(kDjkStatusNoMemory);
        return false;
    }
    if (met) {
        // Two initial edges on one link join only when the target lies ahead of the start.
        bool joins = true;
        if (!entry->GetParent(true) && !entry->GetParent(false) &&
            m_aEnds[0].uqLink == m_aEnds[1].uqLink &&
            m_aEnds[0].uqLink == KeyOf(e.m_uiTile, e.m_uiLink))
            joins = travelBit ? m_aEnds[1].dFraction >= m_aEnds[0].dFraction
                              : m_aEnds[1].dFraction <= m_aEnds[0].dFraction;
        if (joins)
            m_Meets.AddMeeting(*entry);
    }
    return true;
}

} // namespace zp
