// Copy, blend, recolour and fill kernels through their public operations: blends at opacity 0
// and 1 in every depth, key modes, alpha compositing, ramps, masks, colour replacement, the
// patterns and the tint.

#include "OffscreenTestSupport.h"

namespace {

using namespace zp;
using zptest::At;
using zptest::Get16;
using zptest::Set16;

using OpsTest = zptest::OffscreenTest;

Offscreen Make(int32 w, int32 h, int32 depth, uint16 type, std::mt19937& rng)
{
    Offscreen image;
    EXPECT_TRUE(image.AllocImage(w, h, depth, type, 4));
    zptest::FillRandom(image, rng);
    return image;
}

// Every pixel equal; colour bytes only when colourOnly (the alpha of 32 bits is left out).
bool SamePixels(const Offscreen& a, const Offscreen& b, bool colourOnly = false)
{
    const int32 bpp = a.GetColorDepth() / 8;
    for (int32 y = 0; y < a.GetHeight(); ++y)
        for (int32 x = 0; x < a.GetWidth(); ++x)
            for (int32 k = 0; k < bpp; ++k)
                if ((k < 3 || !colourOnly) && At(a, x, y)[k] != At(b, x, y)[k])
                    return false;
    return true;
}

TEST_F(OpsTest, BlendAtOpacityZeroAndOne)
{
    std::mt19937 rng(1);
    for (int32 depth : {8, 16, 24, 32})
        for (uint16 type : {clrTypeRGB, clrTypeBGR}) {
            const Offscreen src = Make(5, 4, depth, type, rng);
            Offscreen dst = Make(5, 4, depth, type, rng);
            const Offscreen before(dst);
            ASSERT_TRUE(dst.BlendBlt(0, 0, 5, 4, src, 0, 0, 0.0f, 0));
            EXPECT_TRUE(SamePixels(dst, before)) << depth;
            ASSERT_TRUE(dst.BlendBlt(0, 0, 5, 4, src, 0, 0, 1.0f, 0));
            if (depth != 8) {
                // byte 3 of a 32-bit destination is left as it was
                EXPECT_TRUE(SamePixels(dst, src, true)) << depth << " " << type;
                if (depth == 32) {
                    EXPECT_EQ(At(dst, 1, 1)[3], At(before, 1, 1)[3]);
                }
                continue;
            }
            // Palette images: the nearest entry to the source's colour.
            for (int32 x = 0; x < 5; ++x) {
                const uint8 g = At(src, x, 2)[0]; // grey ramp: entry i is (i, i, i)
                EXPECT_EQ(At(dst, x, 2)[0], dst.GetColorIdx(g, g, g));
            }
        }
}

TEST_F(OpsTest, RequirementsAndClipping)
{
    std::mt19937 rng(2);
    Offscreen dst = Make(10, 4, 24, clrTypeRGB, rng);
    const Offscreen bgr = Make(10, 4, 24, clrTypeBGR, rng);
    const Offscreen before(dst);
    ClearError();
    EXPECT_FALSE(dst.BlendBlt(0, 0, 4, 4, bgr, 0, 0, 0.5f, 0));
    EXPECT_EQ(LastError(), 9);
    EXPECT_TRUE(SamePixels(dst, before));
    // Blit exchanges the channels instead.
    ASSERT_TRUE(dst.Blit(0, 0, 1, 1, bgr, 0, 0, 0));
    EXPECT_EQ(At(dst, 0, 0)[0], At(bgr, 0, 0)[2]);
    // Depth pairs.
    const Offscreen sixteen = Make(4, 4, 16, clrTypeRGB, rng);
    ClearError();
    EXPECT_FALSE(dst.Blit(0, 0, 4, 4, sixteen, 0, 0, 0));
    EXPECT_EQ(LastError(), 9);
    ClearError();
    EXPECT_FALSE(dst.AlphaBlt(0, 0, 4, 4, before, 0, 0, 1.0f));
    EXPECT_EQ(LastError(), 9);
    // Clipping: x = -5 with w = 10 copies 5 columns from source column 5; nothing left is a
    // silent false.
    Offscreen wide = Make(10, 1, 24, clrTypeRGB, rng);
    ASSERT_TRUE(dst.Blit(-5, 0, 10, 1, wide, 0, 0, 0));
    EXPECT_EQ(At(dst, 0, 0)[1], At(wide, 5, 0)[1]);
    EXPECT_EQ(At(dst, 4, 0)[1], At(wide, 9, 0)[1]);
    ClearError();
    EXPECT_FALSE(dst.Blit(10, 0, 3, 1, wide, 0, 0, 0));
    EXPECT_FALSE(dst.Blit(-10, 0, 10, 1, wide, 0, 0, 0));
    EXPECT_EQ(LastError(), 0);
    // A source area outside the source is cut, never read.
    EXPECT_TRUE(dst.Blit(0, 0, 10, 4, wide, 6, 0, 0));
    EXPECT_EQ(At(dst, 3, 0)[1], At(wide, 9, 0)[1]);
    // Opacity outside 0..1 is reported and still blends.
    const Offscreen same = Make(10, 4, 24, clrTypeRGB, rng);
    EXPECT_TRUE(dst.BlendBlt(0, 0, 2, 2, same, 0, 0, 1.5f, 0));
    EXPECT_EQ(Asserts("zp::Offscreen::BlendBlt"), 1u);
}

TEST_F(OpsTest, KeyedBlits)
{
    // 16 bits, different colour types: the key is skipped, the rest field-exchanged.
    Offscreen src16, dst16;
    ASSERT_TRUE(src16.AllocImage(3, 1, 16, clrTypeRGB, 4));
    ASSERT_TRUE(dst16.AllocImage(3, 1, 16, clrTypeBGR, 4));
    Set16(src16, 0, 0, 0x1234);
    Set16(src16, 1, 0, 0xF81F);
    Set16(src16, 2, 0, 0x001F);
    for (int x = 0; x < 3; ++x)
        Set16(dst16, x, 0, 0x5555);
    src16.SetTransparentColor(0x1234, false);
    ASSERT_TRUE(dst16.Blit(0, 0, 3, 1, src16, 0, 0, 1));
    EXPECT_EQ(Get16(dst16, 0, 0), 0x5555);
    EXPECT_EQ(Get16(dst16, 1, 0), 0xF81F);
    EXPECT_EQ(Get16(dst16, 2, 0), 0xF800);

    // Mode 4, 24 bits of one type: a dark key keeps pixels with any byte above it.
    struct Case
    {
        int key;
        int b0, b1, b2;
        bool copied;
    };
    const Case cases[] = {
        {0x40, 0x40, 0x30, 0x50, true},  {0x40, 0x40, 0x40, 0x40, false},
        {0x40, 0x10, 0x20, 0x30, false}, {0xC0, 0xC0, 0xD0, 0xBF, true},
        {0xC0, 0xC0, 0xC0, 0xC0, false}, {0xC0, 0xFF, 0xFF, 0xFF, false},
    };
    for (const Case& c : cases) {
        Offscreen src, dst;
        ASSERT_TRUE(src.AllocImage(1, 1, 24, clrTypeRGB, 4));
        ASSERT_TRUE(dst.AllocImage(1, 1, 24, clrTypeRGB, 4));
        zptest::SetBytes(src, 0, 0, {c.b0, c.b1, c.b2});
        zptest::SetBytes(dst, 0, 0, {1, 1, 1});
        src.SetTransparentColor(static_cast<uint32>(c.key * 0x010101), false);
        ASSERT_TRUE(dst.Blit(0, 0, 1, 1, src, 0, 0, 4));
        EXPECT_EQ(At(dst, 0, 0)[0] == c.b0, c.copied) << std::hex << c.key << " " << c.b0;
    }

    // Mode 1 between 32-bit images compares the whole pixel; 24 onto 32 keeps byte 3.
    Offscreen s32, d32, s24;
    ASSERT_TRUE(s32.AllocImage(2, 1, 32, clrTypeRGB, 4));
    ASSERT_TRUE(d32.AllocImage(2, 1, 32, clrTypeRGB, 4));
    ASSERT_TRUE(s24.AllocImage(2, 1, 24, clrTypeRGB, 4));
    zptest::SetBytes(s32, 0, 0, {1, 2, 3, 4, 1, 2, 3, 5});
    zptest::FillBytes(d32, 9);
    s32.SetTransparentColor(0x04030201, false); // also clears alpha of matching colours...
    zptest::SetBytes(s32, 0, 0, {1, 2, 3, 4, 1, 2, 3, 5}); // ...so restore the bytes
    ASSERT_TRUE(d32.Blit(0, 0, 2, 1, s32, 0, 0, 1));
    EXPECT_EQ(At(d32, 0, 0)[0], 9);
    EXPECT_EQ(At(d32, 1, 0)[3], 5);
    zptest::SetBytes(s24, 0, 0, {7, 7, 7, 8, 8, 8});
    ASSERT_TRUE(d32.Blit(0, 0, 2, 1, s24, 0, 0, 0));
    EXPECT_EQ(At(d32, 0, 0)[0], 7);
    EXPECT_EQ(At(d32, 0, 0)[3], 9);
    EXPECT_EQ(At(d32, 1, 0)[3], 5);
    // Unlisted modes draw nothing and still succeed.
    ASSERT_TRUE(d32.Blit(0, 0, 2, 1, s24, 0, 0, 3));
    EXPECT_EQ(At(d32, 0, 0)[0], 7);
}

TEST_F(OpsTest, AlphaBlt)
{
    struct Case
    {
        int srcAlpha, dstAlpha;
        float opacity;
        int colour, alpha; // expected byte 0 and byte 3 of the destination
    };
    // source byte 0 = 200, destination byte 0 = 100
    const Case cases[] = {
        {255, 0, 1.0f, (200 * 255 + 100 * 1) >> 8, 255},
        {128, 0, 1.0f, (200 * 128 + 100 * 128) >> 8, 128},
        {128, 200, 1.0f, (200 * 128 + 100 * 128) >> 8, 128 + ((200 * 128) >> 8)},
        {128, 255, 1.0f, (200 * 128 + 100 * 128) >> 8, 255}, // opaque stays opaque
        {0, 77, 1.0f, 100, 77},
        {255, 50, 0.0f, 100, 50},
        {1, 0, 1.0f, 100, 0}, // e x A = 256 > 255 but c = 1: drawn with weight 1
    };
    for (const Case& c : cases) {
        Offscreen src, dst;
        ASSERT_TRUE(src.AllocImage(1, 1, 32, clrTypeRGB, 4));
        ASSERT_TRUE(dst.AllocImage(1, 1, 32, clrTypeRGB, 4));
        zptest::SetBytes(src, 0, 0, {200, 200, 200, c.srcAlpha});
        zptest::SetBytes(dst, 0, 0, {100, 100, 100, c.dstAlpha});
        ASSERT_TRUE(dst.AlphaBlt(0, 0, 1, 1, src, 0, 0, c.opacity));
        const int expectColour = c.srcAlpha == 1 ? (200 * 1 + 100 * 255) >> 8 : c.colour;
        EXPECT_EQ(At(dst, 0, 0)[0], expectColour) << c.srcAlpha << "/" << c.dstAlpha;
        EXPECT_EQ(At(dst, 0, 0)[3], c.srcAlpha == 1 ? 1 : c.alpha) << c.srcAlpha;
    }
    // 24-bit destination with the other colour type: channels follow their colours.
    Offscreen src, rgb24;
    ASSERT_TRUE(src.AllocImage(1, 1, 32, clrTypeBGR, 4));
    ASSERT_TRUE(rgb24.AllocImage(1, 1, 24, clrTypeRGB, 4));
    zptest::SetBytes(src, 0, 0, {0, 0, 255, 255}); // red
    zptest::SetBytes(rgb24, 0, 0, {0, 0, 0});
    ASSERT_TRUE(rgb24.AlphaBlt(0, 0, 1, 1, src, 0, 0, 1.0f));
    EXPECT_EQ(At(rgb24, 0, 0)[0], 254);
    EXPECT_EQ(At(rgb24, 0, 0)[2], 0);
    // 16 bits: each field blended, every pixel written.
    Offscreen rgb16;
    ASSERT_TRUE(rgb16.AllocImage(1, 1, 16, clrTypeBGR, 4));
    Set16(rgb16, 0, 0, 0x001F); // blue for BGR
    ASSERT_TRUE(rgb16.AlphaBlt(0, 0, 1, 1, src, 0, 0, 1.0f));
    EXPECT_EQ(Get16(rgb16, 0, 0), (((248 * 255 + 0) >> 8) >> 3 << 11) | ((248 * 1) >> 8 >> 3));
}

TEST_F(OpsTest, AlphaBltOfRowsAgreesWithThePixelFormula)
{
    // Widths around the four-pixel steps of the row kernel; opacities above 1 are held at 1.
    std::mt19937 rng(5);
    for (int32 w : {1, 3, 4, 5, 8, 13})
        for (float opacity : {0.3f, 1.0f, 2.0f}) {
            const Offscreen src = Make(w, 3, 32, clrTypeBGR, rng);
            Offscreen dst = Make(w, 3, 32, clrTypeBGR, rng);
            const Offscreen before(dst);
            ASSERT_TRUE(dst.AlphaBlt(0, 0, w, 3, src, 0, 0, opacity));
            const uint32 e = opacity > 1.0f ? 256 : static_cast<uint32>(opacity * 256);
            for (int32 y = 0; y < 3; ++y)
                for (int32 x = 0; x < w; ++x) {
                    const uint8* s = At(src, x, y);
                    const uint8* d = At(before, x, y);
                    const uint32 c = (e * s[3]) >> 8;
                    for (int k = 0; k < 3; ++k)
                        ASSERT_EQ(At(dst, x, y)[k], (s[k] * c + d[k] * (256 - c)) >> 8)
                            << w << " " << opacity << " " << x;
                    ASSERT_EQ(At(dst, x, y)[3], c + ((d[3] * (256 - c)) >> 8));
                }
        }
}

TEST_F(OpsTest, ProgressiveBlend)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(2, 4, 24, clrTypeBGR, 4));
    zptest::FillBytes(image, 0);
    ASSERT_TRUE(image.ProgressiveBlend(0, 0, 2, 4, 0.0f, 1.0f, 0x000000FF));
    // rows at 0, 0.25, 0.5, 0.75: red (byte 2 for BGR) = 255 x t >> 8
    const int want[4] = {0, 63, 127, 191};
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(At(image, 1, y)[2], want[y]) << y;
        EXPECT_EQ(At(image, 1, y)[0], 0);
    }
    // Height 1 uses the start opacity; 1.05 is accepted without a report, 1.5 reported.
    zptest::FillBytes(image, 0);
    ASSERT_TRUE(image.ProgressiveBlend(0, 0, 1, 1, 0.5f, 1.0f, 0x00FFFFFF));
    EXPECT_EQ(At(image, 0, 0)[1], 127);
    ASSERT_TRUE(image.ProgressiveBlend(0, 1, 2, 1, 1.05f, 1.05f, 0x00FFFFFF));
    EXPECT_EQ(Asserts("zp::Offscreen::ProgressiveBlend"), 0u);
    // Weights above 256 are clamped: the colour itself, never wrapped channels.
    EXPECT_EQ(At(image, 0, 1)[1], 255);
    ASSERT_TRUE(image.ProgressiveBlend(0, 2, 2, 1, 1.5f, 1.5f, 0x00FFFFFF));
    EXPECT_EQ(Asserts("zp::Offscreen::ProgressiveBlend"), 1u);
    EXPECT_EQ(At(image, 0, 2)[1], 255);

    Offscreen sixteen;
    ASSERT_TRUE(sixteen.AllocImage(1, 1, 16, clrTypeRGB, 4));
    Set16(sixteen, 0, 0, 0);
    ASSERT_TRUE(sixteen.ProgressiveBlend(0, 0, 1, 1, 1.0f, 1.0f, 0x00FF0000)); // blue
    EXPECT_EQ(Get16(sixteen, 0, 0), 0xF800);
    Offscreen palette;
    ASSERT_TRUE(palette.AllocImage(1, 1, 8, clrTypeRGB, 4));
    At(palette, 0, 0)[0] = 0;
    ASSERT_TRUE(palette.ProgressiveBlend(0, 0, 1, 1, 0.5f, 0.5f, 0x00FFFFFF));
    EXPECT_EQ(At(palette, 0, 0)[0], palette.GetColorIdx(127, 127, 127));
}

