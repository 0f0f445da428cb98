// Language objects, the SDK's localization over a "Translations.proto" written under the test's
// resource root, and the result texts and code mappings.

#include "../../DBTools/TranslationsWriter.h"
#include "../FakeSdk.h"

#include "Engine/ApiImpl/Localization.h"
#include "Engine/ApiImpl/ResultTexts.h"

#include "Platform/Utils/System.h"

#include "tev/Result.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using tevImpl::CLanguage;
using tevImpl::CLocalization;

namespace {

std::u16string U(const char16_t* s)
{
    return s ? std::u16string(s) : std::u16string(u"<null>");
}
std::u16string U(const tev::IString& s)
{
    return std::u16string(s.c_str(), size_t(s.Length()));
}

// The code exactly as written (no normalisation).
CLanguage* Make(const char* tag, CLocalization* names = nullptr)
{
    zp::TLanguageCode code;
    EXPECT_TRUE(zp::TLanguageCode::Parse(tag, &code)) << tag;
    return new CLanguage(code, names);
}

class LocalizationTest : public enginetest::SdkTest
{
protected:
    void SetUp() override
    {
        enginetest::SdkTest::SetUp();
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(zp::System::SetPaths(
            reinterpret_cast<const zp::wchar16*>((root.path() + "/").utf16()), true, nullptr,
            false));
    }
    void TearDown() override
    {
        tevImpl::SetResultLocalizations(nullptr, nullptr);
        delete ui;
        delete voice;
        enginetest::SdkTest::TearDown();
    }
    // Ids of the result texts used below, translated in English and German.
    void WriteResource()
    {
        dbtest::Resource r;
        r.ids = {0x0B7F20C0, 0x6D64F0A5, 0xA8D9A606, 0xF7519567};
        dbtest::Language eng;
        eng.code = "eng";
        eng.name = "English";
        eng.strings = {"Connection failed", "General failure", "Databases expired", "Failed"};
        eng.translated = {true, true, true, true};
        dbtest::Language deu = eng;
        deu.code = "deu";
        deu.name = "Deutsch";
        deu.strings = {"Verbindungsfehler", "Allgemeiner Fehler", "Veraltet", "Fehler"};
        r.languages = {eng, deu};
        r.withAliases = false;
        QDir().mkpath(root.path() + "/Data/Res");
        QFile f(root.path() + "/Data/Res/Translations.proto");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        std::string bytes = r.Build();
        f.write(bytes.data(), qint64(bytes.size()));
    }

    QTemporaryDir root;
    CLocalization* ui = nullptr;
    CLocalization* voice = nullptr;
};

} // namespace

TEST_F(LocalizationTest, LanguagesKnowTheirScriptDirectionAndTag)
{
    struct Case
    {
        const char* code;
        int32_t variant;
        bool rtl;
        const char* tag;
    };
    const Case cases[] = {
        {"ara-SAU-Arab", 0, true, "ara-SAU-Arab-0"},
        {"ara-SAU-Latn", 0, false, "ara-SAU-Latn-0"},
        {"deu-DEU-Latn", 0, false, "deu-DEU-Latn-0"},
        {"deu-DEU-Latn", 512, false, "deu-DEU-Latn-2"},
        {"heb-ISR-Hebr", 256, true, "heb-ISR-Hebr-1"},
        {"deu-DEU-Latn", 7, false, "deu-DEU-Latn-"},
    };
    for (const Case& c : cases) {
        CLanguage* l = Make(c.code);
        l->SetVariant(c.variant);
        EXPECT_EQ(l->IsRightToLeft(), c.rtl) << c.code;
        EXPECT_STREQ(l->GetTagUtf8(), c.tag);
        EXPECT_EQ(U(l->GetTag()), std::u16string(c.tag, c.tag + strlen(c.tag)));
        l->Release();
    }
}

TEST_F(LocalizationTest, AssignCopiesEveryField)
{
    CLanguage* from = Make("ara-SAU-Arab");
    tevImpl::CString name;
    name.Set(u"Arabic", -1);
    from->SetName(name);
    from->SetVariant(256);
    CLanguage* to = Make("deu-DEU-Latn");
    to->Assign(*from);
    EXPECT_EQ(U(to->GetTag()), u"ara-SAU-Arab-1");
    EXPECT_EQ(U(to->GetName()), u"Arabic");
    EXPECT_TRUE(to->IsRightToLeft());
    from->Release();
    to->Release();
}

TEST_F(LocalizationTest, LanguageNamesComeFromTheBestMatchingResourceLanguage)
{
    WriteResource();
    ui = new CLocalization;
    ASSERT_TRUE(ui->SetCurrentLanguage("eng"));
    EXPECT_EQ(U(ui->GetString(0x6D64F0A5, false)), u"General failure");
    CLanguage* german = Make("deu-AUT-Latn", ui);
    EXPECT_EQ(U(german->GetName()), u"Deutsch");
    CLanguage* none = Make("jpn-JPN-Jpan", ui);
    EXPECT_EQ(U(none->GetName()), u"");
    EXPECT_EQ(U(ui->GetLanguageName(*none)), u"");
    german->Release();
    none->Release();
}

