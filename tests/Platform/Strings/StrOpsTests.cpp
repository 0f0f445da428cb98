// String operations: folding, writing systems, comparisons, number readers, the scanner, the
// wildcard matcher and the helpers.

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StrOps.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

using namespace zp;

namespace {

std::u16string Normalized(const char16_t* text, bool noContraction = false)
{
    std::u16string s(text);
    wcs_normalize(s.data(), noContraction);
    return std::u16string(s.c_str()); // up to the new terminator
}

std::string NormalizedA(const char* text, bool noContraction = false)
{
    std::string s(text);
    str_normalize(s.data(), noContraction);
    return std::string(s.c_str());
}

int32 WcsScan(const wchar16* text, const wchar16* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32 n = WcsVScan(text, format, args);
    va_end(args);
    return n;
}

} // namespace

TEST(StrOpsFolding, SearchKeys)
{
    const struct
    {
        const char16_t* text;
        bool noContraction;
        const char16_t* expected;
    } cases[] = {
        {u"A-B", false, u"a b"},
        {u"aee", false, u"ae"},
        {u"SS", false, u"s"},
        {u"ssss", false, u"ss"},
        {u"Mueller", true, u"mueller"},
        {u"Müller", false, u"muller"},
        {u"Mueller", false, u"muller"},
        {u"Straße", false, u"strase"},
        {u"Strasse", false, u"strase"},
        {u"Saint-Étienne", false, u"saint etienne"},
        {u"Äe", false, u"a"},
        {u"ßs", false, u"s"},
        {u"Œuvre Łódź", false, u"ouvre lodz"},
        {u"Ἀθῆναι", false, u"αθηναι"},
        {u"ΟΔΟΣ", false, u"οδοσ"},
        {u"Ёлка Й", false, u"елка и"},
        {u"١٢٣ ۴", false, u"123 4"},
        {u"\u0928\u093C\u0929", false, u"\u0928 \u0928"},
        {u"\u05D0\u05B0", false, u"\u05D0 "},
        {u"\u0710\u07C0", false, u"  "},
        {u"\u20AC x", false, u"\u20AC x"},
        {u"", false, u""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Normalized(c.text, c.noContraction), c.expected)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    EXPECT_EQ(NormalizedA("Mueller-Str."), "muller str ");
    EXPECT_EQ(NormalizedA("\xC4"
                          "e"),
              "a"); // Latin-1 'Ä' then 'e'
    EXPECT_EQ(FoldChar(u'A'), u'a');
    EXPECT_EQ(FoldChar(u'-'), u'-'); // a space key gives the character itself
    EXPECT_EQ(FoldChar(0x20AC), 0x20AC);
    EXPECT_EQ(g_pFoldTable[0x00D7], 0x20);
}

// The digraph contraction as written: fold everything, then one scan per digraph in table
// order, each removal moving the rest of the string forward.
std::u16string ReferenceNormalize(std::u16string s)
{
    for (char16_t& c : s)
        c = c < 0x2000 ? g_pFoldTable[c] : c;
    const char16_t pairs[4][2] = {{u'a', u'e'}, {u'o', u'e'}, {u'u', u'e'}, {u's', u's'}};
    for (const auto& pair : pairs) {
        for (size_t i = 0; i + 1 < s.size(); ++i) {
            if (s[i] == pair[0] && s[i + 1] == pair[1])
                s.erase(i + 1, 1);
        }
    }
    return s;
}

TEST(StrOpsFolding, OnePassMatchesDigraphScans)
{
    const char16_t alphabet[] = u"aeousSEÄßÖ-x";
    uint32 seed = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int length = round % 9;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text += alphabet[(seed >> 16) % 12];
        }
        ASSERT_EQ(Normalized(text.c_str()), ReferenceNormalize(text))
            << std::string(text.begin(), text.end());
    }
}

