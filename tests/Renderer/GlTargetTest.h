#pragma once

// A real GL context (Qt's xcb platform under Xvfb, Mesa's llvmpipe) with the OpenGL renderer
// drawing into a W x H colour texture through a framebuffer. Pixel coordinates have y growing
// downwards, as the map's screens use them; Read answers RGBA bytes in that row order.

#include "../Platform/Utils/PlatformFixture.h"
#include "Renderer/OpenGLRenderer.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QOffscreenSurface>
#include <QtGui/QOpenGLContext>

#include <memory>
#include <vector>

namespace rtest {

// Qt's application object (made once per process), an offscreen surface and a GL context
// current on it: what every GL test draws in.
inline bool MakeGlContext(std::unique_ptr<QOffscreenSurface>& surface,
                          std::unique_ptr<QOpenGLContext>& context)
{
    static int argc = 1;
    static char name[] = "RendererGlTests";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    surface.reset(new QOffscreenSurface);
    surface->create();
    context.reset(new QOpenGLContext);
    return context->create() && context->makeCurrent(surface.get());
}

inline void ReleaseGlContext(std::unique_ptr<QOffscreenSurface>& surface,
                             std::unique_ptr<QOpenGLContext>& context)
{
    if (context)
        context->doneCurrent();
    context.reset();
    surface.reset();
}

class GlTargetTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(MakeGlContext(surface, context));
        renderer::GlApi gl;
        ASSERT_TRUE(gl.FromCurrentContext());
        rnd.reset(new renderer::COpenGLRenderer(gl));
        ASSERT_TRUE(rnd->Init(renderer::TContextPredicate()));
    }
    void TearDown() override
    {
        if (rnd && fb != renderer::KNone) {
            rnd->ResetActiveFramebuffer();
            rnd->DeleteFramebuffer(fb);
            rnd->DeleteTexture(target);
        }
        Release();
        rnd.reset();
        ReleaseGlContext(surface, context);
        zptest::PlatformTest::TearDown();
    }
    // Objects of the test that must go before the renderer.
    virtual void Release() {}

    // Makes the w x h target current, cleared to transparent black, with pixels mapped to clip
    // space (the basic shaders' factor 8 divided out; column-major).
    void MakeTarget(renderer::int32 w, renderer::int32 h)
    {
        width = w;
        height = h;
        std::vector<unsigned char> zero(size_t(w) * h * 4, 0);
        renderer::TTextureParams tp;
        tp.width = w;
        tp.height = h;
        const void* faces[1] = {zero.data()};
        target = rnd->CreateTextureFromPixels(tp, faces);
        fb = rnd->CreateFramebuffer(target, renderer::KNone, renderer::KNone);
        ASSERT_NE(fb, renderer::KNone);
        rnd->SetActiveFramebuffer(fb);
        rnd->SetViewport(0, 0, w, h);
        rnd->Disable(renderer::EPF_CullFace);
        const float sx = 2.0f / float(w) / 8.0f, sy = -2.0f / float(h) / 8.0f;
        const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0.125f, 0, -0.125f, 0.125f, 0, 0.125f};
        rnd->LoadMatrix(0, m);
        // A frame sends every state group to GL (its initial blend function is not ours).
        rnd->BeginFrame(false);
        Clear();
    }
    void Clear()
    {
        rnd->SetClearColor(0);
        rnd->ClearColorBuffer();
    }
    // RGBA bytes, row 0 at the top.
    std::vector<unsigned char> Read()
    {
        std::vector<unsigned char> up(size_t(width) * height * 4);
        EXPECT_TRUE(rnd->ReadPixels(renderer::TRect{0, 0, width, height},
                                    renderer::EClr_RGBA32_8_8_8_8, up.data()));
        std::vector<unsigned char> out(up.size());
        const size_t row = size_t(width) * 4;
        for (renderer::int32 y = 0; y < height; ++y)
            std::copy(up.begin() + (height - 1 - y) * row, up.begin() + (height - y) * row,
                      out.begin() + y * row);
        return out;
    }

    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<renderer::COpenGLRenderer> rnd;
    renderer::uint32 target = renderer::KNone;
    renderer::uint32 fb = renderer::KNone;
    renderer::int32 width = 0, height = 0;
};

} // namespace rtest
