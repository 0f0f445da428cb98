// Rotations: angle 0 and a quarter turn, empty boxes, alpha handling, refusals, the bounds
// helpers, the turned-and-scaled copy, the samplers' borders, and 30-degree turns against
// QPainter's smooth transform on the same pixels.

#include "OffscreenTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace {

using namespace zp;
using zptest::At;
using zptest::Get16;

using RotateTest = zptest::OffscreenTest;

constexpr double KPi = 3.14159265358979323846;

Offscreen Make(int32 w, int32 h, int32 depth, uint32 seed, uint16 type = clrTypeBGR)
{
    Offscreen image;
    EXPECT_TRUE(image.AllocImage(w, h, depth, type, 4));
    std::mt19937 rng(seed);
    zptest::FillRandom(image, rng);
    return image;
}

TEST_F(RotateTest, AngleZeroCopiesIntoTheCentredRectangle)
{
    for (int32 depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Offscreen src = Make(6, 4, depth, 1);
        Offscreen dst = Make(20, 16, depth, 2);
        Offscreen before(dst);
        ASSERT_TRUE(dst.RotateBlt(10, 8, 0.0, src, 0));
        for (int32 y = 0; y < 16; ++y)
            for (int32 x = 0; x < 20; ++x) {
                const bool inside = x >= 7 && x < 13 && y >= 6 && y < 10;
                const Offscreen& from = inside ? src : before;
                const int32 fx = inside ? x - 7 : x, fy = inside ? y - 6 : y;
                ASSERT_EQ(std::memcmp(At(dst, x, y), At(from, fx, fy), depth / 8), 0)
                    << x << "," << y;
            }
    }
}