TEST(StrOpsScripts, WritingSystems)
{
    EXPECT_STREQ(wcs_guessScript(u"123 Москва"), "Cyrl");
    EXPECT_STREQ(wcs_guessScript(u"123"), "Zyyy");
    EXPECT_STREQ(wcs_guessScript(u""), "Zyyy");
    EXPECT_STREQ(wcs_guessScript(u"\u00AAx"), "Latn");
    EXPECT_STREQ(wcs_guessScript(u"\u0375"), "Grek");
    EXPECT_STREQ(wcs_guessScript(u"- \u4E2D"), "Hani");
    EXPECT_STREQ(wcs_guessScript(u"\uFFA0"), "Hang");
    EXPECT_STREQ(wcs_guessScript(u"\u9FCC"), "Hani");
    EXPECT_STREQ(wcs_guessScript(u"\u9FCD"), "Zyyy"); // after Unicode 7.0

    std::u16string digits = u"12-x";
    wcs_applyScriptNumbers("Arab", digits.data());
    EXPECT_EQ(digits, u"\u0661\u0662-x");
    digits = u"12";
    wcs_applyScriptNumbers("arab", digits.data());
    EXPECT_EQ(digits, u"12");
    wcs_applyScriptNumbers("Bali", digits.data());
    EXPECT_EQ(digits, u"\u1B51\u1B52");

    EXPECT_FALSE(WcsHasRTLChars(u"abc"));
    EXPECT_TRUE(WcsHasRTLChars(u"a\u05D0"));
    EXPECT_FALSE(IsCombiningMark(0x0590));
    EXPECT_TRUE(IsCombiningMark(0x05B0));
    EXPECT_TRUE(IsCombiningMark(0xFB1E));
    EXPECT_TRUE(wcs_is_complex_script(u"x\u0E01"));
    EXPECT_FALSE(wcs_is_complex_script(u"abc"));
    EXPECT_TRUE(IsCJKChar(0x4E2D));
    EXPECT_TRUE(IsHangulSyllable(0xAC00));
    EXPECT_FALSE(IsHangulSyllable(0xD7A4));

    std::u16string marked = u"\u0007abc";
    EXPECT_TRUE(HasLeadingMarker(marked.c_str()));
    RemoveLeadingMarker(marked.data());
    EXPECT_EQ(std::u16string(marked.c_str()), u"abc");
    RemoveLeadingMarker(marked.data());
    EXPECT_EQ(std::u16string(marked.c_str()), u"abc");
}

TEST(StrOpsCompare, SignsAndLimits)
{
    EXPECT_EQ(StrICmp("abc", "ABD"), -1);
    EXPECT_EQ(StrICmp("abc", "ABC"), 0);
    EXPECT_EQ(StrICmp("abcd", "ABC"), 1);
    EXPECT_EQ(StrNICmp("abcX", "ABCY", 3), 0);
    EXPECT_EQ(StrNICmp("ab", "abc", 3), -1);
    EXPECT_EQ(StrNICmp("ab", "ab", 3), 0);
    EXPECT_EQ(StrFoldCmp("Muller", "muller"), 0);
    EXPECT_EQ(StrNFoldCmp("a-b", "a b", 3), 0);
    EXPECT_EQ(WcsICmp(u"ÄBC", u"äbc"), 0);
    EXPECT_EQ(WcsICmp(u"Ωa", u"ωb"), -1);
    EXPECT_EQ(WcsNICmp(u"ЖX", u"жY", 1), 0);
    EXPECT_EQ(WcsFoldCmp(u"Élan", u"elan"), 0);
    EXPECT_EQ(WcsNFoldCmp(u"Éla", u"elz", 2), 0);
    EXPECT_EQ(WcsFoldICmp(u"\u2160x", u"\u2170x"), 0); // beyond the table, then lower case
    EXPECT_EQ(WcsNFoldICmp(u"ab", u"abc", 5), -1);
    EXPECT_EQ(ToLowerW(u'Ä'), u'ä');
    EXPECT_EQ(ToUpperW(u'ж'), u'Ж');
    EXPECT_EQ(ToUpperW(u'1'), u'1');
}

TEST(StrOpsNumbers, LocaleIndependentReaders)
{
    const struct
    {
        const char* text;
        double value;
        size_t unread; // offset of the first unread character
    } cases[] = {
        {"2", 2, 1},         {"3.25", 3.25, 4},  {"-0.5", -0.5, 4}, {"1.5E+3", 1500, 6},
        {"1.5e+3", 1500, 6}, {"1.5abc", 1.5, 3}, {"1,5", 1, 1},     {"  7", 7, 3},
        {"x", 0, 0},         {"", 0, 0},
    };
    for (const auto& c : cases) {
        const char* end = nullptr;
        EXPECT_DOUBLE_EQ(StrToDouble(c.text, &end), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.unread) << c.text;
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        const wchar16* wend = nullptr;
        EXPECT_DOUBLE_EQ(WcsToDouble(wide.c_str(), &wend), c.value) << c.text;
        EXPECT_EQ(static_cast<size_t>(wend - wide.c_str()), c.unread) << c.text;
    }
    EXPECT_EQ(StrToDouble(nullptr), 0.0);
    EXPECT_DOUBLE_EQ(WcsToDoubleRT(u"2.5"), 2.5); // the test process runs in the C locale
    char buffer[400];
    EXPECT_STREQ(DoubleToStr(3.25, buffer), "3.250000");
    EXPECT_STREQ(DoubleToStr(-0.5, buffer), "-0.500000");
    EXPECT_EQ(std::strlen(DoubleToStr(-1.7976931348623157e308, buffer)), 317u);
}

