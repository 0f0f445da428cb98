#include "Ambrel/Labels/ScreenRenderer.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>

namespace zp {

namespace {

// Pipeline flag values as the screen drawing uses them: 1 is switched on and off around each
// textured draw, 16 is switched on only when 32 is off (and switched off again afterwards).
constexpr uint32 KStateOne = 0x01;
constexpr uint32 KStateSixteen = 0x10;
constexpr uint32 KStateThirtyTwo = 0x20;

} // namespace

NCScreenRenderer::NCScreenRenderer(renderer::IRenderer* renderer,
                                   renderer::IFontRenderer* fontRenderer)
    : m_renderer(renderer), m_fontRenderer(fontRenderer), m_texture(Mat4<float>::Identity()),
      m_projection(Mat4<float>::Identity()), m_model(Mat4<float>::Identity())
{
    // Column-major, as the renderer hands matrices to GL.
    m_model.m[0] = m_model.m[5] = m_model.m[10] = 0.125f;
    m_posPolygon.vertexCount = 4;
    m_posPolygon.vertices = m_vertices;
    m_posPolygon.indexCount = 6;
    m_posPolygon.indices = m_quadIndices;
    m_texPolygon.vertexCount = 4;
    m_texPolygon.vertices = m_texVertices;
    m_texPolygon.indexCount = 6;
    m_texPolygon.indices = m_quadIndices;
    m_colorTexPolygon.vertexCount = 4;
    m_colorTexPolygon.vertices = m_colorTexVertices;
    m_colorTexPolygon.indexCount = 6;
    m_colorTexPolygon.indices = m_quadIndices;
}

NCScreenRenderer::~NCScreenRenderer()
{
    m_slot = function<void>();
}

int16 NCScreenRenderer::ToFixed(float v)
{
    return DoubleToIntRound<int16>(double(v) * 8.0);
}

void NCScreenRenderer::Begin()
{
    if (!m_renderer)
        return;
    int32 x = 0, y = 0, w = 0, h = 0;
    m_renderer->GetViewport(x, y, w, h);
    // Orthographic, column-major: left x, right x + w, bottom y + h, top y, near -1, far 1.
    const float l = float(x), r = float(x + w), b = float(y + h), t = float(y);
    m_projection = Mat4<float>::Identity();
    if (w != 0 && h != 0) {
        m_projection.m[0] = 2.0f / (r - l);
        m_projection.m[5] = 2.0f / (t - b);
        m_projection.m[10] = -1.0f;
        m_projection.m[12] = -(r + l) / (r - l);
        m_projection.m[13] = -(t + b) / (t - b);
    }
    m_renderer->LoadMatrix(0, m_projection.GetData());
    m_renderer->LoadMatrix(1, m_model.GetData());
    m_renderer->LoadMatrix(2, m_texture.GetData());
    if (m_fontRenderer) {
        m_fontRenderer->SetScale(8.0f);
        m_fontRenderer->SetPositionLimits(-4000.0f, 4000.0f, 0.0625f);
    }
}

void NCScreenRenderer::DrawLine(const TPointF& a, const TPointF& b)
{
    if (!m_renderer)
        return;
    m_vertices[0] = TVertex{ToFixed(a.x), ToFixed(a.y)};
    m_vertices[1] = TVertex{ToFixed(b.x), ToFixed(b.y)};
    static const uint16 KLine[2] = {0, 1};
    TPosPolygon line;
    line.vertexCount = 2;
    line.vertices = m_vertices;
    line.indexCount = 2;
    line.indices = KLine;
    m_renderer->DrawLines(line);
}

void NCScreenRenderer::DrawLine(int32 ax, int32 ay, int32 bx, int32 by)
{
    DrawLine(TPointF{float(ax), float(ay)}, TPointF{float(bx), float(by)});
}

void NCScreenRenderer::DrawRectangle(const TRectF& r, bool filled)
{
    if (!m_renderer)
        return;
    if (filled) {
        m_vertices[0] = TVertex{ToFixed(r.left), ToFixed(r.bottom)};
        m_vertices[1] = TVertex{ToFixed(r.right), ToFixed(r.bottom)};
        m_vertices[2] = TVertex{ToFixed(r.left), ToFixed(r.top)};
        m_vertices[3] = TVertex{ToFixed(r.right), ToFixed(r.top)};
        m_renderer->DrawTriangles(m_posPolygon);
        return;
    }
    // Edges half a pixel inside, so that one-pixel lines cover the rectangle's own pixels.
    const float l = r.left + 0.5f, rt = r.right - 0.5f, t = r.top + 0.5f, b = r.bottom - 0.5f;
    m_vertices[0] = TVertex{ToFixed(l), ToFixed(b)};
    m_vertices[1] = TVertex{ToFixed(rt), ToFixed(b)};
    m_vertices[2] = TVertex{ToFixed(l), ToFixed(t)};
    m_vertices[3] = TVertex{ToFixed(rt), ToFixed(t)};
    // Bottom, right, top and left edges.
    static const uint16 KEdges[8] = {0, 1, 1, 3, 3, 2, 2, 0};
    TPosPolygon outline;
    outline.vertexCount = 4;
    outline.vertices = m_vertices;
    outline.indexCount = 8;
    outline.indices = KEdges;
    m_renderer->DrawLines(outline);
}

void NCScreenRenderer::DrawRectangle(int32 left, int32 top, int32 right, int32 bottom, bool filled)
{
    DrawRectangle(TRectF{float(left), float(top), float(right), float(bottom)}, filled);
}

void NCScreenRenderer::DrawTexturedRect(const TRectF& r, uint32 texture, float u, float v)
{
    const TPointF corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                                {r.left, r.bottom}};
    const TPointF tex[4] = {{0.0f, 0.0f}, {u, 0.0f}, {u, v}, {0.0f, v}};
    DrawTexturedQuad(corners, texture, tex);
}

