// The software context's pen and brush operations: they read the current state, map its
// colours once and hand the pixels to the depth's line primitives or to the scan converter with
// the span callbacks the drawing quality, pen and brush select. No pixel code lives here.

#include "Platform/Graphics/SoftDrawContext.h"

#include "SoftDrawPixelLock.h"

#include "Platform/Graphics/ThickLineEngine.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <cstdlib>

namespace zp {

using softdraw::PixelLock;

namespace {

// Dash pattern of dashed pens: 3 pixels on, 2 off.
constexpr int32 KDashOn = 3;
constexpr int32 KDashOff = 2;
// Points of the ellipses and circles (the last repeats the first).
constexpr uint32 KShapePoints = 25;
constexpr double KTwoPi = 6.283185307179586476925286766559;

// The run from..to (inclusive, never exchanged) cut to lo..hi: its first pixel and length;
// false when nothing is left.
bool ClipRun(int32 from, int32 to, int32 lo, int32 hi, int32& start, int32& count)
{
    start = from > lo ? from : lo;
    const int32 end = to < hi ? to : hi;
    const int64 n = int64(end) - start + 1;
    if (n <= 0)
        return false;
    count = static_cast<int32>(n);
    return true;
}

// value / 1024 rounded half away from zero.
int64 RoundShift10(int64 value)
{
    return value >= 0 ? (value + 512) >> 10 : -((-value + 512) >> 10);
}

// Sine or cosine times 1024, truncated toward zero.
int64 Trig1024(double value)
{
    return DoubleToInt<int64>(value * 1024.0);
}

// n points of the ellipse inscribed in the rectangle, from the bottom of the ellipse's vertical
// axis (angle 0: sine 0, cosine 1); sine and cosine in 1/1024, the sum in 1/2^20.
void EllipsePoints(const DrawContext::Rect& r, DrawContext::Point* out, uint32 n)
{
    const int64 cx = (int64(r.minX) + r.maxX) << 19, cy = (int64(r.minY) + r.maxY) << 19;
    const int64 hw = (int64(r.maxX) - r.minX) << 9, hh = (int64(r.maxY) - r.minY) << 9;
    for (uint32 k = 0; k + 1 < n; ++k) {
        const double a = KTwoPi * k / (n - 1);
        const int64 x = cx + Trig1024(std::sin(a)) * hw, y = cy + Trig1024(std::cos(a)) * hh;
        out[k] = DrawContext::Point(static_cast<int32>(RoundShift10(RoundShift10(x))),
                                    static_cast<int32>(RoundShift10(RoundShift10(y))));
    }
    out[n - 1] = out[0];
}

// n points of the circle from angle 0 (the point right of the centre).
void CirclePoints(int32 cx, int32 cy, int32 radius, DrawContext::Point* out, uint32 n)
{
    for (uint32 k = 0; k + 1 < n; ++k) {
        const double a = KTwoPi * k / (n - 1);
        const int64 x = (int64(cx) << 10) + int64(radius) * Trig1024(std::cos(a));
        const int64 y = (int64(cy) << 10) + int64(radius) * Trig1024(std::sin(a));
        out[k] = DrawContext::Point(static_cast<int32>(RoundShift10(x)),
                                    static_cast<int32>(RoundShift10(y)));
    }
    out[n - 1] = out[0];
}

DrawContext::Rect Grown(const DrawContext::Rect& r, int32 w)
{
    return DrawContext::Rect(r.minX - w, r.minY - w, r.maxX + w, r.maxY + w, false);
}

} // namespace

// --- Lines ---------------------------------------------------------------------------------------

_PThickLineEngine* SoftDrawContext::WideLineEngine(uint32 width)
{
    if (width == 0 || m_nDrawQuality != dqAntialiased || !m_bUseThickLineEngine)
        return nullptr;
    return GetThickLineDraw();
}

bool SoftDrawContext::Line(int32 x1, int32 y1, int32 x2, int32 y2)
{
    CheckValid("zp::SoftDrawContext::Line");
    const DrawState& s = Current();
    if (s.PenStyle == psNull || (x1 == x2 && y1 == y2))
        return true;
    uint32 colour = s.PenColor;
    MapColor(colour);
    const int32 w = static_cast<int32>(s.PenWidth);
    const Point p1(x1, y1), p2(x2, y2);
    PixelLock lock(*this);
    if (_PThickLineEngine* engine = WideLineEngine(s.PenWidth)) {
        const Point pts[2] = {p1, p2};
        engine->DrawPolyline(pts, 2, w, colour);
    } else if (w == 0) {
        if (m_nDrawQuality == dqAntialiased)
            ThinLineEx(p1, p2, colour);
        else
            ThinLineFast(p1, p2, colour);
    } else {
        const Rect bounds = Grown(m_ClipRect, w);
        const int32 half = w / 2;
        int32 marker = -1;
        if (m_nDrawQuality == dqAntialiased)
            ThickLineEx(p1, p2, half, colour, bounds, marker);
        else
            ThickLine(p1, p2, half, colour, bounds, marker);
        if (marker != -1)
            FillJoinDiamond(p2, half, colour);
    }
    m_CurrentPos = p2;
    return true;
}

bool SoftDrawContext::Polyline(const Point* points, uint32 count)
{
    const DrawState& s = Current();
    if (s.PenStyle == psNull)
        return true;
    uint32 colour = s.PenColor;
    MapColor(colour);
    PixelLock lock(*this);
    if (_PThickLineEngine* engine = WideLineEngine(s.PenWidth))
        engine->DrawPolyline(points, static_cast<int32>(count), static_cast<int32>(s.PenWidth),
                             colour);
    else
        Polyline(points, count, s.PenWidth, colour, nullptr);
    return true;
}

void SoftDrawContext::Polyline(const Point* points, uint32 count, uint32 width, uint32 mapped,
                               const uint16* depths)
{
    CheckValid("zp::SoftDrawContext::Polyline");
    if (!points || count < 2)
        return;
    const bool dashed = Current().PenStyle == psDash;
    if (width <= 1) {
        int32 dash = 0;
        for (uint32 i = 0; i + 1 < count; ++i) {
            const Point& a = points[i];
            const Point& b = points[i + 1];
            if (m_nDrawQuality == dqAntialiased && !depths) {
                if (dashed)
                    DashedThinLineEx(a, b, mapped, KDashOn, KDashOff, dash);
                else
                    ThinLineEx(a, b, mapped);
            } else if (m_nDrawQuality == dqAntialiased) {
                if (dashed)
                    DashedThinLineDepthEx(a, b, mapped, depths[i], depths[i + 1], KDashOn, KDashOff,
                                          dash);
                else
                    ThinLineDepthEx(a, b, mapped, depths[i], depths[i + 1]);
            } else if (m_nDrawQuality == dqPlain) {
                if (dashed)
                    DashedThinLine(a, b, mapped, KDashOn, KDashOff, dash);
                else
                    ThinLineFast(a, b, mapped);
            } else {
                Draft_ThinLineEx(a, b, mapped);
            }
        }
        return;
    }
    const int32 w = static_cast<int32>(width);
    const Rect bounds = Grown(m_ClipRect, w);
    const int32 half = w / 2;
    int32 marker = -1;
    for (uint32 i = 0; i + 1 < count; ++i) {
        if (m_nDrawQuality == dqAntialiased)
            ThickLineEx(points[i], points[i + 1], half, mapped, bounds, marker);
        else if (m_nDrawQuality == dqPlain)
            ThickLine(points[i], points[i + 1], half, mapped, bounds, marker);
        else
            Draft_ThickLineEx(points[i], points[i + 1], half, mapped);
    }
    if ((m_nDrawQuality == dqAntialiased || m_nDrawQuality == dqPlain) && marker != -1)
        FillJoinDiamond(points[count - 1], half, mapped);
}

bool SoftDrawContext::PolyPolyline(const Point* points, const uint32* counts, uint32 n)
{
    if (!points || !counts)
        return true;
    PixelLock lock(*this);
    for (uint32 i = 0; i < n; ++i) {
        Polyline(points, counts[i]);
        points += counts[i];
    }
    return true;
}

bool SoftDrawContext::DrawPartialLine(const Point& from, const Point& to, float fraction)
{
    const DrawState& s = Current();
    if (s.PenStyle == psNull)
        return true;
    uint32 colour = s.PenColor;
    MapColor(colour);
    PixelLock lock(*this);
    if (_PThickLineEngine* engine = WideLineEngine(s.PenWidth))
        engine->DrawPartialLine(from, to, fraction, static_cast<int32>(s.PenWidth), colour);
    return true;
}

bool SoftDrawContext::PreparePolyline(const Point* points, uint32 count, const uint16* depths)
{
    if (!points || count < 2)
        return false;
    System::Assert(points[0] == points[count - 1], "pVecs[0] == pVecs[nVecs - 1]",
                   "zp::SoftDrawContext::PreparePolyline", __FILE__, __LINE__);
    const DrawState& s = Current();
    uint32 colour = s.PenColor;
    MapColor(colour);
    PixelLock lock(*this);
    if (s.PenStyle != psNull)
        Polyline(points, count, s.PenWidth, colour, depths);
    return true;
}

// The aliased wide line of every depth: Bresenham over the major axis, one span across it per
// step (Line and Polyline keep the join marker from segment to segment).
void SoftDrawContext::PlainThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                                     const Rect& bounds, int32& marker)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(bounds, p, q) == 2 || p == q)
        return;
    const int32 dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
    const int32 sx = q.x < p.x ? -1 : 1, sy = q.y < p.y ? -1 : 1;
    int32 x = p.x, y = p.y;
    // The bounds reach past the clip by the pen width; a span whose fixed coordinate lies
    // outside the clip is not drawn (it would land outside the image).
    if (dy < dx) {
        if (marker == -1 || marker == 0)
            FillJoinDiamond(p, h, mapped);
        int32 err = -dx;
        for (int32 i = 0; i <= dx; ++i) {
            err += 2 * dy;
            if (m_ClipRect.minX <= x && x <= m_ClipRect.maxX)
                ClipVSpan(x, y - h, y + h, mapped);
            if (err >= 0) {
                err -= 2 * dx;
                y += sy;
            }
            x += sx;
        }
        marker = 1;
    } else {
        if (marker == -1 || marker == 1)
            FillJoinDiamond(p, h, mapped);
        int32 err = -dy;
        for (int32 i = 0; i <= dy; ++i) {
            err += 2 * dx;
            if (m_ClipRect.minY <= y && y <= m_ClipRect.maxY)
                ClipHSpan(x - h, x + h, y, mapped);
            if (err >= 0) {
                err -= 2 * dy;
                x += sx;
            }
            y += sy;
        }
        marker = 0;
    }
}