TEST_F(RotateTest, QuarterTurnMakesATwoByOneUpright)
{
    Offscreen src(2, 1, 16, Offscreen::KKindMemory, clrTypeBGR, 4);
    zptest::Set16(src, 0, 0, 0x1111);
    zptest::Set16(src, 1, 0, 0x2222);
    Offscreen dst(8, 8, 16, Offscreen::KKindMemory, clrTypeBGR, 4);
    zptest::FillBytes(dst, 0);
    ASSERT_TRUE(dst.RotateBlt(4, 4, KPi / 2, src, 0));
    int32 written = 0, minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            if (Get16(dst, x, y) != 0) {
                ++written;
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_EQ(written, 2);
    EXPECT_EQ(maxX - minX, 0); // one column
    EXPECT_EQ(maxY - minY, 1); // two rows
    // A positive angle fetches (cx + 1, cy) from (cx + cos, cy - sin): turning clockwise on
    // screen, the source's right pixel lands below its left one.
    EXPECT_EQ(Get16(dst, minX, minY), 0x1111);
    EXPECT_EQ(Get16(dst, minX, maxY), 0x2222);
}

TEST_F(RotateTest, FarCentreDrawsNothing)
{
    for (int32 type : {0, 1, 2}) {
        Offscreen src = Make(5, 5, 32, 3);
        Offscreen dst = Make(10, 10, 32, 4);
        Offscreen before(dst);
        EXPECT_TRUE(dst.RotateBlt(500, -300, 0.3, src, type));
        EXPECT_TRUE(dst.RotateBlt(1e12, -1e15, 0.3, src, type));
        EXPECT_TRUE(dst.RotateBlt(5, 5, std::nan(""), src, type));
        EXPECT_EQ(std::memcmp(dst.GetImage(), before.GetImage(), dst.GetImageSize()), 0);
    }
}

TEST_F(RotateTest, AlphaOfTrueColourTurns)
{
    Offscreen src = Make(9, 9, 32, 5);
    for (int32 y = 0; y < 9; ++y)
        for (int32 x = 0; x < 9; ++x)
            At(src, x, y)[3] = 77;
    for (int32 type : {1, 2}) {
        Offscreen dst = Make(21, 21, 32, 6);
        ASSERT_TRUE(dst.RotateBlt(10, 10, 0.4, src, type));
        EXPECT_EQ(At(dst, 10, 10)[3], type == 1 ? 77 : 255) << type;
    }
    Offscreen dst = Make(21, 21, 32, 6);
    Offscreen before(dst);
    ASSERT_TRUE(dst.RotateBlt(10, 10, 0.4, src, 0)); // nearest: byte 3 never written
    EXPECT_EQ(At(dst, 10, 10)[3], At(before, 10, 10)[3]);
}

TEST_F(RotateTest, BilinearTrueColourPathsAgree)
{
    // 32-to-32-bit turns run four positions per step; 32-to-24-bit ones one at a time through
    // the sampler. The positions and weights are the same, so bytes 0 to 2 agree everywhere.
    Offscreen src = Make(37, 23, 32, 20);
    // Centres near the top-left make source positions negative there (rounding both ways).
    for (auto centre : {std::pair<double, double>{30.25, 26.5}, {8.75, 5.5}})
        for (double angle : {0.0, 0.5236, -2.0, 3.14159265358979, 1e-7}) {
            SCOPED_TRACE(testing::Message() << angle << " about " << centre.first);
            Offscreen d32 = Make(61, 53, 32, 21), d24 = Make(61, 53, 24, 22);
            for (int32 y = 0; y < 53; ++y)
                for (int32 x = 0; x < 61; ++x)
                    std::memcpy(At(d24, x, y), At(d32, x, y), 3);
            ASSERT_TRUE(d32.RotateBlt(centre.first, centre.second, angle, src, 1));
            ASSERT_TRUE(d24.RotateBlt(centre.first, centre.second, angle, src, 1));
            for (int32 y = 0; y < 53; ++y)
                for (int32 x = 0; x < 61; ++x)
                    ASSERT_EQ(std::memcmp(At(d32, x, y), At(d24, x, y), 3), 0) << x << "," << y;
        }
}

TEST_F(RotateTest, AlphaRotateBlendsBySourceAlpha)
{
    Offscreen src = Make(7, 5, 32, 7);
    for (int32 y = 0; y < 5; ++y)
        for (int32 x = 0; x < 7; ++x)
            At(src, x, y)[3] = 0;
    Offscreen dst = Make(16, 16, 16, 8);
    Offscreen before(dst);
    ASSERT_TRUE(dst.AlphaRotateBlt(8, 8, 0.7, src, 1));
    EXPECT_EQ(std::memcmp(dst.GetImage(), before.GetImage(), dst.GetImageSize()), 0);

    // Opaque white at angle 0 covers the centred rectangle with white.
    zptest::FillBytes(src, 0xFF);
    ASSERT_TRUE(dst.AlphaRotateBlt(8, 8, 0.0, src, 1));
    EXPECT_EQ(Get16(dst, 8, 8) & 0xFFDE, 0xFFDE); // (d x 1 + 255 x 255) >> 8 per field
    EXPECT_EQ(Get16(dst, 0, 0), Get16(before, 0, 0));
}

TEST_F(RotateTest, Refusals)
{
    struct Case
    {
        const char* name;
        int32 dDepth, sDepth, type;
        bool alpha; // AlphaRotateBlt, else RotateBlt
        int32 error;
        size_t asserts;
    } cases[] = {
        {"rotate 8 to 16", 16, 8, 0, false, 9, 0},     {"rotate type 3", 24, 24, 3, false, 9, 0},
        {"alpha from 24 bits", 16, 24, 1, true, 9, 0}, {"alpha type 0", 16, 32, 0, true, 0, 0},
        {"alpha type 2", 16, 32, 2, true, 9, 0},       {"alpha into 8 bits", 8, 32, 1, true, 0, 1},
        {"alpha into 32 bits", 32, 32, 1, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearError();
        const size_t before = Asserts("zp::Offscreen::AlphaRotateBlt");
        Offscreen src = Make(4, 4, c.sDepth, 9);
        Offscreen dst = Make(8, 8, c.dDepth, 10);
        EXPECT_FALSE(c.alpha ? dst.AlphaRotateBlt(4, 4, 0.1, src, c.type)
                             : dst.RotateBlt(4, 4, 0.1, src, c.type));
        EXPECT_EQ(LastError(), c.error);
        EXPECT_EQ(Asserts("zp::Offscreen::AlphaRotateBlt") - before, c.asserts);
    }
    ClearError();
    Offscreen a = Make(8, 8, 16, 11), b = Make(8, 8, 16, 12), c = Make(9, 8, 16, 13);
    EXPECT_FALSE(a.RotateScaleBlt(0.0f, 1.0f, 4, 4, 0.1, b, 1));
    EXPECT_EQ(LastError(), 9);
    ClearError();
    EXPECT_FALSE(a.RotateScaleBlt(1.0f, 1.0f, 4, 4, 0.1, c, 1));
    EXPECT_EQ(LastError(), 9);
    ClearError();
    EXPECT_FALSE(a.RotateScaleBlt(0.0001f, 1.0f, 4, 4, 0.1, b, 1)); // no division by 0
    EXPECT_EQ(LastError(), 9);
}

TEST_F(RotateTest, RotateScaleByOneAtAngleZeroCopies)
{
    Offscreen src = Make(12, 9, 16, 14);
    Offscreen dst = Make(12, 9, 16, 15);
    ASSERT_TRUE(dst.RotateScaleBlt(1.0f, 1.0f, 6, 4, 0.0, src, 1));
    EXPECT_EQ(std::memcmp(dst.GetImage(), src.GetImage(), dst.GetImageSize()), 0);
    // Scale 2 about the centre: pixel (6 + 2k) shows source (6 + k).
    ASSERT_TRUE(dst.RotateScaleBlt(2.0f, 2.0f, 6, 4, 0.0, src, 1));
    EXPECT_EQ(Get16(dst, 8, 6), Get16(src, 7, 5));
}

TEST_F(RotateTest, Bounds)
{
    Offscreen dst = Make(100, 50, 8, 16);
    Offscreen src = Make(20, 10, 8, 17);
    int32 l, t, w, h;
    dst.GetRotatedBounds(50, 25, 0.0, 1.0, src, l, t, w, h);
    EXPECT_EQ(l, 40);
    EXPECT_EQ(t, 20);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    dst.GetRotatedBounds(50, 25, 1.0, 0.0, src, l, t, w, h); // a quarter turn
    EXPECT_EQ(l, 45);
    EXPECT_EQ(t, 15);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 20);
    dst.GetRotatedBounds(95, 2, 0.0, 1.0, src, l, t, w, h); // cut at the edges
    EXPECT_EQ(l, 85);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(w, 15);
    EXPECT_EQ(h, 10);

    int32 r[4];
    dst.GetRotatedScaledBounds(50 << 10, 25 << 10, 0.0, 1.0, 512, 512, r);
    EXPECT_EQ(r[0], 25);
    EXPECT_EQ(r[1], 12);
    EXPECT_EQ(r[2], 75);
    EXPECT_EQ(r[3], 37);
    dst.GetRotatedScaledBounds(500 << 10, 25 << 10, 0.0, 1.0, 512, 512, r);
    EXPECT_EQ(r[0] | r[1] | r[2] | r[3], 0);
}

TEST_F(RotateTest, BilinearSamplersAtTheLastColumnUseItTwice)
{
    Offscreen img = Make(3, 2, 32, 18);
    const uint32 stride = img.GetRowBytes();
    // Halfway past the last column and row: the corner pixel itself.
    const uint32 v = img.Sample_Bilinear24(2.5f, 1.5f, stride, 4, true);
    const uint8* p = At(img, 2, 1);
    EXPECT_EQ(v, uint32(p[0] | (p[1] << 8) | (p[2] << 16) | (p[3] << 24)));
    EXPECT_EQ(img.Sample_BilinearFx24((2 << 10) + 512, (1 << 10) + 512, stride, 4, false),
              uint32(p[0] | (p[1] << 8) | (p[2] << 16) | 0xFF000000u));
    Offscreen i16 = Make(3, 2, 16, 19);
    EXPECT_EQ(i16.Sample_Bilinear16(2.5f, 1.5f, i16.GetRowBytes() / 2), Get16(i16, 2, 1));
    EXPECT_EQ(i16.Sample_BilinearFx16((2 << 10) + 700, (1 << 10) + 3, i16.GetRowBytes() / 2),
              Get16(i16, 2, 1));
}

// --- Against QPainter -------------------------------------------------------------------------

struct Footprint
{
    std::vector<uint8> inside;
    int32 w = 0, h = 0;
    bool At(int32 x, int32 y) const
    {
        return x >= 0 && y >= 0 && x < w && y < h && inside[static_cast<size_t>(y) * w + x];
    }
    bool Near(int32 x, int32 y) const
    {
        for (int32 dy = -1; dy <= 1; ++dy)
            for (int32 dx = -1; dx <= 1; ++dx)
                if (At(x + dx, y + dy))
                    return true;
        return false;
    }
};

// Pixels a drawing changes: drawn twice over two backgrounds, compared.
template <typename Draw> Footprint FootprintOf(int32 w, int32 h, const Draw& draw)
{
    QImage a(w, h, QImage::Format_RGB32), b(w, h, QImage::Format_RGB32);
    a.fill(0xFF000000u);
    b.fill(0xFFFFFFFFu);
    draw(a);
    draw(b);
    Footprint f;
    f.w = w;
    f.h = h;
    f.inside.resize(static_cast<size_t>(w) * h);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x)
            f.inside[static_cast<size_t>(y) * w + x] = a.pixel(x, y) == b.pixel(x, y);
    return f;
}

