// CAGAnalyzeData: reset, class levels, dominance, contrast, thresholds, fork side, name
// continuity, parallel carriageways and the tests of the guidance step and the builder.

#include "Routing/Guidance/AGAnalyzeData.h"

#include "Routing/Guidance/RDAbstractGeometry.h"

#include "Platform/Strings/StrOps.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/System.h"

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

// A name's text as it is compared: folded (digraphs contracted), trimmed of blanks and direction
// marks at both ends.
StringW PreparedName(const StringW& text)
{
    StringW s(text);
    if (s.GetLength() != 0)
        wcs_normalize(s.GetPtr(), false);
    s.TrimRight();
    s.TrimLeft();
    return s;
}

// Equal character for character up to the terminator (folding may shorten a text in place).
bool SameText(const StringW& a, const StringW& b)
{
    const wchar16* p = a.GetPtr();
    const wchar16* q = b.GetPtr();
    if (!p || !q)
        return p == q;
    while (*p && *p == *q) {
        ++p;
        ++q;
    }
    return *p == *q;
}

// The type of the first name of others that matches name (same folded text, same type), or -1.
bool HasName(const StringW& prepared, int32 kind, const vector<DBReader::TLinkName>& others)
{
    for (const DBReader::TLinkName& other : others) {
        if (other.nKind == kind && SameText(prepared, PreparedName(other.strName)))
            return true;
    }
    return false;
}

} // namespace

void CAGAnalyzeData::Reset()
{
    m_nRouteStartClock = -1;
    m_nRouteEndClock = KNoIndex;
    m_dRouteAngle1 = m_dRouteAngle2 = 180.0;
    m_dRouteAngleSpread = 180.0;
    m_nBasicDirection = 0;
    m_nRouteDiffToBasicDirection = KNoDiff;
    m_nRouteDeviation = KNoDiff;
    m_nStreetDiffToBasicDirection = KNoDiff;
    m_nStraightestArmDeviation = KNoDiff;
    m_nStraightestArmClass = TAGLinkAttributes::KClassNone;
    m_dMinOpenArmAngle = 180.0;
    m_nLeftDiff = m_nRightDiff = KNoDiff;
    m_nLeft2Diff = m_nRight2Diff = KNoDiff;
    m_nLeftLevelDiff = m_nRightLevelDiff = KNoDiff;
    m_dRightAngleToRoute = m_dLeftAngleToRoute = 180.0;
    m_dRightMaxDeviation = m_dLeftMaxDeviation = 0.0;
    m_bHasLeft = m_bHasRight = false;
    m_bRestrictedArmAhead = false;
    m_nLeftStartClock = m_nRightStartClock = KNoIndex;
    m_bNoOpenLeftArm = m_bNoOpenRightArm = true;
    m_bRightHandTraffic = 1;
    m_nRouteArmIndex = KNoIndex;
    m_nLeftArmIndex = m_nRightArmIndex = m_nLeft2ArmIndex = m_nRight2ArmIndex = KNoIndex;
    m_nOpenLeftArms = m_nOpenRightArms = 0;
    m_nTransportMode = 0;
    m_bResolving = false;
    m_dRouteDeviationAngle = 0.0;
    m_dMinArmAngle1 = m_dMinArmAngle2 = 180.0;
    m_bPlainJunctionKind = false;
    m_nDominance = 0;
}

uint32 CAGAnalyzeData::GetClassLevel(uint32 c)
{
    switch (c) {
    case 0: case 1: return 0;
    case 2: case 3: case 4: case 5: return 1;
    case 6: case 7: case 23: case 24: return 2;
    case 8: case 9: return 3;
    case 10: case 13: case 14: return 4;
    case 11: case 15: case 16: case 18: return 5;
    case 12: case 17: case 19: case 20: case 21: case 22: return 6;
    case 25: case 26: case 27: return 7;
    default:
        ZP_ASSERT(false, "CAGAnalyzeData::GetClassLevel");
        return 7;
    }
}

int8 CAGAnalyzeData::CompareClassLevels(uint32 a, uint32 b)
{
    return int8(int32(GetClassLevel(a)) - int32(GetClassLevel(b)));
}

bool CAGAnalyzeData::IsClassRelevantForMode(uint32 c, uint32 mode)
{
    if (c == 25 || c == 26 || c == 27)
        return false;
    if (mode == 2)
        return true;
    if (mode == 3)
        return c != 12 && c != 17 && c != 20 && c != 21;
    return c != 12 && !(c >= 17 && c <= 22);
}

bool CAGAnalyzeData::ArmClassAcceptable(const TAGLinkAttributes& arm, uint32 mode) const
{
    return !(IsClassRelevantForMode(m_routeLink.m_nClass, mode) &&
             !IsClassRelevantForMode(arm.m_nClass, mode));
}

