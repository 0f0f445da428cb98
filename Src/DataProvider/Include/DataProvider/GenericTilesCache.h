#pragma once

// The generic tiles cache as its clients see it: the settings record a cache is opened with and
// the facade that holds one open cache (namespace dp::cache). A cache keeps opaque tile blobs
// under 64-bit tile ids in two files of one folder: "<name>.toc" (SQLite table of contents, one
// row per zone of tiles) and "<name>.bin" (paged tile storage).
//
// Threads: the facade takes no lock. Tile operations and trimming may run on any threads at once
// (the implementation locks); Open, Close and DeleteCacheFiles must not meet any other call.

#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {
class BinMem;
}

namespace dp::cache {

class CGenericTilesCacheImpl;

// The tiling scheme of a cache's client: level of a tile id, id of (x, y, level), and the split
// back. They must agree: MakeKey(SplitKey(id)) == id, and ancestors are found by shifting x and y.
// A function the settings leave empty is the map's tile-id scheme's (qttools::GetTileLevel64,
// MapTileMakeKey, MapTileSplitKey).
using TTileLevelFn = zp::int32 (*)(zp::uint64 tileId);
using TTileMakeKeyFn = zp::uint64 (*)(zp::int32 x, zp::int32 y, zp::uint32 level);
using TTileSplitKeyFn = void (*)(zp::uint64 tileId, zp::int32& x, zp::int32& y, zp::uint32& level);

// The map's tile ids (QTreeTools) in the form of the settings' functions. x is the column, y the
// row; levels 0 to 17. A value that is no tile id splits to (0, 0, 0). Any thread.
zp::uint64 MapTileMakeKey(zp::int32 x, zp::int32 y, zp::uint32 level);
void MapTileSplitKey(zp::uint64 tileId, zp::int32& x, zp::int32& y, zp::uint32& level);

struct TTilesCacheSettings
{
    static constexpr zp::uint32 kDefaultPageSize = 4096;
    static constexpr zp::int32 kDefaultZonesCacheSize = 256;
    static constexpr zp::int32 kDefaultLevelLimit = 17;

    // Version 0, page size 4096, zones cache 256, no tile-id functions (the map's scheme is
    // used), no callback, limit 17.
    TTilesCacheSettings();
    // Page size 0 becomes 4096, then it is rounded up to whole file blocks (512 bytes); zones
    // cache size 0 becomes 256. The callback is shared, not copied.
    TTilesCacheSettings(zp::uint32 version, zp::uint32 pageSize, TTileLevelFn getLevel,
                        TTileMakeKeyFn makeKey, TTileSplitKeyFn splitKey, zp::int32 zonesCacheSize,
                        zp::function<void> onStorageError, zp::int32 levelLimit);

    // The page size rule above, for one value.
    static zp::uint32 RoundPageSize(zp::uint32 pageSize);

    zp::uint32 nVersion;
    zp::uint32 nPageSize;
    zp::int32 nZonesCacheSize;
    TTileLevelFn pfnGetLevel;
    TTileMakeKeyFn pfnMakeKey;
    TTileSplitKeyFn pfnSplitKey;
    zp::function<void> fnOnStorageError;
    zp::int32 nLevelLimit;
};

// What one TrimStorage call did: status 1 finished, 0 call again; bytes cut from the storage (or,
// after a drop, how much its end offset shrank).
struct TTrimResult
{
    zp::int32 nStatus = 1;
    zp::int64 nBytes = 0;
};

class CGenericTilesCache
{
public:
    CGenericTilesCache() = default;
    ~CGenericTilesCache() = default; // releasing the last holder closes with flushing

    // Makes an implementation when none is held (else reuses it: it closes and copies the new
    // settings), then opens the files. False leaves the holder empty.
    bool Open(const zp::wchar16* folder, const zp::wchar16* name,
              const TTilesCacheSettings& settings);
    void Close();
    bool IsOpen() const { return static_cast<bool>(m_impl); }

    // --- The operations below need an open cache (IsOpen) ---

    // The storage holds only its 512-byte header.
    bool IsEmpty() const;
    // Closes without flushing and deletes both files; true when both deletions succeeded.
    bool DeleteCacheFiles();
    const TTilesCacheSettings& GetParams() const;
    const zp::StringW& GetFolder() const;
    const zp::StringW& GetName() const;
    zp::StringW GetStorageExtension() const;
    zp::StringW GetStoragePath() const;
    zp::int64 GetStorageSize() const;

    bool GetTileInfo(zp::uint64 tileId, zp::uint32& size, zp::uint32& userValue);
    // The zone of the tile, then GetTileInfo of the tile whose id is that zone id.
    bool GetZoneTileInfo(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& userValue);
    // The tile's bytes replace the stream's contents (a tile of 0 bytes leaves it alone).
    bool GetCachedTile(zp::uint64 tileId, zp::BinMem& out, zp::uint32& userValue);
    bool AddCachedTile(zp::uint64 tileId, const void* data, zp::uint32 size, zp::uint32 userValue);
    bool SetTileUserValue(zp::uint64 tileId, zp::uint32 value);
    bool DelCachedTile(zp::uint64 tileId);
    // fraction of the storage, budget in ms per call (0 none).
    TTrimResult TrimStorage(double fraction, zp::uint32 budgetMs, bool allowDrop, bool limit);
    bool IntegrityCheck();
    // Closes without flushing (as a crash would leave the files).
    void SuddenDeath();
    zp::uint64 GetMemoryUsage() const;

private:
    zp::shared_ptr<CGenericTilesCacheImpl> m_impl;
};

} // namespace dp::cache
