// Narrow strings: storage modes, growth, the fixed-capacity rule, editing, searching, values.

#include "../Utils/PlatformFixture.h"

#include "Platform/Strings/StringA.h"

#include <cstring>
#include <string>

using namespace zp;

namespace {

class StringATest : public zptest::PlatformTest
{
};

bool Asserted(const char* function, const char* expression)
{
    std::string tag = std::string("<RUNTIME ASSERTION><") + function + "> " + expression;
    return !zptest::LinesWith(tag).empty();
}

TEST_F(StringATest, EmptyStringsShareOneBufferAndOwnNothing)
{
    StringA fromNull(static_cast<const char*>(nullptr));
    StringA empty;
    EXPECT_EQ(fromNull.GetMaxSize(), 1u);
    EXPECT_EQ(fromNull.GetPtr(), StringABase::GetEmptyBuffer());
    EXPECT_EQ(empty.GetPtr(), StringABase::GetEmptyBuffer());
    EXPECT_EQ(empty.Detach(), nullptr);
    EXPECT_STREQ(empty.GetPtr(), "");
}

TEST_F(StringATest, GrowthAddsAtLeastTenAndRoundsToEight)
{
    StringA s;
    s += 'x';
    EXPECT_EQ(s.GetMaxSize(), 16u); // max(2, 1 + 10) = 11 -> 16
    EXPECT_TRUE(s.SetMaxSize(30));
    EXPECT_EQ(s.GetMaxSize(), 32u);
    StringA t("abc");
    t.SetMaxSize(15); // capacity 16 already holds 15 + 1
    ASSERT_EQ(t.GetMaxSize(), 16u);
    EXPECT_TRUE(t.SetMaxSize(17)); // max(18, 26) = 26 -> 32
    EXPECT_EQ(t.GetMaxSize(), 32u);
    EXPECT_STREQ(t.GetPtr(), "abc");
    EXPECT_FALSE(t.SetMaxSize(0x00FFFFFF)); // cannot describe the terminator
    EXPECT_STREQ(t.GetPtr(), "abc");
}

TEST_F(StringATest, TruncateKeepsPrefixAndShrinks)
{
    StringA s(100u, 'a');
    ASSERT_EQ(s.GetLength(), 100u);
    EXPECT_TRUE(s.Truncate(3));
    EXPECT_STREQ(s.GetPtr(), "aaa");
    EXPECT_EQ(s.GetMaxSize(), 16u);
    EXPECT_TRUE(s.Truncate(50)); // beyond the length: keeps the text
    EXPECT_STREQ(s.GetPtr(), "aaa");
}

TEST_F(StringATest, MoveLeavesSourceEmpty)
{
    StringA a("hello world");
    const char* block = a.GetPtr();
    StringA b(std::move(a));
    EXPECT_EQ(b.GetPtr(), block);
    EXPECT_EQ(a.GetMaxSize(), 1u);
    EXPECT_STREQ(a.GetPtr(), "");
    StringA c("x");
    c = std::move(b);
    EXPECT_STREQ(c.GetPtr(), "hello world");
    EXPECT_STREQ(b.GetPtr(), "");
}

TEST_F(StringATest, FixedCapacityTruncatesOnlyOnSet)
{
    TextA<4> t;
    EXPECT_EQ(t.GetMaxSize(), 4u);
    EXPECT_FALSE(t.Set("english"));
    EXPECT_STREQ(t.GetPtr(), "eng");
    zptest::ClearCapture();
    t += "x";
    EXPECT_STREQ(t.GetPtr(), "eng");
    EXPECT_TRUE(Asserted("zp::StringABase::operator +=", "false"));
    EXPECT_FALSE(t.Append("y"));
    EXPECT_FALSE(t.Insert("y", 0u));
    EXPECT_FALSE(t.Prepend("y"));
    EXPECT_EQ(t.Insert("y", 'e'), -1);
    EXPECT_FALSE(t.SetLength(4));
    EXPECT_STREQ(t.GetPtr(), "eng");
    EXPECT_FALSE(t.SetMaxSize(10));
    EXPECT_TRUE(Asserted("zp::StringABase::SetMaxSize", "IS_STRING_DYNAMIC()"));
    // The inline characters stay inside the object.
    const char* begin = reinterpret_cast<const char*>(&t);
    EXPECT_LE(t.GetPtr() + t.GetMaxSize(), begin + sizeof(t));
}

TEST_F(StringATest, ExternalBufferAndViews)
{
    char buffer[6];
    StringAS scratch(buffer, sizeof(buffer));
    EXPECT_TRUE(scratch.Set("abc"));
    EXPECT_TRUE(scratch.Append("de"));
    EXPECT_FALSE(scratch.Append("f"));
    EXPECT_STREQ(buffer, "abcde");

    // A view can be edited in place but not lengthened past the text it was given.
    char text[] = "hello";
    StringAS view(text);
    EXPECT_EQ(view.GetLength(), 5u);
    EXPECT_EQ(view.GetMaxSize(), 6u);
    EXPECT_FALSE(view.Append("!"));
    view.MakeUpper();
    EXPECT_STREQ(text, "HELLO");

    zptest::ClearCapture();
    StringAS none(static_cast<const char*>(nullptr));
    EXPECT_STREQ(none.GetPtr(), "");
    EXPECT_TRUE(Asserted("zp::StringAS::StringAS", "pszStr != nullptr"));
}

struct EditCase
{
    const char* start;
    int64 (*op)(StringA&);
    const char* expected;
    int64 result;
};

TEST_F(StringATest, EditingOperations)
{
    const EditCase cases[] = {
        {"abc", [](StringA& s) -> int64 { return s.Insert("xy", 'b'); }, "abxyc", 2},
        {"ac", [](StringA& s) -> int64 { return s.Insert("xy", 'b'); }, "ac", -1},
        {"abcdef", [](StringA& s) -> int64 { return s.Replace("12345", 2); }, "ab12345", 1},
        {"abcdef", [](StringA& s) -> int64 { return s.Replace("1", 2); }, "ab1def", 1},
        {"ab1;cd", [](StringA& s) -> int64 { return s.Replace(2u, ';', "X"); }, "abX;cd", 2},
        {"aaa", [](StringA& s) -> int64 { return s.ReplaceAll("a", "aa"); }, "aaaaaa", 3},
        {"abcd", [](StringA& s) -> int64 { return s.ReplaceEx(1, -1, "XYZ", 1, 1); }, "aY", 1},
        {"a\tb", [](StringA& s) -> int64 { return s.ExpandTabs(4, ' '); }, "a    b", 1},
        {"ab", [](StringA& s) -> int64 { return s.ExpandTabs(4, ' '); }, "ab", 1},
        {"a/b/c", [](StringA& s) -> int64 { return s.ReverseReplace("X", '/'); }, "a/b/X", 4},
        {"a.b.c", [](StringA& s) -> int64 { return s.ReverseInsert("X", '.'); }, "a.b.Xc", 4},
        {"hello", [](StringA& s) -> int64 { return s.Delete(1, 2), 0; }, "hlo", 0},
        {"hello", [](StringA& s) -> int64 { return s.Delete(2, 99), 0; }, "he", 0},
        {"hello", [](StringA& s) -> int64 { return s.DeleteEx(2, -1); }, "he", 1},
        {"a-b_c", [](StringA& s) -> int64 { return s.ReplaceChars("-_", ' '), 0; }, "a b c", 0},
        {"a-b_c", [](StringA& s) -> int64 { return s.RemoveChars("-_"), 0; }, "abc", 0},
        {"one two", [](StringA& s) -> int64 { return s.Replace("two", "2"); }, "one 2", 4},
        {"ab", [](StringA& s) -> int64 { return s.AppendEx("x+cdy", 1, 3); }, "ab+cd", 1},
        {"ab", [](StringA& s) -> int64 { return s.AppendEx("xyz", 9, 1); }, "ab", 1},
        {"xyz", [](StringA& s) -> int64 { return s.Prepend("abc", 2); }, "abxyz", 1},
    };
    for (const EditCase& c : cases) {
        StringA s(c.start);
        int64 r = c.op(s);
        EXPECT_STREQ(s.GetPtr(), c.expected) << "on '" << c.start << "'";
        EXPECT_EQ(r, c.result) << "on '" << c.start << "' giving '" << c.expected << "'";
    }
}

TEST_F(StringATest, PositionsPastTheEndClampOrAreRefused)
{
    // Indexes and counts beyond the text clamp to it or change nothing; nothing is read or
    // written outside it (ASan watches).
    const EditCase cases[] = {
        {"abc", [](StringA& s) -> int64 { return s.Insert("xy", 99u); }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.Delete(99, 2), 0; }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.Delete(1, 0xFFFFFFFFu), 0; }, "a", 0},
        {"abc", [](StringA& s) -> int64 { return s.DeleteEx(99, 1); }, "abc", 1},
        {"abc", [](StringA& s) -> int64 { return s.Replace("x", 99); }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.Replace(99u, 'b', "X"); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.Replace("a", "b", 99); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.ReplaceAll("a", "b", 99); }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.ReplaceEx(99, 2, "xyz", 0, -1); }, "abcxyz", 1},
        {"abc", [](StringA& s) -> int64 { return s.ReplaceEx(1, 1, "xyz", 99, 1); }, "ac", 1},
        {"abc", [](StringA& s) -> int64 { return s.AppendEx("xyz", 99, 2); }, "abc", 1},
        {"abc", [](StringA& s) -> int64 { return s.AppendEx("xyz", 1, 99); }, "abcyz", 1},
        {"abc", [](StringA& s) -> int64 { return s.MakeUpper(99, 5), 0; }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.MakeUpper(1, 0xFFFFFFFFu), 0; }, "aBC", 0},
        {"a12", [](StringA& s) -> int64 { return s.ToInt(99); }, "a12", 0},
        {"a12", [](StringA& s) -> int64 { return s.ToInt(1, 0xFFFFFFFFu); }, "a12", 12},
        {"a12", [](StringA& s) -> int64 { return s.ToHex(2, 99); }, "a12", 2},
        {"a12", [](StringA& s) -> int64 { return int64(s.ToDouble(99, 3)); }, "a12", 0},
        {"abc", [](StringA& s) -> int64 { return s.Find("a", 99); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.ReverseFind("a", 99); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.ReverseFindFrom("a", 99); }, "abc", 0},
        {"abc", [](StringA& s) -> int64 { return s.FindInSet("a", 99); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.FindNoCase("A", 99); }, "abc", -1},
        {"abc", [](StringA& s) -> int64 { return s.ReverseFindNoCase("A", 99); }, "abc", -1},
    };
    for (const EditCase& c : cases) {
        StringA s(c.start);
        int64 r = c.op(s);
        EXPECT_STREQ(s.GetPtr(), c.expected) << "on '" << c.start << "'";
        EXPECT_EQ(r, c.result) << "on '" << c.start << "' giving '" << c.expected << "'";
    }
}

