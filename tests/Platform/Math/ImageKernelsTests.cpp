// Image filter kernels: the edge cases of each kernel, the untouched border, and the table that
// start-up installs.

#include "Platform/Math/ImageKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zp;

// A plane of w x h pixels filled from a function, with stride w + 3 (padding 0xEE).
struct Plane
{
    int32 w, h, stride;
    std::vector<uint8> px;
    template <typename F> Plane(int32 w_, int32 h_, F f) : w(w_), h(h_), stride(w_ + 3)
    {
        px.assign(static_cast<size_t>(stride) * h, 0xEE);
        for (int32 y = 0; y < h; ++y)
            for (int32 x = 0; x < w; ++x)
                px[y * stride + x] = static_cast<uint8>(f(x, y));
    }
};

TEST(ImageKernels, SmallPlanesAreLeftAlone)
{
    Plane src(2, 8, [](int, int) { return 9; });
    std::vector<uint8> dst(64, 7);
    std::vector<int16> d16(64, 7), d16b(64, 7);
    const int16 w9[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    int16 w25[25];
    for (auto& v : w25)
        v = 1;
    MaxFilter3x3(src.px.data(), dst.data(), 2, 8, src.stride, 8, 0);
    SobelGradients16(src.px.data(), d16.data(), d16b.data(), 2, 8, src.stride, 8);
    Correlate3x3To8(src.px.data(), dst.data(), w9, 2, 8, src.stride, 8, 1, 0);
    Plane four(4, 8, [](int, int) { return 9; });
    Correlate5x5To16(four.px.data(), d16.data(), w25, 4, 8, four.stride, 8);
    for (uint8 v : dst)
        EXPECT_EQ(v, 7);
    for (int16 v : d16)
        EXPECT_EQ(v, 7);
}

TEST(ImageKernels, MaxAndMinFiltersByShape)
{
    // Centre 50, one bright diagonal neighbour 200, the rest 10.
    Plane src(3, 3, [](int x, int y) {
        return x == 1 && y == 1 ? 50 : x == 0 && y == 0 ? 200 : 10;
    });
    uint8 dst[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    MaxFilter3x3(src.px.data(), dst, 3, 3, src.stride, 3, 1);
    EXPECT_EQ(dst[4], 50);
    MaxFilter3x3(src.px.data(), dst, 3, 3, src.stride, 3, 0);
    EXPECT_EQ(dst[4], 200);
    MinFilter3x3(src.px.data(), dst, 3, 3, src.stride, 3, 1);
    EXPECT_EQ(dst[4], 10);
    for (int i : {0, 1, 2, 3, 5, 6, 7, 8})
        EXPECT_EQ(dst[i], 1) << "border " << i;
}

TEST(ImageKernels, SobelOnAVerticalEdge)
{
    Plane src(6, 4, [](int x, int) { return x < 3 ? 0 : 255; });
    std::vector<int16> dx(24, -1), dy(24, -1);
    SobelGradients16(src.px.data(), dx.data(), dy.data(), 6, 4, src.stride, 6);
    EXPECT_EQ(dx[6 + 2], 1020);
    EXPECT_EQ(dx[6 + 3], 1020);
    EXPECT_EQ(dy[6 + 2], 0);
    EXPECT_EQ(dx[6 + 1], 0);
    EXPECT_EQ(dx[0], -1);

    // Divisor 4, offset 1020: -1020 -> 0, 0 -> 255, 1020 -> 255 (saturated).
    Plane falling(6, 3, [](int x, int) { return x < 3 ? 255 : 0; });
    std::vector<uint8> bx(18, 1), by(18, 1);
    SobelGradients8(falling.px.data(), bx.data(), by.data(), 6, 3, falling.stride, 6, 4, 1020);
    EXPECT_EQ(bx[6 + 2], 0);
    EXPECT_EQ(bx[6 + 1], 255);
    EXPECT_EQ(by[6 + 2], 255);
    SobelGradients8(src.px.data(), bx.data(), by.data(), 6, 3, src.stride, 6, 4, 1020);
    EXPECT_EQ(bx[6 + 2], 255);
    // A zero divisor counts as 1 instead of dividing by zero.
    SobelGradients8(src.px.data(), bx.data(), by.data(), 6, 3, src.stride, 6, 0, 0);
    EXPECT_EQ(bx[6 + 2], 255);
}

TEST(ImageKernels, CorrelationsAccumulateIn16Bits)
{
    Plane src(5, 5, [](int x, int y) { return x + 10 * y; });
    const int16 w9[9] = {0, 0, 0, 0, 1, 0, 0, 0, -1}; // centre minus bottom-right
    std::vector<int16> d16(25, 0);
    Correlate3x3To16(src.px.data(), d16.data(), w9, 5, 5, src.stride, 5);
    EXPECT_EQ(d16[5 * 2 + 2], -11);
    const int16 big[9] = {30000, 0, 0, 0, 30000, 0, 0, 0, 0};
    Plane ones(3, 3, [](int, int) { return 1; });
    int16 out[9] = {};
    Correlate3x3To16(ones.px.data(), out, big, 3, 3, ones.stride, 3);
    EXPECT_EQ(out[4], static_cast<int16>(60000 - 65536));
    uint8 b[9] = {};
    const int16 avg[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    Correlate3x3To8(src.px.data(), b, avg, 3, 3, src.stride, 3, 9, 0);
    EXPECT_EQ(b[4], 11); // mean of 0..2, 10..12, 20..22
    int16 w25[25] = {};
    w25[0] = 1;  // top-left (-2, -2)
    w25[24] = 2; // bottom-right (2, 2)
    Correlate5x5To16(src.px.data(), d16.data(), w25, 5, 5, src.stride, 5);
    EXPECT_EQ(d16[5 * 2 + 2], 0 + 2 * 44);
}

TEST(ImageKernels, FloatsToInt16RoundsAndSaturates)
{
    const float in[] = {2.5f, -2.5f, 40000.0f, -40000.0f, 0.49f, NAN};
    const int16 want[] = {3, -3, 32767, -32768, 0, 0};
    int16 out[6];
    const float params[2] = {0.0f, 1.0f};
    FloatsToInt16(in, out, 6, params);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
    const float shifted[2] = {1.0f, 2.0f}; // offset, scale
    FloatsToInt16(in, out, 1, shifted);
    EXPECT_EQ(out[0], 6);
    EXPECT_EQ(ClampToByte(-4), 0);
    EXPECT_EQ(ClampToByte(300), 255);
}

TEST(ImageKernels, IntegralImage)
{
    Plane src(2, 2, [](int x, int y) { return 1 + x + 2 * y; });
    uint32 out[9];
    for (auto& v : out)
        v = 99;
    IntegralImage(src.px.data(), out, 2, 2, src.stride, 3 * sizeof(uint32));
    const uint32 want[9] = {0, 0, 0, 0, 1, 3, 0, 4, 10};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(out[i], want[i]) << i;
    // A wide plane (vectorised row sums) against the pixel-by-pixel rule.
    Plane wide(37, 5, [](int x, int y) { return (x * 31 + y * 17) & 0xff; });
    std::vector<uint32> big(38 * 6);
    IntegralImage(wide.px.data(), big.data(), 37, 5, wide.stride, 38 * sizeof(uint32));
    for (int y = 0; y < 5; ++y) {
        uint32 sum = 0;
        for (int yy = 0; yy <= y; ++yy)
            for (int x = 0; x < 37; ++x)
                sum += wide.px[yy * wide.stride + x];
        EXPECT_EQ(big[(y + 1) * 38 + 37], sum);
    }
}

TEST(ImageKernels, ArrayMathAndTheInstalledTable)
{
    const float x[3] = {1.0f, -1.0f, 0.5f};
    const float y[3] = {1.0f, 1.0f, -2.0f};
    float a[3], s[3], c[3];
    Atan2OfArrays(x, y, a, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(a[i], std::atan2(y[i], x[i]));
    SinCosOfArray(x, s, c, 3);
    PowOfArrays(y, x, a, 2);
    EXPECT_FLOAT_EQ(a[1], 1.0f);
    EXPECT_FLOAT_EQ(s[2], std::sin(0.5f));
    EXPECT_FLOAT_EQ(c[2], std::cos(0.5f));
    ArrayLog(a, y, 1);
    EXPECT_FLOAT_EQ(a[0], 0.0f);

    InstallImageKernels();
    const ImageKernelTable& t = GetImageKernelTable();
    EXPECT_EQ(t.m_maxFilter3x3, &MaxFilter3x3);
    EXPECT_EQ(t.m_integralImage, &IntegralImage);
    EXPECT_EQ(t.m_atan2OfArrays, &Atan2OfArrays);
    const void* const* slots = reinterpret_cast<const void* const*>(&t);
    for (int i = 0; i < 15; ++i)
        EXPECT_NE(slots[i], nullptr) << i;
}

} // namespace
