#pragma once

// TRutInfo: the routing record of one link as the path search and its evaluators read it. It is
// the map reader's own record (DBReader::TLinkRoutingData), filled in one step by
// CDBTools::ReadLinkRouteData; the accessors below give the routing names of its fields, so no
// link is decoded or copied twice. CRutInfoReader owns the elevation buffer that a read needs.
//
// Beside it the collaborators that the evaluators call (ICostListener, IUserRoadblocks,
// ITrafficHelper), the start/destination link entry, the track entry of an over-track search
// and the settled link of the search tree that the CDM sequence tests walk.
//
// Coordinates are integer WGS (degrees x 3,200,000); a packed point holds the longitude in its
// low and the latitude in its high 32 bits.

#include "Routing/Module/RoutePreferences.h"

#include "DBReader/LinkData.h"
#include "DBReader/Storage/Header/MapBaseValues.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"

namespace DBTools {
class CDBTools;
}

namespace zp {

// The cost that makes a link impassable; every cost above it saturates to it.
constexpr uint32 kImpassableCost = 0x7FFFFF;
// The flags that no link carries (no-through and destination-only masks of the walking and
// cycling modes).
constexpr uint32 kLRF_NONE_OF_LINKS = 0x40000000u;
// With either bit an emergency vehicle may use a link closed to its mode.
constexpr uint32 kLRF_EMERGENCY_ACCESS = 0x30000000u;
// The bicycle is pushed at the reduced walking speed on such a link.
constexpr uint32 kLRF_BIKE_WALK = 0x80000000u;

using TCdmRecord = DBReader::TLinkCdm;

// CDM record flags (TLinkCdm::wKind).
enum : uint32 {
    kCDM_DESTINATION_ONLY = 0x1,
    kCDM_VEHICLE_MASK = 0xE,
    kCDM_FORWARD = 0x10,
    kCDM_BACKWARD = 0x20,
    kCDM_SEQUENCE = 0x40,
    kCDM_ON_REQUEST = 0x80,
    kCDM_CONDITIONAL = 0x100,
    kCDM_DIMENSION = 0x200,
    kCDM_ONE_WAY = 0x400,
    kCDM_PROHIBITION = 0x800,
};

struct TRutInfo : public DBReader::TLinkRoutingData
{
    // The map link index within its tile; 0x7FFFFFFF marks a record that cannot be used.
    uint32 GetLinkIndex() const { return dwLinkOffset; }
    uint32 GetTileId() const { return dwLinkTileId; }
    // The exact first and last node of the link (its chain's first and last own point).
    const WgsPoint& GetNodeA() const { return aEndNodes[0]; }
    const WgsPoint& GetNodeB() const { return aEndNodes[1]; }
    uint64 GetPackedNode(bool second) const
    {
        const WgsPoint& p = aEndNodes[second ? 1 : 0];
        return static_cast<uint64>(static_cast<uint32>(p.x)) |
               static_cast<uint64>(static_cast<uint32>(p.y)) << 32;
    }
    // The index by which the search addressed the link (an aggregated link's own index).
    uint32 GetAddressedIndex() const { return dwOffset; }
    uint32 GetLength() const { return dwLength; } // metres
    uint32 GetFlags() const { return dwRouteFlags; }
    uint8 GetRoadClass() const { return nbRouteClass; }
    // km/h from the first node to the second (forward) or back.
    uint8 GetSpeed(bool forward) const { return forward ? nbSpeedFwd : nbSpeedBwd; }
    uint8 GetDrawType() const { return nbDrawType; } // 0-29, 255 for an aggregated link
    // Index into the mode's speed and rolling-resistance tables; -1 when the map gives none.
    int32 GetSpeedClass() const { return nbSurface == DBReader::kNoSpeed ? -1 : nbSurface; }
    // Elevation samples in metres, first node first, one every elevation-spacing metres.
    const float* GetElevations() const { return pElevation; }
    uint16 GetElevationCount() const { return pElevation ? unElvSampleCount : 0; }
    uint32 GetCdmCount() const { return wCdmCount > 0 ? static_cast<uint32>(wCdmCount) : 0; }
    const TCdmRecord& GetCdm(uint32 i) const { return aCdms[i]; }
    bool IsUsable() const { return dwLinkOffset != 0x7FFFFFFFu; }
    // The road class of connection k (start group first): true when the record carries it
    // (the connections' extra bits); otherwise the caller reads the connected link's record.
    bool GetConnectionRoadClass(uint32 k, uint8& out) const
    {
        if (!nbConnExtra || k >= DBReader::kLinkMaxConnections)
            return false;
        out = aConnections[k].nbExtra;
        return true;
    }
};

// Reads link records into one TRutInfo with an elevation buffer of its own (sized for the map's
// largest link at the first read). Used by one thread at a time.
class CRutInfoReader : public zpAlloc
{
public:
    CRutInfoReader() = default;
    CRutInfoReader(const CRutInfoReader&) = delete;
    CRutInfoReader& operator=(const CRutInfoReader&) = delete;

