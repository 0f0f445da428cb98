// The 24- and 32-bit software contexts: byte order, opacity, spans, rectangles, the texture
// brush, the plain and antialiased lines and scanlines. Every case runs on a guarded canvas.

#include "SoftDraw24TestSupport.h"

#include <algorithm>
#include <cstring>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using zp::uint8;
using Point = zp::DrawContext::Point;
using Rect = zp::DrawContext::Rect;

constexpr uint32 KBlack = 0xFF000000;
constexpr uint32 KWhite = 0xFFFFFFFF;

class Draw24Test : public DrawTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_canvas.reset(new Canvas24(GetParam()));
        ASSERT_TRUE(m_canvas->Create(32, 32, KBlack));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, m_canvas->GuardDamage());
        m_canvas.reset();
        DrawTest::TearDown();
    }
    zp::SoftDrawContext24& Dc() { return m_canvas->Dc(); }
    uint32 At(int32 x, int32 y) { return m_canvas->At(x, y); }
    // Inner pixels that are not the background.
    std::vector<Point> Painted()
    {
        std::vector<Point> out;
        for (int32 y = 0; y < 32; ++y)
            for (int32 x = 0; x < 32; ++x)
                if (At(x, y) != KBlack)
                    out.push_back(Point(x, y));
        return out;
    }
    // Red byte of the pixel: the weight of a white colour over black, 0 to 255.
    int32 Red(int32 x, int32 y) { return static_cast<int32>(At(x, y) & 0xFF); }
    std::unique_ptr<Canvas24> m_canvas;
};

TEST_P(Draw24Test, SetPixelStoresBlueGreenRedOnBgr)
{
    Dc().SetPixel(G(1, 1), 0x000000FF);
    Dc().Lock();
    const uint8* p =
        Dc().GetImage() + (1 + KGuard) * Dc().GetRowBytes() + (1 + KGuard) * (GetParam() / 8);
    EXPECT_EQ(0x00, p[0]);
    EXPECT_EQ(0x00, p[1]);
    EXPECT_EQ(0xFF, p[2]);
    Dc().Unlock();
    EXPECT_EQ(0xFF0000FFu, Dc().GetPixel(G(1, 1)));
}

TEST_P(Draw24Test, SpanAtHalfOpacityBlendsWithTruncation)
{
    Dc().FillHSpan(KGuard, KGuard + 2, 5, 0x80FFFFFF);
    EXPECT_EQ(0xFF7F7F7Fu, At(0, 2));
    EXPECT_EQ(0xFF7F7F7Fu, At(4, 2));
    EXPECT_EQ(KBlack, At(5, 2));
}

TEST_P(Draw24Test, ThinLineFastWritesTheBresenhamPixels)
{
    Dc().ThinLineFast(G(0, 0), G(4, 2), KWhite);
    const std::vector<Point> expected{Point(0, 0), Point(1, 1), Point(2, 1), Point(3, 2),
                                      Point(4, 2)};
    std::vector<Point> painted = Painted();
    std::sort(painted.begin(), painted.end(),
              [](const Point& a, const Point& b) { return a.x < b.x; });
    EXPECT_EQ(expected, painted);
}

TEST_P(Draw24Test, EqualEndsDrawNothing)
{
    Dc().ThinLineFast(G(3, 3), G(3, 3), KWhite);
    Dc().ThinLineEx(G(3, 3), G(3, 3), KWhite);
    int32 marker = -1;
    Rect bounds;
    Dc().GetClipRect(bounds);
    Dc().ThickLine(G(3, 3), G(3, 3), 2, KWhite, bounds, marker);
    EXPECT_TRUE(Painted().empty());
    EXPECT_EQ(-1, marker);
}

TEST_P(Draw24Test, ThinLineExSplitsEachStepBetweenTwoPixels)
{
    Dc().ThinLineEx(G(0, 0), G(4, 1), KWhite);
    EXPECT_EQ(127, Red(2, 0)); // m = 512 at x = 2: weight 512 each
    EXPECT_EQ(127, Red(2, 1));
    EXPECT_EQ(255, Red(0, 0));
    EXPECT_EQ(0, Red(0, 1));
    Dc().ThinLineEx(G(0, 10), G(20, 10), KWhite);
    for (int32 x = 0; x <= 20; ++x) {
        EXPECT_EQ(255, Red(x, 10)) << x;
        EXPECT_EQ(0, Red(x, 11)) << x;
    }
}