TEST_F(StringATest, FixedReplaceAllStopsAtFirstMisfit)
{
    TextA<6> t;
    t.Set("a.a.a");
    zptest::ClearCapture();
    EXPECT_EQ(t.ReplaceAll("a", "bb"), 0u);
    EXPECT_STREQ(t.GetPtr(), "a.a.a");
    EXPECT_TRUE(Asserted("zp::StringABase::ReplaceAll", "false"));
    EXPECT_EQ(t.ReplaceAll("", "x"), 0u); // an empty old text ends at once
}

TEST_F(StringATest, EditsFromOwnTextSurviveGrowth)
{
    StringA s("abcdefgh");
    EXPECT_TRUE(s.Append(s.GetPtr()));
    EXPECT_TRUE(s.Append(s.GetPtr()));
    EXPECT_STREQ(s.GetPtr(), "abcdefghabcdefghabcdefghabcdefgh");
    EXPECT_TRUE(s.Insert(s.GetPtr() + 28, 0u));
    EXPECT_STREQ(s.GetPtr(), "efghabcdefghabcdefghabcdefghabcdefgh");
    EXPECT_TRUE(s.Set(s.GetPtr() + 4));
    EXPECT_STREQ(s.GetPtr(), "abcdefghabcdefghabcdefghabcdefgh");
    TextA<16> t;
    t.Set("abcdef");
    EXPECT_TRUE(t.Insert(t.GetPtr() + 3, 1u)); // the source shifts with the tail
    EXPECT_STREQ(t.GetPtr(), "adefbcdef");
}