TEST_F(OpsTest, MaskBlt)
{
    Offscreen src, dst, mask;
    ASSERT_TRUE(src.AllocImage(2, 2, 16, clrTypeRGB, 4));
    ASSERT_TRUE(dst.AllocImage(2, 2, 16, clrTypeRGB, 4));
    ASSERT_TRUE(mask.AllocImage(2, 2, 16, clrTypeRGB, 4));
    zptest::FillBytes(src, 0x11);
    zptest::FillBytes(dst, 0x22);
    zptest::FillBytes(mask, 0);
    ASSERT_TRUE(dst.MaskBlt(0, 0, 2, 2, src, 0, 0, mask, false, true));
    EXPECT_EQ(Get16(dst, 1, 1), 0x2222); // sense true, all-zero mask: nothing
    Set16(mask, 1, 0, 1);
    ASSERT_TRUE(dst.MaskBlt(0, 0, 2, 2, src, 0, 0, mask, false, false));
    EXPECT_EQ(Get16(dst, 0, 0), 0x1111);
    EXPECT_EQ(Get16(dst, 1, 0), 0x2222); // value 1 hides with sense false
    EXPECT_FALSE(dst.MaskBlt(0, 0, 2, 2, src, 0, 0, mask, true, true));
    Offscreen small;
    ASSERT_TRUE(small.AllocImage(1, 2, 16, clrTypeRGB, 4));
    ClearError();
    EXPECT_FALSE(dst.MaskBlt(0, 0, 2, 2, src, 0, 0, small, false, true));
    EXPECT_EQ(LastError(), 9);
    Offscreen eight;
    ASSERT_TRUE(eight.AllocImage(2, 2, 8, clrTypeRGB, 4));
    EXPECT_FALSE(eight.MaskBlt(0, 0, 2, 2, src, 0, 0, mask, false, true));
    EXPECT_EQ(Asserts("zp::Offscreen::MaskBlt"), 1u);
}

