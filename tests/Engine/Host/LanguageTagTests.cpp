// Language tag conversion between the ISO two-letter forms and the engine's three-letter forms,
// with a round trip over every table entry.

#include "../../Platform/Utils/PlatformFixture.h"

#include "Engine/ApiImpl/LanguageTags.h"

#include <string>

using tevImpl::InternalTagToIso;
using tevImpl::IsoTagToInternal;

namespace {

std::string Iso(const char* t, bool partial)
{
    return IsoTagToInternal(t, partial).GetPtr();
}
std::string Internal(const char* t, bool partial)
{
    return InternalTagToIso(t, partial).GetPtr();
}

uint32_t Pack(const std::string& s)
{
    uint32_t v = 0;
    for (size_t i = 0; i < s.size(); ++i)
        v |= uint32_t(uint8_t(s[i])) << (8 * i);
    return v;
}

// Every code of n letters from first..last in each place.
template <class F> void EveryCode(int n, char first, F f)
{
    std::string code(size_t(n), first);
    int total = 1;
    for (int i = 0; i < n; ++i)
        total *= 26;
    for (int k = 0; k < total; ++k) {
        int v = k;
        for (int i = n - 1; i >= 0; --i, v /= 26)
            code[size_t(i)] = char(first + v % 26);
        f(code);
    }
}

} // namespace

using LanguageTagTest = zptest::PlatformTest;

TEST_F(LanguageTagTest, IsoTagsToInternal)
{
    struct Case
    {
        const char* in;
        bool partial;
        const char* out;
    };
    const Case cases[] = {
        {"fr", false, "fra"},        {"pt-BR", false, "por-BRA"}, {"en-US", false, "eng-USA"},
        {"zy", false, "cmd"},        {"", false, ""},             {"es-419", false, ""},
        {"es-419", true, ""},        {"en-XX", false, ""},        {"en-XX", true, "eng"},
        {"en-US-GB", false, "eng-USA"}, {"en_US", true, ""},      {"--en--US", false, "eng-USA"},
        {"cs", false, "ces"},        {"zh-TW", false, "zho-TWN"}, {"sh", false, "hbs"},
        {"xx", true, ""},            {"de", false, "deu"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Iso(c.in, c.partial), c.out) << c.in;
}

TEST_F(LanguageTagTest, InternalTagsToIso)
{
    struct Case
    {
        const char* in;
        bool partial;
        const char* out;
    };
    const Case cases[] = {
        {"eng-USA", false, "en-US"}, {"spa-XAA", false, "es-419"}, {"eng-XXX", false, ""},
        {"eng-XXX", true, "en"},     {"nan", false, "zh-TW"},      {"cmd", false, "zh"},
        {"cze", false, "cs"},        {"yue", false, "zh-HK"},      {"deu", false, "de"},
        {"en", true, ""},            {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Internal(c.in, c.partial), c.out) << c.in;
}

TEST_F(LanguageTagTest, TheTablesAreExactInversesOverEveryEntry)
{
    int languages = 0, countries = 0;
    EveryCode(2, 'a', [&](const std::string& two) {
        uint32_t three = tevImpl::LanguageIso2To3(Pack(two));
        if (three) {
            ++languages;
            EXPECT_EQ(tevImpl::LanguageIso3To2(three), Pack(two)) << two;
        }
    });
    EveryCode(2, 'A', [&](const std::string& two) {
        uint32_t three = tevImpl::CountryIso2To3(Pack(two));
        if (three) {
            ++countries;
            EXPECT_EQ(tevImpl::CountryIso3To2(three), Pack(two)) << two;
        }
    });
    EXPECT_GE(languages, 184);
    EXPECT_EQ(countries, 250);
    int back = 0;
    EveryCode(3, 'a', [&](const std::string& three) {
        uint32_t two = tevImpl::LanguageIso3To2(Pack(three));
        if (two) {
            ++back;
            EXPECT_EQ(tevImpl::LanguageIso2To3(two), Pack(three)) << three;
        }
    });
    EXPECT_EQ(back, languages);
    EveryCode(3, 'A', [&](const std::string& three) {
        uint32_t two = tevImpl::CountryIso3To2(Pack(three));
        if (two) {
            EXPECT_EQ(tevImpl::CountryIso2To3(two), Pack(three)) << three;
        }
    });
    // The tag forms round-trip too.
    EXPECT_EQ(Internal(Iso("sh-RS", false).c_str(), false), "sh-RS");
    EXPECT_EQ(tevImpl::CountryIso2To3(Pack("AN")), Pack("ANT"));
}
