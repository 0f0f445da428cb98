// Under Xvfb with Mesa's llvmpipe: the primitive renderers' five programs compile and draw
// bands and polygons into a target; empty sets draw nothing and leave state alone; a context
// reset re-creates the programs; pattern draws give the unit-1 texture back; a zero draw shift
// leaves matrix 2 alone.

#include "../Renderer/GlTargetTest.h"

#include "Ambrel/MapTexture.h"
#include "Ambrel/PrimitivesRenderer.h"

#include "Platform/Graphics/Offscreen.h"

#include <cstring>

namespace {

using zp::CMapTexture;
using zp::PrimitiveBufferPolygon;
using zp::PrimitiveBufferPolyLine;
using zp::PrimitivesRenderer;
using zp::TPrimitiveDesc;
using P = zp::CMarginPointsCreator::TPoint;

constexpr int KSize = 64;

class PrimitivesRendererGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        MakeTarget(KSize, KSize);
        // Pixels as coordinate units, y up, no factor: what a tile pass sets for lines.
        const float s = 2.0f / KSize;
        const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
        rnd->LoadMatrix(0, m);
        // Straight alpha over the target, coverage accumulated in its alpha.
        rnd->SetBlendFunc(6, 7, 1, 7);
        mpc.SetHorizontalScale(1.0f);
        tex.reset(new CMapTexture);
        // An opaque white cap image: bands draw solid.
        tex->SetImageSource(
            CMapTexture::TImageSource([](const char*, zp::uint32, zp::Offscreen& target) {
                if (!target.AllocImage(256, 128, 32, zp::clrTypeBGR, 4))
                    return false;
                std::memset(target.GetImage(), 0xFF, target.GetImageSize());
                return true;
            }));
        primitives.reset(new PrimitivesRenderer);
        primitives->InitShaders(rnd.get());
    }
    void Release() override
    {
        line.ReleaseBuffers(rnd.get(), true);
        polygon.ReleaseBuffers(rnd.get(), true);
        primitives.reset();
        tex.reset();
    }
    // A horizontal band 8 px wide at row 32 from x 8 to 56 in red (set 0) and, with an inner
    // width, 4 px of green in set 1.
    void BuildLine(float inner)
    {
        line.SetMarginPointsCreator(&mpc);
        line.Init(-1, -1, nullptr);
        TPrimitiveDesc d;
        d.points.push_back({8, 32});
        d.points.push_back({56, 32});
        d.width1 = 0.125f;
        d.width2 = inner;
        d.color2 = 0xFF0000FFu;
        d.color1 = 0xFF00FF00u;
        tex->Bind(rnd.get(), CMapTexture::KRoundCaps);
        d.SetTextureCoords(tex.get());
        line.AddPolyLineToBuffer(d, true, nullptr, PrimitiveBufferPolyLine::KBand, tex.get());
        ASSERT_TRUE(line.UploadBuffers(rnd.get()));
    }
    const unsigned char* Px(const std::vector<unsigned char>& img, int x, int yUp)
    {
        return &img[(size_t(KSize - 1 - yUp) * KSize + size_t(x)) * 4];
    }

    zp::CMarginPointsCreator mpc;
    std::unique_ptr<CMapTexture> tex;
    std::unique_ptr<PrimitivesRenderer> primitives;
    PrimitiveBufferPolyLine line;
    PrimitiveBufferPolygon polygon;
};

TEST_F(PrimitivesRendererGlTest, ProgramsCompileAndBandsDraw)
{
    for (int key : {0, 1, 2})
        EXPECT_NE(primitives->GetPolyLineRenderer().GetShader(key)->GetProgramId(), -1) << key;
    for (int key : {0, 2})
        EXPECT_NE(primitives->GetPolygonRenderer().GetShader(key)->GetProgramId(), -1) << key;
    BuildLine(0.0625f);
    tex->Bind(rnd.get(), CMapTexture::KRoundCaps);
    primitives->RenderPrimitiveBuffer(line);
    primitives->GetPolyLineRenderer().SelectSet(1);
    tex->Bind(rnd.get(), CMapTexture::KRoundCaps);
    primitives->RenderPrimitiveBuffer(line);
    primitives->GetPolyLineRenderer().SelectSet(0);
    const auto img = Read();
    const struct
    {
        int x, y;
        unsigned char r, g, a;
    } cases[] = {{32, 32, 0, 255, 255},
                 {32, 35, 255, 0, 255},
                 {32, 28, 255, 0, 255},
                 {32, 44, 0, 0, 0},
                 {4, 32, 0, 0, 0}};
    for (const auto& c : cases) {
        const unsigned char* p = Px(img, c.x, c.y);
        EXPECT_EQ(p[0], c.r) << c.x << "," << c.y;
        EXPECT_EQ(p[1], c.g) << c.x << "," << c.y;
        EXPECT_EQ(p[3], c.a) << c.x << "," << c.y;
    }
    EXPECT_TRUE(rnd->AreDefaultShadersEnabled());
}

TEST_F(PrimitivesRendererGlTest, EmptySetDrawsNothingAndChangesNoState)
{
    BuildLine(0.0f);
    auto* manager = rnd->GetShaderManager();
    const int before = manager->GetCurrentProgramHandle();
    const zp::uint32 texture = rnd->GetActiveTexture(renderer::KTex2D);
    auto& lines = primitives->GetPolyLineRenderer();
    lines.SelectSet(1);
    lines.SetShaderKey(2);
    primitives->RenderPrimitiveBuffer(line);
    EXPECT_EQ(manager->GetCurrentProgramHandle(), before);
    EXPECT_EQ(rnd->GetActiveTexture(renderer::KTex2D), texture);
    EXPECT_EQ(lines.GetShaderKey(), 0);
    const auto img = Read();
    for (size_t i = 3; i < img.size(); i += 4)
        ASSERT_EQ(img[i], 0u) << i;
}

