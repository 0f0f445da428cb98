// Reference images from cairo: wide polylines against cairo strokes with the same caps and
// joins, and plain-quality polygon fills against cairo's aliased fills with the same rule.

#include "DrawTestSupport.h"

#include <cairo.h>

#include <cmath>

namespace zptest {
namespace {

using zp::int32;
using zp::uint32;
using Point = zp::DrawContext::Point;

constexpr int32 KSize = 512;

// A cairo A8 surface of KSize x KSize, cleared for each drawing.
class CairoCanvas
{
public:
    CairoCanvas()
    {
        m_surface = cairo_image_surface_create(CAIRO_FORMAT_A8, KSize, KSize);
        m_cr = cairo_create(m_surface);
    }
    ~CairoCanvas()
    {
        cairo_destroy(m_cr);
        cairo_surface_destroy(m_surface);
    }
    cairo_t* Begin()
    {
        cairo_save(m_cr);
        cairo_set_operator(m_cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(m_cr);
        cairo_restore(m_cr);
        cairo_new_path(m_cr);
        return m_cr;
    }
    void Flush()
    {
        cairo_surface_flush(m_surface);
        m_data = cairo_image_surface_get_data(m_surface);
        m_stride = cairo_image_surface_get_stride(m_surface);
    }
    int32 At(int32 x, int32 y) { return m_data[y * m_stride + x]; }

private:
    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    const unsigned char* m_data = nullptr;
    int32 m_stride = 0;
};

class DrawReferenceTest : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        ASSERT_TRUE(m_dc.CreateGuarded(KSize, KSize, 0xFF000000));
        ASSERT_TRUE(m_dc.SaveState());
        m_dc.SetBrush(zp::bsSolid, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        m_dc.~TestDrawContext32();
        new (&m_dc) TestDrawContext32();
        DrawTest::TearDown();
    }
    int32 Ours(int32 x, int32 y)
    {
        return static_cast<int32>(m_dc.At(x + KGuard, y + KGuard) & 0xFF);
    }
    void Clear() { m_dc.ClearInner(0xFF000000); }
    std::vector<Point> Shifted(const std::vector<Point>& pts)
    {
        std::vector<Point> out(pts);
        for (Point& p : out)
            p = Point(p.x + KGuard, p.y + KGuard);
        return out;
    }
    TestDrawContext32 m_dc;
    CairoCanvas m_cairo;
};

// A polyline of 2 to 8 points whose turns are all exactly 90 degrees (round joins) or all at
// most 45 degrees (mitred joins), kept inside the image.
std::vector<Point> RandomPolyline(std::mt19937& rng, bool rightAngles)
{
    std::uniform_int_distribution<int32> start(100, 412), len(15, 80), count(2, 8), coin(0, 1);
    std::uniform_real_distribution<double> angle(0.0, 2 * M_PI), turn(-M_PI / 4, M_PI / 4);
    std::vector<Point> pts{Point(start(rng), start(rng))};
    double heading = rightAngles ? M_PI / 2 * coin(rng) : angle(rng);
    const int32 n = count(rng);
    double x = pts[0].x, y = pts[0].y;
    for (int32 i = 1; i < n; ++i) {
        const int32 l = len(rng);
        double nx = x + std::cos(heading) * l, ny = y + std::sin(heading) * l;
        if (nx < 30 || nx > KSize - 30 || ny < 30 || ny > KSize - 30)
            break;
        Point p(zp::DoubleToIntRound<int32>(nx), zp::DoubleToIntRound<int32>(ny));
        if (rightAngles) // keep the turn exact in integers
            p = std::abs(std::cos(heading)) > 0.5 ? Point(p.x, pts.back().y)
                                                  : Point(pts.back().x, p.y);
        if (p == pts.back())
            break;
        pts.push_back(p);
        x = p.x;
        y = p.y;
        heading += rightAngles ? (coin(rng) ? M_PI / 2 : -M_PI / 2) : turn(rng);
    }
    if (pts.size() < 2)
        pts.push_back(Point(pts[0].x + 20, pts[0].y));
    return pts;
}

TEST_F(DrawReferenceTest, WidePolylinesMatchCairoStrokes)
{
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int32> width(3, 20);
    double worstMean = 0;
    for (int32 round = 0; round < 60; ++round) {
        const bool rightAngles = round % 2 == 0;
        const std::vector<Point> pts = RandomPolyline(rng, rightAngles);
        const int32 w = width(rng);
        Clear();
        const auto shifted = Shifted(pts);
        m_dc.GetThickLineDraw()->DrawPolyline(shifted.data(), static_cast<int32>(shifted.size()), w,
                                              0xFFFFFFFF);
        cairo_t* cr = m_cairo.Begin();
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_set_line_width(cr, w);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, rightAngles ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
        cairo_set_miter_limit(cr, 10.0);
        cairo_move_to(cr, pts[0].x, pts[0].y);
        for (size_t i = 1; i < pts.size(); ++i)
            cairo_line_to(cr, pts[i].x, pts[i].y);
        cairo_stroke(cr);
        m_cairo.Flush();

        int64_t diff = 0, footprint = 0;
        for (int32 y = 0; y < KSize; ++y) {
            for (int32 x = 0; x < KSize; ++x) {
                const int32 a = Ours(x, y), b = m_cairo.At(x, y);
                if (a == 0 && b == 0)
                    continue;
                ++footprint;
                diff += std::abs(a - b);
                if (a != 0 && b == 0) {
                    bool near = false;
                    for (int32 dy = -1; dy <= 1 && !near; ++dy)
                        for (int32 dx = -1; dx <= 1 && !near; ++dx) {
                            const int32 nx = x + dx, ny = y + dy;
                            near = nx >= 0 && ny >= 0 && nx < KSize && ny < KSize &&
                                   m_cairo.At(nx, ny) != 0;
                        }
                    ASSERT_TRUE(near) << "round " << round << " pixel " << x << "," << y;
                }
            }
        }
        ASSERT_GT(footprint, 0);
        const double mean = double(diff) / double(footprint);
        worstMean = std::max(worstMean, mean);
        EXPECT_LE(mean, 2.0) << "round " << round << " width " << w;
        if (mean > 2.0) {
            for (const Point& p : pts)
                std::printf("(%d,%d) ", p.x, p.y);
            int32 shown = 0;
            for (int32 y = 0; y < KSize && shown < 12; ++y)
                for (int32 x = 0; x < KSize && shown < 12; ++x)
                    if (std::abs(Ours(x, y) - m_cairo.At(x, y)) > 40) {
                        std::printf("[%d,%d ours %d cairo %d] ", x, y, Ours(x, y),
                                    m_cairo.At(x, y));
                        ++shown;
                    }
            std::printf("\n");
        }
    }
    RecordProperty("worst_mean_difference", std::to_string(worstMean));
    EXPECT_EQ(0, m_dc.GuardDamage());
}

// A random polygon of 3 to 40 points, closed.
std::vector<Point> RandomPolygon(std::mt19937& rng)
{
    std::uniform_int_distribution<int32> count(3, 40), coord(0, KSize - 1);
    std::vector<Point> pts;
    const int32 n = count(rng);
    for (int32 i = 0; i < n; ++i)
        pts.push_back(Point(coord(rng), coord(rng)));
    pts.push_back(pts[0]);
    return pts;
}

// Whether cairo's antialiased coverage is partial anywhere in the 3 x 3 block about (x, y):
// the pixel lies on the boundary (thin spikes included).
bool NearBoundary(CairoCanvas& smooth, int32 x, int32 y)
{
    for (int32 dy = -1; dy <= 1; ++dy)
        for (int32 dx = -1; dx <= 1; ++dx) {
            const int32 nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= KSize || ny >= KSize)
                continue;
            const int32 s = smooth.At(nx, ny);
            if (s != 0 && s != 255)
                return true;
        }
    return false;
}

// Plain quality samples each pixel at its top-left corner (pixel x on row y is filled when the
// corner (x, y) lies inside): cairo's aliased fill samples pixel centres, so its path is moved by
// half a pixel. Samples exactly on an edge may go either way; they lie on the boundary, where
// cairo's antialiased coverage of the half-shifted path is partial.
TEST_F(DrawReferenceTest, PlainPolygonsMatchCairoAliasedFills)
{
    std::mt19937 rng(99);
    CairoCanvas smooth;
    int64_t worstInterior = 0;
    for (int32 round = 0; round < 200; ++round) {
        const std::vector<Point> pts = RandomPolygon(rng);
        const int32 mode = round % 2;
        Clear();
        m_dc.SetPolyFillMode(mode);
        const auto shifted = Shifted(pts);
        // Without the horizontal-edge spans (drawn only in plain quality, on the bounds' rows),
        // which cairo has no counterpart for.
        m_dc.SetDrawQuality(1);
        ASSERT_TRUE(m_dc.Polygon(shifted.data(), static_cast<uint32>(shifted.size())));
        for (CairoCanvas* canvas : {&m_cairo, &smooth}) {
            cairo_t* cr = canvas->Begin();
            cairo_set_antialias(cr, canvas == &m_cairo ? CAIRO_ANTIALIAS_NONE
                                                       : CAIRO_ANTIALIAS_DEFAULT);
            cairo_set_fill_rule(cr, mode == 0 ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
            for (const Point& p : pts)
                cairo_line_to(cr, p.x + 0.5, p.y + 0.5);
            cairo_close_path(cr);
            cairo_fill(cr);
            canvas->Flush();
        }
        int64_t ours = 0, theirs = 0, interiorMismatch = 0;
        for (int32 y = 0; y < KSize; ++y) {
            for (int32 x = 0; x < KSize; ++x) {
                const bool a = Ours(x, y) != 0, b = m_cairo.At(x, y) != 0;
                ours += a;
                theirs += b;
                if (a != b && !NearBoundary(smooth, x, y))
                    ++interiorMismatch;
            }
        }
        worstInterior = std::max(worstInterior, interiorMismatch);
        EXPECT_EQ(0, interiorMismatch) << "round " << round;
        EXPECT_LE(std::abs(double(ours - theirs)), 0.005 * double(theirs) + 1) << "round " << round;
    }
    RecordProperty("worst_interior_mismatch", std::to_string(worstInterior));
    EXPECT_EQ(0, m_dc.GuardDamage());
}

} // namespace
} // namespace zptest