TEST_F(StringATest, SearchOperations)
{
    StringA s("abcabcAB");
    EXPECT_EQ(s.FindChar('c'), 2);
    EXPECT_EQ(s.FindChar('c', 3), 5);
    EXPECT_EQ(s.FindChar('z'), -1);
    EXPECT_EQ(s.FindChar('a', 99), -1);
    EXPECT_EQ(s.ReverseFindChar('a'), 3);
    EXPECT_EQ(s.ReverseFindChar('a', 4), -1);
    EXPECT_EQ(s.ReverseFindCharFrom('a', 2), 0);
    EXPECT_EQ(s.ReverseFindCharFrom('b', 99), 4);
    EXPECT_EQ(s.FindCharNoCase('A', 1), 3);
    EXPECT_EQ(s.ReverseFindCharNoCase('b'), 7);
    EXPECT_EQ(s.ReverseFindCharNoCase('a', 6), -1); // index 6 itself is not examined
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.ReverseFind("abc"), 3);
    EXPECT_EQ(s.ReverseFind("abc", 4), -1);
    EXPECT_EQ(s.ReverseFindFrom("abc", 2), 0);
    EXPECT_EQ(s.FindNoCase("CAB"), 2);
    EXPECT_EQ(s.FindNoCase("cab", 3), 5);
    EXPECT_EQ(s.ReverseFindNoCase("AB"), 6);
    EXPECT_EQ(StringA::FindNoCase("xxABcd", 4, "abc"), -1); // the match runs past the length
    EXPECT_EQ(StringA::FindNoCase("xxABcd", 6, "abc"), 2);
    EXPECT_EQ(s.FindInSet("xyc"), 2);
    deque<uint32> at;
    EXPECT_EQ(StringA("aaaa").FindAll("aa", &at), 3u); // overlapping
    ASSERT_EQ(at.size(), 3u);
    EXPECT_EQ(at[2], 2u);
    EXPECT_EQ(s.FindAll('b'), 2u);
    zptest::ClearCapture();
    EXPECT_EQ(s.Find(nullptr), -1);
    EXPECT_TRUE(Asserted("zp::StringABase::Find", "pszStr != nullptr"));
}

