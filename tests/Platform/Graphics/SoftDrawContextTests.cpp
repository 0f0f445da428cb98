// The drawing interface's states and constant answers, the software context's pixels, fills,
// clips and blits, and polygon scan conversion. Every drawing runs inside a guard band.

#include "DrawTestSupport.h"

#include "../STL/StlTestSupport.h"

#include <set>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using Point = zp::DrawContext::Point;
using Rect = zp::DrawContext::Rect;

constexpr uint32 KInk = 0xFF102030;
constexpr uint32 KPaper = 0xFF000000;

class SoftDrawContextTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(m_dc.CreateGuarded(40, 40, KPaper));
        ASSERT_TRUE(m_dc.SaveState());
        m_dc.SetBrush(zp::bsSolid, KInk);
    }
    void TearDown() override
    {
        // The context's storage goes back while the memory manager still runs.
        m_dc.~TestDrawContext32();
        new (&m_dc) TestDrawContext32();
        DrawTest::TearDown();
    }
    // Polygon points given relative to the inner area's origin.
    std::vector<Point> Shift(std::vector<Point> points)
    {
        for (Point& p : points)
            p = Point(p.x + KGuard, p.y + KGuard);
        return points;
    }
    // Inked pixels of the inner area, relative to its origin.
    std::set<std::pair<int32, int32>> Inked()
    {
        std::set<std::pair<int32, int32>> out;
        for (int32 y = 0; y < 40; ++y)
            for (int32 x = 0; x < 40; ++x)
                if (m_dc.At(x + KGuard, y + KGuard) == KInk)
                    out.insert({x, y});
        return out;
    }
    static std::set<std::pair<int32, int32>> Box(int32 x0, int32 y0, int32 x1, int32 y1)
    {
        std::set<std::pair<int32, int32>> out;
        for (int32 y = y0; y <= y1; ++y)
            for (int32 x = x0; x <= x1; ++x)
                out.insert({x, y});
        return out;
    }
    TestDrawContext32 m_dc;
};

TEST_F(SoftDrawContextTest, FreshStateAnswersTheDefaults)
{
    TestDrawContext32 dc;
    ASSERT_TRUE(dc.Create(8, 8, true));
    ASSERT_TRUE(dc.SaveState());
    EXPECT_EQ(1u, dc.GetBrushStyle());
    EXPECT_EQ(0xFFFFFFFFu, dc.GetBrushColor());
    EXPECT_EQ(1u, dc.GetPenStyle());
    EXPECT_EQ(0u, dc.GetPenColor());
    EXPECT_EQ(1u, dc.GetPenWidth());
    EXPECT_EQ(1, dc.GetPolyFillMode());
    EXPECT_EQ(0u, dc.GetAuxValue());
    EXPECT_EQ(0, dc.GetDrawQuality());
    EXPECT_EQ(Point(0, 0), dc.GetViewportOrg());
    EXPECT_FALSE(dc.SetStretchQuality(0));
    EXPECT_EQ(0, dc.GetStretchQuality());
    EXPECT_TRUE(dc.SetStretchQuality(5));
    EXPECT_EQ(5, dc.GetStretchQuality());
    for (int32 q : {0, 2})
        EXPECT_FALSE((dc.SetDrawQuality(q), dc.IsAntialiased()));
    EXPECT_TRUE((dc.SetDrawQuality(1), dc.IsAntialiased()));
    // The constant answers of the operations this context does not support.
    EXPECT_FALSE(dc.SetOffscreen(nullptr));
    EXPECT_TRUE(dc.TransparentBltFrom());
    EXPECT_FALSE(dc.BitBltFrom(0, 0, 1, 1, dc, 0, 0));
    EXPECT_TRUE(dc.RoundRect(0, 0, 4, 4, 1, 1));
    EXPECT_EQ(nullptr, dc.GetSysOffscreen());
    EXPECT_EQ(1u, Asserts("zp::SoftDrawContext::SetOffscreen"));
    EXPECT_EQ(1u, Asserts("zp::Offscreen::GetSysOffscreen"));
}

