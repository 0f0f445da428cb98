// Text drawing and glyph blending: the blend arithmetic on single pixels, clipping, halo
// offsets, and pictures of Latin, Arabic (a marked run in visual order) and Myanmar strings at
// 16 and 32 px compared with a reference drawn here from FreeType bitmaps at the positions
// HarfBuzz's font functions give (ICU's transform for the Arabic order).

#include "TextTestSupport.h"

#include <memory>

#include <hb-ft.h>

#include <cmath>
#include <cstdlib>

namespace {

using namespace zp;

uint8* Pixel(Offscreen& image, int32 x, int32 y)
{
    image.Lock();
    uint8* p = image.GetImage() + static_cast<size_t>(y) * image.GetRowBytes() +
               static_cast<size_t>(x) * (image.GetColorDepth() / 8);
    image.Unlock();
    return p;
}

using BlendTest = zptest::TextTest;

TEST_F(BlendTest, BlendChar16Values)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(2, 1, 16, clrTypeBGR, 4));
    const uint8 white[4] = {255, 255, 255, 255};
    const uint8 coverage[2] = {255, 128};
    Rect rect;
    rect.right = 2;
    rect.bottom = 1;
    std::memset(Pixel(image, 0, 0), 0, 4);
    FontRenderer::BlendChar16(coverage, image, rect, rect, white);
    const uint16 p0 = *reinterpret_cast<uint16*>(Pixel(image, 0, 0));
    const uint16 p1 = *reinterpret_cast<uint16*>(Pixel(image, 1, 0));
    EXPECT_EQ(p0 >> 11, 31); // H' = 254
    EXPECT_EQ(p1 >> 11, 15); // H' = 127
    EXPECT_EQ((p1 >> 5) & 0x3F, 31);
    EXPECT_EQ(p1 & 0x1F, 15);

    // Translucent: m = h a, t = 65025 - m, (c m + X t) >> 16 per field.
    const uint8 half[4] = {255, 0, 0, 128};
    std::memset(Pixel(image, 0, 0), 0, 4);
    const uint8 full[2] = {255, 0};
    FontRenderer::BlendChar16(full, image, rect, rect, half);
    const uint16 q = *reinterpret_cast<uint16*>(Pixel(image, 0, 0));
    EXPECT_EQ(q & 0x1F, ((255u * 32640u) >> 16) >> 3);
    EXPECT_EQ(q >> 5, 0);
    EXPECT_EQ(*reinterpret_cast<uint16*>(Pixel(image, 1, 0)), 0); // coverage 0: untouched
}

