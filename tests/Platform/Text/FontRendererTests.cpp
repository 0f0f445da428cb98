// The font renderer over a family built at test time (DejaVu Sans and Bold, Noto Sans Myanmar,
// Ethiopic, Arabic and Khmer; no italic): size entries, style resolution and the fallback entry,
// cached advances and extents checked against FreeType called directly, MeasureText.

#include "TextTestSupport.h"

#include <memory>

namespace {

using namespace zp;
using Entry = FontRenderer::TSizeEntry;

class RendererTest : public zptest::FamilyTest
{
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        BuildFamily({{0, zptest::KDejaVu},
                     {1, zptest::KDejaVuBold},
                     {3, zptest::KNotoMyanmar},
                     {4, zptest::KNotoEthiopic},
                     {5, zptest::KNotoArabic},
                     {6, zptest::KNotoKhmer}});
    }
    int32 OwnAdvance(FT_Face face, uint32 c)
    {
        EXPECT_EQ(FT_Load_Char(face, c, FT_LOAD_DEFAULT), 0);
        return static_cast<int32>((face->glyph->advance.x + 32) >> 6);
    }
    // The first code point at or above from that only the given style covers (-1: none).
    int32 OnlyIn(int32 style, uint32 from, uint32 to)
    {
        for (uint32 c = from; c < to; ++c) {
            bool only = m_owner->FindCharSlot(static_cast<uint16>(c), style) != -1;
            for (int32 s = 0; only && s < FontRenderer::KStyleCount; ++s)
                only = s == style || m_owner->FindCharSlot(static_cast<uint16>(c), s) == -1;
            if (only)
                return static_cast<int32>(c);
        }
        return -1;
    }
};

TEST_F(RendererTest, SizeEntriesAreKeyedByLowByteAndStyle)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    Entry* first = current;
    EXPECT_EQ(first->size, 20);
    ASSERT_TRUE(m_owner->GetGlyph(current, 276, 0));
    EXPECT_EQ(current, first);
    EXPECT_EQ(current->size, 20);
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 1));
    EXPECT_NE(current, first);

    // Metrics by the documented formulas, from the test's own face.
    FT_Face face = OwnFace(zptest::KDejaVu, 20);
    const FT_Size_Metrics& m = face->size->metrics;
    const FT_Long s = 20 * 64;
    const FT_Long r = FT_MulDiv(m.ascender, s, m.height);
    EXPECT_EQ(first->ascent, (r + 32) >> 6);
    EXPECT_EQ(first->descent, ((s - r + 32) >> 6) - 1);
    const FT_Long top = (FT_MulFix(face->bbox.yMax, m.y_scale) + 63) & -64;
    EXPECT_EQ(first->maxAscent, (FT_MulDiv(top, s, m.height) >> 6) + 1);
    // Pages cover every glyph index of the face.
    EXPECT_EQ(first->advancePages.size(), static_cast<uint64>((face->num_glyphs - 1) / 512 + 1));

    // A missing style: no face, no entry set up.
    Entry* slot = nullptr;
    EXPECT_FALSE(m_owner->GetGlyph(slot, 20, 2));
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->size, 0);
}

TEST_F(RendererTest, SelectFontForHeight)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->SelectFontForHeight(current, 30, 5));
    FT_Face face = OwnFace(zptest::KNotoArabic, 30);
    EXPECT_EQ(current->size, FT_MulDiv(30, face->height, face->bbox.yMax - face->bbox.yMin) - 2);
    EXPECT_EQ(current->style, 5);
}

