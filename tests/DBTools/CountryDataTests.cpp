// The country data resource over fixtures written by the test: framing and wire-type failures,
// root sections anywhere and the relocation of image offsets, record defaults and variants,
// look-ups by code, road shields and their fallback, the names section with its language grades
// and search tokens, the token cache, and the process-wide instance and provider.

#include "MapResourcesWriter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/CountryDataResource.h"

#include <QTemporaryDir>

using namespace maptest;

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

struct Images
{
    Bytes area;
    uint32_t flag = 0, shield = 0, variantFlag = 0, tooLong = 0;
    Images()
    {
        flag = uint32_t(area.size());
        area += Image("FLAG");
        shield = uint32_t(area.size());
        area += Image("SHLD");
        variantFlag = uint32_t(area.size());
        area += Image("VFLG");
        tooLong = uint32_t(area.size());
        area += Varint(100000) + "x";
    }
};

// A shield message: type, flags (stored zig-zag values), image.
Bytes ShieldMsg(uint32_t type, uint32_t twoLines, uint32_t prefix, uint32_t suffix, uint32_t image,
                uint32_t textColour = 0xFF112233)
{
    return Len(9, U(1, type) + Len(2, F(1, 0.1f) + F(2, 0.2f) + F(3, 0.9f) + F(4, 0.8f)) +
                      U(3, textColour) + U(4, twoLines) + U(5, prefix) + U(6, suffix) +
                      U(7, image) + U(8, 7) + U(9, 0xFF0000FF) + U(10, 0xFFFFFFFF) + U(11, 50));
}

// The first record, then the others.
std::pair<Bytes, Bytes> RecordParts(const Images& i, bool withZzz)
{
    Bytes r;
    Bytes first = Country("AAA", "AA", Len(4, "Aland") + U(8, i.flag) + Len(11, Varint(2) + "en") +
                                  Len(11, Varint(2) + "fr") + Len(12, Varint(3) + "eng"));
    r += Country("DEU", "DE",
                 Len(3, "<Street>") + Len(4, "Deutschland") +
                     Len(5, U(1, 2) + Len(2, "Deutschland-2")) +
                     Len(5, U(1, 1) + Len(2, "Deutschland-1")) + Len(6, F(1, 10.5f) + F(2, 51.25f)) +
                     Len(7, F(1, 5.5f) + F(2, 47.25f) + F(3, 15.0f) + F(4, 55.0f)) +
                     U(8, i.flag) + ShieldMsg(3, 1, 2, 0, i.shield, 0xFF010101) +
                     ShieldMsg(3, 0, 0, 0, i.flag, 0xFF020202) + Len(13, U(1, 1) + U(2, i.variantFlag)) +
                     U(10, 0) + U(77, 5) + Len(78, "skipped"));
    r += Country("FRA", "FRX", U(8, i.tooLong) + U(10, 1)); // no name; a three-letter alpha-2
    if (withZzz)
        r += Country("ZZZ", "ZZ", Len(4, "Default") + U(8, kNone) + ShieldMsg(0, 2, 2, 2, i.shield));
    return {first, r};
}

Bytes Records(const Images& i, bool withZzz = true)
{
    auto parts = RecordParts(i, withZzz);
    return parts.first + parts.second;
}

// Names of AAA, DEU, FRA (, ZZZ) per language.
Bytes Names(const std::string& prefix, bool withZzz = true)
{
    Bytes b = NameEntry(prefix + "Aland") +
              NameEntry(prefix + "Germany", {{2, prefix + "Germany-2"}, {1, prefix + "Germany-1"}}) +
              NameEntry(prefix + "Bosnia & Herzegovina/Fr");
    if (withZzz)
        b += NameEntry(" / & ");
    return b;
}

Bytes Section(bool withZzz = true)
{
    return NamesMessage("eng", Names("e-", withZzz)) + NamesMessage("eng-USA", Names("u-", withZzz)) +
           NamesMessage("deu", Names("d-", withZzz)) + NamesMessage("deu", Names("d2-", withZzz)) +
           NamesMessage("fra", Names("Ecole-", withZzz));
}

