// Applying the requested state groups to GL: for every field a call is made when force is set,
// or when the requested value differs from the applied one and its condition holds (the value
// of a disabled feature waits in the requested copy until the feature is on again); after the
// call the applied value becomes the requested one.

#include "Renderer/OpenGLRenderer.h"

namespace renderer {

GLenum GlCompareFunc(uint32 code)
{
    static const GLenum KFuncs[8] = {GL_NEVER,  GL_LESS,  GL_LEQUAL,   GL_GREATER,
                                     GL_GEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_ALWAYS};
    return code < 8 ? KFuncs[code] : GL_ALWAYS;
}

GLenum GlStencilOp(uint32 code)
{
    static const GLenum KOps[8] = {GL_KEEP,      GL_ZERO, GL_REPLACE,   GL_INCR,
                                   GL_INCR_WRAP, GL_DECR, GL_DECR_WRAP, GL_INVERT};
    return code < 8 ? KOps[code] : GL_KEEP;
}

GLenum GlBlendFactor(uint32 code)
{
    static const GLenum KFactors[13] = {GL_ZERO,
                                        GL_ONE,
                                        GL_SRC_COLOR,
                                        GL_ONE_MINUS_SRC_COLOR,
                                        GL_DST_COLOR,
                                        GL_ONE_MINUS_DST_COLOR,
                                        GL_SRC_ALPHA,
                                        GL_ONE_MINUS_SRC_ALPHA,
                                        GL_DST_ALPHA,
                                        GL_ONE_MINUS_DST_ALPHA,
                                        GL_SRC_ALPHA_SATURATE,
                                        GL_CONSTANT_COLOR,
                                        GL_ONE_MINUS_CONSTANT_COLOR};
    return code < 13 ? KFactors[code] : GL_ZERO;
}

GLenum GlBlendEquation(uint32 code)
{
    if (code == 1)
        return GL_FUNC_SUBTRACT;
    if (code == 2)
        return GL_FUNC_REVERSE_SUBTRACT;
    return GL_FUNC_ADD;
}

namespace {

void Switch(const GlApi& gl, GLenum capability, bool on)
{
    if (on)
        gl.Enable(capability);
    else
        gl.Disable(capability);
}

void SendColorMask(const GlApi& gl, uint8 mask)
{
    gl.ColorMask(GLboolean(mask & 1), GLboolean((mask >> 1) & 1), GLboolean((mask >> 2) & 1),
                 GLboolean((mask >> 3) & 1));
}

} // namespace

void COpenGLRenderer::ApplyRasterState(bool force)
{
    const TRasterState& r = m_raster;
    TRasterState& a = m_appliedRaster;
    if (force || r.cullEnabled != a.cullEnabled) {
        Switch(m_gl, GL_CULL_FACE, r.cullEnabled != 0);
        a.cullEnabled = r.cullEnabled;
    }
    if (force || (r.cullEnabled && r.cullMode != a.cullMode)) {
        m_gl.CullFace(r.cullMode == 0 ? GL_FRONT : r.cullMode == 2 ? GL_FRONT_AND_BACK : GL_BACK);
        a.cullMode = r.cullMode;
    }
    if (force || (r.cullEnabled && r.frontFace != a.frontFace)) {
        m_gl.FrontFace(r.frontFace ? GL_CCW : GL_CW);
        a.frontFace = r.frontFace;
    }
    if (force || r.offsetFactor != a.offsetFactor || r.offsetUnits != a.offsetUnits) {
        if (r.offsetFactor != 0.0f || r.offsetUnits != 0.0f) {
            m_gl.PolygonOffset(r.offsetFactor, r.offsetUnits);
            m_gl.Enable(GL_POLYGON_OFFSET_FILL);
        } else {
            m_gl.Disable(GL_POLYGON_OFFSET_FILL);
        }
        a.offsetFactor = r.offsetFactor;
        a.offsetUnits = r.offsetUnits;
    }
    if (force || r.scissorEnabled != a.scissorEnabled) {
        Switch(m_gl, GL_SCISSOR_TEST, r.scissorEnabled != 0);
        a.scissorEnabled = r.scissorEnabled;
    }
    const bool rectChanged = r.scissor.left != a.scissor.left || r.scissor.top != a.scissor.top ||
                             r.scissor.right != a.scissor.right ||
                             r.scissor.bottom != a.scissor.bottom;
    if (force || (r.scissorEnabled && rectChanged)) {
        m_gl.Scissor(r.scissor.left, r.scissor.top, r.scissor.right - r.scissor.left,
                     r.scissor.bottom - r.scissor.top);
        a.scissor = r.scissor;
    }
    if (force || r.dither != a.dither) {
        Switch(m_gl, GL_DITHER, r.dither != 0);
        a.dither = r.dither;
    }
}

void COpenGLRenderer::ApplyDepthStencilState(bool force)
{
    const TDepthStencilState& r = m_depthStencil;
    TDepthStencilState& a = m_appliedDepthStencil;
    if (force || r.depthTest != a.depthTest) {
        Switch(m_gl, GL_DEPTH_TEST, r.depthTest != 0);
        a.depthTest = r.depthTest;
    }
    if (force || (r.depthTest && r.depthWrite != a.depthWrite)) {
        m_gl.DepthMask(r.depthWrite ? GL_TRUE : GL_FALSE);
        a.depthWrite = r.depthWrite;
    }
    if (force || (r.depthTest && r.depthFunc != a.depthFunc)) {
        m_gl.DepthFunc(GlCompareFunc(r.depthFunc));
        a.depthFunc = r.depthFunc;
    }
    if (force || r.stencilTest != a.stencilTest) {
        Switch(m_gl, GL_STENCIL_TEST, r.stencilTest != 0);
        a.stencilTest = r.stencilTest;
    }
    if (force ||
        (r.stencilTest && (r.stencilFunc != a.stencilFunc || r.stencilRef != a.stencilRef ||
                           r.stencilReadMask != a.stencilReadMask))) {
        m_gl.StencilFunc(GlCompareFunc(r.stencilFunc), r.stencilRef, r.stencilReadMask);
        a.stencilFunc = r.stencilFunc;
        a.stencilRef = r.stencilRef;
        a.stencilReadMask = r.stencilReadMask;
    }
    if (force || (r.stencilTest && r.stencilWriteMask != a.stencilWriteMask)) {
        m_gl.StencilMask(r.stencilWriteMask);
        a.stencilWriteMask = r.stencilWriteMask;
    }
    if (force || (r.stencilTest && (r.stencilFail != a.stencilFail || r.depthFail != a.depthFail ||
                                    r.stencilPass != a.stencilPass))) {
        m_gl.StencilOp(GlStencilOp(r.stencilFail), GlStencilOp(r.depthFail),
                       GlStencilOp(r.stencilPass));
        a.stencilFail = r.stencilFail;
        a.depthFail = r.depthFail;
        a.stencilPass = r.stencilPass;
    }
}

void COpenGLRenderer::ApplyBlendState(bool force)
{
    const TBlendState& r = m_blend;
    TBlendState& a = m_appliedBlend;
    if (force || r.enabled != a.enabled) {
        Switch(m_gl, GL_BLEND, r.enabled != 0);
        a.enabled = r.enabled;
    }
    if (force || r.colorMask != a.colorMask) {
        SendColorMask(m_gl, r.colorMask);
        a.colorMask = r.colorMask;
    }
    if (force || (r.enabled && (r.srcColor != a.srcColor || r.dstColor != a.dstColor ||
                                r.srcAlpha != a.srcAlpha || r.dstAlpha != a.dstAlpha))) {
        m_gl.BlendFuncSeparate(GlBlendFactor(r.srcColor), GlBlendFactor(r.dstColor),
                               GlBlendFactor(r.srcAlpha), GlBlendFactor(r.dstAlpha));
        a.srcColor = r.srcColor;
        a.dstColor = r.dstColor;
        a.srcAlpha = r.srcAlpha;
        a.dstAlpha = r.dstAlpha;
    }
    if (force ||
        (r.enabled && (r.colorEquation != a.colorEquation || r.alphaEquation != a.alphaEquation))) {
        m_gl.BlendEquationSeparate(GlBlendEquation(r.colorEquation),
                                   GlBlendEquation(r.alphaEquation));
        a.colorEquation = r.colorEquation;
        a.alphaEquation = r.alphaEquation;
    }
    const bool colorChanged = r.color[0] != a.color[0] || r.color[1] != a.color[1] ||
                              r.color[2] != a.color[2] || r.color[3] != a.color[3];
    if (force || (r.enabled && colorChanged)) {
        m_gl.BlendColor(r.color[0], r.color[1], r.color[2], r.color[3]);
        for (int i = 0; i < 4; ++i)
            a.color[i] = r.color[i];
    }
}

void COpenGLRenderer::ApplyClearState(bool force)
{
    if (force || m_blend.colorMask != m_appliedBlend.colorMask) {
        SendColorMask(m_gl, m_blend.colorMask);
        m_appliedBlend.colorMask = m_blend.colorMask;
    }
    const TClearState& r = m_clear;
    TClearState& a = m_appliedClear;
    if (force || r.color != a.color) {
        m_gl.ClearColor(float(r.color & 0xFF) / 255.0f, float((r.color >> 8) & 0xFF) / 255.0f,
                        float((r.color >> 16) & 0xFF) / 255.0f, float(r.color >> 24) / 255.0f);
        a.color = r.color;
    }
    if (force || r.depth != a.depth) {
        m_gl.ClearDepthf(r.depth);
        a.depth = r.depth;
    }
    if (force || r.stencil != a.stencil) {
        m_gl.ClearStencil(r.stencil);
        a.stencil = r.stencil;
    }
}

} // namespace renderer
