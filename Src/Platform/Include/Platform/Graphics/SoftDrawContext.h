#pragma once

// SoftDrawContext: the drawing interface in software over pixels of its own (the context is its
// own Offscreen). This base keeps what every colour depth shares: the drawing-state stack, single
// pixels, rectangle fills, clipping, blits, the mask, resizing, the texture brush base, the
// polygon scan converter and the dispatch of lines, outlines, ellipses and polygons to the pixel
// primitives (SoftDrawContextDispatch.cpp). The pixel primitives are implemented per depth.
//
// Clip rectangle: inclusive on all sides (lines, polygons, spans). Fill clip rectangle: right and
// bottom exclusive (FillRect, FillSolidRect, RectVisible, PtVisible).
// Empty state stack: state and drawing calls that read the state are ignored (reported once per
// context); getters answer the default state.
// Threads: a context is used by one thread at a time; nothing is locked. Lock/Unlock of the
// Offscreen part bracket pixel work (a counter for system offscreens, not a thread lock).

#include "Platform/Graphics/DrawContext.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/STL/stl_vector.h"

namespace zp {

class _PThickLineEngine;

class SoftDrawContext : public DrawContext, public Offscreen
{
public:
    using Offscreen::operator new;
    using Offscreen::operator delete;
    using DrawContext::Point;
    using DrawContext::Rect;

    // The texture of a texture brush; the depth's brush reads its texels.
    class PTextureBrush : public zpAlloc
    {
    public:
        PTextureBrush() = default;
        virtual ~PTextureBrush() = default;
        virtual bool Init(Offscreen* texture, uint8 alpha, uint16 scale, uint8 option,
                          uint8 option2) = 0;
        virtual bool Begin(const Point* points) = 0;
        virtual bool GetTexel(const Point& p, uint8* out) = 0;
        virtual uint64 Reserved() { return 0; }

        Offscreen* m_pTexture = nullptr; // not owned
        int32 m_nRowBytes = 0;
        int32 m_nBytesPerPixel = 0;
        int32 m_nWidth = 0;
        int32 m_nHeight = 0;
        uint8 m_Alpha = 0;
        uint16 m_Scale = 0;
        uint8 m_Option = 0;
        uint8 m_Option2 = 0;
    };

    // A texture brush that tiles its texture from the origin: Init records the texture and the
    // values, Begin locks a system texture and caches its pixels. The depth reads the texels.
    class PTiledTextureBrush : public PTextureBrush
    {
    public:
        bool Init(Offscreen* texture, uint8 alpha, uint16 scale, uint8 option,
                  uint8 option2) override;
        bool Begin(const Point* points) override;

        const uint8* m_pPixels = nullptr; // cached by Begin
    };

    // One drawing state; it owns its texture brush.
    struct DrawState
    {
        uint32 BrushStyle = bsSolid;
        uint32 BrushColor = 0xFFFFFFFF;
        PTextureBrush* pTextureBrush = nullptr;
        uint32 PenStyle = psSolid;
        uint32 PenColor = 0;
        uint32 PenWidth = 1;
        uint32 AuxValue = 0;
        int32 PolyFillMode = 1;
    };

    // Scan conversion: an edge joins point nIdx and point nIdx + 1.
    struct EdgeEntry
    {
        int32 minY;
        int32 nIdx;
    };
    struct ActiveEdge
    {
        // The exact x is x + error / dy. The differences are 64-bit so that points anywhere in
        // the 32-bit plane step without overflow.
        int32 x = 0;         // integer part of the exact x at the current scanline
        int64 dx = 0;        // lower x minus x at insertion
        int64 dy = 0;        // rows from insertion to maxY
        int64 error = 0;     // remainder: (0, dy] moving right, [0, dy) moving left
        int64 xFixed = 0;    // 22.10, kept within [x, x + 1) pixel
        int64 slope = 0;     // 22.10 per row
        int32 maxY = 0;      // the edge is active while y < maxY
        int32 direction = 0; // 1 when it runs towards larger y
        int32 nIdx = 0;
        uint32 currentZ = 0;
        uint32 c1 = 0;
        int32 c2 = 0;
        uint32 c1Numerator = 0;
        int64 D = 0, DStep = 0;
        int64 uNumerator = 0, vNumerator = 0, uStep = 0, vStep = 0;
    };
    // What a fill paints with: a mapped colour or a texture brush (null: nothing).
    struct FillBrush
    {
        uint32 colour = 0;
        PTextureBrush* texture = nullptr;
    };
    using SpanCallback = void (SoftDrawContext::*)(int32 x1, int32 x2, int32 y, const Rect& bounds,
                                                   const FillBrush& brush);
    using PairCallback = void (SoftDrawContext::*)(const ActiveEdge& left, const ActiveEdge& right,
                                                   int32 y, const Rect& bounds,
                                                   const FillBrush& brush);