TEST_F(BlendTest, BlendChar24Values)
{
    struct Case
    {
        const char* name;
        int32 depth;
        uint8 colour[4];
        uint8 before[4];
        uint8 h;
        bool replace;
        uint8 after[4];
    };
    const Case cases[] = {
        {"translucent onto clear alpha",
         32,
         {10, 20, 30, 128},
         {0, 0, 0, 0},
         255,
         false,
         {uint8((10 * 32640) >> 16), uint8((20 * 32640) >> 16), uint8((30 * 32640) >> 16), 127}},
        {"opaque",
         32,
         {200, 100, 50, 255},
         {0, 50, 100, 200},
         128,
         false,
         {uint8((200 * 128) >> 8), uint8((100 * 128 + 50 * 127) >> 8),
          uint8((50 * 128 + 100 * 127) >> 8), uint8((255 * 128 + 200 * 127) >> 8)}},
        {"alpha 0 is opaque",
         32,
         {200, 100, 50, 0},
         {0, 50, 100, 200},
         128,
         false,
         {uint8((200 * 128) >> 8), uint8((100 * 128 + 50 * 127) >> 8),
          uint8((50 * 128 + 100 * 127) >> 8), uint8((200 * 127) >> 8)}},
        {"opaque onto clear alpha",
         32,
         {1, 2, 3, 255},
         {9, 9, 9, 0},
         255,
         false,
         {uint8((1 * 255 + 9 * 0) >> 8), uint8((2 * 255) >> 8), uint8((3 * 255) >> 8), 255}},
        {"replace",
         32,
         {1, 2, 3, 200},
         {9, 9, 9, 9},
         128,
         true,
         {1, 2, 3, uint8((200 * 128) >> 8)}},
        {"replace 24", 24, {1, 2, 3, 200}, {9, 9, 9, 77}, 128, true, {1, 2, 3, 77}},
        {"opaque 24", 24, {255, 255, 255, 255}, {0, 0, 0, 77}, 255, false, {254, 254, 254, 77}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offscreen image;
        ASSERT_TRUE(image.AllocImage(2, 1, c.depth, clrTypeRGB, 0));
        uint8* p = Pixel(image, 0, 0);
        std::memcpy(p, c.before, 4); // 24 bits: the fourth byte is the next pixel's first
        Rect rect;
        rect.right = 1;
        rect.bottom = 1;
        const uint8 coverage[1] = {c.h};
        if (c.replace)
            FontRenderer::BlendChar24Ex(coverage, image, rect, rect, c.colour);
        else
            FontRenderer::BlendChar24(coverage, image, rect, rect, c.colour);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(p[k], c.after[k]) << k;
    }
}

TEST_F(BlendTest, ClipIsPerPixel)
{
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(8, 8, 32, clrTypeRGB, 4));
    std::memset(Pixel(image, 0, 0), 0, image.GetImageSize());
    std::vector<uint8> coverage(16, 255);
    const uint8 colour[4] = {255, 255, 255, 255};
    Rect clip;
    clip.left = 2, clip.top = 2, clip.right = 5, clip.bottom = 5;
    Rect glyph;
    glyph.left = 3, glyph.top = 3, glyph.right = 7, glyph.bottom = 7; // partly outside
    FontRenderer::BlendChar24(coverage.data(), image, clip, glyph, colour);
    Rect outside;
    outside.left = -10, outside.top = -10, outside.right = -6, outside.bottom = -6;
    FontRenderer::BlendChar24(coverage.data(), image, clip, outside, colour);
    for (int32 y = 0; y < 8; ++y)
        for (int32 x = 0; x < 8; ++x)
            EXPECT_EQ(Pixel(image, x, y)[0], (x >= 3 && x < 5 && y >= 3 && y < 5) ? 254 : 0)
                << x << "," << y;
}

