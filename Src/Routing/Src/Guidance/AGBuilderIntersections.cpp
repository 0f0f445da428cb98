// CAGBuilder: intersection geometries from manoeuvre descriptors: the arm builder, the merge
// with the previous junction, the route item and the clock-conflict resolution.

#include "AGBuilderHelpers.h"

#include "Routing/Guidance/AGAnalyzeData.h"
#include "Routing/Guidance/AGBuilder.h"

#include "DBTools/RouteMatchPieces.h"

#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

bool IsOpen(const CRDAbstractGeometryItem& item)
{
    return item.m_nNoEntry == 0;
}

DBTools::TRoadNames RoadNames(const TAGLinkAttributes& link)
{
    DBTools::TRoadNames names;
    for (const DBReader::TLinkName& n : link.m_names) {
        DBTools::TRoadName name;
        name.text = n.strName;
        name.second = n.strPhoneme;
        name.kind = uint32(n.nKind);
        names.names.push_back(name);
    }
    return names;
}

// Score of the match of an arm A of the previous junction with an entry B of this one.
uint32 MatchScore(const TAGBLinkInfo& a, const TAGBLinkInfo& b)
{
    const TAGAttributes& x = a.m_attributes;
    const TAGAttributes& y = b.m_attributes;
    if (x.m_bWrongWay == y.m_bWrongWay)
        return 0;
    const int32 classes = int32(x.m_nClass) - int32(y.m_nClass);
    if (classes > 2 || classes < -2)
        return 0;
    const uint32 c = DBTools::GetNamesMatchGrade(RoadNames(x), RoadNames(y));
    if (c < 2)
        return x.m_bMultiply && y.m_bMultiply ? 2 : 1;
    if (c == 2)
        return 2;
    return x.m_bWrongWay ? 2 : 3;
}

void ShiftEnd(CRDAbstractGeometryItem& item, int32 shift)
{
    if (shift != 0 && item.m_nEndClock[0] != AGClock::KNone)
        item.SetEndClock(AGClock::Add(item.m_nEndClock[0], shift));
}

void ShiftStart(CRDAbstractGeometryItem& item, int32 shift)
{
    if (shift != 0 && item.m_nStartClock[0] != AGClock::KNone)
        item.SetStartClock(AGClock::Add(item.m_nStartClock[0], shift));
}

CRDAbstractGeometryItem* ItemAt(CRDAbstractGeometry& g, uint8 index)
{
    return index < g.m_items.size() ? g.m_items[index] : nullptr;
}

} // namespace

