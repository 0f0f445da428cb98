#pragma once

// The info tool's helpers for points of the world map and map labels: filling a landmark from
// the world map (texts, address from its administrative areas, info-text lines, category or type
// description and icon), the online node-details fallbacks, the offline label look-up, and the
// map cache's tile fetch for the route object, alarm search and traffic overlay.
//
// The world map is the process-wide map database reader (DBReader::CDBReader::GetInstance);
// its POI category tables and translated texts are read through the reader's ILanguageUtils
// side (the world map database is both). Without a reader every helper answers false and sends
// nothing. The landmark, the offline location engine and the landmark store manager are the
// seams of their owners (LandmarkFill.h, LocationEngine.h); the map tile cache is the data
// provider controller's (DataProvider/DataProviderController.h).
//
// Threads: the caller's (the info tool's main thread); online requests complete on the pool's
// thread and post their bundle's procedures to the main thread.

#include "Engine/Landmarks/LandmarkFill.h"
#include "Engine/Sdk/Online/PointQueryRequests.h"

#include "DBReader/MapDBReader.h"

#include "Platform/STL/stl_vector.h"
#include "Platform/Utils/LanguageCode.h"

#include <cstdint>

namespace tevImpl {

// What an online helper sends with: the SDK's request context (registry, pool, transfer
// statistics of service group 0) and the two languages of the request.
struct TWorldMapOnline
{
    http::TSendContext m_Send;
    zp::TLanguageCode m_First;  // the current user-interface language
    zp::TLanguageCode m_Second; // the SDK settings' (map) language
};
// The started SDK's: the current language and, as second, the world map's map language.
TWorldMapOnline GetWorldMapOnline();

// A point-of-interest record of the world map. m_Data is the record's packed data: first the
// area index (16 bits little-endian when bit 0 of the header is set, else signed 32 bits;
// negative: no area), then unsigned varints, the first of them the name's string offset in
// m_StringTile. All reads are bounded by m_DataSize.
struct WorldMapPoiRecord
{
    uint16_t m_Header = 0; // bits 12-15 detail kind (above 3 counts as 3); bit 0 area index width
    uint8_t m_Key = 0;
    uint16_t m_CategoryIndex = 0;
    uint16_t m_SubCategoryIndex = 0; // 0: none
    uint16_t m_CategoryId = 0;
    uint8_t m_Complete = 0; // set when the record holds its texts and details
    uint8_t m_Type = 0;     // above 7: category icons and texts
    const uint8_t* m_Data = nullptr;
    uint32_t m_DataSize = 0;
    int32_t m_Longitude = 0; // integer WGS
    int32_t m_Latitude = 0;
    uint32_t m_AreaKey = 0;
    uint32_t m_StringTile = 0;

    uint32_t GetDetailKind() const;
    // False when the packed data is too short; out < 0 means no area.
    bool GetAreaIndex(int32_t& out) const;

    // A complete record through FillLandmark; an incomplete one through a copy completed by the
    // world map's details read (SetWorldMapDetailsRead). False without a world map or when the
    // read failed.
    bool FillLandmarkFromMap(ILandmarkFill& landmark) const;
    bool FillLandmark(ILandmarkFill& landmark) const;
    // Incomplete records only: the node-details request by the record's keys. The request's
    // result; false for complete records, without a world map or when it could not be sent.
    bool RequestOnlineDetails(const TWorldMapOnline& online, const void* owner,
                              const zp::shared_ptr<IPoiDetailsTarget>& target,
                              const http::TRequestCallbacks& callbacks) const;
    // Icon, position, name and area of a point the map carries data type 4 for; false when it
    // carries none (or without a world map).
    bool FillSimpleLandmark(ILandmarkFill& landmark) const;
};

// The world map's read of an incomplete record's details into out (data from allocator, which
// lives until the filling is done); false, or a non-empty error text, on failure. Registered by
// the world map's owner; null: incomplete records are filled online only.
using TWorldMapDetailsRead = bool (*)(DBReader::CDBReader& reader, const WorldMapPoiRecord& in,
                                      WorldMapPoiRecord& out, DBReader::IAllocator& allocator,
                                      zp::StringW& error);
void SetWorldMapDetailsRead(TWorldMapDetailsRead read);

// The address of an administrative area of the world map: country (13), country code (14),
// state (11), county (10), city (9), settlement (8), stopping at the first level not found
// (false; fields set before stay). Texts are trimmed and stored only when not empty. native:
// the names in the map's first name language instead of the current one.
bool FillWorldMapAddress(CAddressInfo& address, int32_t areaIndex, uint32_t areaKey, bool native);

// The first result of the offline location engine's label search (kind 9) on the world map;
// false for an empty text, without a world map or engine, on an engine error or without results.
bool FindLabelLandmarkOffline(const char16_t* text, int32_t longitude, int32_t latitude,
                              bool detail, IPoiDetailsTarget& landmark);
// The node-details request of a label; false for an empty text, without a world map or when it
// could not be sent.
bool RequestLabelDetailsOnline(const TWorldMapOnline& online, const char16_t* text,
                               int32_t longitude, int32_t latitude, bool detail, const void* owner,
                               const zp::shared_ptr<IPoiDetailsTarget>& target,
                               const http::TRequestCallbacks& callbacks);

// Hands the tile ids to the map tile cache's grab; its finish (status 2) completes callbacks
// with the cache's result code, other statuses are ignored. False (nothing fetched, callbacks
// never called) without a data provider controller or map cache, or when the grab refuses.
bool RequestMapTiles(const zp::vector<uint64_t>& tileIds, const http::TRequestCallbacks& callbacks);

} // namespace tevImpl
