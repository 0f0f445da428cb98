// The GPU text renderer over the recording GL table with real fonts: font loading, the glyph
// images placed in the atlas, the cache and its invalidation, marked runs, vertex formats,
// alignment, fitting into a rectangle and the failure paths. Quads are read back from the
// renderer's default batch (4 vertices a glyph, in drawing order).

#include "RendererTestSupport.h"
#include "TextRendererTestSupport.h"

#include "Renderer/TextRendererInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace renderer;

namespace {

// Forwards to an atlas whose size the test chooses, whatever Init asks for.
class SizedAtlas final : public ITextureAtlas
{
public:
    SizedAtlas(IRenderer* renderer, uint32 size)
        : m_inner(new CTextureAtlas(renderer)), m_size(size)
    {
    }
    ~SizedAtlas() override { m_inner->Release(); }
    bool Init(uint32 format, uint32, uint32) override
    {
        return m_inner->Init(format, m_size, m_size);
    }
    void Release() override { delete this; }
    bool AddImage(const TAtlasImage& image, TAtlasCoords& coords, bool& reset,
                  bool allowReset) override
    {
        return m_inner->AddImage(image, coords, reset, allowReset);
    }
    void Reset() override { m_inner->Reset(); }
    uint32 GetFormat() const override { return m_inner->GetFormat(); }
    uint32 GetWidth() const override { return m_inner->GetWidth(); }
    uint32 GetHeight() const override { return m_inner->GetHeight(); }
    uint32 GetTextureId() const override { return m_inner->GetTextureId(); }
    void Bind() override { m_inner->Bind(); }

private:
    CTextureAtlas* m_inner;
    uint32 m_size;
};

struct Upload
{
    TRect rect;
    std::vector<unsigned char> bytes; // A8 rows, width a multiple of 4
};

// Keeps every texture upload; can hand out atlases of a chosen size.
class UploadRenderer : public rtest::TestRenderer
{
public:
    using TestRenderer::TestRenderer;
    void UpdateTextureRegion(const TRect& rect, uint32 format, const void* pixels) override
    {
        Upload u;
        u.rect = rect;
        const size_t bytes = size_t(rect.right - rect.left) * size_t(rect.bottom - rect.top);
        const unsigned char* p = static_cast<const unsigned char*>(pixels);
        u.bytes.assign(p, p + bytes);
        uploads.push_back(u);
        TestRenderer::UpdateTextureRegion(rect, format, pixels);
    }
    bool CreateTextureAtlas(ITextureAtlas*& atlas) override
    {
        if (!atlasSize)
            return TestRenderer::CreateTextureAtlas(atlas);
        atlas = new SizedAtlas(this, atlasSize);
        return true;
    }
    std::vector<Upload> uploads;
    uint32 atlasSize = 0;
};

struct Quad
{
    float x0, y0, x1, y1; // bounding box of the four vertices
    float z;
};

class TextRendererTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(fonts.Build());
        gl.attribLocations = {{"avPosition", 0}, {"avTexCoord", 1}, {"avColor", 2}};
        rnd.reset(new UploadRenderer(gl.Table()));
        ASSERT_TRUE(rnd->Init(TContextPredicate()));
        rnd->Disable(EPF_CullFace);
    }
    void TearDown() override
    {
        text.reset();
        rnd.reset();
        zptest::PlatformTest::TearDown();
    }
    void MakeText()
    {
        text.reset(new CFontRenderer);
        ASSERT_TRUE(text->Init(rnd.get()));
    }
    CFontRenderer::CFontRendererInternal& Internal() { return *text->GetInternal(); }
    void Style(uint32 size, float outline = 0.0f, uint32 alignment = 0, int32 variant = 0)
    {
        TTextStyle s;
        s.fillColor = 0xFF0000FF;
        s.outlineColor = 0xFFFFFFFF;
        s.outlineWidth = outline;
        s.pixelSize = size;
        s.alignment = alignment;
        s.variant = variant;
        text->SetStyle(s);
    }
    // Runs f under batching and answers the quads of every draw it led to (uploads of new
    // glyphs flush the batch, so a text may reach GL in several draws).
    template <class F> std::vector<Quad> Collect(F f)
    {
        rnd->draws.clear();
        rnd->BeginBatching();
        f();
        rnd->EndBatching();
        std::vector<Quad> quads;
        for (const rtest::DrawRecord& d : rnd->draws) {
            const TVertexStream& pos = d.call.streams[0];
            for (uint32 v = 0; v + 3 < d.call.vertexCount; v += 4) {
                Quad q{1e9f, 1e9f, -1e9f, -1e9f, 0.0f};
                for (uint32 k = 0; k < 4; ++k) {
                    const uint8* at = d.vertices.data() + (v + k) * pos.stride;
                    float p[3] = {0, 0, 0};
                    for (uint32 c = 0; c < pos.components && c < 3; ++c) {
                        if (pos.type == KTypeShort) {
                            int16 sv;
                            std::memcpy(&sv, at + 2 * c, 2);
                            p[c] = sv;
                        } else {
                            std::memcpy(&p[c], at + 4 * c, 4);
                        }
                    }
                    q.x0 = std::min(q.x0, p[0]);
                    q.y0 = std::min(q.y0, p[1]);
                    q.x1 = std::max(q.x1, p[0]);
                    q.y1 = std::max(q.y1, p[1]);
                    q.z = p[2];
                }
                quads.push_back(q);
            }
        }
        return quads;
    }
    std::vector<Quad> Draw(const std::u16string& s, const TTextTransform& t = TTextTransform(),
                           int32 maxGlyphs = 0, bool* result = nullptr)
    {
        return Collect([&] {
            const bool ok = text->DisplayText(s.c_str(), t, maxGlyphs);
            if (result)
                *result = ok;
        });
    }
    std::vector<Quad> DrawAt(const std::u16string& s, const float* pos, const float* dir)
    {
        return Collect([&] { EXPECT_TRUE(text->DisplayTextAt(s.c_str(), pos, dir, 0, -1.0f)); });
    }
    static bool Logged(const std::string& part)
    {
        for (const zptest::CapturedLine& l : zptest::CapturedLines())
            if (l.text.find(part) != std::string::npos)
                return true;
        return false;
    }

    rtest::FontRoot fonts;
    rtest::RecordingGl gl;
    std::unique_ptr<UploadRenderer> rnd;
    std::unique_ptr<CFontRenderer> text;
};

