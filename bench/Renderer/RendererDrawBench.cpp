// The OpenGL renderer's draw path in a Qt context (xcb platform; run under xvfb-run).
//   StateChurn: 10,000 tiny draws per frame cycling through three basic programs and two blend
//     states, each change held for a few draws.
//       ours:   the renderer (requested/applied state filter, program switch only on change,
//               uniforms only on change);
//       raw-GL: the same sequence of programs, blend states, uniforms and draws sent with raw
//               GL calls for every draw, without a redundancy filter.
//   WideLines: 2,000 polylines of 50 points, width 6, per frame into 1280 x 720.
//       ours:   the thick line mesher through the renderer, as triangle strips (llvmpipe);
//       cairo:  cairo stroking the same polylines (round caps and joins) into an image surface.
// Each GL frame ends with glFinish.

#include "BenchMain.h"
#include "GlBenchContext.h"

#include "Renderer/OpenGLRenderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace renderer;

constexpr int KDraws = 10000;
constexpr int KLines = 2000, KPoints = 50;
constexpr int KWidth = 1280, KHeight = 720;
constexpr float KLineWidth = 6.0f;

struct Program
{
    GLuint handle = 0;
    GLint transform = -1, envColor = -1, sampler = -1, pointSize = -1;
    GLint position = -1, texCoord = -1, color = -1;
};

struct Scene : bench::GlBenchContext
{
    std::unique_ptr<COpenGLRenderer> rnd;
    uint32 framebuffer = KNone, texture = KNone;
    float transform[16];
    float positions[6] = {0, 0, 3, 0, 0, 3};
    float texCoords[6] = {0, 0, 1, 0, 0, 1};
    uint32 colors[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
    Program programs[3];
    std::vector<float> lines; // KLines x KPoints x 2
    cairo_surface_t* image = nullptr;
};

Scene* g_scene = nullptr;

// Program of draw i and its blend state (each held for a few draws).
int ProgramOf(int i)
{
    return (i / 2) % 3;
}
bool BlendOf(int i)
{
    return (i / 5) % 2 != 0;
}

TDrawCall CallFor(Scene& s, int program)
{
    TDrawCall call;
    call.primitive = KPrimTriangles;
    call.vertexCount = 3;
    TVertexStream p;
    p.semantic = KSemPosition;
    p.components = 2;
    p.type = KTypeFloat;
    p.stride = 8;
    p.pointer = uint64(uintptr_t(s.positions));
    call.SetStream(0, p);
    if (program == 1) {
        TVertexStream c;
        c.semantic = KSemColor;
        c.components = 4;
        c.type = KTypeUByte;
        c.normalized = 1;
        c.stride = 4;
        c.pointer = uint64(uintptr_t(s.colors));
        call.SetStream(1, c);
    } else if (program == 2) {
        TVertexStream t = p;
        t.semantic = KSemTexCoord;
        t.pointer = uint64(uintptr_t(s.texCoords));
        call.SetStream(1, t);
    }
    return call;
}

void OursChurn(Scene& s)
{
    COpenGLRenderer& r = *s.rnd;
    r.SetActiveFramebuffer(s.framebuffer);
    TDrawCall calls[3] = {CallFor(s, 0), CallFor(s, 1), CallFor(s, 2)};
    for (int i = 0; i < KDraws; ++i) {
        const int program = ProgramOf(i);
        if (BlendOf(i))
            r.Enable(EPF_Blend);
        else
            r.Disable(EPF_Blend);
        if (program == 2) {
            r.Enable(EPF_Texture);
            r.SetActiveTexture(s.texture);
        } else {
            r.Disable(EPF_Texture);
        }
        r.Draw(calls[program]);
    }
    s.gl.Finish();
}

void RawChurn(Scene& s)
{
    const GlApi& gl = s.gl;
    s.rnd->SetActiveFramebuffer(s.framebuffer);
    for (int i = 0; i < KDraws; ++i) {
        const Program& p = s.programs[ProgramOf(i)];
        if (BlendOf(i)) {
            gl.Enable(GL_BLEND);
            gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                 GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.Disable(GL_BLEND);
        }
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, ProgramOf(i) == 2 ? s.texture : 0);
        gl.UseProgram(p.handle);
        gl.UniformMatrix4fv(p.transform, 1, GL_FALSE, s.transform);
        if (p.envColor >= 0)
            gl.Uniform4f(p.envColor, 1, 1, 1, 1);
        if (p.sampler >= 0)
            gl.Uniform1i(p.sampler, 0);
        if (p.pointSize >= 0)
            gl.Uniform1f(p.pointSize, 1.0f);
        gl.EnableVertexAttribArray(GLuint(p.position));
        gl.VertexAttribPointer(GLuint(p.position), 2, GL_FLOAT, GL_FALSE, 8, s.positions);
        if (p.color >= 0) {
            gl.EnableVertexAttribArray(GLuint(p.color));
            gl.VertexAttribPointer(GLuint(p.color), 4, GL_UNSIGNED_BYTE, GL_TRUE, 4, s.colors);
        }
        if (p.texCoord >= 0) {
            gl.EnableVertexAttribArray(GLuint(p.texCoord));
            gl.VertexAttribPointer(GLuint(p.texCoord), 2, GL_FLOAT, GL_FALSE, 8, s.texCoords);
        }
        gl.DrawArrays(GL_TRIANGLES, 0, 3);
        gl.DisableVertexAttribArray(GLuint(p.position));
        if (p.color >= 0)
            gl.DisableVertexAttribArray(GLuint(p.color));
        if (p.texCoord >= 0)
            gl.DisableVertexAttribArray(GLuint(p.texCoord));
    }
    gl.Finish();
    // The renderer's applied copies no longer describe GL: force them out again.
    s.rnd->GetShaders()->ClearCurrentProgram();
    s.rnd->BeginFrame(false);
}

