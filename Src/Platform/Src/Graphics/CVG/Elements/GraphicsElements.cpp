// The shapes of a vector image and the fill and stroke steps they share.

#include "Graphics/CVG/Elements/GraphicsElements.h"

#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/Elements/PaintElements.h"
#include "Platform/Utils/Log.h"

#include <cstring>

namespace zp {

bool IGraphicsElement::Process(CCairoMgr& manager, ICVGImageStream& stream)
{
    m_state = KDrawing;
    if (!Draw(manager, stream))
        return false;
    m_state = KFilling;
    if (!Fill(manager, stream))
        return false;
    m_state = KStroking;
    if (!StrokeAttributes(manager, stream))
        return false;
    switch ((m_flags >> KStrokeModeShift) & KFillModeMask) {
    case KModeColor:
    case KModeBlack:
        manager.Stroke();
        break;
    case KModeUrl:
        if (!PaintWithUrl(manager, stream, m_strokeValue, false))
            return false;
        break;
    default:
        break;
    }
    m_state = KIdle;
    manager.NewPath();
    return true;
}

bool IGraphicsElement::Fill(CCairoMgr& manager, ICVGImageStream& stream)
{
    const uint32 mode = m_flags & KFillModeMask;
    if (mode == KModeColor || mode == KModeUrl) {
        if (!stream.Read(m_fillValue))
            return false;
    } else if (mode == KModeBlack) {
        m_fillValue = m_defaultFillColor;
    }
    m_fillRule = m_defaultFillRule;
    if (!(m_flags & KDefaultFillRule) && !stream.Read(m_fillRule))
        return false;
    manager.SetFillRule(m_fillRule == 0);
    m_fillOpacity = m_defaultFillOpacity;
    if (!(m_flags & KDefaultFillOpacity) && !stream.Read(m_fillOpacity))
        return false;
    // In URL mode the URL is set as a colour too; the paint below replaces that source.
    manager.SetColor(m_fillValue, m_fillOpacity);
    if (mode == KModeColor || mode == KModeBlack) {
        manager.FillPreserve();
        return true;
    }
    if (mode == KModeUrl)
        return PaintWithUrl(manager, stream, m_fillValue, true);
    return true;
}

bool IGraphicsElement::StrokeAttributes(CCairoMgr& manager, ICVGImageStream& stream)
{
    const uint32 mode = (m_flags >> KStrokeModeShift) & KFillModeMask;
    if (mode == KModeColor || mode == KModeUrl) {
        if (!stream.Read(m_strokeValue))
            return false;
    } else if (mode == KModeBlack) {
        m_strokeValue = 0;
    }
    m_strokeWidth = m_defaultStrokeWidth;
    if (!(m_flags & KDefaultStrokeWidth) && !stream.Read(m_strokeWidth))
        return false;
    manager.SetLineWidth(m_strokeWidth);
    m_lineCap = m_defaultLineCap;
    if (!(m_flags & KDefaultLineCap) && !stream.Read(m_lineCap))
        return false;
    manager.SetLineCap(m_lineCap);
    m_lineJoin = m_defaultLineJoin;
    if (!(m_flags & KDefaultLineJoin) && !stream.Read(m_lineJoin))
        return false;
    manager.SetLineJoin(m_lineJoin);
    m_strokeOpacity = m_defaultStrokeOpacity;
    if (!(m_flags & KDefaultStrokeOpacity) && !stream.Read(m_strokeOpacity))
        return false;
    manager.SetColor(m_strokeValue, m_strokeOpacity);
    return true;
}

bool IGraphicsElement::PaintWithUrl(CCairoMgr& manager, ICVGImageStream& stream, uint32 url,
                                    bool fill)
{
    const int64 back = stream.Tell();
    if (!RenderUrl(manager, stream, url))
        return false;
    if (fill)
        manager.FillPreserve();
    else
        manager.Stroke();
    return stream.Seek(back, SeekFromStart);
}

bool IGraphicsElement::RenderUrl(CCairoMgr& manager, ICVGImageStream& stream, uint32 url)
{
    // The target must be a byte of this image: a URL never leads outside the loaded data.
    const uint32 target = stream.GetUrlBase() + url;
    if (static_cast<int64>(target) >= stream.GetSize() || !stream.Seek(target, SeekFromStart))
        return false;
    uint8 code = 0;
    if (!stream.Read(code))
        return false;
    // Paints never read a URL themselves, so a reference is followed to depth 1 only.
    IUrlElement* paint = m_owner ? m_owner->GetPaintElement(code) : nullptr;
    if (!paint) {
        ZP_LOG(Log::Error, "<%s><%s> Error handling operation type %d", "Platform",
               "zp::IGraphicsElement::RenderUrl", int32(code));
        return false;
    }
    return paint->ApplyPaint(manager, stream, this);
}

bool CRectElement::GetBounds(Envelope<float>& bounds)
{
    bounds = Envelope<float>(m_x, m_y, m_x + m_width, m_y + m_height, false);
    return true;
}

bool CRectElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    if (!ReadFlags(stream) || !stream.Read(m_x) || !stream.Read(m_y) || !stream.Read(m_width) ||
        !stream.Read(m_height))
        return false;
    manager.Rectangle(m_x, m_y, m_width, m_height);
    return true;
}

