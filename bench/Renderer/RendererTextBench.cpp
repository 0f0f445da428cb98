// The GPU text renderer and its atlas in a Qt context (xcb platform; run under xvfb-run).
//   GpuLabels: 2,000 labels of 12 characters per frame into a 1280 x 720 framebuffer, the atlas
//     warm (every glyph cached).
//       ours:        CFontRenderer::DisplayTextAt under the renderer's batching;
//       QPainter-GL: QPainter::drawText of the same labels at the same places onto a
//                    QOpenGLPaintDevice of the same size, in the same context.
//   AtlasFill: placing and uploading 5,000 glyph-like images of 8 to 40 pixels a side.
//       ours:   CTextureAtlas::AddImage (shelf packing, resets when full);
//       raw-GL: the same uploads to the same places as individual glTexSubImage2D calls, the
//               places computed beforehand (no packing logic while uploading).
// Each GL frame ends with glFinish. Fonts: DejaVu Sans (fonts-dejavu-core) on both sides.
// Anchor (no goal): the frame time of glmark2's "build" scene in the same session.

#include "BenchMain.h"
#include "GlBenchContext.h"

#include "Platform/Graphics/FontRenderer.h"
#include "Platform/Utils/System.h"
#include "Renderer/OpenGLRenderer.h"
#include "Renderer/TextRenderer.h"
#include "Renderer/TextureAtlas.h"

#include <QtGui/QFont>
#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>
#include <QtGui/QOpenGLFramebufferObject>
#include <QtGui/QOpenGLPaintDevice>
#include <QtGui/QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace renderer;

constexpr int KLabels = 2000, KLabelLength = 12;
constexpr int KImages = 5000;
constexpr int KWidth = 1280, KHeight = 720;
constexpr int KPixelSize = 14;
const char* const KDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Label
{
    std::u16string text;
    QString qtext;
    float x, y;
};

struct Image
{
    uint32 w, h;
    int32 x = 0, y = 0;        // where the atlas places it (for the raw side)
    std::vector<uint8> pixels; // rows padded to 4 bytes
};

struct Scene : bench::GlBenchContext
{
    std::unique_ptr<COpenGLRenderer> rnd;
    std::unique_ptr<CFontRenderer> text;
    ITextureAtlas* atlas = nullptr;
    uint32 rawTexture = KNone;
    uint32 framebuffer = KNone;
    std::unique_ptr<QOpenGLFramebufferObject> qtTarget;
    std::unique_ptr<QOpenGLPaintDevice> device;
    std::vector<Label> labels;
    std::vector<Image> images;
    std::string fontRoot;
};

Scene* g_scene = nullptr;

void BeginOurs(Scene& s)
{
    // QPainter leaves GL state the renderer's applied copies do not know: send them again.
    s.rnd->GetShaders()->ClearCurrentProgram();
    s.rnd->SetActiveFramebuffer(s.framebuffer);
    s.rnd->BeginFrame(false);
}

void OursLabels(Scene& s)
{
    BeginOurs(s);
    const float dir[2] = {1, 0};
    s.rnd->BeginBatching();
    for (const Label& l : s.labels) {
        const float pos[2] = {l.x, l.y};
        s.text->DisplayTextAt(l.text.c_str(), pos, dir, 0, -1.0f);
    }
    s.rnd->EndBatching();
    s.gl.Finish();
}

void QtLabels(Scene& s)
{
    s.qtTarget->bind();
    QPainter painter(s.device.get());
    QFont font("DejaVu Sans");
    font.setPixelSize(KPixelSize);
    painter.setFont(font);
    painter.setPen(Qt::white);
    for (const Label& l : s.labels)
        painter.drawText(QPointF(l.x, l.y), l.qtext);
    painter.end();
    s.gl.Finish();
    s.qtTarget->release();
}

void OursAtlas(Scene& s)
{
    BeginOurs(s);
    s.atlas->Reset();
    TAtlasCoords coords;
    bool reset = false;
    for (const Image& i : s.images) {
        TAtlasImage image;
        image.width = i.w;
        image.height = i.h;
        image.pixels = i.pixels.data();
        s.atlas->AddImage(image, coords, reset, true);
    }
    s.gl.Finish();
}

void RawAtlas(Scene& s)
{
    const GlApi& gl = s.gl;
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, s.rawTexture);
    for (const Image& i : s.images)
        gl.TexSubImage2D(GL_TEXTURE_2D, 0, i.x, i.y, GLsizei(i.w), GLsizei(i.h), GL_ALPHA,
                         GL_UNSIGNED_BYTE, i.pixels.data());
    gl.Finish();
}

// "Data/Res/Renderer" with DejaVu Sans as style 0 and its cached font file, made the resources
// root of the process.
bool MakeFontRoot(Scene& s)
{
    char pattern[] = "/tmp/tevtextbenchXXXXXX";
    if (!mkdtemp(pattern))
        return false;
    s.fontRoot = pattern;
    const std::string folder = s.fontRoot + "/Data/Res/Renderer/";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::copy_file(KDejaVu, folder + "Font-2.sys", ec);
    if (ec)
        return false;
    zp::FontRenderer builder;
    const std::u16string wide(folder.begin(), folder.end());
    if (!zp::FontRenderer::BuildCachedFontFile(builder, wide.c_str()))
        return false;
    const std::u16string root(s.fontRoot.begin(), s.fontRoot.end());
    return zp::System::SetPaths((root + u"/").c_str(), false, nullptr, false);
}

