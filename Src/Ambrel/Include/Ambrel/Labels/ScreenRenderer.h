#pragma once

// NCScreenRenderer: simple 2-D drawing in screen pixels over the map (lines, filled or outlined
// rectangles, textured quads) on top of the GPU renderer and its font renderer. Used by the
// symbol renderer and the label draw lists, the map view's screen overlays and the map controls.
//
// Positions travel to the GPU as signed 16-bit fixed point with 3 fractional bits (round(v x 8),
// halves away from zero); the model matrix scales them back by 1/8. Texture coordinates are
// quantised the same way (the stored value is the fixed-point value / 8: this renderer's shaders
// read texture coordinates unscaled, with no texture-matrix stage). Pixels have y growing
// downwards; Begin sets the orthographic projection over the renderer's viewport.
//
// Threads: the render thread only (every operation talks to the renderer).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/Matrices/Matrix4.h"
#include "Platform/STL/stl_function.h"
#include "Renderer/IRenderer.h"
#include "Renderer/TextRenderer.h"
#include "Renderer/VertexLayout.h"

#include <cfloat>

namespace zp {

class NCScreenRenderer : public zpAlloc
{
public:
    // Positions only: two signed 16-bit values (4 bytes per vertex).
    struct TVertex
    {
        int16 x, y;
    };
    // Position and texture coordinates (12 bytes).
    struct TTexVertex
    {
        int16 x, y;
        float s, t;
    };
    // Position, texture coordinates and colour bytes R, G, B, A (16 bytes).
    struct TColorTexVertex
    {
        int16 x, y;
        float s, t;
        uint32 color;
    };
    struct TPointF
    {
        float x, y;
    };
    struct TRectF
    {
        float left, top, right, bottom;
    };
    // A rotation: (angle in radians, FLT_MAX) or (sine, cosine).
    struct TRotation
    {
        float s = 0.0f;
        float c = FLT_MAX;
    };

    using TPosPolygon = renderer::PackedPolygon<2, renderer::KTypeShort, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0>;
    using TTexPolygon = renderer::PackedPolygon<2, renderer::KTypeShort, 0, 2, renderer::KTypeFloat,
                                                0, 0, 0, 0, 0, 0, 0>;
    using TColorTexPolygon =
        renderer::PackedPolygon<2, renderer::KTypeShort, 0, 2, renderer::KTypeFloat, 0, 4,
                                renderer::KTypeUByte, 1, 0, 0, 0>;

    // The font renderer may be null.
    NCScreenRenderer(renderer::IRenderer* renderer, renderer::IFontRenderer* fontRenderer);
    virtual ~NCScreenRenderer();
    NCScreenRenderer(const NCScreenRenderer&) = delete;
    NCScreenRenderer& operator=(const NCScreenRenderer&) = delete;

    // round(v x 8), halves away from zero, saturated to 16 bits.
    static int16 ToFixed(float v);
    // v quantised to the fixed-point grid (ToFixed(v) / 8).
    static float Quantise(float v) { return float(ToFixed(v)) * 0.125f; }

    // Projection over the viewport (matrix 0), model scale 1/8 (matrix 1), texture identity
    // (matrix 2); the font renderer's scale 8 and position limits -4000..4000 with unit 0.0625.
    void Begin();

    renderer::IRenderer* GetRenderer() const { return m_renderer; }
    renderer::IFontRenderer* GetFontRenderer() const { return m_fontRenderer; }

    void DrawLine(const TPointF& a, const TPointF& b);
    void DrawLine(int32 ax, int32 ay, int32 bx, int32 by);
    void DrawRectangle(const TRectF& rect, bool filled);
    void DrawRectangle(int32 left, int32 top, int32 right, int32 bottom, bool filled);
    // Texture coordinates (0, 0) at the top-left corner and (u, v) at the bottom-right one.
    void DrawTexturedRect(const TRectF& rect, uint32 texture, float u = 1.0f, float v = 1.0f);
    void DrawTexturedRectRegion(const TRectF& rect, uint32 texture, const TRectF& region,
                                const uint32* color = nullptr);
    void DrawTexturedQuadRegion(const TPointF* corners, uint32 texture, const TRectF& region,
                                const uint32* color = nullptr);
    void DrawRotatedTexturedRect(const TRectF& rect, uint32 texture, const TRotation& rotation,
                                 const uint32* color = nullptr);
    // Corners in order around the quad; texCoords one pair per corner.
    void DrawTexturedQuad(const TPointF* corners, uint32 texture, const TPointF* texCoords,
                          const uint32* color = nullptr);
    // ARGB colour into all four vertices (as the R, G, B, A bytes the vertex format reads).
    static void SetQuadColor(uint32 argb, TColorTexVertex* vertices);

    // The vertex data of the last draw of each kind (for tests and debugging).
    const TVertex* GetVertices() const { return m_vertices; }
    const TTexVertex* GetTexVertices() const { return m_texVertices; }
    const TColorTexVertex* GetColorTexVertices() const { return m_colorTexVertices; }
    const Mat4<float>& GetProjection() const { return m_projection; }

private:
    renderer::IRenderer* m_renderer;
    renderer::IFontRenderer* m_fontRenderer;
    Mat4<float> m_texture;
    Mat4<float> m_projection;
    Mat4<float> m_model;
    uint16 m_quadIndices[6] = {0, 1, 2, 2, 1, 3};
    TVertex m_vertices[4] = {};
    TTexVertex m_texVertices[4] = {};
    TColorTexVertex m_colorTexVertices[4] = {};
    TPosPolygon m_posPolygon;
    TTexPolygon m_texPolygon;
    TColorTexPolygon m_colorTexPolygon;
    function<void> m_slot;
};

} // namespace zp
