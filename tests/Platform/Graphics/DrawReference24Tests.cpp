// Reference images of the 24- and 32-bit contexts: antialiased polygons, ellipses and one-pixel
// lines against cairo's antialiased rendering of the same paths, white on black; the same scene
// on both depths, identical in its colour bytes; and the fills of the 16-bit context, expanded
// from 5-6-5, against cairo within the channel quantisation.

#include "SoftDraw24TestSupport.h"

#include "Platform/Graphics/SoftDrawContext16.h"

#include <cairo.h>

#include <cmath>
#include <random>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using Point = zp::DrawContext::Point;

constexpr int32 KSize = 256;

// A grey cairo image (the red byte of an RGB24 surface), cleared to black for each shape.
class CairoGrey
{
public:
    CairoGrey()
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, KSize, KSize);
        m_cr = cairo_create(m_surface);
    }
    ~CairoGrey()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* Begin()
    {
        cairo_set_source_rgb(m_cr, 0, 0, 0);
        cairo_paint(m_cr);
        cairo_set_source_rgb(m_cr, 1, 1, 1);
        cairo_new_path(m_cr);
        return m_cr;
    }
    int32 At(int32 x, int32 y)
    {
        cairo_surface_flush(m_surface);
        const unsigned char* d = cairo_image_surface_get_data(m_surface);
        const int32 stride = cairo_image_surface_get_stride(m_surface);
        return (reinterpret_cast<const uint32*>(d + y * stride)[x] >> 16) & 0xFF;
    }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
};

std::vector<Point> RandomPolygon(std::mt19937& rng)
{
    std::uniform_int_distribution<int32> count(3, 12), coord(8, KSize - 8);
    std::vector<Point> pts;
    const int32 n = count(rng);
    for (int32 i = 0; i < n; ++i)
        pts.push_back(Point(coord(rng), coord(rng)));
    pts.push_back(pts[0]);
    return pts;
}

class DrawReference24Test : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        for (int depth : {24, 32}) {
            m_canvas.emplace_back(new Canvas24(depth));
            ASSERT_TRUE(m_canvas.back()->Create(KSize, KSize, 0xFF000000));
            zp::SoftDrawContext24& dc = m_canvas.back()->Dc();
            dc.SetDrawQuality(zp::dqAntialiased);
            dc.SetPen(zp::psNull, 0, 0);
            dc.SetBrush(zp::bsSolid, 0xFFFFFFFF);
            dc.SetPolyFillMode(1);
        }
        m_dc16.reset(new zp::SoftDrawContext16());
        ASSERT_TRUE(m_dc16->Create(KSize + 2 * KGuard, KSize + 2 * KGuard, true));
        ASSERT_TRUE(m_dc16->SaveState());
        m_dc16->SetDrawQuality(zp::dqAntialiased);
        m_dc16->SetPen(zp::psNull, 0, 0);
        m_dc16->SetBrush(zp::bsSolid, 0xFFFFFFFF);
        m_dc16->SetPolyFillMode(1);
        const zp::DrawContext::Rect clip(KGuard, KGuard, KGuard + KSize - 1, KGuard + KSize - 1,
                                         false);
        m_dc16->SetClipRect(&clip);
        Clear16();
    }
    void TearDown() override
    {
        for (auto& c : m_canvas)
            EXPECT_EQ(0, c->GuardDamage());
        m_canvas.clear();
        if (m_dc16) {
            EXPECT_EQ(0, GuardDamage16());
        }
        m_dc16.reset();
        DrawTest::TearDown();
    }
    // Mean absolute difference of the red bytes over the pixels either side paints, and the
    // count of pixels whose values differ between the two depths.
    double Compare(CairoGrey& cairo, int64_t& depthMismatch)
    {
        int64_t diff = 0, footprint = 0;
        for (int32 y = 0; y < KSize; ++y)
            for (int32 x = 0; x < KSize; ++x) {
                const uint32 a = m_canvas[0]->At(x, y), b = m_canvas[1]->At(x, y);
                depthMismatch += a != b;
                const int32 ours = static_cast<int32>(a & 0xFF), theirs = cairo.At(x, y);
                if (ours == 0 && theirs == 0)
                    continue;
                ++footprint;
                diff += std::abs(ours - theirs);
            }
        return footprint ? double(diff) / double(footprint) : 0.0;
    }
    std::vector<Point> Shifted(const std::vector<Point>& pts)
    {
        std::vector<Point> out;
        for (const Point& p : pts)
            out.push_back(G(p.x, p.y));
        return out;
    }
    // Mean absolute difference of the 16-bit context's red channel (expanded from 5 bits) from
    // cairo over the pixels either side paints.
    double Compare16(CairoGrey& cairo)
    {
        int64_t diff = 0, footprint = 0;
        for (int32 y = 0; y < KSize; ++y)
            for (int32 x = 0; x < KSize; ++x) {
                const int32 ours =
                    static_cast<int32>(m_dc16->GetPixel(x + KGuard, y + KGuard) & 0xFF);
                const int32 theirs = cairo.At(x, y);
                if (ours == 0 && theirs == 0)
                    continue;
                ++footprint;
                diff += std::abs(ours - theirs);
            }
        return footprint ? double(diff) / double(footprint) : 0.0;
    }
    // The 16-bit canvas: black inside, the sentinel value in its guard band.
    void Clear16()
    {
        m_dc16->FillPixels(nullptr, KSentinel16);
        const zp::DrawContext::Rect inner(KGuard, KGuard, KGuard + KSize, KGuard + KSize, false);
        m_dc16->FillPixels(&inner, 0);
    }
    int GuardDamage16()
    {
        int damaged = 0;
        for (int32 y = 0; y < KSize + 2 * KGuard; ++y)
            for (int32 x = 0; x < KSize + 2 * KGuard; ++x) {
                const bool inner =
                    x >= KGuard && x < KGuard + KSize && y >= KGuard && y < KGuard + KSize;
                const zp::uint16 v = reinterpret_cast<const zp::uint16*>(
                    m_dc16->GetImage() + y * m_dc16->GetRowBytes())[x];
                damaged += !inner && v != KSentinel16;
            }
        return damaged;
    }
    static constexpr zp::uint16 KSentinel16 = 0x5A3C;
    std::vector<std::unique_ptr<Canvas24>> m_canvas;
    std::unique_ptr<zp::SoftDrawContext16> m_dc16;
};

