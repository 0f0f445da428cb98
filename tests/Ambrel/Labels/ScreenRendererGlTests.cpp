// Under Xvfb with Mesa's llvmpipe: the screen-space shape renderer's fixed-point vertices, the
// pixels its rectangles and textured quads cover, and the pipeline states around textured draws.

#include "../../Renderer/GlTargetTest.h"

#include "Ambrel/Labels/ScreenRenderer.h"

#include <memory>

namespace {

using zp::NCScreenRenderer;
using R = NCScreenRenderer::TRectF;
constexpr renderer::int32 KSize = 32;

TEST(ScreenRendererFixed, CoordinatesAreRoundedToEighths)
{
    const struct
    {
        float in;
        int out;
    } cases[] = {{10.06f, 80}, {-10.06f, -80}, {0.0625f, 1}, {-0.0625f, -1}, {0.5f, 4},
                 {9.5f, 76},   {0.0f, 0},      {5000.0f, 32767}, {-5000.0f, -32768}};
    for (const auto& c : cases)
        EXPECT_EQ(NCScreenRenderer::ToFixed(c.in), c.out) << c.in;
    EXPECT_EQ(NCScreenRenderer::Quantise(10.06f), 10.0f);
}

TEST(ScreenRendererFixed, QuadColourIsWrittenAsBytes)
{
    NCScreenRenderer::TColorTexVertex v[4] = {};
    NCScreenRenderer::SetQuadColor(0x80102030u, v);
    for (const auto& x : v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&x.color);
        EXPECT_EQ(b[0], 0x10);
        EXPECT_EQ(b[1], 0x20);
        EXPECT_EQ(b[2], 0x30);
        EXPECT_EQ(b[3], 0x80);
    }
}

class ScreenRendererGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        MakeTarget(KSize, KSize);
        screen.reset(new NCScreenRenderer(rnd.get(), nullptr));
        screen->Begin();
        rnd->SetEnvColor(0xFFFFFFFFu);
    }
    void Release() override
    {
        if (texture != renderer::KNone)
            rnd->DeleteTexture(texture);
        screen.reset();
    }
    // Batched draws reach the target first.
    std::vector<unsigned char> Read()
    {
        rnd->FlushAllBatches();
        return GlTargetTest::Read();
    }
    // Covered: any colour (the target is cleared to transparent black; blended draws leave
    // the target's alpha as the blend function makes it).
    bool Covered(const std::vector<unsigned char>& px, int x, int y) const
    {
        const unsigned char* p = &px[(size_t(y) * KSize + x) * 4];
        return p[0] != 0 || p[1] != 0 || p[2] != 0 || p[3] != 0;
    }
    std::unique_ptr<NCScreenRenderer> screen;
    renderer::uint32 texture = renderer::KNone;
};

TEST_F(ScreenRendererGlTest, FilledRectangleCoversItsPixels)
{
    screen->DrawRectangle(2, 3, 6, 8, true);
    const auto px = Read();
    for (int y = 0; y < KSize; ++y)
        for (int x = 0; x < KSize; ++x)
            EXPECT_EQ(Covered(px, x, y), x >= 2 && x < 6 && y >= 3 && y < 8) << x << "," << y;
}

TEST_F(ScreenRendererGlTest, OutlineRunsHalfAPixelInside)
{
    screen->DrawRectangle(0, 0, 10, 10, false);
    const NCScreenRenderer::TVertex* v = screen->GetVertices();
    EXPECT_EQ(v[0].x, 4);  // left + 0.5
    EXPECT_EQ(v[0].y, 76); // bottom - 0.5
    EXPECT_EQ(v[3].x, 76);
    EXPECT_EQ(v[3].y, 4);
    const auto px = Read();
    EXPECT_TRUE(Covered(px, 5, 0));
    EXPECT_TRUE(Covered(px, 0, 5));
    EXPECT_TRUE(Covered(px, 9, 5));
    EXPECT_TRUE(Covered(px, 5, 9));
    EXPECT_FALSE(Covered(px, 5, 5));
    EXPECT_FALSE(Covered(px, 10, 5));
    EXPECT_FALSE(Covered(px, 5, 10));
}

