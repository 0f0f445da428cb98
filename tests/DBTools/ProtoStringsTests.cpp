// The translated strings resource over fixtures written by the test: ids, aliases, plain and
// deflated strings blocks, the translated mask, best-match language selection, and damaged
// resources that must fail the load without reading outside their bytes.

#include "TranslationsWriter.h"

#include "../Platform/Utils/PlatformFixture.h"

#include "DBTools/ProtoStrings.h"

#include <QFile>
#include <QTemporaryDir>

using dbtest::Bytes;
using dbtest::Language;
using dbtest::Resource;

namespace {

class FileStrings : public CProtoStrings
{
public:
    bool GetResourcePath(zp::StringW& out) override
    {
        if (path.isEmpty())
            return false;
        out = zp::StringW(reinterpret_cast<const zp::wchar16*>(path.utf16()));
        return true;
    }
    QString path;
};

std::u16string S(const zp::wchar16* text)
{
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

Language Lang(const char* code, const char* name, std::vector<std::string> strings,
              std::vector<bool> translated)
{
    Language l;
    l.code = code;
    l.name = name;
    l.strings = std::move(strings);
    l.translated = std::move(translated);
    return l;
}

// Ids 10, 20, 30, 40; alias 25 -> 30 and 99 -> 20.
Resource Sample()
{
    Resource r;
    r.ids = {10, 20, 30, 40};
    Language eng = Lang("eng", "English", {"Ten", "Twenty", "Thirty", "Forty"}, {true, true, false, true});
    Language deu = Lang("deu", "Deutsch",
                        {"Zehn Zehn Zehn Zehn", "Zwanzig", "Drei\xC3\x9Fig Drei\xC3\x9Fig",
                         "Vierzig \xF0\x9F\x98\x80"},
                        {true, false, true, true});
    deu.deflate = true;
    Language fra = Lang("fra", "Fran\xC3\xA7" "ais", {"Dix", "Vingt", "Trente", "Quarante"}, {});
    r.languages = {eng, deu, fra};
    r.aliasIds = {99, 25};
    r.aliasTargets = {20, 30};
    return r;
}

class ProtoStringsTest : public zptest::PlatformTest
{
protected:
    void SetUp() override
    {
        zptest::PlatformTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        strings.reset(new FileStrings);
    }
    void TearDown() override
    {
        strings.reset();
        zptest::PlatformTest::TearDown();
    }
    void Write(const Bytes& bytes)
    {
        strings->path = dir.path() + "/Translations.proto";
        QFile f(strings->path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
    }

    QTemporaryDir dir;
    std::unique_ptr<FileStrings> strings;
};

} // namespace

TEST_F(ProtoStringsTest, LooksStringsUpByIdWithTheTranslatedMask)
{
    Write(Sample().Build());
    ASSERT_TRUE(strings->SetCurrentLanguage("eng"));
    EXPECT_EQ(strings->GetCurrentLanguageName().Compare(u"English"), 0);
    struct Case
    {
        zp::uint32 id;
        bool acceptUntranslated;
        std::u16string expected;
    };
    const Case cases[] = {
        {10, false, u"Ten"},    {40, false, u"Forty"},     {30, false, u"<null>"},
        {30, true, u"Thirty"},  {25, false, u"Thirty"}, // an alias gives even an untranslated target
        {99, false, u"Twenty"}, {11, false, u""},          {0xFFFFFFFF, true, u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(strings->GetString(c.id, c.acceptUntranslated)), c.expected) << c.id;
    EXPECT_EQ(zptest::LinesWith("<DBTools><CProtoStrings::GetString> Unknown string id : 11").size(),
              1u);
}

TEST_F(ProtoStringsTest, ADeflatedBlockAndAMissingMask)
{
    Resource r = Sample();
    Write(r.Build());
    ASSERT_TRUE(r.languages[1].deflated);
    ASSERT_FALSE(r.languages[0].deflated);
    ASSERT_TRUE(strings->SetCurrentLanguage("deu"));
    EXPECT_EQ(S(strings->GetString(10, false)), u"Zehn Zehn Zehn Zehn");
    EXPECT_EQ(S(strings->GetString(30, false)), u"Drei\u00DFig Drei\u00DFig");
    EXPECT_EQ(S(strings->GetString(40, false)), u"Vierzig \U0001F600");
    EXPECT_EQ(S(strings->GetString(20, false)), u"<null>");
    ASSERT_TRUE(strings->SetCurrentLanguage("fra")); // no mask: nothing is translated
    EXPECT_EQ(S(strings->GetString(10, false)), u"<null>");
    EXPECT_EQ(S(strings->GetString(10, true)), u"Dix");
    EXPECT_EQ(strings->GetLanguages().size(), 3u);
}

TEST_F(ProtoStringsTest, SelectionFollowsTheBestMatchAndKeepsTheEarlierOnTies)
{
    Resource r = Sample();
    Language second = r.languages[0];
    second.name = "English again";
    second.strings[0] = "Other";
    r.languages.push_back(second); // the same code later in the file
    Write(r.Build());
    ASSERT_TRUE(strings->SetCurrentLanguage("eng"));
    EXPECT_EQ(strings->GetCurrentLanguageName().Compare(u"English"), 0);
    EXPECT_EQ(S(strings->GetString(10, false)), u"Ten");
    // Nothing matches: the current language and strings stay.
    ASSERT_TRUE(strings->SetCurrentLanguage("jpn"));
    EXPECT_EQ(strings->GetCurrentLanguageName().Compare(u"English"), 0);
    EXPECT_EQ(S(strings->GetString(10, false)), u"Ten");
    // The current language again: no file access at all.
    QFile::remove(strings->path);
    EXPECT_TRUE(strings->SetCurrentLanguage(strings->GetCurrentLanguage()));
}

TEST_F(ProtoStringsTest, TheEmptyCodeLoadsOnlyTheLists)
{
    Write(Sample().Build());
    ASSERT_TRUE(strings->SetCurrentLanguage(CProtoStrings::EmptyCode()));
    EXPECT_EQ(strings->GetLanguages().size(), 3u);
    EXPECT_EQ(S(strings->GetString(10, true)), u""); // known id, no strings loaded yet
}

TEST_F(ProtoStringsTest, MismatchedAliasArraysAddNoAliasAndStillLoad)
{
    Resource r = Sample();
    r.aliasIds = {99, 25, 7};
    Write(r.Build());
    ASSERT_TRUE(strings->SetCurrentLanguage("eng"));
    EXPECT_EQ(S(strings->GetString(99, true)), u"");
}

TEST_F(ProtoStringsTest, AnAliasLoopEndsAsAnUnknownId)
{
    Resource r = Sample();
    r.aliasIds = {5, 6};
    r.aliasTargets = {6, 5};
    Write(r.Build());
    ASSERT_TRUE(strings->SetCurrentLanguage("eng"));
    EXPECT_EQ(S(strings->GetString(5, true)), u"");
}

TEST_F(ProtoStringsTest, DamagedResourcesFailTheLoad)
{
    struct Case
    {
        const char* name;
        std::function<void(Resource&)> damage;
    };
    const Case cases[] = {
        {"more units than bytes", [](Resource& r) { r.languages[0].resSize = 1u << 20; }},
        {"fewer units than strings", [](Resource& r) { r.languages[0].resSize = 3; }},
        {"deflated size beyond any ratio",
         [](Resource& r) { r.languages[1].strSize = 0xFFFFFFFFu; }},
        {"deflated size not what it inflates to", [](Resource& r) { r.languages[1].strSize = 60; }},
        {"mask word count beyond its bytes",
         [](Resource& r) {
             Bytes m;
             dbtest::Varint(m, 0);
             dbtest::Varint(m, 1000000);
             dbtest::Varint(m, 1);
             dbtest::Varint(m, 1);
             r.languages[0].mask = m;
         }},
    };
    for (const Case& c : cases) {
        Resource r = Sample();
        c.damage(r);
        Write(r.Build());
        FileStrings fresh;
        fresh.path = strings->path;
        const char* code = std::string(c.name).find("deflated") != std::string::npos ? "deu" : "eng";
        EXPECT_FALSE(fresh.SetCurrentLanguage(code)) << c.name;
    }
    EXPECT_GE(zptest::LinesWith("get translations!").size(), 5u);
}

TEST_F(ProtoStringsTest, TruncatedFilesNeverReadPastTheirEnd)
{
    Bytes whole = Sample().Build();
    for (size_t cut = 0; cut < whole.size(); cut += 3) {
        Write(whole.substr(0, cut));
        FileStrings fresh;
        fresh.path = strings->path;
        EXPECT_FALSE(fresh.SetCurrentLanguage("eng")) << cut;
    }
}

TEST_F(ProtoStringsTest, AMissingResourceIsReported)
{
    EXPECT_FALSE(strings->SetCurrentLanguage("eng"));
    EXPECT_EQ(zptest::LinesWith("Cannot find translations resource!").size(), 1u);
    strings->path = dir.path() + "/none.proto";
    EXPECT_FALSE(strings->SetCurrentLanguage("eng"));
}
