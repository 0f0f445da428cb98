#pragma once

// TTilesDiskCache: the zone directory of the whole map database and the disk cache of tiles
// fetched online. For every zone it knows, tile by tile, which file holds the tile (an
// installed region, the world tiles section of the world map header file, or the zone's own
// online file "WM_<version>_<zone>.dat1" in the cache folder) and where.
//
// Zone block (regions, world tiles section), n tiles: presence bitmap ((n - 1) / 8 + 1 bytes,
// bit i = tile i) | a varint size per present tile | the tiles' bytes in tile order.
// Zone file: n uint32 tile offsets (0 = absent), zeros to a multiple of 512, tile records.
// World tiles section: varint N | N x (varint zone key, varint block size) | the blocks.
//
// Sources of a zone are merged in order (the world first, then the regions from the last
// listed) until every tile has a place; the online file fills what is still missing.
//
// Threads: reads (GetTileDataInfo, GetZoneStream, the resolver) run under the storage client's
// lock. Writers (OffboardWrite.cpp) hold lock 0 for a whole call and take the storage lock only
// to commit; pending notifications have lock 1. Lock order: 0, storage, 1.

#include "DBReader/Storage/Client/MultiFileCache.h"
#include "DBReader/Storage/Client/QTreeZones.h"
#include "DBReader/Storage/Client/ZonesCache.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/DString.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace DBReader {

class CDBStorage_Client;

class TTilesDiskCache : public IFileResolver
{
public:
    explicit TTilesDiskCache(CDBStorage_Client& client);
    ~TTilesDiskCache() override;
    TTilesDiskCache(const TTilesDiskCache&) = delete;
    TTilesDiskCache& operator=(const TTilesDiskCache&) = delete;

    // folder null keeps the folder of an earlier Init. Rebuilds the directory from the
    // regions, the world tiles section and the folder (whose foreign files it deletes).
    bool Init(const zp::wchar16* folder, uint32 capacity, uint32 maxLevel, uint32 lowLevel,
              uint32 nameNumber);
    // The handler of the world map header's section 10: the file stays shared, positioned at
    // the section's first byte.
    bool AttachWorldTiles(const zp::shared_ptr<zp::BinFile>& file);

    // The stream that holds a tile: offset grows by the tile's offset, fileId and limit (the
    // tile's end when known, else the file's length) are set; fileLength is the file's length.
    zp::Stream* GetTileDataInfo(uint32 zoneKey, uint32 index, uint32& offset, uint32& fileId,
                                uint32& fileLength, uint32& limit);
    zp::Stream* GetDBFileInfo(uint32 fileId, uint32& length);
    // kNoOffset when the tile has no place.
    uint32 GetTileOffset(uint32 zoneKey, uint32 index, uint32* fileId);
    bool IsTileCacheIdle();
    void RemoveOnlineTile(uint32 tileId);
    int32 GetLastFileId() const { return m_LastFileId; }
    const CQTreeZones& GetZones() const { return m_Zones; }
    void GetZoneFileName(uint32 zoneKey, zp::StringW& name) const;
    const zp::wchar16* GetZoneFileMask() const { return u"*.dat1"; }
    bool ParseZoneFileName(const zp::wchar16* path, uint32& zoneKey) const;
    uint64 GetMemoryUsage() const;
    const zp::StringW& GetFolder() const { return m_Folder; }

    // IFileResolver: the reserved zone key reads a map file by id, any other a zone's tile.
    zp::Stream* GetStream(uint32 zoneKey, uint32 location, uint32& offset, uint32& fileId,
                          uint32& fileLength, uint32& limit) override;

    // --- online tile writing (OffboardWrite.cpp) ---
    uint32 NewTileStart(uint32 tileId, uint32 size, bool isUpdate);
    bool NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                     bool isUpdate, uint32 start);
    void AbortTile(uint32 tileId, bool isUpdate);
    void PostNotifications();
    void DeliverNotifications();
    bool RemoveZoneFile(const zp::wchar16* path, bool& recognised);
    bool DeleteAllZoneFiles();
    void RefreshZoneData(uint32 zoneKey, uint32 offset, uint32 length, uint32 offset2,
                         uint32 length2);
    // Test seam: the next write of a zone file writes only this many bytes (-1: off).
    static void InjectShortWrite(zp::int64 bytes);

