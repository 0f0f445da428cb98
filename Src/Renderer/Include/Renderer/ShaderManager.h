#pragma once

// CShaderManager: compiles and links GLSL programs once per context and keeps them by name,
// makes a program current, switches the vertex attribute arrays the current program reads and
// carries the uniform setters through which every uniform reaches GL. Failures leave the GL log
// in GetLastError; nothing is logged here.
//
// Threads: render thread only, with the context current. The renderer's context predicate keeps
// UseProgram and DeleteProgram away from GL once the context is gone.

#include "Platform/STL/stl_deque.h"
#include "Platform/STL/stl_function.h"
#include "Renderer/BasicShaders.h"
#include "Renderer/GlApi.h"
#include "Renderer/ShaderProgram.h"

namespace renderer {

using TContextPredicate = zp::function<bool>;

struct TProgramDesc
{
    const char* name = nullptr;
    IShaderListener* listener = nullptr; // may be null
    const IShader* vertexShader = nullptr;
    const IShader* fragmentShader = nullptr;
};

class IShaderManager
{
public:
    // Drops every program record without GL calls.
    virtual ~IShaderManager() = default;
    // The program of basic vertex shader 0-7 and basic fragment shader 0-7, created on demand
    // under the name vertex name + fragment name; null for another index or a failed link.
    virtual IShaderProgram* GetBasicProgram(IShaderListener* listener, uint32 vertexIndex,
                                            uint32 fragmentIndex) = 0;
    virtual IShaderProgram* CreateProgram(const TProgramDesc& desc) = 0;
    // glDeleteShader of a GL shader name.
    virtual void DeleteShader(uint32 shader) = 0;
    virtual void DeleteProgram(int32 handle, bool contextLost) = 0;
    virtual void UseProgram(int32 handle) = 0;
    // -1 without a current program.
    virtual int32 GetCurrentProgramHandle() const = 0;
    virtual IShaderProgram* GetCurrentProgram() const = 0;
    // Forgets the current program without a GL call.
    virtual void ClearCurrentProgram() = 0;
    virtual int32 GetLastErrorLength() const = 0;
    // Copies min(length, size) characters and a terminating zero: buffer holds size + 1 bytes.
    virtual void GetLastError(char* buffer, int32 size) const = 0;

    virtual void SetUniform1f(int32 location, float x) = 0;
    virtual void SetUniform1fv(int32 location, int32 count, const float* values) = 0;
    virtual void SetUniform1i(int32 location, int32 x) = 0;
    virtual void SetUniform1iv(int32 location, int32 count, const int32* values) = 0;
    virtual void SetUniform2f(int32 location, float x, float y) = 0;
    virtual void SetUniform2fv(int32 location, int32 count, const float* values) = 0;
    virtual void SetUniform2i(int32 location, int32 x, int32 y) = 0;
    virtual void SetUniform2iv(int32 location, int32 count, const int32* values) = 0;
    virtual void SetUniform3f(int32 location, float x, float y, float z) = 0;
    virtual void SetUniform3fv(int32 location, int32 count, const float* values) = 0;
    virtual void SetUniform3i(int32 location, int32 x, int32 y, int32 z) = 0;
    virtual void SetUniform3iv(int32 location, int32 count, const int32* values) = 0;
    virtual void SetUniform4f(int32 location, float x, float y, float z, float w) = 0;
    virtual void SetUniform4fv(int32 location, int32 count, const float* values) = 0;
    virtual void SetUniform4i(int32 location, int32 x, int32 y, int32 z, int32 w) = 0;
    virtual void SetUniform4iv(int32 location, int32 count, const int32* values) = 0;
    virtual void SetUniformMatrix2fv(int32 location, int32 count, bool transpose,
                                     const float* values) = 0;
    virtual void SetUniformMatrix3fv(int32 location, int32 count, bool transpose,
                                     const float* values) = 0;
    virtual void SetUniformMatrix4fv(int32 location, int32 count, bool transpose,
                                     const float* values) = 0;
};

class CShaderManager : public IShaderManager
{
public:
    // predicate: the owning renderer's context predicate (not owned, may be null or empty: GL
    // may always be called).
    CShaderManager(const GlApi& gl, const TContextPredicate* predicate);
    ~CShaderManager() override;

