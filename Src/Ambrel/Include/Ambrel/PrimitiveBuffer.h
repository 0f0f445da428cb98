#pragma once

// Primitive buffers: the CPU-side and GPU-side batches of styled lines (PrimitiveBufferPolyLine:
// bands with casing, caps, patterns and soft edges) and filled polygons (PrimitiveBufferPolygon:
// fills and outlines) that line-like and area-like layers draw into tile textures.
//
// Vertex formats (tightly packed 32-bit fields; positions relative to the buffer's origin, the
// tile's lower-left corner in integer WGS units):
//   polyline, 28 bytes: x, y (float), colour (4 x uint8, R G B A), u, v, blur value, blur
//   coordinate (float);
//   polygon, 20 bytes: x, y (float), colour (4 x uint8), u, v (float).
// Indices are uint16 triangle lists, relative to the first vertex of their batch: a new batch
// starts before a line would make its batch hold more than 65,534 vertices (polygons: 65,535),
// and one line longer than that is split into several batches (never wrapped).
//
// Sets: the polyline buffer keeps two: set 0 the outer band of a cased line (or the whole line),
// set 1 the inner band. The polygon buffer uses set 0.
//
// Threads: a buffer is built by one worker (Init, adds, Finish), then used by the render thread
// only (UploadBuffers, drawing, ReleaseBuffers). No lock.

#include "Ambrel/MapTexture.h"
#include "Ambrel/MarginPointsCreator.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/STL/stl_vector.h"
#include "Renderer/IRenderer.h"

namespace zp {

// One line or polygon handed to the primitive buffers.
struct TPrimitiveDesc : zpAlloc
{
    using TPoint = CMarginPointsCreator::TPoint;

    explicit TPrimitiveDesc(int32 kind = 1) : kind(kind) {}

    // Four (u, v) pairs per pass, each for the left side, the right side, the left cap point
    // and the right cap point: pairs 0-3 for the second (inner) width, pairs 4-7 for the first.
    // From the map texture's cap pieces of twice each width, inset 0.5; nothing without one.
    void SetTextureCoords(const CMapTexture* mapTexture);

    int32 kind;                        // 1 line, 2 polygon
    vector<TPoint> points;             // integer WGS units
    vector<uint16> indices;            // optional triangulation of a polygon
    uint32 polygonColor = 0xFFFFFFFFu; // red in the low byte
    float width1 = 0.0f;               // outer width (units of 32 coordinate units)
    float blur = 0.0f;
    float width2 = 0.0f;         // inner width; 0: no casing
    uint32 color1 = 0xFFFFFFFFu; // inner colour (red in the low byte)
    uint32 color2 = 0xFFFFFFFFu; // outer colour
    float texCoords[16] = {};
};

// Caller-owned arrays a buffer grows and keeps its data in (reused from tile to tile).
struct TPrimitiveStorage
{
    vector<float> vertices[2];
    vector<uint16> indices[2];
};

struct TBatchStart
{
    uint32 firstVertex; // floats (polyline) or vertices (polygon)
    uint32 firstIndex;
};

class PrimitiveBuffer : public zpAlloc
{
public:
    enum : int32 { KPolyLine = 1, KPolygon = 2 };
    using TPoint = CMarginPointsCreator::TPoint;

    explicit PrimitiveBuffer(int32 kind) : m_kind(kind) {}
    virtual ~PrimitiveBuffer() = default;
    PrimitiveBuffer(const PrimitiveBuffer&) = delete;
    PrimitiveBuffer& operator=(const PrimitiveBuffer&) = delete;

    virtual void Init(int32 pointHint, int32 indexHint, TPrimitiveStorage* storage) = 0;
    virtual void Finish() = 0;

    int32 GetKind() const { return m_kind; }
    bool IsInitialised() const { return m_initialised; }
    uint32 GetVertexBuffer(int32 set) const { return m_vertexBuffer[set & 1]; }
    uint32 GetIndexBuffer(int32 set) const { return m_indexBuffer[set & 1]; }

protected:
    // Moves the set's arrays to the GPU; frees them unless they live in caller storage.
    bool UploadSet(renderer::IRenderer* renderer, int32 set, vector<float>& vertices,
                   vector<uint16>& indices);
    void ReleaseSet(renderer::IRenderer* renderer, int32 set, bool bDelete);