TEST_F(TextRendererTest, InitLoadsTheFamilyAndMakesAnEmptyAlphaAtlas)
{
    MakeText();
    EXPECT_EQ(text->GetCurrentSize(), 14);
    EXPECT_EQ(text->GetCurrentVariant(), 0);
    ITextureAtlas* atlas = Internal().GetAtlas();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->GetFormat(), uint32(EClr_A8));
    EXPECT_EQ(atlas->GetWidth(), 1024u);
    EXPECT_EQ(atlas->GetHeight(), 1024u);
    EXPECT_EQ(text->GetTextureId(), KNone); // made with the first glyph
    EXPECT_EQ(Internal().GetCache()->GetChunkCount(), 4117u);
    EXPECT_GT(text->GetAscent(), 0);
    EXPECT_EQ(text->GetLineHeight(), text->GetAscent() + text->GetDescent());

    Style(12);
    Draw(u"Hi");
    EXPECT_NE(text->GetTextureId(), KNone);
    EXPECT_EQ(text->GetTextureId(), atlas->GetTextureId());
}

TEST_F(TextRendererTest, MissingOrBrokenFontFilesFailInit)
{
    // Not loadable: a cached font file that is not one.
    {
        std::FILE* f = std::fopen((fonts.Folder() + "Fonts2.chf").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("not a font cache", f);
        std::fclose(f);
        CFontRenderer broken;
        EXPECT_FALSE(broken.Init(rnd.get()));
        EXPECT_TRUE(Logged("Load font "));
        EXPECT_TRUE(Logged("Font.sys failed!"));
    }
    // Not there at all.
    std::filesystem::remove(fonts.Folder() + "Fonts2.chf");
    CFontRenderer none;
    EXPECT_FALSE(none.Init(rnd.get()));
    EXPECT_FALSE(none.Init(nullptr));
}

TEST_F(TextRendererTest, GlyphImagesArePaddedWithTheGlyphAtTwoTwo)
{
    MakeText();
    // A glyph whose bitmap is 5 x 9 pixels, found in the font itself.
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, zptest::KDejaVu, 0, &face), 0);
    char16_t found = 0;
    int32 foundSize = 0;
    std::vector<unsigned char> bitmap;
    for (int32 size = 8; size < 16 && !found; ++size) {
        FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
        for (char16_t c = u'!'; c < u'~' && !found; ++c) {
            ASSERT_EQ(FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL), 0);
            const FT_Bitmap& b = face->glyph->bitmap;
            if (b.width == 5 && b.rows == 9) {
                found = c;
                foundSize = size;
                for (uint32 y = 0; y < 9; ++y)
                    bitmap.insert(bitmap.end(), b.buffer + y * b.pitch, b.buffer + y * b.pitch + 5);
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    ASSERT_NE(found, 0) << "no 5 x 9 glyph in sizes 8 to 15";

    Style(uint32(foundSize));
    const std::u16string one(1, found);
    Draw(one);
    ASSERT_EQ(rnd->uploads.size(), 1u);
    const Upload& u = rnd->uploads[0];
    EXPECT_EQ(u.rect.right - u.rect.left, 12);
    EXPECT_EQ(u.rect.bottom - u.rect.top, 16);
    for (int32 y = 0; y < 16; ++y)
        for (int32 x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 2 && y < 11;
            const unsigned char want = inside ? bitmap[size_t(y - 2) * 5 + size_t(x - 2)] : 0;
            EXPECT_EQ(u.bytes[size_t(y) * 12 + x], want) << x << "," << y;
        }
    // Cached: drawn again without a new upload.
    Draw(one + one);
    EXPECT_EQ(rnd->uploads.size(), 1u);
}

TEST_F(TextRendererTest, OutlineStrokeRadiusAndOutlineQuadsUnderTheFill)
{
    EXPECT_EQ(CFontRenderer::CFontRendererInternal::OutlineRadius(30), 96);
    EXPECT_EQ(CFontRenderer::CFontRendererInternal::OutlineRadius(10), 51);
    EXPECT_EQ(CFontRenderer::CFontRendererInternal::OutlineRadius(40), 128);
    MakeText();
    Style(30, 1.0f);
    const std::vector<Quad> quads = Draw(u"O O");
    // Outline then fill for each glyph but the space, which draws nothing.
    ASSERT_EQ(quads.size(), 4u);
    for (int i : {0, 2}) {
        const Quad& outline = quads[size_t(i)];
        const Quad& fill = quads[size_t(i) + 1];
        // The stroke (1.5 pixels) widens the image on every side.
        EXPECT_NEAR(fill.x0 - outline.x0, 1.5f, 1.0f);
        EXPECT_NEAR(outline.x1 - fill.x1, 1.5f, 1.0f);
        EXPECT_NEAR(fill.y0 - outline.y0, 1.5f, 1.0f);
    }
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'O', 30, 0, true, false)));
    EXPECT_FALSE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u' ', 30, 0, true, false)));
}

