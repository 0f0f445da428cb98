#pragma once

// Regular tile grids of imagery from outside the map database.
//
//   WebMercatorGrid  level L (0..18) has 2^L x 2^L square tiles of 40075016.68557849 / 2^L
//                    Web-Mercator metres (earth radius 6378137 m); the grid spans +-H around
//                    its centre, H = 20037508.342789244.
//   GeoGrid          level L (0..22) has tiles of 180 / 2^L degrees over (-180, -90, 180, 90).
//
// Column 0 is the west edge and row 0 the north edge in both:
//
//      (-H, H) +-------+-------+ (H, H)        level 1 of the Web-Mercator grid
//              | (0,0) | (1,0) |
//              +-------+-------+
//              | (0,1) | (1,1) |
//     (-H, -H) +-------+-------+ (H, -H)
//
// Rectangles are Envelope<double> (minX west, minY south, maxX east, maxY north) in metres for
// the Web-Mercator grid and in degrees for the geographic one. Nothing is clamped to the grid:
// a rectangle reaching beyond it gives negative (or too large) columns and rows.
//
// The size tables are built while the program loads and only read afterwards; every operation is
// a pure function. Any thread.

#include "Platform/Math/Envelope.h"
#include "Platform/Types.h"

namespace qttools {

using zp::int32;
using zp::uint32;

// Columns x0 .. x1 - 1 and rows y0 .. y1 - 1 (half-open).
struct TileRange
{
    int32 x0 = 0;
    int32 y0 = 0;
    int32 x1 = 0;
    int32 y1 = 0;

    bool operator==(const TileRange& o) const
    {
        return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1;
    }
};

struct TileRangeAtLevel
{
    TileRange range;
    uint32 level = 0;
};

class WebMercatorGrid
{
public:
    static constexpr uint32 kLevels = 19;
    static constexpr double kWorldSize = 40075016.68557849; // metres, 2 pi x 6378137
    static constexpr double kHalfSize = 20037508.342789244; // metres, centre to each edge
    static constexpr double kMaxLatitude = 85.051;          // degrees, the bounds' limit

    // table[L] = kWorldSize / 2^L for L = 0 .. kLevels - 1.
    static void InitTileSizes(double* table);
    static double GetTileSize(uint32 level);

    // In degrees: (-180, -85.051, 180, 85.051).
    static zp::Envelope<double> GetBounds();
    static zp::Envelope<double> GetTileRect(uint32 x, uint32 y, uint32 level);
    // The far edges are pulled in by 1 m, so that an east or south edge lying exactly on a tile
    // border does not take the next tile.
    static TileRange GetTileRange(const zp::Envelope<double>& rect, uint32 level);
    // fit set: the coarsest level whose tiles fit into the rectangle's smaller side; clear: the
    // finest level whose tiles are still larger than that side (level 0 when even level 0's
    // tiles are not). Level 18 when every level's tiles are larger than the side.
    static TileRangeAtLevel GetLevelForRect(const zp::Envelope<double>& rect, bool fit);
};

class GeoGrid
{
public:
    static constexpr uint32 kLevels = 23;

    // table[L] = 180 / 2^L degrees for L = 0 .. kLevels - 1.
    static void InitTileSizes(double* table);
    static double GetTileSize(uint32 level);

    // (-180, -90, 180, 90).
    static zp::Envelope<double> GetBounds();
    static zp::Envelope<double> GetTileRect(uint32 x, uint32 y, uint32 level);
    // The far edges are pulled in by 0.000005 degree.
    static TileRange GetTileRange(const zp::Envelope<double>& rect, uint32 level);
    // The coarsest level whose tiles fit into the rectangle's smaller side (level 22 when none).
    static TileRangeAtLevel GetLevelForRect(const zp::Envelope<double>& rect);
};

} // namespace qttools