    uint32 m_vertexBuffer[2] = {renderer::KNone, renderer::KNone};
    uint32 m_indexBuffer[2] = {renderer::KNone, renderer::KNone};
    uint32 m_uploadedIndices[2] = {0, 0}; // index counts kept once the arrays are freed
    bool m_initialised = false;
    TPrimitiveStorage* m_storage = nullptr;
    int32 m_kind;
};

class PrimitiveBufferPolyLine : public PrimitiveBuffer
{
public:
    static constexpr uint32 KFloatsPerVertex = 7;
    static constexpr uint32 KMaxBatchVertices = 0xFFFE;
    // Modes of AddPolyLineToBuffer.
    enum : int32 { KSegments = 0, KSegments1 = 1, KMapPattern = 2, KBand = 3 };

    PrimitiveBufferPolyLine() : PrimitiveBuffer(KPolyLine) {}

    // pointHint -1: 16,384; 0 leaves the buffer uninitialised (adds and uploads do nothing).
    void Init(int32 pointHint, int32 indexHint, TPrimitiveStorage* storage) override;
    void Finish() override;

    // Triangulates one line (origin: the buffer's origin, null = (0, 0)).
    void AddPolyLineToBuffer(const TPrimitiveDesc& desc, bool noCaps, const int32 origin[2],
                             int32 mode, const CMapTexture* mapTexture);
    bool UploadBuffers(renderer::IRenderer* renderer);
    void ReleaseBuffers(renderer::IRenderer* renderer, bool bDelete);

    void SetMarginPointsCreator(const CMarginPointsCreator* creator) { m_pMargin = creator; }
    void SetDrawShift(float x, float y)
    {
        m_shift[0] = x;
        m_shift[1] = y;
    }
    const float* GetDrawShift() const { return m_shift; }
    void SetPatternTexture(int32 id) { m_patternTexture = id; }
    int32 GetPatternTexture() const { return m_patternTexture; }
    void SetBlur(bool blur) { m_blur = blur; }
    bool GetBlur() const { return m_blur; }
    void SetCapType(int32 capType) { m_capType = capType; }
    int32 GetCapType() const { return m_capType; }
    void SetOwnerFlag(bool flag) { m_owner = flag; }
    bool GetOwnerFlag() const { return m_owner; }
    // Indices of the set: of the GPU buffer once uploaded, else of the CPU array.
    uint32 GetIndexCount(int32 set) const;
    uint32 GetVertexFloatCount(int32 set) const;
    const vector<TBatchStart>& GetBatchList(int32 set) const { return m_batches[set & 1]; }
    // CPU arrays (empty once uploaded without caller storage); for tests and tools.
    const vector<float>& GetVertices(int32 set) const { return *m_vertices[set & 1]; }
    const vector<uint16>& GetIndices(int32 set) const { return *m_indices[set & 1]; }

private:
    // Appends points as one band (quads false) or as quads of four to the set.
    void AddToSet(int32 set, const TPoint* points, int32 count, bool quads, uint32 color,
                  const int32 origin[2], const float* texCoords, const float* bandCoords, bool caps,
                  float blurValue);
    bool Reserve(int32 set, uint64 floats, uint64 indices);

