#pragma once

// Tile identifiers of the world grid and their arithmetic.
//
// World rectangle (integer WGS units, x = longitude, y = latitude): x from -576000000 to
// 576122880, y from -288000000 to 288061440, so that level 0 is exactly 6 x 3 square tiles.
// Level L has 6 x 2^L columns (column 0 in the west) and 3 x 2^L rows (row 0 in the south);
// sizes[L] = sizes[L - 1] / 2, sizes[0] = 192020480.
//
// 32-bit id, levels 0 to 12:     bit 2L + 7 = level marker (the highest set bit)
//                                bits L + 4 .. 2L + 6 = row, bits 0 .. L + 3 = column
//   level 12:  1 rrrrrrrrrrrrrrr cccccccccccccccc
// 64-bit id, levels 13 to 17 (s = level - 12):
//   bits 0-31 the level-12 ancestor, 32-45 the low s row bits, 46-59 the low s column bits,
//   60-63 s. A value below 2^32 is a 32-bit id.
//
// A value without a marker bit at 7, 9, ..., 31 (0 among them) is not an id: GetTileLevel answers
// -1 for it and the operations that need a level refuse it (false, or the value unchanged).
// Stateless; any thread.

#include "Platform/Math/WgsTypes.h"
#include "Platform/Types.h"

namespace qttools {

using zp::int32;
using zp::uint32;
using zp::uint64;

constexpr uint32 kLevelCount = 18; // levels 0 to 17 in the size table
constexpr uint32 kMaxLevel32 = 12; // deepest level of a 32-bit id
constexpr int32 kWorldX0 = -576000000;
constexpr int32 kWorldY0 = -288000000;
constexpr int32 kWorldX1 = 576122880;
constexpr int32 kWorldY1 = 288061440;

// x0 <= x1, y0 <= y1. Either coordinates or (for tile ranges) columns and rows.
struct TTileRect
{
    int32 x0 = 0;
    int32 y0 = 0;
    int32 x1 = 0;
    int32 y1 = 0;

    bool operator==(const TTileRect& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

// Column, row and level of a tile.
struct TTileXY
{
    uint32 column = 0;
    uint32 row = 0;
    uint32 level = 0;
};

void InitLevelTileSizes(uint32 sizes[kLevelCount]);
void GetWorldRect(const uint32* sizes, TTileRect& out);

// Level 0..12 of a 32-bit id, -1 when the value is not one (at most 13 tests).
int32 GetTileLevel(uint32 id);
// Level 0..27 of a 64-bit id (levels above 17 lie outside the size table), -1 when invalid.
int32 GetTileLevel64(uint64 id);
// Column, row and level of a 32-bit id; false when it is not one.
bool DecodeTileId(uint32 id, TTileXY& out);
// The same for a 64-bit id (or a 32-bit id passed as 64 bits).
bool DecodeTileId64(uint64 id, TTileXY& out);
// The 32-bit id of a column and row at a level 0..12 (no range check).
uint32 MakeTileId(uint32 column, uint32 row, uint32 level);

bool TileIdToRect(const uint32* sizes, uint32 id, TTileRect& out);
bool TileId64ToRect(const uint32* sizes, uint64 id, TTileRect& out);
void TileXYToRect(const uint32* sizes, int32 column, int32 row, uint32 level, TTileRect& out);
void TileRangeToRect(const uint32* sizes, const TTileRect& range, uint32 level, TTileRect& out);
// level -1 means 12. The point must lie inside the world.
uint32 PointToTileId(const uint32* sizes, const zp::WgsPoint& point, int32 level);
uint64 PointToTileId64(const uint32* sizes, const zp::WgsPoint& point, int32 level);
uint64 BuildTileId64(uint32 column, uint32 row, uint32 level);
// Columns x0 (inclusive) to x1 (exclusive) and rows y0 to y1 that r covers inside the world;
// false with a zero range when r lies outside.
bool RectToTileRange(const uint32* sizes, const TTileRect& r, uint32 level, TTileRect& range);

struct TTileIdOps
{
    // The ancestor at level (<= the id's level). A deeper level logs the assertion
    // "nL >= nLevel" and answers the id unchanged; so does a value that is not an id.
    static uint32 BuildParentId(uint32 id, uint32 level);
};

struct TTileIdOps64
{
    static uint64 BuildParentId64(uint64 id, uint32 level);
};

} // namespace qttools
