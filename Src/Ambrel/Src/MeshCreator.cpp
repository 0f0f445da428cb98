// Globe tile meshes: grids, skirts, parent-derived heights, outlines and wireframes.

#include "Ambrel/MeshCreator.h"

#include "Ambrel/Ambrel.h"

#include "Platform/Math/DoubleToInt.h"
#include "Platform/Utils/System.h"

#include <cmath>

namespace zp {

namespace {

constexpr int64 KMaxVertices = 65536; // 16-bit indices

// The coordinate of sample k along one axis (rounded half away from zero).
int32 SampleAt(int32 origin, double step, int32 k)
{
    return origin + DoubleToInt32Round(k * step);
}

// The point of sample (i, j) at radius (1 + h x k) x radius from the world origin.
Vec3<double> LiftedSample(const CAmbrel& globe, const CMeshCreator::TRect& rect, double step,
                          int32 i, int32 j, int32 height, double radius)
{
    Vec3<double> p = globe.GeoToCartesian(SampleAt(rect.x0, step, i), SampleAt(rect.y0, step, j));
    const double length = p.Length();
    if (length != 0.0)
        p = p * (radius * (1.0 + height * CAmbrel::KHeightToRadius) / length);
    return p;
}

void PutPoint(float* out, const Vec3<double>& p, const Vec3<double>& origin)
{
    out[0] = float(p.x - origin.x);
    out[1] = float(p.y - origin.y);
    out[2] = float(p.z - origin.z);
}

// Writes the grid triangles of count x count cells from index 0.
void PutCells(uint16* out, int32 count)
{
    const int32 side = count + 1;
    for (int32 i = 0; i < count; ++i) {
        for (int32 j = 0; j < count; ++j) {
            const uint16 a = uint16(i * side + j);             // (i, j)
            const uint16 b = uint16((i + 1) * side + j);       // (i+1, j)
            const uint16 c = uint16(i * side + j + 1);         // (i, j+1)
            const uint16 d = uint16((i + 1) * side + j + 1);   // (i+1, j+1)
            const uint16 cell[6] = {a, d, c, a, b, d};
            for (int32 k = 0; k < 6; ++k)
                *out++ = cell[k];
        }
    }
}

// The border samples counter-clockwise, first corner repeated: 4 x count + 1 (column, row).
template <class F> void WalkBorder(int32 count, F visit)
{
    for (int32 c = 0; c <= count; ++c)
        visit(c, 0);
    for (int32 r = 1; r <= count; ++r)
        visit(count, r);
    for (int32 c = count - 1; c >= 0; --c)
        visit(c, count);
    for (int32 r = count - 1; r >= 0; --r)
        visit(0, r);
}

} // namespace

int64 CMeshCreator::VertexCountWithSkirt(int32 count)
{
    const int64 side = int64(count) + 1;
    return side * side + 4 * int64(count) + 1;
}

bool CMeshCreator::MakeMesh(const CAmbrel& globe, const TRect& rect, int32 count,
                            vector<float>& vertices, vector<uint16>& indices, int32 elevation,
                            const Vec3<double>* origin)
{
    if (count < 1 || (int64(count) + 1) * (int64(count) + 1) > KMaxVertices)
        return false;
    const Vec3<double> o = origin ? *origin : Vec3<double>();
    const int32 side = count + 1;
    if (!vertices.resize(uint64(side) * side * 5) || !indices.resize(uint64(count) * count * 6))
        return false;
    const double step = double(rect.x1 - rect.x0) / count;
    const float unit = 1.0f / float(count);
    float* v = vertices.data();
    for (int32 i = 0; i <= count; ++i) {
        for (int32 j = 0; j <= count; ++j, v += 5) {
            PutPoint(v, globe.GeoToCartesian(SampleAt(rect.x0, step, i),
                                             SampleAt(rect.y0, step, j), elevation),
                     o);
            v[3] = float(i) * unit;
            v[4] = float(j) * unit;
        }
    }
    PutCells(indices.data(), count);
    return true;
}

bool CMeshCreator::MakeMesh3D(const CAmbrel& globe, const TRect& rect, int32 count,
                              const int32* heights, vector<float>& vertices,
                              vector<uint16>& indices, IMesh3DCallback* callback, bool withSkirt,
                              const Vec3<double>& origin, int32 level)
{
    if (count == 0)
        return true;
    if (count < 0 || !heights || VertexCountWithSkirt(count) > KMaxVertices)
        return false; // 16-bit indices could not name every vertex
    const int32 side = count + 1;
    const uint64 gridFloats = uint64(side) * side * 5;
    const uint64 gridIndices = uint64(count) * count * 6;
    if (!vertices.resize(uint64(VertexCountWithSkirt(count)) * 5) ||
        !indices.resize(uint64(count) * (count + 4) * 6))
        return false;

    const double step = double(rect.x1 - rect.x0) / count;
    const double radius = globe.GetRadius();
    const float unit = 1.0f / float(count);
    int32 lowest = 2147483647;
    int32 highest = -2147483647;
    float* v = vertices.data();
    for (int32 i = 0; i <= count; ++i) {
        for (int32 j = 0; j <= count; ++j, v += 5) {
            const int32 h = heights[i + j * side];
            const Vec3<double> p = LiftedSample(globe, rect, step, i, j, h, radius);
            PutPoint(v, p, origin);
            v[3] = float(i) * unit;
            v[4] = float(j) * unit;
            if (callback) {
                const float absolute[3] = {float(p.x), float(p.y), float(p.z)};
                callback->OnVertex(absolute, i, j, count);
            }
            if (withSkirt) {
                lowest = h < lowest ? h : lowest;
                highest = h > highest ? h : highest;
            }
        }
    }
    PutCells(indices.data(), count);

    // Coarse tiles (levels 0-3) hang their skirt by the highest sample: neighbours differ most
    // there. Finer tiles need half the relief.
    const int32 depth = level <= 3 ? highest : int32((int64(highest) - lowest) >> 1);
    if (!withSkirt || depth == 0) {
        vertices.resize(gridFloats);
        indices.resize(gridIndices);
        return true;
    }

    // Skirt vertices after the grid; skirtIndex(c, r) names the skirt vertex of a border sample.
    const int32 first = side * side;
    WalkBorder(count, [&](int32 c, int32 r) {
        const int32 h = heights[c + r * side];
        PutPoint(v, LiftedSample(globe, rect, step, c, r, int32(int64(h) - depth), radius), origin);
        v[3] = float(c) * unit;
        v[4] = float(r) * unit;
        v += 5;
    });
    auto g = [side](int32 c, int32 r) { return uint16(c * side + r); };
    auto s = [first, count](int32 c, int32 r) {
        int32 k;
        if (r == 0)
            k = c;
        else if (c == count)
            k = count + r;
        else if (r == count)
            k = 2 * count + (count - c);
        else
            k = 3 * count + (count - r);
        return uint16(first + k);
    };
    uint16* x = indices.data() + gridIndices;
    auto tri = [&x](uint16 a, uint16 b, uint16 c) {
        *x++ = a;
        *x++ = b;
        *x++ = c;
    };
    for (int32 i = 0; i < count; ++i) {
        tri(g(i, 0), s(i, 0), g(i + 1, 0));
        tri(g(i + 1, 0), s(i, 0), s(i + 1, 0));
    }
    for (int32 j = 1; j <= count; ++j) {
        tri(g(count, j), g(count, j - 1), s(count, j));
        tri(s(count, j), g(count, j - 1), s(count, j - 1));
    }
    for (int32 i = count - 1; i >= 0; --i) {
        tri(s(i, count), g(i, count), s(i + 1, count));
        tri(s(i + 1, count), g(i, count), g(i + 1, count));
    }
    for (int32 j = count - 1; j >= 0; --j) {
        tri(s(0, j + 1), s(0, j), g(0, j + 1));
        tri(g(0, j + 1), s(0, j), g(0, j));
    }
    const uint64 currentIndex = uint64(x - indices.data());
    const uint64 current = uint64(v - vertices.data());
    System::Assert(currentIndex == indices.size(), "nCurrentIndex == vIndices.size()",
                   "CMeshCreator::MakeMesh3D", __FILE__, __LINE__);
    System::Assert(current == vertices.size(), "nCurrent == vVertices.size()",
                   "CMeshCreator::MakeMesh3D", __FILE__, __LINE__);
    vertices.resize(current);
    indices.resize(currentIndex);
    return true;
}

void CMeshCreator::MakeFromParent(THeights parent, int32 parentSize, int32* out,
                                  int32 childSize, uint64 childId, uint64 parentId,
                                  IMesh3DCallback* callback)
{
    const int32 childSide = childSize + 1;
    const int32 parentSide = parentSize + 1;
    const bool usable = parent && out && childSize >= 1 && parentSize >= 1;
    if (!usable) {
        if (out && childSize >= 0) {
            for (int32 n = 0; n < childSide * childSide; ++n)
                out[n] = 0;
        }
        return;
    }
    const int32* p = parent.get();
    qttools::TTileXY child;
    qttools::TTileXY above;
    const bool decoded = qttools::DecodeTileId64(childId, child) &&
                         qttools::DecodeTileId64(parentId, above);
    const int32 h = decoded ? int32(child.level) - int32(above.level) : -1;
    System::Assert(h >= 0, "lvlDiff >= 0", "CMeshCreator::MakeFromParent", __FILE__, __LINE__);
    if (h < 0 || h > 30) {
        // Not a child: a flat grid of the parent's first sample, nothing outside the parent read.
        for (int32 n = 0; n < childSide * childSide; ++n)
            out[n] = p[0];
    } else {
        const uint32 span = uint32(1) << h;
        const int32 cx = int32(child.column % span);
        const int32 cy = int32(child.row % span);
        if (childSize == (parentSize >> h)) {
            // The child's grid is an exact block of the parent's.
            for (int32 r = 0; r < childSide; ++r)
                for (int32 c = 0; c < childSide; ++c)
                    out[c + r * childSide] = p[(cx * childSize + c) + (cy * childSize + r) * parentSide];
        } else {
            const float s = float(span) / float(parentSize);
            int32 c0 = DoubleToInt32(double(float(cx) / s));
            const double r = double(cy) / s;
            int32 r0 = DoubleToInt32(r);
            // The child's cell lies inside the parent: clamp against rounding at the far edge.
            c0 = c0 > parentSize - 1 ? parentSize - 1 : c0;
            r0 = r0 > parentSize - 1 ? parentSize - 1 : r0;
            const float p00 = float(p[c0 + r0 * parentSide]);
            const float p10 = float(p[c0 + 1 + r0 * parentSide]);
            const float p01 = float(p[c0 + (r0 + 1) * parentSide]);
            const float p11 = float(p[c0 + 1 + (r0 + 1) * parentSide]);
            const float fx = float(cx) / s - float(c0);
            const float fy = float(r - r0);
            const float b = ((float(cx + 1) / s) - (float(cx) / s)) / float(childSize);
            qttools::TTileRect rect;
            uint32 sizes[qttools::kLevelCount];
            qttools::InitLevelTileSizes(sizes);
            qttools::TileId64ToRect(sizes, parentId, rect);
            const float w = float(std::abs(double(rect.x1) - double(rect.x0)) / parentSize);
            const float wi = float(DoubleToInt32(double(w)));
            // A parent cell narrower than one unit (never at levels 0-17) is taken as is.
            const bool scaled = wi != 0.0f;
            for (int32 n = 0; n < childSide * childSide; ++n) {
                const float x = float(n % childSide) * b + fx;
                const float y = float(n / childSide) * b + fy;
                const float d = x > y ? ((p10 - p00) * x + (p11 - p10) * y)
                                      : ((p11 - p01) * x + (p01 - p00) * y);
                const float value = p00 + (scaled ? d * w / wi : d);
                out[n] = DoubleToInt32(double(value));
            }
        }
    }
    if (callback)
        callback->OnMeshHeights(childId, parentId, out, childSize);
    parent.reset();
}

void CMeshCreator::MakeOutline(const CAmbrel& globe, const TRect& rect, int32 count,
                               const int32* heights, float* out, int32* floatCount,
                               const Vec3<double>& origin)
{
    if (count < 1 || !heights || !out) {
        if (floatCount)
            *floatCount = 0;
        return;
    }
    const int32 side = count + 1;
    const double step = double(rect.x1 - rect.x0) / count;
    int32 written = 0;
    WalkBorder(count, [&](int32 c, int32 r) {
        PutPoint(out + written, LiftedSample(globe, rect, step, c, r, heights[c + r * side], 1.0),
                 origin);
        written += 3;
    });
    if (floatCount)
        *floatCount = written;
}

void CMeshCreator::MakeWireframe(const CAmbrel& globe, const TRect& rect, int32 count,
                                 const int32* heights, float* positions, int32* vertexCount,
                                 uint16* lineIndices, int32* indexCount,
                                 const Vec3<double>& origin)
{
    const bool usable = count >= 1 && heights && positions && lineIndices &&
                        (int64(count) + 1) * (int64(count) + 1) <= KMaxVertices;
    if (vertexCount)
        *vertexCount = usable ? (count + 1) * (count + 1) : 0;
    if (indexCount)
        *indexCount = usable ? 12 * count * count : 0;
    if (!usable)
        return;
    const int32 side = count + 1;
    const double step = double(rect.x1 - rect.x0) / count;
    float* v = positions;
    for (int32 i = 0; i <= count; ++i)
        for (int32 j = 0; j <= count; ++j, v += 3)
            PutPoint(v, LiftedSample(globe, rect, step, i, j, heights[i + j * side], 1.0), origin);
    uint16* x = lineIndices;
    for (int32 i = 0; i < count; ++i) {
        for (int32 j = 0; j < count; ++j) {
            const uint16 a = uint16(i * side + j);
            const uint16 b = uint16((i + 1) * side + j);
            const uint16 c = uint16(i * side + j + 1);
            const uint16 d = uint16((i + 1) * side + j + 1);
            const uint16 lines[12] = {a, d, d, c, c, a, a, b, b, d, d, a};
            for (int32 k = 0; k < 12; ++k)
                *x++ = lines[k];
        }
    }
}

} // namespace zp