TEST_F(DrawReference24Test, AntialiasedPolygonsAndEllipsesMatchCairoFills)
{
    std::mt19937 rng(4242);
    CairoGrey cairo;
    double worst = 0, worst16 = 0;
    int64_t mismatch = 0;
    for (int32 round = 0; round < 60; ++round) {
        std::vector<Point> pts;
        if (round % 3 == 2) {
            std::uniform_int_distribution<int32> c(40, KSize - 40), r(10, 38);
            const int32 cx = c(rng), cy = c(rng), rx = r(rng), ry = r(rng);
            for (auto& canvas : m_canvas) {
                canvas->Clear(0xFF000000);
                canvas->Dc().Ellipse(G(cx - rx, cy - ry), G(cx + rx, cy + ry));
            }
            Clear16();
            m_dc16->Ellipse(G(cx - rx, cy - ry), G(cx + rx, cy + ry));
            // Ellipse draws through Polygon; cairo fills the same 25 points.
            for (const Point& p : m_canvas[0]->Spied().m_polygon)
                pts.push_back(Point(p.x - KGuard, p.y - KGuard));
        } else {
            pts = RandomPolygon(rng);
            const auto shifted = Shifted(pts);
            for (auto& canvas : m_canvas) {
                canvas->Clear(0xFF000000);
                ASSERT_TRUE(canvas->Dc().Polygon(shifted.data(), uint32(shifted.size())));
            }
            Clear16();
            ASSERT_TRUE(m_dc16->Polygon(shifted.data(), uint32(shifted.size())));
        }
        cairo_t* cr = cairo.Begin();
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Point& p : pts)
            cairo_line_to(cr, p.x, p.y);
        cairo_close_path(cr);
        cairo_fill(cr);
        const double mean = Compare(cairo, mismatch);
        worst = std::max(worst, mean);
        EXPECT_LE(mean, 8.0) << "round " << round;
        // 5-bit channels: white itself is 248, and each edge pixel loses up to 8 more.
        const double mean16 = Compare16(cairo);
        worst16 = std::max(worst16, mean16);
        EXPECT_LE(mean16, 8.0 + 8.0) << "round " << round;
    }
    EXPECT_EQ(0, mismatch);
    RecordProperty("worst_mean_difference", std::to_string(worst));
    std::printf("worst mean difference (fills): %.3f, 16 bits %.3f\n", worst, worst16);
}

// A hairline's coverage per column differs from cairo's (which grows with the slope), so the
// lines are compared by where they lie: the coverage-weighted row of each column.
TEST_F(DrawReference24Test, AntialiasedThinLinesFollowCairoHairlines)
{
    std::mt19937 rng(777);
    std::uniform_int_distribution<int32> coord(4, KSize - 4);
    CairoGrey cairo;
    double worst = 0;
    int64_t mismatch = 0;
    for (int32 round = 0; round < 40; ++round) {
        Point a(coord(rng), coord(rng)), b(coord(rng), coord(rng));
        if (std::abs(b.y - a.y) > std::abs(b.x - a.x)) // x-major only: columns are the steps
            b = Point(b.y, b.x), a = Point(a.y, a.x);
        if (std::abs(b.x - a.x) < 4)
            continue;
        for (auto& canvas : m_canvas) {
            canvas->Clear(0xFF000000);
            canvas->Dc().SetPen(zp::psSolid, 0, 0xFFFFFFFF);
            canvas->Dc().Line(G(a.x, a.y), G(b.x, b.y));
        }
        cairo_t* cr = cairo.Begin();
        cairo_set_line_width(cr, 1.0);
        cairo_move_to(cr, a.x + 0.5, a.y + 0.5);
        cairo_line_to(cr, b.x + 0.5, b.y + 0.5);
        cairo_stroke(cr);
        Compare(cairo, mismatch);
        for (int32 x = std::min(a.x, b.x) + 1; x < std::max(a.x, b.x); ++x) {
            double ours = 0, oursW = 0, theirs = 0, theirsW = 0;
            for (int32 y = 0; y < KSize; ++y) {
                const double o = m_canvas[0]->At(x, y) & 0xFF, t = cairo.At(x, y);
                ours += o * y;
                oursW += o;
                theirs += t * y;
                theirsW += t;
            }
            ASSERT_GT(oursW, 0) << "round " << round << " column " << x;
            const double d = std::fabs(ours / oursW - theirs / theirsW);
            worst = std::max(worst, d);
            EXPECT_LE(d, 0.25) << "round " << round << " column " << x;
        }
    }
    EXPECT_EQ(0, mismatch);
    std::printf("worst row difference (thin lines): %.3f\n", worst);
}

} // namespace
} // namespace zptest
