// The provider base's tile life cycle: requests and their loads on the global pool, the cache
// look-ups at the reduce level, the batching of cache updates to the main thread, invalidation
// by tile and by rectangle, purging, queries over all tiles and offline grabbing.

#include "DataProvider/DataProvider.h"

#include "GrabPlan.h"
#include "ProviderLog.h"

#include "DBReader/MapDBReader.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Threads/ThreadsPool.h"
#include "Platform/Utils/Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace dp {

CDataProvider::TRequest CDataProvider::RequestTile(zp::uint64 tileId, const TOnLoaded& onLoaded,
                                                   const TOnCreated& onCreated)
{
    TRequest request;
    auto it = m_tiles.find(tileId);
    if (it == m_tiles.end()) {
        TTilePtr tile = CreateTile(tileId);
        if (!tile || !m_tiles.insert(tileId, tile).second)
            return request;
        if (onCreated)
            onCreated(tile);
        request.m_tile = tile;
        request.m_queued = true;
        QueueLoad(tile, onLoaded);
        return request;
    }
    TTilePtr tile = it->second;
    request.m_tile = tile;
    if (onCreated)
        onCreated(tile);
    if (tile->GetState() == ITile::KLoaded) {
        // Loaded or loading: the caller waits with ITile::Wait when it needs the data.
        if (onLoaded)
            onLoaded(tile, true);
        return request;
    }
    tile->SetState(ITile::KLoaded);
    request.m_queued = true;
    QueueLoad(tile, onLoaded);
    return request;
}

namespace {

// What a queued load needs. The job takes the tile out when it runs, so the tile's reference is
// gone before the job completes and its waiters wake (ITile::Wait then sees the tile's own
// references only); a job that never runs frees it with its procedure. The box also breaks the
// tile -> session -> job -> tile cycle.
struct TLoadJob : public zp::zpAlloc
{
    zp::weak_ptr<CDataProvider> m_provider;
    CDataProvider::TTilePtr m_tile;
    CDataProvider::TOnLoaded m_onLoaded;
};

} // namespace

void CDataProvider::QueueLoad(const TTilePtr& tile, const TOnLoaded& onLoaded)
{
    zp::ThreadsPool* pool = zp::Platform::GetThreadsPool();
    zp::shared_ptr<TLoadJob> load = zp::make_shared<TLoadJob>();
    zp::ThreadsPool::TSessionPtr session;
    if (pool && load) {
        load->m_provider = m_self;
        load->m_tile = tile;
        load->m_onLoaded = onLoaded;
        // Only a weak reference to the provider: a load of a destroyed provider drops out.
        session = pool->Execute(zp::procedure<void>([load]() {
            TTilePtr tile;
            tile.swap(load->m_tile);
            TOnLoaded onLoaded(std::move(load->m_onLoaded));
            if (zp::shared_ptr<CDataProvider> self = load->m_provider.Lock())
                self->SyncLoadTile(tile, onLoaded);
        }));
    }
    tile->SetSession(session);
    // Without a pool nothing will load it: the request fails at once.
    if (!session && onLoaded)
        onLoaded(tile, false);
}

void CDataProvider::SyncLoadTile(const TTilePtr& tile, const TOnLoaded& onLoaded)
{
    zp::BinMem stream;
    const zp::int64 start = stream.Tell();
    if (m_cache && !m_cache->GetTile(MakeCacheTileId(tile->GetTileId()), m_param, stream, false)) {
        if (onLoaded)
            onLoaded(tile, false);
        return;
    }
    // The loaded bytes, without a copy (empty for a provider without a cache). A cache either
    // appends the bytes (leaving the position at their end) or leaves the position at the tile's
    // data inside a stored record (the online caches): then the view starts there.
    const zp::int64 size = stream.GetSize();
    const zp::int64 at = stream.Tell();
    const zp::int64 from = at > start && at < size ? at : start;
    zp::BinMem view(stream.GetData() + from, zp::uint64(size > from ? size - from : 0), false);
    Process(tile, view);
    if (onLoaded)
        onLoaded(tile, true);
}

bool CDataProvider::FindCachedTile(zp::uint64 tileId, zp::uint64& found)
{
    found = 0;
    if (!m_cache)
        return false;
    const bool raised = ClampToReduceLevel(tileId);
    const zp::uint64 asked = MakeCacheTileId(tileId);
    zp::int32 size = 0;
    const zp::uint64 answer = m_cache->GetAvailableTile(asked, m_param, size, m_cacheFlags);
    if (answer != 0)
        found = GetTileIdFromCacheId(answer);
    return !raised && answer != 0 && answer == asked;
}

CDataProvider::TTilePtr CDataProvider::FindTile(zp::uint64 tileId)
{
    auto it = m_tiles.find(tileId);
    return it != m_tiles.end() ? it->second : TTilePtr();
}

bool CDataProvider::CanDiscardTile(zp::uint64 tileId)
{
    auto it = m_tiles.find(tileId);
    return it == m_tiles.end() || it->second.use_count() == 1;
}

