// The software globe: a 512 x 256 equirectangular checker drawn at R = 200, checked at sampled
// pixels against the inverse orthographic projection computed here in double precision; the
// seam of the source image; the halo ring; refusals.

#include "OffscreenTestSupport.h"

#include <cmath>
#include <tuple>

namespace {

using namespace zp;
using zptest::At;
using zptest::Get16;

using GlobeTest = zptest::OffscreenTest;

constexpr double KPi = 3.14159265358979323846;
constexpr double KUnits = 100000.0; // geographic units per degree
constexpr int32 KCell = 16;         // checker cell in source pixels

// The orthographic globe of a centre longitude and latitude (degrees) and its inverse.
struct Ortho
{
    double lon0, lat0, R;
    // Offset from the disc centre (pixels, y down) to degrees; false off the disc.
    bool Inverse(double dx, double dy, double& lon, double& lat) const
    {
        const double X = dx / R, Y = -dy / R, rho = std::sqrt(X * X + Y * Y);
        if (rho > 1.0)
            return false;
        const double p0 = lat0 * KPi / 180, c = std::asin(rho);
        if (rho == 0) {
            lon = lon0;
            lat = lat0;
            return true;
        }
        lat = std::asin(std::cos(c) * std::sin(p0) + Y * std::sin(c) * std::cos(p0) / rho) * 180 /
              KPi;
        lon = lon0 + std::atan2(X * std::sin(c),
                                rho * std::cos(c) * std::cos(p0) - Y * std::sin(c) * std::sin(p0)) *
                         180 / KPi;
        lon = std::fmod(lon + 540.0, 360.0) - 180.0;
        return true;
    }
};

class TestProjection : public GlobeProjection
{
public:
    explicit TestProjection(const Ortho& o) : m_o(o) {}
    bool ScreenToGeo(int32 dx, int32 dy, int32& x, int32& y) override
    {
        double lon, lat;
        if (!m_o.Inverse(dx, dy, lon, lat))
            return false;
        x = static_cast<int32>(std::lround(lon * KUnits));
        y = static_cast<int32>(std::lround(lat * KUnits));
        return true;
    }
    Ortho m_o;
};

GeoImageBounds World()
{
    GeoImageBounds b;
    b.xMin = -18000000;
    b.xMax = 18000000;
    b.yMin = -9000000;
    b.yMax = 9000000;
    b.xRange = 36000000;
    b.yRange = 18000000;
    b.width = 512;
    b.height = 256;
    b.yReversed = 1; // the top row is the north
    return b;
}

// Each checker cell holds its own column and row: bytes (column, row, 200) or, in 5-6-5,
// column | row << 5 | 25 << 11.
Offscreen Checker(int32 depth)
{
    Offscreen src;
    EXPECT_TRUE(src.AllocImage(512, 256, depth, clrTypeBGR, 4));
    for (int32 y = 0; y < 256; ++y)
        for (int32 x = 0; x < 512; ++x) {
            const int32 cx = x / KCell, cy = y / KCell;
            if (depth == 16)
                zptest::Set16(src, x, y, static_cast<uint16>(cx | (cy << 5) | (25 << 11)));
            else
                zptest::SetBytes(src, x, y, {cx, cy, 200});
        }
    return src;
}

bool CellAt(const Offscreen& dst, int32 x, int32 y, int32& cx, int32& cy)
{
    if (dst.GetColorDepth() == 16) {
        const uint16 v = Get16(dst, x, y);
        cx = v & 31;
        cy = (v >> 5) & 63;
        return (v >> 11) == 25;
    }
    const uint8* p = At(dst, x, y);
    cx = p[0];
    cy = p[1];
    return p[2] == 200;
}

TEST_F(GlobeTest, SampledPixelsShowTheProjectedSourceCell)
{
    struct Case
    {
        int32 depth, type;
        double lon0, lat0;
    } cases[] = {{32, 0, 0.0, 0.0},
                 {32, 0, 180.0, 20.0},
                 {16, 1, -100.0, 60.0},
                 {24, 2, 30.0, -75.0},
                 {16, 0, 179.0, 0.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " type " << c.type << " at "
                                        << c.lon0 << "," << c.lat0);
        const Offscreen src = Checker(c.depth);
        Offscreen dst;
        ASSERT_TRUE(dst.AllocImage(500, 500, c.depth, clrTypeBGR, 4));
        zptest::FillBytes(dst, 0);
        TestProjection proj(Ortho{c.lon0, c.lat0, 200.0});
        proj.m_centreX = 250;
        proj.m_centreY = 250;
        proj.m_radius = 200;
        ASSERT_TRUE(dst.TransformBlt(src, proj, World(), c.type, 20, 0x123456));

        std::mt19937 rng(99);
        std::uniform_real_distribution<double> angle(0, 2 * KPi), dist(0, 1);
        int32 checked = 0, wrong = 0;
        for (int32 n = 0; n < 200; ++n) {
            // Uniform over the disc within 0.9 R; plus points along the centre column, which
            // for a centre longitude of 180 is the source's seam.
            const double r = n < 180 ? 0.9 * 200 * std::sqrt(dist(rng)) : 0.0;
            const double a = angle(rng);
            const int32 x = n < 180 ? 250 + static_cast<int32>(std::lround(r * std::cos(a)))
                                    : 250 + (n % 3) - 1;
            const int32 y = n < 180 ? 250 + static_cast<int32>(std::lround(r * std::sin(a)))
                                    : 80 + 17 * (n - 180);
            double lon, lat;
            ASSERT_TRUE(proj.m_o.Inverse(x - 250, y - 250, lon, lat));
            const double sx = (lon + 180.0) / 360.0 * 512, sy = (90.0 - lat) / 180.0 * 256;
            const double bx = std::fmod(sx, KCell), by = std::fmod(sy, KCell);
            const double margin = 2.5; // interpolation across a block is not the projection
            if (bx < margin || bx > KCell - margin || by < margin || by > KCell - margin)
                continue;
            int32 cx, cy;
            ++checked;
            if (!CellAt(dst, x, y, cx, cy) || cx != static_cast<int32>(sx) / KCell ||
                cy != static_cast<int32>(sy) / KCell) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << y << " shows cell " << cx << "," << cy
                              << ", the projection gives " << sx / KCell << "," << sy / KCell;
            }
        }
        EXPECT_GT(checked, 40);
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(GlobeTest, HaloRing)
{
    const Offscreen src = Checker(32);
    for (int32 halo : {0, 20}) {
        SCOPED_TRACE(halo);
        Offscreen dst;
        ASSERT_TRUE(dst.AllocImage(500, 500, 32, clrTypeBGR, 4));
        zptest::FillBytes(dst, 100);
        TestProjection proj(Ortho{0, 0, 200.0});
        proj.m_centreX = 250;
        proj.m_centreY = 250;
        proj.m_radius = 200;
        ASSERT_TRUE(dst.TransformBlt(src, proj, World(), 0, halo, 0x0000FF)); // red
        // Distance² exactly R²: weight 200 when there is a halo (BGR: red is byte 2).
        const uint8* p = At(dst, 450, 250);
        if (halo) {
            EXPECT_EQ(p[2], (200 * 255 + 56 * 100) >> 8);
            EXPECT_EQ(p[0], (56 * 100) >> 8);
        } else {
            EXPECT_EQ(p[2], 100);
        }
        EXPECT_EQ(At(dst, 250 + 200 + halo, 250)[2], 100); // at the outer radius: unchanged
        EXPECT_EQ(At(dst, 10, 10)[2], 100);
        EXPECT_EQ(At(dst, 250, 250)[2], 200); // the globe
    }
}

TEST_F(GlobeTest, CornersOffTheGlobeInsideTheDiscLeaveTheirBlock)
{
    // A projection that fails near the centre, where every block is expected on the globe: the
    // blocks with such a corner keep their pixels, the rest of the globe is drawn.
    class Holey : public TestProjection
    {
    public:
        using TestProjection::TestProjection;
        bool ScreenToGeo(int32 dx, int32 dy, int32& x, int32& y) override
        {
            if (std::abs(dx) <= 2 && std::abs(dy) <= 6) // a block corner lies there
                return false;
            return TestProjection::ScreenToGeo(dx, dy, x, y);
        }
    };
    const Offscreen src = Checker(32);
    Offscreen dst;
    ASSERT_TRUE(dst.AllocImage(500, 500, 32, clrTypeBGR, 4));
    zptest::FillBytes(dst, 7);
    Holey proj(Ortho{0, 0, 200.0});
    proj.m_centreX = proj.m_centreY = 250;
    proj.m_radius = 200;
    ASSERT_TRUE(dst.TransformBlt(src, proj, World(), 0, 0, 0));
    EXPECT_EQ(At(dst, 250, 250)[2], 7);   // a block with the failing corner: unchanged
    EXPECT_EQ(At(dst, 250, 330)[2], 200); // elsewhere the globe
}

TEST_F(GlobeTest, Refusals)
{
    const Offscreen src = Checker(32);
    Offscreen dst16;
    ASSERT_TRUE(dst16.AllocImage(50, 50, 16, clrTypeBGR, 4));
    Offscreen dst32;
    ASSERT_TRUE(dst32.AllocImage(50, 50, 32, clrTypeBGR, 4));
    TestProjection proj(Ortho{0, 0, 20.0});
    proj.m_centreX = proj.m_centreY = 25;
    proj.m_radius = 20;
    GeoImageBounds tooWide = World();
    tooWide.width = 513;
    GeoImageBounds noRange = World();
    noRange.xRange = 100;
    struct Case
    {
        const char* name;
        Offscreen* dst;
        GeoImageBounds bounds;
        int32 type;
    } cases[] = {{"pair 16/32", &dst16, World(), 0},
                 {"type 3", &dst32, World(), 3},
                 {"bounds wider than the source", &dst32, tooWide, 0},
                 {"range below the unit of 5000", &dst32, noRange, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearError();
        EXPECT_FALSE(c.dst->TransformBlt(src, proj, c.bounds, c.type, 0, 0));
        EXPECT_EQ(LastError(), 9);
    }
    // Geometry whose sums would leave the integer range, or a negative radius.
    for (auto [cx, radius, halo] : {std::tuple<int32, int32, int32>{25, -1, 0},
                                    {25, 2147483000, 0},
                                    {25, 20, 2147483000},
                                    {-2147483000, 20, 0}}) {
        proj.m_centreX = cx;
        proj.m_radius = radius;
        ClearError();
        EXPECT_FALSE(dst32.TransformBlt(src, proj, World(), 0, halo, 0));
        EXPECT_EQ(LastError(), 9);
    }
}

} // namespace
