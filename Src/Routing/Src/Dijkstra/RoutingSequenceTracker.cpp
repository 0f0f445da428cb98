// Multi-link turn restrictions over one-label-per-link search trees: chains recorded and
// marked, re-offered from their neighbours, and copied under a new history when reached again.

#include "Routing/Dijkstra/RoutingSequenceTracker.h"

#include "Routing/Dijkstra/RoutingDijkstra.h"

namespace zp {

namespace {

constexpr uint32 kKeepFlags = 0xF8000000u; // bits 27-31 of the label word

bool IsLabel(const TSetlEdge* p)
{
    return p && p != TSetlEdge::None();
}

} // namespace

void TSequenceTracker::Init(DBTools::CDBTools* tools, CRoutingDijkstra* search,
                            TSetlEdgeExtPool* pool)
{
    m_pTools = tools;
    m_pSearch = search;
    m_pPool = pool;
    m_Records.clear();
    m_Shadows.clear();
}

int32 TSequenceTracker::FindConnectionGroup(uint64 key, const TRutInfo& record)
{
    const int32 i = FindConnection(key, record);
    if (i < 0)
        return -1;
    return static_cast<uint32>(i) < record.nbStartConnections ? 0 : 1;
}

int32 TSequenceTracker::FindConnection(uint64 key, const TRutInfo& record)
{
    const uint32 total = record.nbStartConnections + record.nbEndConnections;
    for (uint32 k = 0; k < total && k < DBReader::kLinkMaxConnections; ++k)
        if (record.aConnections[k].dwTileId == static_cast<uint32>(key >> 32) &&
            record.aConnections[k].dwRef == (static_cast<uint32>(key) & 0x7FFFFFFFu))
            return static_cast<int32>(k);
    return -1;
}

int32 TSequenceTracker::FindInChain(const TSequenceRecord& record, const TSetlEdge* label) const
{
    const TSetlEdge* p = record.pEnd;
    for (int32 i = 0; i < record.iLength && IsLabel(p); ++i) {
        if (p == label)
            return i;
        p = p->GetParent(record.bForward);
    }
    return -1;
}

bool TSequenceTracker::Mark(TSetlEdge* label, uint32 k)
{
    TSetlEdgeExt* ext = label->GetExtension();
    if (!ext) {
        const bool forward = (label->m_uiCostFlags & TSetlEdge::kForwardInline) != 0;
        TSetlEdgeExt made;
        made.m_pParentFwd = forward ? static_cast<TSetlEdge*>(label->m_pRef) : TSetlEdge::None();
        made.m_pParentRev = forward ? TSetlEdge::None() : static_cast<TSetlEdge*>(label->m_pRef);
        made.m_uiCostFwd =
            forward ? label->m_uiCostFlags & TSetlEdge::kCostMask : TSetlEdge::kNoCost;
        made.m_uiCostRev =
            forward ? TSetlEdge::kNoCost : label->m_uiCostFlags & TSetlEdge::kCostMask;
        made.m_iOwnCost = 0;
        made.m_usRestrictionRef = 0;
        if (!m_pPool->push_back(made)) {
            m_pPool->clear_alloc_failed();
            return false;
        }
        ext = &m_pPool->back();
        label->m_pRef = ext;
        label->m_uiCostFlags = (label->m_uiCostFlags & kKeepFlags) | TSetlEdge::kExtension;
    }
    ext->m_usRestrictionRef = static_cast<uint16>(k > 0xFFFFu ? 0xFFFFu : k);
    return true;
}

bool TSequenceTracker::OnSequenceRestriction(bool forward, const TCdmRecord& cdm,
                                             const TPendingSuccessor& context)
{
    TSequenceRecord record;
    record.bForward = forward;
    record.Context = context;
    record.pEnd = context.pFrom;
    const int32 f = cdm.wKind >> 12;
    record.iLength = f + 1;
    if (!m_Records.push_back(record)) {
        m_Records.clear_alloc_failed();
        return false;
    }
    TSequenceRecord& added = m_Records.back();
    const uint32 number = static_cast<uint32>(m_Records.size());

    TSetlEdge* p = added.pEnd;
    for (int32 i = 0; i < f && p; ++i) {
        TSetlEdge* q = p->GetParent(forward);
        if (q == TSetlEdge::None()) {
            added.pStart = TSetlEdge::None();
            return false;
        }
        p = q;
    }
    added.pStart = p;
    if (f < 2)
        return true;

    p = added.pEnd;
    for (int32 i = 0; i < f - 1 && p; ++i) {
        if (!Mark(p, number))
            return false;
        TSetlEdge* q = p->GetParent(forward);
        if (q == TSetlEdge::None())
            return false;
        p = q;
    }
    return ReofferChain(added);
}

bool TSequenceTracker::ReofferChain(const TSequenceRecord& record)
{
    if (!m_pTools || !m_pSearch)
        return false;
    const CRutHashTable& table = m_pSearch->GetTable();
    TSetlEdge* label = IsLabel(record.pEnd) ? record.pEnd->GetParent(record.bForward) : nullptr;
    for (int32 i = 0; i < record.iLength - 2 && IsLabel(label); ++i) {
        const uint64 key =
            static_cast<uint64>(label->m_uiTile) << 32 | (label->m_uiLink & 0x7FFFFFFFu);
        if (!m_Reader.Read(*m_pTools, key))
            return false;
        const TRutInfo& r = m_Reader.Get();
        // the neighbours at the end the label's link is entered through
        const bool firstGroup = (label->m_uiLink >> 31) != 0;
        const uint32 from = firstGroup ? 0 : r.nbStartConnections;
        const uint32 to =
            firstGroup ? r.nbStartConnections : r.nbStartConnections + r.nbEndConnections;
        for (uint32 k = from; k < to && k < DBReader::kLinkMaxConnections; ++k) {
            const DBReader::TLinkConnection& c = r.aConnections[k];
            for (uint32 bit : {0x80000000u, 0u}) {
                TSetlEdge* n = table.Find(c.dwTileId, c.dwRef | bit);
                if (!n || n == label || !n->Records(record.bForward))
                    continue;
                TPendingSuccessor s;
                s.pFrom = n;
                s.uqNeighbour = key;
                s.Connection = c;
                m_pSearch->PushDeferredSuccessor(record.bForward, s);
            }
        }
        label = label->GetParent(record.bForward);
    }
    return true;
}

bool TSequenceTracker::OnMarkedLabelSettled(bool forward, const TPendingSuccessor& context,
                                            TSetlEdge* label, uint32 number)
{
    if (number == 0 || number > m_Records.size())
        return false;
    const TSequenceRecord& record = m_Records[number - 1];
    if (record.bDone)
        return true;
    if (record.iLength == 0 || record.bForward != forward)
        return false;
    const int32 steps = FindInChain(record, label);
    if (steps < 0)
        return false;
    const TSetlEdge* pred = label->GetParent(forward);
    if (!IsLabel(pred) || !IsLabel(context.pFrom))
        return false;
    const uint32 base = pred->GetCost(forward);
    const uint32 rootCost = context.pFrom->GetCost(forward);

    // the chain from label to the end label, in chain order
    constexpr int32 kMaxChain = 32;
    if (steps >= kMaxChain)
        return false;
    TSetlEdge* chain[kMaxChain];
    TSetlEdge* p = record.pEnd;
    for (int32 i = steps; i >= 0; --i) {
        if (!IsLabel(p))
            return false;
        chain[i] = p;
        p = p->GetParent(forward);
    }
    TSetlEdge* previous = context.pFrom;
    for (int32 i = 0; i <= steps; ++i) {
        const TSetlEdge& original = *chain[i];
        TSetlEdge copy;
        copy.m_uiTile = original.m_uiTile;
        copy.m_uiLink = original.m_uiLink;
        copy.m_pRef = nullptr;
        copy.m_uiCostFlags = original.m_uiCostFlags & kKeepFlags;
        if (!m_Shadows.push_back(copy)) {
            m_Shadows.clear_alloc_failed();
            return false;
        }
        TSetlEdge& shadow = m_Shadows.back();
        const uint32 cost = original.GetCost(forward) - base + rootCost;
        if (!shadow.SetCostAndParent(forward, cost, previous, *m_pPool))
            return false;
        if (original.Records(!forward) &&
            !shadow.SetCostAndParent(!forward, original.GetCost(!forward),
                                     original.GetParent(!forward), *m_pPool))
            return false;
        if (const TSetlEdgeExt* from = original.GetExtension())
            if (TSetlEdgeExt* to = shadow.GetExtension())
                to->m_iOwnCost = from->m_iOwnCost;
        previous = &shadow;
    }

    // offer the forbidden transition again from the copy, whose history differs
    TSetlEdge* last = previous;
    if (!m_pTools || !m_pSearch)
        return false;
    const uint64 key = static_cast<uint64>(last->m_uiTile) << 32 | (last->m_uiLink & 0x7FFFFFFFu);
    if (!m_Reader.Read(*m_pTools, key))
        return false;
    const int32 k = FindConnection(record.Context.uqNeighbour, m_Reader.Get());
    if (k < 0)
        return false;
    TPendingSuccessor offer = record.Context;
    offer.pFrom = last;
    offer.Connection = m_Reader.Get().aConnections[k];
    return m_pSearch->PushDeferredSuccessor(forward, offer);
}

} // namespace zp
