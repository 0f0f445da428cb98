// The provider base: life cycle, cache subscription, stamps and cache tile ids, and the cache
// questions answered per tile.

#include "DataProvider/DataProvider.h"

#include "DataProvider/DataProviderController.h"
#include "DataProvider/OnlineServicesLocator.h"
#include "ProviderLog.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Internet/CommBuffersIn.h"
#include "Platform/Utils/Platform.h"

#include <algorithm>
#include <ctime>

namespace dp {

void CDataProvider::IListener::OnTileChanged(zp::uint64, bool, zp::uint8) {}
void CDataProvider::IListener::OnAreaChanged(const TRect&, bool, zp::uint8) {}
void CDataProvider::IListener::OnDatasetChanged(zp::uint8) {}
void CDataProvider::IListener::OnReset() {}

void CDataProvider::IListener::QueryText(zp::StringW& out, zp::int32)
{
    out.Set(u"");
}

void CDataProvider::IListener::QueryObject(zp::shared_ptr<ITileObject>& out, zp::int32)
{
    out.reset();
}

CDataProvider::CDataProvider() : zp::EmulTimer::CancellableSingleShot<CDataProvider>(this) {}

CDataProvider::~CDataProvider()
{
    if (m_cache) {
        m_cache->CancelDownloads();
        m_cache->RemoveListeners(m_param);
    }
    if (zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance())
        controller->UnregisterDataProvider(this);
    // Tiles go without telling the listeners; pending single shots are cancelled by the base.
    m_tiles.clear();
    m_listeners.clear();
}

void CDataProvider::Init(zp::uint8 type, zp::uint32 param)
{
    m_type = type;
    m_param = param;
    if (zp::shared_ptr<CDataProviderController> controller =
            CDataProviderController::GetInstance()) {
        const zp::shared_ptr<CDataProvider> self = GetShared();
        // The cache is taken before the registration: broadcasts on other threads read it once
        // the provider is registered, and the registry's lock publishes it to them.
        zp::shared_ptr<cache::ICache> cache = controller->GetCache(
            type, param, GetCachePageSize(), GetCacheVersion(), GetCacheLevelLimit());
        m_cache = cache;
        controller->RegisterDataProvider(self);
        // Without a shared owner there is no weak reference to subscribe with.
        if (m_cache && self)
            m_cache->AddListener(zp::weak_ptr<cache::ICache::IListener>(
                                     zp::shared_ptr<cache::ICache::IListener>(self)),
                                 m_param);
    }
    FetchStamps();
}

void CDataProvider::OnDatasetChanged(bool updated)
{
    FetchStamps();
    const zp::vector<IListener*> listeners(m_listeners);
    for (IListener* listener : listeners)
        listener->OnDatasetChanged(updated ? 1 : 0);
}

void CDataProvider::GetGrabRootTiles(zp::vector<zp::uint64>& tiles)
{
    cache::ICache::IListener::GetRootTiles(tiles);
}

bool CDataProvider::IsTileCached(zp::uint64 tileId, zp::int32& info)
{
    if (!m_cache)
        return false;
    // No download and no refresh request: a plain question about the stored tile.
    return m_cache->IsTileAvailable(tileId, true, false, info);
}

bool CDataProvider::NeedsDownload(zp::uint64 tileId)
{
    if (!m_cache)
        return false;
    ClampToReduceLevel(tileId);
    return m_cache->CanDownloadTile(MakeCacheTileId(tileId));
}

void CDataProvider::RefreshTile(const TTilePtr& tile)
{
    // Asking makes the cache request a refresh of a stale tile; the answer is not needed.
    if (m_cache && tile)
        m_cache->IsTileUpToDate(MakeCacheTileId(tile->GetTileId()));
}

bool CDataProvider::IsTileOutdated(const TTilePtr& tile)
{
    if (!m_cache || !tile)
        return true;
    return !m_cache->IsTileUpToDate(MakeCacheTileId(tile->GetTileId()));
}

zp::uint8 CDataProvider::GetReduceLevel()
{
    return CDataProviderController::GetReduceLevel(m_type);
}

bool CDataProvider::QueryHook(void*, zp::uint32, void*)
{
    return false;
}

bool CDataProvider::IsDownloading()
{
    return m_cache && m_cache->HasPendingDownloads();
}

zp::uint64 CDataProvider::MakeCacheTileId(zp::uint64 tileId)
{
    const zp::uint32 stamp = m_stamp.load(std::memory_order_relaxed);
    if (stamp == 0)
        return tileId;
    if ((tileId & 0xFFFFFFFF00000000ull) != 0)
        DP_ASSERT_TEXT("(nId & 0xffffffff00000000) == 0", "dp::CDataProvider::MakeCacheTileId");
    return zp::uint64(stamp) << 32 | (tileId & 0xFFFFFFFFull);
}

zp::uint64 CDataProvider::GetTileIdFromCacheId(zp::uint64 cacheTileId)
{
    return m_stamp.load(std::memory_order_relaxed) != 0 ? (cacheTileId & 0xFFFFFFFFull)
                                                        : cacheTileId;
}

bool CDataProvider::DropsChangedTiles(zp::uint64, zp::uint8)
{
    return true;
}

bool CDataProvider::DropsChangedTiles(const TRect&, zp::uint8)
{
    return true;
}

zp::uint32 CDataProvider::GetCachePageSize()
{
    return m_type == 3 ? 10240 : 1024;
}

bool CDataProvider::ClampToReduceLevel(zp::uint64& tileId)
{
    const zp::int32 level = TileLevel(tileId);
    const zp::uint8 reduce = GetReduceLevel();
    if (level <= zp::int32(reduce))
        return false;
    tileId = TileParent(tileId, reduce);
    return true;
}

zp::uint32 CDataProvider::ChooseStamp(const zp::vector<zp::int32>& stamps, zp::int64 now)
{
    if (stamps.empty())
        return 0;
    // The last stamp below now: the one before the lower bound of now, else the first.
    const zp::int32* at =
        std::lower_bound(stamps.begin(), stamps.end(), now,
                         [](zp::int32 stamp, zp::int64 value) { return zp::int64(stamp) < value; });
    return zp::uint32(at == stamps.begin() ? stamps.front() : at[-1]);
}

zp::int64 CDataProvider::GetNow()
{
    return zp::int64(std::time(nullptr));
}

void CDataProvider::FetchStamps()
{
    if (!HasCache() || !m_cache) {
        m_stamp.store(0);
        return;
    }
    zp::BinMem info;
    if (!m_cache->GetDatasetInfo(info)) {
        m_stamp.store(0);
        return;
    }
    info.SeekStart();
    m_stamps.m_stamps.clear();
    zp::_CBMainStructDecoderRef<TTimestamps> decoder(m_stamps);
    const zp::int32 result =
        decoder.IsReady() ? zp::StructDecoder::DecodeAll(decoder, info) : zp::int32(zp::CBFail);
    if (result != zp::CBDone)
        DP_LOG(zp::Log::Error, "dp::CDataProvider::FetchStamps",
               "Failed decoding extra info for DataProvider: %d", zp::int32(m_type));
    // What was decoded before a failure is used.
    m_stamp.store(ChooseStamp(m_stamps.m_stamps, GetNow()));
}

void CDataProvider::OnStorageCleanUpRequest()
{
    if (!zp::Platform::IsMainThread()) {
        // The job holds nothing of the provider: the clean-up is the storage's.
        zp::StartSingleShot(0, zp::EmulTimer::TSingleShotProc(zp::procedure<void>([]() {
                                if (auto locator = GetOnlineServicesLocator())
                                    locator->CleanUpStorage();
                            })),
                            nullptr, __FILE__, __LINE__);
        return;
    }
    if (zp::shared_ptr<IExternalOnlineServicesLocator> locator = GetOnlineServicesLocator())
        locator->CleanUpStorage();
}

void* CDataProvider::AllocPointsArray()
{
    zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance();
    return controller ? controller->AllocPointsArray() : nullptr;
}

void CDataProvider::FreePointsArray(void* record)
{
    if (zp::shared_ptr<CDataProviderController> controller = CDataProviderController::GetInstance())
        controller->FreePointsArray(record);
}

void CDataProvider::SetGrabParams(zp::uint32 level, zp::uint32 maxTiles)
{
    m_grabLevel = level < 13 ? level : 0;
    m_grabMaxTiles = maxTiles;
}

void CDataProvider::StopCache()
{
    if (m_cache)
        m_cache->CancelDownloads();
}

} // namespace dp