enum class Place { First, Between, Last, None };

Bytes SampleFile(Place place, bool withZzz = true)
{
    Images i;
    const Bytes sections = Len(2, Deflate(Section(withZzz))) + Len(3, i.area);
    const Bytes records = Records(i, withZzz);
    switch (place) {
    case Place::First:
        return CountriesFile(sections + records);
    case Place::Between: {
        auto parts = RecordParts(i, withZzz);
        return CountriesFile(parts.first + sections + parts.second);
    }
    case Place::Last:
        return CountriesFile(records + sections);
    case Place::None:
        break;
    }
    return CountriesFile(records + Len(2, Deflate(Section(withZzz))));
}

class CountryDataTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        zp::Platform::SetAppVariant(0);
    }
    void TearDown() override
    {
        CCountryDataResource::ResetProvider();
        CCountryDataResource::SetInstance(zp::shared_ptr<CCountryDataResource>());
        zptest::PlatformTest::TearDown();
    }
    zp::StringW Write(const Bytes& bytes, const char* name = "Countries.proto")
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path.toStdString(), bytes));
        return zp::StringW(reinterpret_cast<const zp::wchar16*>(path.utf16()));
    }
    zp::shared_ptr<CCountryDataResource> Load(const Bytes& file, const char* language = "eng")
    {
        auto r = zp::make_shared<CCountryDataResource>();
        if (!r->Load(Write(file).GetPtr(), zp::TLanguageCode(language, 2)))
            return zp::shared_ptr<CCountryDataResource>();
        return r;
    }
    static int Lines(const char* text)
    {
        int n = 0;
        std::lock_guard<std::mutex> lock(zptest::CaptureMutex());
        for (const auto& line : zptest::CapturedLines())
            n += line.text.find(text) != std::string::npos;
        return n;
    }
    QTemporaryDir m_dir;
};

TFixedSizeIso<3> Code(const char* text)
{
    TFixedSizeIso<3> code;
    code.SetIsoFromString(text);
    return code;
}

std::string Blob(const zp::Icon& icon)
{
    if (!icon.GetSource())
        return "<no source>";
    auto blob = icon.GetSource()->ProduceBlob();
    return blob ? std::string(reinterpret_cast<const char*>(blob->GetData()), blob->GetSize())
                : "<empty>";
}

std::string S(const zp::StringA& s)
{
    return s.GetPtr();
}

TEST_F(CountryDataTest, DamagedFilesDoNotLoad)
{
    Images i;
    const Bytes aaa = Country("AAA", "AA");
    const struct
    {
        const char* what;
        Bytes file;
    } cases[] = {
        {"magic only", "cdrs"},
        {"another magic", "cdrx" + Group(aaa)},
        {"first tag not 3", "cdrs" + aaa + "\x04"},
        {"no end of the root", "cdrs\x03" + aaa},
        {"flag offset sent as a string", CountriesFile(Len(1, Len(1, "AAA") + Len(8, "x")))},
        {"name sent as a varint", CountriesFile(Len(1, U(4, 3)))},
        {"names block too short",
         CountriesFile(aaa + Country("BBB", "BB") +
                       Len(2, Deflate(NamesMessage("eng", NameEntry("A")))))},
        {"names block without its count byte",
         CountriesFile(aaa + Len(2, Deflate(NamesMessage("eng", Bytes("A\0", 2)))))},
        {"zlib-wrapped names", CountriesFile(aaa + Len(2, Deflate(NamesMessage("eng", NameEntry("A")), true)))},
        {"names message cut short", CountriesFile(aaa + Len(2, Deflate("\x03\x0a\x03" "eng")))},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(Load(c.file)) << c.what;
}

TEST_F(CountryDataTest, RootSectionsAnywhereRelocateImages)
{
    for (Place place : {Place::First, Place::Between, Place::Last}) {
        auto r = Load(SampleFile(place));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->GetCountriesCount(), 4u);
        EXPECT_EQ(Blob(r->GetCountryDataByIso3Code(Code("AAA")).GetFlag()), "FLAG");
        EXPECT_EQ(Blob(r->GetCountryDataByIso3Code(Code("DEU")).GetShield(3).GetShield()), "SHLD");
        EXPECT_EQ(S(r->GetCountryDataByIso3Code(Code("DEU")).GetName()), "e-Germany");
    }
}

