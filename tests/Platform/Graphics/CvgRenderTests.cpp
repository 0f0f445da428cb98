// The cairo drawing manager and the vector image renderer: colours, transformations, surface
// set-up, the operation loop's messages, target preparation and post-processing.

#include "CvgTestSupport.h"
#include "PlatformFixture.h"

#include "Graphics/CVG/CVGMgr.h"
#include "Graphics/CVG/CVGRenderer.h"
#include "Graphics/CVG/CairoMgr.h"
#include "Platform/Graphics/Offscreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace zp;
using zptest::Bytes;

namespace {

class CairoMgrTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(m_target.AllocImage(20, 20, clrDepthRGBA, clrTypeBGR, 4));
    }
    bool InitOver(CCairoMgr& mgr, int32 order)
    {
        return mgr.Init(m_target.GetImage(), 0, order, 20, 20,
                        static_cast<int32>(m_target.GetRowBytes()));
    }
    Offscreen m_target;
};

struct Rgba
{
    double r, g, b, a;
};

Rgba SourceOf(const CCairoMgr& mgr)
{
    Rgba c{-1, -1, -1, -1};
    cairo_pattern_get_rgba(cairo_get_source(mgr.GetContext()), &c.r, &c.g, &c.b, &c.a);
    return c;
}

TEST_F(CairoMgrTest, SetColorSplitsTheChannelsByColourOrder)
{
    const struct
    {
        int32 order;
        Rgba expected;
    } cases[] = {{0, {1.0, 128 / 255.0, 0.0, 0.5}},
                 {1, {0.0, 128 / 255.0, 1.0, 0.5}},
                 {2, {0.0, 0.0, 0.0, 1.0}}}; // order 2: cairo's initial black stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        CCairoMgr mgr;
        ASSERT_TRUE(InitOver(mgr, c.order));
        mgr.SetColor(0xFF8000, 0.5f);
        const Rgba got = SourceOf(mgr);
        EXPECT_DOUBLE_EQ(got.r, c.expected.r);
        EXPECT_DOUBLE_EQ(got.g, c.expected.g);
        EXPECT_DOUBLE_EQ(got.b, c.expected.b);
        EXPECT_DOUBLE_EQ(got.a, c.expected.a);
    }
}

TEST_F(CairoMgrTest, RecolouringReplacesOnlyTheFromColourAndNotGradientStops)
{
    CCairoMgrEx mgr;
    mgr.SetColors(0x000000, 0xFF0000);
    ASSERT_TRUE(InitOver(mgr, 0));
    mgr.SetColor(0x000000, 1.0f);
    EXPECT_DOUBLE_EQ(SourceOf(mgr).r, 1.0);
    mgr.SetColor(0x00FF00, 1.0f);
    EXPECT_DOUBLE_EQ(SourceOf(mgr).g, 1.0);
    EXPECT_DOUBLE_EQ(SourceOf(mgr).r, 0.0);
    const TCairoColorStop stop{0.0f, 0x000000, 1.0f};
    cairo_pattern_t* gradient = mgr.CreateLinearGradient(0, 0, 10, 0, &stop, 1);
    ASSERT_NE(gradient, nullptr);
    double offset, r, g, b, a;
    ASSERT_EQ(cairo_pattern_get_color_stop_rgba(gradient, 0, &offset, &r, &g, &b, &a),
              CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(r + g + b, 0.0);
    cairo_pattern_destroy(gradient);
}

TEST_F(CairoMgrTest, CapsAndJoinsOutsideTheirRangesChangeNothing)
{
    CCairoMgr mgr;
    ASSERT_TRUE(InitOver(mgr, 0));
    mgr.SetLineCap(1);
    mgr.SetLineJoin(2);
    mgr.SetLineCap(3);
    mgr.SetLineJoin(7);
    mgr.SetLineCap(-1);
    EXPECT_EQ(cairo_get_line_cap(mgr.GetContext()), CAIRO_LINE_CAP_ROUND);
    EXPECT_EQ(cairo_get_line_join(mgr.GetContext()), CAIRO_LINE_JOIN_BEVEL);
}

TEST_F(CairoMgrTest, RotateAboutAPointKeepsItFixed)
{
    CCairoMgr mgr;
    ASSERT_TRUE(InitOver(mgr, 0));
    mgr.Rotate(0.7f, 5.0f, 5.0f);
    double x = 5, y = 5;
    cairo_user_to_device(mgr.GetContext(), &x, &y);
    EXPECT_NEAR(x, 5.0, 1e-9);
    EXPECT_NEAR(y, 5.0, 1e-9);
    CCairoMgr plain;
    ASSERT_TRUE(InitOver(plain, 0));
    plain.Rotate(static_cast<float>(M_PI / 2), 0.0f, 0.0f); // about the origin
    x = 1, y = 0;
    cairo_user_to_device(plain.GetContext(), &x, &y);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 1.0, 1e-6);
}

