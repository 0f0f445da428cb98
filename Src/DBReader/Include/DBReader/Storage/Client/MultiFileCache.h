#pragma once

// TMultiFileCache: 8192-byte pages of the map files, keyed by zone, file and page, over a
// run-time-sized page store (data_cachev). A resolver turns (zone key, location, offset) into
// an open stream, an absolute offset, the real file id and the read limit:
//
//   page key = ((zone key << 11 | file id) truncated to 32 bits) << 32 | page index
//
// Zone keys are tile ids of levels 0..6 (highest bit at most 19), so the shift loses nothing;
// the reserved zone key 1 << 20 (the map files location) means the location is a file id and
// offsets are absolute in that file. No lock: the storage client calls it under its lock.

#include "Platform/Containers/Cache/DataCache.h"
#include "Platform/IO/Stream.h"

namespace DBReader {

using zp::int32;
using zp::uint32;
using zp::uint64;

class IFileResolver
{
public:
    virtual ~IFileResolver() = default;
    // The stream of (zoneKey, location); offset becomes absolute, fileId the file's id,
    // fileLength its length (pages are filled up to it) and limit the offset past which this
    // read takes nothing (the end of a tile's bytes when known, else the file length). Null
    // when there is none.
    virtual zp::Stream* GetStream(uint32 zoneKey, uint32 location, uint32& offset, uint32& fileId,
                                  uint32& fileLength, uint32& limit) = 0;
};

class TMultiFileCache
{
public:
    static constexpr uint32 kPageSize = 8192;
    static constexpr uint32 kPinned = 2; // page flag: never evicted

    explicit TMultiFileCache(IFileResolver& resolver) : m_Resolver(resolver) {}

    // n >= 1 pages (raised to 3): buckets = first prime >= 2n, pages = buckets / 2; n = 0
    // frees the store. False when memory fails (the cache is then empty).
    bool Resize(uint32 blocks);
    // The memory a store counts for itself: buckets x 16 + pages x 8216, in KiB.
    double GetMemoryKB() const;
    uint32 GetBucketCount() const { return m_Pages.GetBucketCount(); }
    uint32 GetPageCount() const { return m_Pages.GetChunkCount(); }

    // Bytes copied (fewer when the data ends or a page cannot be read; the thread's last error
    // is then category 7, code 0).
    uint32 Read(uint32 zoneKey, uint32 location, uint32 offset, void* destination, uint32 size);
    // Drops the pages of [from, to) / of a file of that length.
    void InvalidateRange(uint32 zoneKey, uint32 location, uint32 from, uint32 to);
    void InvalidateFile(uint32 zoneKey, uint32 location, uint32 length);
    void Reset() { m_Pages.clear(); }
    void ResetCounters() { m_Hits = m_Misses = 0; }
    uint64 GetHits() const { return m_Hits; }
    uint64 GetMisses() const { return m_Misses; }
    bool IsCached(uint32 zoneKey, uint32 fileId, uint32 page) const
    {
        return m_Pages.HasKey(GetKey(zoneKey, fileId, page));
    }

    static zp::int64 GetKey(uint32 zoneKey, uint32 location, uint32 page);

private:
    class TPageStore : public zp::data_cachev<zp::int64>
    {
    public:
        bool MayReuse(_chunk_data& chunk) override { return (chunk.flags & kPinned) == 0; }
    };

    IFileResolver& m_Resolver;
    TPageStore m_Pages;
    uint64 m_Hits = 0;
    uint64 m_Misses = 0;
};

} // namespace DBReader
