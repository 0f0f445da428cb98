// Regular expressions: typed targets, anchoring, replacing, escaping, options, the holder.

#include "ParsersTestSupport.h"

#include "Platform/PCRE/PcreCppP.h"

using namespace zp;
using namespace zptest;

namespace {

class Pcre : public ParsersTest
{
};

TEST_F(Pcre, WholeAndAnywhereMatchingFillTypedTargets)
{
    PcreCppBase digits("(\\d+)");
    int i = 0;
    EXPECT_TRUE(digits.MatchWhole("123", &i));
    EXPECT_EQ(i, 123);
    EXPECT_FALSE(digits.MatchWhole("123a", &i));
    short s = 0;
    EXPECT_TRUE(digits.MatchAnywhere("ab 42 cd", &s));
    EXPECT_EQ(s, 42);
    EXPECT_FALSE(digits.MatchAnywhere("70000", &s));
    EXPECT_EQ(s, 42);
    unsigned short us = 0;
    EXPECT_TRUE(digits.MatchWhole("65535", &us));
    EXPECT_FALSE(digits.MatchWhole("65536", &us));
    // long long targets always fail.
    long long big = 0;
    unsigned long long ubig = 0;
    EXPECT_FALSE(digits.MatchWhole("1", &big));
    EXPECT_FALSE(digits.MatchWhole("1", &ubig));
}

TEST_F(Pcre, LongTargetsTakeThe32BitRange)
{
    // long is 64 bits here; its conversions keep the 32-bit range and fill the whole variable.
    struct Case
    {
        const char* text;
        bool isSigned;
        int radix;
        bool ok;
        long long value;
    };
    const Case cases[] = {
        {"2147483647", true, 10, true, 2147483647LL},
        {"-2147483648", true, 10, true, -2147483648LL},
        {"2147483648", true, 10, false, 0},
        {"-2147483649", true, 10, false, 0},
        {"4294967295", false, 10, true, 4294967295LL},
        {"4294967296", false, 10, false, 0},
        {"-1", false, 10, false, 0},
        {"7fffffff", true, 16, true, 0x7fffffffLL},
        {"ffffffff", false, 16, true, 0xffffffffLL},
        {"100000000", false, 16, false, 0},
        {"-17", true, 8, true, -15},
        {"0x10", true, 0, true, 16},
        {"0x100000000", false, 0, false, 0},
    };
    PcreCppBase all("(.*)");
    for (const Case& c : cases) {
        long s = 0x5555555555555555L;
        unsigned long u = 0x5555555555555555UL;
        bool ok;
        if (c.isSigned) {
            PcreArg arg = c.radix == 10   ? PcreArg(&s)
                          : c.radix == 16 ? PcreArg::Hex(&s)
                          : c.radix == 8  ? PcreArg::Octal(&s)
                                          : PcreArg::CRadix(&s);
            ok = all.MatchWhole(c.text, arg);
        } else {
            PcreArg arg = c.radix == 10   ? PcreArg(&u)
                          : c.radix == 16 ? PcreArg::Hex(&u)
                          : c.radix == 8  ? PcreArg::Octal(&u)
                                          : PcreArg::CRadix(&u);
            ok = all.MatchWhole(c.text, arg);
        }
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok && c.isSigned) {
            EXPECT_EQ(s, c.value) << c.text;
        } else if (c.ok) {
            EXPECT_EQ(u, static_cast<unsigned long>(c.value)) << c.text;
        } else {
            // A failed conversion leaves the variable as it was.
            EXPECT_EQ(s, 0x5555555555555555L);
            EXPECT_EQ(u, 0x5555555555555555UL);
        }
    }
}

TEST_F(Pcre, RadixFormsOfIntegerTargets)
{
    PcreCppBase word("(\\w+)");
    int v = 0;
    EXPECT_TRUE(word.MatchWhole("ff", PcreArg::Hex(&v)));
    EXPECT_EQ(v, 255);
    EXPECT_TRUE(word.MatchWhole("0x1f", PcreArg::CRadix(&v)));
    EXPECT_EQ(v, 31);
    EXPECT_TRUE(word.MatchWhole("017", PcreArg::CRadix(&v)));
    EXPECT_EQ(v, 15);
    EXPECT_TRUE(word.MatchWhole("17", PcreArg::Octal(&v)));
    EXPECT_EQ(v, 15);
    unsigned int u = 0;
    EXPECT_FALSE(PcreCppBase("(.*)").MatchWhole("-1", &u));
    EXPECT_FALSE(PcreCppBase("(.*)").MatchWhole(" 1", &v));
    EXPECT_FALSE(PcreCppBase("(.*)").MatchWhole("", &v));
    EXPECT_FALSE(PcreCppBase("(.*)").MatchWhole("99999999999", &v));
    // A group followed by a hexadecimal digit is converted on its own.
    EXPECT_TRUE(PcreCppBase("(\\d)\\d").MatchWhole("12", &v));
    EXPECT_EQ(v, 1);
}