TEST_F(TextRendererTest, MarkedRunsAreShapedAndMarkersNeverDrawn)
{
    MakeText();
    Style(20);
    struct Case
    {
        std::u16string text;
        size_t quads;
    };
    const Case cases[] = {
        {u"word", 4},       {u"\u0007word\u0007", 4}, {u"a\u0007bc\u0007d", 4},
        {u"ab\u0007cd", 4}, {u"\u0007", 0},           {u"ab\u0007", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Draw(c.text).size(), c.quads) << c.text.size();
    // Shaped glyphs are cached by glyph index.
    EXPECT_TRUE(Internal().HasCachedGlyph(CFontRenderer::CFontRendererInternal::MakeKey(
        FT_Get_Char_Index(Internal().GetFace(Internal().CurrentEntry()), u'w'), 20, 0, false,
        true)));
    // The shaped word lands where the unshaped one does (Latin has no contextual forms here).
    const std::vector<Quad> plain = Draw(u"word");
    const std::vector<Quad> shaped = Draw(u"\u0007word\u0007");
    ASSERT_EQ(plain.size(), shaped.size());
    for (size_t i = 0; i < plain.size(); ++i)
        EXPECT_NEAR(plain[i].x0, shaped[i].x0, 1.01f) << i;

    // An Arabic run: joined forms, fewer or equal glyphs than characters, all drawn.
    const std::u16string arabic = zptest::U16("\u0633\u0644\u0627\u0645");
    const std::vector<Quad> run = Draw(u"\u0007" + arabic + u"\u0007");
    EXPECT_GE(run.size(), 2u);
    EXPECT_LE(run.size(), arabic.size());
}

TEST_F(TextRendererTest, VertexFormatsFollowTheLimitsAndTheTransform)
{
    MakeText();
    Style(16);
    struct Case
    {
        float minimum, maximum, unit;
        bool flat;
        uint8 positionType;
        uint8 components;
        uint32 stride;
    };
    const Case cases[] = {
        {-32768.0f, 32767.0f, 1.0f / 1024, true, KTypeFloat, 2, 16},
        {-1000.0f, 1000.0f, 1.0f / 32, true, KTypeShort, 2, 12},
        {-32768.0f, 32767.0f, 1.0f / 1024, false, KTypeFloat, 3, 20},
        {-1000.0f, 1000.0f, 1.0f / 32, false, KTypeShort, 3, 16},
    };
    for (const Case& c : cases) {
        text->SetPositionLimits(c.minimum, c.maximum, c.unit);
        TTextTransform t;
        t.m[2] = 100.4f;
        t.m[5] = 50.0f;
        if (!c.flat)
            t.m[8] = 7.0f; // Z = tz
        Draw(u"H", t);     // the glyph is cached: the second draw stays in the batch
        rnd->BeginBatching();
        text->DisplayText(u"H", t, 0);
        const TVertexLayout layout = rnd->GetDefaultBatch()->GetLayout();
        rnd->EndBatching();
        const std::vector<Quad> quads = Draw(u"H", t);
        const TVertexAttribute& pos = layout.attributes[KAttrPosition];
        EXPECT_EQ(pos.type, c.positionType) << c.unit;
        EXPECT_EQ(pos.count, c.components) << c.unit;
        EXPECT_EQ(layout.GetStride(), c.stride) << c.unit;
        EXPECT_EQ(layout.attributes[KAttrTexCoord].type, KTypeUShort);
        EXPECT_EQ(layout.attributes[KAttrColor].type, KTypeUByte);
        ASSERT_EQ(quads.size(), 1u);
        if (c.positionType == KTypeShort) {
            EXPECT_EQ(quads[0].x0, std::round(quads[0].x0));
        }
        if (!c.flat) {
            EXPECT_EQ(quads[0].z, 7.0f);
        }
    }
    // Short positions beyond the promised limits stop at the 16-bit range.
    text->SetPositionLimits(-1000.0f, 1000.0f, 1.0f / 32);
    TTextTransform far;
    far.m[2] = 40000.0f;
    const std::vector<Quad> clamped = Draw(u"H", far);
    ASSERT_EQ(clamped.size(), 1u);
    EXPECT_EQ(clamped[0].x0, 32767.0f);
    // The text flags are on for the draw and off again after it.
    EXPECT_FALSE(rnd->IsEnabled(EPF_Blend));
    EXPECT_FALSE(rnd->IsEnabled(EPF_AlphaTexture));
}

TEST_F(TextRendererTest, AlignmentOffsetsFollowTheTable)
{
    MakeText();
    const float pos[2] = {300, 200}, dir[2] = {1, 0};
    const std::u16string s = u"Align";
    Style(24, 0, 2);
    const Quad base = DrawAt(s, pos, dir)[0];
    const float e = float(text->GetAscent());
    const float w = float(text->MeasureText(s.c_str(), -1, nullptr));
    struct Case
    {
        uint32 alignment;
        float u, v; // offsets against alignment 2 (none)
    };
    const Case cases[] = {{0, 0, e},          {1, 0, e / 2},  {2, 0, 0},  {3, -w / 2, e},
                          {4, -w / 2, e / 2}, {5, -w / 2, 0}, {6, -w, e}, {7, -w, e / 2},
                          {8, -w, 0},         {9, 0, 0},      {15, 0, 0}};
    for (const Case& c : cases) {
        Style(24, 0, c.alignment);
        const Quad q = DrawAt(s, pos, dir)[0];
        EXPECT_NEAR(q.x0 - base.x0, c.u, 1e-3) << c.alignment;
        EXPECT_NEAR(q.y0 - base.y0, c.v, 1e-3) << c.alignment;
    }
    // A direction turns the text: along (0, 1) the glyphs advance downwards.
    Style(24, 0, 2);
    const float down[2] = {0, 1};
    const std::vector<Quad> quads = DrawAt(u"ll", pos, down);
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_GT(quads[1].y0, quads[0].y0 + 3);
    EXPECT_NEAR(quads[1].x0, quads[0].x0, 1e-3);
}

TEST_F(TextRendererTest, TextInRectFitsTheRectangleCentred)
{
    MakeText();
    Style(30, 0, 0);
    const TTextStyle kept = text->GetStyle();
    struct Case
    {
        float p[2], q[2];
    };
    const Case cases[] = {{{100, 100}, {300, 120}}, {{300, 50}, {100, 250}}, {{10, 10}, {60, 200}}};
    for (const Case& c : cases) {
        const std::vector<Quad> quads =
            Collect([&] { text->DisplayTextInRect(u"Fit me", c.p, c.q); });
        ASSERT_FALSE(quads.empty());
        Quad box = quads[0];
        for (const Quad& q : quads) {
            box.x0 = std::min(box.x0, q.x0), box.y0 = std::min(box.y0, q.y0);
            box.x1 = std::max(box.x1, q.x1), box.y1 = std::max(box.y1, q.y1);
        }
        const float cx = (c.p[0] + c.q[0]) / 2, left = std::min(c.p[0], c.q[0]);
        const float right = std::max(c.p[0], c.q[0]);
        EXPECT_NEAR((box.x0 + box.x1) / 2, cx, 2.0f);
        EXPECT_GE(box.x0, left - 2.0f);
        EXPECT_LE(box.x1, right + 2.0f);
        // The style is given back.
        EXPECT_EQ(text->GetStyle().pixelSize, kept.pixelSize);
        EXPECT_EQ(text->GetStyle().alignment, kept.alignment);
    }
    // The 200 x 20 rectangle is height-bound: the size is int(20 / ascent(64) x 64).
    Style(64);
    const int32 ascent64 = text->GetAscent();
    Style(30);
    rnd->BeginBatching();
    const float p[2] = {100, 100}, q[2] = {300, 120};
    text->DisplayTextInRect(u"Fit me", p, q);
    rnd->EndBatching();
    const int32 size = int32(20.0f / float(ascent64) * 64.0f);
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'F', size, 0, false, false)));
    // A rectangle that fits more than size 255 takes 255, not the size's low 8 bits.
    const float huge[2] = {100 + 4000, 100 + 2000};
    const std::vector<Quad> large = Collect([&] { text->DisplayTextInRect(u"Fit", p, huge); });
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'F', 255, 0, false, false)));
    ASSERT_FALSE(large.empty());
    EXPECT_GT(large[0].y1 - large[0].y0, 150.0f);
    // Nothing for empty texts, flat rectangles and corners that are not numbers.
    const float flat[2] = {300, 100.05f};
    const float nan[2] = {std::nanf(""), 120};
    const std::vector<Quad> none = Collect([&] {
        text->DisplayTextInRect(u"", p, q);
        text->DisplayTextInRect(u"Fit", p, flat);
        text->DisplayTextInRect(u"Fit", p, nan);
    });
    EXPECT_TRUE(none.empty());
}