void OursLines(Scene& s)
{
    s.rnd->SetActiveFramebuffer(s.framebuffer);
    s.rnd->Disable(EPF_Texture | EPF_Blend);
    CThickLineMesher mesher(s.rnd.get());
    mesher.SetWidth(KLineWidth);
    T2DPolygon poly;
    poly.vertexCount = KPoints;
    for (int l = 0; l < KLines; ++l) {
        poly.positions = &s.lines[size_t(l) * KPoints * 2];
        mesher.DrawLineStrip(poly);
    }
    s.gl.Finish();
}

void CairoLines(Scene& s)
{
    cairo_t* cr = cairo_create(s.image);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, KLineWidth);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    for (int l = 0; l < KLines; ++l) {
        const float* p = &s.lines[size_t(l) * KPoints * 2];
        cairo_move_to(cr, p[0], p[1]);
        for (int k = 1; k < KPoints; ++k)
            cairo_line_to(cr, p[2 * k], p[2 * k + 1]);
        cairo_stroke(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(s.image);
}

bool SetUp()
{
    Scene* s = new Scene;
    g_scene = s;
    if (!s->Start("RendererDrawBench"))
        return false;
    s->rnd.reset(new COpenGLRenderer(s->gl));
    if (!s->rnd->Init(TContextPredicate()))
        return false;
    TTextureParams p;
    p.width = KWidth;
    p.height = KHeight;
    const void* none[1] = {nullptr};
    const uint32 target = s->rnd->CreateTextureFromPixels(p, none);
    s->framebuffer = s->rnd->CreateFramebuffer(target, KNone, KNone);
    TTextureParams tp;
    tp.width = tp.height = 16;
    std::vector<uint32> texels(256, 0xFF80C0FF);
    const void* faces[1] = {texels.data()};
    s->texture = s->rnd->CreateTextureFromPixels(tp, faces);
    if (s->framebuffer == KNone || s->texture == KNone)
        return false;
    s->rnd->SetViewport(0, 0, KWidth, KHeight);
    s->rnd->Disable(EPF_CullFace);
    s->rnd->SetEnvColor(0xFFFFFFFF);
    s->rnd->SetBlendFunc(6, 7, 1, 7);
    // Pixels to clip space, divided by the basic shaders' factor 8 (column-major).
    const float sx = 2.0f / KWidth / 8.0f, sy = 2.0f / KHeight / 8.0f;
    const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0.125f, 0, -0.125f, -0.125f, 0, 0.125f};
    std::copy(m, m + 16, s->transform);
    s->rnd->LoadMatrix(0, m);

    // The three programs as the renderer builds them, for the raw side.
    const uint32 pairs[3][2] = {{0, 0}, {2, 1}, {1, 2}};
    for (int k = 0; k < 3; ++k) {
        IShaderProgram* prog =
            s->rnd->GetShaders()->GetBasicProgram(nullptr, pairs[k][0], pairs[k][1]);
        if (!prog)
            return false;
        Program& out = s->programs[k];
        out.handle = GLuint(prog->GetHandle());
        out.transform = s->gl.GetUniformLocation(out.handle, "umTransfMatrix");
        out.envColor = s->gl.GetUniformLocation(out.handle, "uvEnvColor");
        out.sampler = s->gl.GetUniformLocation(out.handle, "usTexSampler");
        out.pointSize = s->gl.GetUniformLocation(out.handle, "pointsize");
        out.position = s->gl.GetAttribLocation(out.handle, "avPosition");
        out.texCoord = s->gl.GetAttribLocation(out.handle, "avTexCoord");
        out.color = s->gl.GetAttribLocation(out.handle, "avColor");
    }

    std::mt19937 rng(11);
    for (int l = 0; l < KLines; ++l) {
        float x = float(rng() % KWidth), y = float(rng() % KHeight);
        for (int k = 0; k < KPoints; ++k) {
            x = std::min(float(KWidth - 1), std::max(0.0f, x + float(int(rng() % 41) - 20)));
            y = std::min(float(KHeight - 1), std::max(0.0f, y + float(int(rng() % 41) - 20)));
            s->lines.push_back(x);
            s->lines.push_back(y);
        }
    }
    s->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KWidth, KHeight);
    // Warm-up: llvmpipe compiles its shader variants on first use.
    for (int i = 0; i < 2; ++i) {
        OursChurn(*s);
        RawChurn(*s);
        OursLines(*s);
        CairoLines(*s);
    }
    return true;
}

void TearDown()
{
    if (g_scene) {
        cairo_surface_destroy(g_scene->image);
        g_scene->rnd.reset();
        g_scene->Stop();
    }
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

void StateChurn_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursChurn(*g_scene);
    state.SetItemsProcessed(state.iterations() * KDraws);
}

void StateChurn_rawGL(benchmark::State& state)
{
    for (auto _ : state)
        RawChurn(*g_scene);
    state.SetItemsProcessed(state.iterations() * KDraws);
}

void WideLines_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursLines(*g_scene);
    state.SetItemsProcessed(state.iterations() * KLines);
}

void WideLines_cairo(benchmark::State& state)
{
    for (auto _ : state)
        CairoLines(*g_scene);
    state.SetItemsProcessed(state.iterations() * KLines);
}

} // namespace

BENCHMARK(StateChurn_ours)->Name("StateChurn:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(StateChurn_rawGL)->Name("StateChurn:raw-GL")->Unit(benchmark::kMillisecond);
BENCHMARK(WideLines_ours)->Name("WideLines:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(WideLines_cairo)->Name("WideLines:cairo")->Unit(benchmark::kMillisecond);