TEST_F(CairoMgrTest, EllipseStrokeHasAnEvenWidth)
{
    CCairoMgr mgr;
    ASSERT_TRUE(InitOver(mgr, 0));
    cairo_set_line_width(mgr.GetContext(), 1.0);
    mgr.Ellipse(10, 10, 5, 2);
    double x0, y0, x1, y1;
    cairo_stroke_extents(mgr.GetContext(), &x0, &y0, &x1, &y1);
    EXPECT_NEAR(x0, 4.5, 0.01);
    EXPECT_NEAR(x1, 15.5, 0.01);
    EXPECT_NEAR(y0, 7.5, 0.01);
    EXPECT_NEAR(y1, 12.5, 0.01);
}

TEST_F(CairoMgrTest, EmptyPolygonClosesOnlyAndEmptyPolylineAddsNothing)
{
    CCairoMgr mgr;
    ASSERT_TRUE(InitOver(mgr, 0));
    mgr.PolyLine(nullptr, 0);
    cairo_path_t* path = cairo_copy_path(mgr.GetContext());
    EXPECT_EQ(path->num_data, 0);
    cairo_path_destroy(path);
    // After a point, the empty polygon's close is the only thing added.
    mgr.MoveTo(1, 1);
    mgr.Polygon(nullptr, 0);
    path = cairo_copy_path(mgr.GetContext());
    const int32 n = path->num_data;
    const cairo_path_data_type_t first = n > 0 ? path->data[0].header.type : CAIRO_PATH_LINE_TO;
    const cairo_path_data_type_t second = n > 2 ? path->data[2].header.type : CAIRO_PATH_LINE_TO;
    cairo_path_destroy(path);
    EXPECT_EQ(first, CAIRO_PATH_MOVE_TO);
    EXPECT_EQ(second, CAIRO_PATH_CLOSE_PATH);
}

TEST_F(CairoMgrTest, InitRefusesWhatCairoCannotDrawAndLeavesNothing)
{
    Offscreen rgb;
    ASSERT_TRUE(rgb.AllocImage(10, 10, clrDepthRGB, clrTypeBGR, 4));
    Offscreen wide;
    ASSERT_TRUE(wide.AllocImage(40000, 1, clrDepthRGBA, clrTypeBGR, 4));
    const struct
    {
        const char* name;
        const Offscreen* image;
        int32 format;
    } cases[] = {{"24 bits", &rgb, -1}, {"24 bits as ARGB", &rgb, 0}, {"40000 wide", &wide, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCairoMgr mgr;
        ASSERT_TRUE(InitOver(mgr, 0));
        EXPECT_FALSE(mgr.Init(c.image->GetImage(), c.format, 0, c.image->GetWidth(),
                              c.image->GetHeight(), static_cast<int32>(c.image->GetRowBytes())));
        EXPECT_EQ(mgr.GetContext(), nullptr);
        EXPECT_EQ(mgr.GetSurface(), nullptr);
    }
}

class CvgRenderTest : public zptest::PlatformTest
{
protected:
    CCVGRenderer& Renderer() { return *CCVGRenderer::GetProcessInstance(); }
    bool Load(const Bytes& image)
    {
        BinMem s(image.data(), image.size(), false);
        return CCVGMgr::LoadCVGStream(Renderer(), s);
    }
};

TEST_F(CvgRenderTest, TheOperationLoopReportsEachKindOfBrokenStream)
{
    const struct
    {
        const char* name;
        Bytes ops;
        bool ok;
        const char* message;
    } cases[] = {
        {"ends with 31", {0, 0, 31}, true, nullptr},
        {"ends after operation 0", {0, 0}, false, "Error parsing operation type: 0"},
        {"operation 9", {0, 9, 31}, false, "Error handling operation type 9"},
        {"operation 24 cut short", {24, 31}, false, "Error parsing operation type: 24"},
        {"operation 40", {40, 31}, false, "Error reading (handeling )operation type 40"},
        {"no operation", {}, false, "Error reading (handeling )operation type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(1, 1, clrDepthRGBA, clrTypeBGR, 4));
        ScopedLock lock(Renderer().GetLock());
        ASSERT_TRUE(Load(zptest::Image(1, 400, 300, c.ops)));
        const float scale[2] = {1.0f, 1.0f};
        EXPECT_EQ(Renderer().RenderRotated(target, scale, nullptr), c.ok);
        EXPECT_EQ(target.GetWidth(), 4);
        EXPECT_EQ(target.GetHeight(), 3);
        if (c.message) {
            const auto lines = zptest::LinesWith(c.message);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("<Platform><zp::CCVGRenderer::Render>"), std::string::npos);
        }
    }
}

TEST_F(CvgRenderTest, RotatedTargetsTakeTheTurnedBoundingBox)
{
    const struct
    {
        double angle;
        int32 w, h;
    } cases[] = {{0.0, 10, 20}, {M_PI / 2, 20, 10}, {M_PI, 10, 20}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(1, 1, clrDepthRGBA, clrTypeBGR, 4));
        ScopedLock lock(Renderer().GetLock());
        ASSERT_TRUE(Load(zptest::Image(0, 1000, 2000, {31})));
        const float scale[2] = {1.0f, 1.0f};
        ASSERT_TRUE(Renderer().RenderRotated(target, scale, &c.angle));
        EXPECT_EQ(target.GetWidth(), c.w);
        EXPECT_EQ(target.GetHeight(), c.h);
    }
}

