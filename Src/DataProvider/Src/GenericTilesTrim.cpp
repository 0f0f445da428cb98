// The generic tiles cache: trimming the storage file and the integrity check.

#include "GenericTilesCacheImpl.h"
#include "TilesCacheBytes.h"

#include "Platform/IO/MemStream.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace dp::cache {

using namespace zp;

namespace {

constexpr uint32 kMinPagesLeft = 1024;
constexpr uint32 kMaxTrimPages = 10000;
constexpr uint32 kMaxRelocLevel = 17;
constexpr double kMB = 1048576.0;

// Milliseconds since a call started, on the monotonic clock (only the budget uses it).
class TBudget
{
public:
    explicit TBudget(uint32 budgetMs)
        : m_budget(budgetMs), m_start(std::chrono::steady_clock::now())
    {
    }
    bool IsUsedUp() const
    {
        if (m_budget == 0)
            return false;
        auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - m_start);
        return elapsed.count() >= int64(m_budget);
    }

private:
    uint32 m_budget;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace

void CGenericTilesCacheImpl::TTrimData::Reset()
{
    tilesToDelete.clear();
    nRequest = 0;
    nPhase = 0;
    dMs = 0;
    nSteps = 0;
    nOrphanPages = 0;
    nOrphanTiles = 0;
    chron.Reset();
}

void CGenericTilesCacheImpl::StopChron()
{
    m_trim.chron.Stop();
    m_trim.dMs += m_trim.chron.GetTotalTime(Chronometer::Milliseconds);
    m_trim.chron.Reset();
    ++m_trim.nSteps;
    DP_CACHE_LOG(Log::Info, "dp::cache::CGenericTilesCacheImpl::TTrimData::StopChron",
                 "Cache trim storage phase %u took %.2f ms ( %u steps ) on %s", m_trim.nPhase,
                 m_trim.dMs, m_trim.nSteps, m_nameA.GetPtr());
    m_trim.dMs = 0;
    m_trim.nSteps = 0;
}

int64 CGenericTilesCacheImpl::MeasureFreeTail(int64& cursor)
{
    ScopedLock lock(m_freeLock);
    const int64 end = m_endOffset.load();
    int64 expect = end - int64(m_pageSize);
    int64 tail = 0;
    auto it = m_freePages.end();
    while (it != m_freePages.begin()) {
        --it;
        if (*it != expect)
            break;
        tail += m_pageSize;
        expect -= m_pageSize;
    }
    cursor = expect;
    return tail;
}

void CGenericTilesCacheImpl::CollectZoneTiles(vector<TTileAccess>& tiles, uint32& pagesToFind)
{
    // Least recently used first; a heap sort, so equal stamps keep no particular order.
    auto older = [](const TTileAccess& a, const TTileAccess& b) {
        return a.nLastAccess < b.nLastAccess;
    };
    std::make_heap(tiles.begin(), tiles.end(), older);
    std::sort_heap(tiles.begin(), tiles.end(), older);
    for (const TTileAccess& r : tiles) {
        if (pagesToFind == 0)
            break;
        if (r.nSize == 0)
            continue;
        m_trim.tilesToDelete.push_back(r.unTileId);
        const uint32 pages = PagesOf(r.nSize);
        pagesToFind = pages >= pagesToFind ? 0 : pagesToFind - pages;
    }
}

bool CGenericTilesCacheImpl::TrimCollect(uint32 pagesToFind)
{
    static const char* const kSelect =
        "SELECT zone_id,tiles FROM Zones WHERE storage_pages > 0 ORDER BY accessed_timestamp";
    shared_ptr<SQLStatement> query = m_db ? m_db->Prepare(kSelect) : nullptr;
    bool ok = false;
    if (query) {
        auto onRow = [&](SQLStatement& statement) -> bool {
            if (pagesToFind == 0)
                return true;
            uint64 zoneId = 0;
            BinMem blob;
            SQLOutValue out[2] = {SQLOut(zoneId), SQLOut(blob)};
            if (!statement.GetRow(out, 2))
                return false;
            if (zoneId == 1 || m_zones.GetTileLevel(zoneId) == 0)
                return true;
            vector<TTileAccess> tiles;
            if (!DecodeTilesBlob(blob.GetData(), uint64(blob.GetSize()), tiles, m_nameA.GetPtr()))
                return false;
            CollectZoneTiles(tiles, pagesToFind);
            return true;
        };
        ok = query->Execute_(SQLStatement::RowCallback(onRow), nullptr, 0);
    }
    if (!ok) {
        NoteSqlError("TrimCollect");
        DP_CACHE_LOG(Log::Error, "dp::cache::CGenericTilesCacheImpl::TrimStorage",
                     "could not run \"select for delete\" query ( sql %s ) for data %s.",
                     m_db ? m_db->GetLastError() : "Invalid DB", m_nameA.GetPtr());
    }
    return ok;
}

TTrimResult CGenericTilesCacheImpl::TrimStorage(double fraction, uint32 budgetMs, bool allowDrop,
                                                bool limit)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::TrimStorage";
    TBudget budget(budgetMs);
    const int64 P = m_pageSize;
    TTrimResult result;
    if (m_trim.nPhase == 0) {
        m_trim.nPhase = 1;
        const int64 end = m_endOffset.load();
        int64 request = DoubleToInt<int64>(double(end) * fraction);
        if (end - request < P * kMinPagesLeft) {
            // The request is complete: the next call starts afresh with its own fraction.
            m_trim.Reset();
            return result;
        }
        request = (request + P - 1) / P * P;
        if (limit && request >= P * kMaxTrimPages) {
            if (allowDrop) {
                DP_CACHE_LOG(Log::Info, kFn,
                             "Trim operation requested %u pages VS max allowed %u : drop cache",
                             uint32(request / P), kMaxTrimPages);
                if (!DropCache())
                    DP_CACHE_LOG(Log::Error, kFn, "Failed to drop cache");
                const int64 after = m_endOffset.load();
                m_trim.Reset();
                result.nBytes = end > after ? end - after : 0;
                return result;
            }
            DP_CACHE_LOG(Log::Info, kFn,
                         "Trim operation requested %u pages - limit to max allowed %u",
                         uint32(request / P), kMaxTrimPages);
            request = P * kMaxTrimPages;
        }
        m_trim.nRequest = request;
    }
    if (m_trim.nPhase == 1) {
        const uint32 wanted = uint32(m_trim.nRequest / P);
        const uint32 free = GetFreePageCount();
        const uint32 toFind = wanted > free ? wanted - free : 0;
        if (toFind == 0) {
            DP_CACHE_LOG(Log::Warning, kFn,
                         "Already enough free pages for data %s, switch to relocate phase",
                         m_nameA.GetPtr());
            m_trim.nPhase = 3;
            m_trim.chron.Start();
        } else {
            m_trim.chron.Start();
            FlushZones(false);
            if (!TrimCollect(toFind)) {
                m_trim.Reset();
                return result;
            }
            StopChron();
            m_trim.nPhase = 2;
        }
        if (budget.IsUsedUp()) {
            result.nStatus = 0;
            return result;
        }
    }
    if (m_trim.nPhase == 2) {
        m_trim.chron.Start();
        while (!m_trim.tilesToDelete.empty()) {
            const uint64 id = m_trim.tilesToDelete.front();
            if (!DelCachedTile(id))
                ++m_trim.nOrphanTiles;
            m_trim.tilesToDelete.pop_front();
            if (budget.IsUsedUp()) {
                m_trim.chron.Stop();
                m_trim.dMs += m_trim.chron.GetTotalTime(Chronometer::Milliseconds);
                m_trim.chron.Reset();
                ++m_trim.nSteps;
                result.nStatus = 0;
                return result;
            }
        }
        StopChron();
        m_trim.chron.Start();
        m_trim.nPhase = 3;
    }
    // Phase 3: move tiles out of the end of the file into lower free pages.
    m_trim.chron.Start();
    {
        ScopedLock lock(m_freeLock);
        const int64 freeBytes = int64(m_freePages.size()) * P;
        if (freeBytes < m_trim.nRequest) {
            DP_CACHE_LOG(Log::Info, kFn, "Adjust trim size from %.2f to %.2f",
                         double(m_trim.nRequest) / kMB, double(freeBytes) / kMB);
            m_trim.nRequest = freeBytes;
        }
    }
    int64 lastTail = -1;
    int64 lastCursor = -1;
    for (;;) {
        int64 cursor = 0;
        const int64 tail = MeasureFreeTail(cursor);
        if (cursor <= 0) {
            DP_CACHE_LOG(Log::Info, kFn, "Relocate step processed all pages in storage %s",
                         m_nameA.GetPtr());
            break;
        }
        // A pass that changed nothing would repeat itself: the rest stays for a later trim.
        if (tail == lastTail && cursor == lastCursor)
            break;
        lastTail = tail;
        lastCursor = cursor;
        int64 n = m_trim.nRequest > tail ? (m_trim.nRequest - tail) / P : 0;
        if (n == 0)
            break;
        vector<uint8> first;
        vector<uint8> again;
        first.resize(uint64(P));
        again.resize(uint64(P));
        while (n > 0 && cursor > 0) {
            // Pages taken from the free list since this count mean a page may have been
            // reused while it was looked at: no orphan is declared then.
            uint64 reuse = m_reuseCount.load();
            bool quiet = m_writesInFlight.load() == 0;
            bool isFree;
            {
                ScopedLock lock(m_freeLock);
                isFree = m_freePages.find(cursor) != m_freePages.end();
            }
            if (isFree) {
                --n;
            } else {
                bool readOk;
                {
                    ScopedLock lock(m_storageLock);
                    readOk = m_storage.Seek(cursor, SeekFromStart) &&
                             m_storage.Read(first.data(), uint64(P)) == uint64(P);
                }
                if (!readOk) {
                    cursor -= P;
                    n /= 2;
                    continue;
                }
                const uint64 tileId = GetLE(first.data() + P - 16, 8);
                const uint32 level = LevelOfTileId(tileId);
                bool orphan = level > kMaxRelocLevel;
                bool skip = false;
                if (!orphan) {
                    uint32 pages = 0;
                    int64 copy = cursor;
                    RelCachedTile(tileId, pages, copy);
                    if (pages > 0 && copy == 0) {
                        n = std::max<int64>(n - pages, 0);
                        skip = true;
                    } else {
                        // After our own relocation's writes; a write still running may have
                        // taken this page before and not written it yet.
                        reuse = m_reuseCount.load();
                        quiet = m_writesInFlight.load() == 0;
                        bool same;
                        {
                            ScopedLock lock(m_storageLock);
                            same = m_storage.Seek(cursor, SeekFromStart) &&
                                   m_storage.Read(again.data(), uint64(P)) == uint64(P) &&
                                   std::memcmp(first.data(), again.data(), size_t(P)) == 0;
                        }
                        // Unchanged and reached by no record of its tile: an orphan.
                        orphan = same && !ChainHolds(tileId, cursor);
                    }
                }
                if (!skip) {
                    if (orphan) {
                        // Not while a write may hold this page taken from the free list.
                        ScopedLock lock(m_freeLock);
                        if (quiet && m_reuseCount.load() == reuse) {
                            ++m_trim.nOrphanPages;
                            m_freePages.insert(cursor);
                        }
                    }
                    n /= 2;
                }
            }
            cursor -= P;
            if (budget.IsUsedUp()) {
                m_trim.chron.Stop();
                m_trim.dMs += m_trim.chron.GetTotalTime(Chronometer::Milliseconds);
                m_trim.chron.Reset();
                ++m_trim.nSteps;
                result.nStatus = 0;
                return result;
            }
        }
    }
    return TrimFinish();
}