TEST_F(CountryDataTest, WithoutImageAreaOffsetsAreFilePositions)
{
    const Bytes head = CountriesFile(Country("AAA", "AA", U(8, 0)));
    auto r = Load(head);
    ASSERT_TRUE(r);
    // Position 0 holds "cdrs": its first byte 'c' (99) read as a length runs past the file.
    EXPECT_EQ(r->GetCountryDataByIndex(0).GetFlag().GetSource()->GetIdentifier(), 0u);
    EXPECT_EQ(Blob(r->GetCountryDataByIndex(0).GetFlag()), "<empty>");
}

TEST_F(CountryDataTest, LookUpsByCode)
{
    auto r = Load(SampleFile(Place::Last));
    ASSERT_TRUE(r);
    const struct
    {
        const char* code;
        bool found;
    } cases[] = {{"AAA", true}, {"ZZZ", true}, {"DEU", true}, {"BBB", false}, {"deu", false},
                 {"ZZY", false}, {"AA", false}, {"", false}};
    for (const auto& c : cases) {
        TFixedSizeIso<3> code;
        code.SetIsoFromString(c.code);
        CCountryData d = r->GetCountryDataByIso3Code(code);
        EXPECT_EQ(d.IsValid(), c.found) << c.code;
        if (c.found) {
            EXPECT_EQ(std::string(d.GetIso3Code().GetText()), c.code);
        }
    }
    zptest::InstallCapture();
    EXPECT_FALSE(r->GetCountryDataByIndex(4).IsValid());
    EXPECT_EQ(Lines("result.get() != nullptr"), 1);
    EXPECT_TRUE(r->GetCountryDataByIndex(3).IsValid());
}

TEST_F(CountryDataTest, RecordValuesAndDefaults)
{
    auto r = Load(SampleFile(Place::First));
    ASSERT_TRUE(r);
    CCountryData aaa = r->GetCountryDataByIso3Code(Code("AAA"));
    ASSERT_EQ(aaa.GetWikiLanguages().size(), 2u); // two occurrences of field 11, in order
    EXPECT_EQ(S(aaa.GetWikiLanguages()[0]), "en");
    EXPECT_EQ(S(aaa.GetWikiLanguages()[1]), "fr");
    ASSERT_EQ(aaa.GetOfficialLanguages().size(), 1u);
    double rect[4] = {1, 1, 1, 1};
    aaa.GetBoundingRectangle(rect);
    EXPECT_EQ(rect[0] + rect[1] + rect[2] + rect[3], 0.0);
    EXPECT_FALSE(aaa.GetLeftDriveSide());

    CCountryData deu = r->GetCountryDataByIso3Code(Code("DEU"));
    EXPECT_EQ(S(deu.GetNativeName()), "Deutschland");
    EXPECT_EQ(S(deu.GetAddressFormat()), "<Street>");
    EXPECT_EQ(std::string(deu.GetIso2Code().GetText()), "DE");
    double lon = 0, lat = 0;
    deu.GetReferencePoint(lon, lat);
    EXPECT_EQ(lon, 10.5);
    EXPECT_EQ(lat, 51.25);
    deu.GetBoundingRectangle(rect);
    EXPECT_EQ(rect[3], 55.0);
    EXPECT_EQ(Blob(deu.GetFlag()), "FLAG");

    CCountryData fra = r->GetCountryDataByIso3Code(Code("FRA"));
    EXPECT_EQ(S(fra.GetNativeName()), "");     // not the previous record's
    EXPECT_TRUE(fra.GetIso2Code().IsEmpty()); // "FRX" is no alpha-2 code
    EXPECT_TRUE(fra.GetLeftDriveSide());
    EXPECT_EQ(Blob(fra.GetFlag()), "<empty>"); // its length runs past the file
    EXPECT_EQ(Blob(r->GetDefaultFlag()), "<empty>"); // 0xFFFFFFFF stays "no image"
    EXPECT_EQ(r->GetDefaultFlag().GetSource()->GetIdentifier(), kNone);
}