TEST_P(Draw24Test, ThinLineExStaysInsideTheClipColumns)
{
    // A steep line along the right clip column: its second pixel would be past the clip.
    Dc().ThinLineEx(G(31, 0), G(30, 31), KWhite);
    Dc().ThinLineEx(G(31, 0), G(31, 31), KWhite);
}

TEST_P(Draw24Test, ThickLineDrawsColumnSpansWithoutDiamondBelowThree)
{
    Rect bounds;
    Dc().GetClipRect(bounds);
    int32 marker = -1;
    Dc().ThickLine(G(5, 5), G(15, 5), 1, KWhite, bounds, marker);
    EXPECT_EQ(1, marker);
    const std::vector<Point> painted = Painted();
    EXPECT_EQ(33u, painted.size());
    for (const Point& p : painted) {
        EXPECT_TRUE(p.x >= 5 && p.x <= 15 && p.y >= 4 && p.y <= 6) << p.x << "," << p.y;
    }
}

TEST_P(Draw24Test, ThickLineExVerticalFillsTheRectangleLeftOfTheSpan)
{
    Rect bounds;
    Dc().GetClipRect(bounds);
    int32 marker = -1;
    Dc().ThickLineEx(G(5, 0), G(5, 10), 1, KWhite, bounds, marker);
    EXPECT_EQ(0, marker);
    const std::vector<Point> painted = Painted();
    EXPECT_EQ(30u, painted.size());
    for (const Point& p : painted) {
        EXPECT_TRUE(p.x >= 3 && p.x <= 5 && p.y >= 0 && p.y <= 9) << p.x << "," << p.y;
    }
}

TEST_P(Draw24Test, WideLinesNearTheClipStayInside)
{
    Rect clip;
    Dc().GetClipRect(clip);
    const Rect bounds(clip.minX - 8, clip.minY - 8, clip.maxX + 8, clip.maxY + 8, false);
    for (int32 quality = 0; quality < 2; ++quality) {
        int32 marker = -1;
        const Point a(clip.minX - 6, clip.minY - 3), b(clip.maxX + 7, clip.minY + 2);
        const Point c(clip.minX - 3, clip.maxY + 6);
        if (quality == 0) {
            Dc().ThickLine(a, b, 4, KWhite, bounds, marker);
            Dc().ThickLine(a, c, 4, KWhite, bounds, marker);
        } else {
            Dc().ThickLineEx(a, b, 4, KWhite, bounds, marker);
            Dc().ThickLineEx(a, c, 4, KWhite, bounds, marker);
        }
    }
}

TEST_P(Draw24Test, ScanlineBetweenVerticalEdgesCoversHalfPixels)
{
    zp::SoftDrawContext::ActiveEdge left, right;
    left.x = 2 + KGuard;
    left.xFixed = (2 + KGuard) * 1024 + 512;
    right.x = 6 + KGuard;
    right.xFixed = (6 + KGuard) * 1024 + 512;
    zp::SoftDrawContext::FillBrush brush;
    brush.colour = KWhite;
    const Rect bounds(KGuard, KGuard, KGuard + 20, KGuard + 20, false);
    Dc().DrawScanlineEx(left, right, KGuard + 3, bounds, brush);
    EXPECT_EQ(127, Red(2, 3));
    EXPECT_EQ(255, Red(3, 3));
    EXPECT_EQ(255, Red(5, 3));
    EXPECT_EQ(127, Red(6, 3));
    EXPECT_EQ(0, Red(1, 3));
    EXPECT_EQ(0, Red(7, 3));
    // At opacity 128 full coverage is weight 512.
    brush.colour = 0x80FFFFFF;
    Dc().DrawScanlineEx(left, right, KGuard + 5, bounds, brush);
    EXPECT_EQ(63, Red(2, 5));
    EXPECT_EQ(127, Red(4, 5));
}

TEST_P(Draw24Test, DraftPrimitivesReportAndDrawNothing)
{
    const char* fn = "zp::SoftDrawContext24::Draft_DrawScanlineEx";
    const size_t before = Asserts(fn);
    Dc().SetDrawQuality(zp::dqDraft);
    Dc().SetPen(zp::psNull, 0, 0);
    Dc().SetBrush(zp::bsSolid, KWhite);
    const Point square[5] = {G(2, 2), G(12, 2), G(12, 12), G(2, 12), G(2, 2)};
    EXPECT_TRUE(Dc().Polygon(square, 5));
    EXPECT_EQ(before + 10, Asserts(fn)); // one report per scanline, rows 2 to 11
    const size_t lines = Asserts("zp::SoftDrawContext24::Draft_ThinLineEx");
    Dc().SetPen(zp::psSolid, 1, KWhite);
    const Point seg[2] = {G(0, 0), G(5, 5)};
    Dc().Polyline(seg, 2);
    EXPECT_EQ(lines + 1, Asserts("zp::SoftDrawContext24::Draft_ThinLineEx"));
    EXPECT_TRUE(Painted().empty());
}

