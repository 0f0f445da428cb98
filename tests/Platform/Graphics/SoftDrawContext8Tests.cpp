// The 8-bit software context on a guarded grey-ramp canvas: palette mapping, read-back, the
// plain lines, the unsupported primitives and the texture brush.

#include "DrawTestSupport.h"

#include "Platform/Graphics/SoftDrawContext8.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using zp::uint8;
using Point = zp::DrawContext::Point;
using Rect = zp::DrawContext::Rect;

constexpr int32 KW = 40, KH = 30;
constexpr uint8 KSentinelIndex = 0x5A;

class Draw8Test : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        m_dc.reset(new zp::SoftDrawContext8());
        ASSERT_TRUE(m_dc->Create(KW + 2 * KGuard, KH + 2 * KGuard, true));
        ASSERT_TRUE(m_dc->SaveState());
        std::memset(m_dc->GetImage(), KSentinelIndex, m_dc->GetImageSize());
        for (int32 y = 0; y < KH; ++y)
            std::memset(Px(0, y), 0, KW);
        const Rect clip(KGuard, KGuard, KGuard + KW - 1, KGuard + KH - 1, false);
        m_dc->SetClipRect(&clip);
    }
    void TearDown() override
    {
        int damaged = 0;
        for (int32 y = 0; y < m_dc->GetHeight(); ++y)
            for (int32 x = 0; x < m_dc->GetWidth(); ++x) {
                const bool inner = x >= KGuard && x < KGuard + KW && y >= KGuard && y < KGuard + KH;
                damaged +=
                    !inner && m_dc->GetImage()[y * m_dc->GetRowBytes() + x] != KSentinelIndex;
            }
        EXPECT_EQ(0, damaged);
        m_dc.reset();
        DrawTest::TearDown();
    }
    uint8* Px(int32 x, int32 y)
    {
        return m_dc->GetImage() + (y + KGuard) * m_dc->GetRowBytes() + x + KGuard;
    }
    std::vector<Point> Painted()
    {
        std::vector<Point> out;
        for (int32 y = 0; y < KH; ++y)
            for (int32 x = 0; x < KW; ++x)
                if (*Px(x, y) != 0)
                    out.push_back(Point(x, y));
        return out;
    }
    static Point G(int32 x, int32 y) { return Point(x + KGuard, y + KGuard); }
    std::unique_ptr<zp::SoftDrawContext8> m_dc;
};

TEST_F(Draw8Test, ColoursMapToTheGreyRampWhateverTheOpacity)
{
    for (uint32 colour : {0xFFC8C8C8u, 0x80C8C8C8u}) {
        const Rect r(KGuard, KGuard, KGuard + KW, KGuard + KH, false);
        EXPECT_TRUE(m_dc->FillSolidRect(&r, colour));
        EXPECT_EQ(200, *Px(0, 0));
        EXPECT_EQ(200, *Px(KW - 2, KH - 2));
    }
    uint32 near = 0xFF0A0B09; // no exact entry: the nearest grey
    m_dc->MapColor(near);
    EXPECT_LE(near, 16u);
    *Px(3, 3) = 7;
    EXPECT_EQ(0xFF070707u, m_dc->GetPixel(G(3, 3)));
}

TEST_F(Draw8Test, ThinLinesAreBresenhamAndEqualEndsDrawNothing)
{
    m_dc->SetPen(zp::psSolid, 0, 0xFFFFFFFF);
    m_dc->Line(G(2, 2), G(2, 2));
    EXPECT_TRUE(Painted().empty());
    m_dc->Line(G(0, 0), G(4, 2));
    const std::vector<Point> expected{Point(0, 0), Point(1, 1), Point(2, 1), Point(3, 2),
                                      Point(4, 2)};
    std::vector<Point> painted = Painted();
    std::sort(painted.begin(), painted.end(),
              [](const Point& a, const Point& b) { return a.x < b.x; });
    EXPECT_EQ(expected, painted);
    EXPECT_EQ(255, *Px(2, 1));
}

TEST_F(Draw8Test, ThickLineOfHalfWidthTwoCoversFiveRowsPerColumn)
{
    Rect clip;
    m_dc->GetClipRect(clip);
    const Rect bounds(clip.minX - 4, clip.minY - 4, clip.maxX + 4, clip.maxY + 4, false);
    int32 marker = -1;
    m_dc->ThickLine(G(10, 10), G(20, 15), 2, 255, bounds, marker);
    EXPECT_EQ(1, marker);
    EXPECT_EQ(55u, Painted().size());
    int32 y = 10, err = 2 * 5 - 10;
    for (int32 x = 10; x <= 20; ++x) {
        for (int32 r = y - 2; r <= y + 2; ++r)
            EXPECT_EQ(255, *Px(x, r)) << x << "," << r;
        if (err >= 0) {
            ++y;
            err -= 20;
        }
        err += 10;
    }
}

TEST_F(Draw8Test, DashesAntialiasingAndDraftAreNotDrawn)
{
    m_dc->SetDrawQuality(zp::dqAntialiased);
    EXPECT_EQ(zp::dqPlain, m_dc->GetDrawQuality());
    m_dc->SetPen(zp::psDash, 1, 0xFFFFFFFF);
    const Point pts[3] = {G(1, 1), G(30, 1), G(30, 20)};
    m_dc->Polyline(pts, 3);
    EXPECT_TRUE(Painted().empty());
    const size_t before = Asserts("zp::SoftDrawContext8::ThinLineEx");
    m_dc->ThinLineEx(G(1, 1), G(9, 9), 255);
    EXPECT_EQ(before + 1, Asserts("zp::SoftDrawContext8::ThinLineEx"));
    EXPECT_TRUE(Painted().empty());
    m_dc->SetPen(zp::psSolid, 0, 0xFFFFFFFF); // the antialiased request drew nothing smooth
    m_dc->Line(G(0, 5), G(10, 5));
    EXPECT_EQ(11u, Painted().size());
}

TEST_F(Draw8Test, TextureBrushTilesEveryFourPixels)
{
    zp::Offscreen texture;
    ASSERT_TRUE(texture.AllocImage(4, 4, 8, zp::clrTypeBGR, 4));
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            *At(texture, x, y) = static_cast<uint8>(1 + x + 4 * y);
    ASSERT_TRUE(m_dc->SetTextureBrushEx(&texture, false, 0x80, 100, 1));
    m_dc->SetPen(zp::psNull, 0, 0);
    const Point square[5] = {G(0, 0), G(20, 0), G(20, 20), G(0, 20), G(0, 0)};
    EXPECT_TRUE(m_dc->Polygon(square, 5));
    for (int32 y = 0; y < 20; ++y)
        for (int32 x = 0; x < 20; ++x)
            EXPECT_EQ(1 + (x + KGuard) % 4 + 4 * ((y + KGuard) % 4), *Px(x, y)) << x << "," << y;
}

} // namespace
} // namespace zptest
