// The generated country resource against its source: every country's ISO codes and its names in
// five languages equal iso-codes' table and catalogues (read by iso_country_expectations.py with
// gettext), and typed prefixes in several languages match the countries' name tokens.

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/CountryDataResource.h"

#include <QString>

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> Split(const std::string& line)
{
    std::vector<std::string> parts;
    std::istringstream in(line);
    std::string part;
    while (std::getline(in, part, '\t'))
        parts.push_back(part);
    return parts;
}

class CountrySourceTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        const std::string path = std::string(TARVUNE_RESOURCE_DIR) + "/Data/Res/Countries.proto";
        const zp::StringW wide(QString::fromStdString(path).toStdU16String().c_str());
        m_resource = zp::make_shared<CCountryDataResource>();
        ASSERT_TRUE(m_resource->Load(wide.GetPtr(), zp::TLanguageCode("eng", 2)));
    }
    void TearDown() override
    {
        m_resource = zp::shared_ptr<CCountryDataResource>();
        zptest::PlatformTest::TearDown();
    }
    zp::shared_ptr<CCountryDataResource> m_resource;
};

TFixedSizeIso<3> Code(const std::string& text)
{
    TFixedSizeIso<3> code;
    code.SetIsoFromString(text.c_str());
    return code;
}

TEST_F(CountrySourceTest, CodesAndNamesEqualIsoCodes)
{
    std::ifstream in(TARVUNE_COUNTRY_EXPECTATIONS);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    const std::vector<std::string> tags = Split(line.substr(1));
    ASSERT_EQ(tags.size(), 5u);
    std::vector<std::vector<std::string>> rows;
    while (std::getline(in, line))
        rows.push_back(Split(line));
    ASSERT_EQ(rows.size(), 249u);
    // Every country of the source and "ZZZ", nothing else.
    EXPECT_EQ(m_resource->GetCountriesCount(), rows.size() + 1);
    for (size_t t = 0; t < tags.size(); ++t) {
        ASSERT_TRUE(m_resource->SelectLanguage(zp::TLanguageCode(tags[t].c_str(), 2))) << tags[t];
        for (const auto& row : rows) {
            ASSERT_EQ(row.size(), 7u);
            CCountryData c = m_resource->GetCountryDataByIso3Code(Code(row[0]));
            ASSERT_TRUE(c.IsValid()) << row[0];
            EXPECT_EQ(std::string(c.GetIso2Code().GetText()), row[1]) << row[0];
            EXPECT_EQ(std::string(c.GetName().GetPtr()), row[2 + t]) << row[0] << " " << tags[t];
        }
    }
}

TEST_F(CountrySourceTest, TypedPrefixesMatchNamesInSeveralLanguages)
{
    const struct
    {
        const char* iso3;
        const char16_t* typed;
        bool match;
    } cases[] = {
        {"DEU", u"germ", true},      // English
        {"DEU", u"deutschl", true},  // German
        {"DEU", u"allemag", true},   // French
        {"DEU", u"alemania", true},  // Spanish
        {"DEU", u"герм", true},      // Russian, folded to lower case
        {"DEU", u"ドイツ", true},    // Japanese
        {"FRA", u"frankr", true},    // German
        {"NLD", u"pays", true},      // French "Pays-Bas": a word of its own once folded
        {"DEU", u"ermany", false},   // inside a word
        {"DEU", u"france", false},
    };
    for (const auto& c : cases) {
        CountryNameTranslationsTokens tokens =
            m_resource->GetCountryDataByIso3Code(Code(c.iso3)).GetCountryNameTranslationTokens();
        EXPECT_EQ(tokens.CheckPartialMatch(zp::StringW(c.typed)), c.match)
            << c.iso3 << " " << QString::fromUtf16(c.typed).toStdString();
    }
}

} // namespace
