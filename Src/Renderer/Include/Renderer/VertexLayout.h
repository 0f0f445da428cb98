#pragma once

// Vertex layouts: how interleaved vertex data is described between the polygon producers and the
// renderer, the packed-polygon interface with its template, and the separate-array polygons.

#include "Renderer/RendererTypes.h"

namespace renderer {

// Attribute type codes: 0 byte, 1 unsigned byte, 2 short, 3 unsigned short, 4 float.
enum : uint8 { KTypeByte = 0, KTypeUByte = 1, KTypeShort = 2, KTypeUShort = 3, KTypeFloat = 4 };

// Bytes of one component of a type code; 0 for codes of 5 and above.
constexpr uint32 AttributeTypeSize(uint8 type)
{
    return type <= 1 ? 1 : type <= 3 ? 2 : type == 4 ? 4 : 0;
}

struct TVertexAttribute
{
    uint8 count = 0; // 0: absent
    uint8 type = 0;
    uint8 normalized = 0;
    uint8 offset = 0; // bytes inside the vertex
};

// Attribute slots of a layout, in their fixed order.
enum : uint32 { KAttrPosition = 0, KAttrTexCoord = 1, KAttrColor = 2, KAttrNormal = 3 };

struct TVertexLayout
{
    uint32 mode = KPrimTriangles;
    TVertexAttribute attributes[4];

    // End of the last present attribute rounded up to a multiple of 4.
    uint32 GetStride() const;
};

// Modes equal and, per attribute, counts equal and (for present ones) type and normalized equal;
// offsets are not compared.
bool operator==(const TVertexLayout& a, const TVertexLayout& b);
inline bool operator!=(const TVertexLayout& a, const TVertexLayout& b)
{
    return !(a == b);
}

class IPackedPolygon
{
public:
    virtual TVertexAttribute* GetPositionDesc(TVertexAttribute& out) const = 0;
    virtual TVertexAttribute* GetTexCoordDesc(TVertexAttribute& out) const = 0;
    virtual TVertexAttribute* GetColorDesc(TVertexAttribute& out) const = 0;
    virtual TVertexAttribute* GetNormalDesc(TVertexAttribute& out) const = 0;
    virtual uint8 GetVertexSize() const = 0;

    uint32 vertexCount = 0;
    const void* vertices = nullptr; // not owned
    int32 indexCount = 0;
    const uint16* indices = nullptr; // not owned; null or count 0 = not indexed

protected:
    ~IPackedPolygon() = default;
};

namespace detail {
constexpr uint32 Align4(uint32 v)
{
    return (v + 3u) & ~3u;
}
constexpr uint32 AttrEnd(uint32 start, uint8 count, uint8 type)
{
    return start + count * AttributeTypeSize(type);
}
} // namespace detail

// Packed polygon of a fixed layout: every attribute starts where the previous one ended, rounded
// up to 4 bytes; absent attributes take no room.
template <uint8 PC, uint8 PT, uint8 PN, uint8 TC, uint8 TT, uint8 TN, uint8 CC, uint8 CT, uint8 CN,
          uint8 NC, uint8 NT, uint8 NN>
class PackedPolygon final : public IPackedPolygon
{
public:
    static constexpr uint32 KPosOffset = 0;
    static constexpr uint32 KTexOffset = detail::Align4(detail::AttrEnd(KPosOffset, PC, PT));
    static constexpr uint32 KColOffset = detail::Align4(detail::AttrEnd(KTexOffset, TC, TT));
    static constexpr uint32 KNrmOffset = detail::Align4(detail::AttrEnd(KColOffset, CC, CT));
    static constexpr uint32 KStride = detail::Align4(detail::AttrEnd(KNrmOffset, NC, NT));

    TVertexAttribute* GetPositionDesc(TVertexAttribute& out) const override
    {
        return Fill(out, PC, PT, PN, KPosOffset);
    }
    TVertexAttribute* GetTexCoordDesc(TVertexAttribute& out) const override
    {
        return Fill(out, TC, TT, TN, KTexOffset);
    }
    TVertexAttribute* GetColorDesc(TVertexAttribute& out) const override
    {
        return Fill(out, CC, CT, CN, KColOffset);
    }
    TVertexAttribute* GetNormalDesc(TVertexAttribute& out) const override
    {
        return Fill(out, NC, NT, NN, KNrmOffset);
    }
    uint8 GetVertexSize() const override { return static_cast<uint8>(KStride); }

private:
    static TVertexAttribute* Fill(TVertexAttribute& out, uint8 c, uint8 t, uint8 n, uint32 o)
    {
        out.count = c;
        out.type = t;
        out.normalized = n;
        out.offset = static_cast<uint8>(c ? o : 0);
        return &out;
    }
};

// Separate-array polygons; a null pointer means the attribute is absent.
struct T3DPolygon
{
    uint32 vertexCount = 0;
    const float* positions = nullptr; // 3 per vertex
    const float* texCoords = nullptr; // 2 per vertex
    const uint32* colors = nullptr;
    const float* normals = nullptr; // 3 per vertex
    int32 indexCount = 0;
    const uint16* indices = nullptr;
};

struct T2DPolygon
{
    uint32 vertexCount = 0;
    const float* positions = nullptr; // 2 per vertex
    const float* texCoords = nullptr;
    const uint32* colors = nullptr;
    const float* normals = nullptr; // 3 per vertex; such polygons are never batched
    int32 indexCount = 0;
    const uint16* indices = nullptr;
};

// Layouts of the three inputs, with the caller's mode.
TVertexLayout LayoutOf(const IPackedPolygon& polygon, uint32 mode);
TVertexLayout LayoutOf(const T2DPolygon& polygon, uint32 mode);
TVertexLayout LayoutOf(const T3DPolygon& polygon, uint32 mode);

} // namespace renderer
