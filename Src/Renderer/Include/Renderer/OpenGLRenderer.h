#pragma once

// COpenGLRenderer: the OpenGL renderer. Creates, fills, binds and deletes textures,
// renderbuffers, framebuffers and buffer objects through the GlApi table it was given, reads
// pixels back, applies the four state groups (GlState.cpp) and draws (GlDraw.cpp): before every
// draw SetupDraw picks the basic program for the draw's attributes and the colour mode, applies
// the state that differs from what GL last received and lets the shader manager switch the
// attribute arrays and upload the uniforms. As the listener of every basic program it keeps the
// four built-in uniforms (transform, environment colour, sampler, point size) up to date.
//
// Threads: render thread only, with the host's context current.

#include "Platform/STL/stl_map.h"
#include "Renderer/GlApi.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderManager.h"
#include "Renderer/ThickLineMesher.h"

namespace renderer {

// The GL internal format, format and type of a colour format; false when unsupported.
struct TGlFormat
{
    GLint internalFormat = 0;
    GLenum format = 0;
    GLenum type = 0;
};
bool GlFormatOf(uint32 colorFormat, TGlFormat& out);

// GL values of the renderer's state codes (unknown codes: always, keep, zero, add).
GLenum GlCompareFunc(uint32 code);
GLenum GlStencilOp(uint32 code);
GLenum GlBlendFactor(uint32 code);
GLenum GlBlendEquation(uint32 code);

// Uniform locations of the built-in uniforms of one program (-1: the program has none).
struct TUniformLocations
{
    int32 transform = -1; // "umTransfMatrix"
    int32 envColor = -1;  // "uvEnvColor"
    int32 sampler = -1;   // "usTexSampler"
    int32 pointSize = -1; // "pointsize"
};

GLenum GlPrimitive(uint32 code);
GLenum GlVertexType(uint32 code);

class COpenGLRenderer : public CRenderer, public IShaderListener
{
public:
    explicit COpenGLRenderer(const GlApi& gl);
    // Deletes every GPU object in GL when there is no context predicate or it answers true.
    ~COpenGLRenderer() override;

    const GlApi& Gl() const { return m_gl; }

    // --- IRenderer operations of this side ---
    void UpdateTextureRegion(const TRect& rect, uint32 colorFormat, const void* pixels) override;
    bool ReadPixels(const TRect& rect, uint32 colorFormat, void* pixels) override;
    uint32 CreateDepthRenderbuffer(int32 width, int32 height) override;
    uint32 CreateStencilRenderbuffer(int32 width, int32 height) override;
    uint32 CreateDepthStencilRenderbuffer(int32, int32) override { return KNone; }
    bool DeleteRenderbuffer(uint32 name) override;
    bool IsPackedDepthStencilSupported() const override { return false; }
    void SetDefaultFramebuffer(uint32 name) override { m_defaultFramebuffer = name; }
    // KNone binds the default framebuffer (name 0 while none was set).
    void BindFramebuffer(uint32 name) override;
    uint32 GetDefaultFramebuffer() const override { return m_defaultFramebuffer; }

    // --- Drawing ---
    void Draw(const TDrawCall& call) override;
#define RENDERER_POLYGON_DRAWS(name, mode)                                                         \
    void name(const T3DPolygon& p) override                                                        \
    {                                                                                              \
        DrawPolygon(TPolygonRef{&p, nullptr, nullptr}, mode);                                      \
    }                                                                                              \
    void name(const T2DPolygon& p) override                                                        \
    {                                                                                              \
        DrawPolygon(TPolygonRef{nullptr, &p, nullptr}, mode);                                      \
    }                                                                                              \
    void name(const IPackedPolygon& p) override                                                    \
    {                                                                                              \
        DrawPolygon(TPolygonRef{nullptr, nullptr, &p}, mode);                                      \
    }
    RENDERER_POLYGON_DRAWS(DrawPoints, KPrimPoints)
    RENDERER_POLYGON_DRAWS(DrawLines, KPrimLines)
    RENDERER_POLYGON_DRAWS(DrawLineStrip, KPrimLineStrip)
    RENDERER_POLYGON_DRAWS(DrawTriangles, KPrimTriangles)
    RENDERER_POLYGON_DRAWS(DrawTriangleStrip, KPrimTriangleStrip)
#undef RENDERER_POLYGON_DRAWS
    void ClearColorBuffer() override;
    void ClearDepthBuffer() override;
    void ClearStencilBuffer() override;
    void ClearBuffers() override;
    // The base's bookkeeping, then glViewport on every call.
    void SetViewport(int32 x, int32 y, int32 width, int32 height) override;
    // Below the minimum: the minimum. Up to the maximum GL line width (+0.01): glLineWidth;
    // wider: no GL call, wide-line mode on.
    void SetLineWidth(float width) override;
    float GetLineWidth() const override
    {
        return m_lineWidth;
    }
    IShaderManager* GetShaderManager() override
    {
        return m_shaders;
    }
    void* GetNativeHandle() override
    {
        return nullptr;
    }
    void BeginFrame(bool clear) override;
    void ReleaseResources(bool deleteInGL) override;