bool CAGAnalyzeData::ArmMatchesRoute(const TAGLinkAttributes& arm) const
{
    return arm.m_bRestricted == m_routeLink.m_bRestricted &&
           arm.m_bAllowed == m_routeLink.m_bAllowed &&
           IsClassRelevantForMode(arm.m_nClass, m_nTransportMode) ==
               IsClassRelevantForMode(m_routeLink.m_nClass, m_nTransportMode);
}

uint32 CAGAnalyzeData::GetRouteDominance()
{
    if (m_nDominance != 0)
        return m_nDominance;
    if (m_nTransportMode == 2)
        return m_nDominance = 3;

    int32 d = KNoDiff;
    if (LeftOpen() && m_nLeftLevelDiff < d)
        d = m_nLeftLevelDiff;
    if (RightOpen() && m_nRightLevelDiff < d)
        d = m_nRightLevelDiff;
    uint32 level;
    if (d < -2)
        level = 1;
    else if (d < 0)
        level = 2;
    else if (d == 0)
        level = 3;
    else if (d == 1)
        level = m_routeLink.m_bRamp ? 3 : 4;
    else if (d <= 3)
        level = 5;
    else
        level = 6;
    m_nDominance = level;

    if (HasComparableFarArm())
        m_nDominance = level = 3;

    const uint32 c = GetAttributeContrast(3);
    if (c != 0) {
        const double minArm = m_dMinArmAngle1 < m_dMinArmAngle2 ? m_dMinArmAngle1 : m_dMinArmAngle2;
        if (level == 3)
            level = c;
        else if (level == 2 && minArm > m_dRouteDeviationAngle)
            level = c;
        else if (level == 1)
            level = 3;
        m_nDominance = level;
    }
    if (c == 6 || HasParallelCarriageway(true))
        m_nDominance = level = c < 4 ? 3 : c;

    const double t = GetArmAngleThreshold(false);
    const bool rht = m_bRightHandTraffic != 0;
    if (m_dRouteDeviationAngle >= t && level == 4 && m_routeLink.m_nClass > 5 &&
        ((GetForkSide(false) != 2 && rht) || (GetForkSide(false) != 1 && !rht)))
        m_nDominance = level = 3;

    if (m_dRouteDeviationAngle < t && HasArmAhead() && RouteWithinThreshold(true) && level > 2 &&
        (std::fabs(m_dRouteAngle1 - m_dRouteAngle2) < 30.0 ||
         m_dRouteDeviationAngle <= m_dMinOpenArmAngle)) {
        const bool kerbOnly = rht ? (m_bHasRight && !m_bHasLeft) : (m_bHasLeft && !m_bHasRight);
        if (kerbOnly && m_routeNextLink.m_bRamp && (level == 3 || level == 4))
            m_nDominance = level = 2;
    }
    return m_nDominance;
}

uint32 CAGAnalyzeData::GetAttributeContrast(uint32 mask)
{
    const bool leftCounts = LeftOpen() && m_nLeftLevelDiff <= 1;
    const bool rightCounts = RightOpen() && m_nRightLevelDiff <= 1;
    bool contrast = false;
    if ((mask & 1) && !m_routeLink.m_bRamp && !m_routeNextLink.m_bRamp)
        contrast = (leftCounts && m_leftLink.m_bRamp) || (rightCounts && m_rightLink.m_bRamp);
    if (!contrast && (mask & 2) && m_routeLink.m_bMultiply && m_routeNextLink.m_bMultiply &&
        m_routeLink.m_nClass != 1 && m_routeNextLink.m_nClass != 1 && (leftCounts || rightCounts))
        contrast = !(leftCounts && MultiLaneOrDual(m_leftLink)) &&
                   !(rightCounts && MultiLaneOrDual(m_rightLink));
    if (!contrast && (mask & 8))
        contrast = (leftCounts && m_leftLink.m_bInManoeuvre) ||
                   (rightCounts && m_rightLink.m_bInManoeuvre);

    if (m_bHasLeft && m_bHasRight && m_bNoOpenLeftArm && m_bNoOpenRightArm)
        return 6;
    if (m_bHasLeft != m_bHasRight && (m_bHasLeft ? m_bNoOpenLeftArm : m_bNoOpenRightArm))
        return HasComparableFarArm() ? 4 : 6;
    return contrast ? 4 : 0;
}

double CAGAnalyzeData::GetArmAngleThreshold(bool narrow)
{
    const double a1 = m_dMinArmAngle1;
    const double a2 = m_dMinArmAngle2;
    if (GetRouteDominance() <= 4 && !m_bResolving && GetAttributeContrast(11) == 0)
        return (a1 < a2 ? a1 : a2) - (narrow ? 5.0 : 0.0);
    if (m_dRouteDeviationAngle <= a2)
        return a1;
    return a1 > a2 ? a1 : a2;
}