    SoftDrawContext();
    ~SoftDrawContext() override;

    // --- DrawContext ---
    DeviceContext* GetDeviceContext() override { return nullptr; }
    void ReleaseDeviceContext(DeviceContext*) override {}
    bool SaveState() override;
    bool RestoreState(int32 count) override;
    bool SetBrush(uint32 style, uint32 colour) override;
    bool SetTextureBrush(Offscreen* texture) override;
    bool SetPen(uint32 style, uint32 width, uint32 colour) override;
    void Reserved1() override {}
    bool Reserved2() override { return true; }
    bool Reserved3() override { return true; }
    bool SetOffscreen(Offscreen* offscreen) override;
    uint32 GetBrushColor() override { return Current().BrushColor; }
    uint32 GetBrushStyle() override { return Current().BrushStyle; }
    uint32 GetPenColor() override { return Current().PenColor; }
    uint32 GetPenWidth() override { return Current().PenWidth; }
    uint32 GetPenStyle() override { return Current().PenStyle; }
    void Reserved4() override {}
    bool Reserved5() override { return true; }
    bool Reserved6() override { return true; }
    bool Reserved7() override { return true; }
    bool SetAuxValue(uint32 value) override;
    uint32 GetAuxValue() override { return Current().AuxValue; }
    bool Reserved8() override { return true; }
    uint64 Reserved9() override { return 0; }
    bool Reserved10() override { return true; }
    bool Reserved11() override { return false; }
    bool SetPolyFillMode(int32 mode) override;
    int32 GetPolyFillMode() override { return Current().PolyFillMode; }
    bool Reserved12() override { return true; }
    bool SetDrawQuality(int32 quality) override;
    bool SetStretchQuality(int32 value) override;
    int32 GetDrawQuality() override { return m_nDrawQuality; }
    int32 GetStretchQuality() override { return m_nStretchQuality; }
    bool Reserved13() override { return false; }
    using DrawContext::SetPixel;
    uint32 SetPixel(int32 x, int32 y, uint32 colour) override;
    using DrawContext::GetPixel;
    uint32 GetPixel(int32 x, int32 y) override;
    using DrawContext::MoveTo;
    bool MoveTo(int32 x, int32 y) override;
    using DrawContext::LineTo;
    bool LineTo(int32 x, int32 y) override;
    bool Reserved14() override { return false; }
    using DrawContext::FillRect;
    bool FillRect(int32 left, int32 top, int32 right, int32 bottom) override;
    bool FillSolidRect(const Rect* r, uint32 colour) override;
    using DrawContext::RoundRect;
    bool RoundRect(int32, int32, int32, int32, int32, int32) override { return true; }
    bool DrawText(const StringWBase&, const Point&) override { return true; }
    bool DrawText(const wchar16*, int32, const Point&) override { return true; }
    bool DrawText(const StringABase&, const Point&) override { return true; }
    bool DrawText(const char*, int32, const Point&) override { return true; }
    bool DrawTextEx(const StringWBase&, int32, const Point&, const Point&, const Rect&) override
    {
        return true;
    }
    bool DrawTextEx(const wchar16*, int32, int32, const Point&, const Point&, const Rect&) override
    {
        return true;
    }
    bool DrawTextEx(const StringABase&, int32, const Point&, const Point&, const Rect&) override
    {
        return true;
    }
    bool DrawTextEx(const char*, int32, int32, const Point&, const Point&, const Rect&) override
    {
        return true;
    }
    bool DrawTextFit(const StringWBase&, const Point&, int32) override { return true; }
    bool DrawTextFit(const wchar16*, int32, const Point&, int32) override { return true; }
    bool DrawTextFit(const StringABase&, const Point&, int32) override { return true; }
    bool DrawTextFit(const char*, int32, const Point&, int32) override { return true; }
    bool TextOut(int32, int32, const StringWBase&) override { return true; }
    bool TextOut(int32, int32, const wchar16*, int32) override { return true; }
    bool TextOut(int32, int32, const StringABase&) override { return true; }
    bool TextOut(int32, int32, const char*, int32) override { return true; }
    bool StretchBlt(const Rect& dst, Offscreen& source, const Rect& src) override;
    using DrawContext::StretchBlt;
    bool StretchBlt(int32 x, int32 y, int32 w, int32 h, Offscreen& source, int32 sx, int32 sy,
                    int32 sw, int32 sh) override;
    bool GetClipRect(Rect& out) override;
    bool SetClipRect(const Rect* r) override;
    bool IntersectClipRect(const Rect& r) override;
    bool Reserved15() override { return false; }
    bool RectVisible(const Rect& r) override;
    bool PtVisible(const Point& p) override;
    bool Reserved16() override { return false; }
    void Reserved17() override {}
    bool Reserved18() override { return false; }
    bool Reserved19() override { return false; }
    bool Reserved20() override { return false; }
    using DrawContext::BitBltFrom;
    bool BitBltFrom(int32, int32, int32, int32, Offscreen&, int32, int32) override { return false; }
    using DrawContext::StretchBltFrom;
    bool StretchBltFrom(int32, int32, int32, int32, Offscreen&, int32, int32, int32, int32) override
    {
        return false;
    }
    void Reserved21() override {}
    bool IsAntialiased() override { return m_nDrawQuality == dqAntialiased; }
    bool Reserved22() override { return true; }
    uint64 Reserved23() override { return 0; }
    void Reserved24() override {}
    bool Reserved25() override { return false; }
    PlatformBitmap* GetSysOffscreen() override;
    void SetViewportOrg(const Point& p) override;
    Point GetViewportOrg() override { return m_viewportOrg; }
    bool TransparentBltFrom() override;

