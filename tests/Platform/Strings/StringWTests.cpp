// Wide strings: what differs from the narrow ones (UTF-8 input, Unicode case, bidi blanks,
// the unsigned hash, wide-only producers) and the shared rules unit for unit.

#include "../Utils/PlatformFixture.h"

#include "Platform/Strings/StringW.h"
#include "Platform/Strings/TextConv.h"

#include <cstring>
#include <memory>

#include <string>

using namespace zp;

namespace {

class StringWTest : public zptest::PlatformTest
{
};

bool Asserted(const char* function, const char* expression)
{
    std::string tag = std::string("<RUNTIME ASSERTION><") + function + "> " + expression;
    return !zptest::LinesWith(tag).empty();
}

std::u16string Text(const StringWBase& s)
{
    return std::u16string(s.GetPtr());
}

TEST_F(StringWTest, GrowthIsCountedInUnits)
{
    StringW s;
    EXPECT_EQ(s.GetMaxSize(), 1u);
    EXPECT_EQ(s.GetPtr(), StringWBase::GetEmptyBuffer());
    s += u'x';
    EXPECT_EQ(s.GetMaxSize(), 16u);
    EXPECT_EQ(s.GetMaxSizeInBytes(), 32u);
    StringW moved(std::move(s));
    EXPECT_EQ(Text(moved), u"x");
    EXPECT_EQ(s.GetMaxSize(), 1u);
    wchar16* block = moved.Detach();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::u16string(block), u"x");
    CoreFree(block);
    EXPECT_EQ(Text(moved), u"");
}

TEST_F(StringWTest, Utf8Input)
{
    EXPECT_EQ(Text(StringW("\xC3\xA9")), u"\u00e9");
    EXPECT_EQ(Text(StringW("\xC3")), u"");
    EXPECT_EQ(Text(StringW('\xC3')), u"");
    EXPECT_EQ(Text(StringW("\xF0\x9F\x98\x80")), u"\U0001F600");
    // What the bytes meant: an overlong '/' or NUL is no separator and ends nothing.
    EXPECT_EQ(Text(StringW("..\xC0\xAF"
                           "etc")),
              u"..\uFFFDetc");
    EXPECT_EQ(Text(StringW("a\xC0\x80"
                           "b")),
              u"a\uFFFDb");

    TextW<4> t;
    EXPECT_FALSE(t.Set("aaaaaa")); // 6 units do not fit in room 3
    EXPECT_EQ(Text(t), u"");
    EXPECT_TRUE(t.Set("\xC3\xA9\xC3\xA9\xC3\xA9")); // 6 bytes, 3 units
    EXPECT_EQ(Text(t), u"\u00e9\u00e9\u00e9");

    StringW a(u"x");
    EXPECT_TRUE(a.Append("\xC3\xA9y"));
    EXPECT_TRUE(a.Prepend("\xE2\x82\xAC", -1));
    EXPECT_EQ(Text(a), u"\u20acx\u00e9y");
    a += "!";
    EXPECT_EQ(Text(a), u"\u20acx\u00e9y!");

    // The fixed test counts bytes: 3 free units cannot take 4 bytes even though they decode
    // to one unit.
    TextW<5> f;
    f.Set(u"a");
    zptest::ClearCapture();
    EXPECT_FALSE(f.Append("\xF0\x9F\x98\x80"));
    EXPECT_TRUE(Asserted("zp::StringWBase::Append", "false"));
    EXPECT_TRUE(f.Append("\xE2\x82\xAC"));
    EXPECT_EQ(Text(f), u"a\u20ac");

    wchar16* dup = StringW::DupUTF16("ab");
    ASSERT_NE(dup, nullptr);
    EXPECT_EQ(std::u16string(dup), u"ab");
    CoreFree(dup);
}

TEST_F(StringWTest, Utf32Input)
{
    const uint32 smile[] = {0x1F600, 0};
    StringW s;
    EXPECT_TRUE(s.SetFromUtf32(smile));
    ASSERT_EQ(s.GetLength(), 2u);
    EXPECT_EQ(s.GetPtr()[0], 0xD83D);
    EXPECT_EQ(s.GetPtr()[1], 0xDE00);
    TextW<2> small;
    EXPECT_FALSE(small.SetFromUtf32(smile)); // a pair needs two units of room
    EXPECT_EQ(Text(small), u"");
    EXPECT_TRUE(s.SetFromUtf32(nullptr));
    EXPECT_EQ(Text(s), u"");
}

