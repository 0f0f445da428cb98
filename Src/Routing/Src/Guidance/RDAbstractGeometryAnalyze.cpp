// CRDAbstractGeometry::AnalyzeAG: the geometry's items condensed into a CAGAnalyzeData record.

#include "Routing/Guidance/AGAnalyzeData.h"
#include "Routing/Guidance/RDAbstractGeometry.h"

#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

constexpr const char* kAnalyze = "CRDAbstractGeometry::AnalyzeAG";

// Road classes that only count against a route of the same kind (paths, ways, ferries and the
// like); an arm of one of them is not compared with a route outside the set.
bool InSpecialClassSet(uint32 c)
{
    switch (c) {
    case 12: case 17: case 18: case 19: case 20: case 21: case 22: case 25: case 26: case 27:
        return true;
    default:
        return false;
    }
}

bool OutsideSideRange(double a)
{
    return a < 45.0 || a > 315.0;
}

int8 Magnitude(int8 v)
{
    return int8(v < 0 ? -v : v);
}

// Step 3's offset of the route end clock e to the basic direction.
int8 RouteOffset(uint32 basic, uint8 e)
{
    switch (basic) {
    case CRDAbstractGeometry::BD_Ahead: return int8(e < 11 ? e : e - 12);
    case CRDAbstractGeometry::BD_Right: return int8(e - 3);
    case CRDAbstractGeometry::BD_Back: return int8(e - 6);
    case CRDAbstractGeometry::BD_Left: return int8(e - 9);
    default:
        ZP_ASSERT(false, kAnalyze);
        return 0;
    }
}

// Step 11's offset of an arm at start clock s to the basic direction (unsigned part).
int32 StreetOffset(uint32 basic, uint8 s)
{
    int32 l = 0;
    switch (basic) {
    case CRDAbstractGeometry::BD_Ahead: l = s; break;
    case CRDAbstractGeometry::BD_Right: l = 3 - int32(s); break;
    case CRDAbstractGeometry::BD_Back: l = 6 - int32(s); break;
    case CRDAbstractGeometry::BD_Left: l = 9 - int32(s); break;
    default: ZP_ASSERT(false, kAnalyze); break;
    }
    if (l > 6)
        l = 12 % l;
    return l < 0 ? -l : l;
}

} // namespace