TEST_F(Pcre, FloatingPointTargets)
{
    PcreCppBase all("(.*)");
    double d = 0;
    EXPECT_TRUE(all.MatchWhole("2.5e3", &d));
    EXPECT_EQ(d, 2500.0);
    EXPECT_FALSE(all.MatchWhole(std::string(200, '1').c_str(), &d));
    EXPECT_TRUE(all.MatchWhole(std::string(199, '1').c_str(), &d));
    EXPECT_FALSE(all.MatchWhole("1e999", &d));
    EXPECT_FALSE(all.MatchWhole("1.5x", &d));
    float f = 0;
    EXPECT_TRUE(all.MatchWhole("0.25", &f));
    EXPECT_EQ(f, 0.25f);
    char c = 0;
    EXPECT_TRUE(all.MatchWhole("q", &c));
    EXPECT_FALSE(all.MatchWhole("qq", &c));
}

TEST_F(Pcre, MoreTargetsThanGroupsFailsBeforeWriting)
{
    PcreCppBase one("(\\d+)");
    int a = -1;
    int b = -1;
    EXPECT_FALSE(one.MatchWhole("5", &a, &b));
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    // A conversion failure ends the operation; earlier targets keep their values.
    PcreCppBase two("(\\d+) (\\w+)");
    EXPECT_FALSE(two.MatchWhole("5 x", &a, &b));
    EXPECT_EQ(a, 5);
    EXPECT_EQ(b, -1);
}

TEST_F(Pcre, GroupsThatTookNoPartGiveEmptyTexts)
{
    PcreCppBase alt("(a)|(b)");
    StringA first("?");
    StringA second("?");
    EXPECT_TRUE(alt.MatchWhole("b", &first, &second));
    EXPECT_EQ(S(first), "");
    EXPECT_EQ(S(second), "b");
    // Trailing groups beyond what the match set are never read from PCRE's workspace.
    PcreCppBase tail("(x)(y)?(z)?");
    StringA g1, g2, g3("?");
    EXPECT_TRUE(tail.MatchWhole("x", &g1, &g2, &g3));
    EXPECT_EQ(S(g3), "");
    // In a rewrite they insert nothing, and the rest of the rewrite follows.
    StringA out;
    EXPECT_TRUE(tail.Extract("[\\1\\2\\3]", "x", out));
    EXPECT_EQ(S(out), "[x]");
}

TEST_F(Pcre, MatchPrefixAndFindAndSkipAdvanceTheView)
{
    PcreCppBase word("(\\w+)\\s*");
    PcreText input("one two");
    StringA w;
    EXPECT_TRUE(word.MatchPrefix(input, &w));
    EXPECT_EQ(S(w), "one");
    EXPECT_EQ(input, PcreText("two"));
    EXPECT_TRUE(word.MatchPrefix(input, &w));
    EXPECT_EQ(S(w), "two");
    EXPECT_TRUE(input.empty());
    EXPECT_FALSE(word.MatchPrefix(input, &w));
    PcreText text("a=1; b=22;");
    PcreCppBase pair("(\\w)=(\\d+)");
    PcreText name;
    int value = 0;
    EXPECT_TRUE(pair.FindAndSkip(text, &name, &value));
    EXPECT_EQ(name, PcreText("a"));
    EXPECT_TRUE(pair.FindAndSkip(text, &name, &value));
    EXPECT_EQ(value, 22);
    EXPECT_EQ(text, PcreText(";"));
    EXPECT_FALSE(pair.FindAndSkip(text, &name, &value));
}

struct ReplaceCase
{
    const char* pattern;
    const char* rewrite;
    const char* subject;
    int32 count;
    const char* result;
};

TEST_F(Pcre, ReplaceAll)
{
    const ReplaceCase cases[] = {
        {"b*", "-", "abc", 3, "-a-c-"},
        {"x", "y", "abc", 0, "abc"},
        {"(\\w+)@(\\w+)", "\\2 at \\1", "me@home, you@work", 2, "home at me, work at you"},
        {"a", "\\\\", "banana", 3, "b\\n\\n\\"},
        {"", "-", "\xc3\xa9", 2, "-\xc3\xa9-"},
        {"(?m)^", ">", "a\r\nb", 2, ">a\r\n>b"},
        {"a", "[\\9]", "aa", 2, "[["},
        // A group that took no part inserts nothing; the rewrite goes on.
        {"(a)|(b)", "<\\1\\2>", "ab", 2, "<a><b>"},
        {"(x)(y)?", "\\2[\\1]", "xyx", 2, "y[x][x]"},
    };
    for (const ReplaceCase& c : cases) {
        PcreOptions options;
        options.SetUtf8(true);
        options.SetNewlineCRLF();
        PcreCppBase re(c.pattern, options);
        StringA subject(c.subject);
        EXPECT_EQ(re.ReplaceAll(c.rewrite, subject), c.count) << c.pattern;
        EXPECT_EQ(S(subject), c.result) << c.pattern;
        StringA output("old");
        EXPECT_EQ(re.ReplaceAll(c.rewrite, c.subject, output), c.count);
        EXPECT_EQ(S(output), c.count ? c.result : "");
    }
}