TEST_F(OpsTest, GradientFill)
{
    const int32 h = 7;
    for (int32 depth : {8, 16, 24, 32}) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(3, h, depth, clrTypeRGB, 4));
        zptest::FillBytes(image, 0x33);
        ASSERT_TRUE(image.GradientFill(0, 0, 3, h, 0x00000000, 0x00FFFFFF));
        for (int32 i = 0; i < h; ++i) {
            const int v = 255 * i / h;
            switch (depth) {
            case 8:
                EXPECT_EQ(At(image, 2, i)[0], image.GetColorIdx(v, v, v)) << i;
                break;
            case 16:
                EXPECT_EQ(Get16(image, 2, i), ((v >> 3) << 11) | ((v >> 2) << 5) | (v >> 3)) << i;
                break;
            default:
                EXPECT_EQ(At(image, 2, i)[1], v) << i;
                if (depth == 32) {
                    EXPECT_EQ(At(image, 2, i)[3], 0x33); // alpha is not written
                }
            }
        }
    }
    // One row is the top colour; channels go to their bytes by colour type.
    Offscreen bgr;
    ASSERT_TRUE(bgr.AllocImage(1, 1, 24, clrTypeBGR, 4));
    ASSERT_TRUE(bgr.GradientFill(0, 0, 1, 1, 0x00112233, 0x00FFFFFF));
    EXPECT_EQ(At(bgr, 0, 0)[0], 0x11);
    EXPECT_EQ(At(bgr, 0, 0)[2], 0x33);
    // Palette: each channel towards the bottom entry's own channel.
    Offscreen palette;
    ASSERT_TRUE(palette.AllocImage(1, 2, 8, clrTypeRGB, 4));
    palette.m_Info.pColorTable[10] = 0x00000010;
    palette.m_Info.pColorTable[11] = 0x00F0E000;
    ASSERT_TRUE(palette.GradientFill(0, 0, 1, 2, 0x00000010, 0x00F0E000));
    EXPECT_EQ(At(palette, 0, 0)[0], 10);
    EXPECT_EQ(At(palette, 0, 1)[0], palette.GetColorIdx(8, 0x70, 0x78));
}

