// Under Xvfb with Mesa's llvmpipe: labels drawn by the GPU text renderer into a framebuffer
// against the same strings composited in software from the same glyph source. Latin and
// rotated labels are compared with the glyph renderer's own DrawText into a 32-bit offscreen;
// outlined text and a shaped Arabic run with a reference composited here from FreeType (the
// stroker for the outline, the glyph renderer's shaping for the run). Ink boxes (pixels of
// coverage above 32) must agree within 1 pixel and the mean coverage difference inside them
// must stay within 3 (of 255).

// The platform's containers name members "slots": they come before Qt's keyword macros.
#include "Platform/Graphics/Offscreen.h"
#include "Renderer/TextRendererInternal.h"
#include "TextRendererTestSupport.h"

#include "GlTargetTest.h"

#include <hb-ft.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace renderer;

namespace {

constexpr int32 KW = 320, KH = 160;
constexpr uint8 KInk = 32;

struct Box
{
    int32 x0 = KW, y0 = KH, x1 = -1, y1 = -1;
};

// One coverage plane, row 0 at the top.
using Plane = std::vector<uint8>;

Box InkBox(const Plane& p)
{
    Box b;
    for (int32 y = 0; y < KH; ++y)
        for (int32 x = 0; x < KW; ++x)
            if (p[size_t(y) * KW + x] > KInk) {
                b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
            }
    return b;
}

double MeanDifference(const Plane& a, const Plane& b, const Box& box)
{
    double sum = 0;
    int64 n = 0;
    for (int32 y = box.y0; y <= box.y1; ++y)
        for (int32 x = box.x0; x <= box.x1; ++x, ++n)
            sum += std::abs(int(a[size_t(y) * KW + x]) - int(b[size_t(y) * KW + x]));
    return n ? sum / double(n) : 255.0;
}

class TextGlTest : public rtest::GlTargetTest
{
protected:
    void SetUp() override
    {
        GlTargetTest::SetUp();
        ASSERT_TRUE(fonts.Build());
        MakeTarget(KW, KH);
        text.reset(new CFontRenderer);
        ASSERT_TRUE(text->Init(rnd.get()));
        reference.reset(new zp::FontRenderer);
        ASSERT_TRUE(CFontRenderer::InitFontRenderer(*reference));
        ASSERT_EQ(FT_Init_FreeType(&library), 0);
    }
    void Release() override
    {
        text.reset();
        reference.reset();
        if (library)
            FT_Done_FreeType(library);
        library = nullptr;
    }
    void Style(uint32 size, uint32 fill, float outline = 0.0f, uint32 outlineColour = 0)
    {
        TTextStyle s;
        s.fillColor = fill;
        s.outlineColor = outlineColour;
        s.outlineWidth = outline;
        s.pixelSize = size;
        s.alignment = 2; // the position is the pen's start on the baseline
        text->SetStyle(s);
    }
    // Channel c of the label drawn by the GPU at the baseline start (x, y) along the angle.
    // units: positions are given in 1/units pixel (the transform scales the glyphs to them and
    // the renderer's matrix back to pixels), as callers of the short vertex formats do.
    Plane DrawGpu(const std::u16string& s, float x, float y, double degrees, int channel = 0,
                  float units = 1.0f)
    {
        Clear();
        const float sx = 2.0f / float(KW) / 8.0f / units, sy = -2.0f / float(KH) / 8.0f / units;
        const float m[16] = {sx, 0, 0, 0, 0, sy, 0, 0, 0, 0, 0.125f, 0, -0.125f, 0.125f, 0, 0.125f};
        rnd->LoadMatrix(0, m);
        const float pos[2] = {x * units, y * units};
        const double a = degrees * 3.141592653589793 / 180.0;
        const float dir[2] = {units * float(std::cos(a)), -units * float(std::sin(a))};
        EXPECT_TRUE(text->DisplayTextAt(s.c_str(), pos, dir, 0, -1.0f));
        rnd->FlushAllBatches();
        const std::vector<unsigned char> rgba = Read();
        Plane p(size_t(KW) * KH);
        for (size_t i = 0; i < p.size(); ++i)
            p[i] = rgba[i * 4 + size_t(channel)];
        return p;
    }
    // The glyph renderer's DrawText of the same label, white on black.
    Plane DrawSoftware(const std::u16string& s, int32 x, int32 y, double degrees, uint32 size)
    {
        zp::Offscreen image(KW, KH, 32, zp::Offscreen::KKindMemory, zp::clrTypeRGB, 4);
        image.Lock();
        std::memset(image.GetImage(), 0, image.GetImageSize());
        image.Unlock();
        zp::FontRenderer::TSizeEntry*& current = reference->CurrentEntry();
        EXPECT_TRUE(reference->GetGlyph(current, int32(size), 0));
        const double a = degrees * 3.141592653589793 / 180.0;
        EXPECT_TRUE(reference->DrawText(s.c_str(), x, y, 0, float(std::cos(a)), float(std::sin(a)),
                                        image, 0xFFFFFFFF, 0, 0, zp::Rect(), false));
        Plane p(size_t(KW) * KH);
        image.Lock();
        const uint8* bits = image.GetImage();
        const uint32 stride = image.GetRowBytes();
        for (int32 row = 0; row < KH; ++row)
            for (int32 col = 0; col < KW; ++col)
                p[size_t(row) * KW + col] = bits[size_t(row) * stride + size_t(col) * 4];
        image.Unlock();
        return p;
    }
    // Blends a FreeType bitmap at (left, top) with coverage x value / 255 over the plane.
    static void Blend(Plane& p, const FT_Bitmap& b, int32 left, int32 top, uint8 value)
    {
        for (uint32 row = 0; row < b.rows; ++row)
            for (uint32 col = 0; col < b.width; ++col) {
                const int32 x = left + int32(col), y = top + int32(row);
                if (x < 0 || y < 0 || x >= KW || y >= KH)
                    continue;
                const uint32 h = b.buffer[row * uint32(b.pitch) + col];
                uint8& d = p[size_t(y) * KW + x];
                d = uint8((value * h + d * (255 - h) + 127) / 255);
            }
    }
    void ExpectClose(const Plane& gpu, const Plane& ref, const char* what)
    {
        const Box g = InkBox(gpu), r = InkBox(ref);
        ASSERT_GE(r.x1, r.x0) << what << ": empty reference";
        EXPECT_LE(std::abs(g.x0 - r.x0), 1) << what;
        EXPECT_LE(std::abs(g.y0 - r.y0), 1) << what;
        EXPECT_LE(std::abs(g.x1 - r.x1), 1) << what;
        EXPECT_LE(std::abs(g.y1 - r.y1), 1) << what;
        Box both;
        both.x0 = std::min(g.x0, r.x0), both.y0 = std::min(g.y0, r.y0);
        both.x1 = std::max(g.x1, r.x1), both.y1 = std::max(g.y1, r.y1);
        EXPECT_LE(MeanDifference(gpu, ref, both), 3.0) << what;
    }

