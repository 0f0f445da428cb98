#pragma once

// Route-calculation links: a calculated route (CBaseRoute) keeps its path as an ordered deque of
// owned links, one per travelled (piece of a) map link plus markers for waypoints that are no
// map link. The path search creates and fills them, the strategies append, cut and replace
// them, the abstract-geometry passes hang their attachments on them and the description builder
// reads them. CRCLink is the plain link, CRCLink_CustomGeometry carries its own shape (followed
// tracks, range results), CRCLink_EVChargingStations the charging stops planned on it.
//
// Ownership: a link lives in exactly one link deque, whose owner deletes it (virtual
// destructor); a link owns its attachments and its subclass vectors. Everything here runs on the
// route calculation thread of one request; nothing is locked.

#include "Routing/Module/EVChargingData.h"

#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

// Base of the owned, polymorphic objects that hang on a link (the abstract geometries of its
// manoeuvres); deleted through their own virtual destructor.
class IRCLinkAttachment : public zpAlloc
{
public:
    virtual ~IRCLinkAttachment() = default;
};

class IRCLink : public zpAlloc
{
public:
    static constexpr int64 KNoLink = -1;
    static constexpr uint16 KNoWaypoint = 0xFFFF;

    virtual ~IRCLink() = default;
    // The link id is not -1 (false for a waypoint marker that is no map link).
    virtual bool IsValid() const = 0;
    virtual int64 GetLinkId() const = 0;
    // Seconds added to the travel time (turn costs, penalties, a header link's given time).
    virtual int32 GetTimeCost() const = 0;
    // Metres of the map link that the route uses.
    virtual uint32 GetLength() const = 0;
    // Metres per second.
    virtual double GetSpeed() const = 0;
    // 1 when travelled against the order of the link's shape points, else 0.
    virtual uint8 GetDirection() const = 0;
    virtual bool HasWaypointIndex() const = 0;
    virtual uint16 GetWaypointIndex() const = 0;
    // The own shape in integer WGS units when it holds a point, else null.
    virtual const vector<Vec2<int32>>* GetCustomGeometry() const = 0;
    // One value per shape point when there are any, else null.
    virtual const vector<int32>* GetCustomGeometryData() const = 0;
    // The charging stops when there is at least one, else null.
    virtual const vector<IEVChargingStation*>* GetChargingStations() const = 0;
};

class CRCLink : public IRCLink
{
public:
    // Bits 12-14 of the code word, all set at creation: while any is set the route link derives
    // its restriction from the map instead of the word.
    static constexpr uint16 KCodeFromMap = 0x7000;
    static constexpr uint16 KCodeRestrictionMask = 0x000F; // 1 avoided, 2 dest. only, 4/8 closed
    static constexpr uint16 KCodeLeadingRun = 0x0010;      // restricted run that begins a leg
    static constexpr uint16 KCodeLaterRun = 0x0020;        // later restricted link

    // Allocated through the memory manager; 64 attachments a block.
    struct TAttachments : public deque<IRCLinkAttachment*>, public zpAlloc
    {
    };

    CRCLink() = default;
    // Copies every field, the link data word and the attribute bytes included; the copy starts
    // without attachments.
    CRCLink(const CRCLink& other);
    CRCLink& operator=(const CRCLink&) = delete;
    // ReleaseAttachments(false).
    ~CRCLink() override;

    bool IsValid() const override { return m_nLinkId != KNoLink; }
    int64 GetLinkId() const override { return m_nLinkId; }
    int32 GetTimeCost() const override { return m_nTimeCost; }
    uint32 GetLength() const override { return m_uiLength; }
    double GetSpeed() const override { return m_dSpeed; }
    uint8 GetDirection() const override { return m_ucDirection; }
    bool HasWaypointIndex() const override { return m_usWaypointIndex != KNoWaypoint; }
    uint16 GetWaypointIndex() const override { return m_usWaypointIndex; }
    const vector<Vec2<int32>>* GetCustomGeometry() const override { return nullptr; }
    const vector<int32>* GetCustomGeometryData() const override { return nullptr; }
    const vector<IEVChargingStation*>* GetChargingStations() const override { return nullptr; }

    // Appends an owned attachment at the back, creating the deque on first use. False (and the
    // attachment deleted) when memory runs out.
    bool AddAbstractGeometry(IRCLinkAttachment* attachment);
    bool HasAbstractGeometry() const { return m_pAttachments && !m_pAttachments->empty(); }
    // popLastOnly with at least two attachments: deletes the last one and keeps the deque.
    // Otherwise deletes every attachment and the deque.
    void ReleaseAttachments(bool popLastOnly);
    const TAttachments* GetAttachments() const { return m_pAttachments; }

