#pragma once

// The tile cache as a tile data provider sees it (namespace dp::cache). Every provider reads its
// tiles through one ICache and hears of changes through its own ICache::IListener. Two families
// implement it: the map tile cache (tiles of the offline map database, downloaded into its online
// tile store when missing) and the online tile caches (tiles downloaded from a tile service).
//
// Tile ids are the quadtree ids of QTreeTools: below 2^32 a 32-bit id of levels 0 to 12, above a
// 64-bit id of a deeper level; level 0 has 6 columns and 3 rows (0x80 | row << 4 | column).
// Bit 63 is a flag the online caches keep on ids they derive. Tile id 1 never names a tile (the
// online caches keep their dataset information record under it).
// Stamps are seconds since 1970-01-01 UTC; KNeverAges marks a tile that never ages. A size of 0
// is a stored empty tile.
//
// Threads: a cache is called from the provider's threads (main and pool workers); each
// implementation locks as it needs. OnDatasetChanged reaches listeners on the main thread;
// OnTileChanged and OnCacheChanged may come from HTTP or timer threads, so a listener queues
// their work under its own lock and moves it to the main thread. Listeners are held weakly: one
// that is gone when a notification is due is skipped.

#include "Platform/Internet/HTTPConnectionPool.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Types.h"

namespace zp {
class BinMem;
}

namespace dp {

// Status of an asynchronous grab, handed to its completion with a value: KStarted with 1 when
// downloads follow and 0 when there is nothing to download, KProgress with a percentage,
// KFinished with the result code.
enum TAsyncOpStatus : zp::int32
{
    KAsyncOpStarted = 0,
    KAsyncOpProgress = 1,
    KAsyncOpFinished = 2,
};

namespace cache {

// A stamp that never ages.
constexpr zp::uint32 KNeverAges = 0x7FFFFFFF;

// GetAvailableTile flags: a stored empty tile answers 0; no download is started.
constexpr zp::uint32 KAvailEmptyIsMissing = 2;
constexpr zp::uint32 KAvailNoDownload = 4;

// QueryStoreFile's answer: (status, value). Status 0 with value 0: the file is not this cache's;
// 1 done; 2 not finished (ask again).
struct TStoreFileAnswer
{
    zp::uint32 nStatus = 0;
    zp::int64 nValue = 0;
};

class ICache
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;

        // The dataset information was renewed: true when a new dataset version was taken (stored
        // tiles may now be outdated), false when only the same version's validity was extended.
        // Main thread.
        virtual void OnDatasetChanged(bool updated) = 0;
        // A downloaded tile was stored, or its download failed; the provider reloads it.
        virtual void OnTileChanged(zp::uint64 tileId) = 0;
        // The cache's store changed as a whole.
        virtual void OnCacheChanged() = 0;
        // The tiles the cache fetches first after a new dataset; appends the 18 level-0 ids,
        // rows 0 to 2 and in each row columns 0 to 5.
        virtual void GetRootTiles(zp::vector<zp::uint64>& tiles);
        // Turns a downloaded tile record into the bytes to store; null means the tile is not
        // stored. This one answers the record's bytes unchanged (empty for a tile without data).
        virtual zp::shared_ptr<zp::BinMem> RepackTileData(const zp::BinMem& record);
    };

    virtual ~ICache() = default;

    // Registers the listener. The map tile cache files it under the data type (1 to 9) and tells
    // it only of tiles holding data of that type; an online cache keeps one listener and ignores
    // the type. A reference that cannot be locked is reported as an assertion and still stored.
    virtual void AddListener(const zp::weak_ptr<IListener>& listener, zp::uint32 dataType) = 0;
    // Forgets the listeners (of that data type).
    virtual void RemoveListeners(zp::uint32 dataType) = 0;
    // The id of the tile to draw: the tile itself when stored with data, else its nearest stored
    // ancestor with data, else 0; requests downloads as a side effect (see the KAvail flags).
    virtual zp::uint64 GetAvailableTile(zp::uint64 tileId, zp::uint32 dataType, zp::int32& size,
                                        zp::uint32 flags) = 0;
    // Whether the tile is stored; with request set, an outdated or missing tile is requested.
    virtual bool IsTileAvailable(zp::uint64 tileId, bool doNotDownload, bool request,
                                 zp::int32& size) = 0;
    // The tile is not stored and the cache may download it.
    virtual bool CanDownloadTile(zp::uint64 tileId) = 0;
    // Stamp and size of a stored tile; size may be null.
    virtual bool GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size) = 0;
    // The id of the tile's zone tile, and whether that tile is stored, with its stamp.
    virtual bool GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp) = 0;
    // Stored and not outdated; otherwise the tile is requested.
    virtual bool IsTileUpToDate(zp::uint64 tileId) = 0;
    // The dataset's embedded information block; none here.
    virtual bool GetDatasetInfo(zp::BinMem& stream);
    // The tile's data, or only its 32-byte content hash (online caches only).
    virtual bool GetTile(zp::uint64 tileId, zp::uint32 dataType, zp::BinMem& stream,
                         bool hashOnly) = 0;
    // Asked by the online data storage clean-up about one file (see TStoreFileAnswer).
    virtual TStoreFileAnswer QueryStoreFile(const zp::StringW& path, double fraction,
                                            zp::uint32 budgetMs) = 0;
    // Extension of the cache's storage files for the clean-up ("bin", "dat1" or empty).
    virtual zp::StringW GetStoreName() = 0;
    // Bytes of storage when path is the cache's own storage, else -1.
    virtual zp::int64 GetStoreUsage(const zp::StringW& path) = 0;
    // Downloads a set of tiles in the background, reporting start, progress and end.
    virtual bool GrabTiles(const zp::vector<zp::uint64>& tiles,
                           const zp::function<void, TAsyncOpStatus, zp::int32>& done,
                           const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer) = 0;
    // Cancels the cache's running downloads.
    virtual void CancelDownloads() = 0;
    // Some requested tile has not been answered yet.
    virtual bool HasPendingDownloads() = 0;
};

} // namespace cache
} // namespace dp
