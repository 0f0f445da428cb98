#pragma once

// The records of the zone directory: where each zone's tiles lie.
//
// File ids: 1023 the zone's online file, 2047 the world map header file (its world tiles
// section), any other value an installed region's index.

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_vector.h"

namespace DBReader {

using zp::uint32;
using zp::uint8;

constexpr uint32 kOnlineFileId = 1023;
constexpr uint32 kWorldFileId = 2047;
constexpr uint32 kNoOffset = 0xFFFFFFFF;
// The zone key under which the read caches address the map files by file id.
constexpr uint32 kMapFilesLocation = 1u << 20;

// A zone block in a region file or the world tiles section.
struct TZoneSource
{
    uint32 m_Offset;
    uint32 m_FileId;
};

// Where one tile of a loaded zone lies; offset 0 = the zone holds no such tile. m_Size is the
// tile's byte count when its source says it (zone blocks), kNoOffset for online tiles (whose
// read limit is the zone file's length).
struct TTileSlot
{
    uint32 m_Offset;
    uint32 m_FileId;
    uint32 m_Size;
};

struct TZoneInfoPtr;

// A loaded zone: its tile table and, when tiles come from the cache folder, the open zone file.
struct TZoneData : public zp::zpAlloc
{
    zp::BinFile m_File;
    uint32 m_Length = 0; // of the open zone file
    zp::vector<TTileSlot> m_Tiles;
    TZoneInfoPtr* m_pEntry = nullptr; // the zone that owns it
};

// The payload of a zone entry.
struct TZoneInfoPtr
{
    TZoneData* m_pZone;
    TZoneSource* m_pSources; // the world first, then the regions from the last listed
    uint32 m_Count;
    uint8 m_Online; // the cache folder holds a zone file
};

} // namespace DBReader
