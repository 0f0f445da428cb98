#pragma once

// IDBStorage: the reader's way to the bytes of the map (region files, the world map's own tiles,
// the online tile cache). The storage client (StorageClient.h) implements it and is what the
// reader makes by default; tests may install another factory. Lock and Unlock form the
// storage's recursive lock, which serialises every storage access of a read.
//
// File ids: 1023 a zone's online tile file, 2047 the world map header file, any other value an
// installed region by its index.

#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/DString.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::int64;
using zp::uint32;
using zp::uint64;
using zp::uint8;
using zp::wchar16;

class CQTMapHeader;
class CMapBaseValues;
class CInstalledMapsList;
class CQTreeZones;

// Hears of online tiles written and removed (the map tile cache implements it). Called on the
// main thread, except CanRemoveZone (the thread of RemoveZoneFile).
class IDBStorageListener
{
public:
    virtual ~IDBStorageListener() = default;
    virtual void OnTileWritten(uint32 tileId, bool wasUpdate, uint32 length) {}
    virtual void OnTileAborted(uint32 tileId, bool wasUpdate) {}
    virtual void OnWriteFailed() {}
    virtual bool CanRemoveZone(uint32 zoneKey) { return true; }
    virtual void OnZoneRemoved(uint32 zoneKey) {}
    virtual void OnTileDiscarded(uint32 tileId) {}
};

// Writing downloaded tiles into the online tile cache and deleting region files. Any thread.
class IDBStorageUpdate
{
public:
    // The tile's start offset in its zone file, 0xFFFFFFFF on failure.
    virtual uint32 NewTileStart(uint32 tileId, uint32 size, bool isUpdate) = 0;
    // start 0xFFFFFFFF writes a chunk (length is rounded down to a multiple of 512 and given
    // back); any other start also commits the tile NewTileStart placed there.
    virtual bool NewTileData(uint32 tileId, uint32 position, const void* data, uint32& length,
                             bool isUpdate, uint32 start) = 0;
    virtual void AbortTile(uint32 tileId, bool isUpdate) = 0;
    // Delivers the queued notifications on the main thread.
    virtual void PostNotifications() = 0;
    virtual bool DeleteRegion(int32 regionId) = 0;
    virtual bool DeleteAllRegions() = 0;
    virtual bool RemoveZoneFile(const wchar16* path, bool& recognised) = 0;

protected:
    virtual ~IDBStorageUpdate() = default;
};

class IDBStorage
{
public:
    // Frees the storage; the pointer is dead afterwards.
    virtual void Release() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Registers the storage's own world-map header sections (the world map's tiles, id 10).
    virtual bool RegisterHeaderSections(CQTMapHeader& header) = 0;
    // Opens the installed region maps and the online tile cache in cacheFolder (null: the
    // folder of an earlier opening).
    virtual bool Open(const wchar16* cacheFolder, const CMapBaseValues& baseValues) = 0;
    virtual bool ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks) = 0;
    // length bytes at offset: with the map files location, of file id fileOrTile (offset
    // absolute); with a zone key, of the tile at index fileOrTile in that zone (offset from the
    // tile's start). The count read; fewer when the data ends. Under the storage lock.
    virtual uint32 ReadData(uint32 locationKey, uint32 fileOrTile, uint32 offset, void* buffer,
                            uint32 length, bool useMainCache) = 0;
    virtual bool IsTileAvailable(uint32 tileId) = 0;
    virtual void GetRegionsOfTile(uint32 tileId, zp::vector<uint32>& regionIds)
    {
        regionIds.clear();
    }
    // Where the last located tile came from: 0 online cache, 1 region file, 2 world map.
    virtual int32 GetLastTileSource() = 0;
    // GetLastTileSource of the tile, 3 when it is not available.
    virtual int32 GetTileSource(uint32 tileId) = 0;
    virtual uint32 GetMapFilesLocation() { return 1u << 20; }
    virtual const CQTreeZones& GetZones() = 0;
    // The installed region maps; null for a storage without region files.
    virtual CInstalledMapsList* GetInstalledMaps() { return nullptr; }
    virtual void GetZoneFileName(uint32 zoneKey, zp::StringW& name) { name.Set(u""); }
    virtual const wchar16* GetZoneFileMask() { return u"*.dat1"; }
    virtual IDBStorageUpdate* GetUpdate() { return nullptr; }
    virtual int64 GetMapFilesSize() { return 0; }
    virtual uint32 FindRegionByName(const wchar16* fileName) { return 0; }
    virtual bool IsTileCacheIdle() { return true; }
    virtual bool RemoveOnlineTile(uint32 tileId) = 0;
    // Whether a query over tiles should stop at a missing tile.
    virtual bool StopOnMissingTile() { return false; }

protected:
    virtual ~IDBStorage() = default;
};

using TStorageFactory = IDBStorage* (*)(IDBStorageListener* listener);

// Replaces the factory that Create uses for a reader without storage (null: the default, the
// storage client). Returns the previous factory. Not while readers are being created.
TStorageFactory SetStorageFactory(TStorageFactory factory);
IDBStorage* CreateStorage(IDBStorageListener* listener);

} // namespace DBReader
