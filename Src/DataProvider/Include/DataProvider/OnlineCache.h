#pragma once

// dp::cache::COnlineCache: the common part of the caches that keep downloaded tiles of one
// online provider type and parameter (the volatile cache of the weather types, the persistent
// cache of the others). It keeps the dataset information (version, validity, send-hashes flag,
// fetched by the information downloader), queues requested tiles and sends them in batches with
// the tiles downloader of its type, stores what comes back through the derived class and tells
// its listener (the data provider) what changed.
//
// The dataset information is valid while the version is not 0, no information download is in
// flight (valid-until = KInfoInFlight) and now is before valid-until. A stored tile is outdated
// when its stamp is below the version.
//
// Every cache of the process observes one shared 50 ms tiles timer (held through a global weak
// reference); its tick asks for the information when it ran out, sends the pending requests
// (Dispatch) and fetches the root tiles of a new dataset (Refresh).
//
// Creation: make the derived cache through zp::make_shared, call SetWeakSelf with it, then its
// Open/Init (which ends with LoadStoredInfo and the timer).
//
// Threads: the tick, the posted information handler, batch retries, Refresh, Dispatch and
// GrabTiles run on the main thread (the thread that ticks the environment's timer manager). The
// downloaders' callbacks come from the HTTP engines' threads; they touch the in-flight set and
// the pending requests only under m_lock. Tile queries may come from any thread.

#include "DataProvider/Cache.h"
#include "DataProvider/OnlineDownloaders.h"

#include "Platform/DateTime/Time.h"
#include "Platform/Threads/EmulTimer.h"

#include <atomic>

