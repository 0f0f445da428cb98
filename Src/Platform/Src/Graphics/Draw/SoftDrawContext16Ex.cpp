// Antialiased and draft primitives of the 16-bit context: one-pixel lines with two-pixel
// coverage per step (plain and dashed), wide lines with antialiased sides, and the polygon
// scanlines with area coverage at both edges. Positions are 22.10 fixed point.

#include "Platform/Graphics/SoftDrawContext16.h"

#include "SoftDrawContext16Pixel.h"
#include "SoftDrawCoverage.h"

#include "Platform/Math/Geometry2D.h"

#include <cstdlib>

namespace zp {

using namespace softdraw16;

namespace {

enum VerticalKind : int32 { KColumn = 0, KColumnValues, KDashedColumn, KDashedColumnValues };

} // namespace

// verticalKind: which column operation draws a vertical segment.
void SoftDrawContext16::AntialiasedLine(const Point& from, const Point& to, uint32 mapped, int32 on,
                                        int32 off, int32* dashState, int32 verticalKind)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(m_ClipRect, p, q) == 2 || p == q)
        return;
    if (p.x == q.x) {
        const int32 top = p.y < q.y ? p.y : q.y, count = std::abs(q.y - p.y) + 1;
        switch (verticalKind) {
        case KColumnValues:
            ColumnValues(p.x, top, count, mapped, 0, 0);
            break;
        case KDashedColumn:
            DashedColumn(p.x, top, count, mapped, on, off, *dashState);
            break;
        case KDashedColumnValues:
            DashedColumnValues(p.x, top, count, mapped, 0, 0, on, off, *dashState);
            break;
        default:
            FillVSpan(p.x, top, count, mapped);
        }
        return;
    }
    Dasher dash(on, off, dashState ? *dashState : 0);
    softdraw::WalkLine(p, q, [&](bool xMajor, int64 v, int64 m) {
        if (dashState && !dash.Step())
            return;
        const int64 i = m >> 10, f = m & 1023;
        // Both pixels inside the clip rectangle (the second may fall one past its last
        // column or row).
        for (int32 k = 0; k < 2; ++k) {
            const int64 x = xMajor ? v : i + k, y = xMajor ? i + k : v;
            if (InClip(x, y))
                Cover(PixelAt(static_cast<int32>(x), static_cast<int32>(y)), mapped,
                      k == 0 ? 1024 - f : f);
        }
    });
    if (dashState)
        dash.Store(*dashState);
}

void SoftDrawContext16::ThinLineEx(const Point& from, const Point& to, uint32 mapped)
{
    AntialiasedLine(from, to, mapped, 0, 0, nullptr, KColumn);
}

void SoftDrawContext16::ThinLineDepthEx(const Point& from, const Point& to, uint32 mapped, uint16,
                                        uint16)
{
    AntialiasedLine(from, to, mapped, 0, 0, nullptr, KColumnValues);
}

void SoftDrawContext16::DashedThinLineEx(const Point& from, const Point& to, uint32 mapped,
                                         int32 on, int32 off, int32& dashState)
{
    AntialiasedLine(from, to, mapped, on, off, &dashState, KDashedColumn);
}

void SoftDrawContext16::DashedThinLineDepthEx(const Point& from, const Point& to, uint32 mapped,
                                              uint16, uint16, int32 on, int32 off, int32& dashState)
{
    AntialiasedLine(from, to, mapped, on, off, &dashState, KDashedColumnValues);
}

void SoftDrawContext16::ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped,
                                    const Rect& bounds, int32& marker)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(bounds, p, q) == 2 || p == q)
        return;
    if (p.x == q.x) {
        // Cut to the fill clip so that the wide column never leaves the clip rectangle.
        Rect r(p.x - h - 1, p.y < q.y ? p.y : q.y, p.x + h, p.y < q.y ? q.y : p.y, false);
        if (r.Intersect(m_FillClipRect) && r.minX < r.maxX && r.minY < r.maxY)
            FillRectSolid(r, mapped);
        if (marker == -1 || marker == 1)
            FillJoinDiamond(p, h, mapped);
        marker = 0;
        return;
    }
    const bool yMajor = std::abs(q.x - p.x) < std::abs(q.y - p.y);
    if (yMajor ? (marker == -1 || marker == 1) : (marker == -1 || marker == 0))
        FillJoinDiamond(p, h, mapped);
    marker = yMajor ? 0 : 1;
    const Rect& c = m_ClipRect;
    softdraw::WalkLine(p, q, [&](bool xMajor, int64 v, int64 m) {
        const int64 i = m >> 10, f = m & 1023, lo = i - h - 1, hi = i + h + 1;
        if (!xMajor) {
            if (v < c.minY || v > c.maxY)
                return;
            ClipHSpan(static_cast<int32>(i - h), static_cast<int32>(i + h), static_cast<int32>(v),
                      mapped);
            if (c.minX <= lo && lo <= c.maxX)
                CoverPlain(PixelAt(static_cast<int32>(lo), static_cast<int32>(v)), mapped,
                           1024 - f);
            if (c.minX <= hi && hi <= c.maxX)
                CoverPlain(PixelAt(static_cast<int32>(hi), static_cast<int32>(v)), mapped, f);
        } else {
            if (v < c.minX || v > c.maxX)
                return;
            ClipVSpan(static_cast<int32>(v), static_cast<int32>(i - h), static_cast<int32>(i + h),
                      mapped);
            if (c.minY <= lo && lo <= c.maxY)
                CoverPlain(PixelAt(static_cast<int32>(v), static_cast<int32>(lo)), mapped,
                           1024 - f);
            if (c.minY <= hi && hi <= c.maxY)
                CoverPlain(PixelAt(static_cast<int32>(v), static_cast<int32>(hi)), mapped, f);
        }
    });
}