    // --- The software context's own slots (the depth variants implement the pure ones) ---
    virtual bool Create(int32 width, int32 height, bool memory) = 0;
    virtual bool Setup() = 0;
    // Applies the drawing quality again (under Lock).
    virtual bool ApplySettings();
    virtual bool SetTextureBrushEx(Offscreen* texture, bool reuseOnly, uint8 alpha, uint16 scale,
                                   uint8 option) = 0;
    virtual void MapColor(uint32& colour) = 0;
    virtual uint32 GetPixelValue(int32 x, int32 y) = 0;
    virtual void PutPixelValue(int32 x, int32 y, uint32 mapped) = 0;
    virtual void FillHSpan(int32 x, int32 y, int32 length, uint32 mapped) = 0;
    virtual void FillHSpanMasked(int32 x, int32 y, int32 length, uint32 mapped) = 0;
    virtual void FillTextureSpan(int32 x, int32 y, int32 length, PTextureBrush* brush) = 0;
    virtual void FillVSpan(int32 x, int32 y, int32 length, uint32 mapped) = 0;
    // right and bottom exclusive
    virtual void FillRectSolid(const Rect& r, uint32 mapped) = 0;
    // Antialiased spans between two active edges (the brush's colour is mapped).
    virtual void DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                const Rect& bounds, const FillBrush& brush) = 0;
    virtual void Draft_DrawScanlineEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                      const Rect& bounds, const FillBrush& brush) = 0;
    virtual void DrawScanlineMaskedEx(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                      const Rect& bounds, const FillBrush& brush) = 0;
    virtual _PThickLineEngine* GetThickLineDraw() = 0;
    // Line primitives of the depth. Colours are mapped; lines clip their end points themselves
    // (the one-pixel lines against the clip rectangle, the wide ones against bounds). h is the
    // half width; marker is the join marker of a wide polyline (-1 before its first segment, then
    // 1 after an x-major and 0 after a y-major segment). depth values are the points' depths.
    virtual void ThinLine(const Point& from, const Point& to, uint32 mapped) = 0;
    virtual void ThinLineFast(const Point& from, const Point& to, uint32 mapped) = 0;
    virtual void DashedThinLineDepth(const Point& from, const Point& to, uint32 mapped,
                                     uint16 depth1, uint16 depth2, int32 on, int32 off,
                                     int32& dashState) = 0;
    virtual void DashedThinLine(const Point& from, const Point& to, uint32 mapped, int32 on,
                                int32 off, int32& dashState) = 0;
    virtual void ThinLineDepthEx(const Point&, const Point&, uint32, uint16, uint16) {}
    virtual void ThinLineEx(const Point& from, const Point& to, uint32 mapped) = 0;
    virtual void DashedThinLineDepthEx(const Point&, const Point&, uint32, uint16, uint16, int32,
                                       int32, int32&)
    {
    }
    virtual void DashedThinLineEx(const Point&, const Point&, uint32, int32, int32, int32&) {}
    virtual void Draft_ThinLineEx(const Point& from, const Point& to, uint32 mapped) = 0;
    virtual void ThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                           const Rect& bounds, int32& marker) = 0;
    virtual void ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped,
                             const Rect& bounds, int32& marker) = 0;
    virtual void Draft_ThickLineEx(const Point& from, const Point& to, int32 h, uint32 mapped) = 0;

    // --- Line and shape dispatch to the primitives above (the current state's pen and brush) ---
    using DrawContext::Line;
    bool Line(int32 x1, int32 y1, int32 x2, int32 y2) override;
    bool Polyline(const Point* points, uint32 count) override;
    bool PolyPolyline(const Point* points, const uint32* counts, uint32 n) override;
    using DrawContext::Rectangle;
    bool Rectangle(int32 left, int32 top, int32 right, int32 bottom) override;
    using DrawContext::Ellipse;
    bool Ellipse(int32 left, int32 top, int32 right, int32 bottom) override;
    using DrawContext::Circle;
    bool Circle(int32 x, int32 y, int32 radius) override;
    bool Polygon(const Point* points, uint32 count) override;
    bool PolyPolygon(const Point* points, const uint32* counts, uint32 n) override;
    // The wide line from `from` towards `to`, cut at fraction (antialiased quality with the
    // wide-line engine only; otherwise nothing is drawn).
    virtual bool DrawPartialLine(const Point& from, const Point& to, float fraction);
    // A fill without outline; depths and texture coordinates are optional per-point arrays.
    // False (nothing drawn) for fewer than 2 points.
    virtual bool PrepareFillPolygon(const Point* points, uint32 count, const uint16* depths,
                                    const Point* texCoords);
    // An outline with optional per-point depths; false (nothing drawn) for fewer than 2 points.
    virtual bool PreparePolyline(const Point* points, uint32 count, const uint16* depths);

    // --- Non-virtual operations ---
    // Frees the pixels and destroys every drawing state (the stack's storage stays).
    void Release();
    bool Resize(int32 width, int32 height);
    void SetMask(Offscreen* mask, uint8 key);
    void SetUseThickLineEngine(uint8 use) { m_bUseThickLineEngine = use; }
    // The shape renderer that draws ellipses and circles instead of this context (not owned;
    // while it is set, Ellipse and Circle answer false).
    void SetShapeRenderer(void* renderer) { m_pShapeRenderer = renderer; }

    // Polylines with a width and a mapped colour: thin (width 0 or 1) or wide with diamond
    // joins, by drawing quality; the pen style of the current state selects dashes.
    void Polyline(const Point* points, uint32 count, uint32 width, uint32 mapped,
                  const uint16* depths);
    // A filled diamond of half width h around centre (nothing below 3).
    void FillJoinDiamond(const Point& centre, int32 h, uint32 mapped);
    // Pen-coloured row and column within the clip rectangle (bounds inclusive, never exchanged).
    bool HLine(int32 x1, int32 x2, int32 y);
    bool VLine(int32 x, int32 y1, int32 y2);
    // Spans clipped only along their run (columns for ClipHSpan, rows for ClipVSpan).
    void ClipHSpan(int32 x1, int32 x2, int32 y, uint32 mapped);
    void ClipVSpan(int32 x, int32 y1, int32 y2, uint32 mapped);
    // The aliased wide line (ThickLine of every depth): clipped to bounds, then one span of
    // 2 h + 1 pixels across the major axis per Bresenham step, only where the step lies inside
    // the clip rectangle; a diamond at the start where the marker changes.
    void PlainThickLine(const Point& from, const Point& to, int32 h, uint32 mapped,
                        const Rect& bounds, int32& marker);
    uint8 GetUseThickLineEngine() const { return m_bUseThickLineEngine; }

    // Polygon scan conversion. points: a closed polygon repeats its first point last; depths
    // (above 0) and texture coordinates are optional per-point arrays. False when the edge
    // table or the active list could not grow (the fill went on with the edges it had).
    bool FillPolygonCore(const Point* points, uint32 count, SpanCallback span, PairCallback pair,
                         const FillBrush& brush, const uint16* depths, const Point* texCoords);
    bool FillPolyPolygonCore(const Point* points, const uint32* counts, uint32 n, SpanCallback span,
                             PairCallback pair, const FillBrush& brush);
    void FillSpanClipped(int32 x1, int32 x2, int32 y, const Rect& bounds, const FillBrush& brush);
    void FillBetweenEdges(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                          const Rect& bounds, const FillBrush& brush);
    void FillTextureSpanClipped(int32 x1, int32 x2, int32 y, const Rect& bounds,
                                const FillBrush& brush);
    void FillTextureBetweenEdges(const ActiveEdge& left, const ActiveEdge& right, int32 y,
                                 const Rect& bounds, const FillBrush& brush);

    // The state stack (the last element is current) and the converter's scratch state, for the
    // depth variants and tests.
    uint32 GetStateCount() const { return static_cast<uint32>(m_States.size()); }
    const vector<ActiveEdge>& GetActiveEdges() const { return m_ActiveEdges; }

