// GrabTiles of the online tile cache: batches of tiles downloaded in the background with one
// listener that counts them and reports start, progress and end, and the posted retries of
// batches sent before the dataset information was valid.

#include "DataProvider/OnlineCache.h"

#include "ProviderLog.h"

namespace dp::cache {

// The listener of one GrabTiles call, shared by its downloaders. The completion is called
// under m_lock from whichever thread settles a tile (the HTTP engines' threads, or the main
// thread for the start and for batches that never went out), one report at a time. m_total holds
// one extra count while GrabTiles is still cutting batches, so that a batch that settles early
// cannot look like the end of the whole call.
struct COnlineCache::TGrabListener : public online::CTilesDownloader::IListener, public zp::zpAlloc
{
    TGrabListener(const zp::function<void, TAsyncOpStatus, zp::int32>& done,
                  const zp::shared_ptr<COnlineCache>& cache)
        : m_done(done), m_cache(cache), m_timers(cache->Timers())
    {
    }
    ~TGrabListener() override
    {
        {
            zp::ScopedLock lock(m_lock);
            if (!m_done.empty() && m_count > 0)
                Report(KAsyncOpFinished, m_lastError);
        }
        // The cache goes on the main thread.
        zp::shared_ptr<COnlineCache> cache = std::move(m_cache);
        zp::StartSingleShot(0, zp::EmulTimer::TSingleShotProc(zp::procedure<void>([cache]() {})),
                            m_timers, __FILE__, __LINE__);
    }

    // Under m_lock, so that the reports keep their order whatever thread makes them.
    void Report(TAsyncOpStatus status, zp::int32 value)
    {
        if (m_done.empty())
            return;
        m_done(status, value);
        if (status == KAsyncOpFinished)
            m_done = zp::function<void, TAsyncOpStatus, zp::int32>();
    }
    void Post(TAsyncOpStatus status, zp::int32 value)
    {
        zp::ScopedLock lock(m_lock);
        Report(status, value);
    }
    // Under m_lock: the end once every tile is counted, else the progress when it moved.
    void Check()
    {
        if (m_count >= m_total) {
            Report(KAsyncOpFinished, m_lastError);
            return;
        }
        if (m_total <= 0)
            return;
        const zp::int32 percent = zp::int32(zp::int64(m_count) * 100 / m_total);
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            Report(KAsyncOpProgress, percent);
        }
    }
    void AddTotal(zp::int32 n)
    {
        zp::ScopedLock lock(m_lock);
        m_total += n;
    }
    // GrabTiles has cut its last batch (or took tiles off the total).
    void ReleaseHold()
    {
        zp::ScopedLock lock(m_lock);
        --m_total;
        if (m_count > 0)
            Check();
    }
    void Count(zp::int32 error, bool failed)
    {
        zp::ScopedLock lock(m_lock);
        if (failed)
            m_lastError = error;
        ++m_count;
        Check();
    }

    void OnTileDownloaded(zp::uint64 tileId, zp::uint32 stamp, zp::BinMem& record) override
    {
        m_cache->OnTileDownloaded(tileId, stamp, record);
        Count(0, false);
    }
    void OnTileUnchanged(zp::uint64 tileId, zp::uint32 stamp) override
    {
        m_cache->OnTileUnchanged(tileId, stamp);
        Count(0, false);
    }
    void OnTileDownloadFailed(zp::uint64, zp::int32 result) override { Count(result, true); }
    bool CanRequest() override { return m_cache->CanRequest(); }

    zp::ThreadSync m_lock;
    zp::function<void, TAsyncOpStatus, zp::int32> m_done;
    zp::shared_ptr<COnlineCache> m_cache;
    zp::MultiTimer* m_timers;
    zp::int32 m_total = 1; // the hold
    zp::int32 m_count = 0;
    zp::int32 m_lastPercent = 0;
    zp::int32 m_lastError = 0;
};

// A batch waiting for valid dataset information. It owns its downloader until the request is
// made; dropping it (cancel, destruction, giving up) reports the batch's tiles failed (-21).
struct COnlineCache::TRetry : public zp::zpAlloc
{
    ~TRetry() { delete m_downloader; }

    online::CTilesDownloader* m_downloader = nullptr;
    online::TReqTiles m_batch;
    zp::int64 m_deadline = 0; // ticks of the environment's clock
    zp::weak_ptr<COnlineCache> m_cache;
};