TEST_F(OpsTest, ReplaceColour)
{
    // In place, 32 bits: without the colour-only flag the alpha byte must match too.
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(2, 1, 32, clrTypeRGB, 4));
    zptest::SetBytes(image, 0, 0, {1, 2, 3, 255, 1, 2, 3, 7});
    ASSERT_TRUE(image.ReplaceColor(0, 0, 2, 1, 0xFF030201, 0x80060504, false));
    EXPECT_EQ(At(image, 0, 0)[0], 4);
    EXPECT_EQ(At(image, 0, 0)[3], 0x80);
    EXPECT_EQ(At(image, 1, 0)[0], 1);
    ASSERT_TRUE(image.ReplaceColor(0, 0, 2, 1, 0x00030201, 0x00090909, true));
    EXPECT_EQ(At(image, 1, 0)[0], 9);
    EXPECT_EQ(At(image, 1, 0)[3], 7);
    // 16 and 8 bits.
    Offscreen sixteen;
    ASSERT_TRUE(sixteen.AllocImage(1, 1, 16, clrTypeBGR, 4));
    Set16(sixteen, 0, 0, 0xF800); // red for BGR
    ASSERT_TRUE(sixteen.ReplaceColor(0, 0, 1, 1, 0xFF0000FF, 0x0000FF00, false));
    EXPECT_EQ(Get16(sixteen, 0, 0), 0x07E0);
    Offscreen palette;
    ASSERT_TRUE(palette.AllocImage(2, 1, 8, clrTypeRGB, 4));
    zptest::SetBytes(palette, 0, 0, {5, 6});
    ASSERT_TRUE(palette.ReplaceColor(0, 0, 2, 1, 0x00050505, 0x00090909, false));
    EXPECT_EQ(At(palette, 0, 0)[0], 9);
    EXPECT_EQ(At(palette, 1, 0)[0], 6);

    // Copies, 32 bits: other pixels keep their alpha, matches take the replacement's top byte.
    Offscreen src, dst;
    ASSERT_TRUE(src.AllocImage(2, 1, 32, clrTypeBGR, 4));
    ASSERT_TRUE(dst.AllocImage(2, 1, 32, clrTypeBGR, 4));
    zptest::SetBytes(src, 0, 0, {3, 2, 1, 0x44, 9, 9, 9, 0x55});
    // colour values: red low; BGR bytes {3, 2, 1} are blue 3, green 2, red 1
    ASSERT_TRUE(dst.ReplaceColorBlt(0, 0, 2, 1, src, 0, 0, 0x44030201, 0x66070809));
    EXPECT_EQ(At(dst, 0, 0)[0], 7);
    EXPECT_EQ(At(dst, 0, 0)[2], 9);
    EXPECT_EQ(At(dst, 0, 0)[3], 0x66);
    EXPECT_EQ(At(dst, 1, 0)[3], 0x55);

    // Palette copies with different tables match by colour, each in its own table.
    Offscreen psrc, pdst;
    ASSERT_TRUE(psrc.AllocImage(2, 1, 8, clrTypeRGB, 4));
    ASSERT_TRUE(pdst.AllocImage(2, 1, 8, clrTypeRGB, 4));
    psrc.m_Info.pColorTable[3] = 0x00123456;
    pdst.m_Info.pColorTable[200] = 0x00ABCDEF;
    zptest::SetBytes(psrc, 0, 0, {3, 4});
    ASSERT_TRUE(pdst.ReplaceColorBlt(0, 0, 2, 1, psrc, 0, 0, 0x00123456, 0x00ABCDEF));
    EXPECT_EQ(At(pdst, 0, 0)[0], 200);
    EXPECT_EQ(At(pdst, 1, 0)[0], 4);
}