// --- Spans ---------------------------------------------------------------------------------------

bool SoftDrawContext::HLine(int32 x1, int32 x2, int32 y)
{
    return PenSpan("zp::SoftDrawContext::HLine", true, y, x1, x2);
}

bool SoftDrawContext::VLine(int32 x, int32 y1, int32 y2)
{
    return PenSpan("zp::SoftDrawContext::VLine", false, x, y1, y2);
}

bool SoftDrawContext::PenSpan(const char* function, bool horizontal, int32 at, int32 from, int32 to)
{
    CheckValid(function);
    const DrawState& s = Current();
    const int32 atMin = horizontal ? m_ClipRect.minY : m_ClipRect.minX;
    const int32 atMax = horizontal ? m_ClipRect.maxY : m_ClipRect.maxX;
    if (s.PenStyle == psNull || at < atMin || at > atMax)
        return true;
    int32 start = 0, count = 0;
    if (horizontal ? ClipRun(from, to, m_ClipRect.minX, m_ClipRect.maxX, start, count)
                   : ClipRun(from, to, m_ClipRect.minY, m_ClipRect.maxY, start, count)) {
        PixelLock lock(*this);
        uint32 colour = s.PenColor;
        MapColor(colour);
        if (horizontal)
            FillHSpan(start, at, count, colour);
        else
            FillVSpan(at, start, count, colour);
    }
    return true;
}

