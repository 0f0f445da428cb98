// The texture atlas over the recording GL table: shelf placement, refusals, resets (pending
// batches drawn first), texture coordinates, the texture made once at the first image, and no
// upload while there is no texture.

#include "RendererTestSupport.h"

#include "Renderer/TextureAtlas.h"

using namespace renderer;

namespace {

class AtlasTest : public rtest::RendererTest
{
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        ITextureAtlas* made = nullptr;
        ASSERT_TRUE(rnd->CreateTextureAtlas(made));
        atlas = static_cast<CTextureAtlas*>(made);
    }
    void TearDown() override
    {
        if (atlas)
            atlas->Release();
        RendererTest::TearDown();
    }
    // Places a w x h image; answers the atlas position from the upload's TexSubImage2D call.
    bool Place(uint32 w, uint32 h, TAtlasCoords& c, bool& reset, bool allowReset = true)
    {
        pixels.assign(size_t((w + 3) & ~3u) * h, 0x5A);
        TAtlasImage image;
        image.width = w;
        image.height = h;
        image.pixels = pixels.data();
        return atlas->AddImage(image, c, reset, allowReset);
    }
    std::string LastUpload() const
    {
        const std::vector<std::string> uploads = gl.Calls("TexSubImage2D");
        return uploads.empty() ? std::string() : uploads.back();
    }

    CTextureAtlas* atlas = nullptr;
    std::vector<unsigned char> pixels;
};

TEST_F(AtlasTest, InitDefaultsAndForgetsTheTexture)
{
    ASSERT_TRUE(atlas->Init(EClr_A8, 0, 0));
    EXPECT_EQ(atlas->GetWidth(), 512u);
    EXPECT_EQ(atlas->GetHeight(), 512u);
    EXPECT_EQ(atlas->GetFormat(), uint32(EClr_A8));
    EXPECT_EQ(atlas->GetTextureId(), KNone);
    TAtlasCoords c;
    bool reset;
    ASSERT_TRUE(Place(8, 8, c, reset));
    EXPECT_NE(atlas->GetTextureId(), KNone);
    ASSERT_TRUE(atlas->Init(EClr_A8, 64, 32));
    EXPECT_EQ(atlas->GetTextureId(), KNone);
    EXPECT_EQ(atlas->GetImageCount(), 0);
    EXPECT_EQ(atlas->GetCursorX(), 0u);
}

TEST_F(AtlasTest, ShelfPlacementStartsRowsBelowTheTallestImage)
{
    ASSERT_TRUE(atlas->Init(EClr_A8, 1024, 1024));
    struct Case
    {
        uint32 w, h;
        const char* upload; // TexSubImage2D(target, level, x, y, w, h, ...)
    };
    const Case cases[] = {
        {600, 10, "TexSubImage2D(3553,0,0,0,600,10,"},
        {500, 20, "TexSubImage2D(3553,0,0,10,500,20,"}, // 600 + 500 > 1024: new row
        {100, 5, "TexSubImage2D(3553,0,500,10,100,5,"}, // beside, the row stays 20 tall
        {500, 1, "TexSubImage2D(3553,0,0,30,500,1,"},   // 600 + 500 > 1024 again
    };
    for (const Case& k : cases) {
        TAtlasCoords c;
        bool reset = true;
        ASSERT_TRUE(Place(k.w, k.h, c, reset));
        EXPECT_FALSE(reset);
        EXPECT_EQ(LastUpload().rfind(k.upload, 0), 0u) << LastUpload();
    }
    EXPECT_EQ(atlas->GetImageCount(), 4);
    EXPECT_EQ(atlas->GetRowHeight(), 1u);
    // The upload carried the A8 format: GL_ALPHA, unsigned bytes.
    EXPECT_NE(LastUpload().find(",6406,5121,ptr)"), std::string::npos) << LastUpload();
}

TEST_F(AtlasTest, SizeLimitsAndCoordinates)
{
    ASSERT_TRUE(atlas->Init(EClr_A8, 1024, 1024));
    TAtlasCoords c;
    bool reset;
    ASSERT_TRUE(Place(1024, 1024, c, reset));
    EXPECT_EQ(c.s0, 0.0f);
    EXPECT_EQ(c.t0, 0.0f);
    EXPECT_EQ(c.s1, 1.0f);
    EXPECT_EQ(c.t1, 1.0f);

    ASSERT_TRUE(atlas->Init(EClr_A8, 1024, 1024));
    c.s0 = c.t0 = c.s1 = c.t1 = 7.0f;
    const size_t uploads = gl.Count("TexSubImage2D");
    EXPECT_FALSE(Place(1025, 1, c, reset));
    EXPECT_FALSE(Place(1, 1025, c, reset));
    EXPECT_EQ(c.s0 + c.t0 + c.s1 + c.t1, 0.0f);
    EXPECT_EQ(gl.Count("TexSubImage2D"), uploads);
    EXPECT_EQ(atlas->GetImageCount(), 0);

    // A content rectangle narrows the coordinates to the part the caller samples.
    ASSERT_TRUE(atlas->Init(EClr_A8, 256, 256));
    ASSERT_TRUE(Place(32, 16, c, reset));
    pixels.assign(16 * 16, 1);
    TAtlasImage image;
    image.width = image.height = 16;
    image.pixels = pixels.data();
    image.left = image.top = 1;
    image.right = image.bottom = 15;
    ASSERT_TRUE(atlas->AddImage(image, c, reset, true));
    EXPECT_EQ(c.s0, 33.0f / 256.0f);
    EXPECT_EQ(c.t0, 1.0f / 256.0f);
    EXPECT_EQ(c.s1, 47.0f / 256.0f);
    EXPECT_EQ(c.t1, 15.0f / 256.0f);
}

