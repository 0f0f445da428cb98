#pragma once

// TPathLinks: the directed link keys of a found path in travel order, read off the search trees:
// from the meeting link back to the origin along the forward predecessors and on to the
// destination along the backward successors (or along one tree only). A member of the search
// object, refilled for every path taken out of it; used by the search's thread only.

#include "Routing/Dijkstra/RoutingRutInfo.h"
#include "Routing/Dijkstra/RoutingSetlEdge.h"

#include "Platform/STL/stl_deque.h"

namespace zp {

class TPathLinks
{
public:
    // Origin side ... meeting ... destination side; null, with the list emptied, when a chain is
    // broken (an entry on the way lacks the needed direction) or memory runs out.
    TPathLinks* BuildThroughMeeting(const TSetlEdge& meeting);
    // Forward: origin side ... label; backward: the backward tree's far end ... label.
    TPathLinks* BuildOneTree(const TSetlEdge& label, bool forward);
    void Clear() { m_Keys.clear(); }

    uint64 Size() const { return m_Keys.size(); }
    const TLinkKey& operator[](uint64 i) const { return m_Keys[i]; }
    const deque<TLinkKey>& Keys() const { return m_Keys; }

private:
    bool PrependPredecessors(const TSetlEdge& label);
    bool AppendSuccessors(const TSetlEdge& label);
    // A path always has a first and a last entry: a single key is doubled.
    bool CloseSingleLink();
    bool Push(const TSetlEdge& e, bool front);

    deque<TLinkKey> m_Keys; // 64 keys a block
};

} // namespace zp