    // Travel time as the path search fills it: time cost + length / speed, rounded half away
    // from zero (0 for a link without speed).
    static int32 ComputeTotalTime(int32 timeCost, uint32 length, double speed);

    // Read and written directly by the path search, the strategies and the builders.
    int64 m_nLinkId = KNoLink;
    int32 m_nTimeCost = 0;
    double m_dSpeed = 0.0;
    uint32 m_uiLength = 0;
    uint8 m_ucDirection = 0;
    uint8 m_bRestricted = 0;        // the link is closed to the route's vehicle
    uint16 m_usCode = KCodeFromMap; // restriction bits and run marks (see the constants)
    uint8 m_bInsideManoeuvre = 0;   // inside a manoeuvre an earlier attachment describes
    uint16 m_usWaypointIndex = KNoWaypoint;
    uint16 m_usLinkData = 0xFFFF;   // the path search's own value; carried, never interpreted
    uint8 m_ucSideRoads = 0;        // side roads passed up to the next kept manoeuvre (max 255)
    int32 m_nManoeuvreDistance = 0; // metres since the previous kept manoeuvre, this link incl.
    int32 m_nTotalTime = 0;         // seconds
    int32 m_nDelay = 0;             // traffic delay in ms; -1 when traffic closes the link

private:
    TAttachments* m_pAttachments = nullptr;
};

// A link with its own shape: a run of a followed track's points, or a range result's boundary.
class CRCLink_CustomGeometry : public CRCLink
{
public:
    CRCLink_CustomGeometry() = default;
    CRCLink_CustomGeometry(const CRCLink_CustomGeometry& other) = default;

    const vector<Vec2<int32>>* GetCustomGeometry() const override
    {
        return m_arrShape.empty() ? nullptr : &m_arrShape;
    }
    const vector<int32>* GetCustomGeometryData() const override
    {
        return m_arrValues.empty() ? nullptr : &m_arrValues;
    }

    vector<Vec2<int32>> m_arrShape; // integer WGS units
    vector<int32> m_arrValues;      // the track's per-point values; empty for range results
};

// The first link of an electric-vehicle route, carrying the charging stops planned along it.
class CRCLink_EVChargingStations : public CRCLink
{
public:
    CRCLink_EVChargingStations() = default;
    // A member-by-member copy of an ordinary link, without its attachments, and no stops.
    explicit CRCLink_EVChargingStations(const CRCLink& link) : CRCLink(link) {}
    CRCLink_EVChargingStations(const CRCLink_EVChargingStations&) = delete;
    // Deletes every stop, then as CRCLink.
    ~CRCLink_EVChargingStations() override;

    const vector<IEVChargingStation*>* GetChargingStations() const override
    {
        return m_arrStations.empty() ? nullptr : &m_arrStations;
    }

    vector<IEVChargingStation*> m_arrStations; // owned, in leg order
};

// A route's link list: owned links in travel order, 64 pointers a block; allocated through the
// memory manager when a route owns it.
struct TRCLinkDeque : public deque<CRCLink*>, public zpAlloc
{
};
static_assert(TRCLinkDeque::kPerBlock == 64, "the link deque grows by blocks of 64 links");

// A link of a route being left, as the preferences keep it: the packed link reference and the
// time given with it (seconds).
struct TPreviousRouteLink
{
    uint64 ullReference = 0;
    int32 nValue = 0;
};

// Link reference: the id's upper 32 bits, then its lower 32 bits shifted left by one with the
// direction in bit 0 (1 = against the shape order).
uint64 MakeLinkReference(int64 linkId, uint8 direction);
void DecodeLinkReference(uint64 reference, int64& linkId, uint8& direction);

// List operations of the strategies. None of them logs; the "false" answers leave both lists as
// they were.

// Deletes every link and empties the list.
void DeleteRCLinks(TRCLinkDeque& links);
// Moves every link of from to the back of to; from ends empty.
bool AppendRCLinks(TRCLinkDeque& to, TRCLinkDeque& from);
// Deletes every link after position index (nothing when index is the last position or beyond).
void CutRCLinksAfter(TRCLinkDeque& links, uint64 index);
// Puts link at position index and deletes the link it replaces. False (link deleted) when index
// is outside the list.
bool ReplaceRCLink(TRCLinkDeque& links, uint64 index, CRCLink* link);
// A header link of a route being left: id and direction decoded from the reference, the entry's
// value as its time cost. Length and speed come from the map's routing data (the caller's).
// Null when memory runs out.
CRCLink* CreateHeaderLink(const TPreviousRouteLink& entry);
// Puts the header links in front of the route's links, keeping their order; header ends empty.
// The new first link gets waypoint index 0 and the link that was first loses its waypoint index.
bool PrependHeaderLinks(TRCLinkDeque& links, TRCLinkDeque& header);

} // namespace zp