TEST_F(BlendTest, HaloOffsets)
{
    const struct
    {
        int32 w;
        float c, s;
        int32 a[2], b[2];
    } cases[] = {
        {3, 0.0f, 1.0f, {0, 3}, {-3, 0}}, // 90 degrees, exactly
        {3, 1.0f, 0.0f, {3, 0}, {0, 3}},           {5, 0.6f, 0.8f, {3, 4}, {-4, 3}},
        {1, -0.7071f, 0.7071f, {-1, 1}, {-1, -1}}, {0, 0.5f, 0.5f, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        int32 a[2], b[2];
        FontRenderer::GetHaloOffsets(c.w, c.c, c.s, a, b);
        EXPECT_EQ(a[0], c.a[0]);
        EXPECT_EQ(a[1], c.a[1]);
        EXPECT_EQ(b[0], c.b[0]);
        EXPECT_EQ(b[1], c.b[1]);
    }
}

// --- Pictures ---

struct RefPen
{
    FT_Vector pen;
    FT_UInt glyph;
};

class DrawTest : public zptest::FamilyTest
{
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        BuildFamily({{0, zptest::KDejaVu}, {3, zptest::KNotoMyanmar}, {5, zptest::KNotoArabic}});
    }
    static void Fill(Offscreen& image, uint8 value)
    {
        image.Lock();
        std::memset(image.GetImage(), value, image.GetImageSize());
        image.Unlock();
    }

    // Pens of the glyphs of text from x, counted from the bottom row in 26.6: nominal glyphs
    // and advances from HarfBuzz's font functions over the face, transformed by the matrix.
    static std::vector<RefPen> Layout(FT_Face face, const std::u16string& text, int32 x,
                                      int32 baselineFromBottom, const FT_Matrix& matrix)
    {
        hb_font_t* font = hb_ft_font_create(face, nullptr);
        hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
        std::vector<RefPen> pens;
        FT_Vector pen = {x * 64, baselineFromBottom * 64};
        for (char16_t c : text) {
            hb_codepoint_t glyph = 0;
            hb_font_get_nominal_glyph(font, c, &glyph);
            pens.push_back({pen, glyph});
            FT_Vector advance = {hb_font_get_glyph_h_advance(font, glyph), 0};
            FT_Vector_Transform(&advance, &matrix);
            pen.x += advance.x;
            pen.y += advance.y;
        }
        hb_font_destroy(font);
        return pens;
    }

    // Draws glyph coverage with a plain rounded alpha blend into the colour bytes.
    static void RefBlend(Offscreen& image, FT_Face face, const RefPen& p, const FT_Matrix& matrix,
                         const uint8 colour[3], int32 dx, int32 dy)
    {
        FT_Matrix m = matrix;
        FT_Vector pen = p.pen;
        FT_Set_Transform(face, &m, &pen);
        ASSERT_EQ(FT_Load_Glyph(face, p.glyph, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot g = face->glyph;
        for (uint32 row = 0; row < g->bitmap.rows; ++row) {
            for (uint32 col = 0; col < g->bitmap.width; ++col) {
                const int32 x = g->bitmap_left + static_cast<int32>(col) + dx;
                const int32 y = image.GetHeight() - g->bitmap_top + static_cast<int32>(row) + dy;
                const uint32 h = g->bitmap.buffer[row * g->bitmap.pitch + col];
                if (h == 0 || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
                    continue;
                uint8* q = Pixel(image, x, y);
                for (int k = 0; k < 3; ++k)
                    q[k] = static_cast<uint8>((colour[k] * h + q[k] * (255 - h) + 127) / 255);
            }
        }
    }

    // Mean difference of the colour bytes, and how many pixels the reference changed.
    static double MeanDifference(Offscreen& a, Offscreen& b, uint8 background, int32* changed)
    {
        double sum = 0;
        *changed = 0;
        for (int32 y = 0; y < a.GetHeight(); ++y)
            for (int32 x = 0; x < a.GetWidth(); ++x) {
                const uint8* p = Pixel(a, x, y);
                const uint8* q = Pixel(b, x, y);
                for (int k = 0; k < 3; ++k)
                    sum += std::abs(int(p[k]) - int(q[k]));
                *changed += q[0] != background || q[1] != background || q[2] != background;
            }
        return sum / (3.0 * a.GetWidth() * a.GetHeight());
    }
};

TEST_F(DrawTest, PicturesMatchReference)
{
    // The Arabic run in visual order, as label code hands it over (through the shared pool).
    std::u16string arabic;
    {
        FontRenderer::TParserHandle parser;
        FontRenderer::AcquireBidiParser(parser);
        ASSERT_NE(parser.Get(), nullptr);
        StringW visual;
        parser.Get()->Transform(StringW(zptest::U16("شارع الملك").c_str()), visual);
        arabic = visual.GetPtr();
    }
    const float k30c = 0.8660254f, k30s = 0.5f;
    struct Case
    {
        const char* name;
        std::u16string draw;   // what DrawText gets
        std::u16string glyphs; // the characters drawn
        const char* font;
        int32 size;
        float c, s;
        int32 halo;
    };
    const Case cases[] = {
        {"Latin 16", u"Tarvune Street 12", u"Tarvune Street 12", zptest::KDejaVu, 16, 1, 0, 0},
        {"Latin 32", u"Tarvune Street 12", u"Tarvune Street 12", zptest::KDejaVu, 32, 1, 0, 0},
        {"Arabic 16", u"\u0007" + arabic + u"\u0007", arabic, zptest::KDejaVu, 16, 1, 0, 0},
        {"Arabic 32", u"\u0007" + arabic + u"\u0007", arabic, zptest::KDejaVu, 32, 1, 0, 0},
        {"Myanmar 16", zptest::U16("မြန်မာ"), zptest::U16("မြန်မာ"), zptest::KNotoMyanmar, 16, 1, 0,
         0},
        {"Myanmar 32", zptest::U16("မြန်မာ"), zptest::U16("မြန်မာ"), zptest::KNotoMyanmar, 32, 1, 0,
         0},
        {"halo", u"Halo 7", u"Halo 7", zptest::KDejaVu, 24, 1, 0, 2},
        {"rotated 30", u"Turn", u"Turn", zptest::KDejaVu, 24, k30c, k30s, 0},
        {"rotated 90 halo", u"Up", u"Up", zptest::KDejaVu, 24, 0, 1, 1},
    };
    const uint8 background = 200;
    const uint32 textColour = 0xFF2060A0; // red A0, green 60, blue 20
    const uint32 haloColour = 0xFF000000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32 width = 260, height = 140, x = 20, y = 100;
        Offscreen ours, ref;
        ASSERT_TRUE(ours.AllocImage(width, height, 32, clrTypeBGR, 4));
        ASSERT_TRUE(ref.AllocImage(width, height, 32, clrTypeBGR, 4));
        Fill(ours, background);
        Fill(ref, background);
        FontRenderer::TSizeEntry*& current = m_owner->CurrentEntry();
        ASSERT_TRUE(m_owner->GetGlyph(current, c.size, 0));
        ASSERT_TRUE(m_owner->DrawText(c.draw.c_str(), x, y, 0, c.c, c.s, ours, textColour, c.halo,
                                      haloColour, Rect(), false));

        FT_Face face = OwnFace(c.font, c.size);
        for (char16_t ch : c.glyphs)
            ASSERT_NE(FT_Get_Char_Index(face, ch), 0u) << std::hex << int(ch);
        FT_Matrix matrix;
        matrix.xx = matrix.yy = static_cast<FT_Fixed>(static_cast<double>(c.c) * 65536.0);
        matrix.xy = static_cast<FT_Fixed>(-static_cast<double>(c.s) * 65536.0);
        matrix.yx = -matrix.xy;
        const std::vector<RefPen> pens = Layout(face, c.glyphs, x, height - y, matrix);

        // Glyph origins: FreeType's own advances, as the renderer walks them, against HarfBuzz.
        FT_Vector walk = {x * 64, (height - y) * 64};
        for (size_t i = 0; i < pens.size(); ++i) {
            EXPECT_LE(std::abs(walk.x - pens[i].pen.x), 1) << i;
            EXPECT_LE(std::abs(walk.y - pens[i].pen.y), 1) << i;
            FT_Matrix m = matrix;
            FT_Set_Transform(face, &m, nullptr);
            ASSERT_EQ(FT_Load_Char(face, c.glyphs[i], FT_LOAD_DEFAULT), 0);
            walk.x += face->glyph->advance.x;
            walk.y += face->glyph->advance.y;
        }

        uint8 text[4], halo[4];
        FontRenderer::GetColourBytes(textColour, clrTypeBGR, text);
        FontRenderer::GetColourBytes(haloColour, clrTypeBGR, halo);
        int32 a[2], b[2];
        FontRenderer::GetHaloOffsets(c.halo, c.c, c.s, a, b);
        for (const RefPen& p : pens) {
            if (c.halo) {
                RefBlend(ref, face, p, matrix, halo, -a[0], -a[1]);
                RefBlend(ref, face, p, matrix, halo, a[0], a[1]);
                RefBlend(ref, face, p, matrix, halo, -b[0], -b[1]);
                RefBlend(ref, face, p, matrix, halo, b[0], b[1]);
            }
            RefBlend(ref, face, p, matrix, text, 0, 0);
        }
        int32 changed = 0;
        EXPECT_LE(MeanDifference(ours, ref, background, &changed), 2.0);
        EXPECT_GT(changed, 20);
    }
}

TEST_F(DrawTest, HebrewPointsSitOnTheFollowingLetter)
{
    const int32 size = 32, width = 120, height = 60, x = 10, y = 40;
    FontRenderer::TSizeEntry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, size, 0));
    Offscreen ours, ref;
    ASSERT_TRUE(ours.AllocImage(width, height, 32, clrTypeBGR, 4));
    ASSERT_TRUE(ref.AllocImage(width, height, 32, clrTypeBGR, 4));
    Fill(ours, 255);
    Fill(ref, 255);
    // Visual order: qamats, then alef, then a Latin letter.
    ASSERT_TRUE(m_owner->DrawText(u"\u05B8\u05D0x", x, y, 0, 1.0f, 0.0f, ours, 0xFF000000, 0, 0,
                                  Rect(), false));

    FT_Face face = OwnFace(zptest::KDejaVu, size);
    const FT_Matrix identity = {0x10000, 0, 0, 0x10000};
    ASSERT_EQ(FT_Load_Char(face, 0x05D0, FT_LOAD_DEFAULT), 0);
    const FT_Pos half = face->glyph->advance.x >> 1;
    const FT_Vector start = {x * 64, (height - y) * 64};
    const uint8 black[3] = {0, 0, 0};
    RefBlend(ref, face, {start, FT_Get_Char_Index(face, 0x05D0)}, identity, black, 0, 0);
    RefBlend(ref, face, {{start.x + half, start.y}, FT_Get_Char_Index(face, 0x05B8)}, identity,
             black, 0, 0);
    RefBlend(ref, face, {{start.x + 2 * half, start.y}, FT_Get_Char_Index(face, 'x')}, identity,
             black, 0, 0);
    int32 changed = 0;
    EXPECT_LE(MeanDifference(ours, ref, 255, &changed), 0.5);
    EXPECT_GT(changed, 20);
}