TEST_F(StringWTest, BidiMarksAreBlanks)
{
    StringW l(u"\u200f x");
    l.TrimLeft();
    EXPECT_EQ(Text(l), u"x");
    StringW r(u"x\u200e ");
    r.TrimRight();
    EXPECT_EQ(Text(r), u"x");
}

TEST_F(StringWTest, ProducersAndTheirReports)
{
    zptest::ClearCapture();
    StringW abc(u"abc");
    EXPECT_EQ(Text(abc.Mid(1, -1)), u"bc");
    EXPECT_TRUE(Asserted("zp::StringWBase::Mid", "(int32)nChars >= 0"));
    EXPECT_EQ(Text(StringW(u"abcd").GetSubString(1, 3)), u"bc");
    EXPECT_EQ(Text(StringW(u"abcd").GetSubString(3, 1)), u"");
    EXPECT_TRUE(Asserted("zp::StringWBase::GetSubString", "nStart <= nStop"));
    EXPECT_EQ(Text(StringW(u"abcd").GetSubString(2, 9)), u"cd");
    EXPECT_TRUE(Asserted("zp::StringWBase::GetSubString", "nStop <= GetLength()"));
    EXPECT_EQ(Text(abc.Left(1)), u"a");
    EXPECT_EQ(Text(abc.Right(2)), u"bc");
    EXPECT_EQ(Text(abc.SpanTo(u'c')), u"ab");
    deque<StringW> pieces = StringW(u"a;b;;c").Split(u";", true);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(Text(pieces[2]), u"c");

    EXPECT_EQ(StringW(u"a,b;cd").ReverseFindInSet(u",;", 4), 3);
    EXPECT_EQ(StringW(u"abcd").ReverseFindInSet(u",;", 4), -1);
    StringW s(u"abc");
    s.Set(1, u'X');
    EXPECT_EQ(Text(s), u"aXc");
    s.Set(3, u'Y');
    EXPECT_EQ(Text(s), u"aXc");
    EXPECT_TRUE(Asserted("zp::StringWBase::Set", "nIdx < (uint32)wcslen( GetPtr() )"));
}

TEST_F(StringWTest, CaseFollowsUnicode)
{
    StringW e(u"caf\u00e9 \u00c9t\u00e9");
    EXPECT_EQ(e.FindCharNoCase(u'\u00e9'), 3); // only ASCII letters fold here
    EXPECT_EQ(e.FindCharNoCase(u'\u00c9'), 5);
    EXPECT_EQ(e.FindNoCase(u"\u00c9"), 3);
    EXPECT_EQ(e.ReverseFindNoCase(u"\u00c9"), 7);
    EXPECT_EQ(e.FindCharNoCase(u'C'), 0);
    StringW up(e);
    up.MakeUpper();
    EXPECT_EQ(Text(up), u"CAF\u00c9 \u00c9T\u00c9");
    up.MakeLower(4);
    EXPECT_EQ(Text(up), u"CAF\u00c9 \u00e9t\u00e9");
    EXPECT_EQ(StringW(u"\u00c9T\u00c9").CompareNoCase(u"\u00e9t\u00e9"), 0);
    EXPECT_EQ(StringW(u"abc").CompareNoCase(u"ABD"), -1);
    EXPECT_EQ(StringW(u"M\u00fcller").CompareNoCaseSimple(u"MULLER"), 0);
    EXPECT_EQ(StringW(u"b").Compare(u"a"), 1);
}

TEST_F(StringWTest, ValuesAndHash)
{
    EXPECT_EQ(StringW(u"\u00e9").GetHashCode(), 233u);
    EXPECT_EQ(StringW(u"abc").GetHashCode(), 96354u);
    // Independent of any locale: '.' is the decimal point.
    EXPECT_DOUBLE_EQ(StringW(u"1.5").ToDouble(), 1.5);
    EXPECT_DOUBLE_EQ(StringW(u"x-2.25").ToDouble(1), -2.25);
    EXPECT_EQ(StringW(u" 12").ToInt(), 12);
    EXPECT_EQ(StringW(u"-9").ToInt64(), -9);
    EXPECT_EQ(StringW(u"ff").ToHex(), 255u);
    EXPECT_TRUE(StringW(u"-1.5").IsNumber());
    EXPECT_TRUE(StringW(u"\u00e9t\u00e9").IsAlpha());
    EXPECT_FALSE(StringW(u"\u00e9 t").IsAlpha());
}

