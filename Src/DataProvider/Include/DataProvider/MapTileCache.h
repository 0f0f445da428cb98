#pragma once

// CMapCache: the tile cache of the offline map database (namespace dp::cache). For every 32-bit
// tile id it answers whether the tile's header is known (valid), which sections the tile holds,
// where they lie and what their bytes are. Headers of recently used tiles stay in memory; the
// rest is read through the process-wide map database reader. A tile whose header cannot be read
// is missing: when online map data is allowed it is queued, and 5 ms after the first such request
// one download run fetches everything queued meanwhile into the reader's online tile store
// (MapTileDownloader.h). The store reports stored, abandoned and corrupted tiles back through
// IDBStorageListener; the cache then drops and re-reads those headers and tells its listeners.
//
// Map data types of the callers and the sections they read:
//   2, 7 -> section 1 | 3, 8 -> section 3 | 4 -> section 4 (present only with a non-zero size)
//   1, 5, 6, 9 -> section 2 when present, else section 6 | anything else is refused (assertion)
//
// Creation: the data provider controller makes one at its initialisation, `make_shared` then
// `Init()`, and hands it an IEnvironment (its data location and provider registry). Until the
// controller exists, tests do the same and register listeners themselves.
//
// Threads: providers call from the main thread and their workers; the storage reports on the
// main thread (the work of OnTileDiscarded and OnZoneRemoved, which come under the store's
// locks, is moved there). The header lock guards the shared header
// cache and its lookaside (held across a header read); header caches 0 and 1 have no lock and
// belong to one thread each. The queue lock guards the pending set and the download queue. The
// two locks are never held together. Listeners are registered before notifications can arrive
// (the list has no lock); each notification locks the weak reference for the call.
// Download runs and GrabTiles retries run on the timer manager given at construction (the main
// manager by default); GrabTiles reports reach their completion there too.

#include "DataProvider/Cache.h"

#include "DBReader/MapDBReader.h"

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/STL/stl_set.h"
#include "Platform/Threads/EmulTimer.h"
#include "Platform/Utils/ThreadSync.h"

#include <atomic>

