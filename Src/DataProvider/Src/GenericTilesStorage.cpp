// The generic tiles cache: the paged storage file and the tile operations on zone records.

#include "GenericTilesCacheImpl.h"

#include "Platform/IO/Encodings.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cstring>

namespace dp::cache {

using namespace zp;

namespace {

void PutLE(uint8* p, uint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = uint8(v >> (8 * i));
}

uint64 GetLE(const uint8* p, int bytes)
{
    uint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint64(p[i]) << (8 * i);
    return v;
}

// The trailer of a page: CRC-32 of the tile, tile id, next page (-1 in the last page).
struct TTrailer
{
    uint32 crc;
    uint64 tileId;
    int64 next;
};

TTrailer ParseTrailer(const uint8* p)
{
    return TTrailer{uint32(GetLE(p, 4)), GetLE(p + 4, 8), int64(GetLE(p + 12, 8))};
}

void PutTrailer(uint8* p, uint32 crc, uint64 tileId, int64 next)
{
    PutLE(p, crc, 4);
    PutLE(p + 4, tileId, 8);
    PutLE(p + 12, uint64(next), 8);
}

void StoreAccess(uint32& field, uint32 value)
{
    // Readers holding the zone shared stamp their access concurrently.
    __atomic_store_n(&field, value, __ATOMIC_RELAXED);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Storage file

bool CGenericTilesCacheImpl::OpenStorageDb(bool exists)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::OpenStorageDb";
    const StringW path = GetStoragePath();
    if (m_storage.Open(path.GetPtr(), FileUpdate)) {
        if (ReadStorageHeader() && WriteStorageHeader(false))
            return true;
        ScopedLock lock(m_storageLock);
        m_storage.Close();
        return false;
    }
    if (exists)
        return false;
    m_endOffset.store(kUnit);
    if (!m_storage.Open(path.GetPtr(), FileReadWrite) || !WriteStorageHeader(true)) {
        DP_CACHE_LOG(Log::Error, kFn, "could not create storage for %s.", m_nameA.GetPtr());
        return false;
    }
    return true;
}

bool CGenericTilesCacheImpl::ReadStorageHeader()
{
    ScopedLock lock(m_storageLock);
    const int64 size = m_storage.GetSize();
    uint8 head[16];
    if (size < int64(kUnit) || !m_storage.Seek(0, SeekFromStart) ||
        m_storage.Read(head, sizeof(head)) != sizeof(head))
        return false;
    const uint32 pageSize = uint32(GetLE(head, 4));
    const int64 end = int64(GetLE(head + 4, 8));
    const uint32 count = uint32(GetLE(head + 12, 4));
    // A header whose numbers do not fit the file is unreadable: nothing of it is followed.
    if (pageSize == 0 || pageSize % kUnit != 0 || pageSize > kMaxPageSize)
        return false;
    m_pageSize = pageSize;
    ScopedLock freeLock(m_freeLock);
    m_freePages.clear();
    if (count > 0) {
        if (end < int64(kUnit) || (end - kUnit) % pageSize != 0 || end > size ||
            uint64(size - end) / 8 < count)
            return false;
        vector<uint8> list;
        if (!list.resize(uint64(count) * 8) || !m_storage.Seek(end, SeekFromStart) ||
            m_storage.Read(list.data(), list.size()) != list.size())
            return false;
        m_endOffset.store(end);
        for (uint32 i = 0; i < count; ++i) {
            const int64 page = int64(GetLE(list.data() + 8 * uint64(i), 8));
            if (IsPageOffset(page))
                m_freePages.insert(page);
        }
    } else {
        m_endOffset.store(kUnit + (size - kUnit) / pageSize * pageSize);
    }
    return true;
}

bool CGenericTilesCacheImpl::WriteStorageHeader(bool withList)
{
    ScopedLock lock(m_storageLock);
    if (!m_storage.IsOpen())
        return false;
    ScopedLock freeLock(m_freeLock);
    const int64 end = m_endOffset.load();
    const uint32 count = withList ? uint32(m_freePages.size()) : 0;
    uint8 head[kUnit] = {};
    PutLE(head, m_pageSize, 4);
    PutLE(head + 4, uint64(end), 8);
    PutLE(head + 12, count, 4);
    if (!m_storage.Seek(0, SeekFromStart) || m_storage.Write(head, kUnit) != kUnit)
        return false;
    if (count > 0) {
        vector<uint8> list;
        if (!list.resize(uint64(count) * 8))
            return false;
        uint64 i = 0;
        for (auto it = m_freePages.begin(); it != m_freePages.end(); ++it, ++i)
            PutLE(list.data() + 8 * i, uint64(*it), 8);
        if (!m_storage.Seek(end, SeekFromStart) ||
            m_storage.Write(list.data(), list.size()) != list.size() ||
            !m_storage.SetSize(end + int64(list.size())))
            return false;
    } else if (!m_storage.SetSize(end)) {
        return false;
    }
    return m_storage.Flush();
}

bool CGenericTilesCacheImpl::IsPageOffset(int64 offset) const
{
    return offset >= int64(kUnit) && (offset - kUnit) % m_pageSize == 0 &&
           offset + int64(m_pageSize) <= m_endOffset.load();
}

bool CGenericTilesCacheImpl::AllocStoragePage(int64& page, bool& isNew)
{
    ScopedLock lock(m_freeLock);
    if (m_freePages.empty()) {
        page = m_endOffset.fetch_add(m_pageSize);
        isNew = true;
    } else {
        auto first = m_freePages.begin();
        page = *first;
        m_freePages.erase(first);
        m_reuseCount.fetch_add(1);
        isNew = false;
    }
    ZP_ASSERT(!(page % System::GetFileBlockSize()),
              "dp::cache::CGenericTilesCacheImpl::AllocStoragePage");
    return true;
}

void CGenericTilesCacheImpl::InsertFreePage(int64 page)
{
    ScopedLock lock(m_freeLock);
    m_freePages.insert(page); // a set: a page already free is not added twice
}

bool CGenericTilesCacheImpl::WriteTileToStorage(TTileAccess& record, const uint8* data,
                                                uint32 size)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::WriteTileToStorage";
    if (size == 0) {
        record.nSize = 0;
        record.nFirstPage = -1;
        return true;
    }
    if (!data) {
        DP_CACHE_LOG(Log::Info, kFn, "Invalid input");
        return false;
    }
    struct TInFlight
    {
        explicit TInFlight(std::atomic<int32>& n) : count(n) { count.fetch_add(1); }
        ~TInFlight() { count.fetch_sub(1); }
        std::atomic<int32>& count;
    } inFlight(m_writesInFlight);
    const uint32 payload = m_pageSize - kTrailer;
    const uint64 P = m_pageSize;
    const int64 startEnd = m_endOffset.load();
    const uint32 count = PagesOf(size);
    // The chain's pages are taken first (lowest free pages, else new ones at the end), its page
    // images built in one buffer, and every run of adjacent pages written with one call.
    vector<int64> pages;
    BinMem buffer; // not zero-filled: every byte of it is written below
    uint32 failPoint = pages.resize(count) && buffer.SetSize(int64(count * P)) ? 0 : 2;
    uint8* const images = buffer.GetData();
    bool lastIsNew = false;
    for (uint32 i = 0; failPoint == 0 && i < count; ++i)
        AllocStoragePage(pages[i], lastIsNew);
    for (uint32 i = 0; failPoint == 0 && i < count; ++i) {
        uint8* page = images + uint64(i) * P;
        const uint64 from = uint64(i) * payload;
        const uint32 n = uint32(std::min<uint64>(payload, size - from));
        std::memcpy(page, data + from, n);
        std::memset(page + n, 0, payload - n);
        PutTrailer(page + payload, record.nCrc, record.unTileId, i + 1 < count ? pages[i + 1] : -1);
    }
    // A reused last page keeps its old bytes after the tile's end: written on its own.
    const uint32 runPages = lastIsNew ? count : count - 1;
    for (uint32 i = 0; failPoint == 0 && i < runPages;) {
        uint32 j = i + 1;
        while (j < runPages && pages[j] == pages[j - 1] + int64(P))
            ++j;
        ScopedLock lock(m_storageLock);
        const uint64 bytes = uint64(j - i) * P;
        if (!m_storage.Seek(pages[i], SeekFromStart))
            failPoint = 1;
        else if (m_storage.Write(images + uint64(i) * P, bytes) != bytes)
            failPoint = j == count ? 3 : 2;
        i = j;
    }
    if (failPoint == 0 && !lastIsNew) {
        const uint32 last = count - 1;
        const uint32 n = size - last * payload;
        const uint8* page = images + uint64(last) * P;
        ScopedLock lock(m_storageLock);
        if (!m_storage.Seek(pages[last], SeekFromStart))
            failPoint = 1;
        else if (m_storage.Write(page, n) != n)
            failPoint = 3;
        else if (payload > n && !m_storage.Seek(payload - n, SeekFromCurrent))
            failPoint = 5;
        else if (m_storage.Write(page + payload, kTrailer) != kTrailer)
            failPoint = 6;
    }
    const int64 first = count > 0 ? pages[0] : -1;
    if (failPoint == 0) {
        ScopedLock lock(m_storageLock);
        if (m_storage.Flush()) {
            record.nSize = size;
            record.nFirstPage = first;
            return true;
        }
    } else {
        System::SetLastError(33, int32(failPoint), __LINE__, __FILE__, nullptr);
        DP_CACHE_LOG(Log::Error, kFn, "Fail to save tile to storage, fail point: %u", failPoint);
    }
    {
        ScopedLock lock(m_storageLock);
        m_storage.SetSize(startEnd);
    }
    m_endOffset.store(startEnd);
    m_params.fnOnStorageError();
    return false;
}

bool CGenericTilesCacheImpl::FreeTilePages(int64 firstPage, uint32 pageCount, uint64 tileId,
                                           uint32 crc, int64* cursor)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::FreeTilePages";
    uint32 failPoint = 0;
    if (firstPage < 0) {
        if (pageCount == 0)
            return true;
        failPoint = 4;
    }
    uint32 freed = 0;
    int64 offset = firstPage;
    while (failPoint == 0 && offset >= 0) {
        if (freed == pageCount) {
            failPoint = 1;
            break;
        }
        // A page outside the file, or one whose trailer names another tile or version, is not
        // this record's: the chain ends there and the page is left alone.
        if (!IsPageOffset(offset)) {
            failPoint = freed == 0 ? 2 : 3;
            break;
        }
        uint8 raw[kTrailer];
        {
            ScopedLock lock(m_storageLock);
            if (!m_storage.Seek(offset + m_pageSize - kTrailer, SeekFromStart) ||
                m_storage.Read(raw, kTrailer) != kTrailer) {
                failPoint = freed == 0 ? 2 : 3;
                break;
            }
            const TTrailer t = ParseTrailer(raw);
            if (t.tileId != tileId || t.crc != crc) {
                failPoint = 4;
                break;
            }
            if (freed == 0) {
                uint8 zero[4] = {};
                if (!m_storage.Seek(offset + m_pageSize - kTrailer, SeekFromStart) ||
                    m_storage.Write(zero, 4) != 4) {
                    failPoint = 2;
                    break;
                }
            }
        }
        const int64 next = ParseTrailer(raw).next;
        ZP_ASSERT(next == -1 || !(next % System::GetFileBlockSize()),
                  "dp::cache::CGenericTilesCacheImpl::FreeTilePages");
        InsertFreePage(offset);
        if (cursor && *cursor == offset)
            *cursor = 0;
        ++freed;
        offset = next;
    }
    if (failPoint == 0 && freed != pageCount)
        failPoint = 4;
    if (failPoint == 0)
        return true;
    System::SetLastError(33, int32(failPoint), __LINE__, __FILE__, nullptr);
    DP_CACHE_LOG(Log::Error, kFn, "Corrupted free pages chain, fail point: %u", failPoint);
    return false;
}