bool CRDAbstractGeometry::AnalyzeAG(CAGAnalyzeData& data, uint32 mode)
{
    typedef IRDAbstractGeometryItem Item;
    const bool rht = m_bRightHandTraffic != 0;

    data.Reset();
    data.m_bRightHandTraffic = m_bRightHandTraffic;
    data.m_nTransportMode = mode;
    data.m_bPlainJunctionKind = m_nJunctionKind == 1 || m_nJunctionKind == 2;
    uint32 routeNextClass = TAGLinkAttributes::KClassNone;

    data.m_nBasicDirection = GetBasicDirection();

    const CRDAbstractGeometryItem* route = nullptr;
    for (uint64 i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->m_eKind != Item::AIK_Route)
            continue;
        route = m_items[i];
        data.m_nRouteArmIndex = uint8(i < 255 ? i : 255);
        break;
    }
    if (route) {
        const uint8 e = route->m_nEndClock[0];
        data.m_nRouteStartClock = int8(route->m_nStartClock[0]);
        data.m_nRouteEndClock = e;
        routeNextClass = route->m_nextLink.m_nClass;
        data.m_routeLink = route->m_link;
        data.m_routeNextLink = route->m_nextLink;
        data.m_dRouteAngle1 = route->m_dAngle1;
        data.m_dRouteAngle2 = route->m_dAngle2;
        double spread = std::fabs(std::fabs(route->m_dAngle1) - std::fabs(route->m_dAngle2));
        if (spread > 180.0)
            spread = 360.0 - spread;
        data.m_dRouteAngleSpread = spread;
        const double f1 = AGClock::Fold(route->m_dAngle1);
        const double f2 = AGClock::Fold(route->m_dAngle2);
        data.m_dRouteDeviationAngle = f1 < f2 ? f1 : f2;
        // Without an end clock the offsets stay unset rather than taking a value of clock 255.
        if (e != AGClock::KNone) {
            data.m_nRouteDiffToBasicDirection = RouteOffset(data.m_nBasicDirection, e);
            data.m_nRouteDeviation = int8(e < 6 ? e : 12 - e);
        }
    }

    // Open sides against the route's entry angle.
    for (const CRDAbstractGeometryItem* item : m_items) {
        if (item->m_eKind != Item::AIK_Arm || item->m_nNoEntry != 0)
            continue;
        if (AGClock::IsLeft(item->m_dAngle1, data.m_dRouteAngle1, item->m_nStartClock[0], rht))
            data.m_bNoOpenLeftArm = false;
        else
            data.m_bNoOpenRightArm = false;
    }
    // Without a route item there is nothing to measure the arms against.
    if (!route)
        return false;

    uint32& special = m_nSpecialManoeuvre;
    for (uint64 index = 0; index < m_items.size(); ++index) {
        const CRDAbstractGeometryItem& item = *m_items[index];
        const TAGLinkAttributes& link = item.m_link;
        const uint8 start = item.m_nStartClock[0];
        bool counts = item.m_eKind == Item::AIK_Arm;
        if (!counts && item.m_eKind == Item::AIK_Route) {
            if (mode == 2) {
                counts = data.m_bHasLeft && data.m_bHasRight && link.m_nClass != 15 &&
                         routeNextClass != 15;
            } else if (start == 6) {
                const TAGLinkAttributes& next = item.m_nextLink;
                const uint8 end = item.m_nEndClock[0];
                const int8 levels = CAGAnalyzeData::CompareClassLevels(link.m_nClass, next.m_nClass);
                const bool a =
                    end >= 2 && end <= 10 &&
                    ((link.m_bInManoeuvre && !next.m_bInManoeuvre && link.m_nClass <= 3 &&
                      next.m_nClass <= 3) ||
                     (!link.m_bInManoeuvre && !next.m_bInManoeuvre && link.m_nClass >= 8 &&
                      levels >= 1));
                const bool b = end != AGClock::KNone && link.m_bMultiLane && !next.m_bMultiLane &&
                               !next.m_bRamp && link.m_nClass <= 8 && levels >= 0;
                counts = a || b;
            }
        }
        // An unplaced item (no start clock) has no sector to compare.
        if (!counts || start == AGClock::KNone)
            continue;

        const uint8 h = AGClock::Distance(data.m_nRouteEndClock, start);
        const int8 levelDiff = CAGAnalyzeData::CompareClassLevels(link.m_nClass, routeNextClass);
        const double f1 = AGClock::Fold(item.m_dAngle1);
        const double f2 = AGClock::Fold(item.m_dAngle2);
        if (std::fabs(f1) < data.m_dMinArmAngle1)
            data.m_dMinArmAngle1 = std::fabs(f1);
        if (std::fabs(f2) < data.m_dMinArmAngle2)
            data.m_dMinArmAngle2 = std::fabs(f2);
        double d = 0.0;
        const bool angleLeft = AGClock::IsLeft(item.m_dAngle1, data.m_dRouteAngle1, start, rht, &d);
        const bool clockLeft = AGClock::IsLeftOfClock(start, data.m_nRouteEndClock, rht);
        const bool open = item.m_nNoEntry == 0;

        // Entry: count the open arms of each clock side; a closed one is passed over while its
        // side has an open arm.
        if (clockLeft) {
            if (open) {
                if (data.m_nOpenLeftArms < 255)
                    ++data.m_nOpenLeftArms;
            } else if (!data.m_bNoOpenLeftArm) {
                if (start == 11 || start == 12 || start == 1)
                    data.m_bRestrictedArmAhead = true;
                continue;
            }
        } else {
            if (open) {
                if (data.m_nOpenRightArms < 255)
                    ++data.m_nOpenRightArms;
            } else if (!data.m_bNoOpenRightArm) {
                if (start == 11 || start == 12 || start == 1)
                    data.m_bRestrictedArmAhead = true;
                continue;
            }
        }

        // Special manoeuvre.
        const bool classSkip = !InSpecialClassSet(data.m_routeLink.m_nClass) &&
                               InSpecialClassSet(link.m_nClass);
        if (!link.m_bWrongWay && !classSkip &&
            !(!data.m_routeLink.m_bNoIntermediateCount && link.m_bNoIntermediateCount)) {
            if (data.m_routeLink.m_bRoundaboutManoeuvre &&
                !data.m_routeNextLink.m_bRoundaboutManoeuvre) {
                special = 6;
            } else if (special == 0) {
                const double r = data.m_dRouteAngle1;
                const double a = item.m_dAngle1;
                if (OutsideSideRange(r) && OutsideSideRange(a)) {
                    special = 3;
                    const bool armLeft = AGClock::IsLeft(a, r, AGClock::KNone, rht);
                    if (armLeft != rht && !data.m_routeLink.m_bRamp && link.m_bRamp)
                        special = 1;
                    if (!data.m_routeLink.m_bInManoeuvre && link.m_bInManoeuvre &&
                        !OutsideSideRange(item.m_dAngle2))
                        special = 2;
                } else if (data.m_routeNextLink.m_bIntersection &&
                           OutsideSideRange(data.m_dRouteAngle2) && !OutsideSideRange(r)) {
                    special = 3;
                }
            }
        }

        // Nearest and second-nearest arm of the angle side.
        const uint8 itemIndex = uint8(index < 255 ? index : 255);
        const double maxDeviation = f1 > f2 ? f1 : f2;
        if (angleLeft) {
            const bool becomesNearest =
                !data.m_bHasLeft || int32(h) < Magnitude(data.m_nLeftDiff);
            if (becomesNearest) {
                if (data.m_bHasLeft) {
                    data.m_nLeft2Diff = data.m_nLeftDiff;
                    data.m_left2Link = data.m_leftLink;
                    data.m_nLeft2ArmIndex = data.m_nLeftArmIndex;
                }
                data.m_nLeftDiff = int8(h);
                data.m_nLeftStartClock = start;
                data.m_dLeftAngleToRoute = std::fabs(d);
                data.m_dLeftMaxDeviation = maxDeviation;
                data.m_nLeftLevelDiff = levelDiff;
                data.m_leftLink = link;
                data.m_bHasLeft = true;
                data.m_nLeftArmIndex = itemIndex;
            } else if (int32(h) < Magnitude(data.m_nLeft2Diff) && int8(h) != data.m_nLeftDiff) {
                data.m_nLeft2Diff = int8(h);
                data.m_left2Link = link;
                data.m_nLeft2ArmIndex = itemIndex;
            }
        } else {
            const bool becomesNearest =
                !data.m_bHasRight || int32(h) < Magnitude(data.m_nRightDiff);
            if (becomesNearest) {
                if (data.m_bHasRight) {
                    data.m_nRight2Diff = data.m_nRightDiff;
                    data.m_right2Link = data.m_rightLink;
                    data.m_nRight2ArmIndex = data.m_nRightArmIndex;
                }
                data.m_nRightDiff = int8(h);
                data.m_nRightStartClock = start;
                data.m_dRightAngleToRoute = std::fabs(d);
                data.m_dRightMaxDeviation = maxDeviation;
                data.m_nRightLevelDiff = levelDiff;
                data.m_rightLink = link;
                data.m_bHasRight = true;
                data.m_nRightArmIndex = itemIndex;
            } else if (int32(h) < Magnitude(data.m_nRight2Diff) && int8(h) != data.m_nRightDiff) {
                data.m_nRight2Diff = int8(h);
                data.m_right2Link = link;
                data.m_nRight2ArmIndex = itemIndex;
            }
        }

        // Straightest arm and the smallest angle of an arm that may be entered.
        if (!link.m_bWrongWay && !classSkip &&
            !(start != 12 && !data.m_routeLink.m_bNoIntermediateCount &&
              link.m_bNoIntermediateCount)) {
            const int32 j = start < 6 ? start : 12 - int32(start);
            if (j < data.m_nStraightestArmDeviation) {
                data.m_nStraightestArmDeviation = int8(j);
                data.m_nStraightestArmClass = link.m_nClass;
            }
        }
        if (open && std::fabs(f1) < data.m_dMinOpenArmAngle)
            data.m_dMinOpenArmAngle = std::fabs(f1);

        // Offset of the arm to the basic direction, signed by its side.
        const int32 l = StreetOffset(data.m_nBasicDirection, start);
        const int32 signedL = angleLeft ? -l : l;
        if (l < Magnitude(data.m_nStreetDiffToBasicDirection))
            data.m_nStreetDiffToBasicDirection = int8(signedL);
    }

    if (data.m_nRouteDiffToBasicDirection == 0 && data.m_nStreetDiffToBasicDirection == 0) {
        if (data.m_nBasicDirection == BD_Left)
            data.m_nStreetDiffToBasicDirection = 1;
        else if (data.m_nBasicDirection == BD_Right)
            data.m_nStreetDiffToBasicDirection = -1;
    }
    return data.m_nRouteStartClock != int8(-1) && data.m_nRouteEndClock != AGClock::KNone;
}

} // namespace zp
