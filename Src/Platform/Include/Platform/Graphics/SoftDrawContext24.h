#pragma once

// SoftDrawContext24 and SoftDrawContext32: the software draw context for true-colour pixels of
// three or four bytes. Only the first three bytes of a pixel are colour bytes (in the order of
// the context's colour type: MapColor exchanges red and blue for BGR); the fourth byte of a
// 32-bit pixel is written only by an opaque FillRectSolid, which stores the colour's opacity
// byte there.
//
// Opacity byte a of a colour: 0 and 255 replace the pixel, otherwise each byte becomes
// (old x (255 - a) + new x a) >> 8. Antialiased primitives write with a coverage weight w of 0
// to 1024: new = (c x w + old x (1024 - w)) >> 10, with w first scaled by a / 256 when the colour
// is not opaque.
//
// Dashed pens and the draft quality are not drawn at these depths: the dashed lines do nothing
// and the draft primitives report "false" and draw nothing.
// Threads: as SoftDrawContext (one thread at a time).

#include "Platform/Graphics/SoftDrawContext.h"
#include "Platform/Graphics/ThickLineEngine.h"

namespace zp {

class SoftDrawContext24 : public SoftDrawContext
{
public:
    // Texture brush over a 24- or 32-bit texture; the texture repeats from the image origin.
    // The scale is stored; this depth does not scale textures.
    class PSimpleTextureBrush : public PTiledTextureBrush
    {
    public:
        bool GetTexel(const Point& p, uint8* out) override;
    };

    SoftDrawContext24();
    ~SoftDrawContext24() override;

    // memory: a memory image (BGR, rows aligned to 4 bytes) instead of a system image.
    bool Create(int32 width, int32 height, bool memory) override;
    bool Setup() override;
    bool SetTextureBrushEx(Offscreen* texture, bool reuseOnly, uint8 alpha, uint16 scale,
                           uint8 option) override;
    void MapColor(uint32& colour) override;
    uint32 GetPixelValue(int32 x, int32 y) override;
    void PutPixelValue(int32 x, int32 y, uint32 mapped) override;
    void FillHSpan(int32 x, int32 y, int32 length, uint32 mapped) override;
    void FillHSpanMasked(int32 x, int32 y, int32 length, uint32 mapped) override;
    void FillTextureSpan(int32 x, int32 y, int32 length, PTextureBrush* brush) override;
    void FillVSpan(int32 x, int32 y, int32 length, uint32 mapped) override;
    void FillRectSolid(const Rect& r, uint32 mapped) override;
    void DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                        const Rect& bounds, const FillBrush& brush) override;
    void Draft_DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                              const Rect& bounds, const FillBrush& brush) override;
    void DrawScanlineMaskedEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                              const Rect& bounds, const FillBrush& brush) override;
    _PThickLineEngine* GetThickLineDraw() override { return &m_engine; }
    void ThinLine(const Point&, const Point&, uint32) override {}
    void ThinLineFast(const Point& from, const Point& to, uint32 mapped) override;
    void DashedThinLineDepth(const Point&, const Point&, uint32, uint16, uint16, int32, int32,
                             int32&) override
    {
    }
    void DashedThinLine(const Point&, const Point&, uint32, int32, int32, int32&) override {}
    void ThinLineEx(const Point& from, const Point& to, uint32 mapped) override;
    void Draft_ThinLineEx(const Point& from, const Point& to, uint32 mapped) override;
    void ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped, const Rect& bounds,
                   int32& marker) override;
    void ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped, const Rect& bounds,
                     int32& marker) override;
    void Draft_ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped) override;

protected:
    int32 BytesPerPixel() const { return GetColorDepth() / 8; }
    uint8* PixelAt(int32 x, int32 y) const
    {
        return GetImage() + static_cast<int64>(y) * m_nRowBytes +
               static_cast<int64>(x) * BytesPerPixel();
    }
    // The antialiased scanline; masked: every pixel also needs the mask key.
    void Scanline(const ActiveEdge& left, const ActiveEdge& right, int32 y, const Rect& bounds,
                  uint32 mapped, bool masked);

    _PThickLineEngine24 m_engine;
};

class SoftDrawContext32 : public SoftDrawContext24
{
public:
    SoftDrawContext32() = default;
    ~SoftDrawContext32() override;
    bool Create(int32 width, int32 height, bool memory) override;
};

} // namespace zp
