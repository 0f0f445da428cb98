#pragma once

// The quad-tree polygon tiler: cuts one closed ring into the tiles of the world grid down to a
// maximum level (7..12) and answers, for every tile of that level, whether it lies outside the
// ring, wholly inside it, or is crossed by its border (then with the part of the ring inside it).
//
// Points are Vec2<int> in integer WGS units (x = longitude, y = latitude, 1/3,200,000 degree).
// A ring repeats its first point at the end; a ring has no holes (a hole is tiled as a ring of
// its own by the caller).
//
// Result layout: one scanline per grid row that has crossed tiles; a scanline lists its crossed
// tiles in strictly ascending column order, each with a mark that tells what lies east of it:
//
//   row r:   [c=3 mark 0] . . . [c=7 mark 1]    [c=12 mark 2]
//                  \__ wholly inside __/    outside      outside on both sides
//
//   mark 0: the tile's east neighbour is crossed or wholly inside (so columns 4..6 are inside);
//   mark 1: the east neighbour is outside, the west one is not;
//   mark 2: both neighbours are outside (the first tile of a row counts its west as outside).
//
// Wholly covered tiles of the maximum level are not in the result: the tiler keeps their ids in
// its full-tile set until the next Tile call.
//
// Threads: a tiler, and a result being filled, belong to one thread. A finished result may be
// read from several threads while nobody changes it; results are shared through zp::shared_ptr
// (atomic counts).

#include "QTreeTools/QTreeIdOps.h"

#include "Platform/Math/Envelope.h"
#include "Platform/Math/Vectors/Vector2.h"
#include "Platform/STL/stl_map.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"

#include <climits>

namespace qttools {

using TPoint = zp::Vec2<int32>;
using TRing = zp::vector<TPoint>;
using TEnvelope = zp::Envelope<int32>;

constexpr int32 kFirstTilerLevel = 7; // the level every tiling starts at

// Minimum and maximum of x and y over the points; no point gives xmin = ymin = INT_MAX and
// xmax = ymax = INT_MIN.
TEnvelope GetPolygonEnvelope(const TPoint* points, uint64 count);
inline TEnvelope GetPolygonEnvelope(const TRing& ring)
{
    return GetPolygonEnvelope(ring.data(), ring.size());
}
// True when count <= 0 or every point lies on a corner of the rectangle.
bool IsTileRectangle(const TPoint* points, int32 count, const TEnvelope& rect);
// The absolute shoelace area over the ring closed from the last point to the first, summed in
// 64-bit integers and halved as an integer; 0 for fewer than 3 points. Square units.
double GetPolygonArea(const TPoint* points, uint64 count);
inline double GetPolygonArea(const TRing& ring)
{
    return GetPolygonArea(ring.data(), ring.size());
}

// Points each clipping work buffer needs for a ring of count points. Every Sutherland-Hodgman
// stage turns m points into at most 3 (m - 1) / 2 + 2 (one crossing per edge leaving, two per
// edge entering, plus the closing point), so four stages of a rectangle stay below 6 count + 16:
// with this room no stage can overflow and a 0 from the clip always means "nothing inside".
// 0 when count is too large for the arithmetic (the caller refuses such a ring).
int32 ClipBufferCapacity(uint64 count);

// One crossed tile of a row.
struct CQTClientTile
{
    int32 m_column = 0;
    int32 m_mark = 0; // 0, 1 or 2, see the file comment; 0 until the marks are set
    TRing m_ring;     // closed; the part of the polygon inside the tile

    // Grows the ring to hold count more points and appends them; false (ring unchanged) when
    // the ring cannot grow.
    bool SetRing(const TPoint* points, int32 count);
};

// The answer of a point query.
struct TTileQuery
{
    CQTClientTile m_tile; // column, mark and a copy of the ring (empty for a wholly inside tile)
    bool m_present = false;
};

// One grid row of a result.
class CQTScanline
{
public:
    int32 m_row = INT_MAX;
    zp::vector<CQTClientTile> m_tiles; // strictly ascending columns (after a Merge: ascending)

    // present with the ring: the column is a crossed tile; present with an empty ring: the
    // column lies in an inside run (the crossed tile west of it has mark 0); else not present.
    TTileQuery GetTile(int32 column) const;
    // Appends {column, mark 0, the points}; the caller appends in ascending column order.
    // false when a container could not grow (nothing appended).
    bool AddTile(int32 column, const TPoint* points, int32 count);
    // Interleaves the other row's tiles by column (equal columns keep both, this row's first).
    // false when the new vector could not be made (this row unchanged).
    bool Merge(const CQTScanline& other);
};

// The tiles of one polygon at one level.
class CQTPolygonTilerResult
{
public:
    using TScanlines = zp::map<int32, CQTScanline>;

    int32 m_id = -1;    // the polygon's id, set by callers that merge several polygons
    int32 m_level = -1; // the level of every tile