TEST_F(StringATest, CaseTrimAndCut)
{
    StringA s("Hello, World");
    s.MakeUpper(7, 3);
    EXPECT_STREQ(s.GetPtr(), "Hello, WORld");
    s.MakeLower();
    EXPECT_STREQ(s.GetPtr(), "hello, world");
    s.MakeReverse();
    EXPECT_STREQ(s.GetPtr(), "dlrow ,olleh");

    struct
    {
        const char* text;
        void (*op)(StringA&);
        const char* expected;
    } const cases[] = {
        {"   ", [](StringA& t) { t.TrimRight(); }, " "}, // the first character stays
        {"   ", [](StringA& t) { t.Trim(); }, ""},
        {" \t\r\nx \n", [](StringA& t) { t.Trim(); }, "x"},
        {"xxaxx", [](StringA& t) { t.TrimLeft('x'); }, "axx"},
        {"xxaxx", [](StringA& t) { t.TrimRight('x'); }, "xxa"},
        {"-+a+-", [](StringA& t) { t.TrimLeft("+-"); }, "a+-"},
        {"a/b/c", [](StringA& t) { t.CutLeft("/"); }, "c"},
        {"/abc", [](StringA& t) { t.CutLeft("/"); }, "/abc"}, // index 0 is not examined
        {"a/b", [](StringA& t) { t.CutRight("/"); }, "a"},
    };
    for (const auto& c : cases) {
        StringA t(c.text);
        c.op(t);
        EXPECT_STREQ(t.GetPtr(), c.expected) << "on '" << c.text << "'";
    }
}

