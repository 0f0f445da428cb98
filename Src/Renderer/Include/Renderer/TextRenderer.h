#pragma once

// CFontRenderer: draws text on the GPU. Glyphs are rasterised by the platform's glyph renderer
// (zp::FontRenderer, which the internal class extends), stored once in an 8-bit alpha texture
// atlas and remembered in a least-recently-used glyph cache; every glyph is then drawn as a
// textured quad (two triangles) through IRenderer::DrawTriangles, so that while the renderer
// batches a whole text joins one draw call. A text can carry an outline drawn under the fill,
// be placed along any 3 x 3 transform (flat or in 3-D), aligned at a point along a direction or
// fitted into a rectangle. A run enclosed in two control characters 7 is shaped as a whole.
//
// The fonts are "Fonts2.chf" in "Data\Res\Renderer" under the resources root and the style
// files named from "Font.sys" beside it (InitFontRenderer).
//
// Units: pixels; pens and advances inside in 26.6 fixed point. Screen y grows downwards.
// Threads: render thread only; the rendering-listener notification arrives on it too.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"
#include "Renderer/IRenderer.h"

namespace zp {
class FontRenderer;
}

namespace renderer {

using zp::int16;
using zp::wchar16;

// The text style. Only the low bits of the last three words count: pixel size bits 0-7, face
// variant bits 0-2 (signed: 1 and 2 select the second and third face, others the first),
// alignment bits 0-3 (see DisplayTextAt).
struct TTextStyle
{
    uint32 fillColor = 0;      // copied into the fill quads' colour bytes
    uint32 outlineColor = 0;   // copied into the outline quads' colour bytes
    float outlineWidth = 0.0f; // above 0: the outline pass is on (stroke sized from the font)
    float scale = 1.0f;        // multiplies the glyph geometry; 0 draws nothing
    uint32 pixelSize = 10;
    int32 variant = 0;
    uint32 alignment = 0;

    uint32 GetPixelSize() const { return pixelSize & 0xFF; }
    int32 GetVariant() const
    {
        const int32 v = variant & 7;
        return v >= 4 ? v - 8 : v;
    }
    uint32 GetAlignment() const { return alignment & 0xF; }
};

// Row-major 3 x 3: X = a x + b y + tx, Y = c x + d y + ty and, unless the third row is all zero
// bit patterns (a flat text), Z = g x + h y + tz.
struct TTextTransform
{
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 0};
};

class IFontRenderer
{
public:
    // Unregisters from the renderer, unloads the fonts and frees the atlas and the cache.
    virtual ~IFontRenderer() = default;
    // Registers as rendering listener, makes a new 1024 x 1024 alpha atlas and loads the fonts;
    // false when a step fails.
    virtual bool Init(IRenderer* renderer) = 0;
    // Empties the glyph cache, resets the atlas and releases the fonts (Init loads them again).
    virtual void UnloadFonts() = 0;
    virtual zp::FontRenderer* GetGlyphRenderer() { return nullptr; }
    virtual uint32 GetTextureId() const { return KNone; }
    virtual void SetPositionLimits(float minimum, float maximum, float unit) = 0;
    virtual void GetPositionLimits(float& minimum, float& maximum, float& unit) const = 0;
    virtual void SetScale(float scale) = 0;
    virtual float GetScale() const = 0;
    // Mode 0 grey-scale, 1 horizontal and 2 vertical sub-pixel; the force flag selects face
    // variant 1 for every text. False when nothing changes; otherwise the cache is emptied.
    virtual bool SetGlyphRenderMode(int32 mode, double parameter, bool forceVariant) = 0;
    virtual int32 GetRenderMode() const = 0;
    virtual void GetRenderModeParams(double& parameter, bool& forceVariant) const = 0;
    // Stores the style; answers the face variant now in use.
    virtual int32 SetStyle(const TTextStyle& style) = 0;
    virtual const TTextStyle& GetStyle() const = 0;
    // Metrics of the current size and face in pixels; -1, -1 and -2 without a font.
    virtual int32 GetAscent() = 0;
    virtual int32 GetDescent() = 0;
    virtual int32 GetLineHeight() = 0;
    // Width of count characters (-1: all) in pixels; advances (may be null) receive one entry
    // per character, 0 for the markers of a marked run.
    virtual int32 MeasureText(const wchar16* text, int32 count, int32* advances) = 0;
    // Width of the whole text; count receives how many characters were laid out when the
    // width first exceeded the limit.
    virtual int32 MeasureTextToWidth(const wchar16* text, int32 widthLimit, int32& count) = 0;
    // Fits the text, centred, into the rectangle of the two corners.
    virtual void DisplayTextInRect(const wchar16* text, const float* corner,
                                   const float* opposite) = 0;
    // Draws at most maxGlyphs glyphs (0: all) through the transform.
    virtual bool DisplayText(const wchar16* text, const TTextTransform& transform,
                             int32 maxGlyphs) = 0;
    // Draws at the position along the direction (dx, dy), aligned by the style; a negative
    // width asks for the measured width.
    virtual bool DisplayTextAt(const wchar16* text, const float* position, const float* direction,
                               int32 maxGlyphs, float width) = 0;
};

