// The SDK settings object on its own: defaults, the build number folded from the revision, the
// storage limit, separators, the map language mode, and voices while the catalogue is empty.

#include "../../Platform/Utils/PlatformFixture.h"

#include "Engine/ApiImpl/SdkSettingsImpl.h"
#include "Engine/ApiImpl/StringImpl.h"

#include "Platform/Strings/StringA.h"
#include "Platform/Utils/Platform.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tevImpl::CSdkSettings;

class SdkSettingsTest : public zptest::PlatformTest
{
protected:
    static std::string Code(const zp::TLanguageCode& code)
    {
        zp::StringA text;
        code.GetString(text);
        return text.GetPtr();
    }
};

TEST_F(SdkSettingsTest, BuildNumberFoldsCharacterCodes)
{
    struct Case
    {
        const char* revision;
        int32_t build;
    };
    const Case cases[] = {
        {"", 0},
        {"1", 49},                 // '1'
        {"a1", 49 + 65 * 16},      // 'A' after toupper, weight 16
        {"FFFFFFFF", -1431655770}, // 70 x (16^8 - 1) / 15, wrapped to 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.build, CSdkSettings::BuildNumberFromRevision(c.revision)) << c.revision;
}

TEST_F(SdkSettingsTest, Defaults)
{
    CSdkSettings settings;
    int32_t major = 0, minor = 0, build = 0;
    settings.GetApplicationVersion(major, minor, build);
    EXPECT_EQ(7, major);
    EXPECT_EQ(1, minor);
    EXPECT_EQ(CSdkSettings::BuildNumberFromRevision(zp::Platform::GetRevision()), build);
    EXPECT_NE(0, build);
    EXPECT_EQ(0, settings.GetUnitSystem());
    EXPECT_EQ(0, settings.GetOnlineStorageLimit());
    EXPECT_EQ(0, settings.GetMapLanguageMode());
    EXPECT_GT(settings.GetApplicationName().Length(), 0);
    EXPECT_EQ(0, settings.GetInfoString1().Length());
    // The online services controller: made, offline, not allowed to connect.
    ASSERT_NE(nullptr, settings.GetOnlineServicesController());
    EXPECT_FALSE(settings.GetOnlineServicesController()->IsOnline());
    EXPECT_FALSE(settings.GetAllowInternetConnection());
    EXPECT_TRUE(zptest::LinesWith("<Inert><COnlineServicesController>").empty());

    tevImpl::CString text;
    text.SetUtf8("client", -1);
    settings.SetInfoString2(text);
    settings.SetApplicationVersion(1, 2, 3);
    settings.GetApplicationVersion(major, minor, build);
    EXPECT_EQ(3, build);
    EXPECT_EQ(u"client", std::u16string(settings.GetInfoString2().c_str()));
}

TEST_F(SdkSettingsTest, StorageLimitRefusesNegativeValues)
{
    CSdkSettings settings;
    struct Case
    {
        int32_t kib;
        int32_t code;
        int32_t stored;
    };
    const Case cases[] = {{2048, 0, 2048}, {-1, tev::KInvalidInput, 2048}, {0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, settings.SetOnlineStorageLimit(c.kib)) << c.kib;
        EXPECT_EQ(c.stored, settings.GetOnlineStorageLimit()) << c.kib;
    }
}

TEST_F(SdkSettingsTest, SeparatorsAreProcessWide)
{
    CSdkSettings one;
    one.SetDigitGroupSeparator(u',');
    CSdkSettings two;
    EXPECT_EQ(u',', two.GetDigitGroupSeparator());
    EXPECT_EQ(u'\0', two.GetDecimalSeparator());
    two.SetDigitGroupSeparator(0);
    EXPECT_EQ(u'\0', one.GetDigitGroupSeparator());
}

TEST_F(SdkSettingsTest, MapLanguageModeChoosesTheMapLanguage)
{
    CSdkSettings settings;
    settings.SetCurrentLanguage(zp::TLanguageCode("hun-HUN", 0));
    EXPECT_EQ("hun-HUN-Latn-0", Code(settings.GetMapLanguageCode()));
    settings.SetMapLanguageMode(1);
    EXPECT_EQ(1, settings.GetMapLanguageMode());
    EXPECT_EQ("qaa", Code(settings.GetMapLanguageCode()));
    settings.SetMapLanguageMode(0);
    EXPECT_EQ("hun-HUN-Latn-0", Code(settings.GetMapLanguageCode()));
}

TEST_F(SdkSettingsTest, EmptyVoiceCatalogueFindsNoPath)
{
    CSdkSettings settings;
    tevImpl::CString path;
    path.SetUtf8("Voices/eng.proto", -1);
    EXPECT_EQ(tev::KNotFound, settings.SetVoiceByPath(path, nullptr));
    tevImpl::CString language;
    language.SetUtf8("eng", -1);
    tev::IList<tev::IVoice>* voices = nullptr;
    EXPECT_EQ(tev::KNotFound, settings.GetVoices(voices, language, tevImpl::CString()));
    EXPECT_EQ(nullptr, voices);
    EXPECT_EQ(tev::KNotFound, settings.RebuildVoices(false));

    // Without UI languages the language list is empty.
    tev::IList<tev::ILanguage>* languages = nullptr;
    ASSERT_EQ(tev::KNoError, settings.GetLanguages(languages));
    ASSERT_NE(nullptr, languages);
    EXPECT_EQ(0, languages->Size());
    languages->Release();
}

} // namespace