bool CGenericTilesCacheImpl::CheckFirstPage(const TTileAccess& record)
{
    if (!IsPageOffset(record.nFirstPage))
        return false;
    uint8 raw[kTrailer];
    ScopedLock lock(m_storageLock);
    if (!m_storage.Seek(record.nFirstPage + m_pageSize - kTrailer, SeekFromStart) ||
        m_storage.Read(raw, kTrailer) != kTrailer)
        return false;
    const TTrailer t = ParseTrailer(raw);
    return t.crc == record.nCrc && t.tileId == record.unTileId;
}

bool CGenericTilesCacheImpl::ReadChain(const TTileAccess& record, BinMem& out, uint32* pages)
{
    const uint32 count = PagesOf(record.nSize);
    const uint32 payload = m_pageSize - kTrailer;
    const int64 P = m_pageSize;
    out.SetSize(0);
    if (!out.SetSize(int64(count) * P))
        return false;
    uint8* base = out.GetData();
    ZP_ASSERT(!(record.nFirstPage % System::GetFileBlockSize()),
              "dp::cache::CGenericTilesCacheImpl::GetCachedTile");
    // Chains are mostly contiguous: one read takes as many of their pages as the file holds
    // from the first page on; page i of that run lies at base + i * P until a link leaves it.
    uint64 run = 0; // bytes of the contiguous read
    if (IsPageOffset(record.nFirstPage)) {
        const int64 room = m_endOffset.load() - record.nFirstPage;
        const uint64 want = uint64(std::min<int64>(int64(count) * P, room / P * P));
        ScopedLock lock(m_storageLock);
        if (m_storage.Seek(record.nFirstPage, SeekFromStart)) {
            const uint64 got = m_storage.Read(base, want);
            run = got == uint64(-1) ? 0 : got / uint64(P) * uint64(P);
        }
    }
    uint64 pos = 0;
    int64 offset = record.nFirstPage;
    bool contiguous = true;
    for (uint32 i = 0; i < count && offset >= 0; ++i) {
        if (!IsPageOffset(offset))
            break;
        const uint64 inRun = uint64(i) * uint64(P);
        uint8* page;
        if (contiguous && offset == record.nFirstPage + int64(inRun) && inRun + uint64(P) <= run) {
            page = base + inRun;
        } else {
            // Off the run: this and every later page are read where their payload goes.
            contiguous = false;
            page = base + pos;
            ScopedLock lock(m_storageLock);
            if (!m_storage.Seek(offset, SeekFromStart) ||
                m_storage.Read(page, uint64(P)) != uint64(P))
                break;
        }
        if (pages)
            ++*pages;
        const TTrailer t = ParseTrailer(page + payload);
        if (t.tileId != record.unTileId || t.crc != record.nCrc)
            break;
        if (page != base + pos)
            std::memmove(base + pos, page, payload);
        pos += payload;
        offset = t.next;
    }
    const bool whole = pos >= record.nSize;
    out.SetSize(int64(whole ? record.nSize : pos));
    out.SeekStart();
    return whole;
}

