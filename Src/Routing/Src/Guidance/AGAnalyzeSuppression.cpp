// CAGAnalyzeData: the tests of the manoeuvre suppression pass.

#include "Routing/Guidance/AGAnalyzeData.h"

#include <cmath>

namespace zp {

namespace {

int32 Abs(int32 v)
{
    return v < 0 ? -v : v;
}

bool MultiLaneOrDual(const TAGLinkAttributes& link)
{
    return link.m_bMultiLane || link.m_bMultiply;
}

int32 Level(uint32 c)
{
    return int32(CAGAnalyzeData::GetClassLevel(c));
}

} // namespace

bool CAGAnalyzeData::IsEligible(bool hasArm, const TAGLinkAttributes& arm, bool forceNarrowRule) const
{
    if (!hasArm)
        return false;
    if (forceNarrowRule || m_dRouteDeviationAngle < 67.5)
        return !arm.m_bWrongWay && ArmClassAcceptable(arm, m_nTransportMode);
    return ArmMatchesRoute(arm);
}

bool CAGAnalyzeData::HasEligibleSideArm() const
{
    return IsEligible(m_bHasLeft, m_leftLink, false) || IsEligible(m_bHasRight, m_rightLink, false);
}

bool CAGAnalyzeData::HasCloseSideArm() const
{
    const bool left = IsEligible(m_bHasLeft, m_leftLink, false);
    const bool right = IsEligible(m_bHasRight, m_rightLink, false);
    if (!left && !right)
        return false;
    if (left && m_nLeftDiff < 2)
        return true;
    if (!left && right && m_bHasLeft && m_nLeftDiff < 2)
        return true;
    if (m_bHasRight && m_nRightDiff < 2)
        return true;
    return Abs(m_nStreetDiffToBasicDirection) <= Abs(m_nRouteDiffToBasicDirection);
}

bool CAGAnalyzeData::SideArmIsAsStraight()
{
    if (GetRouteDominance() > 3)
        return false;
    return m_nRouteDeviation >= m_nStraightestArmDeviation;
}

bool CAGAnalyzeData::HasComparableFarArm() const
{
    const TAGLinkAttributes& route = m_routeLink;
    if (route.m_bManoeuvre)
        return false;
    const double a1 = m_dRouteAngle1;
    const double a2 = m_dRouteAngle2;
    int32 margin;
    if (m_bPlainJunctionKind || (a2 > 67.5 && a2 < 292.5))
        margin = -3;
    else
        margin = m_nTransportMode == 2 ? -5 : (m_nTransportMode == 3 ? -3 : -1);
    const int32 routeLevel = Level(route.m_nClass);
    auto qualifies = [&](const TAGLinkAttributes& arm) {
        return routeLevel - Level(arm.m_nClass) >= margin;
    };

    if (!m_bPlainJunctionKind) {
        const bool wide = (m_nBasicDirection == 1 && m_bHasLeft && m_dLeftAngleToRoute < 167.5) ||
                          (m_nBasicDirection == 3 && m_bHasRight && m_dRightAngleToRoute < 167.5);
        const double e = wide ? 55.0 : 45.0;
        if (a2 < e || a2 > 360.0 - e)
            return false;
    }
    int32 f;
    if (route.m_bMultiLane && !m_routeNextLink.m_bMultiLane) {
        f = 4;
    } else {
        f = 5;
        if ((m_nBasicDirection == 1 && !m_routeNextLink.m_bLeftHandTraffic) ||
            (m_nBasicDirection == 3 && m_routeNextLink.m_bLeftHandTraffic)) {
            if (a1 > 315.0 || a1 < 45.0)
                return false;
        }
    }
    const uint32 mode = m_nTransportMode;
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    switch (m_nBasicDirection) {
    case 1:
    case 3: {
        const TAGLinkAttributes* deciding = nullptr;
        if (m_bHasRight) {
            if (ArmClassAcceptable(m_rightLink, mode) && m_nRightDiff >= f)
                deciding = &m_rightLink;
            else if (m_right2Link.m_nClass != TAGLinkAttributes::KClassNone &&
                     m_nRight2ArmIndex != KNoIndex && ArmClassAcceptable(m_right2Link, mode) &&
                     Abs(m_nRight2Diff) >= f)
                deciding = &m_right2Link;
        }
        if (!deciding && m_bHasLeft) {
            if (ArmClassAcceptable(m_leftLink, mode) && m_nLeftDiff >= f)
                deciding = &m_leftLink;
            else if (m_left2Link.m_nClass != TAGLinkAttributes::KClassNone &&
                     m_nLeft2ArmIndex != KNoIndex && ArmClassAcceptable(m_left2Link, mode) &&
                     Abs(m_nLeft2Diff) >= f)
                deciding = &m_left2Link;
        }
        return deciding && qualifies(*deciding);
    }
    case 0:
        if ((r == -1 && s != -2) || (r == 0 && s == 1) || (r == 1 && s == 2))
            return m_bHasRight && m_nRight2ArmIndex != KNoIndex && Abs(m_nRight2Diff) == 6 &&
                   ArmClassAcceptable(m_right2Link, 0) && qualifies(m_right2Link);
        if ((r == -1 && s == -2) || (r == 0 && s == -1) || (r == 1 && s != 2))
            return m_bHasLeft && m_nLeft2ArmIndex != KNoIndex && Abs(m_nLeft2Diff) == 6 &&
                   ArmClassAcceptable(m_left2Link, 0) && qualifies(m_left2Link);
        return false;
    default:
        return false;
    }
}

bool CAGAnalyzeData::PassesKerbSideRamp() const
{
    if (!MultiLaneOrDual(m_routeLink) || !MultiLaneOrDual(m_routeNextLink) || m_nBasicDirection != 0)
        return false;
    const TAGLinkAttributes* arm = nullptr;
    if (m_bRightHandTraffic) {
        if (m_bHasRight && !m_bHasLeft)
            arm = &m_rightLink;
    } else if (m_bHasLeft && !m_bHasRight) {
        arm = &m_leftLink;
    }
    if (!arm || !arm->m_bRamp)
        return false;
    return !arm->m_bInManoeuvre || m_routeLink.m_nLanes > 50 || m_routeLink.m_nClass == 0 ||
           m_routeLink.m_nClass == 2;
}

bool CAGAnalyzeData::RouteIsStraightBetweenWideArms() const
{
    return (m_dRouteAngle1 > 350.0 || m_dRouteAngle1 < 10.0) && m_dLeftAngleToRoute > 25.0 &&
           m_dRightAngleToRoute > 25.0;
}

bool CAGAnalyzeData::RouteBendsRightward() const
{
    return !RouteIsStraightBetweenWideArms() && m_dRouteAngle1 > m_dRouteAngle2;
}

bool CAGAnalyzeData::RouteBendsLeftward() const
{
    return !RouteIsStraightBetweenWideArms() && m_dRouteAngle1 < m_dRouteAngle2;
}

bool CAGAnalyzeData::RouteWithinThreshold(bool withAllowance)
{
    double x = 0.0;
    if (withAllowance) {
        if (m_nBasicDirection != 0) {
            if (m_dRouteAngleSpread > 22.5)
                return false;
            if (m_nBasicDirection == 1 && m_nOpenLeftArms > 1)
                return false;
            if (m_nBasicDirection == 3 && m_nOpenRightArms > 1)
                return false;
        }
        if (RouteKeepsName(false)) {
            switch (GetRouteDominance()) {
            case 4: x = 10.0; break;
            case 5: x = 25.0; break;
            case 6: x = 45.0; break;
            default: break;
            }
        }
    }
    return GetArmAngleThreshold(false) + x > m_dRouteDeviationAngle;
}

bool CAGAnalyzeData::RouteWithinThresholdAndMinor()
{
    return RouteWithinThreshold(true) && GetRouteDominance() > 2;
}

bool CAGAnalyzeData::IsSlightTurnOffAxis()
{
    const uint32 g = GetRouteDominance();
    const int32 r = m_nRouteDiffToBasicDirection;
    const bool rightLeaning = m_nBasicDirection == 1 || (m_nBasicDirection == 2 && m_nRouteEndClock == 5);
    const bool leftLeaning = m_nBasicDirection == 3 || (m_nBasicDirection == 2 && m_nRouteEndClock == 7);
    if (!((rightLeaning && r == -1) || (leftLeaning && r == 1)))
        return false;
    const bool armInManoeuvre = (m_bHasLeft && m_leftLink.m_bInManoeuvre) ||
                                (m_bHasRight && m_rightLink.m_bInManoeuvre);
    if (m_routeLink.m_bInManoeuvre && !(g > 4 && !armInManoeuvre))
        return false;
    if (!(m_dRouteDeviationAngle < 30.0 && m_dRouteDeviationAngle < GetArmAngleThreshold(true)))
        return false;
    if (g > 4)
        return true;
    if (HasComparableFarArm())
        return false;
    if (!HasEligibleSideArm())
        return true;
    if ((m_bHasLeft && m_nLeftDiff < 2) || (m_bHasRight && m_nRightDiff < 2))
        return false;
    return Abs(r) < Abs(m_nStreetDiffToBasicDirection);
}

bool CAGAnalyzeData::RouteIsSlight()
{
    return m_dRouteDeviationAngle < 30.0 && m_dRouteDeviationAngle < GetArmAngleThreshold(true);
}

bool CAGAnalyzeData::EntersMajorRoad() const
{
    if (Level(m_routeLink.m_nClass) - Level(m_routeNextLink.m_nClass) <= 0)
        return false;
    if (RouteIsStraightBetweenWideArms())
        return false;
    if (m_bHasLeft && m_bHasRight && m_nLeftDiff <= 4 && m_nRightDiff <= 4)
        return false;
    const uint32 side = CompetingSide();
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    // r = 0 takes the right side for every s from +1 on.
    const bool right = side == 1 || (r == 0 && s >= 1);
    const bool left = !right && (side == 2 || (r == 0 && s < 0));
    if (!right && !left)
        return false;
    const bool has = right ? m_bHasRight : m_bHasLeft;
    const TAGLinkAttributes& arm = right ? m_rightLink : m_leftLink;
    const uint8 clock = right ? m_nRightStartClock : m_nLeftStartClock;
    const int32 diff = right ? m_nRightDiff : m_nLeftDiff;
    if (!has || arm.m_bRamp || arm.m_bIntersection || arm.m_bInManoeuvre || arm.m_bRestricted)
        return false;
    if (arm.m_bOneWay && clock >= 5 && clock <= 7 && m_routeLink.m_bOneWay)
        return false;
    return Level(m_routeLink.m_nClass) - Level(arm.m_nClass) >= 1 && diff >= 4;
}

bool CAGAnalyzeData::SideArmKeepsClass(bool strict) const
{
    const int32 c = Level(m_routeLink.m_nClass) - Level(m_routeNextLink.m_nClass);
    if (c >= 0 || m_routeNextLink.m_bIntersection)
        return false;
    if (strict && (m_routeLink.m_bIntersection || m_routeNextLink.m_bMultiLane))
        return false;
    if (std::fabs(m_dRouteAngle2 - m_dRouteAngle1) <= 30.0 && !m_routeLink.m_bMultiLane && c >= -1)
        return false;
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    bool right;
    if (r == -1)
        right = s != -2;
    else if (r == 1)
        right = s == 2;
    else if (r == 0 && s != 0)
        right = s >= 1;
    else
        return false;
    const bool has = right ? m_bHasRight : m_bHasLeft;
    const int32 diff = right ? m_nRightDiff : m_nLeftDiff;
    const TAGLinkAttributes& arm = right ? m_rightLink : m_leftLink;
    if (!has || diff >= 5)
        return false;
    const bool crowded = m_bHasLeft && m_bHasRight && m_nLeftDiff <= 4 && m_nRightDiff <= 4;
    return Level(arm.m_nClass) - Level(m_routeNextLink.m_nClass) <= (crowded ? -2 : -1);
}

bool CAGAnalyzeData::RouteLosesClassBetweenMajorArms() const
{
    const int32 next = Level(m_routeNextLink.m_nClass);
    if (Level(m_routeLink.m_nClass) - next >= 0 || m_routeNextLink.m_bIntersection)
        return false;
    if (!(m_bHasLeft && m_bHasRight && m_nLeftDiff <= 4 && m_nRightDiff <= 4))
        return false;
    if (!IsEligible(m_bHasLeft, m_leftLink, true) && !IsEligible(m_bHasRight, m_rightLink, true))
        return false;
    const int32 r = m_nRouteDiffToBasicDirection;
    if (m_nBasicDirection != 0 || (r != -1 && r != 1))
        return false;
    return Level(m_leftLink.m_nClass) < next && Level(m_rightLink.m_nClass) < next;
}

bool CAGAnalyzeData::IsRestrictedRampArm(const TAGLinkAttributes& arm, uint8 clock) const
{
    return m_routeLink.m_bOneWay && arm.m_bOneWay && clock >= 5 && clock <= 7;
}

void CAGAnalyzeData::GetNoFollowFlags(bool bent, bool& maySilence, bool& wide) const
{
    maySilence = false;
    wide = false;
    const TAGLinkAttributes& route = m_routeLink;
    const TAGLinkAttributes& next = m_routeNextLink;
    if (bent && m_dRouteAngleSpread > 10.0)
        return;
    if (route.m_bInManoeuvre || next.m_bInManoeuvre)
        return;
    if (m_dRouteAngleSpread <= 10.0 && (route.m_bMultiply || next.m_bMultiply))
        return;
    if (route.m_bRamp || next.m_bRamp)
        return;
    if (m_bHasLeft || m_bHasRight) {
        const TAGLinkAttributes& arm = m_nLeftDiff >= m_nRightDiff ? m_rightLink : m_leftLink;
        if (arm.m_bInManoeuvre || arm.m_bRamp)
            return;
    }
    maySilence = true;
    wide = m_dRouteDeviationAngle >= 22.5;
}

} // namespace zp