TEST_F(StringWTest, SharedEditingRules)
{
    StringW s(u"a\tb");
    EXPECT_TRUE(s.ExpandTabs(2, u'.'));
    EXPECT_EQ(Text(s), u"a..b");
    EXPECT_EQ(s.Replace(u"..", u"-"), 1);
    EXPECT_EQ(Text(s), u"a-b");
    EXPECT_EQ(s.Insert(u"+", u'-'), 2);
    EXPECT_EQ(Text(s), u"a-+b");
    EXPECT_TRUE(s.Insert(u"<", 0));
    EXPECT_EQ(Text(s), u"<a-+b");
    EXPECT_EQ(s.ReplaceAll(u"a", u"aa"), 1u);
    EXPECT_EQ(Text(s), u"<aa-+b");
    s.RemoveChars(u"<+");
    EXPECT_EQ(Text(s), u"aa-b");
    EXPECT_EQ(s.ReverseFind(u"a"), 1);
    EXPECT_EQ(s.FindAll(u'a'), 2u);

    TextW<4> t;
    EXPECT_FALSE(t.Set(u"abcdef"));
    EXPECT_EQ(Text(t), u"abc");
    zptest::ClearCapture();
    t += u"x";
    EXPECT_EQ(Text(t), u"abc");
    EXPECT_TRUE(Asserted("zp::StringWBase::operator +=", "false"));

    wchar16 buffer[4];
    StringWS ws(buffer, 4);
    EXPECT_TRUE(ws.Set(u"xyz"));
    EXPECT_FALSE(ws.Append(u"w"));
    StringWS view(u"const");
    EXPECT_EQ(view.GetMaxSize(), 6u);
}

// A pattern whose start matches the text's end must not be compared past the terminator: the
// text sits in an exactly sized heap block so that a read beyond it is caught.
TEST_F(StringWTest, FindStopsAtTheTextsEnd)
{
    std::unique_ptr<wchar16[]> text(new wchar16[4]{u'x', u'a', u'b', 0});
    StringWS view(text.get());
    EXPECT_EQ(view.Find(u"abcdefgh"), -1);
    EXPECT_EQ(view.Find(u"ab"), 1);
    EXPECT_EQ(view.Find(u""), 0);
}

} // namespace

namespace {

// The strings convert plain text themselves and hand the rest to the converters: the result
// must be what the converters alone give, for well-formed and malformed input alike.
TEST_F(StringWTest, ConversionsAgreeWithTheConverters)
{
    const char* narrow[] = {
        "plain ascii text that is long enough for the wide steps",
        "Stra\xC3\x9F"
        "e M\xC3\xBCnchen \xE2\x82\xAC 42",
        "a\x80"
        "b",                            // stray continuation
        "\xC3\xE2\x82\xAC",             // lead byte inside a sequence
        "\xC0\x80x",                    // overlong 0
        "\xE0\x80\x80y",                // overlong 3-byte
        "\xED\xA0\xBD\xED\xB8\x80",     // CESU-8 pair
        "\xF0\x9F\x98\x80 smile",       // 4-byte sequence
        "abc\xC3",                      // cut at the end
        "\xEF\xBF\xBF\xC2\x80\xDF\xBF", // edges of the plain ranges
    };
    for (const char* text : narrow) {
        int32 n = int32(std::strlen(text));
        std::u16string expected(size_t(n) + 1, u'\0');
        int32 units = Utf8ToUtf16(text, n, &expected[0], n, true);
        expected.resize(size_t(units));
        expected = expected.c_str(); // a decoded 0 ends the string's text
        StringW s(text);
        EXPECT_EQ(Text(s), expected) << text;
        StringW a(u"=");
        a.Append(text);
        EXPECT_EQ(Text(a), u"=" + expected) << text;
    }
    const char16_t* wide[] = {
        u"plain",
        u"caf\u00e9 \u20ac \u07ff\u0800\uffff",
        u"\U0001F600x",
        u"\xD83Dx",
        u"x\xDE00",
        u"ab\xD83D",
        u"\u00e9\U0001F600\u00e9",
    };
    for (const char16_t* text : wide) {
        int32 n = int32(std::u16string(text).size());
        std::string expected(size_t(3 * n) + 1, '\0');
        int32 bytes = Utf16ToUtf8(text, n, &expected[0], 3 * n, true);
        expected.resize(size_t(bytes));
        expected = expected.c_str();
        EXPECT_EQ(std::string(StringA(text).GetPtr()), expected);
    }
}

} // namespace
