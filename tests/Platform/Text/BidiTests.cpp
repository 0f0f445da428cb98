// Marked segments, the bidi parsers and their shared pool, and the shaping of a marked segment
// checked against ICU's transform and HarfBuzz called directly.

#include "TextTestSupport.h"

#include <hb-ft.h>
#include <unicode/ubiditransform.h>
#include <unicode/ushape.h>

#include <thread>

namespace {

using namespace zp;

using BidiTest = zptest::TextTest;

TEST_F(BidiTest, SplitMarkedSegment)
{
    const struct
    {
        const char16_t* text;
        const char16_t* result;
        int32 start, end;
    } cases[] = {
        {u"ab\u0007cde\u0007fg", u"abcdefg", 2, 5},
        {u"ab\u0007cd", u"abcd", 2, 4},
        {u"a\u0007b\u0007c\u0007d", u"abcd", 1, 4}, // three markers: to the end
        {u"\u0007abc", u"abc", 0, 3},
        {u"\u0007\u0007", u"", 0, 0},
        {u"ab\u0007", u"", -1, -1}, // a last marker marks nothing
        {u"abc", u"", -1, -1},
        {u"", u"", 9, 9}, // an empty text leaves start and end
        {u"x\u0007ab\u0007c\u0007d\u0007y", u"xabcdy", 1, 5},
    };
    for (const auto& c : cases) {
        int32 start = 9, end = 9;
        const StringW split = FontRenderer::SplitMarkedSegment(c.text, start, end);
        EXPECT_EQ(std::u16string(split.GetPtr()), std::u16string(c.result));
        EXPECT_EQ(start, c.start);
        EXPECT_EQ(end, c.end);
    }
}

TEST_F(BidiTest, ParserPoolLivesWithRenderers)
{
    FontRenderer::TParserHandle handle;
    FontRenderer::AcquireBidiParser(handle);
    EXPECT_EQ(handle.Get(), nullptr); // no renderer loaded

    zptest::TempFolder folder;
    zptest::PlaceStyles(folder, {{0, zptest::KDejaVu}});
    {
        FontRenderer renderer;
        ASSERT_TRUE(FontRenderer::BuildCachedFontFile(renderer, folder.Folder().c_str()));
        ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
        FontRenderer second;
        ASSERT_TRUE(zptest::LoadFamily(second, folder));
        FontRenderer::AcquireBidiParser(handle);
        ASSERT_NE(handle.Get(), nullptr);
        ICUBidiParser* first = handle.Get();
        handle.Reset();
        FontRenderer::AcquireBidiParser(handle);
        EXPECT_EQ(handle.Get(), first); // the block is reused with its parser
        handle.Reset();

        // Two threads take and give back parsers at once.
        auto work = [] {
            for (int i = 0; i < 500; ++i) {
                FontRenderer::TParserHandle h;
                FontRenderer::AcquireBidiParser(h);
                if (!h.Get())
                    return;
                StringW out;
                h.Get()->Transform(StringW(u"abc"), out);
            }
        };
        std::thread a(work), b(work);
        a.join();
        b.join();
    }
    FontRenderer::AcquireBidiParser(handle);
    EXPECT_EQ(handle.Get(), nullptr); // the last renderer took the pool with it
}

// ICU's transform with the parser's arguments, called directly.
std::u16string IcuVisual(const std::u16string& logical)
{
    UErrorCode error = U_ZERO_ERROR;
    UBiDiTransform* t = ubiditransform_open(&error);
    std::u16string out(logical.size() + 2, u'\0');
    ubiditransform_transform(t, logical.c_str(), static_cast<int32_t>(logical.size()), out.data(),
                             static_cast<int32_t>(logical.size()), UBIDI_DEFAULT_LTR, UBIDI_LOGICAL,
                             UBIDI_LTR, UBIDI_VISUAL, UBIDI_MIRRORING_ON,
                             U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_VISUAL_LTR |
                                 U_SHAPE_LENGTH_FIXED_SPACES_NEAR,
                             &error);
    ubiditransform_close(t);
    out.resize(logical.size());
    return out;
}

TEST_F(BidiTest, TransformCases)
{
    ICUBidiParser parser;
    const std::u16string arabic = zptest::U16("شارع الملك");
    const struct
    {
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {u"a[b]c", u"abc"},                                      // brackets dropped
        {u"a^{b}~c", u"abc"},        {u"a)b)c", u"a)\u200Fb)c"}, // one mark, after the first ")"
        {u"x\u0001y", u"xy"},                                    // controls dropped
        {arabic, IcuVisual(arabic)},
    };
    for (const auto& c : cases) {
        std::vector<char16_t> out(c.in.size() + 2, u'#');
        const int32 n = parser.Transform(c.in.c_str(), -1, out.data());
        EXPECT_EQ(std::u16string(out.data()), c.out);
        EXPECT_EQ(n, static_cast<int32>(c.out.size()));
        StringW wide;
        EXPECT_EQ(parser.Transform(StringW(c.in.c_str()), wide), n);
        EXPECT_EQ(std::u16string(wide.GetPtr()), c.out);
    }
    // The Arabic letters come out in visual order as presentation forms.
    const std::u16string visual = IcuVisual(arabic);
    for (char16_t ch : visual)
        EXPECT_TRUE(ch == u' ' || (ch >= 0xFE70 && ch <= 0xFEFF)) << std::hex << int(ch);
}

TEST_F(BidiTest, MarkedSegmentIsShaped)
{
    zptest::TempFolder folder;
    zptest::PlaceStyles(folder, {{0, zptest::KDejaVu}, {5, zptest::KNotoArabic}});
    FontRenderer renderer;
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(renderer, folder.Folder().c_str()));
    ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
    FontRenderer::TSizeEntry*& current = renderer.CurrentEntry();
    ASSERT_TRUE(renderer.GetGlyph(current, 20, 0));

