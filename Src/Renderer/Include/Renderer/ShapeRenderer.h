#pragma once

// CShapeRenderer: draws the 2-D shapes of Shapes.h through a renderer. One shape object of each
// kind is rebuilt in place for every draw (its buffers only grow) and handed over as a packed
// polygon of the shape's primitive mode, which the renderer may batch.
//
// Render thread only (it draws).

#include "Renderer/IRenderer.h"
#include "Renderer/Shapes.h"

namespace renderer {

class IShapeRenderer
{
public:
    // Frees the shapes' buffers.
    virtual ~IShapeRenderer() = default;
    // Builds and draws the shape. Nothing is drawn for a type above 6, for an ellipse or circle
    // whose radius is negative or not a number, or when the shape cannot be built. The result
    // carries nothing callers rely on.
    virtual int32 DrawShape(const IShapeParameters& parameters) = 0;
};

class CShapeRenderer final : public IShapeRenderer, public zp::zpAlloc
{
public:
    explicit CShapeRenderer(IRenderer* renderer) : m_renderer(renderer) {}
    int32 DrawShape(const IShapeParameters& parameters) override;

    // The shape object of a type (0 to 6), null for others: the last built geometry.
    const CShape2D* GetShape(uint32 type) const;

private:
    CShape2D* ShapeOf(uint32 type);

    IRenderer* m_renderer;
    CLine m_line;
    CRectangle m_rectangle;
    CEllipse m_ellipse;
    CFilledRectangle m_filledRectangle;
    CFilledEllipse m_filledEllipse;
};

} // namespace renderer