TEST_F(Pcre, ReplaceFirstAndExtract)
{
    PcreCppBase bs("(b+)");
    StringA subject("abbc");
    EXPECT_TRUE(bs.ReplaceFirst("[\\1]", subject));
    EXPECT_EQ(S(subject), "a[bb]c");
    subject = "abbc";
    EXPECT_FALSE(bs.ReplaceFirst("\\2", subject));
    EXPECT_EQ(S(subject), "abbc");
    EXPECT_FALSE(bs.ReplaceFirst("\\q", subject));
    EXPECT_FALSE(bs.ReplaceFirst("x\\", subject));
    StringA out;
    EXPECT_TRUE(bs.ReplaceFirst("<\\0>", "xbbybb", out));
    EXPECT_EQ(S(out), "x<bb>ybb");
    EXPECT_TRUE(bs.Extract("\\1-\\1", "abbbc", out));
    EXPECT_EQ(S(out), "bbb-bbb");
    EXPECT_FALSE(bs.Extract("ok\\3", "abbc", out));
    EXPECT_EQ(S(out), "ok");
    EXPECT_FALSE(bs.Extract("\\1", "xyz", out));
}

TEST_F(Pcre, EscapeMeta)
{
    EXPECT_EQ(S(PcreCppBase::EscapeMeta("a.b")), "a\\.b");
    EXPECT_EQ(S(PcreCppBase::EscapeMeta(PcreText("x_1\0(\xc3\xa9", 7))), "x_1\\0\\(\xc3\xa9");
    PcreCppBase literal(PcreCppBase::EscapeMeta("1+1=2?"));
    EXPECT_TRUE(literal.MatchWhole("1+1=2?"));
}

TEST_F(Pcre, CompileErrorsLeaveTheExpressionUnusable)
{
    PcreCppBase broken("(");
    EXPECT_TRUE(broken.HasError());
    EXPECT_EQ(S(broken.GetError()), "missing )");
    EXPECT_EQ(broken.GetCaptureCount(), -1);
    EXPECT_FALSE(broken.MatchAnywhere("("));
    StringA s("(");
    EXPECT_EQ(broken.ReplaceAll("x", s), 0);
    PcreCppBase fine("a(b)");
    EXPECT_FALSE(fine.HasError());
    EXPECT_EQ(S(fine.GetError()), "");
    EXPECT_EQ(fine.GetCaptureCount(), 1);
    // Copies recompile; Init recompiles in place.
    PcreCppBase copy(fine);
    EXPECT_TRUE(copy.MatchWhole("ab"));
    copy = broken;
    EXPECT_TRUE(copy.HasError());
    copy.Init("x", nullptr);
    EXPECT_FALSE(copy.HasError());
    EXPECT_TRUE(copy.MatchWhole("x"));
}

TEST_F(Pcre, OptionsAndLimits)
{
    PcreOptions o;
    o.SetCaseless(true);
    EXPECT_TRUE(PcreCppBase("abc", o).MatchWhole("ABC"));
    o.SetNewlineCRLF();
    EXPECT_TRUE(o.GetNewlineCR());
    EXPECT_TRUE(o.GetNewlineLF());
    EXPECT_TRUE(o.GetNewlineCRLF());
    EXPECT_FALSE(o.GetNewlineAny());
    o.SetNewlineAnyCRLF();
    EXPECT_TRUE(o.GetNewlineAnyCRLF());
    EXPECT_FALSE(o.GetNewlineCRLF() && !o.GetNewlineAnyCRLF());
    o.SetNewlineLF();
    EXPECT_FALSE(o.GetNewlineCR());
    EXPECT_EQ(o.GetAllOptions(), 0x200001u);
    // A match limit stops a catastrophic pattern instead of running away.
    PcreOptions limited;
    limited.SetMatchLimit(1000);
    PcreCppBase slow("(a+)+$", limited);
    EXPECT_FALSE(slow.MatchAnywhere(std::string(30, 'a').append("b").c_str()));
}

TEST_F(Pcre, HolderKeepsSixteenTargets)
{
    PcreCppP holder;
    PcreArg args[17];
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(holder.PushArg(&args[i]));
    EXPECT_FALSE(holder.PushArg(&args[16]));
    PcreArg* popped = nullptr;
    for (int i = 15; i >= 0; --i) {
        ASSERT_TRUE(holder.PopArg(popped));
        EXPECT_EQ(popped, &args[i]);
    }
    EXPECT_FALSE(holder.PopArg(popped));
}

} // namespace
