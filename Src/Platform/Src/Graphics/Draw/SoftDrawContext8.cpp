// The 8-bit software context: palette indices, spans, rectangles, the plain lines and the
// texture brush; the antialiased and draft primitives are reported and draw nothing.

#include "Platform/Graphics/SoftDrawContext8.h"

#include "Platform/Math/Geometry2D.h"
#include "Platform/Utils/System.h"

#include <cstdlib>
#include <cstring>

namespace zp {

namespace {

void Unsupported(const char* function)
{
    System::Assert(false, "false", function, __FILE__, __LINE__);
}

} // namespace

// --- Texture brush -------------------------------------------------------------------------------

bool SoftDrawContext8::PSimpleTextureBrush::Init(Offscreen* texture, uint8, uint16, uint8, uint8)
{
    return PTiledTextureBrush::Init(texture, 0, 256, 0, 0);
}

bool SoftDrawContext8::PSimpleTextureBrush::GetTexel(const Point& p, uint8* out)
{
    out[0] = m_pPixels[static_cast<int64>(p.y % m_nHeight) * m_nRowBytes +
                       static_cast<int64>(p.x % m_nWidth) * m_nBytesPerPixel];
    return true;
}

// --- Creation ------------------------------------------------------------------------------------

SoftDrawContext8::SoftDrawContext8()
{
    m_nDrawQuality = dqPlain;
    m_bUseThickLineEngine = 0; // no wide-line engine at this depth
}

SoftDrawContext8::~SoftDrawContext8() = default;

bool SoftDrawContext8::SetDrawQuality(int32)
{
    m_nDrawQuality = dqPlain;
    return true;
}

bool SoftDrawContext8::Create(int32 width, int32 height, bool memory)
{
    return CreateImage(width, height, memory, 8);
}

bool SoftDrawContext8::Setup()
{
    SetupBase();
    return ApplySettings();
}

bool SoftDrawContext8::SetTextureBrushEx(Offscreen* texture, bool reuseOnly, uint8 alpha,
                                         uint16 scale, uint8 option)
{
    return SetTiledTextureBrush<PSimpleTextureBrush>(texture, reuseOnly, alpha, scale, option, 0,
                                                     "zp::SoftDrawContext8::SetTextureBrushEx");
}

// --- Colours and pixels --------------------------------------------------------------------------

void SoftDrawContext8::MapColor(uint32& colour)
{
    const int32 n = GetInfo().nColorTableSize;
    const uint32 key = colour & 0x00FFFFFF;
    // Exact entries first: 0, the last, then the ones between.
    if (n > 0 && (GetColorTableEntry(0) & 0x00FFFFFF) == key) {
        colour = 0;
        return;
    }
    if (n > 1 && (GetColorTableEntry(n - 1) & 0x00FFFFFF) == key) {
        colour = static_cast<uint32>(n - 1);
        return;
    }
    for (int32 i = 1; i + 1 < n; ++i) {
        if ((GetColorTableEntry(i) & 0x00FFFFFF) == key) {
            colour = static_cast<uint32>(i);
            return;
        }
    }
    colour = GetColorIdx(static_cast<uint8>(colour), static_cast<uint8>(colour >> 8),
                         static_cast<uint8>(colour >> 16));
}

uint32 SoftDrawContext8::GetPixelValue(int32 x, int32 y)
{
    return GetColorTableEntry(*PixelAt(x, y)) | 0xFF000000;
}

void SoftDrawContext8::PutPixelValue(int32 x, int32 y, uint32 mapped)
{
    *PixelAt(x, y) = static_cast<uint8>(mapped);
}

void SoftDrawContext8::FillHSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    if (length > 0)
        std::memset(PixelAt(x, y), static_cast<uint8>(mapped), static_cast<size_t>(length));
}

void SoftDrawContext8::FillHSpanMasked(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint8* p = PixelAt(x, y);
    const uint8* m = m_pMask->GetImage() + static_cast<int64>(y) * m_nMaskRowBytes + x;
    for (int32 i = 0; i < length; ++i) {
        if (m[i] == m_nMaskKey)
            p[i] = static_cast<uint8>(mapped);
    }
}