    // The segment with the face its first character resolves to (DejaVu covers basic Arabic),
    // shaped here by HarfBuzz over ICU's visual text, left to right as it stands.
    const std::u16string arabic = zptest::U16("شارع الملك");
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(library, zptest::KDejaVu, 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, 20);
    hb_font_t* font = hb_ft_font_create(face, nullptr);
    hb_buffer_t* buffer = hb_buffer_create();
    const std::u16string visual = IcuVisual(arabic);
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(visual.c_str()), -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
    hb_shape(font, buffer, nullptr, 0);
    unsigned int count = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    int32 expected = 0;
    std::vector<int32> expectedAdvances;
    for (unsigned int i = 0; i < count; ++i) {
        expected += pos[i].x_advance >> 6;
        expectedAdvances.push_back(pos[i].x_advance >> 6);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);

    // The renderer's shaping keeps ICU's visual order: glyph i is the glyph of the i-th
    // character from the left, so the words are not mirrored.
    int32 slot;
    FontRenderer::TSizeEntry* entry = renderer.ResolveStyle(arabic[0], slot);
    FontRenderer::TShapingData* shaping = renderer.GetShapingData(entry->style);
    ASSERT_NE(shaping, nullptr);
    ASSERT_TRUE(FontRenderer::Shape(*shaping, renderer, renderer.GetFace(entry), arabic.c_str(),
                                    static_cast<int32>(arabic.size())));
    ASSERT_EQ(shaping->glyphInfos.size(), visual.size());
    for (size_t i = 0; i < visual.size(); ++i)
        EXPECT_EQ(shaping->glyphInfos[i].codepoint, FT_Get_Char_Index(face, visual[i])) << i;
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    const std::u16string text = u"\u0007" + arabic + u"\u0007";
    std::vector<int32> advances(count + 4, -7);
    EXPECT_EQ(
        renderer.MeasureText(text.c_str(), -1, 10000, nullptr, advances.data(), nullptr, nullptr),
        expected);
    for (unsigned int i = 0; i < count; ++i)
        EXPECT_EQ(advances[i], expectedAdvances[i]) << i;

    // Latin around the segment: its characters are measured one by one.
    const std::u16string around = u"ab\u0007" + arabic + u"\u0007cd";
    const int32 latin =
        renderer.MeasureText(u"abcd", -1, 10000, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(renderer.MeasureText(around.c_str(), -1, 10000, nullptr, nullptr, nullptr, nullptr),
              expected + latin);
}

} // namespace