TEST_F(RendererTest, StyleResolutionFollowsCoverage)
{
    const int32 arabicOnly = OnlyIn(5, 0x0600, 0xFEFF);
    ASSERT_GE(arabicOnly, 0);
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 18, 0));
    int32 slot = -2;
    Entry* e = m_owner->ResolveStyle(static_cast<uint16>(arabicOnly), slot);
    EXPECT_EQ(e, current);
    EXPECT_EQ(e->style, 5);
    EXPECT_EQ(e->size, 18);
    EXPECT_EQ(slot, m_owner->FindCharSlot(static_cast<uint16>(arabicOnly), 5));
    // The current entry stays on that style for characters it covers.
    EXPECT_EQ(m_owner->ResolveStyle(static_cast<uint16>(arabicOnly), slot)->style, 5);
    // Latin moves it back to style 0.
    EXPECT_EQ(m_owner->ResolveStyle(u'A', slot)->style, 0);

    bool mixed = false;
    const std::u16string text = u"Ab" + std::u16string(1, static_cast<char16_t>(arabicOnly));
    EXPECT_EQ(m_owner->ResolveStringStyle(text.c_str(), 3, &mixed)->style, 0);
    EXPECT_TRUE(mixed);
    EXPECT_EQ(m_owner->ResolveStringStyle(u"Ab", 2, &mixed)->style, 0);
    EXPECT_FALSE(mixed);
}

TEST_F(RendererTest, UncoveredCharacterUsesFallbackEntry)
{
    const int32 uncovered = [&] {
        for (uint32 c = 0x4E00; c < 0xA000; ++c) {
            bool none = true;
            for (int32 s = 0; none && s < FontRenderer::KStyleCount; ++s)
                none = m_owner->FindCharSlot(static_cast<uint16>(c), s) == -1;
            if (none)
                return static_cast<int32>(c);
        }
        return -1;
    }();
    ASSERT_GE(uncovered, 0);
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 18, 0));
    int32 slot = 0;
    Entry* e = m_owner->ResolveStyle(static_cast<uint16>(uncovered), slot);
    EXPECT_EQ(e, m_owner->FallbackEntry());
    EXPECT_EQ(slot, -1);
    EXPECT_EQ(e->style, 0);
    EXPECT_EQ(e->size, 18);
    // Measured with style 0's glyph (the missing-glyph box).
    const char16_t text[] = {static_cast<char16_t>(uncovered), 0};
    FT_Face face = OwnFace(zptest::KDejaVu, 18);
    EXPECT_EQ(m_owner->MeasureText(text, -1, 1000, nullptr, nullptr, nullptr, nullptr),
              OwnAdvance(face, static_cast<uint32>(uncovered)));
    // The same fallback entry is reused at the same size.
    EXPECT_EQ(m_owner->ResolveStyle(static_cast<uint16>(uncovered), slot), e);
}

TEST_F(RendererTest, MeasureTextFitCountAndExtents)
{
    Entry*& current = m_owner->CurrentEntry();
    int32 size = 0;
    for (int32 s = 10; s < 40 && size == 0; ++s) {
        ASSERT_TRUE(m_owner->GetGlyph(current, s, 0));
        if (m_owner->GetAdvance(current, u'0', FT_Get_Char_Index(m_owner->GetFace(current), '0')) ==
            12)
            size = s;
    }
    ASSERT_NE(size, 0) << "no size gives '0' an advance of 12";
    ASSERT_TRUE(m_owner->GetGlyph(current, size, 0));
    int32 fit = -1, top = 0, bottom = 0;
    int32 advances[8] = {};
    EXPECT_EQ(m_owner->MeasureText(u"00000000", -1, 50, &fit, advances, &top, &bottom), 96);
    EXPECT_EQ(fit, 4);
    for (int32 a : advances)
        EXPECT_EQ(a, 12);
    FT_Face face = OwnFace(zptest::KDejaVu, size);
    ASSERT_EQ(FT_Load_Char(face, '0', FT_LOAD_RENDER), 0);
    EXPECT_EQ(top, face->glyph->bitmap_top);
    EXPECT_EQ(bottom, face->glyph->bitmap_top - static_cast<int32>(face->glyph->bitmap.rows));
    // Cached: the same answers again, and with a character limit.
    EXPECT_EQ(m_owner->MeasureText(u"00000000", 3, 50, &fit, advances, &top, &bottom), 36);
    EXPECT_EQ(fit, 3);

    // Extents over mixed glyphs: the highest top and the lowest bottom.
    ASSERT_EQ(FT_Load_Char(face, 'g', FT_LOAD_RENDER), 0);
    const int32 gBottom = face->glyph->bitmap_top - static_cast<int32>(face->glyph->bitmap.rows);
    ASSERT_EQ(FT_Load_Char(face, 'l', FT_LOAD_RENDER), 0);
    const int32 lTop = face->glyph->bitmap_top;
    m_owner->MeasureText(u"ogl", -1, 1000, nullptr, nullptr, &top, &bottom);
    EXPECT_EQ(top, lTop);
    EXPECT_EQ(bottom, gBottom);
}