    rtest::FontRoot fonts;
    std::unique_ptr<CFontRenderer> text;
    std::unique_ptr<zp::FontRenderer> reference;
    FT_Library library = nullptr;
};

TEST_F(TextGlTest, LatinAndRotatedLabelsMatchTheSoftwareDrawing)
{
    struct Case
    {
        const char16_t* label;
        uint32 size;
        int32 x, y;
        double degrees;
    };
    const Case cases[] = {
        {u"Tarvune maps 1234", 24, 10, 60, 0},
        {u"Quick fox jumps (AVAW)", 17, 6, 120, 0},
        {u"Harbour Road", 20, 40, 140, 30},
    };
    for (const Case& c : cases) {
        Style(c.size, 0xFFFFFFFF);
        const Plane ref = DrawSoftware(c.label, c.x, c.y, c.degrees, c.size);
        // Float positions in pixels (the default limits), then short ones in 1/32 pixel (limits
        // that fit 16 bits).
        text->SetPositionLimits(-32768.0f, 32767.0f, 1.0f / 1024.0f);
        ExpectClose(DrawGpu(c.label, float(c.x), float(c.y), c.degrees), ref, "label");
        text->SetPositionLimits(-1000.0f, 1000.0f, 1.0f / 32.0f);
        ExpectClose(DrawGpu(c.label, float(c.x), float(c.y), c.degrees, 0, 32.0f), ref,
                    "label, short positions");
    }
}

TEST_F(TextGlTest, OutlinedTextMatchesAStrokedReference)
{
    const std::u16string label = u"Outline 42";
    const uint32 size = 30;
    const int32 x = 12, y = 80;
    // Fill white, outline red: the red channel holds both passes, the green one the fill only.
    Style(size, 0xFFFFFFFF, 1.0f, 0xFF0000FF);
    const Plane red = DrawGpu(label, float(x), float(y), 0, 0);
    const Plane green = DrawGpu(label, float(x), float(y), 0, 1);

    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, zptest::KDejaVu, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, size);
    FT_Stroker stroker = nullptr;
    ASSERT_EQ(FT_Stroker_New(library, &stroker), 0);
    // 1.5 pixels for size 30 (5 % of the size, at least 0.8 pixel).
    FT_Stroker_Set(stroker, 96, FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    Plane refRed(size_t(KW) * KH, 0), refGreen(size_t(KW) * KH, 0);
    int32 pen = x;
    for (char16_t ch : label) {
        if (ch != u' ') {
            ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_DEFAULT), 0);
            FT_Glyph glyph;
            ASSERT_EQ(FT_Get_Glyph(face->glyph, &glyph), 0);
            ASSERT_EQ(FT_Glyph_StrokeBorder(&glyph, stroker, 0, 1), 0);
            ASSERT_EQ(FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1), 0);
            const FT_BitmapGlyph outline = reinterpret_cast<FT_BitmapGlyph>(glyph);
            Blend(refRed, outline->bitmap, pen + outline->left, y - outline->top, 255);
            Blend(refGreen, outline->bitmap, pen + outline->left, y - outline->top, 0);
            FT_Done_Glyph(glyph);
        }
        ASSERT_EQ(FT_Load_Char(face, ch, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        Blend(refRed, g->bitmap, pen + g->bitmap_left, y - g->bitmap_top, 255);
        Blend(refGreen, g->bitmap, pen + g->bitmap_left, y - g->bitmap_top, 255);
        pen += int32(g->advance.x >> 6);
    }
    FT_Stroker_Done(stroker);
    FT_Done_Face(face);
    ExpectClose(red, refRed, "outline and fill");
    ExpectClose(green, refGreen, "fill over the outline");
}

