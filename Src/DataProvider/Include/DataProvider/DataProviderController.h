#pragma once

// dp::CDataProviderController: the process-wide registry of data providers. It hands out the
// provider of a (type, param) pair, creating the built-in kinds on demand; gives every provider
// its tile cache and answers per-type constants; keeps the app world map cache, the counter of
// running offline grabs and a pool of points-array records; and passes storage, reset, stop and
// grab requests on to every live provider (the broadcasts).
//
// Data provider types: 1 offline map vector data (param: map data type 1 to 9), 2 elevation
// (param 3) and offscreen renderings (33 to 37), 3 to 5 offscreen raster tiles, 6 overlays,
// 8 providers fed by their owners (no cache), 11 foreign raster tiles, 12 and 13 foreign
// databases.
//
// Registry key: type << 32 | param << 16 | instance (param's low 16 bits; type-1 params
// normalised: 2 and 7 -> 2; 1, 5, 6 and 9 -> 1). Lookups see instance 0 only.
//
// Ownership: whoever calls Create keeps the controller (the world map database, the scene); the
// process-wide holder is weak. The registry holds providers weakly.
//
// Threads: any thread. m_lock (writer preference) is taken for writing by lookups and
// registrations and for reading by the broadcasts, which call providers while they hold it:
// nothing called from a broadcast may register or unregister a provider. A broadcast's
// temporary provider references are released after the lock is given up, so a provider whose
// last reference was the broadcast's unregisters without deadlock.

#include "DataProvider/Cache.h"
#include "DataProvider/DataProvider.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/SlotPool.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Threads/ReadWriteLock.h"
#include "Platform/Types.h"

#include <atomic>

namespace dp {

// The SDK's HTTP request group of an online service (opaque here).
class IRequestGroup;

// The built-in cache makers (WorldMapCacheFactory.cpp): the app world map cache, and the online
// tile cache of (type, param) with its page size, version and level limit.
zp::shared_ptr<cache::ICache> CreateMapTileCache();
zp::shared_ptr<cache::ICache> CreateOnlineTileCache(zp::uint8 type, zp::uint32 param,
                                                    zp::uint32 pageSize, zp::uint32 version,
                                                    zp::uint32 levelLimit);

class CDataProviderController : public zp::zpAlloc
{
public:
    // Where the data of each provider type comes from (DataLocation.h).
    class IDataLocation : public zp::zpAlloc
    {
    public:
        virtual ~IDataLocation() = default;
        virtual zp::int32 GetServiceType(zp::uint8 type) = 0;
        virtual void GetServerURL(zp::StringA& url, zp::uint8 type, zp::uint32 param,
                                  bool primary) = 0;
        virtual zp::int32 GetLocationScheme(zp::uint8 type, zp::uint32 param) = 0;
        virtual zp::int32 GetLocationLevelFlag(zp::uint8 type, zp::uint32 param) = 0;
        virtual bool IsServiceAllowed(zp::uint8 type) = 0;
        virtual zp::int32 GetMaxTilesPerRequest() = 0;
        virtual void GetLayersDataPath(zp::StringW& path) = 0;
        virtual void GetRequestGroup(zp::shared_ptr<IRequestGroup>& group, zp::uint8 type) = 0;
        virtual void SetUpdateParam(zp::int32) {}
        virtual void RegisterLocation(zp::uint8 type, zp::uint32 param, const zp::StringW& first,
                                      const zp::StringW& second, zp::int32 scheme,
                                      zp::int32 levelFlag) = 0;
    };

    // The app world map cache's maker (empty answer: creation failed).
    using TMapCacheFactory = zp::function<zp::shared_ptr<cache::ICache>>;
    // The online tile caches' maker for types 2 to 6 and 11 to 13 (type, param, page size,
    // version, level limit); empty answer: none (its initialisation failed).
    using TOnlineCacheFactory = zp::function<zp::shared_ptr<cache::ICache>, zp::uint8, zp::uint32,
                                             zp::uint32, zp::uint32, zp::uint32>;
    // The maker of the provider of a (type, param) the registry accepts; Init follows. Empty
    // answer: no provider of that kind exists.
    using TProviderFactory = zp::function<zp::shared_ptr<CDataProvider>, CDataProviderController&,
                                          zp::uint8, zp::uint32>;

    // The result of trimming one storage file: 0 with value 0 when no cache owns it.
    using TTrimResult = cache::TStoreFileAnswer;

    // Takes ownership of location.
    CDataProviderController(IDataLocation* location, const TMapCacheFactory& mapCache,
                            const TProviderFactory& providers,
                            const TOnlineCacheFactory& onlineCaches);
    ~CDataProviderController();
    CDataProviderController(const CDataProviderController&) = delete;
    CDataProviderController& operator=(const CDataProviderController&) = delete;

