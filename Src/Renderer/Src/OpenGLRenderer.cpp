#include "Renderer/OpenGLRenderer.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Utils/Log.h"

#include <cstdlib>
#include <cstring>

namespace renderer {

namespace {

GLenum TargetOf(int32 kind)
{
    static const GLenum KTargets[KTexKinds] = {GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP,
                                               GL_TEXTURE_2D_ARRAY, GL_TEXTURE_3D};
    return kind >= 0 && kind < KTexKinds ? KTargets[kind] : 0;
}

GLint WrapOf(int32 code)
{
    if (code == 1)
        return GL_MIRRORED_REPEAT;
    if (code >= 2 && code <= 4)
        return GL_CLAMP_TO_EDGE;
    return GL_REPEAT;
}

uint32 RoundUp(uint32 value, uint32 multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

uint32 NextPowerOfTwo(uint32 v)
{
    uint32 p = 16; // padded textures are at least 16 pixels each way
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

} // namespace

bool GlFormatOf(uint32 colorFormat, TGlFormat& out)
{
    struct Row
    {
        uint32 code;
        TGlFormat gl;
    };
    static const Row KRows[] = {
        {EClr_A8, {GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE}},
        {EClr_R16F, {GL_R16F, GL_RED, GL_FLOAT}},
        {EClr_R32F, {GL_R32F, GL_RED, GL_FLOAT}},
        {EClr_RG16_8_8, {GL_RG8, GL_RG, GL_UNSIGNED_BYTE}},
        {EClr_RG32_16F_16F, {GL_RG16F, GL_RG, GL_FLOAT}},
        {EClr_RG64_32F_32F, {GL_RG32F, GL_RG, GL_FLOAT}},
        {EClr_L8, {GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE}},
        {EClr_RGB16_5_6_5, {GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}},
        {EClr_RGB24_8_8_8, {GL_RGB, GL_RGB, GL_UNSIGNED_BYTE}},
        {EClr_RGBA16_4_4_4_4, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4}},
        {EClr_RGBA16_5_5_5_1, {GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}},
        {EClr_LA16_8_8, {GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}},
        {EClr_RGBA32_8_8_8_8, {GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE}},
    };
    for (const Row& row : KRows)
        if (row.code == colorFormat) {
            out = row.gl;
            return true;
        }
    return false;
}

COpenGLRenderer::COpenGLRenderer(const GlApi& gl) : m_gl(gl) {}

COpenGLRenderer::~COpenGLRenderer()
{
    // The deriving draw path is already destroyed: pending batched geometry cannot be drawn.
    AbandonBatching();
    if (m_pTextureMgr && ContextAlive()) {
        m_pTextureMgr->MoveAllObjectsToDeletionLists(true);
        m_pTextureMgr->DeleteObjectsInDeletionLists();
    }
    delete m_mesher;
    m_mesher = nullptr;
    // Program records only: the programs die with their context.
    delete m_shaders;
    m_shaders = nullptr;
    m_uniforms.clear();
}

bool COpenGLRenderer::InitHardware()
{
    GLint units = 0;
    m_gl.GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
    m_textureUnitCount = units < 8 ? 8 : units;
    GLfloat range[2] = {1.0f, 1.0f};
    m_gl.GetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    if (range[0] > 0.0f && range[1] >= range[0]) {
        m_minLineWidth = range[0];
        m_maxLineWidth = range[1];
    }
    // The framebuffer the host renders into (Qt Quick's is not 0); 0 stays "none set".
    GLint bound = 0;
    m_gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (bound > 0 && m_defaultFramebuffer == KNone)
        m_defaultFramebuffer = uint32(bound);
    if (!m_shaders) {
        m_shaders = new CShaderManager(m_gl, &m_predicate);
        if (!m_shaders)
            return false;
    }
    m_pTextureMgr->SetTextureUnitCount(m_textureUnitCount);
    m_pTextureMgr->SetActiveTextureUnit(0);
    return true;
}

void COpenGLRenderer::ActivateTextureUnit(int32 unit)
{
    m_gl.ActiveTexture(GLenum(GL_TEXTURE0 + unit));
}

void COpenGLRenderer::BindTextureObject(int32 kind, uint32 name)
{
    const GLenum target = TargetOf(kind);
    if (target)
        m_gl.BindTexture(target, name == KNone ? 0 : name);
}

bool COpenGLRenderer::DeleteTextureObject(uint32 name)
{
    if (name == KNone)
        return false;
    FlushDefaultBatch();
    m_gl.DeleteTextures(1, &name);
    return true;
}

uint32 COpenGLRenderer::CreateTextureObject(const TTextureParams& params)
{
    if (!TargetOf(params.kind))
        return KNone;
    FlushDefaultBatch();
    GLuint name = KNone;
    m_gl.GenTextures(1, &name);
    if (name == KNone || name == 0)
        return KNone;
    BindTextureObject(params.kind, name);
    ApplyTextureFilter(params);
    ApplyTextureWrap(params);
    return name;
}

void COpenGLRenderer::ApplyTextureFilter(const TTextureParams& params)
{
    const GLenum target = TargetOf(params.kind);
    if (!target)
        return;
    GLint minFilter;
    if (params.noMipmaps)
        minFilter = params.linearMin ? GL_LINEAR : GL_NEAREST;
    else
        minFilter =
            GL_NEAREST_MIPMAP_NEAREST + (params.linearMin ? 1 : 0) + (params.linearMip ? 2 : 0);
    m_gl.TexParameteri(target, GL_TEXTURE_MIN_FILTER, minFilter);
    m_gl.TexParameteri(target, GL_TEXTURE_MAG_FILTER, params.linearMag ? GL_LINEAR : GL_NEAREST);
}

void COpenGLRenderer::ApplyTextureWrap(const TTextureParams& params)
{
    const GLenum target = TargetOf(params.kind);
    if (!target)
        return;
    m_gl.TexParameteri(target, GL_TEXTURE_WRAP_S, WrapOf(params.wrapS));
    m_gl.TexParameteri(target, GL_TEXTURE_WRAP_T, WrapOf(params.wrapT));
}

bool COpenGLRenderer::UploadTextureImage(const TTextureParams& params, int32 face,
                                         const void* pixels)
{
    TGlFormat gl;
    if (!GlFormatOf(params.colorFormat, gl) || (params.kind != KTex2D && params.kind != KTexCube))
        return false;
    if (params.width < 0 || params.height < 0)
        return false;
    const uint32 bpp = GetColorFormatBits(params.colorFormat);
    const uint32 width = uint32(params.width);
    const uint32 height = uint32(params.height);
    const uint32 align = params.rowAlignment > 0 ? uint32(params.rowAlignment) : 1;
    const uint32 rowBytes = (width * bpp + 7) / 8;
    const uint32 srcStride = RoundUp(width * bpp, 8 * align) / 8;

    uint32 upWidth = width;
    uint32 upHeight = height;
    uint8* buffer = nullptr;
    const void* source = pixels;
    if (pixels && width != 0 && height != 0) {
        if (params.padToPowerOfTwo) {
            upWidth = NextPowerOfTwo(width);
            upHeight = NextPowerOfTwo(height);
            if (upWidth != width || upHeight != height) {
                const uint32 dstStride = upWidth * bpp / 8;
                // Padding rows and columns are zero.
                buffer = static_cast<uint8*>(zp::CoreCalloc(uint64(dstStride) * upHeight, 1));
                if (!buffer)
                    return false;
                for (uint32 y = 0; y < height; ++y)
                    std::memcpy(buffer + uint64(y) * dstStride,
                                static_cast<const uint8*>(pixels) + uint64(y) * srcStride,
                                rowBytes);
                source = buffer;
            }
        } else if (align != 4 && srcStride != RoundUp(rowBytes, 4)) {
            const uint32 dstStride = RoundUp(rowBytes, 4);
            buffer = static_cast<uint8*>(zp::CoreCalloc(uint64(dstStride) * height, 1));
            if (!buffer)
                return false;
            for (uint32 y = 0; y < height; ++y)
                std::memcpy(buffer + uint64(y) * dstStride,
                            static_cast<const uint8*>(pixels) + uint64(y) * srcStride, rowBytes);
            source = buffer;
        }
    }
    const GLenum target = params.kind == KTexCube ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                                  : GLenum(GL_TEXTURE_2D);
    m_gl.TexImage2D(target, 0, gl.internalFormat, GLsizei(upWidth), GLsizei(upHeight), 0, gl.format,
                    gl.type, source);
    zp::CoreFree(buffer);
    if (!params.noMipmaps)
        m_gl.GenerateMipmap(TargetOf(params.kind));
    return true;
}

void COpenGLRenderer::UpdateTextureRegion(const TRect& rect, uint32 colorFormat, const void* pixels)
{
    TGlFormat gl;
    if (!GlFormatOf(colorFormat, gl))
        return;
    FlushDefaultBatch();
    if (m_pTextureMgr)
        m_pTextureMgr->ApplyTextureBinding(m_pTextureMgr->GetActiveTextureUnit(), KTex2D);
    m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, rect.left, rect.top, std::abs(rect.right - rect.left),
                       std::abs(rect.bottom - rect.top), gl.format, gl.type, pixels);
}

bool COpenGLRenderer::ReadPixels(const TRect& rect, uint32 colorFormat, void* pixels)
{
    TGlFormat gl;
    if (!GlFormatOf(colorFormat, gl))
        return false;
    m_gl.ReadPixels(rect.left, rect.top, std::abs(rect.right - rect.left),
                    std::abs(rect.bottom - rect.top), gl.format, gl.type, pixels);
    return true;
}

uint32 COpenGLRenderer::CreateRenderbuffer(GLenum storage, int32 width, int32 height)
{
    GLuint name = KNone;
    m_gl.GenRenderbuffers(1, &name);
    if (name == KNone || name == 0)
        return KNone;
    m_renderbuffers.insert(name);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, name);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

uint32 COpenGLRenderer::CreateDepthRenderbuffer(int32 width, int32 height)
{
    return CreateRenderbuffer(GL_DEPTH_COMPONENT16, width, height);
}

uint32 COpenGLRenderer::CreateStencilRenderbuffer(int32 width, int32 height)
{
    return CreateRenderbuffer(GL_STENCIL_INDEX8, width, height);
}

bool COpenGLRenderer::DeleteRenderbuffer(uint32 name)
{
    if (name == KNone || !ContextAlive())
        return false;
    m_gl.DeleteRenderbuffers(1, &name);
    auto it = m_renderbuffers.find(name);
    if (it != m_renderbuffers.end())
        m_renderbuffers.erase(it);
    return true;
}

void COpenGLRenderer::ReleaseRenderbuffers(bool deleteInGL)
{
    if (deleteInGL)
        for (auto it = m_renderbuffers.begin(); it != m_renderbuffers.end(); ++it) {
            const GLuint name = *it;
            m_gl.DeleteRenderbuffers(1, &name);
        }
    m_renderbuffers.clear();
    m_uniforms.clear();
}

void COpenGLRenderer::BindFramebuffer(uint32 name)
{
    FlushDefaultBatch();
    if (name == KNone)
        name = m_defaultFramebuffer == KNone ? 0 : m_defaultFramebuffer;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, name);
}

