#pragma once

// CDBStorage_Client: the map storage. Owns the installed region files, the zone directory and
// online tile cache, and two block read caches (main and auxiliary, 8192-byte pages) over all
// these files. Its recursive lock serialises every read and cache resize; the reader takes it
// around raw reads. Writers of online tiles go through IDBStorageUpdate.

#include "DBReader/Storage/Client/DBStorage.h"
#include "DBReader/Storage/Client/ListInstalledMaps.h"
#include "DBReader/Storage/Client/MultiFileCache.h"
#include "DBReader/Storage/Client/OffboardCaches.h"

#include "Platform/Utils/ThreadSync.h"

namespace DBReader {

class CDBStorage_Client : public IDBStorage, public IDBStorageUpdate, public zp::zpAlloc
{
public:
    explicit CDBStorage_Client(IDBStorageListener* listener);
    ~CDBStorage_Client() override;

    // IDBStorage
    void Release() override { delete this; }
    void Lock() override { m_Lock.Lock(true); }
    void Unlock() override { m_Lock.Unlock(); }
    bool RegisterHeaderSections(CQTMapHeader& header) override;
    bool Open(const wchar16* cacheFolder, const CMapBaseValues& baseValues) override;
    bool ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks) override;
    uint32 ReadData(uint32 locationKey, uint32 fileOrTile, uint32 offset, void* buffer,
                    uint32 length, bool useMainCache) override;
    bool IsTileAvailable(uint32 tileId) override;
    void GetRegionsOfTile(uint32 tileId, zp::vector<uint32>& regionIds) override;
    int32 GetLastTileSource() override;
    int32 GetTileSource(uint32 tileId) override;
    uint32 GetMapFilesLocation() override { return kMapFilesLocation; }
    const CQTreeZones& GetZones() override { return m_DiskCache.GetZones(); }
    CInstalledMapsList* GetInstalledMaps() override { return &m_Maps; }
    void GetZoneFileName(uint32 zoneKey, zp::StringW& name) override;
    const wchar16* GetZoneFileMask() override { return m_DiskCache.GetZoneFileMask(); }
    IDBStorageUpdate* GetUpdate() override { return this; }
    int64 GetMapFilesSize() override { return m_Maps.GetFilesSize(); }
    uint32 FindRegionByName(const wchar16* fileName) override;
    bool IsTileCacheIdle() override { return m_DiskCache.IsTileCacheIdle(); }
    bool RemoveOnlineTile(uint32 tileId) override;

    // IDBStorageUpdate
    uint32 NewTileStart(uint32 tileId, uint32 size, bool isUpdate) override;
    bool NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                     bool isUpdate, uint32 start) override;
    void AbortTile(uint32 tileId, bool isUpdate) override;
    void PostNotifications() override;
    bool DeleteRegion(int32 regionId) override;
    bool DeleteAllRegions() override;
    bool RemoveZoneFile(const wchar16* path, bool& recognised) override;

    // Drops every cached page of a zone's online file overlapping [offset, offset + length).
    void DropCachedRange(uint32 zoneKey, uint32 offset, uint32 length);
    TMultiFileCache& GetMainCache() { return m_MainCache; }
    TMultiFileCache& GetAuxCache() { return m_AuxCache; }
    IDBStorageListener* GetListener() const { return m_pListener; }
    TTilesDiskCache& GetDiskCache() { return m_DiskCache; }

private:
    CInstalledMapsList m_Maps;
    TTilesDiskCache m_DiskCache;
    TMultiFileCache m_MainCache;
    TMultiFileCache m_AuxCache;
    IDBStorageListener* m_pListener;
    zp::ThreadSync m_Lock;
};

// Holds a storage client's lock for a scope.
class TClientLock
{
public:
    explicit TClientLock(CDBStorage_Client& client) : m_Client(client) { m_Client.Lock(); }
    ~TClientLock() { m_Client.Unlock(); }
    TClientLock(const TClientLock&) = delete;
    TClientLock& operator=(const TClientLock&) = delete;

private:
    CDBStorage_Client& m_Client;
};

} // namespace DBReader