    // The live controller, or a new one with the default location and the built-in caches and
    // providers; published only when its Init succeeded.
    static zp::shared_ptr<CDataProviderController> Create();
    // The same with the caller's makers (tests, benchmarks).
    static zp::shared_ptr<CDataProviderController>
    Create(const TMapCacheFactory& mapCache, const TProviderFactory& providers,
           const TOnlineCacheFactory& onlineCaches = TOnlineCacheFactory(&CreateOnlineTileCache));
    static zp::shared_ptr<CDataProviderController> GetInstance();

    bool Init();
    IDataLocation* GetDataLocation() { return m_location; }

    void RegisterDataProvider(const zp::shared_ptr<CDataProvider>& provider);
    void UnregisterDataProvider(const CDataProvider* provider);
    zp::shared_ptr<CDataProvider> GetDataProvider(zp::uint8 type, zp::uint32 param);
    zp::shared_ptr<cache::ICache> GetCache(zp::uint8 type, zp::uint32 param, zp::uint32 pageSize,
                                           zp::uint32 version, zp::uint32 levelLimit);
    // The app world map cache (shared by the type-1 providers), or none.
    zp::shared_ptr<cache::ICache> GetMapCache() const { return m_mapCache; }

    static zp::uint8 GetReduceLevel(zp::uint8 type);
    // Pixel format of raster tiles: 1, 2, 3 (16, 24, 32 bits per pixel); 0 for none.
    static zp::int32 GetInternalFormat(zp::uint8 type, zp::uint32 param);
    static zp::int32 GetImageKind(zp::uint8 type, zp::uint32 param);
    // The key's param: normalised for type 1, low 16 bits.
    static zp::uint16 NormaliseParam(zp::uint8 type, zp::uint32 param);

    // --- broadcasts ---
    void ResetAll();
    // StopCache on the providers of type (all for 0).
    void StopCaches(zp::uint8 type);
    void PurgeProviders();
    bool IsIdle();
    // The distinct, non-empty storage names of the providers' caches, sorted.
    void GetStorageNames(zp::vector<zp::StringW>& names);
    // The first cache's answer other than -1 for the storage file, else -1.
    zp::int64 FindStorageOwner(const zp::StringW& name);
    // Asks each cache in turn to trim the file; the first answer with a non-zero status ends
    // the walk, else the last answer (status 0).
    void TrimStorages(TTrimResult& result, const zp::StringW& path, double fraction,
                      zp::uint32 budgetMs);
    void GrabOfflineData(const TRect& rect);
    bool GrabProviderOfflineData(zp::uint8 type, zp::uint32 param, const TRect& rect,
                                 const CDataProvider::TProgress& progress,
                                 const CDataProvider::TTransfer& status);
    bool IsGrabbingOfflineData() const;
    // The progress function of the grabs GrabOfflineData starts: status 0 counts a grab in
    // ("Start offline data grabber" for the first), status 2 counts it out ("Stop ..." for the
    // last); any thread.
    CDataProvider::TProgress MakeGrabProgress();

    // A zeroed 40-byte points-array record, or null when the pool is exhausted.
    void* AllocPointsArray();
    void FreePointsArray(void* record);

private:
    struct TEntry
    {
        zp::weak_ptr<CDataProvider> m_provider;
        const CDataProvider* m_raw = nullptr; // identity only; never dereferenced
    };
    using TLive = zp::vector<zp::shared_ptr<CDataProvider>>;

    static zp::uint64 MakeKey(zp::uint8 type, zp::uint32 param, zp::uint16 instance);
    // Under the read lock: a reference to each live provider, in key order (the caller releases
    // them after unlocking). expired: set when an expired entry was met.
    void CollectLive(TLive& live, bool* expired);
    // Whether the registry accepts (type, param); reports the assertion for an unknown kind.
    static bool IsKnownKind(zp::uint8 type, zp::uint32 param);

    IDataLocation* m_location;
    TMapCacheFactory m_mapCacheFactory;
    TProviderFactory m_providerFactory;
    TOnlineCacheFactory m_onlineCacheFactory;
    zp::ReadWriteLock m_lock{false};
    zp::map<zp::uint64, TEntry> m_providers;
    zp::shared_ptr<cache::ICache> m_mapCache;
    zp::shared_ptr<std::atomic<zp::int32>> m_grabCounter;
    zp::shared_ptr<zp::SlotPool> m_pointsPool;
};

// The providers the registry creates (BuiltInProviders.cpp).
zp::shared_ptr<CDataProvider> CreateBuiltInProvider(CDataProviderController& controller,
                                                    zp::uint8 type, zp::uint32 param);

} // namespace dp
