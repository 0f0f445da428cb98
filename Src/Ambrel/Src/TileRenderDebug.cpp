// A tile render's debug overlay: the wireframe and border of an elevated mesh, or the outline of
// the tile through its corners.
//
// Threads: the render thread.

#include "Ambrel/TileRender.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/Scene/CameraView3D.h"

#include "Renderer/VertexLayout.h"

namespace zp {

namespace {

constexpr uint32 KWireColour = 0xff000000u;
constexpr uint32 KBorderColour = 0xff0000ffu;
constexpr uint8 KFloat = 5;

using TPositions = renderer::PackedPolygon<3, renderer::KTypeFloat, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>;

renderer::TVertexStream Positions(uint32 buffer)
{
    renderer::TVertexStream s;
    s.semantic = renderer::KSemPosition;
    s.components = 3;
    s.type = KFloat;
    s.stride = 12;
    s.pointer = 0;
    s.buffer = buffer;
    return s;
}

} // namespace

void CTileRender::ReleaseDebugBuffers()
{
    for (int32 k = 0; k < 3; ++k) {
        if (m_pRenderer && m_debugBuffers[k] != renderer::KNone)
            m_pRenderer->DeleteBuffer(m_debugBuffers[k]);
        m_debugBuffers[k] = renderer::KNone;
        m_debugCounts[k] = 0;
    }
}

void CTileRender::DrawDebug(bool bElevation, C3DCameraView* view)
{
    if (!m_pRenderer || !m_pGlobe || !view)
        return;
    CMeshCreator::TRect rect;
    rect.x0 = m_rect[0];
    rect.y0 = m_rect[1];
    rect.x1 = m_rect[2];
    rect.y1 = m_rect[3];
    const bool elevated = bElevation && HasTerrain();
    if (elevated && m_debugBuffers[0] == renderer::KNone) {
        // Built once from the mesh's own heights; kept until the GPU objects go.
        const int32 n = m_gridSize;
        const uint64 samples = uint64(n + 1) * uint64(n + 1);
        vector<float> positions;
        vector<uint16> lines;
        vector<float> border;
        if (!positions.resize(3 * samples) || !lines.resize(12 * uint64(n) * uint64(n)) ||
            !border.resize(3 * (4 * uint64(n) + 1)))
            return;
        int32 vertexCount = 0, indexCount = 0, borderFloats = 0;
        CMeshCreator::MakeWireframe(*m_pGlobe, rect, n, m_heights.get(), positions.data(),
                                    &vertexCount, lines.data(), &indexCount, m_centre);
        CMeshCreator::MakeOutline(*m_pGlobe, rect, n, m_heights.get(), border.data(),
                                  &borderFloats, m_centre);
        m_debugBuffers[0] =
            m_pRenderer->CreateVertexBuffer(positions.data(), uint32(vertexCount) * 12);
        m_debugBuffers[1] = m_pRenderer->CreateIndexBuffer(lines.data(), uint32(indexCount) * 2);
        m_debugBuffers[2] = m_pRenderer->CreateVertexBuffer(border.data(), uint32(borderFloats) * 4);
        m_debugCounts[0] = uint32(vertexCount);
        m_debugCounts[1] = uint32(indexCount);
        m_debugCounts[2] = uint32(borderFloats / 3);
        if (m_debugBuffers[0] == renderer::KNone || m_debugBuffers[1] == renderer::KNone ||
            m_debugBuffers[2] == renderer::KNone) {
            ReleaseDebugBuffers();
            return;
        }
    }
    PushTileMatrix(view);
    m_pRenderer->Disable(renderer::EPF_Texture);
    if (elevated) {
        renderer::TDrawCall wire;
        wire.primitive = renderer::KPrimLines;
        wire.vertexCount = m_debugCounts[0];
        wire.indexCount = m_debugCounts[1];
        wire.indexBuffer = m_debugBuffers[1];
        wire.SetStream(0, Positions(m_debugBuffers[0]));
        m_pRenderer->SetEnvColor(KWireColour);
        m_pRenderer->Draw(wire);
        renderer::TDrawCall strip;
        strip.primitive = renderer::KPrimLineStrip;
        strip.vertexCount = m_debugCounts[2];
        strip.SetStream(0, Positions(m_debugBuffers[2]));
        m_pRenderer->SetEnvColor(KBorderColour);
        m_pRenderer->Draw(strip);
    } else {
        // The four corners on the ball, relative to the tile centre, closed.
        const int32 corners[5][2] = {{rect.x0, rect.y0},
                                     {rect.x1, rect.y0},
                                     {rect.x1, rect.y1},
                                     {rect.x0, rect.y1},
                                     {rect.x0, rect.y0}};
        float points[15];
        for (int32 k = 0; k < 5; ++k) {
            const Vec3<double> p = m_pGlobe->GeoToCartesian(corners[k][0], corners[k][1]) - m_centre;
            points[3 * k] = float(p.x);
            points[3 * k + 1] = float(p.y);
            points[3 * k + 2] = float(p.z);
        }
        TPositions outline;
        outline.vertexCount = 5;
        outline.vertices = points;
        m_pRenderer->SetEnvColor(KBorderColour);
        m_pRenderer->DrawLineStrip(outline);
    }
    m_pRenderer->PopMatrix(1);
}

} // namespace zp
