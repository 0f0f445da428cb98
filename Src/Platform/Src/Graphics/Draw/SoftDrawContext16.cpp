// The 16-bit software context: creation, colour mapping, pixels, spans, rectangles, the texture
// brush, the aliased and dashed lines and the raw-value helpers. Antialiased and draft
// primitives: SoftDrawContext16Ex.cpp.

#include "Platform/Graphics/SoftDrawContext16.h"

#include "SoftDrawContext16Pixel.h"

#include "Platform/Math/Geometry2D.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace zp {

using namespace softdraw16;

// --- Texture brush -------------------------------------------------------------------------------

bool SoftDrawContext16::PSimpleTextureBrush::GetTexel(const Point& p, uint8* out)
{
    const uint8* t = m_pPixels + static_cast<int64>(p.y % m_nHeight) * m_nRowBytes +
                     static_cast<int64>(p.x % m_nWidth) * m_nBytesPerPixel;
    out[0] = t[0];
    out[1] = t[1];
    return true;
}

bool SoftDrawContext16::PSimpleTextureBrush::GetColorOfWide(const Point& p, uint16& out)
{
    const uint8* t = m_pPixels + static_cast<int64>(p.y % m_nHeight) * m_nRowBytes +
                     static_cast<int64>(p.x % m_nWidth) * 4;
    out = static_cast<uint16>(t[0] | t[1] << 8);
    return true;
}

// --- Creation ------------------------------------------------------------------------------------

SoftDrawContext16::SoftDrawContext16() : m_engine(this) {}

SoftDrawContext16::~SoftDrawContext16() = default;

bool SoftDrawContext16::Create(int32 width, int32 height, bool memory)
{
    return CreateImage(width, height, memory, 16);
}

bool SoftDrawContext16::Setup()
{
    m_engine.Init();
    SetupBase();
    return ApplySettings();
}

bool SoftDrawContext16::SetTextureBrushEx(Offscreen* texture, bool reuseOnly, uint8 alpha,
                                          uint16 scale, uint8 option)
{
    return SetTiledTextureBrush<PSimpleTextureBrush>(texture, reuseOnly, alpha, scale, option,
                                                     m_nTextureBrushOption,
                                                     "zp::SoftDrawContext16::SetTextureBrushEx");
}

// --- Colours and pixels --------------------------------------------------------------------------

void SoftDrawContext16::MapColor(uint32& colour)
{
    const uint32 r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    const uint32 top = GetColorType() == clrTypeBGR ? r : b;
    const uint32 low = GetColorType() == clrTypeBGR ? b : r;
    colour = (colour & 0xFF000000) | (top >> 3) << 11 | (g >> 2) << 5 | (low >> 3);
}

uint32 SoftDrawContext16::GetPixelValue(int32 x, int32 y)
{
    const uint32 v = *PixelAt(x, y);
    const uint32 top = (v >> 11) << 3, mid = ((v >> 5) & 63) << 2, low = (v & 31) << 3;
    const uint32 r = GetColorType() == clrTypeBGR ? top : low;
    const uint32 b = GetColorType() == clrTypeBGR ? low : top;
    return 0xFF000000 | b << 16 | mid << 8 | r;
}

void SoftDrawContext16::PutPixelValue(int32 x, int32 y, uint32 mapped)
{
    *PixelAt(x, y) = static_cast<uint16>(mapped);
}

void SoftDrawContext16::FillHSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint16* p = PixelAt(x, y);
    if (!IsOpaque(mapped)) {
        for (int32 i = 0; i < length; ++i)
            Blend(p + i, mapped);
        return;
    }
    // Two pixels per 32-bit store once the address is 4-byte aligned.
    const uint16 v = static_cast<uint16>(mapped);
    int32 i = 0;
    if (length > 0 && (reinterpret_cast<uintptr_t>(p) & 3) != 0)
        p[i++] = v;
    const uint32 pair = uint32(v) | uint32(v) << 16;
    for (; i + 1 < length; i += 2)
        std::memcpy(p + i, &pair, 4);
    if (i < length)
        p[i] = v;
}

void SoftDrawContext16::FillHSpanMasked(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint16* p = PixelAt(x, y);
    const uint8* m = m_pMask->GetImage() + static_cast<int64>(y) * m_nMaskRowBytes + x;
    for (int32 i = 0; i < length; ++i) {
        if (m[i] == m_nMaskKey)
            Blend(p + i, mapped);
    }
}

void SoftDrawContext16::FillVSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint8* p = reinterpret_cast<uint8*>(PixelAt(x, y));
    for (int32 i = 0; i < length; ++i, p += m_nRowBytes)
        Blend(reinterpret_cast<uint16*>(p), mapped);
}

void SoftDrawContext16::FillRectSolid(const Rect& r, uint32 mapped)
{
    for (int32 y = r.minY; y < r.maxY; ++y)
        FillHSpan(r.minX, y, r.maxX - r.minX, mapped);
}

void SoftDrawContext16::FillTextureSpan(int32 x, int32 y, int32 length, PTextureBrush* brush)
{
    uint16* p = PixelAt(x, y);
    const uint32 alpha = brush->m_Alpha, scale = brush->m_Scale;
    uint8 t[2];
    for (int32 i = 0; i < length; ++i) {
        brush->GetTexel(Point(x + i, y), t);
        uint32 v = t[0] | uint32(t[1]) << 8;
        if (brush->m_Option) { // 5-5-5-1: bit 0 is the opacity bit
            if (!(v & 1))
                continue;
            v = (v & 0xFFC0) | ((v >> 1) & 31);
        }
        if (scale != 256) {
            uint32 c[3] = {(v >> 11) << 3, ((v >> 5) & 63) << 2, (v & 31) << 3};
            for (uint32& k : c)
                k = (k * scale) >> 8 > 255 ? 255 : (k * scale) >> 8;
            v = (c[0] >> 3) << 11 | (c[1] >> 2) << 5 | (c[2] >> 3);
        }
        Blend(p + i, alpha << 24 | v);
    }
}

