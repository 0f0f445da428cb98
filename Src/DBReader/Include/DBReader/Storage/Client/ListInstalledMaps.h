#pragma once

// CInstalledMapsList: the region map files ("*.cmap" in "Data\Maps\" under the platform's root
// folders) that match the world map's version, each kept open for reading. A region's position
// in the list is its index (the file id of its tiles); corrupt files are deleted, files of
// another version are flagged in their content header and listed as unsupported.
//
// Region file: 64-byte content header (kind 3) | uint8 0 | uint32 L = 21 + 5N | N x (uint8 id,
// uint32 size) | rectangle min x, max y, max x, min y | sections back to back from 64 + L.
// Section 1 is the zone index, 2 the covered countries, 3 the composed-link headers, 4 the map
// header.
//
// No lock of its own: the storage client calls it under its lock.

#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"

namespace DBReader {

using zp::int32;
using zp::uint16;
using zp::uint32;

struct TRegionSection
{
    uint32 m_Offset = 0;
    uint32 m_Size = 0;
};

struct TInstalledRegion : public zp::zpAlloc
{
    TRegionSection m_ZoneIndex; // section 1
    zp::BinFile m_File;
    int32 m_FileSize = 0;
    int32 m_RegionId = 0;
    TRegionSection m_MapHeader; // section 4
    TRegionSection m_UFHeaders; // section 3
    TRegionSection m_Countries; // section 2
    zp::vector<uint16> m_CoveredCountries;
    bool m_CountriesAllocFailed = false;
    // normalised: min <= max on both axes
    int32 m_MinX = 0;
    int32 m_MinY = 0;
    int32 m_MaxX = 0;
    int32 m_MaxY = 0;
};

struct TUnsupportedMap
{
    zp::StringW m_Path;
    uint32 m_Version = 0;
};

// (zone key, absolute offset of the zone's block)
struct TZoneIndexEntry
{
    uint32 m_ZoneKey = 0;
    uint32 m_Offset = 0;
};

class CInstalledMapsList : public zp::zpAlloc
{
public:
    CInstalledMapsList() = default;
    ~CInstalledMapsList();
    CInstalledMapsList(const CInstalledMapsList&) = delete;
    CInstalledMapsList& operator=(const CInstalledMapsList&) = delete;

    bool Reload(uint32 worldVersion);
    bool ReloadRegionList(uint32 worldVersion);
    struct TLoadResult
    {
        bool m_Ok;
        uint32 m_Version; // of a readable file of another version, else 0
    };
    TLoadResult LoadRegionData(TInstalledRegion& region, const zp::wchar16* path,
                               uint32 worldVersion);
    bool DeleteRegion(int32 regionId);
    void DeleteAllRegions();
    // The unsupported files; deleteFiles deletes them first and hands the list over.
    zp::deque<TUnsupportedMap> GetUnsupportedVerMaps(bool deleteFiles);

    uint32 GetCount() const { return static_cast<uint32>(m_Regions.size()); }
    TInstalledRegion* GetRegion(uint32 index) const;
    TInstalledRegion* FindRegionById(int32 regionId) const;
    // The id of the first region whose file name (with extension) is fileName, else 0.
    uint32 FindRegionByName(const zp::wchar16* fileName) const;
    bool ReadTileIndex(TInstalledRegion& region, zp::vector<TZoneIndexEntry>& out) const;
    // Sum of the regions' file sizes.
    zp::int64 GetFilesSize() const;

private:
    void Clear();
    static bool RewriteHeader(TInstalledRegion& region, const void* header);

    zp::vector<TInstalledRegion*> m_Regions;
    zp::deque<TUnsupportedMap> m_Unsupported;
};

} // namespace DBReader