uint32 CAGAnalyzeData::GetForkSide(bool strict) const
{
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    if (r == -1 && s == 0)
        return 2;
    if (r == 1 && s == 0)
        return 1;
    if (strict)
        return 0;
    switch (r) {
    case 0: return s == 1 ? 2 : (s == -1 ? 1 : 0);
    case -1: return s == -2 ? 1 : 2;
    case 1: return s == 2 ? 2 : 1;
    default: return 0;
    }
}

bool CAGAnalyzeData::RouteIsCloserToBasicDirection() const
{
    System::Assert(Abs(m_nRouteDiffToBasicDirection) <= 1,
                   "zp::abs(m_nRouteDiffToBasicDirection) <= 1",
                   "CAGAnalyzeData::RouteIsCloserToBasicDirection", __FILE__, __LINE__);
    return Abs(m_nRouteDiffToBasicDirection) < Abs(m_nStreetDiffToBasicDirection);
}

bool CAGAnalyzeData::RouteIsCloserOrEqualToBasicDirection() const
{
    System::Assert(Abs(m_nRouteDiffToBasicDirection) <= 1,
                   "zp::abs(m_nRouteDiffToBasicDirection) <= 1",
                   "CAGAnalyzeData::RouteIsCloserOrEqualToBasicDirection", __FILE__, __LINE__);
    return Abs(m_nStreetDiffToBasicDirection) >= Abs(m_nRouteDiffToBasicDirection);
}

bool CAGAnalyzeData::RouteKeepsName(bool loose)
{
    const bool leftCompetes = m_nLeftDiff < m_nRightDiff;
    // An arm that was not recorded has no names and is no ramp (its record may be stale).
    const bool armRecorded = leftCompetes ? m_bHasLeft : m_bHasRight;
    static const TAGLinkAttributes kNoArm;
    const TAGLinkAttributes& arm = !armRecorded ? kNoArm : (leftCompetes ? m_leftLink : m_rightLink);
    uint32 j = 0, l = 0, i = 0, k = 0;
    for (const DBReader::TLinkName& name : m_routeLink.m_names) {
        if (name.strName.GetLength() == 0)
            continue;
        const StringW prepared = PreparedName(name.strName);
        if (HasName(prepared, name.nKind, m_routeNextLink.m_names))
            ++(name.nKind == 0 ? l : j);
        if (HasName(prepared, name.nKind, arm.m_names))
            ++(name.nKind == 0 ? k : i);
    }
    if (!loose) {
        if (m_routeLink.m_nClass > 1 || m_routeNextLink.m_nClass > 1) {
            if (j && i && ((l && k) || (!l && !k)))
                return false;
            if (!j && l && !i && k)
                return false;
        }
        if (HasParallelCarriageway(false) || m_routeNextLink.m_bRamp)
            return false;
        if (!arm.m_bRamp) {
            if (GetRouteDominance() < 5)
                return false;
        } else if (m_routeLink.m_nClass <= 1) {
            if ((m_bHasLeft && !m_bHasRight && !m_routeLink.m_bLeftHandTraffic) ||
                (m_bHasRight && !m_bHasLeft && m_routeLink.m_bLeftHandTraffic))
                return false;
        }
    }
    return j != 0 || l != 0;
}

bool CAGAnalyzeData::HasParallelCarriageway(bool anyClass) const
{
    const TAGLinkAttributes& route = m_routeLink;
    const TAGLinkAttributes& next = m_routeNextLink;
    if (!MultiLaneOrDual(route))
        return false;
    const bool rampCase = route.m_bRamp || next.m_bRamp || (route.m_nClass == 0 && next.m_nClass != 0);
    if (rampCase && !next.m_bRamp)
        return false;
    bool result;
    if (m_bRightHandTraffic) {
        if (m_nBasicDirection != 0 && m_nBasicDirection != 1)
            return false;
        if (!(m_bHasLeft && !m_bHasRight))
            return false;
        const TAGLinkAttributes& left = m_leftLink;
        result = MultiLaneOrDual(left) && CompareClassLevels(left.m_nClass, route.m_nClass) <= 0 &&
                 ((route.m_bRamp && left.m_bRamp && next.m_bRamp) ||
                  !(left.m_bRamp && route.m_bRamp));
    } else {
        if (m_nBasicDirection != 0 && m_nBasicDirection != 3)
            return false;
        // The right arm's record is only read when one was recorded (a stale record is no arm).
        if (!m_bHasRight)
            return false;
        const TAGLinkAttributes& right = m_rightLink;
        result = MultiLaneOrDual(right) &&
                 CompareClassLevels(right.m_nClass, route.m_nClass) <= 0 &&
                 ((next.m_bRamp && right.m_bRamp && route.m_bRamp) ||
                  !(right.m_bRamp && route.m_bRamp));
    }
    if (result && !anyClass) {
        if (route.m_nLanes <= 50)
            result = route.m_nClass == 0 || (route.m_nClass == 2 && !route.m_bInManoeuvre);
        else
            result = route.m_nClass <= 7;
    }
    return result;
}

