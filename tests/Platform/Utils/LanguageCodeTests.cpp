// Language codes: parsing, text form, normalisation, relations and match grades.

#include "PlatformFixture.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/LanguageCode.h"

#include <string>

using namespace zp;

namespace {

using LanguageCodeTest = zptest::PlatformTest;

std::string Text(const TLanguageCode& c)
{
    char buffer[32];
    c.GetString(buffer, sizeof(buffer));
    return buffer;
}

std::string Normalized(const char* tag, int32 flags)
{
    return Text(TLanguageCode(tag, flags));
}

TLanguageCode Code(const char* tag)
{
    TLanguageCode c;
    EXPECT_TRUE(TLanguageCode::Parse(tag, &c)) << tag;
    return c;
}

constexpr uint32 P(const char* s)
{
    return TLanguageCode::Pack(s);
}

} // namespace

TEST(LanguageCodes, ParseByPositionAndLength)
{
    const struct
    {
        const char* text;
        bool ok;
        const char* form; // GetString of the parsed code
    } cases[] = {
        {"ENG-usa", true, "eng-USA"},
        {"ell-GRC-latn-1", true, "ell-GRC-Latn-1"},
        {"eng-Latn", true, "eng-Latn-0"},
        {"en-US", true, ""},
        {"english", true, ""},
        {"eng-USA-Latn-3", false, ""},
        {"eng-USA-Latn-x", false, ""},
        {"e1g", false, ""},
        {"en", false, ""},
        {nullptr, false, ""},
    };
    for (const auto& c : cases) {
        TLanguageCode code;
        EXPECT_EQ(TLanguageCode::Parse(c.text, &code), c.ok) << (c.text ? c.text : "null");
        if (c.ok) {
            EXPECT_EQ(Text(code), c.form) << c.text;
        }
    }
    EXPECT_EQ(P("eng"), 0x676E65u);
    EXPECT_EQ(Code("eng").m_language, 0x676E65u);
    EXPECT_EQ(Code("eng-USA-Latn-2").m_variant, 512);
}