TEST_F(PrimitivesRendererGlTest, ContextResetRecreatesProgramsBeforeTheNextDraw)
{
    BuildLine(0.0f);
    EXPECT_EQ(primitives->GetInitCount(), 1u);
    rnd->ReleaseResources(true);
    EXPECT_TRUE(primitives->NeedsInit());
    line.ReleaseBuffers(rnd.get(), false);
    MakeTarget(KSize, KSize);
    const float s = 2.0f / KSize;
    const float m[16] = {s, 0, 0, 0, 0, s, 0, 0, 0, 0, 1, 0, -1, -1, 0, 1};
    rnd->LoadMatrix(0, m);
    rnd->SetBlendFunc(6, 7, 1, 7);
    tex->ContextReset();
    BuildLine(0.0f);
    tex->Bind(rnd.get(), CMapTexture::KRoundCaps);
    primitives->RenderPrimitiveBuffer(line);
    EXPECT_EQ(primitives->GetInitCount(), 2u);
    EXPECT_FALSE(primitives->NeedsInit());
    for (int key : {0, 1, 2})
        EXPECT_NE(primitives->GetPolyLineRenderer().GetShader(key)->GetProgramId(), -1) << key;
    EXPECT_EQ(Px(Read(), 32, 32)[0], 255u);
}

TEST_F(PrimitivesRendererGlTest, PatternDrawGivesTheUnitOneTextureBack)
{
    BuildLine(0.0f);
    std::vector<unsigned char> white(16 * 16 * 4, 255);
    renderer::TTextureParams tp;
    tp.width = tp.height = 16;
    const void* faces[1] = {white.data()};
    const zp::uint32 pattern = rnd->CreateTextureFromPixels(tp, faces);
    const zp::uint32 other = rnd->CreateTextureFromPixels(tp, faces);
    rnd->SetActiveTextureUnit(1);
    rnd->SetActiveTexture(other);
    auto& lines = primitives->GetPolyLineRenderer();
    lines.SetShaderKey(2);
    lines.SetPatternTexture(int(pattern));
    primitives->RenderPrimitiveBuffer(line);
    rnd->SetActiveTextureUnit(1);
    EXPECT_EQ(rnd->GetActiveTexture(renderer::KTex2D), other);
    EXPECT_EQ(lines.GetPatternTexture(), -1);
    EXPECT_EQ(lines.GetShaderKey(), 0);
    EXPECT_EQ(Px(Read(), 32, 32)[0], 255u);
    rnd->ClearActiveTexture(renderer::KTex2D);
    rnd->SetActiveTextureUnit(0);
    rnd->DeleteTexture(pattern);
    rnd->DeleteTexture(other);
}

// Matrix 2 applies to the vertices first here (the target's pixel mapping is matrix 0), so the
// shift is in vertex units.
TEST_F(PrimitivesRendererGlTest, DrawShiftReplacesMatrixTwoTranslationOnlyWhileDrawing)
{
    BuildLine(0.0f);
    const struct
    {
        float x, y;
        int drawnAt; // row of the band's centre
    } cases[] = {{0.0f, 16.0f, 48}, {0.0f, 0.0f, 32}};
    for (const auto& c : cases) {
        Clear();
        const float m2[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        rnd->LoadMatrix(2, m2);
        auto& lines = primitives->GetPolyLineRenderer();
        lines.SetDrawShift(c.x, c.y);
        tex->Bind(rnd.get(), CMapTexture::KRoundCaps);
        primitives->RenderPrimitiveBuffer(line);
        EXPECT_EQ(std::memcmp(rnd->GetMatrix(2), m2, sizeof m2), 0) << c.y;
        EXPECT_EQ(Px(Read(), 32, c.drawnAt)[3], 255u) << c.y;
        lines.SetDrawShift(0.0f, 0.0f);
    }
}

TEST_F(PrimitivesRendererGlTest, PolygonFillsItsPartOfTheTile)
{
    polygon.SetMarginPointsCreator(&mpc);
    polygon.Init(-1, -1, nullptr);
    const int rect[4] = {1000, 1000, 2000, 2000};
    polygon.SetOrigin(rect);
    TPrimitiveDesc d(2);
    for (const P& p : {P{1000, 1000}, P{1500, 1000}, P{1500, 1500}, P{1000, 1500}})
        d.points.push_back(p);
    d.polygonColor = 0xFFFF0000u; // blue
    polygon.AddPolygon(d, tex.get(), rect, {0, 0}, false);
    // Offset 0: the last point counts as the ring's repetition, leaving a triangle.
    ASSERT_TRUE(polygon.UploadBuffers(rnd.get()));
    primitives->RenderPrimitiveBuffer(polygon);
    const auto img = Read();
    EXPECT_EQ(Px(img, 20, 4)[2], 255u); // inside the triangle below the diagonal
    EXPECT_EQ(Px(img, 40, 40)[3], 0u);  // outside the polygon
    EXPECT_EQ(Px(img, 28, 4)[2], 255u);
}

} // namespace
