// PoolChurn: tile framebuffers lent and given back as a panning camera does. 400 tiles are on
// screen (256 x 256 and 512 x 512 RGBA colour textures with a framebuffer each, alternating);
// each frame the 200 oldest leave and 200 new ones come in.
//   ours:             the framebuffer pool over the OpenGL renderer (AcquireFramebuffer,
//                     ReleaseFramebuffer, one Trim per frame; the renderer's deferred deletions
//                     run at the next frame's start);
//   QOpenGLFunctions: the same GL objects made and deleted directly in the same context
//                     (texture with the renderer's filter and wrap parameters, framebuffer with
//                     its completeness check, the previous texture bound again).
// Each frame ends with glFinish. Run under xvfb-run (Qt's xcb platform, Mesa's llvmpipe).

#include "BenchMain.h"

#include "Ambrel/FBOPoolMgr.h"

#include "Renderer/OpenGLRenderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <memory>

namespace {

using namespace renderer;

constexpr int KOnScreen = 400;
constexpr int KPerFrame = 200;

struct Tile
{
    GLuint texture = 0, framebuffer = 0;
};

struct Scene
{
    QGuiApplication* app = nullptr;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    QOpenGLFunctions* f = nullptr;
    GlApi gl;
    std::unique_ptr<COpenGLRenderer> rnd;
    std::unique_ptr<zp::NCFBOPoolMgr> pool;
    std::deque<zp::NCFBOPoolMgr::TFramebufferEntry> ours;
    std::deque<Tile> peer;
    int next = 0; // alternates the sizes
};

Scene* g_scene = nullptr;

int NextSize(Scene& s)
{
    return (s.next++ & 1) ? 256 : 512;
}

// ---- ours ----

void OursIn(Scene& s, int count)
{
    for (int i = 0; i < count; ++i) {
        const int size = NextSize(s);
        s.ours.push_back(s.pool->AcquireFramebuffer(size, size, EClr_RGBA32_8_8_8_8, 0));
    }
}

void OursFrame(Scene& s)
{
    s.rnd->BeginFrame(false);
    for (int i = 0; i < KPerFrame; ++i) {
        const zp::NCFBOPoolMgr::TFramebufferEntry e = s.ours.front();
        s.ours.pop_front();
        s.pool->ReleaseFramebuffer(e.textureId, e.framebufferId);
    }
    OursIn(s, KPerFrame);
    s.pool->Trim();
    s.f->glFinish();
}

// ---- the peer ----

Tile PeerCreate(Scene& s, int size)
{
    QOpenGLFunctions& f = *s.f;
    GLint previous = 0;
    f.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    Tile t;
    f.glGenTextures(1, &t.texture);
    f.glBindTexture(GL_TEXTURE_2D, t.texture);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    f.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    f.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    f.glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    f.glGenFramebuffers(1, &t.framebuffer);
    f.glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    f.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    if (f.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        std::abort();
    f.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return t;
}

void PeerFrame(Scene& s)
{
    for (int i = 0; i < KPerFrame; ++i) {
        const Tile t = s.peer.front();
        s.peer.pop_front();
        s.f->glDeleteFramebuffers(1, &t.framebuffer);
        s.f->glDeleteTextures(1, &t.texture);
    }
    for (int i = 0; i < KPerFrame; ++i)
        s.peer.push_back(PeerCreate(s, NextSize(s)));
    s.f->glFinish();
}

void PoolChurn_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursFrame(*g_scene);
    state.SetItemsProcessed(state.iterations() * KPerFrame);
}

void PoolChurn_peer(benchmark::State& state)
{
    for (auto _ : state)
        PeerFrame(*g_scene);
    state.SetItemsProcessed(state.iterations() * KPerFrame);
}

bool SetUp()
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "PoolChurnBench";
    static char* argv[] = {name, nullptr};
    Scene* s = new Scene;
    g_scene = s;
    s->app = new QGuiApplication(argc, argv);
    s->surface.reset(new QOffscreenSurface);
    s->surface->create();
    s->context.reset(new QOpenGLContext);
    if (!s->context->create() || !s->context->makeCurrent(s->surface.get()) ||
        !s->gl.FromCurrentContext())
        return false;
    s->f = s->context->functions();
    s->rnd.reset(new COpenGLRenderer(s->gl));
    if (!s->rnd->Init(TContextPredicate()))
        return false;
    s->pool.reset(new zp::NCFBOPoolMgr);
    s->pool->SetRenderer(s->rnd.get());
    s->pool->Init();
    OursIn(*s, KOnScreen);
    for (int i = 0; i < KOnScreen; ++i)
        s->peer.push_back(PeerCreate(*s, NextSize(*s)));
    for (const auto& e : s->ours)
        if (e.framebufferId == -1)
            return false;
    return true;
}

void TearDown()
{
    if (!g_scene)
        return;
    Scene& s = *g_scene;
    for (const Tile& t : s.peer) {
        s.f->glDeleteFramebuffers(1, &t.framebuffer);
        s.f->glDeleteTextures(1, &t.texture);
    }
    s.pool.reset();
    s.rnd.reset();
    s.context->doneCurrent();
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

} // namespace

BENCHMARK(PoolChurn_ours)->Name("PoolChurn:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(PoolChurn_peer)->Name("PoolChurn:QOpenGLFunctions")->Unit(benchmark::kMillisecond);