void COnlineCache::PostRetry(const zp::shared_ptr<TRetry>& retry)
{
    zp::StartSingleShot(KRetryDelayMs,
                        zp::EmulTimer::TSingleShotProc(
                            zp::procedure<void>([retry]() {
                                zp::shared_ptr<COnlineCache> cache = retry->m_cache.Lock();
                                if (!cache)
                                    return;
                                online::CTilesDownloader* d = retry->m_downloader;
                                if (!retry->m_batch.empty()) {
                                    d->GetPendingTiles() = std::move(retry->m_batch);
                                    retry->m_batch.clear();
                                    cache->PostRetry(retry);
                                    return;
                                }
                                if (d->GetListener()->CanRequest()) {
                                    online::TReqTiles tiles = d->GetPendingTiles();
                                    d->GetPendingTiles().clear();
                                    if (d->RequestTiles(tiles)) {
                                        retry->m_downloader = nullptr; // the pool owns it now
                                        return;
                                    }
                                }
                                // Never endlessly: past the limit the batch is dropped and its
                                // tiles fail.
                                if (cache->m_env->Now().GetTicks() >= retry->m_deadline)
                                    return;
                                cache->PostRetry(retry);
                            }),
                            RetryOwner()),
                        Timers(), __FILE__, __LINE__);
}

bool COnlineCache::GrabTiles(const zp::vector<zp::uint64>& tiles,
                             const zp::function<void, TAsyncOpStatus, zp::int32>& done,
                             const zp::shared_ptr<zp::HTTPConnectionPool::ITransfer>& transfer)
{
    zp::int32 result = KResultUpToDate;
    bool batches = false;
    zp::shared_ptr<COnlineCache> self = m_self.Lock();
    if (!IsOnline() || !self) {
        result = KResultOffline;
    } else {
        const zp::uint32 count = zp::uint32(tiles.size());
        const zp::uint32 size = count / 25 > 50 ? count / 25 : 50;
        zp::shared_ptr<TGrabListener> grab = zp::make_shared<TGrabListener>(done, self);
        grab->AddTotal(zp::int32(count));
        const bool valid = IsInfoValid();
        if (!valid)
            StartInfoDownload();
        online::TTransferPtr hook = transfer ? transfer : m_env->GetTransfer(m_type);
        const zp::uint32 now = NowSeconds();
        online::TReqTiles batch;
        zp::int32 takenOff = 0;
        for (zp::uint32 i = 0; i < count; ++i) {
            const zp::uint64 id = tiles[i];
            zp::uint32 stamp = 0;
            if (GetTileInfo(id, stamp, nullptr) && stamp >= now) {
                ++takenOff;
            } else {
                online::TReqTile request;
                request.tileId = id;
                batch.insert(request);
            }
            if (batch.empty() || (batch.size() < size && i + 1 < count))
                continue;
            online::CTilesDownloader* downloader = MakeTilesDownloader(
                zp::shared_ptr<online::CTilesDownloader::IListener>(grab), hook);
            if (!batches)
                grab->Post(KAsyncOpStarted, 1);
            batches = true;
            if (valid) {
                online::TReqTiles copy = batch;
                if (downloader->RequestTiles(copy)) {
                    batch.clear();
                    continue;
                }
                downloader->GetPendingTiles().clear();
            }
            zp::shared_ptr<TRetry> retry = zp::make_shared<TRetry>();
            retry->m_downloader = downloader;
            retry->m_batch = std::move(batch);
            retry->m_deadline =
                m_env->Now().GetTicks() + KRetryLimitSeconds * zp::Time::kTicksPerSecond;
            retry->m_cache = m_self;
            batch.clear();
            PostRetry(retry);
        }
        grab->AddTotal(-takenOff);
        grab->ReleaseHold();
        if (batches)
            return true;
        // Nothing to download: the listener must not report on its own.
        zp::ScopedLock lock(grab->m_lock);
        grab->m_done = zp::function<void, TAsyncOpStatus, zp::int32>();
    }
    if (!done.empty()) {
        done(KAsyncOpStarted, 0);
        done(KAsyncOpFinished, result);
    }
    return true;
}

} // namespace dp::cache
