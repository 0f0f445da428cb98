#pragma once

// Walking a route description (segments -> route elements -> route links).
//
// CRTIndex: a position as segment, element and link numbers, each with a set bit.
// IRDIterRL / IRDRevIterRL / IRDIterRE / IRDRevIterRE: bounded iterators over route links (RL)
// or route elements (RE), forward or reverse, limited to the route, one segment or one element.
// Link iteration never stands on element 0 (the departure element) of a segment.
// RDIterator: the shared handle of the extended link cursor CRDIterRLEx over all links.
//
// Positions are numbers into the description's lists, so a step never reads outside them: a
// step that would leave its bound, or that starts from a position outside the lists, leaves the
// position unchanged and answers false. An iterator keeps a plain pointer to its description,
// which must outlive it; any change to the description invalidates every iterator over it.
// Iterators have no lock: used on the thread that owns the description.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Types.h"

#include <type_traits>

namespace zp {

class CRouteDescription;
class IRDRouteElement;
class IRDRouteLink;

class IRTIndex
{
public:
    enum EBits : uint32 { EBSegment = 1, EBElement = 2, EBLink = 4 };

    virtual ~IRTIndex() = default;
    virtual bool IsSet(int32 mask) const { return (m_uiFlags & static_cast<uint32>(mask)) != 0; }
    // The segment bit is set, and the link bit not without the element bit.
    virtual bool IsValid() const
    {
        return (m_uiFlags & EBSegment) != 0 &&
               !((m_uiFlags & EBLink) != 0 && (m_uiFlags & EBElement) == 0);
    }

    uint32 GetSegment() const { return m_nSegment; }
    uint32 GetElement() const { return m_nElement; }
    uint32 GetLink() const { return m_nLink; }
    uint32 GetFlags() const { return m_uiFlags; }
    void SetSegment(uint32 n) { m_nSegment = n, m_uiFlags |= EBSegment; }
    void SetElement(uint32 n) { m_nElement = n, m_uiFlags |= EBElement; }
    void SetLink(uint32 n) { m_nLink = n, m_uiFlags |= EBLink; }
    void AddFlags(uint32 flags) { m_uiFlags |= flags; }
    void Clear() { m_nSegment = m_nElement = m_nLink = m_uiFlags = 0; }
    bool IsStart() const { return IsValid() && m_nSegment == 0 && m_nElement == 0 && m_nLink == 0; }

    // Segment, element, link as numbers; the bits play no part.
    bool operator<(const IRTIndex& o) const;
    bool operator>(const IRTIndex& o) const { return o < *this; }
    bool operator<=(const IRTIndex& o) const { return *this < o || *this == o; }
    bool operator>=(const IRTIndex& o) const { return *this > o || *this == o; }
    // Same validity and segment; element and link compared only where both have the bit.
    bool operator==(const IRTIndex& o) const;
    bool operator!=(const IRTIndex& o) const { return !(*this == o); }

protected:
    uint32 m_nSegment = 0;
    uint32 m_nElement = 0;
    uint32 m_nLink = 0;
    uint32 m_uiFlags = 0;
};

class CRTIndex : public IRTIndex
{
public:
    CRTIndex() = default;
    CRTIndex(uint32 segment, uint32 element, uint32 link)
    {
        SetSegment(segment);
        SetElement(element);
        SetLink(link);
    }
};

enum EIteratorBound : uint32 { EIBRoute = 0, EIBSegment = 1, EIBElement = 2 };

// The state every bounded iterator owns. A reverse iterator's physical position lies one step
// past the item it stands on.
struct IRDI_pimpl
{
    enum EAnchor : uint32 { EANone = 0, EABegin = 1, EAEnd = 2 };

    uint64 m_itSegment = 0;
    uint64 m_itElement = 0; // may equal the element count (end of the list)
    uint64 m_itLink = 0;    // may equal the link count (end of the list)
    uint32 m_eType = 1;     // IRDIteratorBase::EIterationType
    uint32 m_eIteratorBound = EIBRoute;
    bool m_bReverse = false;
    uint32 m_eAnchor = EANone;
    CRouteDescription* m_pRoute = nullptr;
    CRTIndex m_index;

    void SetBegin(uint32 bound, bool keep, const char* function);
    void SetEnd(uint32 bound, bool keep, const char* function);
    void SetPosition(const IRTIndex& index, uint32 bound);
    // Physical steps; false when the position did not change.
    bool LinkForward();
    bool LinkBackward();
    bool ElementForward();
    bool ElementBackward();
    bool StepBack(); // of the iterator's kind
    bool Inc();
    bool Dec();
    bool AtFront(uint32 bound) const;
    bool AtBack(uint32 bound) const;
    const IRTIndex& ToIndex();
    int64 GetOrdinal() const;
    bool Equal(const IRDI_pimpl& b, const char* function) const;
    bool Less(const IRDI_pimpl& b, const char* function) const;
    // The item at the (logical) position, or the description's empty item.
    IRDRouteLink& DerefLink() const;
    IRDRouteElement& DerefElement() const;

