// The 16-bit software context on a guarded canvas: colour mapping, blends, read-back, masked
// spans, dashes, the raw-value helpers, the antialiased and draft lines and scanlines, and the
// antialiased scene against the 32-bit context.

#include "SoftDraw24TestSupport.h"

#include "Platform/Graphics/SoftDrawContext16.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace zptest {
namespace {

using zp::int32;
using zp::uint16;
using zp::uint32;
using zp::uint8;
using Point = zp::DrawContext::Point;
using Rect = zp::DrawContext::Rect;

constexpr int32 KW = 64, KH = 48;
constexpr uint16 KSentinel16 = 0x5A3C;
constexpr uint16 KWhite16 = 0xFFFF;
constexpr uint16 KHalfWhite = 15 << 11 | 31 << 5 | 15; // white at weight 512 over black

class Draw16Test : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_dc.reset(new zp::SoftDrawContext16());
        ASSERT_TRUE(m_dc->Create(KW + 2 * KGuard, KH + 2 * KGuard, true));
        ASSERT_TRUE(m_dc->SaveState());
        ASSERT_TRUE(m_dc->FillPixels(nullptr, KSentinel16));
        const Rect inner(KGuard, KGuard, KGuard + KW, KGuard + KH, false);
        ASSERT_TRUE(m_dc->FillPixels(&inner, 0));
        const Rect clip(KGuard, KGuard, KGuard + KW - 1, KGuard + KH - 1, false);
        m_dc->SetClipRect(&clip);
    }
    void TearDown() override
    {
        int damaged = 0;
        for (int32 y = 0; y < m_dc->GetHeight(); ++y)
            for (int32 x = 0; x < m_dc->GetWidth(); ++x) {
                const bool inner = x >= KGuard && x < KGuard + KW && y >= KGuard && y < KGuard + KH;
                damaged += !inner && Raw(x - KGuard, y - KGuard) != KSentinel16;
            }
        EXPECT_EQ(0, damaged);
        m_dc.reset();
        DrawTest::TearDown();
    }
    uint16& Raw(int32 x, int32 y)
    {
        return reinterpret_cast<uint16*>(m_dc->GetImage() +
                                         (y + KGuard) * m_dc->GetRowBytes())[x + KGuard];
    }
    void Clear()
    {
        const Rect inner(KGuard, KGuard, KGuard + KW, KGuard + KH, false);
        m_dc->FillPixels(&inner, 0);
    }
    std::vector<Point> Painted()
    {
        std::vector<Point> out;
        for (int32 y = 0; y < KH; ++y)
            for (int32 x = 0; x < KW; ++x)
                if (Raw(x, y) != 0)
                    out.push_back(Point(x, y));
        return out;
    }
    Rect Bounds(int32 grow)
    {
        Rect c;
        m_dc->GetClipRect(c);
        return Rect(c.minX - grow, c.minY - grow, c.maxX + grow, c.maxY + grow, false);
    }
    std::unique_ptr<zp::SoftDrawContext16> m_dc;
};

struct MapCase
{
    zp::uint16 type;
    uint32 colour;
    uint32 mapped;
};

class Map16Cases : public DrawTest, public ::testing::WithParamInterface<MapCase>
{
};

TEST_P(Map16Cases, ToDeviceColorKeepsTheOpacityByte)
{
    zp::SoftDrawContext16 dc;
    ASSERT_TRUE(dc.AllocImage(4, 4, 16, GetParam().type, 4));
    ASSERT_TRUE(dc.Setup());
    uint32 c = GetParam().colour;
    dc.MapColor(c);
    EXPECT_EQ(GetParam().mapped, c);
}

INSTANTIATE_TEST_SUITE_P(Orders, Map16Cases,
                         ::testing::Values(MapCase{zp::clrTypeRGB, 0xFF00FF00, 0xFF0007E0},
                                           MapCase{zp::clrTypeBGR, 0xFF00FF00, 0xFF0007E0},
                                           MapCase{zp::clrTypeRGB, 0x80FF0000, 0x8000F800},
                                           MapCase{zp::clrTypeBGR, 0x80FF0000, 0x8000001F},
                                           MapCase{zp::clrTypeBGR, 0x000000FF, 0x0000F800}));