TEST_F(StringATest, ValueReaders)
{
    EXPECT_EQ(StringA("-42").ToInt64(), -42);
    EXPECT_EQ(StringA("+42").ToInt64(), 0);
    EXPECT_EQ(StringA("4x2").ToInt64(), 0);
    EXPECT_EQ(StringA("").ToInt64(), 0);
    EXPECT_EQ(StringA("x123456").ToInt64(1, 3), 123);
    EXPECT_EQ(StringA("42x").ToUInt(), 42u);
    EXPECT_EQ(StringA("42").ToUInt(5), 0u);
    EXPECT_EQ(StringA("  -17abc").ToInt(), -17);
    EXPECT_EQ(StringA("99999999999").ToInt(), 2147483647);
    EXPECT_EQ(StringA("ab12").ToInt(2), 12);
    EXPECT_EQ(StringA("1fz").ToHex(), 0x1Fu);
    EXPECT_EQ(StringA("x7FF").ToHex(1, 2), 0x7Fu);
    EXPECT_DOUBLE_EQ(StringA("1.5").ToDouble(), 1.5);
    EXPECT_DOUBLE_EQ(StringA("a3.25b").ToDouble(1, 4), 3.25);

    struct
    {
        const char* text;
        bool number;
        bool point;
    } const numbers[] = {
        {"-", true, false},      {"1.", true, true},   {"+3.5", true, true}, {"12", true, false},
        {"1.2.3", false, false}, {".5", false, false}, {"", false, false},   {"1a", false, false},
    };
    for (const auto& n : numbers) {
        bool point = !n.point;
        EXPECT_EQ(StringA(n.text).IsNumber(&point), n.number) << n.text;
        if (n.number) {
            EXPECT_EQ(point, n.point) << n.text;
        }
    }
    EXPECT_TRUE(StringA("").IsAlpha());
    EXPECT_TRUE(StringA("abcXYZ").IsAlpha());
    EXPECT_FALSE(StringA("ab1").IsAlpha());
    EXPECT_EQ(StringA("abc").GetHashCode(), 96354u);
    EXPECT_EQ(StringA("\xE9").GetHashCode(), 4294967273u);
    EXPECT_EQ(StringA("abc").Compare("abd"), -1);
    EXPECT_EQ(StringA("abc").CompareNoCase("ABC"), 0);
    EXPECT_EQ(StringA("abd").CompareNoCase("ABC"), 1);
}

TEST_F(StringATest, Producers)
{
    StringA s("hello");
    EXPECT_STREQ(s.Left(2).GetPtr(), "he");
    EXPECT_STREQ(s.Left(99).GetPtr(), "hello");
    EXPECT_STREQ(s.Right(3).GetPtr(), "llo");
    EXPECT_STREQ(s.Mid(3).GetPtr(), "lo");
    EXPECT_STREQ(s.Mid(5).GetPtr(), "");
    EXPECT_STREQ(s.Mid(1, 2).GetPtr(), "el");
    EXPECT_STREQ(s.Mid(1, -1).GetPtr(), "");
    EXPECT_STREQ(s.Mid(3, 99).GetPtr(), "lo");
    EXPECT_STREQ(StringA("key=value").SpanTo('=').GetPtr(), "key");
    EXPECT_STREQ(StringA("a:b=c").SpanTo('=', 2).GetPtr(), "b");
    EXPECT_STREQ(StringA("abc").SpanTo('=').GetPtr(), "abc");
    EXPECT_STREQ(StringA("ab;cd,e").SpanTo(",;", true).GetPtr(), "ab");
    EXPECT_STREQ(StringA("ab::cd").SpanTo("::", false).GetPtr(), "ab");

    struct
    {
        bool skip;
        std::vector<std::string> pieces;
    } const splits[] = {{false, {"", "a", "", "b"}}, {true, {"a", "b"}}};
    for (const auto& c : splits) {
        deque<StringA> pieces = StringA(",a,,b,").Split(",", c.skip);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (uint64 i = 0; i < pieces.size(); ++i)
            EXPECT_EQ(pieces[i].GetPtr(), c.pieces[i]);
    }
    EXPECT_EQ(StringA("").Split(",", false).size(), 0u);
    EXPECT_FALSE(s.Split(nullptr, ",", false));

    StringA bytes("\x01\xab");
    StringA hex = StringA::HexEncode(bytes);
    EXPECT_STREQ(hex.GetPtr(), "0x01ab");
    EXPECT_STREQ(StringA::HexDecode(hex).GetPtr(), "\x01\xab");
    EXPECT_STREQ(StringA::HexDecode(StringA("0x")).GetPtr(), "0x");
    EXPECT_STREQ(StringA::HexDecode(StringA("0x1")).GetPtr(), "");
    EXPECT_STREQ(StringA::HexDecode(StringA("abc")).GetPtr(), "abc");
}