TEST_F(SoftDrawContextTest, SavedStatesStackAndTextureBrushesStayBelow)
{
    m_dc.SetPen(zp::psDash, 3, 0x123456);
    m_dc.SetPolyFillMode(0);
    ASSERT_TRUE(m_dc.SaveState());
    EXPECT_EQ(2u, m_dc.GetStateCount());
    EXPECT_EQ(3u, m_dc.GetPenStyle());
    EXPECT_EQ(KInk, m_dc.GetBrushColor());
    m_dc.SetPen(zp::psSolid, 1, 0);
    ASSERT_TRUE(m_dc.RestoreState(1));
    EXPECT_EQ(3u, m_dc.GetPenStyle());
    EXPECT_EQ(0, m_dc.GetPolyFillMode());
    // More pops than states empty the stack; the next SaveState starts from the defaults.
    ASSERT_TRUE(m_dc.RestoreState(5));
    EXPECT_EQ(0u, m_dc.GetStateCount());
    ASSERT_TRUE(m_dc.SaveState());
    EXPECT_EQ(1u, m_dc.GetPenStyle());
    // Style 5 is reported and stored; fills treat it as solid.
    m_dc.SetBrush(5, KInk);
    EXPECT_EQ(5u, m_dc.GetBrushStyle());
    EXPECT_EQ(1u, Asserts("Style == bsSolid || Style == bsNull"));
    m_dc.FillRect(0 + KGuard, 0 + KGuard, 2 + KGuard, 2 + KGuard);
    EXPECT_EQ(Box(0, 0, 1, 1), Inked());
    SCOPED_TRACE("guard");
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(SoftDrawContextTest, EmptyStackIgnoresStateAndDrawingCalls)
{
    m_dc.RestoreState(1);
    m_dc.SetBrush(zp::bsSolid, 0xFF0000FF);
    m_dc.SetPen(zp::psSolid, 4, 0xFF0000FF);
    m_dc.SetPolyFillMode(0);
    m_dc.FillRect(KGuard, KGuard, KGuard + 10, KGuard + 10);
    EXPECT_TRUE(Inked().empty());
    EXPECT_EQ(0xFFFFFFFFu, m_dc.GetBrushColor()); // the default state answers
    EXPECT_EQ(1, m_dc.GetPolyFillMode());
    EXPECT_EQ(1u, Asserts("!m_States.empty()")); // reported once
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(SoftDrawContextTest, TriangleStripAndFanDrawTheirEdges)
{
    const Point p[4] = {Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0)};
    m_dc.DrawTriangleStrip(p, 4);
    EXPECT_EQ((std::vector<std::string>{"0,0-1,0", "0,0-2,0", "2,0-1,0", "1,0-3,0", "3,0-2,0"}),
              m_dc.m_calls);
    m_dc.m_calls.clear();
    m_dc.DrawTriangleFan(p, 4);
    EXPECT_EQ((std::vector<std::string>{"0,0-1,0", "0,0-2,0", "2,0-1,0", "0,0-3,0", "3,0-2,0"}),
              m_dc.m_calls);
    m_dc.m_calls.clear();
    m_dc.DrawTriangleFan(p, 2);
    EXPECT_TRUE(m_dc.m_calls.empty());
}

TEST_F(SoftDrawContextTest, RectangleFillsAndPixels)
{
    // Inverted corners fill the normalised rectangle, right and bottom exclusive.
    m_dc.FillRect(10 + KGuard, 10 + KGuard, 5 + KGuard, 5 + KGuard);
    EXPECT_EQ(Box(5, 5, 9, 9), Inked());
    m_dc.SetBrush(zp::bsNull, 0xFF0000FF);
    m_dc.FillRect(KGuard, KGuard, KGuard + 30, KGuard + 30);
    EXPECT_EQ(Box(5, 5, 9, 9), Inked());
    // A rectangle reaching over the clip stops at it.
    const Rect wide(0, 0, 1000, KGuard + 2, false);
    m_dc.FillSolidRect(&wide, KInk);
    EXPECT_EQ(0, m_dc.GuardDamage());
    // Pixels ignore the clip but not the image.
    EXPECT_EQ(0u, m_dc.SetPixel(m_dc.GetWidth(), 0, KInk));
    EXPECT_EQ(KSentinel, m_dc.SetPixel(0, 0, KInk));
    EXPECT_EQ(KInk, m_dc.GetPixel(0, 0));
    EXPECT_EQ(0u, m_dc.GetPixel(-1, 3));
}

TEST_F(SoftDrawContextTest, ClipRectangles)
{
    TestDrawContext32 dc;
    ASSERT_TRUE(dc.Create(20, 10, true));
    Rect clip, out;
    dc.SetClipRect(nullptr);
    dc.GetClipRect(out);
    EXPECT_EQ(Rect(0, 0, 19, 9, false), out);
    EXPECT_TRUE(dc.PtVisible(Point(19, 0)));
    EXPECT_FALSE(dc.PtVisible(Point(20, 0)));
    EXPECT_FALSE(dc.IntersectClipRect(Rect(3, 3, 3, 8, false)));
    dc.GetClipRect(out);
    EXPECT_EQ(Rect(0, 0, 19, 9, false), out);
    EXPECT_TRUE(dc.IntersectClipRect(Rect(5, 2, 30, 30, false)));
    dc.GetClipRect(out);
    EXPECT_EQ(Rect(5, 2, 19, 9, false), out);
    EXPECT_FALSE(dc.RectVisible(Rect(0, 0, 0, 5, false)));
    EXPECT_TRUE(dc.RectVisible(Rect(0, 0, 5, 5, false)));
    // A clip wholly outside the image admits no pixel, not even (0, 0).
    ASSERT_TRUE(dc.SaveState());
    dc.SetClipRect(nullptr);
    dc.FillSolidRect(nullptr, 0x01010101);
    clip = Rect(50, 50, 60, 60, false);
    dc.SetClipRect(&clip);
    const Point tri[4] = {Point(0, 0), Point(5, 0), Point(0, 5), Point(0, 0)};
    dc.Polygon(tri, 4);
    dc.FillRect(0, 0, 5, 5);
    EXPECT_EQ(0x01010101u, dc.At(0, 0));
    EXPECT_EQ(0x01010101u, dc.At(1, 0));
}

TEST_F(SoftDrawContextTest, StretchBltCopiesOrScales)
{
    zp::Offscreen src(4, 4, 32, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 4);
    src.Lock();
    for (int32 i = 0; i < 16; ++i)
        reinterpret_cast<uint32*>(src.GetImage())[i] = KInk;
    src.Unlock();
    EXPECT_TRUE(m_dc.StretchBlt(Rect(KGuard, KGuard, KGuard + 4, KGuard + 4, false), src,
                                Rect(0, 0, 4, 4, false)));
    EXPECT_EQ(Box(0, 0, 3, 3), Inked());
    EXPECT_TRUE(m_dc.StretchBlt(KGuard + 10, KGuard + 10, 8, 8, src, 0, 0, 4, 4));
    EXPECT_EQ(KInk, m_dc.At(KGuard + 17, KGuard + 17));
}

// --- Polygon scan conversion ---

struct PolygonCase
{
    const char* name;
    std::vector<Point> points;
    int32 fillMode;
    int32 quality;
    std::vector<std::pair<int32, int32>> inked; // exact expected pixels, or
    std::vector<std::pair<int32, int32>> blank; // pixels that must stay empty
};

class PolygonCases : public SoftDrawContextTest, public ::testing::WithParamInterface<PolygonCase>
{
};

TEST_P(PolygonCases, FillsThePixelsOfTheRule)
{
    const PolygonCase& c = GetParam();
    m_dc.SetPolyFillMode(c.fillMode);
    m_dc.SetDrawQuality(c.quality);
    const std::vector<Point> pts = Shift(c.points);
    EXPECT_TRUE(m_dc.Polygon(pts.data(), static_cast<uint32>(pts.size())));
    const auto inked = Inked();
    if (!c.inked.empty()) {
        const std::set<std::pair<int32, int32>> expected(c.inked.begin(), c.inked.end());
        EXPECT_EQ(expected, inked);
    }
    for (const auto& p : c.blank)
        EXPECT_EQ(0u, inked.count(p)) << p.first << "," << p.second;
    EXPECT_EQ(0, m_dc.GuardDamage());
}

std::vector<std::pair<int32, int32>> SquareFill(bool topSpan)
{
    std::vector<std::pair<int32, int32>> out;
    for (int32 y = 0; y < 4; ++y)
        for (int32 x = 0; x < 4; ++x)
            out.push_back({x, y});
    if (topSpan)
        out.push_back({4, 0});
    return out;
}

std::vector<Point> Pentagram()
{
    return {Point(20, 2), Point(31, 36), Point(2, 14), Point(38, 14), Point(9, 36), Point(20, 2)};
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PolygonCases,
    ::testing::Values(PolygonCase{"SquarePlain",
                                  {Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4), Point(0, 0)},
                                  1,
                                  0,
                                  SquareFill(true),
                                  {}},
                      PolygonCase{"SquareAntialiased",
                                  {Point(0, 0), Point(4, 0), Point(4, 4), Point(0, 4), Point(0, 0)},
                                  1,
                                  1,
                                  SquareFill(false),
                                  {}},
                      PolygonCase{"BowTieEvenOdd",
                                  {Point(0, 0), Point(8, 8), Point(8, 0), Point(0, 8), Point(0, 0)},
                                  0,
                                  1,
                                  {},
                                  {{4, 1}, {4, 7}}},
                      PolygonCase{"PentagramWindingFillsTheCentre", Pentagram(), 1, 1, {}, {}},
                      PolygonCase{
                          "PentagramEvenOddLeavesTheCentre", Pentagram(), 0, 1, {}, {{20, 20}}}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return info.param.name; });