    // Before a draw: a matching keyed batch (then true at once, GetMatchedKeyedBatch names it),
    // else the state and program for the attribute mask applied and the arrays of streamBits
    // enabled. False when no program could be selected: the draw is skipped.
    bool SetupDraw(uint32 attributeMask, uint32 streamBits);
    CPrimitiveBatch* GetMatchedKeyedBatch() const
    {
        return m_matchedBatch;
    }
    bool IsWideLineMode() const
    {
        return m_wideLines != 0;
    }
    CShaderManager* GetShaders() const
    {
        return m_shaders;
    }
    CThickLineMesher* GetThickLineMesher() const
    {
        return m_mesher;
    }

    // --- IShaderListener ---
    void UpdateUniformLocations(int32 programHandle) override;
    void UploadUniforms(IShaderManager& manager, bool programChanged) override;

    // --- Back end ---
    // Queries the texture-unit count (at least 8), the line-width range and the framebuffer
    // bound now (the default one), creates the shader manager and selects unit 0.
    bool InitHardware() override;
    void BindTextureObject(int32 kind, uint32 name) override;
    bool DeleteTextureObject(uint32 name) override;
    uint32 CreateTextureObject(const TTextureParams& params) override;
    bool UploadTextureImage(const TTextureParams& params, int32 face, const void* pixels) override;
    void ApplyTextureWrap(const TTextureParams& params) override;
    void ApplyTextureFilter(const TTextureParams& params) override;
    void ReleaseRenderbuffers(bool deleteInGL) override;
    uint32 LoadFramebuffer(const TFramebufferAttachments& attachments) override;
    bool DeleteFramebufferObject(uint32 name) override;
    void BindBufferObject(bool isIndexBuffer, uint32 name) override;
    bool DeleteBufferObject(uint32 name) override;
    uint32 CreateBufferObject(bool isIndexBuffer, const void* data, uint32 size) override;
    void UpdateBufferObject(uint32 name, bool isIndexBuffer, const void* data, uint32 offset,
                            uint32 size) override;
    void ActivateTextureUnit(int32 unit) override;
    void SetVertexAttribute(int32 location, const TVertexStream& stream) override;
    void ApplyRasterState(bool force) override;
    void ApplyDepthStencilState(bool force) override;
    void ApplyBlendState(bool force) override;
    void ApplyClearState(bool force) override;

    uint64 GetRenderbufferCount() const
    {
        return m_renderbuffers.size();
    }

private:
    // One of the three polygon kinds.
    struct TPolygonRef
    {
        const T3DPolygon* p3;
        const T2DPolygon* p2;
        const IPackedPolygon* packed;
    };
    void DrawPolygon(const TPolygonRef& polygon, uint32 mode);
    bool OfferToBatch(CPrimitiveBatch* batch, const TPolygonRef& polygon, uint32 mode);
    bool DrawWideLines(const TPolygonRef& polygon, uint32 mode);
    bool SetupDrawState(uint32 attributeMask, uint32 streamBits, bool useKeyed);
    uint32 CreateRenderbuffer(GLenum storage, int32 width, int32 height);
    bool StateDiffersFromApplied() const;
    bool IsDefaultBatchFlushing() const;

    GlApi m_gl;
    zp::set<uint32> m_renderbuffers;
    uint32 m_defaultFramebuffer = KNone;
    CShaderManager* m_shaders = nullptr;
    CThickLineMesher* m_mesher = nullptr;
    zp::map<uint32, TUniformLocations> m_uniforms;
    float m_minLineWidth = 1.0f, m_maxLineWidth = 1.0f;
    uint8 m_wideLines = 0;
    CPrimitiveBatch* m_matchedBatch = nullptr;
    float m_uploadedPointSize = 0.0f;
};

} // namespace renderer