// --- Raw values ----------------------------------------------------------------------------------

bool SoftDrawContext16::RawRect(const Rect* r, Rect& out) const
{
    const Rect full(0, 0, GetWidth(), GetHeight(), false);
    out = full;
    if (r) {
        out = Rect(r->minX, r->minY, r->maxX, r->maxY, true);
        if (!out.Intersect(full))
            return false;
    }
    return out.minX < out.maxX && out.minY < out.maxY;
}

bool SoftDrawContext16::FindNonZeroPixel(const Rect* r, uint16& value)
{
    Rect area;
    if (!RawRect(r, area))
        return false;
    Lock();
    bool found = false;
    for (int32 y = area.minY; y < area.maxY && !found; ++y) {
        const uint16* p = PixelAt(0, y);
        for (int32 x = area.minX; x < area.maxX; ++x) {
            if (p[x] != 0) {
                value = p[x];
                found = true;
                break;
            }
        }
    }
    Unlock();
    return found;
}

bool SoftDrawContext16::FillPixels(const Rect* r, uint16 value)
{
    Rect area;
    if (!RawRect(r, area))
        return false;
    Lock();
    for (int32 y = area.minY; y < area.maxY; ++y) {
        uint16* p = PixelAt(0, y);
        for (int32 x = area.minX; x < area.maxX; ++x)
            p[x] = value;
    }
    Unlock();
    return true;
}

// --- Aliased lines -------------------------------------------------------------------------------

// Bresenham with both ends. yMajorAt45: a 45-degree line is y-major (the clipped lines) rather
// than x-major. ordered: walk in increasing major order rather than from p. testPixels: each
// pixel only inside the clip rectangle (the unclipped lines).
void SoftDrawContext16::Bresenham(Point p, Point q, bool yMajorAt45, bool ordered, uint32 mapped,
                                  int32 on, int32 off, int32* dashState, bool testPixels)
{
    const int64 dx = std::llabs(int64(q.x) - p.x), dy = std::llabs(int64(q.y) - p.y);
    const bool xMajor = yMajorAt45 ? dy < dx : !(dx < dy);
    if (ordered && (xMajor ? q.x < p.x : q.y < p.y))
        std::swap(p, q);
    const int64 n = xMajor ? dx : dy, mn = xMajor ? dy : dx;
    const int64 sx = q.x < p.x ? -1 : 1, sy = q.y < p.y ? -1 : 1;
    Dasher dash(on, off, dashState ? *dashState : 0);
    int64 x = p.x, y = p.y, e = 2 * mn - n;
    for (int64 i = 0; i <= n; ++i) {
        const bool draw = dashState ? dash.Step() : true;
        if (draw && (!testPixels || InClip(x, y)))
            Blend(PixelAt(static_cast<int32>(x), static_cast<int32>(y)), mapped);
        if (e >= 0) {
            if (xMajor)
                y += sy;
            else
                x += sx;
            e -= 2 * n;
        }
        e += 2 * mn;
        if (xMajor)
            x += sx;
        else
            y += sy;
    }
    if (dashState)
        dash.Store(*dashState);
}

void SoftDrawContext16::ThinLine(const Point& from, const Point& to, uint32 mapped)
{
    Bresenham(from, to, false, true, mapped, 0, 0, nullptr, true);
}

void SoftDrawContext16::ThinLineFast(const Point& from, const Point& to, uint32 mapped)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(m_ClipRect, p, q) == 2 || p == q)
        return;
    Bresenham(p, q, true, false, mapped, 0, 0, nullptr, false);
}

void SoftDrawContext16::DashedThinLineDepth(const Point& from, const Point& to, uint32 mapped,
                                            uint16, uint16, int32 on, int32 off, int32& dashState)
{
    Bresenham(from, to, false, true, mapped, on, off, &dashState, true);
}

void SoftDrawContext16::DashedThinLine(const Point& from, const Point& to, uint32 mapped, int32 on,
                                       int32 off, int32& dashState)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(m_ClipRect, p, q) == 2 || p == q)
        return;
    Bresenham(p, q, true, false, mapped, on, off, &dashState, false);
}

void SoftDrawContext16::ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                                  const Rect& bounds, int32& marker)
{
    PlainThickLine(from, to, h, mapped, bounds, marker);
}

// --- Columns -------------------------------------------------------------------------------------

void SoftDrawContext16::DashedColumnValues(int32 x, int32 y, int32 count, uint32 mapped, uint16,
                                           uint16, int32 on, int32 off, int32& dashState)
{
    Dasher dash(on, off, dashState);
    for (int32 i = 0; i < count; ++i) {
        if (dash.Step() && InClip(x, int64(y) + i))
            Blend(PixelAt(x, y + i), mapped);
    }
    dash.Store(dashState);
}

void SoftDrawContext16::DashedColumn(int32 x, int32 y, int32 count, uint32 mapped, int32 on,
                                     int32 off, int32& dashState)
{
    Dasher dash(on, off, dashState);
    for (int32 i = 0; i < count; ++i) {
        if (dash.Step())
            Blend(PixelAt(x, y + i), mapped);
    }
    dash.Store(dashState);
}

void SoftDrawContext16::ColumnValues(int32 x, int32 y, int32 count, uint32 mapped, uint16, uint16)
{
    for (int32 i = 0; i < count; ++i) {
        if (InClip(x, int64(y) + i))
            Blend(PixelAt(x, y + i), mapped);
    }
}

} // namespace zp
