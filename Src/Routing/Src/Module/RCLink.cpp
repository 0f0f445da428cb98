#include "Routing/Module/RCLink.h"

#include "Platform/Math/DoubleToInt.h"

namespace zp {

CRCLink::CRCLink(const CRCLink& other)
    : IRCLink(), m_nLinkId(other.m_nLinkId), m_nTimeCost(other.m_nTimeCost),
      m_dSpeed(other.m_dSpeed), m_uiLength(other.m_uiLength), m_ucDirection(other.m_ucDirection),
      m_bRestricted(other.m_bRestricted), m_usCode(other.m_usCode),
      m_bInsideManoeuvre(other.m_bInsideManoeuvre), m_usWaypointIndex(other.m_usWaypointIndex),
      m_usLinkData(other.m_usLinkData), m_ucSideRoads(other.m_ucSideRoads),
      m_nManoeuvreDistance(other.m_nManoeuvreDistance), m_nTotalTime(other.m_nTotalTime),
      m_nDelay(other.m_nDelay)
{
}

CRCLink::~CRCLink()
{
    ReleaseAttachments(false);
}

bool CRCLink::AddAbstractGeometry(IRCLinkAttachment* attachment)
{
    if (!m_pAttachments)
        m_pAttachments = new TAttachments;
    if (!m_pAttachments || !m_pAttachments->push_back(attachment)) {
        if (m_pAttachments)
            m_pAttachments->clear_alloc_failed();
        delete attachment;
        return false;
    }
    return true;
}

void CRCLink::ReleaseAttachments(bool popLastOnly)
{
    if (!m_pAttachments)
        return;
    if (popLastOnly && m_pAttachments->size() >= 2) {
        delete m_pAttachments->back();
        m_pAttachments->pop_back();
        return;
    }
    for (IRCLinkAttachment* attachment : *m_pAttachments)
        delete attachment;
    delete m_pAttachments;
    m_pAttachments = nullptr;
}

int32 CRCLink::ComputeTotalTime(int32 timeCost, uint32 length, double speed)
{
    if (!(speed > 0.0))
        return timeCost;
    return timeCost + DoubleToIntRound<int32>(double(length) / speed);
}

CRCLink_EVChargingStations::~CRCLink_EVChargingStations()
{
    for (IEVChargingStation* station : m_arrStations)
        delete station;
    m_arrStations.release();
}

uint64 MakeLinkReference(int64 linkId, uint8 direction)
{
    const uint64 id = uint64(linkId);
    const uint32 low = uint32(id) << 1 | (direction & 1u);
    return (id & 0xFFFFFFFF00000000ull) | low;
}

void DecodeLinkReference(uint64 reference, int64& linkId, uint8& direction)
{
    direction = uint8(reference & 1u);
    const uint32 low = uint32(reference) >> 1;
    linkId = int64((reference & 0xFFFFFFFF00000000ull) | low);
}

void DeleteRCLinks(TRCLinkDeque& links)
{
    for (CRCLink* link : links)
        delete link;
    links.clear();
}

bool AppendRCLinks(TRCLinkDeque& to, TRCLinkDeque& from)
{
    if (!to.reserve_back(from.size())) {
        to.clear_alloc_failed();
        return false;
    }
    for (CRCLink* link : from)
        to.push_back(link);
    from.clear();
    return true;
}

void CutRCLinksAfter(TRCLinkDeque& links, uint64 index)
{
    if (index >= links.size())
        return;
    while (links.size() > index + 1) {
        delete links.back();
        links.pop_back();
    }
}

bool ReplaceRCLink(TRCLinkDeque& links, uint64 index, CRCLink* link)
{
    if (index >= links.size()) {
        delete link;
        return false;
    }
    delete links[index];
    links[index] = link;
    return true;
}

CRCLink* CreateHeaderLink(const TPreviousRouteLink& entry)
{
    CRCLink* link = new CRCLink;
    if (!link)
        return nullptr;
    DecodeLinkReference(entry.ullReference, link->m_nLinkId, link->m_ucDirection);
    link->m_nTimeCost = entry.nValue;
    return link;
}

bool PrependHeaderLinks(TRCLinkDeque& links, TRCLinkDeque& header)
{
    if (header.empty())
        return true;
    // Room first, so that a failure leaves both lists whole.
    TRCLinkDeque joined;
    if (!joined.reserve_back(header.size() + links.size()))
        return false;
    if (!links.empty())
        links.front()->m_usWaypointIndex = IRCLink::KNoWaypoint;
    for (CRCLink* link : header)
        joined.push_back(link);
    for (CRCLink* link : links)
        joined.push_back(link);
    joined.front()->m_usWaypointIndex = 0;
    header.clear();
    links.swap(joined);
    return true;
}

} // namespace zp
