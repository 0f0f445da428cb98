#include "Renderer/ShaderManager.h"

#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#include <cstring>

namespace renderer {

namespace {
const char* const KNoErrorMessage = "No error message available!";
// glGetActiveAttrib's name buffer: 127 characters and the zero.
constexpr GLsizei KAttribNameSize = 128;
} // namespace

CShaderManager::CShaderManager(const GlApi& gl, const TContextPredicate* predicate)
    : m_gl(gl), m_predicate(predicate)
{
}

CShaderManager::~CShaderManager()
{
    // The GL objects belong to a context that may be gone: records only.
    for (uint64 i = 0; i < m_programs.size(); ++i)
        delete m_programs[i];
}

template <class GetLog> void CShaderManager::KeepLog(GLint length, GetLog getLog)
{
    m_lastErrorLength = length;
    if (length < 2) {
        m_lastError = KNoErrorMessage;
        m_lastErrorLength = int32(std::strlen(KNoErrorMessage));
        return;
    }
    if (!m_lastError.SetLength(uint32(length))) {
        m_lastError = KNoErrorMessage;
        m_lastErrorLength = int32(std::strlen(KNoErrorMessage));
        return;
    }
    GLsizei written = 0;
    getLog(GLsizei(length), &written, m_lastError.GetPtr());
    if (written < 0 || written >= length)
        written = length - 1;
    m_lastError.SetLength(uint32(written));
    m_lastErrorLength = written;
}

int32 CShaderManager::CompileShader(const IShader& shader)
{
    GLenum type;
    if (shader.GetType() == 0)
        type = GL_VERTEX_SHADER;
    else if (shader.GetType() == 1)
        type = GL_FRAGMENT_SHADER;
    else
        return -1;
    const GLuint name = m_gl.CreateShader(type);
    const GLchar* source = shader.GetSource();
    m_gl.ShaderSource(name, 1, &source, nullptr);
    m_gl.CompileShader(name);
    GLint compiled = 0;
    m_gl.GetShaderiv(name, GL_COMPILE_STATUS, &compiled);
    if (compiled)
        return int32(name);
    GLint length = 0;
    m_gl.GetShaderiv(name, GL_INFO_LOG_LENGTH, &length);
    KeepLog(length, [&](GLsizei size, GLsizei* written, GLchar* text) {
        m_gl.GetShaderInfoLog(name, size, written, text);
    });
    m_gl.DeleteShader(name);
    return -1;
}

IShaderProgram* CShaderManager::GetBasicProgram(IShaderListener* listener, uint32 vertexIndex,
                                                uint32 fragmentIndex)
{
    const IVertexShader* vertex = m_basic.GetVertexShader(vertexIndex);
    const IFragmentShader* fragment = m_basic.GetFragmentShader(fragmentIndex);
    if (!vertex || !fragment)
        return nullptr;
    zp::StringA name(vertex->GetName());
    name += fragment->GetName();
    TProgramDesc desc;
    desc.name = name.GetPtr();
    desc.listener = listener;
    desc.vertexShader = vertex;
    desc.fragmentShader = fragment;
    return CreateProgram(desc);
}

IShaderProgram* CShaderManager::CreateProgram(const TProgramDesc& desc)
{
    if (!desc.name || !*desc.name || !desc.vertexShader || !desc.fragmentShader)
        return nullptr;
    for (uint64 i = 0; i < m_programs.size(); ++i) {
        CShaderProgram* program = m_programs[i];
        if (std::strcmp(program->GetName(), desc.name) == 0) {
            program->AddListener(desc.listener);
            return program;
        }
    }
    const int32 vertex = CompileShader(*desc.vertexShader);
    if (vertex < 0)
        return nullptr;
    const int32 fragment = CompileShader(*desc.fragmentShader);
    if (fragment < 0) {
        m_gl.DeleteShader(GLuint(vertex));
        return nullptr;
    }
    const GLuint handle = m_gl.CreateProgram();
    m_gl.AttachShader(handle, GLuint(vertex));
    m_gl.AttachShader(handle, GLuint(fragment));
    m_gl.LinkProgram(handle);
    GLint linked = 0;
    m_gl.GetProgramiv(handle, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        m_gl.GetProgramiv(handle, GL_INFO_LOG_LENGTH, &length);
        KeepLog(length, [&](GLsizei size, GLsizei* written, GLchar* text) {
            m_gl.GetProgramInfoLog(handle, size, written, text);
        });
        m_gl.DeleteProgram(handle);
        m_gl.DeleteShader(GLuint(vertex));
        m_gl.DeleteShader(GLuint(fragment));
        return nullptr;
    }
    // The program keeps its shaders; the names are released with it.
    m_gl.DeleteShader(GLuint(vertex));
    m_gl.DeleteShader(GLuint(fragment));
    CShaderProgram* program = new CShaderProgram(desc.name, desc.listener);
    if (!program) {
        m_gl.DeleteProgram(handle);
        return nullptr;
    }
    program->SetHandle(int32(handle));
    LoadAttributes(*program, *desc.vertexShader);
    if (!m_programs.push_back(program)) {
        m_gl.DeleteProgram(handle);
        delete program;
        return nullptr;
    }
    return program;
}

void CShaderManager::LoadAttributes(CShaderProgram& program, const IShader& shader)
{
    uint32 count = 0;
    if (shader.GetType() == 0) {
        const IVertexShader& vertex = static_cast<const IVertexShader&>(shader);
        count = vertex.GetAttributeCount();
        if (count > CShaderProgram::KMaxAttributes)
            count = CShaderProgram::KMaxAttributes;
        for (uint32 i = 0; i < count; ++i) {
            const TShaderAttribute& a = vertex.GetAttribute(i);
            program.SetAttribute(i, a.name, a.semantic, a.location);
        }
    }
    if (count == 0) {
        GLint active = 0;
        m_gl.GetProgramiv(GLuint(program.GetHandle()), GL_ACTIVE_ATTRIBUTES, &active);
        if (active < 0)
            active = 0;
        count = uint32(active) < CShaderProgram::KMaxAttributes ? uint32(active)
                                                                : CShaderProgram::KMaxAttributes;
        for (uint32 i = 0; i < count; ++i) {
            GLchar name[KAttribNameSize] = {};
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            m_gl.GetActiveAttrib(GLuint(program.GetHandle()), i, KAttribNameSize - 1, &length,
                                 &size, &type, name);
            name[KAttribNameSize - 1] = 0;
            program.SetAttribute(i, name, ESS_Unknown, -1);
        }
    }
    program.SetAttributeCount(count);
    program.SetLocationsStale(true);
}

void CShaderManager::DeleteShader(uint32 shader)
{
    m_gl.DeleteShader(shader);
}

CShaderProgram* CShaderManager::FindProgram(int32 handle) const
{
    for (uint64 i = 0; i < m_programs.size(); ++i)
        if (m_programs[i]->GetHandle() == handle)
            return m_programs[i];
    return nullptr;
}

void CShaderManager::DeleteProgram(int32 handle, bool contextLost)
{
    const bool deleteInGl = MayCallGl() && !contextLost;
    for (uint64 i = 0; i < m_programs.size(); ++i) {
        CShaderProgram* program = m_programs[i];
        if (program->GetHandle() != handle)
            continue;
        if (deleteInGl)
            m_gl.DeleteProgram(GLuint(handle));
        if (program == m_current)
            ClearCurrentProgram();
        m_programs.erase(m_programs.begin() + int64(i));
        delete program;
        return;
    }
}

void CShaderManager::UseProgram(int32 handle)
{
    if (!MayCallGl())
        return;
    if (m_current && m_current->GetHandle() == handle)
        return;
    CShaderProgram* program = FindProgram(handle);
    if (!program)
        return;
    m_current = program;
    m_programChanged = 1;
    m_gl.UseProgram(GLuint(handle));
    const bool stale = program->LocationsStale();
    if (stale) {
        for (uint32 i = program->GetAttributeCount(); i-- > 0;) {
            program->SetAttributeLocation(
                i, m_gl.GetAttribLocation(GLuint(handle), program->GetAttribute(i).name));
        }
    }
    for (IShaderListener* listener : program->GetListeners())
        if (stale || listener->NeedsUniformRefresh())
            listener->UpdateUniformLocations(handle);
    program->SetLocationsStale(false);
}

int32 CShaderManager::GetCurrentProgramHandle() const
{
    return m_current ? m_current->GetHandle() : -1;
}

void CShaderManager::GetLastError(char* buffer, int32 size) const
{
    if (!buffer || size < 0)
        return;
    const int32 length = m_lastErrorLength < size ? m_lastErrorLength : size;
    const int32 available = int32(m_lastError.GetLength());
    const int32 copied = length < available ? length : available;
    if (copied > 0)
        std::memcpy(buffer, m_lastError.GetPtr(), size_t(copied));
    buffer[copied < 0 ? 0 : copied] = 0;
}

bool CShaderManager::PrepareDraw(uint32 streamBits)
{
    m_uniformsTouched = 0;
    if (!m_current)
        return false;
    uint32 mask = 0;
    for (uint32 c = 0; c < m_current->GetAttributeCount(); ++c) {
        const int32 location = m_current->GetAttribute(c).location;
        // A location GL did not report (-1: dropped by the compiler) names no array.
        if (location < 0 || location >= 32)
            continue;
        if (streamBits == 0 || (streamBits & (1u << c))) {
            mask |= 1u << location;
            if (uint32(location) > m_highestEnabled)
                m_highestEnabled = uint8(location);
        }
    }
    for (int32 n = m_highestEnabled; n >= 0; --n) {
        const uint32 bit = 1u << n;
        if ((mask & bit) == (m_enabledMask & bit))
            continue;
        if (mask & bit)
            m_gl.EnableVertexAttribArray(GLuint(n));
        else
            m_gl.DisableVertexAttribArray(GLuint(n));
    }
    m_enabledMask = mask;
    for (IShaderListener* listener : m_current->GetListeners())
        listener->UploadUniforms(*this, m_programChanged != 0);
    m_programChanged = 0;
    return m_uniformsTouched != 0;
}

void CShaderManager::DisableAttributeArrays()
{
    for (int32 n = m_highestEnabled; n >= 0; --n)
        if (m_enabledMask & (1u << n))
            m_gl.DisableVertexAttribArray(GLuint(n));
    m_enabledMask = 0;
}

void CShaderManager::ReleaseAll(bool deleteInGL)
{
    if (m_programs.empty())
        return;
    for (uint64 i = 0; i < m_programs.size(); ++i) {
        if (deleteInGL)
            m_gl.DeleteProgram(GLuint(m_programs[i]->GetHandle()));
        delete m_programs[i];
    }
    m_programs.clear();
    m_current = nullptr;
    m_gl.Finish();
}

// --- Uniform setters --------------------------------------------------------------------------

#define RENDERER_SETTER(decl, call)                                                                \
    void CShaderManager::decl                                                                      \
    {                                                                                              \
        m_uniformsTouched = 1;                                                                     \
        m_gl.call;                                                                                 \
    }
RENDERER_SETTER(SetUniform1f(int32 l, float x), Uniform1f(l, x))
RENDERER_SETTER(SetUniform1fv(int32 l, int32 n, const float* v), Uniform1fv(l, n, v))
RENDERER_SETTER(SetUniform1i(int32 l, int32 x), Uniform1i(l, x))
RENDERER_SETTER(SetUniform1iv(int32 l, int32 n, const int32* v), Uniform1iv(l, n, v))
RENDERER_SETTER(SetUniform2f(int32 l, float x, float y), Uniform2f(l, x, y))
RENDERER_SETTER(SetUniform2fv(int32 l, int32 n, const float* v), Uniform2fv(l, n, v))
RENDERER_SETTER(SetUniform2i(int32 l, int32 x, int32 y), Uniform2i(l, x, y))
RENDERER_SETTER(SetUniform2iv(int32 l, int32 n, const int32* v), Uniform2iv(l, n, v))
RENDERER_SETTER(SetUniform3f(int32 l, float x, float y, float z), Uniform3f(l, x, y, z))
RENDERER_SETTER(SetUniform3fv(int32 l, int32 n, const float* v), Uniform3fv(l, n, v))
RENDERER_SETTER(SetUniform3i(int32 l, int32 x, int32 y, int32 z), Uniform3i(l, x, y, z))
RENDERER_SETTER(SetUniform3iv(int32 l, int32 n, const int32* v), Uniform3iv(l, n, v))
RENDERER_SETTER(SetUniform4f(int32 l, float x, float y, float z, float w), Uniform4f(l, x, y, z, w))
RENDERER_SETTER(SetUniform4fv(int32 l, int32 n, const float* v), Uniform4fv(l, n, v))
RENDERER_SETTER(SetUniform4i(int32 l, int32 x, int32 y, int32 z, int32 w), Uniform4i(l, x, y, z, w))
RENDERER_SETTER(SetUniform4iv(int32 l, int32 n, const int32* v), Uniform4iv(l, n, v))
RENDERER_SETTER(SetUniformMatrix2fv(int32 l, int32 n, bool t, const float* v),
                UniformMatrix2fv(l, n, t ? GL_TRUE : GL_FALSE, v))
RENDERER_SETTER(SetUniformMatrix3fv(int32 l, int32 n, bool t, const float* v),
                UniformMatrix3fv(l, n, t ? GL_TRUE : GL_FALSE, v))
RENDERER_SETTER(SetUniformMatrix4fv(int32 l, int32 n, bool t, const float* v),
                UniformMatrix4fv(l, n, t ? GL_TRUE : GL_FALSE, v))
#undef RENDERER_SETTER

int32 GetUniformLocation(int32 programHandle, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !name)
        return -1;
    return context->functions()->glGetUniformLocation(GLuint(programHandle), name);
}

} // namespace renderer
