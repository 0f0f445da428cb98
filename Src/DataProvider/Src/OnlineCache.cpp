// The online tile cache: tile queries and requests, the dataset information, the tiles timer
// and the batches of the downloaders.

#include "DataProvider/OnlineCache.h"

#include "ProviderLog.h"

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Threads/ThreadServices.h"
#include "Platform/Utils/Platform.h"

#include <cstring>

namespace dp::cache {

namespace {

constexpr zp::uint64 kFlag = zp::uint64(1) << 63;
constexpr zp::int64 kThirtyDays = 25920000000000;

// The process-wide tiles timer: created by the first cache that finds none alive.
zp::ThreadSync& TimerLock()
{
    static zp::ThreadSync lock;
    return lock;
}

zp::weak_ptr<zp::EmulTimer>& SharedTimer()
{
    static zp::weak_ptr<zp::EmulTimer> timer;
    return timer;
}

zp::StringA TimeText(zp::int64 ticks)
{
    zp::StringW text;
    zp::Time(ticks).FormatAscTime(text);
    zp::StringA out;
    out.Set(text.GetPtr());
    return out;
}

} // namespace

zp::int32 COnlineCache::MapTileLevel(zp::uint64 tileId)
{
    return qttools::GetTileLevel64(tileId & ~kFlag);
}

zp::uint64 COnlineCache::MapTileAncestor(zp::uint64 tileId, zp::int32 level)
{
    return qttools::TTileIdOps64::BuildParentId64(tileId & ~kFlag, zp::uint32(level));
}

COnlineCache::COnlineCache(const zp::shared_ptr<online::IEnvironment>& env, zp::uint8 type,
                           zp::uint32 param, TLevelFn getLevel, TAncestorFn ancestor)
    : m_env(env), m_type(type), m_param(param), m_getLevel(getLevel ? getLevel : &MapTileLevel),
      m_ancestor(ancestor ? ancestor : &MapTileAncestor)
{
    const zp::int32 service = m_env->GetServiceType(type);
    m_groups[0] = online::MakeGroupId(service, param, online::KInfoKind);
    m_groups[1] = online::MakeGroupId(service, param, online::KTilesKind);
    if (zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance()) {
        pool->RegisterGroup(m_groups[0]);
        pool->RegisterGroup(m_groups[1]);
    }
}

COnlineCache::~COnlineCache()
{
    zp::CancelTimersOf(Timers(), this);
    zp::CancelTimersOf(Timers(), RetryOwner());
    if (zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance()) {
        pool->CancelRequests(m_groups[0], false, nullptr, true, false);
        pool->CancelRequests(m_groups[1], false, nullptr, true, false);
    }
    LeaveTimer();
}

void COnlineCache::JoinTimer()
{
    zp::ScopedLock lock(TimerLock());
    m_timer = SharedTimer().Lock();
    if (!m_timer) {
        m_timer = zp::make_shared<zp::EmulTimer>(Timers());
        if (!m_timer)
            return;
        SharedTimer() = m_timer;
        m_timer->Start(KTimerIntervalMs, false, false);
    }
    m_timer->RegisterObserver(this);
}

void COnlineCache::LeaveTimer()
{
    zp::ScopedLock lock(TimerLock());
    if (!m_timer)
        return;
    m_timer->UnregisterObserver(this);
    m_timer.reset(); // the last holder's release stops and destroys the timer
    // The global reference is dropped with the last cache, so nothing outlives the platform.
    if (SharedTimer().expired())
        SharedTimer().reset();
}

void COnlineCache::LoadStoredInfo()
{
    zp::uint32 version = 0;
    zp::Time validUntil;
    bool sendHashes = false;
    if (LoadInfo(version, validUntil, sendHashes) && version != 0) {
        m_version = version;
        m_validUntil = validUntil.GetTicks();
        m_sendHashes = sendHashes;
    }
    JoinTimer();
}

zp::MultiTimer* COnlineCache::Timers()
{
    zp::MultiTimer* timers = m_env->GetTimers();
    return timers ? timers : zp::ThreadServices::GetTimerService(false);
}

zp::uint32 COnlineCache::NowSeconds()
{
    return zp::uint32(m_env->Now().ToUnixSeconds());
}

bool COnlineCache::IsInfoValid()
{
    const zp::int64 until = m_validUntil.load();
    return m_version.load() != 0 && until != KInfoInFlight && m_env->Now().GetTicks() < until;
}

zp::shared_ptr<ICache::IListener> COnlineCache::LockListener()
{
    zp::ScopedLock lock(m_listenerLock);
    return m_listener.Lock();
}

void COnlineCache::AddListener(const zp::weak_ptr<ICache::IListener>& listener, zp::uint32)
{
    if (!listener.Lock())
        DP_ASSERT_TEXT("bool(listener.lock())", "dp::cache::COnlineCache::AddListener");
    zp::ScopedLock lock(m_listenerLock);
    m_listener = listener;
}

void COnlineCache::RemoveListeners(zp::uint32)
{
    zp::ScopedLock lock(m_listenerLock);
    m_listener.reset();
}

zp::uint64 COnlineCache::FindAncestor(zp::uint64 tileId, zp::int32& level, bool& outdated)
{
    level = -1;
    outdated = false;
    const zp::uint64 flag = tileId & kFlag;
    for (zp::int32 l = m_getLevel(tileId & ~kFlag) - 1; l >= 0; --l) {
        const zp::uint64 id = m_ancestor(tileId & ~kFlag, l) | flag;
        zp::uint32 stamp = 0;
        zp::int32 size = 0;
        if (GetTileInfo(id, stamp, &size) && size != 0) {
            level = l;
            outdated = stamp < m_version.load();
            return id;
        }
    }
    return 0;
}

zp::uint64 COnlineCache::GetAvailableTile(zp::uint64 tileId, zp::uint32, zp::int32& size,
                                          zp::uint32 flags)
{
    const bool noDownload = (flags & KAvailNoDownload) != 0;
    zp::uint32 stamp = 0;
    size = 0;
    const bool stored = GetTileInfo(tileId, stamp, &size);
    const bool outdated = stored && stamp < m_version.load();
    if (stored && size != 0) {
        if (outdated)
            RequestTile(tileId, true, noDownload, -1);
        return tileId;
    }
    if (stored && (flags & KAvailEmptyIsMissing))
        return 0;
    zp::int32 level = -1;
    bool ancestorOutdated = false;
    const zp::uint64 ancestor = FindAncestor(tileId, level, ancestorOutdated);
    if (ancestor != 0 && ancestorOutdated)
        RequestTile(ancestor, true, noDownload, -1);
    if (!stored || outdated)
        RequestTile(tileId, false, noDownload, level);
    if (ancestor != 0)
        GetTileInfo(ancestor, stamp, &size);
    return ancestor;
}

bool COnlineCache::IsTileAvailable(zp::uint64 tileId, bool doNotDownload, bool request,
                                   zp::int32& size)
{
    zp::uint32 stamp = 0;
    size = 0;
    if (GetTileInfo(tileId, stamp, &size)) {
        if (request && stamp < m_version.load())
            RequestTile(tileId, true, doNotDownload, -1);
        return true;
    }
    size = 0;
    if (request)
        RequestTile(tileId, false, doNotDownload, -1);
    return false;
}

bool COnlineCache::IsTileUpToDate(zp::uint64 tileId)
{
    zp::uint32 stamp = 0;
    zp::int32 size = 0;
    const bool stored = GetTileInfo(tileId, stamp, &size);
    const zp::uint32 version = m_version.load();
    if (stored) {
        if (m_type == 6 && stamp > version) {
            m_infoNeeded = true;
            return false;
        }
        if (m_type == 6 ? stamp == version : stamp >= version)
            return true;
    }
    zp::int32 level = -1;
    if (!stored || size == 0) {
        bool outdated = false;
        if (FindAncestor(tileId, level, outdated) != 0 && outdated)
            Refresh();
    }
    RequestTile(tileId, true, false, level);
    return false;
}

bool COnlineCache::RequestTile(zp::uint64 tileId, bool update, bool noDownload, zp::int32 level)
{
    Refresh();
    if (!IsOnline() || noDownload || !IsInfoValid())
        return false;
    AddRequest(tileId, update, level);
    if (m_type != 11) {
        zp::uint64 zone = 0;
        zp::uint32 stamp = 0;
        const bool stored = GetZoneTile(tileId, zone, stamp);
        if (zone != 0 && (!stored || stamp < m_version.load()))
            AddRequest(zone, stored, -1);
    }
    return true;
}

void COnlineCache::AddRequest(zp::uint64 tileId, bool update, zp::int32 level)
{
    {
        zp::ScopedLock lock(m_lock);
        if (!m_inFlight.insert(tileId).second)
            return;
    }
    online::TReqTile request;
    request.tileId = tileId;
    request.level = level;
    if (update && m_sendHashes.load()) {
        zp::BinMem scratch;
        if (GetTile(tileId, 0, scratch, true) && scratch.GetSize() >= dec::KHashSize)
            std::memcpy(request.hash, scratch.GetData(), dec::KHashSize);
    }
    zp::ScopedLock lock(m_lock);
    m_pending.insert(request);
}

online::TReqTiles COnlineCache::GetPendingRequests()
{
    zp::ScopedLock lock(m_lock);
    return m_pending;
}

bool COnlineCache::HasPendingDownloads()
{
    zp::ScopedLock lock(m_lock);
    return !m_inFlight.empty();
}

void COnlineCache::OnTimer()
{
    if (!m_infoNeeded.load() && m_env->Now().GetTicks() >= m_validUntil.load())
        m_infoNeeded = true;
    Dispatch();
    Refresh();
}

void COnlineCache::Refresh()
{
    // Tile queries reach here from any thread; the information download and the root tiles
    // are started on the main thread only (its next tick catches up).
    if (!zp::Platform::IsMainThread())
        return;
    if (IsOnline() && m_infoNeeded)
        StartInfoDownload();
    if (m_rootRequested.load() || !IsInfoValid())
        return;
    m_rootRequested = true;
    zp::vector<zp::uint64> roots;
    if (zp::shared_ptr<ICache::IListener> listener = LockListener())
        listener->GetRootTiles(roots);
    const zp::uint32 version = m_version.load();
    for (zp::uint64 id : roots) {
        zp::uint32 stamp = 0;
        if (!GetTileInfo(id, stamp, nullptr) || stamp < version)
            RequestTile(id, false, false, -1);
    }
    zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance();
    if (pool)
        pool->SetLimits(5, -1, -1);
    OnTimer();
    if (pool)
        pool->SetLimits(5, 2, 20);
}

void COnlineCache::StartInfoDownload()
{
    if (!IsOnline()) {
        m_infoNeeded = true;
        return;
    }
    if (m_type == 11 || m_type == 12 || m_type == 13) {
        // No information service: the dataset never changes.
        m_version = online::KTileNeverAges;
        m_validUntil = m_env->Now().GetTicks() + kThirtyDays;
        m_infoNeeded = false;
        return;
    }
    zp::shared_ptr<COnlineCache> self = m_self.Lock();
    if (!self)
        return;
    auto* downloader =
        new online::CInfoDownloader(m_env, m_type, m_param, m_env->GetTransfer(m_type),
                                    zp::shared_ptr<online::CInfoDownloader::IListener>(self));
    m_validUntil = KInfoInFlight;
    const bool started = downloader->Start(m_version.load());
    m_infoNeeded = !started;
    if (!started) {
        delete downloader;
        // Nothing is in flight: the next tick asks again.
        zp::int64 inFlight = KInfoInFlight;
        m_validUntil.compare_exchange_strong(inFlight, 0);
    }
}

void COnlineCache::OnInfoDownloaded(zp::uint32 version, zp::uint32 validity, zp::BinMem& reply,
                                    bool sendHashes)
{
    zp::shared_ptr<zp::BinMem> copy = zp::make_shared<zp::BinMem>();
    if (!copy ||
        copy->Write(reply.GetData(), zp::uint64(reply.GetSize())) != zp::uint64(reply.GetSize())) {
        OnInfoDownloadFailed(online::KResultWriteFailed);
        return;
    }
    copy->SeekStart();
    zp::weak_ptr<COnlineCache> weak = m_self;
    zp::StartSingleShot(0,
                        zp::EmulTimer::TSingleShotProc(
                            zp::procedure<void>([weak, version, validity, copy, sendHashes]() {
                                if (zp::shared_ptr<COnlineCache> cache = weak.Lock())
                                    cache->ApplyInfo(version, validity, *copy, sendHashes);
                            }),
                            this),
                        Timers(), __FILE__, __LINE__);
}

void COnlineCache::ApplyInfo(zp::uint32 version, zp::uint32 validity, zp::BinMem& reply,
                             bool sendHashes)
{
    const char* fn = "dp::cache::COnlineCache::OnInfoDownloaded";
    const zp::int64 until =
        m_env->Now().GetTicks() + (zp::int64(validity) + 2) * zp::Time::kTicksPerSecond;
    m_validUntil = until;
    m_sendHashes = sendHashes;
    zp::shared_ptr<ICache::IListener> listener = LockListener();
    if (version == m_version.load()) {
        if (listener)
            listener->OnDatasetChanged(false);
        DP_LOG(zp::Log::Info, fn, "Extend dataset provider %u : param %u. Valid until %s UTC",
               zp::uint32(m_type), m_param, TimeText(until).GetPtr());
        return;
    }
    reply.SeekStart();
    if (StoreInfo(reply)) {
        m_version = version;
        m_rootRequested = false;
        if (listener)
            listener->OnDatasetChanged(true);
        DP_LOG(zp::Log::Info, fn, "Update dataset provider %u : param %u. Valid until %s UTC",
               zp::uint32(m_type), m_param, TimeText(until).GetPtr());
        return;
    }
    m_validUntil = 0;
}

void COnlineCache::OnInfoDownloadFailed(zp::int32 result)
{
    DP_LOG(zp::Log::Error, "dp::cache::COnlineCache::OnInfoDownloadFailed",
           "Request error: %d for data provider type %u, param: %u", result, zp::uint32(m_type),
           m_param);
    const zp::int64 now = m_env->Now().GetTicks();
    if (result == -30 || result == -24)
        m_validUntil = now + 60 * zp::Time::kTicksPerSecond;
    else if (result == online::KResultNoData)
        m_validUntil = now + 600 * zp::Time::kTicksPerSecond;
    else
        m_validUntil = 0;
}

online::CTilesDownloader* COnlineCache::MakeTilesDownloader(
    const zp::shared_ptr<online::CTilesDownloader::IListener>& listener,
    const online::TTransferPtr& transfer)
{
    if (m_type == 11)
        return new online::CWmtsTilesDownloader(m_env, m_type, m_param, transfer, listener);
    if (m_type == 12 || m_type == 13)
        return new online::CFdwTilesDownloader(m_env, m_type, m_param, transfer, listener);
    return new online::CTilesDownloader(m_env, m_type, m_param, transfer, listener);
}

void COnlineCache::Dispatch()
{
    {
        zp::ScopedLock lock(m_lock);
        if (m_pending.empty())
            return;
    }
    if (!IsOnline())
        return;
    zp::shared_ptr<COnlineCache> self = m_self.Lock();
    if (!self)
        return;
    zp::int32 limit = m_env->GetMaxTilesPerRequest();
    if (limit < 1)
        limit = 1;
    online::TReqTiles batch;
    {
        zp::ScopedLock lock(m_lock);
        while (!m_pending.empty() && zp::int32(batch.size()) < limit) {
            batch.insert(*m_pending.begin());
            m_pending.erase(m_pending.begin());
        }
    }
    online::CTilesDownloader* downloader = MakeTilesDownloader(
        zp::shared_ptr<online::CTilesDownloader::IListener>(self), m_env->GetTransfer(m_type));
    if (downloader->RequestTiles(batch))
        return; // the pool (or the downloader itself) owns it now
    {
        zp::ScopedLock lock(m_lock);
        for (const online::TReqTile& request : m_pending)
            m_inFlight.erase(request.tileId);
        m_pending.clear();
    }
    // Reports every tile of the batch failed (-21), which takes it out of the in-flight set.
    delete downloader;
}

void COnlineCache::OnTileDownloaded(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record)
{
    if (zp::shared_ptr<ICache::IListener> listener = LockListener()) {
        record.SeekStart();
        zp::shared_ptr<zp::BinMem> repacked = listener->RepackTileData(record);
        if (repacked) {
            repacked->SeekStart();
            if (StoreTile(tileId, stamp, *repacked))
                listener->OnTileChanged(tileId);
            else
                DP_LOG(zp::Log::Error, "dp::cache::COnlineCache::OnTileDownloaded",
                       "Fail to save tile to cache: provider %u, param %u", zp::uint32(m_type),
                       m_param);
        }
    }
    zp::ScopedLock lock(m_lock);
    m_inFlight.erase(tileId);
}

void COnlineCache::OnTileUnchanged(zp::uint64 tileId, zp::uint32 stamp)
{
    if (!SetTileStamp(tileId, stamp))
        DP_LOG(zp::Log::Error, "dp::cache::COnlineCache::OnTileUnchanged",
               "Fail to update tile stamp to cache: provider %u, param %u", zp::uint32(m_type),
               m_param);
    zp::ScopedLock lock(m_lock);
    m_inFlight.erase(tileId);
}

void COnlineCache::OnTileDownloadFailed(zp::uint64 tileId, zp::int32)
{
    {
        zp::ScopedLock lock(m_lock);
        m_inFlight.erase(tileId);
    }
    if (zp::shared_ptr<ICache::IListener> listener = LockListener())
        listener->OnTileChanged(tileId);
}

bool COnlineCache::CanRequest()
{
    return IsInfoValid() && IsOnline();
}

void COnlineCache::CancelDownloads()
{
    if (zp::HTTPConnectionPool* pool = zp::HTTPConnectionPool::GetInstance()) {
        pool->CancelRequests(m_groups[0], false, nullptr, true, false);
        pool->CancelRequests(m_groups[1], false, nullptr, true, false);
    }
    zp::CancelTimersOf(Timers(), RetryOwner());
}

} // namespace dp::cache
