#include "Renderer/Shapes.h"

#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <cstring>

namespace renderer {

namespace {

constexpr float KHalfPi = 1.5707964f;
constexpr double KTwoPi = 6.283185307179586;
// The largest distance of a chord from the ellipse, in pixels.
constexpr float KSagitta = 0.2f;

// Calls put(m, cos, sin) for the 4q angles m x D (D = 2 pi / 4q), m = 0 .. 4q - 1: q points of
// the first quarter from a rotation recurrence (one sine and one cosine per shape), each turned
// into the other three quarters by exact 90-degree turns.
template <class Put> void ForEachAngle(int32 q, Put put)
{
    const double step = KTwoPi / double(4 * q);
    const float cd = float(std::cos(step)), sd = float(std::sin(step));
    float c = 1.0f, s = 0.0f;
    for (int32 i = 0; i < q; ++i) {
        put(i, c, s);
        put(i + q, -s, c);
        put(i + 2 * q, -c, -s);
        put(i + 3 * q, s, -c);
        const float nc = c * cd - s * sd;
        s = s * cd + c * sd;
        c = nc;
    }
}

} // namespace

int32 EllipseSegmentsPerQuarter(float rx, float ry)
{
    const float a = (std::fabs(rx) + std::fabs(ry)) * 0.5f;
    const float q = KHalfPi / (2.0f * std::acos(1.0f - KSagitta / a));
    if (std::isnan(q))
        return 0;
    // Beyond about 10^7 pixels the chord formula runs out of float precision (q turns
    // infinite); the cap keeps the vertex count 4q + 1 far from integer overflow.
    return q >= float(KMaxSegmentsPerQuarter) ? KMaxSegmentsPerQuarter
                                              : zp::DoubleToIntRound<int32>(double(q));
}

// --- CShape ---

CShape::~CShape()
{
    FreeBuffers();
}

void CShape::FreeBuffers()
{
    zp::CoreFree(m_vertices);
    zp::CoreFree(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
    m_vertexCapacity = m_indexCapacity = 0;
    m_vertexCount = m_indexCount = 0;
}

bool CShape::Build(const IShapeParameters& parameters)
{
    PrepareLayout(parameters);
    if (!AllocateBuffers())
        return false;
    Fill(parameters);
    return true;
}

bool CShape::Reserve(uint32 vertexBytes, uint32 indices)
{
    if (m_vertexCapacity < vertexBytes) {
        zp::CoreFree(m_vertices);
        m_vertices = static_cast<uint8*>(zp::CoreAlloc(vertexBytes));
        m_vertexCapacity = m_vertices ? vertexBytes : 0;
        if (!m_vertices) {
            m_vertexCount = m_indexCount = 0;
            return false;
        }
    }
    if (m_indexCapacity < indices) {
        zp::CoreFree(m_indices);
        m_indices = static_cast<uint16*>(zp::CoreAlloc(uint64(indices) * sizeof(uint16)));
        m_indexCapacity = m_indices ? indices : 0;
        if (!m_indices) {
            m_vertexCount = m_indexCount = 0;
            return false;
        }
    }
    return true;
}

// --- CShape2D ---

void CShape2D::SetAttributes(bool texCoords, bool color)
{
    m_texOffset = texCoords ? 8 : 0;
    m_colorOffset = color ? (texCoords ? 16 : 8) : 0;
}

bool CShape2D::AllocateBuffers()
{
    m_stride = uint8(8 + (m_texOffset ? 8 : 0) + (m_colorOffset ? 4 : 0));
    return Reserve(uint32(m_stride) * m_vertexCount, m_indexCount);
}

void CShape2D::PutColor(uint32 vertex, uint32 color)
{
    std::memcpy(Vertex(vertex) + m_colorOffset, &color, sizeof color);
}

// --- Lines and rectangles ---

void CLine::PrepareLayout(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const CLineParameters&>(parameters);
    SetAttributes(p.hasTexCoords != 0, p.hasColor != 0);
    m_vertexCount = 2;
    m_indexCount = 0;
}

void CLine::Fill(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const CLineParameters&>(parameters);
    const float pos[2][2] = {{p.x0, p.y0}, {p.x1, p.y1}};
    const float tex[2][2] = {{p.u0, p.v0}, {p.u1, p.v1}};
    for (uint32 v = 0; v < 2; ++v) {
        Position(v)[0] = pos[v][0];
        Position(v)[1] = pos[v][1];
        if (m_texOffset) {
            TexCoord(v)[0] = tex[v][0];
            TexCoord(v)[1] = tex[v][1];
        }
        if (m_colorOffset)
            PutColor(v, p.color);
    }
}

void CShape2D::FillRectangleCorners(const IRectangleParameters& p, const uint8 corners[4])
{
    for (uint32 v = 0; v < 4; ++v) {
        const bool right = (corners[v] & 1) != 0;
        const bool top = (corners[v] & 2) != 0;
        Position(v)[0] = right ? p.x1 : p.x0;
        Position(v)[1] = top ? p.y1 : p.y0;
        if (m_texOffset) {
            TexCoord(v)[0] = right ? p.u1 : p.u0;
            TexCoord(v)[1] = top ? p.v1 : p.v0;
        }
        if (m_colorOffset)
            PutColor(v, p.color);
    }
}

void CRectangle::PrepareLayout(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IRectangleParameters&>(parameters);
    SetAttributes(p.hasTexCoords != 0, p.hasColor != 0);
    m_vertexCount = 4;
    m_indexCount = 5;
}

void CRectangle::Fill(const IShapeParameters& parameters)
{
    // (x0, y1), (x1, y1), (x1, y0), (x0, y0); the indices close the outline.
    static const uint8 KCorners[4] = {2, 3, 1, 0};
    FillRectangleCorners(static_cast<const IRectangleParameters&>(parameters), KCorners);
    static const uint16 KIndices[5] = {0, 1, 2, 3, 0};
    std::memcpy(m_indices, KIndices, sizeof KIndices);
}

void CFilledRectangle::PrepareLayout(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IRectangleParameters&>(parameters);
    SetAttributes(p.hasTexCoords != 0, p.hasColor != 0);
    m_vertexCount = 4;
    m_indexCount = 0;
}

void CFilledRectangle::Fill(const IShapeParameters& parameters)
{
    // (x0, y1), (x1, y1), (x0, y0), (x1, y0): two triangles as a strip.
    static const uint8 KCorners[4] = {2, 3, 0, 1};
    FillRectangleCorners(static_cast<const IRectangleParameters&>(parameters), KCorners);
}

// --- Ellipses ---

void CEllipse::PrepareLayout(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IEllipseParameters&>(parameters);
    SetAttributes(p.hasTexCoords != 0, p.hasColor != 0);
    const float a = (std::fabs(p.rx) + std::fabs(p.ry)) * 0.5f;
    m_q = a > 0.0f ? EllipseSegmentsPerQuarter(p.rx, p.ry) : 0;
    m_vertexCount = a > 0.0f ? uint32(4 * m_q + 1) : 2;
    m_indexCount = 0;
}

namespace {

// Fills an ellipse's vertices through put(vertex, x, y, s, t). vertexOf(m, n) lists the vertices
// at angle m x D (at most two; -1 for none).
template <class Put, class VertexOf>
void FillEllipse(const IEllipseParameters& p, int32 q, uint32 count, bool degenerate,
                 VertexOf vertexOf, Put put)
{
    if (degenerate || std::fmax(std::fabs(p.rx), std::fabs(p.ry)) == 0.0f) {
        for (uint32 v = 0; v < count; ++v)
            put(v, p.cx, p.cy, p.tu + p.tru, p.tv);
        return;
    }
    const int32 n = 4 * q;
    const bool texFlat = p.tru == 0.0f && p.trv == 0.0f;
    ForEachAngle(q, [&](int32 m, float c, float s) {
        const float x = p.cx + p.rx * c, y = p.cy - p.ry * s;
        const float tx = texFlat ? p.tu : p.tu + p.tru * c;
        const float ty = texFlat ? p.tv : p.tv - p.trv * s;
        int32 vertices[2];
        vertexOf(m, n, vertices);
        for (int32 v : vertices)
            if (v >= 0 && uint32(v) < count)
                put(uint32(v), x, y, tx, ty);
    });
}

// Outline: vertex m, and vertex 4q repeats vertex 0.
void OutlineVertices(int32 m, int32 n, int32 out[2])
{
    out[0] = m;
    out[1] = m == 0 ? n : -1;
}

// Filled: vertex 0 at angle 0, odd vertices s at ((s + 1) / 2) D, even ones at -(s / 2) D.
void ZigzagVertices(int32 m, int32 n, int32 out[2])
{
    out[0] = m == 0 ? 0 : m <= n / 2 ? 2 * m - 1 : 2 * (n - m);
    out[1] = -1;
}

} // namespace

void CEllipse::Fill(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IEllipseParameters&>(parameters);
    FillEllipse(p, m_q, m_vertexCount, m_vertexCount <= 2, OutlineVertices,
                [&](uint32 v, float x, float y, float s, float t) {
                    Position(v)[0] = x;
                    Position(v)[1] = y;
                    if (m_texOffset) {
                        TexCoord(v)[0] = s;
                        TexCoord(v)[1] = t;
                    }
                    if (m_colorOffset)
                        PutColor(v, p.color);
                });
}

void CFilledEllipse::PrepareLayout(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IEllipseParameters&>(parameters);
    SetAttributes(p.hasTexCoords != 0, p.hasColor != 0);
    const float a = (std::fabs(p.rx) + std::fabs(p.ry)) * 0.5f;
    m_q = a > 0.0f ? EllipseSegmentsPerQuarter(p.rx, p.ry) : 0;
    m_vertexCount = a > 0.0f ? uint32(4 * m_q) : 3;
    m_indexCount = 0;
}

void CFilledEllipse::Fill(const IShapeParameters& parameters)
{
    const auto& p = static_cast<const IEllipseParameters&>(parameters);
    FillEllipse(p, m_q, m_vertexCount, m_vertexCount <= 3, ZigzagVertices,
                [&](uint32 v, float x, float y, float s, float t) {
                    Position(v)[0] = x;
                    Position(v)[1] = y;
                    if (m_texOffset) {
                        TexCoord(v)[0] = s;
                        TexCoord(v)[1] = t;
                    }
                    if (m_colorOffset)
                        PutColor(v, p.color);
                });
}

} // namespace renderer
