#include "Renderer/ShapeRenderer.h"

#include "Renderer/VertexLayout.h"

#include <cmath>

namespace renderer {

namespace {

// The 2-D layouts: 2 float positions, with 2 float texture coordinates and 4 normalized
// unsigned-byte colours as present.
using TPos = PackedPolygon<2, KTypeFloat, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0>;
using TPosTex = PackedPolygon<2, KTypeFloat, 0, 2, KTypeFloat, 0, 0, 0, 0, 0, 0, 0>;
using TPosCol = PackedPolygon<2, KTypeFloat, 0, 0, 0, 0, 4, KTypeUByte, 1, 0, 0, 0>;
using TPosTexCol = PackedPolygon<2, KTypeFloat, 0, 2, KTypeFloat, 0, 4, KTypeUByte, 1, 0, 0, 0>;

bool BadRadius(float r)
{
    return std::isnan(r) || r < 0.0f;
}

} // namespace

CShape2D* CShapeRenderer::ShapeOf(uint32 type)
{
    switch (type) {
    case 0:
        return &m_line;
    case 1:
        return &m_rectangle;
    case 2:
    case 3:
        return &m_ellipse;
    case 4:
        return &m_filledRectangle;
    case 5:
    case 6:
        return &m_filledEllipse;
    default:
        return nullptr;
    }
}

const CShape2D* CShapeRenderer::GetShape(uint32 type) const
{
    return const_cast<CShapeRenderer*>(this)->ShapeOf(type);
}

int32 CShapeRenderer::DrawShape(const IShapeParameters& parameters)
{
    const uint32 type = parameters.GetShapeType();
    CShape2D* shape = ShapeOf(type);
    if (!shape)
        return int32(type);
    if (type == 2 || type == 3 || type == 5 || type == 6) {
        const auto& e = static_cast<const IEllipseParameters&>(parameters);
        if (BadRadius(e.rx) || BadRadius(e.ry))
            return 0;
    }
    if (!shape->Build(parameters))
        return 0;
    if (!m_renderer)
        return 1;
    if (shape->HasTexCoords())
        m_renderer->Enable(EPF_Texture);
    else
        m_renderer->Disable(EPF_Texture);

    TPos pos;
    TPosTex posTex;
    TPosCol posCol;
    TPosTexCol posTexCol;
    IPackedPolygon* polygon =
        shape->HasTexCoords()
            ? (shape->HasColors() ? static_cast<IPackedPolygon*>(&posTexCol) : &posTex)
        : shape->HasColors() ? static_cast<IPackedPolygon*>(&posCol)
                             : &pos;
    polygon->vertexCount = shape->GetVertexCount();
    polygon->vertices = shape->GetVertexData();
    polygon->indexCount = int32(shape->GetIndexCount());
    polygon->indices = shape->GetIndexCount() ? shape->GetIndexData() : nullptr;
    if (polygon->vertexCount == 0)
        return 1;
    switch (shape->GetPrimitiveMode()) {
    case KPrimPoints:
        m_renderer->DrawPoints(*polygon);
        break;
    case KPrimLines:
        m_renderer->DrawLines(*polygon);
        break;
    case KPrimLineStrip:
        m_renderer->DrawLineStrip(*polygon);
        break;
    case KPrimTriangles:
        m_renderer->DrawTriangles(*polygon);
        break;
    default:
        m_renderer->DrawTriangleStrip(*polygon);
        break;
    }
    return 1;
}

} // namespace renderer
