// Under Xvfb with Mesa's llvmpipe: textures uploaded from 16-, 24- and 32-bit offscreens and
// read back through a framebuffer equal the offscreens' pixels.

#include "RendererTestSupport.h"

#include "Platform/Graphics/Offscreen.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <memory>

using namespace renderer;

namespace {

class GlContextTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        static int argc = 1;
        static char name[] = "GlContextTests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance())
            app = new QGuiApplication(argc, argv);
        surface.reset(new QOffscreenSurface);
        surface->create();
        context.reset(new QOpenGLContext);
        ASSERT_TRUE(context->create());
        ASSERT_TRUE(context->makeCurrent(surface.get()));
        GlApi gl;
        ASSERT_TRUE(gl.FromCurrentContext());
        rnd.reset(new rtest::TestRenderer(gl));
        ASSERT_TRUE(rnd->Init(TContextPredicate()));
    }
    void TearDown() override
    {
        rnd.reset();
        context->doneCurrent();
        context.reset();
        surface.reset();
        zptest::PlatformTest::TearDown();
    }

    // Reads the texture back as RGBA bytes through a framebuffer.
    std::vector<unsigned char> ReadBack(uint32 texture, int32 w, int32 h)
    {
        const uint32 fb = rnd->CreateFramebuffer(texture, KNone, KNone);
        EXPECT_NE(fb, KNone);
        rnd->SetActiveFramebuffer(fb);
        std::vector<unsigned char> out(size_t(w) * h * 4);
        EXPECT_TRUE(rnd->ReadPixels(TRect{0, 0, w, h}, EClr_RGBA32_8_8_8_8, out.data()));
        rnd->ResetActiveFramebuffer();
        return out;
    }

    QGuiApplication* app = nullptr;
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<rtest::TestRenderer> rnd;
};

TEST_F(GlContextTest, OffscreenTexturesReadBackPixelIdentical)
{
    struct Case
    {
        int32 depth;
        uint16 order; // GL's channel order for the depth
    };
    const int32 w = 13, h = 7; // odd width: padded rows at 16 and 24 bits
    for (const Case& c :
         {Case{16, zp::clrTypeBGR}, Case{24, zp::clrTypeRGB}, Case{32, zp::clrTypeRGB}}) {
        zp::Offscreen image(w, h, c.depth, zp::Offscreen::KKindMemory, c.order, 4);
        uint8_t* bits = image.GetImage();
        ASSERT_NE(bits, nullptr);
        const uint32 stride = image.GetImageSize() / uint32(h);
        for (uint32 i = 0; i < image.GetImageSize(); ++i)
            bits[i] = uint8_t(i * 37 + 11);
        zp::Offscreen* images[1] = {&image};
        TTextureParams p;
        p.linearMin = p.linearMag = 0;
        const uint32 texture = rnd->CreateTextureFromOffscreens(p, images);
        ASSERT_NE(texture, KNone) << c.depth;
        const std::vector<unsigned char> out = ReadBack(texture, w, h);
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x) {
                const unsigned char* got = &out[(size_t(y) * w + x) * 4];
                const uint8_t* px = bits + size_t(y) * stride + size_t(x) * (c.depth / 8);
                if (c.depth == 16) {
                    const uint32 v = uint32(px[0]) | uint32(px[1]) << 8;
                    ASSERT_EQ(got[0] >> 3, int(v >> 11)) << x << "," << y;
                    ASSERT_EQ(got[1] >> 2, int((v >> 5) & 63)) << x << "," << y;
                    ASSERT_EQ(got[2] >> 3, int(v & 31)) << x << "," << y;
                } else {
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(got[k], px[k]) << c.depth << ":" << x << "," << y;
                    ASSERT_EQ(got[3], c.depth == 32 ? px[3] : 255);
                }
            }
    }
}

TEST_F(GlContextTest, PaddedTextureKeepsItsPixelsAndZeroMargin)
{
    const int32 w = 20, h = 5;
    std::vector<unsigned char> pixels(size_t(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 13 + 1);
    TTextureParams p;
    p.width = w;
    p.height = h;
    p.padToPowerOfTwo = 1;
    const void* faces[1] = {pixels.data()};
    const uint32 texture = rnd->CreateTextureFromPixels(p, faces);
    ASSERT_NE(texture, KNone);
    const std::vector<unsigned char> out = ReadBack(texture, 32, 16);
    for (int32 y = 0; y < 16; ++y)
        for (int32 x = 0; x < 32 * 4; ++x) {
            const unsigned char expected = (y < h && x < w * 4) ? pixels[size_t(y) * w * 4 + x] : 0;
            ASSERT_EQ(out[size_t(y) * 32 * 4 + x], expected) << x << "," << y;
        }
}

} // namespace
