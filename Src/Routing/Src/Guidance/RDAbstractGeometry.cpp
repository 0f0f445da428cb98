#include "Routing/Guidance/RDAbstractGeometry.h"

#include "Routing/Guidance/AGAnalyzeData.h"

#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace AGClock {

double Normalize(double a)
{
    return a < 0.0 ? a + 360.0 : a;
}

uint8 FromAngle(double a)
{
    a = Normalize(a);
    if (a >= 345.0 || a < 15.0)
        return 12;
    for (uint8 k = 1; k <= 11; ++k) {
        if (a < 45.0 + 30.0 * (k - 1))
            return k;
    }
    return 12; // above 360: outside every sector (callers keep angles in 0..360)
}

double Fold(double a)
{
    return a > 180.0 ? 360.0 - a : a;
}

double SignedDifference(double a, double r)
{
    double d = a - r;
    if (d < -180.0)
        d += 360.0;
    else if (d > 180.0)
        d -= 360.0;
    return d;
}

uint8 Distance(uint8 p, uint8 q)
{
    const int32 d = p > q ? p - q : q - p;
    return uint8(d > 6 ? 12 - d : d);
}

bool IsLeft(double a, double r, uint8 clock, bool rightHandTraffic, double* pDiff)
{
    const double d = SignedDifference(a, r);
    if (pDiff)
        *pDiff = d;
    if (clock != KNone && clock != 12 && std::fabs(std::fabs(d) - 180.0) < 15.0)
        return clock >= 7;
    if (std::fabs(d) == 180.0)
        return !rightHandTraffic;
    return d < 0.0;
}

bool IsLeftOfClock(uint8 p, uint8 q, bool rightHandTraffic)
{
    if (p == 6 || q == 6)
        return !rightHandTraffic;
    const int32 mp = p >= 6 ? p - 6 : p + 6;
    const int32 mq = q >= 6 ? q - 6 : q + 6;
    return mp < mq;
}

uint8 Add(uint8 c, int32 shift)
{
    int32 v = (int32(c) + shift) % 12;
    if (v < 0)
        v += 12;
    return uint8(v == 0 ? 12 : v);
}

} // namespace AGClock

uint8 CRDAbstractGeometryItem::SetAngles(double a1, double a2, double key)
{
    m_dKey = key;
    m_dAngle1 = AGClock::Normalize(a1);
    m_dAngle2 = AGClock::Normalize(a2);
    return AGClock::FromAngle(m_dAngle2);
}

CRDAbstractGeometry::~CRDAbstractGeometry()
{
    DeleteItems();
}

void CRDAbstractGeometry::DeleteItems()
{
    for (CRDAbstractGeometryItem* item : m_items)
        delete item;
    m_items.release();
}

void CRDAbstractGeometry::Reset()
{
    DeleteItems();
    m_nJunctionKind = 0;
    m_nClassTransition = 0;
    m_nRestrictionTransition = 0;
    m_nSpecialManoeuvre = 0;
    m_nForkType = 0;
    m_nExitCount = 255;
    m_nRoundaboutState = 0;
    m_nGDDirection = KNoDirection;
    m_dInHeading = 0.0;
    m_dOutHeading = 0.0;
    m_dDistance = -1.0;
    m_eType = AGT_Intersection;
    m_bFlagA = false;
    m_bFlagB = false;
    m_bRightHandTraffic = 1;
    m_bMerged = false;
}

bool CRDAbstractGeometry::AddItem(CRDAbstractGeometryItem* item)
{
    if (!item)
        return false;
    if (!m_items.push_back(item)) {
        m_items.clear_alloc_failed();
        delete item;
        return false;
    }
    return true;
}

