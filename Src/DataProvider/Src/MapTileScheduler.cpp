// Which map tiles to download and when: the on-demand path (queue, 5 ms coalescing, one request
// per run, retry while a run cannot start) and GrabTiles (batches with progress and completion,
// failed starts retried every 500 ms). Both hand the request to CMapDownloader.

#include "DataProvider/MapTileCache.h"

#include "DataProvider/MapTileDownloader.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Strings/StringA.h"

#include <algorithm>

namespace dp::cache {

using namespace zp;

namespace {

constexpr uint32 kNoZone = 0xFFFFFFFF;
const char kServicePath[] = "/tilemap_maps7";

} // namespace

// The listener of one GrabTiles call, shared by its downloaders. Reports are posted to the
// cache's timer manager in the order they are made (under m_Lock), so the caller hears them on
// the main thread in the order the downloaders settled their tiles.
//
// m_Total holds one extra count while GrabTiles is still cutting batches, so that a first batch
// that settles before the next one is started cannot look like the end of the whole call.
struct CMapCache::TGrabListener : public CMapDownloader::IListener, public zpAlloc
{
    TGrabListener(const function<void, TAsyncOpStatus, int32>& done, MultiTimer* timers)
        : m_Completion(done), m_Timers(timers)
    {
    }
    ~TGrabListener() override
    {
        ScopedLock lock(m_Lock);
        if (!m_Completion.empty() && m_Done.load() != 0)
            Report(KAsyncOpFinished, m_LastResult);
    }

    // Under m_Lock.
    void Report(TAsyncOpStatus status, int32 value)
    {
        function<void, TAsyncOpStatus, int32> done = m_Completion;
        if (done.empty())
            return;
        StartSingleShot(0, EmulTimer::TSingleShotProc(procedure<void>([done, status, value]() {
                            done(status, value);
                        })),
                        m_Timers, __FILE__, __LINE__);
        if (status == KAsyncOpFinished)
            m_Completion = function<void, TAsyncOpStatus, int32>();
    }
    void Finish(int32 result)
    {
        ScopedLock lock(m_Lock);
        Report(KAsyncOpFinished, result);
    }
    void Started(int32 value)
    {
        ScopedLock lock(m_Lock);
        Report(KAsyncOpStarted, value);
    }
    // Settled count against total; the end once they meet.
    void Check()
    {
        const int32 total = m_Total.load();
        const int32 done = m_Done.load();
        if (done == total) {
            Report(KAsyncOpFinished, m_LastResult);
            return;
        }
        if (m_Completion.empty() || total <= 0)
            return;
        const int32 percent = int32(int64(done) * 100 / total);
        if (percent != m_LastPercent) {
            m_LastPercent = percent;
            Report(KAsyncOpProgress, percent);
        }
    }
    // GrabTiles has cut its last batch.
    void ReleaseHold()
    {
        ScopedLock lock(m_Lock);
        --m_Total;
        if (m_Done.load() > 0)
            Check();
    }
    void OnTileDone(uint32, int32 result) override
    {
        ScopedLock lock(m_Lock);
        m_LastResult = result;
        ++m_Done;
        Check();
    }

