// Scaled copies: clipping and its source shift, refusals, identity scales, degenerate sources,
// the tiled and masked variants, the alpha-blended cubic copy, Scale and the resampler.

#include "OffscreenTestSupport.h"

#include "Graphics/Resampler.h"

#include <vector>

namespace {

using namespace zp;
using zptest::At;
using zptest::Get16;

using StretchTest = zptest::OffscreenTest;

Offscreen Make(int32 w, int32 h, int32 depth, uint16 type = clrTypeBGR, uint32 seed = 7)
{
    Offscreen image;
    EXPECT_TRUE(image.AllocImage(w, h, depth, type, 4));
    std::mt19937 rng(seed);
    zptest::FillRandom(image, rng);
    return image;
}

// Channels of a 5-6-5 pixel as 8-bit values (no bit replication).
void Unpack565(uint32 v, int32* c)
{
    c[0] = static_cast<int32>((v << 3) & 0xFF);
    c[1] = static_cast<int32>((v >> 3) & 0xFC);
    c[2] = static_cast<int32>((v >> 8) & 0xF8);
}

bool SamePixel(const Offscreen& a, int32 ax, int32 ay, const Offscreen& b, int32 bx, int32 by,
               int32 bytes)
{
    return std::memcmp(At(a, ax, ay), At(b, bx, by), static_cast<size_t>(bytes)) == 0;
}

TEST_F(StretchTest, IdentityScalesCopyTheSourceRectangle)
{
    struct Case
    {
        int32 depth, type;
    } cases[] = {{8, 0}, {16, 0}, {24, 0}, {32, 0}, {16, 1}, {24, 1}, {32, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " type " << c.type);
        Offscreen src = Make(20, 15, c.depth, clrTypeBGR, 1);
        Offscreen dst = Make(12, 10, c.depth, clrTypeBGR, 2);
        ASSERT_TRUE(dst.StretchBlit(1, 2, 8, 6, src, 5, 4, 8, 6, c.type));
        for (int32 y = 0; y < 6; ++y)
            for (int32 x = 0; x < 8; ++x)
                ASSERT_TRUE(SamePixel(dst, 1 + x, 2 + y, src, 5 + x, 4 + y, c.depth / 8))
                    << x << "," << y;
    }
}

TEST_F(StretchTest, ClippedOriginMovesTheSourceByTheScaledAmount)
{
    // x = -4, w = 8, sw = 16: fx = 2, the source origin moves by 8 and fx stays 2.
    Offscreen src = Make(40, 4, 32, clrTypeBGR, 3);
    Offscreen dst = Make(10, 4, 32, clrTypeBGR, 4);
    ASSERT_TRUE(dst.StretchBlit(-4, 0, 8, 4, src, 2, 0, 16, 4, 0));
    for (int32 i = 0; i < 4; ++i)
        EXPECT_TRUE(SamePixel(dst, i, 1, src, 2 + 8 + 2 * i, 1, 4)) << i;

    int32 x = -4, y = 0, w = 8, h = 4, sx = 2, sy = 0;
    ASSERT_TRUE(Offscreen::ClipBlitRect(10, 4, x, y, w, h, sx, sy, 2.0f, 1.0f));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(sx, 10);
}

TEST_F(StretchTest, BlitClipsAtTheEdges)
{
    struct Case
    {
        int32 x;
        bool result;
        int32 first, columns, fromColumn; // destination columns written and their source
    } cases[] = {{-5, true, 0, 5, 5}, {12 - 3, true, 9, 3, 0}, {12, false, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        Offscreen src = Make(10, 2, 32, clrTypeBGR, 40);
        Offscreen dst = Make(12, 2, 32, clrTypeBGR, 41);
        Offscreen before(dst);
        ClearError();
        EXPECT_EQ(dst.Blit(c.x, 0, 10, 2, src, 0, 0, 0), c.result);
        EXPECT_EQ(LastError(), 0);
        for (int32 x = 0; x < 12; ++x) {
            const bool written = x >= c.first && x < c.first + c.columns;
            EXPECT_TRUE(written ? SamePixel(dst, x, 1, src, c.fromColumn + x - c.first, 1, 4)
                                : SamePixel(dst, x, 1, before, x, 1, 4))
                << x;
        }
    }
}

TEST_F(StretchTest, StandAloneClips)
{
    struct Case
    {
        int32 x, w;
        bool ok;
        int32 cx, cw, csx;
    } cases[] = {{-5, 10, true, 0, 5, 5},
                 {7, 10, true, 7, 3, 0},
                 {10, 4, false, 0, 0, 0},
                 {-10, 10, false, 0, 0, 0}};
    for (const Case& c : cases) {
        int32 x = c.x, y = 0, w = c.w, h = 3, sx = 0, sy = 0;
        EXPECT_EQ(Offscreen::ClipBlitRect(10, 5, x, y, w, h, sx, sy), c.ok) << c.x;
        if (c.ok) {
            EXPECT_EQ(x, c.cx);
            EXPECT_EQ(w, c.cw);
            EXPECT_EQ(sx, c.csx);
        }
        int32 x2 = c.x, y2 = -1, w2 = c.w, h2 = 3;
        EXPECT_EQ(Offscreen::ClipBlitRect(10, 5, x2, y2, w2, h2), c.ok);
        if (c.ok) {
            EXPECT_EQ(y2, 0);
            EXPECT_EQ(h2, 2);
        }
    }
}

TEST_F(StretchTest, RefusalsAndResults)
{
    struct Case
    {
        int32 dDepth, sDepth;
        uint16 sType;
        int32 type;
        bool result;
        int32 error;
    } cases[] = {
        {16, 16, clrTypeBGR, 3, false, 9},  // resampler only for true colour
        {8, 8, clrTypeBGR, 5, false, 9},    //
        {24, 24, clrTypeBGR, 3, true, 0},   // the resampler
        {32, 32, clrTypeBGR, 18, true, 0},  //
        {32, 32, clrTypeBGR, 19, false, 0}, // the kernel's own refusal
        {24, 24, clrTypeBGR, -1, false, 0}, //
        {24, 32, clrTypeBGR, 3, false, 0},  // resampler needs one depth
        {24, 32, clrTypeBGR, 1, true, 0},   // the fixed kernels take both sizes
        {16, 24, clrTypeBGR, 0, false, 9},  // no kernel for the pair
        {24, 24, clrTypeRGB, 0, false, 9},  // colour types differ
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dDepth << "/" << c.sDepth << " type " << c.type);
        ClearError();
        Offscreen src = Make(16, 16, c.sDepth, c.sType, 5);
        Offscreen dst = Make(24, 24, c.dDepth, clrTypeBGR, 6);
        Offscreen before(dst);
        EXPECT_EQ(dst.StretchBlit(0, 0, 24, 24, src, 0, 0, 16, 16, c.type), c.result);
        EXPECT_EQ(LastError(), c.error);
        if (!c.result) {
            EXPECT_EQ(std::memcmp(dst.GetImage(), before.GetImage(), dst.GetImageSize()), 0);
        }
    }
    // Clipping that leaves nothing: false without an error code.
    ClearError();
    Offscreen src = Make(8, 8, 24), dst = Make(8, 8, 24);
    EXPECT_FALSE(dst.StretchBlit(8, 0, 4, 4, src, 0, 0, 8, 8, 1));
    EXPECT_FALSE(dst.StretchBlit(0, -4, 4, 4, src, 0, 0, 8, 8, 1));
    EXPECT_EQ(LastError(), 0);
}

TEST_F(StretchTest, SourceOutsideIsNeverRead)
{
    // A source rectangle reaching past every edge: only destination pixels whose position lies
    // inside the source change (the sanitizer watches the reads).
    for (int32 type : {0, 1, 2, 4}) {
        SCOPED_TRACE(type);
        Offscreen src = Make(6, 5, 32, clrTypeBGR, 8);
        Offscreen dst = Make(20, 20, 32, clrTypeBGR, 9);
        Offscreen before(dst);
        dst.StretchBlit(0, 0, 20, 20, src, -3, -2, 20, 20, type);
        if (type < 3) {
            EXPECT_EQ(std::memcmp(At(dst, 0, 0), At(before, 0, 0), 4), 0);
            EXPECT_EQ(std::memcmp(At(dst, 19, 19), At(before, 19, 19), 4), 0);
            if (type < 2) {
                EXPECT_TRUE(SamePixel(dst, 3, 2, src, 0, 0, 4));
            }
        }
    }
}

TEST_F(StretchTest, OnePixelSourcesFillWithTheirPixel)
{
    for (int32 type : {0, 1, 2})
        for (int32 depth : {16, 24, 32}) {
            SCOPED_TRACE(testing::Message() << "type " << type << " depth " << depth);
            Offscreen col = Make(1, 4, depth, clrTypeBGR, 10);
            for (int32 y = 1; y < 4; ++y) // one colour, so any filter must reproduce it
                std::memcpy(At(col, 0, y), At(col, 0, 0), static_cast<size_t>(depth / 8));
            Offscreen dst = Make(9, 7, depth, clrTypeBGR, 11);
            ASSERT_TRUE(dst.StretchBlit(0, 0, 9, 7, col, 0, 0, 1, 4, type));
            // The cubic weights sum to 1 only up to single precision, and its sums are
            // truncated: a channel may come out one below (one 5-6-5 step for 16 bits).
            const int32 slack = type == 2 ? (depth == 16 ? 8 : 1) : 0;
            for (int32 y = 0; y < 7; ++y)
                for (int32 x = 0; x < 9; ++x) {
                    int32 got[4], want[4];
                    if (depth == 16) {
                        Unpack565(Get16(dst, x, y), got);
                        Unpack565(Get16(col, 0, 0), want);
                    } else {
                        for (int32 k = 0; k < depth / 8; ++k) {
                            got[k] = At(dst, x, y)[k];
                            want[k] = At(col, 0, 0)[k];
                        }
                    }
                    for (int32 k = 0; k < (depth == 16 ? 3 : depth / 8); ++k)
                        ASSERT_LE(std::abs(got[k] - want[k]), slack) << x << "," << y;
                }
        }
}

TEST_F(StretchTest, UniformBilinearStaysUniform)
{
    Offscreen src(13, 11, 16, Offscreen::KKindMemory, clrTypeBGR, 4);
    for (int32 y = 0; y < 11; ++y)
        for (int32 x = 0; x < 13; ++x)
            zptest::Set16(src, x, y, 0xA5B7);
    Offscreen dst = Make(37, 29, 16);
    ASSERT_TRUE(dst.StretchBlit(0, 0, 37, 29, src, 0, 0, 13, 11, 1));
    for (int32 y = 0; y < 29; ++y)
        for (int32 x = 0; x < 37; ++x)
            ASSERT_EQ(Get16(dst, x, y), 0xA5B7) << x << "," << y;
}

TEST_F(StretchTest, BilinearTrueColourPathsAgree)
{
    // The 32-to-32-bit rows run two channels per operation; the 32-to-24-bit rows one at a
    // time. Both compute the same 16.16 formula, so bytes 0 to 2 agree everywhere.
    struct Case
    {
        int32 sw, sh, dw, dh;
    } cases[] = {{17, 13, 40, 31}, {40, 31, 17, 13}, {33, 9, 33, 9}, {5, 40, 7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        Offscreen src = Make(c.sw, c.sh, 32, clrTypeBGR, 30);
        Offscreen d32 = Make(c.dw + 2, c.dh, 32, clrTypeBGR, 31);
        Offscreen d24 = Make(c.dw + 2, c.dh, 24, clrTypeBGR, 32);
        ASSERT_TRUE(d32.StretchBlit(1, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh, 1));
        ASSERT_TRUE(d24.StretchBlit(1, 0, c.dw, c.dh, src, 0, 0, c.sw, c.sh, 1));
        for (int32 y = 0; y < c.dh; ++y)
            for (int32 x = 1; x <= c.dw; ++x)
                ASSERT_TRUE(SamePixel(d32, x, y, d24, x, y, 3)) << x << "," << y;
    }
}

TEST_F(StretchTest, TwentyFourBitSourceLeavesTheAlphaByte)
{
    for (int32 type : {0, 1, 2}) {
        Offscreen src = Make(5, 5, 24, clrTypeBGR, 12);
        Offscreen dst = Make(7, 7, 32, clrTypeBGR, 13);
        Offscreen before(dst);
        ASSERT_TRUE(dst.StretchBlit(0, 0, 7, 7, src, 0, 0, 5, 5, type));
        for (int32 y = 0; y < 7; ++y)
            for (int32 x = 0; x < 7; ++x)
                ASSERT_EQ(At(dst, x, y)[3], At(before, x, y)[3]);
    }
}

TEST_F(StretchTest, TileStretchRepeatsAcrossTheSeam)
{
    Offscreen src = Make(4, 3, 16, clrTypeBGR, 14);
    struct Case
    {
        float phase;
        int32 shift; // source column of destination column 0
    } cases[] = {{0.0f, 0}, {0.5f, 2}, {-0.25f, 3}, {1.25f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        Offscreen dst = Make(8, 3, 16, clrTypeBGR, 15);
        ASSERT_TRUE(dst.TileStretchBlit(0, 0, 8, 3, src, 0, 0, 8, 3, c.phase, 0.0f, 1));
        for (int32 y = 0; y < 3; ++y)
            for (int32 x = 0; x < 8; ++x)
                ASSERT_EQ(Get16(dst, x, y), Get16(src, (x + c.shift) % 4, y)) << x;
    }
    ClearError();
    Offscreen dst24 = Make(8, 3, 24);
    Offscreen src24 = Make(4, 3, 24);
    EXPECT_FALSE(dst24.TileStretchBlit(0, 0, 8, 3, src24, 0, 0, 8, 3, 0, 0, 1));
    EXPECT_EQ(LastError(), 9);
}

TEST_F(StretchTest, MaskStretchWritesOnlyUnderTheMask)
{
    for (int32 depth : {16, 24, 32}) {
        SCOPED_TRACE(depth);
        Offscreen src = Make(6, 6, depth, clrTypeBGR, 16);
        Offscreen dst = Make(12, 12, depth, clrTypeBGR, 17);
        Offscreen mask(12, 12, 8, Offscreen::KKindMemory, clrTypeBGR, 4);
        zptest::FillBytes(mask, 0);
        Offscreen before(dst);
        ASSERT_TRUE(dst.MaskStretchBlit(0, 0, 12, 12, src, 0, 0, 6, 6, mask));
        EXPECT_EQ(std::memcmp(dst.GetImage(), before.GetImage(), dst.GetImageSize()), 0);
        *At(mask, 4, 6) = 1;
        ASSERT_TRUE(dst.MaskStretchBlit(0, 0, 12, 12, src, 0, 0, 6, 6, mask));
        EXPECT_TRUE(SamePixel(dst, 4, 6, src, 2, 3, depth / 8)); // fractions 0 at even pixels
        EXPECT_TRUE(SamePixel(dst, 5, 6, before, 5, 6, depth / 8));
    }
}

TEST_F(StretchTest, AlphaStretchWithZeroOpacityKeepsTheDestination)
{
    Offscreen src = Make(8, 8, 32, clrTypeBGR, 18);
    Offscreen dst = Make(8, 8, 32, clrTypeBGR, 19);
    zptest::SetBytes(dst, 2, 2, {10, 20, 30, 0});
    Offscreen before(dst);
    ASSERT_TRUE(dst.AlphaStretchBlt(0, 0, 8, 8, src, 0, 0, 8, 8, 2, 0.0f));
    EXPECT_EQ(std::memcmp(dst.GetImage(), before.GetImage(), dst.GetImageSize()), 0);

    // A 24-bit image reaches the kernel: reported, nothing drawn, false.
    Offscreen d24 = Make(8, 8, 24);
    Offscreen b24(d24);
    EXPECT_FALSE(d24.AlphaStretchBlt(0, 0, 8, 8, src, 0, 0, 8, 8, 2, 1.0f));
    EXPECT_EQ(Asserts("zp::Offscreen::AlphaStretchBlt_Bicubic24"), 1u);
    EXPECT_EQ(zptest::LinesWith("GetColorDepth() == clrDepthRGBA && Screen.GetColorDepth() == "
                                "clrDepthRGBA")
                  .size(),
              1u);
    EXPECT_EQ(std::memcmp(d24.GetImage(), b24.GetImage(), d24.GetImageSize()), 0);
    ClearError();
    EXPECT_FALSE(dst.AlphaStretchBlt(0, 0, 8, 8, src, 0, 0, 8, 8, 1, 1.0f));
    EXPECT_EQ(LastError(), 9);
}

TEST_F(StretchTest, ScaleRoundsHalfAwayFromZero)
{
    Offscreen image = Make(101, 51, 24);
    ASSERT_TRUE(image.Scale(0.5f, 0.5f));
    EXPECT_EQ(image.GetWidth(), 51);
    EXPECT_EQ(image.GetHeight(), 26);
    EXPECT_EQ(image.GetColorDepth(), 24);
}

TEST_F(StretchTest, EveryResamplerFilterKeepsAUniformImage)
{
    for (int32 filter = 0; filter < Resampler::KFilterCount; ++filter)
        for (auto size : {std::pair<int32, int32>{7, 19}, std::pair<int32, int32>{30, 11}}) {
            SCOPED_TRACE(testing::Message() << "filter " << filter << " to " << size.second);
            Resampler r(size.first, 5, size.second, 9, Resampler::KBoundaryClamp, 0.0f, 1.0f,
                        filter, nullptr, nullptr, 1.0f, 1.0f, 0.0f, 0.0f);
            Resampler g(size.first, 5, size.second, 9, Resampler::KBoundaryClamp, 0.0f, 1.0f,
                        filter, r.GetClistX(), r.GetClistY(), 1.0f, 1.0f, 0.0f, 0.0f);
            ASSERT_EQ(r.GetStatus(), Resampler::KStatusOkay);
            ASSERT_EQ(g.GetStatus(), Resampler::KStatusOkay);
            std::vector<float> row(static_cast<size_t>(size.first), 0.625f);
            int32 rows = 0;
            for (int32 y = 0; y < 5; ++y) {
                ASSERT_TRUE(r.put_line(row.data()));
                ASSERT_TRUE(g.put_line(row.data()));
                while (const float* out = r.NextOutputRow()) {
                    const float* other = g.NextOutputRow();
                    ASSERT_NE(other, nullptr);
                    for (int32 x = 0; x < size.second; ++x) {
                        ASSERT_NEAR(out[x], 0.625f, 1e-4f) << x;
                        ASSERT_EQ(out[x], other[x]);
                    }
                    ++rows;
                }
            }
            EXPECT_EQ(rows, 9);
            EXPECT_FALSE(r.put_line(row.data())); // more rows than the source has
        }
    Resampler bad(0, 5, 5, 5, Resampler::KBoundaryClamp, 0.0f, 1.0f, 3, nullptr, nullptr, 1.0f,
                  1.0f, 0.0f, 0.0f);
    EXPECT_NE(bad.GetStatus(), Resampler::KStatusOkay);
    Resampler unknown(5, 5, 5, 5, Resampler::KBoundaryClamp, 0.0f, 1.0f, 16, nullptr, nullptr, 1.0f,
                      1.0f, 0.0f, 0.0f);
    EXPECT_FALSE(unknown.put_line(nullptr));
}

TEST_F(StretchTest, ResampledIdentityWithAnInterpolatingFilterCopies)
{
    // Lanczos-3 (type 8) and the tent (type 4) are 1 at 0 and 0 at the other integers.
    for (int32 type : {4, 8}) {
        Offscreen src = Make(9, 7, 32, clrTypeBGR, 20);
        Offscreen dst = Make(9, 7, 32, clrTypeBGR, 21);
        ASSERT_TRUE(dst.StretchBlit(0, 0, 9, 7, src, 0, 0, 9, 7, type));
        EXPECT_EQ(std::memcmp(dst.GetImage(), src.GetImage(), dst.GetImageSize()), 0);
    }
}

} // namespace
