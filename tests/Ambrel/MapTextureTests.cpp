// The map texture over the recording GL table: cap piece choice, atlas size and content, pattern
// rectangles, rebuilds, and the published layout.

#include "SceneCoreTestSupport.h"

#include "Ambrel/Ambrel.h"
#include "Ambrel/MapOperations.h"
#include "Ambrel/MapTexture.h"
#include "Ambrel/MarginPointsCreator.h"

#include "DBTools/MapScheme.h"
#include "Platform/Graphics/Offscreen.h"

#include <cstring>
#include <map>
#include <string>

namespace {

using zp::CMapTexture;
using zp::TPatternRect;

struct Image
{
    int w, h;
    unsigned char b, g, r, a; // every pixel
};

// Keeps the parameters and a copy of the pixels of every texture made.
class CapturingRenderer : public zptest::CountingRenderer
{
public:
    using CountingRenderer::CountingRenderer;
    renderer::uint32 CreateTextureFromPixels(const renderer::TTextureParams& params,
                                             const void* const* pixels) override
    {
        lastParams = params;
        const auto* p = static_cast<const zp::uint32*>(pixels[0]);
        lastPixels.assign(p, p + size_t(params.width) * size_t(params.height));
        return CountingRenderer::CreateTextureFromPixels(params, pixels);
    }
    renderer::TTextureParams lastParams;
    std::vector<zp::uint32> lastPixels;
};

class MapTextureTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        rnd = new CapturingRenderer(gl.Table());
        ASSERT_TRUE(rnd->Init(renderer::TContextPredicate([] { return true; })));
        images["links_round_caps"] = {320, 100, 0x80, 1, 2, 255};
        images["links_square_caps"] = {256, 128, 0x40, 1, 2, 255};
        images["link_construction"] = {50, 100, 10, 20, 30, 200};
        images["bridge_construction"] = {60, 100, 1, 2, 3, 4};
        images["pedestrian"] = {32, 16, 5, 6, 7, 8};
        tex.reset(new CMapTexture);
        tex->SetImageSource(CMapTexture::TImageSource(
            [this](const char* name, zp::uint32 size, zp::Offscreen& target) {
                asked.push_back(std::string(name) + ":" + std::to_string(size));
                auto it = images.find(name);
                if (it == images.end())
                    return false;
                const Image& im = it->second;
                if (!target.AllocImage(im.w, im.h, 32, zp::clrTypeBGR, 4))
                    return false;
                for (int y = 0; y < im.h; ++y) {
                    zp::uint8* row = target.GetImage() + size_t(y) * target.GetRowBytes();
                    for (int x = 0; x < im.w; ++x) {
                        const unsigned char px[4] = {im.b, im.g, im.r, im.a};
                        std::memcpy(row + 4 * x, px, 4);
                    }
                }
                return true;
            }));
    }
    void TearDown() override
    {
        tex.reset();
        delete rnd;
        PlatformTest::TearDown();
    }

    rtest::RecordingGl gl;
    CapturingRenderer* rnd = nullptr;
    std::unique_ptr<CMapTexture> tex;
    std::map<std::string, Image> images;
    std::vector<std::string> asked;
};

TEST_F(MapTextureTest, CapPieceByScaledWidth)
{
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    ASSERT_NE(tex->GetTextureId(), -1);
    const float W = 512.0f, H = 128.0f;
    const struct
    {
        float width, scale;
        int x, d;
    } cases[] = {{5.0f, 1.0f, 234, 4},  {5.01f, 1.0f, 228, 6},  {44.0f, 1.0f, 48, 40},
                 {44.5f, 1.0f, 0, 48},  {1000.0f, 1.0f, 0, 48}, {20.0f, 2.0f, 220, 8},
                 {12.0f, 1.0f, 208, 12}};
    for (const auto& c : cases) {
        tex->SetScale(c.scale);
        float top, centre, left, right;
        tex->GetCapCoords(c.width, &top, &centre, &left, &right, 0.0f);
        EXPECT_FLOAT_EQ(left, c.x / W) << c.width;
        EXPECT_FLOAT_EQ(right, (c.x + c.d) / W) << c.width;
        EXPECT_FLOAT_EQ(top, (24 - c.d / 2) / H) << c.width;
        EXPECT_FLOAT_EQ(centre, 24 / H) << c.width;
    }
    // Inset 0.5 on piece 3.
    tex->SetScale(1.0f);
    float top, centre, left, right;
    tex->GetCapCoords(12.0f, &top, &centre, &left, &right, 0.5f);
    EXPECT_FLOAT_EQ(left, 208.5f / W);
    EXPECT_FLOAT_EQ(right, 219.5f / W);
    EXPECT_FLOAT_EQ(top, 18.5f / H);
    EXPECT_FLOAT_EQ(centre, 24.5f / H);
}