TEST_F(TextGlTest, ShapedArabicRunMatchesItsGlyphsComposited)
{
    const std::u16string run = zptest::U16("\u0645\u0631\u062D\u0628\u0627 \u0628\u0643");
    const uint32 size = 28;
    const int32 x = 30, y = 90;
    Style(size, 0xFFFFFFFF);
    const Plane gpu = DrawGpu(u"\u0007" + run + u"\u0007", float(x), float(y), 0);

    // The reference: the glyph renderer's shaping of the run, each glyph rendered by FreeType at
    // its pen (sub-pixel part included) and blended here.
    zp::FontRenderer::TSizeEntry*& current = reference->CurrentEntry();
    ASSERT_TRUE(reference->GetGlyph(current, int32(size), 0));
    int32 slot;
    zp::FontRenderer::TSizeEntry* entry = reference->ResolveStyle(run[0], slot);
    FT_Face face = reference->GetFace(entry);
    ASSERT_NE(face, nullptr);
    FT_Set_Pixel_Sizes(face, 0, size);
    FT_Set_Transform(face, nullptr, nullptr);
    zp::FontRenderer::TShapingData* shaping = reference->GetShapingData(entry->style);
    ASSERT_NE(shaping, nullptr);
    ASSERT_TRUE(
        zp::FontRenderer::Shape(*shaping, *reference, face, run.c_str(), int32(run.size())));
    ASSERT_GT(shaping->glyphInfos.size(), 2u);
    Plane ref(size_t(KW) * KH, 0);
    int64 penX = int64(x) * 64;
    for (size_t i = 0; i < shaping->glyphInfos.size(); ++i) {
        const hb_glyph_position_t& p = shaping->glyphPositions[i];
        const int64 gx = penX + p.x_offset;
        const int64 gy = int64(y) * 64 - p.y_offset;
        FT_Vector delta = {FT_Pos(gx & 63), FT_Pos(-(gy & 63))};
        FT_Set_Transform(face, nullptr, &delta);
        ASSERT_EQ(FT_Load_Glyph(face, shaping->glyphInfos[i].codepoint, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        Blend(ref, g->bitmap, int32(gx >> 6) + g->bitmap_left, int32(gy >> 6) - g->bitmap_top, 255);
        penX += p.x_advance;
    }
    FT_Set_Transform(face, nullptr, nullptr);
    ExpectClose(gpu, ref, "arabic run");
}

} // namespace