TEST_F(RotateTest, ThirtyDegreesMatchesQPainterSmoothTransform)
{
    const int32 W = 96, H = 64, DW = 160, DH = 140;
    Offscreen src;
    ASSERT_TRUE(src.AllocImage(W, H, 32, clrTypeBGR, 4));
    for (int32 y = 0; y < H; ++y)
        for (int32 x = 0; x < W; ++x) {
            uint8* p = At(src, x, y);
            const double zone = 0.5 + 0.5 * std::cos((x - 40.0) * (x - 40.0) / 90.0 +
                                                     (y - 30.0) * (y - 30.0) / 70.0);
            p[0] = static_cast<uint8>(std::lround(2.0 * x + 60 * zone));
            p[1] = static_cast<uint8>(std::lround(3.0 * y + 50 * zone));
            p[2] = static_cast<uint8>(std::lround(200 * (1 - zone) + 40));
            p[3] = 255;
        }
    const QImage view(src.GetImage(), W, H, static_cast<int>(src.GetRowBytes()),
                      QImage::Format_RGB32);
    for (double degrees : {30.0, -30.0, 210.0}) {
        SCOPED_TRACE(degrees);
        const double cx = 80, cy = 70, angle = degrees * KPi / 180.0;
        // Our kernel samples source index R(-angle)(X - c) + (W/2, H/2) for destination pixel X;
        // QPainter maps pixel centres, so the same samples come from this transform.
        QTransform t;
        t.translate(cx + 0.5, cy + 0.5);
        t.rotate(degrees);
        t.translate(-(W / 2 + 0.5), -(H / 2 + 0.5));
        auto qt = [&](QImage& target) {
            QPainter p(&target);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.setTransform(t);
            p.drawImage(0, 0, view);
        };
        auto ours = [&](QImage& target) {
            Offscreen dst;
            dst.SetInfoAndBuffer(target.bits(), DW, DH, 32, clrTypeBGR, 4);
            ASSERT_TRUE(dst.RotateBlt(cx, cy, angle, src, 1));
            dst.Detach(false);
        };
        const Footprint fq = FootprintOf(DW, DH, qt), fo = FootprintOf(DW, DH, ours);
        QImage a(DW, DH, QImage::Format_RGB32), b(DW, DH, QImage::Format_RGB32);
        a.fill(0xFF000000u);
        b.fill(0xFF000000u);
        qt(a);
        ours(b);
        double sum = 0;
        int32 n = 0, strays = 0;
        for (int32 y = 0; y < DH; ++y)
            for (int32 x = 0; x < DW; ++x) {
                if (fq.At(x, y) != fo.At(x, y) && !(fq.At(x, y) ? fo.Near(x, y) : fq.Near(x, y)))
                    ++strays;
                if (!fq.At(x, y) || !fo.At(x, y))
                    continue;
                const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
                n += 3;
            }
        EXPECT_EQ(strays, 0);
        ASSERT_GT(n, 3 * W * H * 9 / 10);
        EXPECT_LE(sum / n, 2.0);
    }
}

} // namespace