bool SetUp()
{
    Scene* s = new Scene;
    g_scene = s;
    if (!MakeFontRoot(*s))
        return false;
    if (!s->Start("RendererTextBench"))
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
    if (s->framebuffer == KNone)
        return false;
    s->rnd->SetActiveFramebuffer(s->framebuffer);
    s->rnd->SetViewport(0, 0, KWidth, KHeight);
    s->rnd->Disable(EPF_CullFace);
    const float sx = 2.0f / KWidth / 8.0f, sy = -2.0f / KHeight / 8.0f;
    const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0.125f, 0, -0.125f, 0.125f, 0, 0.125f};
    s->rnd->LoadMatrix(0, m);
    s->text.reset(new CFontRenderer);
    if (!s->text->Init(s->rnd.get()))
        return false;
    TTextStyle style;
    style.fillColor = 0xFFFFFFFF;
    style.pixelSize = KPixelSize;
    style.alignment = 2;
    s->text->SetStyle(style);

    s->qtTarget.reset(new QOpenGLFramebufferObject(KWidth, KHeight));
    s->device.reset(new QOpenGLPaintDevice(KWidth, KHeight));

    std::mt19937 rng(7);
    const char16_t alphabet[] = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";
    for (int i = 0; i < KLabels; ++i) {
        Label l;
        for (int k = 0; k < KLabelLength; ++k)
            l.text += alphabet[rng() % (sizeof alphabet / sizeof alphabet[0] - 1)];
        l.qtext = QString::fromUtf16(l.text.c_str(), int(l.text.size()));
        l.x = float(rng() % (KWidth - 120));
        l.y = float(20 + rng() % (KHeight - 40));
        s->labels.push_back(l);
    }
    // Row by row from the top left, a new row below the tallest image, from the top when full:
    // the places the atlas gives the same sequence.
    uint32 x = 0, y = 0, row = 0;
    for (int i = 0; i < KImages; ++i) {
        Image img;
        img.w = 8 + rng() % 33;
        img.h = 8 + rng() % 33;
        img.pixels.assign(size_t((img.w + 3) & ~3u) * img.h, uint8(rng()));
        if (x + img.w > 1024)
            y += row, x = 0, row = 0;
        if (y + img.h > 1024)
            x = y = row = 0;
        img.x = int32(x);
        img.y = int32(y);
        x += img.w;
        row = std::max(row, img.h);
        s->images.push_back(std::move(img));
    }
    if (!s->rnd->CreateTextureAtlas(s->atlas) || !s->atlas->Init(EClr_A8, 1024, 1024))
        return false;
    TTextureParams ap;
    ap.width = ap.height = 1024;
    ap.colorFormat = EClr_A8;
    std::vector<uint8> zeros(1024 * 1024, 0);
    const void* faces[1] = {zeros.data()};
    s->rawTexture = s->rnd->CreateTextureFromPixels(ap, faces);
    if (s->rawTexture == KNone)
        return false;
    // Warm-up: llvmpipe compiles its shader variants, the atlas takes every glyph.
    for (int i = 0; i < 2; ++i) {
        OursLabels(*s);
        QtLabels(*s);
        OursAtlas(*s);
        RawAtlas(*s);
    }
    return true;
}

void TearDown()
{
    bench::PrintGlmarkAnchor();
    if (g_scene) {
        if (g_scene->atlas)
            g_scene->atlas->Release();
        g_scene->text.reset();
        g_scene->device.reset();
        g_scene->qtTarget.reset();
        g_scene->rnd.reset();
        g_scene->Stop();
        std::error_code ec;
        if (!g_scene->fontRoot.empty())
            std::filesystem::remove_all(g_scene->fontRoot, ec);
    }
}

zp::bench::BenchHooks g_hooks(SetUp, TearDown);

void GpuLabels_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursLabels(*g_scene);
    state.SetItemsProcessed(state.iterations() * KLabels);
}

void GpuLabels_qt(benchmark::State& state)
{
    for (auto _ : state)
        QtLabels(*g_scene);
    state.SetItemsProcessed(state.iterations() * KLabels);
}

void AtlasFill_ours(benchmark::State& state)
{
    for (auto _ : state)
        OursAtlas(*g_scene);
    state.SetItemsProcessed(state.iterations() * KImages);
}

void AtlasFill_raw(benchmark::State& state)
{
    for (auto _ : state)
        RawAtlas(*g_scene);
    state.SetItemsProcessed(state.iterations() * KImages);
}

} // namespace

BENCHMARK(GpuLabels_ours)->Name("GpuLabels:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(GpuLabels_qt)->Name("GpuLabels:QPainter-GL")->Unit(benchmark::kMillisecond);
BENCHMARK(AtlasFill_ours)->Name("AtlasFill:ours")->Unit(benchmark::kMillisecond);
BENCHMARK(AtlasFill_raw)->Name("AtlasFill:raw-GL")->Unit(benchmark::kMillisecond);