bool CGenericTilesCacheImpl::ChainHolds(uint64 tileId, int64 page)
{
    TAccess access;
    if (!AcquireZone(tileId, true, false, access))
        return false;
    bool created = false;
    bool holds = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        const TTileAccess r = CopyRecord(access.entry->tiles[uint64(i)]);
        int64 offset = r.nFirstPage;
        for (uint32 k = 0; k < PagesOf(r.nSize) && IsPageOffset(offset); ++k) {
            if (offset == page) {
                holds = true;
                break;
            }
            uint8 raw[8];
            ScopedLock lock(m_storageLock);
            if (!m_storage.Seek(offset + m_pageSize - 8, SeekFromStart) ||
                m_storage.Read(raw, 8) != 8)
                break;
            offset = int64(GetLE(raw, 8));
        }
    }
    ReleaseZone(access);
    return holds;
}

TTrimResult CGenericTilesCacheImpl::TrimFinish()
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::TrimStorage";
    StopChron();
    if (m_trim.nOrphanPages || m_trim.nOrphanTiles)
        DP_CACHE_LOG(Log::Error, kFn, "%u orphan pages & %u orphan tile found in storage %s",
                     m_trim.nOrphanPages, m_trim.nOrphanTiles, m_nameA.GetPtr());
    FlushZones(false);
    int64 tail = 0;
    {
        ScopedLock zones(m_zonesLock);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The free list stays locked until the file is cut, so no page is taken from the tail.
        ScopedLock freeLock(m_freeLock);
        int64 cursor = 0;
        tail = MeasureFreeTail(cursor);
        const int64 P = m_pageSize;
        for (int64 k = tail / P; k > 0 && !m_freePages.empty(); --k) {
            auto last = m_freePages.end();
            --last;
            m_freePages.erase(last);
        }
        {
            ScopedLock storage(m_storageLock);
            const double left = double(m_freePages.size());
            DP_CACHE_LOG(Log::Info, kFn,
                         "Requested: %.2f MB Trimmed: %.2f MB, %u free pages: %.2f MB for data %s",
                         double(m_trim.nRequest) / kMB, double(tail) / kMB,
                         uint32(m_freePages.size()), left * double(P) / kMB, m_nameA.GetPtr());
            const int64 end = m_endOffset.load();
            if (m_storage.SetSize(end - tail)) {
                const int64 cut = end - tail;
                m_endOffset.store(kUnit + (cut - kUnit) / P * P);
            }
        }
    }
    WriteStorageHeader(false);
    m_lastTrim.store(NowUtcSeconds());
    if (!m_db || !m_db->ExecFormat("update Version set last_trim=%u", nullptr, m_lastTrim.load()))
        DP_CACHE_LOG(Log::Error, kFn, "Error updating last trim stamp: %s",
                     m_db ? m_db->GetLastError() : "Invalid DB");
    m_trim.Reset();
    TTrimResult result;
    result.nBytes = tail;
    return result;
}

