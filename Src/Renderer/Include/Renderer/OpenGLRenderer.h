#pragma once

// COpenGLRenderer: the OpenGL side of the renderer's GPU objects. Creates, fills, binds and
// deletes textures, renderbuffers, framebuffers and buffer objects through the GlApi table it
// was given, and reads pixels back. The draw path, the state application and the shader
// programs are not part of this class yet: Draw, SetVertexAttribute and the clears stay pure
// until they land. The four state groups are applied here (GlState.cpp).
//
// Threads: render thread only, with the host's context current.

#include "Platform/STL/stl_map.h"
#include "Renderer/GlApi.h"
#include "Renderer/Renderer.h"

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

class COpenGLRenderer : public CRenderer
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

    // --- Back end ---
    // Queries the texture-unit count and selects unit 0.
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
    void ApplyRasterState(bool force) override;
    void ApplyDepthStencilState(bool force) override;
    void ApplyBlendState(bool force) override;
    void ApplyClearState(bool force) override;

    uint64 GetRenderbufferCount() const { return m_renderbuffers.size(); }

private:
    uint32 CreateRenderbuffer(GLenum storage, int32 width, int32 height);

    GlApi m_gl;
    zp::set<uint32> m_renderbuffers;
    uint32 m_defaultFramebuffer = KNone;
};

} // namespace renderer