TEST_F(TextRendererTest, AtlasResetMidTextKeepsTheGlyphsDrawnSoFar)
{
    MakeText();
    Style(255, 1.0f); // 52 images of about 190 x 200: more than a 1024 x 1024 atlas holds
    const std::u16string s = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    rnd->BeginBatching();
    ASSERT_TRUE(text->DisplayText(s.c_str(), TTextTransform(), 0));
    // The reset drew what was pending before the atlas was refilled.
    ASSERT_GE(rnd->draws.size(), 1u);
    uint32 before = 0;
    for (const rtest::DrawRecord& d : rnd->draws)
        before += d.call.vertexCount;
    const uint32 after = rnd->GetDefaultBatch()->GetVertexCount();
    rnd->EndBatching();
    EXPECT_EQ(before + after, 52u * 4u);
    // The cache holds only glyphs placed after the last reset.
    const int64 first = CFontRenderer::CFontRendererInternal::MakeKey(u'A', 255, 0, false, false);
    const int64 last = CFontRenderer::CFontRendererInternal::MakeKey(u'Z', 255, 0, false, false);
    EXPECT_FALSE(Internal().HasCachedGlyph(first));
    EXPECT_TRUE(Internal().HasCachedGlyph(last));
}

TEST_F(TextRendererTest, GlyphLargerThanTheAtlasEndsTheTextAndKeepsTheRest)
{
    rnd->atlasSize = 64;
    MakeText();
    ASSERT_EQ(Internal().GetAtlas()->GetWidth(), 64u);
    Style(70); // 'W' is wider than 64 pixels, '.' much smaller
    bool ok = true;
    const std::vector<Quad> quads = Draw(u".W.", TTextTransform(), 0, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(quads.size(), 1u); // the first '.' stays
    EXPECT_TRUE(Logged("RUNTIME ASSERTION"));
    EXPECT_TRUE(Logged("renderer::CFontRenderer::CFontRendererInternal::DisplayText_"));
}

TEST_F(TextRendererTest, CountsScaleAndStyleChecks)
{
    MakeText();
    Style(16);
    EXPECT_EQ(Draw(u"abcdef", TTextTransform(), 3).size(), 3u);
    EXPECT_EQ(Draw(u"abcdef", TTextTransform(), 0).size(), 6u);
    // Scale multiplies the geometry (with its half-pixel margins) about the pen.
    TTextTransform t;
    const Quad one = Draw(u"M", t)[0];
    text->SetScale(2.0f);
    const Quad two = Draw(u"M", t)[0];
    text->SetScale(1.0f);
    EXPECT_NEAR(two.x1 - two.x0, 2.0f * (one.x1 - one.x0), 1e-3);
    EXPECT_NEAR(two.y1 - two.y0, 2.0f * (one.y1 - one.y0), 1e-3);
    // Size 0 or scale 0: nothing at all.
    TTextStyle s = text->GetStyle();
    s.scale = 0.0f;
    text->SetStyle(s);
    EXPECT_TRUE(Draw(u"abc").empty());
    s.scale = 1.0f;
    s.pixelSize = 0x100; // low 8 bits 0
    text->SetStyle(s);
    EXPECT_TRUE(Draw(u"abc").empty());
}

TEST_F(TextRendererTest, VariantsRenderModesAndInvalidation)
{
    MakeText();
    Style(18, 0, 0, 1);
    EXPECT_EQ(text->GetCurrentVariant(), 1);
    Draw(u"b");
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'b', 18, 1, false, false)));
    Style(18, 0, 0, 2); // no third face loaded: the first
    Draw(u"b");
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'b', 18, 0, false, false)));

    EXPECT_FALSE(text->SetGlyphRenderMode(0, 1.0, false));
    EXPECT_TRUE(text->SetGlyphRenderMode(0, 1.0, true));
    EXPECT_FALSE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'b', 18, 0, false, false)));
    EXPECT_EQ(text->SetStyle(text->GetStyle()), 1); // forced
    double parameter = 0;
    bool forced = false;
    text->GetRenderModeParams(parameter, forced);
    EXPECT_EQ(parameter, 1.0);
    EXPECT_TRUE(forced);
    EXPECT_TRUE(text->SetGlyphRenderMode(1, 1.0, false));
    EXPECT_EQ(text->GetRenderMode(), 1);
    // Horizontal sub-pixel images are three samples a pixel: the quad keeps the logical width.
    Style(18);
    const Quad lcd = Draw(u"m")[0];
    text->SetGlyphRenderMode(0, 1.0, false);
    const Quad grey = Draw(u"m")[0];
    EXPECT_NEAR(lcd.x1 - lcd.x0, grey.x1 - grey.x0, 2.0f);

    // The renderer drops its objects: a new atlas, an empty cache.
    rnd->ReleaseResources(true);
    EXPECT_EQ(text->GetTextureId(), KNone);
    EXPECT_FALSE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(u'm', 18, 0, false, false)));
    EXPECT_EQ(Draw(u"m").size(), 1u);
    EXPECT_NE(text->GetTextureId(), KNone);
}