TEST_F(Draw16Test, OpacityZeroFillsLikeOpaqueAndHalfWhiteBlendsTruncated)
{
    m_dc->FillHSpan(KGuard, KGuard, 5, 0x00FFFF);
    m_dc->FillHSpan(KGuard, KGuard + 1, 5, 0xFF00FFFF);
    EXPECT_EQ(Raw(2, 0), Raw(2, 1));
    uint32 half = 0x80FFFFFF;
    m_dc->MapColor(half);
    m_dc->FillHSpan(KGuard, KGuard + 2, 7, half);
    for (int32 x = 0; x < 7; ++x)
        EXPECT_EQ(KHalfWhite, Raw(x, 2)) << x; // R8 = 248 x 128 >> 8 = 124: red 15
}

TEST_F(Draw16Test, ReadPixelExpandsWithZeroLowBits)
{
    Raw(1, 1) = 0xF800;
    EXPECT_EQ(0xFF0000F8u, m_dc->GetPixel(KGuard + 1, KGuard + 1)); // BGR: red in 11-15
    zp::SoftDrawContext16 rgb;
    ASSERT_TRUE(rgb.AllocImage(2, 2, 16, zp::clrTypeRGB, 4));
    ASSERT_TRUE(rgb.Setup());
    rgb.PutPixelValue(0, 0, 0xF800);
    EXPECT_EQ(0xFFF80000u, rgb.GetPixel(0, 0));
}

TEST_F(Draw16Test, MaskedSpansChangeOnlyTheMatchingColumns)
{
    zp::Offscreen mask;
    ASSERT_TRUE(mask.AllocImage(m_dc->GetWidth(), m_dc->GetHeight(), 8, zp::clrTypeBGR, 4));
    for (int32 y = 0; y < mask.GetHeight(); ++y)
        for (int32 x = 0; x < mask.GetWidth(); ++x)
            *At(mask, x, y) = x % 2 ? 9 : 0;
    m_dc->SetMask(&mask, 9);
    uint32 half = 0x80FFFFFF;
    m_dc->MapColor(half);
    m_dc->FillHSpanMasked(KGuard, KGuard, 10, 0xFFFF);
    m_dc->FillHSpanMasked(KGuard, KGuard + 1, 10, half);
    for (int32 x = 0; x < 10; ++x) {
        const bool on = (x + KGuard) % 2 == 1;
        EXPECT_EQ(on ? KWhite16 : 0, Raw(x, 0)) << x;
        EXPECT_EQ(on ? KHalfWhite : 0, Raw(x, 1)) << x;
    }
    m_dc->SetMask(nullptr, 0);
}

TEST_F(Draw16Test, DashesContinueAcrossAVertex)
{
    m_dc->SetPen(zp::psDash, 1, 0xFFFFFFFF);
    m_dc->SetUseThickLineEngine(0); // the engine draws no dashes
    for (int32 quality : {0, 1}) {
        m_dc->SetDrawQuality(quality);
        const Point two[3] = {G(0, 5), G(6, 5), G(13, 5)};
        const Point one[2] = {G(0, 5), G(13, 5)};
        Clear();
        m_dc->Polyline(two, 3);
        const std::vector<Point> joined = Painted();
        Clear();
        m_dc->Polyline(one, 2);
        EXPECT_EQ(Painted(), joined) << quality;
        EXPECT_EQ(9u, joined.size()) << quality; // on 0-2, 5-7, 10-12
    }
}

TEST_F(Draw16Test, RawHelpersNormaliseTheRectangle)
{
    uint16 v = 0;
    const Rect inner(KGuard, KGuard, KGuard + KW, KGuard + KH, false);
    EXPECT_FALSE(m_dc->FindNonZeroPixel(&inner, v));
    const Rect a(KGuard + 5, KGuard + 5, KGuard + 2, KGuard + 2, false);
    EXPECT_TRUE(m_dc->FillPixels(&a, 0x1234));
    const std::vector<Point> inverted = Painted();
    Clear();
    const Rect b(KGuard + 2, KGuard + 2, KGuard + 5, KGuard + 5, false);
    EXPECT_TRUE(m_dc->FillPixels(&b, 0x1234));
    EXPECT_EQ(inverted, Painted());
    EXPECT_EQ(9u, inverted.size());
    EXPECT_TRUE(m_dc->FindNonZeroPixel(&inner, v));
    EXPECT_EQ(0x1234, v);
    const Rect outside(-10, -10, -5, -5, false);
    EXPECT_FALSE(m_dc->FillPixels(&outside, 1));
    Clear();
}

