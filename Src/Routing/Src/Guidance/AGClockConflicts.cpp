// CAGAnalyzeData: clock-sector conflicts. The queries decide how to move the route arm's end
// clock or a side arm's start clock by one sector (or which arm to drop); the callers apply the
// result and analyse the geometry again. Shifts are clock hours, +1 clockwise.

#include "Routing/Guidance/AGAnalyzeData.h"

#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

// Distances of angle a from the counter-clockwise (lo) and clockwise (up) edge of the sector of
// clock e, on the plain 0..360 scale (sector 12 spans 345..375).
void EdgeDistances(uint8 e, double a, double& lo, double& up)
{
    const double c = 30.0 * e;
    lo = std::fabs(a - (c - 15.0));
    up = std::fabs(c + 15.0 - a);
}

} // namespace

bool CAGAnalyzeData::ResolveDuplicates(uint8& routeIndex, uint8& streetIndex, int8& nRouteOffset,
                                       int8& nStreetOffset, uint8& dropIndex)
{
    m_bResolving = true;
    routeIndex = streetIndex = dropIndex = KNoIndex;
    nRouteOffset = nStreetOffset = 0;
    routeIndex = m_nRouteArmIndex;

    const bool leftFree =
        !m_bHasLeft || (m_nLeftDiff != 1 && (m_nLeft2ArmIndex == KNoIndex ||
                                             int32(m_nLeft2Diff) - m_nLeftDiff >= 2));
    const bool rightFree =
        !m_bHasRight || (m_nRightDiff != 1 && (m_nRight2ArmIndex == KNoIndex ||
                                               int32(m_nRight2Diff) - m_nRightDiff >= 2));
    const bool dupLeft = m_bHasLeft && m_nLeftDiff == 0;
    const bool dupRight = m_bHasRight && m_nRightDiff == 0;
    streetIndex = dupLeft ? m_nLeftArmIndex : m_nRightArmIndex;
    if (!dupLeft && !dupRight) {
        routeIndex = streetIndex = dropIndex = KNoIndex;
        m_bResolving = false;
        return false;
    }

    const uint8 e = m_nRouteEndClock;
    if (e >= 2 && e <= 4) {
        if (dupLeft && rightFree)
            nStreetOffset = -1;
        else
            nRouteOffset = -1;
    } else if (e >= 8 && e <= 10) {
        if (dupRight && leftFree)
            nRouteOffset = -1;
        else
            nStreetOffset = -1;
    } else {
        const double t = GetArmAngleThreshold(false);
        const double d = m_dRouteDeviationAngle;
        const int32 r = m_nRouteDiffToBasicDirection;
        if (dupLeft) {
            if (rightFree && (r == -1 || (!RouteKeepsName(false) &&
                                          (d >= t || HasParallelCarriageway(false) ||
                                           m_routeNextLink.m_bRamp))))
                nRouteOffset = 1;
            else
                nStreetOffset = -1;
        } else {
            if (leftFree && (r == 1 || (!RouteKeepsName(false) &&
                                        (d >= t || HasParallelCarriageway(false)))))
                nRouteOffset = -1;
            else
                nStreetOffset = 1;
        }
    }
    ZP_ASSERT(nRouteOffset == 1 || nStreetOffset == 1 || nRouteOffset == -1 || nStreetOffset == -1,
              "CAGAnalyzeData::ResolveDuplicates");

    // No room for the street arm on its side: drop the less important of the crowded pair.
    if (!leftFree && nStreetOffset == -1 && m_nLeft2ArmIndex != KNoIndex) {
        if (m_leftLink.m_nClass < m_left2Link.m_nClass) {
            dropIndex = m_nLeft2ArmIndex;
        } else {
            dropIndex = streetIndex;
            streetIndex = routeIndex = KNoIndex;
        }
    } else if (!rightFree && nStreetOffset == 1 && m_nRight2ArmIndex != KNoIndex) {
        if (m_rightLink.m_nClass < m_right2Link.m_nClass) {
            dropIndex = m_nRight2ArmIndex;
        } else {
            dropIndex = streetIndex;
            streetIndex = routeIndex = KNoIndex;
        }
    }
    m_bResolving = false;
    return true;
}

