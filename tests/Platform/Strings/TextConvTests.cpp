// UTF-16 <-> UTF-8 <-> UTF-32 conversions: tables of cases.

#include "Platform/Strings/TextConv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace zp;

namespace {

using Units = std::u16string;
using Bytes = std::string;

struct Utf16To8Case
{
    const char* name;
    Units src;
    int32 srcLen; // -1: the whole source
    int32 room;
    Bytes expected;
    int32 result;
};

} // namespace

TEST(TextConv, Utf16ToUtf8)
{
    const Utf16To8Case cases[] = {
        {"ascii", u"Abc", -1, 16, "Abc", 3},
        {"2 and 3 bytes", Units{0x41, 0xE9, 0x20AC}, -1, 16, "A\xC3\xA9\xE2\x82\xAC", 6},
        {"exact room", Units{0x41, 0xE9, 0x20AC}, -1, 6, "A\xC3\xA9\xE2\x82\xAC", 6},
        {"pair is one 4-byte sequence", Units{0xD83D, 0xDE00}, -1, 16, "\xF0\x9F\x98\x80", 4},
        {"lone high surrogate", Units{0xD83D, 0x41}, -1, 16,
         "\xED\xA0\xBD"
         "A",
         4},
        {"lone low surrogate", Units{0xDE00}, -1, 16, "\xED\xB8\x80", 3},
        {"high surrogate at the end", Units{0x41, 0xD83D}, -1, 16, "A\xED\xA0\xBD", 4},
        {"pair cut by the length", Units{0xD83D, 0xDE00}, 1, 16, "\xED\xA0\xBD", 3},
        {"0 ends the input", Units{'a', 'b', 0, 'c', 'd'}, 5, 16, "ab", 2},
        {"0 right after an exact fit", Units{'a', 'b', 0, 'c'}, 4, 2, "ab", 2},
        {"overflow gives empty", Units{0x41, 0xE9, 0x20AC, 0x41}, -1, 6, "", 0},
        {"pair does not fit", Units{0x41, 0xD83D, 0xDE00}, -1, 4, "", 0},
        {"empty source", u"", 0, 16, "", 0},
        {"negative length", u"x", -5, 16, "", 0},
        {"max BMP", Units{0xFFFF}, -1, 16, "\xEF\xBF\xBF", 3},
        {"last plane", Units{0xDBFF, 0xDFFF}, -1, 16, "\xF4\x8F\xBF\xBF", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32 len = c.srcLen == -1 ? static_cast<int32>(c.src.size()) : c.srcLen;
        std::vector<char> dst(c.room + 1, '#');
        EXPECT_EQ(Utf16ToUtf8(c.src.data(), len, dst.data(), c.room, true), c.result);
        EXPECT_EQ(Bytes(dst.data()), c.expected);
        // Measuring pass: same length (overflow cases measure the whole text), nothing written.
        char untouched = '#';
        const int32 measured = Utf16ToUtf8(c.src.data(), len, &untouched, 0, true);
        if (c.result > 0) {
            EXPECT_EQ(measured, c.result);
        }
        if (len > 0) {
            EXPECT_EQ(untouched, '#');
        }
    }
}

namespace {

struct Utf8To16Case
{
    const char* name;
    Bytes src;
    int32 room;
    Units expected;
    int32 result;
};

} // namespace

TEST(TextConv, Utf8ToUtf16)
{
    const Utf8To16Case cases[] = {
        {"ascii", "Abc", 16, u"Abc", 3},
        {"2 and 3 bytes", "A\xC3\xA9\xE2\x82\xAC", 16, Units{0x41, 0xE9, 0x20AC}, 3},
        {"4 bytes give a pair", "\xF0\x9F\x98\x80", 16, Units{0xD83D, 0xDE00}, 2},
        {"CESU-8 pair", "\xED\xA0\xBD\xED\xB8\x80", 16, Units{0xD83D, 0xDE00}, 2},
        {"lone high surrogate form",
         "\xED\xA0\xBD"
         "A",
         16, Units{0xFFFD, 0x41}, 2},
        {"lone low surrogate form", "\xED\xB8\x80", 16, Units{0xFFFD}, 1},
        {"reversed CESU-8 pair", "\xED\xB8\x80\xED\xA0\xBD", 16, Units{0xFFFD, 0xFFFD}, 2},
        {"high surrogate before a 4-byte form", "\xED\xA0\xBD\xF0\x9F\x98\x80", 16,
         Units{0xFFFD, 0xD83D, 0xDE00}, 3},
        // Overlong forms never become the ASCII character or U+0000 they spell.
        {"overlong slash, 2 bytes", "a\xC0\xAF", 16, Units{0x61, 0xFFFD}, 2},
        {"overlong NUL, 2 bytes", "\xC0\x80z", 16, Units{0xFFFD, 0x7A}, 2},
        {"overlong slash, 3 bytes", "\xE0\x80\xAF", 16, Units{0xFFFD}, 1},
        {"overlong 3-byte range, 4 bytes", "\xF0\x82\x82\xAC", 16, Units{0xFFFD}, 1},
        {"5-byte form", "\xF8\x80\x80\x80\xAF", 16, Units{0xFFFD}, 1},
        {"last plane's last", "\xF4\x8F\xBF\xBF", 16, Units{0xDBFF, 0xDFFF}, 2},
        {"smallest 2- and 3-byte forms", "\xC2\x80\xE0\xA0\x80", 16, Units{0x80, 0x800}, 2},
        {"stray continuation dropped",
         "a\x80"
         "b",
         16, u"ab", 2},
        {"interrupted by a lead byte", "\xC3\xE2\x82\xAC", 16, Units{0xFFFD}, 1},
        {"interrupted before any bits", "\xE0\xC3\x80", 16, Units{0xFFFD}, 1},
        {"interrupted by ascii",
         "\xE2\x82"
         "A\xAC"
         "B",
         16, u"AB", 2},
        {"unfinished at the end", "ab\xE2\x82", 16, u"ab", 2},
        {"overflow gives empty", "abcd", 3, u"", 0},
        {"exact room", "abc", 3, u"abc", 3},
        {"pair needs two units", "a\xF0\x9F\x98\x80", 2, u"", 0},
        {"beyond the last plane", "\xF4\x90\x80\x80", 16, Units{0xFFFD}, 1},
        {"empty", "", 16, u"", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<char16_t> dst(c.room + 1, u'#');
        const int32 len = static_cast<int32>(c.src.size());
        EXPECT_EQ(Utf8ToUtf16(c.src.data(), len, dst.data(), c.room, true), c.result);
        EXPECT_EQ(Units(dst.data(), c.result), c.expected);
        if (c.result > 0 || len == 0)
            EXPECT_EQ(dst[c.result], 0);
        else
            EXPECT_EQ(dst[0], 0);
        if (c.result > 0) {
            EXPECT_EQ(Utf8ToUtf16(c.src.data(), len, nullptr, 0, true), c.result);
        }
    }
}

TEST(TextConv, RoundTripsThroughUtf8)
{
    struct Case
    {
        Units text;
        Units back;
    };
    const Case cases[] = {
        {u"plain", u"plain"},
        {Units{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x5B57},
         Units{0x41, 0xE9, 0x20AC, 0xD83D, 0xDE00, 0x5B57}},
        {Units{0xDBFF, 0xDFFF, 0x7F, 0x80, 0x7FF, 0x800},
         Units{0xDBFF, 0xDFFF, 0x7F, 0x80, 0x7FF, 0x800}},
        // Lone surrogates leave in their 3-byte form and come back as replacements.
        {Units{0xD83D}, Units{0xFFFD}},
        {Units{0xDE00, 0xD83D}, Units{0xFFFD, 0xFFFD}},
    };
    for (const Case& c : cases) {
        const int32 len = static_cast<int32>(c.text.size());
        char narrow[64];
        const int32 bytes = Utf16ToUtf8(c.text.data(), len, narrow, 63, true);
        ASSERT_GT(bytes, 0);
        char16_t wide[64];
        const int32 units = Utf8ToUtf16(narrow, bytes, wide, 63, true);
        EXPECT_EQ(Units(wide, units), c.back);
    }
}

TEST(TextConv, Utf32Conversions)
{
    struct Case
    {
        const char* name;
        Units src;
        std::vector<uint32> expected;
    };
    const Case cases[] = {
        {"pair", Units{0xD83D, 0xDE00}, {0x1F600}},
        {"lone high at the end", Units{0xD83D}, {0xD83D}},
        {"high then other", Units{0xD83D, 0x41}, {0xD83D, 0x41}},
        {"lone low", Units{0xDE00, 0x42}, {0xDE00, 0x42}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        uint32 out[8] = {};
        const int32 n = Utf16ToUtf32(c.src.data(), static_cast<int32>(c.src.size()), out, 8);
        EXPECT_EQ(std::vector<uint32>(out, out + n), c.expected);
    }
    uint32 one[1];
    EXPECT_EQ(Utf16ToUtf32(u"ab", -1, one, 1), -1);
    EXPECT_EQ(Utf16ToUtf32(u"ab", 2, one, -1), -1);
    EXPECT_EQ(Utf16ToUtf32(u"ab", 2, one, 1), 1);

    const uint32 smile[] = {0x1F600, 0};
    char16_t units[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_EQ(Utf32ToUtf16(smile, 1, units, 1), 0);
    EXPECT_EQ(units[0], 0);
    EXPECT_EQ(Utf32ToUtf16(smile, 1, units, 3), 2);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(units[2], 0);
    const uint32 mixed[] = {0x41, 0x1F600, 0x42};
    EXPECT_EQ(Utf32ToUtf16(mixed, 3, units, 2), 1); // stops before the pair that does not fit
    EXPECT_EQ(units[1], 0);

    EXPECT_EQ(Utf32Length(smile), 1);
    EXPECT_EQ(Utf32Length(nullptr), 0);
}
