// The path link list read off the search trees.

#include "Routing/Dijkstra/RoutingPathLinks.h"

namespace zp {

bool TPathLinks::Push(const TSetlEdge& e, bool front)
{
    TLinkKey key;
    key.uiTileId = e.m_uiTile;
    key.uiLinkIndex = e.m_uiLink;
    const bool ok = front ? m_Keys.push_front(key) : m_Keys.push_back(key);
    if (!ok)
        m_Keys.clear_alloc_failed();
    return ok;
}

bool TPathLinks::PrependPredecessors(const TSetlEdge& label)
{
    const TSetlEdge* cur = label.GetParent(true);
    if (cur == TSetlEdge::None())
        return false;
    while (cur) {
        if (!Push(*cur, true))
            return false;
        cur = cur->GetParent(true);
        if (cur == TSetlEdge::None())
            return false;
    }
    return true;
}

bool TPathLinks::AppendSuccessors(const TSetlEdge& label)
{
    const TSetlEdge* cur = &label;
    while (cur) {
        const TSetlEdge* next = cur->GetParent(false);
        if (next == TSetlEdge::None())
            return false;
        if (!Push(*cur, false))
            return false;
        cur = next;
    }
    return true;
}

bool TPathLinks::CloseSingleLink()
{
    if (m_Keys.size() != 1)
        return true;
    const TLinkKey only = m_Keys[0];
    if (!m_Keys.push_back(only)) {
        m_Keys.clear_alloc_failed();
        return false;
    }
    return true;
}

TPathLinks* TPathLinks::BuildThroughMeeting(const TSetlEdge& meeting)
{
    Clear();
    if (!PrependPredecessors(meeting) || !AppendSuccessors(meeting) || !CloseSingleLink()) {
        Clear(); // a failed build leaves no partial path behind
        return nullptr;
    }
    return this;
}

TPathLinks* TPathLinks::BuildOneTree(const TSetlEdge& label, bool forward)
{
    Clear();
    if (forward) {
        if (!Push(label, false) || !PrependPredecessors(label)) {
            Clear();
            return nullptr;
        }
    } else {
        if (!AppendSuccessors(label)) {
            Clear();
            return nullptr;
        }
        for (uint64 i = 0, j = m_Keys.size(); i + 1 < j; ++i, --j) {
            const TLinkKey t = m_Keys[i];
            m_Keys[i] = m_Keys[j - 1];
            m_Keys[j - 1] = t;
        }
    }
    if (!CloseSingleLink()) {
        Clear();
        return nullptr;
    }
    return this;
}

} // namespace zp
