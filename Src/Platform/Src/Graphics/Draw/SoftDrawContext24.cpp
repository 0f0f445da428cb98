// The 24- and 32-bit software context: creation, colour mapping, pixels, spans, rectangles and
// the texture brush. Lines and antialiased scanlines: SoftDrawContext24Lines.cpp.

#include "Platform/Graphics/SoftDrawContext24.h"

#include "SoftDrawContext24Pixel.h"

#include "Platform/Utils/System.h"

namespace zp {

using namespace softdraw24;

// --- Texture brush -------------------------------------------------------------------------------

bool SoftDrawContext24::PSimpleTextureBrush::GetTexel(const Point& p, uint8* out)
{
    const int32 x = p.x % m_nWidth, y = p.y % m_nHeight;
    const uint8* t =
        m_pPixels + static_cast<int64>(y) * m_nRowBytes + static_cast<int64>(x) * m_nBytesPerPixel;
    out[0] = t[0];
    out[1] = t[1];
    out[2] = t[2];
    return true;
}

// --- Creation ------------------------------------------------------------------------------------

SoftDrawContext24::SoftDrawContext24() : m_engine(this) {}

SoftDrawContext24::~SoftDrawContext24() = default;

SoftDrawContext32::~SoftDrawContext32() = default;

bool SoftDrawContext24::Create(int32 width, int32 height, bool memory)
{
    return CreateImage(width, height, memory, 24);
}

bool SoftDrawContext32::Create(int32 width, int32 height, bool memory)
{
    return CreateImage(width, height, memory, 32);
}

bool SoftDrawContext24::Setup()
{
    if (!m_engine.Init())
        return false;
    SetupBase();
    return ApplySettings();
}

bool SoftDrawContext24::SetTextureBrushEx(Offscreen* texture, bool reuseOnly, uint8 alpha,
                                          uint16 scale, uint8 option)
{
    return SetTiledTextureBrush<PSimpleTextureBrush>(texture, reuseOnly, alpha, scale, option,
                                                     m_nTextureBrushOption,
                                                     "zp::SoftDrawContext24::SetTextureBrushEx");
}

// --- Colours and pixels --------------------------------------------------------------------------

void SoftDrawContext24::MapColor(uint32& colour)
{
    if (GetColorType() == clrTypeBGR)
        colour = (colour & 0xFF00FF00) | ((colour & 0xFF) << 16) | ((colour >> 16) & 0xFF);
}

uint32 SoftDrawContext24::GetPixelValue(int32 x, int32 y)
{
    const uint8* p = PixelAt(x, y);
    if (GetColorType() == clrTypeBGR)
        return p[2] | uint32(p[1]) << 8 | uint32(p[0]) << 16 | 0xFF000000;
    return p[0] | uint32(p[1]) << 8 | uint32(p[2]) << 16 | 0xFF000000;
}

void SoftDrawContext24::PutPixelValue(int32 x, int32 y, uint32 mapped)
{
    uint8* p = PixelAt(x, y);
    p[0] = static_cast<uint8>(mapped);
    p[1] = static_cast<uint8>(mapped >> 8);
    p[2] = static_cast<uint8>(mapped >> 16);
}

void SoftDrawContext24::FillHSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    const int32 step = BytesPerPixel();
    uint8* p = PixelAt(x, y);
    if (IsOpaque(mapped)) {
        for (int32 i = 0; i < length; ++i, p += step)
            Put(p, mapped);
    } else {
        for (int32 i = 0; i < length; ++i, p += step)
            Blend(p, mapped);
    }
}

void SoftDrawContext24::FillHSpanMasked(int32 x, int32 y, int32 length, uint32 mapped)
{
    const int32 step = BytesPerPixel();
    uint8* p = PixelAt(x, y);
    const uint8* m = m_pMask->GetImage() + static_cast<int64>(y) * m_nMaskRowBytes + x;
    for (int32 i = 0; i < length; ++i, p += step) {
        if (m[i] == m_nMaskKey)
            Blend(p, mapped);
    }
}

void SoftDrawContext24::FillVSpan(int32 x, int32 y, int32 length, uint32 mapped)
{
    uint8* p = PixelAt(x, y);
    for (int32 i = 0; i < length; ++i, p += m_nRowBytes)
        Blend(p, mapped);
}

void SoftDrawContext24::FillRectSolid(const Rect& r, uint32 mapped)
{
    const int32 step = BytesPerPixel();
    const bool opaque = IsOpaque(mapped);
    const uint8 fourth = static_cast<uint8>(mapped >> 24);
    for (int32 y = r.minY; y < r.maxY; ++y) {
        uint8* p = PixelAt(r.minX, y);
        if (!opaque) {
            for (int32 x = r.minX; x < r.maxX; ++x, p += step)
                Blend(p, mapped);
        } else if (step == 4) {
            for (int32 x = r.minX; x < r.maxX; ++x, p += 4) {
                Put(p, mapped);
                p[3] = fourth;
            }
        } else {
            for (int32 x = r.minX; x < r.maxX; ++x, p += 3)
                Put(p, mapped);
        }
    }
}

void SoftDrawContext24::FillTextureSpan(int32 x, int32 y, int32 length, PTextureBrush* brush)
{
    const int32 step = BytesPerPixel();
    const uint32 a = brush->m_Alpha;
    uint8* p = PixelAt(x, y);
    uint8 t[3];
    for (int32 i = 0; i < length; ++i, p += step) {
        brush->GetTexel(Point(x + i, y), t);
        const uint32 texel = t[0] | uint32(t[1]) << 8 | uint32(t[2]) << 16 | a << 24;
        Blend(p, texel);
    }
}

} // namespace zp