bool CGenericTilesCacheImpl::DropCache()
{
    struct TKept
    {
        uint64 id;
        BinMem bytes;
        uint32 userValue;
    };
    deque<TKept*> kept;
    auto keep = [&](uint64 id) {
        TKept* k = new TKept{id, BinMem(), 0};
        if (GetCachedTile(id, k->bytes, k->userValue))
            kept.push_back(k);
        else
            delete k;
    };
    keep(1);
    for (uint32 y = 0; y <= 2; ++y)
        for (uint32 x = 0; x <= 5; ++x)
            keep(m_zones.BuildTileId(x, y, 0));
    const StringW folder(m_folder);
    const StringW name(m_name);
    const TTilesCacheSettings params(m_params);
    {
        // The flush timer stops first: its tick takes the zones lock, which the re-open below
        // holds while it waits for the tick to end.
        ScopedLock lock(m_timerLock);
        m_bTimerLive.store(false);
        Stop();
    }
    bool ok;
    {
        // The lock order of the trim's finish: zones, free list, storage.
        ScopedLock zones(m_zonesLock);
        // No new operation gets a zone now; those holding one finish before the zone cache
        // goes (they may still need the free list and the storage, so those wait).
        WaitForIdleZones();
        ScopedLock freeList(m_freeLock);
        ScopedLock storage(m_storageLock);
        DeleteCacheFiles();
        ok = OpenCache(folder.GetPtr(), name.GetPtr(), params);
    }
    for (TKept* k : kept) {
        if (ok &&
            !AddCachedTile(k->id, k->bytes.GetData(), uint32(k->bytes.GetSize()), k->userValue))
            ok = false;
        delete k;
    }
    return ok;
}