TEST_P(Draw24Test, TextureBrushRepeatsFromTheOrigin)
{
    zp::Offscreen texture;
    ASSERT_TRUE(texture.AllocImage(3, 2, GetParam(), zp::clrTypeBGR, 4));
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 3; ++x) {
            uint8* t = zptest::At(texture, x, y);
            t[0] = static_cast<uint8>(10 * x + y);
            t[1] = 7;
            t[2] = 9;
        }
    zp::SoftDrawContext24::PSimpleTextureBrush brush;
    brush.Init(&texture, 0, 256, 0, 0);
    ASSERT_TRUE(brush.Begin(nullptr));
    uint8 out[3];
    ASSERT_TRUE(brush.GetTexel(Point(4, 3), out));
    EXPECT_EQ(11, out[0]); // texel (1, 1)
    // reuseOnly on a state without a brush: nothing to reuse, the style stays.
    EXPECT_FALSE(Dc().SetTextureBrushEx(&texture, true, 0, 256, 0));
    EXPECT_EQ(zp::bsSolid, Dc().GetBrushStyle());
    // A texture of the other colour type is refused.
    zp::Offscreen rgb;
    ASSERT_TRUE(rgb.AllocImage(3, 2, GetParam(), zp::clrTypeRGB, 4));
    EXPECT_FALSE(Dc().SetTextureBrushEx(&rgb, false, 0, 256, 0));
    EXPECT_TRUE(Dc().SetTextureBrushEx(&texture, false, 0, 256, 0));
    EXPECT_EQ(zp::bsTexture, Dc().GetBrushStyle());
}

INSTANTIATE_TEST_SUITE_P(Depths, Draw24Test, ::testing::Values(24, 32),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "Bits" + std::to_string(info.param);
                         });

// Byte layout of unguarded images: rows, padding and the 32-bit fourth byte.
class Draw24LayoutTest : public DrawTest
{
};

TEST_F(Draw24LayoutTest, FillRectSolidWritesExactlyTheRowBytes)
{
    zp::SoftDrawContext24 dc;
    ASSERT_TRUE(dc.Create(4, 2, true));
    ASSERT_EQ(12u, dc.GetRowBytes());
    std::memset(dc.GetImage(), 0x11, dc.GetImageSize());
    dc.FillRectSolid(Rect(0, 0, 4, 1, false), 0xFFABCDEF);
    const uint8* p = dc.GetImage();
    for (int32 i = 0; i < 12; i += 3) {
        EXPECT_EQ(0xEF, p[i]);
        EXPECT_EQ(0xCD, p[i + 1]);
        EXPECT_EQ(0xAB, p[i + 2]);
    }
    for (uint32 i = 12; i < dc.GetImageSize(); ++i)
        EXPECT_EQ(0x11, p[i]) << i;
}

struct FourthByteCase
{
    uint32 fill;
    uint8 expected; // fourth byte after filling black pixels whose fourth byte is 0x12
    uint8 colour;   // each colour byte afterwards
};

class FourthByteCases : public DrawTest, public ::testing::WithParamInterface<FourthByteCase>
{
};

TEST_P(FourthByteCases, OpaqueFillsStoreTheOpacityByte)
{
    zp::SoftDrawContext32 dc;
    ASSERT_TRUE(dc.Create(5, 3, true));
    std::memset(dc.GetImage(), 0, dc.GetImageSize());
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 5; ++x)
            At(dc, x, y)[3] = 0x12;
    ASSERT_TRUE(dc.FillSolidRect(nullptr, GetParam().fill));
    for (int32 y = 0; y < 3; ++y)
        for (int32 x = 0; x < 5; ++x) {
            const uint8* p = At(dc, x, y);
            EXPECT_EQ(GetParam().colour, p[0]);
            EXPECT_EQ(GetParam().colour, p[2]);
            EXPECT_EQ(GetParam().expected, p[3]);
        }
}

INSTANTIATE_TEST_SUITE_P(Fills, FourthByteCases,
                         ::testing::Values(FourthByteCase{0x00FFFFFF, 0x00, 0xFF},
                                           FourthByteCase{0xFFFFFFFF, 0xFF, 0xFF},
                                           FourthByteCase{0x80FFFFFF, 0x12, 0x7F}));

} // namespace
} // namespace zptest