    IShaderProgram* GetBasicProgram(IShaderListener* listener, uint32 vertexIndex,
                                    uint32 fragmentIndex) override;
    IShaderProgram* CreateProgram(const TProgramDesc& desc) override;
    void DeleteShader(uint32 shader) override;
    void DeleteProgram(int32 handle, bool contextLost) override;
    void UseProgram(int32 handle) override;
    int32 GetCurrentProgramHandle() const override;
    IShaderProgram* GetCurrentProgram() const override { return m_current; }
    void ClearCurrentProgram() override { m_current = nullptr; }
    int32 GetLastErrorLength() const override { return m_lastErrorLength; }
    void GetLastError(char* buffer, int32 size) const override;

    void SetUniform1f(int32 location, float x) override;
    void SetUniform1fv(int32 location, int32 count, const float* values) override;
    void SetUniform1i(int32 location, int32 x) override;
    void SetUniform1iv(int32 location, int32 count, const int32* values) override;
    void SetUniform2f(int32 location, float x, float y) override;
    void SetUniform2fv(int32 location, int32 count, const float* values) override;
    void SetUniform2i(int32 location, int32 x, int32 y) override;
    void SetUniform2iv(int32 location, int32 count, const int32* values) override;
    void SetUniform3f(int32 location, float x, float y, float z) override;
    void SetUniform3fv(int32 location, int32 count, const float* values) override;
    void SetUniform3i(int32 location, int32 x, int32 y, int32 z) override;
    void SetUniform3iv(int32 location, int32 count, const int32* values) override;
    void SetUniform4f(int32 location, float x, float y, float z, float w) override;
    void SetUniform4fv(int32 location, int32 count, const float* values) override;
    void SetUniform4i(int32 location, int32 x, int32 y, int32 z, int32 w) override;
    void SetUniform4iv(int32 location, int32 count, const int32* values) override;
    void SetUniformMatrix2fv(int32 location, int32 count, bool transpose,
                             const float* values) override;
    void SetUniformMatrix3fv(int32 location, int32 count, bool transpose,
                             const float* values) override;
    void SetUniformMatrix4fv(int32 location, int32 count, bool transpose,
                             const float* values) override;

    // Before every draw: enables the arrays of the current program's attributes selected by
    // streamBits (bit c = attribute c; 0 selects all), disables the others, then lets the
    // listeners upload their uniforms. True when a listener set a uniform; false without a
    // current program.
    bool PrepareDraw(uint32 streamBits);
    // Disables every enabled array, highest location first (start of a frame).
    void DisableAttributeArrays();
    // Drops every program (glDeleteProgram each when deleteInGL), then glFinish; nothing at all
    // when there is no program.
    void ReleaseAll(bool deleteInGL);
    // The GL shader name, or -1 (the log is in GetLastError).
    int32 CompileShader(const IShader& shader);

    uint64 GetProgramCount() const { return m_programs.size(); }
    uint32 GetEnabledAttributeMask() const { return m_enabledMask; }

private:
    bool MayCallGl() const { return !m_predicate || m_predicate->empty() || (*m_predicate)(); }
    CShaderProgram* FindProgram(int32 handle) const;
    // Fills the last error from an info log of reported length (below 2: the fixed text).
    template <class GetLog> void KeepLog(GLint length, GetLog getLog);
    void LoadAttributes(CShaderProgram& program, const IShader& vertexShader);

    GlApi m_gl;
    const TContextPredicate* m_predicate;
    zp::deque<CShaderProgram*> m_programs; // creation order, owned
    CShaderProgram* m_current = nullptr;
    uint8 m_programChanged = 0;
    zp::StringA m_lastError;
    int32 m_lastErrorLength = 0;
    uint8 m_uniformsTouched = 0;
    uint8 m_highestEnabled = 0;
    uint32 m_enabledMask = 0;
    CBasicShaderLibrary m_basic;
};

// glGetUniformLocation through the current Qt context's functions; -1 without a context.
int32 GetUniformLocation(int32 programHandle, const char* name);

} // namespace renderer
