// The draw path of the OpenGL renderer: program selection and state application before a draw,
// the draw itself, the built-in uniforms, clears, viewport and line width.

#include "Renderer/OpenGLRenderer.h"

#include "Platform/Utils/Log.h"

namespace renderer {

namespace {

// Shading states equal for drawing: the environment colour counts only while the vertices do
// not carry colours (it is not read then).
bool SameShading(const TShadingState& a, const TShadingState& b)
{
    return a.colorMode == b.colorMode && a.arrayColor == b.arrayColor &&
           a.alphaDiscard == b.alphaDiscard && (a.arrayColor || a.envColor == b.envColor);
}

// The groups as a draw sees them: values that GL only receives under a condition (cull mode
// with culling, scissor box with the scissor, depth and stencil values with their tests, blend
// factors with blending) count only while the condition is requested; otherwise a value changed
// while its feature is off would flush the default batch at every draw.
bool SameRaster(const TRasterState& a, const TRasterState& b)
{
    if (a.cullEnabled != b.cullEnabled || a.offsetFactor != b.offsetFactor ||
        a.offsetUnits != b.offsetUnits || a.scissorEnabled != b.scissorEnabled ||
        a.dither != b.dither)
        return false;
    if (a.cullEnabled && (a.cullMode != b.cullMode || a.frontFace != b.frontFace))
        return false;
    return !a.scissorEnabled ||
           (a.scissor.left == b.scissor.left && a.scissor.top == b.scissor.top &&
            a.scissor.right == b.scissor.right && a.scissor.bottom == b.scissor.bottom);
}

bool SameDepthStencil(const TDepthStencilState& a, const TDepthStencilState& b)
{
    if (a.depthTest != b.depthTest || a.stencilTest != b.stencilTest)
        return false;
    if (a.depthTest && (a.depthWrite != b.depthWrite || a.depthFunc != b.depthFunc))
        return false;
    return !a.stencilTest ||
           (a.stencilFunc == b.stencilFunc && a.stencilRef == b.stencilRef &&
            a.stencilReadMask == b.stencilReadMask && a.stencilWriteMask == b.stencilWriteMask &&
            a.stencilFail == b.stencilFail && a.depthFail == b.depthFail &&
            a.stencilPass == b.stencilPass);
}

bool SameBlend(const TBlendState& a, const TBlendState& b)
{
    if (a.enabled != b.enabled || a.colorMask != b.colorMask)
        return false;
    return !a.enabled || a == b;
}

float ByteOf(uint32 color, uint32 shift)
{
    return float((color >> shift) & 0xFF) / 255.0f;
}

} // namespace

GLenum GlPrimitive(uint32 code)
{
    static const GLenum KModes[] = {GL_POINTS,    GL_LINES,          GL_LINE_STRIP,
                                    GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN};
    return code < 6 ? KModes[code] : GL_TRIANGLES;
}

GLenum GlVertexType(uint32 code)
{
    static const GLenum KTypes[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT,
                                    GL_FLOAT};
    return code < 5 ? KTypes[code] : GL_FLOAT;
}

bool COpenGLRenderer::IsDefaultBatchFlushing() const
{
    const CPrimitiveBatch* batch = GetDefaultBatch();
    return batch && batch->IsFlushing();
}

bool COpenGLRenderer::StateDiffersFromApplied() const
{
    return !SameRaster(m_raster, m_appliedRaster) ||
           !SameDepthStencil(m_depthStencil, m_appliedDepthStencil) ||
           !SameBlend(m_blend, m_appliedBlend) || !SameShading(m_shading, m_appliedShading) ||
           (m_pTextureMgr && !m_pTextureMgr->AreTextureBindingsApplied());
}

bool COpenGLRenderer::SetupDraw(uint32 attributeMask, uint32 streamBits)
{
    return SetupDrawState(attributeMask, streamBits, true);
}

bool COpenGLRenderer::SetupDrawState(uint32 attributeMask, uint32 streamBits, bool useKeyed)
{
    m_matchedBatch = nullptr;
    if (CPrimitiveBatch* keyed = useKeyed ? FindKeyedBatch(attributeMask) : nullptr) {
        if (!keyed->IsFlushing()) {
            m_matchedBatch = keyed;
            return true;
        }
    }
    m_shading.arrayColor = (attributeMask & KSemColor) ? 1 : 0;
    const bool stateChanged = StateDiffersFromApplied();

    const bool useDefault = AreDefaultShadersEnabled() && !(attributeMask & KSemOther);
    bool switchWanted = !useDefault;
    uint32 vertexIndex = 0, fragmentIndex = 0;
    if (useDefault) {
        vertexIndex = GetBasicVertexShaderIndex(attributeMask);
        fragmentIndex = GetBasicFragmentShaderIndex(m_shading.colorMode, m_shading.arrayColor != 0,
                                                    m_shading.alphaDiscard != 0);
        const IShaderProgram* current = m_shaders ? m_shaders->GetCurrentProgram() : nullptr;
        switchWanted =
            !current || !IsBasicProgramName(current->GetName(), vertexIndex, fragmentIndex);
    }
    if (stateChanged || switchWanted) {
        FlushDefaultBatch();
        if (useDefault && switchWanted) {
            IShaderProgram* program =
                m_shaders ? m_shaders->GetBasicProgram(this, vertexIndex, fragmentIndex) : nullptr;
            if (!program) {
                ZP_LOG(zp::Log::Warning,
                       "<%s> Error setting default shader! vertexAttributes=%d colorMode=%d "
                       "arrayColor=%d",
                       "renderer::COpenGLRenderer::SetupDraw", int(attributeMask),
                       int(m_shading.colorMode), int(m_shading.arrayColor));
                return false;
            }
            m_shaders->UseProgram(program->GetHandle());
        }
        if (useDefault) {
            m_appliedShading.colorMode = m_shading.colorMode;
            m_appliedShading.arrayColor = m_shading.arrayColor;
            m_appliedShading.alphaDiscard = m_shading.alphaDiscard;
        }
    }
    ApplyRasterState(false);
    ApplyDepthStencilState(false);
    ApplyBlendState(false);
    if (m_pTextureMgr)
        m_pTextureMgr->ApplyTextureBindings(false);
    if (m_shaders)
        m_shaders->PrepareDraw(streamBits);
    return true;
}

void COpenGLRenderer::Draw(const TDrawCall& call)
{
    const uint32 mask = call.HasCustomLayout() ? uint32(KSemOther) : call.GetAttributeMask();
    uint32 streamBits = 0;
    for (uint32 i = 0; i < call.streamCount && i < 8; ++i)
        if (call.streams[i].buffer != KNone || call.streams[i].pointer != 0)
            streamBits |= 1u << i;
    if (!IsDefaultBatchFlushing() && !SetupDraw(mask, streamBits))
        return;
    IShaderProgram* program = m_shaders ? m_shaders->GetCurrentProgram() : nullptr;
    if (!program)
        return;
    for (uint32 i = program->GetAttributeCount(); i-- > 0;) {
        if (i >= call.streamCount || i >= 8)
            continue;
        const TVertexStream& stream = call.streams[i];
        if (stream.buffer == KNone && stream.pointer == 0)
            continue;
        if (stream.buffer != KNone) {
            if (m_pTextureMgr->GetActiveVertexBuffer() != stream.buffer)
                m_pTextureMgr->SetActiveVertexBuffer(stream.buffer);
        } else if (m_pTextureMgr->GetActiveVertexBuffer() != KNone) {
            m_pTextureMgr->ResetActiveVertexBuffer();
        }
        SetVertexAttribute(program->GetAttribute(i).location, stream);
    }
    const GLenum mode = GlPrimitive(call.primitive);
    if (call.indexBuffer == KNone && !call.indices) {
        m_gl.DrawArrays(mode, 0, GLsizei(call.vertexCount));
    } else {
        if (call.indexBuffer != KNone)
            m_pTextureMgr->SetActiveIndexBuffer(call.indexBuffer);
        else if (m_pTextureMgr->GetActiveIndexBuffer() != KNone)
            m_pTextureMgr->ResetActiveIndexBuffer();
        m_gl.DrawElements(mode, GLsizei(call.indexCount), GL_UNSIGNED_SHORT, call.indices);
    }
    if (m_pTextureMgr->GetActiveVertexBuffer() != KNone)
        m_pTextureMgr->ResetActiveVertexBuffer();
    if (m_pTextureMgr->GetActiveIndexBuffer() != KNone)
        m_pTextureMgr->ResetActiveIndexBuffer();
}

bool COpenGLRenderer::OfferToBatch(CPrimitiveBatch* batch, const TPolygonRef& polygon, uint32 mode)
{
    if (!batch)
        return false;
    if (polygon.p3)
        return batch->Add3DPolygon(*polygon.p3, mode);
    if (polygon.p2)
        return batch->Add2DPolygon(*polygon.p2, mode);
    return batch->AddPackedPolygon(*polygon.packed, mode);
}

bool COpenGLRenderer::DrawWideLines(const TPolygonRef& polygon, uint32 mode)
{
    T2DPolygon lines;
    if (polygon.p2) {
        lines = *polygon.p2;
    } else if (polygon.packed) {
        TVertexAttribute pos;
        polygon.packed->GetPositionDesc(pos);
        if (pos.count != 2 || pos.type != KTypeFloat || polygon.packed->GetVertexSize() != 8)
            return false;
        lines.vertexCount = polygon.packed->vertexCount;
        lines.positions = static_cast<const float*>(polygon.packed->vertices);
        lines.indexCount = polygon.packed->indexCount;
        lines.indices = polygon.packed->indices;
    } else {
        return false;
    }
    if (!m_mesher) {
        m_mesher = new CThickLineMesher(this);
        if (!m_mesher)
            return false; // GL lines of the last width sent
    }
    m_mesher->SetWidth(m_lineWidth);
    if (mode == KPrimLines)
        m_mesher->DrawLines(lines);
    else
        m_mesher->DrawLineStrip(lines);
    return true;
}

void COpenGLRenderer::DrawPolygon(const TPolygonRef& polygon, uint32 mode)
{
    // The attribute table: position, texture coordinate, colour, normal as present.
    TVertexStream table[4];
    uint32 present = 0, mask = 0, vertexCount = 0;
    int32 indexCount = 0;
    const uint16* indices = nullptr;
    auto add = [&](uint32 semantic, uint32 components, uint8 type, uint8 normalized, uint32 stride,
                   const void* pointer) {
        TVertexStream& s = table[present++];
        s.semantic = semantic;
        s.components = components;
        s.type = type;
        s.normalized = normalized;
        s.stride = stride;
        s.pointer = uint64(uintptr_t(pointer));
        mask |= semantic;
    };
    if (polygon.p3 || polygon.p2) {
        const bool is3 = polygon.p3 != nullptr;
        const float* positions = is3 ? polygon.p3->positions : polygon.p2->positions;
        const float* texCoords = is3 ? polygon.p3->texCoords : polygon.p2->texCoords;
        const uint32* colors = is3 ? polygon.p3->colors : polygon.p2->colors;
        const float* normals = is3 ? polygon.p3->normals : polygon.p2->normals;
        vertexCount = is3 ? polygon.p3->vertexCount : polygon.p2->vertexCount;
        indexCount = is3 ? polygon.p3->indexCount : polygon.p2->indexCount;
        indices = is3 ? polygon.p3->indices : polygon.p2->indices;
        if (!positions)
            return;
        add(KSemPosition, is3 ? 3 : 2, KTypeFloat, 0, is3 ? 12 : 8, positions);
        if (texCoords)
            add(KSemTexCoord, 2, KTypeFloat, 0, 8, texCoords);
        if (colors)
            add(KSemColor, 4, KTypeUByte, 1, 4, colors);
        if (normals)
            add(KSemNormal, 3, KTypeFloat, 0, 12, normals);
    } else {
        const IPackedPolygon& p = *polygon.packed;
        vertexCount = p.vertexCount;
        indexCount = p.indexCount;
        indices = p.indices;
        if (!p.vertices)
            return;
        const uint8* base = static_cast<const uint8*>(p.vertices);
        TVertexAttribute a;
        const uint32 semantics[4] = {KSemPosition, KSemTexCoord, KSemColor, KSemNormal};
        for (uint32 k = 0; k < 4; ++k) {
            TVertexAttribute* d = k == 0   ? p.GetPositionDesc(a)
                                  : k == 1 ? p.GetTexCoordDesc(a)
                                  : k == 2 ? p.GetColorDesc(a)
                                           : p.GetNormalDesc(a);
            if (d && d->count)
                add(semantics[k], d->count, d->type, d->normalized, p.GetVertexSize(),
                    base + d->offset);
        }
        if (!(mask & KSemPosition))
            return;
    }
    if (vertexCount == 0)
        return;

    if (!IsDefaultBatchFlushing()) {
        if ((mode == KPrimLines || mode == KPrimLineStrip) && m_wideLines &&
            DrawWideLines(polygon, mode))
            return;
        if (!SetupDrawState(mask, 0, true))
            return;
        bool taken = false;
        if (m_matchedBatch) {
            taken = OfferToBatch(m_matchedBatch, polygon, mode);
            // Refused by the keyed batch: the state and program of this polygon are applied
            // before it goes to the default batch or to GL.
            if (!taken && !SetupDrawState(mask, 0, false))
                return;
        }
        if (!taken && IsBatching())
            taken = OfferToBatch(GetDefaultBatch(), polygon, mode);
        if (taken)
            return;
    }
    IShaderProgram* program = m_shaders ? m_shaders->GetCurrentProgram() : nullptr;
    if (!program)
        return;
    if (m_pTextureMgr->GetActiveVertexBuffer() != KNone)
        m_pTextureMgr->ResetActiveVertexBuffer();
    for (uint32 i = 0; i < program->GetAttributeCount() && i < present; ++i)
        SetVertexAttribute(program->GetAttribute(i).location, table[i]);
    const GLenum glMode = GlPrimitive(mode);
    if (indices && indexCount > 0) {
        if (m_pTextureMgr->GetActiveIndexBuffer() != KNone)
            m_pTextureMgr->ResetActiveIndexBuffer();
        m_gl.DrawElements(glMode, GLsizei(indexCount), GL_UNSIGNED_SHORT, indices);
    } else {
        m_gl.DrawArrays(glMode, 0, GLsizei(vertexCount));
    }
}

void COpenGLRenderer::SetVertexAttribute(int32 location, const TVertexStream& stream)
{
    // A location GL did not report (the compiler dropped the attribute) has no array.
    if (location < 0)
        return;
    m_gl.VertexAttribPointer(GLuint(location), GLint(stream.components), GlVertexType(stream.type),
                             stream.normalized ? GL_TRUE : GL_FALSE, GLsizei(stream.stride),
                             reinterpret_cast<const void*>(uintptr_t(stream.pointer)));
}

void COpenGLRenderer::UpdateUniformLocations(int32 programHandle)
{
    const uint32 key = uint32(programHandle);
    auto it = m_uniforms.find(key);
    if (it == m_uniforms.end()) {
        it = m_uniforms.insert(zp::make_pair(key, TUniformLocations())).first;
        if (it == m_uniforms.end()) {
            ZP_LOG(zp::Log::Warning,
                   "<%s> UpdateUniformLocations failed, not enough memory to register uniform "
                   "locations!",
                   "renderer::COpenGLRenderer::UpdateUniformLocations");
            return;
        }
    }
    TUniformLocations& u = it->second;
    u.transform = m_gl.GetUniformLocation(key, "umTransfMatrix");
    u.envColor = m_gl.GetUniformLocation(key, "uvEnvColor");
    u.sampler = m_gl.GetUniformLocation(key, "usTexSampler");
    u.pointSize = m_gl.GetUniformLocation(key, "pointsize");
}

void COpenGLRenderer::UploadUniforms(IShaderManager& manager, bool programChanged)
{
    const uint32 handle = uint32(manager.GetCurrentProgramHandle());
    auto it = m_uniforms.find(handle);
    if (it == m_uniforms.end()) {
        ZP_LOG(zp::Log::Warning,
               "<%s> UploadUniforms failed, shader with handle %u has no registered uniform "
               "locations!",
               "renderer::COpenGLRenderer::UploadUniforms", handle);
        return;
    }
    const TUniformLocations& u = it->second;
    if (m_transformChanged || programChanged) {
        const zp::Mat4<float> s0(GetMatrix(0)), s1(GetMatrix(1)), s2(GetMatrix(2));
        m_combined = zp::Mat4<float>::Multiply(zp::Mat4<float>::Multiply(s2, s1), s0);
        manager.SetUniformMatrix4fv(u.transform, 1, false, m_combined.GetData());
        m_transformChanged = false;
    }
    if (u.sampler != -1 && programChanged)
        manager.SetUniform1i(u.sampler, 0);
    if (u.envColor != -1 && (m_shading.envColor != m_appliedShading.envColor || programChanged)) {
        const uint32 c = m_shading.envColor;
        manager.SetUniform4f(u.envColor, ByteOf(c, 0), ByteOf(c, 8), ByteOf(c, 16), ByteOf(c, 24));
        m_appliedShading.envColor = c;
    }
    if (u.pointSize != -1 && (m_lineWidth != m_uploadedPointSize || programChanged)) {
        manager.SetUniform1f(u.pointSize, m_lineWidth);
        m_uploadedPointSize = m_lineWidth;
    }
}

void COpenGLRenderer::ClearColorBuffer()
{
    FlushDefaultBatch();
    ApplyClearState(false);
    ApplyRasterState(false);
    m_gl.Clear(GL_COLOR_BUFFER_BIT);
}

void COpenGLRenderer::ClearDepthBuffer()
{
    FlushDefaultBatch();
    ApplyClearState(false);
    ApplyRasterState(false);
    m_gl.Clear(GL_DEPTH_BUFFER_BIT);
}

void COpenGLRenderer::ClearStencilBuffer()
{
    FlushDefaultBatch();
    ApplyClearState(false);
    ApplyRasterState(false);
    m_gl.Clear(GL_STENCIL_BUFFER_BIT);
}

void COpenGLRenderer::ClearBuffers()
{
    FlushDefaultBatch();
    ApplyClearState(false);
    ApplyRasterState(false);
    m_gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void COpenGLRenderer::SetViewport(int32 x, int32 y, int32 width, int32 height)
{
    CRenderer::SetViewport(x, y, width, height);
    m_gl.Viewport(x, y, width, height);
}

void COpenGLRenderer::SetLineWidth(float width)
{
    const float w = width > m_minLineWidth ? width : m_minLineWidth;
    if (w < m_maxLineWidth + 0.01f) {
        FlushDefaultBatch();
        m_gl.LineWidth(w);
        m_wideLines = 0;
    } else {
        m_wideLines = 1;
    }
    m_lineWidth = w;
}

void COpenGLRenderer::BeginFrame(bool clear)
{
    if (m_shaders)
        m_shaders->DisableAttributeArrays();
    CRenderer::BeginFrame(clear);
}

void COpenGLRenderer::ReleaseResources(bool deleteInGL)
{
    CRenderer::ReleaseResources(deleteInGL);
    if (m_shaders && (!deleteInGL || ContextAlive()))
        m_shaders->ReleaseAll(deleteInGL);
}

} // namespace renderer