bool CAGBuilder::BuildArms(CRDAbstractGeometry& g, const vector<TAGBLinkInfo>& arms,
                           const TAGAttributes& in, const TAGBLinkInfo& out)
{
    const bool rht = g.m_bRightHandTraffic != 0;
    bool plainArms = false, openArms = false;
    for (const TAGBLinkInfo& arm : arms) {
        const TAGAttributes& a = arm.m_attributes;
        plainArms = plainArms || agb::IsPlainArm(a);
        openArms = openArms || (!a.m_bRestricted && !a.m_bWrongWay);
    }
    const uint32 kind = g.m_nJunctionKind;
    const TAGAttributes& o = out.m_attributes;
    for (uint64 k = 0; k < arms.size(); ++k) {
        const TAGBLinkInfo& arm = arms[k];
        const TAGAttributes& a = arm.m_attributes;
        const double angle = agb::ArmAngle(arm, out, rht);
        if (agb::IsHiddenWrongWayArm(a, angle, out, plainArms))
            continue;
        if (a.m_uuid == o.m_uuid)
            continue; // the route's own out link
        if (openArms && (kind == 1 || kind == 2)) {
            if (!a.m_bWrongWay && (!a.m_bRestricted || kind == 2)) {
                if (a.m_bIntersection && a.m_bRestricted && a.m_bMultiply &&
                    (arm.m_d0 < 0.0) == (out.m_d0 < 0.0))
                    continue;
            } else if (k != 0 || plainArms || (a.m_bWrongWay && a.m_bMultiply)) {
                continue;
            }
        }
        if (in.m_bMultiply && a.m_bMultiply && std::fabs(angle) > 135.0)
            continue;
        if (o.m_bMultiply && a.m_bMultiply && a.m_bWrongWay &&
            std::fabs(AGClock::SignedDifference(arm.m_d0, out.m_d0)) < 45.0)
            continue;

        CRDAbstractGeometryItem* item = agb::NewArmItem(a, in);
        if (!item)
            return false;
        const uint8 clock = item->SetAngles(arm.m_d0, angle, arm.m_d3);
        if (clock == 6) {
            delete item;
            continue;
        }
        item->SetStartClock(clock);

        bool absorbed = false;
        for (CRDAbstractGeometryItem* listed : g.m_items) {
            if (AGClock::Distance(listed->m_nStartClock[0], clock) <= 1 &&
                AGClock::Distance(listed->m_nEndClock[0], item->m_nEndClock[0]) <= 1) {
                if (IsOpen(*listed) != IsOpen(*item)) {
                    if (IsOpen(*item)) {
                        const uint8 count = listed->m_nCount;
                        *listed = *item;
                        listed->m_nCount = count;
                    }
                    absorbed = true;
                    break;
                }
                if (listed->m_nStartClock[0] == clock && a.m_nClass < listed->m_link.m_nClass)
                    listed->m_link = a;
            }
            if (listed->m_nStartClock[0] == clock && listed->m_nEndClock[0] == item->m_nEndClock[0]) {
                if (listed->m_eKind == item->m_eKind && listed->m_nCount < 255)
                    ++listed->m_nCount;
                absorbed = true;
                break;
            }
        }
        if (absorbed)
            delete item;
        else if (!g.AddItem(item))
            return false;
    }
    return true;
}

bool CAGBuilder::GetAGForIntersections(CRDAbstractGeometry& g, const TAGAttributes& previous,
                                       const TAGAttributes& current, const TAGAttributes& next,
                                       bool& close)
{
    (void)next;
    const TManoeuvreDescriptor* d = current.m_pManoeuvreDescriptor;
    ZP_ASSERT(d != nullptr, "CAGBuilder::GetAGForIntersections");
    if (!d)
        return false;
    g.m_dInHeading = current.m_dEndHeadingExt;
    g.m_bRightHandTraffic = current.m_bLeftHandTraffic ? 0 : 1;
    const TAGBLinkInfo out = d->outLink;
    if (!d->m_bOutIsNext)
        g.m_nJunctionKind = 1;
    g.m_eType = IRDAbstractGeometry::AGT_Intersection;

    vector<TAGBLinkInfo> arms(d->m_arms);
    if (arms.size() != d->m_arms.size())
        return false;
    const TManoeuvreDescriptor* p = previous.m_pManoeuvreDescriptor;
    if (close && previous.IsValid() && p && p->m_bOutIsNext && d->m_bOutIsNext) {
        close = false;
        if (!arms.push_back(out))
            return false;
        uint32 best = 1;
        for (const TAGBLinkInfo& a : p->m_arms) {
            for (TAGBLinkInfo& b : arms) {
                uint32 score = MatchScore(a, b);
                const bool forced = best < 2 && current.m_bIntersection &&
                                    a.m_attributes.m_bIntersection && b.m_attributes.m_bIntersection;
                if (forced)
                    score = 2;
                if ((forced || score > best) && std::fabs(a.m_d0) > 45.0 &&
                    std::fabs(b.m_d0) > 45.0 && a.m_d0 * b.m_d0 >= 0.0 &&
                    std::fabs(a.m_d0 - b.m_d0) < 45.0) {
                    b.m_attributes.m_bWrongWay = false;
                    b.m_attributes.m_bRestricted = a.m_attributes.m_bRestricted;
                    g.m_nJunctionKind = 2;
                    close = true;
                    best = score;
                }
            }
        }
        arms.pop_back();
    }
    g.m_dOutHeading = out.m_attributes.m_dStartHeadingExt;

    if (!BuildArms(g, arms, current, out))
        return false;

    CRDAbstractGeometryItem* route = new CRDAbstractGeometryItem;
    if (!route)
        return false;
    route->m_eShapeForm = IRDAbstractGeometryItem::SF_Line;
    route->m_eKind = IRDAbstractGeometryItem::AIK_Route;
    route->m_nPart = 2;
    route->m_nCount = 1;
    route->SetStartClock(6);
    uint8 end = route->SetAngles(out.m_d0, out.m_d2, out.m_d3);
    const TAGAttributes& o = out.m_attributes;
    if (end == 6 && !o.m_bMultiply && (!o.m_bMultiLane || !o.m_bOneWay))
        end = out.m_d2 > 0.0 ? 5 : 7;
    route->SetEndClock(end);
    route->m_link = current;
    route->m_nextLink = o;
    if (!g.AddItem(route))
        return false;

    CAGAnalyzeData data;
    g.AnalyzeAG(data, m_nTransportMode);
    if ((data.m_nBasicDirection == 0 && data.m_bHasLeft &&
         data.m_leftLink.m_bRoundaboutManoeuvre) ||
        (data.m_bHasRight && data.m_rightLink.m_bRoundaboutManoeuvre))
        g.m_nRoundaboutState = 2;
    if (data.RampJoinsMainRoad())
        g.m_nSpecialManoeuvre = 5;
    return ResolveArmConflicts(g, true);
}

