// The settings record, the facade, the zone rule, the map's tile-id functions and the level
// rule of tile ids.

#include "GenericTilesCacheImpl.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/File/Path.h"
#include "Platform/Utils/System.h"

#include <ctime>

namespace dp::cache {

using namespace zp;

// ---------------------------------------------------------------------------------------------
// TTilesCacheSettings

TTilesCacheSettings::TTilesCacheSettings()
    : nVersion(0), nPageSize(kDefaultPageSize), nZonesCacheSize(kDefaultZonesCacheSize),
      pfnGetLevel(nullptr), pfnMakeKey(nullptr), pfnSplitKey(nullptr),
      nLevelLimit(kDefaultLevelLimit)
{
}

TTilesCacheSettings::TTilesCacheSettings(uint32 version, uint32 pageSize, TTileLevelFn getLevel,
                                         TTileMakeKeyFn makeKey, TTileSplitKeyFn splitKey,
                                         int32 zonesCacheSize, function<void> onStorageError,
                                         int32 levelLimit)
    : nVersion(version), nPageSize(RoundPageSize(pageSize)),
      nZonesCacheSize(zonesCacheSize == 0 ? kDefaultZonesCacheSize : zonesCacheSize),
      pfnGetLevel(getLevel), pfnMakeKey(makeKey), pfnSplitKey(splitKey),
      fnOnStorageError(onStorageError), nLevelLimit(levelLimit)
{
}

uint32 TTilesCacheSettings::RoundPageSize(uint32 pageSize)
{
    const uint32 block = System::GetFileBlockSize();
    if (pageSize == 0)
        pageSize = kDefaultPageSize;
    return ((pageSize - 1) / block + 1) * block;
}

// ---------------------------------------------------------------------------------------------
// CGenericTilesCache

bool CGenericTilesCache::Open(const wchar16* folder, const wchar16* name,
                              const TTilesCacheSettings& settings)
{
    if (!m_impl) {
        m_impl = make_shared<CGenericTilesCacheImpl>();
        if (!m_impl)
            return false;
    }
    if (m_impl->OpenCache(folder, name, settings))
        return true;
    m_impl.reset();
    return false;
}

void CGenericTilesCache::Close()
{
    m_impl.reset();
}

bool CGenericTilesCache::IsEmpty() const
{
    return m_impl->GetStorageSize() == int64(System::GetFileBlockSize());
}

bool CGenericTilesCache::DeleteCacheFiles()
{
    return m_impl->DeleteCacheFiles();
}

const TTilesCacheSettings& CGenericTilesCache::GetParams() const
{
    return m_impl->GetParams();
}

const StringW& CGenericTilesCache::GetFolder() const
{
    return m_impl->GetFolder();
}

const StringW& CGenericTilesCache::GetName() const
{
    return m_impl->GetName();
}

StringW CGenericTilesCache::GetStorageExtension() const
{
    return StringW("bin");
}

StringW CGenericTilesCache::GetStoragePath() const
{
    return m_impl->GetStoragePath();
}

int64 CGenericTilesCache::GetStorageSize() const
{
    return m_impl->GetStorageSize();
}

bool CGenericTilesCache::GetTileInfo(uint64 tileId, uint32& size, uint32& userValue)
{
    return m_impl->GetTileInfo(tileId, size, userValue);
}

bool CGenericTilesCache::GetZoneTileInfo(uint64 tileId, uint64& zoneId, uint32& userValue)
{
    zoneId = m_impl->GetZoneId(tileId);
    uint32 size = 0;
    return m_impl->GetTileInfo(zoneId, size, userValue);
}

bool CGenericTilesCache::GetCachedTile(uint64 tileId, BinMem& out, uint32& userValue)
{
    return m_impl->GetCachedTile(tileId, out, userValue);
}

bool CGenericTilesCache::AddCachedTile(uint64 tileId, const void* data, uint32 size,
                                       uint32 userValue)
{
    return m_impl->AddCachedTile(tileId, data, size, userValue);
}

bool CGenericTilesCache::SetTileUserValue(uint64 tileId, uint32 value)
{
    return m_impl->SetTileUserValue(tileId, value);
}

bool CGenericTilesCache::DelCachedTile(uint64 tileId)
{
    return m_impl->DelCachedTile(tileId);
}

TTrimResult CGenericTilesCache::TrimStorage(double fraction, uint32 budgetMs, bool allowDrop,
                                            bool limit)
{
    return m_impl->TrimStorage(fraction, budgetMs, allowDrop, limit);
}

bool CGenericTilesCache::IntegrityCheck()
{
    return m_impl->IntegrityCheck();
}

void CGenericTilesCache::SuddenDeath()
{
    m_impl->SuddenDeath();
}

uint64 CGenericTilesCache::GetMemoryUsage() const
{
    return m_impl->GetMemoryUsage();
}

// ---------------------------------------------------------------------------------------------
// Zones and tile-id levels

const CQTreeZones::TBand CQTreeZones::s_bands[CQTreeZones::kBands] = {
    {11, 17, 5461},
    {7, 10, 85},
    {3, 6, 85},
    {0, 2, 21},
};

CQTreeZones::CQTreeZones()
    : m_getLevel(&qttools::GetTileLevel64), m_build(&MapTileMakeKey), m_unbuild(&MapTileSplitKey)
{
}

void CQTreeZones::Set(const TTilesCacheSettings& settings)
{
    m_getLevel = settings.pfnGetLevel ? settings.pfnGetLevel : &qttools::GetTileLevel64;
    m_build = settings.pfnMakeKey ? settings.pfnMakeKey : &MapTileMakeKey;
    m_unbuild = settings.pfnSplitKey ? settings.pfnSplitKey : &MapTileSplitKey;
}

uint64 CQTreeZones::BuildTileId(unsigned int column, unsigned int row, unsigned int level) const
{
    return m_build(int32(column), int32(row), level);
}

bool CQTreeZones::SplitTileId(uint64 tileId, unsigned int& column, unsigned int& row,
                              unsigned int& level) const
{
    int32 x = 0;
    int32 y = 0;
    uint32 l = 0;
    m_unbuild(tileId, x, y, l);
    column = uint32(x);
    row = uint32(y);
    level = l;
    return m_getLevel(tileId) >= 0;
}

int CQTreeZones::GetTileLevel(uint64 tileId) const
{
    return m_getLevel(tileId);
}

uint64 CQTreeZones::GetZoneId(uint64 tileId) const
{
    if (tileId == 1)
        return 1;
    // A value the scheme gives no level maps to the zone of what it splits to: its records live
    // and are dropped with that zone.
    int32 x = 0;
    int32 y = 0;
    uint32 level = 0;
    m_unbuild(tileId, x, y, level);
    uint32 root = level >= 11 ? 11 : level <= 2 ? 0 : level < 7 ? 3 : 7;
    uint32 shift = level - root;
    if (shift > 31) // ids of levels the scheme cannot hold: the shift would be undefined
        shift = 31;
    // Coordinates are the scheme's signed values: a client's grid may hold negative ones, whose
    // ancestors lie further west or south.
    return m_build(x >> shift, y >> shift, root);
}

uint64 MapTileMakeKey(int32 x, int32 y, uint32 level)
{
    return qttools::BuildTileId64(uint32(x), uint32(y), level);
}

void MapTileSplitKey(uint64 tileId, int32& x, int32& y, uint32& level)
{
    qttools::TTileXY xy;
    if (!qttools::DecodeTileId64(tileId, xy))
        xy = qttools::TTileXY();
    x = int32(xy.column);
    y = int32(xy.row);
    level = xy.level;
}

uint32 LevelOfTileId(uint64 tileId)
{
    const uint32 top = uint32(tileId >> 60);
    uint32 w = uint32(tileId);
    if (w & 0x80000000u)
        return top + 12;
    for (uint32 k = 0; k <= 11; ++k) {
        if (w & 0x20000000u)
            return top + 11 - k;
        w <<= 2;
    }
    return 255;
}

uint32 NowUtcSeconds()
{
    return uint32(std::time(nullptr));
}

} // namespace dp::cache
