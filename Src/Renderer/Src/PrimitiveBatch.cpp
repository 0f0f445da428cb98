#include "Renderer/PrimitiveBatch.h"

#include "Renderer/IRenderer.h"

#include <cstring>

namespace renderer {

CPrimitiveBatch::CPrimitiveBatch(IRenderer* renderer, IFlushListener* listener)
    : m_renderer(renderer), m_listener(listener)
{
}

CPrimitiveBatch::~CPrimitiveBatch()
{
    zp::CoreFree(m_vertices);
    zp::CoreFree(m_indices);
}

bool CPrimitiveBatch::EnsureStores()
{
    if (!m_vertices)
        m_vertices = static_cast<uint8*>(zp::CoreAlloc(KVertexBytes));
    if (!m_indices)
        m_indices = static_cast<uint16*>(zp::CoreAlloc(KMaxIndices * sizeof(uint16)));
    return m_vertices && m_indices;
}

bool CPrimitiveBatch::AddPackedPolygon(const IPackedPolygon& polygon, uint32 mode)
{
    TSource source;
    source.packed = &polygon;
    source.vertexCount = polygon.vertexCount;
    if (polygon.indices && polygon.indexCount > 0) {
        source.indexCount = static_cast<uint32>(polygon.indexCount);
        source.indices = polygon.indices;
    }
    return Add(source, LayoutOf(polygon, mode));
}

bool CPrimitiveBatch::Add2DPolygon(const T2DPolygon& polygon, uint32 mode)
{
    if (polygon.normals) {
        // The 2-D packing has no room for normals: such a polygon is drawn directly, after
        // whatever is pending.
        if (m_renderer && m_vertexCount > 0)
            FlushForIncoming();
        return false;
    }
    TSource source;
    source.poly2 = &polygon;
    source.vertexCount = polygon.vertexCount;
    if (polygon.indices && polygon.indexCount > 0) {
        source.indexCount = static_cast<uint32>(polygon.indexCount);
        source.indices = polygon.indices;
    }
    return Add(source, LayoutOf(polygon, mode));
}

bool CPrimitiveBatch::Add3DPolygon(const T3DPolygon& polygon, uint32 mode)
{
    TSource source;
    source.poly3 = &polygon;
    source.vertexCount = polygon.vertexCount;
    if (polygon.indices && polygon.indexCount > 0) {
        source.indexCount = static_cast<uint32>(polygon.indexCount);
        source.indices = polygon.indices;
    }
    return Add(source, LayoutOf(polygon, mode));
}

uint32 CPrimitiveBatch::IndicesNeeded(const TSource& source, uint32 mode) const
{
    if (mode != KPrimTriangleStrip || m_vertexCount == 0)
        return source.indexCount;
    if (source.indexCount > 0)
        return (m_indexCount == 0 ? m_vertexCount : 0) + 3 + source.indexCount;
    return m_indexCount > 0 ? 3 + source.vertexCount : 0;
}

void CPrimitiveBatch::FlushForIncoming()
{
    if (m_listener && m_renderer && !m_flushing && m_vertexCount > 0)
        m_listener->OnBatchFlush(this);
    Flush();
}

bool CPrimitiveBatch::Add(const TSource& source, const TVertexLayout& layout)
{
    if (!m_renderer || !EnsureStores())
        return false;
    const uint32 n = source.vertexCount;
    const uint32 m = source.indexCount;
    const uint32 mode = layout.mode;
    // Equal layouts may place their attributes differently: the batch keeps writing at the
    // stride of the layout it holds.
    const bool sameLayout = layout == m_layout && m_vertexCount > 0;
    const uint32 stride = sameLayout ? m_stride : layout.GetStride();
    const bool indexed = m > 0;

    // A batch of points, lines or triangles draws indexed as soon as it holds indices, which
    // would hide un-indexed polygons: one kind per batch, a change of kind flushes.
    const bool kindChange =
        mode != KPrimTriangleStrip && m_vertexCount > 0 && indexed != (m_indexCount > 0);
    // Room is checked in vertices, bytes (packed vertices may be wider than 64 bytes) and in
    // the indices a strip join really appends.
    const uint64 verticesAfter = uint64(m_vertexCount) + n + 3;
    const bool noRoom = verticesAfter > KMaxVertices || verticesAfter * stride > KVertexBytes ||
                        (indexed && uint64(m_indexCount) + m + 3 > KMaxIndices) ||
                        uint64(m_indexCount) + IndicesNeeded(source, mode) > KMaxIndices;
    if (!sameLayout || noRoom || kindChange) {
        FlushForIncoming();
        m_layout = layout;
        m_stride = stride;
    }

    if (mode == KPrimLineStrip || mode == KPrimTriangleFan || n >= KMaxVertices ||
        m >= KMaxIndices || uint64(n + 3) * stride > KVertexBytes)
        return false;
    if (n == 0)
        return true;

    const uint32 c = m_vertexCount;
    if (mode != KPrimTriangleStrip || c == 0) {
        if (indexed)
            AppendIndices(source, c);
        AppendVertices(source, 0, n);
        return true;
    }

    // Joining a strip to the content: degenerate triangles, and the new strip's own sequence
    // starts at an even position so that it keeps its winding.
    if (indexed || m_indexCount > 0) {
        if (m_indexCount == 0)
            for (uint32 i = 0; i < c; ++i)
                AppendIndex(i);
        AppendVertices(source, 0, n);
        const uint16 last = m_indices[m_indexCount - 1];
        const bool odd = (m_indexCount & 1u) != 0;
        AppendIndex(last);
        if (odd)
            AppendIndex(last);
        AppendIndex(c + (indexed ? source.indices[0] : 0u));
        if (indexed)
            AppendIndices(source, c);
        else
            for (uint32 i = 0; i < n; ++i)
                AppendIndex(c + i);
        return true;
    }
    const bool odd = (c & 1u) != 0;
    AppendVertexCopy(c - 1);
    if (odd)
        AppendVertexCopy(c - 1);
    AppendVertices(source, 0, 1);
    AppendVertices(source, 0, n);
    return true;
}

void CPrimitiveBatch::AppendIndices(const TSource& source, uint32 base)
{
    for (uint32 i = 0; i < source.indexCount; ++i)
        AppendIndex(base + source.indices[i]);
}

void CPrimitiveBatch::AppendVertexCopy(uint32 index)
{
    std::memmove(m_vertices + size_t(m_vertexCount) * m_stride,
                 m_vertices + size_t(index) * m_stride, m_stride);
    ++m_vertexCount;
}

void CPrimitiveBatch::AppendVertices(const TSource& source, uint32 first, uint32 count)
{
    uint8* out = m_vertices + size_t(m_vertexCount) * m_stride;
    if (source.packed) {
        // Packed vertices are copied as they are; a polygon whose own vertex size differs from
        // the layout's stride is copied vertex by vertex, never past either end.
        const uint32 size = source.packed->GetVertexSize();
        const uint8* in = static_cast<const uint8*>(source.packed->vertices) + size_t(first) * size;
        if (size == m_stride) {
            std::memcpy(out, in, size_t(count) * size);
        } else {
            const uint32 copy = size < m_stride ? size : m_stride;
            for (uint32 i = 0; i < count; ++i) {
                std::memcpy(out + size_t(i) * m_stride, in + size_t(i) * size, copy);
                std::memset(out + size_t(i) * m_stride + copy, 0, m_stride - copy);
            }
        }
        m_vertexCount += count;
        return;
    }
    const uint32 dims = source.poly3 ? 3 : 2;
    const float* positions = source.poly3 ? source.poly3->positions : source.poly2->positions;
    const float* tex = source.poly3 ? source.poly3->texCoords : source.poly2->texCoords;
    const uint32* colors = source.poly3 ? source.poly3->colors : source.poly2->colors;
    const float* normals = source.poly3 ? source.poly3->normals : nullptr;
    for (uint32 i = first; i < first + count; ++i) {
        uint8* v = out;
        std::memcpy(v, positions + size_t(i) * dims, dims * 4u);
        v += dims * 4u;
        if (tex) {
            std::memcpy(v, tex + size_t(i) * 2, 8);
            v += 8;
        }
        if (colors) {
            std::memcpy(v, colors + i, 4);
            v += 4;
        }
        if (normals)
            std::memcpy(v, normals + size_t(i) * 3, 12);
        out += m_stride;
    }
    m_vertexCount += count;
}

void CPrimitiveBatch::Flush()
{
    if (!m_renderer || m_flushing || m_vertexCount == 0)
        return;
    m_flushing = true;
    TDrawCall call;
    call.primitive = m_layout.mode;
    call.vertexCount = m_vertexCount;
    if (m_indexCount > 0) {
        call.indexCount = m_indexCount;
        call.indices = m_indices;
    }
    static const uint32 KSemantics[4] = {KSemPosition, KSemTexCoord, KSemColor, KSemNormal};
    uint32 slot = 0;
    for (uint32 a = 0; a < 4; ++a) {
        const TVertexAttribute& attribute = m_layout.attributes[a];
        if (attribute.count == 0)
            continue;
        TVertexStream stream;
        stream.semantic = KSemantics[a];
        stream.components = attribute.count;
        stream.type = attribute.type;
        stream.normalized = attribute.normalized;
        stream.stride = m_stride;
        stream.pointer = reinterpret_cast<uint64>(m_vertices + attribute.offset);
        stream.buffer = KNone;
        call.SetStream(slot++, stream);
    }
    m_renderer->Draw(call);
    m_vertexCount = 0;
    m_indexCount = 0;
    m_flushing = false;
}

} // namespace renderer
