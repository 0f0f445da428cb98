// Solid colour and gradient paints of a vector image.

#include "Graphics/CVG/Elements/PaintElements.h"

#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/Elements/GraphicsElements.h"
#include "Graphics/CVG/Elements/TransformElements.h"
#include "Platform/Utils/Log.h"

namespace zp {

namespace {

const char* const KErrorReading = "<%s><%s> Error reading (handeling )operation type %d";
const char* const KErrorHandling = "<%s><%s> Error handling operation type %d";

// The transform element of the next list entry, or null (logged as the function).
ITransformElement* ReadTransformEntry(ElementsMgr* owner, ICVGImageStream& stream,
                                      const char* function)
{
    uint8 code = 0;
    if (!stream.Read(code) || code > ElementsMgr::KEndCode) {
        ZP_LOG(Log::Error, KErrorReading, "Platform", function, int32(code));
        return nullptr;
    }
    ITransformElement* transform = owner ? owner->GetTransformElement(code) : nullptr;
    if (!transform)
        ZP_LOG(Log::Error, KErrorHandling, "Platform", function, int32(code));
    return transform;
}

} // namespace

bool CSolidColorElement::Process(CCairoMgr&, ICVGImageStream& stream)
{
    float opacity = 0;
    return stream.Seek(4, SeekFromCurrent) && stream.Read(opacity);
}

bool CSolidColorElement::ApplyPaint(CCairoMgr& manager, ICVGImageStream& stream, IGraphicsElement*)
{
    uint32 color = 0;
    float opacity = 0;
    if (!stream.Read(color) || !stream.Read(opacity))
        return false;
    manager.SetColor(color, opacity);
    return true;
}

bool IGradientElement::SetPatternMatrix(ElementsMgr* owner, CCairoMgr& manager,
                                        ICVGImageStream& stream, cairo_matrix_t& matrix,
                                        bool applies)
{
    CCairoMgr::MatrixInitIdentity(matrix);
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    if (!applies)
        return true;
    for (uint32 i = 0; i < count; ++i) {
        ITransformElement* transform =
            ReadTransformEntry(owner, stream, "zp::IGradientElement::SetPatternMatrix");
        if (!transform || !transform->ApplyToMatrix(manager, stream, matrix))
            return false;
    }
    return CCairoMgr::MatrixInvert(matrix);
}

bool IGradientElement::SkipGradientTransformAttribute(ElementsMgr* owner, ICVGImageStream& stream)
{
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    for (uint32 i = 0; i < count; ++i) {
        ITransformElement* transform = ReadTransformEntry(
            owner, stream, "zp::IGradientElement::SkipGradientTransformAttribute");
        if (!transform || !transform->Skip(stream))
            return false;
    }
    return true;
}

bool IGradientElement::SkipGradient(ICVGImageStream& stream, ElementsMgr* owner,
                                    uint32 coordinateCount)
{
    if (!stream.Seek(3, SeekFromCurrent))
        return false;
    float v = 0;
    for (uint32 i = 0; i < coordinateCount; ++i) {
        if (!stream.Read(v))
            return false;
    }
    if (!SkipGradientTransformAttribute(owner, stream))
        return false;
    uint8 stops = 0;
    if (!stream.Read(stops))
        return false;
    for (uint32 i = 0; i < stops; ++i) {
        if (!stream.Read(v) || !stream.Seek(4, SeekFromCurrent) || !stream.Read(v))
            return false;
    }
    return true;
}

bool IGradientPaint::Process(CCairoMgr&, ICVGImageStream& stream)
{
    return SkipGradient(stream, m_owner, m_coordinateCount);
}

bool IGradientPaint::ApplyPaint(CCairoMgr& manager, ICVGImageStream& stream,
                                IGraphicsElement* graphicsElement)
{
    uint8 units = 0;
    float coordinates[4] = {0, 0, 0, 0};
    if (!stream.Read(m_flags) || !stream.Read(units))
        return false;
    for (uint32 i = 0; i < m_coordinateCount; ++i) {
        if (!stream.Read(coordinates[i]))
            return false;
    }
    cairo_matrix_t inverse;
    if (!SetPatternMatrix(m_owner, manager, stream, inverse, (m_flags & 1) != 0))
        return false;
    uint8 count = 0;
    if (!stream.Read(count))
        return false;
    // At most 255 stops: a fixed array, no allocation per paint.
    TCairoColorStop stops[255];
    for (uint32 i = 0; i < count; ++i) {
        if (!stream.Read(stops[i].offset) || !stream.Read(stops[i].color) ||
            !stream.Read(stops[i].opacity))
            return false;
    }
    const int32 state = graphicsElement ? graphicsElement->GetState() : IGraphicsElement::KIdle;
    const float factor = state == IGraphicsElement::KFilling ? graphicsElement->GetFillOpacity()
                         : state == IGraphicsElement::KStroking
                             ? graphicsElement->GetStrokeOpacity()
                             : 1.0f;
    if (state == IGraphicsElement::KFilling || state == IGraphicsElement::KStroking) {
        for (uint32 i = 0; i < count; ++i)
            stops[i].opacity *= factor;
    }
    cairo_pattern_t* pattern = CreatePattern(manager, coordinates, stops, count);
    if (!pattern)
        return false;
    if (units == 0) {
        Envelope<float> bounds;
        // A box of zero width or height has no inverse: the paint fails rather than handing
        // cairo a singular matrix, which would spoil the context for the rest of the image.
        if (!graphicsElement || !graphicsElement->GetBounds(bounds) ||
            bounds.maxX - bounds.minX == 0.0f || bounds.maxY - bounds.minY == 0.0f) {
            cairo_pattern_destroy(pattern);
            return false;
        }
        const float box[4] = {bounds.minX, bounds.minY, bounds.maxX, bounds.maxY};
        manager.SetPatternBoundingBox(pattern, box);
    }
    manager.MultiplyPatternMatrix(pattern, inverse);
    manager.SetSource(pattern);
    cairo_pattern_destroy(pattern);
    return true;
}

} // namespace zp
