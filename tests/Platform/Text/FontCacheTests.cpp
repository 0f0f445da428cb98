// The cached font file: reading (format errors, truncated files, range rules), the coverage
// lookup, and the builder checked against FreeType's character maps read directly.

#include "TextTestSupport.h"

#include <set>

namespace {

using namespace zp;
using zptest::ChfBytes;

const char* const KPrefix = "<Platform><zp::FontRenderer::LoadFont> ";

bool LoadBytes(FontRenderer& renderer, const std::vector<uint8>& bytes)
{
    BinMem stream(bytes.data(), bytes.size(), false);
    return renderer.LoadFont(stream, u"/nonexistent-tev-fonts/Font.sys", 0, 1.0f);
}

bool Logged(const std::string& message)
{
    // The whole message: "Invalid cached font file" must not match the version message.
    const std::string full = KPrefix + message;
    for (const std::string& line : zptest::LinesWith(full)) {
        const size_t after = line.find(full) + full.size();
        if (after == line.size() || line.compare(after, 2, " [") == 0 || line[after] == '\n')
            return true;
    }
    return false;
}

using CacheTest = zptest::TextTest;

TEST_F(CacheTest, ReaderCases)
{
    struct Case
    {
        const char* name;
        std::vector<uint8> bytes;
        const char* message; // null: the load succeeds
        int counts[FontRenderer::KStyleCount];
    };
    const std::vector<std::pair<uint16, uint16>> latin = {{0x20, 0x7F}, {0xA0, 0x100}};
    const Case cases[] = {
        {"header only", ChfBytes().bytes, "Unexpected style", {}},
        {"ends after style 2",
         ChfBytes().Style(latin).Style({{0x41, 0x43}}).Style({}).bytes,
         nullptr,
         {191, 2, 0, 0, 0, 0, 0}},
        {"version 4",
         ChfBytes("CHFF", 4).Style(latin).bytes,
         "Invalid cached font file version",
         {}},
        {"version 6",
         ChfBytes("CHFF", 6).Style(latin).bytes,
         "Invalid cached font file version",
         {}},
        {"lower-case magic", ChfBytes("chff").Style(latin).bytes, "Invalid cached font file", {}},
        {"short magic", {'C', 'H', 'F'}, "Invalid cached font file", {}},
        {"no ranges", ChfBytes().Style({}).bytes, nullptr, {}},
        {"end below first", ChfBytes().Style({{0x50, 0x40}}).bytes, "Fail to read range", {}},
        {"empty range", ChfBytes().Style({{0x50, 0x50}}).bytes, "Fail to read range", {}},
        {"descending",
         ChfBytes().Style({{0x50, 0x60}, {0x20, 0x30}}).bytes,
         "Fail to read range",
         {}},
        {"overlapping",
         ChfBytes().Style({{0x20, 0x60}, {0x40, 0x70}}).bytes,
         "Fail to read range",
         {}},
        {"touching",
         ChfBytes().Style({{0x20, 0x60}, {0x60, 0x70}}).bytes,
         "Fail to read range",
         {}},
        {"cut inside a range",
         [] {
             std::vector<uint8> b = ChfBytes().Style({{0x20, 0x60}}).bytes;
             b.resize(b.size() - 1);
             return b;
         }(),
         "Fail to read range",
         {}},
        {"all seven",
         ChfBytes()
             .Style(latin)
             .Style({})
             .Style({})
             .Style({})
             .Style({})
             .Style({{0x600, 0x700}})
             .Style({{1, 2}})
             .bytes,
         nullptr,
         {191, 0, 0, 0, 0, 256, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::ClearCapture();
        FontRenderer renderer;
        const bool ok = LoadBytes(renderer, c.bytes);
        EXPECT_EQ(ok, c.message == nullptr);
        if (c.message) {
            EXPECT_TRUE(Logged(c.message)) << c.message;
            continue;
        }
        for (int32 style = 0; style < FontRenderer::KStyleCount; ++style)
            EXPECT_EQ(renderer.GetGlyphCount(style), c.counts[style]) << style;
    }
}

TEST_F(CacheTest, CoverageLookup)
{
    FontRenderer renderer;
    ASSERT_TRUE(LoadBytes(
        renderer, ChfBytes().Style({{0x20, 0x7F}, {0xA0, 0x100}, {0x400, 0x401}}).Style({}).bytes));
    EXPECT_EQ(renderer.GetGlyphCount(0), 192);
    const struct
    {
        uint16 c;
        int32 slot;
    } cases[] = {{0x1F, -1},  {0x20, 0},   {0x7E, 94},  {0x7F, -1},   {0x9F, -1},  {0xA0, 95},
                 {0xFF, 190}, {0x100, -1}, {0x3FF, -1}, {0x400, 191}, {0x401, -1}, {0xFFFF, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(renderer.FindCharSlot(c.c, 0), c.slot) << std::hex << c.c;
        EXPECT_EQ(renderer.FindCharSlot(c.c, 1), -1); // a style without ranges
        EXPECT_EQ(renderer.FindCharSlot(c.c, 7), -1); // no such style
    }
}

TEST_F(CacheTest, ScaleMustBePositive)
{
    for (float scale : {0.0f, -1.0f}) {
        zptest::ClearCapture();
        FontRenderer renderer;
        BinMem stream;
        const std::vector<uint8> bytes = ChfBytes().Style({{0x20, 0x7F}}).bytes;
        stream.Write(bytes.data(), bytes.size());
        EXPECT_FALSE(renderer.LoadFont(stream, u"/nonexistent-tev-fonts/Font.sys", 0, scale));
        EXPECT_EQ(zptest::LinesWith("fScale > 0.f").size(), 1u);
        EXPECT_EQ(renderer.GetEngineData(), nullptr);
    }
}

TEST_F(CacheTest, StyleFileNames)
{
    const struct
    {
        const char16_t* base;
        int32 style;
        const char16_t* name;
    } cases[] = {
        {u"Font.sys", 0, u"Font-2.sys"},
        {u"/a/Font.sys", 1, u"/a/Font-Bold2.sys"},
        {u"Data\\Res\\Renderer\\Font.sys", 6, u"Data\\Res\\Renderer\\Font-Cambodian.sys"},
        {u"/a.b/Font", 3, u"/a-Myanmar.b/Font"}, // the last "." of the whole path
        {u"Font", 4, u"Font-Ethiopia."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(FontRenderer::GetStyleFileName(c.base, c.style).GetPtr()),
                  std::u16string(c.name));
}

// Code points below U+FFFF that the font maps to a glyph, from its character map.
std::set<uint32> Coverage(FT_Library library, const char* path)
{
    std::set<uint32> covered;
    FT_Face face = nullptr;
    if (FT_New_Face(library, path, 0, &face) != 0)
        return covered;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0;
         c = FT_Get_Next_Char(face, c, &index))
        if (c < 0xFFFF)
            covered.insert(static_cast<uint32>(c));
    FT_Done_Face(face);
    return covered;
}

void ExpectStyleCovers(const FontRenderer& renderer, int32 style, const std::set<uint32>& covered)
{
    int32 expectedSlot = 0;
    int32 mismatches = 0;
    for (uint32 c = 0; c < 0xFFFF; ++c) {
        const int32 slot = renderer.FindCharSlot(static_cast<uint16>(c), style);
        const bool has = covered.count(c) != 0;
        if (has != (slot != -1) || (has && slot != expectedSlot))
            ++mismatches;
        if (has)
            ++expectedSlot;
    }
    EXPECT_EQ(mismatches, 0) << "style " << style;
    EXPECT_EQ(renderer.GetGlyphCount(style), static_cast<int32>(covered.size()));
}

TEST_F(CacheTest, BuilderMatchesCharacterMaps)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, const char*>> styles;
        std::vector<int> blocks; // range-count positions expected in the file, in order
    };
    const Case cases[] = {
        {"default set", {{0, zptest::KDejaVu}, {1, zptest::KDejaVuBold}}, {0, 1}},
        {"multi-style, italic missing",
         {{0, zptest::KDejaVu},
          {1, zptest::KDejaVuBold},
          {3, zptest::KNotoMyanmar},
          {4, zptest::KNotoEthiopic},
          {5, zptest::KNotoArabic},
          {6, zptest::KNotoKhmer}},
         {0, 1, 2, 3, 4, 5, 6}},
        {"only Arabic above style 0",
         {{0, zptest::KDejaVu}, {5, zptest::KNotoArabic}},
         {0, 1, 2, 3, 4, 5}},
    };
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zptest::TempFolder folder;
        zptest::PlaceStyles(folder, c.styles);
        FontRenderer builder;
        ASSERT_TRUE(FontRenderer::BuildCachedFontFile(builder, folder.Folder().c_str()));
        EXPECT_EQ(builder.GetEngineData(), nullptr); // the builder's own engine data is gone
        EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Fonts2.chf.tmp"));

        // The blocks: one per style up to the last present one, empty for missing styles.
        const std::vector<uint8> bytes = zptest::ReadFileBytes(folder.Path() + "/Fonts2.chf");
        ASSERT_GE(bytes.size(), 6u);
        size_t at = 6;
        int blocks = 0;
        while (at + 2 <= bytes.size()) {
            const uint32 n = bytes[at] | (bytes[at + 1] << 8);
            at += 2 + 4 * n;
            ++blocks;
        }
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(blocks, static_cast<int>(c.blocks.size()));

        FontRenderer renderer;
        ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
        for (int32 style = 0; style < FontRenderer::KStyleCount; ++style) {
            const char* font = nullptr;
            for (const auto& s : c.styles)
                if (s.first == style)
                    font = s.second;
            ExpectStyleCovers(renderer, style, font ? Coverage(library, font) : std::set<uint32>());
            EXPECT_EQ(renderer.GetEngineData()->GetFace(style) != nullptr, font != nullptr);
            EXPECT_EQ(renderer.GetLoadedStyle(style), font ? style : 0);
        }
    }
    FT_Done_FreeType(library);
}

// A minimal TrueType font written here: glyphs without outlines, one UCS-4 character map of the
// given groups (first, last code point), glyph indices numbered from 1 across the groups.
std::vector<uint8> TinyFont(const std::vector<std::pair<uint32, uint32>>& groups)
{
    uint32 glyphs = 1;
    for (const auto& g : groups)
        glyphs += g.second - g.first + 1;
    struct Table
    {
        const char* tag;
        std::vector<uint8> data;
    };
    auto u16 = [](std::vector<uint8>& v, uint32 x) {
        v.push_back(uint8(x >> 8));
        v.push_back(uint8(x));
    };
    auto u32 = [&](std::vector<uint8>& v, uint32 x) {
        u16(v, x >> 16);
        u16(v, x & 0xFFFF);
    };
    std::vector<uint8> cmap, glyf(4, 0), head, hhea, hmtx, loca, maxp;
    u16(cmap, 0), u16(cmap, 1), u16(cmap, 3), u16(cmap, 10), u32(cmap, 12);
    u16(cmap, 12), u16(cmap, 0), u32(cmap, 16 + 12 * uint32(groups.size())), u32(cmap, 0);
    u32(cmap, uint32(groups.size()));
    uint32 next = 1;
    for (const auto& g : groups) {
        u32(cmap, g.first), u32(cmap, g.second), u32(cmap, next);
        next += g.second - g.first + 1;
    }
    u32(head, 0x10000), u32(head, 0x10000), u32(head, 0), u32(head, 0x5F0F3CF5), u16(head, 3);
    u16(head, 1000);
    for (int i = 0; i < 4; ++i)
        u32(head, 0);                                                // created, modified
    u16(head, 0), u16(head, 0xFF38), u16(head, 600), u16(head, 800); // bounding box
    u16(head, 0), u16(head, 8), u16(head, 2), u16(head, 0), u16(head, 0);
    u32(hhea, 0x10000), u16(hhea, 800), u16(hhea, 0xFF38), u16(hhea, 0), u16(hhea, 600);
    u16(hhea, 0), u16(hhea, 0), u16(hhea, 600), u16(hhea, 1), u16(hhea, 0), u16(hhea, 0);
    for (int i = 0; i < 5; ++i)
        u16(hhea, 0); // reserved, metric data format
    u16(hhea, glyphs);
    for (uint32 i = 0; i < glyphs; ++i)
        u16(hmtx, 600), u16(hmtx, 0);
    for (uint32 i = 0; i <= glyphs; ++i)
        u16(loca, 0);
    u32(maxp, 0x10000), u16(maxp, glyphs);
    for (int i = 0; i < 13; ++i)
        u16(maxp, i == 4 ? 2 : 0);
    std::vector<Table> tables = {{"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
                                 {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}};
    std::vector<uint8> font;
    u32(font, 0x10000), u16(font, uint32(tables.size())), u16(font, 64), u16(font, 2);
    u16(font, uint32(tables.size()) * 16 - 64);
    uint32 offset = 12 + 16 * uint32(tables.size());
    for (const Table& t : tables) {
        font.insert(font.end(), t.tag, t.tag + 4);
        u32(font, 0), u32(font, offset), u32(font, uint32(t.data.size()));
        offset += (uint32(t.data.size()) + 3) & ~3u;
    }
    for (const Table& t : tables) {
        font.insert(font.end(), t.data.begin(), t.data.end());
        font.resize((font.size() + 3) & ~size_t(3), 0);
    }
    return font;
}

TEST_F(CacheTest, RunReachingFFFFIsNotWritten)
{
    zptest::TempFolder folder;
    const std::vector<uint8> font = TinyFont({{0x41, 0x43}, {0x100, 0x100}, {0xFFFC, 0xFFFF}});
    FILE* f = fopen((folder.Path() + "/Font-2.sys").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(font.data(), 1, font.size(), f);
    fclose(f);
    FontRenderer builder;
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(builder, folder.Folder().c_str()));
    const std::vector<uint8> bytes = zptest::ReadFileBytes(folder.Path() + "/Fonts2.chf");
    const std::vector<uint8> expected = ChfBytes().Style({{0x41, 0x44}, {0x100, 0x101}}).bytes;
    EXPECT_EQ(bytes, expected);
    FontRenderer renderer;
    ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
    EXPECT_NE(FT_Get_Char_Index(renderer.GetEngineData()->GetFace(0), 0xFFFF), 0u);
    EXPECT_EQ(renderer.FindCharSlot(0xFFFF, 0), -1);
    EXPECT_EQ(renderer.FindCharSlot(0x100, 0), 3);
}

TEST_F(CacheTest, CorruptStyleFileFailsTheLoad)
{
    zptest::TempFolder folder;
    zptest::PlaceStyles(folder, {{0, zptest::KDejaVu}, {1, zptest::KDejaVuBold}});
    FontRenderer builder;
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(builder, folder.Folder().c_str()));
    FILE* f = fopen((folder.Path() + "/Font-Bold2.sys").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a font", f);
    fclose(f);
    zptest::ClearCapture();
    FontRenderer renderer;
    EXPECT_FALSE(zptest::LoadFamily(renderer, folder));
    const std::string bold = folder.Path() + "/Font-Bold2.sys";
    EXPECT_EQ(
        zptest::LinesWith("<Platform><zp::TFTData::LoadFont> Font file " + bold + " corrupted !")
            .size(),
        1u);
    EXPECT_EQ(
        zptest::LinesWith("<Platform><zp::FontRenderer::LoadFont> FT data load failed: " + bold)
            .size(),
        1u);
    EXPECT_EQ(renderer.GetEngineData(), nullptr); // no half-loaded family is left
    FontRenderer::TSizeEntry* slot = nullptr;
    EXPECT_FALSE(renderer.GetGlyph(slot, 20, 0));
}

TEST_F(CacheTest, BuilderFailsWithoutPartialFile)
{
    zptest::TempFolder folder;
    const std::u16string missing = folder.Folder() + u"absent/";
    FontRenderer builder;
    EXPECT_FALSE(FontRenderer::BuildCachedFontFile(builder, missing.c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/absent/Fonts2.chf"));

    // A style file that is not a font: the build fails and leaves no "Fonts2.chf".
    zptest::PlaceStyles(folder, {{0, zptest::KDejaVu}});
    FILE* f = fopen((folder.Path() + "/Font-Bold2.sys").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fputs("not a font", f);
    fclose(f);
    EXPECT_FALSE(FontRenderer::BuildCachedFontFile(builder, folder.Folder().c_str()));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Fonts2.chf"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() + "/Fonts2.chf.tmp"));
}

TEST_F(CacheTest, LoadedFacesAreUsedByTheBuilder)
{
    zptest::TempFolder folder;
    zptest::PlaceStyles(folder, {{0, zptest::KDejaVu}});
    FontRenderer first;
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(first, folder.Folder().c_str()));
    FontRenderer renderer;
    ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
    const int32 count = renderer.GetGlyphCount(0);
    ASSERT_TRUE(FontRenderer::BuildCachedFontFile(renderer, folder.Folder().c_str()));
    EXPECT_NE(renderer.GetEngineData(), nullptr); // its own engine data stays
    ASSERT_TRUE(zptest::LoadFamily(renderer, folder));
    EXPECT_EQ(renderer.GetGlyphCount(0), count);
}

} // namespace