void SoftDrawContext::ClipHSpan(int32 x1, int32 x2, int32 y, uint32 mapped)
{
    int32 start = 0, count = 0;
    if (ClipRun(x1, x2, m_ClipRect.minX, m_ClipRect.maxX, start, count))
        FillHSpan(start, y, count, mapped);
}

void SoftDrawContext::ClipVSpan(int32 x, int32 y1, int32 y2, uint32 mapped)
{
    int32 start = 0, count = 0;
    if (ClipRun(y1, y2, m_ClipRect.minY, m_ClipRect.maxY, start, count))
        FillVSpan(x, start, count, mapped);
}

// --- Shapes --------------------------------------------------------------------------------------

bool SoftDrawContext::Rectangle(int32 left, int32 top, int32 right, int32 bottom)
{
    CheckValid("zp::SoftDrawContext::Rectangle");
    PixelLock lock(*this);
    FillRect(left, top, right, bottom);
    const Point pts[5] = {Point(left, top), Point(right, top), Point(right, bottom),
                          Point(left, bottom), Point(left, top)};
    Polyline(pts, 5);
    return true;
}

bool SoftDrawContext::Ellipse(int32 left, int32 top, int32 right, int32 bottom)
{
    if (m_pShapeRenderer)
        return false;
    Point pts[KShapePoints];
    EllipsePoints(Rect(left, top, right, bottom, false), pts, KShapePoints);
    return Polygon(pts, KShapePoints);
}

