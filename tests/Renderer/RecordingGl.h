#pragma once

// A GlApi whose every entry logs its call with its arguments ("BindTexture(3553,1)") and answers
// queries as the test sets them: integers for glGetIntegerv, the framebuffer status, the names
// that glGen* hands out. Uploaded texture images are kept byte for byte. One table per process
// at a time (the entries are plain functions).

#include "Renderer/GlApi.h"

#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

namespace rtest {

struct TexImage
{
    GLenum target = 0;
    GLsizei width = 0, height = 0;
    GLenum format = 0, type = 0;
    std::vector<unsigned char> data; // rows at GL's unpack alignment of 4; empty for null
};

class RecordingGl
{
public:
    RecordingGl() { Current() = this; }
    ~RecordingGl() { Current() = nullptr; }
    static RecordingGl*& Current()
    {
        static RecordingGl* current = nullptr;
        return current;
    }

    renderer::GlApi Table() const;

    // Calls whose text starts with prefix.
    std::vector<std::string> Calls(const std::string& prefix = "") const
    {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0)
                out.push_back(c);
        return out;
    }
    size_t Count(const std::string& prefix) const { return Calls(prefix).size(); }

    std::vector<std::string> calls;
    std::map<GLenum, GLint> integers{{GL_MAX_TEXTURE_IMAGE_UNITS, 8}};
    std::map<GLenum, std::vector<GLfloat>> floats; // glGetFloatv answers
    GLenum framebufferStatus = GL_FRAMEBUFFER_COMPLETE;
    GLuint nextName = 1;
    std::deque<GLuint> forcedNames; // handed out first by glGen*
    std::vector<TexImage> images;
    // Shader and program queries: compile results are taken in order (none left: compiled).
    std::deque<GLint> compileStatus;
    GLint linkStatus = 1;
    GLint infoLogLength = 0; // what GL_INFO_LOG_LENGTH answers
    std::string infoLog;
    std::vector<std::string> activeAttributes;
    std::map<std::string, GLint> attribLocations;  // others: -1
    std::map<std::string, GLint> uniformLocations; // others: -1

    GLuint NextName()
    {
        if (!forcedNames.empty()) {
            GLuint n = forcedNames.front();
            forcedNames.pop_front();
            return n;
        }
        return nextName++;
    }
};