TEST_F(CountryDataTest, VariantKeyPicksNameAndFlag)
{
    const struct
    {
        uint32_t word;
        const char* native;
        const char* display;
        const char* flag;
    } cases[] = {{0, "Deutschland", "e-Germany", "FLAG"},
                 {0x11, "Deutschland-1", "e-Germany-1", "VFLG"},
                 {0x2, "Deutschland-2", "e-Germany-2", "FLAG"}};
    for (const auto& c : cases) {
        zp::Platform::SetAppVariant(c.word);
        auto r = Load(SampleFile(Place::Last));
        ASSERT_TRUE(r);
        CCountryData deu = r->GetCountryDataByIso3Code(Code("DEU"));
        EXPECT_EQ(S(deu.GetNativeName()), c.native) << c.word;
        EXPECT_EQ(S(deu.GetName()), c.display) << c.word;
        EXPECT_EQ(Blob(deu.GetFlag()), c.flag) << c.word;
        // The country after it is read right whether or not a variant matched.
        EXPECT_EQ(S(r->GetCountryDataByIso3Code(Code("FRA")).GetName()),
                  "e-Bosnia & Herzegovina/Fr");
    }
}

TEST_F(CountryDataTest, ShieldsAndTheirFallback)
{
    auto r = Load(SampleFile(Place::First));
    ASSERT_TRUE(r);
    CCountryDataResource::SetInstance(r);
    CCountryData deu = r->GetCountryDataByIso3Code(Code("DEU"));
    CCountryData::Shield s = deu.GetShield(3);
    ASSERT_TRUE(s.IsValid());
    EXPECT_EQ(s.GetTextColor(), 0xFF010101u); // the first of two type-3 shields
    EXPECT_TRUE(s.AllowTextOnTwoLines());     // stored 1 (zig-zag -1)
    EXPECT_TRUE(s.UsePrefix());               // stored 2
    EXPECT_FALSE(s.UseSuffix());              // stored 0
    float rect[4];
    s.GetTextRectangle(rect);
    EXPECT_EQ(rect[0], 0.1f);
    EXPECT_EQ(rect[3], 0.8f);
    EXPECT_EQ(s.GetRoutePriority(), 7u);
    EXPECT_EQ(s.GetSignpostBackgroundColor(), 0xFF0000FFu);
    EXPECT_EQ(s.GetSignpostTextColor(), 0xFFFFFFFFu);
    EXPECT_EQ(s.GetRoadCodeImportance(), 50u);
    EXPECT_FALSE(deu.GetShield(4).IsValid());
    for (const char* code : {"DEU", "FRA", "XYZ"}) {
        CCountryData::Shield fallback = CCountryDataResource::GetCountryShield(Code(code), 4);
        ASSERT_TRUE(fallback.IsValid()) << code;
        EXPECT_EQ(fallback.GetType(), 0) << code;
    }
    EXPECT_EQ(CCountryDataResource::GetCountryShield(Code("DEU"), 3).GetTextColor(), 0xFF010101u);

    auto noDefault = Load(SampleFile(Place::Last, false));
    ASSERT_TRUE(noDefault);
    CCountryDataResource::SetInstance(noDefault);
    CCountryData::Shield none = CCountryDataResource::GetCountryShield(Code("FRA"), 4);
    EXPECT_FALSE(none.IsValid());
    zptest::InstallCapture();
    EXPECT_EQ(none.GetType(), 0);
    EXPECT_FALSE(none.UsePrefix());
    EXPECT_FALSE(none.GetShield().IsValid());
    EXPECT_EQ(Lines("m_ShieldImpl.get()"), 3);
}

