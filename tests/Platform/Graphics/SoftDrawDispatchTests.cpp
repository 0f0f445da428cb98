// The software context's pen and brush dispatch over the 32-bit context: which primitive draws
// a line or polyline, wide-line joins, rectangles, ellipses, circles and polygon fills by
// drawing quality, pen and brush.

#include "SoftDraw24TestSupport.h"

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using Point = zp::DrawContext::Point;
using Rect = zp::DrawContext::Rect;

constexpr uint32 KBlack = 0xFF000000;
constexpr uint32 KWhite = 0xFFFFFFFF;
constexpr uint32 KRed = 0xFF0000FF;

class DispatchTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        // Created once the platform (and its memory manager) runs.
        m_pCanvas.reset(new Canvas24(32));
        ASSERT_TRUE(m_pCanvas->Create(120, 64, KBlack));
    }
    void TearDown() override
    {
        EXPECT_EQ(0, m_pCanvas->GuardDamage());
        m_pCanvas.reset();
        DrawTest::TearDown();
    }
    zp::SoftDrawContext24& Dc() { return m_pCanvas->Dc(); }
    SpyLog& Spied() { return m_pCanvas->Spied(); }
    uint32 At(int32 x, int32 y) { return m_pCanvas->At(x, y); }
    std::unique_ptr<Canvas24> m_pCanvas;
};

TEST_F(DispatchTest, LineMovesTheCurrentPositionUnlessNothingIsDrawn)
{
    Dc().MoveTo(G(1, 1));
    Dc().SetPen(zp::psNull, 1, KWhite);
    EXPECT_TRUE(Dc().Line(G(2, 2), G(9, 9)));
    Dc().SetPen(zp::psSolid, 1, KWhite);
    EXPECT_TRUE(Dc().Line(G(4, 4), G(4, 4)));
    EXPECT_TRUE(Spied().m_calls.empty());
    EXPECT_EQ(KBlack, At(4, 4));
    EXPECT_TRUE(Dc().LineTo(G(6, 1))); // from (1, 1): the position did not move
    EXPECT_EQ(KWhite, At(3, 1));
    EXPECT_TRUE(Dc().LineTo(G(6, 5)));
    EXPECT_EQ(KWhite, At(6, 3));
    // Drawn by the wide-line engine, the line moves the position all the same.
    Dc().SetDrawQuality(zp::dqAntialiased);
    Dc().SetPen(zp::psSolid, 3, KWhite);
    EXPECT_TRUE(Dc().LineTo(G(30, 5)));
    Spied().m_calls.clear();
    EXPECT_TRUE(Dc().LineTo(G(30, 20)));
    EXPECT_TRUE(Spied().m_calls.empty()); // the engine, not the primitives
    EXPECT_NE(KBlack, At(30, 12));
}

struct RouteCase
{
    int32 quality;
    uint32 width;
    bool polyline;
    const char* expected;
};

class RouteCases : public DispatchTest, public ::testing::WithParamInterface<RouteCase>
{
};