namespace detail {

template <typename T> void Put(std::ostringstream& out, T value)
{
    if constexpr (std::is_same<T, const GLchar*>::value)
        out << '"' << (value ? value : "") << '"';
    else if constexpr (std::is_pointer<T>::value)
        out << (value ? "ptr" : "null");
    else if constexpr (std::is_same<T, GLboolean>::value)
        out << int(value);
    else
        out << value;
}

inline size_t PixelBytes(GLenum format, GLenum type)
{
    if (type == GL_UNSIGNED_SHORT_5_6_5 || type == GL_UNSIGNED_SHORT_4_4_4_4 ||
        type == GL_UNSIGNED_SHORT_5_5_5_1)
        return 2;
    size_t channels = format == GL_RGBA                                   ? 4
                      : format == GL_RGB                                  ? 3
                      : (format == GL_LUMINANCE_ALPHA || format == GL_RG) ? 2
                                                                          : 1;
    return type == GL_FLOAT ? channels * 4 : channels;
}

// glGet*InfoLog's copy: at most size - 1 characters and a zero; the count in *written.
inline void CopyText(const std::string& text, GLsizei size, GLsizei* written, GLchar* out)
{
    GLsizei n = 0;
    if (size > 0) {
        n = GLsizei(text.size()) < size - 1 ? GLsizei(text.size()) : size - 1;
        text.copy(out, size_t(n));
        out[n] = 0;
    }
    if (written)
        *written = n;
}

enum Index {
#define RTEST_INDEX(ret, name, params) K##name,
    RENDERER_GL_FUNCTIONS(RTEST_INDEX)
#undef RTEST_INDEX
};

inline const char* Name(int i)
{
    static const char* const KNames[] = {
#define RTEST_NAME(ret, name, params) #name,
        RENDERER_GL_FUNCTIONS(RTEST_NAME)
#undef RTEST_NAME
    };
    return KNames[i];
}

template <int I, typename F> struct Rec;
template <int I, typename R, typename... A> struct Rec<I, R(A...)>
{
    static R Call(A... args)
    {
        RecordingGl& gl = *RecordingGl::Current();
        std::ostringstream text;
        text << Name(I) << "(";
        const auto tuple = std::make_tuple(args...);
        constexpr bool isGen = I == KGenTextures || I == KGenBuffers || I == KGenFramebuffers ||
                               I == KGenRenderbuffers;
        constexpr bool isDelete = I == KDeleteTextures || I == KDeleteBuffers ||
                                  I == KDeleteFramebuffers || I == KDeleteRenderbuffers;
        if constexpr (isGen || isDelete) {
            const GLsizei n = std::get<0>(tuple);
            text << n << ",[";
            for (GLsizei i = 0; i < n; ++i) {
                if constexpr (isGen)
                    std::get<1>(tuple)[i] = gl.NextName();
                text << (i ? "," : "") << std::get<1>(tuple)[i];
            }
            text << "])";
        } else {
            bool first = true;
            ((text << (first ? "" : ","), Put(text, args), first = false), ...);
            text << ")";
        }
        gl.calls.push_back(text.str());
        if constexpr (I == KTexImage2D) {
            TexImage image;
            image.target = std::get<0>(tuple);
            image.width = std::get<3>(tuple);
            image.height = std::get<4>(tuple);
            image.format = std::get<6>(tuple);
            image.type = std::get<7>(tuple);
            if (const void* p = std::get<8>(tuple)) {
                size_t row = size_t(image.width) * PixelBytes(image.format, image.type);
                row = (row + 3) / 4 * 4;
                const unsigned char* b = static_cast<const unsigned char*>(p);
                image.data.assign(b, b + row * size_t(image.height));
            }
            gl.images.push_back(image);
        }
        if constexpr (I == KGetIntegerv) {
            auto it = gl.integers.find(std::get<0>(tuple));
            *std::get<1>(tuple) = it == gl.integers.end() ? 0 : it->second;
        }
        if constexpr (I == KGetFloatv) {
            auto it = gl.floats.find(std::get<0>(tuple));
            if (it != gl.floats.end())
                for (size_t k = 0; k < it->second.size(); ++k)
                    std::get<1>(tuple)[k] = it->second[k];
        }
        if constexpr (I == KGetShaderiv || I == KGetProgramiv) {
            const GLenum pname = std::get<1>(tuple);
            GLint* out = std::get<2>(tuple);
            if (pname == GL_COMPILE_STATUS) {
                *out = 1;
                if (!gl.compileStatus.empty()) {
                    *out = gl.compileStatus.front();
                    gl.compileStatus.pop_front();
                }
            } else if (pname == GL_LINK_STATUS) {
                *out = gl.linkStatus;
            } else if (pname == GL_INFO_LOG_LENGTH) {
                *out = gl.infoLogLength;
            } else if (pname == GL_ACTIVE_ATTRIBUTES) {
                *out = GLint(gl.activeAttributes.size());
            }
        }
        if constexpr (I == KGetShaderInfoLog || I == KGetProgramInfoLog)
            CopyText(gl.infoLog, std::get<1>(tuple), std::get<2>(tuple), std::get<3>(tuple));
        if constexpr (I == KGetActiveAttrib) {
            const GLuint index = std::get<1>(tuple);
            CopyText(index < gl.activeAttributes.size() ? gl.activeAttributes[index] : "",
                     std::get<2>(tuple), std::get<3>(tuple), std::get<6>(tuple));
        }
        if constexpr (I == KGetAttribLocation) {
            auto it = gl.attribLocations.find(std::get<1>(tuple));
            return it == gl.attribLocations.end() ? -1 : it->second;
        }
        if constexpr (I == KGetUniformLocation) {
            auto it = gl.uniformLocations.find(std::get<1>(tuple));
            return it == gl.uniformLocations.end() ? -1 : it->second;
        }
        if constexpr (I == KCheckFramebufferStatus)
            return gl.framebufferStatus;
        else if constexpr (I == KCreateShader || I == KCreateProgram)
            return gl.NextName();
        else if constexpr (I == KGetString)
            return reinterpret_cast<const GLubyte*>("recording");
        else if constexpr (!std::is_void<R>::value)
            return R();
    }
};

} // namespace detail

inline renderer::GlApi RecordingGl::Table() const
{
    renderer::GlApi table;
#define RTEST_FILL(ret, name, params) table.name = &detail::Rec<detail::K##name, ret params>::Call;
    RENDERER_GL_FUNCTIONS(RTEST_FILL)
#undef RTEST_FILL
    return table;
}

} // namespace rtest
