#pragma once

// CAGAnalyzeData: the abstract geometry of one manoeuvre condensed into the facts the guidance
// decisions need: the basic direction, how far the route lies from it, the nearest and
// second-nearest arm on each side, how important they are against the route, and yes/no tests
// built on these. CRDAbstractGeometry::AnalyzeAG fills it; every query is a pure function of the
// record apart from the dominance cache (and m_bResolving, see ResolveDuplicates). Lives on the
// stack of one description build on the route calculation thread.
//
// Conventions: r = m_nRouteDiffToBasicDirection, s = m_nStreetDiffToBasicDirection; 127 in a
// signed clock field and 255 in an index or clock byte mean none; class 30 means no arm. A class
// level difference "a minus b" is negative when a is the more important road.

#include "Routing/Guidance/AGLinkAttributes.h"

namespace zp {

class CAGAnalyzeData
{
public:
    static constexpr int8 KNoDiff = 127;
    static constexpr uint8 KNoIndex = 255;

    CAGAnalyzeData() { Reset(); }

    // Restores every scalar field to its default; the six link records stay as they are (their
    // validity follows from m_bHasLeft, m_bHasRight and the indices).
    void Reset();

    // Importance level 0 (most important) .. 7 of a road class; asserts and gives 7 outside 0..27.
    static uint32 GetClassLevel(uint32 roadClass);
    static int8 CompareClassLevels(uint32 a, uint32 b);
    // Whether a road class counts as a road for a transport mode.
    static bool IsClassRelevantForMode(uint32 roadClass, uint32 mode);

    // 1..6, cached in m_nDominance.
    uint32 GetRouteDominance();
    // 0, 4 or 6; mask bits 1 ramp, 2 dual carriageway, 8 manoeuvre contrast.
    uint32 GetAttributeContrast(uint32 mask);
    double GetArmAngleThreshold(bool narrow);
    // 1: the route is the right branch of a fork, 2: the left branch, 0: no fork.
    uint32 GetForkSide(bool strict) const;
    bool RouteIsCloserToBasicDirection() const;
    bool RouteIsCloserOrEqualToBasicDirection() const;
    bool RouteKeepsName(bool loose);
    bool HasParallelCarriageway(bool anyClass) const;

    // Guidance step.
    bool SideArmsAreDistant() const;
    bool RouteLeavesAxis() const;
    bool IsSymmetricForkAhead() const;
    bool IsManoeuvreThroughJunction() const;
    bool IsThreeWaySplit(uint32& side) const;
    bool IsWideUTurn() const;
    bool HasOuterArmOnTurnSide() const;

    // Builder.
    bool RampJoinsMainRoad() const;
    bool HasArmAhead() const;

    // Suppression pass.
    bool HasCloseSideArm() const;
    bool HasEligibleSideArm() const;
    bool SideArmIsAsStraight();
    bool HasComparableFarArm() const;
    bool BothSidesRestricted() const { return m_bNoOpenLeftArm && m_bNoOpenRightArm; }
    bool PassesKerbSideRamp() const;
    bool RouteIsStraightBetweenWideArms() const;
    bool RouteBendsRightward() const;
    bool RouteBendsLeftward() const;
    bool RouteWithinThreshold(bool withAllowance);
    bool RouteWithinThresholdAndMinor();
    bool IsSlightTurnOffAxis();
    bool RouteIsSlight();
    bool EntersMajorRoad() const;
    bool SideArmKeepsClass(bool strict) const;
    bool RouteLosesClassBetweenMajorArms() const;
    bool IsRestrictedRampArm(const TAGLinkAttributes& arm, uint8 clock) const;
    void GetNoFollowFlags(bool bent, bool& maySilence, bool& wide) const;

    // Clock-sector conflicts: they only decide; the caller applies the result and analyses the
    // geometry again. Shifts are clock hours, +1 clockwise.
    bool ResolveDuplicates(uint8& routeIndex, uint8& streetIndex, int8& nRouteOffset,
                           int8& nStreetOffset, uint8& dropIndex);
    bool GetAheadShift(uint8& routeIndex, int8& shift);
    bool GetEdgeShift(bool useAngle1, uint8& routeIndex, int8& shift);
    bool GetForkShift(uint8& routeIndex, int8& shift);

    // False exactly when the route's class counts for the mode and the arm's does not.
    bool ArmClassAcceptable(const TAGLinkAttributes& arm, uint32 mode) const;
    // The arm agrees with the route in m_bRestricted, m_bAllowed and in whether their classes
    // count for m_nTransportMode.
    bool ArmMatchesRoute(const TAGLinkAttributes& arm) const;

    int8 m_nRouteStartClock;
    uint8 m_nRouteEndClock;
    double m_dRouteAngle1, m_dRouteAngle2;
    double m_dRouteAngleSpread;
    TAGLinkAttributes m_routeLink;
    TAGLinkAttributes m_routeNextLink;
    uint32 m_nBasicDirection;
    int8 m_nRouteDiffToBasicDirection;
    int8 m_nRouteDeviation;
    int8 m_nStreetDiffToBasicDirection;
    int8 m_nStraightestArmDeviation;
    uint32 m_nStraightestArmClass;
    double m_dMinOpenArmAngle;
    int8 m_nLeftDiff, m_nRightDiff;
    int8 m_nLeft2Diff, m_nRight2Diff;
    TAGLinkAttributes m_left2Link, m_right2Link;
    int8 m_nLeftLevelDiff, m_nRightLevelDiff;
    double m_dRightAngleToRoute, m_dLeftAngleToRoute;
    double m_dRightMaxDeviation, m_dLeftMaxDeviation;
    bool m_bHasLeft, m_bHasRight;
    bool m_bRestrictedArmAhead;
    TAGLinkAttributes m_leftLink, m_rightLink;
    uint8 m_nLeftStartClock, m_nRightStartClock;
    bool m_bNoOpenLeftArm, m_bNoOpenRightArm;
    uint32 m_bRightHandTraffic;
    uint8 m_nRouteArmIndex;
    uint8 m_nLeftArmIndex, m_nRightArmIndex, m_nLeft2ArmIndex, m_nRight2ArmIndex;
    uint8 m_nOpenLeftArms, m_nOpenRightArms;
    uint32 m_nTransportMode;
    bool m_bResolving;
    double m_dRouteDeviationAngle;
    double m_dMinArmAngle1, m_dMinArmAngle2;
    bool m_bPlainJunctionKind;
    uint32 m_nDominance;

private:
    // A side arm is eligible: below 67.5 degrees of route deviation recorded, drivable and of an
    // acceptable class; from 67.5 on recorded and matching the route.
    bool IsEligible(bool hasArm, const TAGLinkAttributes& arm, bool forceNarrowRule) const;
    bool LeftOpen() const { return m_bHasLeft && !m_bNoOpenLeftArm; }
    bool RightOpen() const { return m_bHasRight && !m_bNoOpenRightArm; }
    // The side that competes with the route from r and s: 1 right, 2 left, 0 none.
    uint32 CompetingSide() const;
};

} // namespace zp