    bool IsLink() const { return m_eType == 1; }
    // The positions of this state as they compare against b (b re-anchored at this position).
    void Compared(const IRDI_pimpl& b, uint64 out[3], uint64 theirs[3], int32& count,
                  const char* function) const;
};

class IRDIteratorBase
{
public:
    enum EIterationType : uint32 { EITRouteElement = 0, EITRouteLink = 1 };

    IRDIteratorBase() = default;
    IRDIteratorBase(const IRDIteratorBase&) = default;
    IRDIteratorBase& operator=(const IRDIteratorBase&) = default;
    virtual ~IRDIteratorBase() = default;

    // One step in the iterator's own sense (backward for a reverse iterator); false when the
    // position did not change (an end of the route or of the bound).
    bool Inc() { return m_state.Inc(); }
    bool Dec() { return m_state.Dec(); }
    bool AtFront(uint32 bound) const { return m_state.AtFront(bound); }
    bool AtBack(uint32 bound) const { return m_state.AtBack(bound); }
    const IRTIndex& ToIndex() { return m_state.ToIndex(); }
    int64 GetOrdinal() const { return m_state.GetOrdinal(); }

    // The right operand is compared as re-anchored at the left one's position when it was made
    // at the begin or end of a segment or element bound.
    bool operator==(const IRDIteratorBase& b) const
    {
        return m_state.Equal(b.m_state, "IRDI_pimpl::operator ==");
    }
    bool operator!=(const IRDIteratorBase& b) const
    {
        return !m_state.Equal(b.m_state, "IRDI_pimpl::operator ==");
    }
    bool operator<(const IRDIteratorBase& b) const
    {
        return m_state.Less(b.m_state, "IRDI_pimpl::operator <");
    }
    bool operator>(const IRDIteratorBase& b) const;
    bool operator<=(const IRDIteratorBase& b) const { return *this < b || *this == b; }
    bool operator>=(const IRDIteratorBase& b) const { return *this > b || *this == b; }
    int64 operator-(const IRDIteratorBase& b) const { return GetOrdinal() - b.GetOrdinal(); }

    const IRDI_pimpl& GetState() const { return m_state; }

protected:
    IRDIteratorBase(CRouteDescription* route, uint32 type, bool reverse)
    {
        m_state.m_pRoute = route;
        m_state.m_eType = type;
        m_state.m_bReverse = reverse;
    }
    friend class CRouteDescription;