TEST_F(SoftDrawContextTest, BowTieFillsTheSameUnderBothRules)
{
    const auto pts = Shift({Point(0, 0), Point(8, 8), Point(8, 0), Point(0, 8), Point(0, 0)});
    m_dc.SetDrawQuality(1);
    m_dc.SetPolyFillMode(0);
    m_dc.Polygon(pts.data(), 5);
    const auto evenOdd = Inked();
    m_dc.ClearInner(KPaper);
    m_dc.SetPolyFillMode(1);
    m_dc.Polygon(pts.data(), 5);
    EXPECT_EQ(evenOdd, Inked());
    EXPECT_FALSE(evenOdd.empty());
}

TEST_F(SoftDrawContextTest, PentagramCentreDependsOnTheRule)
{
    const auto pts = Shift(Pentagram());
    m_dc.SetPolyFillMode(1);
    m_dc.Polygon(pts.data(), 6);
    EXPECT_EQ(1u, Inked().count({20, 20}));
    m_dc.ClearInner(KPaper);
    m_dc.SetPolyFillMode(0);
    m_dc.Polygon(pts.data(), 6);
    EXPECT_EQ(0u, Inked().count({20, 20}));
    EXPECT_EQ(1u, Inked().count({20, 8}));
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(SoftDrawContextTest, InnerRingInBothDirections)
{
    struct Case
    {
        bool sameDirection;
        int32 mode;
        bool innerFilled;
    };
    for (const Case& c : {Case{false, 0, false}, Case{false, 1, false}, Case{true, 0, false},
                          Case{true, 1, true}}) {
        m_dc.ClearInner(KPaper);
        m_dc.SetPolyFillMode(c.mode);
        std::vector<Point> rings = {Point(2, 2), Point(30, 2), Point(30, 30), Point(2, 30),
                                    Point(2, 2)};
        std::vector<Point> inner = {Point(10, 10), Point(20, 10), Point(20, 20), Point(10, 20),
                                    Point(10, 10)};
        if (!c.sameDirection)
            std::reverse(inner.begin(), inner.end());
        rings.insert(rings.end(), inner.begin(), inner.end());
        rings = Shift(rings);
        const uint32 counts[2] = {5, 5};
        EXPECT_TRUE(m_dc.PolyPolygon(rings.data(), counts, 2));
        const auto inked = Inked();
        EXPECT_EQ(c.innerFilled, inked.count({15, 15}) == 1) << c.sameDirection << c.mode;
        EXPECT_EQ(1u, inked.count({5, 15}));
        EXPECT_EQ(0, m_dc.GuardDamage());
    }
}

TEST_F(SoftDrawContextTest, PolygonAboveTheClipStartsAtTheFirstVisibleRow)
{
    // A triangle from far above; edges are entered at the clip's top row by interpolation.
    const auto pts = Shift({Point(20, -200), Point(39, 30), Point(0, 30), Point(20, -200)});
    m_dc.SetDrawQuality(1);
    m_dc.Polygon(pts.data(), 4);
    const auto inked = Inked();
    // Row 0 (y = -... + 200 rows down): the exact edges at y = 0 lie at 20 -/+ 200/230 x 20.
    // Both edges start at the truncated 2 and 36 with remainder 0: pixels 2 to 35.
    for (int32 x = 2; x <= 35; ++x)
        EXPECT_EQ(1u, inked.count({x, 0})) << x;
    EXPECT_EQ(0u, inked.count({1, 0}));
    EXPECT_EQ(0u, inked.count({36, 0}));
    EXPECT_EQ(0, m_dc.GuardDamage());
    // Drawing the same triangle in a clip that starts at its top gives the same rows below.
    TestDrawContext32 tall;
    ASSERT_TRUE(tall.Create(40, 240, true));
    tall.SaveState();
    tall.SetBrush(zp::bsSolid, KInk);
    tall.SetDrawQuality(1);
    const Point full[4] = {Point(20, 0), Point(39, 230), Point(0, 230), Point(20, 0)};
    tall.Polygon(full, 4);
    int mismatches = 0;
    for (int32 y = 0; y < 30; ++y)
        for (int32 x = 0; x < 40; ++x)
            mismatches += (tall.At(x, y + 200) == KInk) != (inked.count({x, y}) == 1);
    EXPECT_LE(mismatches, 30); // at most one pixel per row and edge differs
}

TEST_F(SoftDrawContextTest, FillBetweenEdgesUsesTheRemainders)
{
    zp::SoftDrawContext::ActiveEdge left, right;
    const Rect bounds(KGuard, KGuard, KGuard + 39, KGuard + 39, false);
    zp::SoftDrawContext::FillBrush brush;
    brush.colour = KInk;
    struct Case
    {
        int32 lx, lerr, rx, rerr, first, last;
    };
    for (const Case& c : {Case{3, 0, 7, 0, 3, 6}, Case{3, 1, 7, 0, 4, 6}, Case{3, 0, 7, 2, 3, 7},
                          Case{-50, 0, 7, 0, 0, 6}}) {
        m_dc.ClearInner(KPaper);
        left.x = c.lx + KGuard;
        left.error = c.lerr;
        right.x = c.rx + KGuard;
        right.error = c.rerr;
        m_dc.FillBetweenEdges(left, right, KGuard + 5, bounds, brush);
        EXPECT_EQ(Box(c.first, 5, c.last, 5), Inked()) << c.lx << " " << c.lerr;
    }
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(SoftDrawContextTest, DepthsInterpolatePerspectiveCorrectly)
{
    // A 10-row edge with depth 100 at the top and 300 at the bottom: at the middle row the
    // reciprocal depth lies halfway, currentZ = 150.
    struct Probe : TestDrawContext32
    {
        std::vector<uint32> z;
        void DrawScanlineEx(const ActiveEdge& l, const ActiveEdge&, int32 y, const Rect&,
                            const FillBrush&) override
        {
            if (y == KGuard + 5)
                z.push_back(l.currentZ);
        }
    } probe;
    ASSERT_TRUE(probe.Create(40, 40, true));
    probe.SaveState();
    const Point pts[4] = {Point(KGuard, KGuard), Point(KGuard, KGuard + 10),
                          Point(KGuard + 10, KGuard), Point(KGuard, KGuard)};
    const zp::uint16 depths[4] = {100, 300, 100, 100};
    zp::SoftDrawContext::FillBrush brush;
    EXPECT_TRUE(probe.FillPolygonCore(pts, 4, &zp::SoftDrawContext::FillSpanClipped,
                                      &zp::SoftDrawContext::DrawScanlineEx, brush, depths,
                                      nullptr));
    ASSERT_EQ(1u, probe.z.size());
    EXPECT_EQ(150u, probe.z[0]);
}

TEST_F(SoftDrawContextTest, TextureFillFromASavedStateFillsNothing)
{
    // A state pushed over a texture brush keeps style 8 but has no brush object.
    m_dc.SetBrush(zp::bsTexture, KInk);
    ASSERT_TRUE(m_dc.SaveState());
    EXPECT_EQ(8u, m_dc.GetBrushStyle());
    const auto pts = Shift({Point(0, 0), Point(20, 0), Point(20, 20), Point(0, 20), Point(0, 0)});
    m_dc.Polygon(pts.data(), 5);
    for (int32 y = 0; y < 40; ++y)
        for (int32 x = 0; x < 40; ++x)
            ASSERT_EQ(KPaper, m_dc.At(x + KGuard, y + KGuard));
}

TEST_F(SoftDrawContextTest, EdgeTableGrowthFailureIsReported)
{
    // The converter's first fill has to grow its edge table; when it cannot, the edges are left
    // out and the fill says so.
    const auto pts = Shift({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)});
    m_dc.SetDrawQuality(1);
    {
        FailAllocScope fail(0);
        EXPECT_FALSE(m_dc.Polygon(pts.data(), 5));
    }
    EXPECT_TRUE(Inked().empty());
    EXPECT_TRUE(m_dc.Polygon(pts.data(), 5));
    EXPECT_EQ(Box(0, 0, 9, 9), Inked());
    EXPECT_EQ(0, m_dc.GuardDamage());
}

TEST_F(SoftDrawContextTest, MaskLimitsPolygonFills)
{
    zp::Offscreen mask(m_dc.GetWidth(), m_dc.GetHeight(), 8, zp::Offscreen::KKindMemory,
                       zp::clrTypeRGB, 4);
    mask.Lock();
    std::memset(mask.GetImage(), 0, mask.GetImageSize());
    for (int32 y = 0; y < m_dc.GetHeight(); ++y)
        mask.GetImage()[y * mask.GetRowBytes() + KGuard + 2] = 7;
    mask.Unlock();
    m_dc.SetMask(&mask, 7);
    const auto pts = Shift({Point(0, 0), Point(10, 0), Point(10, 10), Point(0, 10), Point(0, 0)});
    m_dc.Polygon(pts.data(), 5);
    EXPECT_EQ(Box(2, 0, 2, 9), Inked());
    m_dc.SetMask(nullptr, 0);
}

TEST_F(SoftDrawContextTest, ResizeResetsTheClips)
{
    ASSERT_TRUE(m_dc.Resize(30, 20));
    Rect out;
    m_dc.GetClipRect(out);
    EXPECT_EQ(Rect(0, 0, 29, 19, false), out);
    EXPECT_TRUE(m_dc.PtVisible(Point(29, 19)));
    EXPECT_FALSE(m_dc.PtVisible(Point(30, 19)));
}

} // namespace
} // namespace zptest