TEST_F(AtlasTest, FullAtlasResetsAfterDrawingPendingBatchesOrRefuses)
{
    ASSERT_TRUE(atlas->Init(EClr_A8, 64, 64));
    TAtlasCoords c;
    bool reset;
    ASSERT_TRUE(Place(64, 40, c, reset));
    ASSERT_TRUE(Place(32, 20, c, reset));
    // 40 + 20 + 8 > 64 below the last row: refused without resets, content kept.
    EXPECT_FALSE(Place(40, 8, c, reset, false));
    EXPECT_FALSE(reset);
    EXPECT_EQ(atlas->GetImageCount(), 2);

    // A pending batched draw must reach GL before the atlas content changes.
    rnd->BeginBatching();
    const float pts[6] = {0, 0, 1, 0, 0, 1};
    T2DPolygon tri;
    tri.vertexCount = 3;
    tri.positions = pts;
    rnd->DrawTriangles(tri);
    ASSERT_TRUE(rnd->draws.empty());
    ASSERT_TRUE(Place(40, 8, c, reset, true));
    EXPECT_TRUE(reset);
    EXPECT_EQ(rnd->draws.size(), 1u);
    EXPECT_EQ(atlas->GetImageCount(), 1);
    EXPECT_EQ(c.s0, 0.0f);
    EXPECT_EQ(c.t0, 0.0f);
    EXPECT_EQ(LastUpload().rfind("TexSubImage2D(3553,0,0,0,40,8,", 0), 0u) << LastUpload();
    rnd->EndBatching();
}

TEST_F(AtlasTest, TextureIsMadeOnceZeroedAndBoundBeforeEveryUpload)
{
    ASSERT_TRUE(atlas->Init(EClr_A8, 16, 8));
    TAtlasCoords c;
    bool reset;
    ASSERT_TRUE(Place(4, 4, c, reset));
    ASSERT_TRUE(Place(4, 4, c, reset));
    ASSERT_EQ(gl.images.size(), 1u);
    EXPECT_EQ(gl.images[0].width, 16);
    EXPECT_EQ(gl.images[0].height, 8);
    EXPECT_EQ(gl.images[0].format, GLenum(GL_ALPHA));
    EXPECT_EQ(gl.images[0].data, std::vector<unsigned char>(16 * 8, 0));
    // Linear filters, clamp to edge.
    EXPECT_EQ(gl.Count("TexParameteri(3553,10241,9729)"), 1u);
    EXPECT_EQ(gl.Count("TexParameteri(3553,10242,33071)"), 1u);
    EXPECT_EQ(rnd->GetActiveTexture(KTex2D), atlas->GetTextureId());
    EXPECT_EQ(gl.Count("TexSubImage2D"), 2u);
}

TEST_F(AtlasTest, WithoutTextureImagesAreRefusedAndNothingIsWritten)
{
    struct Case
    {
        uint32 format;
        bool failGen;
    };
    // A texture name GL refuses, and a format without a texture layout (64 bits a pixel).
    for (const Case& k : {Case{EClr_A8, true}, Case{EClr_RG64_32F_32F, false}}) {
        ASSERT_TRUE(atlas->Init(k.format, 32, 32));
        if (k.failGen)
            gl.forcedNames.push_back(0);
        const size_t uploads = gl.Count("TexSubImage2D");
        TAtlasCoords c;
        bool reset;
        EXPECT_FALSE(Place(8, 8, c, reset));
        EXPECT_EQ(atlas->GetTextureId(), KNone);
        EXPECT_EQ(gl.Count("TexSubImage2D"), uploads);
        EXPECT_EQ(atlas->GetImageCount(), 0);
        EXPECT_EQ(atlas->GetCursorX(), 0u);
    }
    // The next bind tries again.
    ASSERT_TRUE(atlas->Init(EClr_A8, 32, 32));
    TAtlasCoords c;
    bool reset;
    EXPECT_TRUE(Place(8, 8, c, reset));
    EXPECT_NE(atlas->GetTextureId(), KNone);
}

} // namespace