void CGenericTilesCacheImpl::WaitForIdleZones()
{
    ScopedLock lock(m_zonesLock);
    for (bool busy = true; busy && m_zonesCache;) {
        busy = false;
        auto* c = m_zonesCache->GetHead();
        for (uint32 i = 0; i < m_zonesCache->GetChunkCount(); ++i, c = c->next)
            busy = busy || c->value.useCount.load() != 0;
        if (busy)
            std::this_thread::yield();
    }
}

bool CGenericTilesCacheImpl::IntegrityCheck()
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::IntegrityCheck";
    uint32 failPoint = 0;
    double dataTotal = 0;
    bool queryOk = false;
    // The rows are checked as the cache holds them, changes not yet written included.
    FlushZones(false);
    // Tile reads take the zone locks, so the storage lock is taken per read here, not for the
    // whole run: holding it across a zone lock would reverse the lock order.
    if (shared_ptr<SQLStatement> query = m_db ? m_db->Prepare("SELECT * FROM Zones") : nullptr) {
        auto onRow = [&](SQLStatement& statement) -> bool {
            uint64 zoneId = 0;
            uint64 accessed = 0;
            uint32 storagePages = 0;
            BinMem blob;
            SQLOutValue out[4] = {SQLOut(zoneId), SQLOut(accessed), SQLOut(storagePages),
                                  SQLOut(blob)};
            if (!statement.GetRow(out, 4)) {
                failPoint = 1;
                return false;
            }
            vector<TTileAccess> tiles;
            if (!DecodeTilesBlob(blob.GetData(), uint64(blob.GetSize()), tiles, m_nameA.GetPtr())) {
                failPoint = 2;
                return false;
            }
            uint32 pages = 0;
            for (const TTileAccess& r : tiles) {
                if (m_zones.GetZoneId(r.unTileId) != zoneId || (zoneId == 1 && r.unTileId != 1)) {
                    failPoint = 3;
                    return false;
                }
                BinMem bytes;
                uint32 userValue = 0;
                if (!GetCachedTile(r.unTileId, bytes, userValue)) {
                    failPoint = 4;
                    return false;
                }
                if (r.nSize > 0 && uint64(bytes.GetSize()) != r.nSize) {
                    failPoint = 5;
                    return false;
                }
                pages += PagesOf(r.nSize);
            }
            if (pages != storagePages) {
                failPoint = 6;
                return false;
            }
            dataTotal += double(storagePages) * double(m_pageSize);
            return true;
        };
        queryOk = query->Execute_(SQLStatement::RowCallback(onRow), nullptr, 0);
    }
    if (!queryOk) {
        DP_CACHE_LOG(Log::Error, kFn,
                     "could not run \"select all zones\" query ( sql %s ) for data %s.",
                     m_db ? m_db->GetLastError() : "Invalid DB", m_nameA.GetPtr());
        System::SetLastError(33, int32(failPoint), __LINE__, __FILE__, nullptr);
        DP_CACHE_LOG(Log::Error, kFn, "Consistency check failed at: %u", failPoint);
        return false;
    }
    int64 fileSize;
    {
        ScopedLock lock(m_storageLock);
        fileSize = m_storage.GetSize();
    }
    const double fill = fileSize > 0 ? dataTotal / double(fileSize) : 0.0;
    DP_CACHE_LOG(Log::Info, kFn, "Cache fill factor = %.2f", fill);
    if (fill < 0.9)
        DP_CACHE_LOG(Log::Info, kFn, "Low fill factor: data: %.2f, stream: %.2f, free pages: %.2f",
                     dataTotal / kMB, double(fileSize) / kMB,
                     double(GetFreePageCount()) * double(m_pageSize) / kMB);
    vector<uint8> page;
    page.resize(m_pageSize);
    for (int64 off = m_endOffset.load() - int64(m_pageSize); off > int64(m_pageSize);
         off -= m_pageSize) {
        ScopedLock lock(m_storageLock);
        if (!m_storage.Seek(off, SeekFromStart) ||
            m_storage.Read(page.data(), m_pageSize) != m_pageSize) {
            System::SetLastError(33, 7, __LINE__, __FILE__, nullptr);
            DP_CACHE_LOG(Log::Error, kFn, "Consistency check failed at: %u", 7u);
            return false;
        }
    }
    return true;
}

} // namespace dp::cache
