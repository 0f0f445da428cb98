// The block read cache of the map files.

#include "DBReader/Storage/Client/MultiFileCache.h"

#include "Platform/Utils/System.h"

#include <cstring>

namespace DBReader {

using namespace zp;

bool TMultiFileCache::Resize(uint32 blocks)
{
    if (blocks == 0)
        return m_Pages.resize(0, 0.5f, kPageSize);
    uint32 n = blocks < 3 ? 3 : blocks;
    // the bucket request n / 0.5 in single precision, as the size log expects
    float request = static_cast<float>(n) / 0.5f;
    uint32 buckets = request >= 4294967040.0f ? 0xFFFFFFFFu : static_cast<uint32>(request);
    return m_Pages.resize(buckets < 3 ? 3 : buckets, 0.5f, kPageSize);
}

double TMultiFileCache::GetMemoryKB() const
{
    constexpr uint32 kSlot = ((kPageSize + 22) & ~3u) + 4;
    return (static_cast<double>(m_Pages.GetBucketCount()) * 16.0 +
            static_cast<double>(m_Pages.GetChunkCount()) * kSlot) /
           1024.0;
}

namespace {

// The copy out of a page. Reads are mostly a few dozen bytes (a record, a table word): those go
// as 8-byte moves, where the inline string move the compiler picks for an unbounded size is slow
// to start; longer ones go to the library's copy.
inline void CopyOut(uint8* to, const uint8* from, uint32 n)
{
    if (n > 64) {
        std::memcpy(to, from, n);
        return;
    }
    uint32 i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64 w;
        std::memcpy(&w, from + i, sizeof(w));
        std::memcpy(to + i, &w, sizeof(w));
    }
    for (; i < n; ++i)
        to[i] = from[i];
}

} // namespace

int64 TMultiFileCache::GetKey(uint32 zoneKey, uint32 location, uint32 page)
{
    if (location >= (1u << 11)) {
        ZP_ASSERT(location < (uint32)(1 << 11) && false, "DBReader::TMultiFileCache::GetKey");
        location &= (1u << 11) - 1;
    }
    uint32 high = zoneKey << 11 | location;
    return static_cast<int64>(static_cast<uint64>(high) << 32 | page);
}

uint32 TMultiFileCache::Read(uint32 zoneKey, uint32 location, uint32 offset, void* destination,
                             uint32 size)
{
    if (size == 0)
        return 0;
    uint32 fileId = 0, fileLength = 0, limit = 0;
    Stream* stream = m_Resolver.GetStream(zoneKey, location, offset, fileId, fileLength, limit);
    if (limit > fileLength)
        limit = fileLength;
    if (!stream || offset >= limit)
        return 0;
    if (size > limit - offset)
        size = limit - offset;
    uint8* out = static_cast<uint8*>(destination);
    uint32 copied = 0;
    while (copied < size) {
        uint32 at = offset + copied;
        uint32 page = at / kPageSize;
        uint32 within = at % kPageSize;
        uint32 take = kPageSize - within;
        if (take > size - copied)
            take = size - copied;
        TPageStore::_chunk_data* chunk = nullptr;
        int64 key = GetKey(zoneKey, fileId, page);
        if (m_Pages.get(key, true, chunk)) {
            ++m_Hits;
        } else if (chunk) {
            // A page holds what the file has at its place (shared by every tile on it).
            uint64 start = static_cast<uint64>(page) * kPageSize;
            uint64 fill = fileLength - start < kPageSize ? fileLength - start : kPageSize;
            if (!stream->Seek(static_cast<int64>(start), SeekFromStart) ||
                stream->Read(chunk->data(), fill) != fill) {
                m_Pages.remove(chunk);
                System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
                return copied;
            }
            ++m_Misses;
        } else {
            // every page pinned: read around the store
            if (!stream->Seek(at, SeekFromStart) || stream->Read(out + copied, take) != take) {
                System::SetLastError(7, 0, __LINE__, __FILE__, nullptr);
                return copied;
            }
            copied += take;
            continue;
        }
        CopyOut(out + copied, chunk->data() + within, take);
        copied += take;
    }
    return copied;
}

void TMultiFileCache::InvalidateRange(uint32 zoneKey, uint32 location, uint32 from, uint32 to)
{
    if (to <= from)
        return;
    for (uint32 page = from / kPageSize; page <= (to - 1) / kPageSize; ++page)
        m_Pages.remove(GetKey(zoneKey, location, page));
}

void TMultiFileCache::InvalidateFile(uint32 zoneKey, uint32 location, uint32 length)
{
    InvalidateRange(zoneKey, location, 0, length);
}

} // namespace DBReader
