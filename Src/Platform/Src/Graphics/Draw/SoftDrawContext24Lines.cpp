// Lines and antialiased scanlines of the 24- and 32-bit contexts. Positions along a line's minor
// axis and the scanline's edges are 22.10 fixed point; coverage weights run from 0 to 1024.

#include "Platform/Graphics/SoftDrawContext24.h"

#include "SoftDrawContext24Pixel.h"
#include "SoftDrawCoverage.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/System.h"

#include <cstdlib>
#include <utility>

namespace zp {

using namespace softdraw24;

namespace {

// Clips the segment to r; false when nothing is left to draw (outside, or a single point).
bool ClipLine(const DrawContext::Rect& r, DrawContext::Point& p, DrawContext::Point& q)
{
    if (Geometry2D<int32>::ClipSegment(r, p, q) == 2)
        return false;
    return !(p == q);
}

bool Within(const DrawContext::Rect& clip, int64 x, int64 y)
{
    return clip.minX <= x && x <= clip.maxX && clip.minY <= y && y <= clip.maxY;
}

} // namespace

void SoftDrawContext24::ThinLineFast(const Point& from, const Point& to, uint32 mapped)
{
    Point p = from, q = to;
    if (!ClipLine(m_ClipRect, p, q))
        return;
    const int32 dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
    const int64 sx = (q.x < p.x ? -1 : 1) * BytesPerPixel();
    const int64 sy = (q.y < p.y ? -1 : 1) * int64(m_nRowBytes);
    uint8* px = PixelAt(p.x, p.y);
    if (dy < dx) {
        int32 err = -dx;
        for (int32 i = 0; i <= dx; ++i) {
            err += 2 * dy;
            Blend(px, mapped);
            if (err >= 0) {
                err -= 2 * dx;
                px += sy;
            }
            px += sx;
        }
    } else {
        int32 err = -dy;
        for (int32 i = 0; i <= dy; ++i) {
            err += 2 * dx;
            Blend(px, mapped);
            if (err >= 0) {
                err -= 2 * dy;
                px += sx;
            }
            px += sy;
        }
    }
}

void SoftDrawContext24::ThinLineEx(const Point& from, const Point& to, uint32 mapped)
{
    Point p = from, q = to;
    if (!ClipLine(m_ClipRect, p, q))
        return;
    if (p.x == q.x) {
        FillVSpan(p.x, p.y < q.y ? p.y : q.y, std::abs(q.y - p.y) + 1, mapped);
        return;
    }
    softdraw::WalkLine(p, q, [&](bool xMajor, int64 v, int64 m) {
        const int64 i = m >> 10, f = m - i * 1024;
        // Both pixels stay inside the clip rectangle (a pixel just past its right column would
        // otherwise land at the start of the next row).
        for (int32 k = 0; k < 2; ++k) {
            const int64 x = xMajor ? v : i + k, y = xMajor ? i + k : v;
            if (Within(m_ClipRect, x, y))
                Cover(PixelAt(static_cast<int32>(x), static_cast<int32>(y)), mapped,
                      k == 0 ? 1024 - f : f);
        }
    });
}

void SoftDrawContext24::ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                                  const Rect& bounds, int32& marker)
{
    PlainThickLine(from, to, h, mapped, bounds, marker);
}

