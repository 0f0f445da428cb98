// Engine strings (growable CString, inline CText<4>) and the client's StdString: setters,
// searches, edits (the replace and trim table), conversions and the positions at the edges.

#include "FakeSdk.h"

#include "Engine/ApiImpl/StringImpl.h"

#include "tev/StdString.h"

#include <functional>
#include <memory>

using namespace enginetest;
using namespace tevImpl;

namespace {

class StringTest : public SdkTest
{
};

bool Asserted(const std::string& expression)
{
    return !zptest::LinesWith("<RUNTIME ASSERTION>").empty() &&
           !zptest::LinesWith(expression).empty();
}

template <typename S> std::unique_ptr<S> Make(const char16_t* text)
{
    auto s = std::make_unique<S>();
    s->Set(text, -1);
    return s;
}

// One edit on a text, its result and the text afterwards, for the growable and the inline
// string (a row with growableOnly runs on CString alone).
struct EditCase
{
    const char* what;
    const char16_t* before;
    std::function<int32_t(tev::IString&)> edit;
    int32_t result;
    const char16_t* after;
    bool growableOnly;
};

TEST_F(StringTest, EditTable)
{
    const auto trim = [](tev::IString& s) {
        s.Trim();
        return int32_t(0);
    };
    const EditCase cases[] = {
        {"replace 1 at 1", u"xyz", [](tev::IString& s) { return int32_t(s.Replace(u"a", 1, 1)); },
         1, u"xaz", false},
        {"replace all by empty", u"xyz",
         [](tev::IString& s) { return int32_t(s.Replace(u"", 0, 3)); }, 1, u"", false},
        {"replace past the end", u"xyz",
         [](tev::IString& s) { return int32_t(s.Replace(u"q", 1, 10)); }, 1, u"xq", false},
        {"replace outside", u"xyz", [](tev::IString& s) { return int32_t(s.Replace(u"q", 4, 1)); },
         0, u"xyz", false},
        {"replace negative count", u"xyz",
         [](tev::IString& s) { return int32_t(s.Replace(u"q", 0, -1)); }, 0, u"xyz", false},
        {"replace fits", u"ab", [](tev::IString& s) { return int32_t(s.Replace(u"cd", 0, 1)); }, 1,
         u"cdb", false},
        {"replace all a->aa", u"aaa", [](tev::IString& s) { return s.ReplaceAll(u"a", u"aa"); }, 3,
         u"aaaaaa", true},
        {"replace all ab->''", u"abab", [](tev::IString& s) { return s.ReplaceAll(u"ab", u""); }, 2,
         u"", true},
        {"replace all none", u"abc", [](tev::IString& s) { return s.ReplaceAll(u"x", u"y"); }, 0,
         u"abc", false},
        {"replace chars", u"a b-c", [](tev::IString& s) { return s.ReplaceChars(u" -", u'_'); }, 0,
         u"a_b_c", true},
        {"trim", u"\t  ab c \r\n", trim, 0, u"ab c", true},
        {"trim blanks only", u"   ", trim, 0, u"", false},
        {"trim empty", u"", trim, 0, u"", false},
        {"trim marks", u"\u200Eab\u200F", trim, 0, u"ab", false},
        {"trim keeps nbsp", u"\u00A0a\u00A0", trim, 0, u"\u00A0a\u00A0", false},
        {"delete to the end", u"abcdef",
         [](tev::IString& s) {
             s.Delete(2, 100);
             return 0;
         },
         0, u"ab", true},
        {"delete outside", u"abc",
         [](tev::IString& s) {
             s.Delete(5, 1);
             return 0;
         },
         0, u"abc", false},
        {"delete negative", u"abc",
         [](tev::IString& s) {
             s.Delete(-1, 1);
             return 0;
         },
         0, u"abc", false},
        {"insert past end", u"abc", [](tev::IString& s) { return int32_t(s.Insert(u"x", 4)); }, 0,
         u"abc", false},
        {"insert at end", u"ab", [](tev::IString& s) { return int32_t(s.Insert(u"x", 2)); }, 1,
         u"abx", false},
        {"truncate inside", u"abc",
         [](tev::IString& s) {
             s.Truncate(1);
             return 0;
         },
         0, u"a", false},
        {"truncate past end", u"abc",
         [](tev::IString& s) {
             s.Truncate(9);
             return 0;
         },
         0, u"abc", false},
        {"truncate negative", u"abc",
         [](tev::IString& s) {
             s.Truncate(-3);
             return 0;
         },
         0, u"", false},
        {"upper middle", u"abcdefg",
         [](tev::IString& s) {
             s.MakeUpper(2, 3);
             return 0;
         },
         0, u"abCDEfg", true},
        {"upper to end", u"abcdefg",
         [](tev::IString& s) {
             s.MakeUpper(2, -1);
             return 0;
         },
         0, u"abCDEFG", true},
        {"upper count 0", u"abc",
         [](tev::IString& s) {
             s.MakeUpper(0, 0);
             return 0;
         },
         0, u"abc", false},
        {"lower outside", u"ABC",
         [](tev::IString& s) {
             s.MakeLower(7, 1);
             return 0;
         },
         0, u"ABC", false},
        {"append a fourth unit", u"abc",
         [](tev::IString& s) { return int32_t(s.Append(u"d", -1)); }, 1, u"abcd", true},
        {"prepend utf8", u"b", [](tev::IString& s) { return int32_t(s.Prepend("\xC3\xA4", -1)); },
         1, u"\u00E4b", false},
    };
    for (const EditCase& c : cases) {
        {
            CString s;
            s.Set(c.before, -1);
            const int32_t r = c.edit(s);
            EXPECT_EQ(r, c.result) << "CString: " << c.what;
            EXPECT_EQ(Text(s), c.after) << "CString: " << c.what;
        }
        if (c.growableOnly)
            continue;
        CText<4> t;
        t.Set(c.before, -1);
        const int32_t r = c.edit(t);
        EXPECT_EQ(r, c.result) << "CText: " << c.what;
        EXPECT_EQ(Text(t), c.after) << "CText: " << c.what;
    }
}

TEST_F(StringTest, InlineTextRefusesWhatDoesNotFit)
{
    CText<4> t;
    t.Set(u"ab", -1);
    EXPECT_FALSE(t.Replace(u"cde", 0, 1));
    EXPECT_EQ(Text(t), u"b"); // the range is gone, nothing inserted
    t.Set(u"ab", -1);
    EXPECT_EQ(t.ReplaceAll(u"b", u"xyz"), 0);
    EXPECT_EQ(Text(t), u"ab");
    EXPECT_TRUE(Asserted("false"));
    EXPECT_FALSE(t.Append(u"cd", -1));
    EXPECT_EQ(Text(t), u"ab");
}

TEST_F(StringTest, SettersOfBothKinds)
{
    CText<4> t;
    EXPECT_EQ(t.SetUtf8("deu", -1), 0);
    EXPECT_EQ(Text(t), u"deu");
    EXPECT_EQ(t.SetUtf8("deutsch", -1), 0);
    EXPECT_EQ(Text(t), u"deu");
    EXPECT_EQ(t.Set(u"abcdef", -1), 0);
    EXPECT_EQ(Text(t), u"abc");
    const uint32_t wide[] = {0x1F600, 'a', 0};
    EXPECT_EQ(t.SetUtf32(wide, -1), 0);
    EXPECT_EQ(Text(t), u"\U0001F600a");

    CString s;
    EXPECT_EQ(s.SetUtf32(wide, -1), 0);
    EXPECT_EQ(s.Length(), 3);
    EXPECT_EQ(s.Set(u"abc", 2), 0);
    EXPECT_EQ(Text(s), u"ab");
    EXPECT_EQ(s.Set(nullptr, 5), 0);
    EXPECT_EQ(s.Length(), 0);
    CString copy(t);
    EXPECT_EQ(Text(copy), u"\U0001F600a");
    EXPECT_EQ(copy.Set(copy), 0);
    EXPECT_EQ(Text(copy), u"\U0001F600a");
}

TEST_F(StringTest, SearchesAndStartRule)
{
    auto s = Make<CString>(u"abcabc");
    EXPECT_EQ(s->Find(u'b', 2), 4);
    EXPECT_EQ(s->Find(u'b', 6), -1); // start equal to the length
    EXPECT_EQ(s->Find(u'b', -1), -1);
    EXPECT_EQ(s->Find(u"ca", 0), 2);
    EXPECT_EQ(s->ReverseFind(u'a', -1), 3); // from the last unit
    EXPECT_EQ(s->ReverseFind(u'a', 2), 0);
    EXPECT_EQ(s->ReverseFind(u'a', 6), -1);
    EXPECT_EQ(s->ReverseFind(u'a', -7), -1);
    EXPECT_EQ(s->ReverseFind(u"bc", -1), 4);
    EXPECT_EQ(s->FindOneOf(u"xc", 3), 5);
    EXPECT_EQ(s->FindOneOf(u"xc", -2), -1);
    EXPECT_EQ(s->Find(static_cast<const char16_t*>(nullptr), 0), -1);
    EXPECT_TRUE(Asserted("pszStr != nullptr"));
}

TEST_F(StringTest, ComparisonsAndNumbers)
{
    auto s = Make<CString>(u"\u00C4b");
    auto t = Make<CText<4>>(u"\u00C4b");
    auto plain = Make<CString>(u"ab");
    EXPECT_EQ(t->CompareNoCase(*plain), 0); // accents ignored
    EXPECT_NE(s->CompareNoCase(*plain), 0);
    EXPECT_EQ(plain->Compare("ab"), 0);
    EXPECT_LT(plain->Compare(u"ac"), 0);

    auto n = Make<CString>(u"-123");
    EXPECT_EQ(n->ToInt64(0, -1), -123);
    auto x = Make<CString>(u"12x");
    EXPECT_EQ(x->ToInt64(0, -1), 0);
    EXPECT_EQ(x->ToInt(0, -1), 12);
    EXPECT_EQ(x->ToInt(0, 0), 0);
    EXPECT_EQ(x->ToInt(9, -1), 0);
    auto d = Make<CString>(u"x2.5");
    EXPECT_DOUBLE_EQ(d->ToDouble(1, -1), 2.5);
    EXPECT_EQ(d->ToUtf8(1, 2), "2.");
    EXPECT_EQ(d->ToUtf8(9, -1), "");
    EXPECT_EQ(d->ToUtf8(0, -1), "x2.5");
    EXPECT_EQ(d->Substring(1, 100), u"2.5");
    auto pair = Make<CString>(u"a\U0001F600");
    EXPECT_EQ(pair->ToUtf32(0, -1), U"a\U0001F600");
    EXPECT_EQ(pair->ToUtf8(1, -1), "\xF0\x9F\x98\x80");
    EXPECT_TRUE(Make<CString>(u"x\u05D0")->HasRtlChars());
    EXPECT_FALSE(Make<CString>(u"latin")->HasRtlChars());
}

TEST_F(StringTest, Formatting)
{
    CString s;
    s.Format(u"%d-%s", 7, u"x"); // %s: a text of the format's width
    EXPECT_EQ(Text(s), u"7-x");
    s.Format("%.1f", 2.25);
    EXPECT_EQ(Text(s), u"2.2");
    CText<4> t;
    t.Format(u"%d", 123456);
    EXPECT_LE(t.Length(), 3);
}

TEST_F(StringTest, FactoriesUnderAllocationFailure)
{
    tevImpl::SetFactoryFailHook([](std::size_t) { return true; });
    tev::IString* s = reinterpret_cast<tev::IString*>(1);
    EXPECT_EQ(m_sdk->CreateString(s), tev::KNoMemory);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(m_sdk->CreateStringFromText(s, u"a", -1), tev::KNoMemory);
    EXPECT_EQ(s, nullptr);
    tev::IList<int>* list = reinterpret_cast<tev::IList<int>*>(1);
    EXPECT_EQ(m_sdk->CreateIntList(list), tev::KNoMemory);
    EXPECT_EQ(list, nullptr);
    tev::IParameter* p = reinterpret_cast<tev::IParameter*>(1);
    EXPECT_EQ(m_sdk->CreateParameter(p), tev::KNoMemory);
    EXPECT_EQ(p, nullptr);
    tevImpl::SetFactoryFailHook(nullptr);
    EXPECT_EQ(m_sdk->CreateStringFromUtf8(s, "\xC3\xA4", -1), 0);
    EXPECT_EQ(Text(*s), u"\u00E4");
    s->Release();
}

TEST_F(StringTest, UnavailableSlotsAnswerMinus45)
{
    tev::IRoute* route = reinterpret_cast<tev::IRoute*>(1);
    EXPECT_EQ(m_sdk->CreateRoute(route), tevImpl::KNotProvided);
    EXPECT_EQ(route, nullptr);
    EXPECT_EQ(m_sdk->NotSupported53(), tev::KNotSupported);
    EXPECT_EQ(m_sdk->GetContentStore(), nullptr);
    tev::IList<int>* list = nullptr;
    m_sdk->CreateIntList(list);
    const int released = m_sdk->Released();
    EXPECT_EQ(m_sdk->Unavailable84(list), tevImpl::KNotProvided); // its argument is released
    EXPECT_EQ(m_sdk->Released(), released + 1);
}

// The client's string: what differs from the engine's, and that it never throws.
TEST_F(StringTest, StdString)
{
    tev::StdString s(u"HeLLo", -1);
    EXPECT_EQ(s.GetOwnerKind(), 1);
    tev::StdString lower(u"hello", -1), abd(u"ABD", -1), aaa(u"AAA", -1), zz(u"zz", -1),
        abc(u"abc", -1);
    EXPECT_EQ(s.CompareNoCase(lower), 0);
    EXPECT_EQ(abc.CompareNoCase(abd), -1);
    EXPECT_EQ(zz.CompareNoCase(aaa), -1); // the shorter string is less
    tev::StdString letters(u"abcdefg", -1);
    letters.MakeUpper(2, 3);
    EXPECT_EQ(Text(letters), u"abCDEfg");
    letters.MakeUpper(2, -1);
    EXPECT_EQ(Text(letters), u"abCDEFG");
    EXPECT_EQ(letters.ToUtf32(1, 2), U"bC");
    EXPECT_EQ(letters.ReverseFind(u'G', -1), 6);
    tev::StdString number(u" 42abc", -1);
    EXPECT_EQ(number.ToInt(0, -1), 42);
    tev::StdString word(u"abc", -1);
    EXPECT_EQ(word.ToInt(0, -1), 0); // no number: 0, nothing thrown
    EXPECT_EQ(tev::StdString(u"99999999999", -1).ToInt(0, -1), 0);
    word.Truncate(5);
    EXPECT_EQ(word.Length(), 5);
    word.Truncate(0);
    EXPECT_EQ(word.Length(), 0);
    tev::StdString blank(u" \t\v\f ", -1);
    blank.Trim();
    EXPECT_EQ(blank.Length(), 0);
    s.Format(u"%d", 3);
    EXPECT_EQ(Text(s), u"HeLLo");
    EXPECT_EQ(s.SetUtf8("\xFF\xFE", -1), 0); // malformed: unchanged
    EXPECT_EQ(Text(s), u"HeLLo");
    EXPECT_FALSE(s.Insert(u"x", 9));
    s.Delete(9, 1);
    EXPECT_FALSE(s.Replace(u"x", 9, 1));
    EXPECT_EQ(Text(s), u"HeLLo");
    tev::StdString rep(u"aaa", -1);
    EXPECT_EQ(rep.ReplaceAll(u"a", u"aa"), 3);
    EXPECT_EQ(Text(rep), u"aaaaaa");
    EXPECT_EQ(rep.ReplaceAll(u"", u"x"), 0);
    const char16_t lone[] = {0xD800, 0};
    tev::StdString broken(lone, -1);
    EXPECT_EQ(broken.ToUtf8(0, -1), "");
}

} // namespace
