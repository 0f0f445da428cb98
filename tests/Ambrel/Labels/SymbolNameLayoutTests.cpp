// The layout of symbol names with a monospaced test font (10 px per character, line height 10):
// word splitting and width balancing, wrapping into three lines, and the places around the icon.

#include "LabelTestSupport.h"
#include "PlatformFixture.h"

#include "Ambrel/Labels/SymbolRenderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zptest {
namespace {

using zp::CSymbolRenderer;

class NameLayoutTest : public PlatformTest
{
};

class ValidIcon : public tev::IIcon
{
public:
    int32_t GetUid() const override { return 5; }
    void Assign(const tev::IIcon&) override {}
    using tev::IIcon::Render;
    int32_t Render(tev::IBitmap&) override { return 0; }
    tev::TIconSize GetSize() const override { return tev::TIconSize{16, 16}; }
    tev::IIcon* Clone() const override { return nullptr; }
};

std::u16string U(const zp::StringW& s)
{
    return std::u16string(s.GetPtr(), s.GetLength());
}

std::vector<std::u16string> Lines(const std::u16string& text, const zp::TextLineBreaks& b)
{
    std::vector<std::u16string> out;
    int32 start = 0;
    for (int32 j = 0; j < b.count; ++j) {
        out.push_back(text.substr(size_t(start), size_t(b.ends[j] - start)));
        start = b.ends[j] + 1;
    }
    return out;
}

TEST_F(NameLayoutTest, SplitAndBalance)
{
    struct Case
    {
        std::u16string name;
        int32 maxWidth;
        int32 words;
        std::vector<std::u16string> lines;
    };
    const Case cases[] = {
        // 14 characters: total 140, four words: maximum 1.4 x 140 / 2 = 98; the short middle
        // words join, "Paix" would make 110.
        {u"Rue de la Paix", 0, 4, {u"Rue de la", u"Paix"}},
        {u"Rue de la Paix", 200, 4, {u"Rue de la Paix"}},
        {u"New York", 0, 1, {u"New York"}},               // a short word keeps two words whole
        {u"Grand Boulevard", 0, 2, {u"Grand Boulevard"}}, // 1.4 x total is never reached
        {u"Grand Boulevard", 60, 2, {u"Grand", u"Boulevard"}},
        {u";Grand;; Boulevard Nord ", 0, 3, {u"Grand Boulevard", u"Nord"}}, // 1.4 x 240 / 2
    };
    MonoFont font;
    for (const Case& c : cases) {
        zp::vector<zp::StringW> words;
        const zp::StringW name(c.name.c_str());
        const int32 n = CSymbolRenderer::SplitNameWords(name, words);
        EXPECT_EQ(n, c.words) << std::string(c.name.begin(), c.name.end());
        if (n >= 2) {
            const int32 total = font.MeasureText(name.GetPtr(), int32(name.GetLength()), nullptr);
            CSymbolRenderer::BalanceNameMultipleLines(&font, total, words, n, c.maxWidth);
        }
        std::vector<std::u16string> got;
        for (const zp::StringW& w : words)
            got.push_back(U(w));
        EXPECT_EQ(got, c.lines) << std::string(c.name.begin(), c.name.end());
    }
}

TEST_F(NameLayoutTest, WrappingByCharacterCount)
{
    struct Case
    {
        std::u16string name;
        int32 maxChars;
        std::vector<std::u16string> lines;
        bool truncated;
    };
    const Case cases[] = {
        {u"Short name", 15, {u"Short name"}, false},
        {u"Rue\bde la Paix", 15, {u"Rue", u"de la Paix"}, false}, // character 8 breaks
        {u"Grand Boulevard Nord", 10, {u"Grand", u"Boulevard", u"Nord"}, false},
        {u"Avenue des Champs Elysees Paris France",
         10,
         {u"Avenue des", u"Champs", u"Elysees"},
         true},
        {u"Abcdefghijklmnopqrstuv", 10, {u"Abcdefghijklmnopqrstuv"}, false}, // nowhere to break
    };
    for (const Case& c : cases) {
        zp::TextLineBreaks breaks;
        CSymbolRenderer::WrapName(zp::StringW(c.name.c_str()), c.maxChars, breaks);
        EXPECT_EQ(Lines(c.name, breaks), c.lines) << std::string(c.name.begin(), c.name.end());
        EXPECT_EQ(breaks.truncated != 0, c.truncated);
    }
}

class PlaceAroundIconTest : public NameLayoutTest
{
protected:
    void SetUp() override
    {
        NameLayoutTest::SetUp();
        map = std::make_unique<zp::LabelOccupancyMap>();
        ASSERT_TRUE(map->SetRect(Box(0, 0, 320, 240)));
        params.x = 160;
        params.y = 120;
        params.iconSize = 20;
        params.icon = &icon;
    }
    void TearDown() override
    {
        map.reset();
        NameLayoutTest::TearDown();
    }
    // "Paix": 40 x 10 around the icon at (160, 120) of side 20.
    void Place()
    {
        const float scale[2] = {1.0f, 1.0f};
        CSymbolRenderer::PlaceTextAroundIcon(&font, rect, zp::StringW(u"Paix"), params, map.get(),
                                             breaks, &label, 0.0, scale);
    }
    void Occupy(int32 place)
    {
        static const int32 boxes[10][4] = {
            {0, 0, 0, 0},         {140, 130, 180, 140}, {140, 100, 180, 110}, {175, 115, 215, 125},
            {105, 115, 145, 125}, {170, 130, 210, 140}, {110, 100, 150, 110}, {110, 130, 150, 140},
            {170, 100, 210, 110}, {140, 115, 180, 125}};
        const int32* b = boxes[place];
        map->MarkRect(Box(b[0], b[1], b[2], b[3]));
    }
    void ExpectRect(float x0, float y0, float x1, float y1)
    {
        EXPECT_EQ(rect[0], x0);
        EXPECT_EQ(rect[1], y0);
        EXPECT_EQ(rect[2], x1);
        EXPECT_EQ(rect[3], y1);
    }

