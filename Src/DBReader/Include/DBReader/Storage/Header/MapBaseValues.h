#pragma once

// CMapBaseValues: the map-wide parameter block of an offline map database, filled from three
// world-map header sections (map base values "MBV", base value pairs, sign colour patterns).
// Built by the reader while it opens the map and only read afterwards: any thread may read it
// while no Create or Close of the reader runs.

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

namespace zp {
class Stream;
}

namespace DBReader {

using zp::int32;
using zp::int64;
using zp::uint16;
using zp::uint32;
using zp::uint64;
using zp::uint8;

constexpr uint32 kMapDataTypeCount = 15; // data types 0 to 14 of the type records
constexpr uint32 kMapLevelCount = 13;    // tile levels 0 to 12 of a map

// Link route flags (link route record); 0 is the both-directions value of the direction field.
enum : uint32 {
    kLRF_DIRECTION_BOTH = 0,
    kLRF_DIRECTION_FROM_TO = 0x1,
    kLRF_DIRECTION_TO_FROM = 0x2,
    kLRF_HAS_CDMS = 0x4,
    kLRF_PEDESTRIAN_NO = 0x8,
    kLRF_PEDESTRIAN_RECOMMENDED = 0x10,
    kLRF_BICYCLE_NO = 0x20,
    kLRF_BICYCLE_RECOMMENDED = 0x40,
    kLRF_TRUCKS_NO = 0x80,
    kLRF_TRUCKS_DESTINATION = 0x100,
    kLRF_AUTOMOBILES_NO = 0x200,
    kLRF_AUTOMOBILES_DESTINATION = 0x400,
    kLRF_UNIFIED_CONNECT = 0x800,
    kLRF_TOLLWAY = 0x1000,
    kLRF_FERRY = 0x2000,
    kLRF_MOTORWAY = 0x4000,
    kLRF_SERVICE_ROAD = 0x10000,
    kLRF_IN_CONSTRUCTION = 0x20000,
    kLRF_FOOTWAY_CROSSING = 0x80000,
    kLRF_CYCLEWAY_CROSSING = 0x100000,
    kLRF_NO_THROUGH_TRAFFIC_ESCAPE_REF = 0x200000,
    kLRF_NO_THROUGH_TRAFFIC_ESCAPE_NREF = 0x400000,
    kLRF_CARPOOL = 0x800000,
    kLRF_UNPAVED = 0x1000000,
};

// Link draw flags (link draw record).
enum : uint32 {
    kLDF_ROUNDABOUT = 0x1,
    kLDF_RAMP = 0x2,
    kLDF_MULTILANE = 0x4,
    kLDF_MANOEUVRE = 0x8,
    kLDF_INTERSECTION = 0x10,
    kLDF_MULTIPLY = 0x20,
    kLDF_SIDEWALK_LEFT = 0x40,
    kLDF_SIDEWALK_RIGHT = 0x80,
    kLDF_CYCLEWAY_LEFT = 0x100,
    kLDF_CYCLEWAY_RIGHT = 0x200,
    kLDF_CYCLEWAY_OPPOSITE = 0x400,
    kLDF_ONEWAY_FROM_TO = 0x800,
    kLDF_ONEWAY_TO_FROM = 0x1000,
    kLDF_TOLLWAY = 0x2000,
    kLDF_TUNNEL = 0x4000,
    kLDF_NO_INTERMEDIATE_COUNT = 0x8000,
    kLDF_SERVICE_ROAD = 0x10000,
    kLDF_IN_CONSTRUCTION = 0x20000,
    kLDF_BRIDGE = 0x40000,
    kLDF_FOOTWAY_CROSSING = 0x80000,
    kLDF_CYCLEWAY_CROSSING = 0x100000,
};

// Features 1..12 by format (0..14) and the lowest version and revision that have them (each
// compared on its own). False for a format above 14 or a feature outside 1..12.
bool IsFeatureSupported(uint32 feature, uint32 mapVersion, uint32 format);

// Varints of the map files: 7-bit groups, least significant first, bit 7 = more follows. False
// when the stream ends before the last group or the value does not fit the type.
bool ReadVarint(zp::Stream& s, uint16& out);
bool ReadVarint(zp::Stream& s, uint32& out);
bool ReadVarint(zp::Stream& s, uint64& out);

// One block of the version fields (the first and, from feature 10 on, a second one).
struct TMapVersionBlock
{
    uint32 m_Version = 0x0000FFFF; // revision << 16 | version
    uint16 m_Format = 0;
    uint16 m_Word = 0;
    uint8 m_Byte = 0;
};

struct TDataTypeInfo
{
    uint64 StorageArg0 = 0xFFFFFFFFFFFFFFFFull;
    uint64 StorageArg1 = 0;
    uint16 LevelMask = 0; // bit L: level L carries the type
    uint8 TopLevel = 0;   // finest level <= m_MaxLevel whose bit is set
};

// Three colours red, green, blue; numbered from 1 by consumers.
struct TSignColorPattern
{
    uint8 m_Rgb[9] = {};
    uint32 GetColor(uint32 k) const
    {
        return 0xFF000000u | uint32(m_Rgb[3 * k]) << 16 | uint32(m_Rgb[3 * k + 1]) << 8 |
               m_Rgb[3 * k + 2];
    }
};

class CMapBaseValues : public zp::zpAlloc
{
public:
    CMapBaseValues();