uint32 COpenGLRenderer::LoadFramebuffer(const TFramebufferAttachments& attachments)
{
    const char* const fn = "renderer::COpenGLRenderer::LoadFramebuffer";
    GLuint name = KNone;
    m_gl.GenFramebuffers(1, &name);
    if (name == KNone || name == 0)
        return KNone;
    m_gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    if (attachments.colorTexture != KNone)
        m_gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  attachments.colorTexture, 0);
    if (attachments.depthRenderbuffer != KNone)
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                     attachments.depthRenderbuffer);
    if (attachments.stencilRenderbuffer != KNone)
        m_gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                     attachments.stencilRenderbuffer);
    const GLenum status = m_gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    switch (status) {
    case GL_FRAMEBUFFER_COMPLETE:
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT:
        ZP_LOG(zp::Log::Warning, "<%s> IRenderer::CreateFramebuffer() Incomplete attachment.", fn);
        break;
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT:
        ZP_LOG(zp::Log::Warning, "<%s> IRenderer::CreateFramebuffer() Missing attachment.", fn);
        break;
    case 0x8CD9: // GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS (ES 2.0)
        ZP_LOG(zp::Log::Warning, "<%s> IRenderer::CreateFramebuffer() Incomplete dimensions.", fn);
        break;
    case GL_FRAMEBUFFER_UNSUPPORTED:
        ZP_LOG(zp::Log::Warning, "<%s> IRenderer::CreateFramebuffer() Unsupported format.", fn);
        break;
    default:
        ZP_LOG(zp::Log::Error, "<%s> IRenderer::CreateFramebuffer() Unknown error.", fn);
        break;
    }
    if (m_defaultFramebuffer != KNone)
        m_gl.BindFramebuffer(GL_FRAMEBUFFER, m_defaultFramebuffer);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // The incomplete framebuffer is never registered: delete it rather than leak the name.
        m_gl.DeleteFramebuffers(1, &name);
        return KNone;
    }
    return name;
}