bool CAGBuilder::ResolveArmConflicts(CRDAbstractGeometry& g, bool allowEdgeShift)
{
    CAGAnalyzeData data;
    g.AnalyzeAG(data, m_nTransportMode);
    uint8 routeIndex = CAGAnalyzeData::KNoIndex;
    int8 shift = 0;
    // Each shift moves the route one sector towards straight ahead; twelve bound any cycle.
    for (int32 n = 0; n < 12 && g.m_nSpecialManoeuvre == 0 && data.GetAheadShift(routeIndex, shift);
         ++n) {
        if (CRDAbstractGeometryItem* route = ItemAt(g, routeIndex))
            ShiftEnd(*route, shift);
        g.AnalyzeAG(data, 0);
    }

    uint8 streetIndex, dropIndex;
    int8 routeOffset, streetOffset;
    bool changed = false;
    if (data.ResolveDuplicates(routeIndex, streetIndex, routeOffset, streetOffset, dropIndex)) {
        CRDAbstractGeometryItem* street = ItemAt(g, streetIndex);
        CRDAbstractGeometryItem* route = ItemAt(g, routeIndex);
        CRDAbstractGeometryItem* drop = ItemAt(g, dropIndex);
        // Mark the dropped clock first: the indices hold only until the list changes.
        if (drop) {
            const uint8 clock = drop->m_nStartClock[0];
            for (CRDAbstractGeometryItem* item : g.m_items) {
                if (item != street && item->m_nStartClock[0] == clock)
                    item->SetStartClock(AGClock::KNone);
            }
        }
        if (route && street) {
            if (IsOpen(*street)) {
                ShiftStart(*street, streetOffset);
                ShiftEnd(*route, routeOffset - streetOffset);
            } else {
                street->SetStartClock(AGClock::KNone);
            }
        }
        g.RemoveUnplacedItems();
        changed = true;
    } else if (allowEdgeShift && data.GetEdgeShift(false, routeIndex, shift)) {
        if (CRDAbstractGeometryItem* route = ItemAt(g, routeIndex))
            ShiftEnd(*route, shift);
        changed = true;
    }
    if (changed)
        g.AnalyzeAG(data, 0);
    return true;
}

} // namespace zp
