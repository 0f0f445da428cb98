#pragma once

// The six transforms of a vector image. Met in the element sequence they change the drawing
// context's transformation for the rest of the image; inside a gradient's transform list they
// build the gradient's matrix. Each new transform applies to coordinates first, then the ones
// set before it, so a transform list written in its own order composes as written. Skews are
// read and have no effect in the sequence; a gradient cannot use them.
// Threads: the renderer's (one image at a time, under its lock).

#include "Graphics/CVG/CVGElements.h"
#include "Graphics/CVG/CVGImageStream.h"
#include "Graphics/CVG/CairoMgr.h"

namespace zp {

class ITransformElement
{
public:
    virtual ~ITransformElement() = default;
    // Reads the operands and applies them to a gradient matrix; false on a failed read (the
    // matrix then unchanged) or for a transform a gradient cannot use.
    virtual bool ApplyToMatrix(CCairoMgr& manager, ICVGImageStream& stream,
                               cairo_matrix_t& matrix) = 0;
    // Reads and drops the operands.
    virtual bool Skip(ICVGImageStream& stream) = 0;
};

// A transform of count numbers.
template <uint32 count> class TTransformElement : public IElement, public ITransformElement
{
public:
    bool Skip(ICVGImageStream& stream) override
    {
        float v[count];
        return ReadAll(stream, v);
    }

protected:
    static bool ReadAll(ICVGImageStream& stream, float (&v)[count])
    {
        for (uint32 i = 0; i < count; ++i) {
            if (!stream.Read(v[i]))
                return false;
        }
        return true;
    }
};

class CMatrixElement : public TTransformElement<6>
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyToMatrix(CCairoMgr& manager, ICVGImageStream& stream,
                       cairo_matrix_t& matrix) override;
};

class CScaleElement : public TTransformElement<2>
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyToMatrix(CCairoMgr& manager, ICVGImageStream& stream,
                       cairo_matrix_t& matrix) override;
};

class CTranslateElement : public TTransformElement<2>
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyToMatrix(CCairoMgr& manager, ICVGImageStream& stream,
                       cairo_matrix_t& matrix) override;
};

class CRotateElement : public TTransformElement<3>
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyToMatrix(CCairoMgr& manager, ICVGImageStream& stream,
                       cairo_matrix_t& matrix) override;
};

// Skews: the angle is read and nothing changes; in a gradient they fail.
class CSchewXElement : public TTransformElement<1>
{
public:
    bool Process(CCairoMgr& manager, ICVGImageStream& stream) override;
    bool ApplyToMatrix(CCairoMgr&, ICVGImageStream&, cairo_matrix_t&) override { return false; }
    bool Skip(ICVGImageStream&) override { return false; }
};

class CSchewYElement : public CSchewXElement
{
};

} // namespace zp