class CFontRenderer final : public IFontRenderer, public IRenderingListener, public zp::zpAlloc
{
public:
    class CFontRendererInternal;

    CFontRenderer();
    ~CFontRenderer() override;
    CFontRenderer(const CFontRenderer&) = delete;
    CFontRenderer& operator=(const CFontRenderer&) = delete;

    bool Init(IRenderer* renderer) override;
    void UnloadFonts() override;
    zp::FontRenderer* GetGlyphRenderer() override;
    uint32 GetTextureId() const override;
    void SetPositionLimits(float minimum, float maximum, float unit) override;
    void GetPositionLimits(float& minimum, float& maximum, float& unit) const override;
    void SetScale(float scale) override { m_scale = scale; }
    float GetScale() const override { return m_scale; }
    bool SetGlyphRenderMode(int32 mode, double parameter, bool forceVariant) override;
    int32 GetRenderMode() const override { return m_renderMode; }
    void GetRenderModeParams(double& parameter, bool& forceVariant) const override;
    int32 SetStyle(const TTextStyle& style) override;
    const TTextStyle& GetStyle() const override { return m_style; }
    int32 GetAscent() override;
    int32 GetDescent() override;
    int32 GetLineHeight() override;
    int32 MeasureText(const wchar16* text, int32 count, int32* advances) override;
    int32 MeasureTextToWidth(const wchar16* text, int32 widthLimit, int32& count) override;
    void DisplayTextInRect(const wchar16* text, const float* corner,
                           const float* opposite) override;
    bool DisplayText(const wchar16* text, const TTextTransform& transform,
                     int32 maxGlyphs) override;
    bool DisplayTextAt(const wchar16* text, const float* position, const float* direction,
                       int32 maxGlyphs, float width) override;

    // IRenderingListener: every GPU object is gone; a new atlas, an empty cache.
    void OnResourcesReleased() override;

    // Resolves "Fonts2.chf" under "Data\Res\Renderer" of the resources root and loads the
    // family from it with the base "Font.sys" of the same folder.
    static bool InitFontRenderer(zp::FontRenderer& glyphRenderer);

    // For tests and statistics: the internal renderer (null before Init).
    CFontRendererInternal* GetInternal() const { return m_internal; }
    int32 GetCurrentSize() const { return m_currentSize; }
    int32 GetCurrentVariant() const { return m_currentVariant; }

private:
    friend class CFontRendererInternal;

    IRenderer* m_renderer = nullptr;
    CFontRendererInternal* m_internal = nullptr;
    float m_minimum = -32768.0f;
    float m_maximum = 32767.0f;
    float m_unit = 1.0f / 1024.0f;
    float m_scale = 1.0f;
    int32 m_renderMode = 0;
    double m_renderModeParameter = 1.0;
    bool m_forceVariant = false;
    TTextStyle m_style;
    int32 m_currentSize = 14;
    int32 m_currentVariant = 0;
};

} // namespace renderer