namespace dp::cache {

class CMapDownloader;

// The HTTP connection pool's request group of every map tile request.
constexpr zp::uint32 KMapTileRequestGroup = 0x1000002;
// Download result codes of the map tiles.
constexpr zp::int32 KMapTileOk = 0;
constexpr zp::int32 KMapTileWriteFailed = -1;
constexpr zp::int32 KMapTileCancelled = -3;
constexpr zp::int32 KMapTileStoreRefused = -6;
constexpr zp::int32 KMapTileAlreadyPending = -10;
constexpr zp::int32 KMapTileNotFound = -24;
constexpr zp::int32 KMapTileOffline = -25;
constexpr zp::int32 KMapTileNothingToDo = -35;

class CMapCache : public ICache,
                  public DBReader::ITileAccess,
                  public DBReader::IDBStorageListener,
                  public zp::EmulTimer::CancellableSingleShot<CMapCache>,
                  public zp::zpAlloc
{
public:
    // One cached tile header: the reader's record plus whether it was read and parsed.
    struct TTileHeader : public DBReader::TTileHeader
    {
        bool m_Valid = false;
    };

    // What the cache asks of its owner about map data type 1: the data location's answers and
    // the provider registry. Any thread.
    class IEnvironment
    {
    public:
        virtual ~IEnvironment() = default;
        // Online map data may be fetched now (asked anew every time).
        virtual bool IsOnlineAllowed() = 0;
        // The map tile service's address (the services list's service 1); empty when none.
        virtual zp::StringA GetServiceAddress() = 0;
        // The transfer statistics hook of map tile requests; may be empty.
        virtual zp::shared_ptr<zp::HTTPConnectionPool::ITransfer> GetTransfer() = 0;
        // Whether a provider of data type 1 is registered, and whether it holds the tile busy.
        virtual bool HasMapProvider() = 0;
        virtual bool IsTileBusy(zp::uint32 tileId) = 0;
    };

    // Cache sizes: headers of the shared cache and of a large or small cache 0 / 1.
    static constexpr zp::uint32 KLargeHeaderCache = 5000;
    static constexpr zp::uint32 KSmallHeaderCache = 20;
    // Coalescing delay of on-demand downloads and retry delay of GrabTiles batches, in ms.
    static constexpr zp::uint32 KDownloadDelayMs = 5;
    static constexpr zp::uint32 KBatchRetryMs = 500;

    // env may be empty: online data allowed, no service address, no hook, no provider.
    // timers: the manager of posted procedures (none: the platform's main manager).
    explicit CMapCache(const zp::shared_ptr<IEnvironment>& env, zp::MultiTimer* timers = nullptr);
    ~CMapCache() override;
    CMapCache(const CMapCache&) = delete;
    CMapCache& operator=(const CMapCache&) = delete;

    // Creates and opens its own reader when the process has none, sizes the shared header
    // cache and registers the request group. False only when the shared header cache could not
    // be sized (logged; the cache still answers, as a cache without headers). Main thread, once.
    bool Init();

    // --- ICache ---
    void AddListener(const zp::weak_ptr<IListener>& listener, zp::uint32 dataType) override;
    void RemoveListeners(zp::uint32 dataType) override;
    zp::uint64 GetAvailableTile(zp::uint64 tileId, zp::uint32 dataType, zp::int32& size,
                                zp::uint32 flags) override;
    bool IsTileAvailable(zp::uint64 tileId, bool doNotDownload, bool request,
                         zp::int32& size) override;
    bool CanDownloadTile(zp::uint64 tileId) override;
    bool GetTileInfo(zp::uint64 tileId, zp::uint32& stamp, zp::int32* size) override;
    bool GetZoneTile(zp::uint64 tileId, zp::uint64& zoneId, zp::uint32& stamp) override;
    bool IsTileUpToDate(zp::uint64 tileId) override;
    bool GetTile(zp::uint64 tileId, zp::uint32 dataType, zp::BinMem& stream,
                 bool hashOnly) override;
    TStoreFileAnswer QueryStoreFile(const zp::StringW& path, double fraction,
                                    zp::uint32 budgetMs) override;
    zp::StringW GetStoreName() override;
    zp::int64 GetStoreUsage(const zp::StringW& path) override;
    // MapTileScheduler.cpp
    bool GrabTiles(const zp::vector<zp::uint64>& tiles,
                   const zp::function<void, TAsyncOpStatus, zp::int32>& done,
                   const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer) override;
    void CancelDownloads() override;
    bool HasPendingDownloads() override;

    // --- ITileAccess (selector 0 and 1: the unlocked caches; anything else the shared one, whose
    // headers are handed out as the calling thread's copy) ---
    bool InitTileAccess(zp::uint8 large, zp::int32 selector) override;
    const DBReader::TTileHeader* GetTileHeader(zp::uint32 tileId, bool* valid,
                                               zp::int32 selector) override;
    bool RequestTiles(const zp::vector<zp::uint32>& tileIds, zp::int32 selector) override;

    // --- IDBStorageListener (the online tile store's reports) ---
    // A record of the tile was committed: wasUpdate for the section-4 record of a level-12 tile,
    // length 0 for an empty record.
    void OnTileWritten(zp::uint32 tileId, bool wasUpdate, zp::uint32 length) override;
    void OnTileAborted(zp::uint32 tileId, bool wasUpdate) override;
    void OnWriteFailed() override;
    bool CanRemoveZone(zp::uint32 zoneKey) override;
    void OnZoneRemoved(zp::uint32 zoneKey) override;
    void OnTileDiscarded(zp::uint32 tileId) override;

    // The stored tile's report: drops and re-reads the header, tells the listeners whose type
    // has data when notify is set, and ends the tile's pending state (a level-12 tile whose
    // section-4 record is still due, complete false, stays pending).
    void OnTileStored(zp::uint32 tileId, bool complete, bool notify);
    void OnTileAbandoned(zp::uint32 tileId);
    // The store changed as a whole: every live listener hears OnCacheChanged.
    void OnStoreChanged();

    // The header of the tile in the selector's cache; never null (a cache without entries and a
    // cache without a reader answer an invalid header). The pointer stays valid until the entry
    // is replaced: copy what you need before further lookups of the same cache.
    const TTileHeader* GetTileHeader(zp::uint32 tileId, zp::int32 selector);
    // The shared cache's header when it is valid, else null.
    const TTileHeader* GetValidTileHeader(zp::uint32 tileId);
    static bool TileHasData(const TTileHeader& header, zp::uint32 dataType);
    // Offset -1 and size 0 when the type has no section in the header.
    static void GetOffsetAndSize(const TTileHeader& header, zp::uint32 dataType, zp::int32& offset,
                                 zp::uint32& size);
    static zp::shared_ptr<DBReader::CDBReader> GetReader();
    // Forgets every pending and queued tile and every cached header. Main thread.
    void Clear();

    // --- on-demand downloads (MapTileScheduler.cpp) ---
    // Asks for the tile of header (read with selector), its zone tile and its storage chain;
    // true when any of them was asked for.
    bool RequestTile(const TTileHeader& header, zp::int32 selector);
    // Marks the tile pending and queues it (unless it was pending already); sets asked.
    void EnqueueTile(zp::uint32 tileId, bool& asked);
    void ScheduleDownload();
    void DownloadPendingTiles();
    // Queues the request of one downloader with ids (taken over); counter, when given, grows by
    // the number of OnTileDone calls to expect. True when the pool took it; on false the caller
    // keeps the downloader, which keeps the ids.
    bool StartRequest(CMapDownloader* downloader, zp::set<zp::uint32>&& ids,
                      std::atomic<zp::int32>* counter);

    // The shared reference the controller keeps; the scheduler binds posted work to it.
    void SetWeakSelf(const zp::shared_ptr<CMapCache>& self) { m_WeakSelf = self; }

    // For tests and benchmarks: header reads through the reader since construction.
    zp::uint64 GetHeaderReads() const { return m_HeaderReads.load(); }
    bool IsOnlineAllowed();

private:
    struct TGrabListener;
    struct TBatch;
    using THeaderCache = zp::data_cache<TTileHeader, zp::uint32>;
    struct THeaderSlot
    {
        THeaderCache* m_pCache = nullptr;
        TTileHeader* m_pLast = nullptr;
        TTileHeader* m_pPrevious = nullptr;
    };
    struct TListenerEntry
    {
        zp::uint32 m_DataType;
        zp::weak_ptr<IListener> m_Listener;
    };

    static zp::uint32 SlotOf(zp::int32 selector)
    {
        return selector == 0 || selector == 1 ? selector : 2;
    }
    zp::shared_ptr<DBReader::CDBReader> InitDBReader();
    bool SizeHeaderCache(zp::uint32 slot, bool large);
    const TTileHeader* LookUp(THeaderSlot& slot, zp::uint32 tileId);
    void FillHeader(TTileHeader& header, zp::uint32 tileId);
    // Under the header lock: the shared entry of the tile goes (and its lookaside reference).
    void DropSharedHeader(zp::uint32 tileId);
    bool SharedHeaderValid(zp::uint32 tileId);
    // Tiles that store the tile's header data, nearest first (the tile itself not included).
    void StorageChain(zp::uint32 tileId, zp::vector<zp::uint32>& chain);
    void DiscardTile(zp::uint32 tileId);
    void DropZone(zp::uint32 zoneKey);
    void RetryBatch(const zp::shared_ptr<TBatch>& batch);
    bool Post(zp::uint32 delayMs, const zp::procedure<void>& proc, const void* owner);
    void CancelPosted(const void* owner);

    zp::vector<TListenerEntry> m_Listeners; // ordered by data type, insertion order within one
    THeaderSlot m_Slots[3];                 // caches 0, 1 and the shared one
    zp::ThreadSync m_HeaderLock;            // the shared cache and its lookaside
    std::atomic<bool> m_DownloadScheduled{false};
    zp::set<zp::uint32> m_Pending;
    zp::set<zp::uint32> m_Queue;
    zp::ThreadSync m_QueueLock;
    zp::shared_ptr<DBReader::CDBReader> m_OwnReader;
    zp::shared_ptr<IEnvironment> m_Env;
    zp::MultiTimer* m_Timers;
    zp::weak_ptr<CMapCache> m_WeakSelf;
    std::atomic<zp::uint64> m_HeaderReads{0};
    bool m_GroupRegistered = false;
    // The owner key of posted batch retries (cancelled together by CancelDownloads).
    char m_RetryOwner = 0;
};

} // namespace dp::cache