bool COpenGLRenderer::DeleteFramebufferObject(uint32 name)
{
    if (name == KNone)
        return false;
    m_gl.DeleteFramebuffers(1, &name);
    return true;
}

uint32 COpenGLRenderer::CreateBufferObject(bool isIndexBuffer, const void* data, uint32 size)
{
    GLuint name = KNone;
    m_gl.GenBuffers(1, &name);
    if (name == KNone || name == 0)
        return KNone;
    const GLenum target = isIndexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    m_gl.BindBuffer(target, name);
    m_gl.BufferData(target, GLsizeiptr(size), data, GL_STATIC_DRAW);
    m_gl.BindBuffer(target, 0);
    return name;
}

void COpenGLRenderer::UpdateBufferObject(uint32 name, bool isIndexBuffer, const void* data,
                                         uint32 offset, uint32 size)
{
    if (name == KNone)
        return;
    const GLenum target = isIndexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
    m_gl.BindBuffer(target, name);
    m_gl.BufferSubData(target, GLintptr(offset), GLsizeiptr(size), data);
    m_gl.BindBuffer(target, 0);
}

void COpenGLRenderer::BindBufferObject(bool isIndexBuffer, uint32 name)
{
    if (name == KNone)
        return;
    m_gl.BindBuffer(isIndexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER, name);
}

bool COpenGLRenderer::DeleteBufferObject(uint32 name)
{
    if (name == KNone)
        return false;
    m_gl.DeleteBuffers(1, &name);
    return true;
}

} // namespace renderer