TEST_F(OpsTest, Patterns)
{
    for (int32 depth : {24, 32}) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(4, 4, depth, clrTypeRGB, 4));
        zptest::FillBytes(image, 0);
        zptest::SetBytes(image, 2, 1, {100, 200, 50});
        ASSERT_TRUE(image.FillPattern(1, 1, 2, 2, 0x00FF0000, 0, 0, nullptr));
        EXPECT_EQ(At(image, 1, 1)[2], 0xFF); // the dot, blue
        EXPECT_EQ(At(image, 1, 1)[0], 0);
        const int grey = (30 * 100 + 59 * 200 + 11 * 50) / 100;
        EXPECT_EQ(At(image, 2, 1)[0], grey);
        EXPECT_EQ(At(image, 2, 1)[2], grey);
        EXPECT_EQ(At(image, 1, 2)[1], 0);
        EXPECT_EQ(At(image, 0, 0)[0], 0); // outside the rectangle
        if (depth == 32) {
            EXPECT_EQ(At(image, 2, 2)[3], 255);
            EXPECT_EQ(At(image, 0, 0)[3], 0);
        }
    }
    Offscreen palette;
    ASSERT_TRUE(palette.AllocImage(2, 2, 8, clrTypeRGB, 4));
    ClearError();
    EXPECT_FALSE(palette.FillPattern(0, 0, 2, 2, 0, 0, 0, nullptr));
    EXPECT_EQ(LastError(), 0);

    // The 16-bit checkerboard, and marks that keep a second call away.
    Offscreen board;
    ASSERT_TRUE(board.AllocImage(10, 10, 16, clrTypeRGB, 4));
    zptest::FillBytes(board, 0);
    std::vector<uint8> marks(13, 0);
    ASSERT_TRUE(board.CustomPattern(0, 0, 10, 10, false, 0, 0, marks.data()));
    EXPECT_EQ(Get16(board, 0, 0), 0xFFFF);
    EXPECT_EQ(Get16(board, 5, 0), 0xDEDB);
    EXPECT_EQ(Get16(board, 5, 5), 0xFFFF);
    zptest::FillBytes(board, 0);
    ASSERT_TRUE(board.CustomPattern(0, 0, 10, 10, false, 0, 0, marks.data()));
    EXPECT_EQ(Get16(board, 5, 0), 0);
    // FillPattern at 16 bits lightens the grey cells halfway and leaves the others.
    zptest::FillBytes(board, 0);
    ASSERT_TRUE(board.FillPattern(0, 0, 10, 10, 0, 0, 0, nullptr));
    EXPECT_EQ(Get16(board, 0, 0), 0);
    EXPECT_EQ(Get16(board, 5, 0), ((27648 >> 11) << 11) | ((27648 >> 10) << 5) | (27648 >> 11));
}

TEST_F(OpsTest, Tint)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(2, 1, 24, clrTypeBGR, 4));
    zptest::SetBytes(image, 0, 0, {30, 60, 90, 0, 0, 255});
    ASSERT_TRUE(image.Tint(0x00FF0000, 0.0f));
    EXPECT_EQ(At(image, 0, 0)[0], 60);
    EXPECT_EQ(At(image, 0, 0)[2], 60);
    EXPECT_EQ(At(image, 1, 0)[1], 85);
    ASSERT_TRUE(image.Tint(0x00FF0000, 1.0f)); // blue: byte 0 for BGR
    EXPECT_EQ(At(image, 0, 0)[0], 255);
    EXPECT_EQ(At(image, 0, 0)[2], 0);
    ASSERT_TRUE(image.Tint(0x00FF0000, 7.0f)); // clamped
    EXPECT_EQ(At(image, 1, 0)[0], 255);
    for (int32 depth : {8, 16}) {
        Offscreen other;
        ASSERT_TRUE(other.AllocImage(1, 1, depth, clrTypeRGB, 4));
        ClearError();
        EXPECT_FALSE(other.Tint(0, 0.5f));
        EXPECT_EQ(LastError(), 9);
    }
}

} // namespace
