#pragma once

// CThickLineMesher: draws lines wider than GL's line-width range as triangles. Every segment
// becomes a capsule (a rectangle of the line width with a half-disc at each end, subdivided so
// that no chord departs from the circle by more than a quarter of a pixel) and all capsules of a
// call reach the renderer as one triangle strip (IRenderer::Draw). Separate segments are joined
// by degenerate triangles; the capsules of a strip are written back to back.
//
// Owned by the OpenGL renderer, created at its first wide-line draw. Render thread only. The
// vertex buffer and the cap table grow only and live until Release.

#include "Renderer/IRenderer.h"
#include "Renderer/VertexLayout.h"

namespace renderer {

class CThickLineMesher
{
public:
    explicit CThickLineMesher(IRenderer* renderer) : m_renderer(renderer) {}
    ~CThickLineMesher() { Release(); }
    CThickLineMesher(const CThickLineMesher&) = delete;
    CThickLineMesher& operator=(const CThickLineMesher&) = delete;

    // Width in the units of the vertex positions; the same width again changes nothing.
    void SetWidth(float width);
    float GetWidth() const { return m_width; }
    // Vertices of one capsule: 4 x cap steps + 6.
    int32 GetVertsPerSegment() const { return m_vertsPerSegment; }
    int32 GetCapStepCount() const { return m_capSteps; }
    // The cap table: (cos, -sin) of the cap steps, GetCapStepCount pairs.
    const float* GetCapTable() const { return m_capTable; }

    // Every two vertices (or indices) make one segment. Positions are two floats per vertex;
    // texture coordinates (two floats) are carried along; colours and normals are ignored.
    void DrawLines(const T2DPolygon& polygon);
    // Every vertex (or index) joins the one before it.
    void DrawLineStrip(const T2DPolygon& polygon);
    // Frees the cap table and the vertex buffer.
    void Release();

private:
    bool BuildCapTable();
    bool Reserve(uint32 vertices, bool withTexCoords);
    // Writes the capsule from a to b at vertex index at (positions and, when tc, coordinates).
    void WriteCapsule(const float* a, const float* b, uint32 at);
    void Submit(uint32 vertexCount, bool withTexCoords);

    IRenderer* m_renderer;
    float m_width = 1.0f;
    float m_halfWidth = 0.5f;
    int32 m_vertsPerSegment = 6;
    float* m_buffer = nullptr; // positions of the capacity's vertices, then texture coordinates
    uint32 m_capacity = 0;     // floats
    uint32 m_texCoordOffset = 0;
    int32 m_capSteps = 0;
    float* m_capTable = nullptr;
    uint32 m_capCapacity = 0; // pairs
};

} // namespace renderer