TEST_F(CvgRenderTest, TargetsMustBe32BitsUnlessTheSystemFlagMakesThem)
{
    const Bytes image = zptest::Image(1, 800, 600, {31});
    const struct
    {
        bool system;
        bool ok;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(2, 2, clrDepthRGB, clrTypeBGR, 4));
        BinMem s(image.data(), image.size(), false);
        const float scale[2] = {1.0f, 1.0f};
        EXPECT_EQ(CCVGMgr::RenderCVGStream(nullptr, target, s, scale, nullptr, c.system), c.ok);
        EXPECT_EQ(target.GetColorDepth(), c.system ? clrDepthRGBA : clrDepthRGB);
        if (c.ok) {
            target.Lock();
            EXPECT_EQ(*reinterpret_cast<const uint32*>(target.GetImage()), 0x00FFFFFFu);
            target.Unlock();
        }
    }
}

TEST_F(CvgRenderTest, ColoursLandInTheTargetsOwnChannelOrder)
{
    const struct
    {
        uint16 type;
        int32 redByte, blueByte;
    } cases[] = {{clrTypeBGR, 2, 0}, {clrTypeRGB, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(2, 2, clrDepthRGBA, c.type, 4));
        ScopedLock lock(Renderer().GetLock());
        Renderer().SetColorMode(0, 0, 0);
        Renderer().SetSystemTarget(false);
        ASSERT_TRUE(Renderer().PrepareTarget(target, 2, 2));
        Renderer().GetCurrentMgr()->SetColor(0xFF0010, 1.0f);
        cairo_paint(Renderer().GetCurrentMgr()->GetContext());
        cairo_surface_flush(Renderer().GetCurrentMgr()->GetSurface());
        const uint8* px = target.GetImage();
        EXPECT_EQ(px[c.redByte], 0xFF);
        EXPECT_EQ(px[1], 0x00);
        EXPECT_EQ(px[c.blueByte], 0x10);
        EXPECT_EQ(px[3], 0xFF);
    }
}

TEST_F(CvgRenderTest, TargetsOfNoSizeOrBeyondCairosSidesAreNotAllocated)
{
    const struct
    {
        int32 w, h;
    } cases[] = {{0, 5}, {5, 0}, {-3, 5}, {40000, 1}, {1, 32768}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        Offscreen target;
        ASSERT_TRUE(target.AllocImage(2, 2, clrDepthRGBA, clrTypeBGR, 4));
        ScopedLock lock(Renderer().GetLock());
        Renderer().SetSystemTarget(false);
        EXPECT_FALSE(Renderer().PrepareTarget(target, c.w, c.h));
        EXPECT_EQ(target.GetWidth(), 2);
    }
}

TEST_F(CvgRenderTest, PostProcessStraightensAlphaAndBleedsIntoTransparentNeighbours)
{
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(3, 3, clrDepthRGBA, clrTypeBGR, 4));
    target.Lock();
    uint32* p = reinterpret_cast<uint32*>(target.GetImage());
    for (int i = 0; i < 9; ++i)
        p[i] = 0x00FFFFFF;
    p[4] = 0x80BFBFBF; // centre: alpha 128, premultiplied grey 191
    p[8] = 0xFF102030; // opaque: untouched
    target.Unlock();
    const float size[2] = {3.0f, 3.0f};
    ScopedLock lock(Renderer().GetLock());
    Renderer().SetColorMode(0, 0, 0);
    ASSERT_TRUE(Renderer().PostProcess(target, size));
    target.Lock();
    EXPECT_EQ(p[4], 0x80808080u);
    for (int i : {1, 3, 5, 7})
        EXPECT_EQ(p[i], 0x00808080u) << i;
    for (int i : {0, 2, 6})
        EXPECT_EQ(p[i], 0x00FFFFFFu) << i;
    EXPECT_EQ(p[8], 0xFF102030u);
    target.Unlock();
    // A size that does not match the target is reported, and the walk stays inside it.
    const float larger[2] = {30.0f, 30.0f};
    EXPECT_TRUE(Renderer().PostProcess(target, larger));
    EXPECT_EQ(zptest::LinesWith("zp::CCVGRenderer::PostProcess").size(), 1u);
}

