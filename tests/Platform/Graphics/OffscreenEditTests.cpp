// In-place edits: alpha scaling, scrolls, colour-precision reduction, colourising, the custom
// pattern and contour marking.

#include "OffscreenTestSupport.h"

#include <vector>

namespace {

using namespace zp;
using zptest::At;
using zptest::Get16;
using zptest::Set16;

using EditTest = zptest::OffscreenTest;

Offscreen Make(int32 w, int32 h, int32 depth, uint16 type = clrTypeBGR)
{
    Offscreen image;
    EXPECT_TRUE(image.AllocImage(w, h, depth, type, 4));
    zptest::FillBytes(image, 0);
    return image;
}

TEST_F(EditTest, ScaleAlpha)
{
    struct Case
    {
        float factor;
        int alpha, expected;
    } cases[] = {
        {2.0f, 100, 200}, {2.0f, 200, 255}, {0.5f, 255, 127}, {0.0f, 90, 0}, {1.0f, 255, 255}};
    for (const Case& c : cases) {
        Offscreen image = Make(3, 2, 32);
        zptest::SetBytes(image, 1, 1, {11, 22, 33, c.alpha});
        ASSERT_TRUE(image.ScaleAlpha(0, 0, 3, 2, c.factor));
        EXPECT_EQ(At(image, 1, 1)[3], c.expected) << c.factor << " " << c.alpha;
        EXPECT_EQ(At(image, 1, 1)[0], 11);
    }
    Offscreen image = Make(3, 2, 32);
    zptest::SetBytes(image, 0, 0, {0, 0, 0, 100});
    EXPECT_FALSE(image.ScaleAlpha(3, 0, 2, 2, 2.0f)); // clipped away
    EXPECT_EQ(LastError(), 0);
    EXPECT_TRUE(image.ScaleAlpha(-2, -1, 3, 2, 2.0f)); // only (0, 0) is left
    EXPECT_EQ(At(image, 0, 0)[3], 200);

    for (auto [depth, factor] : {std::pair<int32, float>{24, 1.0f}, {32, -1.0f}}) {
        ClearError();
        Offscreen other = Make(3, 2, depth);
        EXPECT_FALSE(other.ScaleAlpha(0, 0, 3, 2, factor));
        EXPECT_EQ(LastError(), 9);
    }
}

// Rows of single-byte pixels, written and read as strings of letters.
void SetRows(Offscreen& image, std::initializer_list<const char*> rows)
{
    int32 y = 0;
    for (const char* r : rows) {
        for (int32 x = 0; r[x]; ++x)
            *At(image, x, y) = static_cast<uint8>(r[x]);
        ++y;
    }
}
std::string Row(const Offscreen& image, int32 y)
{
    std::string s;
    for (int32 x = 0; x < image.GetWidth(); ++x)
        s += static_cast<char>(*At(image, x, y));
    return s;
}

TEST_F(EditTest, Scrolls)
{
    struct Case
    {
        const char* name;
        bool (*run)(Offscreen&);
        const char* expected[3];
    } cases[] = {
        {"left 1", [](Offscreen& i) { return i.ScrollLeft(1); }, {"BCDD", "FGHH", "JKLL"}},
        {"right 2", [](Offscreen& i) { return i.ScrollRight(2); }, {"ABAB", "EFEF", "IJIJ"}},
        {"up 1", [](Offscreen& i) { return i.ScrollUp(1); }, {"EFGH", "IJKL", "IJKL"}},
        {"down 2", [](Offscreen& i) { return i.ScrollDown(2); }, {"ABCD", "EFGH", "ABCD"}},
        {"(2, -1)", [](Offscreen& i) { return i.Scroll(2, -1); }, {"ABEF", "EFIJ", "IJKL"}},
        {"(-1, 1)", [](Offscreen& i) { return i.Scroll(-1, 1); }, {"ABCD", "BCDH", "FGHL"}},
        {"left by the width",
         [](Offscreen& i) { return i.ScrollLeft(4); },
         {"ABCD", "EFGH", "IJKL"}},
        {"(0, 3)", [](Offscreen& i) { return i.Scroll(0, 3); }, {"ABCD", "EFGH", "IJKL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offscreen image = Make(4, 3, 8);
        SetRows(image, {"ABCD", "EFGH", "IJKL"});
        EXPECT_TRUE(c.run(image));
        for (int32 y = 0; y < 3; ++y)
            EXPECT_EQ(Row(image, y), c.expected[y]) << y;
    }
    // Wider pixels move whole pixels.
    Offscreen wide = Make(3, 1, 24);
    zptest::SetBytes(wide, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    ASSERT_TRUE(wide.ScrollLeft(1));
    EXPECT_EQ(std::vector<uint8>(At(wide, 0, 0), At(wide, 0, 0) + 9),
              (std::vector<uint8>{4, 5, 6, 7, 8, 9, 7, 8, 9}));
    ClearError();
    Offscreen image = Make(4, 3, 8);
    EXPECT_FALSE(image.ScrollLeft(-1));
    EXPECT_EQ(LastError(), 9);
}

TEST_F(EditTest, ReduceColorBits)
{
    Offscreen image = Make(2, 1, 32);
    zptest::SetBytes(image, 0, 0, {0x7F, 0x7F, 0x7F, 0x7F, 0xFF, 0x12, 0x0F, 0xFF});
    ASSERT_TRUE(image.ReduceColorBits(4));
    EXPECT_EQ(std::vector<uint8>(At(image, 0, 0), At(image, 0, 0) + 8),
              (std::vector<uint8>{0x70, 0x70, 0x70, 0x7F, 0xF0, 0x10, 0x00, 0xFF}));
    Offscreen small = Make(2, 1, 16);
    EXPECT_FALSE(small.ReduceColorBits(4));
    EXPECT_EQ(LastError(), 9);
}

TEST_F(EditTest, Colorize)
{
    // Pure red over (0, 0, 0) and (128, 64, 0) in RGB order.
    Offscreen rgb = Make(2, 1, 24, clrTypeRGB);
    zptest::SetBytes(rgb, 1, 0, {128, 64, 0});
    ASSERT_TRUE(rgb.Colorize(0x0000FF));
    EXPECT_EQ(std::vector<uint8>(At(rgb, 0, 0), At(rgb, 0, 0) + 6),
              (std::vector<uint8>{0, 0, 0, 255, 0, 0}));

    // BGR order puts the colour's blue first; alpha stays.
    Offscreen bgr = Make(2, 1, 32, clrTypeBGR);
    zptest::SetBytes(bgr, 0, 0, {0, 200, 0, 9, 0, 100, 0, 8});
    ASSERT_TRUE(bgr.Colorize(0x204080)); // red 0x80, green 0x40, blue 0x20
    EXPECT_EQ(std::vector<uint8>(At(bgr, 0, 0), At(bgr, 0, 0) + 8),
              (std::vector<uint8>{0x20, 0x40, 0x80, 9, 0x10, 0x20, 0x40, 8}));

    // All black: unchanged.
    Offscreen black = Make(3, 3, 24);
    ASSERT_TRUE(black.Colorize(0xFFFFFF));
    EXPECT_EQ(*At(black, 1, 1), 0);

    // 16 bits: a pixel with full green becomes the colour itself; half green half of it.
    Offscreen s16 = Make(2, 1, 16, clrTypeBGR);
    Set16(s16, 0, 0, 0x07E0);
    Set16(s16, 1, 0, 0x0400);
    ASSERT_TRUE(s16.Colorize(0xFFFFFF));
    EXPECT_EQ(Get16(s16, 0, 0), 0xFFFF);
    EXPECT_EQ(Get16(s16, 1, 0), 0x8410);

    Offscreen grey = Make(2, 2, 8);
    ClearError();
    EXPECT_FALSE(grey.Colorize(0xFF));
    EXPECT_EQ(LastError(), 0);
}

TEST_F(EditTest, CustomPatternPaintsAndRemembers)
{
    Offscreen image = Make(10, 10, 16);
    std::vector<uint8> marks(13, 0);
    ASSERT_TRUE(image.CustomPattern(0, 0, 10, 10, false, 0, 0, marks.data()));
    EXPECT_EQ(Get16(image, 0, 0), 0xFFFF);
    EXPECT_EQ(Get16(image, 5, 0), 0xDEDB);
    EXPECT_EQ(Get16(image, 5, 5), 0xFFFF);
    EXPECT_EQ(Get16(image, 0, 5), 0xDEDB);
    Set16(image, 5, 0, 0x1234);
    ASSERT_TRUE(image.CustomPattern(0, 0, 10, 10, false, 0, 0, marks.data()));
    EXPECT_EQ(Get16(image, 5, 0), 0x1234); // marked: left alone
}

std::vector<std::string> Marks(const Offscreen& out)
{
    std::vector<std::string> rows;
    for (int32 y = 0; y < out.GetHeight(); ++y) {
        std::string r;
        for (int32 x = 0; x < out.GetWidth(); ++x)
            r += *At(out, x, y) == 255 ? '#' : (*At(out, x, y) == 0 ? '.' : '?');
        rows.push_back(r);
    }
    return rows;
}

TEST_F(EditTest, TraceContour)
{
    struct Case
    {
        const char* name;
        int32 depth;
        uint16 level;
        std::vector<int> values; // 5 x 3, row by row
        std::vector<std::string> expected;
    } cases[] = {
        {"all below", 8, 50, std::vector<int>(15, 10), {".....", ".....", "....."}},
        {"all above", 16, 50, std::vector<int>(15, 900), {".....", ".....", "....."}},
        {"all equal", 8, 50, std::vector<int>(15, 50), {"#####", "#####", "#####"}},
        {"step 0 to 100 at 50",
         16,
         50,
         {0, 0, 100, 100, 100, 0, 0, 100, 100, 100, 0, 0, 100, 100, 100},
         {".#...", ".#...", ".#..."}},
        {"level equal to a cell's largest value",
         8,
         7,
         {7, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {"##...", ".....", "....."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Offscreen image = Make(5, 3, c.depth);
        for (int32 i = 0; i < 15; ++i) {
            if (c.depth == 8)
                *At(image, i % 5, i / 5) = static_cast<uint8>(c.values[i]);
            else
                Set16(image, i % 5, i / 5, static_cast<uint16>(c.values[i]));
        }
        Offscreen out;
        ASSERT_TRUE(image.TraceContour(c.level, out));
        EXPECT_EQ(out.GetColorDepth(), 8);
        EXPECT_EQ(Marks(out), c.expected);
    }
    Offscreen wide = Make(4, 4, 24), out;
    EXPECT_FALSE(wide.TraceContour(1, out));
    EXPECT_EQ(LastError(), 0);
    Offscreen line = Make(4, 1, 8);
    EXPECT_TRUE(line.TraceContour(0, out)); // no cells
    EXPECT_EQ(Marks(out), std::vector<std::string>{"...."});
}

} // namespace