namespace dp::cache {

class COnlineCache : public ICache,
                     public online::CInfoDownloader::IListener,
                     public online::CTilesDownloader::IListener,
                     public zp::Timer::PTimerObserver,
                     public zp::zpAlloc
{
public:
    // The tile-id functions of the providers: the level of an id, and the id of its ancestor at
    // a level (both for ids without bit 63).
    using TLevelFn = zp::int32 (*)(zp::uint64 tileId);
    using TAncestorFn = zp::uint64 (*)(zp::uint64 tileId, zp::int32 level);

    static constexpr zp::int64 KInfoInFlight = INT64_MAX;
    static constexpr zp::uint32 KTimerIntervalMs = 50;
    static constexpr zp::uint32 KRetryDelayMs = 100;
    // Posted batch retries give up after this long without valid dataset information.
    static constexpr zp::int64 KRetryLimitSeconds = 60;
    static constexpr zp::int32 KResultUpToDate = -35;
    static constexpr zp::int32 KResultOffline = -25;

    // The map's tile ids (QTreeTools): level, and ancestor at a level.
    static zp::int32 MapTileLevel(zp::uint64 tileId);
    static zp::uint64 MapTileAncestor(zp::uint64 tileId, zp::int32 level);

    COnlineCache(const zp::shared_ptr<online::IEnvironment>& env, zp::uint8 type, zp::uint32 param,
                 TLevelFn getLevel, TAncestorFn ancestor);
    ~COnlineCache() override;
    COnlineCache(const COnlineCache&) = delete;
    COnlineCache& operator=(const COnlineCache&) = delete;

    void SetWeakSelf(const zp::weak_ptr<COnlineCache>& self) { m_self = self; }
    zp::uint8 GetProviderType() const { return m_type; }
    zp::uint32 GetParam() const { return m_param; }

    // --- ICache (the parts common to both stores) ---
    void AddListener(const zp::weak_ptr<ICache::IListener>& listener, zp::uint32 dataType) override;
    void RemoveListeners(zp::uint32 dataType) override;
    zp::uint64 GetAvailableTile(zp::uint64 tileId, zp::uint32 dataType, zp::int32& size,
                                zp::uint32 flags) override;
    bool IsTileAvailable(zp::uint64 tileId, bool doNotDownload, bool request,
                         zp::int32& size) override;
    bool IsTileUpToDate(zp::uint64 tileId) override;
    bool GrabTiles(const zp::vector<zp::uint64>& tiles,
                   const zp::function<void, TAsyncOpStatus, zp::int32>& done,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer) override;
    void CancelDownloads() override;
    bool HasPendingDownloads() override;

    // --- CInfoDownloader::IListener (any thread) ---
    void OnInfoDownloaded(zp::uint32 version, zp::uint32 validity, zp::BinMem& reply,
                          bool sendHashes) override;
    void OnInfoDownloadFailed(zp::int32 result) override;
    // --- CTilesDownloader::IListener (any thread) ---
    void OnTileDownloaded(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) override;
    void OnTileUnchanged(zp::uint64 tileId, zp::uint32 stamp) override;
    void OnTileDownloadFailed(zp::uint64 tileId, zp::int32 result) override;
    bool CanRequest() override;

    // --- The tiles timer's tick (main thread) ---
    void OnTimer() override;

    // State, for the provider and tests.
    zp::uint32 GetDatasetVersion() const { return m_version; }
    zp::Time GetValidUntil() const { return zp::Time(m_validUntil.load()); }
    bool IsInfoValid();
    bool IsInfoNeeded() const { return m_infoNeeded.load(); }
    // The requests waiting to be sent, largest id first.
    online::TReqTiles GetPendingRequests();

protected:
    // The derived store.
    virtual bool StoreInfo(zp::BinMem& reply) = 0;
    virtual bool LoadInfo(zp::uint32& version, zp::Time& validUntil, bool& sendHashes) = 0;
    virtual bool StoreTile(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) = 0;
    virtual bool SetTileStamp(zp::uint64 tileId, zp::uint32 stamp) = 0;

    // The storage size of the information reply's storage settings (its field 3 read by the
    // overlay information decoder); false when the reply has none, they do not decode, or the
    // size lies outside 0 to KMaxStorageSize.
    static constexpr zp::int64 KMaxStorageSize = zp::int64(4) << 20;
    static bool ReadStorageSize(zp::BinMem& reply, zp::int64& size);
    // 512 x (size / 512 + 1): the chunk or page size a dataset's storage size asks for.
    static zp::uint32 StorageBlockSize(zp::int64 size)
    {
        return zp::uint32(512 * (size / 512 + 1));
    }
    // "prv%u_prm%u" of the type and parameter.
    zp::StringW MakeStoreName() const;

    // The end of the derived class's open: loads the kept information and joins the timer.
    void LoadStoredInfo();
    bool IsOnline() { return m_env->IsOnlineAllowed(m_type); }
    zp::shared_ptr<ICache::IListener> LockListener();
    zp::uint32 NowSeconds();

    zp::shared_ptr<online::IEnvironment> m_env;
    zp::weak_ptr<COnlineCache> m_self;
    zp::uint8 m_type;
    zp::uint32 m_param;
    std::atomic<zp::uint32> m_version{0};
    std::atomic<zp::int64> m_validUntil{0};
    std::atomic<bool> m_sendHashes{false};
    TLevelFn m_getLevel;
    TAncestorFn m_ancestor;

private:
    struct TGrabListener;
    struct TRetry;
    friend struct TGrabListener;
    friend struct TRetry;

    // The nearest stored ancestor with data: its id (0 none), level (-1 none), whether outdated.
    zp::uint64 FindAncestor(zp::uint64 tileId, zp::int32& level, bool& outdated);
    bool RequestTile(zp::uint64 tileId, bool update, bool noDownload, zp::int32 level);
    void AddRequest(zp::uint64 tileId, bool update, zp::int32 level);
    void Refresh();
    void StartInfoDownload();
    void Dispatch();
    void ApplyInfo(zp::uint32 version, zp::uint32 validity, zp::BinMem& reply, bool sendHashes);
    online::CTilesDownloader*
    MakeTilesDownloader(const zp::shared_ptr<online::CTilesDownloader::IListener>& listener,
                        const online::TTransferPtr& transfer);
    void PostRetry(const zp::shared_ptr<TRetry>& retry);
    // The environment's timer manager, else the main one.
    zp::MultiTimer* Timers();
    // The owner key of the posted batch retries (CancelDownloads drops only those).
    const void* RetryOwner() const { return &m_groups[1]; }
    void JoinTimer();
    void LeaveTimer();

    zp::weak_ptr<ICache::IListener> m_listener;
    zp::ThreadSync m_listenerLock;
    std::atomic<bool> m_rootRequested{false};
    std::atomic<bool> m_infoNeeded{false};
    zp::set<zp::uint64> m_inFlight;
    online::TReqTiles m_pending;
    zp::ThreadSync m_lock;
    zp::shared_ptr<zp::EmulTimer> m_timer;
    zp::uint32 m_groups[2] = {};
};

// The online tile cache of a provider type and parameter, opened and ready, as the provider
// controller makes it: a persistent cache for types 2, 3, 6, 11, 12 and 13 (size: its page
// size), a volatile one for types 4 and 5 (size: its chunk size); none for other types or when
// the open fails. The environment left empty is the default one (the controller's data
// location). Main thread.
zp::shared_ptr<ICache> CreateOnlineCache(zp::uint8 type, zp::uint32 param, zp::uint32 size,
                                         zp::uint32 version, zp::uint32 levelLimit,
                                         zp::shared_ptr<online::IEnvironment> env = {});

} // namespace dp::cache
