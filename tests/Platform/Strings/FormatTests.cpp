// The printf engine and the strings' formatting: conventions, sizing, fixed capacities,
// language-aware separators, byte sizes.

#include "../Utils/PlatformFixture.h"

#include "Platform/Strings/Printf.h"
#include "Platform/Strings/StringA.h"
#include "Platform/Utils/LanguageCode.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace zp;

namespace {

class FormatTest : public zptest::PlatformTest
{
};

std::u16string Text(const StringWBase& s)
{
    return std::u16string(s.GetPtr());
}

TLanguageCode Lang(const char* code)
{
    TLanguageCode l;
    l.m_language = TLanguageCode::Pack(code);
    return l;
}

std::string Ours(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    VsnPrintfA(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

std::string Runtime(const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

// Numbers: the engine writes what the C runtime writes in the C locale.
TEST(PrintfEngine, NumbersMatchTheRuntime)
{
    const char* intFormats[] = {"%d",   "%5d",   "%-5d|", "%05d", "%+d",   "% d",
                                "%.3d", "%8.3d", "%x",    "%#x",  "%X",    "%#o",
                                "%o",   "%u",    "%+.0d", "%.0d", "%-+6d|"};
    const int ints[] = {0, 1, -1, 42, -42, 123456, 2147483647, -2147483647 - 1};
    for (const char* f : intFormats)
        for (int v : ints)
            EXPECT_EQ(Ours(f, v), Runtime(f, v)) << f << " " << v;

    const char* dblFormats[] = {"%f",    "%.2f",  "%10.3f", "%-10.1f|", "%+f",   "%010.2f",
                                "%e",    "%.3E",  "%g",     "%G",       "%.3g",  "%#g",
                                "%#.0f", "%.0f",  "%.0e",   "%12.4g",   "%.10g", "%a",
                                "%.0g",  "%#.3g", "% .1f",  "%.15g",    "%012a", "%-+14A|"};
    const double dbls[] = {
        0.0,        -0.0,     1.0,       -1.5,      0.1,   2.5,       3.14159265358979,
        1e-5,       1e-4,     123456.0,  1234567.0, 1e300, -2.5e-300, 1e21,
        0.00001234, 999999.4, 9.9999995, 5e-324};
    for (const char* f : dblFormats)
        for (double v : dbls)
            EXPECT_EQ(Ours(f, v), Runtime(f, v)) << f << " " << v;
    for (double v :
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()})
        for (const char* f : {"%f", "%5.1e", "%G", "%-6f|"})
            EXPECT_EQ(Ours(f, v), Runtime(f, v)) << f;
    EXPECT_EQ(Ours("%Lf", 2.5L), Runtime("%Lf", 2.5L));
    EXPECT_EQ(Ours("%lld %llu %hd %hhu %zu", -5LL, 18446744073709551615ULL, (short)-3,
                   (unsigned char)200, size_t(7)),
              "-5 18446744073709551615 -3 200 7");
}

TEST(PrintfEngine, CoreConventions)
{
    EXPECT_EQ(Ours("%I64u|%I64d|%I32d|%I32x", uint64(18446744073709551615ULL),
                   int64(-9223372036854775807LL - 1), int32(-7), uint32(255)),
              "18446744073709551615|-9223372036854775808|-7|ff");
    EXPECT_EQ(Ours("%Iu", size_t(12)), "12");
    // Narrow format: %s narrow, %S wide (UTF-8 out, pairs as 4 bytes).
    EXPECT_EQ(Ours("%s-%S", "a\xC3\xA9", u"\u20ac\U0001F600"),
              "a\xC3\xA9-\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Ours("%ls|%hs|%ws", u"w", "n", u"x"), "w|n|x");
    EXPECT_EQ(Ours("%c%C%c", 'a', u'\u00e9', 'b'), "a\xC3\xA9"
                                                   "b");
    EXPECT_EQ(Ours("[%5s][%-5s][%.2s][%.2S]", "ab", "ab", "abc", u"\u00e9\u00e9"),
              "[   ab][ab   ][ab][\xC3\xA9]"); // precision never cuts a sequence
    EXPECT_EQ(
        Ours("%s|%S", static_cast<const char*>(nullptr), static_cast<const wchar16*>(nullptr)),
        "(null)|(null)");
    EXPECT_EQ(Ours("%p", reinterpret_cast<void*>(0xABCDEF)), "0000000000ABCDEF");
    EXPECT_EQ(Ours("100%%"), "100%");
    EXPECT_EQ(Ours("[%-5%]"), "[%]");
    EXPECT_EQ(Ours("%*d|%-*d|%.*f", 4, 7, 3, 8, 2, 1.005), "   7|8  |1.00");
    int count = 99;
    EXPECT_EQ(Ours("ab%ncd", &count), "abcd");
    EXPECT_EQ(count, 99);                // %n stores nothing
    EXPECT_EQ(Ours("%y|%d", 5), "%y|5"); // unknown conversion: written as it stands
    // A format that ends inside a conversion ends the output there.
    EXPECT_EQ(Ours("abc%."), "abc");
    EXPECT_EQ(Ours("abc%-08"), "abc");
    EXPECT_EQ(Ours("abc%I6"), "abc%I6"); // "I" alone is pointer-sized; "6" no conversion
    EXPECT_EQ(Ours("x%"), "x");
}

TEST(PrintfEngine, WideFormats)
{
    wchar16 buffer[64];
    SnPrintfW(buffer, 64, u"%s|%S|%d|%.2f|%c|%C", u"w\u00e9", "n\xC3\xA9", -3, 2.5, u'\u20ac', 'z');
    EXPECT_EQ(std::u16string(buffer), u"w\u00e9|n\u00e9|-3|2.50|\u20ac|z");
    SnPrintfW(buffer, 64, u"%.1S|%5s", "\xF0\x9F\x98\x80", u"ab");
    EXPECT_EQ(std::u16string(buffer), u"|   ab"); // half a pair is never written
}

TEST(PrintfEngine, BoundsAndMeasuring)
{
    char small[5];
    EXPECT_EQ(SnPrintfA(small, sizeof(small), "%s", "abcdefgh"), 8);
    EXPECT_STREQ(small, "abcd");
    EXPECT_EQ(SnPrintfA(nullptr, 0, "%d-%d", 10, 20), 5);
    EXPECT_EQ(SnPrintfA(small, sizeof(small), nullptr), -1);
    wchar16 w[3];
    EXPECT_EQ(SnPrintfW(w, 3, u"%s", u"abcd"), 4);
    EXPECT_EQ(std::u16string(w), u"ab");
}

TEST(PrintfEngine, IgnoresTheProcessLocale)
{
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "C.UTF-8"};
    std::string before = std::setlocale(LC_ALL, nullptr);
    for (const char* name : names)
        if (std::setlocale(LC_ALL, name))
            break;
    EXPECT_EQ(Ours("%.5f,%.5f", 48.1, 11.5), "48.10000,11.50000");
    EXPECT_EQ(Ours("%g", 0.5), "0.5");
    std::setlocale(LC_ALL, before.c_str());
}

TEST_F(FormatTest, GrowableSizingAndResults)
{
    StringA s;
    EXPECT_TRUE(s.Format("%d-%s", 42, "ab"));
    EXPECT_STREQ(s.GetPtr(), "42-ab");
    EXPECT_EQ(s.GetMaxSize(), 40u); // estimate 1 + 32 + 2 = 35, then the growth rule

    StringA e("old");
    EXPECT_FALSE(e.Format("%s", ""));
    EXPECT_STREQ(e.GetPtr(), "");

    // The estimate is a lower bound of the capacity only: long results still fit.
    StringA big;
    EXPECT_TRUE(big.Format("%.200e", 1.0));
    EXPECT_EQ(big.GetLength(), 206u);

    // An argument may be the string itself.
    StringA self("abc");
    EXPECT_TRUE(self.Format("%s/%s/%s/%s/%s", self.GetPtr(), self.GetPtr(), self.GetPtr(),
                            self.GetPtr(), self.GetPtr()));
    EXPECT_STREQ(self.GetPtr(), "abc/abc/abc/abc/abc");

    StringW w;
    EXPECT_TRUE(w.Format(u"%s=%S", u"k\u00e9", "v\xC3\xA9"));
    EXPECT_EQ(Text(w), u"k\u00e9=v\u00e9");

    std::string longText(3000, 'q');
    StringA l;
    EXPECT_TRUE(l.Format("<%s>", longText.c_str()));
    EXPECT_EQ(l.GetLength(), 3002u);
}

TEST_F(FormatTest, FixedCapacity)
{
    const char* twenty = "abcdefghijklmnopqrst";
    TextA<8> a;
    EXPECT_TRUE(a.Format("%s", twenty)); // narrow: cut and succeed
    EXPECT_STREQ(a.GetPtr(), "abcdefg");
    TextW<8> w;
    EXPECT_FALSE(w.Format(u"%S", twenty)); // wide: fails
    EXPECT_EQ(w.GetLength(), 0u);
    EXPECT_TRUE(w.Format(u"%d", 1234567));
    EXPECT_EQ(Text(w), u"1234567");
}

TEST_F(FormatTest, LanguageSeparators)
{
    struct
    {
        const char* lang;
        const char* format;
        double value;
        const char* expected;
    } const cases[] = {
        {"deu", "%.2f km", 3.14159, "3,14 km"}, {"eng", "%.2f km", 3.14159, "3.14 km"},
        {"jpn", "%.2f km", 3.14159, "3.14 km"}, {"fra", "%f", 2.5, "2,500000"},
        {"fra", "%5.2f", 2.5, " 2.50"},         {"ita", "%.1lf", 0.25, "0,2"},
        {"deu", "%.0f m", 12.0, "12 m"},        {"spa", "%e", 2.5, "2.500000e+00"},
    };
    for (const auto& c : cases) {
        StringA a;
        EXPECT_TRUE(a.FormatL_(Lang(c.lang), c.format, c.value)) << c.lang << " " << c.format;
        EXPECT_STREQ(a.GetPtr(), c.expected) << c.lang << " " << c.format;
        StringW w;
        std::u16string wf(c.format, c.format + std::strlen(c.format));
        EXPECT_TRUE(w.FormatL_(Lang(c.lang), wf.c_str(), c.value));
        EXPECT_EQ(StringA(w).GetPtr(), std::string(c.expected));
    }
    StringA mixed;
    mixed.FormatL_(Lang("deu"), "%.1f/%.*f/%d", 1.5, 2, 2.25, 3);
    EXPECT_STREQ(mixed.GetPtr(), "1,5/2,25/3");
    StringA uri;
    EXPECT_TRUE(uri.FormatLI_("%.5f,%.5f", 48.1, 11.5));
    EXPECT_STREQ(uri.GetPtr(), "48.10000,11.50000");
}

TEST_F(FormatTest, AppendFormatAndScan)
{
    StringA s("x");
    EXPECT_TRUE(s.AppendFormat("%d", 7));
    EXPECT_STREQ(s.GetPtr(), "x7");
    EXPECT_FALSE(s.AppendFormat("%s", ""));
    EXPECT_STREQ(s.GetPtr(), "x7");
    TextA<3> t;
    t.Set("ab");
    zptest::ClearCapture();
    EXPECT_TRUE(t.AppendFormat("%d", 5)); // the formatting's result, not the append's
    EXPECT_STREQ(t.GetPtr(), "ab");

    int n = 0;
    char word[16] = {};
    EXPECT_EQ(StringA("12 abc").Scan("%d %s", &n, word), 2);
    EXPECT_EQ(n, 12);
    EXPECT_STREQ(word, "abc");
}

TEST_F(FormatTest, ByteSizes)
{
    struct
    {
        uint64 bytes;
        bool binary;
        const char16_t* expected;
    } const cases[] = {
        {1000, true, u"1000B"},         {0, false, u"0B"},
        {1536, true, u"1.50KiB"},       {1100, false, u"1.07KB"},
        {10752, true, u"10.5KiB"},      {150ull * 1048576, true, u"150MiB"},
        {1ull << 30, false, u"1.00GB"}, {~0ull, true, u"15.9EiB"},
    };
    for (const auto& c : cases) {
        StringW w;
        EXPECT_TRUE(w.FormatByteSize(c.bytes, c.binary));
        EXPECT_EQ(Text(w), c.expected) << c.bytes;
    }
}

} // namespace
