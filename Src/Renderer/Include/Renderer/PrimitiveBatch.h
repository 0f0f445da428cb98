#pragma once

// CPrimitiveBatch: gathers many small polygons of one vertex layout into a client-side vertex
// and index store and hands them to the renderer as one draw (IRenderer::Draw) when the layout
// changes, when the store is full or when asked to. Triangle strips are joined with degenerate
// triangles so that each strip keeps its winding. Render thread only.
//
// Store limits: 8,192 vertices (524,288 bytes) and 32,768 16-bit indices; a polygon is taken
// only when 3 vertices and 3 indices of room remain beyond it (for a strip join).

#include "Platform/Alloc/MemMgr.h"
#include "Renderer/VertexLayout.h"

namespace renderer {

class IRenderer;
class CPrimitiveBatch;

class IFlushListener
{
public:
    // Called just before a batch holding vertices flushes itself for an incoming polygon.
    virtual void OnBatchFlush(CPrimitiveBatch* batch) = 0;

protected:
    ~IFlushListener() = default;
};

class CPrimitiveBatch : public zp::zpAlloc
{
public:
    static constexpr uint32 KMaxVertices = 8192;
    static constexpr uint32 KMaxIndices = 32768;
    static constexpr uint32 KVertexBytes = 524288;

    CPrimitiveBatch(IRenderer* renderer, IFlushListener* listener);
    ~CPrimitiveBatch();
    CPrimitiveBatch(const CPrimitiveBatch&) = delete;
    CPrimitiveBatch& operator=(const CPrimitiveBatch&) = delete;

    // True when the polygon is now in the batch; false when refused (the caller then draws it
    // directly: whatever was pending has been flushed first, so the order holds).
    bool AddPackedPolygon(const IPackedPolygon& polygon, uint32 mode);
    bool Add2DPolygon(const T2DPolygon& polygon, uint32 mode);
    bool Add3DPolygon(const T3DPolygon& polygon, uint32 mode);

    void Flush();

    // True while Flush hands the batch to the renderer (its state is applied already).
    bool IsFlushing() const { return m_flushing; }
    uint32 GetVertexCount() const { return m_vertexCount; }
    uint32 GetIndexCount() const { return m_indexCount; }
    const TVertexLayout& GetLayout() const { return m_layout; }
    const uint8* GetVertexData() const { return m_vertices; }
    const uint16* GetIndexData() const { return m_indices; }

private:
    // Where the vertices of an incoming polygon come from.
    struct TSource
    {
        const IPackedPolygon* packed = nullptr;
        const T2DPolygon* poly2 = nullptr;
        const T3DPolygon* poly3 = nullptr;
        uint32 vertexCount = 0;
        uint32 indexCount = 0; // 0: not indexed
        const uint16* indices = nullptr;
    };

    bool Add(const TSource& source, const TVertexLayout& layout);
    bool EnsureStores();
    void FlushForIncoming();
    // Indices the append needs beyond the current ones.
    uint32 IndicesNeeded(const TSource& source, uint32 mode) const;
    void AppendVertices(const TSource& source, uint32 first, uint32 count);
    void AppendVertexCopy(uint32 index);
    void AppendIndex(uint32 value) { m_indices[m_indexCount++] = static_cast<uint16>(value); }
    void AppendIndices(const TSource& source, uint32 base);

    IRenderer* m_renderer;
    IFlushListener* m_listener;
    TVertexLayout m_layout;
    uint32 m_stride = 0;
    uint8* m_vertices = nullptr;
    uint16* m_indices = nullptr;
    uint32 m_vertexCount = 0;
    uint32 m_indexCount = 0;
    bool m_flushing = false;
};

} // namespace renderer