void SoftDrawContext8::FillTextureSpan(int32 x, int32 y, int32 length, PTextureBrush* brush)
{
    uint8* p = PixelAt(x, y);
    uint8 t[3] = {0, 0, 0};
    for (int32 i = 0; i < length; ++i) {
        brush->GetTexel(Point(x + i, y), t);
        p[i] = t[0];
    }
}

void SoftDrawContext8::FillVSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint8* p = PixelAt(x, y);
    for (int32 i = 0; i < length; ++i, p += m_nRowBytes)
        *p = static_cast<uint8>(mapped);
}

void SoftDrawContext8::FillRectSolid(const Rect& r, uint32 mapped)
{
    const int32 w = r.maxX - r.minX;
    if (w <= 0 || r.maxY <= r.minY)
        return;
    if (w == m_nRowBytes) {
        std::memset(PixelAt(r.minX, r.minY), static_cast<uint8>(mapped),
                    static_cast<size_t>(w) * static_cast<size_t>(r.maxY - r.minY));
        return;
    }
    for (int32 y = r.minY; y < r.maxY; ++y)
        std::memset(PixelAt(r.minX, y), static_cast<uint8>(mapped), static_cast<size_t>(w));
}

// --- Lines ---------------------------------------------------------------------------------------

void SoftDrawContext8::ThinLineFast(const Point& from, const Point& to, uint32 mapped)
{
    Point p = from, q = to;
    if (Geometry2D<int32>::ClipSegment(m_ClipRect, p, q) == 2 || p == q)
        return;
    const int32 dx = std::abs(q.x - p.x), dy = std::abs(q.y - p.y);
    const bool xMajor = dy < dx;
    const int32 n = xMajor ? dx : dy, minor = xMajor ? dy : dx;
    const int64 sx = q.x < p.x ? -1 : 1, sy = q.y < p.y ? -int64(m_nRowBytes) : m_nRowBytes;
    const int64 majorStep = xMajor ? sx : sy, minorStep = xMajor ? sy : sx;
    uint8* px = PixelAt(p.x, p.y);
    int32 e = 2 * minor - n;
    for (int32 i = 0; i <= n; ++i) {
        *px = static_cast<uint8>(mapped);
        if (e >= 0) {
            px += minorStep;
            e -= 2 * n;
        }
        e += 2 * minor;
        px += majorStep;
    }
}

void SoftDrawContext8::ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                                 const Rect& bounds, int32& marker)
{
    PlainThickLine(from, to, h, mapped, bounds, marker);
}

// --- Not drawn at this depth ---------------------------------------------------------------------

void SoftDrawContext8::DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                                      const FillBrush&)
{
    Unsupported("zp::SoftDrawContext8::DrawScanlineEx");
}

void SoftDrawContext8::Draft_DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32,
                                            const Rect&, const FillBrush&)
{
    Unsupported("zp::SoftDrawContext8::Draft_DrawScanlineEx");
}

void SoftDrawContext8::DrawScanlineMaskedEx(const ActiveEdge&, const ActiveEdge&, int32,
                                            const Rect&, const FillBrush&)
{
    Unsupported("zp::SoftDrawContext8::DrawScanlineMaskedEx");
}

_PThickLineEngine* SoftDrawContext8::GetThickLineDraw()
{
    Unsupported("zp::SoftDrawContext8::GetThickLineDraw");
    return nullptr;
}

void SoftDrawContext8::ThinLine(const Point&, const Point&, uint32)
{
    Unsupported("zp::SoftDrawContext8::ThinLine");
}

void SoftDrawContext8::ThinLineEx(const Point&, const Point&, uint32)
{
    Unsupported("zp::SoftDrawContext8::ThinLineEx");
}

void SoftDrawContext8::Draft_ThinLineEx(const Point&, const Point&, uint32)
{
    Unsupported("zp::SoftDrawContext8::Draft_ThinLineEx");
}

void SoftDrawContext8::ThickLineEx(const Point&, const Point&, int32, uint32, const Rect&, int32&)
{
    Unsupported("zp::SoftDrawContext8::ThickLineEx");
}

void SoftDrawContext8::Draft_ThickLineEx(const Point&, const Point&, int32, uint32)
{
    Unsupported("zp::SoftDrawContext8::Draft_ThickLineEx");
}

} // namespace zp