namespace {

class OffboardRecorder : public tev::IOffboardListener
{
public:
    void NotifyConnectionStatus(bool connected) override { m_connection.push_back(connected); }
    void NotifyWorldwideRoadMapSupportDisabled(EReason) override {}
    void NotifyWorldwideRoadMapSupportEnabled() override { ++m_enabled; }
    void NotifyWorldwideRoadMapSupportStatus(EStatus) override {}
    std::vector<bool> m_connection;
    int m_enabled = 0;
};

} // namespace

TEST_F(SdkSettingsTest, InternetPermissionGoesToTheControllerWithItsListener)
{
    OffboardRecorder listener;
    {
        CSdkSettings settings;
        settings.SetAllowInternetConnection(true, &listener);
        EXPECT_TRUE(settings.GetAllowInternetConnection());
        tevImpl::COnlineServicesController* controller = settings.GetOnlineServicesController();
        EXPECT_TRUE(controller->IsOnline()); // connected directly; no endpoint, so no list
        EXPECT_EQ(&listener, controller->GetOffboardListener().Resolve().listener);

        // The map service becoming usable is told to the client; other services are not.
        settings.OnlineServiceStateChanged(6, true);
        settings.OnlineServiceStateChanged(1, false);
        EXPECT_EQ(0, listener.m_enabled);
        settings.OnlineServiceStateChanged(1, true);
        EXPECT_EQ(1, listener.m_enabled);
        EXPECT_EQ(1u, zptest::LinesWith("Send WorldwideRoadMapSupportReady").size());

        settings.SetAllowInternetConnection(false, &listener);
        EXPECT_FALSE(controller->IsOnline());
    }
    EXPECT_TRUE(listener.m_connection.empty()); // no list was ever loaded: no state to tell
}

namespace {

class StateRecorder : public OffboardRecorder
{
public:
    void NotifyServiceStateChanged(int kind, bool usable) override
    {
        m_states.push_back(std::to_string(kind) + (usable ? "+" : "-"));
    }
    std::vector<std::string> m_states;
};

TEST_F(SdkSettingsTest, ServiceStateChangesReachTheListenerByServiceGroup)
{
    CSdkSettings settings;
    auto listener = std::make_shared<StateRecorder>();
    settings.SetOffboardListener(tev::Listener<tev::IOffboardListener>(listener, false));
    struct Case
    {
        int32_t service;
        bool usable;
        std::vector<std::string> states;
        int enabled; // road map support notifications so far
    };
    const Case cases[] = {
        {1, true, {"0+"}, 1}, {1, false, {"0-"}, 1}, {2, true, {"2+"}, 1}, {5, false, {"1-"}, 1},
        {8, true, {"3+"}, 1}, {7, true, {}, 1},      {7, false, {}, 1},    {11, true, {}, 1},
        {6, true, {}, 1},     {38, true, {}, 1},
    };
    for (const Case& c : cases) {
        listener->m_states.clear();
        settings.OnlineServiceStateChanged(c.service, c.usable);
        EXPECT_EQ(c.states, listener->m_states) << c.service << " " << c.usable;
        EXPECT_EQ(c.enabled, listener->m_enabled) << c.service;
    }
    EXPECT_EQ(listener.get(), settings.GetOffboardListener().Resolve().listener);

    // Held only weakly: once the client lets it go it is skipped.
    std::weak_ptr<StateRecorder> gone = listener;
    listener.reset();
    EXPECT_TRUE(gone.expired());
    settings.OnlineServiceStateChanged(1, true);
    EXPECT_FALSE(settings.GetOffboardListener().IsLive());
}

} // namespace

namespace {

TEST_F(SdkSettingsTest, NumberTextsTakeTheSeparators)
{
    CSdkSettings settings;
    struct Case
    {
        char16_t group;
        char16_t decimal;
        const char* printed;
        const char16_t* text;
    };
    const Case cases[] = {
        {0, 0, "1234567.25", u"1234567.25"},
        {u',', 0, "1234567.25", u"1,234,567.25"}, // '.' stays the decimal point
        {u',', 0, "-123456", u"-123,456"},
        {u',', 0, "999.5 km", u"999.5 km"},
        {u'.', u',', "1000.5", u"1.000,5"},
        {u' ', u',', "12", u"12"},
        {0, u',', "0.75", u"0,75"},
        {u',', 0, "", u""},
    };
    for (const Case& c : cases) {
        settings.SetDigitGroupSeparator(c.group);
        settings.SetDecimalSeparator(c.decimal);
        EXPECT_EQ(std::u16string(c.text),
                  std::u16string(tevImpl::FormatNumberWithSeparators(c.printed).GetPtr()))
            << c.printed;
    }
    settings.SetDigitGroupSeparator(0);
    settings.SetDecimalSeparator(0);
}

} // namespace