void NCScreenRenderer::DrawTexturedRectRegion(const TRectF& r, uint32 texture,
                                              const TRectF& region, const uint32* color)
{
    const TPointF corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom},
                                {r.left, r.bottom}};
    DrawTexturedQuadRegion(corners, texture, region, color);
}

void NCScreenRenderer::DrawTexturedQuadRegion(const TPointF* corners, uint32 texture,
                                              const TRectF& g, const uint32* color)
{
    const TPointF tex[4] = {{g.left, g.top}, {g.right, g.top}, {g.right, g.bottom},
                            {g.left, g.bottom}};
    DrawTexturedQuad(corners, texture, tex, color);
}

void NCScreenRenderer::DrawRotatedTexturedRect(const TRectF& r, uint32 texture,
                                               const TRotation& rotation, const uint32* color)
{
    float sn = rotation.s, cs = rotation.c;
    if (rotation.c == FLT_MAX) {
        sn = std::sin(rotation.s);
        cs = std::cos(rotation.s);
    }
    const float cx = (r.left + r.right) * 0.5f, cy = (r.top + r.bottom) * 0.5f;
    auto rotate = [&](float x, float y) {
        const float dx = x - cx, dy = y - cy;
        return TPointF{cx + dx * cs - dy * sn, cy + dx * sn + dy * cs};
    };
    // The two top corners rotated; the bottom ones are their mirrors through the centre.
    const TPointF tl = rotate(r.left, r.top), tr = rotate(r.right, r.top);
    const TPointF corners[4] = {tl, tr, {2 * cx - tl.x, 2 * cy - tl.y},
                                {2 * cx - tr.x, 2 * cy - tr.y}};
    const TPointF tex[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    DrawTexturedQuad(corners, texture, tex, color);
}

void NCScreenRenderer::DrawTexturedQuad(const TPointF* corners, uint32 texture,
                                        const TPointF* texCoords, const uint32* color)
{
    if (!m_renderer || !corners || !texCoords)
        return;
    const bool had32 = m_renderer->IsEnabled(KStateThirtyTwo);
    m_renderer->Enable(KStateOne);
    if (!had32)
        m_renderer->Enable(KStateSixteen);
    m_renderer->SetActiveTexture(texture);
    // Second, third, first, fourth: the quad indices' triangles share the first-third diagonal.
    static const int KOrder[4] = {1, 2, 0, 3};
    if (color) {
        for (int i = 0; i < 4; ++i) {
            const TPointF& p = corners[KOrder[i]];
            const TPointF& t = texCoords[KOrder[i]];
            m_colorTexVertices[i].x = ToFixed(p.x);
            m_colorTexVertices[i].y = ToFixed(p.y);
            m_colorTexVertices[i].s = Quantise(t.x);
            m_colorTexVertices[i].t = Quantise(t.y);
        }
        SetQuadColor(*color, m_colorTexVertices);
        m_renderer->DrawTriangles(m_colorTexPolygon);
    } else {
        for (int i = 0; i < 4; ++i) {
            const TPointF& p = corners[KOrder[i]];
            const TPointF& t = texCoords[KOrder[i]];
            m_texVertices[i].x = ToFixed(p.x);
            m_texVertices[i].y = ToFixed(p.y);
            m_texVertices[i].s = Quantise(t.x);
            m_texVertices[i].t = Quantise(t.y);
        }
        m_renderer->DrawTriangles(m_texPolygon);
    }
    if (!had32)
        m_renderer->Disable(KStateSixteen);
    m_renderer->Disable(KStateOne);
}

void NCScreenRenderer::SetQuadColor(uint32 argb, TColorTexVertex* vertices)
{
    // Bytes R, G, B, A in memory: the little-endian word 0xAABBGGRR.
    const uint32 rgba = (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
    for (int i = 0; i < 4; ++i)
        vertices[i].color = rgba;
}

} // namespace zp