TEST_F(RendererTest, MarksAndMarkersCountZero)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    int32 advances[3] = {7, 7, 7};
    EXPECT_EQ(
        m_owner->MeasureText(u"\u05B0\u05B4\u05B8", -1, 1000, nullptr, advances, nullptr, nullptr),
        0);
    for (int32 a : advances)
        EXPECT_EQ(a, 0);
    // A marker that is the last character marks nothing and counts 0.
    const int32 ab = m_owner->MeasureText(u"ab", -1, 1000, nullptr, nullptr, nullptr, nullptr);
    EXPECT_GT(ab, 0);
    EXPECT_EQ(m_owner->MeasureText(u"ab\u0007", -1, 1000, nullptr, advances, nullptr, nullptr), ab);
    EXPECT_EQ(advances[2], 0);
}

TEST_F(RendererTest, LargeAdvancesAreNotCached)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 255, 0));
    FT_Face own = OwnFace(zptest::KDejaVu, 255);
    const uint32 wide = u'\u2014'; // the em dash: one em, 255 px here
    const int32 expected = OwnAdvance(own, u'W');
    ASSERT_GE(OwnAdvance(own, wide), 250);
    FT_Face face = m_owner->GetFace(current);
    const int32 gi = static_cast<int32>(FT_Get_Char_Index(face, 'W'));
    EXPECT_EQ(m_owner->GetAdvance(current, u'W', gi), expected);
    EXPECT_EQ(m_owner->GetAdvance(current, u'W', gi), expected);
    // Twice the width at size 255 is out of 8 bits: the measure stays right.
    ASSERT_TRUE(m_owner->GetGlyph(current, 255, 0));
    const int32 dash = static_cast<int32>(FT_Get_Char_Index(face, wide));
    const int32 dashAdvance = OwnAdvance(own, wide);
    EXPECT_EQ(m_owner->MeasureText(u"\u2014\u2014", -1, 10000, nullptr, nullptr, nullptr, nullptr),
              2 * dashAdvance);
    if (dashAdvance >= 256)
        EXPECT_EQ(current->advancePages[dash >> 9][dash & 511], 0);
    else
        EXPECT_EQ(current->advancePages[dash >> 9][dash & 511], dashAdvance);
}

TEST_F(RendererTest, ZeroAdvancesAreRemembered)
{
    // The Myanmar asat has no advance and is not in the non-spacing table: its 0 is measured
    // once, then answered from the page's measured bits.
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 3));
    FT_Face face = m_owner->GetFace(current);
    const int32 gi = static_cast<int32>(FT_Get_Char_Index(face, 0x103A));
    ASSERT_NE(gi, 0);
    FT_Face own = OwnFace(zptest::KNotoMyanmar, 20);
    ASSERT_EQ(OwnAdvance(own, 0x103A), 0);
    EXPECT_EQ(m_owner->GetAdvance(current, 0x103A, gi), 0);
    const uint8* page = current->advancePages[gi >> 9];
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page[gi & 511], 0);
    EXPECT_NE(page[512 + ((gi & 511) >> 3)] & (1 << (gi & 7)), 0);
    EXPECT_EQ(m_owner->GetAdvance(current, 0x103A, gi), 0);
    // Memory: 6 bytes per range, 16 per page slot, 512 per advance page.
    int32 expected = 0;
    for (int32 style = 0; style < FontRenderer::KStyleCount; ++style)
        expected += 6 * static_cast<int32>(m_owner->GetRanges(style).size());
    expected += 16 * static_cast<int32>(current->advancePages.size()) + 512;
    EXPECT_EQ(m_owner->GetMemoryUsage(), expected);
}