    vector<TPoint> m_tempA, m_tempB;
    vector<float> m_tempTex;
    const CMarginPointsCreator* m_pMargin = nullptr;
    vector<float> m_ownVertices[2];
    vector<uint16> m_ownIndices[2];
    vector<float>* m_vertices[2] = {&m_ownVertices[0], &m_ownVertices[1]};
    vector<uint16>* m_indices[2] = {&m_ownIndices[0], &m_ownIndices[1]};
    vector<TBatchStart> m_batches[2];
    uint32 m_batchBase[2] = {0, 0};
    uint32 m_batchCount[2] = {0, 0};
    float m_shift[2] = {0.0f, 0.0f};
    int32 m_patternTexture = -1;
    bool m_blur = false;
    bool m_owner = false;
    int32 m_capType = 0;
    int32 m_pointStep = 0;
    int32 m_indexStep = 0;
};

class PrimitiveBufferPolygon : public PrimitiveBuffer
{
public:
    static constexpr uint32 KFloatsPerVertex = 5;
    static constexpr uint32 KMaxBatchVertices = 0xFFFF;

    PrimitiveBufferPolygon() : PrimitiveBuffer(KPolygon) {}

    // Vertex capacity pointHint (-1: 65,536), index capacity indexHint (-1: 3 x vertices).
    void Init(int32 pointHint, int32 indexHint, TPrimitiveStorage* storage) override;
    void Finish() override {}

    // One fill: the points (moved by offset and, unless absolute, made relative to the origin
    // rectangle's lower-left corner). An offset of (0, 0) means a closed ring whose last point
    // repeats the first (dropped). Without a triangulation in desc the ring is ear-clipped
    // (a fan when that fails). A fill that would pass Init's capacities is refused (logged).
    // Answers the point past the last one read.
    const TPoint* AddPolygon(const TPrimitiveDesc& desc, const CMapTexture* mapTexture,
                             const int32 originRect[4], const TPoint& offset, bool absolute);
    // A band of the description's first width around the polygon's points (no caps).
    void AddPolygonOutline(const TPrimitiveDesc& desc, const CMapTexture* mapTexture,
                           const int32 originRect[4]);
    bool UploadBuffers(renderer::IRenderer* renderer);
    void ReleaseBuffers(renderer::IRenderer* renderer, bool bDelete);

    void SetOrigin(const int32 rect[4]);
    void SetTileSubRect(const float rect[4]);
    void SetMapTexture(const CMapTexture* mapTexture) { m_pMapTexture = mapTexture; }
    void SetMarginPointsCreator(const CMarginPointsCreator* creator) { m_pMargin = creator; }
    void SetFillTexture(int32 id) { m_fillTexture = id; }
    int32 GetFillTexture() const { return m_fillTexture; }
    uint32 GetIndexCount() const
    {
        return m_vertexBuffer[0] != renderer::KNone ? m_uploadedIndices[0]
                                                    : uint32(m_indices->size());
    }
    uint32 GetVertexCount() const { return uint32(m_vertices->size() / KFloatsPerVertex); }
    const vector<TBatchStart>& GetBatchList() const { return m_batches; }
    const int32* GetOriginRect() const { return m_origin; }
    const float* GetTileSubRect() const { return m_subRect; }
    const CMapTexture* GetMapTexture() const { return m_pMapTexture; }
    // Not supported by polygon buffers (batches carry the starts): assert and answer 0.
    uint32 GetStartIndex() const;
    uint32 GetStartVertex() const;
    const vector<float>& GetVertices() const { return *m_vertices; }
    const vector<uint16>& GetIndices() const { return *m_indices; }

private:
    // Starts a new batch when n more vertices would pass the limit.
    void BeginVertices(uint32 n);
    void PushVertex(float x, float y, uint32 color, float u, float v);

    vector<float> m_ownVertices;
    vector<uint16> m_ownIndices;
    vector<float>* m_vertices = &m_ownVertices;
    vector<uint16>* m_indices = &m_ownIndices;
    uint64 m_vertexCapacity = 0; // floats
    uint64 m_indexCapacity = 0;
    uint32 m_batchBase = 0;
    uint32 m_batchCount = 0;
    vector<TBatchStart> m_batches;
    const CMarginPointsCreator* m_pMargin = nullptr;
    int32 m_origin[4] = {0, 0, 0, 0};
    float m_subRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const CMapTexture* m_pMapTexture = nullptr;
    int32 m_fillTexture = 0;
    vector<TPoint> m_temp;
};

} // namespace zp