TEST_P(RouteCases, PenWidthAndQualityChooseThePrimitive)
{
    const RouteCase& c = GetParam();
    Dc().SetDrawQuality(c.quality);
    Dc().SetUseThickLineEngine(0);
    Dc().SetPen(zp::psSolid, c.width, KWhite);
    const Point pts[2] = {G(2, 2), G(40, 10)};
    if (c.polyline)
        Dc().Polyline(pts, 2);
    else
        Dc().Line(pts[0], pts[1]);
    ASSERT_EQ(1u, Spied().m_calls.size());
    EXPECT_EQ(c.expected, Spied().m_calls[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, RouteCases,
    ::testing::Values(RouteCase{0, 1, false, "ThickLine h0"}, RouteCase{0, 1, true, "ThinLineFast"},
                      RouteCase{0, 0, false, "ThinLineFast"}, RouteCase{1, 0, false, "ThinLineEx"},
                      RouteCase{1, 1, true, "ThinLineEx"}, RouteCase{1, 5, false, "ThickLineEx h2"},
                      RouteCase{0, 6, true, "ThickLine h3"}));

// A polyline right, down, right; probes just outside the segments' spans, inside the diamonds
// of half width 3 at its first point, at the starts of the second and third segments and at its
// last point.
TEST_F(DispatchTest, WidePolylinesGetDiamondsOfHalfWidthThreeAndMore)
{
    const Point pts[4] = {G(10, 10), G(40, 10), G(40, 40), G(70, 40)};
    const Point probes[4] = {Point(8, 10), Point(41, 9), Point(39, 41), Point(72, 40)};
    for (uint32 width : {6u, 4u}) {
        m_pCanvas->Clear(KBlack);
        Dc().SetPen(zp::psSolid, width, KWhite);
        Dc().Polyline(pts, 4);
        for (const Point& p : probes)
            EXPECT_EQ(width == 6 ? KWhite : KBlack, At(p.x, p.y)) << width << " " << p.x;
    }
}

TEST_F(DispatchTest, RectangleFillsBeforeItsOutline)
{
    Dc().SetBrush(zp::bsSolid, KRed);
    Dc().SetPen(zp::psSolid, 1, KWhite);
    EXPECT_TRUE(Dc().Rectangle(G(0, 0), G(10, 10)));
    EXPECT_EQ(KWhite, At(0, 5));
    EXPECT_EQ(KWhite, At(10, 5));
    EXPECT_EQ(KWhite, At(5, 10));
    EXPECT_EQ(KRed, At(9, 9));
    EXPECT_EQ(KRed, At(1, 1));
    EXPECT_EQ(KBlack, At(11, 5));
}

TEST_F(DispatchTest, EllipseAndCircleAreTwentyFivePointPolygons)
{
    Dc().SetPen(zp::psNull, 0, 0);
    EXPECT_TRUE(Dc().Ellipse(0, 0, 100, 50));
    const std::vector<Point>& e = Spied().m_polygon;
    ASSERT_EQ(25u, e.size());
    EXPECT_EQ(Point(50, 50), e[0]);
    EXPECT_EQ(Point(100, 25), e[6]);
    EXPECT_EQ(e[0], e[24]);
    EXPECT_TRUE(Dc().Circle(0, 0, 10));
    ASSERT_EQ(25u, Spied().m_polygon.size());
    EXPECT_EQ(Point(10, 0), Spied().m_polygon[0]);
    EXPECT_EQ(Point(0, 10), Spied().m_polygon[6]);
    // With a shape renderer the context draws no ellipse.
    int renderer = 0;
    Dc().SetShapeRenderer(&renderer);
    Spied().m_polygon.clear();
    EXPECT_FALSE(Dc().Ellipse(0, 0, 100, 50));
    EXPECT_FALSE(Dc().Circle(0, 0, 10));
    EXPECT_TRUE(Spied().m_polygon.empty());
    Dc().SetShapeRenderer(nullptr);
}

TEST_F(DispatchTest, AntialiasedFillsOnlyWithoutPen)
{
    const Point square[5] = {G(5, 5), G(25, 7), G(23, 27), G(4, 25), G(5, 5)};
    Dc().SetDrawQuality(zp::dqAntialiased);
    Dc().SetBrush(zp::bsSolid, KRed);
    Dc().SetPen(zp::psNull, 0, 0);
    EXPECT_TRUE(Dc().Polygon(square, 5));
    EXPECT_GT(Spied().m_scanlines, 0);
    EXPECT_EQ(KRed, At(15, 15));
    Spied().m_scanlines = 0;
    Spied().m_calls.clear();
    Dc().SetPen(zp::psSolid, 1, KWhite);
    EXPECT_TRUE(Dc().Polygon(square, 5));
    EXPECT_EQ(0, Spied().m_scanlines);
    EXPECT_EQ(4u, Spied().m_calls.size()); // the outline
}

TEST_F(DispatchTest, TooFewPointsDrawNothing)
{
    const Point one[1] = {G(3, 3)};
    EXPECT_FALSE(Dc().Polygon(one, 1));
    EXPECT_FALSE(Dc().PrepareFillPolygon(one, 1, nullptr, nullptr));
    EXPECT_FALSE(Dc().PreparePolyline(one, 1, nullptr));
    Dc().SetPen(zp::psNull, 1, KWhite);
    const Point seg[3] = {G(1, 1), G(20, 20), G(1, 1)};
    EXPECT_TRUE(Dc().PreparePolyline(seg, 3, nullptr));
    EXPECT_TRUE(Spied().m_calls.empty());
}

TEST_F(DispatchTest, UnclosedPolygonIsReported)
{
    const size_t before = Asserts("zp::SoftDrawContext::Polygon");
    const Point open[3] = {G(1, 1), G(20, 1), G(10, 20)};
    EXPECT_TRUE(Dc().Polygon(open, 3));
    EXPECT_EQ(before + 1, Asserts("zp::SoftDrawContext::Polygon"));
}

TEST_F(DispatchTest, PolyPolygonFillsWithTheTextureInEveryQuality)
{
    zp::Offscreen texture;
    ASSERT_TRUE(texture.AllocImage(2, 2, 32, zp::clrTypeBGR, 4));
    for (int32 y = 0; y < 2; ++y)
        for (int32 x = 0; x < 2; ++x) {
            zp::uint8* t = zptest::At(texture, x, y);
            t[0] = 0x30;
            t[1] = 0x60;
            t[2] = 0x90;
        }
    ASSERT_TRUE(Dc().SetTextureBrushEx(&texture, false, 0, 256, 0));
    Dc().SetPen(zp::psNull, 0, 0);
    const Point rings[10] = {G(2, 2),   G(20, 2),  G(20, 20), G(2, 20),  G(2, 2),
                             G(30, 30), G(50, 30), G(50, 50), G(30, 50), G(30, 30)};
    const uint32 counts[2] = {5, 5};
    for (int32 quality = 0; quality < 3; ++quality) {
        m_pCanvas->Clear(KBlack);
        Dc().SetDrawQuality(quality);
        EXPECT_TRUE(Dc().PolyPolygon(rings, counts, 2));
        EXPECT_EQ(0xFF306090u, At(10, 10)) << quality;
        EXPECT_EQ(0xFF306090u, At(40, 40)) << quality;
        EXPECT_EQ(KBlack, At(25, 25)) << quality;
    }
}

TEST_F(DispatchTest, HLineAndVLineClipWithoutExchanging)
{
    Dc().SetPen(zp::psSolid, 1, KWhite);
    EXPECT_TRUE(Dc().HLine(G(-5, 0).x, G(3, 0).x, G(0, 3).y));
    EXPECT_EQ(KWhite, At(0, 3));
    EXPECT_EQ(KWhite, At(3, 3));
    EXPECT_EQ(KBlack, At(4, 3));
    EXPECT_TRUE(Dc().VLine(G(8, 0).x, G(0, 60).y, G(0, 90).y));
    EXPECT_EQ(KWhite, At(8, 63));
    EXPECT_EQ(KBlack, At(8, 59));
    EXPECT_TRUE(Dc().HLine(G(9, 0).x, G(5, 0).x, G(0, 10).y)); // reversed: nothing
    EXPECT_EQ(KBlack, At(7, 10));
}

} // namespace
} // namespace zptest