bool SoftDrawContext::Circle(int32 x, int32 y, int32 radius)
{
    if (m_pShapeRenderer)
        return false;
    Point pts[KShapePoints];
    CirclePoints(x, y, radius, pts, KShapePoints);
    return Polygon(pts, KShapePoints);
}

// --- Fills ---------------------------------------------------------------------------------------

namespace {

struct Callbacks
{
    SoftDrawContext::SpanCallback span;
    SoftDrawContext::PairCallback pair;
};

} // namespace

// The brush argument and the callbacks of a fill: the texture brush (its pixels pinned by
// Begin) with the texture callbacks, or the mapped brush colour with FillSpanClipped and
// solidPair. True when a texture brush is selected: the caller ends it with EndTexture.
static bool MakeFill(SoftDrawContext& dc, const SoftDrawContext::DrawState& s,
                     const SoftDrawContext::Point* points, SoftDrawContext::PairCallback solidPair,
                     SoftDrawContext::FillBrush& brush, Callbacks& cb)
{
    if (s.BrushStyle == bsTexture) {
        brush.texture = s.pTextureBrush;
        if (brush.texture)
            brush.texture->Begin(points);
        cb = {&SoftDrawContext::FillTextureSpanClipped, &SoftDrawContext::FillTextureBetweenEdges};
        return true;
    }
    cb = {&SoftDrawContext::FillSpanClipped, solidPair};
    brush.colour = s.BrushColor;
    dc.MapColor(brush.colour);
    return false;
}

// The pair callback of a solid fill at drawing quality `quality` where neither the mask nor the
// draft quality applies: antialiased edges for an antialiased fill without pen, else plain.
static SoftDrawContext::PairCallback AntialiasedOrPlainPair(int32 quality,
                                                            const SoftDrawContext::DrawState& s)
{
    return quality == dqAntialiased && s.PenStyle == psNull ? &SoftDrawContext::DrawScanlineEx
                                                            : &SoftDrawContext::FillBetweenEdges;
}

static void EndTexture(const SoftDrawContext::FillBrush& brush)
{
    if (brush.texture && brush.texture->m_pTexture) {
        const Offscreen* t = brush.texture->m_pTexture;
        if (t->IsSysOffscreen() && t->GetInfo().nLockCount != 0)
            t->Unlock();
    }
}

