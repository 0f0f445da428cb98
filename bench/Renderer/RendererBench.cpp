// BatchedQuads: 20,000 small coloured quads per frame (two triangles each, 2 float positions and
// a packed colour per vertex) into a 1280 x 720 framebuffer.
//   ours:   each quad offered to the renderer's default batch as a T2DPolygon, the batch
//           flushing into one draw per full store;
//   raw-GL: a hand-written loop that interleaves the same vertices into one VBO and makes one
//           glDrawArrays per 8,190 vertices.
// Both draws go through the same program and the same streaming VBO upload, so the ratio is
// the cost of the batch against the hand-written loop. Each frame ends with glFinish.
// Anchor (no goal): the frame time of glmark2's "build" scene in the same session.

#include "BenchMain.h"
#include "GlBenchContext.h"

#include "Renderer/OpenGLRenderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace renderer;

constexpr int KQuads = 20000;
constexpr int KWidth = 1280, KHeight = 720;

const char* const KVertexShader =
    "attribute vec2 aPos; attribute vec4 aColor; varying vec4 vColor;\n"
    "void main() { vColor = aColor;\n"
    "  gl_Position = vec4(aPos.x / 640.0 - 1.0, aPos.y / 360.0 - 1.0, 0.0, 1.0); }\n";
const char* const KFragmentShader = "varying vec4 vColor; void main() { gl_FragColor = vColor; }\n";

struct Vertex
{
    float x, y;
    uint32 color;
};

// The draw path of the bench: one streaming VBO and the bench's program. State application is
// not measured (the same for both sides).
class BenchRenderer : public COpenGLRenderer
{
public:
    BenchRenderer(const GlApi& gl, GLuint vbo, GLuint pos, GLuint col)
        : COpenGLRenderer(gl), m_vbo(vbo), m_pos(pos), m_col(col)
    {
    }
    void Draw(const TDrawCall& call) override
    {
        const GlApi& gl = Gl();
        const TVertexStream& pos = call.streams[0];
        gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(call.vertexCount) * pos.stride,
                      reinterpret_cast<const void*>(pos.pointer), GL_STREAM_DRAW);
        gl.VertexAttribPointer(m_pos, 2, GL_FLOAT, GL_FALSE, GLsizei(pos.stride), nullptr);
        gl.VertexAttribPointer(m_col, 4, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(pos.stride),
                               reinterpret_cast<const void*>(8));
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(call.vertexCount));
    }
    void ApplyRasterState(bool) override {}
    void ApplyDepthStencilState(bool) override {}
    void ApplyBlendState(bool) override {}
    void ApplyClearState(bool) override {}
    void SetVertexAttribute(int32, const TVertexStream&) override {}
    void ClearColorBuffer() override {}
    void ClearDepthBuffer() override {}
    void ClearStencilBuffer() override {}
    void ClearBuffers() override {}

private:
    GLuint m_vbo, m_pos, m_col;
};

struct Scene : bench::GlBenchContext
{
    GLuint program = 0, vbo = 0;
    GLuint posLocation = 0, colLocation = 0;
    std::unique_ptr<BenchRenderer> rnd;
    uint32 framebuffer = KNone;
    std::vector<float> positions; // 6 vertices x 2 floats per quad
    std::vector<uint32> colors;   // 6 per quad
};

Scene* g_scene = nullptr;

