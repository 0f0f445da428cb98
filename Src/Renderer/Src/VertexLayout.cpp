#include "Renderer/VertexLayout.h"

namespace renderer {

uint32 TVertexLayout::GetStride() const
{
    uint32 end = 0;
    for (const TVertexAttribute& a : attributes)
        if (a.count != 0)
            end = a.offset + a.count * AttributeTypeSize(a.type);
    return detail::Align4(end);
}

bool operator==(const TVertexLayout& a, const TVertexLayout& b)
{
    if (a.mode != b.mode)
        return false;
    for (int i = 0; i < 4; ++i) {
        const TVertexAttribute& x = a.attributes[i];
        const TVertexAttribute& y = b.attributes[i];
        if (x.count != y.count)
            return false;
        if (x.count != 0 && (x.type != y.type || x.normalized != y.normalized))
            return false;
    }
    return true;
}

TVertexLayout LayoutOf(const IPackedPolygon& polygon, uint32 mode)
{
    TVertexLayout layout;
    layout.mode = mode;
    polygon.GetPositionDesc(layout.attributes[KAttrPosition]);
    polygon.GetTexCoordDesc(layout.attributes[KAttrTexCoord]);
    polygon.GetColorDesc(layout.attributes[KAttrColor]);
    polygon.GetNormalDesc(layout.attributes[KAttrNormal]);
    return layout;
}

namespace {

// Position of `positionCount` floats at 0, then texture coordinates, colour and normal.
TVertexLayout SeparateLayout(uint32 mode, uint8 positionCount, bool tex, bool color, bool normal)
{
    TVertexLayout layout;
    layout.mode = mode;
    uint32 offset = 0;
    layout.attributes[KAttrPosition] = {positionCount, KTypeFloat, 0, 0};
    offset = positionCount * 4u;
    if (tex) {
        layout.attributes[KAttrTexCoord] = {2, KTypeFloat, 0, static_cast<uint8>(offset)};
        offset += 8;
    }
    if (color) {
        layout.attributes[KAttrColor] = {4, KTypeUByte, 1, static_cast<uint8>(offset)};
        offset += 4;
    }
    if (normal)
        layout.attributes[KAttrNormal] = {3, KTypeFloat, 0, static_cast<uint8>(offset)};
    return layout;
}

} // namespace

TVertexLayout LayoutOf(const T2DPolygon& polygon, uint32 mode)
{
    return SeparateLayout(mode, 2, polygon.texCoords != nullptr, polygon.colors != nullptr,
                          polygon.normals != nullptr);
}

TVertexLayout LayoutOf(const T3DPolygon& polygon, uint32 mode)
{
    return SeparateLayout(mode, 3, polygon.texCoords != nullptr, polygon.colors != nullptr,
                          polygon.normals != nullptr);
}

} // namespace renderer
