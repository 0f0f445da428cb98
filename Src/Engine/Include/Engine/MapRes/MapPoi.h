#pragma once

// Map POIs: the POI record of a node tile, the readers of its description (names, encyclopedia
// reference, the label text of an address point) and the search of map POIs for proximity
// alarms. Landmarks made from map POIs belong to the store 0x18000000.
//
// The record's data stream is outside data: every read is bounded by the stream's size.
//
// The services the alarm search talks to (the alarm service, the POI data provider and the tile
// loader, navigation and the route's alarm checker) belong to later subsystems: they are the
// small interfaces below, implemented by their owners (fakes in the tests).
//
// Threads: the alarm search runs on the main thread in the alarm service's check; it holds a
// reference to each tile while it reads the tile's elements.

#include "Engine/Icon/ProtofileIcon.h"

#include "DBReader/MapDBReader.h"
#include "DBTools/MapScheme.h"

#include "Platform/Alloc/BlockAlloc.h"

#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace tevImpl {

constexpr zp::uint32 KMapPoiStore = 0x18000000u;

struct TPoiRecord
{
    zp::uint16 header = 0; // bits 12-15 name count; bit 0: 16-bit address reference
    zp::uint16 kind = 0;
    zp::uint16 category = 0;
    zp::uint16 chain = 0;
    const zp::uint8* data = nullptr; // the data stream
    zp::uint32 dataSize = 0;
    zp::int32 longitude = 0; // 1/3,200,000 degree
    zp::int32 latitude = 0;
    zp::uint32 tileId = 0;
};

// Strings of the map: null when there is no text (an empty text is a text). Selectors: 0 the
// reader's current language; 2, 3, 4 the map's first, second and third name language.
class IPoiStrings
{
public:
    virtual ~IPoiStrings() = default;
    virtual const zp::wchar16* ReadString(zp::uint32 offset, zp::uint32 tileId,
                                          zp::int32 selector) = 0;
};

// The readers of a POI's description.
struct TPoiNames
{
    zp::StringW name, nativeName, englishName, contact;
};
// Names with the selectors of the landmark filling: the first name in the current language, the
// native one (selector 2) and the English one (3, then 4 only when 3 has no text at all); the
// second name is the contact text unless it begins with '['; the third follows it after "\r".
bool ReadPoiNames(const TPoiRecord& record, IPoiStrings& strings, TPoiNames& out);
// Appends "tv_wiki_info = <text>" for a POI with an encyclopedia reference: true when there is
// none or its text was appended.
bool AddWikiInfo(const TPoiRecord& record, IPoiStrings* strings, zp::vector<zp::StringW>& texts);

// The records of an info-tool read on an arena: Allocate serves 8-byte aligned pieces, and
// destroying the allocator gives every block back at once. Lives on the reading thread's stack.
class _TDbAllocator : public DBReader::IAllocator
{
public:
    void* Allocate(zp::uint64 bytes) override
    {
        return bytes > 0xFFFFFFF0u ? nullptr : m_arena.Alloc(zp::uint32(bytes));
    }

private:
    zp::BlockAllocMgr::PAllocator m_arena;
};

// The map data an area POI's outline is read from.
class IPoiMapData
{
public:
    virtual ~IPoiMapData() = default;
    // size bytes at offset of the tile's node data: the count read (> 0), 0 nothing, -1 error.
    virtual zp::int32 ReadMapData(zp::uint32 tileId, zp::uint32 offset, void* buffer,
                                  zp::uint32 size) = 0;
    virtual zp::uint32 GetMapVersion() = 0;
    // The record size of area reads (the first read takes 47 bytes more).
    virtual zp::uint32 GetRecordSize() = 0;
    virtual const DBReader::CMapBaseValues* GetBaseValues() = 0;
};

// IPoiMapData over a map reader, reading with the caller's customization.
class CReaderPoiMapData : public IPoiMapData
{
public:
    CReaderPoiMapData(DBReader::CDBReader& reader, const DBReader::TReaderCustomization& custom)
        : m_reader(reader), m_custom(custom)
    {
    }
    zp::int32 ReadMapData(zp::uint32 tileId, zp::uint32 offset, void* buffer,
                          zp::uint32 size) override;
    zp::uint32 GetMapVersion() override { return m_reader.GetMapVersion(); }
    zp::uint32 GetRecordSize() override;
    const DBReader::CMapBaseValues* GetBaseValues() override { return m_reader.GetBaseValues(); }

private:
    DBReader::CDBReader& m_reader;
    DBReader::TReaderCustomization m_custom;
};