TEST_F(StringATest, UrlCoding)
{
    StringA out("old");
    EXPECT_TRUE(StringA("a b+c").UrlEncode(out));
    EXPECT_STREQ(out.GetPtr(), "a%20b%2Bc");
    EXPECT_TRUE(StringA("a+b%41").UrlDecode(out));
    EXPECT_STREQ(out.GetPtr(), "a bA");
    EXPECT_FALSE(StringA("%G1").UrlDecode(out));
    EXPECT_STREQ(out.GetPtr(), "");
    TextA<6> small;
    EXPECT_FALSE(StringA("a b c").UrlEncode(small)); // "a%20b%20c" does not fit
    EXPECT_STREQ(small.GetPtr(), "");
    EXPECT_TRUE(StringA("a b").UrlEncode(small));
    EXPECT_STREQ(small.GetPtr(), "a%20b");
    StringA self("x y");
    EXPECT_TRUE(self.UrlEncode(self));
    EXPECT_STREQ(self.GetPtr(), "x%20y");
}

TEST_F(StringATest, WideInput)
{
    StringA s(u"h\u00e9\u20ac");
    EXPECT_STREQ(s.GetPtr(), "h\xC3\xA9\xE2\x82\xAC");
    s += u"\U0001F600";
    EXPECT_STREQ(s.GetPtr(), "h\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    StringA one(u'\u00e9');
    EXPECT_STREQ(one.GetPtr(), "\xC3\xA9");
    TextA<4> small;
    EXPECT_FALSE(small.Set(u"\u20ac\u20ac")); // 6 bytes do not fit: empty
    EXPECT_STREQ(small.GetPtr(), "");
    EXPECT_TRUE(small.Set(u"\u20ac"));
    EXPECT_STREQ(small.GetPtr(), "\xE2\x82\xAC");
    StringA stop;
    EXPECT_FALSE(stop.Set(u"ab\0cd", 5)); // a 0 unit ends the source early
    EXPECT_STREQ(stop.GetPtr(), "ab");
    char* dup = StringA::DupUTF8(u"xy");
    ASSERT_NE(dup, nullptr);
    EXPECT_STREQ(dup, "xy");
    CoreFree(dup);
}

TEST_F(StringATest, SetWithCountReadsLikeStrncpy)
{
    StringA s;
    EXPECT_TRUE(s.Set("abcdef", 3));
    EXPECT_STREQ(s.GetPtr(), "abc");
    EXPECT_TRUE(s.Set("ab", 5));
    EXPECT_STREQ(s.GetPtr(), "ab");
    EXPECT_TRUE(s.SetLength(4, '.'));
    EXPECT_STREQ(s.GetPtr(), "ab..");
    TextA<4> t;
    EXPECT_FALSE(t.Set("abcdef", 5));
    EXPECT_STREQ(t.GetPtr(), "abc");
    EXPECT_TRUE(t.Set("ab", 9));
    EXPECT_STREQ(t.GetPtr(), "ab");
}

// Before the platform starts (and after it stops) a growable string cannot take text: it stays
// a valid empty string and says so; fixed strings work as ever.
TEST(StringsWithoutPlatform, FailCleanly)
{
    ASSERT_EQ(Platform::GetInstance(), nullptr);
    StringA s("abc");
    EXPECT_STREQ(s.GetPtr(), "");
    EXPECT_FALSE(s.Append("x"));
    EXPECT_FALSE(s.Format("%d", 5));
    StringW w(u"abc");
    EXPECT_EQ(w.GetLength(), 0u);
    TextA<8> t;
    EXPECT_TRUE(t.Format("%d-%d", 1, 2));
    EXPECT_STREQ(t.GetPtr(), "1-2");
}

} // namespace