// The draft walk, without segment clipping: from the upper end (the first end when both share a
// row) one major step at a time. Only the steps inside the clip rectangle's major range are
// visited, and the minor position is 64-bit, so far ends cost nothing and never wrap.
void SoftDrawContext16::DraftWalk(const Point& from, const Point& to, int32 h, uint32 mapped,
                                  bool thick)
{
    const Rect& c = m_ClipRect;
    if (from.x == to.x) {
        const int64 top = from.y < to.y ? from.y : to.y, bottom = from.y < to.y ? to.y : from.y;
        const int64 left = thick ? int64(from.x) - h : from.x;
        const int64 right = thick ? int64(from.x) + h : from.x;
        const int64 l = left > c.minX ? left : c.minX, r = right < c.maxX ? right : c.maxX;
        const int64 t = top > c.minY ? top : c.minY, b = bottom < c.maxY ? bottom : c.maxY;
        if (l <= r && t <= b)
            FillRectSolid(Rect(static_cast<int32>(l), static_cast<int32>(t),
                               static_cast<int32>(r + 1), static_cast<int32>(b + 1), false),
                          mapped);
        return;
    }
    const Point& s = to.y < from.y ? to : from;
    const Point& o = to.y < from.y ? from : to;
    const bool xMajor = std::abs(int64(o.y) - s.y) <= std::abs(int64(o.x) - s.x);
    const int64 majS = xMajor ? s.x : s.y, majO = xMajor ? o.x : o.y;
    const int64 minS = xMajor ? s.y : s.x, minO = xMajor ? o.y : o.x;
    const int64 clipMajMin = xMajor ? c.minX : c.minY, clipMajMax = xMajor ? c.maxX : c.maxY;
    const int64 clipMinMin = xMajor ? c.minY : c.minX, clipMinMax = xMajor ? c.maxY : c.maxX;
    const int64 dir = majO > majS ? 1 : -1, extent = std::llabs(majO - majS);
    const int64 slope = ((minO - minS) * 1024) / extent;
    int64 kLo = dir > 0 ? clipMajMin - majS : majS - clipMajMax;
    int64 kHi = dir > 0 ? clipMajMax - majS : majS - clipMajMin;
    kLo = kLo > 0 ? kLo : 0;
    kHi = kHi < extent ? kHi : extent;
    auto pixel = [&](int64 major, int64 minor) {
        return PixelAt(static_cast<int32>(xMajor ? major : minor),
                       static_cast<int32>(xMajor ? minor : major));
    };
    for (int64 k = kLo; k <= kHi; ++k) {
        const int64 major = majS + dir * k, m = minS * 1024 + k * slope;
        const int64 i = m >> 10, f = m & 1023;
        if (!thick) {
            if (clipMinMin <= i && i <= clipMinMax)
                Cover(pixel(major, i), mapped, 1024 - f);
            if (clipMinMin <= i + 1 && i + 1 <= clipMinMax)
                Cover(pixel(major, i + 1), mapped, f);
            continue;
        }
        for (int64 n = i - h; n <= i + h + 1; ++n) {
            if (n < clipMinMin || n > clipMinMax)
                continue;
            if (n == i - h)
                Cover(pixel(major, n), mapped, 1024 - f);
            else if (n == i + h + 1)
                Cover(pixel(major, n), mapped, f);
            else
                Blend(pixel(major, n), mapped);
        }
    }
}

void SoftDrawContext16::Draft_ThinLineEx(const Point& from, const Point& to, uint32 mapped)
{
    DraftWalk(from, to, 0, mapped, false);
}

void SoftDrawContext16::Draft_ThickLineEx(const Point& from, const Point& to, int32 h,
                                          uint32 mapped)
{
    DraftWalk(from, to, h, mapped, true);
}

// --- Scanlines -----------------------------------------------------------------------------------

void SoftDrawContext16::Scanline(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                 const Rect& bounds, uint32 mapped, bool masked, int64 shift)
{
    const uint8* mask =
        masked ? m_pMask->GetImage() + static_cast<int64>(y) * m_nMaskRowBytes : nullptr;
    int64 from, to;
    softdraw::ScanlineCoverage(
        left, right, bounds, shift,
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
    uint16* p = PixelAt(0, y);
    for (int64 x = from; x < to; ++x) {
        if (mask[x] == m_nMaskKey)
            Blend(p + x, mapped);
    }
}

void SoftDrawContext16::DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                       const Rect& bounds, const FillBrush& brush)
{
    Scanline(left, right, y, bounds, brush.colour, false, 0);
}

// The left edge one column further right (never past the bounds: the edge pixels keep their
// column test, the interior its end).
void SoftDrawContext16::Draft_DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right,
                                             int32 y, const Rect& bounds, const FillBrush& brush)
{
    Scanline(left, right, y, bounds, brush.colour, false, 1);
}

void SoftDrawContext16::DrawScanlineMaskedEx(const ActiveEdge& left, const ActiveEdge& right,
                                             int32 y, const Rect& bounds, const FillBrush& brush)
{
    Scanline(left, right, y, bounds, brush.colour, m_pMask != nullptr, 0);
}

} // namespace zp
