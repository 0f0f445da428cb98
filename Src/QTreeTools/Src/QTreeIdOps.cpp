// Tile-id arithmetic. All divisions are unsigned 32-bit divisions of the distance to the world's
// west or south edge, which is never negative for a point inside the world.

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Utils/System.h"

namespace qttools {

void InitLevelTileSizes(uint32 sizes[kLevelCount])
{
    sizes[0] = static_cast<uint32>(kWorldX1 - kWorldX0) / 6u;
    for (uint32 l = 1; l < kLevelCount; ++l)
        sizes[l] = sizes[l - 1] / 2u;
}

void GetWorldRect(const uint32*, TTileRect& out)
{
    out.x0 = kWorldX0;
    out.y0 = kWorldY0;
    out.x1 = kWorldX1;
    out.y1 = kWorldY1;
}

int32 GetTileLevel(uint32 id)
{
    // The marker of level L is bit 2L + 7 and the highest set bit. Looking at the highest set bit
    // bounds the search for any value, 0 among them.
    if (id == 0)
        return -1;
    int32 top = 31 - __builtin_clz(id);
    if (top < 7 || ((top - 7) & 1) != 0)
        return -1;
    return (top - 7) / 2;
}

bool DecodeTileId(uint32 id, TTileXY& out)
{
    int32 level = GetTileLevel(id);
    if (level < 0)
        return false;
    uint32 l = static_cast<uint32>(level);
    out.level = l;
    out.column = id & (0xFFFFFFFFu >> (28 - l));
    out.row = (id & (0xFFFFFFFFu >> (25 - 2 * l))) >> (l + 4);
    return true;
}

bool DecodeTileId64(uint64 id, TTileXY& out)
{
    if (!DecodeTileId(static_cast<uint32>(id), out))
        return false;
    uint32 high = static_cast<uint32>(id >> 32);
    if (high == 0)
        return true;
    uint32 s = high >> 28;
    out.column = (out.column << s) + ((high >> 14) & 0x3FFFu);
    out.row = (out.row << s) + (high & 0x3FFFu);
    out.level += s;
    return true;
}

int32 GetTileLevel64(uint64 id)
{
    TTileXY xy;
    return DecodeTileId64(id, xy) ? static_cast<int32>(xy.level) : -1;
}

uint32 MakeTileId(uint32 column, uint32 row, uint32 level)
{
    return row << (level + 4) | 0x80000000u >> (2 * (kMaxLevel32 - level)) | column;
}

void TileXYToRect(const uint32* sizes, int32 column, int32 row, uint32 level, TTileRect& out)
{
    uint32 size = sizes[level];
    out.x0 = static_cast<int32>(static_cast<uint32>(column) * size + static_cast<uint32>(kWorldX0));
    out.x1 = static_cast<int32>(static_cast<uint32>(out.x0) + size);
    out.y0 = static_cast<int32>(static_cast<uint32>(row) * size + static_cast<uint32>(kWorldY0));
    out.y1 = static_cast<int32>(static_cast<uint32>(out.y0) + size);
}

bool TileIdToRect(const uint32* sizes, uint32 id, TTileRect& out)
{
    TTileXY xy;
    if (!DecodeTileId(id, xy))
        return false;
    TileXYToRect(sizes, static_cast<int32>(xy.column), static_cast<int32>(xy.row), xy.level, out);
    return true;
}

bool TileId64ToRect(const uint32* sizes, uint64 id, TTileRect& out)
{
    TTileXY xy;
    if (!DecodeTileId64(id, xy) || xy.level >= kLevelCount)
        return false;
    TileXYToRect(sizes, static_cast<int32>(xy.column), static_cast<int32>(xy.row), xy.level, out);
    return true;
}

void TileRangeToRect(const uint32* sizes, const TTileRect& range, uint32 level, TTileRect& out)
{
    uint32 size = sizes[level];
    auto at = [size](int32 n, int32 origin) {
        return static_cast<int32>(size * static_cast<uint32>(n) + static_cast<uint32>(origin));
    };
    out.x0 = at(range.x0, kWorldX0);
    out.x1 = at(range.x1, kWorldX0);
    out.y0 = at(range.y0, kWorldY0);
    out.y1 = at(range.y1, kWorldY0);
}

uint32 PointToTileId(const uint32* sizes, const zp::WgsPoint& point, int32 level)
{
    uint32 l = level < 0 ? kMaxLevel32 : static_cast<uint32>(level);
    uint32 size = sizes[l];
    uint32 row = (static_cast<uint32>(point.y) - static_cast<uint32>(kWorldY0)) / size;
    uint32 column = (static_cast<uint32>(point.x) - static_cast<uint32>(kWorldX0)) / size;
    return MakeTileId(column, row, l);
}

uint64 PointToTileId64(const uint32* sizes, const zp::WgsPoint& point, int32 level)
{
    if (level < 0 || level <= static_cast<int32>(kMaxLevel32))
        return PointToTileId(sizes, point, level);
    uint32 l = static_cast<uint32>(level);
    uint32 size = sizes[l];
    uint32 row = (static_cast<uint32>(point.y) - static_cast<uint32>(kWorldY0)) / size;
    uint32 column = (static_cast<uint32>(point.x) - static_cast<uint32>(kWorldX0)) / size;
    return BuildTileId64(column, row, l);
}

uint64 BuildTileId64(uint32 column, uint32 row, uint32 level)
{
    if (level <= kMaxLevel32)
        return MakeTileId(column, row, level);
    uint32 s = level - kMaxLevel32;
    uint32 low = 0x80000000u | ((row >> s) & 0x7FFFu) << 16 | ((column >> s) & 0xFFFFu);
    uint32 high = (row - ((row >> s) << s)) | (column - ((column >> s) << s)) << 14 | s << 28;
    return static_cast<uint64>(high) << 32 | low;
}

bool RectToTileRange(const uint32* sizes, const TTileRect& r, uint32 level, TTileRect& range)
{
    range = TTileRect();
    // Intersection with the world, bounds inclusive.
    if (r.x1 < kWorldX0 || r.x0 > kWorldX1 || r.y1 < kWorldY0 || r.y0 > kWorldY1)
        return false;
    int32 x0 = r.x0 < kWorldX0 ? kWorldX0 : r.x0;
    int32 y0 = r.y0 < kWorldY0 ? kWorldY0 : r.y0;
    int32 x1 = r.x1 > kWorldX1 ? kWorldX1 : r.x1;
    int32 y1 = r.y1 > kWorldY1 ? kWorldY1 : r.y1;
    uint32 size = sizes[level];
    auto offset = [](int32 v, int32 origin) {
        return static_cast<uint32>(v) - static_cast<uint32>(origin);
    };
    // The end is (offset - 1) / size + 1 in signed arithmetic: an edge lying on the world's west
    // or south border (offset 0) ends after the first tile, not after 2^32 / size tiles.
    auto end = [size](uint32 off) {
        return off == 0 ? 1 : static_cast<int32>((off - 1u) / size + 1u);
    };
    range.x0 = static_cast<int32>(offset(x0, kWorldX0) / size);
    range.x1 = end(offset(x1, kWorldX0));
    range.y0 = static_cast<int32>(offset(y0, kWorldY0) / size);
    range.y1 = end(offset(y1, kWorldY0));
    return true;
}

uint32 TTileIdOps::BuildParentId(uint32 id, uint32 level)
{
    TTileXY xy;
    if (!DecodeTileId(id, xy))
        return id;
    uint32 nL = xy.level;
    uint32 nLevel = level;
    if (nLevel > nL) {
        ZP_ASSERT(nL >= nLevel, "qttools::TTileIdOps::BuildParentId");
        return id;
    }
    uint32 d = nL - nLevel;
    return MakeTileId(xy.column >> d, xy.row >> d, nLevel);
}

uint64 TTileIdOps64::BuildParentId64(uint64 id, uint32 level)
{
    TTileXY xy;
    if (!DecodeTileId64(id, xy))
        return id;
    uint32 nL = xy.level;
    uint32 nLevel = level;
    if (nLevel > nL) {
        ZP_ASSERT(nL >= nLevel, "qttools::TTileIdOps64::BuildParentId64");
        return id;
    }
    uint32 d = nL - nLevel;
    return BuildTileId64(xy.column >> d, xy.row >> d, nLevel);
}

} // namespace qttools
