#pragma once

// The abstract geometry of one manoeuvre (a junction, a roundabout, a waypoint): a small,
// map-independent drawing made of items on a clock face. The route's own path is one item (from
// where it enters to where it leaves), every other road an arm at its clock position. The
// abstract-geometry builder attaches geometries to route-calculation links; the route
// description then keeps them with its guidance. Built and analysed on the route calculation
// thread, read by any thread afterwards without a lock.
//
// Angles are degrees clockwise from straight ahead of the arriving route, kept in 0..360. Clock
// positions are 1..12 (12 ahead, 3 right, 6 back, 9 left), each 30 degrees wide with 12 covering
// 345..15 degrees; 255 means none.

#include "Routing/Guidance/AGLinkAttributes.h"
#include "Routing/Module/RCLink.h"

#include "Platform/STL/stl_vector.h"

namespace zp {

class CAGAnalyzeData;

namespace AGClock {

constexpr uint8 KNone = 255;

// a + 360 when a is negative.
double Normalize(double a);
// Clock position of an angle (after Normalize).
uint8 FromAngle(double a);
// 360 - a above 180, else a: the deviation from straight ahead, 0..180.
double Fold(double a);
// a - r brought into -180..180; negative means left of r.
double SignedDifference(double a, double r);
// |p - q|, or 12 - |p - q| when that exceeds 6.
uint8 Distance(uint8 p, uint8 q);
// The side rule: is angle a left of reference r? *pDiff receives the signed difference. When
// clock is known (not 255, not 12) and the difference is within 15 degrees of 180, clock 7 or
// more decides; an exact 180 is left in left-hand traffic.
bool IsLeft(double a, double r, uint8 clock, bool rightHandTraffic, double* pDiff = nullptr);
// Clock order seen from 6 o'clock: p left of q. When either is 6 the answer is "left" exactly in
// left-hand traffic.
bool IsLeftOfClock(uint8 p, uint8 q, bool rightHandTraffic);
// (c + shift) modulo 12 with 0 written as 12.
uint8 Add(uint8 c, int32 shift);

} // namespace AGClock

class IRDAbstractGeometryItem : public zpAlloc
{
public:
    enum EShapeForm : uint32 { SF_Line = 0, SF_CircleSegment = 1, SF_WaypointMark = 2 };
    enum EAGItemKind : uint32 { AIK_Route = 0, AIK_Arm = 1 };

    virtual ~IRDAbstractGeometryItem() = default;
    virtual uint32 GetShapeForm() const = 0;
    virtual uint32 GetKind() const = 0;
    virtual uint32 GetPart() const = 0;
    virtual uint32 GetNoEntry() const = 0;
    virtual uint8 GetStartClock(bool alternative) const = 0;
    virtual uint32 GetEntryAngleClass() const = 0;
    virtual uint8 GetEndClock(bool alternative) const = 0;
    virtual uint32 GetExitAngleClass() const = 0;
    virtual uint8 GetCount() const = 0;
};

class CRDAbstractGeometryItem : public IRDAbstractGeometryItem
{
public:
    CRDAbstractGeometryItem() = default;
    // Every field, both attribute records included.
    CRDAbstractGeometryItem(const CRDAbstractGeometryItem&) = default;
    CRDAbstractGeometryItem& operator=(const CRDAbstractGeometryItem&) = default;

    uint32 GetShapeForm() const override { return m_eShapeForm; }
    uint32 GetKind() const override { return m_eKind; }
    uint32 GetPart() const override { return m_nPart; }
    uint32 GetNoEntry() const override { return m_nNoEntry; }
    uint8 GetStartClock(bool alternative) const override { return m_nStartClock[alternative ? 1 : 0]; }
    uint32 GetEntryAngleClass() const override { return m_nEntryAngleClass; }
    uint8 GetEndClock(bool alternative) const override { return m_nEndClock[alternative ? 1 : 0]; }
    uint32 GetExitAngleClass() const override { return m_nExitAngleClass; }
    uint8 GetCount() const override { return m_nCount; }

    // Stores the key and both angles (negative ones + 360) and returns the clock of a2; the
    // caller stores it as a start or end clock.
    uint8 SetAngles(double a1, double a2, double key);
    // Sets the normal clock and the alternative to none.
    void SetStartClock(uint8 clock) { m_nStartClock[0] = clock; m_nStartClock[1] = AGClock::KNone; }
    void SetEndClock(uint8 clock) { m_nEndClock[0] = clock; m_nEndClock[1] = AGClock::KNone; }