TEST_F(ScreenRendererGlTest, TexturedRectShowsTheTexture)
{
    // 2 x 2 RGBA texels: red, green / blue, white.
    const unsigned char texels[16] = {255, 0, 0, 255, 0, 255, 0, 255,
                                      0, 0, 255, 255, 255, 255, 255, 255};
    renderer::TTextureParams tp;
    tp.width = 2;
    tp.height = 2;
    const void* faces[1] = {texels};
    texture = rnd->CreateTextureFromPixels(tp, faces);
    ASSERT_NE(texture, renderer::KNone);
    screen->DrawTexturedRect(R{0, 0, 8, 8}, texture);
    auto px = Read();
    const struct
    {
        int x, y;
        unsigned char r, g, b;
    } cases[] = {{1, 1, 255, 0, 0}, {6, 1, 0, 255, 0}, {1, 6, 0, 0, 255}, {6, 6, 255, 255, 255}};
    for (const auto& c : cases) {
        const unsigned char* p = &px[(size_t(c.y) * KSize + c.x) * 4];
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[2], c.b) << c.x << "," << c.y;
    }
    // An extent of 0.5 is sent as 4 (eighths) and shows the top-left quarter only: of a 4 x 4
    // texture whose top-left 2 x 2 texels are red.
    rnd->DeleteTexture(texture);
    std::vector<unsigned char> quarter(4 * 4 * 4, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            unsigned char* p = &quarter[size_t(y * 4 + x) * 4];
            p[0] = x < 2 && y < 2 ? 255 : 0;
            p[1] = x < 2 && y < 2 ? 0 : 255;
            p[3] = 255;
        }
    tp.width = 4;
    tp.height = 4;
    const void* quarterFaces[1] = {quarter.data()};
    texture = rnd->CreateTextureFromPixels(tp, quarterFaces);
    Clear();
    screen->DrawTexturedRect(R{0, 0, 8, 8}, texture, 0.5f, 0.5f);
    const NCScreenRenderer::TTexVertex* tv = screen->GetTexVertices();
    EXPECT_EQ(NCScreenRenderer::ToFixed(tv[1].s), 4); // the third corner (u, v)
    EXPECT_EQ(NCScreenRenderer::ToFixed(tv[1].t), 4);
    px = Read();
    EXPECT_EQ(px[(size_t(4) * KSize + 4) * 4 + 0], 255);
    EXPECT_EQ(px[(size_t(4) * KSize + 4) * 4 + 1], 0);
}

TEST_F(ScreenRendererGlTest, TexturedDrawRestoresTheStates)
{
    const unsigned char white[4] = {255, 255, 255, 255};
    renderer::TTextureParams tp;
    tp.width = 1;
    tp.height = 1;
    const void* faces[1] = {white};
    texture = rnd->CreateTextureFromPixels(tp, faces);
    // With 32 (alpha texturing) on, 16 (colour texturing, which would replace it) is not
    // touched; without it 16 is on for the draw only. 1 (blending) is off afterwards.
    for (const bool with32 : {false, true}) {
        rnd->Disable(0x01 | 0x10 | 0x20);
        if (with32)
            rnd->Enable(0x20);
        screen->DrawTexturedRect(R{0, 0, 4, 4}, texture);
        EXPECT_FALSE(rnd->IsEnabled(0x01));
        EXPECT_FALSE(rnd->IsEnabled(0x10));
        EXPECT_EQ(rnd->IsEnabled(0x20), with32);
    }
}

TEST_F(ScreenRendererGlTest, RotatedQuadTurnsAroundTheCentre)
{
    const std::vector<unsigned char> white(2 * 2 * 4, 255);
    renderer::TTextureParams tp;
    tp.width = 2;
    tp.height = 2;
    const void* faces[1] = {white.data()};
    texture = rnd->CreateTextureFromPixels(tp, faces);
    NCScreenRenderer::TRotation quarter;
    quarter.s = 1.5707963f; // an angle: the cosine slot holds the largest float
    screen->DrawRotatedTexturedRect(R{8, 14, 24, 18}, texture, quarter);
    const auto px = Read();
    EXPECT_TRUE(Covered(px, 16, 8));  // the wide bar now stands upright
    EXPECT_TRUE(Covered(px, 16, 23));
    EXPECT_FALSE(Covered(px, 9, 16));
    NCScreenRenderer::TRotation none;
    none.s = 0.0f;
    none.c = 1.0f; // sine and cosine given directly
    Clear();
    screen->DrawRotatedTexturedRect(R{8, 14, 24, 18}, texture, none);
    const auto flat = Read();
    EXPECT_TRUE(Covered(flat, 9, 16));
    EXPECT_FALSE(Covered(flat, 16, 8));
}

} // namespace