TEST_F(TextRendererTest, DestroyedTextRendererNoLongerHearsTheRenderer)
{
    MakeText();
    Style(16);
    Draw(u"x");
    text.reset();
    // A listener left registered would be called here after its destruction.
    rnd->ReleaseResources(true);
    MakeText();
    Style(16);
    EXPECT_EQ(Draw(u"x").size(), 1u);
}

TEST_F(TextRendererTest, UnloadedFontsGiveNoMetricsAndNoText)
{
    MakeText();
    Style(16);
    Draw(u"x");
    text->UnloadFonts();
    EXPECT_EQ(text->GetAscent(), -1);
    EXPECT_EQ(text->GetDescent(), -1);
    EXPECT_EQ(text->GetLineHeight(), -2);
    EXPECT_TRUE(Logged("Failed to set font 16 0"));
    EXPECT_TRUE(Draw(u"x").empty());
    EXPECT_EQ(text->MeasureText(u"x", -1, nullptr), 0);
    // Init loads them again.
    ASSERT_TRUE(text->Init(rnd.get()));
    Style(16);
    EXPECT_EQ(Draw(u"x").size(), 1u);
}

TEST_F(TextRendererTest, MeasuringMatchesTheDrawnAdvances)
{
    MakeText();
    Style(20);
    const std::u16string s = u"Wave";
    int32 advances[4] = {};
    const int32 width = text->MeasureText(s.c_str(), -1, advances);
    EXPECT_EQ(width, advances[0] + advances[1] + advances[2] + advances[3]);
    const std::vector<Quad> quads = Draw(s);
    ASSERT_EQ(quads.size(), 4u);
    int32 count = 0;
    EXPECT_EQ(text->MeasureTextToWidth(s.c_str(), advances[0] + 1, count), width);
    EXPECT_EQ(count, 1);
    int32 marked[6] = {};
    text->MeasureText(u"\u0007ab\u0007", -1, marked);
    EXPECT_GT(marked[0], 0);
}