TEST(LanguageCodes, Normalisation)
{
    const struct
    {
        const char* tag;
        int32 flags;
        const char* expected;
    } cases[] = {
        {"ENG-usa", 0, "eng-USA-Latn-0"},      {"eng", 0, "eng-USA-Latn-0"},
        {"eng", 1, "eng-GBR-Latn-0"},          {"eng", 2, "eng-GBR-Latn-0"},
        {"eng-IRL", 0, "eng-IRL-Latn-0"},      {"eng-IRL", 1, "eng-IRL-Latn-0"},
        {"eng-IRL", 2, "eng-IRL-Latn-0"},      {"zho", 0, "cmn-CHN-Hans-0"},
        {"zho-HKG", 0, "yue-HKG-Hant-0"},      {"zho-ZZZ-Hant", 0, "cmn-TWN-Hant-0"},
        {"zho-HKG-Hant", 0, "yue-HKG-Hant-0"}, // the region the tag names stays
        {"zho-AAB", 0, "cmn-TWN-Hant-0"},      {"zho-ZZZ-Latn", 0, "cmn-CHN-Latn-2"},
        {"cmn-TWN", 0, "cmn-TWN-Hant-0"},      {"wuu", 0, "wuu-ZZZ-Hans-0"},
        {"srp-SRB-Latn", 0, "srp-SRB-Cyrl-0"}, {"deu", 0, "deu-ZZZ-Latn-0"},
        {"arz-EGY", 0, "arz-EGY-Arab-0"},      {"prs", 2, "prs-ZZZ-Arab-0"},
        {"xyz", 0, "xyz-ZZZ-Latn-0"},          {"cze", 1, "ces-ZZZ-Latn-0"},
        {"mne", 1, "srp-MNE-Cyrl-0"},          {"mol-ROU", 1, "ron-ROU-Latn-0"},
        {"grx", 1, "ell-ZZZ-Latn-2"},          {"rst", 1, "rus-ZZZ-Latn-1"},
        {"cmd", 1, "cmn-CHN-Hans-0"},          {"yue", 2, "cmn-TWN-Hant-0"},
        {"ind", 2, "ind-IDN-Latn-0"},          {"ind-SGP", 2, "ind-SGP-Latn-0"},
        {"msa", 2, "zsm-MYS-Latn-0"},          {"qaa", 2, "qaa"},
        {"deu-DEU-Latn-1", 3, "deu-DEU"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Normalized(c.tag, c.flags), c.expected) << c.tag << " flags " << c.flags;

    TLanguageCode kept = Code("srp-SRB-Latn");
    kept.m_script = -kept.m_script; // a script normalisation must keep
    kept.NormalizeLanguage(0);
    EXPECT_EQ(Text(kept), "srp-SRB-Latn-0");
}

TEST_F(LanguageCodeTest, NameConstructorAndBrokenTags)
{
    EXPECT_EQ(Text(TLanguageCode("en-US")), "eng-USA-Latn-0");
    EXPECT_EQ(Text(TLanguageCode("eng-GBR")), "eng-GBR-Latn-0");
    EXPECT_TRUE(zptest::LinesWith("Broken iso").empty());
    // Too short for a three-letter tag: the first reading logs, the two-letter form then gives
    // the code.
    EXPECT_EQ(Text(TLanguageCode("de")), "deu-ZZZ-Latn-0");
    EXPECT_EQ(zptest::LinesWith("Broken iso: de").size(), 1u);

    const TLanguageCode broken("eng-USA-Latn-3", 0);
    EXPECT_EQ(broken.m_language, 0u);
    EXPECT_EQ(broken.m_script, 0);
    const auto lines = zptest::LinesWith(
        "<Platform><zp::TLanguageCode::TLanguageCode> Broken iso: eng-USA-Latn-3");
    EXPECT_EQ(lines.size(), 1u);
    const TLanguageCode null(nullptr, 0);
    EXPECT_EQ(zptest::LinesWith("Broken iso: nullptr").size(), 1u);

    StringA out;
    Code("ell-GRC-Latn-1").GetString(out);
    EXPECT_STREQ(out.GetPtr(), "ell-GRC-Latn-1");
}

TEST_F(LanguageCodeTest, TwoLetterTags)
{
    const struct
    {
        const char* tag;
        bool loose;
        const char* expected;
    } cases[] = {
        {"en-US", false, "eng-USA"},    {"en", false, "eng"},   {"cs-CZ", false, "ces-CZE"},
        {"en-XY", false, ""},           {"en-XY", true, "eng"}, {"xx", true, ""},
        {"zy", false, "cmd"},           {"EN", true, ""},       {"eng", true, ""},
        {"en-US-xx", false, "eng-USA"},
    };
    for (const auto& c : cases) {
        const StringA result = TwoLetterTagToThreeLetter(StringA(c.tag), c.loose);
        EXPECT_STREQ(result.GetPtr(), c.expected) << c.tag;
    }
}

TEST(LanguageCodes, Relations)
{
    EXPECT_EQ(TLanguageCode::GetMacrolanguage(P("zsm")), P("msa"));
    EXPECT_EQ(TLanguageCode::GetMacrolanguage(P("deu")), P("qtz"));
    EXPECT_TRUE(TLanguageCode::IsSameMacrolanguage(P("nob"), P("nno")));
    EXPECT_FALSE(TLanguageCode::IsSameMacrolanguage(P("deu"), P("fra")));
    EXPECT_FALSE(TLanguageCode::IsSameMacrolanguage(0, 0));
    EXPECT_TRUE(TLanguageCode::AreRegionsRelated(P("AAA"), P("JPN")));
    EXPECT_TRUE(TLanguageCode::AreRegionsRelated(P("MEX"), P("XAA")));
    EXPECT_TRUE(TLanguageCode::AreRegionsRelated(P("DEU"), P("ZZZ")));
    EXPECT_FALSE(TLanguageCode::AreRegionsRelated(P("USA"), P("GBR")));
    EXPECT_FALSE(TLanguageCode::AreRegionsRelated(P("AAA"), P("USA")));
    EXPECT_TRUE(TLanguageCode::AreScriptsRelated(P("Hira"), P("Jpan")));
    EXPECT_TRUE(TLanguageCode::AreScriptsRelated(P("Hant"), P("Hans")));
    EXPECT_TRUE(TLanguageCode::AreScriptsRelated(P("Hang"), P("Kore")));
    EXPECT_FALSE(TLanguageCode::AreScriptsRelated(P("Latn"), P("Cyrl")));
    EXPECT_FALSE(TLanguageCode::AreScriptsRelated(0, 0));

    const struct
    {
        const char* tag;
        bool rtl;
    } scripts[] = {{"eng", false}, {"rus", false}, {"ara", true}, {"heb", true}};
    for (const auto& s : scripts)
        EXPECT_EQ(TLanguageCode(s.tag, 0).IsRightToLeftScript(), s.rtl) << s.tag;
}

TEST(LanguageCodes, MatchGrades)
{
    const TLanguageCode engUS = Code("eng-USA-Latn");
    EXPECT_EQ(engUS.MatchCostLang(engUS), 12);
    EXPECT_EQ(engUS.MatchCostLang(Code("eng-GBR-Latn")), 10);
    EXPECT_EQ(Code("zsm-MYS-Latn").MatchCostLang(Code("msa-MYS-Latn")), 12);
    EXPECT_EQ(Code("deu").MatchCostLang(Code("fra")), 0);
    EXPECT_EQ(Code("qaa").MatchCostLang(Code("qaa")), 12);
    EXPECT_EQ(Code("eng-GBR-Latn").MatchCostLang(engUS), 11); // B is eng-USA: related

    const TLanguageCode empty;
    const TLanguageCode latin = Code("deu-DEU-Latn");
    EXPECT_EQ(latin.GetScriptGrade(engUS, empty), 5);
    EXPECT_EQ(latin.GetScriptGrade(Code("eng-GBR-Latn"), empty), 4);
    EXPECT_EQ(latin.GetScriptGrade(Code("fra-FRA-Latn"), empty), 3);
    EXPECT_EQ(latin.GetScriptGrade(Code("fra-FRA-Latn"), Code("fra")), 4);
    const TLanguageCode cyrillic = Code("rus-RUS-Cyrl");
    EXPECT_EQ(cyrillic.GetScriptGrade(Code("fra-FRA-Latn"), empty), 1);
    EXPECT_EQ(cyrillic.GetScriptGrade(Code("ell-GRC-Grek"), empty), 0);
    EXPECT_EQ(Code("qaa").GetScriptGrade(engUS, empty), 0);

    EXPECT_EQ(latin.MatchCost(engUS), 5);
    EXPECT_EQ(latin.MatchCostSplit(engUS), 5 << 16 | 0);
    EXPECT_EQ(engUS.MatchCost(engUS), 12);
    EXPECT_EQ(Code("qaa").MatchCostText(false, "eng", true), 12);
    EXPECT_EQ(Code("qaa").MatchCostText(true, "eng", false), 0);
    EXPECT_EQ(latin.MatchCostText(true, "xyz", true), 12);
    EXPECT_EQ(TLanguageCode("deu", 0).MatchCostText(false, "deu", false), 12);
}

TEST(LanguageCodes, HostLocaleNames)
{
    const char* name = "x";
    EXPECT_EQ(Code("deu").GetLocaleName(&name), 0x07);
    EXPECT_STREQ(name, "german");
    EXPECT_EQ(Code("srp").GetLocaleName(&name), Code("hrv").GetLocaleName(nullptr));
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(Code("xyz").GetLocaleName(&name), 9);
    EXPECT_EQ(name, nullptr);
}
