// Format conversion: the documented examples, the whole-image reshuffles (flip, mirror, raw
// copy, alpha from a mask, split into colour and alpha), and a property test of every depth
// pair against a per-pixel reference written here from the layout tables.

#include "OffscreenTestSupport.h"

#include <vector>

namespace {

using namespace zp;
using zptest::At;

using ConvertTest = zptest::OffscreenTest;

// ---------------------------------------------------------------------------------------------
// The reference: pixels read and written by the layout tables alone (bit order, nibble order,
// 5-6-5 fields per colour type, byte orders, colour-table entries in the image's order).

struct Image
{
    int32 w, h, depth;
    uint16 type, align;
    std::vector<uint8> bytes;
    std::vector<uint32> table; // entries as stored (little-endian 4 bytes)

    uint32 Stride() const
    {
        const uint32 r = (w * depth + 7) / 8;
        return align == 0 || r % align == 0 ? r : r + align - r % align;
    }
};

struct Rgba
{
    int r, g, b, a;
};

// The stored index of a palette pixel.
int IndexAt(const Image& im, int x, int y)
{
    const uint8* row = im.bytes.data() + y * im.Stride();
    if (im.depth == 1)
        return (row[x / 8] >> (7 - x % 8)) & 1;
    if (im.depth == 4)
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 15;
    return row[x];
}

Rgba FromOrdered(int b0, int b1, int b2, int a, uint16 type)
{
    return type == clrTypeRGB ? Rgba{b0, b1, b2, a} : Rgba{b2, b1, b0, a};
}

Rgba ColourAt(const Image& im, int x, int y)
{
    const uint8* row = im.bytes.data() + y * im.Stride();
    switch (im.depth) {
    case 1:
    case 4:
    case 8: {
        const uint32 e = im.table[IndexAt(im, x, y)];
        return FromOrdered(e & 255, (e >> 8) & 255, (e >> 16) & 255, 255, im.type);
    }
    case 16: {
        const int v = row[2 * x] | (row[2 * x + 1] << 8);
        const int low = (v & 31) << 3, green = ((v >> 5) & 63) << 2, high = (v >> 11) << 3;
        // RGB: blue high, red low; BGR: red high, blue low
        return im.type == clrTypeRGB ? Rgba{low, green, high, 255} : Rgba{high, green, low, 255};
    }
    case 24:
        return FromOrdered(row[3 * x], row[3 * x + 1], row[3 * x + 2], 255, im.type);
    default:
        return FromOrdered(row[4 * x], row[4 * x + 1], row[4 * x + 2], row[4 * x + 3], im.type);
    }
}

// The expected bytes of one destination pixel.
std::vector<uint8> Expected(const Image& src, int x, int y, int32 depth, uint16 type)
{
    if (depth == 8) {
        const uint8* row = src.bytes.data() + y * src.Stride();
        if (src.depth == 8)
            return {row[x]};
        if (src.depth == 32)
            return {row[4 * x + 3]};
        return {static_cast<uint8>((row[2 * x] | row[2 * x + 1]) ? 255 : 0)}; // 16: coverage
    }
    const Rgba c = ColourAt(src, x, y);
    if (depth == 16) {
        const int hi = type == clrTypeRGB ? c.b : c.r;
        const int lo = type == clrTypeRGB ? c.r : c.b;
        const int v = ((hi >> 3) << 11) | ((c.g >> 2) << 5) | (lo >> 3);
        return {static_cast<uint8>(v), static_cast<uint8>(v >> 8)};
    }
    const uint8 b0 = static_cast<uint8>(type == clrTypeRGB ? c.r : c.b);
    const uint8 b2 = static_cast<uint8>(type == clrTypeRGB ? c.b : c.r);
    if (depth == 24)
        return {b0, static_cast<uint8>(c.g), b2};
    return {b0, static_cast<uint8>(c.g), b2, static_cast<uint8>(c.a)};
}

Image RandomImage(std::mt19937& rng, int32 depth, uint16 type)
{
    static const uint16 aligns[] = {0, 1, 2, 4, 8};
    Image im{static_cast<int32>(1 + rng() % 13),
             static_cast<int32>(1 + rng() % 6),
             depth,
             type,
             aligns[rng() % 5],
             {},
             {}};
    im.bytes.resize(im.Stride() * im.h);
    for (auto& b : im.bytes)
        b = static_cast<uint8>(rng());
    if (depth <= 8) {
        im.table.resize(1u << depth);
        for (auto& e : im.table)
            e = rng() & 0x00FFFFFF;
    }
    return im;
}

// Lends the reference image's bytes and table to an offscreen (taken back by Detach).
void Lend(Offscreen& o, Image& im)
{
    ASSERT_TRUE(o.SetInfoAndBuffer(im.bytes.data(), im.w, im.h, im.depth, im.type, im.align));
    if (!im.table.empty())
        std::memcpy(o.m_Info.pColorTable, im.table.data(), 4 * im.table.size());
}

// A stored table entry as the colour value that GetColorTableEntry answers.
uint32 ColourOf(uint32 entry, uint16 type)
{
    return type == clrTypeBGR
               ? (entry & 0xFF00FF00u) | ((entry & 0xFF) << 16) | ((entry >> 16) & 0xFF)
               : entry;
}

bool Accepted(int32 src, int32 dst)
{
    return dst != 8 || src == 8 || src == 16 || src == 32;
}

TEST_F(ConvertTest, EveryDepthPairAgreesWithTheReference)
{
    std::mt19937 rng(46);
    const int32 sources[] = {1, 4, 8, 16, 24, 32};
    const int32 targets[] = {8, 16, 24, 32};
    const uint16 types[] = {clrTypeRGB, clrTypeBGR};
    for (int32 sd : sources)
        for (int32 dd : targets)
            for (uint16 st : types)
                for (uint16 dt : types)
                    for (int round = 0; round < 6; ++round) {
                        Image im = RandomImage(rng, sd, st);
                        // A sub-rectangle (sometimes inverted) and a flip half the time.
                        int32 rect[4] = {0, 0, im.w, im.h};
                        const bool useRect = round % 2 == 1;
                        if (useRect) {
                            const int l = static_cast<int>(rng() % im.w);
                            const int t = static_cast<int>(rng() % im.h);
                            const int r = l + 1 + static_cast<int>(rng() % (im.w - l));
                            const int b = t + 1 + static_cast<int>(rng() % (im.h - t));
                            const bool invert = rng() % 2;
                            rect[0] = invert ? r : l;
                            rect[2] = invert ? l : r;
                            rect[1] = t;
                            rect[3] = b;
                        }
                        const bool flip = round >= 3;
                        const uint16 align = static_cast<uint16>(1u << (rng() % 4));
                        Offscreen src, dst;
                        Lend(src, im);
                        ClearError();
                        const bool ok = dst.ConvertFrom(src, true, dd, flip,
                                                        useRect ? rect : nullptr, dt, align);
                        src.Detach(false);
                        const std::string what =
                            std::to_string(sd) + "->" + std::to_string(dd) + " types " +
                            std::to_string(st) + std::to_string(dt) + " round " +
                            std::to_string(round) + " size " + std::to_string(im.w) + "x" +
                            std::to_string(im.h) + " align " + std::to_string(im.align) + " rect " +
                            std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "," +
                            std::to_string(rect[2]) + "," + std::to_string(rect[3]);
                        if (!Accepted(sd, dd)) {
                            EXPECT_FALSE(ok) << what;
                            EXPECT_EQ(LastError(), 9) << what;
                            continue;
                        }
                        ASSERT_TRUE(ok) << what;
                        const int l = std::min(rect[0], rect[2]);
                        const int t = rect[1];
                        const int cw = std::abs(rect[2] - rect[0]), ch = rect[3] - rect[1];
                        ASSERT_EQ(dst.GetWidth(), cw) << what;
                        ASSERT_EQ(dst.GetHeight(), ch) << what;
                        EXPECT_EQ(dst.GetColorType(), dt);
                        for (int y = 0; y < ch; ++y)
                            for (int x = 0; x < cw; ++x) {
                                const std::vector<uint8> want = Expected(im, l + x, t + y, dd, dt);
                                const uint8* got = At(dst, x, flip ? ch - 1 - y : y);
                                for (size_t k = 0; k < want.size(); ++k)
                                    ASSERT_EQ(got[k], want[k])
                                        << what << " pixel " << x << "," << y << " byte " << k;
                            }
                        if (sd == dd && sd <= 8) { // same depth: the table follows
                            for (size_t i = 0; i < im.table.size(); ++i) {
                                ASSERT_EQ(dst.GetColorTableEntry(static_cast<int32>(i)),
                                          ColourOf(im.table[i], st))
                                    << what;
                            }
                        }
                    }
}

TEST_F(ConvertTest, ExchangeRoundTripIsTheIdentity)
{
    std::mt19937 rng(7);
    for (int32 depth : {16, 24, 32})
        for (int round = 0; round < 5; ++round) {
            Image im = RandomImage(rng, depth, clrTypeBGR);
            Offscreen src, rgb, back;
            Lend(src, im);
            ASSERT_TRUE(rgb.ConvertFrom(src, true, depth, false, nullptr, clrTypeRGB, 4));
            ASSERT_TRUE(back.ConvertFrom(rgb, true, depth, false, nullptr, clrTypeBGR, im.align));
            src.Lock();
            for (int y = 0; y < im.h; ++y)
                EXPECT_EQ(std::memcmp(At(back, 0, y), At(src, 0, y),
                                      static_cast<size_t>(im.w) * depth / 8),
                          0)
                    << depth;
            src.Detach(false);
        }
}

TEST_F(ConvertTest, DocumentedExamples)
{
    // 0xFFFF widens to 248, 252, 248.
    Offscreen w16;
    ASSERT_TRUE(w16.AllocImage(1, 1, 16, clrTypeRGB, 0));
    zptest::Set16(w16, 0, 0, 0xFFFF);
    Offscreen w24;
    ASSERT_TRUE(w24.ConvertFrom(w16, true, 24, false, nullptr, clrTypeRGB, 0));
    EXPECT_EQ(At(w24, 0, 0)[0], 248);
    EXPECT_EQ(At(w24, 0, 0)[1], 252);
    EXPECT_EQ(At(w24, 0, 0)[2], 248);

    // 32 to 8 is the alpha plane; 16 to 8 at width 3 maps every pixel.
    Offscreen rgba;
    ASSERT_TRUE(rgba.AllocImage(2, 1, 32, clrTypeRGB, 0));
    zptest::SetBytes(rgba, 0, 0, {1, 2, 3, 40});
    zptest::SetBytes(rgba, 1, 0, {1, 2, 3, 250});
    Offscreen alpha;
    ASSERT_TRUE(alpha.ConvertFrom(rgba, true, 8, false, nullptr, clrTypeRGB, 4));
    EXPECT_EQ(At(alpha, 0, 0)[0], 40);
    EXPECT_EQ(At(alpha, 1, 0)[0], 250);
    Offscreen three;
    ASSERT_TRUE(three.AllocImage(3, 2, 16, clrTypeRGB, 4));
    const uint16 values[6] = {0, 1, 0x8000, 0x0020, 0, 0xFFFF};
    for (int i = 0; i < 6; ++i)
        zptest::Set16(three, i % 3, i / 3, values[i]);
    Offscreen mask;
    ASSERT_TRUE(mask.ConvertFrom(three, true, 8, false, nullptr, clrTypeRGB, 4));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(At(mask, i % 3, i / 3)[0], values[i] ? 255 : 0) << i;

    // 9-pixel 1-bit rows across the byte boundary, with the default black/white table.
    Offscreen bits;
    ASSERT_TRUE(bits.AllocImage(9, 2, 1, clrTypeRGB, 4));
    zptest::SetBytes(bits, 0, 0, {0xA5, 0x80});
    zptest::SetBytes(bits, 0, 1, {0x00, 0x00});
    At(bits, 0, 1)[1] = 0x80;
    Offscreen wide;
    ASSERT_TRUE(wide.ConvertFrom(bits, true, 24, false, nullptr, clrTypeRGB, 0));
    const int row0[9] = {1, 0, 1, 0, 0, 1, 0, 1, 1};
    for (int x = 0; x < 9; ++x) {
        EXPECT_EQ(At(wide, x, 0)[1], row0[x] ? 255 : 0) << x;
        EXPECT_EQ(At(wide, x, 1)[1], x == 8 ? 255 : 0) << x;
    }

    // A 24-bit source cannot become 8 bits.
    ClearError();
    Offscreen eight;
    EXPECT_FALSE(eight.ConvertFrom(w24, true, 8, false, nullptr, clrTypeRGB, 0));
    EXPECT_EQ(LastError(), 9);
    // Rectangles outside the source are refused; a source without pixels is code 11.
    const int32 outside[4] = {0, 0, 2, 1};
    EXPECT_FALSE(eight.ConvertFrom(w24, true, 24, false, outside, clrTypeRGB, 0));
    Offscreen empty;
    ClearError();
    EXPECT_FALSE(eight.ConvertFrom(empty, true, 24, false, nullptr, clrTypeRGB, 0));
    EXPECT_EQ(LastError(), 11);
    // Refused pairs leave the destination as it was.
    Offscreen kept;
    ASSERT_TRUE(kept.AllocImage(5, 5, 16, clrTypeRGB, 0));
    EXPECT_FALSE(kept.ConvertFrom(w24, true, 8, false, nullptr, clrTypeRGB, 0));
    EXPECT_EQ(kept.GetWidth(), 5);
    EXPECT_EQ(kept.GetColorDepth(), 16);

    // The converter run directly on rows, as image readers do: a short colour table is never
    // read past its end (index 5 of a two-entry table reads entry 0).
    const uint8 indices[4] = {0, 1, 5, 1};
    const uint32 table[2] = {0x00030201, 0x00060504};
    uint8 out[12] = {};
    PixelConverter rows;
    rows.pSrc = indices;
    rows.nSrcDepth = 8;
    rows.nSrcStep = 1;
    rows.pSrcColorTable = table;
    rows.nSrcColorTableSize = 2;
    rows.pDst = out;
    rows.nDstDepth = 24;
    rows.nDstStep = 3;
    rows.nRows = 2;
    rows.nColumns = 2;
    ASSERT_TRUE(rows.Run());
    const uint8 want[12] = {1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(std::memcmp(out, want, 12), 0);
    EXPECT_EQ(rows.pSrc, indices + 4);
    EXPECT_EQ(rows.pDst, out + 12);

    // The run-time depth check of the converter itself.
    PixelConverter converter;
    converter.nDstDepth = 12;
    ClearError();
    EXPECT_FALSE(converter.Run());
    EXPECT_EQ(LastError(), 9);
}

TEST_F(ConvertTest, FlipAndMirror)
{
    for (int32 rows : {1, 4, 5}) {
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(3, rows, 24, clrTypeRGB, 4));
        for (int y = 0; y < rows; ++y)
            At(image, 0, y)[0] = static_cast<uint8>(y);
        uint8 buffer[12];
        ASSERT_TRUE(image.FlipVertical(rows == 4 ? buffer : nullptr));
        for (int y = 0; y < rows; ++y)
            EXPECT_EQ(At(image, 0, y)[0], rows - 1 - y) << rows; // the middle row stays
    }
    Offscreen empty;
    ClearError();
    EXPECT_FALSE(empty.FlipVertical(nullptr));
    EXPECT_EQ(LastError(), 9);

    Offscreen nibbles;
    ASSERT_TRUE(nibbles.AllocImage(4, 1, 4, clrTypeRGB, 0));
    ClearError();
    EXPECT_FALSE(nibbles.MirrorHorizontal());
    EXPECT_EQ(LastError(), 9);
    Offscreen row;
    ASSERT_TRUE(row.AllocImage(3, 1, 24, clrTypeRGB, 4));
    zptest::SetBytes(row, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(row.MirrorHorizontal());
    const int want[9] = {7, 8, 9, 4, 5, 6, 1, 2, 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(At(row, 0, 0)[i], want[i]);
}

TEST_F(ConvertTest, QuickCopyDataStaysInsideBothImages)
{
    Offscreen a, b;
    ASSERT_TRUE(a.AllocImage(4, 3, 24, clrTypeRGB, 4));
    ASSERT_TRUE(b.AllocImage(4, 3, 24, clrTypeRGB, 4));
    zptest::FillBytes(a, 0x11);
    ASSERT_TRUE(b.QuickCopyData(a));
    EXPECT_EQ(At(b, 3, 2)[2], 0x11);
    EXPECT_EQ(Asserts("zp::Offscreen::QuickCopyData"), 0u);
    // Different descriptions: reported, and only the smaller rows and height are copied.
    Offscreen small;
    ASSERT_TRUE(small.AllocImage(2, 2, 24, clrTypeRGB, 0));
    zptest::FillBytes(small, 0x22);
    ASSERT_TRUE(a.QuickCopyData(small));
    EXPECT_EQ(Asserts("zp::Offscreen::QuickCopyData"), 1u);
    EXPECT_EQ(At(a, 1, 1)[2], 0x22);
    EXPECT_EQ(At(a, 2, 1)[0], 0x11);
    EXPECT_EQ(At(a, 0, 2)[0], 0x11);
    ASSERT_TRUE(small.QuickCopyData(a)); // ASan watches the other direction
    Offscreen empty;
    ClearError();
    EXPECT_FALSE(empty.QuickCopyData(a));
    EXPECT_EQ(LastError(), 9);
}

TEST_F(ConvertTest, AlphaFromMaskAndSplit)
{
    Offscreen source;
    ASSERT_TRUE(source.AllocImage(3, 3, 24, clrTypeBGR, 4));
    zptest::FillBytes(source, 0x40);
    Offscreen mask;
    ASSERT_TRUE(mask.AllocImage(3, 3, 8, clrTypeBGR, 4));
    zptest::FillBytes(mask, 128);
    At(mask, 0, 0)[0] = 0;
    Offscreen out;
    ASSERT_TRUE(out.SetAlphaFromMask(source, mask, true, false));
    EXPECT_EQ(out.GetColorDepth(), 32);
    EXPECT_EQ(At(out, 0, 0)[3], 255); // 0 is opaque
    EXPECT_EQ(At(out, 1, 1)[3], 128);
    EXPECT_EQ(At(out, 1, 1)[0], 0x40);
    // Smoothing: the mean over the neighbours inside the mask.
    ASSERT_TRUE(out.SetAlphaFromMask(source, mask, true, true));
    EXPECT_EQ(At(out, 0, 0)[3], (255 + 3 * 128) / 4);
    EXPECT_EQ(At(out, 1, 1)[3], (255 + 8 * 128) / 9);
    // Another depth, or a mask smaller than the source, is refused.
    ClearError();
    EXPECT_FALSE(out.SetAlphaFromMask(source, source, true, false));
    EXPECT_EQ(LastError(), 9);
    Offscreen smallMask;
    ASSERT_TRUE(smallMask.AllocImage(2, 3, 8, clrTypeBGR, 4));
    EXPECT_FALSE(out.SetAlphaFromMask(source, smallMask, true, false));

    // Split a 32-bit image with padded rows (alignment 8, odd width).
    Offscreen rgba;
    ASSERT_TRUE(rgba.AllocImage(3, 2, 32, clrTypeBGR, 8));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            zptest::SetBytes(rgba, x, y, {0xF8, 0xFC, 0x08 * (x + 1), y == 1 ? 255 : 10 * x});
    Offscreen colour, plane;
    ASSERT_TRUE(rgba.SplitAlpha(colour, plane, false, true));
    EXPECT_EQ(colour.GetColorDepth(), 16);
    EXPECT_EQ(plane.GetColorDepth(), 8);
    EXPECT_EQ(zptest::Get16(colour, 2, 1), (3 << 11) | (0x3F << 5) | 0x1F);
    EXPECT_EQ(At(plane, 2, 0)[0], 255 - 20);
    EXPECT_EQ(At(plane, 0, 1)[0], 0); // alpha 255 inverted
    Offscreen notRgba;
    ASSERT_TRUE(notRgba.AllocImage(1, 1, 24, clrTypeBGR, 4));
    ClearError();
    EXPECT_FALSE(notRgba.SplitAlpha(colour, plane, false, false));
    EXPECT_EQ(LastError(), 0);
}

} // namespace
