// CDBReader: operations that forward to the storage without logic of their own.

#include "DBReader/MapDBReader.h"
#include "DBReader/Storage/Client/QTreeZones.h"

#include "Platform/IO/File/Path.h"

namespace DBReader {

using namespace zp;

bool CDBReader::IsTileAvailable(uint32 tileId)
{
    return m_pStorage && m_pStorage->IsTileAvailable(tileId);
}

bool CDBReader::IsTileAvailable(const WgsPoint& point, int32 level)
{
    return m_pBaseValues &&
           IsTileAvailable(qttools::PointToTileId(m_pBaseValues->m_LevelTileSizes, point, level));
}

int32 CDBReader::GetTileSource(uint32 tileId)
{
    return m_pStorage ? m_pStorage->GetTileSource(tileId) : 3;
}

int32 CDBReader::GetTileSource(const WgsPoint& point, int32 level)
{
    return m_pBaseValues ? GetTileSource(qttools::PointToTileId(m_pBaseValues->m_LevelTileSizes,
                                                                point, level))
                         : 3;
}

uint32 CDBReader::GetZoneKey(uint32 tileId, uint32* index)
{
    return m_pStorage ? m_pStorage->GetZones().GetZoneKey(tileId, index) : 0xFFFFFFFF;
}

uint32 CDBReader::FindRegionByName(const wchar16* path)
{
    if (!m_pStorage || !path)
        return 0;
    StringW name(path);
    Path::MakeSlashes(name);
    Path::KeepFileName(name);
    return m_pStorage->FindRegionByName(name.GetPtr());
}

int64 CDBReader::GetMapFilesSize()
{
    return m_pStorage ? m_pStorage->GetMapFilesSize() : 0;
}

void CDBReader::GetRegionsOfTile(uint32 tileId, vector<uint32>& regionIds)
{
    regionIds.clear();
    if (m_pStorage)
        m_pStorage->GetRegionsOfTile(tileId, regionIds);
}

CInstalledMapsList* CDBReader::GetInstalledMaps()
{
    return m_pStorage ? m_pStorage->GetInstalledMaps() : nullptr;
}

void CDBReader::GetZoneFileName(uint32 zoneKey, StringW& name)
{
    if (m_pStorage)
        m_pStorage->GetZoneFileName(zoneKey, name);
    else
        name.Set(u"");
}

const wchar16* CDBReader::GetZoneFileMask()
{
    return m_pStorage ? m_pStorage->GetZoneFileMask() : u"";
}

bool CDBReader::StopOnMissingTile()
{
    return m_pStorage && m_pStorage->StopOnMissingTile();
}

bool CDBReader::EnumZoneTiles(uint32 zoneId, const function<bool, uint32>& callback)
{
    if (!m_pStorage)
        return false;
    const CQTreeZones& zones = m_pStorage->GetZones();
    uint32 n = zones.GetTilesInZone(zoneId);
    for (uint32 i = 0; i < n; ++i)
        if (!callback(zones.GetTileIdInZone(zoneId, i)))
            return false;
    return true;
}

uint32 CDBReader::NewTileStart(uint32 tileId, uint32 size, bool isUpdate)
{
    IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr;
    return u ? u->NewTileStart(tileId, size, isUpdate) : 0xFFFFFFFF;
}

bool CDBReader::NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                            bool isUpdate, uint32 start)
{
    IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr;
    return u && u->NewTileData(tileId, position, data, length, isUpdate, start);
}

void CDBReader::AbortTile(uint32 tileId, bool isUpdate)
{
    if (IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr)
        u->AbortTile(tileId, isUpdate);
}

void CDBReader::PostNotifications()
{
    if (IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr)
        u->PostNotifications();
}

bool CDBReader::DeleteRegion(int32 regionId)
{
    IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr;
    return u && u->DeleteRegion(regionId);
}

bool CDBReader::DeleteAllRegions()
{
    IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr;
    return u && u->DeleteAllRegions();
}

bool CDBReader::RemoveZoneFile(const wchar16* path, bool& recognised)
{
    recognised = false;
    IDBStorageUpdate* u = m_pStorage ? m_pStorage->GetUpdate() : nullptr;
    return u && u->RemoveZoneFile(path, recognised);
}

} // namespace DBReader