TEST_F(MapTextureTest, AtlasSizeMaskAndPatterns)
{
    const struct
    {
        int capType, W, H;
    } cases[] = {{CMapTexture::KRoundCaps, 512, 128}, {CMapTexture::KSquareCaps, 256, 128}};
    for (const auto& c : cases) {
        tex->Bind(rnd, c.capType);
        const auto layout = tex->GetLayout();
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->width, c.W);
        EXPECT_EQ(layout->height, c.H);
        EXPECT_EQ(rnd->lastParams.width, c.W);
        EXPECT_EQ(rnd->lastParams.wrapT, 0); // repeat along v
        EXPECT_EQ(rnd->lastParams.wrapS, 3); // clamped
        float u, v;
        tex->GetSolidCoords(&u, &v);
        EXPECT_FLOAT_EQ(u, 22.0f / c.W);
        EXPECT_FLOAT_EQ(v, 22.0f / c.H);
    }
    // The 512 x 128 atlas: white mask with the cap image's first byte as alpha, the rest clear;
    // the first pattern in its own colours in R, G, B, A byte order.
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    const auto& px = rnd->lastPixels;
    ASSERT_EQ(px.size(), 512u * 128u);
    EXPECT_EQ(px[0], 0x80FFFFFFu);
    EXPECT_EQ(px[100 * 512], 0x00FFFFFFu);
    EXPECT_EQ(px[320], 200u << 24 | 10u << 16 | 20u << 8 | 30u);
    const auto layout = tex->GetLayout();
    ASSERT_EQ(layout->patternRects.size(), 3u);
    const TPatternRect r1 = layout->patternRects[1];
    EXPECT_FLOAT_EQ(r1.left, 370.0f / 512);
    EXPECT_FLOAT_EQ(r1.right, 430.0f / 512);
    EXPECT_FLOAT_EQ(r1.bottom, 100.0f / 128);
    // Pattern index 3 leaves the output unchanged.
    TPatternRect out;
    out.left = 7.0f;
    tex->GetPatternRect(3, &out);
    EXPECT_FLOAT_EQ(out.left, 7.0f);
    tex->GetPatternRect(2, &out);
    EXPECT_FLOAT_EQ(out.left, 430.0f / 512);
    // Sizes asked: the cap image at 64, the first two patterns at the cap height, then 32.
    const std::vector<std::string> firstBuild = {"links_round_caps:64", "link_construction:100",
                                                 "bridge_construction:100", "pedestrian:32"};
    EXPECT_EQ(std::vector<std::string>(asked.begin(), asked.begin() + 4), firstBuild);
}

TEST_F(MapTextureTest, PatternsThatDoNotFitAreRefused)
{
    images["links_round_caps"] = {200, 60, 0xFF, 0, 0, 255}; // atlas 256 x 64
    images["link_construction"] = {50, 60, 1, 2, 3, 4};
    images["bridge_construction"] = {10, 100, 1, 2, 3, 4}; // too tall
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    const auto layout = tex->GetLayout();
    ASSERT_TRUE(layout);
    // link_construction (50 wide) fits at x 200; bridge is refused; pedestrian (32) does not
    // fit after 250 either.
    ASSERT_EQ(layout->patternRects.size(), 1u);
    EXPECT_FLOAT_EQ(layout->patternRects[0].right, 250.0f / 256);
}

TEST_F(MapTextureTest, RebuildsOnlyOnCapTypeChangeOrReset)
{
    const struct
    {
        int capType;
        bool reset;
        unsigned builds;
    } steps[] = {{0, false, 1}, {0, false, 1}, {1, false, 2}, {1, false, 2},
                 {1, true, 3},  {0, false, 4}, {7, false, 4}};
    for (const auto& s : steps) {
        if (s.reset)
            tex->ContextReset();
        tex->Bind(rnd, s.capType);
        EXPECT_EQ(tex->GetBuildCount(), s.builds) << s.capType;
    }
    // A cap type outside 0-2 builds nothing; the texture id of the last build is kept.
    EXPECT_EQ(rnd->registered, 1);
    // Bound on unit 1 with texturing and blending.
    tex->Bind(rnd, 0);
    EXPECT_TRUE(rnd->IsEnabled(renderer::EPF_Texture));
    EXPECT_TRUE(rnd->IsEnabled(renderer::EPF_Blend));
    EXPECT_EQ(rnd->GetActiveTexture(renderer::KTex2D), zp::uint32(tex->GetTextureId()));
}

