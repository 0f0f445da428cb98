#pragma once

// tevImpl::CSdkSettings: the SDK's one settings object (ISdkSettings), made at start-up and
// deleted by the SDK's release. It makes the online services controller (with the endpoints of
// the settings store "default.ini") and is its owner: it hears when a service becomes usable or
// unusable and tells the client's offboard listener (the controller's) which service group
// changed. The connection permission, the service groups and the offboard listener are the
// controller's; the group transfer statistics wait for the engine's transfer statistics, so
// GetServiceGroup answers a null statistics object. The services that also follow the state
// changes (traffic, navigation, content store, overlays, map views) are not built yet.
// A non-zero storage limit makes the online data storage check its size at once. The voice
// catalogue holds one text-to-speech voice per language of the voice localization; recorded
// human voices join it with the content store. Selecting a voice needs the voice prompt of the
// sound subsystem, which is not built yet: SetVoiceByPath answers -11 for an empty catalogue,
// else -45.
//
// Threads: the main thread; the separators are process-wide atomics read by formatting helpers
// on any thread. OnlineServiceStateChanged runs on the thread that changed the restriction
// (the main thread, or the network provider's for a network failure).

#include "Engine/ApiImpl/Inert/InertServices.h"
#include "Engine/Sdk/Online/OnlineServicesController.h"

namespace tevImpl {
class COnlineDataStorage;
}
#include "Engine/ApiImpl/StringImpl.h"
#include "Engine/ApiImpl/VoiceImpl.h"

#include "tev/ISdkSettings.h"

#include "Platform/Alloc/MemMgr.h"
#include "Platform/Strings/StringW.h"
#include "Platform/Utils/LanguageCode.h"

#include <deque>