bool CAGAnalyzeData::SideArmsAreDistant() const
{
    return m_nBasicDirection == 0 && !(LeftOpen() && m_nLeftDiff < 2) &&
           !(RightOpen() && m_nRightDiff < 2);
}

bool CAGAnalyzeData::RouteLeavesAxis() const
{
    return m_dRouteAngle2 >= 10.0 && m_dRouteAngle2 <= 350.0 &&
           (m_routeLink.m_bInManoeuvre || m_routeNextLink.m_bInManoeuvre);
}

bool CAGAnalyzeData::IsSymmetricForkAhead() const
{
    return m_nBasicDirection == 0 && Abs(m_nRouteDiffToBasicDirection) == 1 &&
           Abs(m_nStreetDiffToBasicDirection) == 1;
}

bool CAGAnalyzeData::IsManoeuvreThroughJunction() const
{
    return m_nBasicDirection == 0 && m_routeLink.m_bInManoeuvre &&
           m_routeNextLink.m_bIntersection && m_bHasLeft && m_bHasRight;
}

bool CAGAnalyzeData::IsThreeWaySplit(uint32& side) const
{
    side = 0;
    if (m_nBasicDirection != 0 || !(LeftOpen() && m_nLeftDiff <= 1) ||
        !(RightOpen() && m_nRightDiff <= 1))
        return false;
    if (m_dRouteDeviationAngle < 5.0 && m_dLeftMaxDeviation >= 10.0 &&
        m_dRightMaxDeviation >= 10.0)
        return true;
    if (m_dLeftMaxDeviation > m_dRightMaxDeviation)
        side = 2;
    else if (m_dRightMaxDeviation > m_dLeftMaxDeviation)
        side = 1;
    return true;
}

bool CAGAnalyzeData::IsWideUTurn() const
{
    const double f = AGClock::Fold(m_dRouteAngle2);
    return f > 170.0 ||
           (f > 160.0 && m_routeLink.m_bMultiply && m_routeNextLink.m_bMultiply);
}

bool CAGAnalyzeData::HasOuterArmOnTurnSide() const
{
    const int32 r = m_nRouteDiffToBasicDirection;
    const TAGLinkAttributes* arm;
    double maxDeviation;
    if (m_nBasicDirection == 3) {
        if (!(r == 0 || r == 1) || !LeftOpen())
            return false;
        arm = &m_leftLink;
        maxDeviation = m_dLeftMaxDeviation;
    } else if (m_nBasicDirection == 1) {
        if (!(r == -1 || r == 0) || !RightOpen())
            return false;
        arm = &m_rightLink;
        maxDeviation = m_dRightMaxDeviation;
    } else {
        return false;
    }
    if (Abs(m_nStreetDiffToBasicDirection) > 2)
        return false;
    if (m_routeLink.m_bInManoeuvre || m_routeLink.m_bRamp || m_routeNextLink.m_bInManoeuvre ||
        m_routeNextLink.m_bRamp)
        return false;
    if (arm->m_bRamp || arm->m_bIntersection || arm->m_bInManoeuvre || arm->m_nClass > 14)
        return false;
    return maxDeviation < 150.0 || arm->m_nClass >= 10;
}

bool CAGAnalyzeData::RampJoinsMainRoad() const
{
    if (!MultiLaneOrDual(m_routeNextLink) || !m_routeLink.m_bRamp)
        return false;
    if (m_routeNextLink.m_bRamp)
        return false;
    if (m_routeNextLink.m_nClass == 0)
        return true;
    return m_routeNextLink.m_nLanes > 50;
}

bool CAGAnalyzeData::HasArmAhead() const
{
    return (m_nStraightestArmDeviation <= 1 &&
            (m_nStraightestArmClass <= 14 || m_dMinOpenArmAngle < 15.0)) ||
           (m_dRouteAngle1 > 45.0 && m_dRouteAngle1 < 315.0 && m_bRestrictedArmAhead);
}

uint32 CAGAnalyzeData::CompetingSide() const
{
    const int32 r = m_nRouteDiffToBasicDirection;
    const int32 s = m_nStreetDiffToBasicDirection;
    if ((r == -1 && s != -2) || (r == 1 && s == 2) || (r == 0 && s == 1))
        return 1;
    if ((r == -1 && s == -2) || (r == 1 && s != 2) || (r == 0 && s == -1))
        return 2;
    return 0;
}

} // namespace zp
