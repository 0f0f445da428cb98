// The bounded route iterators, the route index and the extended link cursor. Every position is
// a set of numbers into the description's lists and every access checks them against the list
// sizes, so no step or dereference reads outside the lists.

#include "Routing/Description/RouteDescription.h"
#include "Routing/Module/RouteIterators.h"

#include "Platform/Utils/System.h"

namespace zp {

namespace {

RDSegmentList& Segs(CRouteDescription* r)
{
    return r->GetSegments();
}
uint64 SegCount(CRouteDescription* r)
{
    return Segs(r).size();
}
uint64 ElemCount(CRouteDescription* r, uint64 s)
{
    return s < SegCount(r) ? Segs(r)[s]->GetElements().size() : 0;
}
IRDRouteElement* Elem(CRouteDescription* r, uint64 s, uint64 e)
{
    return e < ElemCount(r, s) ? Segs(r)[s]->GetElements()[e].get() : nullptr;
}
uint64 LinkCount(CRouteDescription* r, uint64 s, uint64 e)
{
    IRDRouteElement* element = Elem(r, s, e);
    return element ? element->GetLinks().size() : 0;
}
uint64 LastOf(uint64 count)
{
    return count ? count - 1 : 0;
}

// Stand-ins for a default-made iterator that has no description to answer from. Built empty,
// they hold no memory of the platform's memory manager, so they may outlive a platform run.
IRDRouteLink& NoLink()
{
    static thread_local CRDRouteLink s_link;
    return s_link;
}
IRDRouteElement& NoElement()
{
    static thread_local CRDRouteElement s_element;
    return s_element;
}

} // namespace

// ---- route index ----

bool IRTIndex::operator<(const IRTIndex& o) const
{
    if (m_nSegment != o.m_nSegment)
        return m_nSegment < o.m_nSegment;
    if (m_nElement != o.m_nElement)
        return m_nElement < o.m_nElement;
    return m_nLink < o.m_nLink;
}

bool IRTIndex::operator==(const IRTIndex& o) const
{
    if (IsValid() != o.IsValid() || m_nSegment != o.m_nSegment)
        return false;
    if (IsSet(EBElement) && o.IsSet(EBElement)) {
        if (m_nElement != o.m_nElement)
            return false;
        if (IsSet(EBLink) && o.IsSet(EBLink) && m_nLink != o.m_nLink)
            return false;
    }
    return true;
}

// ---- bounded iterator state ----

void IRDI_pimpl::SetBegin(uint32 bound, bool keep, const char* function)
{
    ZP_ASSERT(m_pRoute != nullptr, function);
    if (m_pRoute == nullptr)
        return;
    const uint64 first = IsLink() ? 1 : 0;
    if (!keep) {
        m_eIteratorBound = EIBRoute;
        m_itSegment = 0;
        m_itElement = first;
        m_itLink = 0;
    }
    m_eIteratorBound = bound;
    switch (bound) {
    case EIBRoute:
        if (keep) {
            m_itSegment = 0;
            m_itElement = first;
            m_itLink = 0;
        }
        break;
    case EIBSegment:
        m_itElement = first;
        m_itLink = 0;
        break;
    case EIBElement:
        m_itLink = 0;
        break;
    default:
        break;
    }
}

void IRDI_pimpl::SetEnd(uint32 bound, bool keep, const char* function)
{
    ZP_ASSERT(m_pRoute != nullptr, function);
    if (m_pRoute == nullptr)
        return;
    auto routeEnd = [this]() {
        m_eIteratorBound = EIBRoute;
        m_itSegment = LastOf(SegCount(m_pRoute));
        m_itElement = LastOf(ElemCount(m_pRoute, m_itSegment));
        m_itLink = LinkCount(m_pRoute, m_itSegment, m_itElement);
        if (!IsLink())
            m_itElement = ElemCount(m_pRoute, m_itSegment);
    };
    if (!keep)
        routeEnd();
    m_eIteratorBound = bound;
    switch (bound) {
    case EIBRoute:
        if (keep)
            routeEnd();
        break;
    case EIBSegment: {
        const uint64 n = ElemCount(m_pRoute, m_itSegment);
        m_itLink = LinkCount(m_pRoute, m_itSegment, LastOf(n));
        m_itElement = n;
        break;
    }
    case EIBElement:
        m_itLink = LinkCount(m_pRoute, m_itSegment, m_itElement);
        break;
    default:
        break;
    }
}

void IRDI_pimpl::SetPosition(const IRTIndex& index, uint32 bound)
{
    m_eIteratorBound = bound;
    if (m_pRoute && index.IsSet(IRTIndex::EBSegment) && index.GetSegment() < SegCount(m_pRoute)) {
        const uint64 s = index.GetSegment();
        if (index.IsSet(IRTIndex::EBElement) && index.GetElement() < ElemCount(m_pRoute, s)) {
            const uint64 e = index.GetElement();
            if (!IsLink()) {
                m_itSegment = s, m_itElement = e, m_itLink = 0;
                return;
            }
            if (index.IsSet(IRTIndex::EBLink) && index.GetLink() < LinkCount(m_pRoute, s, e)) {
                m_itSegment = s, m_itElement = e, m_itLink = index.GetLink();
                return;
            }
        }
    }
    SetEnd(EIBRoute, false, "IRDI_pimpl::SetEnd");
}

bool IRDI_pimpl::LinkForward()
{
    if (m_pRoute == nullptr)
        return false;
    const uint64 ns = SegCount(m_pRoute);
    const uint64 ne = ElemCount(m_pRoute, m_itSegment);
    // A position outside the lists (a segment bound's end, or a number past a list) stays.
    if (m_itSegment >= ns || m_itElement >= ne)
        return false;
    const uint64 nl = LinkCount(m_pRoute, m_itSegment, m_itElement);
    if (m_itLink >= nl)
        return false; // the end of the route or of an element bound
    if (m_itLink + 1 < nl || m_eIteratorBound == EIBElement) {
        ++m_itLink;
        return true;
    }
    if (m_itElement + 1 == ne) {
        if (m_eIteratorBound == EIBSegment) {
            ++m_itElement;
            ++m_itLink;
            return true;
        }
        if (m_itSegment + 1 == ns) {
            ++m_itLink;
            return true;
        }
        ++m_itSegment;
        m_itElement = 1;
    } else {
        ++m_itElement;
    }
    m_itLink = 0;
    return true;
}

bool IRDI_pimpl::LinkBackward()
{
    if (m_pRoute == nullptr || m_itSegment >= SegCount(m_pRoute))
        return false;
    const uint64 ne = ElemCount(m_pRoute, m_itSegment);
    if (m_itElement >= ne) {
        // Made by SetEnd with a segment bound: back onto the last link of the last element.
        if (ne < 2)
            return false;
        m_itElement = ne - 1;
        m_itLink = LastOf(LinkCount(m_pRoute, m_itSegment, m_itElement));
        return true;
    }
    if (m_itSegment == 0 && m_itElement == 1 && m_itLink == 0)
        return false;
    if (m_itLink != 0 && m_itLink <= LinkCount(m_pRoute, m_itSegment, m_itElement)) {
        --m_itLink;
        return true;
    }
    if (m_itElement <= 1) {
        if (m_eIteratorBound == EIBSegment || m_itSegment == 0)
            return false;
        --m_itSegment;
        m_itElement = LastOf(ElemCount(m_pRoute, m_itSegment));
    } else {
        --m_itElement;
    }
    m_itLink = LastOf(LinkCount(m_pRoute, m_itSegment, m_itElement));
    return true;
}

bool IRDI_pimpl::ElementForward()
{
    if (m_pRoute == nullptr)
        return false;
    const uint64 ns = SegCount(m_pRoute);
    const uint64 ne = ElemCount(m_pRoute, m_itSegment);
    if (m_itSegment >= ns || m_itElement >= ne)
        return false;
    if (m_itElement + 1 == ne) {
        if (m_eIteratorBound == EIBSegment) {
            m_itLink = LinkCount(m_pRoute, m_itSegment, m_itElement);
            ++m_itElement;
            return true;
        }
        if (m_itSegment + 1 == ns) {
            ++m_itElement;
            return true;
        }
        ++m_itSegment;
        m_itElement = 0;
    } else {
        ++m_itElement;
    }
    m_itLink = 0;
    return true;
}

bool IRDI_pimpl::ElementBackward()
{
    if (m_pRoute == nullptr || m_itSegment >= SegCount(m_pRoute))
        return false;
    if (m_itElement > ElemCount(m_pRoute, m_itSegment))
        return false;
    if (m_itSegment == 0 && m_itElement == 0)
        return false;
    if (m_itElement == 0) {
        if (m_eIteratorBound == EIBSegment)
            return false;
        --m_itSegment;
        m_itElement = LastOf(ElemCount(m_pRoute, m_itSegment));
    } else {
        --m_itElement;
    }
    m_itLink = 0;
    return true;
}

bool IRDI_pimpl::StepBack()
{
    return IsLink() ? LinkBackward() : ElementBackward();
}

bool IRDI_pimpl::Inc()
{
    if (IsLink())
        return m_bReverse ? LinkBackward() : LinkForward();
    if (m_eType != IRDIteratorBase::EITRouteElement)
        ZP_ASSERT(m_eType == IRDIteratorBase::EITRouteElement, "IRDI_pimpl::RouteElementInc");
    return m_bReverse ? ElementBackward() : ElementForward();
}

bool IRDI_pimpl::Dec()
{
    if (IsLink())
        return m_bReverse ? LinkForward() : LinkBackward();
    if (m_eType != IRDIteratorBase::EITRouteElement)
        ZP_ASSERT(m_eType == IRDIteratorBase::EITRouteElement, "IRDI_pimpl::RouteElementDec");
    return m_bReverse ? ElementForward() : ElementBackward();
}

bool IRDI_pimpl::AtFront(uint32 bound) const
{
    IRDI_pimpl s = *this;
    if (m_bReverse)
        s.StepBack();
    ZP_ASSERT(m_pRoute != nullptr, "IRDI_pimpl::_AtFront");
    if (m_pRoute == nullptr)
        return false;
    const uint64 first = IsLink() ? 1 : 0;
    switch (bound) {
    case EIBRoute:
        return s.m_itSegment == 0 && s.m_itElement == first && (!IsLink() || s.m_itLink == 0);
    case EIBSegment:
        return s.m_itElement == first && (!IsLink() || s.m_itLink == 0);
    case EIBElement:
        return !IsLink() || s.m_itLink == 0;
    default:
        return false;
    }
}

bool IRDI_pimpl::AtBack(uint32 bound) const
{
    IRDI_pimpl s = *this;
    if (m_bReverse)
        s.StepBack();
    ZP_ASSERT(m_pRoute != nullptr, "IRDI_pimpl::_AtBack");
    if (m_pRoute == nullptr)
        return false;
    const uint64 ne = ElemCount(m_pRoute, s.m_itSegment);
    const bool lastLink = ne != 0 && s.m_itElement < ne &&
                          s.m_itLink + 1 == LinkCount(m_pRoute, s.m_itSegment, s.m_itElement);
    const bool lastElement = ne != 0 && s.m_itElement + 1 == ne;
    switch (bound) {
    case EIBRoute:
        return s.m_itSegment + 1 == SegCount(m_pRoute) && lastElement && (!IsLink() || lastLink);
    case EIBSegment:
        return lastElement && (!IsLink() || lastLink);
    case EIBElement:
        return !IsLink() || lastLink;
    default:
        return false;
    }
}

const IRTIndex& IRDI_pimpl::ToIndex()
{
    ZP_ASSERT(m_pRoute != nullptr, "IRDI_pimpl::_ToIndex");
    if (m_bReverse) {
        IRDI_pimpl copy = *this;
        copy.m_bReverse = false;
        copy.StepBack();
        const IRTIndex& other = copy.ToIndex();
        m_index.SetSegment(other.GetSegment());
        m_index.SetElement(other.GetElement());
        if (IsLink())
            m_index.SetLink(other.GetLink());
        m_index.AddFlags(other.GetFlags());
        return m_index;
    }
    m_index.Clear();
    m_index.SetSegment(static_cast<uint32>(m_itSegment));
    if (IsLink() && m_itElement == 0)
        m_itElement = 1;
    m_index.SetElement(static_cast<uint32>(m_itElement));
    if (IsLink())
        m_index.SetLink(static_cast<uint32>(m_itLink));
    return m_index;
}

int64 IRDI_pimpl::GetOrdinal() const
{
    if (m_pRoute == nullptr)
        return 0;
    int64 n = 0;
    const uint64 ns = SegCount(m_pRoute);
    for (uint64 s = 0; s < m_itSegment && s < ns; ++s) {
        const uint64 ne = ElemCount(m_pRoute, s);
        if (!IsLink()) {
            n += static_cast<int64>(ne);
            continue;
        }
        for (uint64 e = 0; e < ne; ++e)
            n += static_cast<int64>(LinkCount(m_pRoute, s, e));
    }
    if (!IsLink())
        return n + static_cast<int64>(m_itElement);
    const uint64 ne = ElemCount(m_pRoute, m_itSegment);
    for (uint64 e = 0; e < m_itElement && e < ne; ++e)
        n += static_cast<int64>(LinkCount(m_pRoute, m_itSegment, e));
    return n + static_cast<int64>(m_itLink);
}

void IRDI_pimpl::Compared(const IRDI_pimpl& b, uint64 mine[3], uint64 theirs[3], int32& count,
                          const char* function) const
{
    System::Assert(m_bReverse == b.m_bReverse, "m_bReverse == classRef.m_bReverse", function,
                   __FILE__, __LINE__);
    IRDI_pimpl other = b;
    // Normalize: an anchored right operand of a segment or element bound is re-made at this
    // iterator's position (compared on a copy; b itself is not changed).
    if (b.m_eAnchor != EANone && b.m_eIteratorBound != EIBRoute) {
        System::Assert(m_eIteratorBound == b.m_eIteratorBound,
                       "m_eIteratorBound == classRef.m_eIteratorBound", "IRDI_pimpl::Normalize",
                       __FILE__, __LINE__);
        other.m_itSegment = m_itSegment;
        other.m_itElement = m_itElement;
        other.m_itLink = m_itLink;
        if (b.m_eAnchor == EABegin)
            other.SetBegin(other.m_eIteratorBound, true, "IRDI_pimpl::SetBegin");
        else
            other.SetEnd(other.m_eIteratorBound, true, "IRDI_pimpl::SetEnd");
    }
    const uint64 a3[3] = {m_itSegment, m_itElement, m_itLink};
    const uint64 b3[3] = {other.m_itSegment, other.m_itElement, other.m_itLink};
    int32 from = 0;
    count = 0;
    if (IsLink()) {
        from =
            other.m_eIteratorBound == EIBRoute ? 0 : (other.m_eIteratorBound == EIBSegment ? 1 : 2);
        count = other.m_eIteratorBound <= EIBElement ? 3 - from : 0;
    } else {
        from = other.m_eIteratorBound == EIBRoute ? 0 : 1;
        count = other.m_eIteratorBound <= EIBElement ? 2 - from : 0;
    }
    for (int32 i = 0; i < count; ++i) {
        mine[i] = a3[from + i];
        theirs[i] = b3[from + i];
    }
}

bool IRDI_pimpl::Equal(const IRDI_pimpl& b, const char* function) const
{
    uint64 mine[3], theirs[3];
    int32 count = 0;
    Compared(b, mine, theirs, count, function);
    for (int32 i = 0; i < count; ++i)
        if (mine[i] != theirs[i])
            return false;
    return true;
}

bool IRDI_pimpl::Less(const IRDI_pimpl& b, const char* function) const
{
    uint64 mine[3], theirs[3];
    int32 count = 0;
    Compared(b, mine, theirs, count, function);
    for (int32 i = 0; i < count; ++i)
        if (mine[i] != theirs[i])
            return mine[i] < theirs[i];
    return false;
}

bool IRDIteratorBase::operator>(const IRDIteratorBase& b) const
{
    uint64 mine[3], theirs[3];
    int32 count = 0;
    m_state.Compared(b.m_state, mine, theirs, count, "IRDI_pimpl::operator >");
    for (int32 i = 0; i < count; ++i)
        if (mine[i] != theirs[i])
            return mine[i] > theirs[i];
    return false;
}

IRDRouteLink& IRDI_pimpl::DerefLink() const
{
    if (m_pRoute == nullptr)
        return NoLink();
    IRDI_pimpl s = *this;
    if (m_bReverse && !s.StepBack())
        return m_pRoute->GetEmptyLink();
    IRDRouteElement* element = Elem(m_pRoute, s.m_itSegment, s.m_itElement);
    if (element == nullptr || s.m_itLink >= element->GetLinks().size())
        return m_pRoute->GetEmptyLink();
    return *element->GetLinks()[s.m_itLink];
}

IRDRouteElement& IRDI_pimpl::DerefElement() const
{
    if (m_pRoute == nullptr)
        return NoElement();
    IRDI_pimpl s = *this;
    if (m_bReverse && !s.StepBack())
        return m_pRoute->GetEmptyElement();
    IRDRouteElement* element = Elem(m_pRoute, s.m_itSegment, s.m_itElement);
    return element ? *element : m_pRoute->GetEmptyElement();
}

IRDRevIterRL& IRDRevIterRL::operator=(const IRDIterRL& forward)
{
    m_state = forward.GetState();
    m_state.m_bReverse = false;
    m_state.LinkForward();
    m_state.m_bReverse = true;
    return *this;
}

IRDRevIterRE& IRDRevIterRE::operator=(const IRDIterRE& forward)
{
    m_state = forward.GetState();
    m_state.m_bReverse = false;
    m_state.ElementForward();
    m_state.m_bReverse = true;
    return *this;
}

// ---- extended link cursor ----

bool CRDIterRLEx::Next()
{
    CRouteDescription* r = m_pRoute;
    if (r == nullptr)
        return false;
    const uint64 ns = SegCount(r);
    const uint64 ne = ElemCount(r, m_itSegment);
    if (m_itSegment >= ns || m_itElement >= ne)
        return false;
    const uint64 nl = LinkCount(r, m_itSegment, m_itElement);
    if (m_itLink >= nl)
        return false; // the end of the route
    if (++m_itLink < nl)
        return true;
    if (++m_itElement < ne) {
        m_itLink = 0;
        return true;
    }
    if (m_itSegment + 1 == ns) {
        --m_itElement; // the end of the route: the last element's link count
        return true;
    }
    ++m_itSegment;
    m_itElement = 1;
    m_itLink = 0;
    return true;
}

bool CRDIterRLEx::Prev()
{
    CRouteDescription* r = m_pRoute;
    if (r == nullptr || m_itSegment >= SegCount(r) || m_itElement >= ElemCount(r, m_itSegment))
        return false;
    if (m_itLink != 0 && m_itLink <= LinkCount(r, m_itSegment, m_itElement)) {
        --m_itLink;
        return true;
    }
    uint64 s = m_itSegment, e = m_itElement;
    if (e <= 1) {
        if (s == 0)
            return false; // the first link of the route
        --s;
        e = ElemCount(r, s);
        if (e < 2)
            return false;
    }
    --e;
    const uint64 nl = LinkCount(r, s, e);
    if (nl == 0)
        return false;
    m_itSegment = s, m_itElement = e, m_itLink = nl - 1;
    return true;
}

RDIterator::RDIterator() : m_p(make_shared<CRDIterRLEx>()) {}

RDIterator RDIterator::Copy(const RDIterator& other)
{
    RDIterator copy;
    copy.m_p->m_itSegment = other.m_p->m_itSegment;
    copy.m_p->m_itElement = other.m_p->m_itElement;
    copy.m_p->m_itLink = other.m_p->m_itLink;
    copy.m_p->m_pRoute = other.m_p->m_pRoute;
    return copy;
}

void RDIterator::SetFrom(const RDIterator& other)
{
    if (m_p.get() != other.m_p.get())
        *m_p = *other.m_p;
}

uint32 RDIterator::Forward(uint32 n)
{
    uint32 i = 0;
    while (i < n && m_p->Next())
        ++i;
    return i;
}

uint32 RDIterator::Back(uint32 n)
{
    uint32 i = 0;
    while (i < n && m_p->Prev())
        ++i;
    return i;
}

RDIterator RDIterator::Advance(uint32 n) const
{
    RDIterator copy = Copy(*this);
    copy.Forward(n);
    return copy;
}

RDIterator RDIterator::Retreat(uint32 n) const
{
    RDIterator copy = Copy(*this);
    copy.Back(n);
    return copy;
}

IRDRouteLink& RDIterator::GetLink() const
{
    CRouteDescription* r = m_p->m_pRoute;
    if (r == nullptr)
        return NoLink();
    IRDRouteElement* element = Elem(r, m_p->m_itSegment, m_p->m_itElement);
    if (element == nullptr || m_p->m_itLink >= element->GetLinks().size())
        return r->GetEmptyLink();
    return *element->GetLinks()[m_p->m_itLink];
}

shared_ptr<IRDRouteLink> RDIterator::GetLinkShared() const
{
    CRouteDescription* r = m_p->m_pRoute;
    IRDRouteElement* element = r ? Elem(r, m_p->m_itSegment, m_p->m_itElement) : nullptr;
    if (element == nullptr || m_p->m_itLink >= element->GetLinks().size())
        return shared_ptr<IRDRouteLink>();
    return element->GetLinks()[m_p->m_itLink];
}

IRDRouteElement& RDIterator::GetElement() const
{
    CRouteDescription* r = m_p->m_pRoute;
    if (r == nullptr)
        return NoElement();
    IRDRouteElement* element = Elem(r, m_p->m_itSegment, m_p->m_itElement);
    return element ? *element : r->GetEmptyElement();
}

const IRTIndex& RDIterator::ToIndex()
{
    m_p->m_index.Clear();
    m_p->m_index.SetSegment(static_cast<uint32>(m_p->m_itSegment));
    m_p->m_index.SetElement(static_cast<uint32>(m_p->m_itElement));
    m_p->m_index.SetLink(static_cast<uint32>(m_p->m_itLink));
    return m_p->m_index;
}

int64 RDIterator::StepsBackTo(const RDIterator& other) const
{
    CRDIterRLEx cursor = *m_p;
    int64 steps = 0;
    while (!cursor.SamePlace(*other.m_p)) {
        if (!cursor.Prev())
            return -1;
        ++steps;
    }
    return steps;
}

uint32 RDIterator::GetRemainingDistanceM() const
{
    IRDRouteLink& link = GetLink();
    return link.GetTimeDistance().GetDistanceM(0) +
           link.GetTimeDistanceToElementEnd().GetDistanceM(0) +
           GetElement().GetToRouteEnd(true).GetDistanceM(0);
}

uint32 RDIterator::GetRemainingTimeS() const
{
    IRDRouteLink& link = GetLink();
    return link.GetTimeDistance().GetTimeS(0) + link.GetTimeDistanceToElementEnd().GetTimeS(0) +
           GetElement().GetToRouteEnd(true).GetTimeS(0) + link.GetExtraTimeS();
}

bool RDIterator::IsAtWaypointEnd() const
{
    IRDRouteElement& element = GetElement();
    if (!element.GetGuidance().GetGuidanceDirection().IsWaypoint())
        return false;
    const RDLinkList& links = element.GetLinks();
    return links.size() != 0 && m_p->m_itLink < links.size() &&
           links[links.size() - 1].get() == links[m_p->m_itLink].get();
}

} // namespace zp
