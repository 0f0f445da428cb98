#pragma once

// Little-endian fields of the tiles cache's files: zone records and page trailers.

#include "Platform/Types.h"

namespace dp::cache {

inline void PutLE(zp::uint8* p, zp::uint64 v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        p[i] = zp::uint8(v >> (8 * i));
}

inline zp::uint64 GetLE(const zp::uint8* p, int bytes)
{
    zp::uint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= zp::uint64(p[i]) << (8 * i);
    return v;
}

// The last 20 bytes of a page: CRC-32 of the whole tile, tile id, offset of the next page of the
// chain (-1 in the last one).
struct TTrailer
{
    zp::uint32 crc;
    zp::uint64 tileId;
    zp::int64 next;
};

inline TTrailer ParseTrailer(const zp::uint8* p)
{
    return TTrailer{zp::uint32(GetLE(p, 4)), GetLE(p + 4, 8), zp::int64(GetLE(p + 12, 8))};
}

inline void PutTrailer(zp::uint8* p, zp::uint32 crc, zp::uint64 tileId, zp::int64 next)
{
    PutLE(p, crc, 4);
    PutLE(p + 4, tileId, 8);
    PutLE(p + 12, zp::uint64(next), 8);
}

} // namespace dp::cache