bool SoftDrawContext::Polygon(const Point* points, uint32 count)
{
    CheckValid("zp::SoftDrawContext::Polygon");
    if (!points || count < 2)
        return false;
    System::Assert(points[0] == points[count - 1], "pVecs[0] == pVecs[nVecs - 1]",
                   "zp::SoftDrawContext::Polygon", __FILE__, __LINE__);
    const DrawState& s = Current();
    uint32 pen = s.PenColor;
    MapColor(pen);
    PixelLock lock(*this);
    if (m_pMask)
        m_pMask->Lock();
    PairCallback solidPair = &SoftDrawContext::FillBetweenEdges;
    if (m_nDrawQuality == dqAntialiased && s.PenStyle == psNull)
        solidPair =
            m_pMask ? &SoftDrawContext::DrawScanlineMaskedEx : &SoftDrawContext::DrawScanlineEx;
    else if (m_nDrawQuality == dqDraft)
        solidPair = &SoftDrawContext::Draft_DrawScanlineEx;
    FillBrush brush;
    Callbacks cb;
    const bool texture = MakeFill(*this, s, points, solidPair, brush, cb);
    if (s.BrushStyle != bsNull)
        FillPolygonCore(points, count, cb.span, cb.pair, brush, nullptr, nullptr);
    if (s.PenStyle != psNull)
        Polyline(points, count, s.PenWidth, pen, nullptr);
    if (texture)
        EndTexture(brush);
    if (m_pMask)
        m_pMask->Unlock();
    return true;
}

bool SoftDrawContext::PolyPolygon(const Point* points, const uint32* counts, uint32 n)
{
    CheckValid("zp::SoftDrawContext::PolyPolygon");
    if (!points || !counts)
        return true;
    const DrawState& s = Current();
    PixelLock lock(*this);
    FillBrush brush;
    Callbacks cb;
    const bool texture =
        MakeFill(*this, s, points, AntialiasedOrPlainPair(m_nDrawQuality, s), brush, cb);
    if (s.BrushStyle != bsNull)
        FillPolyPolygonCore(points, counts, n, cb.span, cb.pair, brush);
    if (s.PenStyle != psNull)
        PolyPolyline(points, counts, n);
    if (texture)
        EndTexture(brush);
    return true;
}

bool SoftDrawContext::PrepareFillPolygon(const Point* points, uint32 count, const uint16* depths,
                                         const Point* texCoords)
{
    CheckValid("zp::SoftDrawContext::PrepareFillPolygon");
    if (!points || count < 2)
        return false;
    System::Assert(points[0] == points[count - 1], "pVecs[0] == pVecs[nVecs - 1]",
                   "zp::SoftDrawContext::PrepareFillPolygon", __FILE__, __LINE__);
    const DrawState& s = Current();
    PixelLock lock(*this);
    FillBrush brush;
    Callbacks cb;
    const bool texture =
        MakeFill(*this, s, points, AntialiasedOrPlainPair(m_nDrawQuality, s), brush, cb);
    if (s.BrushStyle != bsNull)
        FillPolygonCore(points, count, cb.span, cb.pair, brush, depths, texCoords);
    if (texture)
        EndTexture(brush);
    return true;
}

void SoftDrawContext::FillJoinDiamond(const Point& c, int32 h, uint32 mapped)
{
    if (h < 3)
        return;
    const Point pts[5] = {Point(c.x - h, c.y), Point(c.x, c.y - h), Point(c.x + h, c.y),
                          Point(c.x, c.y + h), Point(c.x - h, c.y)};
    FillBrush brush;
    brush.colour = mapped;
    const PairCallback pair = m_nDrawQuality == dqAntialiased ? &SoftDrawContext::DrawScanlineEx
                                                              : &SoftDrawContext::FillBetweenEdges;
    FillPolygonCore(pts, 5, &SoftDrawContext::FillSpanClipped, pair, brush, nullptr, nullptr);
}

} // namespace zp