TEST_F(RendererTest, ReloadEmptiesCaches)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    Entry* entry = current;
    const int32 width =
        m_owner->MeasureText(u"Street", -1, 1000, nullptr, nullptr, nullptr, nullptr);
    bool anyPage = false;
    for (uint8* p : entry->advancePages)
        anyPage = anyPage || p != nullptr;
    EXPECT_TRUE(anyPage);
    // Another family: style 0 is now DejaVu Sans Bold.
    zptest::TempFolder other;
    zptest::PlaceStyles(other, {{0, zptest::KDejaVuBold}});
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(*m_owner, other.Folder().c_str()));
    ASSERT_TRUE(zptest::LoadFamily(*m_owner, other));
    EXPECT_EQ(m_owner->CurrentEntry(), nullptr);
    EXPECT_TRUE(entry->advancePages.empty());
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    EXPECT_EQ(current, entry);
    FT_Face bold = OwnFace(zptest::KDejaVuBold, 20);
    int32 expected = 0;
    for (char c : std::string("Street"))
        expected += OwnAdvance(bold, static_cast<uint32>(c));
    EXPECT_EQ(m_owner->MeasureText(u"Street", -1, 1000, nullptr, nullptr, nullptr, nullptr),
              expected);
    EXPECT_NE(expected, width);
}

TEST_F(RendererTest, StyleWithRangesButNoFile)
{
    // Ranges for style 2 (italic) while its file is missing: resolution moves the current entry
    // to an empty one (size 0, style 0) and nothing reads a face that is not there.
    BinMem chf;
    const std::vector<uint8> bytes =
        zptest::ChfBytes().Style({{0x41, 0x5B}}).Style({}).Style({{0x61, 0x7B}}).bytes;
    chf.Write(bytes.data(), bytes.size());
    const std::u16string base = m_folder.Folder() + u"Font.sys";
    ASSERT_TRUE(m_owner->LoadFont(chf, base.c_str(), 0, 1.0f));
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    int32 slot;
    Entry* e = m_owner->ResolveStyle(u'a', slot);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e, current);
    EXPECT_EQ(e->size, 0);
    EXPECT_EQ(e->style, 0);
    EXPECT_EQ(slot, 0); // the slot of style 2
    m_owner->MeasureText(u"aA", -1, 1000, nullptr, nullptr, nullptr, nullptr);
    Offscreen image;
    ASSERT_TRUE(image.AllocImage(40, 40, 32, clrTypeBGR, 4));
    ASSERT_TRUE(m_owner->GetGlyph(current, 20, 0));
    EXPECT_TRUE(
        m_owner->DrawText(u"aA", 2, 30, 0, 1.0f, 0.0f, image, 0xFF000000, 0, 0, Rect(), false));
}

TEST_F(RendererTest, StateSaverRestoresEntries)
{
    Entry*& current = m_owner->CurrentEntry();
    ASSERT_TRUE(m_owner->GetGlyph(current, 14, 0));
    Entry* saved = current;
    {
        FontRenderer::TStateSaver saver(m_owner.get());
        ASSERT_TRUE(m_owner->GetGlyph(current, 40, 1));
        EXPECT_NE(current, saved);
    }
    EXPECT_EQ(current, saved);
    EXPECT_EQ(m_owner->GetFace(saved)->size->metrics.y_ppem, 14);
    FontRenderer::TStateSaver nothing(nullptr);
    EXPECT_GT(m_owner->GetMemoryUsage(), 0);
}

} // namespace
