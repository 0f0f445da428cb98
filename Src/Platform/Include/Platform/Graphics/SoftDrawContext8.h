#pragma once

// SoftDrawContext8: the software draw context for 8-bit palette images (masks of the map view).
// A pixel is one byte, a palette index; MapColor turns a colour into the index of the equal
// palette entry, else of the nearest one, and the opacity byte plays no part. The context never
// antialiases: its drawing quality stays plain whatever is asked, and the antialiased and draft
// primitives (and the wide-line engine) report "false" and draw nothing. Dashed pens draw
// nothing.
// Threads: as SoftDrawContext (one thread at a time).

#include "Platform/Graphics/SoftDrawContext.h"

namespace zp {

class SoftDrawContext8 : public SoftDrawContext
{
public:
    // Texture brush over an 8-bit texture: stores the texel's index byte; tiles from the origin.
    class PSimpleTextureBrush : public PTiledTextureBrush
    {
    public:
        // The alpha, scale and option values are recorded as 0, 256 and 0.
        bool Init(Offscreen* texture, uint8 alpha, uint16 scale, uint8 option,
                  uint8 option2) override;
        // out[0]: the texel's index.
        bool GetTexel(const Point& p, uint8* out) override;
    };

    SoftDrawContext8();
    ~SoftDrawContext8() override;

    // Ignores the quality: the context draws plain only.
    bool SetDrawQuality(int32 quality) override;
    // memory: a memory image (rows aligned to 4 bytes) instead of a system image.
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
    void DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                        const FillBrush&) override;
    void Draft_DrawScanlineEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                              const FillBrush&) override;
    void DrawScanlineMaskedEx(const ActiveEdge&, const ActiveEdge&, int32, const Rect&,
                              const FillBrush&) override;
    _PThickLineEngine* GetThickLineDraw() override;
    void ThinLine(const Point&, const Point&, uint32) override;
    void ThinLineFast(const Point& from, const Point& to, uint32 mapped) override;
    void DashedThinLineDepth(const Point&, const Point&, uint32, uint16, uint16, int32, int32,
                             int32&) override
    {
    }
    void DashedThinLine(const Point&, const Point&, uint32, int32, int32, int32&) override {}
    void ThinLineEx(const Point&, const Point&, uint32) override;
    void Draft_ThinLineEx(const Point&, const Point&, uint32) override;
    void ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped, const Rect& bounds,
                   int32& marker) override;
    void ThickLineEx(const Point&, const Point&, int32, uint32, const Rect&, int32&) override;
    void Draft_ThickLineEx(const Point&, const Point&, int32, uint32) override;

private:
    uint8* PixelAt(int32 x, int32 y) const
    {
        return GetImage() + static_cast<int64>(y) * m_nRowBytes + x;
    }
};

} // namespace zp
