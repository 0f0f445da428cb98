#include "Ambrel/Labels/Primitives.h"

#include <cstring>

namespace zp {

namespace {

constexpr int32 KZoomTableSize = 22;

// The process-wide zoom distance table and what it was built for.
struct TZoomTable
{
    float t[KZoomTableSize] = {};
    bool built = false;
    float scale = 0.0f;
    uint32 builds = 0;
};

TZoomTable& Table()
{
    static TZoomTable table;
    return table;
}

void BuildTable(float scale)
{
    TZoomTable& z = Table();
    z.t[0] = 0.0f;
    z.t[1] = 100.0f * scale;
    for (int32 k = 2; k < KZoomTableSize; ++k)
        z.t[k] = 2.0f * z.t[k - 1];
    z.built = true;
    z.scale = scale;
    ++z.builds;
}

void EnsureTable(float scale)
{
    const TZoomTable& z = Table();
    if (!z.built || z.scale != scale)
        BuildTable(scale);
}

// The widening divisor of a zoom level below 17.
float Divisor(int32 zoom)
{
    switch (zoom) {
    case 16:
    case 15:
    case 14: return 600.0f;
    case 13: return 700.0f;
    case 12: return 800.0f;
    case 11: return 1300.0f;
    case 10: return 2600.0f;
    case 9: return 2800.0f;
    case 8: return 3000.0f;
    case 7: return 3200.0f;
    case 6: return 3400.0f;
    case 5: return 3600.0f;
    case 4: return 3800.0f;
    case 3: return 4000.0f;
    default: return 2500.0f;
    }
}

// min(17 - zoom, limit), never below 0 nor past the table.
int32 TableIndex(int32 zoom, int32 limit)
{
    const int64 i = int64(17) - zoom;
    if (i <= 0)
        return 0;
    return int32(i < limit ? i : limit);
}

// The float 0x3F8E5F85.
constexpr float KWidthFactor = 1.11229f;

template <class T> bool CopyArray(T*& dst, uint32& dstCount, const T* src, uint32 count)
{
    CoreFree(dst);
    dst = nullptr;
    dstCount = 0;
    if (!src || count == 0)
        return true;
    dst = static_cast<T*>(CoreAlloc(uint64(count) * sizeof(T)));
    if (!dst)
        return false;
    std::memcpy(dst, src, uint64(count) * sizeof(T));
    dstCount = count;
    return true;
}

} // namespace

TPrimitive::TPrimitive(int32 kind) : m_kind(kind) {}

TPrimitive::TPrimitive(const TPrimitive& other) : m_kind(other.m_kind)
{
    CopyFrom(other);
}

TPrimitive& TPrimitive::operator=(const TPrimitive& other)
{
    if (this != &other) {
        m_kind = other.m_kind;
        CopyFrom(other);
    }
    return *this;
}

TPrimitive::~TPrimitive()
{
    FreeArrays();
}

void TPrimitive::CopyFrom(const TPrimitive& other)
{
    SetVertices(other.m_vertices, other.m_vertexCount);
    SetIndices(other.m_indices, other.m_indexCount);
    m_texture = other.m_texture;
    m_styleValue = other.m_styleValue;
    m_styleFactor = other.m_styleFactor;
    m_styleFlag = other.m_styleFlag;
    m_value = other.m_value;
}

bool TPrimitive::SetVertices(const TVertex* vertices, uint32 count)
{
    return CopyArray(m_vertices, m_vertexCount, vertices, count);
}

bool TPrimitive::SetIndices(const uint16* indices, uint32 count)
{
    return CopyArray(m_indices, m_indexCount, indices, count);
}

void TPrimitive::FreeArrays()
{
    CoreFree(m_vertices);
    CoreFree(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
    m_vertexCount = 0;
    m_indexCount = 0;
}

TPolyLinePrimitive::TPolyLinePrimitive(float widthScale)
    : TPolygonPrimitive(1), m_widthScale(widthScale)
{
    EnsureTable(widthScale);
}

void TPolyLinePrimitive::UpdateZoomTable(float widthScale)
{
    const TZoomTable& z = Table();
    if (z.built && z.scale != widthScale)
        BuildTable(widthScale);
}

const float* TPolyLinePrimitive::GetZoomTable()
{
    return Table().t;
}

bool TPolyLinePrimitive::IsZoomTableBuilt()
{
    return Table().built;
}

float TPolyLinePrimitive::GetZoomTableScale()
{
    return Table().scale;
}

uint32 TPolyLinePrimitive::GetZoomTableBuilds()
{
    return Table().builds;
}

void TPolyLinePrimitive::UpdateTextureCoords(const ILineTextureCoords* lineTexture)
{
    if (GetTexture() != -1 || !lineTexture)
        return;
    float p[4] = {}, q[4] = {};
    lineTexture->GetLineCoords(2.0f * m_borderWidth, 0.5f, p);
    lineTexture->GetLineCoords(2.0f * (m_lineWidth + m_borderWidth), 0.5f, q);
    const float block[16] = {p[0], p[1], p[2], p[1], p[0], p[3], p[2], p[3],
                             q[0], q[1], q[2], q[1], q[0], q[3], q[2], q[3]};
    std::memcpy(m_texBlock.v, block, sizeof(block));
}

double WidthForZoom(int32 zoom, double width, float widthScale)
{
    EnsureTable(widthScale);
    if (zoom >= 17)
        return width;
    const float t = Table().t[TableIndex(zoom, 13)];
    return double(float(width * (1.0 + double(t) / double(Divisor(zoom)))));
}

void ScaleLineWidths(int32 zoom, double& width, double& borderWidth, float widthScale,
                     bool simpleFactor, bool zoomDependent)
{
    if (!zoomDependent) {
        width = double(float(width * double(KWidthFactor)));
        borderWidth = double(float(borderWidth * double(KWidthFactor)));
        return;
    }
    if (simpleFactor) {
        // The table as last built (zeros before the first build): this path never builds it.
        const double bracket =
            zoom > 17 ? 1.0 : 1.0 + double(Table().t[TableIndex(zoom, 15)]) / 2500.0;
        width = double(float(width * bracket * double(KWidthFactor)));
        borderWidth = double(float(borderWidth * bracket * double(KWidthFactor)));
        return;
    }
    width = WidthForZoom(zoom, width, widthScale);
    borderWidth = WidthForZoom(zoom, borderWidth, widthScale);
}

} // namespace zp
