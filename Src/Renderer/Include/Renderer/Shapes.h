#pragma once

// 2-D shapes described by parameter objects, and the shape objects that turn them into
// interleaved vertex arrays for the renderer.
//
// Parameters: lines and rectangles by two points, ellipses and circles by centre and radii,
// each with optional texture coordinates and an optional colour. GetShapeType tells the kind
// (0 line, 1 rectangle, 2 circle, 3 ellipse, 4 filled rectangle, 5 filled circle, 6 filled
// ellipse) and with it the class: the shape renderer relies on types 0, 1 and 4 coming from
// the two-point classes and 2, 3, 5 and 6 from the ellipse classes.
//
// Vertex layout of every 2-D shape: position 2 floats at 0; texture coordinates 2 floats at 8
// when present; colour 4 bytes (the 32-bit colour as stored) at 16 after texture coordinates,
// else at 8. Stride 8, plus 8 with texture coordinates, plus 4 with colour.
//
// Ellipses are tessellated with q segments a quarter, q chosen so that no chord departs more
// than about 0.2 pixel from the curve (q = 0 below a mean radius of about 0.15 pixel).

#include "Platform/Alloc/MemMgr.h"
#include "Renderer/RendererTypes.h"

namespace renderer {

class IShapeParameters
{
public:
    virtual ~IShapeParameters() = default;
    virtual uint32 GetShapeType() const = 0;
};

// The fields of the two-point shapes (lines and rectangles).
struct TTwoPointFields
{
    float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
    float u0 = 0.0f, v0 = 0.0f, u1 = 0.0f, v1 = 0.0f;
    uint32 color = 0;
    uint8 hasTexCoords = 0;
    uint8 hasColor = 0;

    void SetPoints(float ax, float ay, float bx, float by) { x0 = ax, y0 = ay, x1 = bx, y1 = by; }
    void SetTexCoords(float au, float av, float bu, float bv)
    {
        u0 = au, v0 = av, u1 = bu, v1 = bv;
        hasTexCoords = 1;
    }
    void SetShapeColor(uint32 value)
    {
        color = value;
        hasColor = 1;
    }
};

class CLineParameters final : public IShapeParameters, public TTwoPointFields
{
public:
    uint32 GetShapeType() const override { return 0; }
};

class IRectangleParameters : public IShapeParameters, public TTwoPointFields
{
};

class CRectangleParameters final : public IRectangleParameters
{
public:
    uint32 GetShapeType() const override { return 1; }
};

class CFilledRectangleParameters final : public IRectangleParameters
{
public:
    uint32 GetShapeType() const override { return 4; }
};

class IEllipseParameters : public IShapeParameters
{
public:
    void SetEllipse(float x, float y, float radiusX, float radiusY)
    {
        cx = x, cy = y, rx = radiusX, ry = radiusY;
    }
    void SetTexEllipse(float u, float v, float radiusU, float radiusV)
    {
        tu = u, tv = v, tru = radiusU, trv = radiusV;
        hasTexCoords = 1;
    }
    void SetShapeColor(uint32 value)
    {
        color = value;
        hasColor = 1;
    }

    float cx = 0.0f, cy = 0.0f, rx = 0.0f, ry = 0.0f;
    float tu = 0.0f, tv = 0.0f, tru = 0.0f, trv = 0.0f;
    uint32 color = 0;
    uint8 hasTexCoords = 0;
    uint8 hasColor = 0;
};

class ICircleParameters : public IEllipseParameters
{
public:
    void SetCircle(float x, float y, float radius) { SetEllipse(x, y, radius, radius); }
    void SetTexCircle(float u, float v, float radius) { SetTexEllipse(u, v, radius, radius); }
};

class CEllipseParameters final : public IEllipseParameters
{
public:
    uint32 GetShapeType() const override { return 3; }
};

class CFilledEllipseParameters final : public IEllipseParameters
{
public:
    uint32 GetShapeType() const override { return 6; }
};

class CCircleParameters final : public ICircleParameters
{
public:
    uint32 GetShapeType() const override { return 2; }
};

class CFilledCircleParameters final : public ICircleParameters
{
public:
    uint32 GetShapeType() const override { return 5; }
};

// Segments a quarter for the mean radius (|rx| + |ry|) / 2; 0 for NaN, at most
// KMaxSegmentsPerQuarter (reached near a mean radius of 10^7 pixels).
constexpr int32 KMaxSegmentsPerQuarter = 4096;
int32 EllipseSegmentsPerQuarter(float rx, float ry);

class IShape
{
public:
    virtual ~IShape() = default;
    virtual uint32 GetPrimitiveMode() const = 0;
    virtual const void* GetVertexData() const = 0;
    virtual uint32 GetVertexCount() const = 0;
    virtual const uint16* GetIndexData() const = 0;
    virtual uint32 GetIndexCount() const = 0;
    virtual bool Is2D() const = 0;
    virtual bool HasTexCoords() const = 0;
    virtual bool HasColors() const = 0;
    virtual bool HasNormals() const = 0;
};

// A shape with owned vertex and index buffers that only grow.
class CShape : public IShape, public zp::zpAlloc
{
public:
    CShape() = default;
    ~CShape() override;
    CShape(const CShape&) = delete;
    CShape& operator=(const CShape&) = delete;