GLuint Compile(const GlApi& gl, GLenum kind, const char* text)
{
    GLuint shader = gl.CreateShader(kind);
    gl.ShaderSource(shader, 1, &text, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok ? shader : 0;
}

bool WarmUp(Scene& s);

bool SetUp()
{
    Scene* s = new Scene;
    g_scene = s;
    if (!s->Start("RendererBench"))
        return false;
    const GlApi& gl = s->gl;
    GLuint vs = Compile(gl, GL_VERTEX_SHADER, KVertexShader);
    GLuint fs = Compile(gl, GL_FRAGMENT_SHADER, KFragmentShader);
    if (!vs || !fs)
        return false;
    s->program = gl.CreateProgram();
    gl.AttachShader(s->program, vs);
    gl.AttachShader(s->program, fs);
    gl.LinkProgram(s->program);
    GLint linked = 0;
    gl.GetProgramiv(s->program, GL_LINK_STATUS, &linked);
    const GLint pos = gl.GetAttribLocation(s->program, "aPos");
    const GLint col = gl.GetAttribLocation(s->program, "aColor");
    if (!linked || pos < 0 || col < 0)
        return false;
    s->posLocation = GLuint(pos);
    s->colLocation = GLuint(col);
    gl.GenBuffers(1, &s->vbo);

    s->rnd.reset(new BenchRenderer(gl, s->vbo, s->posLocation, s->colLocation));
    if (!s->rnd->Init(TContextPredicate()))
        return false;
    TTextureParams p;
    p.width = KWidth;
    p.height = KHeight;
    const void* none[1] = {nullptr};
    const uint32 target = s->rnd->CreateTextureFromPixels(p, none);
    s->framebuffer = s->rnd->CreateFramebuffer(target, KNone, KNone);
    if (s->framebuffer == KNone)
        return false;

    std::mt19937 rng(7);
    for (int q = 0; q < KQuads; ++q) {
        const float x = float(rng() % (KWidth - 8)), y = float(rng() % (KHeight - 8));
        const uint32 color = uint32(rng()) | 0xFF000000u;
        const float corners[6][2] = {{x, y},     {x + 8, y},     {x, y + 8},
                                     {x + 8, y}, {x + 8, y + 8}, {x, y + 8}};
        for (const auto& c : corners) {
            s->positions.push_back(c[0]);
            s->positions.push_back(c[1]);
            s->colors.push_back(color);
        }
    }
    return WarmUp(*s);
}

// Binds the bench's program, attributes and the framebuffer: the same for both sides.
void BeginFrame(Scene& s)
{
    const GlApi& gl = s.gl;
    s.rnd->SetActiveFramebuffer(s.framebuffer);
    gl.Viewport(0, 0, KWidth, KHeight);
    gl.UseProgram(s.program);
    gl.EnableVertexAttribArray(s.posLocation);
    gl.EnableVertexAttribArray(s.colLocation);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
}

void OursFrame(Scene& s)
{
    BeginFrame(s);
    s.rnd->BeginBatching();
    CPrimitiveBatch* batch = s.rnd->GetDefaultBatch();
    T2DPolygon quad;
    quad.vertexCount = 6;
    for (int q = 0; q < KQuads; ++q) {
        quad.positions = &s.positions[size_t(q) * 12];
        quad.colors = &s.colors[size_t(q) * 6];
        batch->Add2DPolygon(quad, KPrimTriangles);
    }
    s.rnd->EndBatching();
    s.gl.Finish();
}

void RawFrame(Scene& s)
{
    const GlApi& gl = s.gl;
    constexpr size_t KPerDraw = 8190; // 8,192 rounded down to whole quads
    static std::vector<Vertex> vertices(KPerDraw);
    const size_t total = size_t(KQuads) * 6;
    BeginFrame(s);
    gl.BindBuffer(GL_ARRAY_BUFFER, s.vbo);
    for (size_t first = 0; first < total; first += KPerDraw) {
        const size_t n = total - first < KPerDraw ? total - first : KPerDraw;
        for (size_t i = 0; i < n; ++i) {
            vertices[i].x = s.positions[(first + i) * 2];
            vertices[i].y = s.positions[(first + i) * 2 + 1];
            vertices[i].color = s.colors[first + i];
        }
        gl.BufferData(GL_ARRAY_BUFFER, GLsizeiptr(n * sizeof(Vertex)), vertices.data(),
                      GL_STREAM_DRAW);
        gl.VertexAttribPointer(s.posLocation, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl.VertexAttribPointer(s.colLocation, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                               reinterpret_cast<const void*>(8));
        gl.DrawArrays(GL_TRIANGLES, 0, GLsizei(n));
    }
    gl.Finish();
}

void BatchedQuads_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursFrame(*g_scene);
    state.SetItemsProcessed(state.iterations() * KQuads);
}

void BatchedQuads_rawGL(benchmark::State& state)
{
    for (auto _ : state)
        RawFrame(*g_scene);
    state.SetItemsProcessed(state.iterations() * KQuads);
}

// Both frames a few times before the cases (llvmpipe compiles its shader variants on first
// use); false when the two pictures differ.
bool WarmUp(Scene& s)
{
    std::vector<unsigned char> ours(size_t(KWidth) * KHeight * 4), raw(ours.size());
    const TRect all{0, 0, KWidth, KHeight};
    for (int i = 0; i < 3; ++i) {
        OursFrame(s);
        s.rnd->ReadPixels(all, EClr_RGBA32_8_8_8_8, ours.data());
        RawFrame(s);
        s.rnd->ReadPixels(all, EClr_RGBA32_8_8_8_8, raw.data());
    }
    if (ours != raw)
        std::fprintf(stderr, "BatchedQuads: the batched picture differs from the raw one\n");
    return ours == raw;
}

void TearDown()
{
    bench::PrintGlmarkAnchor();
    if (g_scene) {
        g_scene->rnd.reset();
        g_scene->Stop();
    }
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

} // namespace

BENCHMARK(BatchedQuads_ours)->Name("BatchedQuads:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(BatchedQuads_rawGL)->Name("BatchedQuads:raw-GL")->Unit(benchmark::kMillisecond);