// ---------------------------------------------------------------------------------------------
// Zone access

bool CGenericTilesCacheImpl::AcquireZone(uint64 tileId, bool shared, bool create,
                                         TAccess& access)
{
    access.now = NowUtcSeconds();
    const uint64 zoneId = m_zones.GetZoneId(tileId);
    bool loaded = false;
    {
        ScopedLock lock(m_zonesLock);
        if (!m_zonesCache)
            return false;
        CZonesCache::_chunk_data* chunk = nullptr;
        const bool found = m_zonesCache->get(zoneId, true, chunk);
        if (!chunk) {
            DP_CACHE_LOG(Log::Error, "dp::cache::CGenericTilesCacheImpl::GetTileAccessData",
                         "cache full for data %s.", m_nameA.GetPtr());
            return false;
        }
        access.entry = &chunk->value;
        access.entry->useCount.fetch_add(1);
        loaded = found && access.entry->bHasZone && access.entry->unZoneId == zoneId;
        if (loaded && shared) {
            access.entry->lock.LockRead();
            access.exclusive = false;
        } else {
            access.entry->lock.LockWrite();
            access.exclusive = true;
        }
    }
    TTZoneTilesInfo& entry = *access.entry;
    if (!loaded) {
        if (!LoadZone(entry, zoneId, create, access.now)) {
            ReleaseZone(access);
            return false;
        }
        if (shared)
            Lower(access);
    } else {
        StoreAccess(entry.nAccessStamp, access.now);
        if (!shared && !access.exclusive)
            Raise(access);
    }
    return true;
}

