#include "Renderer/ThickLineMesher.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Math/DoubleToInt.h"
#include "Platform/Math/FastInvSqrt.h"

#include <cmath>

namespace renderer {

namespace {
constexpr float KHalfPi = 1.5707964f;
// The largest distance of a chord from its circle, in position units (pixels).
constexpr float KSagitta = 0.25f;
} // namespace

void CThickLineMesher::SetWidth(float width)
{
    if (width == m_width)
        return;
    m_width = width;
    m_halfWidth = width * 0.5f;
    // Below 0.5 the step formula has no capsule layout (and no value below 0.25): pointed ends.
    if (width < 0.5f) {
        m_vertsPerSegment = 6;
        return;
    }
    const float phi = std::acos(1.0f - KSagitta / m_halfWidth);
    const float q = KHalfPi / (2.0f * phi);
    m_vertsPerSegment = zp::DoubleToIntRound<int32>(double(q)) * 4 + 2;
    if (m_vertsPerSegment < 6)
        m_vertsPerSegment = 6;
}

bool CThickLineMesher::BuildCapTable()
{
    const int32 a = (m_vertsPerSegment - 6) / 4;
    if (a <= 0 || a == m_capSteps)
        return true;
    if (uint32(a) > m_capCapacity) {
        float* table = static_cast<float*>(zp::CoreAlloc(uint64(a) * 2 * sizeof(float)));
        if (!table)
            return false;
        zp::CoreFree(m_capTable);
        m_capTable = table;
        m_capCapacity = uint32(a);
    }
    m_capSteps = a;
    const float t = std::tan(KHalfPi / float(a + 1));
    float c = 0.0f;
    for (int32 k = 0; k < a; ++k) {
        c = (c + t) / (1.0f - c * t); // tan of (k + 1) x 90 degrees / (a + 1)
        const float r = zp::FastInvSqrt(c * c + 1.0f);
        m_capTable[2 * k] = r;
        m_capTable[2 * k + 1] = -c * r;
    }
    return true;
}

bool CThickLineMesher::Reserve(uint32 vertices, bool withTexCoords)
{
    const uint32 floats = vertices * (withTexCoords ? 4 : 2);
    if (floats > m_capacity) {
        float* buffer = static_cast<float*>(zp::CoreAlloc(uint64(floats) * sizeof(float)));
        if (!buffer)
            return false;
        zp::CoreFree(m_buffer);
        m_buffer = buffer;
        m_capacity = floats;
    }
    m_texCoordOffset = vertices * 2;
    return true;
}

void CThickLineMesher::WriteCapsule(const float* a, const float* b, uint32 at)
{
    const int32 steps = (m_vertsPerSegment - 6) / 4; // the table holds them (BuildCapTable)
    float dx = b[0] - a[0], dy = b[1] - a[1];
    const float lengthSquared = dx * dx + dy * dy;
    if (lengthSquared > 0.0f) {
        const float s = m_halfWidth * zp::FastInvSqrt(lengthSquared);
        dx *= s;
        dy *= s;
    } else {
        dx = dy = 0.0f; // coincident ends: a capsule of one point, which draws nothing
    }
    const float nx = -dy, ny = dx;
    float* p = m_buffer + 2 * at;
    auto put = [&p](float x, float y) {
        *p++ = x;
        *p++ = y;
    };
    put(a[0] - dx, a[1] - dy);
    for (int32 k = steps; k >= 1; --k) {
        const float cs = m_capTable[2 * (k - 1)], sn = -m_capTable[2 * (k - 1) + 1];
        put(a[0] + nx * cs - dx * sn, a[1] + ny * cs - dy * sn);
        put(a[0] - nx * cs - dx * sn, a[1] - ny * cs - dy * sn);
    }
    put(a[0] + nx, a[1] + ny);
    put(a[0] - nx, a[1] - ny);
    put(b[0] + nx, b[1] + ny);
    put(b[0] - nx, b[1] - ny);
    for (int32 k = 1; k <= steps; ++k) {
        const float cs = m_capTable[2 * (k - 1)], sn = -m_capTable[2 * (k - 1) + 1];
        put(b[0] + nx * cs + dx * sn, b[1] + ny * cs + dy * sn);
        put(b[0] - nx * cs + dx * sn, b[1] - ny * cs + dy * sn);
    }
    put(b[0] + dx, b[1] + dy);
}

void CThickLineMesher::Submit(uint32 vertexCount, bool withTexCoords)
{
    TDrawCall call;
    call.primitive = KPrimTriangleStrip;
    call.vertexCount = vertexCount;
    TVertexStream s;
    s.semantic = KSemPosition;
    s.components = 2;
    s.type = 4;
    s.stride = 8;
    s.pointer = uint64(uintptr_t(m_buffer));
    call.SetStream(0, s);
    if (withTexCoords) {
        s.semantic = KSemTexCoord;
        s.pointer = uint64(uintptr_t(m_buffer + m_texCoordOffset));
        call.SetStream(1, s);
    }
    m_renderer->Draw(call);
}

namespace {

struct TSegmentSource
{
    const T2DPolygon& polygon;
    uint32 Vertex(uint32 i) const
    {
        return polygon.indexCount > 0 && polygon.indices ? polygon.indices[i] : i;
    }
    uint32 Count() const
    {
        return polygon.indexCount > 0 && polygon.indices ? uint32(polygon.indexCount)
                                                         : polygon.vertexCount;
    }
};

} // namespace

void CThickLineMesher::DrawLines(const T2DPolygon& polygon)
{
    const TSegmentSource src{polygon};
    const uint32 segments = src.Count() / 2;
    if (!m_renderer || !polygon.positions || segments == 0)
        return;
    const uint32 n = uint32(m_vertsPerSegment);
    const uint32 total = segments * (n + 2) - 2;
    const bool tc = polygon.texCoords != nullptr;
    if (!Reserve(total, tc) || !BuildCapTable())
        return;
    uint32 at = 0;
    for (uint32 j = 0; j < segments; ++j) {
        const uint32 ia = src.Vertex(2 * j), ib = src.Vertex(2 * j + 1);
        const uint32 first = at + (j > 0 ? 1 : 0);
        WriteCapsule(polygon.positions + 2 * ia, polygon.positions + 2 * ib, first);
        if (j > 0) { // leading copy of vertex 0: a degenerate join
            m_buffer[2 * at] = m_buffer[2 * first];
            m_buffer[2 * at + 1] = m_buffer[2 * first + 1];
        }
        uint32 end = first + n;
        if (j + 1 < segments) { // trailing copy of vertex N - 1
            m_buffer[2 * end] = m_buffer[2 * (end - 1)];
            m_buffer[2 * end + 1] = m_buffer[2 * (end - 1) + 1];
            ++end;
        }
        if (tc) {
            float* t = m_buffer + m_texCoordOffset;
            for (uint32 v = at; v < end; ++v) {
                const uint32 from = (v < first + n / 2) ? ia : ib;
                t[2 * v] = polygon.texCoords[2 * from];
                t[2 * v + 1] = polygon.texCoords[2 * from + 1];
            }
        }
        at = end;
    }
    Submit(total, tc);
}

void CThickLineMesher::DrawLineStrip(const T2DPolygon& polygon)
{
    const TSegmentSource src{polygon};
    const uint32 count = src.Count();
    if (!m_renderer || !polygon.positions || count < 2)
        return;
    const uint32 segments = count - 1;
    const uint32 n = uint32(m_vertsPerSegment);
    const uint32 total = segments * n;
    const bool tc = polygon.texCoords != nullptr;
    if (!Reserve(total, tc) || !BuildCapTable())
        return;
    for (uint32 i = 0; i < segments; ++i) {
        const uint32 ia = src.Vertex(i), ib = src.Vertex(i + 1);
        WriteCapsule(polygon.positions + 2 * ia, polygon.positions + 2 * ib, i * n);
        if (tc) {
            float* t = m_buffer + m_texCoordOffset;
            for (uint32 v = 0; v < n; ++v) {
                const uint32 from = v < n / 2 ? ia : ib;
                t[2 * (i * n + v)] = polygon.texCoords[2 * from];
                t[2 * (i * n + v) + 1] = polygon.texCoords[2 * from + 1];
            }
        }
    }
    Submit(total, tc);
}

void CThickLineMesher::Release()
{
    zp::CoreFree(m_capTable);
    m_capTable = nullptr;
    m_capCapacity = 0;
    m_capSteps = 0;
    zp::CoreFree(m_buffer);
    m_buffer = nullptr;
    m_capacity = 0;
}

} // namespace renderer