    // key: tile id in the high half, link index in the low 31 bits. False when the record
    // cannot be read (the record is then undefined).
    bool Read(DBTools::CDBTools& tools, uint64 key);
    const TRutInfo& Get() const { return m_info; }
    TRutInfo& Get() { return m_info; }

private:
    TRutInfo m_info;
    vector<float> m_elevations;
};

// Given by the search with every GetLinkCost. IsFirstBlocked: true while the current label has
// not yet paid for a closed link; OnBlockedLink: the link being priced is closed.
class ICostListener
{
public:
    virtual ~ICostListener() = default;
    virtual bool IsFirstBlocked() = 0;
    virtual void OnBlockedLink() = 0;
};

// The user's roadblocks (the route's traffic session). Called on the search thread.
class IUserRoadblocks
{
public:
    virtual ~IUserRoadblocks() = default;
    // transportMode: 0 car, 1 lorry, 2 pedestrian, 3 bicycle.
    virtual bool IsLinkBlocked(uint32 addressedIndex, uint32 tileId, bool forward,
                               int32 transportMode) = 0;
    // Seconds or metres, chosen by first (whether the path pays for its first closed link).
    virtual uint32 GetBlockedLinkPenalty(bool distance, bool first) = 0;
};

// Live traffic (the route's traffic session). Called on the search thread.
class ITrafficHelper
{
public:
    virtual ~ITrafficHelper() = default;
    // Whole km/h, 0 when the link is closed, -1 when nothing is known. mapSpeed (may be null)
    // carries the map speed in and may be changed; node: a packed point or a pass-through value.
    virtual int32 GetTrafficSpeed(uint32 linkIndex, uint32 tileId, bool forward,
                                  uint32 roadClass, uint32* mapSpeed, uint64 node) = 0;
    // Seconds of delay passing from a link at fromPercent of its map speed onto one at toPercent.
    virtual uint32 GetCongestionDelay(uint32 fromPercent, uint32 toPercent, uint32 roadClass) = 0;
};

// One link of the search's start or destination set.
struct TWaypointLink
{
    uint32 uiLinkIndex = 0;
    uint32 uiTileId = 0;
    uint8 ucExtraTime = 0; // whole seconds
};

// A link reference of the search: tile id, then the link index with the travel direction in
// bit 31.
struct TLinkRef
{
    uint32 uiTileId = 0;
    uint32 uiLinkIndex = 0;
};

// The track of an over-track search: entries sorted ascending by key = (tile id << 32) |
// (link index x 2) | direction (1 = first node to second); weights at least 1.
using TTrackLink = TRouteFavLink;
using TTrackLinks = vector<TTrackLink>;

// A settled link of the search tree. uiLabel: bits 0-23 cost, bit 24 pLink is the extension
// record, bit 25 pLink is the forward predecessor, bit 26 pLink is the backward successor,
// bits 27-31 the search's own flags.
struct TSettledLink;
struct TSettledLinkExt
{
    TSettledLink* pForward = nullptr;  // forward predecessor
    TSettledLink* pBackward = nullptr; // backward successor
    uint32 uiForwardCost = 0;
    uint32 uiBackwardCost = 0;
    uint32 uiOwnCost = 0;
    uint32 uiSequence = 0; // 0 none
};
struct TSettledLink
{
    static constexpr uint32 kCostMask = 0xFFFFFF;
    static constexpr uint32 kExtension = 1u << 24;
    static constexpr uint32 kForwardInline = 1u << 25;
    static constexpr uint32 kBackwardInline = 1u << 26;

    uint32 uiTileId = 0;
    uint32 uiLinkIndex = 0; // bit 31: travel direction
    void* pLink = nullptr;
    uint32 uiLabel = 0;

    const TSettledLinkExt* GetExtension() const
    {
        return (uiLabel & kExtension) ? static_cast<const TSettledLinkExt*>(pLink) : nullptr;
    }
    // The neighbour along the search tree of one direction: the forward predecessor (forward)
    // or the backward successor; null when there is none.
    const TSettledLink* GetParent(bool forward) const
    {
        if (uiLabel & (forward ? kForwardInline : kBackwardInline))
            return static_cast<const TSettledLink*>(pLink);
        const TSettledLinkExt* ext = GetExtension();
        return ext ? (forward ? ext->pForward : ext->pBackward) : nullptr;
    }
};

// Cost helpers shared by the evaluators. All results are at most kImpassableCost.
namespace RoutingCost {
inline uint32 Saturate(uint64 v)
{
    return v > kImpassableCost ? kImpassableCost : static_cast<uint32>(v);
}
// A penalty or time in seconds as a cost in 1/16 s.
inline uint32 Seconds16(uint32 seconds) { return Saturate(static_cast<uint64>(seconds) * 16u); }
// round(value) saturated; NaN, negative and infinite values handled.
inline uint32 Round(double value)
{
    if (!(value >= 0.0)) // NaN and negatives
        return 0;
    if (value >= static_cast<double>(kImpassableCost))
        return kImpassableCost;
    return static_cast<uint32>(value + 0.5); // below 2^23: exact, half away from zero
}
// round(length x 16 x 3.6 / speed), double precision; speed 0 or below is impassable.
inline uint32 TimeCost(uint32 lengthMetres, double speedKmh)
{
    if (!(speedKmh > 0.0))
        return kImpassableCost;
    return Round(static_cast<double>(lengthMetres) * (16.0 * 3.6) / speedKmh);
}
// The same in single precision (bicycle and pedestrian).
inline uint32 TimeCostF(uint32 lengthMetres, float speedKmh)
{
    if (!(speedKmh > 0.0f))
        return kImpassableCost;
    const float cost = static_cast<float>(lengthMetres) * 16.0f * 3.6f / speedKmh;
    return Round(static_cast<double>(cost));
}
} // namespace RoutingCost

} // namespace zp