TEST_F(CountryDataTest, LanguagesGradeAndKeepTheFirstOfEqualGrades)
{
    auto r = Load(SampleFile(Place::Last), "qaa");
    ASSERT_TRUE(r);
    CCountryData deu = r->GetCountryDataByIso3Code(Code("DEU"));
    EXPECT_EQ(S(deu.GetName()), ""); // nothing grades above 0
    const struct
    {
        const char* wanted;
        const char* name;
    } cases[] = {{"eng-USA", "u-Germany"}, {"eng", "e-Germany"}, {"deu-AUT", "d-Germany"},
                 {"qaa", "d-Germany"}};
    for (const auto& c : cases) {
        EXPECT_TRUE(r->SelectLanguage(zp::TLanguageCode(c.wanted, 2))) << c.wanted;
        EXPECT_EQ(S(deu.GetName()), c.name) << c.wanted;
    }
    EXPECT_EQ(S(CCountryDataResource().GetCountryName(Code("DEU"))), "");
}

TEST_F(CountryDataTest, WithoutNamesSectionLoadsWithoutNames)
{
    Images i;
    for (const Bytes& file : {CountriesFile(Records(i) + Len(3, i.area)),
                              CountriesFile(Records(i) + Len(2, "") + Len(3, i.area))}) {
        auto r = Load(file);
        ASSERT_TRUE(r);
        CCountryData deu = r->GetCountryDataByIso3Code(Code("DEU"));
        EXPECT_EQ(S(deu.GetName()), "");
        EXPECT_TRUE(deu.GetCountryNameTranslationTokens().IsValid());
        EXPECT_EQ(S(deu.GetCountryNameTranslationTokens().GetTokens()), "");
        EXPECT_EQ(Blob(deu.GetFlag()), "FLAG");
    }
}

TEST_F(CountryDataTest, TokensOfAllLanguages)
{
    auto r = Load(SampleFile(Place::Last), "deu");
    ASSERT_TRUE(r);
    CountryNameTranslationsTokens fra =
        r->GetCountryDataByIso3Code(Code("FRA")).GetCountryNameTranslationTokens();
    const std::string tokens = S(fra.GetTokens());
    // Words of every language, folded ("-" becomes a space), split at " ", "/" and "&",
    // sorted, once each.
    EXPECT_NE(tokens.find("herzegovina"), std::string::npos) << tokens;
    EXPECT_NE(tokens.find("u bosnia"), std::string::npos) << tokens;
    EXPECT_EQ(tokens.find("&"), std::string::npos) << tokens;
    EXPECT_EQ(tokens.find("  "), std::string::npos) << tokens;
    EXPECT_EQ(S(r->GetCountryDataByIso3Code(Code("ZZZ")).GetCountryNameTranslationTokens().GetTokens()),
              ""); // separators only
    const struct
    {
        const char16_t* text;
        bool match;
    } cases[] = {{u"", true},          {u"herz", true}, {u"fr", true},   {u"zegovina", false},
                 {u"herzegovina x", false}, {u"HERZ", false}};
    for (const auto& c : cases)
        EXPECT_EQ(fra.CheckPartialMatch(zp::StringW(c.text)), c.match)
            << QString::fromUtf16(c.text).toStdString();
    // Two words match only as neighbours in the sorted text.
    const size_t space = tokens.find(' ');
    ASSERT_NE(space, std::string::npos);
    const std::string pair = tokens.substr(0, space + 2);
    EXPECT_TRUE(fra.CheckPartialMatch(zp::StringW(QString::fromStdString(pair).toStdU16String().c_str())));
    EXPECT_EQ(std::string(fra.GetCountryIsoCode().GetText()), "FRA");
    zptest::InstallCapture();
    EXPECT_FALSE(CountryNameTranslationsTokens().CheckPartialMatch(zp::StringW(u"x")));
    EXPECT_EQ(Lines("m_pimpl.get() != nullptr"), 1);
}

