#include "QTreeTools/TileGrids.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace qttools {

namespace {

struct SizeTables
{
    double webMercator[WebMercatorGrid::kLevels];
    double geo[GeoGrid::kLevels];

    SizeTables()
    {
        WebMercatorGrid::InitTileSizes(webMercator);
        GeoGrid::InitTileSizes(geo);
    }
};

// Built once (on first use, which the program's loading reaches) and only read afterwards.
const SizeTables& Sizes()
{
    static const SizeTables tables;
    return tables;
}

// The first index whose size is not greater than m in a strictly decreasing table; count when
// every size is greater.
uint32 FirstNotGreater(const double* table, uint32 count, double m)
{
    uint32 lo = 0, hi = count;
    while (lo < hi) {
        const uint32 mid = lo + (hi - lo) / 2;
        if (table[mid] > m)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

double SmallerSide(const zp::Envelope<double>& r)
{
    const double w = std::fabs(r.maxX - r.minX);
    const double h = std::fabs(r.maxY - r.minY);
    return w < h ? w : h;
}

zp::Envelope<double> Rect(double x0, double y0, double x1, double y1)
{
    zp::Envelope<double> e;
    e.Set(x0, y0, x1, y1, false);
    return e;
}

} // namespace

// --- WebMercatorGrid ---

void WebMercatorGrid::InitTileSizes(double* table)
{
    double size = kWorldSize;
    for (uint32 level = 0; level < kLevels; ++level, size /= 2)
        table[level] = size;
}

double WebMercatorGrid::GetTileSize(uint32 level)
{
    return Sizes().webMercator[level];
}

zp::Envelope<double> WebMercatorGrid::GetBounds()
{
    return Rect(-180.0, -kMaxLatitude, 180.0, kMaxLatitude);
}

zp::Envelope<double> WebMercatorGrid::GetTileRect(uint32 x, uint32 y, uint32 level)
{
    const double d = GetTileSize(level);
    const double x0 = static_cast<double>(x) * d - kHalfSize;
    const double y1 = kHalfSize - static_cast<double>(y) * d;
    return Rect(x0, y1 - d, x0 + d, y1);
}

TileRange WebMercatorGrid::GetTileRange(const zp::Envelope<double>& r, uint32 level)
{
    const double d = GetTileSize(level);
    TileRange t;
    t.x0 = zp::DoubleToInt32((r.minX + kHalfSize) / d);
    t.x1 = zp::DoubleToInt32((r.maxX + kHalfSize - 1.0) / d) + 1;
    t.y0 = zp::DoubleToInt32((kHalfSize - r.maxY) / d);
    t.y1 = zp::DoubleToInt32((kHalfSize - r.minY - 1.0) / d) + 1;
    return t;
}

TileRangeAtLevel WebMercatorGrid::GetLevelForRect(const zp::Envelope<double>& r, bool fit)
{
    const uint32 i = FirstNotGreater(Sizes().webMercator, kLevels, SmallerSide(r));
    uint32 level;
    if (i == kLevels)
        level = kLevels - 1;
    else if (fit || i == 0)
        level = i; // fit clear at i = 0 would name the level before 0: the coarsest there is
    else
        level = i - 1;
    TileRangeAtLevel result;
    result.level = level;
    result.range = GetTileRange(r, level);
    return result;
}

// --- GeoGrid ---

void GeoGrid::InitTileSizes(double* table)
{
    double size = 180.0;
    for (uint32 level = 0; level < kLevels; ++level, size /= 2)
        table[level] = size;
}

double GeoGrid::GetTileSize(uint32 level)
{
    return Sizes().geo[level];
}

zp::Envelope<double> GeoGrid::GetBounds()
{
    return Rect(-180.0, -90.0, 180.0, 90.0);
}

zp::Envelope<double> GeoGrid::GetTileRect(uint32 x, uint32 y, uint32 level)
{
    const double d = GetTileSize(level);
    const double x0 = static_cast<double>(x) * d - 180.0;
    const double y1 = 90.0 - static_cast<double>(y) * d;
    return Rect(x0, y1 - d, x0 + d, y1);
}

TileRange GeoGrid::GetTileRange(const zp::Envelope<double>& r, uint32 level)
{
    const double d = GetTileSize(level);
    TileRange t;
    t.x0 = zp::DoubleToInt32((r.minX + 180.0) / d);
    t.x1 = zp::DoubleToInt32((r.maxX + 180.0 - 0.000005) / d) + 1;
    t.y0 = zp::DoubleToInt32((90.0 - r.maxY) / d);
    t.y1 = zp::DoubleToInt32((90.0 - r.minY - 0.000005) / d) + 1;
    return t;
}

TileRangeAtLevel GeoGrid::GetLevelForRect(const zp::Envelope<double>& r)
{
    const uint32 i = FirstNotGreater(Sizes().geo, kLevels, SmallerSide(r));
    TileRangeAtLevel result;
    result.level = i == kLevels ? kLevels - 1 : i;
    result.range = GetTileRange(r, result.level);
    return result;
}

} // namespace qttools
