#include "Routing/Module/RouteWaypoint.h"

#include "Routing/Module/RCLink.h"

namespace zp {

void CRouteWaypoint::PlaceAtLinkEnd(const IRCLink& link, const ICoordinate& position)
{
    m_dLinkPosition = link.GetDirection() == 1 ? 0.0 : 1.0;
    m_matchedPosition.Assign(position);
    m_position.Assign(position);
    m_nLinkId = link.GetLinkId();
}

void CRouteWaypoint::SetMatch(int64 linkId, double linkPosition, double heading, int32 matchValue,
                              const Vec2<int32>& matchedPoint)
{
    SetLinkId(linkId);
    SetLinkPosition(linkPosition);
    SetHeading(heading);
    m_nMatchValue = matchValue;
    m_matchedPosition.SetFromIntPosition(matchedPoint);
}

void CRouteWaypoint::UsePresetLink()
{
    m_nLinkId = m_nPresetLinkId;
    m_matchedPosition.Assign(m_position);
    m_nMatchValue = 0;
}

} // namespace zp
