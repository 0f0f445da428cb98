#pragma once

// TSequenceTracker: multi-link turn restrictions (CDM sequence records) over a search that keeps
// one label per link and travel direction. When a sequence record forbids a transition for the
// paths arriving over a chain of links, the tracker records the chain and marks its labels; when
// a marked label is reached again through another history, it copies the chain from that label
// on into shadow labels rooted under the new predecessor and offers the forbidden transition
// again from the copy, whose history differs. It also re-offers the chain's links from their
// settled neighbours so that paths avoiding the chain reach them. A member of the search object,
// used by its thread only.

#include "Routing/Dijkstra/RoutingRutInfo.h"
#include "Routing/Dijkstra/RoutingSetlEdge.h"

#include "Platform/STL/stl_deque.h"

namespace zp {

class CRoutingDijkstra;

// The transition a search step was about to make: from the settled label into the neighbour
// link (tile << 32 | link index, no direction bit), with the path-state flags the successor
// would carry. What PushDeferredSuccessor pushes.
struct TPendingSuccessor
{
    TSetlEdge* pFrom = nullptr;
    uint64 uqNeighbour = 0;
    DBReader::TLinkConnection Connection;
    uint16 usFlags = 0;
};

struct TSequenceRecord
{
    bool bForward = true;
    TPendingSuccessor Context;
    TSetlEdge* pEnd = nullptr;   // the label at which the restriction applied
    TSetlEdge* pStart = nullptr; // f labels further back; null when the root came first
    int32 iLength = 0;           // f + 1
    int32 iValueA = 0;
    int32 iValueB = 0;
    bool bDone = false;
};

class TSequenceTracker
{
public:
    // Empties both stores; the pointers are not owned and outlive the tracker's use.
    void Init(DBTools::CDBTools* tools, CRoutingDijkstra* search, TSetlEdgeExtPool* pool);
    // A sequence record (flags >> 12 = f links of history) forbade context's transition in that
    // search direction. False when the chain behind the label is broken.
    bool OnSequenceRestriction(bool forward, const TCdmRecord& record,
                               const TPendingSuccessor& context);
    // A label carrying sequence number k (1-based) was reached again through context.pFrom and
    // was not improved. False when nothing could be offered.
    bool OnMarkedLabelSettled(bool forward, const TPendingSuccessor& context, TSetlEdge* label,
                              uint32 number);

    // Steps from the record's end label back to label along the record's direction; -1 when
    // the label is not on the chain.
    int32 FindInChain(const TSequenceRecord& record, const TSetlEdge* label) const;
    // 0 first group, 1 second group, -1 none: which group of record lists the link key.
    static int32 FindConnectionGroup(uint64 key, const TRutInfo& record);
    // The index of the connection to key in record, -1 when absent.
    static int32 FindConnection(uint64 key, const TRutInfo& record);

    const deque<TSequenceRecord>& GetRecords() const { return m_Records; }
    const deque<TSetlEdge>& GetShadowLabels() const { return m_Shadows; }

private:
    // A label's direction parent: null for a root, None() when it has no label of the direction.
    static TSetlEdge* ParentOf(const TSetlEdge* label, bool forward)
    {
        return label->GetParent(forward);
    }
    // Gives the label an extension record (when it has none) carrying sequence number k.
    bool Mark(TSetlEdge* label, uint32 k);
    bool ReofferChain(const TSequenceRecord& record);

    DBTools::CDBTools* m_pTools = nullptr;
    CRoutingDijkstra* m_pSearch = nullptr;
    TSetlEdgeExtPool* m_pPool = nullptr;
    deque<TSequenceRecord> m_Records;
    deque<TSetlEdge> m_Shadows;
    CRutInfoReader m_Reader;
};

} // namespace zp
