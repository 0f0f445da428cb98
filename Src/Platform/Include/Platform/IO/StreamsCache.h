#pragma once

// CStreamsCache: many small streams, each named by a numeric id K, kept in one file of
// fixed-size chunks. Every stream is a chain of chunks; free chunks form a chain of their own.
// The chunk table and the stream records (the index) live in memory while the cache is open
// and are written once, behind the chunk area, at Close. When no chunk is free the least
// recently used stream is dropped.
//
// File (little-endian):
//   0   u32 83, u32 0x00020000, u32 offset of the index (0: no valid index)
//   12  chunk i at 12 + i * chunkSize (64-bit positions)
//   index: u32 'IRTS' tag 0x53545249, u32 chunk size, u16 count N, N x u16 next links (0xFFFF
//          ends a chain), u16 free head, u32 M, M records {id (u32|u64), u32 size, u16 first,
//          u16 last, i64 time} in id order, then the owner's data (save callback)
//
// The file is marked "no index" (header offset 0) by the first write after Init, so a process
// that dies while writing leaves a cache that reopens empty. A loaded index is checked whole
// (links in range, every chunk in exactly one chain, chain lengths matching sizes); a damaged
// one starts an empty cache.
//
// Threads: none inside; owners serialise every call, handle operations included.

#include "Platform/DateTime/Time.h"
#include "Platform/IO/FileStream.h"
#include "Platform/STL/stl_function.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Strings/StringW.h"

namespace zp {

template <class K> class CStreamsCache
{
public:
    static constexpr uint16 KInvalidChunkId = 0xFFFF;
    static constexpr uint32 KSignature1 = 83;
    static constexpr uint32 KSignature2 = 0x00020000;
    static constexpr uint32 KInfoTag = 0x53545249;
    static constexpr uint32 KHeaderSize = 12;

    using TCallback = function<bool, Stream&>;

    struct fileHeader
    {
        uint32 signature1 = 0;
        uint32 signature2 = 0;
        uint32 offset = 0;
    };

    struct TEntry
    {
        K streamId = K(0);
        uint32 size = 0;
        uint16 firstChunkId = KInvalidChunkId;
        uint16 lastChunkId = KInvalidChunkId;
    };

    struct TCacheEntry
    {
        CStreamsCache* owner = nullptr;
        TEntry entry;
        Time time;
        shared_ptr<TCacheEntry> prev;
        shared_ptr<TCacheEntry> next;
        bool detached = false;
        // The last holder gives the chain back to the front of the free list.
        ~TCacheEntry();
    };
    using TEntryPtr = shared_ptr<TCacheEntry>;

    struct TCacheDirtyMarker
    {
        CStreamsCache* owner = nullptr;
        // Writes the "no index" header while the file is open.
        ~TCacheDirtyMarker();
    };

    // Owned by the caller: delete it to put the stream back (zpAlloc's delete).
    class CInputStream : public zpAlloc
    {
    public:
        explicit CInputStream(const TEntryPtr& e) : m_entry(e) {}
        // Back to the most recently used end, unless the stream left the index meanwhile.
        ~CInputStream();
        uint32 Read(void* buffer, uint32 length);
        uint32 Skip(uint32 length);
        uint32 GetSize() const { return m_entry->entry.size; }
        Time GetTime() const { return m_entry->time; }
        uint32 GetPosition() const { return m_position; }

    private:
        TEntryPtr m_entry;
        uint32 m_position = 0;
    };

    class COutputStream : public zpAlloc
    {
    public:
        explicit COutputStream(const TEntryPtr& e);
        uint32 Write(const void* data, uint32 length);
        // Ends the write (commit: the stream replaces any stream of its id) and deletes this.
        void Close(bool commit);

    private:
        ~COutputStream() = default;
        TEntryPtr m_entry;
    };

    class iterator
    {
    public:
        iterator(CStreamsCache* cache, bool atEnd);
        ~iterator() { DropStream(); }
        iterator(const iterator&) = delete;
        iterator& operator=(const iterator&) = delete;
        K GetStreamId() const;
        // Opened once and kept until the iterator moves.
        CInputStream* GetStream();
        Time GetTime() const;
        bool AtEnd() const;
        iterator& operator++();
        iterator& operator--();

    private:
        void DropStream();
        CStreamsCache* m_cache;
        typename map<K, TEntryPtr>::iterator m_it;
        CInputStream* m_stream = nullptr;
    };

    CStreamsCache(const TCallback& load, const TCallback& save);
    ~CStreamsCache();
    CStreamsCache(const CStreamsCache&) = delete;
    CStreamsCache& operator=(const CStreamsCache&) = delete;

    bool Init(uint16 count, uint32 chunkSize, const StringW& path, bool persistent);
    void Close();
    bool CloseAndDelete();
    CInputStream* OpenInputStream(K id);
    COutputStream* CreateOutputStream(K id, const Time& time);
    bool Exists(K id);
    uint32 GetStreamInfo(K id, Time& time);
    Time GetTime(K id);
    bool SetTime(K id, const Time& time);
    bool Remove(K id);
    void Clear();
    bool IsInitialized() const { return m_IsInitialized; }
    iterator begin() { return iterator(this, false); }

    uint32 Read(TCacheEntry* entry, uint32 offset, void* buffer, uint32 length);
    uint32 Skip(TCacheEntry* entry, uint32 offset, uint32 length);
    uint32 Write(TCacheEntry* entry, const void* data, uint32 length);

    bool LoadFileHeader(fileHeader& header);
    bool WriteFileHeader(const fileHeader& header);
    bool FreeChunks(uint16 first, uint16 last);

private:
    uint32 Walk(TCacheEntry* entry, uint32 offset, uint8* buffer, uint32 length);
    bool LoadStreamsInfo(uint32 offset);
    bool ValidateIndex();
    bool SaveStreamsInfo(uint32* offset);
    uint16 AcquireFreeChunk();
    void ResetFreeList();
    int64 ChunkPos(uint16 chunk) const { return KHeaderSize + int64(chunk) * m_ChunkSize; }
    void AppendMru(const TEntryPtr& e);
    void PushNew(const TEntryPtr& e);
    static void Unlink(const TEntryPtr& e);
    static bool InList(const TEntryPtr& e) { return static_cast<bool>(e->next); }

    vector<uint16> m_ChunkTable;
    vector<uint8> m_AllocatedChunks;
    uint32 m_ChunkSize = 0;
    uint16 m_FreeChunkId = KInvalidChunkId;
    BuffBinFile m_File;
    StringW m_FileName;
    bool m_IsInitialized = false;
    bool m_IsPersistent = false;
    TEntryPtr m_LruMru;
    TEntryPtr m_NewItems;
    map<K, TEntryPtr> m_StreamId2Entry;
    TCallback m_LoadCallback;
    TCallback m_SaveCallback;
    shared_ptr<TCacheDirtyMarker> m_DirtyMarker;
};

extern template class CStreamsCache<uint32>;
extern template class CStreamsCache<uint64>;

} // namespace zp
