// The orthographic projection drives the offscreen globe: a 512 x 256 equirectangular checker
// drawn at R = 200 through OrthographicProjection, checked at sampled pixels against the
// inverse orthographic projection in long double.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBReader/OrthographicProjection.h"
#include "Platform/Graphics/Offscreen.h"
#include "Platform/Math/DoubleToInt.h"

#include <cmath>
#include <cstring>
#include <random>

namespace {

using zp::int32;
using zp::uint8;

constexpr long double KPi = 3.141592653589793238462643383279502884L;
constexpr int32 KUnits = 100000; // map units per degree
constexpr int32 KCell = 16;      // checker cell in source pixels

class OrthographicGlobe : public zptest::PlatformTest
{
};

uint8* At(const zp::Offscreen& image, int32 x, int32 y)
{
    image.Lock();
    uint8* p = image.GetImage() + static_cast<size_t>(y) * image.GetRowBytes() +
               static_cast<size_t>(x) * 4;
    image.Unlock();
    return p;
}

// Each checker cell holds its own column and row: bytes (column, row, 200).
void FillChecker(zp::Offscreen& src)
{
    for (int32 y = 0; y < 256; ++y)
        for (int32 x = 0; x < 512; ++x) {
            uint8* p = At(src, x, y);
            p[0] = static_cast<uint8>(x / KCell);
            p[1] = static_cast<uint8>(y / KCell);
            p[2] = 200;
        }
}

TEST_F(OrthographicGlobe, SampledPixelsShowTheProjectedSourceCell)
{
    zp::GeoImageBounds world;
    world.xMin = -180 * KUnits;
    world.xMax = 180 * KUnits;
    world.yMin = -90 * KUnits;
    world.yMax = 90 * KUnits;
    world.xRange = 360 * KUnits;
    world.yRange = 180 * KUnits;
    world.width = 512;
    world.height = 256;
    world.yReversed = 1; // the top row is the north

    zp::Offscreen src;
    ASSERT_TRUE(src.AllocImage(512, 256, 32, zp::clrTypeBGR, 4));
    FillChecker(src);

    const double centres[][2] = {{0.0, 0.0}, {180.0, 20.0}, {-100.0, 60.0}, {30.0, -75.0}};
    for (const auto& c : centres) {
        SCOPED_TRACE(testing::Message() << c[0] << "," << c[1]);
        // Screen rows run south: flip y.
        DBReader::OrthographicProjection proj;
        proj.Init(false, true, KUnits);
        proj.SetCenter(250, 250, 200, zp::DoubleToInt32(c[0] * KUnits),
                       zp::DoubleToInt32(c[1] * KUnits));
        zp::Offscreen dst;
        ASSERT_TRUE(dst.AllocImage(500, 500, 32, zp::clrTypeBGR, 4));
        ASSERT_TRUE(dst.TransformBlt(src, proj, world, 0, 0, 0));

        const long double p0 = c[1] * KPi / 180;
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> angle(0, 6.283185307179586), dist(0, 1);
        int32 checked = 0, wrong = 0;
        for (int32 n = 0; n < 200; ++n) {
            const double r = 0.9 * 200 * std::sqrt(dist(rng)), a = angle(rng);
            const int32 x = 250 + static_cast<int32>(std::lround(r * std::cos(a)));
            const int32 y = 250 + static_cast<int32>(std::lround(r * std::sin(a)));
            const long double X = (x - 250) / 200.0L, Y = (250 - y) / 200.0L;
            const long double rho = std::sqrt(X * X + Y * Y);
            long double lon = c[0], lat = c[1];
            if (rho > 0) {
                const long double cc = std::asin(rho);
                lat =
                    std::asin(std::cos(cc) * std::sin(p0) + Y * std::sin(cc) * std::cos(p0) / rho) *
                    180 / KPi;
                lon += std::atan2(X * std::sin(cc), rho * std::cos(cc) * std::cos(p0) -
                                                        Y * std::sin(cc) * std::sin(p0)) *
                       180 / KPi;
            }
            lon = std::fmod(lon + 540.0L, 360.0L) - 180.0L;
            const long double sx = (lon + 180) / 360 * 512, sy = (90 - lat) / 180 * 256;
            const long double bx = std::fmod(sx, (long double)KCell),
                              by = std::fmod(sy, (long double)KCell);
            // Block interpolation and the 16.16 polynomials (up to 1.5 degrees near the poles,
            // about 2 source pixels) move the cell borders.
            const long double margin = 4.5;
            if (bx < margin || bx > KCell - margin || by < margin || by > KCell - margin)
                continue;
            ++checked;
            const uint8* p = At(dst, x, y);
            if (p[2] != 200 || p[0] != static_cast<int32>(sx) / KCell ||
                p[1] != static_cast<int32>(sy) / KCell) {
                ++wrong;
                ADD_FAILURE() << "pixel " << x << "," << y << " shows cell " << int(p[0]) << ","
                              << int(p[1]) << ", the projection gives " << int32(sx / KCell) << ","
                              << int32(sy / KCell);
            }
        }
        EXPECT_GT(checked, 30);
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
