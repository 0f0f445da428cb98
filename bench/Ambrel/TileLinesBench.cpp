// TileLines: one 512 x 512 tile of 200 seeded polylines (widths 1-12 px, round caps, casing) and
// 100 polygons, the scene of the reference image test.
//   ours:  the primitive buffers tessellate the tile on the CPU (margin points, batches), upload
//          it and the primitive renderers draw it into a tile framebuffer (Mesa's llvmpipe);
//          glFinish ends each run, the GPU buffers are released;
//   cairo: the same geometry stroked and filled into a 512 x 512 ARGB32 image.
// Run under xvfb-run (Qt's xcb platform).

#include "BenchMain.h"

#include "../../tests/Ambrel/TileScene.h"

#include "Renderer/OpenGLRenderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFunctions>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace tiletest;

struct Bench
{
    QGuiApplication* app = nullptr;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    renderer::GlApi gl;
    std::unique_ptr<renderer::COpenGLRenderer> rnd;
    zp::CMarginPointsCreator mpc;
    std::unique_ptr<zp::CMapTexture> tex;
    std::unique_ptr<zp::PrimitivesRenderer> primitives;
    renderer::uint32 target = renderer::KNone, fb = renderer::KNone;
    TScene scene;
    cairo_surface_t* image = nullptr;
};

Bench* g_bench = nullptr;

void TileLines_ours(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        TGlTile tile;
        b.rnd->BeginFrame(false);
        b.rnd->SetActiveFramebuffer(b.fb);
        b.rnd->SetViewport(0, 0, KTile, KTile);
        b.rnd->SetClearColor(0xFF000000u);
        b.rnd->ClearColorBuffer();
        BuildTile(b.scene, b.mpc, *b.tex, tile, true, 0.0f, 100.0f);
        tile.lines.UploadBuffers(b.rnd.get());
        tile.polygons.UploadBuffers(b.rnd.get());
        DrawTile(b.rnd.get(), *b.primitives, *b.tex, tile);
        b.context->functions()->glFinish();
        tile.lines.ReleaseBuffers(b.rnd.get(), true);
        tile.polygons.ReleaseBuffers(b.rnd.get(), true);
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

void TileLines_cairo(benchmark::State& state)
{
    Bench& b = *g_bench;
    for (auto _ : state) {
        cairo_t* cr = cairo_create(b.image);
        DrawCairo(cr, b.scene, true, 0.0f, 100.0f);
        cairo_destroy(cr);
        cairo_surface_flush(b.image);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(b.image));
    }
    state.SetItemsProcessed(state.iterations() * 300);
}

bool SetUp()
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "TileLinesBench";
    static char* argv[] = {name, nullptr};
    Bench* b = new Bench;
    g_bench = b;
    b->app = new QGuiApplication(argc, argv);
    b->surface.reset(new QOffscreenSurface);
    b->surface->create();
    b->context.reset(new QOpenGLContext);
    if (!b->context->create() || !b->context->makeCurrent(b->surface.get()) ||
        !b->gl.FromCurrentContext())
        return false;
    b->rnd.reset(new renderer::COpenGLRenderer(b->gl));
    if (!b->rnd->Init(renderer::TContextPredicate()))
        return false;
    b->mpc.SetHorizontalScale(1.0f);
    b->tex.reset(new zp::CMapTexture);
    b->tex->SetImageSource(zp::CMapTexture::TImageSource(&DrawCapImage));
    b->primitives.reset(new zp::PrimitivesRenderer);
    b->primitives->InitShaders(b->rnd.get());
    std::vector<unsigned char> zero(size_t(KTile) * KTile * 4, 0);
    renderer::TTextureParams tp;
    tp.width = tp.height = KTile;
    const void* faces[1] = {zero.data()};
    b->target = b->rnd->CreateTextureFromPixels(tp, faces);
    b->fb = b->rnd->CreateFramebuffer(b->target, renderer::KNone, renderer::KNone);
    if (b->fb == renderer::KNone)
        return false;
    b->rnd->Disable(renderer::EPF_CullFace);
    b->rnd->SetBlendFunc(6, 7, 1, 7);
    b->tex->Bind(b->rnd.get(), zp::CMapTexture::KRoundCaps);
    if (b->tex->GetTextureId() == -1)
        return false;
    b->scene = MakeScene(20261218u);
    b->image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, KTile, KTile);
    return true;
}

void TearDown()
{
    if (!g_bench)
        return;
    Bench& b = *g_bench;
    if (b.image)
        cairo_surface_destroy(b.image);
    b.primitives.reset();
    b.tex.reset();
    if (b.rnd) {
        b.rnd->ResetActiveFramebuffer();
        b.rnd->DeleteFramebuffer(b.fb);
        b.rnd->DeleteTexture(b.target);
    }
    b.rnd.reset();
    b.context->doneCurrent();
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

} // namespace

BENCHMARK(TileLines_ours)->Name("TileLines:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TileLines_cairo)->Name("TileLines:cairo")->Unit(benchmark::kMillisecond);
