#pragma once

// Link draw records: the links of a tile's detailed link section (tile section 6) and of its
// upper link section (tile section 2, the generalised copies for coarser zoom levels), handed
// to a consumer one by one (CDBReader::LoadTileDetailedLinks, CDBReader::LoadTileUpperLinks).
// Every point array comes from the record allocator of the caller's TReaderCustomization,
// zero-filled: the consumer owns all that is decoded.
//
// Coordinates are integer WGS units (1/3,200,000 degree), x the longitude.

#include "Platform/Math/WgsTypes.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint8;

struct TTileHeader;
struct TReaderCustomization;

struct TDrawLink
{
    enum : uint32 {
        KOneWayFromTo = 0x1,
        KOneWayToFrom = 0x2,
        KTunnel = 0x4,
        KTollway = 0x8,
        KInverted = 0x30, // both bits: a master's chain is stored against the link direction
        KNameFlag = 0x40,
        KMaster = 0x80, // detailed: a master record; upper: a link of the top level
        KBridge = 0x100,
        KInConstruction = 0x200,
        KServiceRoad = 0x400,
    };
    uint32 m_uiFlags = 0;
    uint32 m_uiOffset = 0; // record offset in the section (from the first record)
    uint32 m_uiTileId = 0;
    uint32 m_uiNameOffset = 0xFFFFFFFF;
    // Detailed masters: the own points inside the chain array (the chain's other points lie
    // around them); slaves and upper links: their own array.
    zp::WgsPoint* m_pPoints = nullptr;
    int32 m_rcBounds[4] = {0, 0, 0, 0}; // x0, y0, x1, y1 of the points
    uint32 m_uiAdminRef = 0xFFFFFFFF;   // G | 1
    // The address block: bit position in the record plus 8 x the section's record start; the
    // block lies at byte m_uiAddressPos / 8 + m_uiOffset of the section, bit m_uiAddressPos & 7.
    uint32 m_uiAddressPos = 0xFFFFFFFF;
    uint16 m_uiNumPoints = 0;
    uint16 m_uiChainPoints = 0; // a master's whole chain; a top-level upper link's point count
    uint8 m_nbRelatedLinks = 0;
    uint8 m_nbCountry = 0xFF; // detailed: country number of the admin area; upper: ext. value
    uint8 m_nbDrawType = 0;
    uint8 m_nbSlaves = 0; // slave records that took points from this master
};

// The consumer of a load. No virtual destructor: the reader never deletes it. Called on the
// loading thread only.
class ILinksProvider
{
public:
    // Room for count records; false stops the load (the tile stays).
    virtual bool Reserve(uint32 count) = 0;
    // Lookups of the consumer; the loaders do not call them.
    virtual TDrawLink* GetLink(uint32 index) = 0;
    virtual TDrawLink* GetStartLink(uint32 group) = 0;
    // A fresh record; after Reserve (n) the next n calls return one.
    virtual TDrawLink* NewLink() = 0;
    // A group word of the detailed section (index restarts at 0 where the word says so); the
    // upper links of the top level come as group 0.
    virtual void AddLinkGroup(uint32 index, uint32 count) = 0;
    virtual void BeginTile(const TTileHeader& header, const uint8* section,
                           const TReaderCustomization& customization) = 0;
    // The record is complete.
    virtual void LinkDone(TDrawLink* link) { (void)link; }

protected:
    ~ILinksProvider() = default;
};

class CLinkRouteParser;
struct TLinkRoutingData;
struct TLinkAllData;

// What CDBReader::ReadDetailedLink carries from record to record of one detailed section, and
// the scratch holders it decodes the parts it does not keep into.
struct TDetailedLinkState
{
    uint32 m_ParentTileId = 0;        // the tile whose admin data name the countries
    uint8 m_PrevCountry = 0xFF;       // country of the last admin value looked up
    uint32 m_LastAdmin = 0xFFFFFFFF;  // the last admin value looked up
    TDrawLink* m_pMaster = nullptr;   // the last master record, for the slaves after it
    zp::WgsPoint* m_pChain = nullptr; // its chain array (stored order; reversed if inverted)
    const CLinkRouteParser* m_pParser = nullptr;
    TLinkRoutingData* m_pRoute = nullptr; // scratch: the route part
    TLinkAllData* m_pRoad = nullptr;      // scratch: the road part's lists
};

} // namespace DBReader