void CGenericTilesCacheImpl::ReleaseZone(TAccess& access)
{
    if (!access.entry)
        return;
    access.entry->lock.Unlock();
    access.entry->useCount.fetch_sub(1);
    access.entry = nullptr;
}

void CGenericTilesCacheImpl::Raise(TAccess& access)
{
    if (!access.exclusive) {
        access.entry->lock.RelockWrite();
        access.exclusive = true;
    }
}

void CGenericTilesCacheImpl::Lower(TAccess& access)
{
    if (access.exclusive) {
        access.entry->lock.RelockRead();
        access.exclusive = false;
    }
}

int64 CGenericTilesCacheImpl::LowerBound(const vector<TTileAccess>& tiles, uint64 tileId)
{
    uint64 lo = 0;
    uint64 hi = tiles.size();
    while (lo < hi) {
        const uint64 mid = lo + (hi - lo) / 2;
        if (tiles[mid].unTileId < tileId)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int64(lo);
}

int64 CGenericTilesCacheImpl::FindRecord(TTZoneTilesInfo& entry, uint64 tileId)
{
    const int64 i = LowerBound(entry.tiles, tileId);
    if (uint64(i) < entry.tiles.size() && entry.tiles[uint64(i)].unTileId == tileId)
        return i;
    return -1;
}

void CGenericTilesCacheImpl::RemoveRecord(TTZoneTilesInfo& entry, uint64 tileId)
{
    const int64 i = FindRecord(entry, tileId);
    if (i >= 0)
        entry.tiles.erase(entry.tiles.begin() + i, entry.tiles.begin() + i + 1);
}

void CGenericTilesCacheImpl::MarkDirty(TTZoneTilesInfo& entry)
{
    entry.bDirty = true;
    m_pending.fetch_add(1);
}

int64 CGenericTilesCacheImpl::FindValid(TAccess& access, uint64 tileId, bool create,
                                        bool& created, bool checkPage)
{
    created = false;
    TTZoneTilesInfo& entry = *access.entry;
    int64 i = FindRecord(entry, tileId);
    if (i >= 0) {
        const TTileAccess& r = entry.tiles[uint64(i)];
        bool valid;
        if (r.nSize > 0) {
            valid = !checkPage || CheckFirstPage(r);
        } else {
            valid = (m_params.nLevelLimit >= 0 &&
                     LevelOfTileId(tileId) <= uint32(m_params.nLevelLimit)) ||
                    r.nLastAccess >= m_lastTrim.load();
        }
        if (valid) {
            StoreAccess(entry.tiles[uint64(i)].nLastAccess, access.now);
            return i;
        }
        const bool wasShared = !access.exclusive;
        Raise(access);
        RemoveRecord(entry, tileId);
        MarkDirty(entry);
        if (wasShared && !create)
            Lower(access);
    }
    if (!create)
        return -1;
    Raise(access);
    i = LowerBound(entry.tiles, tileId);
    TTileAccess blank;
    blank.unTileId = tileId;
    if (!entry.tiles.insert(entry.tiles.begin() + i, blank))
        return -1;
    created = true;
    return i;
}

// ---------------------------------------------------------------------------------------------
// Tile operations

bool CGenericTilesCacheImpl::GetTileInfo(uint64 tileId, uint32& size, uint32& userValue)
{
    TAccess access;
    if (!AcquireZone(tileId, true, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        size = access.entry->tiles[uint64(i)].nSize;
        userValue = access.entry->tiles[uint64(i)].nUserValue;
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::GetCachedTile(uint64 tileId, BinMem& out, uint32& userValue)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::GetCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, true, false, access))
        return false;
    bool created = false;
    // The chain read below checks the first page's trailer itself.
    const int64 i = FindValid(access, tileId, false, created, false);
    bool ok = false;
    if (i >= 0) {
        const TTileAccess r = access.entry->tiles[uint64(i)];
        userValue = r.nUserValue;
        if (r.nSize == 0) {
            ok = true;
        } else {
            const bool whole = ReadChain(r, out, nullptr);
            const uint32 crc = Crc32(out.GetData(), int32(out.GetSize()), 0);
            if (whole && crc == r.nCrc) {
                ok = true;
            } else if (out.GetSize() == 0) {
                // The first page is not the record's (an invalid record): it goes quietly.
                Raise(access);
                RemoveRecord(*access.entry, tileId);
                MarkDirty(*access.entry);
            } else {
                DP_CACHE_LOG(Log::Error, kFn,
                             "error, toc crc %u != disk crc %u, tile id %I64u, data name %s.",
                             r.nCrc, crc, tileId, m_nameA.GetPtr());
                out.SetSize(0);
                Raise(access);
                const int64 j = FindRecord(*access.entry, tileId);
                if (j >= 0) {
                    const TTileAccess now = access.entry->tiles[uint64(j)];
                    if (now.nSize > 0)
                        FreeTilePages(now.nFirstPage, PagesOf(now.nSize), now.unTileId, now.nCrc,
                                      nullptr);
                    RemoveRecord(*access.entry, tileId);
                    MarkDirty(*access.entry);
                }
            }
        }
    }
    ReleaseZone(access);
    return ok;
}

bool CGenericTilesCacheImpl::AddCachedTile(uint64 tileId, const void* data, uint32 size,
                                           uint32 userValue)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::AddCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, false, true, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, true, created);
    bool ok = false;
    if (i >= 0) {
        TTileAccess& r = access.entry->tiles[uint64(i)];
        if (r.nSize > 0)
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, nullptr);
        r.unTileId = tileId;
        r.nCrc = size > 0 && data ? Crc32(data, int32(size), 0) : 0;
        ok = WriteTileToStorage(r, static_cast<const uint8*>(data), size);
        if (ok) {
            r.nUserValue = userValue;
            r.nLastAccess = access.now;
        } else {
            DP_CACHE_LOG(Log::Error, kFn, "Fail writing tile %I64u to storage data %s.", tileId,
                         m_nameA.GetPtr());
            RemoveRecord(*access.entry, tileId);
        }
        MarkDirty(*access.entry);
    }
    ReleaseZone(access);
    return ok;
}

