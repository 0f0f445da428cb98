#pragma once

// GlApi: the one table of OpenGL entry points that the renderer calls. Nothing in the renderer
// calls GL by its exported name: the table is filled from the current Qt context
// (FromCurrentContext) or, in tests, by a recording table that logs every call. The function
// list is the GL ES 2.0 subset the renderer needs; the desktop 4.5 compatibility context of
// llvmpipe answers all of it.
//
// Types follow GL's own (GLenum is unsigned 32-bit, GLsizeiptr pointer-sized signed, ...), so
// the pointers Qt hands out are stored without conversion. Render thread only.

#include <GLES3/gl3.h>

namespace renderer {

// X(return type, name without "gl", parameter list)
#define RENDERER_GL_FUNCTIONS(X)                                                                   \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                            \
    X(void, Scissor, (GLint, GLint, GLsizei, GLsizei))                                             \
    X(void, Enable, (GLenum))                                                                      \
    X(void, Disable, (GLenum))                                                                     \
    X(void, CullFace, (GLenum))                                                                    \
    X(void, FrontFace, (GLenum))                                                                   \
    X(void, PolygonOffset, (GLfloat, GLfloat))                                                     \
    X(void, DepthMask, (GLboolean))                                                                \
    X(void, DepthFunc, (GLenum))                                                                   \
    X(void, StencilFunc, (GLenum, GLint, GLuint))                                                  \
    X(void, StencilMask, (GLuint))                                                                 \
    X(void, StencilOp, (GLenum, GLenum, GLenum))                                                   \
    X(void, ColorMask, (GLboolean, GLboolean, GLboolean, GLboolean))                               \
    X(void, BlendFuncSeparate, (GLenum, GLenum, GLenum, GLenum))                                   \
    X(void, BlendEquationSeparate, (GLenum, GLenum))                                               \
    X(void, BlendColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(void, LineWidth, (GLfloat))                                                                  \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                      \
    X(void, ClearDepthf, (GLfloat))                                                                \
    X(void, ClearStencil, (GLint))                                                                 \
    X(void, Clear, (GLbitfield))                                                                   \
    X(void, GetIntegerv, (GLenum, GLint*))                                                         \
    X(void, GetFloatv, (GLenum, GLfloat*))                                                         \
    X(const GLubyte*, GetString, (GLenum))                                                         \
    X(void, GenTextures, (GLsizei, GLuint*))                                                       \
    X(void, BindTexture, (GLenum, GLuint))                                                         \
    X(void, DeleteTextures, (GLsizei, const GLuint*))                                              \
    X(void, TexImage2D,                                                                            \
      (GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*))                \
    X(void, TexSubImage2D,                                                                         \
      (GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*))                \
    X(void, TexParameteri, (GLenum, GLenum, GLint))                                                \
    X(void, GenerateMipmap, (GLenum))                                                              \
    X(void, ActiveTexture, (GLenum))                                                               \
    X(void, GenRenderbuffers, (GLsizei, GLuint*))                                                  \
    X(void, BindRenderbuffer, (GLenum, GLuint))                                                    \
    X(void, RenderbufferStorage, (GLenum, GLenum, GLsizei, GLsizei))                               \
    X(void, DeleteRenderbuffers, (GLsizei, const GLuint*))                                         \
    X(void, GenFramebuffers, (GLsizei, GLuint*))                                                   \
    X(void, BindFramebuffer, (GLenum, GLuint))                                                     \
    X(void, FramebufferTexture2D, (GLenum, GLenum, GLenum, GLuint, GLint))                         \
    X(void, FramebufferRenderbuffer, (GLenum, GLenum, GLenum, GLuint))                             \
    X(GLenum, CheckFramebufferStatus, (GLenum))                                                    \
    X(void, DeleteFramebuffers, (GLsizei, const GLuint*))                                          \
    X(void, GenBuffers, (GLsizei, GLuint*))                                                        \
    X(void, BindBuffer, (GLenum, GLuint))                                                          \
    X(void, BufferData, (GLenum, GLsizeiptr, const void*, GLenum))                                 \
    X(void, BufferSubData, (GLenum, GLintptr, GLsizeiptr, const void*))                            \
    X(void, DeleteBuffers, (GLsizei, const GLuint*))                                               \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void*))         \
    X(void, EnableVertexAttribArray, (GLuint))                                                     \
    X(void, DisableVertexAttribArray, (GLuint))                                                    \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))                                                  \
    X(void, DrawElements, (GLenum, GLsizei, GLenum, const void*))                                  \
    X(void, ReadPixels, (GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*))                   \
    X(void, Finish, ())                                                                            \
    X(GLuint, CreateShader, (GLenum))                                                              \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar* const*, const GLint*))                   \
    X(void, CompileShader, (GLuint))                                                               \
    X(void, GetShaderiv, (GLuint, GLenum, GLint*))                                                 \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                                \
    X(void, DeleteShader, (GLuint))                                                                \
    X(GLuint, CreateProgram, ())                                                                   \
    X(void, AttachShader, (GLuint, GLuint))                                                        \
    X(void, LinkProgram, (GLuint))                                                                 \
    X(void, GetProgramiv, (GLuint, GLenum, GLint*))                                                \
    X(void, GetProgramInfoLog, (GLuint, GLsizei, GLsizei*, GLchar*))                               \
    X(void, GetActiveAttrib, (GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*))        \
    X(GLint, GetAttribLocation, (GLuint, const GLchar*))                                           \
    X(GLint, GetUniformLocation, (GLuint, const GLchar*))                                          \
    X(void, UseProgram, (GLuint))                                                                  \
    X(void, DeleteProgram, (GLuint))                                                               \
    X(void, Uniform1i, (GLint, GLint))                                                             \
    X(void, Uniform1f, (GLint, GLfloat))                                                           \
    X(void, Uniform2f, (GLint, GLfloat, GLfloat))                                                  \
    X(void, Uniform3f, (GLint, GLfloat, GLfloat, GLfloat))                                         \
    X(void, Uniform4f, (GLint, GLfloat, GLfloat, GLfloat, GLfloat))                                \
    X(void, Uniform4fv, (GLint, GLsizei, const GLfloat*))                                          \
    X(void, UniformMatrix4fv, (GLint, GLsizei, GLboolean, const GLfloat*))                         \
    X(void, Uniform1fv, (GLint, GLsizei, const GLfloat*))                                          \
    X(void, Uniform1iv, (GLint, GLsizei, const GLint*))                                            \
    X(void, Uniform2fv, (GLint, GLsizei, const GLfloat*))                                          \
    X(void, Uniform2i, (GLint, GLint, GLint))                                                      \
    X(void, Uniform2iv, (GLint, GLsizei, const GLint*))                                            \
    X(void, Uniform3fv, (GLint, GLsizei, const GLfloat*))                                          \
    X(void, Uniform3i, (GLint, GLint, GLint, GLint))                                               \
    X(void, Uniform3iv, (GLint, GLsizei, const GLint*))                                            \
    X(void, Uniform4i, (GLint, GLint, GLint, GLint, GLint))                                        \
    X(void, Uniform4iv, (GLint, GLsizei, const GLint*))                                            \
    X(void, UniformMatrix2fv, (GLint, GLsizei, GLboolean, const GLfloat*))                         \
    X(void, UniformMatrix3fv, (GLint, GLsizei, GLboolean, const GLfloat*))

struct GlApi
{
#define RENDERER_GL_MEMBER(ret, name, params) ret(*name) params = nullptr;
    RENDERER_GL_FUNCTIONS(RENDERER_GL_MEMBER)
#undef RENDERER_GL_MEMBER

    // Fills every entry from QOpenGLContext::currentContext(); false (and the table unchanged)
    // when no context is current or an entry point is missing.
    bool FromCurrentContext();
};

} // namespace renderer