    const void* GetVertexData() const override { return m_vertices; }
    uint32 GetVertexCount() const override { return m_vertexCount; }
    const uint16* GetIndexData() const override { return m_indices; }
    uint32 GetIndexCount() const override { return m_indexCount; }

    // PrepareLayout, AllocateBuffers, then the shape fills its buffers. False when the buffers
    // cannot be allocated (the counts are then 0).
    virtual bool Build(const IShapeParameters& parameters);
    // Counts and attribute offsets from the parameters.
    virtual void PrepareLayout(const IShapeParameters& parameters) = 0;
    virtual bool AllocateBuffers() = 0;
    // Frees both buffers.
    void FreeBuffers();

protected:
    virtual void Fill(const IShapeParameters& parameters) = 0;
    bool Reserve(uint32 vertexBytes, uint32 indices);

    uint8* m_vertices = nullptr;
    uint32 m_vertexCapacity = 0; // bytes
    uint32 m_vertexCount = 0;
    uint16* m_indices = nullptr;
    uint32 m_indexCapacity = 0; // indices
    uint32 m_indexCount = 0;
};

class CShape2D : public CShape
{
public:
    bool Is2D() const override { return true; }
    bool HasTexCoords() const override { return m_texOffset != 0; }
    bool HasColors() const override { return m_colorOffset != 0; }
    bool HasNormals() const override { return false; }
    bool AllocateBuffers() override;
    uint8 GetStride() const { return m_stride; }
    uint8 GetTexCoordOffset() const { return m_texOffset; }
    uint8 GetColorOffset() const { return m_colorOffset; }

protected:
    // Offsets and stride for the two flags; the counts are the caller's.
    void SetAttributes(bool texCoords, bool color);
    float* Position(uint32 vertex) { return reinterpret_cast<float*>(Vertex(vertex)); }
    float* TexCoord(uint32 vertex)
    {
        return reinterpret_cast<float*>(Vertex(vertex) + m_texOffset);
    }
    void PutColor(uint32 vertex, uint32 color);
    uint8* Vertex(uint32 vertex) { return m_vertices + uint64(vertex) * m_stride; }
    // The four corners of a rectangle in the given order: corners[v] is 2 bits, bit 0 picks
    // x1 over x0 (and u1 over u0), bit 1 picks y1 over y0 (and v1 over v0).
    void FillRectangleCorners(const IRectangleParameters& p, const uint8 corners[4]);

    uint8 m_stride = 8;
    uint8 m_texOffset = 0;
    uint8 m_colorOffset = 0;
};

class CLine final : public CShape2D
{
public:
    uint32 GetPrimitiveMode() const override { return KPrimLines; }
    void PrepareLayout(const IShapeParameters& parameters) override;

protected:
    void Fill(const IShapeParameters& parameters) override;
};

class CRectangle final : public CShape2D
{
public:
    uint32 GetPrimitiveMode() const override { return KPrimLineStrip; }
    void PrepareLayout(const IShapeParameters& parameters) override;

protected:
    void Fill(const IShapeParameters& parameters) override;
};

class CFilledRectangle final : public CShape2D
{
public:
    uint32 GetPrimitiveMode() const override { return KPrimTriangleStrip; }
    void PrepareLayout(const IShapeParameters& parameters) override;

protected:
    void Fill(const IShapeParameters& parameters) override;
};

// Ellipse outline: 4q + 1 vertices, the last repeating the first (2 when degenerate).
class CEllipse final : public CShape2D
{
public:
    uint32 GetPrimitiveMode() const override { return KPrimLineStrip; }
    void PrepareLayout(const IShapeParameters& parameters) override;

protected:
    void Fill(const IShapeParameters& parameters) override;

private:
    int32 m_q = 0;
};

// Filled ellipse: 4q vertices zigzagging from angle 0 to pi across the ellipse (3 when
// degenerate).
class CFilledEllipse final : public CShape2D
{
public:
    uint32 GetPrimitiveMode() const override { return KPrimTriangleStrip; }
    void PrepareLayout(const IShapeParameters& parameters) override;

protected:
    void Fill(const IShapeParameters& parameters) override;

private:
    int32 m_q = 0;
};

} // namespace renderer
