#pragma once

// dp::CDataProvider: the base of every tile data provider of the map. It hands out reference-
// counted tiles by 64-bit tile id, loads their bytes from an optional tile cache on the global
// thread pool, lets the concrete class decode them (Process) and tells its listeners (the
// graphic stashes of the render layers, some owners elsewhere) when tiles change. Every provider
// registers itself with the controller (DataProviderController.h) in Init, which also gives it
// its cache.
//
// Cache tile ids: with a data stamp set, a 32-bit tile id becomes stamp << 32 | id, so tiles of a
// newer dataset are looked up under new ids while listeners keep seeing the same tile ids.
//
// Ownership: a provider lives in a shared pointer made by MakeProvider (Init registers and
// subscribes through its weak self reference). Jobs it posts or queues hold only that weak
// reference and drop out when the provider is gone.
//
// Threads:
// - Init, destruction, listener registration, requests, invalidations and listener calls run on
//   the main or the render thread, which the engine's mutex serialises: m_tiles and m_listeners
//   take no lock.
// - SyncLoadTile and Process run on a worker of the global pool; they touch only the tile they
//   are given, the cache and fields fixed after Init.
// - The cache calls OnTileChanged on its own threads; only m_pendingIds, under m_pendingLock, is
//   shared with them, and one posted main-thread job drains it.

#include "DataProvider/Cache.h"
#include "DataProvider/Tile.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Types.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>
#include <utility>

namespace dp {

class CDataProvider : public cache::ICache::IListener,
                      public zp::zpAlloc,
                      public zp::EmulTimer::CancellableSingleShot<CDataProvider>
{
public:
    using TTilePtr = zp::shared_ptr<ITile>;
    using TOnLoaded = zp::function<void, const TTilePtr&, bool>;
    using TOnCreated = zp::function<void, const TTilePtr&>;
    using TProgress = zp::function<void, TAsyncOpStatus, zp::int32>;
    using TTransfer = zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>;

    // The provider's listeners, called on the thread that makes the change (main or render).
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // dropped: the provider removed the tile (true) or only invalidated it.
        virtual void OnTileChanged(zp::uint64 tileId, bool dropped, zp::uint8 flag);
        virtual void OnAreaChanged(const TRect& rect, bool dropped, zp::uint8 flag);
        virtual void OnDatasetChanged(zp::uint8 updated);
        // Never called by the base: a stash refreshes the tiles it shows (RefreshTile).
        virtual void OnCacheRefresh() = 0;
        // Every tile was dropped.
        virtual void OnReset();
        virtual void QueryText(zp::StringW& out, zp::int32 key);
        virtual void QueryObject(zp::shared_ptr<ITileObject>& out, zp::int32 key);
    };

    // RequestTile's answer: the tile, and whether this call queued a load.
    struct TRequest
    {
        TTilePtr m_tile;
        bool m_queued = false;
    };

    static constexpr zp::uint8 KNoType = 255;
    static constexpr zp::uint32 KNoGrabLimit = 0xFFFFFFFF;

    CDataProvider();
    ~CDataProvider() override;
    CDataProvider(const CDataProvider&) = delete;
    CDataProvider& operator=(const CDataProvider&) = delete;

    // --- the cache's calls (cache::ICache::IListener) ---
    // Renews the stamps, then tells every listener. Main thread.
    void OnDatasetChanged(bool updated) override;
    // Any thread: queued for the main thread (OnTileUpdated).
    void OnTileChanged(zp::uint64 cacheTileId) override { OnTileUpdated(cacheTileId); }
    // The cache's storage needs a clean-up (OnStorageCleanUpRequest).
    void OnCacheChanged() override { OnStorageCleanUpRequest(); }
    void GetRootTiles(zp::vector<zp::uint64>& tiles) override { GetGrabRootTiles(tiles); }

    // --- provider operations ---
    // Stores type and param, registers with the controller, takes the cache of (type, param)
    // and subscribes to it under the param, then chooses the data stamp.
    virtual void Init(zp::uint8 type, zp::uint32 param);
    virtual void OnTileUpdated(zp::uint64 cacheTileId);
    virtual void OnStorageCleanUpRequest();
    // Appends the 18 level-0 ids, rows 0 to 2, columns 0 to 5 in each row.
    virtual void GetGrabRootTiles(zp::vector<zp::uint64>& tiles);
    // True only when the id was not raised to the reduce level and the cache holds exactly it;
    // found gets the tile id the cache holds for it (maybe an ancestor), 0 for none.
    virtual bool FindCachedTile(zp::uint64 tileId, zp::uint64& found);
    virtual bool IsTileCached(zp::uint64 tileId, zp::int32& info);
    virtual bool NeedsDownload(zp::uint64 tileId);
    virtual void RefreshTile(const TTilePtr& tile);
    virtual bool IsTileOutdated(const TTilePtr& tile);
    virtual zp::uint8 GetReduceLevel();
    virtual bool HasCache() { return bool(m_cache); }
    virtual bool QueryHook(void* object, zp::uint32 flags, void* output);
    virtual bool IsDownloading();
    // Removes, in ascending id order, every tile that no one else references.
    virtual void PurgeUnusedTiles();
    // Decodes the loaded bytes into the tile (a pool worker; touches only that tile).
    virtual void Process(const TTilePtr& tile, zp::BinMem& data) = 0;
    virtual zp::uint64 MakeCacheTileId(zp::uint64 tileId);
    virtual zp::uint64 GetTileIdFromCacheId(zp::uint64 cacheTileId);
    // Changed tiles are removed (true) rather than marked invalid.
    virtual bool DropsChangedTiles(zp::uint64 tileId, zp::uint8 flag);
    virtual bool DropsChangedTiles(const TRect& rect, zp::uint8 flag);
    virtual TTilePtr CreateTile(zp::uint64 tileId) = 0;
    // Loads and processes one tile on the calling thread.
    virtual void SyncLoadTile(const TTilePtr& tile, const TOnLoaded& onLoaded);
    virtual zp::uint32 GetCachePageSize();
    virtual zp::uint32 GetCacheVersion() { return 2; }
    virtual zp::uint32 GetCacheLevelLimit() { return 17; }

