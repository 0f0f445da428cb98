#pragma once

// The shapes of a vector image (rectangle, circle, ellipse, line, polygon, polyline) and their
// common base, which reads the flags word and the paint attributes after the geometry and fills
// and strokes the path the shape built. Paints reached through a URL are definitions elsewhere
// in the same image (solid colours and gradients, PaintElements.h).
// Threads: the renderer's (one image at a time, under its lock).

#include "Graphics/CVG/CVGElements.h"
#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/CairoMgr.h"
#include "Platform/Math/Envelope.h"

namespace zp {

class IGraphicsElement : public IElement
{
public:
    enum EState : int32 { KDrawing = 0, KFilling = 1, KStroking = 2, KIdle = 3 };

    explicit IGraphicsElement(ElementsMgr* owner) : m_owner(owner) {}

    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    // The shape's bounds in user units, for gradients relative to the bounding box.
    virtual bool GetBounds(Envelope<float>& bounds) = 0;
    // Reads the flags word and the geometry and adds the shape to the current path.
    virtual bool Draw(CCairoMgr& manager, ICVGImageStream& stream) = 0;

    // Makes the paint definition at url (from the stream's URL base) the source. The stream is
    // left where the paint stopped reading; the caller seeks back.
    bool RenderUrl(CCairoMgr& manager, ICVGImageStream& stream, uint32 url);

    int32 GetState() const { return m_state; }
    float GetFillOpacity() const { return m_fillOpacity; }
    float GetStrokeOpacity() const { return m_strokeOpacity; }

protected:
    enum : uint16 {
        KFillModeMask = 0x3,
        KDefaultFillRule = 0x4,
        KDefaultFillOpacity = 0x8,
        KStrokeModeShift = 4,
        KDefaultStrokeWidth = 0x40,
        KDefaultStrokeOpacity = 0x80,
        KDefaultLineCap = 0x100,
        KDefaultLineJoin = 0x200,
    };
    enum : uint32 { KModeColor = 0, KModeBlack = 1, KModeNone = 2, KModeUrl = 3 };

    bool ReadFlags(ICVGImageStream& stream) { return stream.Read(m_flags); }

private:
    bool Fill(CCairoMgr& manager, ICVGImageStream& stream);
    bool StrokeAttributes(CCairoMgr& manager, ICVGImageStream& stream);
    // Fills (keeping the path) or strokes with the paint at url, then returns to where it was.
    bool PaintWithUrl(CCairoMgr& manager, ICVGImageStream& stream, uint32 url, bool fill);

    float m_strokeWidth = 1.0f;
    float m_fillOpacity = 1.0f;
    float m_strokeOpacity = 1.0f;
    const float m_defaultStrokeWidth = 1.0f;
    const float m_defaultFillOpacity = 1.0f;
    const float m_defaultStrokeOpacity = 1.0f;
    uint32 m_fillValue = 0;
    uint32 m_strokeValue = 0;
    const uint32 m_defaultFillColor = 0;
    uint8 m_fillRule = 1;
    uint8 m_lineCap = 0;
    uint8 m_lineJoin = 0;
    const uint8 m_defaultFillRule = 1;
    const uint8 m_defaultLineCap = 0;
    const uint8 m_defaultLineJoin = 0;
    ElementsMgr* m_owner;
    int32 m_state = KIdle;
};

class CRectElement : public IGraphicsElement
{
public:
    using IGraphicsElement::IGraphicsElement;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;

private:
    float m_x = 0, m_y = 0, m_width = 0, m_height = 0;
};

class CCircleElement : public IGraphicsElement
{
public:
    using IGraphicsElement::IGraphicsElement;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;

private:
    float m_cx = 0, m_cy = 0, m_r = 0;
};

class CEllipseElement : public IGraphicsElement
{
public:
    using IGraphicsElement::IGraphicsElement;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;

private:
    float m_cx = 0, m_cy = 0, m_rx = 0, m_ry = 0;
};

class CLineElement : public IGraphicsElement
{
public:
    using IGraphicsElement::IGraphicsElement;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;

private:
    float m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
};

// Polygons and polylines: a point count, then that many points of two raw 32-bit floats in
// every stream kind. The point buffer is kept between uses and reallocated only when the count
// changes; a count larger than the bytes left in the image fails before anything is allocated.
class IPolyElement : public IGraphicsElement
{
public:
    using IGraphicsElement::IGraphicsElement;
    ~IPolyElement() override;
    bool GetBounds(Envelope<float>& bounds) override;
    bool Draw(CCairoMgr& manager, ICVGImageStream& stream) override;
    virtual void DrawPoints(CCairoMgr& manager, const TCairoPoint* points, uint32 count) = 0;

private:
    uint32 m_count = 0;
    TCairoPoint* m_points = nullptr;
};

class CPolygonElement : public IPolyElement
{
public:
    using IPolyElement::IPolyElement;
    void DrawPoints(CCairoMgr& manager, const TCairoPoint* points, uint32 count) override;
};

class CPolyLineElement : public IPolyElement
{
public:
    using IPolyElement::IPolyElement;
    void DrawPoints(CCairoMgr& manager, const TCairoPoint* points, uint32 count) override;
};

} // namespace zp