    ThreadSync m_Lock;
    function<void, TAsyncOpStatus, int32> m_Completion;
    std::atomic<int32> m_Total{1};
    std::atomic<int32> m_Done{0};
    int32 m_LastPercent = 0;
    int32 m_LastResult = 0;
    MultiTimer* m_Timers;
};

// A GrabTiles batch whose downloader the pool has not taken yet.
struct CMapCache::TBatch : public zpAlloc
{
    explicit TBatch(CMapDownloader* downloader) : m_pDownloader(downloader) {}
    ~TBatch() { delete m_pDownloader; }
    TBatch(const TBatch&) = delete;
    TBatch& operator=(const TBatch&) = delete;
    CMapDownloader* m_pDownloader;
};

bool CMapCache::StartRequest(CMapDownloader* downloader, set<uint32>&& ids,
                             std::atomic<int32>* counter)
{
    set<uint32> level12;
    for (uint32 id : ids)
        if (CMapDownloader::IsLevel12(id))
            level12.insert(id);
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    shared_ptr<BinMem> body = make_shared<BinMem>();
    const bool encoded = body && CMapDownloader::EncodeBody(
                                     *body, reader ? reader->GetMapVersion() : 0, ids, level12);
    StringA url = m_Env ? m_Env->GetServiceAddress() : StringA();
    if (counter)
        *counter += int32(ids.size() + level12.size());
    downloader->SetTiles(std::move(ids), std::move(level12));
    if (!encoded || url.GetLength() == 0)
        return false;
    url.Append(kServicePath);
    HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance();
    if (!pool)
        return false;
    body->SeekStart();
    return pool->DoRequest(url, shared_ptr<Stream>(body), HttpObserverRef(downloader),
                           KMapTileRequestGroup, this, true, downloader->GetTransfer(), 0, 0,
                           false);
}

void CMapCache::StorageChain(uint32 tileId, vector<uint32>& chain)
{
    chain.clear();
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    if (!reader)
        return;
    // A chain never climbs more levels than there are; the bound guards against a cycle.
    uint32 current = tileId;
    for (int32 step = 0; step < 13; ++step) {
        const uint32 next = reader->FindTileTable(current, DBReader::KMapDataTile);
        if (next == current)
            break;
        chain.push_back(next);
        current = next;
    }
}

void CMapCache::EnqueueTile(uint32 tileId, bool& asked)
{
    bool fresh;
    {
        ScopedLock lock(m_QueueLock);
        fresh = m_Pending.insert(tileId).second;
        if (fresh)
            m_Queue.insert(tileId);
    }
    asked = true;
    if (fresh)
        ScheduleDownload();
}

bool CMapCache::RequestTile(const TTileHeader& header, int32 selector)
{
    // Copied: further lookups may recycle the entry the caller holds.
    const uint32 tileId = header.m_uiID;
    const bool valid = header.m_Valid;
    auto headerValid = [this, selector](uint32 id) {
        const uint32 index = SlotOf(selector);
        if (index != 2)
            return LookUp(m_Slots[index], id)->m_Valid;
        ScopedLock lock(m_HeaderLock);
        return LookUp(m_Slots[index], id)->m_Valid;
    };
    bool asked = false;
    shared_ptr<DBReader::CDBReader> reader = GetReader();
    const uint32 zone = reader ? reader->GetZoneKey(tileId, nullptr) : kNoZone;
    if (zone != kNoZone && zone != tileId && !headerValid(zone))
        EnqueueTile(zone, asked);
    vector<uint32> chain;
    StorageChain(tileId, chain);
    for (uint32 g : chain)
        if (!headerValid(g))
            EnqueueTile(g, asked);
    if (!valid)
        EnqueueTile(tileId, asked);
    return asked;
}

void CMapCache::ScheduleDownload()
{
    if (m_DownloadScheduled.exchange(true))
        return;
    if (!Post(KDownloadDelayMs, procedure<void>(this, &CMapCache::DownloadPendingTiles), this))
        m_DownloadScheduled = false;
}

void CMapCache::DownloadPendingTiles()
{
    m_DownloadScheduled = false;
    auto* downloader = new CMapDownloader(m_Env ? m_Env->GetTransfer()
                                                : shared_ptr<HTTPConnectionPool::ITransfer>(),
                                          shared_ptr<CMapDownloader::IListener>());
    set<uint32> local;
    {
        ScopedLock lock(m_QueueLock);
        local.swap(m_Queue);
    }
    set<uint32> copy(local);
    if (downloader && StartRequest(downloader, std::move(copy), nullptr)) {
        bool more;
        {
            ScopedLock lock(m_QueueLock);
            more = !m_Queue.empty();
        }
        if (more)
            ScheduleDownload();
        return;
    }
    {
        ScopedLock lock(m_QueueLock);
        for (uint32 id : local)
            m_Queue.insert(id);
    }
    ScheduleDownload();
    delete downloader;
}

bool CMapCache::GrabTiles(const vector<uint64>& tiles,
                          const function<void, TAsyncOpStatus, int32>& done,
                          const shared_ptr<HTTPConnectionPool::ITransfer>& transfer)
{
    vector<uint32> ids;
    for (uint64 t : tiles)
        ids.push_back(uint32(t));
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    const uint64 n = ids.size();
    int32 result = KMapTileNothingToDo;
    const uint64 batchSize = std::max<uint64>(20, n / 25);

    shared_ptr<TGrabListener> listener = make_shared<TGrabListener>(done, m_Timers);
    if (!listener)
        return true;
    if (!IsOnlineAllowed()) {
        listener->Started(0);
        listener->Finish(KMapTileOffline);
        return true;
    }
    shared_ptr<HTTPConnectionPool::ITransfer> hook = transfer;
    if (!hook && m_Env)
        hook = m_Env->GetTransfer();

    bool flushed = false;
    set<uint32> batch;
    vector<uint32> chain;
    for (uint64 i = 0; i < n; ++i) {
        const uint32 c = ids[i];
        if (!SharedHeaderValid(c)) {
            bool pending;
            {
                ScopedLock lock(m_QueueLock);
                pending = m_Pending.find(c) != m_Pending.end();
                if (pending)
                    result = KMapTileAlreadyPending;
                else if (m_Pending.insert(c).second)
                    batch.insert(c);
            }
            if (!pending) {
                StorageChain(c, chain);
                for (uint32 g : chain) {
                    if (SharedHeaderValid(g))
                        continue;
                    ScopedLock lock(m_QueueLock);
                    if (m_Pending.find(g) != m_Pending.end())
                        result = KMapTileAlreadyPending;
                    else if (m_Pending.insert(g).second)
                        batch.insert(g);
                }
            }
        }
        if (batch.size() >= batchSize || (i + 1 == n && !batch.empty())) {
            shared_ptr<TBatch> holder = make_shared<TBatch>(
                new CMapDownloader(hook, shared_ptr<CMapDownloader::IListener>(listener)));
            if (!flushed)
                listener->Started(1);
            flushed = true;
            if (holder && holder->m_pDownloader) {
                CMapDownloader* d = holder->m_pDownloader;
                if (StartRequest(d, std::move(batch), &listener->m_Total))
                    holder->m_pDownloader = nullptr;
                else
                    Post(KBatchRetryMs, procedure<void>([this, holder]() { RetryBatch(holder); }),
                         &m_RetryOwner);
            }
            batch = set<uint32>();
        }
    }
    if (!flushed) {
        listener->Started(0);
        listener->Finish(result);
        return true;
    }
    listener->ReleaseHold();
    return true;
}

void CMapCache::RetryBatch(const shared_ptr<TBatch>& batch)
{
    if (!batch->m_pDownloader || !IsOnlineAllowed())
        return; // the holder's end destroys the downloader
    set<uint32> again(batch->m_pDownloader->GetAllTiles());
    if (StartRequest(batch->m_pDownloader, std::move(again), nullptr)) {
        batch->m_pDownloader = nullptr;
        return;
    }
    Post(KBatchRetryMs, procedure<void>([this, batch]() { RetryBatch(batch); }), &m_RetryOwner);
}

void CMapCache::CancelDownloads()
{
    if (HTTPConnectionPool* pool = HTTPConnectionPool::GetInstance())
        pool->CancelRequests(KMapTileRequestGroup, false, nullptr, true, false);
    CancelPosted(&m_RetryOwner);
}

} // namespace dp::cache