void CDataProvider::OnTileUpdated(zp::uint64 cacheTileId)
{
    zp::ScopedLock lock(m_pendingLock);
    const bool wasEmpty = m_pendingIds.empty();
    if (!m_pendingIds.push_back(cacheTileId) || !wasEmpty)
        return;
    // One main-thread job per burst; later ids join the batch until the job takes it.
    const zp::weak_ptr<CDataProvider> weak = m_self;
    const bool posted = zp::StartSingleShot(
        0,
        zp::EmulTimer::TSingleShotProc(zp::procedure<void>([weak]() {
                                           if (zp::shared_ptr<CDataProvider> self = weak.Lock())
                                               self->ProcessPendingTiles();
                                       }),
                                       this),
        nullptr, __FILE__, __LINE__);
    // Nothing would drain a batch without a main thread: keep the list empty so a later update
    // tries again.
    if (!posted)
        m_pendingIds.clear();
}

void CDataProvider::ProcessPendingTiles()
{
    zp::vector<zp::uint64> ids;
    {
        zp::ScopedLock lock(m_pendingLock);
        ids.swap(m_pendingIds);
    }
    const bool dropped = DropsChangedTiles(zp::uint64(0), 0);
    for (zp::uint64 id : ids)
        ChangeTile(GetTileIdFromCacheId(id), dropped);
    const zp::vector<IListener*> listeners(m_listeners);
    for (IListener* listener : listeners)
        for (zp::uint64 id : ids)
            listener->OnTileChanged(GetTileIdFromCacheId(id), dropped, 0);
}

void CDataProvider::ChangeTile(zp::uint64 tileId, bool dropped)
{
    auto it = m_tiles.find(tileId);
    if (it == m_tiles.end())
        return;
    if (dropped) {
        // The tile may die here: release it after leaving the map.
        TTilePtr tile = it->second;
        m_tiles.erase(it);
    } else {
        it->second->SetState(ITile::KInvalidated);
    }
}

void CDataProvider::NotifyTileChanged(zp::uint64 cacheTileId, zp::uint8 flag)
{
    const bool dropped = DropsChangedTiles(cacheTileId, flag);
    const zp::uint64 tileId = GetTileIdFromCacheId(cacheTileId);
    const zp::vector<IListener*> listeners(m_listeners);
    for (IListener* listener : listeners)
        listener->OnTileChanged(tileId, dropped, flag);
    ChangeTile(tileId, dropped);
}

void CDataProvider::NotifyAreaChanged(const TRect& rect, zp::uint8 flag)
{
    const bool dropped = DropsChangedTiles(rect, flag);
    const zp::vector<IListener*> listeners(m_listeners);
    for (IListener* listener : listeners)
        listener->OnAreaChanged(rect, dropped, flag);
    zp::vector<zp::uint64> hit;
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it)
        if (RectsIntersect(it->second->GetRect(), rect))
            hit.push_back(it->first);
    for (zp::uint64 id : hit)
        ChangeTile(id, dropped);
}

void CDataProvider::ResetTiles()
{
    {
        zp::map<zp::uint64, TTilePtr> tiles;
        tiles.swap(m_tiles);
    }
    const zp::vector<IListener*> listeners(m_listeners);
    for (IListener* listener : listeners)
        listener->OnReset();
}

void CDataProvider::PurgeUnusedTiles()
{
    for (auto it = m_tiles.begin(); it != m_tiles.end();) {
        if (it->second.use_count() == 1)
            it = m_tiles.erase(it);
        else
            ++it;
    }
}

void CDataProvider::AddListener(IListener* listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void CDataProvider::RemoveListener(IListener* listener)
{
    IListener** at = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (at != m_listeners.end())
        m_listeners.erase(at);
}

bool CDataProvider::HitTest(const TRect& rect, zp::uint32 flags)
{
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it)
        if (RectsIntersect(it->second->GetRect(), rect) && it->second->HitTest(rect, flags))
            return true;
    return false;
}

double CDataProvider::GetNearestDistance(const TRect& area)
{
    double result = std::numeric_limits<double>::max();
    const double width = std::fabs(double(area.x1) - double(area.x0));
    for (auto it = m_tiles.begin(); it != m_tiles.end(); ++it) {
        const double d = it->second->GetDistance(area);
        if (width >= d)
            result = std::min(result, d);
    }
    return result;
}

bool CDataProvider::GrabOfflineData(const TRect& rect, const TProgress& progress,
                                    const TTransfer& status)
{
    zp::uint32 level = m_grabLevel;
    if (!m_cache || level == 0)
        return false;
    zp::shared_ptr<DBReader::CDBReader> reader = DBReader::CDBReader::GetInstance();
    if (!reader)
        return false;
    DBReader::CDBReader* map = reader.get();
    const TTileEnum enumerate(
        [map](const TRect& area, const zp::function<bool, zp::uint32, zp::uint32>& callback,
              zp::uint32 at) { return map->EnumTilesInRect(area, callback, at); });
    // The reader's tile source: 1 is a tile of an installed map.
    const TTileStatus tileStatus([map](zp::uint32 id) { return map->GetTileSource(id); });
    zp::uint32 count = 0;
    const bool limited = m_grabMaxTiles != KNoGrabLimit;
    if (limited && !ChooseGrabLevel(enumerate, tileStatus, rect, m_grabMaxTiles, level, count))
        return false;
    zp::vector<zp::uint64> tiles;
    CollectGrabTiles(enumerate, tileStatus, rect, level, limited, count, tiles);
    return m_cache->GrabTiles(tiles, progress, status);
}

bool CDataProvider::GrabTiles(const zp::vector<zp::uint64>& tiles, const TProgress& progress,
                              const TTransfer& status)
{
    if (!m_cache)
        return false;
    zp::vector<zp::uint64> sorted(tiles);
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    return m_cache->GrabTiles(sorted, progress, status);
}

} // namespace dp