    uint32 m_eShapeForm = SF_Line;
    uint32 m_eKind = AIK_Arm;
    uint32 m_nPart = 0;     // route items: 1 arriving part, 2 leaving part (junctions: 2)
    uint32 m_nNoEntry = 0;  // 0 open, 1 one-way against the arm, 2 closed to the vehicle
    uint8 m_nStartClock[2] = {AGClock::KNone, AGClock::KNone}; // normal, alternative
    uint32 m_nEntryAngleClass = 0;
    uint8 m_nEndClock[2] = {AGClock::KNone, AGClock::KNone};
    uint32 m_nExitAngleClass = 0;
    uint8 m_nCount = 0;
    bool m_bRouteLink = false; // the arm is the route's own out link (roundabouts)
    double m_dAngle1 = 0.0;
    double m_dAngle2 = 0.0;    // the end clock comes from it
    double m_dKey = 0.0;       // sort key of the arm
    TAGLinkAttributes m_link;     // the route item: its in link
    TAGLinkAttributes m_nextLink; // the route item: its out link
};

class IRDAbstractGeometry : public IRCLinkAttachment
{
public:
    enum EAGType : uint32 { AGT_Intersection = 0, AGT_Roundabout = 1, AGT_Waypoint = 2 };
    typedef vector<CRDAbstractGeometryItem*> TItems;

    ~IRDAbstractGeometry() override = default;
    virtual uint32 GetType() const = 0;
    virtual const TItems& GetItems() const = 0;
    virtual bool GetFlagA() const = 0;
    virtual bool GetFlagB() const = 0;
    virtual bool IsRightHandTraffic() const = 0;
    virtual bool IsMerged() const = 0;
};

class CRDAbstractGeometry : public IRDAbstractGeometry
{
public:
    enum EBasicDirection : uint32 { BD_Ahead = 0, BD_Right = 1, BD_Back = 2, BD_Left = 3 };
    static constexpr uint32 KNoDirection = 26;

    CRDAbstractGeometry() = default;
    // Deletes every item.
    ~CRDAbstractGeometry() override;
    CRDAbstractGeometry(const CRDAbstractGeometry&) = delete;
    CRDAbstractGeometry& operator=(const CRDAbstractGeometry&) = delete;

    uint32 GetType() const override { return m_eType; }
    const TItems& GetItems() const override { return m_items; }
    bool GetFlagA() const override { return m_bFlagA; }
    bool GetFlagB() const override { return m_bFlagB; }
    bool IsRightHandTraffic() const override { return m_bRightHandTraffic != 0; }
    bool IsMerged() const override { return m_bMerged; }

    // Replaces this geometry by a copy of other: the type, flags, traffic side and merge mark
    // through the interface, the other fields directly, every item as a new copy in order. False
    // (this geometry then reset) when memory runs out.
    bool Assign(const CRDAbstractGeometry& other);
    // Deletes all items and restores every field to its default.
    void Reset();
    // Appends an owned item; false (item deleted) when memory runs out.
    bool AddItem(CRDAbstractGeometryItem* item);

    // From the first route item's end clock: 0 ahead, 1 right, 2 back, 3 left; 0 without one.
    uint32 GetBasicDirection() const;
    // Stores a guidance-direction code and adapts the items to it.
    void SetForcedGDDirection(uint32 code);
    // Fills data from the items; false when no route item with both clocks was found. mode is
    // the transport mode (0 car, 1 lorry, 2 pedestrian, 3 bicycle).
    bool AnalyzeAG(CAGAnalyzeData& data, uint32 mode);
    // Deletes every item without a start clock; true when one was removed.
    bool RemoveUnplacedItems();
    // Suppression pass: moves the route's end clock to the smaller of its angles where a
    // parallel carriageway makes the drawn end misleading.
    bool AdjustRouteEndClock(CAGAnalyzeData& data, bool& changed);

    // The first item of kind route, else null.
    CRDAbstractGeometryItem* GetRouteItem() const;

    uint32 m_nJunctionKind = 0;          // 0 plain, 1 spans several links, 2 merged arms
    uint32 m_nClassTransition = 0;       // ferry class transitions 0..5
    uint32 m_nRestrictionTransition = 0; // 0, 5 or 7
    uint32 m_nSpecialManoeuvre = 0;      // 0, 1, 2, 3, 5 or 6
    uint32 m_nForkType = 0;              // 0, 3, 4 or 5
    uint8 m_nExitCount = 255;            // roundabout exit taken
    uint32 m_nRoundaboutState = 0;       // 0..4
    uint32 m_nGDDirection = KNoDirection;
    double m_dInHeading = 0.0;  // degrees
    double m_dOutHeading = 0.0; // degrees
    double m_dDistance = -1.0;  // metres from the previous geometry; -1 none
    TItems m_items;             // owned, in drawing order
    uint32 m_eType = AGT_Intersection;
    bool m_bFlagA = false; // the left side flag of the guidance
    bool m_bFlagB = false; // the right side flag of the guidance
    uint32 m_bRightHandTraffic = 1;
    bool m_bMerged = false;

private:
    void DeleteItems();
};

} // namespace zp
