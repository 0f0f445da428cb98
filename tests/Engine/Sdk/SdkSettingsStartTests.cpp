// The SDK settings object as start-up makes it: reachable through the SDK while it is started,
// with the UI language as its map language.

#include "SdkTestSupport.h"

#include <QFileInfo>

#include "Engine/ApiImpl/ExternalFunctionsImpl.h"
#include "Engine/ApiImpl/SdkSettingsImpl.h"

#include "Platform/Utils/Platform.h"

#include "tev/ISdkSettings.h"

#include <string>
#include <vector>

using namespace sdktest;
using tevImpl::SDK;

TEST_F(SdkTest, SettingsObjectOfAStartedSdk)
{
    WriteResources(dir.path());
    tevImpl::TSdkResult r = SDK::Produce(Arguments());
    ASSERT_EQ(r.code, 0);
    SDK& sdk = *r.sdk;
    tev::ISdkSettings* settings = sdk.GetSdkSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SetOnlineStorageLimit(-1), tev::KInvalidInput);
    // The online data storage chose its folder under the data root and marked it.
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Data/Temporary/Tiles/marked"));
    EXPECT_EQ(settings->SetOnlineStorageLimit(100000), tev::KNoError);
    EXPECT_EQ(settings->GetOnlineStorageLimit(), 100000);
    // The controller answers the platform's network questions once connected: WI-FI without a
    // provider, no proxy, never plain HTTP.
    auto* host = dynamic_cast<tevImpl::CExternalFunctions*>(zp::Platform::GetExternalFunctions());
    ASSERT_NE(host, nullptr);
    static_cast<tevImpl::CSdkSettings*>(settings)->SetAllowInternetConnection(
        true, tev::Listener<tev::IOffboardListener>());
    EXPECT_EQ(host->GetConnectionType(), 1);
    EXPECT_FALSE(host->UsePlainHttp());
    zp::StringA proxyHost;
    zp::int32 proxyPort = 0;
    EXPECT_EQ(host->GetProxy(proxyHost, proxyPort), 0);
    int32_t major = 0, minor = 0, build = 0;
    settings->GetApplicationVersion(major, minor, build);
    EXPECT_EQ(major, 7);
    EXPECT_EQ(minor, 1);
    auto* impl = static_cast<tevImpl::CSdkSettings*>(settings);
    EXPECT_EQ(impl->GetMapLanguageCode().MatchCost(sdk.GetCurrentLanguage()),
              zp::TLanguageCode::EMatchPerfect);

    // Languages of the translated strings: English and Deutsch.
    tev::StdString text;
    tev::ILanguage* language = nullptr;
    ASSERT_EQ(settings->CreateCurrentLanguage(language), 0);
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(std::string(language->GetTagUtf8()).substr(0, 3), "eng");
    language->Release();

    struct LanguageCase
    {
        const char* language;
        const char* region;
        int32_t code;
        const char16_t* name;
    };
    const LanguageCase languageCases[] = {
        {"deu", "", 0, u"Deutsch"},
        {"eng", "GBR", 0, u"English"},
        {"fra", "", 0, u"English"}, // no match: the first of the list
        {"de", "", tev::KInvalidInput, nullptr},
        {"deu", "AT", tev::KInvalidInput, nullptr},
    };
    for (const LanguageCase& c : languageCases) {
        tev::StdString code, region, script;
        code.SetUtf8(c.language, -1);
        region.SetUtf8(c.region, -1);
        language = nullptr;
        EXPECT_EQ(settings->CreateLanguage(language, code, region, script, 0), c.code)
            << c.language;
        if (c.name) {
            ASSERT_NE(language, nullptr);
            EXPECT_EQ(std::u16string(language->GetName().c_str()), c.name) << c.language;
            language->Release();
        } else {
            EXPECT_EQ(language, nullptr);
        }
    }

    struct NameCase
    {
        const char* name;
        int32_t code;
    };
    const NameCase names[] = {
        {"English", -5},  {"Deutsch", 0},  {"Deutsch", -5},
        {"Klingon", -11}, {"Klingon", -5}, {"English", 0},
    };
    for (const NameCase& c : names) {
        text.SetUtf8(c.name, -1);
        EXPECT_EQ(settings->SetLanguage(text), c.code) << c.name;
    }

    tev::IVoice* voice = nullptr;
    ASSERT_EQ(settings->GetCurrentVoice(voice), 0);
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->GetFilePath().Length(), 0);
    voice->Release();

    // The UI languages, in list order, with their display names.
    tev::IList<tev::ILanguage>* languages = nullptr;
    ASSERT_EQ(settings->GetLanguages(languages), 0);
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->Size(), 2);
    EXPECT_EQ(std::u16string(languages->At(0)->GetName().c_str()), u"English");
    EXPECT_EQ(std::string(languages->At(1)->GetTagUtf8()).substr(0, 3), "deu");
    EXPECT_EQ(std::u16string(languages->At(1)->GetName().c_str()), u"Deutsch");
    languages->Release();

    // One text-to-speech voice per language of the voice strings (the same resource here).
    struct VoiceCase
    {
        const char* language;
        const char* region;
        int32_t code;
        std::vector<std::u16string> paths;
    };
    const VoiceCase voiceCases[] = {
        {"eng", "", 0, {u"English.proto"}},
        {"deu", "AUT", 0, {u"Deutsch.proto"}},
        {"fra", "", 0, {}},
        {"en", "", tev::KInvalidInput, {}},
        {"eng", "US", tev::KInvalidInput, {}},
    };
    for (const VoiceCase& c : voiceCases) {
        tev::StdString code, region;
        code.SetUtf8(c.language, -1);
        region.SetUtf8(c.region, -1);
        tev::IList<tev::IVoice>* voices = nullptr;
        EXPECT_EQ(settings->GetVoices(voices, code, region), c.code) << c.language;
        // A list is handed over even with bad code lengths.
        ASSERT_NE(voices, nullptr) << c.language;
        std::vector<std::u16string> paths;
        for (int32_t i = 0; i < voices->Size(); ++i) {
            paths.emplace_back(voices->At(i)->GetFilePath().c_str());
            EXPECT_EQ(voices->At(i)->GetType(), 1);
            EXPECT_EQ(voices->At(i)->GetContentId(), 0);
        }
        EXPECT_EQ(paths, c.paths) << c.language;
        voices->Release();
    }
    EXPECT_EQ(impl->GetVoiceCount(), 2u);

    // Selecting a voice waits for the voice prompt of the sound subsystem.
    text.SetUtf8("English.proto", -1);
    EXPECT_EQ(settings->SetVoiceByPath(text, nullptr), -45);

    sdk.Release();
    EXPECT_EQ(tev::GetSdk(), nullptr);
}
