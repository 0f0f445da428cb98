#pragma once

// IDBStorage: the reader's way to the bytes of the map (region files, the world map's own tiles,
// the online tile cache). The storage client implements it; until it lands the reader makes the
// storage through a replaceable factory whose default storage has no data (every read answers
// 0, "not there"). Lock and Unlock form the storage's recursive lock, which serialises every
// storage access of a read.

#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace DBReader {

using zp::int32;
using zp::uint32;
using zp::uint64;
using zp::wchar16;

class CQTMapHeader;
class CMapBaseValues;
class CInstalledMapsList;

// Hears of online tiles written and removed (the map tile cache implements it).
class IDBStorageListener
{
public:
    virtual ~IDBStorageListener() = default;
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
    // Opens the installed region maps and the online tile cache in cacheFolder.
    virtual bool Open(const wchar16* cacheFolder, const CMapBaseValues& baseValues) = 0;
    virtual bool ResizeFileCaches(uint32 mainBlocks, uint32 auxBlocks) = 0;
    // size bytes of one data kind of a tile (or a region) at offset into buffer: the number of
    // bytes read, 0 when there is nothing, -1 on error.
    virtual int32 ReadData(uint32 tileOrRegion, uint32 offset, void* buffer, uint32 size,
                           int32 dataType) = 0;
    virtual bool RemoveOnlineTile(uint32 tileId) = 0;
    // The installed region maps; null for a storage without region files.
    virtual CInstalledMapsList* GetInstalledMaps() { return nullptr; }

protected:
    virtual ~IDBStorage() = default;
};

using TStorageFactory = IDBStorage* (*)(IDBStorageListener* listener);

// Replaces the factory that Create uses for a reader without storage (null: the default, a
// storage without data). Returns the previous factory. Not while readers are being created.
TStorageFactory SetStorageFactory(TStorageFactory factory);
IDBStorage* CreateStorage(IDBStorageListener* listener);

} // namespace DBReader
