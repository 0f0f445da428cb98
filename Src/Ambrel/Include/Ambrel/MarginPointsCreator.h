#pragma once

// CMarginPointsCreator: turns a polyline in integer WGS units into the outline points of a band
// around it (margin points: pairs of left and right points, as seen walking from the first point
// to the last), into separate segment quads and into square pattern tiles. Directions are
// quantised to 32 sectors of 11.25 degrees (sector k stands for 5.625 + 11.25 k degrees,
// anticlockwise from east) and every offset is rounded half away from zero, so a band needs no
// trigonometric call per point.
//
// Units: a width w is in units of 32 coordinate units (half-width 32 w). Longitude differences
// are multiplied by the horizontal scale h (cosine of the view centre's latitude) before a
// direction or a length is taken; x offsets are divided by h again.
//
// Threads: the globe sets the scale once per frame on the render thread while the layers' build
// jobs read it on workers: it is atomic, and every operation takes it once at its start. The
// tables are constant after construction. Output arrays belong to the caller.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

#include <atomic>

namespace zp {

class CMarginPointsCreator : public zpAlloc
{
public:
    struct TPoint
    {
        int32 x, y;
    };

    // Fills the tables; the horizontal scale and its inverse start at -1.0 (unset): the
    // operations refuse to build until SetHorizontalScale has run.
    CMarginPointsCreator();

    // h in (0, 1]; a value that is not positive is refused (logged) and leaves the scale unset.
    void SetHorizontalScale(float h);
    float GetHorizontalScale() const { return m_scale.load(std::memory_order_relaxed); }
    float GetInverseScale() const { return m_inverseScale.load(std::memory_order_relaxed); }
    bool HasScale() const { return GetHorizontalScale() > 0.0f; }

    // Sector 0..31 of (dx, dy); dx is already multiplied by h and rounded.
    static int32 GetSector(int32 dx, int32 dy);
    float GetCos(int32 sector) const { return m_cos[sector & 31]; }
    float GetSin(int32 sector) const { return m_sin[sector & 31]; }

    // The band outline for one or two widths at once (the same layout in both arrays). Each
    // output array holds at least 4 x count points. False with fewer than two points, no point
    // array or no scale; true with no output when neither array is used (width 0 or no array).
    // srcValues/dstValues (both or neither): the input value each output point was made from.
    bool CreateMarginPoints(const TPoint* points, int32 count, int32* outCount, float w1,
                            TPoint* outA, float w2, TPoint* outB, bool noCaps,
                            const int32* srcValues = nullptr, int32* dstValues = nullptr) const;
    // Four points per segment (left and right of its start, then of its end), with texture
    // coordinates (u, v) per point when texCoords is given (2 floats per point).
    void CreateSegmentQuads(const TPoint* points, int32 count, float w, int32* outCount,
                            TPoint* out, float* texCoords, float repeatLength, float uInset) const;
    // Quads of square tiles (2 x halfWidth long) along the line, from its last segment back to
    // its first; at most 8 points per segment. rect: u0, v0, u1.
    void CreatePatternTiles(const TPoint* points, int32 count, float halfWidth, int32* outCount,
                            TPoint* out, float* texCoords, const float rect[3]) const;

private:
    // Side offset n of a sector for half-width H: left = P - n, right = P + n.
    // h: the horizontal scale the operation took at its start.
    TPoint SideOffset(int32 sector, double halfWidth, double h) const;
    TPoint CapOffset(int32 sector, double halfWidth, double h) const;
    int32 SectorOf(const TPoint& from, const TPoint& to, double h) const;

    float m_cos[32];
    float m_sin[32];
    std::atomic<float> m_inverseScale{-1.0f};
    std::atomic<float> m_scale{-1.0f};
};

} // namespace zp