namespace tevImpl {

// The map's own language, the map language code of a non-zero map language mode.
constexpr char KMapOwnLanguage[] = "qaa";

// A number as printf printed it in the C locale (sign, digits, '.', fraction, any suffix) with
// the settings' separators: the digit-group separator between every three integer digits from
// the right, the decimal separator in place of the '.'; an unset (0) separator leaves that part
// as printed. The distance and number texts use it; any thread.
//   "-1234567.25", group ',', decimal unset  ->  "-1,234,567.25"
zp::StringW FormatNumberWithSeparators(const char* printed);

class CSdkSettings : public tev::ISdkSettings,
                     public IOnlineServiceRestrictionStateListener,
                     public zp::zpAlloc
{
public:
    CSdkSettings();
    // Tests: the controller over the given endpoints and main-thread poster (null: the main
    // timer's).
    CSdkSettings(const TServicesListEndpoints& endpoints, IMainThreadPoster* poster);
    ~CSdkSettings() override;
    CSdkSettings(const CSdkSettings&) = delete;
    CSdkSettings& operator=(const CSdkSettings&) = delete;

    // The default build number: the revision text folded from its last character to its first,
    // sum += toupper(byte) x weight, the weight starting at 1 and multiplied by 16 per character,
    // in wrapping 32-bit arithmetic.
    static int32_t BuildNumberFromRevision(const char* revision);

    int32_t GetUnitSystem() const override { return m_unitSystem; }
    void SetUnitSystem(int32_t system) override { m_unitSystem = system; }
    void SetDecimalSeparator(char16_t separator) override;
    char16_t GetDecimalSeparator() const override;
    void SetDigitGroupSeparator(char16_t separator) override;
    char16_t GetDigitGroupSeparator() const override;
    bool GetAllowInternetConnection() const override;
    // The offboard listener first, then the connection permission.
    void SetAllowInternetConnection(bool allow,
                                    tev::Listener<tev::IOffboardListener> listener) override;
    void SetServiceGroupEnabled(int32_t group, bool enabled) override;
    bool GetServiceGroup(int32_t group, tev::ITransferStatistics** statistics) override;
    int32_t GetServiceGroupState(int32_t group) override;
    int32_t GetServiceGroupLimit() override;
    void SetOffboardListener(tev::Listener<tev::IOffboardListener> listener) override;
    tev::Listener<tev::IOffboardListener> GetOffboardListener() override;
    int32_t CreateCurrentLanguage(tev::ILanguage*& out) override;
    int32_t CreateLanguage(tev::ILanguage*& out, const tev::IString& language,
                           const tev::IString& region, const tev::IString& script,
                           int32_t variant) override;
    int32_t GetLanguages(tev::IList<tev::ILanguage>*& out) override;
    int32_t SetLanguage(const tev::IString& name) override;
    int32_t GetCurrentVoice(tev::IVoice*& out) override;
    int32_t GetVoices(tev::IList<tev::IVoice>*& out, const tev::IString& language,
                      const tev::IString& region) override;
    int32_t GetMapLanguageMode() const override { return m_mapLanguageMode; }
    void SetMapLanguageMode(int32_t mode) override;
    int32_t SetVoiceByPath(const tev::IString& path, const tev::ILanguage* language) override;
    int32_t SetOnlineStorageLimit(int32_t kib) override;
    int32_t GetOnlineStorageLimit() const override { return m_storageLimit; }
    void SetApplicationName(const tev::IString& name) override { m_applicationName.Set(name); }
    const tev::IString& GetApplicationName() const override { return m_applicationName; }
    void SetApplicationVersion(int32_t major, int32_t minor, int32_t build) override;
    void GetApplicationVersion(int32_t& major, int32_t& minor, int32_t& build) const override;
    void SetInfoString1(const tev::IString& text) override { m_info1.Set(text); }
    const tev::IString& GetInfoString1() const override { return m_info1; }
    void SetInfoString2(const tev::IString& text) override { m_info2.Set(text); }
    const tev::IString& GetInfoString2() const override { return m_info2; }

    // Start-up: the user-interface localization (its language list and current language; the
    // SDK keeps it alive for as long as this object).
    void SetUiLocalization(CLocalization* ui) { m_ui = ui; }
    // Start-up: the voice localization, whose languages are the text-to-speech voices.
    void SetVoiceLocalization(CLocalization* voice) { m_voiceLocalization = voice; }
    // Start-up: the UI language the translated strings chose; its display name is recorded, and
    // it becomes the map language code while the map language mode is 0.
    void SetCurrentLanguage(const zp::TLanguageCode& language);
    // The language map texts are read in (SDK::GetSettingsLanguage).
    const zp::TLanguageCode& GetMapLanguageCode() const { return m_mapLanguage; }
    // Rebuilds the voice catalogue (without force only when it is empty): 0, or -11 when it
    // stays empty.
    int32_t RebuildVoices(bool force);
    size_t GetVoiceCount() const { return m_voices.size(); }

    // Start-up: the online data storage that a non-zero size limit checks at once (null: none).
    void SetOnlineStorage(COnlineDataStorage* storage) { m_storage = storage; }
    // The online services controller (null only when it could not be made).
    COnlineServicesController* GetOnlineServicesController() const { return m_controller.get(); }
    // IOnlineServiceRestrictionStateListener; the caller's thread. Tells the offboard listener
    // the service group of services 1 (after "road map support enabled" when usable), 5, 2
    // and 8; other services tell nothing.
    void OnlineServiceStateChanged(int32_t service, bool usable) override;

private:
    // The map scheme and the country data re-read their texts in the map language.
    void ApplyMapLanguage();
    int32_t m_unitSystem = 0;
    int32_t m_storageLimit = 0;
    int32_t m_mapLanguageMode = 0;
    zp::TLanguageCode m_mapLanguage;
    zp::TLanguageCode m_uiLanguage;
    CString m_uiLanguageName; // the display name last selected or asked for
    CVoice m_currentVoice;
    std::deque<CVoice> m_voices; // the catalogue (CVoice is neither copied nor moved)
    CLocalization* m_ui = nullptr;
    CLocalization* m_voiceLocalization = nullptr;
    CString m_applicationName;
    CString m_info1;
    CString m_info2;
    int32_t m_version[3] = {};
    zp::shared_ptr<COnlineServicesController> m_controller;
    COnlineDataStorage* m_storage = nullptr; // the SDK's, not owned
};

} // namespace tevImpl