TEST_F(TextRendererTest, LeastRecentlyUsedGlyphsAreEvicted)
{
    MakeText();
    // Characters DejaVu Sans has, drawn at sizes 5 and 6 (small images: no atlas reset).
    FT_Face face = Internal().GetEngineData()->GetFace(0);
    ASSERT_NE(face, nullptr);
    std::u16string chars;
    for (char32_t c = 0x21; c < 0xFFFF && chars.size() < 2100; ++c)
        if (c != 0x7F && (c < 0xD800 || c > 0xDFFF) && FT_Get_Char_Index(face, FT_ULong(c)) &&
            Internal().FindCharSlot(uint16(c), 0) >= 0)
            chars += char16_t(c);
    ASSERT_EQ(chars.size(), 2100u);
    Style(5);
    Draw(chars.substr(0, 1));
    const int64 oldest =
        CFontRenderer::CFontRendererInternal::MakeKey(chars[0], 5, 0, false, false);
    EXPECT_TRUE(Internal().HasCachedGlyph(oldest));
    Draw(chars.substr(1));
    Style(6);
    Draw(chars);
    // 4,200 glyphs through a cache of 4,117: the first ones are gone, the last ones kept.
    EXPECT_EQ(Internal().GetCache()->GetKeyCount(), 4117u);
    EXPECT_FALSE(Internal().HasCachedGlyph(oldest));
    EXPECT_TRUE(Internal().HasCachedGlyph(
        CFontRenderer::CFontRendererInternal::MakeKey(chars.back(), 6, 0, false, false)));
}

} // namespace
