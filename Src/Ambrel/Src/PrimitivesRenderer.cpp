#include "Ambrel/PrimitivesRenderer.h"

#include "Ambrel/Labels/GenericShaders.h"
#include "PrimitiveShaders.h"

#include "Platform/Utils/Log.h"
#include "Platform/Utils/System.h"

#include <cmath>
#include <cstring>

namespace zp {

namespace {

constexpr uint32 KLineStride = 28;
constexpr uint32 KPolygonStride = 20;
constexpr uint8 KTypeFloat = 4;
constexpr uint8 KTypeUnsignedByte = 1;

renderer::TVertexStream MakeStream(uint32 semantic, uint32 components, uint8 type, bool normalized,
                                   uint32 stride, uint64 offset, uint32 buffer)
{
    renderer::TVertexStream s;
    s.semantic = semantic;
    s.components = components;
    s.type = type;
    s.normalized = normalized ? 1 : 0;
    s.stride = stride;
    s.pointer = offset;
    s.buffer = buffer;
    return s;
}

// Index count of batch i of a list over total indices.
uint32 BatchIndices(const vector<TBatchStart>& batches, uint64 i, uint32 total)
{
    const uint32 end = i + 1 < batches.size() ? batches[i + 1].firstIndex : total;
    return end > batches[i].firstIndex ? end - batches[i].firstIndex : 0;
}

} // namespace

// ---- PrimitiveShader ----

CPrimitiveRenderer::PrimitiveShader::~PrimitiveShader()
{
    if (!m_program || !m_pRenderer)
        return;
    renderer::IShaderManager* manager = m_pRenderer->GetShaderManager();
    const int32 handle = m_program->GetHandle();
    if (m_program->RemoveListener(this) && manager)
        manager->DeleteProgram(handle, false);
}

void CPrimitiveRenderer::PrimitiveShader::ForgetProgram()
{
    m_program = nullptr;
    m_programId = -1;
    m_uMvp.location = m_sTexture.location = m_uColor.location = -1;
}

void CPrimitiveRenderer::PrimitiveShader::SetColor(float r, float g, float b, float a)
{
    const float c[4] = {r, g, b, a};
    std::memcpy(m_color, c, sizeof c);
    m_uColor.dirty = true;
}

bool CPrimitiveRenderer::PrimitiveShader::CreateShaderProgram(const char* fragmentSource,
                                                              const char* vertexSource,
                                                              renderer::IRenderer* renderer,
                                                              const char* name)
{
    m_pRenderer = renderer;
    if (!vertexSource) {
        vertexSource = primitive_shaders::KVS4;
        fragmentSource = primitive_shaders::KFS6;
    }
    renderer::IShaderManager* manager = renderer ? renderer->GetShaderManager() : nullptr;
    if (!manager)
        return false;
    const CGenericVertexShader vertex(vertexSource);
    const CGenericFragmentShader fragment(fragmentSource);
    renderer::TProgramDesc desc;
    desc.name = name;
    desc.listener = this;
    desc.vertexShader = &vertex;
    desc.fragmentShader = &fragment;
    const int32 previous = manager->GetCurrentProgramHandle();
    renderer::IShaderProgram* program = manager->CreateProgram(desc);
    if (!program) {
        char log[256] = {};
        manager->GetLastError(log, int32(sizeof log) - 1);
        ZP_LOG(Log::Error, "<%s><%s> Program \"%s\" not created: %s", "Ambrel",
               "PrimitiveShader::CreateShaderProgram", name, log);
        return false;
    }
    m_program = program;
    m_programId = program->GetHandle();
    static const char* const KNames[KAttributes] = {"a_position", "a_texCoord", "a_color",
                                                    "a_blurValue", "a_blurCoordinate"};
    for (int32 a = 0; a < KAttributes; ++a) {
        const uint32 index = program->FindAttribute(KNames[a]);
        m_attributes[a] =
            index < renderer::CShaderProgram::KMaxAttributes ? uint8(index) : uint8(KNoAttribute);
    }
    m_texture = 1;
    m_sTexture.dirty = true;
    m_uMvp.dirty = true;
    m_uColor.dirty = true;
    // Current once (the manager then reports the uniform locations), then back.
    manager->UseProgram(m_programId);
    if (previous != -1)
        manager->UseProgram(previous);
    else
        manager->ClearCurrentProgram();
    return true;
}

void CPrimitiveRenderer::PrimitiveShader::UpdateUniformLocations(int32 programHandle)
{
    for (TUniform* u : {&m_uMvp, &m_sTexture, &m_uColor}) {
        u->location = renderer::GetUniformLocation(programHandle, u->name);
        u->dirty = true;
    }
}

void CPrimitiveRenderer::PrimitiveShader::UploadUniforms(renderer::IShaderManager& manager,
                                                         bool force)
{
    if (m_pRenderer) {
        const Mat4<float> m0(m_pRenderer->GetMatrix(0));
        const Mat4<float> m1(m_pRenderer->GetMatrix(1));
        const Mat4<float> m2(m_pRenderer->GetMatrix(2));
        const Mat4<float> mvp = Mat4<float>::Multiply(Mat4<float>::Multiply(m2, m1), m0);
        if (!(mvp == m_mvp)) {
            m_mvp = mvp;
            m_uMvp.dirty = true;
        }
    }
    if (m_uMvp.location != -1 && (force || m_uMvp.dirty)) {
        manager.SetUniformMatrix4fv(m_uMvp.location, 1, false, m_mvp.GetData());
        m_uMvp.dirty = false;
    }
    if (m_uColor.location != -1 && (force || m_uColor.dirty)) {
        manager.SetUniform4fv(m_uColor.location, 1, m_color);
        m_uColor.dirty = false;
    }
    if (m_sTexture.location != -1 && (force || m_sTexture.dirty)) {
        manager.SetUniform1i(m_sTexture.location, m_texture);
        m_sTexture.dirty = false;
    }
}

// ---- CPrimitiveRenderer ----

CPrimitiveRenderer::~CPrimitiveRenderer()
{
    for (auto& entry : m_shaders)
        delete entry.second;
}

CPrimitiveRenderer::PrimitiveShader* CPrimitiveRenderer::GetShader(int32 key)
{
    auto it = m_shaders.find(key);
    if (it != m_shaders.end())
        return it->second;
    PrimitiveShader* shader = new PrimitiveShader;
    if (!shader)
        return nullptr;
    if (!m_shaders.insert(key, shader).second) {
        delete shader;
        return nullptr;
    }
    return shader;
}

bool CPrimitiveRenderer::CreateProgram(int32 key, const char* fragmentSource,
                                       const char* vertexSource, renderer::IRenderer* renderer,
                                       const char* name)
{
    m_pRenderer = renderer;
    auto it = m_shaders.find(key);
    if (it != m_shaders.end()) {
        delete it->second;
        m_shaders.erase(it);
    }
    PrimitiveShader* shader = GetShader(key);
    return shader && shader->CreateShaderProgram(fragmentSource, vertexSource, renderer, name);
}

void CPrimitiveRenderer::InitDefaultShader(renderer::IRenderer* renderer)
{
    CreateProgram(m_key, nullptr, nullptr, renderer, "defaultStylePrimitiveShader");
}

void CPrimitiveRenderer::ForgetPrograms()
{
    for (auto& entry : m_shaders)
        entry.second->ForgetProgram();
}

bool CPrimitiveRenderer::UseCurrentProgram()
{
    PrimitiveShader* shader = GetShader(m_key);
    renderer::IShaderManager* manager = m_pRenderer->GetShaderManager();
    if (!shader || !manager || shader->GetProgramId() == -1)
        return false;
    manager->UseProgram(shader->GetProgramId());
    return true;
}

void CPrimitiveRenderer::SetStream(renderer::TDrawCall& call, const PrimitiveShader& shader,
                                   int32 attribute, const renderer::TVertexStream& stream) const
{
    const uint8 index = shader.GetAttribute(attribute);
    if (index != PrimitiveShader::KNoAttribute)
        call.SetStream(index, stream);
}

void CPrimitiveRenderer::RenderBuffer(const PrimitiveBuffer& buffer)
{
    if (buffer.GetVertexBuffer(0) == renderer::KNone ||
        buffer.GetIndexBuffer(0) == renderer::KNone || !HasGeometry(buffer)) {
        m_key = 0;
        return;
    }
    ZP_ASSERT(m_pRenderer, "zp::CPrimitiveRenderer::RenderBuffer");
    if (!m_pRenderer)
        return;
    m_pRenderer->DisableDefaultShaders();
    if (UseCurrentProgram())
        DrawBuffer(buffer);
    m_pRenderer->EnableDefaultShaders();
    m_key = 0;
}

// ---- PrimitivePolyLineRenderer ----

bool PrimitivePolyLineRenderer::HasGeometry(const PrimitiveBuffer& buffer) const
{
    if (buffer.GetKind() != PrimitiveBuffer::KPolyLine)
        return false;
    const auto& b = static_cast<const PrimitiveBufferPolyLine&>(buffer);
    return b.GetIndexCount(m_set) != 0 && b.GetVertexBuffer(m_set) != renderer::KNone &&
           b.GetIndexBuffer(m_set) != renderer::KNone;
}

void PrimitivePolyLineRenderer::DrawBuffer(const PrimitiveBuffer& buffer)
{
    if (!HasGeometry(buffer))
        return;
    const auto& b = static_cast<const PrimitiveBufferPolyLine&>(buffer);
    const PrimitiveShader* shader = GetShader(m_key);
    renderer::IRenderer* r = m_pRenderer;
    uint32 remembered = renderer::KNone;
    const bool pattern = m_key == KPattern;
    if (pattern) {
        r->SetActiveTextureUnit(1);
        remembered = r->GetActiveTexture(renderer::KTex2D);
        r->SetActiveTexture(uint32(m_patternTexture));
    }
    const bool shifted = m_shift[0] != 0.0f || m_shift[1] != 0.0f;
    if (shifted && r->PushMatrix(2)) {
        float m[16];
        std::memcpy(m, r->GetMatrix(2), sizeof m);
        m[12] = m_shift[0];
        m[13] = m_shift[1];
        r->LoadMatrix(2, m);
    }
    const uint32 vb = b.GetVertexBuffer(m_set);
    const vector<TBatchStart>& batches = b.GetBatchList(m_set);
    const uint32 total = b.GetIndexCount(m_set);
    for (uint64 i = 0; i < batches.size(); ++i) {
        const uint32 count = BatchIndices(batches, i, total);
        if (count == 0)
            continue;
        const uint64 base = uint64(batches[i].firstVertex) * 4;
        renderer::TDrawCall call;
        call.primitive = renderer::KPrimTriangles;
        call.indexBuffer = b.GetIndexBuffer(m_set);
        call.indexCount = count;
        call.indices = reinterpret_cast<const void*>(uintptr_t(batches[i].firstIndex) * 2);
        SetStream(call, *shader, PrimitiveShader::KPosition,
                  MakeStream(renderer::KSemPosition, 2, KTypeFloat, false, KLineStride, base, vb));
        SetStream(
            call, *shader, PrimitiveShader::KColor,
            MakeStream(renderer::KSemColor, 4, KTypeUnsignedByte, true, KLineStride, base + 8, vb));
        SetStream(
            call, *shader, PrimitiveShader::KTexCoord,
            MakeStream(renderer::KSemTexCoord, 2, KTypeFloat, false, KLineStride, base + 12, vb));
        SetStream(
            call, *shader, PrimitiveShader::KBlurValue,
            MakeStream(renderer::KSemOther, 1, KTypeFloat, false, KLineStride, base + 20, vb));
        SetStream(
            call, *shader, PrimitiveShader::KBlurCoordinate,
            MakeStream(renderer::KSemOther, 1, KTypeFloat, false, KLineStride, base + 24, vb));
        r->Draw(call);
    }
    if (pattern) {
        // The texture bound on unit 1 before the draw is bound there again.
        r->SetActiveTextureUnit(1);
        if (remembered != renderer::KNone)
            r->SetActiveTexture(remembered);
        else
            r->ClearActiveTexture(renderer::KTex2D);
        r->SetActiveTextureUnit(0);
        SetPatternTexture(-1);
    }
    if (shifted)
        r->PopMatrix(2);
}

// ---- PrimitivePolygonRenderer ----

void PrimitivePolygonRenderer::SetFillTexture(int32 id)
{
    if (id > 0) {
        m_key = KTextured;
        m_fillTexture = id;
    }
}

bool PrimitivePolygonRenderer::HasGeometry(const PrimitiveBuffer& buffer) const
{
    if (buffer.GetKind() != PrimitiveBuffer::KPolygon)
        return false;
    const auto& b = static_cast<const PrimitiveBufferPolygon&>(buffer);
    return b.GetIndexCount() != 0;
}

void PrimitivePolygonRenderer::DrawBuffer(const PrimitiveBuffer& buffer)
{
    if (!HasGeometry(buffer))
        return;
    const auto& b = static_cast<const PrimitiveBufferPolygon&>(buffer);
    const PrimitiveShader* shader = GetShader(m_key);
    renderer::IRenderer* r = m_pRenderer;
    const bool textured = m_key == KTextured;
    uint32 remembered = renderer::KNone;
    if (textured) {
        remembered = r->GetActiveTexture(renderer::KTex2D);
        r->SetActiveTextureUnit(1);
        r->SetActiveTexture(uint32(m_fillTexture));
    } else {
        r->SetActiveTextureUnit(1);
        if (const CMapTexture* mapTexture = b.GetMapTexture())
            const_cast<CMapTexture*>(mapTexture)->Bind(r, CMapTexture::KRoundCaps);
    }
    // The drawn part of the tile (its sub-rectangle) fills the target from -1 to 1.
    const int32* o = b.GetOriginRect();
    const float* s = b.GetTileSubRect();
    const float du = std::fabs(s[2] - s[0]) > 0.0f ? std::fabs(s[2] - s[0]) : 1.0f;
    const float dv = std::fabs(s[3] - s[1]) > 0.0f ? std::fabs(s[3] - s[1]) : 1.0f;
    const float w = float(std::abs(int64(o[2]) - int64(o[0])));
    const float h = float(std::abs(int64(o[3]) - int64(o[1])));
    const float sx = w > 0.0f ? 2.0f / (w * du) : 1.0f;
    const float sy = h > 0.0f ? 2.0f / (h * dv) : sx;
    const float m1[16] = {
        sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 1, 0, -1.0f - 2.0f * s[0] / du, -1.0f - 2.0f * s[1] / dv,
        0,  1};
    const Mat4<float> identity = Mat4<float>::Identity();
    r->LoadMatrix(0, identity.GetData());
    r->LoadMatrix(1, m1);
    const uint32 vb = b.GetVertexBuffer(0);
    const vector<TBatchStart>& batches = b.GetBatchList();
    const uint32 total = b.GetIndexCount();
    for (uint64 i = 0; i < batches.size(); ++i) {
        const uint64 base = uint64(batches[i].firstVertex) * KPolygonStride;
        renderer::TDrawCall call;
        call.primitive = renderer::KPrimTriangles;
        call.indexBuffer = b.GetIndexBuffer(0);
        call.indexCount = BatchIndices(batches, i, total);
        call.indices = reinterpret_cast<const void*>(uintptr_t(batches[i].firstIndex) * 2);
        SetStream(
            call, *shader, PrimitiveShader::KPosition,
            MakeStream(renderer::KSemPosition, 2, KTypeFloat, false, KPolygonStride, base, vb));
        SetStream(call, *shader, PrimitiveShader::KColor,
                  MakeStream(renderer::KSemColor, 4, KTypeUnsignedByte, true, KPolygonStride,
                             base + 8, vb));
        SetStream(call, *shader, PrimitiveShader::KTexCoord,
                  MakeStream(renderer::KSemTexCoord, 2, KTypeFloat, false, KPolygonStride,
                             base + 12, vb));
        r->Draw(call);
    }
    if (textured) {
        r->SetActiveTextureUnit(0);
        r->ClearActiveTexture(renderer::KTex2D);
        if (remembered != renderer::KNone)
            r->SetActiveTexture(remembered);
    }
    r->SetActiveTextureUnit(1);
    r->ClearActiveTexture(renderer::KTex2D);
    r->SetActiveTextureUnit(0);
}

// ---- PrimitivesRenderer ----

PrimitivesRenderer::~PrimitivesRenderer()
{
    if (m_pRenderer && m_registered)
        m_pRenderer->UnregisterObserver(this);
}

void PrimitivesRenderer::CreatePrograms(renderer::IRenderer* renderer)
{
    using namespace primitive_shaders;
    m_polyLine.CreateProgram(PrimitivePolyLineRenderer::KPattern, KFS3, KVS2, renderer,
                             "PatternPolyLineShader");
    m_polyLine.CreateProgram(PrimitivePolyLineRenderer::KBlur, KFS2, KVS1, renderer,
                             "BlurPolyLineShader");
    m_polyLine.CreateProgram(PrimitivePolyLineRenderer::KDefault, KFS1, KVS1, renderer,
                             "DefaultPolyLineShader");
    m_polygon.CreateProgram(PrimitivePolygonRenderer::KFill, KFS4, KVS3, renderer, "polygonShader");
    m_polygon.CreateProgram(PrimitivePolygonRenderer::KTextured, KFS5, KVS3, renderer,
                            "texturedPolygonShader");
    ++m_inits;
}

void PrimitivesRenderer::InitShaders(renderer::IRenderer* renderer)
{
    if (!m_needsInit || !renderer)
        return;
    CreatePrograms(renderer);
    if (m_pRenderer != renderer && m_pRenderer && m_registered) {
        m_pRenderer->UnregisterObserver(this);
        m_registered = false;
    }
    m_pRenderer = renderer;
    if (!m_registered) {
        renderer->RegisterObserver(this);
        m_registered = true;
    }
    m_needsInit = false;
}

void PrimitivesRenderer::RenderPrimitiveBuffer(const PrimitiveBuffer& buffer)
{
    if (m_needsInit && m_pRenderer)
        InitShaders(m_pRenderer);
    if (CPrimitiveRenderer* r = GetRenderer(buffer.GetKind()))
        r->RenderBuffer(buffer);
}

CPrimitiveRenderer* PrimitivesRenderer::GetRenderer(int32 kind)
{
    if (kind == PrimitiveBuffer::KPolyLine)
        return &m_polyLine;
    if (kind == PrimitiveBuffer::KPolygon)
        return &m_polygon;
    return nullptr;
}

void PrimitivesRenderer::OnResourcesReleased()
{
    // The renderer drops every program right after telling us: forget them untouched.
    m_polyLine.ForgetPrograms();
    m_polygon.ForgetPrograms();
    m_needsInit = true;
}

} // namespace zp