TEST_F(CountryDataTest, TokenCache)
{
    auto r = Load(SampleFile(Place::First));
    ASSERT_TRUE(r);
    SearchUtils::CountryNameTranslationsTokensCache cache;
    EXPECT_TRUE(cache.LoadCountryNameTokens(*r, "DEU"));
    EXPECT_TRUE(cache.LoadCountryNameTokens(*r, "DEU"));
    EXPECT_TRUE(cache.LoadCountryNameTokens(*r, "FRA"));
    zptest::InstallCapture();
    EXPECT_FALSE(cache.LoadCountryNameTokens(*r, "XYZ"));
    EXPECT_EQ(Lines("UNKNOWN_COUNTRY_ISO_CODE"), 1);
    EXPECT_EQ(cache.GetCount(), 2u);
    zp::StringW code(u"unchanged");
    EXPECT_TRUE(cache.GetCountryIsoCode(code, 1));
    EXPECT_EQ(std::u16string(code.GetPtr()), u"FRA");
    code.Set(u"unchanged");
    EXPECT_FALSE(cache.GetCountryIsoCode(code, 2));
    EXPECT_EQ(std::u16string(code.GetPtr()), u"unchanged");
    EXPECT_FALSE(cache.CheckPartialMatch(2, zp::StringW(u"e")));
    EXPECT_TRUE(cache.CheckPartialMatch(0, zp::StringW(u"e germany")));
    EXPECT_EQ(Lines("INVALID_COUNTRY_INDEX_FOR_ISO_CODE"), 1);
    EXPECT_EQ(Lines("INVALID_COUNTRY_INDEX_FOR_PARTIAL_MATCH"), 1);
    // The entries keep their tokens across a language change.
    CountryNameTranslationsTokens before =
        r->GetCountryDataByIso3Code(Code("DEU")).GetCountryNameTranslationTokens();
    ASSERT_TRUE(r->SelectLanguage(zp::TLanguageCode("fra", 2)));
    EXPECT_EQ(S(before.GetTokens()), S(r->GetCountryDataByIso3Code(Code("DEU"))
                                           .GetCountryNameTranslationTokens()
                                           .GetTokens()));
    EXPECT_TRUE(cache.CheckPartialMatch(0, zp::StringW(u"d2 germany")));
}

TEST_F(CountryDataTest, InstanceAndProvider)
{
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    const zp::StringW path = Write(SampleFile(Place::First));
    const zp::StringW other = Write(SampleFile(Place::Last, false), "Other.proto");
    int calls = 0;
    zp::shared_ptr<CCountryDataResource> held;
    CCountryDataResource::SetProvider([&]() {
        ++calls;
        if (!held)
            held = CCountryDataResource::Create(path.GetPtr(), zp::TLanguageCode("eng", 2), true);
        return held;
    });
    auto first = CCountryDataResource::GetInstance();
    ASSERT_TRUE(first);
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), first.get());
    EXPECT_EQ(calls, 1);
    // Reuse returns the live one for any path; without reuse a new one replaces it.
    EXPECT_EQ(CCountryDataResource::Create(other.GetPtr(), zp::TLanguageCode("deu", 2), true).get(),
              first.get());
    auto second = CCountryDataResource::Create(other.GetPtr(), zp::TLanguageCode("deu", 2), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(CCountryDataResource::GetInstance().get(), second.get());
    EXPECT_EQ(S(CCountryDataResource::GetCountryName(Code("DEU"))), "d-Germany");
    // The instance's death removes the provider.
    second = zp::shared_ptr<CCountryDataResource>();
    first = held = zp::shared_ptr<CCountryDataResource>();
    EXPECT_FALSE(CCountryDataResource::GetInstance());
    EXPECT_EQ(calls, 1);
    // A failed load publishes nothing.
    EXPECT_FALSE(CCountryDataResource::Create(u"/no/such/file", zp::TLanguageCode("eng", 2), true));
    EXPECT_FALSE(CCountryDataResource::GetInstance());
}

} // namespace