// For a POI that stands for an area, appends the outline's description texts ("tv_n_contours",
// "tv_map_version", "tv_obj_type", "tv_display_box", "tv_contour_IDs"). True when the POI has
// no area or the area has no contours (nothing appended) and when the texts were appended;
// false, with nothing appended, when the record or the area cannot be read.
bool AddContourInfo(const TPoiRecord& record, IPoiMapData* data, zp::vector<zp::StringW>& texts);
// The label of an address point ("<12> Main Street (Old Road)"); fields 5, 6 and 7 of the
// address are handed to setField (street, house number, the third name without parentheses).
using TAddressFieldSetter = void (*)(void* address, zp::int32 field, const zp::wchar16* text);
bool BuildAddressPointName(const TPoiRecord& record, IPoiStrings& strings, zp::StringW& name,
                           TAddressFieldSetter setField, void* address);

// The icon of a map object for the info tool: a settlement's (kind 0 to 7) icon of the scheme, a
// POI's chain icon, else its category icon; an empty icon when the scheme has none of these.
icon::CProtofileIcon GetMapObjectIcon(const TPoiRecord& record,
                                      const mapcustomization::CScheme* scheme);

// --- POI alarms ---

struct TPoiTile
{
    zp::uint64 cacheKey = 0;
    zp::vector<TPoiRecord> elements; // empty: not loaded yet
};
using PPoiTile = zp::shared_ptr<TPoiTile>;

class IAlarmLandmark
{
public:
    virtual ~IAlarmLandmark() = default;
    virtual void SetStoreId(zp::uint32 store) = 0;
    virtual void SetCategory(zp::uint32 category) = 0;
    // Fills the landmark from the POI record; false when that fails.
    virtual bool FillFromPoi(const TPoiRecord& record) = 0;
};

class IPoiAlarmService
{
public:
    virtual ~IPoiAlarmService() = default;
    virtual double GetMaxAlarmDistance() = 0; // metres
    virtual bool HasMonitoredCategoryOfStore(zp::uint32 store) = 0;
    virtual bool IsMonitored(zp::uint32 store, zp::uint32 category) = 0;
    // The search rectangle: minimum inclusive, maximum exclusive on both axes.
    virtual void GetSearchRect(zp::int32& minLon, zp::int32& minLat, zp::int32& maxLon,
                               zp::int32& maxLat) = 0;
    virtual zp::uint32 GetStraightDistance(zp::int32 lon, zp::int32 lat) = 0;
    // A new alarm entry (owned by the service) or null.
    virtual IAlarmLandmark* NewAlarmEntry(zp::uint32 distance, zp::uint32 store) = 0;
    virtual zp::deque<PPoiTile>& GetTiles() = 0;
};

class IPoiDataProvider
{
public:
    virtual ~IPoiDataProvider() = default;
    // Appends the provider's tiles for a level-12 tile id.
    virtual void FetchTiles(zp::uint32 tileId, zp::vector<PPoiTile>& out) = 0;
    // Queues the tiles of these cache keys for loading (no completion work).
    virtual void LoadTiles(const zp::vector<zp::uint64>& cacheKeys) = 0;
};

class INavigationState
{
public:
    virtual ~INavigationState() = default;
    virtual bool IsNavigatingRoute() = 0;
    // The route alarm checker's distance of a position along the route.
    virtual zp::uint32 GetRouteAlarmDistance(zp::int32 lon, zp::int32 lat) = 0;
    // Whether the position lies ahead along the current heading.
    virtual bool IsAhead(zp::int32 lon, zp::int32 lat) = 0;
};

// The level-12 tile ids covering the rectangle.
using TTileEnumerator = void (*)(void* context, zp::int32 minLon, zp::int32 minLat,
                                 zp::int32 maxLon, zp::int32 maxLat, zp::vector<zp::uint32>& out);

// False only without a POI data provider.
bool SearchPOIAlarms(IPoiAlarmService& alarms, IPoiDataProvider* provider,
                     INavigationState* navigation, TTileEnumerator enumerate, void* context);

// The enumerator over a map reader (context: a DBReader::CDBReader): the level-12 tile ids of
// CDBReader::EnumTilesInRect, the enumeration never stopped early.
void EnumReaderTilesInRect(void* reader, zp::int32 minLon, zp::int32 minLat, zp::int32 maxLon,
                           zp::int32 maxLat, zp::vector<zp::uint32>& out);

// The alarm search over the tiles of the process-wide map reader (CDBReader::GetInstance); no
// tile is enumerated while there is none. Main thread.
bool SearchPOIAlarms(IPoiAlarmService& alarms, IPoiDataProvider* provider,
                     INavigationState* navigation);

} // namespace tevImpl