TEST_F(MapTextureTest, NoImageNoTextureAndZeroCoords)
{
    images.erase("links_round_caps");
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    EXPECT_EQ(tex->GetTextureId(), -1);
    EXPECT_FALSE(tex->GetLayout());
    float c[4] = {1, 1, 1, 1};
    tex->GetCapCoords(10.0f, &c[0], &c[1], &c[2], &c[3], 0.5f);
    for (float v : c)
        EXPECT_EQ(v, 0.0f);
    // A failed texture creation binds nothing and the next Bind retries.
    images["links_round_caps"] = {320, 100, 0x80, 1, 2, 255};
    rnd->textureAnswers = {renderer::KNone};
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    EXPECT_EQ(tex->GetTextureId(), -1);
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    EXPECT_NE(tex->GetTextureId(), -1);
}

TEST_F(MapTextureTest, LayoutHeldByAJobSurvivesARebuild)
{
    tex->Bind(rnd, CMapTexture::KRoundCaps);
    const auto held = tex->GetLayout();
    tex->Bind(rnd, CMapTexture::KSquareCaps);
    const auto now = tex->GetLayout();
    ASSERT_TRUE(held && now);
    EXPECT_NE(held.get(), now.get());
    EXPECT_EQ(held->width, 512);
    EXPECT_EQ(now->width, 256);
}

} // namespace

namespace {

// The globe's per-renderer record makes the margin points creator and the map texture and hands
// them to its map operations.
TEST_F(MapTextureTest, RenderContainerHandsThemToMapOperations)
{
    zptest::ManualClock clock;
    zp::RenderContainer container(rnd, nullptr, &clock);
    ASSERT_TRUE(container.marginPoints);
    ASSERT_TRUE(container.mapTexture);
    ASSERT_TRUE(container.mapOperations);
    EXPECT_EQ(container.mapOperations->GetMarginPointsCreator(), container.marginPoints.get());
    EXPECT_EQ(container.mapOperations->GetMapTexture(), container.mapTexture.get());
    EXPECT_EQ(container.mapOperations->GetFBOPool(), container.pool.get());
    EXPECT_FALSE(container.marginPoints->HasScale());
}

} // namespace

namespace {

// The generated realistic map scheme lays its cap strips and patterns out for the map texture:
// 320 x 100 cap images (atlas 512 x 128), opaque band rows under every piece, the solid block,
// and all three patterns fitting beside the strip.
TEST_F(MapTextureTest, RealisticSchemeFillsTheAtlas)
{
    const std::string path = std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/MapScheme.proto";
    const std::u16string wide(path.begin(), path.end());
    auto scheme = mapcustomization::CMapSchemeResource::GetInstance(
        reinterpret_cast<const zp::wchar16*>(wide.c_str()));
    ASSERT_TRUE(scheme);
    tex->SetImageSource(CMapTexture::TImageSource());
    for (int capType : {CMapTexture::KRoundCaps, CMapTexture::KSquareCaps, CMapTexture::KNoCaps}) {
        tex->Bind(rnd, capType);
        const auto layout = tex->GetLayout();
        ASSERT_TRUE(layout) << capType;
        EXPECT_EQ(layout->width, 512);
        EXPECT_EQ(layout->height, 128);
        EXPECT_EQ(layout->patternRects.size(), 3u) << capType;
        const auto& px = rnd->lastPixels;
        // Band rows under pieces 0 and 10 and the solid block are opaque.
        EXPECT_EQ(px[25 * 512 + 236] >> 24, 255u);
        EXPECT_EQ(px[26 * 512 + 24] >> 24, 255u);
        EXPECT_EQ(px[10 * 512 + 10] >> 24, 255u);
        // Above the widest piece's centre: a cap only with round or square caps.
        EXPECT_EQ(px[10 * 512 + 30] >> 24, capType == CMapTexture::KNoCaps ? 0u : 255u) << capType;
        // Between the strip and the arrow region: clear.
        EXPECT_EQ(px[50 * 512 + 100] >> 24, 0u);
    }
}

} // namespace
