// The map storage client: opening, cache sizes, reads and the forwarders.

#include "DBReader/Storage/Client/StorageClient.h"

#include "DBReader/Storage/Header/MapBaseValues.h"
#include "DBReader/Storage/Header/QTMapHeader.h"

#include "Platform/Utils/Log.h"

namespace DBReader {

using namespace zp;

CDBStorage_Client::CDBStorage_Client(IDBStorageListener* listener)
    : m_DiskCache(*this), m_MainCache(m_DiskCache), m_AuxCache(m_DiskCache), m_pListener(listener)
{
}

CDBStorage_Client::~CDBStorage_Client() = default;

bool CDBStorage_Client::RegisterHeaderSections(CQTMapHeader& header)
{
    TTilesDiskCache* cache = &m_DiskCache;
    return header.AddFileSectionHandler(
        10, CQTMapHeader::TFileHandler(
                [cache](shared_ptr<BinFile> file) { return cache->AttachWorldTiles(file); }));
}

bool CDBStorage_Client::Open(const wchar16* cacheFolder, const CMapBaseValues& v)
{
    TClientLock lock(*this);
    if (!m_Maps.Reload(v.m_MapVersion)) {
        ZP_LOG(Log::Error, "<%s><%s> Loading of the installed map names failed!", "DBReader",
               "DBReader::CDBStorage_Client::Open");
        return false;
    }
    uint32 low = v.m_MinDataLevel;
    uint32 maxLevel = v.m_MaxLevel;
    uint32 capacity = v.m_LevelValues[0] + v.m_LevelValues[maxLevel < 6 ? maxLevel : 6] +
                      v.m_LevelValues[low > 1 ? low : 1] + 500;
    if (!m_DiskCache.Init(cacheFolder, capacity, maxLevel, low, v.m_MapVersion))
        return false;
    m_MainCache.Reset();
    m_AuxCache.Reset();
    return true;
}

bool CDBStorage_Client::ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks)
{
    TClientLock lock(*this);
    m_MainCache.ResetCounters();
    bool ok = m_MainCache.Resize(mainBlocks);
    if (ok)
        ok = m_AuxCache.Resize(auxBlocks);
    ZP_LOG(Log::Info, "<%s><%s> Main cache size: %.2f KB, Aux cache size: %.2f KB", "DBReader",
           "DBReader::CDBStorage_Client::ResizeFileCaches", m_MainCache.GetMemoryKB(),
           m_AuxCache.GetMemoryKB());
    return ok;
}

uint32 CDBStorage_Client::ReadData(uint32 locationKey, uint32 fileOrTile, uint32 offset,
                                   void* buffer, uint32 length, bool useMainCache)
{
    TClientLock lock(*this);
    TMultiFileCache& cache = useMainCache ? m_MainCache : m_AuxCache;
    return cache.Read(locationKey, fileOrTile, offset, buffer, length);
}

bool CDBStorage_Client::IsTileAvailable(uint32 tileId)
{
    TClientLock lock(*this);
    uint32 index = 0;
    uint32 key = m_DiskCache.GetZones().GetZoneKey(tileId, &index);
    return key != kNoOffset && m_DiskCache.GetTileOffset(key, index, nullptr) != kNoOffset;
}

void CDBStorage_Client::GetRegionsOfTile(uint32 tileId, vector<uint32>& regionIds)
{
    TClientLock lock(*this);
    regionIds.clear();
    uint32 key = m_DiskCache.GetZones().GetZoneKey(tileId, nullptr);
    vector<TZoneIndexEntry> index;
    for (uint32 i = 0; i < m_Maps.GetCount(); ++i) {
        TInstalledRegion* r = m_Maps.GetRegion(i);
        if (!m_Maps.ReadTileIndex(*r, index))
            continue;
        for (const TZoneIndexEntry& e : index)
            if (e.m_ZoneKey == key)
                regionIds.push_back(static_cast<uint32>(r->m_RegionId));
    }
}

int32 CDBStorage_Client::GetLastTileSource()
{
    int32 id = m_DiskCache.GetLastFileId();
    return id == static_cast<int32>(kOnlineFileId)  ? 0
           : id == static_cast<int32>(kWorldFileId) ? 2
                                                    : 1;
}

int32 CDBStorage_Client::GetTileSource(uint32 tileId)
{
    TClientLock lock(*this);
    return IsTileAvailable(tileId) ? GetLastTileSource() : 3;
}

void CDBStorage_Client::GetZoneFileName(uint32 zoneKey, StringW& name)
{
    m_DiskCache.GetZoneFileName(zoneKey, name);
}

uint32 CDBStorage_Client::FindRegionByName(const wchar16* fileName)
{
    TClientLock lock(*this);
    return m_Maps.FindRegionByName(fileName);
}

bool CDBStorage_Client::RemoveOnlineTile(uint32 tileId)
{
    m_DiskCache.RemoveOnlineTile(tileId);
    return true;
}

void CDBStorage_Client::DropCachedRange(uint32 zoneKey, uint32 offset, uint32 length)
{
    if (length == 0)
        return;
    uint32 end = offset + length < offset ? 0xFFFFFFFF : offset + length;
    m_MainCache.InvalidateRange(zoneKey, kOnlineFileId, offset, end);
    m_AuxCache.InvalidateRange(zoneKey, kOnlineFileId, offset, end);
}

// --- IDBStorageUpdate ---

uint32 CDBStorage_Client::NewTileStart(uint32 tileId, uint32 size, bool isUpdate)
{
    return m_DiskCache.NewTileStart(tileId, size, isUpdate);
}

bool CDBStorage_Client::NewTileData(uint32 tileId, uint32 position, const void* data,
                                    uint32& length, bool isUpdate, uint32 start)
{
    return m_DiskCache.NewTileData(tileId, position, data, length, isUpdate, start);
}

void CDBStorage_Client::AbortTile(uint32 tileId, bool isUpdate)
{
    m_DiskCache.AbortTile(tileId, isUpdate);
}

void CDBStorage_Client::PostNotifications()
{
    m_DiskCache.PostNotifications();
}

bool CDBStorage_Client::DeleteRegion(int32 regionId)
{
    TClientLock lock(*this);
    return m_Maps.DeleteRegion(regionId);
}

bool CDBStorage_Client::DeleteAllRegions()
{
    {
        TClientLock lock(*this);
        m_Maps.DeleteAllRegions();
    }
    return m_DiskCache.DeleteAllZoneFiles();
}

bool CDBStorage_Client::RemoveZoneFile(const wchar16* path, bool& recognised)
{
    return m_DiskCache.RemoveZoneFile(path, recognised);
}

} // namespace DBReader
