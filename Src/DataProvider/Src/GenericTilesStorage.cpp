// The generic tiles cache: the paged storage file (header, free pages, page chains).

#include "GenericTilesCacheImpl.h"
#include "TilesCacheBytes.h"

#include "Platform/IO/Encodings.h"
#include "Platform/IO/MemStream.h"
#include "Platform/Utils/System.h"

#include <algorithm>
#include <cstring>

namespace dp::cache {

using namespace zp;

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
    // Lock order: the free list before the storage.
    ScopedLock freeLock(m_freeLock);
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
    // Lock order: the free list before the storage.
    ScopedLock freeLock(m_freeLock);
    ScopedLock lock(m_storageLock);
    if (!m_storage.IsOpen())
        return false;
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

bool CGenericTilesCacheImpl::WriteTileToStorage(TTileAccess& record, const uint8* data, uint32 size)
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

} // namespace dp::cache
