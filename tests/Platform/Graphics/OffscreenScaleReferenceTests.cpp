// Scaled copies against pixman on the same pixels: our 16.16 bilinear kernel against pixman's
// bilinear filter, and our resampler's Lanczos-3 against pixman's separable convolution
// (Lanczos-3 reconstruction, impulse sampling). Both sides clamp at the borders (PIXMAN_REPEAT_
// PAD). The test image is photo-like: smooth gradients with a zone plate over them.

#include "OffscreenTestSupport.h"

#include <pixman.h>

#include <cmath>
#include <vector>

namespace {

using namespace zp;
using zptest::At;

using ScaleReferenceTest = zptest::OffscreenTest;

// 32-bit clrTypeBGR bytes are B, G, R, A: pixman's a8r8g8b8 words on a little-endian machine.
Offscreen PhotoLike(int32 w, int32 h)
{
    Offscreen image;
    EXPECT_TRUE(image.AllocImage(w, h, 32, clrTypeBGR, 4));
    const double cx = w * 0.4, cy = h * 0.55, k = 3.14159265358979 / (2.5 * w);
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const double r2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            const double zone = 0.5 + 0.5 * std::cos(k * r2);
            uint8* p = At(image, x, y);
            p[0] = static_cast<uint8>(std::lround(255.0 * x / (w - 1) * 0.6 + 90.0 * zone));
            p[1] = static_cast<uint8>(std::lround(255.0 * y / (h - 1) * 0.5 + 120.0 * zone));
            p[2] = static_cast<uint8>(std::lround(200.0 * (1.0 - zone) + 40.0 * x / w));
            p[3] = 255;
        }
    return image;
}

struct Diff
{
    int max = 0;
    double mean = 0;
};

Diff Compare(const Offscreen& ours, const std::vector<uint32>& theirs, int32 w, int32 h)
{
    Diff d;
    double sum = 0;
    for (int32 y = 0; y < h; ++y)
        for (int32 x = 0; x < w; ++x) {
            const uint8* p = At(ours, x, y);
            const uint32 q = theirs[static_cast<size_t>(y) * w + x];
            for (int k = 0; k < 3; ++k) {
                const int diff = std::abs(p[k] - static_cast<int>((q >> (8 * k)) & 0xFF));
                d.max = std::max(d.max, diff);
                sum += diff;
            }
        }
    d.mean = sum / (3.0 * w * h);
    return d;
}

// pixman's SRC composite of the whole source through a transform and filter.
std::vector<uint32> PixmanScaled(const Offscreen& src, int32 w, int32 h,
                                 const pixman_transform_t& t, pixman_filter_t filter,
                                 const pixman_fixed_t* params, int nParams)
{
    std::vector<uint32> out(static_cast<size_t>(w) * h, 0);
    pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, src.GetWidth(), src.GetHeight(),
                                                 reinterpret_cast<uint32_t*>(src.GetImage()),
                                                 static_cast<int>(src.GetRowBytes()));
    pixman_image_set_transform(s, &t);
    pixman_image_set_filter(s, filter, params, nParams);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, out.data(), w * 4);
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, 0, 0, 0, 0, 0, 0, w, h);
    pixman_image_unref(d);
    pixman_image_unref(s);
    return out;
}

struct Size
{
    int32 sw, sh, dw, dh;
};
const Size KSizes[] = {{160, 120, 240, 180}, {120, 90, 301, 77}, {200, 150, 130, 110}};

TEST_F(ScaleReferenceTest, BilinearMatchesPixman)
{
    for (const Size& s : KSizes) {
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh);
        Offscreen src = PhotoLike(s.sw, s.sh);
        Offscreen dst;
        ASSERT_TRUE(dst.AllocImage(s.dw, s.dh, 32, clrTypeBGR, 4));
        ASSERT_TRUE(dst.StretchBlit(0, 0, s.dw, s.dh, src, 0, 0, s.sw, s.sh, 1));
        // Our kernel samples destination pixel i at source index i x f (no half-pixel shift);
        // pixman maps pixel centres and its bilinear filter reads at the mapped point less half
        // a pixel, so the same samples need a translation of (1 - f) / 2.
        const float fx = static_cast<float>(s.sw) / s.dw, fy = static_cast<float>(s.sh) / s.dh;
        pixman_transform_t t;
        pixman_transform_init_identity(&t);
        t.matrix[0][0] = pixman_double_to_fixed(static_cast<double>(fx));
        t.matrix[1][1] = pixman_double_to_fixed(static_cast<double>(fy));
        t.matrix[0][2] = pixman_double_to_fixed(0.5 - 0.5 * fx);
        t.matrix[1][2] = pixman_double_to_fixed(0.5 - 0.5 * fy);
        const auto ref = PixmanScaled(src, s.dw, s.dh, t, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        const Diff d = Compare(dst, ref, s.dw, s.dh);
        EXPECT_LE(d.mean, 1.0);
        EXPECT_LE(d.max, 6);
    }
}

TEST_F(ScaleReferenceTest, Lanczos3MatchesPixmanSeparableConvolution)
{
    for (const Size& s : KSizes) {
        if (s.dw < s.sw || s.dh < s.sh)
            continue; // impulse sampling does not widen the filter when shrinking; we do
        SCOPED_TRACE(testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh);
        Offscreen src = PhotoLike(s.sw, s.sh);
        Offscreen dst;
        ASSERT_TRUE(dst.AllocImage(s.dw, s.dh, 32, clrTypeBGR, 4));
        ASSERT_TRUE(dst.StretchBlit(0, 0, s.dw, s.dh, src, 0, 0, s.sw, s.sh, 8));
        const double fx = double(s.sw) / s.dw, fy = double(s.sh) / s.dh;
        pixman_transform_t t;
        pixman_transform_init_scale(&t, pixman_double_to_fixed(fx), pixman_double_to_fixed(fy));
        int n = 0;
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &n, pixman_double_to_fixed(fx), pixman_double_to_fixed(fy), PIXMAN_KERNEL_LANCZOS3,
            PIXMAN_KERNEL_LANCZOS3, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 6, 6);
        ASSERT_NE(params, nullptr);
        const auto ref =
            PixmanScaled(src, s.dw, s.dh, t, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n);
        free(params);
        const Diff d = Compare(dst, ref, s.dw, s.dh);
        EXPECT_LE(d.mean, 1.0);
        EXPECT_LE(d.max, 6);
    }
}

} // namespace
