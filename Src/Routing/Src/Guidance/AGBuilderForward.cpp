// CAGBuilder::ProcessForwardManoeuvre: from a junction, follow the route's own links for at most
// the caller's distance and decide where the manoeuvre that starts there ends, what its angle
// is and which other roads it meets. Angles are degrees in -180..180 (negative left) seen from
// the junction's entry link E.

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGBuilder.h"

#include "DBTools/RouteMatchPieces.h"

#include "Platform/STL/stl_set.h"

#include <cmath>

namespace zp {

namespace {

using agb::IsFerry;
using agb::NameGrade;
using agb::Norm;

constexpr double kNone = CAGBuilder::KNoAngle;

bool Known(double a)
{
    return a != kNone;
}

bool Negative(double a)
{
    return a < 0.0;
}

bool SameSign(double a, double b)
{
    return Negative(a) == Negative(b);
}

double Mag(double a)
{
    return Known(a) ? std::fabs(a) : 0.0;
}

struct TSideMinimum
{
    double u = kNone;
    bool usable = false;
    bool intersection = false;
};

} // namespace

bool CAGBuilder::ProcessForwardManoeuvre(double& angle, uint32& distance, uint64& pos,
                                         TManoeuvreDescriptor& descriptor)
{
    angle = kNone;
    TRCLinkDeque* links = m_pRouteBase ? m_pRouteBase->GetLinkDeque() : nullptr;
    if (!links || pos + 1 >= links->size()) {
        distance = 0;
        return true; // no link after the entry: no out link
    }
    const bool pedestrian = m_nTransportMode == 2;
    const bool relaxed = pedestrian || m_nTransportMode == 3;
    const TAGModeDistances limits = TAGModeDistances::For(m_nTransportMode);
    const double forwardStep = limits.forwardStep;
    const double closeDistance = limits.closeManoeuvre;
    const double shortSecond = limits.shortSecond;
    const uint32 budget = distance;
    const uint64 routeEnd = links->size();

    TAGAttributes e;
    if (!ReadRouteLink(pos, e))
        return false;
    const double h0 = e.m_dEndHeadingExt;

    TAGBLinkInfo fInfo;         // N1's entry
    double f = 0.0;             // F's d1, may change
    double a = kNone;           // the manoeuvre angle A
    double dist = 0.0;
    double mark50Angle = kNone;
    uint64 mark50Position = 0;
    uint64 mark50Arms = 0;
    uint64 endPosition = routeEnd; // none
    double k = 180.0, bt = 180.0, h = 180.0;
    double m = kNone;
    double plainArm = kNone;
    bool endChosen = false, rampLikeState = false, routeStraighter = false, multiplyFork = false;
    bool parallelMultiply = false, pendingEnd = false, backTurningArm = false;
    bool singleStraightClosed = false, crossingRightAngles = false, straightBeyond50 = false;
    bool specialArm = false, b = false, inJunction = false, endedAtFirst = false;
    TSideMinimum sideMin[2]; // 0 left, 1 right
    double rightAngle[2] = {kNone, kNone};
    double largestFar[2] = {0.0, 0.0};
    double multiplyMax[2] = {kNone, kNone};
    uint64 firstCount = 0;
    uint32 nameFirst = 0, nameLater = 1;
    TAGAttributes p = e, nLink, n1;
    TAGBLinkInfo nEntry;
    vector<TAGAttributes> connections;
    set<uint64> visited;
    visited.insert(e.m_uuid);
    uint64 cur = pos + 1;
    double s = 0.0, l = 0.0, u = 0.0, z = 180.0;
    bool nRampLike = false;

    for (bool first = true;; first = false) {
        // 1. The link N and the one after it.
        const CRCLink& nRC = *(*links)[cur];
        if (!nRC.IsValid()) {
            b = true;
            endedAtFirst = first;
            break;
        }
        if (!ReadRouteLink(cur, nLink))
            return false;
        visited.insert(nLink.m_uuid);
        nEntry = TAGBLinkInfo();
        nEntry.m_attributes = nLink;
        ComputeTurnAngles(e, nEntry);
        l = nEntry.m_d1;
        u = std::fabs(l);
        z = 180.0;
        bool boundaryAhead = false;
        TAGAttributes after;
        const bool haveAfter = cur + 1 < routeEnd && (*links)[cur + 1]->IsValid();
        if (haveAfter) {
            if (!ReadRouteLink(cur + 1, after))
                return false;
            TAGBLinkInfo afterEntry;
            afterEntry.m_attributes = after;
            ComputeTurnAngles(e, afterEntry);
            z = afterEntry.m_d1;
            boundaryAhead = IsFerry(nLink.m_nClass) != IsFerry(after.m_nClass) ||
                            GetRestrictionTransition(nLink.m_nRestrictions, after.m_nRestrictions,
                                                     true) != 0;
        }
        const bool enteringRoundabout = !p.m_bRoundabout && nLink.m_bRoundabout;

        // 2. Names and the junction's own links.
        if (first) {
            fInfo = nEntry;
            f = fInfo.m_d1;
            n1 = nLink;
            nameFirst = NameGrade(e, nLink);
            s = 0.0;
            inJunction = nLink.m_bIntersection;
        } else {
            nameLater = NameGrade(n1, nLink);
            s = Norm(nLink.m_dStartHeading - p.m_dEndHeading);
            inJunction = inJunction && nLink.m_bIntersection && haveAfter && after.m_bIntersection;
        }

        // 3. The other connections at the node.
        const uint64 armsAtStart = descriptor.m_arms.size();
        if (!ReadNodeConnections(p, connections, &visited))
            return false;
        uint32 examined = 0, d = 0;
        bool allOneWay = true;
        h = 180.0;
        k = 180.0;
        for (const TAGAttributes& x : connections) {
            if (x.m_uuid == nLink.m_uuid)
                continue;
            if (nLink.m_bAllowed && !x.m_bAllowed)
                continue;
            ++examined;
            allOneWay = allOneWay && x.m_bOneWay;
            const bool usable = !x.m_bRestricted && !x.m_bWrongWay;
            TAGBLinkInfo xEntry;
            xEntry.m_attributes = x;
            ComputeTurnAngles(e, xEntry);
            xEntry.m_d3 = xEntry.m_d2;
            bool known = false;
            for (const TAGBLinkInfo& arm : descriptor.m_arms)
                known = known || arm.m_attributes.m_uuid == x.m_uuid;
            if (!known && dist < 50.0 && !descriptor.m_arms.push_back(xEntry))
                return false;
            if (usable) {
                const double step = Norm(x.m_dStartHeadingExt - p.m_dEndHeadingExt);
                if (std::fabs(step) < std::fabs(h))
                    h = step;
                const bool counted = first || relaxed || std::fabs(xEntry.m_d1) <= 112.5;
                if (counted) {
                    ++d;
                    if (!x.m_bMultiply && !x.m_bIntersection && !x.m_bInManoeuvre)
                        plainArm = xEntry.m_d1;
                }
                if (!first && std::fabs(xEntry.m_d1) >= 135.0 && std::fabs(xEntry.m_d1) > Mag(a))
                    backTurningArm = true;
            }
            if (first) {
                const double sd = Norm(xEntry.m_d0 - nEntry.m_d0);
                const int32 side = sd < 0.0 || (std::fabs(sd) == 180.0 && nLink.m_bLeftHandTraffic)
                                       ? 0
                                       : 1;
                const double uu = std::fabs(xEntry.m_d1);
                TSideMinimum& mm = sideMin[side];
                if (!Known(mm.u) || uu < mm.u || (usable && !mm.usable)) {
                    mm.u = uu;
                    mm.usable = usable;
                    mm.intersection = x.m_bIntersection;
                }
                specialArm = specialArm || x.m_bInManoeuvre || x.m_bRamp;
                if (std::fabs(uu - 90.0) <= 22.5)
                    rightAngle[side] = uu;
                if (usable && std::fabs(xEntry.m_d2) > largestFar[side])
                    largestFar[side] = std::fabs(xEntry.m_d2);
                if (x.m_bMultiply && (!Known(multiplyMax[side]) || uu > multiplyMax[side]))
                    multiplyMax[side] = uu;
            } else if (x.m_bWrongWay || !nLink.m_bOneWay) {
                const double zz =
                    std::fmin(std::fabs(Norm(nLink.m_dStartHeading - (x.m_dStartHeading - 180.0))),
                              std::fabs(Norm(nLink.m_dStartHeading - (x.m_dStartHeadingExt - 180.0))));
                const double xd = Norm(x.m_dEndHeading - p.m_dEndHeading);
                const bool xLeft = xd < 0.0 || (std::fabs(xd) == 180.0 && x.m_bLeftHandTraffic);
                const bool opposite = xLeft ? l > 0.0 : l < 0.0;
                if (zz < std::fabs(k) && (u > 167.5 || opposite)) {
                    k = zz;
                    bt = Norm(x.m_dEndHeading - h0);
                }
            }
        }
        if (first)
            firstCount = descriptor.m_arms.size();

        bool goOn = false;
        if (first) {
            // 4. Decision at N1.
            const bool lu = sideMin[0].usable && Known(sideMin[0].u);
            const bool ru = sideMin[1].usable && Known(sideMin[1].u);
            if (lu && ru)
                m = std::fmin(sideMin[0].u, sideMin[1].u);
            else if (lu)
                m = sideMin[0].u;
            else if (ru)
                m = sideMin[1].u;
            const int32 smaller = !Known(sideMin[0].u)   ? 1
                                  : !Known(sideMin[1].u) ? 0
                                  : (sideMin[0].u <= sideMin[1].u ? 0 : 1);
            const double smallerMin = sideMin[smaller].u;
            if (e.m_bOneWay && examined > 0 && allOneWay && !nLink.m_bOneWay && !nLink.m_bRamp) {
                rampLikeState = true;
                fInfo.m_attributes.m_bRamp = true;
            }
            const bool rampLike = rampLikeState || nLink.m_bRamp;
            const bool crossingStraightest = Known(smallerMin) && sideMin[smaller].intersection;
            const double mm = Known(m) ? m : 1e9;
            if (d == 1) {
                if (u < 45.0 && mm < 45.0) {
                    routeStraighter = u < mm;
                    goOn = !(examined > 1 && u < mm && !crossingStraightest);
                } else if (e.m_bMultiply && u < 112.5 && mm < 45.0) {
                    multiplyFork = true;
                    goOn = true;
                } else if (u < 45.0 && mm < 67.5) {
                    routeStraighter = u < mm;
                    goOn = true;
                }
            } else if (d == 2 && u < 112.5 && mm < 45.0 && (nLink.m_bOneWay || rampLike)) {
                if (e.m_bMultiply || crossingStraightest) {
                    multiplyFork = true;
                    goOn = true;
                }
            } else if (d == 0 && examined == 1 && !rampLike) {
                m = smallerMin;
                if (u < 45.0 && Known(m) && m < 45.0) {
                    singleStraightClosed = true;
                    goOn = true;
                }
            }
            if (!e.m_bIntersection && d == 1 && examined > 1 && u < 45.0 && Known(rightAngle[0]) &&
                Known(rightAngle[1]) && rightAngle[0] >= 67.5 && rightAngle[1] >= 67.5) {
                crossingRightAngles = nLink.m_bIntersection;
                goOn = true;
            }
            if (nLink.m_bIntersection && Known(multiplyMax[0]) && Known(multiplyMax[1]) &&
                multiplyMax[0] + multiplyMax[1] > 167.5) {
                parallelMultiply = true;
                m = 0.0;
                routeStraighter = false;
            }
            if (!goOn) {
                if (nLink.m_nLength < 15 && !e.m_bMultiply && nLink.m_bMultiply &&
                    !e.m_bIntersection && u > std::fabs(z)) {
                    pendingEnd = true;
                    endPosition = cur;
                    goOn = true;
                } else if ((nLink.m_bIntersection && nLink.m_bOneWay) ||
                           nLink.m_nLength < forwardStep) {
                    endChosen = true;
                    endPosition = cur;
                    goOn = true;
                }
            }
            if (!goOn) {
                endedAtFirst = true;
                break;
            }
            if (IsFerry(e.m_nClass) != IsFerry(nLink.m_nClass) ||
                GetRestrictionTransition(e.m_nRestrictions, nLink.m_nRestrictions, true) != 0) {
                endChosen = false;
                endedAtFirst = true;
                break;
            }
            if (endPosition == routeEnd && (d >= 1 || singleStraightClosed))
                endPosition = cur;
            nRampLike = nLink.m_bRamp || rampLikeState;
        } else {
            // 5. Decision at a later link.
            if (enteringRoundabout) {
                endChosen = false;
                b = true;
                break;
            }
            if (pendingEnd) {
                endChosen = true;
                a = l;
                endPosition = cur;
                b = true;
                break;
            }
            double mLater = Known(m) ? m : 1e9;
            if (endChosen) {
                if ((Mag(a) >= 22.5 && u < 45.0 && dist < forwardStep && !fInfo.m_attributes.m_bIntersection) ||
                    (Mag(a) >= 22.5 && u < 22.5 && dist < shortSecond)) {
                    a = l;
                    endPosition = cur;
                    b = true;
                    break;
                }
                endChosen = false;
                if (Mag(a) < 45.0 || std::fabs(Mag(a) - u) < 22.5) {
                    if (!parallelMultiply) {
                        b = true;
                        break;
                    }
                    if (u < 45.0 && (z == 180.0 || !SameSign(z, l) || std::fabs(z) < 45.0)) {
                        b = true;
                        break;
                    }
                }
                mLater = 0.0;
            } else if (inJunction || (nLink.m_bIntersection && dist < closeDistance)) {
                if (Known(a) && SameSign(a, z) && dist <= 49.0 && Mag(a) >= 22.5 &&
                    std::fabs(z) < 22.5 && !(d >= 2 && pedestrian && dist >= 25.0)) {
                    if (Mag(a) < 45.0)
                        a = z;
                    endChosen = true;
                    endPosition = cur;
                    b = true;
                    break;
                }
            }
            if (u < 167.5 || (!fInfo.m_attributes.m_bIntersection && !fInfo.m_attributes.m_bManoeuvre)) {
                if (examined > 0)
                    rampLikeState = false;
                if (u > 135.0) {
                    b = true;
                    break;
                }
                nRampLike = nLink.m_bRamp || rampLikeState;
                if (std::fabs(s) > 45.0 && std::fabs(k) > 45.0) {
                    b = true;
                    break;
                }
                if (d >= 1) {
                    if (singleStraightClosed) {
                        singleStraightClosed = false;
                        b = true;
                        break;
                    }
                    if (nameFirst == 0 && nameLater == 0) {
                        b = true;
                        break;
                    }
                }
            } else {
                nRampLike = nLink.m_bRamp;
            }
            const double x0 = std::fabs(fInfo.m_d0);
            // The smallest usable step angle compared by magnitude, like the tests around it.
            if (std::fabs(h) < (dist > 25.0 ? 45.0 : 22.5) || std::fabs(h) < x0) {
                if (std::fabs(Mag(a) - x0) < 22.5 && u < 135.0 &&
                    (!SameSign(h, l) || u > std::fabs(h))) {
                    a = kNone;
                    b = true;
                    break;
                }
            }
            if (multiplyFork && std::fabs(u - x0) < 5.0 && std::fabs(k) >= 45.0 &&
                (dist > 25.0 || u < x0)) {
                b = true;
                break;
            }
            bool advance = false, decided = false;
            if (nLink.m_bOneWay) {
                if (d >= 1 && std::fabs(Mag(a) - x0) < 5.0 && dist > 25.0 && std::fabs(s) >= 45.0 &&
                    std::fabs(z) <= 135.0) {
                    b = true;
                    break;
                }
            } else if (!nLink.m_bIntersection && d == 1) {
                decided = true;
                advance = std::fabs(k) < 45.0 && mLater < 45.0;
                if (advance && endPosition == routeEnd)
                    endPosition = cur;
            }
            if (!decided) {
                if (d <= 1) {
                    advance = true;
                    if (endPosition == routeEnd && !(d == 0 && !singleStraightClosed))
                        endPosition = cur;
                } else {
                    b = std::fabs(k) >= 45.0;
                }
            }
            if (!advance)
                break;
        }

        // 6. Advance.
        if (!SameSign(f, l) && u > std::fabs(f)) {
            if (u <= 135.0 && SameSign(s, l)) {
                f = l;
                fInfo.m_d1 = l;
            } else if (u > 135.0) {
                l = Negative(fInfo.m_d0) ? -u : u;
            } else if (std::fabs(Mag(a) - u) > 45.0) {
                b = true;
                break;
            }
        }
        const bool atOrBeyond = Negative(f) ? l <= f : l >= f;
        if (atOrBeyond) {
            const bool beyondA = Known(a) && (Negative(f) ? l < a : l > a);
            if (!Known(a) || beyondA) {
                a = l;
            } else if ((Negative(f) ? std::fabs(a) - std::fabs(l) > 45.0 : a - l > 45.0) ||
                       crossingRightAngles) {
                b = true;
                break;
            }
        } else {
            if (!SameSign(f, l) && std::fabs(f - l) > 22.5) {
                b = true;
                break;
            }
            if (d >= 1 && !nLink.m_bMultiply && !nLink.m_bIntersection &&
                !fInfo.m_attributes.m_bIntersection) {
                b = true;
                break;
            }
        }
        if (boundaryAhead ||
            !((nLink.m_bIntersection && u < 45.0) || nLink.m_bOneWay || nRampLike || endChosen))
            break;
        if (!first) {
            const double threshold = Mag(a) > 45.0 && a == l && !nRampLike ? 67.5 : 45.0;
            if (std::fabs(k) < threshold && (Mag(a) >= 135.0 || std::fabs(z) <= 135.0))
                break;
            if (std::fabs(k) < threshold && Mag(a) >= 45.0 && nRC.GetLength() > 15)
                break;
        }
        if (dist + nRC.GetLength() > 50.0 && Mag(a) < 10.0 && std::fabs(nEntry.m_d2) < 10.0)
            straightBeyond50 = true;
        if (dist + nRC.GetLength() <= budget) {
            dist += nRC.GetLength();
            if (!Known(mark50Angle) && dist > 50.0) {
                mark50Angle = a;
                mark50Position = cur;
                mark50Arms = armsAtStart;
            }
            p = nLink;
            ++cur;
            if (cur >= routeEnd)
                break;
            continue;
        }
        if (std::fabs(s) < 10.0 && endPosition != routeEnd && endPosition < cur)
            --cur;
        break;
    }

    // 7. End.
    if (endedAtFirst || cur >= routeEnd)
        endChosen = false;
    uint64 position = cur < routeEnd ? cur : routeEnd;
    if ((multiplyFork || straightBeyond50) && Mag(a) <= 45.0)
        b = true;
    if (routeStraighter) {
        if (((dist > (specialArm ? 15.0 : 50.0)) || !SameSign(a, s)) && std::fabs(s) > 45.0)
            b = true;
        if (dist > 50.0 && Known(m) && !SameSign(a, m) && std::fabs(Mag(a) - m) < 45.0)
            b = true;
        if (std::fabs(bt) < 45.0 && Mag(a) < 45.0)
            b = true;
    }
    if (singleStraightClosed &&
        !(Mag(a) >= 67.5 && std::fabs(k) < 45.0 && !nLink.m_bRoundabout))
        b = true;
    if (!b) {
        const bool rht = !nLink.m_bLeftHandTraffic;
        if (Mag(a) < 45.0 && std::fabs(h) < 45.0) {
            b = true;
        } else if (std::fabs(k) < 45.0) {
            b = (Known(m) && m < 45.0 && m > u) ||
                (!e.m_bMultiply && std::fabs(bt) < 45.0 && Known(a) &&
                 ((rht && a < -135.0) || (!rht && a > 135.0))) ||
                (!crossingRightAngles && Known(m) && m > 45.0 && Mag(a) > 45.0 &&
                 f != fInfo.m_d0) ||
                Mag(a) < 22.5 || (Known(plainArm) && Mag(a) < 45.0) ||
                (Known(plainArm) && Known(a) && SameSign(a, plainArm) &&
                 std::fabs(a) > std::fabs(plainArm) &&
                 std::fabs(std::fabs(a) - std::fabs(plainArm)) < 45.0);
        } else {
            b = Mag(a) < 45.0 || (Known(mark50Angle) && std::fabs(mark50Angle) < 45.0) ||
                (std::fabs(fInfo.m_d0) >= 45.0 &&
                 std::fabs(Mag(a) - std::fabs(fInfo.m_d0)) < 22.5);
        }
        if (!b && Known(mark50Angle) && Known(a) && mark50Position < routeEnd - 1) {
            double a50 = mark50Angle;
            bool use = false;
            if (SameSign(a50, a) && std::fabs(a) > 135.0) {
                use = true;
                if (std::fabs(a50) < 90.0)
                    a50 = Negative(a50) ? -90.0 : 90.0;
            } else if (SameSign(a50, a) && std::fabs(fInfo.m_d2 - a50) < 10.0 &&
                       std::fabs(a - a50) < 30.0) {
                use = true;
            } else if (std::fabs(k) >= 45.0) {
                use = true;
            }
            if (use) {
                position = mark50Position;
                bool armOnSide = false;
                for (const TAGBLinkInfo& arm : descriptor.m_arms)
                    armOnSide = armOnSide ||
                                (!arm.m_attributes.m_bWrongWay && SameSign(arm.m_d2, a50) &&
                                 std::fabs(arm.m_d2) > 45.0 && std::fabs(arm.m_d2) <= 135.0);
                if (std::fabs(a50) > 45.0 && std::fabs(a) <= 135.0 && armOnSide) {
                    a = f;
                } else {
                    a = a50;
                    descriptor.m_arms.resize(mark50Arms);
                }
            }
        }
    }
    if (Known(a) && ((std::fabs(a) > 135.0 && backTurningArm) ||
                     (a < 0.0 && std::fabs(a) > largestFar[0]) ||
                     (a > 0.0 && std::fabs(a) > largestFar[1])))
        b = true;
    if (b) {
        if (endChosen) {
            descriptor.outLink = nEntry;
            descriptor.outLink.m_d2 = Known(a) ? a : nEntry.m_d2;
        } else {
            descriptor.m_arms.resize(firstCount < descriptor.m_arms.size() ? firstCount
                                                                            : descriptor.m_arms.size());
        }
        if (endPosition != routeEnd)
            position = endPosition;
    }
    if (!endChosen) {
        descriptor.outLink = fInfo;
        if (Known(a) && !b) {
            descriptor.outLink.m_d2 = a;
            const uint64 at = position < routeEnd ? position : routeEnd - 1;
            descriptor.outLink.m_attributes.m_uuid = uint64((*links)[at]->GetLinkId());
        }
    }
    const bool carpool = descriptor.outLink.m_attributes.m_bCarpool;
    for (uint64 i = descriptor.m_arms.size(); i > 0; --i) {
        if (descriptor.m_arms[i - 1].m_attributes.m_bCarpool != carpool)
            descriptor.m_arms.erase(&descriptor.m_arms[i - 1]);
    }
    pos = position > 0 ? position - 1 : 0;
    distance = uint32(dist);
    angle = a;
    return true;
}

} // namespace zp
