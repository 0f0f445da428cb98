#pragma once

// SoftDrawContext16: the software draw context for 16-bit 5-6-5 pixels (the label collector's
// occupancy map, terrain work). Pixel: little-endian 16 bits; for clrTypeBGR red in bits 11-15,
// green 5-10, blue 0-4 (clrTypeRGB: blue in 11-15, red in 0-4). A mapped colour is the opacity
// byte << 24 | the 5-6-5 value. Channels expand to 8 bits with zero low bits (R5 << 3, G6 << 2)
// for every blend:
//   opacity a of 1 to 254 over a pixel: out8 = (c8 x a + p8 x (255 - a)) >> 8;
//   coverage w of 0 to 1024: out8 = (c8 x w + p8 x (1024 - w)) >> 10, w first scaled by a / 256
//   for a translucent colour;
// the result keeps the channel's top bits. All three drawing qualities are drawn.
//
// Dash state (dashed lines, carried by the caller across a polyline's segments): 0 starts a
// dash; s > 0 continues a dash with s steps to count; s < 0 continues a gap with -s steps. The
// stored count is one more than what remains: the next segment's first step is the shared
// vertex.
// Threads: as SoftDrawContext (one thread at a time).

#include "Platform/Graphics/SoftDrawContext.h"
#include "Platform/Graphics/ThickLineEngine16.h"

namespace zp {

class SoftDrawContext16 : public SoftDrawContext
{
public:
    // Texture brush over a 16-bit texture of the context's colour type; the texture tiles from
    // the origin. option (1-bit alpha): texels are 5-5-5-1 and those with bit 0 clear are
    // skipped. scale: channel intensity, 256 unity. alpha: 0 or 255 opaque, otherwise blended.
    class PSimpleTextureBrush : public PTiledTextureBrush
    {
    public:
        // out[0], out[1]: the 16-bit texel, little-endian.
        bool GetTexel(const Point& p, uint8* out) override;
        // The low half of a 32-bit texel at p (a texture of 32 bits read as pairs of 16 bits).
        bool GetColorOfWide(const Point& p, uint16& out);
    };

    SoftDrawContext16();
    ~SoftDrawContext16() override;

    // memory: a memory image (clrTypeBGR, rows aligned to 4 bytes) instead of a system image.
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
    // Not clipped as a segment: each pixel is tested against the clip rectangle.
    void ThinLine(const Point& from, const Point& to, uint32 mapped) override;
    void ThinLineFast(const Point& from, const Point& to, uint32 mapped) override;
    // ThinLine with dashes (steps counted in increasing major order).
    void DashedThinLineDepth(const Point& from, const Point& to, uint32 mapped, uint16 depth1,
                             uint16 depth2, int32 on, int32 off, int32& dashState) override;
    // ThinLineFast with dashes (steps counted from the first clipped end).
    void DashedThinLine(const Point& from, const Point& to, uint32 mapped, int32 on, int32 off,
                        int32& dashState) override;
    void ThinLineDepthEx(const Point& from, const Point& to, uint32 mapped, uint16 depth1,
                         uint16 depth2) override;
    void ThinLineEx(const Point& from, const Point& to, uint32 mapped) override;
    void DashedThinLineDepthEx(const Point& from, const Point& to, uint32 mapped, uint16 depth1,
                               uint16 depth2, int32 on, int32 off, int32& dashState) override;
    void DashedThinLineEx(const Point& from, const Point& to, uint32 mapped, int32 on, int32 off,
                          int32& dashState) override;
    void Draft_ThinLineEx(const Point& from, const Point& to, uint32 mapped) override;
    void ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped, const Rect& bounds,
                   int32& marker) override;
    void ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped, const Rect& bounds,
                     int32& marker) override;
    void Draft_ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped) override;
    // Columns of count pixels downwards from (x, y). The Values forms test each row against
    // [clip top, clip bottom]; their weights do not change the pixels.
    virtual void DashedColumnValues(int32 x, int32 y, int32 count, uint32 mapped,
                                    uint16 startWeight, uint16 endWeight, int32 on, int32 off,
                                    int32& dashState);
    virtual void DashedColumn(int32 x, int32 y, int32 count, uint32 mapped, int32 on, int32 off,
                              int32& dashState);
    virtual void ColumnValues(int32 x, int32 y, int32 count, uint32 mapped, uint16 startWeight,
                              uint16 endWeight);

    // Raw 16-bit values (no colour mapping, no blend) over the rectangle (null: the whole
    // image; corners put in order, right and bottom exclusive, cut to the image).
    // The first non-zero value row by row; false when there is none or the rectangle is empty.
    bool FindNonZeroPixel(const Rect* r, uint16& value);
    // Sets every pixel; false when the rectangle is empty.
    bool FillPixels(const Rect* r, uint16 value);

private:
    uint16* PixelAt(int32 x, int32 y) const
    {
        return reinterpret_cast<uint16*>(GetImage() + static_cast<int64>(y) * m_nRowBytes) + x;
    }
    bool InClip(int64 x, int64 y) const
    {
        return m_ClipRect.minX <= x && x <= m_ClipRect.maxX && m_ClipRect.minY <= y &&
               y <= m_ClipRect.maxY;
    }
    bool RawRect(const Rect* r, Rect& out) const;
    void Bresenham(Point p, Point q, bool yMajorAt45, bool ordered, uint32 mapped, int32 on,
                   int32 off, int32* dashState, bool testPixels);
    void AntialiasedLine(const Point& from, const Point& to, uint32 mapped, int32 on, int32 off,
                         int32* dashState, int32 verticalKind);
    void DraftWalk(const Point& from, const Point& to, int32 h, uint32 mapped, bool thick);
    void Scanline(const ActiveEdge& left, const ActiveEdge& right, int32 y, const Rect& bounds,
                  uint32 mapped, bool masked, int64 shift);

    _PThickLineEngine16 m_engine;
};

} // namespace zp