TEST_F(Draw16Test, ThinLineExWeights)
{
    m_dc->ThinLineEx(G(0, 0), G(4, 2), 0xFFFF);
    const uint16 expected[5][3] = {{KWhite16, 0, 0},
                                   {KHalfWhite, KHalfWhite, 0},
                                   {0, KWhite16, 0},
                                   {0, KHalfWhite, KHalfWhite},
                                   {0, 0, KWhite16}};
    for (int32 x = 0; x < 5; ++x)
        for (int32 y = 0; y < 3; ++y)
            EXPECT_EQ(expected[x][y], Raw(x, y)) << x << "," << y;
    Clear();
    m_dc->ThinLineEx(G(0, 0), G(9, 9), 0xFFFF); // 45 degrees: x-major, one pixel per column
    EXPECT_EQ(10u, Painted().size());
    Clear();
    uint32 half = 0x80FFFFFF;
    m_dc->MapColor(half);
    m_dc->ThinLineEx(G(0, 10), G(20, 10), half);
    EXPECT_EQ(KHalfWhite, Raw(7, 10));
    EXPECT_EQ(0, Raw(7, 11));
    Clear();
}

TEST_F(Draw16Test, VerticalThickLineExFillsLeftOfTheSpan)
{
    int32 marker = -1;
    m_dc->ThickLineEx(G(10, 5), G(10, 9), 2, 0xFFFF, Bounds(4), marker);
    EXPECT_EQ(0, marker);
    const std::vector<Point> painted = Painted();
    EXPECT_EQ(20u, painted.size());
    for (const Point& p : painted)
        EXPECT_TRUE(p.x >= 7 && p.x <= 11 && p.y >= 5 && p.y <= 8) << p.x << "," << p.y;
    Clear();
}

TEST_F(Draw16Test, ScanlineAndDraftScanlineBetweenHalfPixelEdges)
{
    zp::SoftDrawContext::ActiveEdge left, right;
    left.x = 10 + KGuard;
    left.xFixed = left.x * 1024 + 512;
    right.x = 20 + KGuard;
    right.xFixed = right.x * 1024 + 512;
    zp::SoftDrawContext::FillBrush brush;
    brush.colour = 0xFFFF;
    const Rect span(KGuard, KGuard, KGuard + KW - 1, KGuard + KH - 1, false);
    m_dc->DrawScanlineEx(left, right, KGuard + 1, span, brush);
    m_dc->Draft_DrawScanlineEx(left, right, KGuard + 2, span, brush);
    EXPECT_EQ(0, Raw(9, 1));
    EXPECT_EQ(KHalfWhite, Raw(10, 1));
    EXPECT_EQ(KWhite16, Raw(11, 1));
    EXPECT_EQ(KWhite16, Raw(19, 1));
    EXPECT_EQ(KHalfWhite, Raw(20, 1));
    EXPECT_EQ(0, Raw(21, 1));
    EXPECT_EQ(0, Raw(10, 2));
    EXPECT_EQ(KHalfWhite, Raw(11, 2));
    EXPECT_EQ(KWhite16, Raw(12, 2));
    EXPECT_EQ(KHalfWhite, Raw(20, 2));
    // A left edge on the span's right bound: the shifted pixel stays inside the bounds.
    left.x = right.x = span.maxX;
    left.xFixed = right.xFixed = span.maxX * 1024 + 512;
    m_dc->Draft_DrawScanlineEx(left, right, KGuard + 3, span, brush);
    Clear();
}

TEST_F(Draw16Test, DraftLinesWithFarEndsDrawTheirClippedPart)
{
    m_dc->Draft_ThinLineEx(Point(-2000000000, KGuard + 4), Point(2000000000, KGuard + 4), 0xFFFF);
    for (int32 x = 0; x < KW; ++x)
        EXPECT_EQ(KWhite16, Raw(x, 4)) << x;
    m_dc->Draft_ThickLineEx(Point(KGuard + 30, -2000000000), Point(KGuard + 31, 2000000000), 1,
                            0xFFFF);
    EXPECT_EQ(KWhite16, Raw(30, 20));
    Clear();
}

TEST_F(Draw16Test, WideAntialiasedLinesGoThroughTheSixteenBitEngine)
{
    m_dc->SetDrawQuality(zp::dqAntialiased);
    m_dc->SetPen(zp::psSolid, 5, 0xFFFFFFFF);
    // Ends beyond the clip on both sides: the engine cuts the line to the clip.
    EXPECT_TRUE(m_dc->Line(Point(0, KGuard + 20), Point(KGuard * 2 + KW, KGuard + 20)));
    EXPECT_EQ(KWhite16, Raw(30, 20));
    EXPECT_EQ(KWhite16, Raw(30, 18));
    EXPECT_EQ(0, Raw(30, 24));
    Clear();
}