    // --- tiles (main or render thread) ---
    TRequest RequestTile(zp::uint64 tileId, const TOnLoaded& onLoaded, const TOnCreated& onCreated);
    TTilePtr FindTile(zp::uint64 tileId);
    // No tile of that id, or the provider's entry is its only reference.
    bool CanDiscardTile(zp::uint64 tileId);
    void ResetTiles();
    void NotifyTileChanged(zp::uint64 cacheTileId, zp::uint8 flag);
    void NotifyAreaChanged(const TRect& rect, zp::uint8 flag);
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);
    void FetchStamps();
    bool HitTest(const TRect& rect, zp::uint32 flags);
    double GetNearestDistance(const TRect& area);
    // Raises the id to its ancestor at the reduce level when deeper; true when it did.
    bool ClampToReduceLevel(zp::uint64& tileId);
    bool GrabOfflineData(const TRect& rect, const TProgress& progress, const TTransfer& status);
    bool GrabTiles(const zp::vector<zp::uint64>& tiles, const TProgress& progress,
                   const TTransfer& status);
    // level above 12 means none; 0xFFFFFFFF tiles means no limit.
    void SetGrabParams(zp::uint32 level, zp::uint32 maxTiles);
    bool HasGrabLevel() const { return m_grabLevel != 0; }
    void StopCache();
    void* AllocPointsArray();
    void FreePointsArray(void* record);

    zp::uint8 GetType() const { return m_type; }
    zp::uint32 GetParam() const { return m_param; }
    zp::uint32 GetStamp() const { return m_stamp.load(); }
    const zp::shared_ptr<cache::ICache>& GetCache() const { return m_cache; }
    zp::uint32 GetGrabLevel() const { return m_grabLevel; }
    zp::uint32 GetGrabMaxTiles() const { return m_grabMaxTiles; }
    zp::uint64 GetTileCount() const { return m_tiles.size(); }

    zp::shared_ptr<CDataProvider> GetShared() const { return m_self.Lock(); }
    zp::weak_ptr<CDataProvider> GetWeak() const { return m_self; }
    // For MakeProvider: the provider's own shared reference.
    void SetSelf(const zp::shared_ptr<CDataProvider>& self) { m_self = self; }

protected:
    // The stamp chosen among stamps for now (seconds since 1970): the last one below now, else
    // the first; 0 for none.
    static zp::uint32 ChooseStamp(const zp::vector<zp::int32>& stamps, zp::int64 now);
    // The current time for the stamp choice; tests inject theirs.
    virtual zp::int64 GetNow();
    // The registered listeners (main or render thread, as their registration).
    const zp::vector<IListener*>& GetListeners() const { return m_listeners; }

    zp::uint32 m_cacheFlags = 1;

private:
    void QueueLoad(const TTilePtr& tile, const TOnLoaded& onLoaded);
    void ProcessPendingTiles();
    // Drops or invalidates the tile of tileId.
    void ChangeTile(zp::uint64 tileId, bool dropped);

    zp::weak_ptr<CDataProvider> m_self;
    zp::uint8 m_type = KNoType;
    zp::uint32 m_param = 0;
    zp::vector<IListener*> m_listeners;
    zp::map<zp::uint64, TTilePtr> m_tiles;
    zp::ThreadSync m_pendingLock;
    zp::vector<zp::uint64> m_pendingIds;
    zp::shared_ptr<cache::ICache> m_cache;
    TTimestamps m_stamps;
    // Read by the pool's loads while the main thread may renew it.
    std::atomic<zp::uint32> m_stamp{0};
    zp::uint32 m_grabLevel = 0;
    zp::uint32 m_grabMaxTiles = KNoGrabLimit;
};

// Makes a provider owned by a shared pointer that knows its weak self reference; Init comes next.
template <class T, class... A> zp::shared_ptr<T> MakeProvider(A&&... args)
{
    zp::shared_ptr<T> provider = zp::make_shared<T>(std::forward<A>(args)...);
    if (provider)
        provider->SetSelf(provider);
    return provider;
}

} // namespace dp
