// The controller's life cycle, registry, cache factory, per-type constants and points pool.

#include "DataProvider/DataProviderController.h"

#include "DataProvider/DataLocation.h"
#include "ProviderLog.h"

#include <cstring>
#include <mutex>

namespace dp {

namespace {

// The process-wide weak holder of the published controller.
struct TControllerSlot
{
    std::mutex m_lock;
    zp::weak_ptr<CDataProviderController> m_instance;
};

TControllerSlot& Slot()
{
    static TControllerSlot slot;
    return slot;
}

constexpr zp::int64 KPointsRecordSize = 40;

} // namespace

CDataProviderController::CDataProviderController(IDataLocation* location,
                                                 const TMapCacheFactory& mapCache,
                                                 const TProviderFactory& providers,
                                                 const TOnlineCacheFactory& onlineCaches)
    : m_location(location), m_mapCacheFactory(mapCache), m_providerFactory(providers),
      m_onlineCacheFactory(onlineCaches)
{
}

CDataProviderController::~CDataProviderController()
{
    {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        // No strong reference is made here: releasing one could end another controller under
        // the slot's lock. An expired holder is this controller's (or nobody's).
        if (Slot().m_instance.expired())
            Slot().m_instance.reset();
    }
    m_pointsPool.reset();
    m_grabCounter.reset();
    m_mapCache.reset();
    {
        zp::WriteLockGuard lock(m_lock);
        m_providers.clear();
    }
    delete m_location;
}

zp::shared_ptr<CDataProviderController> CDataProviderController::Create()
{
    return Create(TMapCacheFactory(&CreateMapTileCache), TProviderFactory(&CreateBuiltInProvider));
}

zp::shared_ptr<CDataProviderController>
CDataProviderController::Create(const TMapCacheFactory& mapCache, const TProviderFactory& providers,
                                const TOnlineCacheFactory& onlineCaches)
{
    if (zp::shared_ptr<CDataProviderController> live = GetInstance())
        return live;
    // Made and initialised without the slot's lock: the map cache's creation may ask for the
    // instance. The two owners create it on the main thread, one after the other.
    CDataLocation* location = new CDataLocation();
    zp::shared_ptr<CDataProviderController> controller =
        zp::make_shared<CDataProviderController>(location, mapCache, providers, onlineCaches);
    if (!controller) {
        delete location;
        return controller;
    }
    if (controller->Init()) {
        std::lock_guard<std::mutex> lock(Slot().m_lock);
        Slot().m_instance = controller;
    }
    return controller;
}

zp::shared_ptr<CDataProviderController> CDataProviderController::GetInstance()
{
    std::lock_guard<std::mutex> lock(Slot().m_lock);
    return Slot().m_instance.Lock();
}

bool CDataProviderController::Init()
{
    m_mapCache = m_mapCacheFactory();
    if (!m_mapCache) {
        DP_LOG(zp::Log::Error, "dp::CDataProviderController::Init",
               "Fail to create app world map cache");
        return false;
    }
    m_grabCounter = zp::make_shared<std::atomic<zp::int32>>(0);
    m_pointsPool = zp::make_shared<zp::SlotPool>();
    if (!m_grabCounter || !m_pointsPool)
        return false;
    return m_pointsPool->Init(0, 32, 32, true, true);
}

zp::uint16 CDataProviderController::NormaliseParam(zp::uint8 type, zp::uint32 param)
{
    if (type == 1) {
        switch (param) {
        case 2:
        case 7:
            return 2;
        case 1:
        case 5:
        case 6:
        case 9:
            return 1;
        default:
            break;
        }
    }
    return zp::uint16(param & 0xFFFF);
}

zp::uint64 CDataProviderController::MakeKey(zp::uint8 type, zp::uint32 param, zp::uint16 instance)
{
    return zp::uint64(type) << 32 | zp::uint64(NormaliseParam(type, param)) << 16 | instance;
}

void CDataProviderController::RegisterDataProvider(const zp::shared_ptr<CDataProvider>& provider)
{
    if (!provider) {
        DP_ASSERT_TEXT("dp", "dp::CDataProviderController::RegisterDataProvider");
        return;
    }
    UnregisterDataProvider(provider.get());
    TEntry entry;
    entry.m_provider = provider;
    entry.m_raw = provider.get();
    zp::WriteLockGuard lock(m_lock);
    for (zp::uint32 instance = 0; instance <= 0xFFFF; ++instance)
        if (m_providers
                .insert(MakeKey(provider->GetType(), provider->GetParam(), zp::uint16(instance)),
                        entry)
                .second)
            return;
}

void CDataProviderController::UnregisterDataProvider(const CDataProvider* provider)
{
    // Expired references are dropped only after the lock is given up: dropping the last weak
    // reference runs no provider code, but keep the registry's critical span short anyway.
    zp::WriteLockGuard lock(m_lock);
    for (auto it = m_providers.begin(); it != m_providers.end();) {
        if (it->second.m_raw == provider || it->second.m_provider.expired())
            it = m_providers.erase(it);
        else
            ++it;
    }
}

bool CDataProviderController::IsKnownKind(zp::uint8 type, zp::uint32 param)
{
    switch (type) {
    case 1:
        if (param >= 1 && param <= 9)
            return true;
        break;
    case 2:
        return param == 3 || (param >= 33 && param <= 37);
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
        return true;
    default:
        break;
    }
    DP_ASSERT_TEXT("false", "dp::CDataProviderController::GetDataProvider");
    return false;
}

zp::shared_ptr<CDataProvider> CDataProviderController::GetDataProvider(zp::uint8 type,
                                                                       zp::uint32 param)
{
    {
        zp::WriteLockGuard lock(m_lock);
        auto it = m_providers.find(MakeKey(type, param, 0));
        if (it != m_providers.end())
            if (zp::shared_ptr<CDataProvider> live = it->second.m_provider.Lock())
                return live;
    }
    if (!IsKnownKind(type, param))
        return zp::shared_ptr<CDataProvider>();
    // Created without the lock: Init registers the provider (callers serialise their calls).
    zp::shared_ptr<CDataProvider> provider = m_providerFactory(*this, type, param);
    if (!provider)
        return provider;
    if (type == 2 && param == 3)
        provider->SetGrabParams(9, 600);
    provider->Init(type, param);
    return provider;
}

zp::shared_ptr<cache::ICache> CDataProviderController::GetCache(zp::uint8 type, zp::uint32 param,
                                                                zp::uint32 pageSize,
                                                                zp::uint32 version,
                                                                zp::uint32 levelLimit)
{
    switch (type) {
    case 1:
        return param == 8 ? zp::shared_ptr<cache::ICache>() : m_mapCache;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
    case 13:
        // Persistent (2, 3, 6, 11 to 13) or volatile (4, 5) online tile caches.
        return m_onlineCacheFactory(type, param, pageSize, version, levelLimit);
    case 8:
        return zp::shared_ptr<cache::ICache>();
    default:
        DP_ASSERT_TEXT("false", "dp::CDataProviderController::GetCache");
        return zp::shared_ptr<cache::ICache>();
    }
}

zp::uint8 CDataProviderController::GetReduceLevel(zp::uint8 type)
{
    switch (type) {
    case 2:
        return 14;
    case 3:
    case 11:
        return 17;
    case 1:
    case 4:
    case 5:
    case 6:
    case 12:
    case 13:
        return 12;
    default:
        DP_ASSERT_TEXT("false", "dp::CDataProviderController::GetReduceLevel");
        return 12;
    }
}

zp::int32 CDataProviderController::GetInternalFormat(zp::uint8 type, zp::uint32 param)
{
    if (type == 2 && param >= 33 && param <= 37)
        return 3;
    if (type == 3 || type == 11)
        return 1;
    if (type == 4 || type == 5)
        return 2;
    DP_ASSERT_TEXT("false", "dp::CDataProviderController::GetInternalFormat");
    return 0;
}

zp::int32 CDataProviderController::GetImageKind(zp::uint8 type, zp::uint32 param)
{
    return type == 2 && param >= 33 && param <= 37 ? 1 : 2;
}

void* CDataProviderController::AllocPointsArray()
{
    if (!m_pointsPool)
        return nullptr;
    void* record = m_pointsPool->Alloc(KPointsRecordSize);
    // An empty points vector and its flag.
    if (record)
        std::memset(static_cast<zp::uint8*>(record) + 8, 0, 24);
    return record;
}

void CDataProviderController::FreePointsArray(void* record)
{
    if (m_pointsPool)
        m_pointsPool->Free(record);
}

} // namespace dp