bool CRDAbstractGeometry::Assign(const CRDAbstractGeometry& other)
{
    if (&other == this)
        return true;
    Reset();
    const IRDAbstractGeometry& source = other;
    m_eType = source.GetType();
    m_bFlagA = source.GetFlagA();
    m_bFlagB = source.GetFlagB();
    m_bRightHandTraffic = source.IsRightHandTraffic() ? 1 : 0;
    m_bMerged = source.IsMerged();
    m_nJunctionKind = other.m_nJunctionKind;
    m_nClassTransition = other.m_nClassTransition;
    m_nRestrictionTransition = other.m_nRestrictionTransition;
    m_nSpecialManoeuvre = other.m_nSpecialManoeuvre;
    m_nForkType = other.m_nForkType;
    m_nExitCount = other.m_nExitCount;
    m_nRoundaboutState = other.m_nRoundaboutState;
    m_nGDDirection = other.m_nGDDirection;
    m_dInHeading = other.m_dInHeading;
    m_dOutHeading = other.m_dOutHeading;
    m_dDistance = other.m_dDistance;
    for (const CRDAbstractGeometryItem* item : other.m_items) {
        if (!AddItem(new CRDAbstractGeometryItem(*item))) {
            Reset();
            return false;
        }
    }
    return true;
}

CRDAbstractGeometryItem* CRDAbstractGeometry::GetRouteItem() const
{
    for (CRDAbstractGeometryItem* item : m_items) {
        if (item->m_eKind == IRDAbstractGeometryItem::AIK_Route)
            return item;
    }
    return nullptr;
}

uint32 CRDAbstractGeometry::GetBasicDirection() const
{
    for (const CRDAbstractGeometryItem* item : m_items) {
        if (item->m_eKind != IRDAbstractGeometryItem::AIK_Route)
            continue;
        const uint8 e = item->m_nEndClock[0];
        if (e > 10 || e < 2)
            return BD_Ahead;
        if (e <= 4)
            return BD_Right;
        if (e <= 7)
            return BD_Back;
        if (e <= 10)
            return BD_Left;
        ZP_ASSERT(false, "CRDAbstractGeometry::GetBasicDirection");
    }
    return BD_Ahead;
}

void CRDAbstractGeometry::SetForcedGDDirection(uint32 code)
{
    m_nGDDirection = code;
    if (m_items.size() == 2 && (code == 18 || code == 19)) {
        for (CRDAbstractGeometryItem* item : m_items) {
            if (item->m_eKind == IRDAbstractGeometryItem::AIK_Route) {
                if (code == 18)
                    item->SetEndClock(11);
                else if (code == 19)
                    item->SetEndClock(1);
                else
                    ZP_ASSERT(false, "CRDAbstractGeometry::SetForcedGDDirection");
            } else {
                item->SetStartClock(12);
            }
        }
        return;
    }
    for (CRDAbstractGeometryItem* item : m_items) {
        if (item->m_eKind != IRDAbstractGeometryItem::AIK_Route)
            continue;
        if (code == 4 || code == 13)
            item->m_nExitAngleClass = 3;
        if (code == 11 || code == 1)
            item->m_nExitAngleClass = 1;
        if (code == 13)
            item->SetEndClock(5);
        if (code == 1)
            item->SetEndClock(7);
        if (code == 0 || code == 14)
            item->SetEndClock(6);
    }
}

bool CRDAbstractGeometry::RemoveUnplacedItems()
{
    uint64 kept = 0;
    const uint64 count = m_items.size();
    for (uint64 i = 0; i < count; ++i) {
        CRDAbstractGeometryItem* item = m_items[i];
        if (item->m_nStartClock[0] == AGClock::KNone)
            delete item;
        else
            m_items[kept++] = item;
    }
    if (kept == count)
        return false;
    m_items.resize(kept);
    return true;
}

bool CRDAbstractGeometry::AdjustRouteEndClock(CAGAnalyzeData& data, bool& changed)
{
    changed = false;
    if (!data.HasParallelCarriageway(false))
        return false;
    if (GetBasicDirection() != BD_Ahead && !data.HasArmAhead())
        return false;
    CRDAbstractGeometryItem* route = GetRouteItem();
    if (!route) {
        changed = true;
        return true;
    }
    const double m = route->m_dAngle1 < route->m_dAngle2 ? route->m_dAngle1 : route->m_dAngle2;
    const uint8 c = route->SetAngles(m, m, route->m_dKey);
    const uint8 end = route->m_nEndClock[0];
    if ((data.m_bRightHandTraffic && end == 1) || (!data.m_bRightHandTraffic && end == 11))
        return true;
    route->SetEndClock(c);
    changed = true;
    return true;
}

} // namespace zp