    // Every member to its reset value; runs the flag self-check once per process.
    void Reset();
    // The map base values section. False on a short read or a level count the tables cannot
    // hold (m_MaxLevel above 12); the members read so far keep their values.
    bool Read(zp::Stream& s);
    bool ReadPairs(zp::Stream& s);
    bool ReadSignPatterns(zp::Stream& s);

    bool SupportsFeature(uint32 feature) const
    {
        return IsFeatureSupported(feature, m_MapVersion, m_Format);
    }
    uint32 GetMapVersion() const { return m_MapVersion; }

    uint16 GetAreaTypeId(uint32 index) const;
    uint16 GetLinkTypeId(uint32 index) const;
    uint16 GetPoiCategoryId(uint32 index) const;
    uint32 GetAreaTypeCount() const { return static_cast<uint32>(m_AreasInMap.size()); }
    uint32 GetLinkTypeCount() const { return static_cast<uint32>(m_LinksInMap.size()); }
    uint32 GetPoiCategoryCount() const { return static_cast<uint32>(m_PoisInMap.size()); }

    // The tile that stores dataType (0..14; -1 the combined map) for tileId, or tileId.
    uint32 GetDataTileId(uint32 tileId, int32 dataType) const;
    // The level map entry for level (-1: none). dataType 0..14, 15 the combined map.
    int32 GetLevelMapEntry(int32 dataType, uint32 level) const;

    // --- members (read directly by the record decoders) ---
    uint32 m_LevelTileSizes[qttools::kLevelCount];
    double m_MetresPerUnit;
    uint32 m_MapVersion;
    uint16 m_Format;
    uint16 m_HeaderWord;
    uint8 m_HeaderByte;
    TMapVersionBlock m_DataVersion;
    TDataTypeInfo m_DataTypes[kMapDataTypeCount];
    uint16 m_RouteFlagDefaults[9][3];
    uint32 m_UFDataLimit;
    uint32 LINK_MAX_SHAPE_POINTS;
    uint16 m_LinkDrawRecordSize;
    uint16 m_LinkRouteRecordSize;
    uint16 m_UFRouteRecordSize;
    uint8 m_SpeedSlotCount;
    uint16 m_MainEntrySize;
    uint32 m_SearchRecordSize;
    int32 m_CoverageRect[4]; // x1, y1, x2, y2
    uint8 m_MaxLevel;
    uint8 m_MinDataLevel;
    uint16 m_Level0Columns;
    uint16 m_FinestTileWidth;
    uint32 m_LevelValues[kMapLevelCount];
    uint8 m_ElevationScale;
    uint16 m_ProfileStep;
    uint16 m_ProfileWord;
    uint8 m_UFLevelShift;
    uint8 m_UFTableIndex;
    uint16 MAP_MAX_EXTRA_INFO_BUFF;
    zp::vector<uint16> m_AreasInMap;
    zp::vector<uint16> m_LinksInMap;
    zp::vector<uint16> m_PoisInMap;
    uint8 m_AreaTypeCount;
    uint8 m_LinkTypeCount;
    uint16 m_PoiCategoryCount;
    zp::deque<TSignColorPattern> m_SignPatterns;
    uint32 m_Feature4Values[2];
    uint64 m_Feature4Size;
    uint64 m_Pairs[6]; // keys 0, 1, 2, 3, 4, 12
    uint8 m_BuildingScale;
    const char* m_NameFormatA; // ":a%03d"
    const char* m_NameFormatB; // ":b%03d"

    // Values the format carries whose meaning lies with consumers outside the reader.
    struct TStored
    {
        uint32 m_Type0Value = 0;
        uint32 m_Type1Values[3] = {};
        uint8 m_Type2Byte = 0;   // bits 0-7 of the type 2 value
        uint32 m_Type2Upper = 0; // upper 24 bits of the type 2 value
        uint32 m_Type3Value0 = 0;
        uint8 m_Type3Byte = 15;
        uint16 m_Type3Word = 0;
        uint8 m_Type4Byte = 0;
        uint32 m_Type4Upper = 0;
        uint32 m_Type4Value1 = 0;
        uint8 m_Type5Byte = 0;
        uint32 m_Type5Upper = 0;
        uint32 m_Type6Values[3] = {};
        uint8 m_Type11Byte = 0;
        uint32 m_Type11Upper = 0;
        uint16 m_Word5 = 0; // step 5: high byte then low byte
        uint32 m_Values8[8] = {};
        uint16 m_DrawSecond = 0;
        uint32 m_ShapeSecond = 0;
        uint16 m_Level0Word1 = 0xFFFF;
        uint16 m_Level0Word2 = 0;
        uint32 m_SearchTableA = 0;
        uint32 m_SearchTableB = 0; // shared with type 3, value 2
    } m_Stored;

private:
    bool ReadTypeRecord(zp::Stream& s);
    bool ReadTypeList(zp::Stream& s, zp::vector<uint16>& list, uint32& count, bool poi);
    void BuildLevelMaps(uint32 typeRecordCount);
    void BuildLevelMap(uint32 mask, int8_t* map) const;

    int8_t m_LevelMaps[kMapDataTypeCount][kMapLevelCount];
    int8_t m_CombinedLevelMap[kMapLevelCount];
};

} // namespace DBReader