private:
    class TZoneTable : public zp::data_cache<TZoneInfoPtr*, uint32>
    {
    public:
        TZoneTable(uint32 capacity, float loadFactor)
            : data_cache<TZoneInfoPtr*, uint32>(capacity, true, loadFactor)
        {
        }
        // Zone entries are never evicted: once every entry is used, insertions fail.
        bool MayReuse(_chunk_data&) override { return false; }
    };
    using TEntry = TZoneTable::_chunk_data;

    struct TWriteEntry
    {
        zp::BinFile* m_pFile;
        uint32 m_Users;
        // Tiles whose record was started and is neither completed nor abandoned: each holds
        // one of the users.
        zp::vector<uint32> m_Started;
    };
    struct TNotification
    {
        uint32 m_ZoneKey;
        uint32 m_TileId;
        uint32 m_Start;
        uint32 m_Previous;
        uint32 m_Length;
        uint8 m_Aborted;
    };

    bool LoadExternalZones();
    bool ScanFolder();
    TZoneInfoPtr* NewPayload(uint8 online);
    TEntry* FindOrInsertZone(uint32 zoneKey, bool& found);
    TEntry* FindZone(uint32 zoneKey);
    zp::Stream* GetZoneStream(uint32 zoneKey, TEntry* entry, uint32 index);
    bool LoadZone(uint32 zoneKey, TZoneInfoPtr& info, TZoneData& zone);
    void ReleaseZoneData(TZoneInfoPtr& info);
    TZoneData* TakeForReuse();
    void MakeMostRecent(TZoneData* zone);
    void MakeLeastRecent(TZoneData* zone);
    void ClearDirectory();
    zp::BinFile* RegionFile(uint32 fileId, uint32& length);
    uint32 HeaderSize(uint32 zoneKey) const;
    // Closes and forgets a zone's write entry; a file shorter than its header is deleted.
    void EndWrite(uint32 zoneKey);
    // One user less; at 0 the entry and its file go away, otherwise the file is flushed.
    void RemoveUser(uint32 zoneKey);
    // Forgets a started tile of the zone's writer; false when the tile was not started there.
    bool TakeStarted(uint32 zoneKey, uint32 tileId);
    void Notify(const TNotification& n);
    bool CommitTable(uint32 zoneKey, zp::BinFile& f, uint32 index, uint32 start);
    bool CommitUpdate(zp::BinFile& f, uint32 tileId, uint32 index, uint32 start, uint32 length,
                      uint32& previous);

    CDBStorage_Client& m_Client;
    TZoneTable* m_pTable = nullptr;
    zp::deque<TZoneInfoPtr> m_Payloads; // never move; freed all together
    zp::vector<TZoneSource> m_Sources;
    zp::vector<TZoneData*> m_OpenZones; // most recently used first
    zp::shared_ptr<zp::BinFile> m_WorldFile;
    uint32 m_WorldSection = 0;
    uint32 m_WorldLength = 0;
    bool m_HasWorldTiles = false;
    uint32 m_NameNumber = 0;
    uint32 m_MemoKey[2] = {kNoOffset, kNoOffset};
    TEntry* m_MemoEntry[2] = {nullptr, nullptr};
    CQTreeZones m_Zones;
    int32 m_LastFileId = -1;
    zp::StringW m_Folder;
    zp::ThreadSync m_WriteLock;  // lock 0
    zp::ThreadSync m_NotifyLock; // lock 1
    zp::map<uint32, TWriteEntry> m_Writes;
    zp::vector<TNotification> m_Pending;
    std::atomic<bool> m_WriteFailed{false}; // set by writers, taken by the delivery
    zp::vector<uint8> m_Work;
};

} // namespace DBReader