protected:
    // What Setup shares across depths: clip rectangles, row bytes, the wide-line engine's clip.
    bool SetupBase();
    // Create of every depth: frees the pixels, allocates depth-bit pixels (memory: a clrTypeBGR
    // memory image with rows aligned to 4 bytes; else a system image) and calls Setup.
    bool CreateImage(int32 width, int32 height, bool memory, int32 depth);
    // SetTextureBrushEx of every depth: a texture of the context's colour type becomes the
    // current state's brush, in its existing Brush or (unless reuseOnly) a new one. function
    // names the caller for the empty-stack report.
    template <class Brush>
    bool SetTiledTextureBrush(Offscreen* texture, bool reuseOnly, uint8 alpha, uint16 scale,
                              uint8 option, uint8 option2, const char* function)
    {
        if (!texture || texture->GetColorType() != GetColorType())
            return false;
        DrawState* s = State(function);
        if (!s)
            return false;
        if (!s->pTextureBrush && !reuseOnly)
            s->pTextureBrush = new Brush;
        if (!s->pTextureBrush)
            return false;
        s->pTextureBrush->Init(texture, alpha, scale, option, option2);
        s->BrushStyle = bsTexture;
        return true;
    }
    // The current state, or null (reported once) when the stack is empty.
    DrawState* State(const char* function);
    const DrawState& Current() const;
    // Reports the validity expression for function when there are no usable pixels.
    void CheckValid(const char* function) const;
    // HLine and VLine: a row (horizontal) or column at `at` from..to in the pen's colour, cut to
    // the clip rectangle; function names the caller for the validity report.
    bool PenSpan(const char* function, bool horizontal, int32 at, int32 from, int32 to);
    // The wide-line engine that draws a pen of this width (null: the depth's primitives do):
    // antialiased quality, the engine in use and a width above 0.
    _PThickLineEngine* WideLineEngine(uint32 width);

    void SetInitialActiveEdgesList(const Point* points, int32 y, const uint16* depths,
                                   const Point* texCoords);
    void UpdateActiveEdgesList(const Point* points, int32 y, const uint16* depths,
                               const Point* texCoords);
    void SortActiveEdges();
    void BuildEdge(ActiveEdge& edge, const Point* points, int32 idx, const uint16* depths,
                   const Point* texCoords, int32 y, bool initial);
    bool ScanEdges(const Point* points, const Rect& bounds, bool startsAbove, PairCallback pair,
                   const FillBrush& brush, const uint16* depths, const Point* texCoords);

    vector<DrawState> m_States;
    Rect m_ClipRect;     // inclusive
    Rect m_FillClipRect; // right and bottom exclusive
    Point m_CurrentPos;
    int32 m_nDrawQuality = dqPlain;
    int32 m_nStretchQuality = 0;
    uint8 m_bUseThickLineEngine = 1;
    vector<EdgeEntry> m_EdgeTable;
    vector<ActiveEdge> m_ActiveEdges;
    uint32 m_nEdgeCursor = 0;
    int32 m_nRowBytes = 0;
    uint8 m_bTextureCoords = 0;
    uint8 m_nTextureBrushOption = 0;
    void* m_pShapeRenderer = nullptr;
    Offscreen* m_pMask = nullptr; // not owned, 8 bits
    int32 m_nMaskRowBytes = 0;
    uint8 m_nMaskKey = 0;
    bool m_bReportedEmptyStack = false;
    bool m_bFillFailed = false; // the current fill lost an edge to a failed allocation
};

} // namespace zp
