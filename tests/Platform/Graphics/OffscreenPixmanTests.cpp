// Blends against pixman's OVER on the same pixels: our images hold straight alpha, pixman gets
// premultiplied copies, and the destinations are opaque (where OVER and the straight-alpha
// blend describe the same colour). Differences come from rounding only: we weight by c / 256
// and truncate, pixman rounds both the premultiplication and the composite.

#include "OffscreenTestSupport.h"

#include <pixman.h>

#include <cmath>
#include <vector>

namespace {

using namespace zp;
using zptest::At;

using PixmanTest = zptest::OffscreenTest;

struct Diff
{
    int max = 0;
    double mean = 0;
};

// Colour bytes of two 32-bit BGR images (pixman's a8r8g8b8 / x8r8g8b8 words are B, G, R, A).
Diff Compare(const Offscreen& ours, const std::vector<uint32>& theirs, int32 w, int32 h)
{
    Diff d;
    double sum = 0;
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const uint8* p = At(ours, x, y);
            const uint32 q = theirs[y * w + x];
            for (int k = 0; k < 3; ++k) {
                const int diff = std::abs(p[k] - static_cast<int>((q >> (8 * k)) & 0xFF));
                d.max = std::max(d.max, diff);
                sum += diff;
            }
        }
    d.mean = sum / (3.0 * w * h);
    return d;
}

void Composite(pixman_image_t* src, pixman_image_t* mask, std::vector<uint32>& dst, int32 w,
               int32 h)
{
    pixman_image_t* target = pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, dst.data(), w * 4);
    pixman_image_composite32(PIXMAN_OP_OVER, src, mask, target, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(target);
}

TEST_F(PixmanTest, AlphaBltMatchesOver)
{
    const int32 w = 64, h = 48;
    std::mt19937 rng(1234);
    Offscreen src, dst;
    ASSERT_TRUE(src.AllocImage(w, h, 32, clrTypeBGR, 4));
    ASSERT_TRUE(dst.AllocImage(w, h, 32, clrTypeBGR, 4));
    zptest::FillRandom(src, rng);
    zptest::FillRandom(dst, rng);
    std::vector<uint32> premultiplied(w * h), theirs(w * h);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            uint8* s = At(src, x, y);
            uint8* d = At(dst, x, y);
            d[3] = 255; // opaque destination
            const uint32 a = s[3];
            uint32 word = a << 24;
            for (int k = 0; k < 3; ++k)
                word |= ((s[k] * a + 127) / 255) << (8 * k);
            premultiplied[y * w + x] = word;
            theirs[y * w + x] = d[0] | (d[1] << 8) | (d[2] << 16) | 0xFF000000u;
        }
    pixman_image_t* source =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, premultiplied.data(), w * 4);
    Composite(source, nullptr, theirs, w, h);
    pixman_image_unref(source);

    ASSERT_TRUE(dst.AlphaBlt(0, 0, w, h, src, 0, 0, 1.0f));
    const Diff d = Compare(dst, theirs, w, h);
    // Worst case of the two roundings together is 2 (checked over every channel triple).
    EXPECT_LE(d.max, 2);
    EXPECT_LE(d.mean, 0.75);
    for (int32 y = 0; y < h; ++y)
        EXPECT_EQ(At(dst, 7, y)[3], 255); // opaque stays opaque: (A x c + 255 x (256 - c)) >> 8
}

TEST_F(PixmanTest, BlendBltMatchesOverWithAConstantMask)
{
    const int32 w = 48, h = 32;
    std::mt19937 rng(99);
    for (float opacity : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        Offscreen src, dst;
        ASSERT_TRUE(src.AllocImage(w, h, 32, clrTypeBGR, 4));
        ASSERT_TRUE(dst.AllocImage(w, h, 32, clrTypeBGR, 4));
        zptest::FillRandom(src, rng);
        zptest::FillRandom(dst, rng);
        std::vector<uint32> srcWords(w * h), theirs(w * h);
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x) {
                const uint8* s = At(src, x, y);
                const uint8* d = At(dst, x, y);
                srcWords[y * w + x] = s[0] | (s[1] << 8) | (s[2] << 16) | 0xFF000000u;
                theirs[y * w + x] = d[0] | (d[1] << 8) | (d[2] << 16) | 0xFF000000u;
            }
        pixman_image_t* source =
            pixman_image_create_bits(PIXMAN_x8r8g8b8, w, h, srcWords.data(), w * 4);
        const uint16 m = static_cast<uint16>(std::lround(opacity * 255.0f)) * 257;
        const pixman_color_t maskColour = {0, 0, 0, m};
        pixman_image_t* mask = pixman_image_create_solid_fill(&maskColour);
        Composite(source, mask, theirs, w, h);
        pixman_image_unref(mask);
        pixman_image_unref(source);

        ASSERT_TRUE(dst.BlendBlt(0, 0, w, h, src, 0, 0, opacity, 0));
        const Diff d = Compare(dst, theirs, w, h);
        EXPECT_LE(d.max, 1) << opacity;
        EXPECT_LE(d.mean, 0.75) << opacity;
    }
}

} // namespace