    MonoFont font;
    ValidIcon icon;
    std::unique_ptr<zp::LabelOccupancyMap> map;
    zp::SymbolDrawParams params;
    zp::TextLineBreaks breaks;
    struct Label : zp::ISelectableLabel
    {
        bool Place(zp::C3DCameraView*, zp::Camera*, zp::NCLabeller*, zp::IRenderLayer*) override
        {
            return false;
        }
    } label;
    float rect[4] = {1, 1, 1, 1};
};

TEST_F(PlaceAroundIconTest, AutomaticModeKeepsTheFirstFreePlaceAndThenOnlyThatOne)
{
    Occupy(1);
    Occupy(2);
    Place();
    ExpectRect(175, 115, 215, 125); // place 3, right of the icon: k / 2 = 5 from its edge
    EXPECT_EQ(params.positionNumber, 3);
    EXPECT_EQ(params.alignment, 1);
    EXPECT_EQ(label.m_nPositionNumber, 3);

    // Later frames try the remembered place alone.
    params.positionNumber = 0;
    map->Clear();
    Occupy(3);
    Place();
    ExpectRect(0, 0, 0, 0);
    EXPECT_EQ(params.positionNumber, 0);
}

TEST_F(PlaceAroundIconTest, FixedPlaceThatCollidesGivesNoText)
{
    params.positionNumber = 2;
    params.alignment = 77;
    Occupy(2);
    Place();
    ExpectRect(0, 0, 0, 0);
    EXPECT_EQ(label.m_nPositionNumber, 0);
    map->Clear();
    Place();
    ExpectRect(140, 100, 180, 110);
    EXPECT_EQ(params.alignment, 77); // fixed places write no alignment
}

TEST_F(PlaceAroundIconTest, NameIsCentredOnlyWithoutAnIcon)
{
    // Everything but the box centred on the icon is taken.
    map->MarkRect(Box(0, 0, 320, 115));
    map->MarkRect(Box(0, 125, 320, 240));
    map->MarkRect(Box(0, 115, 140, 125));
    map->MarkRect(Box(180, 115, 320, 125));
    Place();
    ExpectRect(0, 0, 0, 0); // 9 is skipped: an icon would be covered
    params.icon = nullptr;
    Place();
    ExpectRect(140, 115, 180, 125);
    EXPECT_EQ(params.positionNumber, 9);
    EXPECT_EQ(params.alignment, 4);
    EXPECT_EQ(label.m_nPositionNumber, 9);
}

TEST_F(PlaceAroundIconTest, IgnoringCollisionsAndMarginsAndThreeLines)
{
    Occupy(1);
    params.textIgnoresCollisions = 1;
    Place();
    ExpectRect(140, 130, 180, 140);

    // A margin of 6 reaches the mark 5 pixels below place 2's box.
    params = zp::SymbolDrawParams();
    params.x = 160;
    params.y = 120;
    params.iconSize = 20;
    params.positionNumber = 2;
    label.m_nPositionNumber = 0;
    map->Clear();
    map->MarkRect(Box(150, 114, 160, 115));
    const float scale[2] = {1.0f, 1.0f};
    CSymbolRenderer::PlaceTextAroundIcon(&font, rect, zp::StringW(u"Paix"), params, map.get(),
                                         breaks, &label, 4.0, scale);
    EXPECT_NE(rect[2], 0.0f);
    CSymbolRenderer::PlaceTextAroundIcon(&font, rect, zp::StringW(u"Paix"), params, map.get(),
                                         breaks, &label, 6.0, scale);
    EXPECT_EQ(rect[2], 0.0f);

    // A long name: three lines of at most 15 characters, the box as tall as three lines.
    map->Clear();
    params.positionNumber = 9;
    params.lineSpacing = 2.0;
    CSymbolRenderer::PlaceTextAroundIcon(
        &font, rect, zp::StringW(u"Place Charles de Gaulle Etoile et Arc de Triomphe"), params,
        map.get(), breaks, &label, 0.0, scale);
    EXPECT_EQ(breaks.count, 3);
    EXPECT_EQ(breaks.truncated, 1);
    EXPECT_EQ(rect[3] - rect[1], 36.0f);
}

TEST_F(NameLayoutTest, AnchorsAndIconTextPositions)
{
    const float r[4] = {10, 20, 50, 40};
    const double expected[9][2] = {{10, 20}, {10, 30}, {10, 40}, {30, 20}, {30, 30},
                                   {30, 40}, {50, 20}, {50, 30}, {50, 40}};
    for (int32 code = 0; code < 9; ++code) {
        double p[2];
        CSymbolRenderer::GetAlignmentAnchor(code, p, r);
        EXPECT_EQ(p[0], expected[code][0]) << code;
        EXPECT_EQ(p[1], expected[code][1]) << code;
    }
    double p[2];
    CSymbolRenderer::GetAlignmentAnchor(9, p, r);
    EXPECT_EQ(p[0], 2147483647.0);

    const float pt[2] = {100, 100};
    const struct
    {
        int32 position;
        float x, y;
        zp::uint8 code;
    } table[] = {{1, 100, 105, 3}, {2, 100, 95, 5}, {3, 104, 100, 1},
                 {4, 96, 100, 7},  {5, 96, 105, 0}, {6, 104, 95, 8},
                 {7, 104, 105, 6}, {8, 96, 95, 2},  {9, 100, 100, 4}};
    for (const auto& t : table) {
        float out[2];
        zp::uint8 code = 99;
        ASSERT_TRUE(CSymbolRenderer::GetIconTextPos(t.position, pt, 4, 5, out, code));
        EXPECT_EQ(out[0], t.x) << t.position;
        EXPECT_EQ(out[1], t.y) << t.position;
        EXPECT_EQ(code, t.code) << t.position;
    }
    float out[2] = {-1, -1};
    zp::uint8 code = 99;
    EXPECT_FALSE(CSymbolRenderer::GetIconTextPos(10, pt, 4, 5, out, code));
    EXPECT_EQ(code, 99);
    EXPECT_EQ(out[0], -1.0f);
}

TEST_F(PlaceAroundIconTest, MultiLineIconTextPositions)
{
    const float iconRect[4] = {150, 110, 170, 130};
    const int32 view[4] = {0, 0, 320, 240};
    float widths[5];
    float rects[5][4];
    float bounds[4] = {0, 0, 0, 0};
    params.positionNumber = 1;
    // Balanced into "Rue de la" and "Paix" below the icon: start (160, 120 + 10 + 8).
    EXPECT_EQ(CSymbolRenderer::LayOutIconTextLines(&font, view, zp::StringW(u"Rue de la Paix"),
                                                   params, iconRect, bounds, map.get(), widths,
                                                   rects, true),
              1);
    EXPECT_EQ(widths[0], 90.0f);
    EXPECT_EQ(rects[0][0], 115.0f);
    EXPECT_EQ(rects[0][1], 138.0f);
    EXPECT_EQ(rects[1][0], 140.0f);
    EXPECT_EQ(rects[1][1], 151.0f); // one ascent and half a line lower
    EXPECT_EQ(bounds[2], 205.0f);
    EXPECT_EQ(bounds[3], 161.0f);

    struct Case
    {
        const char* name;
        const char16_t* text;
        int32 position;
        bool occupied;
        double maxWidth;
        int32 result;
    };
    const Case cases[] = {
        {"collision", u"Rue de la Paix", 1, true, 0, 0},
        {"above", u"Rue de la Paix", 2, false, 0, 2},
        {"five lines", u"Aaaaaaaa Bbbbbbbb Cccccccc Dddddddd Eeeeeeee", 9, false, 50, 9},
        {"six lines", u"Aaaaaaaa Bbbbbbbb Cccccccc Dddddddd Eeeeeeee Ffffffff", 9, false, 50, 0},
        {"outside the viewport", u"Abcdefghijklmnopqrstuvwxyzabcdefghij", 9, false, 0, 0},
    };
    for (const Case& c : cases) {
        map->Clear();
        if (c.occupied)
            map->MarkRect(Box(150, 140, 152, 142));
        params.positionNumber = c.position;
        params.maxCharsPerLine = c.maxWidth;
        EXPECT_EQ(CSymbolRenderer::LayOutIconTextLines(&font, view, zp::StringW(c.text), params,
                                                       iconRect, bounds, map.get(), widths, rects,
                                                       false),
                  c.result)
            << c.name;
    }
}

} // namespace
} // namespace zptest