TEST_F(LocalizationTest, WithoutTheResourceNoLanguageCanBeSelected)
{
    ui = new CLocalization;
    zp::StringW path;
    EXPECT_FALSE(ui->GetResourcePath(path));
    EXPECT_FALSE(ui->SetCurrentLanguage("eng"));
}

TEST_F(LocalizationTest, ErrorTextsAreFixedOrTranslated)
{
    EXPECT_EQ(U(tevImpl::ErrorText(-22, false)), u""); // no localization yet
    WriteResource();
    ui = new CLocalization;
    voice = new CLocalization;
    ASSERT_TRUE(ui->SetCurrentLanguage("eng"));
    ASSERT_TRUE(voice->SetCurrentLanguage("deu"));
    tevImpl::SetResultLocalizations(ui, voice);
    struct Case
    {
        int32_t code;
        bool voice;
        std::u16string text;
    };
    const Case cases[] = {
        {0, false, u"Success"},
        {0, true, u"Success"},
        {-39, true, u"Expired"},
        {-45, false, u"SDK binaries are missing the requested capability"},
        {-22, false, u"Connection failed"},
        {-25, false, u"Connection failed"},
        {-25, true, u"Verbindungsfehler"},
        {-1, false, u"General failure"},
        {5, false, u"Failed"},
        {-30, true, u"Fehler"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(U(tevImpl::ErrorText(c.code, c.voice)), c.text) << c.code;
}

TEST_F(LocalizationTest, RouteStatusesMapToCodesAndHints)
{
    const std::pair<int32_t, int32_t> codes[] = {
        {0, 0}, {1, -19}, {7, -14}, {39, -20}, {4, -35}, {11, -3}, {32, -15}, {9, -5},
        {14, -37}, {38, -25}, {16, -22}, {18, -38}, {37, -39}, {29, -1}, {12, -1}, {-1, -1}};
    for (auto [status, code] : codes)
        EXPECT_EQ(tevImpl::RouteStatusToResult(status), code) << status;
    EXPECT_EQ(U(tevImpl::RouteStatusText(29)), u"");
    EXPECT_EQ(U(tevImpl::RouteStatusText(24)), u"Some databases expired");
    EXPECT_EQ(U(tevImpl::RouteStatusText(35)), u"Failed taxi call");
    WriteResource();
    ui = new CLocalization;
    ASSERT_TRUE(ui->SetCurrentLanguage("deu"));
    tevImpl::SetResultLocalizations(ui, nullptr);
    EXPECT_EQ(U(tevImpl::RouteStatusText(24)), u"Veraltet");
    EXPECT_EQ(U(tevImpl::RouteStatusText(25)), u"Full conditions not met");
    tevImpl::SetResultLocalizations(nullptr, nullptr); // released: the built-in text again
    EXPECT_EQ(U(tevImpl::RouteStatusText(24)), u"Some databases expired");
}

TEST_F(LocalizationTest, RendererResultsAndTheDiskFullFlag)
{
    const std::pair<int32_t, int32_t> codes[] = {{-4, -5}, {-3, -6}, {-2, -10}, {-1, -11},
                                                 {0, 0},   {1, -1},  {-5, -1}};
    for (auto [result, code] : codes)
        EXPECT_EQ(tevImpl::MapRenderResult(result), code) << result;
    zp::System::SetDiskFull();
    EXPECT_EQ(tevImpl::GetIoErrorCode(), tev::KNoDiskSpace);
    EXPECT_EQ(tevImpl::GetIoErrorCode(), tev::KIo);
}

TEST_F(LocalizationTest, StartUpSelectsTheThreeLanguagesOrFailsWithResourceMissing)
{
    {
        tevImpl::CSdkLocalizations none;
        EXPECT_EQ(none.Init("eng", "deu"), tev::KResourceMissing);
        EXPECT_EQ(zptest::LinesWith("<SDK><tevImpl::SDK::InitLocalization> Localization init failed!")
                      .size(),
                  1u);
    }
    WriteResource();
    zptest::ClearCapture();
    {
        tevImpl::CSdkLocalizations all;
        ASSERT_EQ(all.Init("en-US", "deu"), tev::KNoError);
        EXPECT_EQ(U(all.Ui().GetString(0x6D64F0A5, false)), u"General failure");
        EXPECT_EQ(U(all.Voice().GetString(0x6D64F0A5, false)), u"Allgemeiner Fehler");
        EXPECT_EQ(U(all.Speech().GetString(0x6D64F0A5, false)), u"Allgemeiner Fehler");
        EXPECT_EQ(all.GetUiLanguage().m_language, zp::TLanguageCode::Pack("eng"));
        EXPECT_EQ(zptest::LinesWith("UI language: eng").size(), 1u);
        EXPECT_EQ(zptest::LinesWith("TTS language: deu").size(), 1u);
        EXPECT_EQ(zptest::LinesWith("STT language: deu").size(), 1u);
    }
    // A damaged resource: start-up fails with -36, never a crash.
    QFile f(root.path() + "/Data/Res/Translations.proto");
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    f.resize(bytes.size() / 2);
    f.close();
    tevImpl::CSdkLocalizations damaged;
    EXPECT_EQ(damaged.Init("eng", "eng"), tev::KResourceMissing);
}