TEST_F(CvgRenderTest, PostProcessMatchesThePerPixelRuleOnMixedRows)
{
    // Mostly settled pixels (alpha 0 or 255) with translucent ones at every column position, so
    // that runs of settled pixels of every length are skipped.
    const int32 w = 37, h = 5;
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(w, h, clrDepthRGBA, clrTypeRGB, 4));
    target.Lock();
    uint8* px = target.GetImage();
    uint32 seed = 12345;
    auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int32 i = 0; i < w * h; ++i) {
        // Even rows: one translucent pixel in 32 (long settled runs); odd rows: one in 4.
        const uint32 range = (i / w) % 2 == 0 ? 32 : 4;
        const uint32 pick = next() % range;
        const uint8 a = pick == range - 1 ? uint8(1 + next() % 254) : pick % 2 ? 255 : 0;
        for (int32 k = 0; k < 3; ++k)
            px[i * 4 + k] = uint8(std::min<uint32>(a, next() % 256)); // premultiplied
        px[i * 4 + 3] = a;
    }
    // The rule, pixel by pixel in row order, over a copy.
    std::vector<uint8> expected(px, px + w * h * 4);
    for (int32 y = 0; y < h; ++y) {
        for (int32 x = 0; x < w; ++x) {
            uint8* p = &expected[(y * w + x) * 4];
            const int32 f = p[3];
            if (f == 0 || f == 255)
                continue;
            for (int32 k = 0; k < 3; ++k)
                p[k] = uint8((255 * p[k] + f / 2 + (f - 255) * 255) / f);
            const int32 nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
            for (int32 n = 0; n < 4; ++n) {
                if (nx[n] < 0 || nx[n] >= w || ny[n] < 0 || ny[n] >= h)
                    continue;
                uint8* q = &expected[(ny[n] * w + nx[n]) * 4];
                if (q[3] == 0)
                    std::copy(p, p + 3, q);
            }
        }
    }
    target.Unlock();
    const float size[2] = {float(w), float(h)};
    ScopedLock lock(Renderer().GetLock());
    Renderer().SetColorMode(0, 0, 0);
    ASSERT_TRUE(Renderer().PostProcess(target, size));
    target.Lock();
    EXPECT_EQ(std::vector<uint8>(px, px + w * h * 4), expected);
    target.Unlock();
}

TEST_F(CvgRenderTest, VectorImageRendererEntriesDrawThroughTheInstalledRenderer)
{
    ASSERT_EQ(VectorImageRenderer::GetCurrent(), CCVGRenderer::GetProcessInstance());
    const Bytes image = zptest::Image(2, 1600, 800, {0, 31});
    BinMem s(image.data(), image.size(), false);
    float w = 0, h = 0;
    ASSERT_TRUE(VectorImageRenderer::GetCurrent()->GetNaturalSize(s, w, h));
    EXPECT_EQ(w, 16.0f);
    EXPECT_EQ(h, 8.0f);
    Offscreen target;
    ASSERT_TRUE(target.AllocImage(1, 1, clrDepthRGBA, clrTypeRGB, 4));
    s.SeekStart();
    ASSERT_TRUE(VectorImageRenderer::GetCurrent()->DrawFitted(s, target, 32, 24, false));
    EXPECT_EQ(target.GetWidth(), 32);
    EXPECT_EQ(target.GetHeight(), 24);
    s.SeekStart();
    ASSERT_TRUE(VectorImageRenderer::GetCurrent()->Draw(s, target, 2.0f, 0.5f, 0, 0, false));
    EXPECT_EQ(target.GetWidth(), 32);
    EXPECT_EQ(target.GetHeight(), 4);
}

TEST_F(CvgRenderTest, ColourModeOneSelectsTheRecolouringManager)
{
    ScopedLock lock(Renderer().GetLock());
    CCairoMgr* plain = Renderer().GetCurrentMgr();
    Renderer().SetColorMode(1, 0xAB123456, 0xCD654321);
    CCairoMgrEx* recolor = dynamic_cast<CCairoMgrEx*>(Renderer().GetCurrentMgr());
    ASSERT_NE(recolor, nullptr);
    EXPECT_EQ(recolor->GetFrom(), 0x123456u);
    EXPECT_EQ(recolor->GetTo(), 0x654321u);
    Renderer().SetColorMode(5, 0, 0);
    EXPECT_EQ(Renderer().GetCurrentMgr(), recolor);
    Renderer().SetColorMode(0, 0, 0);
    EXPECT_EQ(Renderer().GetCurrentMgr(), plain);
}

} // namespace
