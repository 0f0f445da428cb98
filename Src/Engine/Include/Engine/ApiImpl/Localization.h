#pragma once

// CLanguage: the engine's tev::ILanguage. CLocalization: the translated strings resource
// ("Translations.proto" under "Data\Res\" of the platform's root folders) behind the public
// tev::ILocalizationManager. The SDK keeps three localizations: user interface, voice and speech
// recognition.
//
// Threads: main thread; GetLanguageName returns a buffer the next call overwrites.

#include "Engine/ApiImpl/StringImpl.h"

#include "DBTools/ProtoStrings.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/SString.h"
#include "Platform/Utils/LanguageCode.h"

#include "tev/ILanguage.h"

namespace tevImpl {

class CLocalization;

class CLanguage : public tev::ILanguage, public zp::zpAlloc
{
public:
    CLanguage() = default;
    // From a core code; the display name from localization when one is given.
    CLanguage(const zp::TLanguageCode& code, CLocalization* localization);

    void Assign(const tev::ILanguage& other) override;
    void SetName(const tev::IString& name) override { m_name.Set(name); }
    const tev::IString& GetName() const override { return m_name; }
    void SetLanguageCode(const tev::IString& code) override { m_language.Set(code); }
    const tev::IString& GetLanguageCode() const override { return m_language; }
    void SetRegionCode(const tev::IString& code) override { m_region.Set(code); }
    const tev::IString& GetRegionCode() const override { return m_region; }
    void SetScriptCode(const tev::IString& code) override;
    const tev::IString& GetScriptCode() const override { return m_script; }
    void SetVariant(int32_t variant) override { m_variant = variant; }
    int32_t GetVariant() const override { return m_variant; }
    bool IsRightToLeft() const override { return m_rightToLeft; }
    const tev::IString& GetTag() override;
    const char* GetTagUtf8() override;

    // The core code of a language: its codes packed, normalised with flags 0 (twice).
    static zp::TLanguageCode CodeOf(const tev::ILanguage& language);

private:
    bool m_rightToLeft = false;
    CString m_script;
    CString m_region;
    CString m_language;
    CString m_name;
    int32_t m_variant = 0;
    CString m_tag;
    zp::TextA<16> m_tagUtf8;
};

class CLocalization : public CProtoStrings, public zp::zpAlloc, public tev::ILocalizationManager
{
public:
    CLocalization() = default;

    // The first "Translations.proto" in "Data\Res\" of the standard folders.
    bool GetResourcePath(zp::StringW& out) override;

    const char16_t* GetString(int32_t id, bool acceptUntranslated) override;
    const tev::IString& GetLanguageName(const tev::ILanguage& language) override;
    // The same for a core code.
    const tev::IString& GetLanguageName(const zp::TLanguageCode& code);

private:
    CString m_languageName;
};

// The SDK's three localizations, in the order user interface, voice (TTS), speech recognition
// (STT), made and destroyed with the SDK's private data.
class CSdkLocalizations
{
public:
    // Voice and speech recognition take voiceLanguage, the user interface uiLanguage (each text
    // parsed into a language code, two-letter tags accepted). 0, or -36 after
    // "Localization init failed!" when the resource is missing or damaged.
    int32_t Init(const char* uiLanguage, const char* voiceLanguage);

    CLocalization& Ui() { return m_ui; }
    CLocalization& Voice() { return m_voice; }
    CLocalization& Speech() { return m_speech; }
    // The user interface's language as selected at Init.
    const zp::TLanguageCode& GetUiLanguage() const { return m_uiLanguage; }

private:
    CLocalization m_ui;
    CLocalization m_voice;
    CLocalization m_speech;
    zp::TLanguageCode m_uiLanguage;
};

} // namespace tevImpl
