// The transforms of a vector image, on the drawing context and on gradient matrices.

#include "Graphics/CVG/Elements/TransformElements.h"

#include "Graphics/CVG/CVGImageStream.h"

namespace zp {

bool CMatrixElement::Process(CCairoMgr& manager, ICVGImageStream& stream)
{
    float v[6];
    if (!ReadAll(stream, v))
        return false;
    cairo_matrix_t m;
    cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    manager.Transform(m);
    return true;
}

bool CMatrixElement::ApplyToMatrix(CCairoMgr&, ICVGImageStream& stream, cairo_matrix_t& matrix)
{
    float v[6];
    if (!ReadAll(stream, v))
        return false;
    cairo_matrix_t m;
    cairo_matrix_init(&m, v[0], v[1], v[2], v[3], v[4], v[5]);
    // The new matrix applies first, then what was built so far.
    CCairoMgr::MatrixMultiply(m, matrix);
    matrix = m;
    return true;
}

bool CScaleElement::Process(CCairoMgr& manager, ICVGImageStream& stream)
{
    float v[2];
    if (!ReadAll(stream, v))
        return false;
    manager.Scale(v[0], v[1]);
    return true;
}

bool CScaleElement::ApplyToMatrix(CCairoMgr&, ICVGImageStream& stream, cairo_matrix_t& matrix)
{
    float v[2];
    if (!ReadAll(stream, v))
        return false;
    CCairoMgr::MatrixScale(v[0], v[1], matrix);
    return true;
}

bool CTranslateElement::Process(CCairoMgr& manager, ICVGImageStream& stream)
{
    float v[2];
    if (!ReadAll(stream, v))
        return false;
    manager.Translate(v[0], v[1]);
    return true;
}

bool CTranslateElement::ApplyToMatrix(CCairoMgr&, ICVGImageStream& stream, cairo_matrix_t& matrix)
{
    float v[2];
    if (!ReadAll(stream, v))
        return false;
    CCairoMgr::MatrixTranslate(v[0], v[1], matrix);
    return true;
}

bool CRotateElement::Process(CCairoMgr& manager, ICVGImageStream& stream)
{
    float v[3];
    if (!ReadAll(stream, v))
        return false;
    manager.Rotate(v[0], v[1], v[2]);
    return true;
}

bool CRotateElement::ApplyToMatrix(CCairoMgr&, ICVGImageStream& stream, cairo_matrix_t& matrix)
{
    float v[3];
    if (!ReadAll(stream, v))
        return false;
    CCairoMgr::MatrixRotate(v[0], v[1], v[2], matrix);
    return true;
}

bool CSchewXElement::Process(CCairoMgr&, ICVGImageStream& stream)
{
    float v[1];
    return ReadAll(stream, v);
}

} // namespace zp