TEST_F(DrawTest, TargetsAndFailures)
{
    FontRenderer::TSizeEntry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    Offscreen eight;
    ASSERT_TRUE(eight.AllocImage(40, 30, 8, clrTypeRGB, 4));
    EXPECT_FALSE(m_owner->DrawText(u"A", 2, 20, 0, 1, 0, eight, 0xFF000000, 0, 0, Rect(), false));

    // 16 bits: the replace flag has no effect.
    Offscreen a16, b16;
    ASSERT_TRUE(a16.AllocImage(40, 30, 16, clrTypeRGB, 4));
    ASSERT_TRUE(b16.AllocImage(40, 30, 16, clrTypeRGB, 4));
    Fill(a16, 0x55);
    Fill(b16, 0x55);
    ASSERT_TRUE(m_owner->DrawText(u"Ag", 2, 20, 0, 1, 0, a16, 0x80FF8040, 0, 0, Rect(), false));
    ASSERT_TRUE(m_owner->DrawText(u"Ag", 2, 20, 0, 1, 0, b16, 0x80FF8040, 0, 0, Rect(), true));
    EXPECT_EQ(std::memcmp(Pixel(a16, 0, 0), Pixel(b16, 0, 0), a16.GetImageSize()), 0);

    // A clip rectangle: nothing changes outside it.
    Offscreen clipped;
    ASSERT_TRUE(clipped.AllocImage(40, 30, 24, clrTypeRGB, 4));
    Fill(clipped, 0);
    Rect clip;
    clip.left = 8, clip.top = 0, clip.right = 14, clip.bottom = 30;
    ASSERT_TRUE(m_owner->DrawText(u"WWW", 0, 20, 0, 1, 0, clipped, 0xFFFFFFFF, 0, 0, clip, false));
    int32 inside = 0;
    for (int32 yy = 0; yy < 30; ++yy)
        for (int32 xx = 0; xx < 40; ++xx) {
            const bool touched = Pixel(clipped, xx, yy)[0] != 0;
            if (xx < 8 || xx >= 14) {
                EXPECT_FALSE(touched) << xx << "," << yy;
            }
            inside += touched;
        }
    EXPECT_GT(inside, 0);

    // A system offscreen is unlocked again on every path.
    Offscreen sys;
    ASSERT_TRUE(sys.AllocSysImage(40, 30, 32));
    ASSERT_TRUE(m_owner->DrawText(u"Ag", 2, 20, 0, 1, 0, sys, 0xFF000000, 0, 0, Rect(), false));
    EXPECT_FALSE(sys.IsLocked());
    m_owner->CurrentEntry() = nullptr; // no size chosen: nothing to draw with
    EXPECT_FALSE(m_owner->DrawText(u"Ag", 2, 20, 0, 1, 0, sys, 0xFF000000, 0, 0, Rect(), false));
    EXPECT_FALSE(sys.IsLocked());
}

} // namespace
