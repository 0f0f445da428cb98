#include "Routing/Description/RDSegment.h"

namespace zp {

namespace {

const CRDTimeDistance& After(const CRDTimeDistance& toEnd, const CRDTimeDistance& own,
                             CRDTimeDistance& cache)
{
    if (cache.IsValid())
        return cache;
    cache = toEnd;
    cache.Subtract(own); // valid afterwards when either record is
    return cache;
}

} // namespace

const CRDTimeDistance& CRDRouteElement::GetToSegmentEnd(bool afterElement)
{
    return afterElement ? After(m_toSegmentEnd, m_timeDistance, m_afterToSegmentEnd)
                        : m_toSegmentEnd;
}

const CRDTimeDistance& CRDRouteElement::GetToRouteEnd(bool afterElement)
{
    return afterElement ? After(m_toRouteEnd, m_timeDistance, m_afterToRouteEnd) : m_toRouteEnd;
}

void CRDRouteElement::InvalidateCaches()
{
    m_afterToSegmentEnd.Reset();
    m_afterToRouteEnd.Reset();
}

} // namespace zp
