#pragma once

// The open lists of the path search: per search direction a binary min-heap of the links reached
// but not yet settled, ordered by cost plus distance estimate. Index scheme: the children of i
// are 2i and 2i + 1, the parent of i is i / 2, so the root 0 has the single child 1. Equal keys
// keep their order of arrival on the way up (an element never rises above an equal one). Used by
// the search's thread only.

#include "Routing/Dijkstra/RoutingSetlEdge.h"

#include "Platform/STL/stl_vector.h"

namespace zp {

struct TOpenEdge
{
    int32 m_iKey = 0;    // m_uiCost plus the distance estimate
    uint32 m_uiCost = 0; // cost of the path up to where this link is entered
    uint32 m_uiTile = 0;
    uint32 m_uiLink = TSetlEdge::kFreeLink; // link word; all ones until filled
    TSetlEdge* m_pParent = nullptr;         // the settled entry it was reached from; null: initial
    uint16 m_usFlags = 0;                   // path-state flags of the settle loop
    uint8 m_ucClass = 0;                    // road class of the link as the map gives it
};

class COpenList
{
public:
    // Inserts an element with this key (all else zero, link key all ones) and returns the slot
    // where it came to rest; the caller fills it before any other push or pop. Null, with the
    // failure flag set, when the list cannot grow.
    TOpenEdge* Push(int32 key)
    {
        TOpenEdge e;
        e.m_iKey = key;
        e.m_uiTile = TSetlEdge::kFreeLink;
        if (!m_heap.push_back(e)) {
            m_heap.clear_alloc_failed();
            m_bAllocFailed = true;
            return nullptr;
        }
        size_t i = m_heap.size() - 1;
        while (i > 0) {
            const size_t p = i / 2;
            // a signed 32-bit difference: 0 or less stops
            if (static_cast<int32>(static_cast<uint32>(m_heap[p].m_iKey) -
                                   static_cast<uint32>(m_heap[i].m_iKey)) <= 0)
                break;
            Swap(p, i);
            i = p;
        }
        return &m_heap[i];
    }
    // Removes and returns the element with the smallest key (the list must not be empty).
    TOpenEdge PopTop()
    {
        const TOpenEdge top = m_heap[0];
        m_heap[0] = m_heap[m_heap.size() - 1];
        m_heap.pop_back();
        const size_t n = m_heap.size();
        size_t i = 0;
        for (;;) {
            size_t c = i;
            if (2 * i < n && m_heap[2 * i].m_iKey < m_heap[c].m_iKey)
                c = 2 * i;
            if (2 * i + 1 < n && m_heap[2 * i + 1].m_iKey < m_heap[c].m_iKey)
                c = 2 * i + 1;
            if (c == i)
                break;
            Swap(i, c);
            i = c;
        }
        return top;
    }
    const TOpenEdge& Top() const { return m_heap[0]; }
    size_t Size() const { return m_heap.size(); }
    bool Empty() const { return m_heap.empty(); }
    // Empties the list and keeps its storage.
    void Clear()
    {
        m_heap.clear();
        m_bAllocFailed = false;
    }
    bool AllocFailed() const { return m_bAllocFailed; }

private:
    void Swap(size_t a, size_t b)
    {
        const TOpenEdge t = m_heap[a];
        m_heap[a] = m_heap[b];
        m_heap[b] = t;
    }

    vector<TOpenEdge> m_heap;
    bool m_bAllocFailed = false;
};

} // namespace zp