TEST_F(Draw16Test, TextureSpansWithOneBitAlphaAndIntensity)
{
    zp::Offscreen texture;
    ASSERT_TRUE(texture.AllocImage(2, 1, 16, zp::clrTypeBGR, 4));
    // 5-5-5-1 texels: (0, 0) opaque full blue (bits 1-5), (1, 0) transparent.
    const uint16 texels[2] = {31 << 1 | 1, 0xFFFE};
    std::memcpy(At(texture, 0, 0), texels, 4);
    ASSERT_TRUE(m_dc->SetTextureBrushEx(&texture, false, 0, 128, 1));
    const Point square[5] = {G(0, 0), G(4, 0), G(4, 2), G(0, 2), G(0, 0)};
    m_dc->SetPen(zp::psNull, 0, 0);
    EXPECT_TRUE(m_dc->Polygon(square, 5));
    for (int32 x = 0; x < 4; ++x) {
        const bool opaque = (x + KGuard) % 2 == 0;
        // Blue 248 at intensity 128 gives 124: 15 in bits 0-4.
        EXPECT_EQ(opaque ? 15 : 0, Raw(x, 0)) << x;
    }
    Clear();
}

// The antialiased scene of the reference images on 16 and 32 bits: the 16-bit pixels, expanded
// from 5-6-5, stay within the channel quantisation of the 32-bit ones (which DrawReference24Tests
// holds against cairo): each 16-bit write loses up to 8 per channel, and pixels written up to
// three times (fill edge, outline, coverage of a neighbouring edge) compound it.
TEST_F(Draw16Test, AntialiasedSceneMatchesTheThirtyTwoBitContext)
{
    Canvas24 c32(32);
    ASSERT_TRUE(c32.Create(KW, KH, 0xFF000000));
    std::mt19937 rng(31);
    std::uniform_int_distribution<int32> coord(0, KW - 1), wide(1, 7);
    for (zp::SoftDrawContext* dc : {static_cast<zp::SoftDrawContext*>(m_dc.get()),
                                    static_cast<zp::SoftDrawContext*>(&c32.Dc())}) {
        dc->SetDrawQuality(zp::dqAntialiased);
        dc->SetUseThickLineEngine(0);
    }
    int32 worst = 0;
    int64_t total = 0, counted = 0;
    for (int32 round = 0; round < 40; ++round) {
        std::vector<Point> pts;
        for (int32 i = 0; i < 5; ++i)
            pts.push_back(G(coord(rng), coord(rng) * KH / KW));
        pts.push_back(pts[0]);
        const int32 kind = round % 4, w = wide(rng);
        for (zp::SoftDrawContext* dc : {static_cast<zp::SoftDrawContext*>(m_dc.get()),
                                        static_cast<zp::SoftDrawContext*>(&c32.Dc())}) {
            dc->SetPen(kind == 0 ? zp::psNull : zp::psSolid, kind == 2 ? 0u : uint32(w),
                       0xFF40C0FF);
            dc->SetBrush(kind == 1 ? zp::bsNull : zp::bsSolid, 0xFFFFFFFF);
            if (kind == 3)
                dc->Ellipse(pts[0], pts[1]);
            else
                dc->Polygon(pts.data(), uint32(pts.size()));
        }
        for (int32 y = 0; y < KH; ++y)
            for (int32 x = 0; x < KW; ++x) {
                const uint32 a = m_dc->GetPixel(x + KGuard, y + KGuard), b = c32.At(x, y);
                for (int32 s = 0; s < 24; s += 8) {
                    const int32 d = std::abs(int32((a >> s) & 0xFF) - int32((b >> s) & 0xFF));
                    worst = std::max(worst, d);
                    ASSERT_LE(d, 24) << "round " << round << " at " << x << "," << y;
                    if (((a | b) & 0xFFFFFF) != 0) {
                        total += d;
                        ++counted;
                    }
                }
            }
        Clear();
        c32.Clear(0xFF000000);
    }
    EXPECT_EQ(0, c32.GuardDamage());
    ASSERT_GT(counted, 0);
    EXPECT_LE(double(total) / double(counted), 8.0); // white itself expands to 248
    std::printf("channel difference 16 vs 32 bits: worst %d, mean %.2f\n", worst,
                double(total) / double(counted));
}

} // namespace
} // namespace zptest
