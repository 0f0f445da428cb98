#pragma once

// Primitive records: what the vertex-buffer builders of the render layers (polygons, areas,
// links, buildings, polylines, turn arrows) hand to the primitive buffers for one shape, and the
// widening of line widths by zoom level that the link, area and polyline layers apply first.
//
// The zoom distance table is process-wide: T[0] = 0, T[1] = 100 x scale, T[k] = 2 T[k - 1] up
// to T[21]; it is rebuilt when a different width scale is asked for. Threads: the thread that
// builds layer buffers (one at a time; the table is not locked).

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Types.h"

namespace zp {

// The line texture of a layer as the polyline records read it: the texture coordinates (four
// floats) of a line of the given width, inset by the given amount.
class ILineTextureCoords
{
public:
    virtual ~ILineTextureCoords() = default;
    virtual void GetLineCoords(float width, float inset, float* coords) const = 0;
};

class TPrimitive : public zpAlloc
{
public:
    struct TVertex
    {
        int32 x, y;
    };

    explicit TPrimitive(int32 kind);
    TPrimitive(const TPrimitive& other);
    TPrimitive& operator=(const TPrimitive& other);
    virtual ~TPrimitive();

    // The array is reallocated to count and the data copied; false when allocation fails (the
    // array is then empty).
    bool SetVertices(const TVertex* vertices, uint32 count);
    bool SetIndices(const uint16* indices, uint32 count);
    void FreeArrays();

    int32 GetKind() const { return m_kind; }
    const TVertex* GetVertices() const { return m_vertices; }
    const uint16* GetIndices() const { return m_indices; }
    uint32 GetVertexCount() const { return m_vertexCount; }
    uint32 GetIndexCount() const { return m_indexCount; }
    int32 GetTexture() const { return m_texture; }
    int32 GetStyleValue() const { return m_styleValue; }
    float GetStyleFactor() const { return m_styleFactor; }
    uint8 GetStyleFlag() const { return m_styleFlag; }
    // Texture together with the style value, factor and flag.
    void SetStyle(int32 texture, int32 value, float factor, uint8 flag)
    {
        m_texture = texture;
        m_styleValue = value;
        m_styleFactor = factor;
        m_styleFlag = flag;
    }
    void SetTexture(int32 texture) { m_texture = texture; }
    int32 GetValue() const { return m_value; }
    void SetValue(int32 value) { m_value = value; }

private:
    void CopyFrom(const TPrimitive& other);

    int32 m_kind;
    TVertex* m_vertices = nullptr;
    uint16* m_indices = nullptr;
    uint32 m_vertexCount = 0;
    uint32 m_indexCount = 0;
    int32 m_texture = -1;
    int32 m_styleValue = 0;
    float m_styleFactor = 0.0f;
    uint8 m_styleFlag = 0;
    int32 m_value = 0;
};

class TPolygonPrimitive : public TPrimitive
{
public:
    explicit TPolygonPrimitive(int32 kind) : TPrimitive(kind) {}

    float GetFactor() const { return m_factor; }
    void SetFactor(float factor) { m_factor = factor; }
    // ARGB, alpha in the top byte.
    uint32 GetColor() const { return m_color; }
    void SetColor(uint32 color) { m_color = color; }

private:
    float m_factor = 1.0f;
    uint32 m_color = 0xFFFFFFFFu;
};

class TPolyLinePrimitive : public TPolygonPrimitive
{
public:
    // Four groups of four texture coordinates.
    struct TTexBlock
    {
        float v[16];
    };

    // Kind 1; rebuilds the zoom table when it was not built or built for another scale.
    explicit TPolyLinePrimitive(float widthScale);

    // Rebuilds the zoom table when it was built for another scale (not when never built).
    static void UpdateZoomTable(float widthScale);
    // The process-wide table (for tests): 22 entries; whether and for which scale it was built.
    static const float* GetZoomTable();
    static bool IsZoomTableBuilt();
    static float GetZoomTableScale();
    // Builds or rebuilds for the scale; counts the builds (for tests).
    static uint32 GetZoomTableBuilds();

    float GetLineWidth() const { return m_lineWidth; }
    void SetLineWidth(float width) { m_lineWidth = width; }
    float GetLineValue() const { return m_lineValue; }
    void SetLineValue(float value) { m_lineValue = value; }
    int32 GetLineData() const { return m_lineData; }
    void SetLineData(int32 data) { m_lineData = data; }
    // 0: the line has no border.
    float GetBorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(float width) { m_borderWidth = width; }
    float GetWidthScale() const { return m_widthScale; }
    void GetPair(int32& a, int32& b) const
    {
        a = m_pair[0];
        b = m_pair[1];
    }
    void SetPair(int32 a, int32 b)
    {
        m_pair[0] = a;
        m_pair[1] = b;
    }
    const TTexBlock& GetTexBlock() const { return m_texBlock; }
    void SetTexBlock(const TTexBlock& block) { m_texBlock = block; }

    // Only without a texture of its own (-1) and with a line texture: coordinates p of a line
    // 2 x border wide and q of one 2 x (line + border) wide, inset 0.5; the block becomes
    // (p0 p1 p2 p1) (p0 p3 p2 p3) (q0 q1 q2 q1) (q0 q3 q2 q3).
    void UpdateTextureCoords(const ILineTextureCoords* lineTexture);

private:
    float m_lineWidth = 0.0f;
    float m_lineValue = 0.0f;
    int32 m_lineData = 0;
    float m_borderWidth = 0.0f;
    float m_widthScale;
    int32 m_pair[2] = {0, 0};
    TTexBlock m_texBlock = {};
};

// width x (1 + T[min(17 - zoom, 13)] / d(zoom)); zoom 17 and above unchanged. Rebuilds the
// table first when needed.
double WidthForZoom(int32 zoom, double width, float widthScale);
// Not zoom-dependent: both x 1.11229. Zoom-dependent with the simple factor: both
// x (1 + T[min(17 - zoom, 15)] / 2500) x 1.11229 with the table as last built. Otherwise each
// through WidthForZoom. Results rounded through single precision.
void ScaleLineWidths(int32 zoom, double& width, double& borderWidth, float widthScale,
                     bool simpleFactor, bool zoomDependent);

} // namespace zp