void SoftDrawContext24::ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped,
                                    const Rect& bounds, int32& marker)
{
    Point p = from, q = to;
    if (!ClipLine(bounds, p, q))
        return;
    if (p.x == q.x) {
        Rect r(p.x - h - 1, p.y < q.y ? p.y : q.y, p.x + h, p.y < q.y ? q.y : p.y, false);
        if (r.Intersect(m_FillClipRect) && r.minX < r.maxX && r.minY < r.maxY)
            FillRectSolid(r, mapped);
        if (marker == -1 || marker == 1)
            FillJoinDiamond(p, h, mapped);
        marker = 0;
        return;
    }
    const bool yMajor = std::abs(q.x - p.x) < std::abs(q.y - p.y);
    if (yMajor) {
        if (marker != 0)
            FillJoinDiamond(p, h, mapped);
        marker = 0;
    } else {
        if (marker == -1 || marker == 0)
            FillJoinDiamond(p, h, mapped);
        marker = 1;
    }
    int32 major1 = yMajor ? p.y : p.x, major2 = yMajor ? q.y : q.x;
    int32 minor1 = yMajor ? p.x : p.y, minor2 = yMajor ? q.x : q.y;
    if (major2 < major1) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    int64 m = int64(minor1) * 1024;
    const int64 step = (int64(minor2 - minor1) * 1024) / (major2 - major1);
    const Rect& c = m_ClipRect;
    for (int32 v = major1; v <= major2; ++v, m += step) {
        const int64 i = m >> 10, f = m - i * 1024, w = 1024 - f;
        const int64 lo = i - h - 1, hi = i + h + 1;
        if (yMajor) {
            if (v < c.minY || v > c.maxY)
                continue;
            ClipHSpan(static_cast<int32>(i - h), static_cast<int32>(i + h), v, mapped);
            if (c.minX <= lo && lo <= c.maxX)
                Side(PixelAt(static_cast<int32>(lo), v), mapped, f);
            if (c.minX <= hi && hi <= c.maxX)
                Side(PixelAt(static_cast<int32>(hi), v), mapped, w);
        } else {
            if (v < c.minX || v > c.maxX)
                continue;
            ClipVSpan(v, static_cast<int32>(i - h), static_cast<int32>(i + h), mapped);
            if (c.minY <= lo && lo <= c.maxY)
                Side(PixelAt(v, static_cast<int32>(lo)), mapped, f);
            if (c.minY <= hi && hi <= c.maxY)
                Side(PixelAt(v, static_cast<int32>(hi)), mapped, w);
        }
    }
}

void SoftDrawContext24::DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                       const Rect& bounds, const FillBrush& brush)
{
    Scanline(left, right, y, bounds, brush.colour, false);
}

void SoftDrawContext24::DrawScanlineMaskedEx(const ActiveEdge& left, const ActiveEdge& right,
                                             int32 y, const Rect& bounds, const FillBrush& brush)
{
    Scanline(left, right, y, bounds, brush.colour, m_pMask != nullptr);
}

void SoftDrawContext24::Scanline(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                 const Rect& bounds, uint32 mapped, bool masked)
{
    const uint8* mask =
        masked ? m_pMask->GetImage() + static_cast<int64>(y) * m_nMaskRowBytes : nullptr;
    int64 from, to;
    softdraw::ScanlineCoverage(
        left, right, bounds, 0,
        [&](int64 x, int64 weight) {
            if (!mask || mask[x] == m_nMaskKey)
                Cover(PixelAt(static_cast<int32>(x), y), mapped, weight);
        },
        from, to);
    if (to <= from)
        return;
    if (!mask) {
        FillHSpan(static_cast<int32>(from), y, static_cast<int32>(to - from), mapped);
        return;
    }
    const int32 stepBytes = BytesPerPixel();
    uint8* p = PixelAt(static_cast<int32>(from), y);
    for (int64 x = from; x < to; ++x, p += stepBytes) {
        if (mask[x] == m_nMaskKey)
            Blend(p, mapped);
    }
}

// --- Not drawn at this depth ---------------------------------------------------------------------

void SoftDrawContext24::Draft_DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32,
                                             const Rect&, const FillBrush&)
{
    System::Assert(false, "false", "zp::SoftDrawContext24::Draft_DrawScanlineEx", __FILE__,
                   __LINE__);
}

void SoftDrawContext24::Draft_ThinLineEx(const Point&, const Point&, uint32)
{
    System::Assert(false, "false", "zp::SoftDrawContext24::Draft_ThinLineEx", __FILE__, __LINE__);
}

void SoftDrawContext24::Draft_ThickLineEx(const Point&, const Point&, int32, uint32)
{
    System::Assert(false, "false", "zp::SoftDrawContext24::Draft_ThickLineEx", __FILE__, __LINE__);
}

} // namespace zp
