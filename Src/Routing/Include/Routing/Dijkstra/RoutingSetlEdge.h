#pragma once

// TSetlEdge: one entry of the path search's settled-edge table, keyed by link and travel
// direction, with the best cost and parent entry of the forward search, of the reverse search,
// or of both (then through an extension record). Entries never move once inserted, so parent
// pointers stay valid for the whole search. Used by the search's thread only.
//
// Link key: the tile id, then the link word (bits 0-30 the link's index in the tile, bit 31 set
// when the link is travelled forward); link word 0xFFFFFFFF marks a free slot.

#include "Platform/STL/stl_deque.h"
#include "Platform/Types.h"

#include <cstdint>

namespace zp {

struct TSetlEdge;

// Both directions of an entry: parents (null = an initial edge of that search), costs
// (0xFFFFFFFF = not recorded), the link's own traversal cost (written by the settle loop: a path
// through the entry costs forward + reverse - own) and the 1-based reference of a pending
// multi-link restriction (0 none). Packed: 30 bytes, 17 to a pool block.
#pragma pack(push, 1)
struct TSetlEdgeExt
{
    TSetlEdge* m_pParentFwd;
    TSetlEdge* m_pParentRev;
    uint32 m_uiCostFwd;
    uint32 m_uiCostRev;
    int32 m_iOwnCost;
    uint16 m_usRestrictionRef;
};
#pragma pack(pop)
static_assert(sizeof(TSetlEdgeExt) == 30, "the extension record is 30 bytes");

// The search's extension records: appended, never freed one by one, emptied per segment.
using TSetlEdgeExtPool = deque<TSetlEdgeExt>;

#pragma pack(push, 4)
struct TSetlEdge
{
    static constexpr uint32 kCostMask = 0xFFFFFF;
    static constexpr uint32 kExtension = 0x1000000;
    static constexpr uint32 kForwardInline = 0x2000000;
    static constexpr uint32 kReverseInline = 0x4000000;
    static constexpr uint32 kFreeLink = 0xFFFFFFFFu;
    static constexpr uint32 kNoCost = 0xFFFFFFFFu;
    static constexpr uint32 kImpassable = 0x7FFFFF; // the search's impassable cost

    uint32 m_uiTile;
    uint32 m_uiLink;
    // The parent of the one direction recorded inline, or the TSetlEdgeExt of both.
    void* m_pRef;
    // Bits 0-23 the inline cost; bit 24 extension; bit 25 forward inline; bit 26 reverse
    // inline (at most one of the three); bits 27-31 carried unchanged.
    uint32 m_uiCostFlags;

    // The parent value of a direction the entry does not record (distinct from null).
    static TSetlEdge* None() { return reinterpret_cast<TSetlEdge*>(~std::uintptr_t(0)); }

    TSetlEdgeExt* GetExtension() const
    {
        return (m_uiCostFlags & kExtension) ? static_cast<TSetlEdgeExt*>(m_pRef) : nullptr;
    }
    bool Records(bool forward) const
    {
        if (const TSetlEdgeExt* ext = GetExtension())
            return (forward ? ext->m_uiCostFwd : ext->m_uiCostRev) != kNoCost;
        return (m_uiCostFlags & (forward ? kForwardInline : kReverseInline)) != 0;
    }
    // forward true: the forward search's cost; kNoCost when not recorded.
    uint32 GetCost(bool forward) const
    {
        if (const TSetlEdgeExt* ext = GetExtension())
            return forward ? ext->m_uiCostFwd : ext->m_uiCostRev;
        if (m_uiCostFlags & (forward ? kForwardInline : kReverseInline))
            return m_uiCostFlags & kCostMask;
        return kNoCost;
    }
    // The parent in that direction: null for an initial edge, None() when not recorded.
    TSetlEdge* GetParent(bool forward) const
    {
        if (const TSetlEdgeExt* ext = GetExtension())
            return forward ? ext->m_pParentFwd : ext->m_pParentRev;
        if (m_uiCostFlags & (forward ? kForwardInline : kReverseInline))
            return static_cast<TSetlEdge*>(m_pRef);
        return None();
    }
    // The cost of this entry's own step: its cost less its parent's (0 for an initial edge),
    // on 32-bit values.
    uint32 GetStepCost(bool forward) const
    {
        const TSetlEdge* parent = GetParent(forward);
        const uint32 before = parent && parent != None() ? parent->GetCost(forward) : 0u;
        return GetCost(forward) - before;
    }
    // Records a direction (a cost above 0x7FFFFF is stored as 0x7FFFFF). A second direction
    // moves both into a new record of the pool; false (nothing changed) when the pool cannot
    // grow.
    bool SetCostAndParent(bool forward, uint32 cost, TSetlEdge* parent, TSetlEdgeExtPool& pool);
};
#pragma pack(pop)
static_assert(sizeof(TSetlEdge) == 20, "a settled-edge slot is 20 bytes");

} // namespace zp