    IRDI_pimpl m_state;
};

// The operators shared by the four iterator kinds, returning the derived type.
template <class TDerived, class TItem> class TRDIterOps : public IRDIteratorBase
{
public:
    using IRDIteratorBase::IRDIteratorBase;

    TDerived& operator++()
    {
        Inc();
        return static_cast<TDerived&>(*this);
    }
    TDerived& operator--()
    {
        Dec();
        return static_cast<TDerived&>(*this);
    }
    TDerived& operator+=(uint32 n)
    {
        for (uint32 i = 0; i < n; ++i)
            Inc();
        return static_cast<TDerived&>(*this);
    }
    TDerived& operator-=(uint32 n)
    {
        for (uint32 i = 0; i < n; ++i)
            Dec();
        return static_cast<TDerived&>(*this);
    }
    TDerived operator+(uint32 n) const
    {
        TDerived copy(static_cast<const TDerived&>(*this));
        copy += n;
        return copy;
    }
    TDerived operator-(uint32 n) const
    {
        TDerived copy(static_cast<const TDerived&>(*this));
        copy -= n;
        return copy;
    }
    using IRDIteratorBase::operator-;
    TItem& operator*() const { return Item(); }
    TItem* operator->() const { return &Item(); }

private:
    TItem& Item() const
    {
        if constexpr (std::is_same<TItem, IRDRouteLink>::value)
            return m_state.DerefLink();
        else
            return m_state.DerefElement();
    }
};

class IRDIterRL : public TRDIterOps<IRDIterRL, IRDRouteLink>
{
public:
    IRDIterRL() { m_state.m_eType = EITRouteLink; }

protected:
    explicit IRDIterRL(CRouteDescription* route) : TRDIterOps(route, EITRouteLink, false) {}
};

class IRDRevIterRL : public TRDIterOps<IRDRevIterRL, IRDRouteLink>
{
public:
    IRDRevIterRL() { m_state.m_eType = EITRouteLink, m_state.m_bReverse = true; }
    // Stands on the same link as the forward iterator.
    explicit IRDRevIterRL(const IRDIterRL& forward) { *this = forward; }
    IRDRevIterRL& operator=(const IRDIterRL& forward);
    IRDRevIterRL(const IRDRevIterRL&) = default;
    IRDRevIterRL& operator=(const IRDRevIterRL&) = default;

protected:
    explicit IRDRevIterRL(CRouteDescription* route) : TRDIterOps(route, EITRouteLink, true) {}
};

class IRDIterRE : public TRDIterOps<IRDIterRE, IRDRouteElement>
{
public:
    IRDIterRE() { m_state.m_eType = EITRouteElement; }

protected:
    explicit IRDIterRE(CRouteDescription* route) : TRDIterOps(route, EITRouteElement, false) {}
};

class IRDRevIterRE : public TRDIterOps<IRDRevIterRE, IRDRouteElement>
{
public:
    IRDRevIterRE() { m_state.m_eType = EITRouteElement, m_state.m_bReverse = true; }
    explicit IRDRevIterRE(const IRDIterRE& forward) { *this = forward; }
    IRDRevIterRE& operator=(const IRDIterRE& forward);
    IRDRevIterRE(const IRDRevIterRE&) = default;
    IRDRevIterRE& operator=(const IRDRevIterRE&) = default;

protected:
    explicit IRDRevIterRE(CRouteDescription* route) : TRDIterOps(route, EITRouteElement, true) {}
};

class CRDIterRL : public IRDIterRL
{
public:
    explicit CRDIterRL(CRouteDescription* route) : IRDIterRL(route) {}
};
class CRDRevIterRL : public IRDRevIterRL
{
public:
    explicit CRDRevIterRL(CRouteDescription* route) : IRDRevIterRL(route) {}
};
class CRDIterRE : public IRDIterRE
{
public:
    explicit CRDIterRE(CRouteDescription* route) : IRDIterRE(route) {}
};
class CRDRevIterRE : public IRDRevIterRE
{
public:
    explicit CRDRevIterRE(CRouteDescription* route) : IRDRevIterRE(route) {}
};

// The extended link cursor: always over links, no bound, no reverse sense.
class CRDIterRLEx : public zpAlloc
{
public:
    uint64 m_itSegment = 0;
    uint64 m_itElement = 0;
    uint64 m_itLink = 0; // the last element's link count at the end of the route
    CRouteDescription* m_pRoute = nullptr;
    CRTIndex m_index;

    // False (position unchanged) at the end, respectively the first link, of the route, or
    // from a position outside the lists.
    bool Next();
    bool Prev();
    bool SamePlace(const CRDIterRLEx& o) const
    {
        return m_pRoute == o.m_pRoute && m_itSegment == o.m_itSegment &&
               m_itElement == o.m_itElement && m_itLink == o.m_itLink;
    }
};

class RDIterator
{
public:
    RDIterator();
    RDIterator(const RDIterator&) = default; // shares the cursor
    RDIterator& operator=(const RDIterator&) = default;
    RDIterator(RDIterator&& other) noexcept = default;
    RDIterator& operator=(RDIterator&&) noexcept = default;
    ~RDIterator() = default;

    // A new cursor at the same place (index cleared).
    static RDIterator Copy(const RDIterator& other);
    // Copies the other's place into the cursor this handle holds (every holder sees it).
    void SetFrom(const RDIterator& other);

    bool Next() { return m_p->Next(); }
    bool Prev() { return m_p->Prev(); }
    // The number of steps actually taken.
    uint32 Forward(uint32 n);
    uint32 Back(uint32 n);
    RDIterator Advance(uint32 n) const;
    RDIterator Retreat(uint32 n) const;
    bool Equal(const RDIterator& other) const { return m_p->SamePlace(*other.m_p); }
    bool NotEqual(const RDIterator& other) const { return !Equal(other); }
    // The current link or element; the description's empty item where there is none.
    IRDRouteLink& GetLink() const;
    shared_ptr<IRDRouteLink> GetLinkShared() const;
    IRDRouteElement& GetElement() const;
    bool IsValid() const { return m_p && m_p->m_pRoute != nullptr; }
    const IRTIndex& ToIndex();
    // Prev steps from a copy of this cursor to other; -1 when other is never reached.
    int64 StepsBackTo(const RDIterator& other) const;
    uint32 GetRemainingDistanceM() const;
    uint32 GetRemainingTimeS() const;
    bool IsAtWaypointEnd() const;

    CRDIterRLEx& Cursor() const { return *m_p; }
    bool IsShared(const RDIterator& other) const { return m_p.get() == other.m_p.get(); }

private:
    shared_ptr<CRDIterRLEx> m_p;
};

} // namespace zp
