#pragma once

// Small helpers shared by the abstract geometry builder's passes (AGBuilder*.cpp). Angles are
// degrees.

#include "Routing/Guidance/AGBuilder.h"

#include "DBTools/RouteMatchPieces.h"

#include <cmath>

namespace zp {
namespace agb {

// a brought into -180..180.
inline double Norm(double a)
{
    while (a < -180.0)
        a += 360.0;
    while (a > 180.0)
        a -= 360.0;
    return a;
}

// A ferry's road class.
inline bool IsFerry(uint32 roadClass)
{
    return roadClass == 23 || roadClass == 24;
}

// How well the two links' names match (the map tools' grade).
inline uint32 NameGrade(const TAGLinkAttributes& a, const TAGLinkAttributes& b)
{
    auto names = [](const TAGLinkAttributes& link) {
        DBTools::TRoadNames out;
        for (const DBReader::TLinkName& n : link.m_names) {
            DBTools::TRoadName name;
            name.text = n.strName;
            name.kind = uint32(n.nKind);
            out.names.push_back(name);
        }
        return out;
    };
    return DBTools::GetNamesMatchGrade(names(a), names(b));
}

// An arm that is neither wrong-way nor part of an intersection or a manoeuvre.
inline bool IsPlainArm(const TAGAttributes& a)
{
    return !a.m_bWrongWay && !a.m_bIntersection && !a.m_bInManoeuvre;
}

// The angle an arm is drawn at: its far heading, or its near one when the two lie on different
// sides of the out link. rht: right-hand traffic.
inline double ArmAngle(const TAGBLinkInfo& arm, const TAGBLinkInfo& out, bool rht)
{
    if (AGClock::IsLeft(arm.m_d0, out.m_d0, AGClock::KNone, rht) !=
        AGClock::IsLeft(arm.m_d2, out.m_d0, AGClock::KNone, rht))
        return arm.m_d0;
    return arm.m_d2;
}

// A wrong-way arm left out while plain arms exist: one of an intersection or a manoeuvre, or one
// of a multiply-digitised road less than 90 degrees (at angle) from the out link.
inline bool IsHiddenWrongWayArm(const TAGAttributes& a, double angle, const TAGBLinkInfo& out,
                                bool plainArms)
{
    return a.m_bWrongWay && plainArms &&
           (a.m_bIntersection || a.m_bInManoeuvre ||
            (a.m_bMultiply && std::fabs(AGClock::SignedDifference(angle, out.m_d2)) < 90.0));
}

// A new item of one arm, the link a, as seen entering from in: no entry when a is wrong-way (1)
// or restricted where in is not (2). Null when out of memory; the caller owns it.
inline CRDAbstractGeometryItem* NewArmItem(const TAGAttributes& a, const TAGAttributes& in)
{
    CRDAbstractGeometryItem* item = new CRDAbstractGeometryItem;
    if (!item)
        return nullptr;
    item->m_eKind = IRDAbstractGeometryItem::AIK_Arm;
    item->m_nCount = 1;
    item->m_link = a;
    item->m_nNoEntry = a.m_bWrongWay ? 1 : (a.m_bRestricted && !in.m_bRestricted ? 2 : 0);
    return item;
}

} // namespace agb
} // namespace zp
