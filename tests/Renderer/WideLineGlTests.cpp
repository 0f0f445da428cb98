// Under Xvfb with Mesa's llvmpipe: wide lines drawn through the mesher and the renderer's own
// draw path cover what cairo's stroke with round caps covers for the same segment. llvmpipe
// rasterises without antialiasing and cairo antialiases its edges, so the total coverage is
// compared (within 1.5 %, see KCoverageTolerance), and every pixel that cairo fully covers (or
// leaves empty) must be set (or empty) in GL.

#include "GlTargetTest.h"
#include "RendererTestSupport.h"

#include "Renderer/ThickLineMesher.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <cairo.h>

#include <cmath>
#include <memory>

using namespace renderer;

namespace {

constexpr int32 KSize = 96;
// The cap steps are rounded to the nearest count, so between widths 8 and 10 a chord departs
// up to 0.36 pixel from the circle and the polygonal caps lose up to 1.4 % of the coverage of
// these segments (measured); elsewhere the loss stays below 1 %.
constexpr double KCoverageTolerance = 0.015;

class WideLineGlTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(rtest::MakeGlContext(surface, context));
        GlApi gl;
        ASSERT_TRUE(gl.FromCurrentContext());
        rnd.reset(new COpenGLRenderer(gl));
        ASSERT_TRUE(rnd->Init(TContextPredicate()));
    }
    void TearDown() override
    {
        rnd.reset();
        rtest::ReleaseGlContext(surface, context);
        zptest::PlatformTest::TearDown();
    }

    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<COpenGLRenderer> rnd;
};

// Cairo's coverage (0..1) of the stroke, rows from the bottom as GL reads them.
std::vector<double> CairoCoverage(const float* a, const float* b, float width)
{
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, KSize, KSize);
    cairo_t* cr = cairo_create(s);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // GL's row 0 is the bottom: draw in GL's coordinates by flipping y.
    cairo_move_to(cr, a[0], KSize - a[1]);
    cairo_line_to(cr, b[0], KSize - b[1]);
    cairo_stroke(cr);
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    std::vector<double> out(size_t(KSize) * KSize);
    for (int32 y = 0; y < KSize; ++y)
        for (int32 x = 0; x < KSize; ++x)
            out[size_t(y) * KSize + x] = data[(KSize - 1 - y) * stride + x] / 255.0;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return out;
}

TEST_F(WideLineGlTest, MesherCoverageMatchesCairoRoundCapStrokes)
{
    std::vector<unsigned char> zero(size_t(KSize) * KSize * 4, 0);
    TTextureParams tp;
    tp.width = tp.height = KSize;
    const void* faces[1] = {zero.data()};
    const uint32 target = rnd->CreateTextureFromPixels(tp, faces);
    const uint32 fb = rnd->CreateFramebuffer(target, KNone, KNone);
    ASSERT_NE(fb, KNone);
    rnd->SetActiveFramebuffer(fb);
    rnd->SetViewport(0, 0, KSize, KSize);
    rnd->Disable(EPF_CullFace | EPF_Blend);
    rnd->SetEnvColor(0xFFFFFFFF);
    // Pixels to clip space, divided by the basic shaders' factor 8 (column-major).
    const float s = 2.0f / KSize / 8.0f;
    const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 0.125f, 0, -0.125f, -0.125f, 0, 0.125f};
    rnd->LoadMatrix(0, m);
    CThickLineMesher mesher(rnd.get());

    const float a[2] = {20.3f, 25.6f}, b[2] = {71.2f, 62.9f};
    for (float width : {3.0f, 4.0f, 6.0f, 8.0f, 9.5f, 10.0f, 12.0f, 14.0f, 17.0f, 20.0f}) {
        rnd->SetClearColor(0);
        rnd->ClearColorBuffer();
        mesher.SetWidth(width);
        T2DPolygon poly;
        const float pts[4] = {a[0], a[1], b[0], b[1]};
        poly.vertexCount = 2;
        poly.positions = pts;
        mesher.DrawLines(poly);
        std::vector<unsigned char> out(size_t(KSize) * KSize * 4);
        ASSERT_TRUE(rnd->ReadPixels(TRect{0, 0, KSize, KSize}, EClr_RGBA32_8_8_8_8, out.data()));
        const std::vector<double> want = CairoCoverage(a, b, width);
        double gl = 0.0, cairo = 0.0;
        int misplaced = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            const bool set = out[i * 4 + 3] == 255;
            gl += set ? 1.0 : 0.0;
            cairo += want[i];
            if ((want[i] >= 0.999 && !set) || (want[i] == 0.0 && set))
                ++misplaced;
        }
        EXPECT_LE(std::fabs(gl - cairo) / cairo, KCoverageTolerance)
            << "width " << width << ": " << gl << " vs " << cairo;
        EXPECT_EQ(misplaced, 0) << "width " << width;
    }
    rnd->ResetActiveFramebuffer();
}

} // namespace
