#pragma once

// The paints of a vector image: solid colours and linear and radial gradients. Their
// definitions sit in the element sequence (where they are passed over) and are reached from
// shapes through URLs; ApplyPaint reads a definition at the stream position and makes it the
// drawing context's source.
//
// A gradient definition: flags (uint16, bit 0: the transform list applies), units (byte, 0:
// fractions of the painted shape's bounds), 4 (linear) or 3 (radial) numbers, a transform
// count (byte) and transform entries (opcode byte and operands), a stop count (byte) and stops
// (offset number, colour uint32, opacity number).
// Threads: the renderer's (one image at a time, under its lock).

#include "Graphics/CVG/CVGElements.h"
#include "Graphics/CVG/CairoMgr.h"

namespace zp {

class IGraphicsElement;

class IUrlElement : public IElement
{
public:
    // Reads the definition at the stream position and makes it the source for the shape being
    // filled or stroked (its state tells which); false when the definition is broken.
    virtual bool ApplyPaint(CCairoMgr& manager, ICVGImageStream& stream,
                            IGraphicsElement* graphicsElement) = 0;
};

class CSolidColorElement : public IUrlElement
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    // The definition's opacity is used as it is: the shape's own opacity does not apply.
    bool ApplyPaint(CCairoMgr& manager, ICVGImageStream& stream,
                    IGraphicsElement* graphicsElement) override;
};

class IGradientElement
{
public:
    virtual ~IGradientElement() = default;

    // Reads the transform list into matrix, inverted. With applies false only the count is
    // read and the matrix is the identity. False on a broken or singular list.
    static bool SetPatternMatrix(ElementsMgr* owner, CCairoMgr& manager, ICVGImageStream& stream,
                                 cairo_matrix_t& matrix, bool applies);
    // Reads the transform count and passes over that many entries.
    static bool SkipGradientTransformAttribute(ElementsMgr* owner, ICVGImageStream& stream);
    // Passes over a whole definition of coordinateCount numbers.
    static bool SkipGradient(ICVGImageStream& stream, ElementsMgr* owner, uint32 coordinateCount);
};

// Linear (4 coordinates) and radial (3) gradients.
class IGradientPaint : public IUrlElement, public IGradientElement
{
public:
    IGradientPaint(ElementsMgr* owner, uint32 coordinateCount)
        : m_owner(owner), m_coordinateCount(coordinateCount)
    {
    }
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyPaint(CCairoMgr& manager, ICVGImageStream& stream,
                    IGraphicsElement* graphicsElement) override;

protected:
    virtual cairo_pattern_t* CreatePattern(CCairoMgr& manager, const float* coordinates,
                                           const TCairoColorStop* stops, uint32 count) = 0;

private:
    ElementsMgr* m_owner;
    uint32 m_coordinateCount;
};

class CLinearGradientElement : public IGradientPaint
{
public:
    explicit CLinearGradientElement(ElementsMgr* owner) : IGradientPaint(owner, 4) {}

protected:
    cairo_pattern_t* CreatePattern(CCairoMgr& manager, const float* c, const TCairoColorStop* stops,
                                   uint32 count) override
    {
        return manager.CreateLinearGradient(c[0], c[1], c[2], c[3], stops, count);
    }
};

class CRadialGradientElement : public IGradientPaint
{
public:
    explicit CRadialGradientElement(ElementsMgr* owner) : IGradientPaint(owner, 3) {}

protected:
    cairo_pattern_t* CreatePattern(CCairoMgr& manager, const float* c, const TCairoColorStop* stops,
                                   uint32 count) override
    {
        return manager.CreateRadialGradient(c[0], c[1], c[2], stops, count);
    }
};

} // namespace zp