bool CAGAnalyzeData::GetAheadShift(uint8& routeIndex, int8& shift)
{
    if (m_dRouteAngle1 > 45.0)
        return false;
    routeIndex = m_nRouteArmIndex;
    shift = 0;
    m_bResolving = false;
    if (m_nBasicDirection != 0 || m_nRouteEndClock > 12)
        return false;
    double lo, up;
    EdgeDistances(m_nRouteEndClock, m_dRouteAngle2, lo, up);
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    if ((r == -1 && s != -2) || (r == 1 && s == 2) || (r == 0 && s == 1)) {
        if (m_nRightDiff > 2 && lo > up)
            shift = 1;
    } else if ((r == -1 && s == -2) || (r == 1 && s != 2) || (r == 0 && s == -1)) {
        if (m_nLeftDiff > 2 && up > lo)
            shift = -1;
    }
    return shift != 0;
}

bool CAGAnalyzeData::GetEdgeShift(bool useAngle1, uint8& routeIndex, int8& shift)
{
    routeIndex = m_nRouteArmIndex;
    shift = 0;
    if (m_nRouteEndClock > 12)
        return false;
    double lo, up;
    EdgeDistances(m_nRouteEndClock, m_dRouteAngle2, lo, up);
    if (useAngle1) {
        double lo1, up1;
        EdgeDistances(m_nRouteEndClock, m_dRouteAngle1, lo1, up1);
        lo = lo1 < lo ? lo1 : lo;
        up = up1 < up ? up1 : up;
    }
    double h = 5.0;
    if (useAngle1 && m_nBasicDirection == 0 && GetRouteDominance() <= 4) {
        const uint32 side = CompetingSide();
        if ((side == 1 && RightOpen()) || (side == 2 && LeftOpen()))
            h = 10.0;
    }
    if (lo > h && up > h)
        return false;
    const uint32 f = GetForkSide(false);
    const bool nearUp = up <= h;
    const bool nearLo = lo <= h;
    switch (m_nBasicDirection) {
    case 0:
        if (nearUp && f == 1 && m_bNoOpenRightArm)
            shift = 1;
        else if (nearLo && f == 2 && m_bNoOpenLeftArm)
            shift = -1;
        break;
    case 1:
        if (nearUp && f == 2 && m_bNoOpenRightArm)
            shift = 1;
        else if (nearLo && f == 1 && m_bNoOpenLeftArm)
            shift = -1;
        break;
    case 2:
        if (nearLo && f == 2 && m_bNoOpenRightArm)
            shift = -1;
        else if (nearUp && f == 1 && m_bNoOpenLeftArm)
            shift = 1;
        break;
    case 3:
        if (nearLo && f == 1 && m_bNoOpenLeftArm)
            shift = -1;
        else if (nearUp && f == 2 && m_bNoOpenRightArm)
            shift = 1;
        break;
    default:
        break;
    }
    return shift != 0;
}

bool CAGAnalyzeData::GetForkShift(uint8& routeIndex, int8& shift)
{
    routeIndex = m_nRouteArmIndex;
    shift = 0;
    if (m_nBasicDirection != 0 || GetRouteDominance() > 5)
        return false;
    const double m = m_dMinOpenArmAngle;
    const double d = m_dRouteDeviationAngle;
    const double a = m_dRouteAngleSpread;
    bool loose = d > m || a > 30.0;
    if (m >= 15.0)
        loose = loose && GetRouteDominance() <= 3;
    if (a + d < (loose ? 30.0 : 45.0))
        return false;
    const double tolerance = (m < 15.0 && d > m && a > 30.0) ? 45.0 : (loose ? 22.5 : 10.0);
    if (std::fabs(d - m) > tolerance)
        return false;
    if (m > 30.0 && a <= 30.0)
        return false;
    // The competing arm's record is read only when one was recorded.
    const uint32 f = GetForkSide(false);
    if (f == 1 && m_bHasLeft && !m_leftLink.m_bInManoeuvre && !m_leftLink.m_bIntersection)
        shift = 1;
    else if (f == 2 && m_bHasRight && !m_rightLink.m_bInManoeuvre && !m_rightLink.m_bIntersection)
        shift = -1;
    return shift != 0;
}

} // namespace zp