TEST(StrOpsScan, Conversions)
{
    int32 i = -1;
    int32 j = -1;
    char s[16] = "";
    EXPECT_EQ(StrScan("12 abc", "%d %s", &i, s), 2);
    EXPECT_EQ(i, 12);
    EXPECT_STREQ(s, "abc");
    i = -1;
    EXPECT_EQ(StrScan("x", "%d", &i), 0);
    EXPECT_EQ(i, -1);
    uint32 h = 7;
    EXPECT_EQ(StrScan("0x1A", "%x", &h), 1);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(StrScan("1a", "%x", &h), 1);
    EXPECT_EQ(h, 0x1Au);
    EXPECT_EQ(StrScan("1 2", "%*d %d", &i), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(StrScan(" 5", "%d", &i), 0);
    EXPECT_EQ(StrScan("12345", "%2d%d", &i, &j), 2);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(j, 345);
    EXPECT_EQ(StrScan("-7:+8", "%d:%u", &i, &j), 2);
    EXPECT_EQ(i, -7);
    EXPECT_EQ(j, 8);
    EXPECT_EQ(StrScan("99999999999", "%d", &i), 1);
    EXPECT_EQ(i, 2147483647); // saturated
    float f = 0;
    EXPECT_EQ(StrScan("-2.5.1", "%f", &f), 1);
    EXPECT_FLOAT_EQ(f, -2.5f);
    char c = 0;
    const char* where = nullptr;
    const char* text = "ab%c";
    EXPECT_EQ(StrScan(text, "%c%p", &c, &where), 2);
    EXPECT_EQ(c, 'a');
    EXPECT_EQ(where, text + 1);
    EXPECT_EQ(StrScan("50%", "%d%%", &i), 1); // "%%" is no conversion: '%' matches itself once
    EXPECT_EQ(StrScan("abcdef", "%3s", s), 1);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(StrScan("", "%d", &i), 0);
    EXPECT_EQ(StrScan("5", "", &i), 0);

    // A token of 100 characters or more is reported and read in part; nothing overflows.
    const std::string longNumber(150, '1');
    EXPECT_EQ(StrScan(longNumber.c_str(), "%d%c", &i, &c), 1);

    wchar16 ws[8] = {};
    EXPECT_EQ(WcsScan(u"7 wort 1.25", u"%d %s %f", &i, ws, &f), 3);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(std::u16string(ws), u"wort");
    EXPECT_FLOAT_EQ(f, 1.25f);
}

TEST(StrOpsMatch, Wildcards)
{
    const struct
    {
        const char* text;
        const char* pattern;
        bool match;
    } cases[] = {
        {"abc", "ab*", true},
        {"x.map", "*.map", true},
        {"abd", "a*c", false},
        {"", "*", true},
        {"", "", true},
        {"a", "", false},
        {"aaab", "*aab", false},
        {"abcbc", "a*bc", false},
        {"abc", "abc", true},
        {"abc", "a**c", true},
        {"abc", "*", true},
        {"ab", "abc", false},
        {"key.sub.x", "key.*", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrMatchWildcard(c.text, -1, c.pattern), c.match) << c.text << " ~ " << c.pattern;
        std::u16string t(c.text, c.text + std::strlen(c.text));
        std::u16string p(c.pattern, c.pattern + std::strlen(c.pattern));
        EXPECT_EQ(WcsMatchWildcard(t.c_str(), -1, p.c_str()), c.match)
            << c.text << " ~ " << c.pattern;
    }
    EXPECT_TRUE(StrMatchWildcard("abcdef", 3, "abc")); // only 3 characters are looked at
}

TEST(StrOpsHelpers, TokensDupAndStrip)
{
    std::u16string s = u",,a,b";
    wchar16* pos = nullptr;
    wchar16* t = WcsTok(s.data(), u",", &pos);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t), u"a");
    t = WcsTok(nullptr, u",", &pos);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(std::u16string(t), u"b");
    EXPECT_EQ(WcsTok(nullptr, u",", &pos), nullptr);
    EXPECT_EQ(WcsTok(nullptr, u",", &pos), nullptr);

    std::u16string r = u"a[b]\u0001c~";
    EXPECT_EQ(StripReservedChars(r.data(), static_cast<int32>(r.size())), 3);
    EXPECT_EQ(std::u16string(r.c_str()), u"abc");

    ASSERT_TRUE(Platform::Init(false));
    wchar16* copy = WcsDup(u"copy");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::u16string(copy), u"copy");
    CoreFree(copy);
    Platform::Shutdown(false);
}
