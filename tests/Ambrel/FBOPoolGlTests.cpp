// Under Xvfb with Mesa's llvmpipe: the framebuffer pool's objects in a real context. Lent
// framebuffers are complete and take drawing; given-back objects are gone from GL after the
// renderer's next frame; a context loss leaves GL alone; the globe's record owns one pool per
// renderer.

#include "../Renderer/GlTargetTest.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/FBOPoolMgr.h"

#include <QtGui/QOpenGLFunctions>

#include <memory>

namespace {

using zp::NCFBOPoolMgr;
constexpr zp::uint32 KRgba = renderer::EClr_RGBA32_8_8_8_8;

class FBOPoolGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        pool.reset(new NCFBOPoolMgr);
        pool->SetRenderer(rnd.get());
        pool->Init();
    }
    void Release() override { pool.reset(); }
    QOpenGLFunctions* Gl() { return context->functions(); }
    std::unique_ptr<NCFBOPoolMgr> pool;
};

TEST_F(FBOPoolGlTest, LentFramebuffersTakeDrawing)
{
    const struct
    {
        zp::int32 size;
        zp::uint32 format;
        zp::uint32 colour; // the renderer's clear colour: red in the low byte
        unsigned char rgba[4];
    } cases[] = {{256, KRgba, 0xFF0000FFu, {255, 0, 0, 255}},
                 {512, KRgba, 0xFF00FF00u, {0, 255, 0, 255}},
                 {64, renderer::EClr_RGB24_8_8_8, 0xFFFF0000u, {0, 0, 255, 255}}};
    for (const auto& c : cases) {
        const NCFBOPoolMgr::TFramebufferEntry e = pool->AcquireFramebuffer(c.size, c.size, c.format, 0);
        ASSERT_NE(e.framebufferId, -1) << c.size;
        rnd->SetActiveFramebuffer(zp::uint32(e.framebufferId));
        Gl()->glBindFramebuffer(GL_FRAMEBUFFER, GLuint(e.framebufferId));
        EXPECT_EQ(Gl()->glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        rnd->SetViewport(0, 0, c.size, c.size);
        rnd->SetClearColor(c.colour);
        rnd->BeginFrame(false);
        rnd->ClearColorBuffer();
        unsigned char px[4] = {};
        ASSERT_TRUE(rnd->ReadPixels(renderer::TRect{c.size / 2, c.size / 2, c.size / 2 + 1,
                                                    c.size / 2 + 1},
                                    KRgba, px));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(px[k], c.rgba[k]) << c.size << " channel " << k;
        rnd->ResetActiveFramebuffer();
        pool->ReleaseFramebuffer(e.textureId, e.framebufferId);
        rnd->BeginFrame(false); // deferred deletions reach GL
        EXPECT_FALSE(Gl()->glIsFramebuffer(GLuint(e.framebufferId)));
        EXPECT_FALSE(Gl()->glIsTexture(GLuint(e.textureId)));
    }
}

TEST_F(FBOPoolGlTest, ContextLossLeavesGlAlone)
{
    const NCFBOPoolMgr::TFramebufferEntry e = pool->AcquireFramebuffer(256, 256, KRgba, 0);
    const NCFBOPoolMgr::TTextureEntry t = pool->AcquireTexture(256, 256, KRgba, 0);
    ASSERT_NE(e.framebufferId, -1);
    ASSERT_NE(t.textureId, -1);
    // The renderer forgets its objects without deleting them (as after a real loss) and tells
    // the pool, which then deletes nothing, also when cleared.
    rnd->ReleaseResources(false);
    EXPECT_TRUE(pool->GetFramebuffers().empty());
    pool.reset();
    rnd->BeginFrame(false);
    EXPECT_TRUE(Gl()->glIsFramebuffer(GLuint(e.framebufferId)));
    EXPECT_TRUE(Gl()->glIsTexture(GLuint(t.textureId)));
    const GLuint framebuffer = GLuint(e.framebufferId);
    const GLuint textures[2] = {GLuint(e.textureId), GLuint(t.textureId)};
    Gl()->glDeleteFramebuffers(1, &framebuffer);
    Gl()->glDeleteTextures(2, textures);
}

TEST_F(FBOPoolGlTest, TheGlobesRecordClearsItsPoolWithTheLastView)
{
    zp::CAmbrel globe(0);
    ASSERT_TRUE(globe.Init());
    auto* view = reinterpret_cast<zp::ICameraView*>(std::uintptr_t(64));
    globe.AttachRenderer(rnd.get(), nullptr, view);
    zp::RenderContainer* record = globe.GetRenderContainer(rnd.get());
    ASSERT_NE(record, nullptr);
    const NCFBOPoolMgr::TFramebufferEntry e =
        record->pool->AcquireFramebuffer(512, 512, KRgba, 0);
    ASSERT_NE(e.framebufferId, -1);
    globe.OnCameraViewErased(view);
    rnd->BeginFrame(false);
    EXPECT_FALSE(Gl()->glIsFramebuffer(GLuint(e.framebufferId)));
    EXPECT_FALSE(Gl()->glIsTexture(GLuint(e.textureId)));
}

} // namespace