bool CGenericTilesCacheImpl::SetTileUserValue(uint64 tileId, uint32 value)
{
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        access.entry->tiles[uint64(i)].nUserValue = value;
        MarkDirty(*access.entry);
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::DelCachedTile(uint64 tileId)
{
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        TTZoneTilesInfo& entry = *access.entry;
        const TTileAccess r = entry.tiles[uint64(i)];
        if (r.nSize > 0)
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, nullptr);
        RemoveRecord(entry, tileId);
        if (entry.tiles.empty()) {
            DeleteZoneRow(entry.unZoneId);
            entry.nAccessStamp = 0;
            entry.bDirty = false;
        } else {
            entry.bDirty = true;
        }
        m_pending.fetch_add(1);
    }
    ReleaseZone(access);
    return i >= 0;
}

bool CGenericTilesCacheImpl::RelCachedTile(uint64 tileId, uint32& pages, int64& cursor)
{
    static const char* const kFn = "dp::cache::CGenericTilesCacheImpl::RelCachedTile";
    TAccess access;
    if (!AcquireZone(tileId, false, false, access))
        return false;
    bool created = false;
    const int64 i = FindValid(access, tileId, false, created);
    if (i >= 0) {
        TTZoneTilesInfo& entry = *access.entry;
        const TTileAccess r = entry.tiles[uint64(i)];
        if (r.nSize > 0) {
            BinMem bytes;
            const bool whole = ReadChain(r, bytes, &pages);
            FreeTilePages(r.nFirstPage, PagesOf(r.nSize), r.unTileId, r.nCrc, &cursor);
            TTileAccess& rec = entry.tiles[uint64(i)];
            // A chain that could not be read whole is not rewritten under its old checksum.
            if (!whole || !WriteTileToStorage(rec, bytes.GetData(), r.nSize)) {
                DP_CACHE_LOG(Log::Error, kFn, "could not update tile %I64u data to storage data %s.",
                             tileId, m_nameA.GetPtr());
                RemoveRecord(entry, tileId);
            }
        }
        MarkDirty(entry);
    }
    ReleaseZone(access);
    return i >= 0;
}

} // namespace dp::cache
