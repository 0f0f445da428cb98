// The streams cache: chunk chains in one file, an in-memory index written at Close.

#include "Platform/IO/StreamsCache.h"

#include "Platform/IO/File/Files.h"
#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cerrno>

namespace zp {

namespace {

template <class K> const char* InitName();
template <> const char* InitName<uint32>()
{
    return "zp::CStreamsCache<unsigned int>::Init";
}
template <> const char* InitName<uint64>()
{
    return "zp::CStreamsCache<unsigned __int64>::Init";
}

constexpr const char* KFn = "zp::CStreamsCache::";

} // namespace

// --- Entries, marker, handles ---

template <class K> CStreamsCache<K>::TCacheEntry::~TCacheEntry()
{
    if (owner && entry.size != 0 && entry.firstChunkId != KInvalidChunkId &&
        entry.lastChunkId != KInvalidChunkId)
        owner->FreeChunks(entry.firstChunkId, entry.lastChunkId);
}

template <class K> CStreamsCache<K>::TCacheDirtyMarker::~TCacheDirtyMarker()
{
    if (owner && owner->m_File.IsOpen()) {
        fileHeader h;
        h.signature1 = KSignature1;
        h.signature2 = KSignature2;
        h.offset = 0;
        // On disk before any chunk is overwritten, or a crash could leave a stale index.
        if (owner->WriteFileHeader(h))
            owner->m_File.Flush();
    }
}

template <class K> CStreamsCache<K>::CInputStream::~CInputStream()
{
    if (!m_entry->detached && m_entry->owner)
        m_entry->owner->AppendMru(m_entry);
}

template <class K> uint32 CStreamsCache<K>::CInputStream::Read(void* buffer, uint32 length)
{
    uint32 n = m_entry->owner->Read(m_entry.get(), m_position, buffer, length);
    m_position += n;
    return n;
}

template <class K> uint32 CStreamsCache<K>::CInputStream::Skip(uint32 length)
{
    uint32 n = m_entry->owner->Skip(m_entry.get(), m_position, length);
    m_position += n;
    return n;
}

template <class K> CStreamsCache<K>::COutputStream::COutputStream(const TEntryPtr& e) : m_entry(e)
{
    ZP_ASSERT(e.get() != nullptr, "zp::CStreamsCache::COutputStream::COutputStream");
}

template <class K> uint32 CStreamsCache<K>::COutputStream::Write(const void* data, uint32 length)
{
    return m_entry ? m_entry->owner->Write(m_entry.get(), data, length) : 0;
}

template <class K> void CStreamsCache<K>::COutputStream::Close(bool commit)
{
    if (m_entry) {
        CStreamsCache* cache = m_entry->owner;
        Unlink(m_entry);
        if (commit && cache) {
            auto it = cache->m_StreamId2Entry.find(m_entry->entry.streamId);
            if (it == cache->m_StreamId2Entry.end()) {
                cache->m_StreamId2Entry.insert(m_entry->entry.streamId, m_entry);
            } else {
                TEntryPtr old = it->second;
                it->second = m_entry;
                if (InList(old))
                    Unlink(old);
                old->detached = true;
            }
            cache->AppendMru(m_entry);
        }
    }
    delete this;
}

template <class K>
CStreamsCache<K>::iterator::iterator(CStreamsCache* cache, bool atEnd)
    : m_cache(cache), m_it(atEnd ? cache->m_StreamId2Entry.end() : cache->m_StreamId2Entry.begin())
{
}

template <class K> bool CStreamsCache<K>::iterator::AtEnd() const
{
    return !m_cache->m_IsInitialized || m_it == m_cache->m_StreamId2Entry.end();
}

template <class K> K CStreamsCache<K>::iterator::GetStreamId() const
{
    return AtEnd() ? K(0xFFFFFFFFu) : m_it->first;
}

template <class K> Time CStreamsCache<K>::iterator::GetTime() const
{
    return AtEnd() ? Time() : m_it->second->time;
}

template <class K> typename CStreamsCache<K>::CInputStream* CStreamsCache<K>::iterator::GetStream()
{
    if (!m_stream && !AtEnd())
        m_stream = m_cache->OpenInputStream(m_it->first);
    return m_stream;
}

template <class K> void CStreamsCache<K>::iterator::DropStream()
{
    delete m_stream;
    m_stream = nullptr;
}

template <class K> typename CStreamsCache<K>::iterator& CStreamsCache<K>::iterator::operator++()
{
    DropStream();
    ++m_it;
    return *this;
}

template <class K> typename CStreamsCache<K>::iterator& CStreamsCache<K>::iterator::operator--()
{
    DropStream();
    --m_it;
    return *this;
}

// --- Lists ---

template <class K> void CStreamsCache<K>::AppendMru(const TEntryPtr& e)
{
    if (e->entry.size == 0 || !m_LruMru)
        return;
    e->next = m_LruMru;
    e->prev = m_LruMru->prev;
    m_LruMru->prev->next = e;
    m_LruMru->prev = e;
}

template <class K> void CStreamsCache<K>::PushNew(const TEntryPtr& e)
{
    e->next = m_NewItems->next;
    e->prev = m_NewItems;
    if (m_NewItems->next)
        m_NewItems->next->prev = e;
    m_NewItems->next = e;
}

template <class K> void CStreamsCache<K>::Unlink(const TEntryPtr& e)
{
    TEntryPtr prev = e->prev, next = e->next;
    if (prev)
        prev->next = next;
    if (next)
        next->prev = prev;
    e->prev.reset();
    e->next.reset();
}

// --- Life cycle ---

template <class K>
CStreamsCache<K>::CStreamsCache(const TCallback& load, const TCallback& save)
    : m_LoadCallback(load), m_SaveCallback(save)
{
}

template <class K> CStreamsCache<K>::~CStreamsCache()
{
    Close();
    if (m_DirtyMarker)
        m_DirtyMarker->owner = nullptr; // the file is closed: nothing to mark
    m_DirtyMarker.reset();
    if (m_LruMru) {
        m_LruMru->prev.reset();
        m_LruMru->next.reset();
    }
    m_File.Close();
}

template <class K> void CStreamsCache<K>::ResetFreeList()
{
    const uint16 count = uint16(m_ChunkTable.size());
    for (uint16 i = 0; i < count; ++i)
        m_ChunkTable[i] = uint16(i + 1 < count ? i + 1 : KInvalidChunkId);
    m_FreeChunkId = count ? 0 : KInvalidChunkId;
    for (uint16 i = 0; i < count; ++i)
        m_AllocatedChunks[i] = 0;
}

template <class K>
bool CStreamsCache<K>::Init(uint16 count, uint32 chunkSize, const StringW& path, bool persistent)
{
    // The index offset is stored in 32 bits: the chunk area must end below 4 GiB.
    if (m_IsInitialized || count == 0 || count == KInvalidChunkId || chunkSize == 0 ||
        KHeaderSize + uint64(count) * chunkSize >= (uint64(1) << 32))
        return false;
    m_ChunkSize = chunkSize;
    m_IsPersistent = persistent;
    if (!m_LruMru)
        m_LruMru = make_shared<TCacheEntry>();
    if (!m_NewItems)
        m_NewItems = make_shared<TCacheEntry>();
    if (!m_LruMru || !m_NewItems)
        return false;
    m_LruMru->prev = m_LruMru;
    m_LruMru->next = m_LruMru;
    if (!m_ChunkTable.resize(count) || !m_AllocatedChunks.resize(count))
        return false;
    m_File.Close();
    bool opened = persistent && m_File.Open(path.GetPtr(), FileUpdate);
    if (!opened)
        opened = m_File.Open(path.GetPtr(), FileReadWrite);
    if (!opened || !m_File.Lock()) {
        const int err = errno;
        char* p = Log::WideArg(path.GetPtr());
        ZP_LOG(Log::Error, "<%s><%s> Fail to open cache file %s: sys err %d", "Platform",
               InitName<K>(), p ? p : "", err);
        if (p)
            CoreFree(p);
        return false;
    }
    ResetFreeList();
    m_FileName = path;
    m_IsInitialized = true;
    uint32 offset = 0;
    bool headerValid = false;
    if (persistent) {
        fileHeader h;
        if (m_File.SeekStart() && m_File.Read(h.signature1) && m_File.Read(h.signature2) &&
            m_File.Read(h.offset) && h.signature1 == KSignature1 && h.signature2 == KSignature2) {
            headerValid = true;
            offset = h.offset;
            if (offset != 0 && int64(offset) < m_File.GetSize() && !LoadStreamsInfo(offset)) {
                // A damaged index: start empty over the old file, with a whole free list.
                Clear();
                ResetFreeList();
                headerValid = false;
            }
        }
    }
    if (headerValid && offset >= KHeaderSize + m_ChunkSize) {
        uint64 present = (offset - KHeaderSize) / m_ChunkSize;
        if (present > count)
            present = count;
        for (uint64 i = 0; i < present; ++i)
            m_AllocatedChunks[i] = 1;
    }
    shared_ptr<TCacheDirtyMarker> marker = make_shared<TCacheDirtyMarker>();
    if (marker)
        marker->owner = this;
    m_DirtyMarker = marker; // the marker replaced (if any) marks this file dirty now
    return static_cast<bool>(m_DirtyMarker);
}

template <class K> bool CStreamsCache<K>::LoadStreamsInfo(uint32 offset)
{
    uint32 tag = 0, chunkSize = 0, streams = 0;
    uint16 count = 0, freeHead = 0;
    if (!m_File.Seek(offset, SeekFromStart) || !m_File.Read(tag) || tag != KInfoTag ||
        !m_File.Read(chunkSize) || chunkSize != m_ChunkSize || !m_File.Read(count) ||
        count != m_ChunkTable.size())
        return false;
    const uint64 bytes = uint64(count) * 2;
    if (m_File.Read(m_ChunkTable.data(), bytes) != bytes || !m_File.Read(freeHead))
        return false;
    m_FreeChunkId = freeHead;
    if (!m_File.Read(streams))
        return false;
    auto hint = m_StreamId2Entry.end();
    for (uint32 i = 0; i < streams; ++i) {
        TEntryPtr e = make_shared<TCacheEntry>();
        if (!e)
            return false;
        int64 ticks = 0;
        if (!m_File.Read(e->entry.streamId) || !m_File.Read(e->entry.size) ||
            !m_File.Read(e->entry.firstChunkId) || !m_File.Read(e->entry.lastChunkId) ||
            !m_File.Read(ticks))
            return false;
        e->time = Time(ticks);
        // Records come in ascending id order; anything else is damage.
        if (!m_StreamId2Entry.empty() && !(hint->first < e->entry.streamId))
            return false;
        auto res = m_StreamId2Entry.insert(e->entry.streamId, e);
        if (!res.second)
            return false;
        hint = res.first;
        e->owner = this;
        AppendMru(e);
    }
    if (!ValidateIndex())
        return false;
    return m_LoadCallback.empty() || m_LoadCallback(static_cast<Stream&>(m_File));
}

// Every link in range, every chunk in exactly one chain (a stream's or the free list), each
// stream's chain as long as its size needs and ending at its last chunk.
template <class K> bool CStreamsCache<K>::ValidateIndex()
{
    const uint32 count = uint32(m_ChunkTable.size());
    for (uint32 i = 0; i < count; ++i)
        if (m_ChunkTable[i] != KInvalidChunkId && m_ChunkTable[i] >= count)
            return false;
    vector<uint8> seen;
    if (!seen.resize(count))
        return false;
    for (uint32 i = 0; i < count; ++i)
        seen[i] = 0;
    auto walk = [&](uint16 first, uint64 expected, uint16 last) {
        uint64 n = 0;
        uint16 c = first, prev = KInvalidChunkId;
        while (c != KInvalidChunkId) {
            if (c >= count || seen[c] || ++n > count)
                return false;
            seen[c] = 1;
            prev = c;
            c = m_ChunkTable[c];
        }
        return (expected == ~uint64(0) || n == expected) &&
               (last == KInvalidChunkId || prev == last);
    };
    if (!walk(m_FreeChunkId, ~uint64(0), KInvalidChunkId))
        return false;
    for (auto it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it) {
        const TEntry& en = it->second->entry;
        if (en.size == 0) {
            if (en.firstChunkId != KInvalidChunkId || en.lastChunkId != KInvalidChunkId)
                return false;
            continue;
        }
        if (en.firstChunkId == KInvalidChunkId || en.lastChunkId == KInvalidChunkId)
            return false;
        if (!walk(en.firstChunkId, (uint64(en.size) + m_ChunkSize - 1) / m_ChunkSize,
                  en.lastChunkId))
            return false;
    }
    for (uint32 i = 0; i < count; ++i)
        if (!seen[i])
            return false;
    return true;
}

template <class K> bool CStreamsCache<K>::SaveStreamsInfo(uint32* offset)
{
    if (!ZP_ASSERT(offset != nullptr, "zp::CStreamsCache::SaveStreamsInfo") || !offset)
        return false;
    int64 highest = -1;
    for (uint32 i = 0; i < m_AllocatedChunks.size(); ++i)
        if (m_AllocatedChunks[i])
            highest = i;
    const int64 at = KHeaderSize + (highest + 1) * int64(m_ChunkSize);
    if (highest < 0 && m_File.GetSize() == 0 && !m_File.Grow(KHeaderSize))
        return false;
    if (!m_File.Seek(at, SeekFromStart) || m_File.Tell() != at)
        return false;
    if (!m_File.Write(KInfoTag) || !m_File.Write(m_ChunkSize) ||
        !m_File.Write(uint16(m_ChunkTable.size())))
        return false;
    const uint64 bytes = uint64(m_ChunkTable.size()) * 2;
    if (m_File.Write(m_ChunkTable.data(), bytes) != bytes || !m_File.Write(m_FreeChunkId))
        return false;
    const int64 countAt = m_File.Tell();
    uint32 streams = 0;
    if (!m_File.Write(streams))
        return false;
    for (auto it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it) {
        const TCacheEntry& e = *it->second;
        if (e.entry.size == 0)
            continue;
        if (!m_File.Write(e.entry.streamId) || !m_File.Write(e.entry.size) ||
            !m_File.Write(e.entry.firstChunkId) || !m_File.Write(e.entry.lastChunkId) ||
            !m_File.Write(e.time.GetTicks()))
            return false;
        ++streams;
    }
    if (!m_SaveCallback.empty() && !m_SaveCallback(static_cast<Stream&>(m_File)))
        return false;
    if (!m_File.Seek(countAt, SeekFromStart) || !m_File.Write(streams))
        return false;
    *offset = uint32(at);
    return true;
}

template <class K> void CStreamsCache<K>::Close()
{
    if (!m_IsInitialized)
        return;
    bool kept = false;
    if (m_IsPersistent) {
        uint32 offset = 0;
        fileHeader h;
        h.signature1 = KSignature1;
        h.signature2 = KSignature2;
        if (SaveStreamsInfo(&offset)) {
            h.offset = offset;
            kept = WriteFileHeader(h) && m_File.Flush();
        }
    }
    m_File.Close();
    if (!kept)
        Files::DeleteFile(m_FileName.GetPtr());
    for (auto it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it) {
        if (it->second->entry.size != 0)
            ZP_ASSERT(it->second.use_count() == 3 || !InList(it->second),
                      "zp::CStreamsCache::Close");
        else
            ZP_ASSERT(it->second.use_count() == 1, "zp::CStreamsCache::Close");
    }
    m_StreamId2Entry.clear();
    while (m_LruMru->next && m_LruMru->next != m_LruMru) {
        TEntryPtr first = m_LruMru->next;
        Unlink(first);
    }
    m_LruMru->prev.reset();
    m_LruMru->next.reset();
    ZP_ASSERT(m_NewItems->next.get() == nullptr, "zp::CStreamsCache::Close");
    m_IsInitialized = false;
}

template <class K> bool CStreamsCache<K>::CloseAndDelete()
{
    Close();
    return Files::DeleteFile(m_FileName.GetPtr());
}

// --- Index operations ---

template <class K> typename CStreamsCache<K>::CInputStream* CStreamsCache<K>::OpenInputStream(K id)
{
    if (!m_IsInitialized)
        return nullptr;
    auto it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return nullptr;
    TEntryPtr e = it->second;
    if (e->entry.size != 0) {
        if (!InList(e))
            return nullptr; // a reader holds it
        Unlink(e);
    }
    CInputStream* in = new CInputStream(e);
    if (!in)
        AppendMru(e);
    return in;
}

template <class K>
typename CStreamsCache<K>::COutputStream* CStreamsCache<K>::CreateOutputStream(K id,
                                                                               const Time& time)
{
    if (!m_IsInitialized)
        return nullptr;
    TEntryPtr e = make_shared<TCacheEntry>();
    if (!e)
        return nullptr;
    e->owner = this;
    e->entry.streamId = id;
    e->time = time;
    COutputStream* out = new COutputStream(e);
    if (out)
        PushNew(e);
    return out;
}

template <class K> bool CStreamsCache<K>::Exists(K id)
{
    return m_IsInitialized && m_StreamId2Entry.find(id) != m_StreamId2Entry.end();
}

template <class K> uint32 CStreamsCache<K>::GetStreamInfo(K id, Time& time)
{
    time = Time();
    if (!m_IsInitialized)
        return 0;
    auto it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return 0;
    time = it->second->time;
    return it->second->entry.size;
}

template <class K> Time CStreamsCache<K>::GetTime(K id)
{
    Time t;
    GetStreamInfo(id, t);
    return t;
}

template <class K> bool CStreamsCache<K>::SetTime(K id, const Time& time)
{
    if (!m_IsInitialized)
        return false;
    auto it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return false;
    TEntryPtr e = it->second;
    e->time = time;
    if (InList(e)) {
        Unlink(e);
        AppendMru(e);
    }
    return true;
}

template <class K> bool CStreamsCache<K>::Remove(K id)
{
    if (!m_IsInitialized)
        return false;
    auto it = m_StreamId2Entry.find(id);
    if (it == m_StreamId2Entry.end())
        return false;
    TEntryPtr e = it->second;
    if (InList(e))
        Unlink(e);
    else
        e->detached = true;
    m_StreamId2Entry.erase(id);
    return true;
}

template <class K> void CStreamsCache<K>::Clear()
{
    for (auto it = m_StreamId2Entry.begin(); it != m_StreamId2Entry.end(); ++it)
        it->second->detached = true;
    m_StreamId2Entry.clear();
    if (m_LruMru)
        while (m_LruMru->next && m_LruMru->next != m_LruMru) {
            TEntryPtr first = m_LruMru->next;
            Unlink(first);
        }
}

// --- Chunks ---

template <class K> bool CStreamsCache<K>::FreeChunks(uint16 first, uint16 last)
{
    if (first == KInvalidChunkId || last == KInvalidChunkId || last >= m_ChunkTable.size())
        return false;
    m_ChunkTable[last] = m_FreeChunkId;
    m_FreeChunkId = first;
    return true;
}

template <class K> uint16 CStreamsCache<K>::AcquireFreeChunk()
{
    auto present = [&]() {
        if (m_FreeChunkId == KInvalidChunkId)
            return false;
        if (!m_AllocatedChunks[m_FreeChunkId]) {
            // Reserve the chunk's bytes: the file must reach its end.
            const int64 end = ChunkPos(m_FreeChunkId) + m_ChunkSize;
            const int64 size = m_File.GetSize();
            if (size >= end || m_File.Grow(end - size))
                m_AllocatedChunks[m_FreeChunkId] = 1;
        }
        return m_AllocatedChunks[m_FreeChunkId] != 0;
    };
    if (!present() && m_LruMru->next != m_LruMru) {
        TEntryPtr lru = m_LruMru->next;
        Unlink(lru);
        ZP_ASSERT(lru->entry.size != 0, "zp::CStreamsCache::AcquireFreeChunk");
        const uint64 removedCount = m_StreamId2Entry.erase(lru->entry.streamId);
        ZP_ASSERT(removedCount == 1, "zp::CStreamsCache::AcquireFreeChunk");
        lru.reset();
    }
    if (!present())
        return KInvalidChunkId;
    const uint16 head = m_FreeChunkId;
    m_FreeChunkId = m_ChunkTable[head];
    m_ChunkTable[head] = KInvalidChunkId;
    return head;
}

template <class K>
uint32 CStreamsCache<K>::Write(TCacheEntry* entry, const void* data, uint32 length)
{
    if (length == 0)
        return 0;
    m_DirtyMarker.reset();
    // Sizes are 32-bit: a stream never grows past 4 GiB - 1.
    if (length > 0xFFFFFFFFu - entry->entry.size)
        length = 0xFFFFFFFFu - entry->entry.size;
    const uint8* p = static_cast<const uint8*>(data);
    uint32 written = 0;
    bool stoppedEarly = false;
    while (written < length) {
        const uint32 inChunk = entry->entry.size % m_ChunkSize;
        if (inChunk == 0) {
            const uint16 c = AcquireFreeChunk();
            if (c == KInvalidChunkId)
                return written;
            if (entry->entry.size == 0) {
                entry->entry.firstChunkId = entry->entry.lastChunkId = c;
                ZP_ASSERT(m_ChunkTable[entry->entry.lastChunkId] == CStreamsCache::KInvalidChunkId,
                          "zp::CStreamsCache::Write");
            } else {
                m_ChunkTable[entry->entry.lastChunkId] = c;
                entry->entry.lastChunkId = c;
            }
        }
        uint32 n = m_ChunkSize - inChunk;
        if (n > length - written)
            n = length - written;
        if (!m_File.Seek(ChunkPos(entry->entry.lastChunkId) + inChunk, SeekFromStart) ||
            m_File.Write(p + written, n) != n) {
            stoppedEarly = true;
            break;
        }
        written += n;
        entry->entry.size += n;
    }
    if (stoppedEarly) {
        const uint32 size = length;
        const uint32 writtenSize = written;
        ZP_ASSERT(writtenSize == size, "zp::CStreamsCache::Write");
    }
    return written;
}

// One walk for Read (buffer set) and Skip (buffer null): chains are followed at most as far as
// the stream's size needs and never past their end.
template <class K>
uint32 CStreamsCache<K>::Walk(TCacheEntry* entry, uint32 offset, uint8* buffer, uint32 length)
{
    const uint32 size = entry->entry.size;
    if (length == 0 || offset >= size)
        return 0;
    if (length > size - offset)
        length = size - offset;
    uint32 currentOffset = 0;
    uint16 currentChunkId = entry->entry.firstChunkId;
    uint32 steps = 0;
    const uint32 maxSteps = uint32(m_ChunkTable.size());
    while (currentOffset < offset && currentChunkId != KInvalidChunkId) {
        uint32 step = offset - currentOffset;
        if (step >= m_ChunkSize) {
            step = m_ChunkSize;
            currentChunkId = m_ChunkTable[currentChunkId];
            if (++steps > maxSteps || currentChunkId >= maxSteps)
                currentChunkId = KInvalidChunkId;
        }
        currentOffset += step;
    }
    if (!ZP_ASSERT(currentOffset == offset && currentChunkId != CStreamsCache::KInvalidChunkId,
                   "zp::CStreamsCache::Read") ||
        currentOffset != offset || currentChunkId == KInvalidChunkId)
        return 0;
    uint32 total = 0;
    for (;;) {
        if (!(currentOffset < entry->entry.size && currentChunkId != KInvalidChunkId)) {
            ZP_ASSERT(currentOffset < entry->entry.size &&
                          currentChunkId != CStreamsCache::KInvalidChunkId,
                      "zp::CStreamsCache::Read");
            return total;
        }
        const uint32 inChunk = currentOffset % m_ChunkSize;
        uint32 bytesToReadFromCurrentChunk = m_ChunkSize - inChunk;
        if (bytesToReadFromCurrentChunk > length - total)
            bytesToReadFromCurrentChunk = length - total;
        ZP_ASSERT(currentOffset + bytesToReadFromCurrentChunk <= entry->entry.size,
                  "zp::CStreamsCache::Read");
        if (buffer) {
            if (!m_File.Seek(ChunkPos(currentChunkId) + inChunk, SeekFromStart) ||
                m_File.Read(buffer + total, bytesToReadFromCurrentChunk) !=
                    bytesToReadFromCurrentChunk)
                return total;
        }
        total += bytesToReadFromCurrentChunk;
        currentOffset += bytesToReadFromCurrentChunk;
        if (total >= length)
            return total;
        currentChunkId = m_ChunkTable[currentChunkId];
        if (++steps > maxSteps || currentChunkId >= maxSteps)
            currentChunkId = KInvalidChunkId;
    }
}

template <class K>
uint32 CStreamsCache<K>::Read(TCacheEntry* entry, uint32 offset, void* buffer, uint32 length)
{
    if (!buffer)
        return 0;
    return Walk(entry, offset, static_cast<uint8*>(buffer), length);
}

template <class K> uint32 CStreamsCache<K>::Skip(TCacheEntry* entry, uint32 offset, uint32 length)
{
    return Walk(entry, offset, nullptr, length);
}

template <class K> bool CStreamsCache<K>::LoadFileHeader(fileHeader& header)
{
    return m_File.SeekStart() && m_File.Read(header.signature1) && m_File.Read(header.signature2) &&
           m_File.Read(header.offset) && header.signature1 == KSignature1 &&
           header.signature2 == KSignature2 && header.offset != 0 &&
           int64(header.offset) < m_File.GetSize();
}

template <class K> bool CStreamsCache<K>::WriteFileHeader(const fileHeader& header)
{
    return m_File.SeekStart() && m_File.Write(header.signature1) &&
           m_File.Write(header.signature2) && m_File.Write(header.offset);
}

template class CStreamsCache<uint32>;
template class CStreamsCache<uint64>;

} // namespace zp
