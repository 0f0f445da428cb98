// The overlay provider's on-demand tile downloads for overlay searches, through its tiles
// cache, and the texts and objects its base listeners answer.

#include "DataProvider/DataProviderController.h"
#include "DataProvider/OverlayDataProvider.h"

#include "Tile/InfoDecoder.h"

#include "Platform/STL/stl_set.h"

namespace dp {

namespace {

constexpr zp::uint32 KWaitStepMs = 100;

} // namespace

zp::StringW COverlayDataProvider::GetListenerText()
{
    const zp::int32 key = GetReduceLevel();
    const zp::vector<CDataProvider::IListener*> listeners(GetListeners());
    for (CDataProvider::IListener* listener : listeners) {
        zp::StringW text;
        listener->QueryText(text, key);
        if (text.GetPtr()[0] != 0)
            return text;
    }
    return zp::StringW();
}

zp::shared_ptr<ITileObject> COverlayDataProvider::GetListenerObject()
{
    const zp::int32 key = GetReduceLevel();
    const zp::vector<CDataProvider::IListener*> listeners(GetListeners());
    for (CDataProvider::IListener* listener : listeners) {
        zp::shared_ptr<ITileObject> object;
        listener->QueryObject(object, key);
        if (object)
            return object;
    }
    return zp::shared_ptr<ITileObject>();
}

COverlayDataProvider::TDownloadPtr
COverlayDataProvider::DownloadTiles(const zp::vector<zp::uint32>& tileIds,
                                    const zp::function<void, zp::int32>& onDone)
{
    if (zp::shared_ptr<CDataProviderController> controller =
            CDataProviderController::GetInstance()) {
        CDataProviderController::IDataLocation* location = controller->GetDataLocation();
        if (location && !location->IsServiceAllowed(GetType()))
            return TDownloadPtr();
    }
    const zp::shared_ptr<cache::ICache> cache = m_infoSource;
    if (!cache)
        return TDownloadPtr();
    zp::set<zp::uint64> missing;
    for (zp::uint32 id : tileIds) {
        zp::int32 size = 0;
        if (!cache->IsTileAvailable(id, true, false, size))
            missing.insert(id);
    }
    if (missing.empty())
        return TDownloadPtr();
    TDownloadPtr download = zp::make_shared<CDownload>();
    zp::vector<zp::uint64> ids;
    if (!download || !ids.reserve(missing.size()))
        return TDownloadPtr();
    for (zp::uint64 id : missing)
        ids.push_back(id);
    {
        // Set before the start: the cache may complete on another thread at once.
        zp::ScopedLock lock(download->m_wake.GetSync());
        download->m_state.cache = cache;
        download->m_state.running = true;
        download->m_state.status = 0;
        download->m_state.onDone = onDone;
    }
    const zp::weak_ptr<CDownload> weak(download);
    const bool started = cache->GrabTiles(
        ids,
        zp::function<void, TAsyncOpStatus, zp::int32>([weak](TAsyncOpStatus op, zp::int32 code) {
            const TDownloadPtr state = weak.Lock();
            if (op != KAsyncOpFinished || !state)
                return;
            zp::function<void, zp::int32> done;
            {
                zp::ScopedLock lock(state->m_wake.GetSync());
                state->m_state.running = false;
                state->m_state.status = code;
                done = state->m_state.onDone;
                state->m_wake.ReleaseWaiters();
            }
            if (done)
                done(code);
        }),
        TTransfer());
    if (!started)
        return TDownloadPtr();
    zp::ScopedLock lock(download->m_wake.GetSync());
    download->m_wake.ReleaseWaiters();
    return download;
}

zp::int32 COverlayDataProvider::WaitForDownload(const TDownloadPtr& download,
                                                const zp::function<bool>& keepGoing)
{
    if (!download)
        return 0;
    for (;;) {
        bool woken = true;
        {
            zp::ScopedLock lock(download->m_wake.GetSync());
            while (download->m_state.running && woken)
                woken = download->m_wake.WaitOnceTimed(KWaitStepMs);
            if (!download->m_state.running)
                return download->m_state.status;
        }
        if (keepGoing && !keepGoing())
            CancelDownload(download);
    }
}

void COverlayDataProvider::CancelDownload(const TDownloadPtr& download)
{
    if (!download)
        return;
    zp::shared_ptr<cache::ICache> cache;
    {
        zp::ScopedLock lock(download->m_wake.GetSync());
        cache = download->m_state.cache;
    }
    if (cache)
        cache->CancelDownloads();
}

} // namespace dp