bool CCircleElement::GetBounds(Envelope<float>& bounds)
{
    bounds = Envelope<float>(m_cx - m_r, m_cy - m_r, m_cx + m_r, m_cy + m_r, false);
    return true;
}

bool CCircleElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    if (!ReadFlags(stream) || !stream.Read(m_cx) || !stream.Read(m_cy) || !stream.Read(m_r))
        return false;
    manager.Circle(m_cx, m_cy, m_r);
    return true;
}

bool CEllipseElement::GetBounds(Envelope<float>& bounds)
{
    bounds = Envelope<float>(m_cx - m_rx, m_cy - m_ry, m_cx + m_rx, m_cy + m_ry, false);
    return true;
}

bool CEllipseElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    if (!ReadFlags(stream) || !stream.Read(m_cx) || !stream.Read(m_cy) || !stream.Read(m_rx) ||
        !stream.Read(m_ry))
        return false;
    manager.Ellipse(m_cx, m_cy, m_rx, m_ry);
    return true;
}

bool CLineElement::GetBounds(Envelope<float>& bounds)
{
    bounds = Envelope<float>(m_x1, m_y1, m_x2, m_y2, true);
    return true;
}

bool CLineElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    if (!ReadFlags(stream) || !stream.Read(m_x1) || !stream.Read(m_y1) || !stream.Read(m_x2) ||
        !stream.Read(m_y2))
        return false;
    manager.Line(m_x1, m_y1, m_x2, m_y2);
    return true;
}

IPolyElement::~IPolyElement()
{
    CoreFree(m_points);
}

bool IPolyElement::GetBounds(Envelope<float>& bounds)
{
    bounds = Envelope<float>();
    if (m_count == 0)
        return true;
    bounds.Set(m_points[0].x, m_points[0].y, m_points[0].x, m_points[0].y, false);
    for (uint32 i = 1; i < m_count; ++i) {
        const TCairoPoint& p = m_points[i];
        bounds.Set(p.x < bounds.minX ? p.x : bounds.minX, p.y < bounds.minY ? p.y : bounds.minY,
                   p.x > bounds.maxX ? p.x : bounds.maxX, p.y > bounds.maxY ? p.y : bounds.maxY,
                   false);
    }
    return true;
}

bool IPolyElement::Draw(CCairoMgr& manager, ICVGImageStream& stream)
{
    uint32 count = 0;
    if (!ReadFlags(stream) || !stream.Read(count))
        return false;
    // Each point takes 8 bytes: a count beyond the image fails before any allocation.
    if (static_cast<uint64>(count) * sizeof(TCairoPoint) > stream.GetRemaining())
        return false;
    if (count != m_count) {
        CoreFree(m_points);
        m_points = nullptr;
        m_count = 0;
        if (count > 0) {
            m_points = static_cast<TCairoPoint*>(CoreCalloc(count, sizeof(TCairoPoint)));
            if (!m_points)
                return false;
        }
        m_count = count;
    }
    static_assert(sizeof(TCairoPoint) == 8, "a stored point is two 32-bit floats");
    for (uint32 i = 0; i < count; ++i) {
        uint8 raw[8];
        if (stream.Read(raw, sizeof raw) != sizeof raw)
            return false;
        std::memcpy(&m_points[i].x, raw, 4);
        std::memcpy(&m_points[i].y, raw + 4, 4);
    }
    DrawPoints(manager, m_points, count);
    return true;
}

void CPolygonElement::DrawPoints(CCairoMgr& manager, const TCairoPoint* points, uint32 count)
{
    manager.Polygon(points, count);
}

void CPolyLineElement::DrawPoints(CCairoMgr& manager, const TCairoPoint* points, uint32 count)
{
    manager.PolyLine(points, count);
}

} // namespace zp