    CQTPolygonTilerResult() = default;
    // Results are shared, not copied (the scanline cache points into the own map).
    CQTPolygonTilerResult(const CQTPolygonTilerResult&) = delete;
    CQTPolygonTilerResult& operator=(const CQTPolygonTilerResult&) = delete;

    TTileQuery GetTile(int32 row, int32 column) const;
    // The row's scanline, inserted empty when missing; null when it cannot be inserted. The
    // pointer is cached and returned directly while the same row is asked again.
    CQTScanline* GetScanline(int32 row);
    bool AddTile(int32 row, int32 column, const TPoint* points, int32 count);
    // A copy of the row (the map entry is created when missing). ok is false when a container
    // could not grow.
    CQTScanline CopyScanline(int32 row, bool& ok);
    // false when the levels differ (nothing changed) or a container could not grow.
    bool Merge(const CQTPolygonTilerResult& other);

    const TScanlines& GetScanlines() const { return m_scanlines; }
    // For the owner that sets marks or edits rings in place (rows stay as they are).
    TScanlines& GetScanlines() { return m_scanlines; }

private:
    CQTScanline* m_current = nullptr; // the scanline GetScanline answered last
    TScanlines m_scanlines;
};

using TTilerResultPtr = zp::shared_ptr<CQTPolygonTilerResult>;

// Clips rings to rectangles with work buffers kept between calls.
class CQTPolygonClipper
{
public:
    // Clips the closed ring (n points, env its envelope) to rect. Answers the number of points
    // of the clipped closed ring (0: nothing inside; -1: the buffers could not grow, out null)
    // and sets out to them: the ring itself when it lies inside rect, else one of the buffers
    // (valid until the next call).
    int32 Clip(const TPoint* ring, int32 n, const TEnvelope& env, const TEnvelope& rect,
               const TPoint*& out);
    // false when a buffer cannot grow to the room n points need.
    bool Prepare(int32 n);
    // Clip after a successful Prepare of at least n points (never -1).
    int32 ClipPrepared(const TPoint* ring, int32 n, const TEnvelope& env, const TEnvelope& rect,
                       const TPoint*& out);

private:
    const TPoint* m_out = nullptr;
    TRing m_buffer1;
    TRing m_buffer2;
    int32 m_capacity = 0;
};

class CQTPolygonTiler
{
public:
    // maximumLevel must lie in 7..12; Tile refuses others.
    explicit CQTPolygonTiler(int32 maximumLevel);

    int32 GetMaximumLevel() const { return m_maximumLevel; }
    void SetMaximumLevel(int32 level) { m_maximumLevel = level; }

    // Tiles the ring down to the maximum level and sets the marks. result is always set: on
    // success to the new result (level = maximum level), on failure to an empty one (level -1),
    // or null when not even that could be made. Fails (false, one log line) for a maximum level
    // outside 7..12, a ring too long to clip, and a container that could not grow. Clears the
    // full-tile set first; afterwards it holds the ring's wholly covered tiles. Not re-entrant.
    bool Tile(const TRing& ring, TTilerResultPtr& result);

    // The steps of Tile, public for callers that drive the levels themselves. Each answers
    // false when a container could not grow.
    // New result of level L with the ring's crossed tiles; adds the covered tiles to the set.
    bool _TileLevel(const TPoint* ring, int32 n, int32 level, TTilerResultPtr& result);
    // New result of level L (one deeper than previous) from previous' crossed tiles; releases
    // previous. A crossed tile without points is dropped with a log line (and counted).
    bool _TileFurther(TTilerResultPtr& previous, int32 level, TTilerResultPtr& result);
    // Sets the marks of a result of the maximum level in place.
    void _MarkScanlines(CQTPolygonTilerResult& result) const;

    // Puts every maximum-level tile of the rectangle into the full-tile set.
    bool AddFullTiles(const TEnvelope& rect);
    bool IsFullTile(int32 column, int32 row, int32 level) const;
    const zp::set<uint32>& GetFullTiles() const { return m_fullTiles; }
    const uint32* GetLevelSizes() const { return m_levelSizes; }

    // Crossed tiles without points dropped since construction (a clipping fault if ever > 0).
    uint64 GetDroppedTileCount() const { return m_droppedTiles; }

private:
    uint32 m_levelSizes[kLevelCount];
    int32 m_maximumLevel = 12;
    zp::set<uint32> m_fullTiles; // maximum-level ids wholly inside the last ring tiled
    CQTPolygonClipper m_clipper;
    uint64 m_droppedTiles = 0;
};

// TEnvelope <-> the id arithmetic's rectangle.
inline TTileRect ToTileRect(const TEnvelope& e)
{
    TTileRect r;
    r.x0 = e.minX;
    r.y0 = e.minY;
    r.x1 = e.maxX;
    r.y1 = e.maxY;
    return r;
}
inline TEnvelope ToEnvelope(const TTileRect& r)
{
    return TEnvelope(r.x0, r.y0, r.x1, r.y1, false);
}

} // namespace qttools
