#pragma once

// Globe tile meshes: one square tile of the integer coordinate grid sampled on a regular
// (count + 1) x (count + 1) grid, placed on the globe and optionally lifted by elevation samples.
//
// Sample (i, j): i the column (along longitude), j the row (along latitude), coordinate
// (x0 + round(i x step), y0 + round(j x step)) with step = (x1 - x0) / count for both axes (tiles
// are square). Two orders:
//   - elevation grids run along longitude first: sample (i, j) at i + j x (count + 1);
//   - vertices run along latitude first: vertex (i, j) at i x (count + 1) + j.
// A vertex is 5 floats: the position minus the origin (floats keep their precision near the
// tile), then u = i / count, v = j / count. Elevations are 1/32 m: a sample h lies at
// radius x (1 + h x CAmbrel::KHeightToRadius) from the world origin.
//
// Cell (i, j) gives the triangles (i, j), (i+1, j+1), (i, j+1) and (i, j), (i+1, j), (i+1, j+1):
//
//     (i,j+1) ---- (i+1,j+1)
//        |      /     |
//        |    /       |
//     (i,j) ------ (i+1,j)
//
// The skirt walks the border once counter-clockwise in (column, row), 4 x count + 1 vertices
// with the first corner repeated, each lowered by the skirt depth, and hangs two triangles from
// every border segment so cracks between neighbours of different resolution stay hidden.
//
// Stateless; any thread (reads the globe's conversions and the caller's buffers only).

#include "Platform/Math/Vectors/Vector3.h"
#include "Platform/STL/stl_shared_ptr.h"
#include "Platform/STL/stl_vector.h"
#include "Platform/Types.h"

#include "QTreeTools/QTreeIdOps.h"

namespace zp {

class CAmbrel;

// What a mesh build tells its caller. Both no-ops by default.
class IMesh3DCallback
{
public:
    virtual ~IMesh3DCallback() = default;
    // Each grid vertex of MakeMesh3D in absolute globe coordinates (lifted, before the origin
    // is subtracted); skirt vertices are not reported.
    virtual void OnVertex(const float position[3], int32 column, int32 row, int32 count) {}
    // The grid MakeFromParent derived: (gridSize + 1)^2 heights, row-major by latitude.
    virtual void OnMeshHeights(uint64 childTileId, uint64 parentTileId, const int32* heights,
                               int32 gridSize)
    {
    }
};

class CMeshCreator
{
public:
    using TRect = qttools::TTileRect;
    // A heights array of (size + 1)^2 samples (make_shared_array), as elevation components
    // hand them out.
    using THeights = shared_ptr<int32>;

    // Vertices of a grid of count cells per side with its skirt; indices are 16-bit, so this
    // must stay at most 65,536.
    static int64 VertexCountWithSkirt(int32 count);

    // One elevation for the whole tile, no skirt: (count + 1)^2 vertices, 6 x count^2 indices.
    // origin may be null ((0, 0, 0)). False (lists as far as written) when count is below 1,
    // the grid would pass the 16-bit index range, or a list cannot grow.
    static bool MakeMesh(const CAmbrel& globe, const TRect& rect, int32 count,
                         vector<float>& vertices, vector<uint16>& indices, int32 elevation,
                         const Vec3<double>* origin);

    // An elevation grid of (count + 1)^2 samples; with a skirt when withSkirt is set and the
    // skirt depth is not 0 (depth: the highest sample at levels 0-3, else (max - min) >> 1).
    // count 0 leaves the lists alone (true). A count whose vertices would pass the 16-bit index
    // range is refused (false, lists unchanged).
    static bool MakeMesh3D(const CAmbrel& globe, const TRect& rect, int32 count,
                           const int32* heights, vector<float>& vertices,
                           vector<uint16>& indices, IMesh3DCallback* callback, bool withSkirt,
                           const Vec3<double>& origin, int32 level);

    // A child's (childSize + 1)^2 heights from its parent's (parentSize + 1)^2: an exact block
    // copy when childSize = parentSize >> (level difference), else interpolated inside one parent
    // cell over the parent's triangulation. A child not below its parent (or an id that is not
    // one) gets a flat grid of the parent's first sample: nothing outside the parent is read.
    // The parent reference is released on return.
    static void MakeFromParent(THeights parent, int32 parentSize, int32* out,
                               int32 childSize, uint64 childId, uint64 parentId,
                               IMesh3DCallback* callback);

    // The border (4 x count + 1 points of 3 floats, closed) on the unit globe lifted by the
    // heights, minus the origin; floatCount receives the floats written. out holds
    // 3 x (4 x count + 1) floats.
    static void MakeOutline(const CAmbrel& globe, const TRect& rect, int32 count,
                            const int32* heights, float* out, int32* floatCount,
                            const Vec3<double>& origin);

    // Every sample in vertex order ((count + 1)^2 points of 3 floats) and the six edges of each
    // cell's two triangles as line pairs (12 x count^2 indices; the diagonal twice).
    static void MakeWireframe(const CAmbrel& globe, const TRect& rect, int32 count,
                              const int32* heights, float* positions, int32* vertexCount,
                              uint16* lineIndices, int32* indexCount, const Vec3<double>& origin);
};

} // namespace zp
