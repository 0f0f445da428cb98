// ISO code conversions: the tables' edge cases, both directions as exact inverses, the code type
// and the fixed three-letter code. The tables themselves are checked against Debian's iso-codes
// data by the IsoCodeTablesUpToDate test.

#include "FakeSdk.h"

#include "Engine/ApiImpl/IsoCodes.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "../../Src/Engine/Src/ApiImpl/IsoCodeTables.h"

using namespace enginetest;
using namespace tevImpl;

namespace {

class IsoCodeTest : public SdkTest
{
};

struct ConversionCase
{
    bool country;
    const char16_t* in;
    int32_t target;
    int32_t result;
    const char16_t* out; // the output's text afterwards ("keep" when untouched)
};

TEST_F(IsoCodeTest, ConversionTable)
{
    const ConversionCase cases[] = {
        {true, u"de", 1, 0, u"DEU"},    {true, u"DEU", 0, 0, u"DE"},
        {true, u"ANT", 0, 0, u"AN"},    {true, u"an", 1, 0, u"ANT"},
        {true, u"KP", 1, 0, u"PRK"},    {true, u"XK", 1, -15, u"keep"},
        {true, u"D", 1, -15, u"keep"},  {true, u"DEU", 1, -15, u"keep"},
        {true, u"de", 2, -15, u"keep"}, {true, u"d1", 1, -15, u"keep"},
        {false, u"DE", 1, 0, u"deu"},   {false, u"ger", 0, -15, u"keep"},
        {false, u"deu", 0, 0, u"de"},   {false, u"sh", 1, 0, u"hbs"},
        {false, u"hbs", 0, 0, u"sh"},   {false, u"cs", 1, 0, u"ces"},
        {false, u"zh", 1, 0, u"zho"},   {false, u"mi", 1, 0, u"mri"},
        {false, u"", 0, -15, u"keep"},  {false, u"fr", -1, -15, u"keep"},
    };
    tev::IISOCodeConversions* iso = m_sdk->GetISOCodeConversions();
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso, m_sdk->GetISOCodeConversions()); // one per SDK
    for (const ConversionCase& c : cases) {
        CString in, out;
        in.Set(c.in, -1);
        out.Set(u"keep", -1);
        const int32_t r = c.country ? iso->ConvertCountryCode(in, out, c.target)
                                    : iso->ConvertLanguageCode(in, out, c.target);
        EXPECT_EQ(r, c.result) << std::string(in.ToUtf8(0, -1));
        EXPECT_EQ(Text(out), c.out) << std::string(in.ToUtf8(0, -1));
    }
}

TEST_F(IsoCodeTest, DirectionsAreExactInverses)
{
    EXPECT_EQ(kCountryCount, 250u);
    EXPECT_EQ(kLanguageCount, 185u); // Debian's 184 ISO 639-1 codes and sh
    for (uint32_t i = 0; i < kCountryCount; ++i) {
        const IsoPair& p = kCountriesByTwo[i];
        EXPECT_EQ(IsoCountry2To3(p.m_two), p.m_three);
        EXPECT_EQ(IsoCountry3To2(p.m_three), p.m_two);
    }
    for (uint32_t i = 0; i < kLanguageCount; ++i) {
        const IsoPair& p = kLanguagesByThree[i];
        EXPECT_EQ(IsoLanguage3To2(p.m_three), p.m_two);
        EXPECT_EQ(IsoLanguage2To3(p.m_two), p.m_three);
    }
    EXPECT_EQ(IsoLanguage2To3(0x6564), 0x756564u); // de, deu
    EXPECT_EQ(IsoCountry2To3(0x4E41), 0x544E41u);  // AN, ANT
    EXPECT_EQ(IsoCountry2To3(0x4B58), 0u);         // XK
}

TEST_F(IsoCodeTest, CodeType)
{
    const struct
    {
        const char16_t* code;
        int32_t type;
    } cases[] = {{u"de", 0}, {u"deu", 1}, {u"d1u", 0}, {u"", -1}, {u"d", -1}, {u"abcd", -1}};
    CISOCodeConversions iso;
    for (const auto& c : cases) {
        CString s;
        s.Set(c.code, -1);
        EXPECT_EQ(iso.GetCodeType(s), c.type);
    }
}

TEST_F(IsoCodeTest, FixedSizeCode)
{
    TFixedSizeIso<3> none(-1);
    EXPECT_STREQ(none.m_text.GetPtr(), "ZZZ");
    EXPECT_EQ(none.m_packed, 0x5A5A5A);
    TFixedSizeIso<3> fra(0x415246);
    EXPECT_STREQ(fra.m_text.GetPtr(), "FRA");
    EXPECT_EQ(fra.m_packed, 0x415246);
}

TEST_F(IsoCodeTest, FixedSizeCodeFromText)
{
    struct Case
    {
        const char* text;
        bool taken;
        const char* expected;
        zp::int32 packed;
    };
    const Case cases[] = {
        {"DEU", true, "DEU", 0x554544},
        {"DE", false, "FRA", 0x415246},
        {"DEUX", false, "FRA", 0x415246},
        {"", false, "FRA", 0x415246},
        {nullptr, false, "FRA", 0x415246},
    };
    for (const Case& c : cases) {
        TFixedSizeIso<3> code(0x415246);
        EXPECT_EQ(c.taken, code.SetIsoFromString(c.text)) << (c.text ? c.text : "null");
        EXPECT_STREQ(c.expected, code.m_text.GetPtr());
        EXPECT_EQ(c.packed, code.m_packed);
    }
}

} // namespace
